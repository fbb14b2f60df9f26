// The section text parser, the XML helpers and the controller-name tables.
#include <gtest/gtest.h>

#include "designer/core/diagram_utils.h"

namespace qb::designer {
namespace test_section_parser {
namespace {

// Pairs are taken from between the markers. ScreenCount lies before the section and AFTER behind
// it, and "x = 1" belongs to a code block inside it, so two pairs remain.
TEST(DesignerSectionParser, PairsModeSkipsCodeBlocks) {
  const TStringList designer = {"ScreenCount=1",
                                "",
                                "PROJECT_INFO_START",
                                "VERSION       = 7",
                                "INIT_MCU_CODE_START",
                                "  x = 1",
                                "INIT_MCU_CODE_END",
                                "BOARD         = My_Board",
                                "PROJECT_INFO_END",
                                "AFTER = 1"};
  // The old entry shows that the output list is emptied before it is filled.
  TStringList pairs = {"stale"};
  ExtractSection(pairs, designer, "PROJECT_INFO_START", "", false, true);
  // The padding before "=" and the blank behind it are dropped: "VERSION       = 7" becomes
  // "VERSION=7".
  EXPECT_EQ(pairs, (TStringList{"VERSION=7", "BOARD=My_Board"}));
  // Names are compared without regard to case, as the markers are.
  EXPECT_EQ(ValueOfName(pairs, "version"), "7");
  EXPECT_EQ(ValueOfName(pairs, "MISSING"), "");
  // Markers compare without regard to case.
  ExtractSection(pairs, designer, "project_info_start", "Project_Info_End", false, true);
  EXPECT_EQ(pairs.size(), 2u);
}

TEST(DesignerSectionParser, PairLines) {
  const struct {
    const char* line;
    TStringList pairs;
  } cases[] = {
      {"A = B = C", {"A = B=C"}},  // split at the last "="
      {"KEY = value", {"KEY=value"}},
      {"KEY= ", {"KEY="}},         // a blank after "=": empty value
      {"KEY=", {}},                // nothing after "="
      {"=value", {}},              // nothing before it
      {"no pair here", {}},
      // A block name with digits is no code block: its lines are pairs.
      {"TP_STMPE610_START", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    TStringList pairs;
    // Each line stands alone in a section of its own, so no case can influence the next.
    ExtractSection(pairs, {"S_START", c.line, "S_END"}, "S_START", "", false, true);
    EXPECT_EQ(pairs, c.pairs);
  }
  TStringList pairs;
  ExtractSection(pairs, {"S_START", "TP_STMPE610_START", "XMIN = 1", "TP_STMPE610_END", "S_END"}, "S_START", "",
                 false, true);
  // The two marker lines hold no "=" and give no pair of their own, while the line between them is
  // read as usual.
  EXPECT_EQ(pairs, (TStringList{"XMIN=1"}));
  // A code block without its END line swallows the rest of the section.
  ExtractSection(pairs, {"S_START", "A=1", " CODE_START ", "B=2", "S_END", "C=3"}, "S_START", "", false, true);
  // The marker opens a block in spite of the blanks around it. S_END falls inside that open block,
  // so neither B nor C becomes a pair.
  EXPECT_EQ(pairs, (TStringList{"A=1"}));
}

// With the last argument false the lines are copied as they are: blanks at both ends stay, and so
// do empty lines.
TEST(DesignerSectionParser, LinesModeAndEndMarkers) {
  const TStringList text = {"x", "INIT_MCU_CODE_START", "  a = 1  ", "", "b", "INIT_MCU_CODE_END", "y"};
  TStringList lines;
  ExtractSection(lines, text, "INIT_MCU_CODE_START", "", false, false);
  EXPECT_EQ(lines, (TStringList{"  a = 1  ", "", "b"}));
  ExtractSection(lines, {"INIT_MCU_CODE_START", "a"}, "INIT_MCU_CODE_START", "", false, false);
  EXPECT_TRUE(lines.empty()) << "no END line: nothing";
  ExtractSection(lines, text, "INIT_MCU_CODE_END", "", true, false);
  EXPECT_EQ(lines, (TStringList{"y"})) << "to the end of the list";
  ExtractSection(lines, {"0", "a", "SCREEN_SECTION", "b", "SCREEN_SECTION_END"}, "0", "", false, false);
  // A section named by a number ends at the next SCREEN_SECTION line, so "b" is not part of it.
  EXPECT_EQ(lines, (TStringList{"a"}));
  ExtractSection(lines, {"0", "a", "SCREEN_SECTION", "b", "SCREEN_SECTION_END"}, "SCREEN_SECTION", "", false,
                 false);
  // The same text read from SCREEN_SECTION ends at SCREEN_SECTION_END.
  EXPECT_EQ(lines, (TStringList{"b"}));
  ExtractSection(lines, {"E", "S", "a"}, "S", "E", false, false);
  EXPECT_TRUE(lines.empty()) << "an end before the start";
}

TEST(DesignerSectionParser, RemoveSection) {
  TStringList list = {"a", "END", "START", "b", "END"};
  // The search for the end does not skip ahead: it finds END at index 1, before START at index 2,
  // and the list stays whole.
  RemoveSection(list, "START", "END");
  EXPECT_EQ(list.size(), 5u) << "the first END comes before START";
  list = {"a", "", "PROJECT_INFO_START", "b", "PROJECT_INFO_END", "c"};
  RemoveSection(list, "PROJECT_INFO_START", "PROJECT_INFO_END");
  // Both marker lines go with the section, while the empty line in front of it stays.
  EXPECT_EQ(list, (TStringList{"a", "", "c"}));
  RemoveSection(list, "X", "c");
  // "c" is in the list but "X" is not. Without a start nothing is removed.
  EXPECT_EQ(list.size(), 3u);
}

TEST(DesignerSectionParser, ControllerNames) {
  EXPECT_EQ(ControllerTypeFromName("ft812"), 21);
  // ILI9341 alone is not in the table, and an unknown name gives 0.
  EXPECT_EQ(ControllerTypeFromName("ILI9341"), 0);
  EXPECT_EQ(ControllerTypeFromName("hx8347-d_16bit"), 2);
  EXPECT_EQ(ControllerTypeFromName("ST7789V_16BIT"), 25);
  EXPECT_EQ(ControllerTypeFromName(""), 0);
  // Names are matched whole but without regard to case, as the mixed spellings above show.
  EXPECT_EQ(DisplayControllerNames().size(), 25u);
  EXPECT_EQ(TouchControllerTypeFromName("ft81X"), 5);
  EXPECT_EQ(TouchControllerTypeFromName("TSC2006"), 3);
  // The touch lookup answers 1 for "none", where the display lookup gives 0 for a name it does not
  // find.
  EXPECT_EQ(TouchControllerTypeFromName("none"), 1);
}

TEST(DesignerSectionParser, XmlHelpers) {
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(
      "<R><A>1</A><B>x</B><N>-7</N><P><Q>1</Q><R2>two</R2></P><C><QUORBASIC><LINE>l1</LINE><X>l2</X>"
      "</QUORBASIC><OTHER><LINE>no</LINE></OTHER></C></R>"));
  const pugi::xml_node root = document.child("R");
  EXPECT_EQ(XmlChildText(root, "B"), "x");
  EXPECT_EQ(XmlChildText(root, "missing"), "");
  EXPECT_EQ(XmlChildInt(root, "N"), -7);
  EXPECT_EQ(XmlChildInt(root, "missing"), 0);
  // A missing element counts as 0, but an element whose text is no number is an error. Callers can
  // therefore not mistake bad data for a default.
  EXPECT_THROW(XmlChildInt(root, "B"), EDesignerError);
  TStringList pairs = {"kept"};
  XmlNamedChildPairs(root, "missing", &pairs);
  // A missing parent element leaves the list as it was. A found one replaces the contents, so
  // "kept" is gone after the next call.
  EXPECT_EQ(pairs, (TStringList{"kept"}));
  XmlNamedChildPairs(root, "P", &pairs);
  EXPECT_EQ(pairs, (TStringList{"Q=1", "R2=two"}));
  TStringList code;
  ReadLanguageCodeBlock(root.child("C"), &code);
  // The element names inside QUORBASIC do not matter, LINE and X both give a line. The block of
  // another language beside it is ignored.
  EXPECT_EQ(code, (TStringList{"l1", "l2"}));
  pugi::xml_node added;
  XmlAddTextChild(root, "new_one", "v", &added);
  // The name is put in upper case on the way in. A name with a blank, as in the next call, is
  // refused with an error.
  EXPECT_STREQ(added.name(), "NEW_ONE");
  EXPECT_THROW(XmlAddTextChild(root, "my pin", "v"), EDesignerError);
  XmlAddTextChild(pugi::xml_node(), "a", "b", &added);
  // With a null parent nothing is added, and the output node is reset, so it no longer points to
  // the element from the earlier call.
  EXPECT_FALSE(added);
}

TEST(DesignerSectionParser, TextConversions) {
  EXPECT_TRUE(StrToBoolChecked("TRUE"));
  EXPECT_FALSE(StrToBoolChecked("false"));
  // Numbers are accepted as well as the words: 0 is false and -1 is true. Other words and an empty
  // text raise an error.
  EXPECT_TRUE(StrToBoolChecked("-1"));
  EXPECT_FALSE(StrToBoolChecked("0"));
  EXPECT_THROW(StrToBoolChecked("yes"), EDesignerError);
  EXPECT_THROW(StrToBoolChecked(""), EDesignerError);
  EXPECT_EQ(StrToIntChecked(" 42 "), 42);
  // Blanks around a number are allowed, but a "$" prefix and trailing letters are not.
  EXPECT_THROW(StrToIntChecked("$10"), EDesignerError);
  EXPECT_THROW(StrToIntChecked("12a"), EDesignerError);
}

}  // namespace
}  // namespace test_section_parser
}  // namespace qb::designer
