// The buttons' setters, their layout step (minimum size from the caption)
// and what they draw, recorded by the recording drawer.
#include <gtest/gtest.h>

#include "designer/diagram/diagram.h"
#include "designer/diagram/drawer.h"
#include "designer/widgets/dgr_button.h"
#include "designer/widgets/legacy/dgr_button_old.h"
#include "tests/designer_widgets/widget_test_util.h"

namespace qb::widgets {
namespace test_button_behaviour {
namespace {

using test::TBoardGuard;
using test::TTableMeasurer;

TEST(WidgetButtonBehaviour, GenericButtonSetters) {
  TBoardGuard board(false);
  // Captions: CR LF pairs go; vertical text puts one character per line.
  const struct {
    bool vertical;
    const char* typed;
    const char* stored;
  } captions[] = {
      {true, "OK", "O\r\nK"},
      {false, "OK", "OK"},
      {false, "O\r\nK", "OK"},
      {true, "O\r\nK", "O\r\nK"},
      {true, "", ""},
  };
  // Each row gets a fresh button, so nothing carries over from the row before.
  for (const auto& c : captions) {
    TDgrButton b;
    // The mode is set before the caption because SetCaption stores the text in the form the
    // current mode asks for. In vertical mode "OK" becomes "O\r\nK", and typing "O\r\nK" gives the
    // same text, since the typed CR LF goes first and one is then put between the characters.
    b.SetVerticalText(c.vertical);
    b.SetCaption(c.typed);
    EXPECT_EQ(b.GetCaption(), c.stored) << c.typed << " vertical " << c.vertical;
    // The caption lives in the text of cell 0, so the getter and the cell must agree.
    EXPECT_EQ(b.Cell(0)->Text, c.stored);
  }
  TDgrButton b;
  b.SetVerticalText(true);
  b.SetCaption("OK");
  // Switching the mode converts a caption already stored: "O\r\nK" is joined to "OK" again without
  // another SetCaption.
  b.SetVerticalText(false);
  EXPECT_EQ(b.GetCaption(), "OK") << "switching vertical text off";

  // Opacity is kept as its complement to 100, so 30 is stored as Transparency 70 and read back as
  // 100 - 70. By the same sum 130 gives -30.
  b.SetOpacity(30);
  EXPECT_EQ(b.Transparency, 70);
  EXPECT_EQ(b.GetOpacity(), 30);
  b.SetOpacity(130);  // no range check
  EXPECT_EQ(b.Transparency, -30);
  // 100 - INT32_MIN is 2147483748, which wraps to -2147483548. Reading takes 100 minus that,
  // 2147483648, which wraps back to INT32_MIN, so the round trip holds.
  b.SetOpacity(INT32_MIN);  // wraps as 32-bit arithmetic does, never overflows
  EXPECT_EQ(b.GetOpacity(), INT32_MIN);

  // The font type stays empty until SetSystemFont is called for the first time. The generic button
  // spells both names without a space, unlike the FT8xx button.
  EXPECT_EQ(b.FontType(), "");
  b.SetSystemFont(false);
  EXPECT_EQ(b.FontType(), "WindowsFont");
  b.SetSystemFont(true);
  EXPECT_EQ(b.FontType(), "SystemFont");

  b.SetStartChar(200);  // above EndChar: accepted
  EXPECT_EQ(b.GetStartChar(), 200);
  // Event text is cut to 255 characters on storing, without an error.
  b.SetOnUp(std::string(300, 'h'));
  EXPECT_EQ(b.GetOnUp().size(), 255u);

  // Font setters: the name and colour go to the cell and the block, the size
  // and style to the cell and then the block.
  b.SetFontName("Arial");
  b.SetFontColor(0x0000FF);
  b.SetFontSize(14);
  // The style is a set of bits, one for each fsXxx value, hence the shift.
  b.SetFontStyle(1 << fsBold);
  EXPECT_EQ(b.Cell(0)->Font.Name, "Arial");
  EXPECT_EQ(b.Font.Name, "Arial");
  EXPECT_EQ(b.Font.Color, 0x0000FF);
  EXPECT_EQ(b.Cell(0)->Font.Size, 14);
  EXPECT_EQ(b.GetFontSize(), 14);
  EXPECT_EQ(b.GetFontStyle(), 1 << fsBold);
}

TEST(WidgetButtonBehaviour, SettersThatRedrawAndThoseThatOnlyStore) {
  TBoardGuard board(false);
  TDgrButton b;
  int redraws = 0;
  b.OnRedraw = [&](TCustomDiagramBlock&) { ++redraws; };
  // All rows act on the same button and run from top to bottom, so their order counts: "Opacity
  // same" expects no redraw only because the row before it left the opacity at 50.
  const struct {
    const char* what;
    std::function<void()> set;
    bool redraws;
  } cases[] = {
      {"Caption", [&] { b.SetCaption("x"); }, true},
      {"VerticalText", [&] { b.SetVerticalText(true); }, true},
      {"TextAlign", [&] { b.SetTextAlign(_taLeft); }, true},
      {"TextAlignVertical", [&] { b.SetTextAlignVertical(_tavTop); }, true},
      {"PressColor", [&] { b.SetPressColor(1); }, true},
      {"PropertySet", [&] { b.SetPropertySet({}); }, true},
      {"FontSize", [&] { b.SetFontSize(9); }, true},
      {"Opacity changed", [&] { b.SetOpacity(50); }, true},
      {"Opacity same", [&] { b.SetOpacity(50); }, false},
      {"ColorTo", [&] { b.SetColorTo(1); }, false},
      {"SystemFont", [&] { b.SetSystemFont(true); }, false},
      {"OnUp", [&] { b.SetOnUp("x"); }, false},
      {"PressColorTo", [&] { b.SetPressColorTo(1); }, false},
      {"MaxLength", [&] { b.SetMaxLength(3); }, false},
      {"Visible", [&] { b.SetVisible(false); }, false},
  };
  for (const auto& c : cases) {
    redraws = 0;
    c.set();
    // Only whether a redraw was asked for is checked, not how many times, so a setter may redraw
    // more than once.
    EXPECT_EQ(redraws > 0, c.redraws) << c.what;
  }
}

TEST(WidgetButtonBehaviour, ColourSettersFollowTheControllerAtCreation) {
  for (const bool ft8xx : {false, true}) {
    // The guard has to stand before the button is made, because the controller in force at
    // creation decides how the colour setters behave.
    TBoardGuard board(ft8xx);
    TDgrButton b;
    b.SetColorTo(0x123456);
    b.SetColor(0x654321);
    EXPECT_EQ(b.SelColor, 0x654321);
    // Under FT8xx the two setters also write the gradient's ends: ColorTo the end and Color the
    // start. Otherwise the gradient keeps white to silver, while SelColor takes the new colour
    // either way.
    EXPECT_EQ(b.Gradient.EndColor, ft8xx ? 0x123456 : clSilver);
    EXPECT_EQ(b.Gradient.StartColor, ft8xx ? 0x654321 : clWhite);
  }
}

TEST(WidgetButtonBehaviour, GenericLayoutGrowsTheButtonToItsCaption) {
  TBoardGuard board(false);
  // The minimum width is the caption's width, rounded with halves to even, plus 4: 70.5 gives 70 +
  // 4 = 74 and 71.5 gives 72 + 4 = 76. The button only grows to that minimum, so a width of 100
  // stays.
  const struct {
    double captionWidth, width;
    double minWidth, widthAfter;
  } cases[] = {
      {70.5, 50, 74, 74},    // 70.5 is taken to 70 (halves to even)
      {71.5, 50, 76, 76},    // 71.5 to 72
      {70.5, 100, 74, 100},  // wider than its caption: kept
      {46, 50, 50, 50},
  };
  for (const auto& c : cases) {
    TDgrButton b;
    b.Width = c.width;
    TTableMeasurer m;
    // The table is keyed by the text measured, and "Text" is the caption a new button carries.
    // Changing that default means changing this key.
    m.Widths["Text"] = c.captionWidth;
    m.Height = 12.5;  // taken to 12
    b.layout(m);
    EXPECT_EQ(b.MinWidth, c.minWidth) << c.captionWidth;
    EXPECT_EQ(b.Width, c.widthAfter) << c.captionWidth;
    // The height adds 2 to the rounded 12. The button's own height of 25 is already above 14 and
    // stays.
    EXPECT_EQ(b.MinHeight, 14);
    EXPECT_EQ(b.Height, 25);
  }
  TDgrButton never;
  EXPECT_EQ(never.MinWidth, 30) << "a button never laid out keeps its values";
}

TEST(WidgetButtonBehaviour, GenericLayoutSetsTheCaptionCellsAlignment) {
  TBoardGuard board(false);
  const struct {
    TTextAlignment align;
    TTextAlignmentVertical vertical;
    TAlignment cell;
    TVertAlignment cellVertical;
  } cases[] = {
      {_taLeft, _tavTop, taLeftJustify, vaTop},
      {_taCenter, _tavMiddle, taCenter, vaCenter},
      {_taRight, _tavBottom, taRightJustify, vaBottom},
      {_taNone, _tavNone, taRightJustify, vaBottom},              // left as it was
      {_taNoAlignmentObject, _tavNone, taRightJustify, vaBottom},  // any other value too
  };
  for (const auto& c : cases) {
    TDgrButton b;
    // Right and bottom are the starting values so that the _taNone rows can tell "left alone" from
    // a reset to left, top or centre.
    b.Cell(0)->Alignment = taRightJustify;
    b.Cell(0)->VertAlign = vaBottom;
    b.SetTextAlign(c.align);
    b.SetTextAlignVertical(c.vertical);
    TTableMeasurer m;
    // The setters are called first and the cell is read only after this step, since it is layout
    // that carries the alignment over to the cell.
    b.layout(m);
    EXPECT_EQ(b.Cell(0)->Alignment, c.cell) << int(c.align);
    EXPECT_EQ(b.Cell(0)->VertAlign, c.cellVertical) << int(c.vertical);
  }
}

TEST(WidgetButtonBehaviour, AssignAcceptsOnlyTheLegacyTwin) {
  TBoardGuard board(false);
  TDgrButton a, b;
  a.Name = "A";
  b.Name = "B";
  b.SetCaption("Keep");
  // The exception is caught by hand because its message is compared too, which EXPECT_THROW cannot
  // do. FAIL stops the test if nothing is thrown.
  try {
    b.Assign(a);
    FAIL() << "assigning a TDgrButton must fail";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TDgrButton to a TDgrButton");
  }
  // A refused Assign must leave the target as it was, name and caption included.
  EXPECT_EQ(b.Name, "B");
  EXPECT_EQ(b.GetCaption(), "Keep");
  TDgrEveButton eve;
  // Being a legacy class is not enough: the twin of another button class is refused like any other
  // foreign source.
  TDgrEveButtonOld wrongTwin;
  EXPECT_THROW(b.Assign(eve), EConvertError);
  EXPECT_THROW(b.Assign(wrongTwin), EConvertError);
  TDgrButtonOld other;
  try {
    eve.Assign(other);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TDgrButtonOld to a TDgrEveButton");
  }
}

TEST(WidgetButtonBehaviour, FT8xxButtonSetters) {
  TBoardGuard board(false);
  TDgrEveButton b;
  b.SetPressColorEnabled(true);
  // The setter takes the call but the value stays False, whatever is passed.
  EXPECT_FALSE(b.GetPressColorEnabled());
  // Reading the row keeps it false too; the file then holds False.
  test::EnsureRegistered();
  // #13#10 in the object text is a CR LF within the string. This button keeps it, where the
  // generic one would drop it from a horizontal caption.
  auto read = ObjectTextToComponent("object B1: TDgrEveButton\n  PressColorEnabled = True\n  Caption = 'A'#13#10'B'\nend\n",
                                    ClassRegistry());
  // A cast to a reference throws std::bad_cast if the reader made another class, so the test fails
  // here rather than going on with a wrong object.
  auto& eve = dynamic_cast<TDgrEveButton&>(*read);
  EXPECT_FALSE(eve.GetPressColorEnabled());
  EXPECT_EQ(eve.GetCaption(), "A\r\nB") << "stored unchanged";
  EXPECT_NE(ComponentToObjectText(eve).find("PressColorEnabled = False"), std::string::npos);
  b.SetSystemFont(false);
  EXPECT_EQ(b.FontType(), "Windows Font");
  b.SetSystemFont(true);
  EXPECT_EQ(b.FontType(), "System Font");
  b.SetFontSize(12);
  // Writing the block's font directly does not reach the cell, so the size set before, 12, is
  // still the one read.
  b.Font.Size = 20;  // the text capability reads the cell's font
  EXPECT_EQ(b.GetFontSize(), 12);
  int redraws = 0;
  b.OnRedraw = [&](TCustomDiagramBlock&) { ++redraws; };
  b.SetPropertySet({});
  EXPECT_EQ(redraws, 0) << "the FT8xx button's property set does not redraw";
  b.SetFlat(true);
  b.SetPressColorTo(1);
  // One redraw from each of the two setters above, the property set having added none.
  // PressColorTo redraws here, though on the generic button it only stores.
  EXPECT_EQ(redraws, 2);
}

TEST(WidgetButtonBehaviour, FT8xxLayoutGrowsTheButtonToItsCaption) {
  TBoardGuard board(false);
  // The caption needs its rounded width plus 7: 94 gives 101 and so widens a button of 100, while
  // 93 gives exactly 100 and changes nothing.
  const struct {
    double captionWidth, width, height;
    double widthAfter, heightAfter;
  } cases[] = {
      {94, 100, 30, 101, 30},
      {93, 100, 30, 100, 30},
      {0, 5, 3, 12, 12},      // never below 12 by 12
      {93.5, 100, 30, 101, 30},  // 93.5 is taken to 94
  };
  for (const auto& c : cases) {
    TDgrEveButton b;
    b.Width = c.width, b.Height = c.height;
    TTableMeasurer m;
    m.Widths["Button"] = c.captionWidth;
    // The row for the lower limit measures as empty in both directions, so that only the floor of
    // 12 can set the size.
    m.Height = c.captionWidth == 0 ? 0 : 14;
    b.layout(m);
    EXPECT_EQ(b.Width, c.widthAfter) << c.captionWidth;
    EXPECT_EQ(b.Height, c.heightAfter) << c.captionWidth;
    EXPECT_GE(b.MinWidth, 12);
    EXPECT_GE(b.MinHeight, 12);
    // The caption cell keeps its 80 by 40 in each row, whatever size the button ends up with.
    EXPECT_EQ(b.Cell(0)->CellRight, 80);
    EXPECT_EQ(b.Cell(0)->CellBottom, 40);
  }
}

// The brush in force at each RoundRect of a recording.
struct TFill {
  // The call's arguments as recorded: left, top, right and bottom, then the two corner values.
  std::vector<double> Rect;
  TDrawerBrush Brush;
};

// Replays the recorded calls in order, remembering the last SetBrush, and pairs each RoundRect
// with it. A RoundRect before the first SetBrush would get a default TDrawerBrush.
std::vector<TFill> RoundRects(const TRecordingDrawer& d) {
  std::vector<TFill> out;
  TDrawerBrush brush;
  for (const auto& call : d.Calls()) {
    if (call.Op == "SetBrush") {
      brush.Color = TColor(call.Args[0]), brush.Color2 = TColor(call.Args[1]);
      brush.Mode = TDrawerBrushMode(call.Args[2]);
    }
    if (call.Op == "RoundRect") out.push_back({call.Args, brush});
  }
  return out;
}

// What one paint needs. The tests make a new one for each case, so a recording never holds calls
// from an earlier case.
struct TPainted {
  TatDiagram Diagram;
  TRecordingDrawer Drawer;
  TTableMeasurer Measurer;
};

TEST(WidgetButtonBehaviour, FT8xxButtonDrawsItsEdgesAndFace) {
  TBoardGuard board(false);
  // Pressing swaps the two face colours, which turns the gradient round. A flat button has one
  // rectangle instead of three and a solid brush with the same colour at both ends.
  const struct {
    const char* what;
    bool flat, pressed;
    size_t rects;
    TColor face, face2;
    TDrawerBrushMode mode;
  } cases[] = {
      {"raised", false, false, 3, 0xD17802, 0xFEC67A, bmGradient},
      {"flat", true, false, 1, 0xD17802, 0xD17802, bmSolid},
      {"pressed", false, true, 3, 0xFEC67A, 0xD17802, bmGradient},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TPainted p;
    auto owned = std::make_unique<TDgrEveButton>();
    // The reference is taken before ownership moves to the diagram, which then keeps the button
    // alive while the test goes on changing it.
    TDgrEveButton& b = *owned;
    p.Diagram.AddControl(std::move(owned));
    b.Left = 10, b.Top = 20;
    b.SetFlat(c.flat);
    b.SetPressColor(0xFEC67A);
    // There is no pressed flag to set: a button looks pressed when it is selected while the
    // diagram is in its moving state.
    if (c.pressed) {
      p.Diagram.Select(&b);
      p.Diagram.SetMoving(true);
    }
    p.Diagram.Paint(p.Drawer, p.Measurer);
    const auto rects = RoundRects(p.Drawer);
    ASSERT_EQ(rects.size(), c.rects);
    if (c.rects == 3) {
      // The button covers 10..110 by 20..50. The white edge is that rectangle shifted by -0.5 both
      // ways, the black one by +0.5, and the face is drawn last, over both, leaving only their
      // rims to be seen.
      EXPECT_EQ(rects[0].Rect, (std::vector<double>{9.5, 19.5, 109.5, 49.5, 4, 4}));
      EXPECT_EQ(rects[0].Brush.Color, clWhite);
      EXPECT_EQ(rects[1].Rect, (std::vector<double>{10.5, 20.5, 110.5, 50.5, 4, 4}));
      EXPECT_EQ(rects[1].Brush.Color, clBlack);
    }
    EXPECT_EQ(rects.back().Rect, (std::vector<double>{10, 20, 110, 50, 4, 4}));
    EXPECT_EQ(rects.back().Brush.Color, c.face);
    EXPECT_EQ(rects.back().Brush.Color2, c.face2);
    EXPECT_EQ(rects.back().Brush.Mode, c.mode);
    // The pen is invisible; the caption and, unless flat, its shadow.
    const auto pens = p.Drawer.CallsOf("SetPen");
    ASSERT_FALSE(pens.empty());
    EXPECT_EQ(pens.back().Args[0], 0);
    EXPECT_EQ(pens.back().Args[2], 100);
    const auto texts = p.Drawer.CallsOf("TextInRect");
    ASSERT_EQ(texts.size(), c.flat ? 1u : 2u);
    if (!c.flat) {
      // The shadow's rectangle starts one unit further left and up, at 9, 19, but shares the
      // caption's right and bottom edges.
      EXPECT_EQ(std::vector<double>(texts[0].Args.begin(), texts[0].Args.begin() + 4),
                (std::vector<double>{9, 19, 110, 50}));
    }
    EXPECT_EQ(std::vector<double>(texts.back().Args.begin(), texts.back().Args.begin() + 4),
              (std::vector<double>{10, 20, 110, 50}));
    EXPECT_EQ(texts.back().Text, "Button");
  }
}

TEST(WidgetButtonBehaviour, FT8xxCaptionOnThePlainPathLandsOnWholePixels) {
  TBoardGuard board(false);
  TPainted p;
  auto owned = std::make_unique<TDgrEveButton>();
  TDgrEveButton& b = *owned;
  p.Diagram.AddControl(std::move(owned));
  b.Left = 10, b.Top = 20;
  // With GDI+ off the caption goes out through TextOut at a computed position, instead of
  // TextInRect with a rectangle.
  p.Diagram.SetGDIPlus(false);
  p.Diagram.SetDrawingScale(2);
  // The ruler sizes are added after scaling, so they are client pixels and do not double with the
  // drawing scale.
  p.Diagram.SetLeftRuler({true, 20});
  p.Diagram.SetTopRuler({true, 16});
  // Centring takes off half the text's size, which is where the 20 and the 5 in the sums below
  // come from.
  p.Measurer.Widths["Button"] = 40;  // height 10
  p.Diagram.Paint(p.Drawer, p.Measurer);
  const auto texts = p.Drawer.CallsOf("TextOut");
  ASSERT_EQ(texts.size(), 2u);
  // Shadow: x = (10 - 0.5 + 50 - 20) * 2 + 20 = 99, y = (20 - 0.5 + 15 - 5) * 2 + 16 = 75;
  // caption: x = (50 + 10 - 20) * 2 + 20 = 100, y = (15 + 20 - 5) * 2 + 16 = 76; font 10 * 2.
  EXPECT_EQ(texts[0].Args, (std::vector<double>{99, 75, 20, 1}));
  EXPECT_EQ(texts[1].Args, (std::vector<double>{100, 76, 20, 1}));
}

TEST(WidgetButtonBehaviour, GenericButtonFaceAndPressedLook) {
  // A pressed gradient is reversed only without FT8xx. A solid face has nothing to reverse and
  // takes a pressed colour of its own, 0xE2E2E2.
  const struct {
    const char* what;
    bool ft8xx, gradient, pressed;
    TColor first, second;
    TDrawerBrushMode mode;
  } cases[] = {
      {"gradient", false, true, false, clWhite, clSilver, bmGradient},
      {"gradient pressed: reversed", false, true, true, clSilver, clWhite, bmGradient},
      {"solid", false, false, false, clSilver, clWhite, bmSolid},
      {"solid pressed", false, false, true, 0xE2E2E2, clBlack, bmSolid},
      {"FT8xx gradient pressed: not reversed", true, true, true, clWhite, clSilver, bmGradient},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // As with the colour setters, the board is chosen before the button is created.
    TBoardGuard board(c.ft8xx);
    TPainted p;
    TDgrButton& b = static_cast<TDgrButton&>(p.Diagram.AddControl(std::make_unique<TDgrButton>()));
    b.SetGradient(c.gradient);
    if (c.pressed) {
      p.Diagram.Select(&b);
      p.Diagram.SetMoving(true);
    }
    p.Diagram.Paint(p.Drawer, p.Measurer);
    // The last brush set is the one checked, so the face must stay the last thing to choose a
    // brush.
    const auto brushes = p.Drawer.CallsOf("SetBrush");
    ASSERT_FALSE(brushes.empty());
    EXPECT_EQ(TColor(brushes.back().Args[0]), c.first);
    EXPECT_EQ(TColor(brushes.back().Args[1]), c.second);
    EXPECT_EQ(TDrawerBrushMode(brushes.back().Args[2]), c.mode);
    // The outline is the drawing rectangle.
    const auto paths = p.Drawer.CallsOf("Path");
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0].Args, (std::vector<double>{0, 0, 50, 25})) << paths[0].Text;
  }
}

TEST(WidgetButtonBehaviour, GenericButtonDrawsPlainlyWithAFontThatDoesNotScaleAndThenSmoothly) {
  // Reports each font as not TrueType, which is what sends the caption down the plain path.
  struct TBitmapFonts : TTableMeasurer {
    bool IsTrueTypeFont(const TDiagramFont&) override { return false; }
  };
  TBoardGuard board(false);
  TatDiagram d;
  TRecordingDrawer drawer;
  TBitmapFonts m;
  TDgrButton& b = static_cast<TDgrButton&>(d.AddControl(std::make_unique<TDgrButton>()));
  // -1 is the value before the first paint. That paint leaves 1 behind even though it drew with
  // TextOut itself, so the plain path has to be looked for in the first paint of a new button.
  EXPECT_EQ(b.GDIPlus, -1);
  d.Paint(drawer, m);
  EXPECT_EQ(drawer.CallsOf("TextOut").size(), 1u);
  EXPECT_EQ(drawer.CallsOf("TextInRect").size(), 0u);
  EXPECT_EQ(b.GDIPlus, 1) << "after a paint the button's own switch is on";
}

}  // namespace
}  // namespace test_button_behaviour
}  // namespace qb::widgets
