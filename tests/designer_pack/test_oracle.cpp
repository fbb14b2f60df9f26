// Third-party check of the object texts our writer makes: the Free Pascal
// run-time library's streaming (text to binary form and back) must accept
// each of them and give back the same structure. Floats are compared as
// numbers, since it prints them in its own exponent form; texts and binary
// data byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include "designer/diagram/blocks.h"
#include "designer/diagram/object_text.h"
#include "pack_test_util.h"

namespace qb::diagram {
namespace test_oracle {
namespace {

using test::Fixture;
using test::ReadFile;

void SameValue(const TTextValue& a, const TTextValue& b, const std::string& where);

void SameRows(const std::vector<TTextRow>& a, const std::vector<TTextRow>& b, const std::string& where) {
  ASSERT_EQ(a.size(), b.size()) << where;
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].Name, b[i].Name) << where;
    SameValue(a[i].Value, b[i].Value, where + "." + a[i].Name);
  }
}

void SameValue(const TTextValue& a, const TTextValue& b, const std::string& where) {
  const bool numA = a.Kind == TTextValue::Integer || a.Kind == TTextValue::Float;
  const bool numB = b.Kind == TTextValue::Integer || b.Kind == TTextValue::Float;
  if (numA && numB) {
    const double x = std::strtod(a.Text.c_str(), nullptr), y = std::strtod(b.Text.c_str(), nullptr);
    EXPECT_LE(std::fabs(x - y), 1e-15 * std::max(std::fabs(x), std::fabs(y))) << where << ": " << a.Text << " vs " << b.Text;
    return;
  }
  ASSERT_EQ(a.Kind, b.Kind) << where;
  switch (a.Kind) {
    case TTextValue::String:
    case TTextValue::Binary:
    case TTextValue::Ident:
      EXPECT_EQ(a.Text, b.Text) << where;
      break;
    case TTextValue::Set:
      EXPECT_EQ(a.Members, b.Members) << where;
      break;
    case TTextValue::List:
      ASSERT_EQ(a.Items.size(), b.Items.size()) << where;
      for (size_t i = 0; i < a.Items.size(); ++i) SameValue(a.Items[i], b.Items[i], where + "[" + std::to_string(i) + "]");
      break;
    case TTextValue::Collection:
      ASSERT_EQ(a.CollectionItems.size(), b.CollectionItems.size()) << where;
      for (size_t i = 0; i < a.CollectionItems.size(); ++i)
        SameRows(a.CollectionItems[i].Rows, b.CollectionItems[i].Rows, where + "<" + std::to_string(i) + ">");
      break;
    default:
      break;
  }
}

void SameObject(const TTextObject& a, const TTextObject& b) {
  EXPECT_EQ(a.Name, b.Name);
  EXPECT_EQ(a.ClassName, b.ClassName);
  SameRows(a.Rows, b.Rows, a.Name);
  ASSERT_EQ(a.Children.size(), b.Children.size()) << a.Name;
  for (size_t i = 0; i < a.Children.size(); ++i) SameObject(a.Children[i], b.Children[i]);
}

TEST(ObjectTextOracle, FreePascalStreamingAcceptsOurTexts) {
#ifndef QB_FPC_ORACLE
  FAIL() << "fpc was not found when the build was configured; run scripts/install-deps";
#else
  // The fixture, and a block with texts at the piece boundaries, 8-bit
  // characters, long binary data and every kind of float.
  TTextBlock edge;
  edge.Name = "Edge";
  edge.Hint = std::string(64, 'a') + "'" + std::string(63, 'b') + "\x01" + "\xE4\xF6";
  edge.StringData = std::string(128, 'z');
  edge.Picture = std::string(97, '\x5A');
  edge.Left = 1e-7, edge.Top = 123456789.125, edge.Width = 0.3, edge.Height = 17.6;
  edge.AddTextCell().Text = "#'";
  const std::string texts[] = {
      ComponentToObjectText(*ObjectTextToComponent(Fixture("blocks.txt"), ClassRegistry()), "\n"),
      ComponentToObjectText(edge, "\n"),
      ComponentToObjectText(edge, "\r\n"),
  };
  char dir[] = "/tmp/qb_pack_oracleXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  int n = 0;
  for (const auto& text : texts) {
    const std::string in = std::string(dir) + "/in" + std::to_string(n) + ".txt";
    const std::string out = std::string(dir) + "/out" + std::to_string(n++) + ".txt";
    std::ofstream(in, std::ios::binary) << text;
    const std::string cmd = std::string("'") + QB_FPC_ORACLE + "' '" + in + "' '" + out + "'";
    const int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << "the oracle refused:\n" << text;
    const std::string back = ReadFile(out);
    SameObject(ParseObjectText(text), ParseObjectText(back));
    std::remove(in.c_str());
    std::remove(out.c_str());
  }
  rmdir(dir);
#endif
}

}  // namespace
}  // namespace test_oracle
}  // namespace qb::diagram
