/*
 * Checks the conversions between numbers and text: strings to 32-bit and 64-bit integers and to
 * doubles, and numbers back to decimal, fixed-point or hexadecimal text. The parsers return
 * whether they took the whole text and give the number through a reference, while the Def variants
 * return the caller's default on failure. Most checks run from tables, where an empty optional
 * marks a text that must be refused. The tests share no state, so their order does not matter.
 */
#include "platform/numparse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

using namespace qb::platform;

TEST(NumParse, TryStrToInt) {
  struct Case {
    const char* text;
    std::optional<int32_t> value;
  };
  // The sign is applied after the prefix is read: "-$10" is -(16). Hexadecimal is bounded by its
  // 32 bits, not by the signed range, so "$FFFFFFFF" wraps to -1 while decimal 2147483648 is
  // refused.
  const Case cases[] = {
      {"0", 0},
      {"123", 123},
      {"  -42", -42},
      {"+7", 7},
      {"$1F", 31},
      {"0x1f", 31},
      {"0X1F", 31},
      {"x10", 16},
      {"-$10", -16},
      {"$FFFFFFFF", -1},               // hexadecimal may use every bit
      {"$7FFFFFFF", 2147483647},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt},    // decimal must fit
      {"$100000000", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"$", std::nullopt},
      {"12a", std::nullopt},
      {"12 ", std::nullopt},           // nothing may follow the digits
      {"1.5", std::nullopt},
      {"%101", std::nullopt},
  };
  for (const Case& c : cases) {
    // No row expects 12345, so a parser that reports success without storing a value fails the
    // comparison below.
    int32_t v = 12345;
    const bool ok = TryStrToInt(c.text, v);
    EXPECT_EQ(ok, c.value.has_value()) << '"' << c.text << '"';
    // Both must hold before the optional is dereferenced; a mismatch has already been reported
    // above.
    if (ok && c.value) {
      EXPECT_EQ(v, *c.value) << c.text;
    }
  }
  EXPECT_EQ(StrToIntDef("zz", -7), -7);
  EXPECT_EQ(StrToIntDef("$10", -7), 16);
}

TEST(NumParse, TryStrToInt64) {
  int64_t v = 0;
  ASSERT_TRUE(TryStrToInt64("9223372036854775807", v));
  EXPECT_EQ(v, INT64_MAX);
  ASSERT_TRUE(TryStrToInt64("-9223372036854775808", v));
  EXPECT_EQ(v, INT64_MIN);
  EXPECT_FALSE(TryStrToInt64("9223372036854775808", v));
  ASSERT_TRUE(TryStrToInt64("$FFFFFFFFFFFFFFFF", v));
  EXPECT_EQ(v, -1);
  // 2^32 is the first value whose low 32 bits are all zero, so a result cut to 32 bits would show
  // as 0.
  ASSERT_TRUE(TryStrToInt64("4294967296", v));
  EXPECT_EQ(v, 4294967296LL);
  // Seventeen hexadecimal digits need more than 64 bits.
  EXPECT_FALSE(TryStrToInt64("$1FFFFFFFFFFFFFFFF", v));
  EXPECT_EQ(StrToInt64Def("x", 3), 3);
}

TEST(NumParse, TryStrToFloat) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  // Unlike the integer parser, this one accepts a blank after the number.
  const Case cases[] = {
      {"1.5", 1.5},      {" -2.25 ", -2.25}, {"+3", 3.0},      {".5", 0.5},
      {"5.", 5.0},       {"1e3", 1000.0},    {"1.5E-2", 0.015}, {"2E+2", 200.0},
      {"1e-400", 0.0},   {"1e400", std::nullopt}, {"", std::nullopt}, {".", std::nullopt},
      {"1,5", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt}, {"0x10", std::nullopt},
      {"1e", std::nullopt}, {"--1", std::nullopt},
      // Exponents past any integer type: overflow fails, underflow is zero.
      {"1e9223372036854775807", std::nullopt}, {"0.01e-9223372036854775808", 0.0},
      {"1e99999999999999999999", std::nullopt}, {"1e-99999999999999999999", 0.0},
  };
  for (const Case& c : cases) {
    double v = -99;
    const bool ok = TryStrToFloat(c.text, v);
    EXPECT_EQ(ok, c.value.has_value()) << '"' << c.text << '"';
    if (ok && c.value) {
      // Compares within a few units in the last place, since values such as 0.015 have no exact
      // binary form.
      EXPECT_DOUBLE_EQ(v, *c.value) << c.text;
    }
  }
}

TEST(NumParse, FloatToStrUsesPointAndGeneralForm) {
  struct Case {
    double value;
    const char* text;
  };
  // At most 15 significant digits are written: 123456789012345 stays plain, but 1e15 would need 16
  // and turns to exponent form.
  const Case cases[] = {
      {0.0, "0"},          {1.5, "1.5"},           {-2.0, "-2"},      {0.1, "0.1"},
      {0.0001, "0.0001"},  {0.00001, "1E-5"},      {1e15, "1E15"},    {123456789012345.0, "123456789012345"},
      {1.5e20, "1.5E20"},  {-1.25e-10, "-1.25E-10"}, {1.0 / 3.0, "0.333333333333333"},
      {INFINITY, "INF"},   {-INFINITY, "-INF"},   {NAN, "NAN"},
  };
  for (const Case& c : cases) EXPECT_EQ(FloatToStr(c.value), c.text);
  EXPECT_EQ(FloatToStrFixed(8.0, 1), "8.0");
  EXPECT_EQ(FloatToStrFixed(-1.0, 1), "-1.0");
  EXPECT_EQ(FloatToStrFixed(2.345, 0), "2");
}

TEST(NumParse, IntToHex) {
  EXPECT_EQ(IntToHex(int32_t{255}, 4), "00FF");
  EXPECT_EQ(IntToHex(int32_t{0x1234}, 2), "1234");  // never cut
  // The argument's type sets the digits of a negative number: -1 gives 8 from int32_t and 16 from
  // int64_t.
  EXPECT_EQ(IntToHex(int32_t{-1}, 2), "FFFFFFFF");
  EXPECT_EQ(IntToHex(int64_t{-1}, 2), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(IntToHex(int32_t{0}, 0), "0");
  EXPECT_EQ(IntToStr(-123), "-123");
}
