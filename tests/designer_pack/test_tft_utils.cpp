// The designer's utility routines: names, short text conversions, event
// actions, caption measuring over a measurer and the configuration-flag
// documents.
#include <gtest/gtest.h>

#include <limits>

#include "designer/core/configure.h"
#include "designer/core/diagram_utils.h"
#include "designer/core/mcu_config_flags.h"
#include "designer/core/project_pnra.h"
#include "designer/diagram/capabilities.h"
#include "designer/diagram/diagram.h"
#include "designer/diagram/tft_utils.h"

namespace qb::designer {
namespace test_tft_utils {
namespace {

// Dots are dropped, while a space or hyphen becomes one underscore. A first character that is a
// digit or hyphen also gets an underscore in front, so "-x" gives "__x", one for the prefix and
// one for the hyphen. A leading dot simply goes, and an empty or all-dots name gives an empty
// identifier, which callers must expect.
TEST(PackUtils, FileNameToIdentifier) {
  const struct {
    const char* Text;
    const char* Identifier;
  } cases[] = {
      {"my image.bmp", "my_imagebmp"}, {"1st", "_1st"},        {".hidden", "hidden"}, {"a.b.c", "abc"},
      {"", ""},                        {"-x", "__x"},          {"_ok", "_ok"},        {"a-b", "a_b"},
      {"..", ""},                      {"x..y z", "xy_z"},
  };
  for (const auto& c : cases) EXPECT_EQ(FileNameToIdentifier(c.Text), c.Identifier) << c.Text;
}

TEST(PackUtils, CheckResourceNameWithoutDialogReportsThroughTheHook) {
  std::vector<std::string> shown;
  // Stands in for the message box: the three parts are joined with bars, so one string comparison
  // checks both their wording and their order.
  auto warn = [&](const std::string& instruction, const std::string& content, const std::string& detail) {
    shown.push_back(instruction + "|" + content + "|" + detail);
  };
  EXPECT_FALSE(CheckResourceName("/tmp/my pic.bmp", "picture", warn));
  // Stops the test here if nothing was reported, since shown[0] would then read past the end of
  // the vector.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0],
            "Wrong Image name|Image names can not contain spaces or punctuation marks.|"
            "Image names can not start with spaces, numbers or punctuation marks");
  // Empties the record so that the count after the table covers the table's rows alone.
  shown.clear();
  // Folders are cut off at both slash and backslash before the name is judged. The extension
  // counts too: logo.jpg passes as a picture and logo.png does not. Five rows are bad, but the
  // font row is refused without a message, hence four reports.
  const struct {
    const char* File;
    const char* Kind;
    bool Valid;
  } cases[] = {
      {"_Ok9.JPEG", "picture", true},      {"C:\\pics\\logo.jpg", "picture", true}, {"9lives.bmp", "picture", false},
      {"Screens.pnra", "project", true},   {"my project.pnra", "project", false},   {".bmp", "picture", false},
      {"logo.png", "picture", false},      {"Roboto 10", "font", false},            {"Roboto", "FONT", true},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckResourceName(c.File, c.Kind, warn), c.Valid) << c.File;
  // Every bad name but the font's was reported.
  EXPECT_EQ(shown.size(), 4u);
  // Reports come in table order: 9lives.bmp is entry 0 and "my project.pnra" entry 1. The compared
  // prefix is 19 characters long, including the bar.
  EXPECT_EQ(shown[1].substr(0, 19), "Wrong Project name|");
}

TEST(PackUtils, XmlElementNamesStylesAndVerticalText) {
  // Names starting with "xml" in any mix of case are refused, as are a leading digit, a space and
  // the empty name. Hyphens and dots are accepted after the first character.
  const struct {
    const char* Name;
    bool Valid;
  } names[] = {{"Xml1", false}, {"xMLboard", false}, {"1a", false}, {"a-1.b", true},
               {"_b", true},    {"", false},         {"a b", false}, {"Board_7", true}};
  for (const auto& n : names) EXPECT_EQ(IsValidXmlElementName(n.Name), n.Valid) << n.Name;

  // Bit 0 is bold and bit 3 strikeout, so the value is 9. The words are written in bit order,
  // which puts italic at bit 1 and underline at bit 2.
  const int64_t boldStrike = (1 << 0) | (1 << 3);
  EXPECT_EQ(FontStyleToText(boldStrike), "bold,strikeout");
  EXPECT_EQ(FontStyleFromText("bold,strikeout"), boldStrike);
  EXPECT_EQ(FontStyleToText(0xF), "bold,italic,underline,strikeout");
  EXPECT_EQ(FontStyleFromText("Bold,italic"), 1 << 1);  // the words are compared with their case
  EXPECT_EQ(FontStyleToText(0), "");

  // The line break goes between characters and not after the last. Text that is already vertical
  // comes back unchanged, so applying the conversion twice doesn't double the breaks.
  EXPECT_EQ(MakeVerticalText("OK", true), "O\r\nK");
  EXPECT_EQ(MakeVerticalText("O\r\nK", false), "OK");
  EXPECT_EQ(MakeVerticalText("O\r\nK", true), "O\r\nK");
  EXPECT_EQ(MakeVerticalText("\r\n", true), "");
  EXPECT_EQ(MakeVerticalText("A", true), "A");
}

TEST(PackUtils, SmallConversionsAndTables) {
  std::string s;
  BoolToDigit(true, s);
  EXPECT_EQ(s, "1");
  BoolToDigit(false, s);
  EXPECT_EQ(s, "0");
  TStringList list{"a", "b"};
  // Indexes count from 0, so 1 marks "b". The next two calls lie past the end and below zero, and
  // must leave the list as it is.
  BoldItem(list, 1);
  BoldItem(list, 2);
  BoldItem(list, -1);
  EXPECT_EQ(list, (TStringList{"a", "<b>b</b>"}));
  ObjectPropertyName(_opFontStartChar, s);
  EXPECT_EQ(s, "FontStartChar");
  EXPECT_EQ(*SpinnerStyleNames(), (TStringList{"_ssCircleDots", "_ssLineDots", "_ssRotatingClock", "_ssOrbitingDots"}));
  EXPECT_EQ(*SpinnerScaleNames(), (TStringList{"_scNone", "_scHalf_Screen", "_scFull_Screen"}));
  std::vector<std::string> array;
  StringsToArray(*StringArrayToList({"x", "y"}), array);
  EXPECT_EQ(array, (std::vector<std::string>{"x", "y"}));
  const struct {
    const char* Caption;
    const char* Class;
  } palette[] = {{"Button", "TDgrButton"},         {"Rounded Box", "TDgrBoxRound"}, {"Audio", "TDgrAudio"},
                 {"EveSketch", "TDgrEveSketch"},   {"button", ""},                 {"Rounded  Box", ""}};
  // The string s is reused from row to row, so a caption without a class must overwrite it with an
  // empty string; otherwise "button" would still show TDgrEveSketch. Captions match exactly,
  // including case and the number of spaces.
  for (const auto& p : palette) {
    ControlClassFromCaption(p.Caption, s);
    EXPECT_EQ(s, p.Class) << p.Caption;
  }
}

TEST(PackUtils, DefaultConfigFlagsAnswerNilForAvr) {
  TProjectPNRA project;
  // An empty MCU name is answered with null just like the AVR names, so callers have to test the
  // result before using it.
  for (const char* avr : {"ATMEGA328P", "ATmega2560", "ATtiny85", "ATxmega128A1", ""})
    EXPECT_EQ(DefaultConfigFlagsForMCU(&project, avr), nullptr) << avr;
  // The other architectures' templates: by name in any case, with their
  // conditions.
  auto flags = DefaultConfigFlagsForMCU(&project, "p18f87j50");
  ASSERT_NE(flags, nullptr);
  EXPECT_NE(std::find(flags->begin(), flags->end(), "    <DEVICE_NAME>P18F87J50</DEVICE_NAME>"), flags->end());
  EXPECT_NE(std::find(flags->begin(), flags->end(), "      <COUNT>6</COUNT>"), flags->end());
  // The same project and chip give null before the clock is set and a document after it, so this
  // template depends on Clock as well as on the name.
  EXPECT_EQ(DefaultConfigFlagsForMCU(&project, "TM4C129XNCZAD"), nullptr);
  project.Clock = 120000000;
  EXPECT_NE(DefaultConfigFlagsForMCU(&project, "TM4C129XNCZAD"), nullptr);
  // This name is answered with a document that carries another device name, so DEVICE_NAME can't
  // be assumed to repeat the name asked for.
  flags = DefaultConfigFlagsForMCU(&project, "LM4F120H5QR");
  ASSERT_NE(flags, nullptr);
  EXPECT_NE(std::find(flags->begin(), flags->end(), "    <DEVICE_NAME>TM4C1233H6PM</DEVICE_NAME>"), flags->end());
  EXPECT_EQ(DefaultConfigFlagsForMCU(nullptr, "STM32F407ZG"), nullptr);  // no large SSD1963 board
}

}  // namespace
}  // namespace test_tft_utils
}  // namespace qb::designer

namespace qb::diagram {
namespace test_tft_utils {
namespace {

// A widget with the events capability: handler names and sounds as fields.
class TEventBlock : public TCustomDiagramBlock, public IOvEventsProperty {
 public:
  // The index is the event number HasEventAction takes: 0 up, 1 down, 2 click, 3 press. Sounds
  // start as "None" because that word, not an empty string, means silence there.
  std::string On[4], Sound[4] = {"None", "None", "None", "None"};
  bool GetActive() override { return true; }
  std::string GetOnUp() override { return On[0]; }
  std::string GetOnDown() override { return On[1]; }
  std::string GetOnClick() override { return On[2]; }
  std::string GetOnPress() override { return On[3]; }
  // Tone, pitch and volume are fixed here and their setters drop the value, so handlers and sounds
  // alone can change what the tests see.
  std::string GetToneUp() override { return {}; }
  std::string GetToneDown() override { return {}; }
  std::string GetToneClick() override { return {}; }
  std::string GetTonePress() override { return {}; }
  std::string GetPitchUp() override { return {}; }
  std::string GetPitchDown() override { return {}; }
  std::string GetPitchClick() override { return {}; }
  std::string GetPitchPress() override { return {}; }
  int GetVolumeUp() override { return 0; }
  int GetVolumeDown() override { return 0; }
  int GetVolumeClick() override { return 0; }
  int GetVolumePress() override { return 0; }
  std::string GetSoundUp() override { return Sound[0]; }
  std::string GetSoundDown() override { return Sound[1]; }
  std::string GetSoundClick() override { return Sound[2]; }
  std::string GetSoundPress() override { return Sound[3]; }
  void SetToneUp(const std::string&) override {}
  void SetToneDown(const std::string&) override {}
  void SetToneClick(const std::string&) override {}
  void SetTonePress(const std::string&) override {}
  void SetPitchUp(const std::string&) override {}
  void SetPitchDown(const std::string&) override {}
  void SetPitchClick(const std::string&) override {}
  void SetPitchPress(const std::string&) override {}
  void SetVolumeUp(int) override {}
  void SetVolumeDown(int) override {}
  void SetVolumeClick(int) override {}
  void SetVolumePress(int) override {}
  void SetSoundUp(const std::string& v) override { Sound[0] = v; }
  void SetSoundDown(const std::string& v) override { Sound[1] = v; }
  void SetSoundClick(const std::string& v) override { Sound[2] = v; }
  void SetSoundPress(const std::string& v) override { Sound[3] = v; }
  void SetActive(bool) override {}
  void SetOnUp(const std::string& v) override { On[0] = v; }
  void SetOnDown(const std::string& v) override { On[1] = v; }
  void SetOnClick(const std::string& v) override { On[2] = v; }
  void SetOnPress(const std::string& v) override { On[3] = v; }
};

// A screen with published event names and sounds.
class TEventScreen : public TatDiagram {
 public:
  // A screen's events are looked up by these published names rather than through the events
  // interface, so the strings must match what HasEventAction asks for. OnDown and SoundDown are
  // left out on purpose to test a missing property.
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info{"TEventScreen", &TatDiagram::StaticClassInfo(),
                                 {MakeProp("OnUp", TPropKind::String, &TEventScreen::OnUp),
                                  MakeProp("OnTagChange", TPropKind::String, &TEventScreen::OnTagChange),
                                  MakeProp("SoundUp", TPropKind::String, &TEventScreen::SoundUp),
                                  MakeProp("SoundTagChange", TPropKind::String, &TEventScreen::SoundTagChange)}};
    return info;
  }
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  std::string OnUp, OnTagChange, SoundUp = "None", SoundTagChange = "None";
};

TEST(PackUtils, HasEventAction) {
  TEventBlock button;
  EXPECT_FALSE(HasEventAction(&button, 2, false));  // no Click handler, sound "None"
  button.SetSoundClick("Play");
  EXPECT_TRUE(HasEventAction(&button, 2, false));
  // Puts the sound back to "None" so that the handler name alone has to make the next check true.
  button.SetSoundClick("None");
  button.SetOnClick("Button1Click");
  EXPECT_TRUE(HasEventAction(&button, 2, false));
  button.SetOnDown("Down");
  EXPECT_TRUE(HasEventAction(&button, 1, false));
  EXPECT_FALSE(HasEventAction(&button, 3, false));
  EXPECT_FALSE(HasEventAction(&button, 4, false));
  // OnDown is set at this point, yet the answer is false: with the last argument true the block is
  // asked as a screen, and it publishes no such property.
  EXPECT_FALSE(HasEventAction(&button, 1, true));  // not a screen's events
  // A block without the events interface, like a null pointer, answers false instead of failing.
  TCustomDiagramBlock plain;
  EXPECT_FALSE(HasEventAction(&plain, 0, false));
  EXPECT_FALSE(HasEventAction(nullptr, 0, false));

  TEventScreen screen;
  EXPECT_FALSE(HasEventAction(&screen, 0, true));
  screen.SoundUp = "Stop";
  EXPECT_TRUE(HasEventAction(&screen, 0, true));
  screen.OnTagChange = "Tag";
  // Event 4 is the tag change, which exists for screens only; the widget above answered false to
  // the same number.
  EXPECT_TRUE(HasEventAction(&screen, 4, true));
  EXPECT_FALSE(HasEventAction(&screen, 2, true));  // screens have no click event
  EXPECT_FALSE(HasEventAction(&screen, 1, true));  // no OnDown published: nothing
}

// A measurer with chosen answers.
class TStubMeasurer : public TextMeasurer {
 public:
  // Width is per byte of text, so "Caption" with 7 characters measures 7 * 5 = 35 on the plain
  // canvas.
  double TextWidth(const TDiagramFont&, const std::string& text) override { return Width * double(text.size()); }
  double TextHeight(const TDiagramFont&) override { return Height; }
  TTextBounds MeasureText(const TDiagramFont&, const std::string& text) override {
    // Keeps each measured text so the tests can tell which string was chosen, not only what size
    // came back.
    Measured.push_back(text);
    return Bounds;
  }
  bool IsTrueTypeFont(const TDiagramFont&) override { return TrueType; }
  double Width = 5, Height = 12;
  TTextBounds Bounds{0, 1, 30, 15};
  bool TrueType = true;
  std::vector<std::string> Measured;
};

TEST(PackUtils, CaptionMeasuringNeverNegativeAndFollowsTheHooks) {
  TCustomDiagramBlock block;
  TStubMeasurer m;
  EXPECT_EQ(GetCaptionWidth(block, m), 30);  // no cell: an empty caption, measured all the same
  block.AddTextCell().Text = "Caption";
  EXPECT_EQ(GetCaptionWidth(block, m), 30);
  // Height is bottom minus top of the stub's bounds: 15 - 1 = 14.
  EXPECT_EQ(GetCaptionHeight(block, m), 14);
  EXPECT_EQ(m.Measured.back(), "Caption");
  m.TrueType = false;  // the plain canvas: text width and line height
  EXPECT_EQ(GetCaptionWidth(block, m), 35);
  EXPECT_EQ(GetCaptionHeight(block, m), 12);
  m.TrueType = true;
  // NaN compares false with everything, so a plain "less than zero" test would let it through; the
  // result must still be 0.
  for (const double bad : {-4.0, std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()}) {
    m.Bounds = {0, 10, bad, bad};
    EXPECT_EQ(GetCaptionWidth(block, m), 0) << bad;
    EXPECT_EQ(GetCaptionHeight(block, m), 0) << bad;
  }
  m.Bounds = {2, 1, 30, 17};
  // From the same bounds the key's width is 30 - 2 = 28 and its height 17 - 1 = 16. The height is
  // measured on "M" whatever character is passed, as the last recorded text shows.
  EXPECT_EQ(GetKeyCharWidth(block, 'x', block.Font, m), 28);
  EXPECT_EQ(GetKeyCharHeight(block, 'x', block.Font, m), 16);
  EXPECT_EQ(m.Measured.back(), "M");

  // The toggle's rule through a hook of its class name: height by the state,
  // width by the longer caption (the off caption when as long), 20/16 high.
  const TCaptionTexts on = ToggleCaptionTexts(true, "ON", "OFF");
  EXPECT_EQ(on.Height, "ON");
  EXPECT_EQ(on.Width, "OFF");
  EXPECT_EQ(ToggleCaptionTexts(false, "ab", "cd").Width, "cd");
  EXPECT_EQ(ToggleCaptionTexts(false, "abc", "cd").Width, "abc");
  // The hook is registered by class name and outlives this block, so it has to be removed at the
  // end or later captions of the class would measure as "off".
  SetCaptionHook("TCustomDiagramBlock",
                 [](const TCustomDiagramBlock&, TCaptionTexts& texts) { texts = ToggleCaptionTexts(false, "on", "off"); });
  m.Measured.clear();
  // The bounds are still those set for the key, so the height is 17 - 1 = 16, scaled by 20/16 to
  // 20.
  EXPECT_EQ(GetCaptionHeight(block, m), 16 * 20.0 / 16.0);
  // The caption's width is the right edge, 30, without taking off the left edge of 2 as the key's
  // width does.
  EXPECT_EQ(GetCaptionWidth(block, m), 30);
  EXPECT_EQ(m.Measured, (std::vector<std::string>{"off", "off"}));
  SetCaptionHook("TCustomDiagramBlock", nullptr);
  EXPECT_EQ(CaptionTexts(block).Width, "Caption");
}

TEST(PackUtils, SetObjectStartsEmpty) {
  TSetObject set;
  EXPECT_EQ(set.Control, nullptr);
  // Checked with ASSERT because the next line dereferences the list.
  ASSERT_NE(set.Names, nullptr);
  EXPECT_TRUE(set.Names->empty());
  EXPECT_EQ(set.Count, 0);
  EXPECT_EQ(set.Value3, 100.0);
}

// Known names are matched without regard to case, an unknown name passes through unchanged, and an
// empty one gets the default sans font.
TEST(PackUtils, FontSubstitution) {
  EXPECT_EQ(SubstituteFontName("arial"), "Liberation Sans");
  EXPECT_EQ(SubstituteFontName("MS Sans Serif"), "DejaVu Sans");
  EXPECT_EQ(SubstituteFontName("Courier New"), "Liberation Mono");
  EXPECT_EQ(SubstituteFontName("Roboto"), "Roboto");
  EXPECT_EQ(SubstituteFontName(""), "DejaVu Sans");
}

}  // namespace
}  // namespace test_tft_utils
}  // namespace qb::diagram
