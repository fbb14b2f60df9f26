// The generators' utility routines: literals, qualifiers, fields, constant
// names, the coordinate type, font styles, the picture format of an image
// widget, widget and board questions, links and the touch-poll line.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "designer/generators/gen_utils.h"
#include "devkit/files.h"
#include "devkit/scratch.h"
#include "devkit/screen_fixture.h"

namespace qb::generators::test {
namespace test_gen_utils {
namespace {

using namespace qb::designer;

// In BASIC and Pascal, a character the literal cannot hold becomes a Chr piece joined with +. C
// escapes it in place. A single Chr piece standing alone gets an empty literal added, so a lone
// quote gives Chr(34) + "", while two Chr pieces in a row need none.
TEST(ScreenGenUtils, StringLiterals) {
  struct Case {
    uint8_t Language;
    std::string Text, Literal;
  };
  // In the C rows, the g after \x01 is no hexadecimal digit and stays in the same literal, while
  // the F after \x02 would be read as part of the escape, so the literal is closed and reopened.
  // Language 9 is none of the three and yields an empty string.
  const Case cases[] = {
      {olBasic, "", "\"\""},
      {olBasic, "\"", "Chr(34) + \"\""},
      {olBasic, "\"\"", "Chr(34) + Chr(34)"},
      {olBasic, "say \"hi\" now", "\"say \" + Chr(34) + \"hi\" + Chr(34) + \" now\""},
      {olBasic, "it's", "\"it's\""},
      // A line break would end the literal in the source: control
      // characters become Chr pieces like the quote.
      {olBasic, "a\r\nb", "\"a\" + Chr(13) + Chr(10) + \"b\""},
      {olBasic, "\n", "Chr(10) + \"\""},
      {olBasic, "\t\x7F", "Chr(9) + Chr(127)"},
      {olBasic, "\xE9t\xE9", "\"\xE9t\xE9\""},  // Windows-1252 letters stay
      {olPascal, "", "''"},
      {olPascal, "it's", "'it' + Chr(39) + 's'"},
      {olPascal, "'", "Chr(39) + ''"},
      {olPascal, "a\"b", "'a\"b'"},
      {olC, "", "\"\""},
      {olC, "a?b", "\"a\\?b\""},
      {olC, "\"x\" 'y' \\", "\"\\\"x\\\" \\'y\\' \\\\\""},
      {olC, "a\r\nb", "\"a\\r\\nb\""},
      {olC, "\x01g\x02" "F", "\"\\x01g\\x02\" \"F\""},  // a hexadecimal digit after an escape
      {9, "x", ""},
  };
  for (const Case& k : cases) EXPECT_EQ(QuoteStringLiteral(k.Language, k.Text), k.Literal) << k.Text;
}

TEST(ScreenGenUtils, QualifiersFieldsAndConstantNames) {
  // The functions below take no board argument; they read the board of the live fixture's project.
  // Each change to Board() therefore shows in the next call, and the order of these lines matters.
  TScreenFixture avr;  // AVR, ILI9341_8bit
  EXPECT_EQ(CodeMemoryQualifier(olBasic), "code far");
  EXPECT_EQ(CodeMemoryQualifier(olPascal), "code; far;");
  EXPECT_EQ(CodeMemoryQualifier(olC), "far const code");
  EXPECT_EQ(CodeMemoryQualifier(0), "");
  EXPECT_EQ(ConstObjectPrefix(true), "Const_");
  EXPECT_EQ(ConstObjectPrefix(false), "");
  // With this controller the prefix loses its underscore. The architecture set next removes the
  // prefix altogether and also takes "far" out of all three qualifiers.
  avr.Board().Controller = "FT800";
  EXPECT_EQ(ConstObjectPrefix(true), "Const");
  avr.Board().Architecture = _arARM;
  EXPECT_EQ(ConstObjectPrefix(true), "");
  EXPECT_EQ(CodeMemoryQualifier(olBasic), "code");
  EXPECT_EQ(CodeMemoryQualifier(olPascal), "code;");
  EXPECT_EQ(CodeMemoryQualifier(olC), "const code");

  // Padding never cuts: 25 characters come back whole. The next text has 20 characters and gets
  // two spaces to reach 22.
  EXPECT_EQ(PadTo22("1234567890123456789012345"), "1234567890123456789012345");
  EXPECT_EQ(PadTo22("  const MainScreenID"), "  const MainScreenID  ");
  EXPECT_EQ(PadRight("ab", 4), "ab  ");
  // A width below the text's length, even a negative one, leaves the text as it is.
  EXPECT_EQ(PadRight("ab", -3), "ab");
  EXPECT_EQ(CopyIdentifier("Button_1"), "Button_1");

  using namespace qb::diagram;
  // The last three directions share the top-to-bottom constant, so a direction cannot be recovered
  // from its name.
  const std::pair<TGradientDirection, const char*> gradients[] = {
      {grTopBottom, "_FT800_BRUSH_GR_TOP_TO_BOTTOM"},
      {grBottomTop, "_FT800_BRUSH_GR_BOTTOM_TO_TOP"},
      {grLeftRight, "_FT800_BRUSH_GR_LEFT_TO_RIGHT"},
      {grRightLeft, "_FT800_BRUSH_GR_RIGHT_TO_LEFT"},
      {grLeftTopRightBottom, "_FT800_BRUSH_GR_TOP_LEFT_DIAGONAL"},
      {grRightBottomLeftTop, "_FT800_BRUSH_GR_BOTTOM_RIGHT_DIAGONAL"},
      {grRightTopLeftBottom, "_FT800_BRUSH_GR_TOP_TO_BOTTOM"},  // no brush of its own
      {grInOut, "_FT800_BRUSH_GR_TOP_TO_BOTTOM"},
      {grNone, "_FT800_BRUSH_GR_TOP_TO_BOTTOM"},
  };
  for (const auto& [direction, name] : gradients) EXPECT_EQ(GradientBrushConstant(direction, "FT800"), name);
  // The controller's name is built into the constant, so the same direction gives a different name
  // for each chip.
  EXPECT_EQ(GradientBrushConstant(grBottomTop, "FT812"), "_FT812_BRUSH_GR_BOTTOM_TO_TOP");
  EXPECT_EQ(BitmapFormatConstant(true), "_BITMAP_FORMAT_L8");
  EXPECT_EQ(BitmapFormatConstant(false), "_BITMAP_FORMAT_L1");
}

TEST(ScreenGenUtils, CoordinateTypeByDisplaySize) {
  // Each entry holds the size, the type for BASIC and Pascal, and the type for C. 255 still fits a
  // byte on both sides; in 256x100 one side over the limit is enough to need the wider type.
  const std::tuple<const char*, const char*, const char*> sizes[] = {
      {"320x240", "word", "unsigned int"}, {"160x128", "byte", "char"}, {"128x160", "byte", "char"},
      {"255x255", "byte", "char"},         {"256x100", "word", "unsigned int"}};
  for (const auto& [size, basic, c] : sizes) {
    // The fixture lives for one pass only, so each size is asked of its own project and none is
    // left when the loop ends.
    TScreenFixture f({"b", "ILI9341_8bit", "Default", size});
    EXPECT_EQ(CoordinateTypeName(olBasic), basic) << size;
    EXPECT_EQ(CoordinateTypeName(olPascal), basic) << size;
    EXPECT_EQ(CoordinateTypeName(olC), c) << size;
    EXPECT_EQ(CoordinateTypeName(7), "") << size;
  }
  // This has to stay after the loop: it relies on the last fixture being gone.
  EXPECT_EQ(CoordinateTypeName(olBasic), "");  // no designer project
}

// The names are not simply joined from parts: strike-out is spelled StrikeOut alone and after
// Italic, but Strike in the other combinations. Style 9 (8 + 1) gives BoldStrike, while style 10
// (8 + 2) gives ItalicStrikeOut.
TEST(ScreenGenUtils, FontStyleNames) {
  // Bit 0 bold, 1 italic, 2 underline, 3 strike-out.
  const char* names[16] = {"",
                           "Bold",
                           "Italic",
                           "BoldItalic",
                           "UnderLine",
                           "BoldUnderLine",
                           "ItalicUnderLine",
                           "BoldItalicUnderLine",
                           "StrikeOut",
                           "BoldStrike",
                           "ItalicStrikeOut",
                           "BoldItalicStrike",
                           "UnderLineStrike",
                           "BoldUnderLineStrike",
                           "ItalicUnderLineStrike",
                           "BoldItalicUnderLineStrike"};
  for (int style = 0; style < 16; ++style) EXPECT_EQ(FontStyleName(style), names[style]) << style;
  using namespace qb::diagram;
  // Ties the bit numbers used above to the enumeration: bold and underline make 1 + 4 = 5, the
  // sixth name. Reordering the enumeration would fail here.
  EXPECT_EQ(FontStyleName((1 << fsBold) | (1 << fsUnderline)), "BoldUnderLine");
}

// A 1 x 1 BMP file with the bit count (and a grey palette up to 8 bits).
std::string OnePixelBmp(int bits) {
  // A palette has one entry for each value a pixel can take: 2 at 1 bit, 16 at 4 bits, 256 at 8
  // bits. At 24 bits there is none.
  const size_t colours = bits <= 8 ? size_t(1) << bits : 0;
  // Pixels follow the 14-byte file header, the 40-byte info header and four bytes per palette
  // entry: offset 62 at 1 bit, 1078 at 8 bits, 54 at 24 bits.
  const size_t offset = 14 + 40 + colours * 4;
  std::string b = "BM";
  // BMP numbers are little-endian; shifting the bytes out gives that order on any host.
  auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b += char((v >> (8 * i)) & 0xFF); };
  auto put16 = [&](uint16_t v) { b += char(v & 0xFF), b += char(v >> 8); };
  // File size, reserved field, offset of the pixels. The 4 is the single row, since BMP rows are
  // padded to a multiple of four bytes.
  put32(uint32_t(offset + 4)), put32(0), put32(uint32_t(offset));
  // The info header's fields in file order: its own size, width, height, planes, bit count, no
  // compression, four bytes of image data, and two resolutions left at 0.
  put32(40), put32(1), put32(1), put16(1), put16(uint16_t(bits)), put32(0), put32(4), put32(0), put32(0);
  // A colours-used count of 0 means the full palette for the bit count, which matches the entries
  // written next.
  put32(0), put32(0);
  // Blue, green and red are equal, which makes the entry grey; the fourth byte is reserved and
  // stays 0.
  for (size_t i = 0; i < colours; ++i) b += std::string(3, char(i & 0xFF)) + '\0';
  return b + std::string(4, '\0');
}

TEST(ScreenGenUtils, PictureFormatOfAnImageWidget) {
  TScreenFixture f;
  const std::filesystem::path dir = qb::test::ScratchFolder("pictures");
  // The upper-case extension is deliberate input: the 1, 4 and 8 bit rows get their own formats
  // only if such a file is recognised and read.
  for (int bits : {1, 4, 8, 24}) qb::test::WriteAll(dir / ("p" + std::to_string(bits) + ".BMP"), OnePixelBmp(bits));
  qb::test::WriteAll(dir / "p.png", "\x89PNG");
  struct Case {
    const char* Class;
    std::string Path;
    int Format;
  };
  // 7 is the answer for a 24-bit file as well as the fallback, so the rows with fewer bits are the
  // ones that show the file was really opened.
  const Case cases[] = {
      {"TDgrImage", (dir / "p.png").string(), 9},
      {"TDgrImage", (dir / "p24.BMP").string(), 7},
      {"TDgrImage", (dir / "p8.BMP").string(), 3},
      {"TDgrImage", (dir / "p4.BMP").string(), 2},
      {"TDgrImage", (dir / "p1.BMP").string(), 1},
      {"TDgrImage", "", 7},                       // no picture at all
      {"TDgrImage", (dir / "gone.bmp").string(), 7},  // cannot be read: the device format
      {"TDgrEveScreenSaver", (dir / "p4.BMP").string(), 2},
      {"TDgrEveGauge", (dir / "p4.BMP").string(), 7},  // other widgets count as the device format
  };
  for (const Case& k : cases) {
    // The type arguments are the same for each row, so only the class name can make the gauge's
    // 4-bit file count as 7 where the image's counts as 2.
    TImageStandIn image(k.Class, _otImage, _otStaticImage);
    image.Path = k.Path;
    EXPECT_EQ(ImageBitmapFormat(&image), k.Format) << k.Class << " " << k.Path;
  }
  TImageStandIn named("TDgrImage", _otImage, _otStaticImage);
  named.PictureName = "logo";  // a name without a file: not the "no image" case
  EXPECT_EQ(ImageBitmapFormat(&named), 9);
  auto& button = f.AddButton(f.AddScreen("S"), "Button1");
  // A widget that is no image at all gives 0, not the device format.
  EXPECT_EQ(ImageBitmapFormat(&button), 0);

  IOvBoundsProperty* bounds = nullptr;
  IOvImageProperties* picture = nullptr;
  // Starts as a non-null pointer that is never dereferenced, so the later null check proves that
  // the call cleared it.
  IOvRotationProperty* rotation = reinterpret_cast<IOvRotationProperty*>(&button);
  TImageStandIn image("TDgrImage", _otImage, _otStaticImage);
  // A missing rotation capability does not make the call fail; it only leaves that pointer null.
  EXPECT_TRUE(SupportsImageObject(&image, bounds, picture, rotation));
  EXPECT_EQ(picture, static_cast<IOvImageProperties*>(&image));
  EXPECT_EQ(rotation, nullptr);  // the stand-in does not rotate
  // Bounds and picture still hold the values of the successful call, so this also checks that a
  // refusal resets all three.
  EXPECT_FALSE(SupportsImageObject(&button, bounds, picture, rotation));
  EXPECT_TRUE(bounds == nullptr && picture == nullptr && rotation == nullptr);
}

// An animated FT8xx widget with its enabled switch.
class TAnimationStandIn : public TStandInWidget, public IOvEnabledProperty {
 public:
  using TComponent::Name;
  TAnimationStandIn() : TStandInWidget("TDgrEveSpinner", _otEveSpinner, _otUnknown) {}
  bool GetEnabled() override { return Enabled; }
  void SetEnabled(bool v) override { Enabled = v; }
  // Off by default, so a test must switch on each widget it wants found.
  bool Enabled = false;
};

TEST(ScreenGenUtils, WidgetQuestions) {
  TScreenFixture f;
  TFixtureScreen& s = f.AddScreen("Screen1");
  auto& button = f.AddButton(s, "Button1");
  auto& eve = f.AddEveButton(s, "EveButton1");
  button.SetTextAlign(qb::diagram::_taLeft);
  button.SetTextAlignVertical(qb::diagram::_tavBottom);
  // Left and bottom together count as a corner; moving only the vertical alignment to the middle
  // is enough to lose it.
  EXPECT_TRUE(TextAlignedToCorner(&button));
  button.SetTextAlignVertical(qb::diagram::_tavMiddle);
  EXPECT_FALSE(TextAlignedToCorner(&button));
  EXPECT_FALSE(TextAlignedToCorner(&eve));  // no vertical-text capability
  EXPECT_FALSE(IsVerticalTextWidget(&button));
  button.SetVerticalText(true);
  EXPECT_TRUE(IsVerticalTextWidget(&button));
  EXPECT_FALSE(IsVerticalTextWidget(&eve));

  // Asked before any animation is added: the two buttons on the screen do not count, and "0"
  // stands for no name.
  EXPECT_EQ(FirstEnabledAnimationName(&s), "0");
  // The screen takes ownership and returns a reference to the base type. The cast back is valid
  // because the object was just made as this class.
  auto& off = static_cast<TAnimationStandIn&>(s.AddControl(std::make_unique<TAnimationStandIn>()));
  auto& on = static_cast<TAnimationStandIn&>(s.AddControl(std::make_unique<TAnimationStandIn>()));
  auto& later = static_cast<TAnimationStandIn&>(s.AddControl(std::make_unique<TAnimationStandIn>()));
  off.Name = "Spinner1", on.Name = "Spinner2", later.Name = "Spinner3";
  // Two are enabled, so the answer shows that the first in the order of adding wins and that the
  // disabled one before it is skipped.
  on.Enabled = later.Enabled = true;
  EXPECT_EQ(FirstEnabledAnimationName(&s), "Spinner2");
  EXPECT_EQ(FirstEnabledAnimationName(nullptr), "0");
}

TEST(ScreenGenUtils, ProjectBoardAndDeviceQuestions) {
  // These two must run before a fixture exists, as they check the answers given without a project.
  EXPECT_EQ(ProjectFolder(), "");
  EXPECT_FALSE(CustomTFTRoutinesEnabled());
  {
    TScreenFixture f;
    EXPECT_EQ(ProjectFolder(), "/work/demo/");
    EXPECT_FALSE(CustomTFTRoutinesEnabled());
    f.Board().CustomTFTRoutines = true;
    EXPECT_TRUE(CustomTFTRoutinesEnabled());
  }
  // Letter case is ignored in device names.
  for (const char* d : {"ATmega2560", "ATMEGA2561", "atxmega128a1u", "ATxmega384D3", "ATxmega256A3BU"})
    EXPECT_TRUE(IsLargeFlashDevice(d)) << d;
  // The family counts as well as the number: ATmega128 is refused although atxmega128a1u is
  // accepted, and ATxmega384C is refused although ATxmega384D3 is accepted.
  for (const char* d : {"ATmega1284P", "ATmega128", "ATxmega64A1", "ATxmega384C"}) EXPECT_FALSE(IsLargeFlashDevice(d)) << d;
  EXPECT_TRUE(IsPic32MzDevice("P32mz2048EFH144"));
  EXPECT_FALSE(IsPic32MzDevice("P32MX795F512L"));
  EXPECT_TRUE(BoardNeedsPinSelect("Quormedia_for_dsPIC33_EP"));
  EXPECT_FALSE(BoardNeedsPinSelect("quormedia_for_dspic33_ep"));  // compared with case

  struct Case {
    const char* Name;
    const char* Controller;
    TArhitecture Architecture;
    bool Plus, Stm32, Special;
  };
  // The plus answer needs name, controller and architecture together; rows three and four each
  // spoil one of them. The two STM32 rows differ only in letter case: the STM32 question minds it,
  // the calibration question does not.
  const Case cases[] = {
      {"Quormedia_PLUS_for_PIC32", "SSD1963", _arPIC32, true, false, false},
      {"quormedia_plus_board", "SSD1963_8bit", _arARM_ST, true, false, false},
      {"Quormedia_PLUS_for_PIC32", "SSD1963", _arPIC, false, false, false},
      {"Quormedia_PLUS_for_PIC32", "ILI9341_16bit", _arPIC32, false, false, false},
      {"quormedia_for_STM32_M4", "ILI9341_8bit", _arARM_ST, false, true, true},
      {"quormedia_for_stm32_m4", "ILI9341_8bit", _arARM_ST, false, false, true},
      {"PELLAM_V7", "ILI9341_8bit", _arAVR, false, false, true},
      {"Pellam_v8", "ILI9341_8bit", _arAVR, false, false, false},
  };
  for (const Case& k : cases) {
    TScreenFixture f({k.Name, k.Controller, "Default", "320x240", k.Architecture});
    EXPECT_EQ(IsPlusSSD1963Board(), k.Plus) << k.Name;
    EXPECT_EQ(IsSTM32Board(), k.Stm32) << k.Name;
    EXPECT_EQ(IsSpecialCalibrationBoard(), k.Special) << k.Name;
  }
}

TEST(ScreenGenUtils, ProductLinks) {
  const std::string avr = CompilerProductLink("quorBasic Tavik for AVR");
  EXPECT_FALSE(avr.empty());
  EXPECT_EQ(CompilerProductLink("QUORBASIC TAVIK FOR avr"), avr);
  // A set drops duplicates, so 21 entries from 3 languages and 7 targets mean that no two products
  // share a link.
  std::set<std::string> links;
  for (const char* language : {"quorC", "quorPascal", "quorBasic"})
    for (const char* target : {"PIC", "dsPIC", "AVR", "8051", "PIC32", "ARM", "FT90X"})
      links.insert(CompilerProductLink(std::string(language) + " Tavik for " + target));
  EXPECT_EQ(links.size(), 21u);
  EXPECT_FALSE(links.count(""));
  EXPECT_EQ(CompilerProductLink("quorBasic Tavik for Z80"), "");

  EXPECT_EQ(DeviceProductLink(), "");
  // Microchip names lose their leading P and gain the family that the architecture gives: P30F4013
  // becomes dsPIC30F4013, P18F45K22 becomes PIC18F45K22. The AVR name is used as it stands.
  const std::tuple<const char*, TArhitecture, const char*> devices[] = {
      {"ATMEGA128", _arAVR, "ATMEGA128.aspx"},   {"P30F4013", _arDsPIC, "/dsPIC30F4013"},
      {"P33FJ128GP", _arDsPIC, "/dsPIC33FJ128GP"}, {"P18F45K22", _arPIC, "/PIC18F45K22"},
      {"P32MX795F512L", _arPIC32, "/PIC32MX795F512L"}};
  for (const auto& [device, architecture, tail] : devices) {
    TScreenFixture f({"b", "ILI9341_8bit", "Default", "320x240", architecture, device});
    const std::string link = DeviceProductLink();
    // Only the end of the link is compared, the part derived from the device.
    EXPECT_EQ(link.substr(link.size() - std::string(tail).size()), tail) << device;
  }
  {
    // An open project is not enough: for this architecture the link is empty.
    TScreenFixture f({"b", "ILI9341_8bit", "Default", "320x240", _ar8051, "AT89S8253"});
    EXPECT_EQ(DeviceProductLink(), "");
  }
  const std::string board = BoardProductLink("quormedia_for_ATmega");
  EXPECT_FALSE(board.empty());
  EXPECT_EQ(BoardProductLink("QUORMEDIA_FOR_ATMEGA"), board);
  EXPECT_EQ(BoardProductLink("vondle_tavik_v7_for_tiva"), "");  // this one is compared with case
  EXPECT_FALSE(BoardProductLink("my Pellam_v7 copy").empty());   // and this one by containment
  EXPECT_EQ(BoardProductLink("Generic_Resistive_320x240"), "");
  // The project's link is the same lookup made with the name of its own board.
  TScreenFixture f({"quormedia_for_ATmega"});
  EXPECT_EQ(ProjectBoardProductLink(), board);
}

TEST(ScreenGenUtils, TouchPollLine) {
  struct Case {
    bool Touch;
    uint8_t Language;
    TStringList Lines, Expected;
  };
  // An existing Check_TP line is rewritten with the language's indent, 6 spaces in BASIC and 8 in
  // Pascal. With touch off it stays as a comment in that language's style. The Pascal row shows
  // that this happens without a Start_TP line too.
  const Case cases[] = {
      {true, olBasic, {}, {}},
      {true, olBasic, {"main:", "  Start_TP()"}, {"main:", "  Start_TP()"}},  // the last line is not examined
      {true, olBasic, {"  Start_TP()", "  while TRUE", "  Check_TP()", "  wend", "end."},
       {"  Start_TP()", "  while TRUE", "      Check_TP()", "  wend", "end."}},
      {false, olBasic, {"  Start_TP()", "  Check_TP()", "end."}, {"  Start_TP()", "      'Check_TP()", "end."}},
      {true, olBasic, {"  Start_TP()", "end."}, {"  Start_TP()", "end.", "      Check_TP()"}},
      {false, olC, {"  Start_TP();", "  Check_TP();", "}"}, {"  Start_TP();", "    //Check_TP();", "}"}},
      {true, olPascal, {"  Check_TP();", "end."}, {"        Check_TP();", "end."}},
  };
  for (const Case& k : cases) {
    // The routine edits the list in place, so each case works on a copy of its constant input.
    TStringList lines = k.Lines;
    InsertCheckTPLine(k.Touch, k.Language, &lines);
    EXPECT_EQ(lines, k.Expected);
  }
  // A null list is accepted; returning without a crash is the whole check.
  InsertCheckTPLine(true, olBasic, nullptr);
}

}  // namespace
}  // namespace test_gen_utils
}  // namespace qb::generators::test
