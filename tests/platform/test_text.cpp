#include "platform/text.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <clocale>
#include <cwctype>
#include <string>

using namespace qb::platform;

namespace {

// Converts with the C library's iconv; empty optional-like result (false)
// when iconv refuses the input.
bool Iconv(const char* to, const char* from, const std::string& in, std::string& out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string buf(in.size() * 4 + 8, '\0');
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = buf.data();
  size_t dstLeft = buf.size();
  const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return false;
  out.assign(buf.data(), buf.size() - dstLeft);
  return true;
}

}  // namespace

// Every byte the code page defines converts to UTF-8 as the C library's
// CP1252 converter does; the five undefined bytes survive a round trip.
TEST(Cp1252, Utf8ConversionAgreesWithIconvAndRoundTrips) {
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    const std::string utf8 = Cp1252ToUtf8(one);
    std::string expected;
    if (Iconv("UTF-8", "CP1252", one, expected)) {
      EXPECT_EQ(utf8, expected) << "byte " << b;
    } else {
      EXPECT_TRUE(b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) << "byte " << b;
    }
    EXPECT_EQ(Utf8ToCp1252(utf8), one) << "byte " << b;
  }
}

TEST(Cp1252, Utf8ToCp1252ReplacesWhatItCannotHold) {
  struct Case {
    std::string utf8;
    std::string expected;
  };
  const Case cases[] = {
      {"abc", "abc"},
      {"\xE2\x82\xAC", "\x80"},        // euro sign
      {"\xC5\xB8", "\x9F"},            // Y with diaeresis
      {"\xE4\xB8\xAD", "?"},           // not in the code page
      {"\xF0\x9F\x98\x80x", "?x"},     // four-byte sequence, not in the code page
      {"\xC3", "?"},                   // truncated sequence
      {"\x80z", "?z"},                 // stray continuation byte
      {"\xC0\xAF", "??"},              // overlong form
      {"\xED\xA0\x80", "???"},         // surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToCp1252(c.utf8), c.expected) << c.utf8;
}

// The case table agrees with the C library's Unicode case mapping wherever
// the mapped letter exists in the code page, and leaves the byte alone
// where it does not (as the Windows ANSI functions do).
TEST(Cp1252, CaseMappingAgreesWithUnicode) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  for (int b = 0; b < 256; ++b) {
    const char32_t cp = Cp1252ToCodePoint(static_cast<unsigned char>(b));
    unsigned char up = static_cast<unsigned char>(b);
    unsigned char low = static_cast<unsigned char>(b);
    if (!CodePointToCp1252(static_cast<char32_t>(std::towupper(static_cast<wint_t>(cp))), up)) up = b;
    if (!CodePointToCp1252(static_cast<char32_t>(std::towlower(static_cast<wint_t>(cp))), low)) low = b;
    EXPECT_EQ(AnsiUpperChar(static_cast<unsigned char>(b)), up) << "byte " << b;
    EXPECT_EQ(AnsiLowerChar(static_cast<unsigned char>(b)), low) << "byte " << b;
  }
  std::setlocale(LC_CTYPE, "C");
}

TEST(Cp1252, CaseFunctionsAndComparisons) {
  EXPECT_EQ(AnsiUpperCase("portb \xE9\xFF\x9A"), "PORTB \xC9\x9F\x8A");
  EXPECT_EQ(AnsiLowerCase("PORTB \xC9\x9F\x8A"), "portb \xE9\xFF\x9A");
  // The plain routines touch ASCII letters only.
  EXPECT_EQ(UpperCase("ab\xE9"), "AB\xE9");
  EXPECT_EQ(LowerCase("AB\xC9"), "ab\xC9");

  EXPECT_TRUE(AnsiSameText("Stra\xDF" "e \xE9t\xE9", "STRA\xDF" "E \xC9T\xC9"));
  EXPECT_FALSE(AnsiSameText("abc", "abcd"));
  EXPECT_FALSE(SameText("\xE9", "\xC9"));
  EXPECT_TRUE(SameText("PortB", "PORTB"));
  EXPECT_LT(AnsiCompareText("abc", "ABD"), 0);
  EXPECT_GT(AnsiCompareText("abcd", "ABC"), 0);
  EXPECT_EQ(CompareText("main.QBAS", "MAIN.qbas"), 0);
  EXPECT_GT(AnsiCompareStr("a", "B"), 0);  // byte order
  EXPECT_TRUE(AnsiStartsText("l_", "L_main"));
  EXPECT_FALSE(AnsiStartsText("L_main2", "L_main"));
  EXPECT_EQ(Trim("\t  a b \r\n"), "a b");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(TrimRight("  a "), "  a");
}
