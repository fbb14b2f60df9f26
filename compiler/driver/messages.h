// The console lines of qbavr: messages in the tab, short and long forms, the
// progress line and the usage text. The IDE reads these lines and sorts them
// by number, so their bytes are an interface.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "compiler/model/error_structure.h"

namespace qb {

// Byte that ends a record in the tab and short forms.
constexpr char kRecordEnd = '\xFF';

// Number offset and kind word of a message kind: error 300 "error", hint 1000
// "hint", warning 1358 "warning", any other kind 0 "error".
int32_t MessageNumberOffset(uint8_t kind);
const char* MessageKindWord(uint8_t kind);

// The complete lines, line ends included.
// number TAB line "/" column TAB file TAB text 0xFF CR LF (no offset)
std::string TabMessageLine(const TErrorStructure& e);
// number+offset TAB line TAB file TAB text 0xFF CR LF
std::string ShortMessageLine(const TErrorStructure& e);
// kind "[" number+offset "](" file ", Line: " line ", Column: " column "): "
// text CR CR LF
std::string LongMessageLine(const TErrorStructure& e);

// Text of a driver catalogue entry formatted with two arguments (an entry
// without text gives "").
std::string DriverMessageText(int32_t number, std::string_view arg1 = {},
                              std::string_view arg2 = {});

// The usage text, 35 lines without line ends.
const std::array<const char*, 35>& UsageLines();
void PrintUsage();

// The progress line "132" TAB percent CR LF, printed when the percent changes.
class TProgressPrinter {
 public:
  void PrintProgress(int32_t position, int32_t total);
  int64_t LastPercent() const { return FLastPercent; }

 private:
  int64_t FLastPercent = 0;
};

}  // namespace qb
