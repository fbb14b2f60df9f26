#include "platform/markup.h"

#include <gtest/gtest.h>

#include <string>

using namespace qb::platform;

namespace {

TEST(MarkupEscape, Table) {
  struct Case {
    std::string text;
    TMarkupQuotes quotes;
    std::string expected;
  };
  const Case cases[] = {
      {"", TMarkupQuotes::Both, ""},
      {"plain text", TMarkupQuotes::Both, "plain text"},
      {"a<b>&c", TMarkupQuotes::Double, "a&lt;b&gt;&amp;c"},
      // An entity already in the text is escaped again, not kept.
      {"&amp;", TMarkupQuotes::Both, "&amp;amp;"},
      {"say \"it's\"", TMarkupQuotes::Both, "say &quot;it&apos;s&quot;"},
      {"say \"it's\"", TMarkupQuotes::Double, "say &quot;it's&quot;"},
      {"''", TMarkupQuotes::Both, "&apos;&apos;"},
      // 8-bit text, control bytes and NUL pass as they are.
      {std::string("\xE4\x80\t\r\n\0x", 7), TMarkupQuotes::Both, std::string("\xE4\x80\t\r\n\0x", 7)},
  };
  for (const Case& c : cases) EXPECT_EQ(MarkupEscape(c.text, c.quotes), c.expected) << c.text;
}

// Only the five markup characters change; every other byte is kept.
TEST(MarkupEscape, OtherBytesUnchanged) {
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    if (c == '&' || c == '<' || c == '>' || c == '"' || c == '\'') continue;
    const std::string one(1, c);
    EXPECT_EQ(MarkupEscape(one, TMarkupQuotes::Both), one) << b;
    EXPECT_EQ(MarkupEscape(one, TMarkupQuotes::Double), one) << b;
  }
}

}  // namespace
