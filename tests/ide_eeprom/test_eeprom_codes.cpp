// The row editor's parser, control names, the ASCII chart's texts, the
// Microchip float layout, field splitting and StrExtract.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "ide/debugger-tools/core/eeprom_codes.h"

namespace qb::ide::tools {
namespace test_eeprom_codes {
namespace {

// LengthState is 0 for exactly sixteen symbols, 2 for fewer and 1 for more; in the last case the
// hex stops after sixteen bytes, so the Q is dropped. A known name in angle brackets is one symbol
// in either letter case and keeps its typed spelling. With an unknown name, an empty one or no
// closing bracket, each character stands for itself.
TEST(RowEditor, ParsesSymbolsAndLengthStates) {
  struct Case {
    std::string Text;
    std::string Hex;
    int State;
    std::vector<std::string> FirstSymbols;
  } cases[] = {
      {"A<NUL>B", "410042", 2, {"A", "NUL", "B"}},
      {"ABCDEFGHIJKLMNOP", "4142434445464748494A4B4C4D4E4F50", 0, {"A"}},
      {"ABCDEFGHIJKLMNOPQ", "4142434445464748494A4B4C4D4E4F50", 1, {"A"}},
      {"<nul>", "00", 2, {"nul"}},
      {"<XYZ>", "3C58595A3E", 2, {"<", "X", "Y", "Z", ">"}},
      {"<ABCD>", "3C414243443E", 2, {"<", "A", "B", "C", "D", ">"}},
      {"ab<CR", "61623C4352", 2, {"a", "b", "<", "C", "R"}},
      {"<CR>", "0D", 2, {"CR"}},
      {"<del><>", "7F3C3E", 2, {"del", "<", ">"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Text);
    const TParsedRow row = ParseRow(k.Text);
    EXPECT_EQ(row.ResultHex, k.Hex);
    EXPECT_EQ(row.LengthState, k.State);
    // Only the leading symbols listed are compared; the sixteen-letter rows name just the first.
    for (size_t i = 0; i < k.FirstSymbols.size(); ++i) EXPECT_EQ(row.Symbols[i], k.FirstSymbols[i]);
  }
}

TEST(RowEditor, CharacterColumnTextParsesBackToTheSameBytes) {
  // Every byte value in rows of sixteen: the column's text is the row again.
  for (int first = 0; first < 256; first += 16) {
    // Control bytes take several characters in the text but count as one symbol, so each row must
    // still give state 0.
    uint8_t bytes[16];
    for (int i = 0; i < 16; ++i) bytes[i] = static_cast<uint8_t>(first + i);
    const std::string text = BytesToRowText(bytes, 16);
    const TParsedRow row = ParseRow(text);
    std::string hex;
    for (uint8_t b : bytes) hex += HexByte(b);
    EXPECT_EQ(row.ResultHex, hex) << text;
    EXPECT_EQ(row.LengthState, 0);
  }
  const uint8_t mixed[] = {0x41, 0x00, 0x41};
  EXPECT_EQ(BytesToRowText(mixed, 3), "A<NUL>A");
  // The bytes 3C 43 52 3E show as <CR> and parse back as one control character.
  const uint8_t literal[] = {0x3C, 0x43, 0x52, 0x3E};
  EXPECT_EQ(ParseRow(BytesToRowText(literal, 4)).ResultHex, "0D");
  EXPECT_EQ(SymbolCode("cr"), 13);
  EXPECT_EQ(SymbolCode("ab"), -1);
  // The fourteen symbols left empty add nothing to the text.
  std::array<std::string, 16> symbols;
  symbols[0] = "a";
  symbols[1] = "cr";
  EXPECT_EQ(SymbolsToText(symbols), "a<cr>");
}

TEST(AsciiChart, SymbolsHintsAndCopies) {
  EXPECT_EQ(AsciiHint(65), "CHR: A\r\nDEC: 65\r\nHEX: 0x41\r\nBIN: 0100 0001");
  EXPECT_EQ(AsciiSymbol(32), "SPC");
  EXPECT_EQ(AsciiSymbol(127), "DEL");
  EXPECT_EQ(AsciiSymbol(0), "NUL");
  // Byte 255 comes back as that single raw byte, not as a UTF-8 sequence.
  EXPECT_EQ(AsciiSymbol(255), std::string(1, '\xFF'));
  EXPECT_NE(AsciiHint(255).find("HEX: 0xFF"), std::string::npos);
  // The second argument picks the form: 0 the symbol, 1 decimal, 2 hexadecimal, 3 binary.
  EXPECT_EQ(AsciiCopyText(10, 2), "0x0A");
  EXPECT_EQ(AsciiCopyText(10, 3), "0000 1010");
  EXPECT_EQ(AsciiCopyText(10, 0), "LF");
  EXPECT_EQ(AsciiCopyText(10, 1), "10");
  // Digits are grouped from the right, so five digits in fours leave the short group in front.
  EXPECT_EQ(BinaryText(0x1F, 5, 4), "1 1111");
  EXPECT_EQ(BinaryText(0xFFFFFFFFu, 32, 8), "11111111 11111111 11111111 11111111");
}

TEST(MicrochipFloat, KnownWordsAndRoundTrip) {
  // The exponent fills the top byte and the sign sits in bit 23, below it. For -2.0 the IEEE
  // exponent is 128, or 0x80, and the sign adds 0x00800000, which gives 0x80800000.
  EXPECT_EQ(FloatToMchp(1.0), 0x7F000000u);
  EXPECT_EQ(FloatToMchp(0.5), 0x7E000000u);
  EXPECT_EQ(FloatToMchp(-2.0), 0x80800000u);
  EXPECT_EQ(FloatToMchp(-1.0), 0x7F800000u);  // stored 00 00 80 7F
  EXPECT_EQ(FloatToMchp(0.0), 0u);
  // Negative zero equals 0.0f in this comparison, so the sign of the result is not tested.
  EXPECT_EQ(MchpToFloat(FloatToMchp(-0.0)), 0.0f);
  // The fixed seed repeats the same values on each run, so a failure can be reproduced.
  std::mt19937 random(1234);
  std::uniform_int_distribution<uint32_t> any;
  int checked = 0;
  while (checked < 10000) {
    const uint32_t bits = any(random);
    float x = 0;
    std::memcpy(&x, &bits, 4);
    // Zeros, subnormals, infinities and NaNs are skipped without being counted, so 10000 normal
    // values are really compared. A NaN would fail even if kept, as it never equals itself.
    if (!std::isnormal(x)) continue;
    ASSERT_EQ(MchpToFloat(FloatToMchp(x)), x) << std::hex << bits;
    ++checked;
  }
  // The hint of 1.1 as a single, as printf shows the double of it.
  char expected[64];
  std::snprintf(expected, sizeof expected, "%.15g", static_cast<double>(1.1f));
  EXPECT_EQ(FloatText(1.1f), expected);
  EXPECT_EQ(FloatText(1.1f), "1.10000002384186");
}

TEST(EepromText, FieldsLinesAndExtracts) {
  EXPECT_EQ(SplitFields("0x00\tFF\t01"), (std::vector<std::string>{"0x00", "FF", "01"}));
  // Runs of blanks and tabs separate fields just once, and those at either end make no empty
  // field.
  EXPECT_EQ(SplitFields("  AA BB\t\tCC  "), (std::vector<std::string>{"AA", "BB", "CC"}));
  // Inside quotes a doubled quote stands for one.
  EXPECT_EQ(SplitFields("\"a\"\"b\"\tC"), (std::vector<std::string>{"a\"b", "C"}));
  EXPECT_TRUE(SplitFields("").empty());
  EXPECT_EQ(SplitFileLines("a\r\nb\nc\rd\r\n"), (std::vector<std::string>{"a", "b", "c", "d"}));
  // The explicit length 6 keeps the NUL in the string; reading stops there, so c is lost.
  EXPECT_EQ(SplitFileLines(std::string("a\nb\0c\n", 6)), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(SplitFileLines("a\n\nb"), (std::vector<std::string>{"a", "", "b"}));
  // Positions count from 1: the four characters from the 11th are E803, and true swaps their bytes
  // to 03E8.
  EXPECT_EQ(StrExtract("0020000284E803", 11, true, 4), "03E8");
  EXPECT_EQ(StrExtract("0020000284E803", 11, false, 4), "E803");
  // Only two characters remain from the 11th, and a short extract gives an empty string, not a
  // part.
  EXPECT_EQ(StrExtract("0020000284E8", 11, true, 4), "");
}

}  // namespace
}  // namespace test_eeprom_codes
}  // namespace qb::ide::tools
