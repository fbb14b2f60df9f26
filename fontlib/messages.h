// Failures, reports and progress of the font library.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace glyphforge {

// Every failure inside the library; its text is the message the caller sees.
class EGlyphForge : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// printf-style formatting of a message text.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// A report a window program shows in an error box; the work goes on.
// Passed to the host's report procedure, dropped without one.
void ReportMessage(const std::string& message);

// Lets the host keep its window responsive after each character.
void ReportProgress(int32_t code);

}  // namespace glyphforge
