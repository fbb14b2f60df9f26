// The designer's enumerations, constant tables and identifier escaping.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <string>

#include "designer/core/pnra_constants.h"

namespace qb::designer {
namespace test_constants {
namespace {

// The cases separate the rules. A reserved name keeps its case and gets a leading underscore, a
// blank turns into an underscore, and "-", "." and "!" are dropped. A name that starts with a
// digit gets an underscore in front, and a name with nothing left becomes "_".
TEST(DesignerConstants, MakeIdentifier) {
  const struct {
    std::string name, identifier;
  } cases[] = {
      {"Dim", "_Dim"},            // reserved word, any case
      {"wEnD", "_wEnD"},
      {"TButton", "_TButton"},    // generated record type name
      {"tbutton", "_tbutton"},
      {"my button", "my_button"},
      {"3rd", "_3rd"},
      {"\xE9\xE8\xE0", "_"},      // only accented letters (Windows-1252)
      {"", "_"},
      {"wend!", "wend"},          // the reserved test sees the whole name first
      {"a-b.c_d", "abc_d"},
      {"Button1", "Button1"},
  };
  for (const auto& c : cases) EXPECT_EQ(MakeIdentifier(c.name), c.identifier) << c.name;
}

// The numbers pin the positions of single enumerators, so a change in order that moves one of them
// fails here. Names and values are looked up in both directions.
TEST(DesignerConstants, EnumerationsMapNamesAndValuesBothWays) {
  EXPECT_EQ(EnumName(_ctFT812), "_ctFT812");
  EXPECT_EQ(static_cast<int>(_ctST7789V_16bit), 25);
  // The lookup by name ignores case, and the enumerator it returns has its declared spelling
  // again.
  EXPECT_EQ(EnumValue<TCompatibleController>("_CTssd1963_8BIT"), _ctSSD1963_8bit);
  EXPECT_EQ(EnumValue<TEditorType>("_etTypes"), _etTypes);
  EXPECT_EQ(static_cast<int>(_etTypes), 8);
  // A name without an enumerator gives an empty optional, not a default value.
  EXPECT_FALSE(EnumValue<TEditorType>("File").has_value());
  EXPECT_EQ(EnumName(_arARM_ST), "_arARM_ST");
  EXPECT_EQ(static_cast<int>(_arPNRA), 9);
  EXPECT_EQ(EnumValue<TFT800_RGB_ORDER>("_roRBG"), _roRBG);
  // A value without an enumerator gives an empty name and no error.
  EXPECT_EQ(EnumName(static_cast<TFT800_BIT_ORDER>(7)), "");
  EXPECT_EQ(static_cast<int>(_otStaticEveNumber), 44);
  EXPECT_EQ(EnumName(_opOnTagChange), "_opOnTagChange");
  EXPECT_EQ(static_cast<int>(_opOnTagChange), 114);
  // The values 0 to 114 need 115 places, so _opOnTagChange takes the last one. A property added at
  // the end has to move both this number and the 114 above.
  EXPECT_EQ(TObjectPropertySet().size(), 115u);
}

TEST(DesignerConstants, TablesHoldTheirEntries) {
  EXPECT_EQ(CommonReservedNames.size(), 33u);
  EXPECT_EQ(ReservedWordsBasic.size(), 99u);
  EXPECT_EQ(ReservedWordsBasic.front(), "and");
  EXPECT_EQ(ReservedWordsBasic.back(), "xor");
  EXPECT_EQ(Ft8xxSounds.size(), 44u);
  EXPECT_EQ(Ft8xxSounds[25], "DTMF_#");
  EXPECT_EQ(Pitches.size(), 88u);
  EXPECT_EQ(Pitches.front(), "A0");
  // Twelve semitones make an octave, so A1 stands twelve places after A0. By the same count A7 is
  // at 84 and C8 at 87, the last of the 88 entries.
  EXPECT_EQ(Pitches[12], "A1");
  EXPECT_EQ(Pitches.back(), "C8");
  EXPECT_EQ(SpecialBoardNames.size(), 18u);
  EXPECT_EQ(TivaDmaFifoSizeNames.size(), 7u);
  EXPECT_EQ(TivaDmaFifoSizeNames[6], "_TFT_INTERN_DMA_FIFORDY_512_WORDS");
  EXPECT_EQ(Stmpe610AdcSampleTimeNames[6], "STMPE610_ADC_CTRL1_SAMPLETIME_124");
  EXPECT_EQ(ChoiceIndex(SketchColorFormats, "L1 2 Colors"), 0);
  EXPECT_EQ(ChoiceIndex(SketchColorFormats, "L8 255 Colors"), 1);
  // A choice text splits into a pair, and the second half carries the identifier.
  EXPECT_EQ(SplitChoice(TextAlignmentsEve[2]).second, "_taCenterX");
}

// Some device names occur three times in a row, so a template is identified by its position and
// not by its name. The expected table must keep the order of the templates.
TEST(DesignerConstants, McuTemplatesAreSmallXmlTextsOfTheirLineCounts) {
  const struct {
    const char* device;
    size_t lines;
  } expected[] = {{"P18F87J50", 27},     {"P24FJ256GB110", 18},  {"P33FJ128GP710", 33},    {"P32MX460F512L", 21},
                  {"P32MX460F512L", 21}, {"P32MX460F512L", 21},  {"P32MX795F512L", 21},    {"P32MX795F512L", 21},
                  {"P32MX795F512L", 21}, {"P33FJ256GP710A", 33}, {"LM3S9B95", 15},         {"STM32F407VG", 26},
                  {"STM32F415RG", 26},   {"STM32F207VG", 24},    {"STM32F107VC", 18},      {"P33EP512MU810", 30},
                  {"P24EP512GU810", 30}, {"P18F87K22", 48},      {"LM4F232H5QD", 16},      {"TM4C123GH6PGE_CFG", 16},
                  {"TM4C1233H6PM", 16},  {"STM32F407ZG", 26},    {"TM4C129XNCZAD", 22},    {"TM4C123GH6PZ", 16}};
  const auto& templates = McuDeviceFlagsTemplate();
  // This has to stop the test on a mismatch, because the loop below uses one index for both lists.
  ASSERT_EQ(templates.size(), std::size(expected));
  for (size_t i = 0; i < templates.size(); ++i) {
    SCOPED_TRACE(expected[i].device);
    EXPECT_EQ(templates[i].DeviceName, expected[i].device);
    EXPECT_EQ(templates[i].Lines.size(), expected[i].lines);
    std::string text;
    // The line ends are added back here, so the parser gets the template as one text.
    for (const auto& line : templates[i].Lines) text += line + "\n";
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(text.c_str()));
    const pugi::xml_node device = document.child("MCU_DEVICE_FLAGS").child("DEVICE");
    EXPECT_STREQ(device.child_value("DEVICE_NAME"), expected[i].device);
    // A missing COUNT reads as 0 and stops the test at the next check, which also keeps count - 1
    // from going negative.
    const int count = device.child("VALUE").child("COUNT").text().as_int();
    ASSERT_GT(count, 0);
    // The entries are numbered from zero: with a COUNT of 3 the last one is VALUE2. If COUNT is
    // too high, the node is missing, its text is empty and the "$" check fails.
    const std::string last = device.child("VALUE").child(("VALUE" + std::to_string(count - 1)).c_str()).child_value("VAL");
    EXPECT_EQ(last.substr(0, 1), "$");
    EXPECT_NE(last.find(":$"), std::string::npos);
  }
  // The STM32F407VG template carries STACK_ALLOCATION and DATA_TYPE_SIZE,
  // in this order, behind DEVICE.
  const auto& stm = templates[11].Lines;
  // Counted from the end: with 26 lines these are the entries 23 and 24, which leaves one line
  // after them.
  EXPECT_EQ(stm[stm.size() - 3], "  <STACK_ALLOCATION>0</STACK_ALLOCATION>");
  EXPECT_EQ(stm[stm.size() - 2], "  <DATA_TYPE_SIZE>0</DATA_TYPE_SIZE>");
}

}  // namespace
}  // namespace test_constants
}  // namespace qb::designer
