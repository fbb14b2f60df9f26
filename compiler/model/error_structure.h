// One diagnostic of the compiler, the optimizer, the linker or the driver,
// the callbacks that carry it to the console printers, and the message
// catalogues whose texts the producers format.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace qb {

// Kind of a diagnostic. The console printers add 300 to the number of an
// error, 1000 to a hint and 1358 to a warning; any other kind (the linker's
// status lines use 6) prints like an error but without an offset.
enum TErrorKind : uint8_t {
  ekError = 0,   // also used for information
  ekHint = 1,
  ekWarning = 2,
  ekStatus = 6,
};

// One diagnostic. The producer creates it, fills it and hands it to exactly one
// message callback, which prints it and frees it.
class TErrorStructure {
 public:
  TErrorStructure() = default;
  TErrorStructure(int32_t number, uint8_t kind, int32_t line, int32_t column,
                  std::string fileName, std::string text)
      : Number(number), Line(line), Column(column), FileName(std::move(fileName)),
        Text(std::move(text)), Kind(kind) {}

  int32_t Number = 0;    // message number as the producer stores it
  int32_t Line = 0;      // 1-based line; 0 when the message belongs to no line
  int32_t Column = 0;    // 0 where the producer has none
  std::string FileName;  // a name, a path, one blank or empty
  std::string Text;      // the finished message text
  uint8_t Kind = ekError;
};

using PErrorStructure = std::unique_ptr<TErrorStructure>;

// A message callback takes ownership of the record.
using TMessageCallback = std::function<void(PErrorStructure)>;

// A progress callback receives the current position and the total of a compile.
using TProgressCallback = std::function<void(int32_t position, int32_t total)>;

// Builds a record and hands it to the callback; does nothing when the callback
// is unset.
void PostErrorStructure(const TMessageCallback& callback, int32_t number, uint8_t kind,
                        int32_t line, int32_t column, std::string fileName,
                        std::string text);

// The catalogue texts are formatted with platform::FormatMessageText.
using platform::FormatMessageText;

// The message catalogues. Each lookup returns nullptr for a number outside the
// catalogue or for an entry that holds no text; entries with an empty text
// return "".

// Driver catalogue, numbers 0 to 158.
constexpr int32_t kDriverMessageCount = 159;
const char* DriverMessageFormat(int32_t number);

// Compiler errors, codes 1 to 80, printed as 300 + code.
constexpr int32_t kCompilerErrorCount = 80;
const char* CompilerErrorFormat(int32_t code);

// Compiler hints and warnings, codes 1 to 22, printed as 1000 + code.
constexpr int32_t kCompilerHintCount = 22;
const char* CompilerHintFormat(int32_t code);

// Linker catalogue, numbers 0 to 170, used by the linker and the optimizer.
constexpr int32_t kLinkerMessageCount = 171;
const char* LinkerMessageFormat(int32_t number);

// The message of an output file that could not be written: "Could not save
// as <file>: <the system's reason for errno `error`>", without the reason
// when `error` is 0.
std::string NotSavedText(const std::string& fileName, int error);

}  // namespace qb
