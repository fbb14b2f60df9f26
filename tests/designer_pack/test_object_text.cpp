// Object text: the hand-written fixture comes back unchanged, values take
// their written forms, doubles come back bit for bit, and bad screen files
// give errors that name their line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "designer/diagram/blocks.h"
#include "designer/diagram/object_text.h"
#include "pack_test_util.h"

namespace qb::diagram {
namespace test_object_text {
namespace {

using test::Fixture;

// Puts a CR before each LF. The input must have bare LF line ends, since a CR already there would
// be doubled.
std::string ToCrLf(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

TEST(ObjectText, FixtureReadsAndWritesBackUnchanged) {
  const std::string text = Fixture("blocks.txt");
  auto root = ObjectTextToComponent(text, ClassRegistry());
  // Comparing the whole text also pins down the order of the rows, their indentation and which
  // values are left out.
  EXPECT_EQ(ComponentToObjectText(*root, "\n"), text);
  // The screen files use CR LF; the same text with CR LF comes back with CR LF.
  auto again = ObjectTextToComponent(ToCrLf(text), ClassRegistry());
  // Without a second argument the writer ends its lines with CR LF.
  EXPECT_EQ(ComponentToObjectText(*again), ToCrLf(text));
}

TEST(ObjectText, FixtureValuesReachTheObjects) {
  auto root = ObjectTextToComponent(Fixture("blocks.txt"), ClassRegistry());
  // A cast to a reference throws std::bad_cast on the wrong class, so a block built as another
  // type ends the test here rather than giving odd values below.
  auto& block = dynamic_cast<TCustomDiagramBlock&>(*root);
  EXPECT_EQ(block.Name, "Block1");
  EXPECT_EQ(block.Tag, 7);
  // A set is held as a bit mask, with each member at the bit of its enumerator.
  EXPECT_EQ(block.Restrictions, (1 << crNoResize) | (1 << crNoRotation));
  EXPECT_EQ(block.Left, 12.0);
  EXPECT_EQ(block.Top, 0.1);
  EXPECT_EQ(block.Width, 17.6);
  EXPECT_EQ(block.Height, 1e-7);
  EXPECT_EQ(block.MinWidth, 30);
  EXPECT_EQ(block.MinHeight, 17);
  EXPECT_EQ(block.Gradient.StartColor, 0x123456);
  EXPECT_EQ(block.Shadow.VOffset, -2.5);
  EXPECT_EQ(block.Hint, "It's\r\ntwo lines");
  EXPECT_EQ(block.Bitmap, std::string("\x01\x02\xFE\xFF", 4));
  EXPECT_EQ(block.Picture.size(), 34u);
  EXPECT_EQ(block.Picture[33], '\x21');
  // A hundred characters are more than the 64 the writer puts in one quoted piece, so the reader
  // has to join pieces without losing any.
  std::string digits;
  for (int i = 0; i < 10; ++i) digits += "0123456789";
  EXPECT_EQ(block.StringData, digits);
  ASSERT_EQ(block.Children.size(), 2u);
  auto& text = dynamic_cast<TTextBlock&>(*block.Children[0]);
  ASSERT_EQ(text.TextCells.Count(), 2u);
  EXPECT_EQ(text.Cell(0)->Text, "Caption");
  EXPECT_EQ(text.Cell(0)->Font.Style, (1 << fsBold) | (1 << fsItalic));
  EXPECT_FALSE(text.Cell(0)->RotateFont);
  // The empty last line counts as an item of its own and must not be dropped.
  EXPECT_EQ(text.Strings.Strings, (std::vector<std::string>{"line one", ""}));
  EXPECT_EQ(text.Cursor, -21);  // crHandPoint
  auto& flow = dynamic_cast<TFlowchartBlock&>(*block.Children[1]);
  EXPECT_EQ(flow.ShapePoints, (std::vector<double>{50, 0, 100, 100, 0, 100}));
  // A row the class does not know is kept with the object, not refused, so that it can be written
  // back.
  ASSERT_EQ(flow.UnknownRows.size(), 1u);
  EXPECT_EQ(flow.UnknownRows[0].Name, "FutureRow");
}

// Each value form, written from a block set up in code.
TEST(ObjectText, ValueForms) {
  TCustomDiagramBlock block;
  block.Name = "B";
  block.Left = 12;
  block.Top = 0.1;
  block.Restrictions = (1 << crNoResize) | (1 << crNoRotation);
  block.Hint = "It's";
  // Chosen to go past one piece of 64 characters: 100 is written as 64, a plus sign, then 36.
  block.StringData = std::string(100, 'x');
  // One byte more than the 32 that fit on a line of hexadecimal digits, so the last byte stands
  // alone before the closing brace.
  block.Bitmap = std::string(33, '\xAB');
  block.Cursor = 77;  // a cursor without a name
  const std::string text = ComponentToObjectText(block, "\n");
  // Each sample begins and ends with a line break, so it matches a whole row with its indentation
  // and not part of a longer one.
  for (const char* line : {"\n  Left = 12.000000000000000000\n", "\n  Top = 0.100000000000000006\n",
                           "\n  Restrictions = [crNoResize, crNoRotation]\n", "\n  Hint = 'It'#39's'\n",
                           "\n  Cursor = 77\n", "\n  TextCells = <>\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
  // Searching backwards from position 0 can match at the very start alone, which makes this a test
  // for the first line.
  EXPECT_EQ(text.rfind("object B: TCustomDiagramBlock\n", 0), 0u);
  EXPECT_NE(text.find("\n  StringData = \n    '" + std::string(64, 'x') + "' +\n    '" + std::string(36, 'x') + "'\n"),
            std::string::npos);
  std::string hexLine;
  for (int i = 0; i < 32; ++i) hexLine += "AB";
  EXPECT_NE(text.find("\n  Bitmap = {\n    " + hexLine + "\n    AB}\n"), std::string::npos);
  // Omitted: Tag 0, float 0 (Width), empty texts (LayerName), empty binary (Picture).
  for (const char* absent : {"Tag", "\n  Width =", "LayerName", "Picture", "MetaFile"})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
}

TEST(ObjectText, DoublesComeBackBitForBit) {
  const double widest = -std::numeric_limits<double>::max();
  for (double d : {0.1, 17.6, 1e-7, -123456.789, 1.0 / 3.0, 5e15, widest}) {
    TCustomDiagramBlock block;
    block.Left = d;
    auto back = ObjectTextToComponent(ComponentToObjectText(block), ClassRegistry());
    const double got = static_cast<TCustomDiagramBlock&>(*back).Left;
    // Comparing bytes is stricter than ==, which takes 0.0 and -0.0 for equal.
    EXPECT_EQ(std::memcmp(&got, &d, sizeof d), 0) << FormatFloat18(d);
  }
  // The decimals are those of the exact binary value, not the shortest text for it: 0.1 shows a 6
  // in the eighteenth place and 17.6 ends in 1421.
  EXPECT_EQ(FormatFloat18(0.1), "0.100000000000000006");
  EXPECT_EQ(FormatFloat18(12), "12.000000000000000000");
  EXPECT_EQ(FormatFloat18(17.6), "17.600000000000001421");
  // The widest value keeps every one of its 309 digits and 18 decimals.
  const std::string text = FormatFloat18(widest);
  // Sign, digits, point and decimals come to 329 characters, which any buffer used for formatting
  // has to hold.
  EXPECT_EQ(text.size(), 1u + 309u + 1u + 18u);
  EXPECT_EQ(text.substr(0, 8), "-1797693");
}

// MinWidth and MinHeight are whole numbers: written as integers, and read
// from the floating-point rows that earlier versions wrote.
TEST(ObjectText, MinimumSizesAreIntegers) {
  TCustomDiagramBlock block;
  block.Name = "B";
  block.MinWidth = 30, block.MinHeight = 17;
  const std::string text = ComponentToObjectText(block, "\n");
  // The two rows are looked for as one text, so they must also stand next to each other in this
  // order.
  EXPECT_NE(text.find("\n  MinWidth = 30\n  MinHeight = 17\n"), std::string::npos) << text;
  auto older = ObjectTextToComponent(
      "object B: TCustomDiagramBlock\n  MinWidth = 30.000000000000000000\n  MinHeight =  1.70000000000000000000E+0001\nend\n",
      ClassRegistry());
  auto& b = static_cast<TCustomDiagramBlock&>(*older);
  // Both floating-point spellings are taken because their values are whole: 1.7E+0001 is 17. A
  // fraction such as 30.5 is refused, as ErrorsNameTheLine shows.
  EXPECT_EQ(b.MinWidth, 30);
  EXPECT_EQ(b.MinHeight, 17);
  // Saving gives the integer form whatever the form read, so floating-point rows are replaced at
  // the next save.
  EXPECT_EQ(ComponentToObjectText(b, "\n"), text);
}

// A double that is no finite number is written as NAN, INF or -INF and
// read back as the same value, alone and in a list.
TEST(ObjectText, ValuesThatAreNoFiniteNumberComeBack) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  TFlowchartBlock block;
  // The negated NaN is expected as plain NAN, since the text carries no sign for it.
  block.Left = nan, block.Top = inf, block.Width = -inf, block.Height = -nan;
  block.ShapePoints = {0, inf, -inf, nan};
  const std::string text = ComponentToObjectText(block, "\n");
  for (const char* line : {"\n  Left = NAN\n", "\n  Top = INF\n", "\n  Width = -INF\n", "\n  Height = NAN\n",
                           "\n    INF\n    -INF\n    NAN)\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
  auto back = ObjectTextToComponent(text, ClassRegistry());
  auto& b = static_cast<TFlowchartBlock&>(*back);
  // NaN is unequal even to itself, so EXPECT_EQ would fail on a correct value.
  EXPECT_TRUE(std::isnan(b.Left));
  EXPECT_EQ(b.Top, inf);
  EXPECT_EQ(b.Width, -inf);
  EXPECT_TRUE(std::isnan(b.Height));
  ASSERT_EQ(b.ShapePoints.size(), 4u);
  EXPECT_EQ(b.ShapePoints[1], inf);
  EXPECT_EQ(b.ShapePoints[2], -inf);
  EXPECT_TRUE(std::isnan(b.ShapePoints[3]));
  // The text can be compared as a whole where the NaN values cannot.
  EXPECT_EQ(ComponentToObjectText(b, "\n"), text);
  // Other letter cases and a plus sign read too.
  auto other = ObjectTextToComponent("object B: TCustomDiagramBlock\n  Left = nan\n  Top = +Inf\n  Width = inf\nend\n",
                                     ClassRegistry());
  auto& o = static_cast<TCustomDiagramBlock&>(*other);
  EXPECT_TRUE(std::isnan(o.Left));
  EXPECT_EQ(o.Top, inf);
  EXPECT_EQ(o.Width, inf);
}

TEST(ObjectText, ReaderAcceptsOtherSpellings) {
  // Exponent floats, hexadecimal integers, "''" inside quotes, a brace and a
  // parenthesis on their own lines, letter case of keywords and names.
  const std::string text =
      "OBJECT b: ttextblock\n"
      "  left =  1.20000000000000000000E+0001\n"
      "  Color = $00FF00\n"
      "  Hint = 'It''s' + #$41\n"
      "  Bitmap = {\n    0A0b\n  }\n"
      "  Strings.Strings = (\n    'a'\n  )\n"
      "  Transparent = true\n"
      "END\n";
  auto obj = ObjectTextToComponent(text, ClassRegistry());
  auto& b = dynamic_cast<TTextBlock&>(*obj);
  // 1.2 times ten to the power 1, with four exponent digits and two spaces after the equals sign.
  EXPECT_EQ(b.Left, 12.0);
  EXPECT_EQ(b.Color, 0x00FF00);
  // The doubled quote gives one quote, and #$41 is the character with hexadecimal code 41, an A,
  // joined on by the plus sign.
  EXPECT_EQ(b.Hint, "It'sA");
  EXPECT_EQ(b.Bitmap, "\x0A\x0B");
  EXPECT_EQ(b.Strings.Strings, std::vector<std::string>{"a"});
  EXPECT_TRUE(b.Transparent);
}

TEST(ObjectText, UnknownRowsSurviveAResave) {
  // Two kinds of unknown row: a dotted name whose first part, Pen, is known, and a whole
  // collection with its items.
  const std::string text =
      "object B: TCustomDiagramBlock\n"
      "  Left = 5.000000000000000000\n"
      "  Pen.Glow = [a, b]\n"
      "  NewThing = <\n    item\n      X = 1\n    end>\n"
      "end\n";
  auto obj = ObjectTextToComponent(text, ClassRegistry());
  const std::string saved = ComponentToObjectText(*obj, "\n");
  EXPECT_NE(saved.find("\n  Pen.Glow = [a, b]\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\n  NewThing = <\n    item\n      X = 1\n    end>\n"), std::string::npos) << saved;
  auto again = ObjectTextToComponent(saved, ClassRegistry());
  // A second save must equal the first, so the kept rows neither pile up nor move with each save.
  EXPECT_EQ(ComponentToObjectText(*again, "\n"), saved);
}

TEST(ObjectText, ErrorsNameTheLine) {
  std::string deep;
  for (int i = 0; i < 10000; ++i) deep += "object A" + std::to_string(i) + ": TCustomDiagramBlock\n";
  for (int i = 0; i < 10000; ++i) deep += "end\n";
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"object P: TDgrPolygon\nend\n", "Class TDgrPolygon not found on line 1"},
      {"object B: TCustomDiagramBlock\n  object P: TDgrPolygon\n  end\nend\n", "Class TDgrPolygon not found on line 2"},
      {"object B: TCustomDiagramBlock\n  Bitmap = {\n    0A0B0\n  }\nend\n", "Odd number of hexadecimal digits in binary value on line 4"},
      {"object B: TCustomDiagramBlock\n  Bitmap = {0G}\nend\n", "Invalid binary value on line 2"},
      {"object B: TCustomDiagramBlock\n  Hint = 'open\nend\n", "Unterminated string on line 2"},
      {"object B: TCustomDiagramBlock\n  Hint = 'a' +\nend\n", "String expected on line 3"},
      {deep, "Nesting too deep (more than 64 levels) on line 65"},
      {"object B: TCustomDiagramBlock\n  Left = 'x'\nend\n", "Invalid property value for Left on line 2"},
      {"object B: TCustomDiagramBlock\n  Shape = bsStar\nend\n", "Invalid property value for Shape on line 2"},
      {"object B: TCustomDiagramBlock\n  Tag = 99999999999\nend\n", "Invalid property value for Tag on line 2"},
      {"object B: TCustomDiagramBlock\n  MinWidth = 30.5\nend\n", "Invalid property value for MinWidth on line 2"},
      {"object B: TCustomDiagramBlock\n  MinHeight = 1E+0010\nend\n", "Invalid property value for MinHeight on line 2"},
      {"object B: TCustomDiagramBlock\n  MinWidth = NAN\nend\n", "Invalid property value for MinWidth on line 2"},
      {"object B: TCustomDiagramBlock\n  Tag = 3.0\nend\n", "Invalid property value for Tag on line 2"},
      {"object B: TCustomDiagramBlock\n  Left = -NANA\nend\n", "Number expected on line 2"},
      {"object B: TCustomDiagramBlock\n  Hint = #300\nend\n", "Character code 300 does not fit in 8-bit text on line 2"},
      {"object B: TCustomDiagramBlock\n  Left = 1\n", "'end' expected on line 3"},
  };
  // The line named is where the reader notices the fault, which can be later than where it began:
  // the odd digit count shows at the closing brace, the missing string after a plus sign at the
  // next word, and a missing end just past the last row. Tag refuses 3.0 although MinWidth takes
  // whole floating-point values, and 1E+0010 is refused because ten thousand million does not fit
  // a 32-bit integer.
  for (const auto& c : cases) {
    try {
      ObjectTextToComponent(c.text, ClassRegistry());
      // Records the failure and goes on, so one bad case does not hide the others.
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const EParserError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(ObjectText, LengthsAreBounded) {
  TObjectTextLimits limits;
  limits.MaxTextLength = 10;
  limits.MaxBinaryLength = 4;
  // The limit counts the joined text and not its pieces: 5 + 6 = 11 is one too many, while 5 + 5 =
  // 10 in the next check is exactly allowed.
  EXPECT_THROW(ParseObjectText("object B: TCustomDiagramBlock\n  Hint = '12345' + '678901'\nend\n", limits), EParserError);
  EXPECT_NO_THROW(ParseObjectText("object B: TCustomDiagramBlock\n  Hint = '12345' + '67890'\nend\n", limits));
  // Five bytes against a limit of four.
  EXPECT_THROW(ParseObjectText("object B: TCustomDiagramBlock\n  Bitmap = {0102030405}\nend\n", limits), EParserError);
}

}  // namespace
}  // namespace test_object_text
}  // namespace qb::diagram
