/*
 * Turns message records into the text lines the console compiler prints, and writes the usage text
 * and progress to the console. Three layouts share the record's fields: the tab layout prints the
 * bare number, while the short and long ones add an offset chosen by kind. The line functions only
 * build and return strings, so printing is left to their caller; usage and progress go straight to
 * the console.
 */
#include "compiler/driver/messages.h"

#include "platform/console.h"

namespace qb {

// Shifts a number into the range of its kind: error 40 prints as 340, warning 40 as 1398. A kind
// without a case keeps its number.
int32_t MessageNumberOffset(uint8_t kind) {
  switch (kind) {
    case ekError: return 300;
    case ekHint: return 1000;
    case ekWarning: return 1358;
    default: return 0;
  }
}

const char* MessageKindWord(uint8_t kind) {
  switch (kind) {
    case ekHint: return "hint";
    case ekWarning: return "warning";
    default: return "error";
  }
}

namespace {

std::string Num(int64_t v) { return std::to_string(v); }

}  // namespace

std::string TabMessageLine(const TErrorStructure& e) {
  // No offset is added and the kind is not written, so an error 40 and a warning 40 both start
  // with 40 here.
  std::string s = Num(e.Number) + '\t' + Num(e.Line) + '/' + Num(e.Column) + '\t';
  s += e.FileName;
  s += '\t';
  s += e.Text;
  s += kRecordEnd;
  s += "\r\n";
  return s;
}

std::string ShortMessageLine(const TErrorStructure& e) {
  // Widening to 64 bits before the addition keeps a large number from overflowing when the offset
  // is added.
  std::string s = Num(int64_t(e.Number) + MessageNumberOffset(e.Kind)) + '\t' + Num(e.Line) + '\t';
  s += e.FileName;
  s += '\t';
  s += e.Text;
  s += kRecordEnd;
  s += "\r\n";
  return s;
}

std::string LongMessageLine(const TErrorStructure& e) {
  std::string s = MessageKindWord(e.Kind);
  s += '[' + Num(int64_t(e.Number) + MessageNumberOffset(e.Kind)) + "](";
  s += e.FileName;
  s += ", Line: " + Num(e.Line) + ", Column: " + Num(e.Column) + "): ";
  s += e.Text;
  s += "\r\r\n";
  return s;
}

std::string DriverMessageText(int32_t number, std::string_view arg1, std::string_view arg2) {
  const char* format = DriverMessageFormat(number);
  // A number without a format gives a null pointer, replaced by an empty format.
  return FormatMessageText(format ? format : "", {arg1, arg2});
}

const std::array<const char*, 35>& UsageLines() {
  // The array size must match the entries: a missing one would leave a null pointer, which
  // PrintUsage would append as a string.
  static const std::array<const char*, 35> lines = {
      "",
      "quorBasic Tavik for AVR v.7.0.0 (2017) command line compiler",
      "Usage:  qbavr.exe [-<opt> [-<opt>]] [<infile> [-<opt>]] [-<opt>]]",
      "        <opt>    - compiler option",
      "        <infile> - file of *.qbas, *.qcl, *.pld type",
      "",
      "The following options are valid:",
      "(consult the quorBasic Tavik for AVR help for details)",
      "",
      "-P   <devicename>   target MCU, for example ATMEGA16",
      "-FO  <oscillator>   Oscillator value in MHz",
      "-SP  <directory>    Add <directory> to the search path list",
      "-N   <filename>     Full project file name with path",
      "",
      "-B   <directory>    Save compiled binary files (*.qcl) to <directory>",
      "-O                  Miscellaneous output options",
      "-DBG                Generate debug info needed for simulator and quorICD",
      "-MSF                Short message format",
      "",
      "-Y                  Dynamic link for string literals",
      "-RA                 Rebuild all sources in project",
      "-L                  Check and rebuild libraries if needed",
      "-DL                 Build all sources as libraries",
      "                    in order to distribute QCLs without sources",
      "",
      "-LHF                Long HEX format",
      "-PF                 Project file name",
      "-EH  <filename>     Full EEPROM HEX file name with path",
      "-HEAP <size>        Heap size in bytes",
      "",
      "-GC                 Generate COFF file",
      "-SSA                Enable SSA optimization",
      "-BOOTOP <op>        Program memory configuration (Boot Flash usage)",
      "-BOOTSZ <size>      Boot flash size in program words",
      "",
  };
  return lines;
}

void PrintUsage() {
  std::string text;
  for (const char* line : UsageLines()) {
    text += line;
    text += "\r\n";
  }
  platform::ConsoleWrite(text);
}

void TProgressPrinter::PrintProgress(int32_t position, int32_t total) {
  // Avoids dividing by zero; position then counts as the percentage itself.
  if (total == 0) total = 100;
  // Truncated toward zero; the operands are 32-bit, so the value fits.
  int64_t percent = int64_t(double(position) * 100.0 / double(total));
  // Steps within the same whole percent print nothing: of 1000, positions 10 to 19 all give 1, so
  // one line appears.
  if (percent == FLastPercent) return;
  FLastPercent = percent;
  platform::ConsoleWriteLine("132\t" + std::to_string(percent));
}

}  // namespace qb
