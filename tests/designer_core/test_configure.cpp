// The display and touch configuration records: both forms, the factory,
// the code mappers and the FT8xx predicate.
#include <gtest/gtest.h>

#include <algorithm>

#include "designer/core/board.h"
#include "designer/core/configure.h"
#include "designer/core/project_pnra.h"

namespace qb::designer {
namespace test_configure {
namespace {

// Compares whole lines, spaces included, so the checks below also fix the column in which each
// equals sign stands.
bool HasLine(const TStringList& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}
// rfind with position 0 can match only at the start of the line, which makes it a prefix test.
bool HasLineStarting(const TStringList& lines, const std::string& start) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
}

// Reads the pins from a text block and expects them sorted in two groups: the plain names first,
// then those with "_Direction". In the first case CS and WR come before CS_Direction and
// RD_Direction, although plain sorting would put CS_Direction ahead of WR.
TEST(DesignerConfigure, DefaultConnectionSortsDirectionsLast) {
  const struct {
    TStringList pins, sorted;
  } cases[] = {
      {{"WR=x", "CS_Direction=y", "CS=z", "RD_Direction=w"}, {"CS=z", "WR=x", "CS_Direction=y", "RD_Direction=w"}},
      // "_Direction" is looked for with its case: upper-case names stay in
      // plain sorted order.
      {{"WR=x", "CS_DIRECTION=y", "CS=z", "RD_DIRECTION=w"}, {"CS=z", "CS_DIRECTION=y", "RD_DIRECTION=w", "WR=x"}},
  };
  for (const auto& c : cases) {
    TTFT_Default_Connection record(nullptr, kKindTftDefault);
    // The pins must stand between these two marker lines; the reader takes its block from there.
    TStringList text = {"TFT_CONNECTION_START"};
    for (const auto& pin : c.pins) text.push_back(pin);
    text.push_back("TFT_CONNECTION_END");
    record.ReadText(&text);
    EXPECT_EQ(record.Pins, c.sorted);
  }
}

// Fills a record with distinct values and takes it through the text and the XML form. The two
// differ on purpose: text drops VSIZE and HSIZE, XML keeps every parameter.
TEST(DesignerConfigure, FT800DisplayRecordThroughTextAndXml) {
  TTFTParameters_FT800 source(nullptr, kKindTftFT800);
  source.Pins = {"CS=PORTB.B4", "RST=PORTB.B3"};
  // Each parameter gets its position in the key order as its value, so a swapped pair would show.
  // BACKLIGHT_FREQUENCY, at index 22 counted from 0, becomes v22.
  int n = 0;
  for (const auto key : TTFTParameters_FT800::ParameterKeys())
    source.SetParameter(key, "v" + std::to_string(n++));
  // These parameters are enumerated and take only known texts, so the numbered values from the
  // loop are replaced by valid ones.
  source.SetParameter("OUT_BITS_RED", "5");
  source.SetParameter("OUT_BITS_GREEN", "6");
  source.SetParameter("OUT_BITS_BLUE", "4");
  source.SetParameter("RGB_ORDER", "GRB");
  source.SetParameter("BIT_ORDER", "REVERSE");
  EXPECT_EQ(source.OUT_BITS_RED, _rv5);
  EXPECT_EQ(source.RGB_ORDER, _roGRB);

  TStringList text;
  source.WriteText(&text);
  EXPECT_TRUE(HasLine(text, "VSYNCH0         = v0"));
  EXPECT_TRUE(HasLine(text, "CS         = PORTB.B4"));
  EXPECT_TRUE(HasLine(text, "BACKLIGHT_FREQUENCY = v22"));
  EXPECT_TRUE(HasLine(text, "RGB_ORDER       = GRB"));
  EXPECT_FALSE(HasLineStarting(text, "VSIZE"));
  TTFTParameters_FT800 fromText(nullptr, kKindTftFT800);
  // Reading a text block without these two keys must clear them, not leave "old" in place.
  fromText.VSIZE = fromText.HSIZE = "old";
  fromText.ReadText(&text);
  EXPECT_EQ(fromText.Pins, (TStringList{"CS=PORTB.B4", "RST=PORTB.B3"}));
  for (const auto key : TTFTParameters_FT800::ParameterKeys()) {
    SCOPED_TRACE(std::string(key));
    if (key == "VSIZE" || key == "HSIZE")
      EXPECT_EQ(fromText.Parameter(key), "");
    else
      EXPECT_EQ(fromText.Parameter(key), source.Parameter(key));
  }

  pugi::xml_document document;
  pugi::xml_node board = document.append_child("B");
  source.WriteXML(board);
  TTFTParameters_FT800 fromXml(nullptr, kKindTftFT800);
  fromXml.ReadXML(board, false);
  for (const auto key : TTFTParameters_FT800::ParameterKeys())
    EXPECT_EQ(fromXml.Parameter(key), source.Parameter(key)) << key;
  EXPECT_EQ(fromXml.Pins, (TStringList{"CS=PORTB.B4", "RST=PORTB.B3"}));
}

// PURPLE and 9 are no known values, so BGR and 3 stay and are written out again. Enumerated
// parameters thus differ from plain text ones such as VSIZE, which become empty when their line is
// missing.
TEST(DesignerConfigure, AnUnknownEnumeratedTextKeepsThePreviousValue) {
  TTFTParameters_FT800 record(nullptr, kKindTftFT800);
  record.SetParameter("RGB_ORDER", "BGR");
  record.SetParameter("OUT_BITS_RED", "3");
  TStringList text = {"TFT_PARAMETERS_START", "RGB_ORDER = PURPLE", "OUT_BITS_RED = 9", "TFT_PARAMETERS_END"};
  record.ReadText(&text);
  EXPECT_EQ(record.RGB_ORDER, _roBGR);
  EXPECT_EQ(record.OUT_BITS_RED, _rv3);
  EXPECT_EQ(record.BIT_ORDER, _boNORMAL);  // missing: keeps the fresh value
  TStringList written;
  record.WriteText(&written);
  EXPECT_TRUE(HasLine(written, "RGB_ORDER       = BGR"));
  EXPECT_TRUE(HasLine(written, "OUT_BITS_RED    = 3"));
}

// The two readers treat absence differently. XML without the element leaves the record as it was,
// but a text list without the record's block empties its values, pins and code.
TEST(DesignerConfigure, MissingBlockClearsMissingElementKeeps) {
  TTP_TSC2006 tsc(nullptr, kKindTpTsc2006);
  tsc.SetValue("X_MIN", "100");
  TTFT_Default_Connection pins(nullptr, kKindTftDefault);
  pins.Pins = {"CS=1"};
  TTP_Default_Configure touch(nullptr, kKindTpDefault);
  touch.Pins = {"DriveX_Left=1"};
  touch.X_MIN = "5";
  touch.AdcInitCode = {"code"};

  pugi::xml_document document;
  pugi::xml_node empty = document.append_child("B");
  tsc.ReadXML(empty, false);
  pins.ReadXML(empty, false);
  EXPECT_EQ(tsc.Value("X_MIN"), "100");
  EXPECT_EQ(pins.Pins, (TStringList{"CS=1"}));

  // X_MIN lies in a foreign block, so it must not be picked up: the result is an empty string, not
  // 7.
  const TStringList other = {"UNRELATED_START", "X_MIN = 7", "UNRELATED_END"};
  tsc.ReadText(&other);
  pins.ReadText(&other);
  touch.ReadText(&other);
  EXPECT_EQ(tsc.Value("X_MIN"), "");
  EXPECT_TRUE(pins.Pins.empty());
  EXPECT_TRUE(touch.Pins.empty());
  EXPECT_EQ(touch.X_MIN, "");
  EXPECT_TRUE(touch.AdcInitCode.empty());

  tsc.ReadText(nullptr);  // no list: nothing happens
  // A null node is accepted in the same way and nothing is written.
  tsc.WriteXML(pugi::xml_node());
}

// Writes three keyed records into one shared list and one shared node, then reads each back into
// fresh copies. Every reader therefore has to find its own block among those of the others.
TEST(DesignerConfigure, KeyedRecordsRoundTripInBothForms) {
  TTP_STMPE610_Configure stmpe(nullptr, kKindTpStmpe610);
  TTP_TSC2006 tsc(nullptr, kKindTpTsc2006);
  TTFTParameters_TIVA tiva(nullptr, kKindTftTiva);
  for (TKeyedConfigure* record : {static_cast<TKeyedConfigure*>(&stmpe), static_cast<TKeyedConfigure*>(&tsc),
                                  static_cast<TKeyedConfigure*>(&tiva)}) {
    // Values are the first three letters of the key and a number that starts again at 0 for each
    // record: XMIN, at index 22, gets XMI22 and TSC2006_RST_DIRECTION, at index 3, gets TSC3.
    int n = 0;
    for (const auto key : record->Keys()) record->SetValue(key, std::string(key).substr(0, 3) + std::to_string(n++));
  }
  TStringList text;
  stmpe.WriteText(&text);
  tsc.WriteText(&text);
  tiva.WriteText(&text);
  EXPECT_TRUE(HasLine(text, "XMIN                 = XMI22"));
  EXPECT_TRUE(HasLine(text, "TSC2006_RST_DIRECTION = TSC3"));
  EXPECT_TRUE(HasLine(text, "PALLETE             = PAL1"));
  EXPECT_TRUE(HasLine(text, "DMA_PING_PONG_TRANSFER            = DMA21"));
  pugi::xml_document document;
  pugi::xml_node board = document.append_child("B");
  stmpe.WriteXML(board);
  tsc.WriteXML(board);
  tiva.WriteXML(board);

  TTP_STMPE610_Configure stmpeText(nullptr, kKindTpStmpe610), stmpeXml(nullptr, kKindTpStmpe610);
  TTP_TSC2006 tscText(nullptr, kKindTpTsc2006), tscXml(nullptr, kKindTpTsc2006);
  TTFTParameters_TIVA tivaText(nullptr, kKindTftTiva), tivaXml(nullptr, kKindTftTiva);
  // Targets are listed in pairs for each source, the text copy first. The loop below relies on
  // that order: even indexes read the text, odd ones the XML.
  const std::pair<TKeyedConfigure*, TKeyedConfigure*> copies[] = {
      {&stmpeText, &stmpe}, {&stmpeXml, &stmpe}, {&tscText, &tsc}, {&tscXml, &tsc}, {&tivaText, &tiva}, {&tivaXml, &tiva}};
  for (size_t i = 0; i < std::size(copies); ++i) {
    if (i % 2 == 0)
      copies[i].first->ReadText(&text);
    else
      copies[i].first->ReadXML(board, false);
    for (const auto key : copies[i].second->Keys())
      EXPECT_EQ(copies[i].first->Value(key), copies[i].second->Value(key)) << copies[i].second->Kind() << " " << key;
  }
}

// The engine code decides which mode field TOUCH_MODE stands for: the capacitive one with code 5,
// the resistive one with code 0. It has to be set on a record before that record is read.
TEST(DesignerConfigure, FT8xxTouchRecordByEngineCode) {
  TTP_FT800_Configure capacitive(nullptr, kKindTpFT800);
  capacitive.TouchEngineCode = 5;
  // The two modes differ so that the line written shows which one was chosen: CONTINUOUS, not
  // FRAME.
  capacitive.TouchModeCapacitive = "CONTINUOUS";
  capacitive.TouchModeResistive = "FRAME";
  capacitive.Transform = {"a", "b", "c", "d", "e", "f"};
  TStringList text;
  capacitive.WriteText(&text);
  EXPECT_TRUE(HasLine(text, "TOUCH_MODE       = CONTINUOUS"));
  // An operation mode that was not set still gets its line. The erase below matches this exact
  // text, with the space at the end.
  EXPECT_TRUE(HasLine(text, "TOUCH_OPERATION_MODE = "));
  EXPECT_FALSE(HasLineStarting(text, "TOUCH_ADC_MODE"));
  // Without its TOUCH_OPERATION_MODE line, text gives single touch, XML
  // an empty mode.
  text.erase(std::remove(text.begin(), text.end(), "TOUCH_OPERATION_MODE = "), text.end());
  TTP_FT800_Configure fromText(nullptr, kKindTpFT800);
  fromText.TouchEngineCode = 5;
  fromText.ReadText(&text);
  EXPECT_EQ(fromText.TouchOperationMode, "COMPATIBILITY(SINGLE-TOUCH)");
  EXPECT_EQ(fromText.TouchModeCapacitive, "CONTINUOUS");
  EXPECT_EQ(fromText.Transform[5], "f");
  pugi::xml_document document;
  pugi::xml_node board = document.append_child("B");
  capacitive.WriteXML(board);
  TTP_FT800_Configure fromXml(nullptr, kKindTpFT800);
  fromXml.TouchEngineCode = 5;
  fromXml.ReadXML(board, false);
  EXPECT_EQ(fromXml.TouchOperationMode, "");
  EXPECT_EQ(fromXml.TouchModeCapacitive, "CONTINUOUS");

  // Another code writes only the six coefficients; reading sets the
  // resistive mode and the coefficients.
  TTP_FT800_Configure other(nullptr, kKindTpFT800);
  other.TouchEngineCode = 0;
  other.Transform = capacitive.Transform;
  other.TouchAdcMode = "DIFFERENTIAL";
  text.clear();
  other.WriteText(&text);
  // Two lines ahead of the coefficients, six coefficients and one closing line make 9, so neither
  // the mode nor the ADC mode was written.
  EXPECT_EQ(text.size(), 2u + 6u + 1u);
  // Index 2 is inside the block, just ahead of the first coefficient, so the reader sees the line
  // as part of its own block.
  text.insert(text.begin() + 2, "TOUCH_MODE = ONESHOT");
  other.ReadText(&text);
  EXPECT_EQ(other.TouchModeResistive, "ONESHOT");
  // The text has no ADC mode line, and reading leaves the old value alone.
  EXPECT_EQ(other.TouchAdcMode, "DIFFERENTIAL");
  EXPECT_EQ(other.GetTouchModeCode(), "1");
}

// Kind texts are matched exactly, with case and spelling: "TP STMP610 Config" makes a record and
// "TP STMPE610 Config" gives null, as does "TFT Default Config" with a capital C. Any change to
// the accepted texts breaks the lookup.
TEST(DesignerConfigure, FactoryKindTexts) {
  const struct {
    const char* kind;
    bool made;
  } cases[] = {{"TFT Default config", true}, {"TFT FT800 config", true},   {"TFT TIVA config", true},
               {"TP Default config", true},  {"TP FT800 Config", true},    {"TP TSC2006 Confug", true},
               {"TP STMP610 Config", true},  {"TP STMPE610 Config", false}, {"TP FT800 config", false},
               {"TFT Default Config", false}, {"", false}};
  // Declared outside the loop so that it outlives the records, which hold its address.
  pugi::xml_document document;
  for (const auto& c : cases) {
    const IConfigure record = TConfigureFactory::CreateConfig(&document, c.kind);
    EXPECT_EQ(record != nullptr, c.made) << c.kind;
    if (record) {
      EXPECT_EQ(record->Kind(), c.kind);
      EXPECT_EQ(record->Document(), &document);
    }
  }
  EXPECT_NE(dynamic_cast<TTP_STMPE610_Configure*>(
                TConfigureFactory::CreateConfig(nullptr, "TP STMP610 Config").get()),
            nullptr);
  // Without a document the record is still made, but its Kind is empty; code that asks for the
  // kind needs a record made with a document.
  EXPECT_EQ(TConfigureFactory::CreateConfig(nullptr, "TP STMP610 Config")->Kind(), "");
}

// The display mappers and the touch mappers follow different rules. The display ones want the
// exact upper-case text and return an empty code for anything else; the touch ones ignore case and
// fall back to a code.
TEST(DesignerConfigure, CodeMappers) {
  TTFTParameters_FT800 display(nullptr, kKindTftFT800);
  const std::pair<const char*, const char*> render[] = {
      {"NORMAL", "0"}, {"WRITE", "1"}, {"READ", "2"}, {"normal", ""}, {"SINGLE_LINE", ""}};
  for (const auto& [text, code] : render) {
    display.RENDER = text;
    EXPECT_EQ(display.GetRenderCode(), code) << text;
  }
  display.CLOCK_POLARITY = "FALL";
  display.CLOCK_SPREAD = "enabled";
  EXPECT_EQ(display.GetClockPolarityCode(), "1");
  EXPECT_EQ(display.GetClockSpreadCode(), "");
  TTP_FT800_Configure touch(nullptr, kKindTpFT800);
  // The empty text gives 3, the same code as continuous.
  const std::pair<const char*, const char*> modes[] = {
      {"off", "0"}, {"OneShot", "1"}, {"FRAME", "2"}, {"continuous", "3"}, {"", "3"}};
  for (const auto& [text, code] : modes) {
    touch.TouchModeResistive = text;
    EXPECT_EQ(touch.GetTouchModeCode(), code) << text;
  }
  touch.TouchAdcMode = "Differential";
  EXPECT_EQ(touch.GetTouchAdcModeCode(), "1");
  // An unknown ADC mode falls back to 0 instead of an empty code.
  touch.TouchAdcMode = "x";
  EXPECT_EQ(touch.GetTouchAdcModeCode(), "0");
}

// Checks the text form, whose parameter lines have no space after the equals sign, and then what
// each form makes of missing ADC code.
TEST(DesignerConfigure, DefaultTouchRecordForms) {
  TTP_Default_Configure record(nullptr, kKindTpDefault);
  record.Pins = {"DriveX_Left=PORTG.B3"};
  record.READ_X_CH_NO = "0";
  record.ADC_THRESHOLD = "900";
  record.AdcInitCode = {};
  TStringList text;
  record.WriteText(&text);
  EXPECT_TRUE(HasLine(text, "READ_X_CH_NO  =0"));
  EXPECT_TRUE(HasLine(text, "ADC_THRESHOLD =900"));
  EXPECT_TRUE(HasLine(text, "DriveX_Left=PORTG.B3"));
  // From the designer file an empty ADC block stays empty; from a board
  // file without ADC_INIT the default routine is filled in.
  TTP_Default_Configure fromText(nullptr, kKindTpDefault);
  fromText.ReadText(&text);
  EXPECT_TRUE(fromText.AdcInitCode.empty());
  EXPECT_EQ(fromText.READ_X_CH_NO, "0");
  EXPECT_EQ(fromText.Pins, record.Pins);
  pugi::xml_document document;
  pugi::xml_node board = document.append_child("B");
  TTP_Default_Configure fromXml(nullptr, kKindTpDefault);
  // The node has no children at all, so the routine expected next can come only from the reader.
  fromXml.ReadXML(board, false);
  EXPECT_EQ(fromXml.AdcInitCode, (TStringList{"sub procedure InitADC()", " 'Place your code here", "end sub"}));
}

// With no active project the answer comes from the imported controller type. The cases test both
// edges of the accepted range: 16 and 23 are refused, 17 and 22 accepted.
TEST(DesignerConfigure, IsFT8xxControllerWithoutAProject) {
  // An active project would take precedence over the imported type and make the cases meaningless.
  ASSERT_EQ(ActiveDesignerProject, nullptr);
  const std::pair<uint8_t, bool> cases[] = {{0, false}, {19, true}, {16, false}, {17, true}, {22, true}, {23, false}};
  for (const auto& [type, ft8xx] : cases) {
    ImportedControllerType = type;
    EXPECT_EQ(IsFT8xxController(), ft8xx) << int(type);
  }
  // The type is a global, so it goes back to 0 for the tests that run after this one.
  ImportedControllerType = 0;
  EXPECT_FALSE(IsLargeSSD1963Board());
}

// With a project set, the predicates ask its board. The controller name is compared without regard
// to case, as ft813 shows.
TEST(DesignerConfigure, PredicatesReadTheActiveProjectsBoard) {
  TProjectPNRA project;
  ActiveDesignerProject = &project;
  // By itself this type would give true, as in the test above; the false below must therefore come
  // from the board.
  ImportedControllerType = 19;
  project.Board()->Controller = "SSD1963";
  EXPECT_FALSE(IsFT8xxController()) << "the board decides, not the imported type";
  project.Board()->Controller = "ft813";
  EXPECT_TRUE(IsFT8xxController());
  project.Board()->Controller = "SSD1963_8bit";
  project.Board()->Name = "quormedia_7_plus";
  project.Board()->Architecture = _arARM;
  EXPECT_TRUE(IsLargeSSD1963Board());
  // Controller and name stay the same, so this shows that the architecture counts too: the board
  // is large with ARM and not with AVR.
  project.Board()->Architecture = _arAVR;
  EXPECT_FALSE(IsLargeSSD1963Board());
  ImportedControllerType = 0;
  // The project is a local object, so the global pointer must be cleared before the test ends, or
  // it would point to a destroyed project.
  ActiveDesignerProject = nullptr;
}

}  // namespace
}  // namespace test_configure
}  // namespace qb::designer
