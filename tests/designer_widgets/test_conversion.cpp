// The legacy buttons and the conversion road of an import: a hand-written
// screen of an older designer version (fixtures/older_screen.txt, rows in
// the older order) is read into a scratch screen and converted.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "designer/diagram/capabilities.h"
#include "designer/widgets/dgr_button.h"
#include "designer/widgets/legacy/dgr_button_old.h"
#include "tests/designer_widgets/widget_test_util.h"

namespace qb::widgets {
namespace test_conversion {
namespace {

using test::TBoardGuard;

// Binary mode keeps the fixture's line ends as they are on disk. A file that cannot be opened is
// not reported here: the stream then yields nothing and the result is an empty string.
std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(QB_TEST_DATA_DIR) + "/designer_widgets/fixtures/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Returns null when the fixture's root object is not a screen. The pointer is released from root
// after the cast has succeeded, so a root of another class is still deleted by root itself, and
// the screen never has two owners.
std::unique_ptr<TatDiagram> ReadScratch() {
  test::EnsureRegistered();
  auto root = ObjectTextToComponent(Fixture("older_screen.txt"), ClassRegistry());
  auto* diagram = dynamic_cast<TatDiagram*>(root.get());
  if (diagram == nullptr) return nullptr;
  root.release();
  return std::unique_ptr<TatDiagram>(diagram);
}

// Keeps the scratch screen alive next to the converted one, so a test can compare a legacy control
// with its successor at the same index. Positions 0 to 2 hold generic buttons and position 3 the
// FT8xx one; the reference casts throw std::bad_cast if a control has another class.
struct TConverted {
  std::unique_ptr<TatDiagram> Scratch;
  TatDiagram Screen;
  std::vector<std::string> Skipped;
  TDgrButton& Button(size_t i) { return dynamic_cast<TDgrButton&>(*Screen.Controls(i)); }
  TDgrEveButton& Eve() { return dynamic_cast<TDgrEveButton&>(*Screen.Controls(3)); }
};

// Fills c instead of returning a value because the ASSERT macros need a function that returns
// void. The board guard has to be set before this is called: the controls are built in here, and
// their constructors take defaults from the controller in force.
void Convert(TConverted& c, uint8_t remembered) {
  c.Scratch = ReadScratch();
  ASSERT_NE(c.Scratch, nullptr);
  ASSERT_EQ(c.Scratch->ControlCount(), 4u);
  // The number is the controller type remembered from the imported project, not the one the board
  // guard sets; the two can differ. The result names the classes that were left out.
  c.Skipped = ConvertLegacyBlocks(*c.Scratch, c.Screen, remembered);
  ASSERT_EQ(c.Screen.ControlCount(), 4u);
}

TEST(WidgetConversion, LegacyButtonsReadTheOlderRowsIntoTheirStorage) {
  TBoardGuard board(false);
  auto scratch = ReadScratch();
  ASSERT_NE(scratch, nullptr);
  auto& old = dynamic_cast<TDgrButtonOld&>(*scratch->Controls(0));
  EXPECT_EQ(old.Angle, 12.5);
  EXPECT_EQ(old.Bitmap.size(), 32u);
  EXPECT_FALSE(old.ParentShowHint);
  EXPECT_EQ(old.GetCaption(), "Go");
  EXPECT_EQ(old.GetMaxLength(), 12);
  EXPECT_FALSE(old.GetVisible());
  EXPECT_FALSE(old.GetActive());
  // The fixture gives the two colours different values, so the getter's source can be told from
  // the field of the same name, which still holds its own row.
  EXPECT_EQ(old.GetPressColor(), 0x00FF00) << "the brush answers Shadow.Color";
  EXPECT_EQ(old.PressColor, 0xFF00FF);
  EXPECT_FALSE(old.GetSystemFont()) << "false unless made for an FT8xx controller";
  // No text cell: active.
  auto& third = dynamic_cast<TDgrButtonOld&>(*scratch->Controls(2));
  // The active flag lives in the first text cell. Clearing the cells takes away what the getter
  // reads, and it has to answer true without reaching for a cell that is gone.
  third.TextCells.Clear();
  EXPECT_TRUE(third.GetActive());
  auto& eve = dynamic_cast<TDgrEveButtonOld&>(*scratch->Controls(3));
  EXPECT_EQ(eve.GetCaption(), "Eve");
  EXPECT_EQ(eve.Width, 120);
  EXPECT_EQ(eve.GetFontSize(), 14) << "the Font rows fill the first text cell's font";
  EXPECT_EQ(eve.Cell(0)->Font.Color, 0x0000FF);
  EXPECT_TRUE(eve.GetFlat());
  // The legacy font-style setter adds; the font setters touch only the cell.
  old.SetFontStyle(1 << fsItalic);
  // The fixture has already set bold, so adding italic leaves both bits. A setter that replaced
  // the style would leave italic alone.
  EXPECT_EQ(old.GetFontStyle(), (1 << fsBold) | (1 << fsItalic));
  old.SetFontName("Tahoma");
  EXPECT_EQ(old.Font.Name, "Arial");
  old.SetVisible(true);
  // Visibility has no field of its own in the legacy button: it is stored as a vertical shadow
  // offset of 1, and the getter reads it back from there.
  EXPECT_EQ(old.Shadow.VOffset, 1);
}

// The older rows of a new legacy button, in stream order, less those the
// writer leaves out: never written (Strings, Alignment, VertAlign,
// WordWrap), empty texts and data, zero Left, Top and Angle.
TEST(WidgetConversion, LegacyButtonsWriteTheOlderRowsInOrder) {
  TBoardGuard board(false);
  TDgrButtonOld generic;
  EXPECT_EQ(test::RowNames(generic),
            (std::vector<std::string>{"Tag", "Width", "Height", "Brush", "SelBrush", "Color", "SelColor", "Pen",
                                      "ClipText", "TextCells", "Restrictions", "Font", "DiagramFont", "MinWidth",
                                      "MinHeight", "Shadow", "ShowHint", "ParentShowHint", "Gradient",
                                      "BitmapTransparent", "Transparent", "Cursor", "Visible", "Layer",
                                      "Transparency", "GradientBackup", "ColorTo", "PressColor", "PressColorTo",
                                      "PressColorEnabled", "Static_", "StartChar", "EndChar", "TextAlign",
                                      "TextAlignVertical", "VerticalText", "SystemFont", "VolumeUp", "VolumeDown",
                                      "VolumeClick", "VolumePress"}));
  // The names are compared with their case, so the lower-case "width" of this class is part of the
  // expected rows and differs from the "Width" of the generic button.
  TDgrEveButtonOld eve;
  EXPECT_EQ(test::RowNames(eve),
            (std::vector<std::string>{
                "Tag", "width", "Height", "SelBrush", "Color", "SelColor", "Pen", "Restrictions", "MinWidth",
                "MinHeight", "Transparent", "Shadow", "Cursor", "Visible", "Layer", "Transparency", "ShowHint",
                "Gradient", "TextCells", "GradientBackup", "ColorTo", "PressColor", "PressColorTo", "PressColorEnabled",
                "Static_", "StartChar", "EndChar", "TextAlign", "SystemFont", "ToneUp", "ToneDown", "TonePress",
                "ToneClick", "PitchUp", "PitchDown", "PitchClick", "PitchPress", "VolumeUp", "VolumeDown",
                "VolumeClick", "VolumePress", "Caption", "Flat", "Font"}));
  // Defaults of a new legacy object.
  EXPECT_EQ(generic.GetCaption(), "Text");
  EXPECT_EQ(generic.Width, 50);
  EXPECT_EQ(generic.GetPressColor(), 0xE2E2E2);
  EXPECT_EQ(generic.ColorTo, clBlack);
  EXPECT_TRUE(generic.GetVisible());
  EXPECT_TRUE(generic.GetActive());
  EXPECT_EQ(eve.GetCaption(), "Button");
  EXPECT_EQ(eve.Height, 15);
  EXPECT_EQ(eve.GetFontColor(), clWhite);
  EXPECT_EQ(eve.GetPressColor(), 0xFEC67A);
  EXPECT_EQ(eve.GetTextAlign(), _taNoAlignmentObject);
  EXPECT_EQ(eve.VolumeUp, 100);
  // Empty texts are not written, which is why the sound names are missing from the rows above
  // although the volumes are there.
  EXPECT_EQ(eve.SoundUp, "");
  // Rows of the older pack that no property takes are kept as read.
  test::EnsureRegistered();
  const std::string text = "object B1: TDgrButtonOld\n  BitmapMode = bmTile\n  PictureMode = pmStretch\nend\n";
  auto read = ObjectTextToComponent(text, ClassRegistry());
  const std::string written = ComponentToObjectText(*read, "\n");
  // The searched text starts at a line break and runs to the closing "end", so it proves that the
  // two unknown rows keep their order and stand last, behind the rows the class knows.
  EXPECT_NE(written.find("\n  BitmapMode = bmTile\n  PictureMode = pmStretch\nend\n"), std::string::npos) << written;
}

TEST(WidgetConversion, GenericButtonTakesTheOlderValues) {
  TBoardGuard board(false);
  TConverted c;
  Convert(c, 0);
  EXPECT_TRUE(c.Skipped.empty());
  TDgrButton& b = c.Button(0);
  EXPECT_EQ(b.Name, "DgrButton1");
  EXPECT_EQ(b.Left, 10);
  EXPECT_EQ(b.Top, 20);
  EXPECT_EQ(b.Width, 80);
  EXPECT_EQ(b.Height, 30);
  EXPECT_EQ(b.Tag, 7);
  EXPECT_EQ(b.Color, 0x0000FF);
  EXPECT_EQ(b.Transparency, 20);
  // Opacity is the complement of the stored transparency: 100 - 20 = 80.
  EXPECT_EQ(b.GetOpacity(), 80);
  EXPECT_EQ(b.GetColorTo(), 0x800000);
  EXPECT_EQ(b.Gradient.EndColor, 0x808080) << "the gradient is copied whole after ColorTo";
  EXPECT_EQ(b.Pen.Width, 2);
  EXPECT_EQ(b.Gradient.Direction, grLeftRight);
  EXPECT_EQ(b.GetCaption(), "Go");
  EXPECT_EQ(b.GetFontName(), "Arial");
  EXPECT_EQ(b.Font.Size, 12);
  EXPECT_EQ(b.GetTextAlign(), _taRight);
  EXPECT_EQ(b.GetTextAlignVertical(), _tavBottom);
  EXPECT_TRUE(b.GetGradientBackup());
  EXPECT_EQ(b.GetPressColor(), 0x00FF00) << "Shadow.Color beats the PressColor row";
  EXPECT_EQ(b.GetPressColorTo(), 0x808000);
  EXPECT_FALSE(b.GetPressColorEnabled());
  EXPECT_EQ(b.GetStartChar(), 40);
  EXPECT_EQ(b.GetEndChar(), 90);
  EXPECT_TRUE(b.GetStatic());
  EXPECT_EQ(b.GetOnUp(), "Button1Up");
  EXPECT_EQ(b.GetOnClick(), "Button1Click");
  EXPECT_EQ(b.GetToneClick(), "PIANO");
  EXPECT_EQ(b.GetPitchPress(), "F4");
  EXPECT_EQ(b.GetVolumeClick(), 30);
  EXPECT_FALSE(b.GetActive()) << "RotateFont of the first cell";
  EXPECT_EQ(b.GetMaxLength(), 12);
  EXPECT_EQ(b.Hint, "Old hint") << "the generic button takes the older hint";
  // Never carried over.
  EXPECT_EQ(b.Layer, 0);
  EXPECT_EQ(b.LayerName, "");
  EXPECT_FALSE(b.ShowHint);
  // The value is a mask with a single bit set. The cast comes before the shift so that the shift
  // is done in 64 bits.
  EXPECT_EQ(b.Restrictions, int64_t(1) << crNoRotation);
  EXPECT_EQ(b.MinWidth, 30);
  // The legacy button was read with an angle of 12.5, so zero shows that the rotation is dropped
  // and not merely absent from the fixture.
  EXPECT_EQ(b.Angle, 0);
  EXPECT_EQ(PropertySetHex(b.GetPropertySet()), "b7 00 b9 ff 07 da c7 03 02 00 00 00 00 00 00");
}

TEST(WidgetConversion, VisibleOnlyForVOffsetOne) {
  TBoardGuard board(false);
  TConverted c;
  Convert(c, 0);
  // The older field is a distance and may hold other numbers, so the test is for exactly 1. An
  // offset of 2 counts as hidden, although it is not zero.
  const bool expected[] = {false, true, false};  // VOffset 0, 1, 2
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(c.Button(i).GetVisible(), expected[i]) << i;
  EXPECT_EQ(c.Button(1).GetPressColor(), 0xFF0000) << "Shadow.Color beats the PressColor row";
  EXPECT_TRUE(c.Eve().GetVisible());
}

TEST(WidgetConversion, SoundActionsNormalisedOnlyForTheGenericButton) {
  TBoardGuard board(false);
  TConverted c;
  Convert(c, 0);
  // The references point into c, which therefore has to outlive the table. Going through the
  // events interface lets one loop check both button classes. For the generic button "Start"
  // becomes "Play", "Play" and "Stop" stay, and anything else, the empty text included, becomes
  // "None".
  const struct {
    const char* what;
    IOvEventsProperty& e;
    std::vector<std::string> sounds;  // up, down, click, press
  } cases[] = {
      {"generic 1", c.Button(0), {"Play", "Play", "Stop", "None"}},  // Start, Play, Stop, ''
      {"generic 2", c.Button(1), {"None", "Play", "None", "None"}},  // x, Start, '', ''
      {"FT8xx", c.Eve(), {"Start", "Play", "x", ""}},               // as they were
  };
  for (const auto& k : cases) {
    EXPECT_EQ((std::vector<std::string>{k.e.GetSoundUp(), k.e.GetSoundDown(), k.e.GetSoundClick(), k.e.GetSoundPress()}),
              k.sounds)
        << k.what;
  }
}

TEST(WidgetConversion, FT8xxButtonTakesTheOlderValuesButNotTheHint) {
  TBoardGuard board(false);
  TConverted c;
  Convert(c, 0);
  TDgrEveButton& b = c.Eve();
  EXPECT_EQ(b.Name, "DgrEveButton1");
  EXPECT_EQ(b.Width, 120);
  EXPECT_EQ(b.Height, 40);
  EXPECT_EQ(b.Tag, 9);
  EXPECT_EQ(b.Color, 0x008000);
  EXPECT_EQ(b.GetColorTo(), 0x008080);
  EXPECT_EQ(b.GetCaption(), "Eve") << "the older Caption replaces the cell's text";
  EXPECT_EQ(b.GetTextAlign(), _taLeft);
  EXPECT_EQ(b.Font.Size, 14) << "the block font from the older first cell's font";
  EXPECT_EQ(b.Font.Color, 0x0000FF);
  EXPECT_TRUE(b.GetFlat());
  EXPECT_EQ(b.GetPressColor(), 0xFFFF00) << "Shadow.Color last";
  EXPECT_EQ(b.GetPressColorTo(), 0x800080);
  EXPECT_EQ(b.GetEndChar(), 126);
  EXPECT_EQ(b.GetOnPress(), "EvePress");
  EXPECT_TRUE(b.GetActive());
  EXPECT_EQ(b.GetMaxLength(), 16);
  // This is the text the new button's constructor gave it; the twin's hint is not copied over it.
  EXPECT_EQ(b.Hint, "This is button") << "the new button keeps its hint";
  EXPECT_EQ(PropertySetHex(b.GetPropertySet()), "b7 00 a0 3f 07 30 cc 03 02 00 00 0a fc ff 03");
}

TEST(WidgetConversion, SystemFontClearedUnlessTheRememberedControllerIsFT8xx) {
  {
    // Button 1 is the telling one: its row holds true, as the second block shows, so false here is
    // the conversion's doing. The two classes also spell the font type differently, with and
    // without a space.
    TBoardGuard board(false);
    TConverted c;
    Convert(c, 16);  // not an FT8xx type
    EXPECT_FALSE(c.Button(1).GetSystemFont());
    EXPECT_EQ(c.Button(1).FontType(), "WindowsFont");
    EXPECT_FALSE(c.Eve().GetSystemFont());
    EXPECT_EQ(c.Eve().FontType(), "Windows Font");
  }
  {
    TBoardGuard board(true);
    TConverted c;
    Convert(c, 17);  // FT800
    // The older row's value, stored directly: FontType as the constructor left it.
    EXPECT_FALSE(c.Button(0).GetSystemFont());
    // The flag and the font type disagree on purpose: the conversion writes the flag without its
    // setter, and it is not the flag's new value that decides the text.
    EXPECT_EQ(c.Button(0).FontType(), "SystemFont");
    EXPECT_TRUE(c.Button(1).GetSystemFont());
    EXPECT_FALSE(c.Eve().GetSystemFont());
    EXPECT_EQ(c.Eve().FontType(), "");
    EXPECT_EQ(c.Button(0).Gradient.EndColor, 0x808080) << "the gradient is copied whole after ColorTo";
    // The set follows the board guard and not the imported rows: the same button answers other
    // bytes in the tests that run with the guard off.
    EXPECT_EQ(PropertySetHex(c.Button(0).GetPropertySet()), "b7 00 a1 ff 07 34 cc 03 02 00 00 08 fc ff 03");
  }
}

TEST(WidgetConversion, AConvertedButtonAnswersItsInterfacesLikeItsLegacyTwin) {
  TBoardGuard board(false);
  TConverted c;
  Convert(c, 0);
  // One generic and one FT8xx button. Sound names are not compared, because the generic button's
  // are normalised on the way and may differ from its twin's.
  for (size_t i : {size_t(0), size_t(3)}) {
    auto* legacy = c.Scratch->Controls(i);
    auto* current = c.Screen.Controls(i);
    auto* lt = query<IOvTextProperty>(legacy);
    auto* ct = query<IOvTextProperty>(current);
    auto* lb = query<IOvBrushProperty>(legacy);
    auto* cb = query<IOvBrushProperty>(current);
    auto* lv = query<IOvVisibleProperty>(legacy);
    auto* cv = query<IOvVisibleProperty>(current);
    auto* le = query<IOvEventsProperty>(legacy);
    auto* ce = query<IOvEventsProperty>(current);
    // The queried pointers are checked together before the first use, so a class that lacks one of
    // the interfaces ends the test here instead of crashing below.
    ASSERT_TRUE(lt && ct && lb && cb && lv && cv && le && ce);
    EXPECT_EQ(lt->GetCaption(), ct->GetCaption()) << i;
    EXPECT_EQ(lt->GetMaxLength(), ct->GetMaxLength()) << i;
    EXPECT_EQ(lt->GetFontName(), ct->GetFontName()) << i;
    EXPECT_EQ(lt->GetStartChar(), ct->GetStartChar()) << i;
    EXPECT_EQ(lb->GetPressColor(), cb->GetPressColor()) << i;
    EXPECT_EQ(lb->GetColorTo(), cb->GetColorTo()) << i;
    EXPECT_EQ(lv->GetVisible(), cv->GetVisible()) << i;
    EXPECT_EQ(le->GetActive(), ce->GetActive()) << i;
    EXPECT_EQ(le->GetOnUp(), ce->GetOnUp()) << i;
  }
}

TEST(WidgetConversion, BlocksWithoutACurrentTwinAreSkipped) {
  test::EnsureRegistered();
  TBoardGuard board(false);
  TatDiagram scratch, screen;
  scratch.AddControl(std::make_unique<TDgrButtonOld>());
  scratch.AddControl(std::make_unique<TFlowchartBlock>());
  // A skipped block takes no place on the new screen, so from there on the indices of the two
  // screens no longer match.
  EXPECT_EQ(ConvertLegacyBlocks(scratch, screen, 0), std::vector<std::string>{"TFlowchartBlock"});
  EXPECT_EQ(screen.ControlCount(), 1u);
}

}  // namespace
}  // namespace test_conversion
}  // namespace qb::widgets
