/*
 * Formats data memory for a grid and turns an edited cell back into a memory write. The number
 * texts all go through Hex, and the character column is built by calling a reader function for
 * each of a row's 16 addresses. An edit is parsed first, then compared with the memory, and only
 * then written.
 */
#include "ide/debugger-tools/core/ram_dump.h"

#include <cstdio>

#include "compiler/sim/debugger.h"
#include "platform/text.h"

namespace qb::ide {

namespace {
// Indexed by the byte's code, so the order and the 32 entries must stay.
const char* const kControlNames[32] = {".",     "<SOH>", "<STX>", "<ETX>", "<EOT>", "<ENQ>", "<ACK>", "<BELL>",
                                       "<BS>",  "<HT>",  "<LF>",  "<VT>",  "<FF>",  "<CR>",  "<SO>",  "<SI>",
                                       "<DLE>", "<DC1>", "<DC2>", "<DC3>", "<DC4>", "<NAK>", "<SYN>", "<ETB>",
                                       "<CAN>", "<EM>",  "<SUB>", "<ESC>", "<FS>",  "<GS>",  "<RS>",  "<US>"};

// The digit count is a minimum; a negative value would print as 16 digits, which the buffer still
// holds.
std::string Hex(int64_t value, int digits) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%0*llX", digits, static_cast<unsigned long long>(value));
  return buffer;
}
}  // namespace

// A highest address of 2303 gives 2304 / 16 + 1 = 145 rows; a negative one leaves just the
// heading.
int RamGridRows(int64_t highestAddress) {
  if (highestAddress < 0) return 1;
  return static_cast<int>((highestAddress + 1) / 16 + 1);
}

std::string RamColumnHeading(int column) { return Hex(column - 1, 2); }
std::string RamRowAddress(int row) { return Hex(static_cast<int64_t>(row - 1) * 16, 4); }
std::string RamByteText(int32_t value) { return Hex(value & 0xFF, 2); }

std::string RamCharName(uint8_t code) {
  if (code < 32) return kControlNames[code];
  if (code == 32) return "<SPC>";
  return platform::Cp1252ToUtf8(std::string(1, static_cast<char>(code)));
}

std::string RamCharText(const std::function<int32_t(int32_t)>& readByte, int row) {
  std::string text;
  for (int column = 1; column <= 16; ++column)
    text += " " + RamCharName(static_cast<uint8_t>(readByte(RamCellAddress(column, row)) & 0xFF));
  return text;
}

bool ParseRamCellText(const std::string& text, int32_t& value) {
  const std::string digits = platform::Trim(text);
  // Eight digits are the most that fit 32 bits, so the sum below cannot overflow.
  if (digits.empty() || digits.size() > 8) return false;
  uint32_t v = 0;
  for (char c : digits) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    v = v * 16 + static_cast<uint32_t>(d);
  }
  // "FFFFFFFF" arrives as -1; on the false returns above, the caller's value stays untouched.
  value = static_cast<int32_t>(v);
  return true;
}

// False means either an unreadable text or an unchanged value; in both cases nothing is written.
bool ApplyRamCellEdit(TAbstractDebuger& sim, int32_t address, const std::string& text) {
  int32_t value = 0;
  if (!ParseRamCellText(text, value)) return false;
  if (value == sim.ReadDataRaw(address)) return false;
  sim.WriteData(address, value);
  return true;
}

}  // namespace qb::ide
