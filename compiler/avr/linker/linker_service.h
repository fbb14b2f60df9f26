// The interface through which the console driver drives the linker.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compiler/model/error_structure.h"

namespace qb {

class TMcuInfoAvr;
class TProjectInfo;

// The linker's service as the console driver uses it: the settings of one
// link, the link of a program's library files and its error count. The
// linker declares it; the driver implements it over TAvrLinker
// (compiler/driver/avr_linker_service.h).
class ILinker {
 public:
  virtual ~ILinker() = default;

  virtual void SetLongHex(bool on) = 0;
  virtual void SetDebugInfo(bool on) = 0;
  virtual void SetOutputOptions(int32_t bits) = 0;
  virtual void SetMessageCallback(TMessageCallback callback) = 0;
  virtual void SetSecondMessageCallback(TMessageCallback callback) = 0;
  virtual void SetProjectInfo(TProjectInfo* settings) = 0;
  virtual void SetMcuInfo(TMcuInfoAvr* mcu) = 0;
  virtual void Reset() = 0;
  // Links the library files (full names, the definition unit first) into the
  // output files the settings name; errors go through the message callbacks.
  virtual void Link(const std::vector<std::string>& files) = 0;
  virtual int32_t ErrorCount() const = 0;
};

}  // namespace qb
