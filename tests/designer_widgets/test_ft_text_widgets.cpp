// The FT8xx text, number, keys, toggle, progress bar, spinner and screen
// saver: their defaults, their layout (run headless with fake measurers),
// the shapes they record on the recording drawer, their inspector rows and
// the conversion of their older twins. Every expected figure is worked out
// from the widgets' geometry rules by hand in the comments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "designer/core/board.h"
#include "designer/diagram/diagram.h"
#include "designer/diagram/drawer.h"
#include "designer/diagram/object_text.h"
#include "designer/widgets/dgr_ft_keys.h"
#include "designer/widgets/dgr_ft_progress_bar.h"
#include "designer/widgets/dgr_ft_screen_saver.h"
#include "designer/widgets/dgr_ft_spinner.h"
#include "designer/widgets/dgr_ft_text.h"
#include "designer/widgets/dgr_ft_toggle.h"
#include "designer/widgets/legacy/dgr_ft_keys_old.h"
#include "designer/widgets/legacy/dgr_ft_progress_bar_old.h"
#include "designer/widgets/legacy/dgr_ft_screen_saver_old.h"
#include "designer/widgets/legacy/dgr_ft_spinner_old.h"
#include "designer/widgets/legacy/dgr_ft_text_old.h"
#include "designer/widgets/legacy/dgr_ft_toggle_old.h"
#include "designer/widgets/screen_blocks.h"
#include "tests/designer_widgets/widget_test_util.h"

namespace qb::widgets {
namespace test_ft_text_widgets {
namespace {

using test::TBoardGuard;
using test::TTableMeasurer;

// A drawing call with the brush and pen in force when it was made.
struct TShape {
  std::string Op;
  // The meaning depends on Op. For the boxes checked here the first four are left, top, right and
  // bottom, and RoundRect adds two corner figures. Line has its two end points, and TextOut starts
  // with x and y.
  std::vector<double> Args;
  std::string Text;
  // A copy, not a reference, so a later SetBrush or SetPen does not change shapes already
  // collected.
  TDrawerBrush Brush;
  TDrawerPen Pen;
};

// Replays the recorded calls in order, keeping a running brush and pen, and stamps both on each
// shape. Calls that only change state or the view yield no shape, so a count of the result is a
// count of things drawn. Save and Restore are skipped without touching the running brush and pen.
std::vector<TShape> Shapes(const TRecordingDrawer& d) {
  std::vector<TShape> out;
  TDrawerBrush brush;
  TDrawerPen pen;
  for (const auto& call : d.Calls()) {
    if (call.Op == "SetBrush") {
      // The recorder stores enums and colours as doubles, so each is cast back. The order here
      // must match the recorder's: colour, second colour, mode, direction, transparency.
      brush.Color = TColor(call.Args[0]), brush.Color2 = TColor(call.Args[1]);
      brush.Mode = TDrawerBrushMode(call.Args[2]);
      brush.Direction = TGradientDirection(call.Args[3]);
      brush.Transparency = int(call.Args[4]);
    } else if (call.Op == "SetPen") {
      pen.Width = call.Args[0], pen.Color = TColor(call.Args[1]), pen.Transparency = int(call.Args[2]);
    } else if (call.Op != "Save" && call.Op != "Restore" && call.Op != "SetView" && call.Op != "Rotate") {
      out.push_back({call.Op, call.Args, call.Text, brush, pen});
    }
  }
  return out;
}

// Keeps the drawing order, so an index into the result tells which shape lies on top: with edges
// drawn first, the widget's face comes last in its group.
std::vector<TShape> ShapesOf(const std::vector<TShape>& all, const std::string& op) {
  std::vector<TShape> out;
  for (const auto& s : all)
    if (s.Op == op) out.push_back(s);
  return out;
}

// The rectangle of a text call.
std::vector<double> Corners(const TShape& s) { return {s.Args.begin(), s.Args.begin() + 4}; }

// A widget alone on a screen, laid out and painted by the screen.
template <class W>
struct TOnScreen {
  TatDiagram Diagram;
  TRecordingDrawer Drawer;
  // Not owned: the pointer is taken before the widget is moved into Diagram, and stays valid as
  // long as the diagram keeps the control.
  W* Widget = nullptr;
  TOnScreen() {
    // Done before the widget is made, so that the classes are known when it joins the diagram.
    test::EnsureRegistered();
    auto owned = std::make_unique<W>();
    Widget = owned.get();
    Diagram.AddControl(std::move(owned));
  }
  // Clears the recorder first, so the result holds this paint alone and a test can paint, change a
  // property and paint again. The layout uses the measurer passed in, which is how a test decides
  // how large each text is.
  std::vector<TShape> Paint(TextMeasurer& measurer) {
    Drawer.Clear();
    Diagram.Paint(Drawer, measurer);
    return Shapes(Drawer);
  }
};

// The ids of a set, as numbers.
std::vector<int> Ids(const TObjectPropertySet& set) {
  // Scans from bit 0 upwards, so the ids come out ascending and an expected list has to be
  // ascending too.
  std::vector<int> ids;
  for (size_t i = 0; i < set.size(); ++i)
    if (set.test(i)) ids.push_back(int(i));
  return ids;
}

// Appends the sixteen sound ids at the end. The caller's ids must be sorted and below 98, or the
// result will not match the ascending list from Ids.
std::vector<int> WithSounds(std::vector<int> ids) {
  for (int id = 98; id <= 113; ++id) ids.push_back(id);  // _opSoundUp ... _opTonePress
  return ids;
}

// ---- the anchor point ----------------------------------------------------------------

TEST(FT8xxTextAnchor, MapsTheBlockToItsAnchorAndBack) {
  // A block at (10, 20) of 40 x 12.
  const struct {
    uint8_t align;
    double x, y;
  } cases[] = {
      {_taLeft, 10, 20},   {_taCenter, 30, 26},  {_taRight, 10, 20},  {_taNoAlignmentObject, 10, 20},
      {_taCenterX, 30, 20}, {_taCenterY, 10, 26}, {_taRightX, 50, 20}, {_taNone, 10, 20},
  };
  // For _taCenter the anchor is 10 + 40 / 2 = 30 across and 20 + 12 / 2 = 26 down; _taCenterX and
  // _taCenterY move one axis each. _taRightX gives 10 + 40 = 50, while plain _taRight leaves the
  // left edge as the anchor. The last two checks run the way back and must return the same corner.
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.align));
    EXPECT_EQ(AnchorX(c.align, 10, 40), c.x);
    EXPECT_EQ(AnchorY(c.align, 20, 12), c.y);
    EXPECT_EQ(LeftForAnchor(c.align, c.x, 40), 10);
    EXPECT_EQ(TopForAnchor(c.align, c.y, 12), 20);
  }
}

// ---- the text -------------------------------------------------------------------------

TEST(FT8xxText, ANewTextShrinksToItsCaptionAtTheFirstLayout) {
  TOnScreen<TDgrEveText> s;
  TDgrEveText& t = *s.Widget;
  EXPECT_EQ(t.GetCaption(), "Text");
  EXPECT_EQ(t.GetFontName(), "Roboto");
  EXPECT_EQ(t.GetFontSize(), 10);
  EXPECT_EQ(t.GetFontColor(), TColor(0x472901));
  // These are the sizes before any layout; the 50 by 50 block gives way to the caption's size once
  // the screen is painted.
  EXPECT_EQ(t.Width, 50);
  EXPECT_EQ(t.Height, 50);
  EXPECT_EQ(t.Tag, 255);
  EXPECT_EQ(t.GetTextAlign(), _taNone);
  EXPECT_TRUE(t.GetSystemFont());
  EXPECT_EQ(t.Hint, "This is a Text");
  EXPECT_EQ(t.Restrictions, (int64_t(1) << crNoResize) | (int64_t(1) << crNoRotation));
  // The caption decides the size, so no handle is offered for dragging it.
  for (const TBlockHandle& h : t.Handles) EXPECT_FALSE(h.Visible);
  TTableMeasurer m;
  m.Widths["Text"] = 23.5;
  m.Height = 11;
  const auto shapes = s.Paint(m);
  // The measured width is taken as it is, with its half pixel, and not rounded.
  EXPECT_EQ(t.Width, 23.5);
  EXPECT_EQ(t.Height, 11);
  // Only the caption is drawn, over the laid-out block.
  const auto texts = ShapesOf(shapes, "TextInRect");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].Text, "Text");
  EXPECT_EQ(texts[0].Args[0], 0);
  EXPECT_EQ(texts[0].Args[2], 23.5);
  // No background is painted behind the caption.
  EXPECT_TRUE(ShapesOf(shapes, "Rectangle").empty());
}

TEST(FT8xxText, TheBoundsShowTheAnchorAndTheAlignmentKeepsIt) {
  TDgrEveText t;
  // Left and Top are the block's raw corner, while GetLeft and GetTop through the interface answer
  // the anchor. The two agree only for alignments whose anchor is the top left corner, and this
  // test plays one against the other.
  t.Left = 10, t.Top = 20, t.Width = 30, t.Height = 10;
  IOvBoundsProperty& b = t;
  IOvTextProperty& text = t;
  // _taNone -> _taCenter: the shown point stays, the block moves by half
  // its size; and back.
  text.SetTextAlign(_taCenter);
  EXPECT_EQ(b.GetLeft(), 10);
  EXPECT_EQ(b.GetTop(), 20);
  // Half the size is taken off the shown point: 10 - 30 / 2 = -5 and 20 - 10 / 2 = 15.
  EXPECT_EQ(t.Left, -5);
  EXPECT_EQ(t.Top, 15);
  b.SetLeft(100);  // the centre lands there
  // The corner is set from the wanted centre, 100 - 15 = 85.
  EXPECT_EQ(t.Left, 85);
  EXPECT_EQ(b.GetLeft(), 100);
  text.SetTextAlign(_taNone);
  // Going back to _taNone puts the corner where the anchor was, so the block moves right by 15 and
  // down by 5 while the shown point stands still.
  EXPECT_EQ(t.Left, 100);
  EXPECT_EQ(t.Top, 20);
  // _taRightX shows the right edge; _taLeft and _taRight act as _taNone.
  text.SetTextAlign(_taRightX);
  EXPECT_EQ(b.GetLeft(), 100);
  // With the right edge as anchor the block starts a full width before it, 100 - 30 = 70.
  EXPECT_EQ(t.Left, 70);
  // A write to the raw field moves the block, and the anchor follows: 0 + 30 = 30.
  t.Left = 0;
  EXPECT_EQ(b.GetLeft(), 30);
  for (const TTextAlignment a : {_taLeft, _taRight}) {
    // The field is set directly because SetTextAlign would move the block to keep its anchor.
    t.FTextAlign = a;
    EXPECT_EQ(b.GetLeft(), t.Left);
    EXPECT_EQ(b.GetTop(), t.Top);
  }
  // A longer caption with _taCenter keeps Left: the anchor moves right by
  // half the growth at the next layout.
  t.FTextAlign = _taCenter;
  TTableMeasurer m;
  m.Widths["Longer"] = 50;
  text.SetCaption("Longer");
  t.layout(m);
  // Layout changes the width to 50 and leaves the corner at 0, so the anchor goes from 15 to 25.
  EXPECT_EQ(t.Left, 0);
  EXPECT_EQ(b.GetLeft(), 25);
}

// ---- the number ------------------------------------------------------------------------

TEST(FT8xxNumber, ShowsTheValueAsTheCoprocessorDoes) {
  // Length is a count of digits. Short values are padded with zeros, long ones keep their last
  // digits (123456 at 3 gives 456), and a minus sign comes on top of the count. Length 0 means no
  // padding or cutting. Halves round to the even number, so 2.5 gives 2 and 3.5 gives 4, and a
  // value too large for 64 bits stops at the largest one.
  const struct {
    double value;
    int length;
    const char* shown;
  } cases[] = {
      {42, 5, "00042"}, {123456, 3, "456"}, {-42, 5, "-00042"}, {42, 0, "42"},
      {2.5, 0, "2"},    {3.5, 0, "4"},      {-2.5, 0, "-2"},    {0, 0, "0"},
      {1e300, 0, "9223372036854775807"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(EveNumberText(c.value, c.length), c.shown);
  }
  // Through the widget: Signed false does not hide the sign, and the block
  // takes the size of the text.
  TDgrEveNumber n;
  FixedWidthMeasurer m(7, 13);
  n.SetValue(-42);
  n.SetLength(5);
  EXPECT_FALSE(n.GetSigned());
  n.layout(m);
  EXPECT_EQ(n.GetCaption(), "-00042");
  // Six characters, sign included, at 7 each.
  EXPECT_EQ(n.Width, 42);
  EXPECT_EQ(n.Height, 13);
}

TEST(FT8xxNumber, DefaultsAndTheFixedCharacterRange) {
  TDgrEveNumber n;
  EXPECT_EQ(n.GetCaption(), "0");
  EXPECT_EQ(n.GetFontColor(), TColor(0x472901));
  EXPECT_EQ(n.Hint, "This is a Number");
  EXPECT_EQ(n.GetEndChar(), 57);
  // The setters accept the call and change nothing: a number keeps its end at 57, the character
  // code of the digit 9, and its start at 0.
  n.SetEndChar(127);
  n.SetStartChar(32);
  EXPECT_EQ(n.GetEndChar(), 57);
  EXPECT_EQ(n.GetStartChar(), 0);
  EXPECT_EQ(n.FEndChar, 57);
  EXPECT_EQ(n.ObjType(), qb::designer::_otEveNumber);
  // The object type is not fixed by the class; it switches with the static flag.
  n.SetStatic(true);
  EXPECT_EQ(n.ObjType(), qb::designer::_otStaticEveNumber);
}

TEST(FT8xxTextConversion, TwinsBecomeTextAndNumber) {
  test::EnsureRegistered();
  TDgrEveNumberOld old;
  old.Name = "N1";
  // The older format has no rows of its own for these two, so the twin carries them in unused
  // shadow fields, and Assign must move them to Visible and MaxLength.
  old.Shadow.VOffset = 0;   // not visible
  old.Shadow.HOffset = 12;  // the maximum length
  // Two sound names differ between the formats: Start becomes Play, and Pause becomes None.
  old.SoundUp = "Start";
  old.SoundDown = "Pause";
  old.Value = 7, old.Length = 3, old.Signed = true;
  old.FTextAlign = _taCenter;
  TDgrEveNumber n;
  n.Assign(old);
  EXPECT_EQ(n.Name, "N1");
  EXPECT_FALSE(n.GetVisible());
  EXPECT_EQ(n.GetMaxLength(), 12);
  EXPECT_EQ(n.SoundUp, "Play");
  EXPECT_EQ(n.SoundDown, "None");
  EXPECT_EQ(n.Value, 7);
  EXPECT_EQ(n.Length, 3);
  EXPECT_TRUE(n.Signed);
  EXPECT_EQ(n.GetTextAlign(), _taCenter);
  EXPECT_EQ(n.GetPropertySet(), EveNumberPropertySet());  // its own, not the twin's
  // The twin's anchor is the current class's; it does not size itself but
  // derives its text.
  old.Left = 0, old.Width = 50;
  // The block starts at 0 and is 50 wide, so the centre anchor is 25.
  EXPECT_EQ(static_cast<IOvBoundsProperty&>(old).GetLeft(), 25);
  FixedWidthMeasurer m;
  old.layout(m);
  EXPECT_EQ(old.GetCaption(), "007");
  // Three characters would need far less than 50, which shows that the twin's layout left the
  // width alone.
  EXPECT_EQ(old.Width, 50);
  // Anything else is refused.
  TDgrEveText t;
  // The source here is a number twin, and a text does not take over another kind of widget.
  EXPECT_THROW(t.Assign(old), EConvertError);
  // The import road: a text twin on a generic board loses its system font.
  TatDiagram scratch, screen;
  auto twin = std::make_unique<TDgrEveTextOld>();
  // The twin keeps its caption in its first text cell; after the conversion it must be found
  // through GetCaption.
  twin->FirstCell().Text = "Hello";
  scratch.AddControl(std::move(twin));
  EXPECT_TRUE(ConvertLegacyBlocks(scratch, screen, 5).empty());
  auto* text = dynamic_cast<TDgrEveText*>(screen.Controls(0));
  // Asserted, since the lines below go through the pointer; a control left as its twin would fail
  // here as well.
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetCaption(), "Hello");
  EXPECT_FALSE(text->GetSystemFont());
  EXPECT_TRUE(text->GetActive());
}

// ---- the keys ----------------------------------------------------------------------------

TEST(FT8xxKeys, ANewRowHasFiveRaisedKeys) {
  TOnScreen<TDgrEveKeys> s;
  TDgrEveKeys& k = *s.Widget;
  EXPECT_EQ(k.Width, 100);
  EXPECT_EQ(k.Height, 15);
  TTableMeasurer m;  // "M" 0 wide, lines 10 high: no growth
  const auto shapes = s.Paint(m);
  // Four rounded fills per key; the third of each is the gradient in the
  // key: w = (100 - 12) / 5 = 17.6, key i from 20.6 i to 20.6 i + 17.6.
  const auto rects = ShapesOf(shapes, "RoundRect");
  ASSERT_EQ(rects.size(), 20u);
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    // Each step is a key of 17.6 and a gap of 3. Key 2, for example, runs from 41.2 to 58.8, and
    // key 4 ends at exactly 100.
    const double x1 = i * 17.6 + 3.0 * i, x2 = (i + 1) * 17.6 + 3.0 * i;
    const TShape& white = rects[4 * i], &black = rects[4 * i + 1], &gradient = rects[4 * i + 2],
                 &key = rects[4 * i + 3];
    EXPECT_EQ(white.Brush.Color, clWhite);
    // The white copy sticks out half a pixel at the left and the black one at the right. The key
    // then covers the rest, leaving two thin edges that make it look raised.
    EXPECT_NEAR(white.Args[0], x1 - 0.5, 1e-9);
    EXPECT_EQ(black.Brush.Color, clBlack);
    EXPECT_NEAR(black.Args[2], x2 + 0.5, 1e-9);
    EXPECT_NEAR(gradient.Args[0], x1, 1e-9);
    EXPECT_NEAR(gradient.Args[2], x2, 1e-9);
    EXPECT_EQ(gradient.Args[4], 4);
    EXPECT_EQ(gradient.Brush.Mode, bmGradient);
    EXPECT_EQ(gradient.Brush.Direction, grTopBottom);
    EXPECT_EQ(gradient.Brush.Color, TColor(0xFEC67A));   // at the top
    EXPECT_EQ(gradient.Brush.Color2, TColor(0xD17802));  // at the bottom
    EXPECT_EQ(key.Brush.Mode, bmSolid);
    EXPECT_EQ(key.Brush.Color, TColor(0xD17802));
    // The solid fill is half transparent and lies over the gradient, so the gradient shows
    // through.
    EXPECT_EQ(key.Brush.Transparency, 50);
  }
  // The labels 1 to 5, each after its black copy.
  const auto texts = ShapesOf(shapes, "TextInRect");
  ASSERT_EQ(texts.size(), 10u);
  // The five black copies are drawn first and take indexes 0 to 4, so the labels proper start at
  // 5.
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(texts[5 + i].Text, std::string(1, char('1' + i)));
  EXPECT_NEAR(texts[9].Args[0], 4 * 20.6, 1e-9);
}

TEST(FT8xxKeys, SizeFollowsTheCharacters) {
  // The least width is 8 for each character. Fifteen keys need 120 and push the block past its
  // 100, while one key needs 8 and leaves it alone. With auto size the block shrinks to the need,
  // 5 x 8 = 40, and also takes the height of "M".
  const struct {
    const char* what;
    std::string caption;
    bool autoSize;
    double width, height;
    int minWidth;
    size_t keys;
  } cases[] = {
      // "M" is 8 wide and 11 high; the caption 12 high (fake TextHeight).
      {"empty", "", false, 100, 15, 0, 0},
      {"one key", "A", false, 100, 15, 8, 1},
      {"wider than the block", std::string(15, 'x'), false, 120, 15, 120, 15},
      {"auto size", "12345", true, 40, 11, 40, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TOnScreen<TDgrEveKeys> s;
    TDgrEveKeys& k = *s.Widget;
    k.SetCaption(c.caption);
    k.SetAutoSize(c.autoSize);
    TTableMeasurer m;
    m.Widths["M"] = 8;
    m.Height = 12;
    struct : TTableMeasurer {
      // Gives "M" and the caption different heights, 11 and 12, so the auto size row with its 11
      // proves that the height comes from "M".
      TTextBounds MeasureText(const TDiagramFont&, const std::string& text) override {
        return text == "M" ? TTextBounds{0, 0, 8, 11} : TTextBounds{0, 0, 0, 12};
      }
    } outline;
    const auto shapes = s.Paint(outline);
    EXPECT_EQ(k.Width, c.width);
    EXPECT_EQ(k.Height, c.height);
    EXPECT_EQ(k.MinWidth, c.minWidth);
    // Four fills per key, so the empty caption must give no fill at all.
    EXPECT_EQ(ShapesOf(shapes, "RoundRect").size(), 4 * c.keys);
    // With auto size the block follows the characters, and the handles disappear.
    for (const TBlockHandle& h : k.Handles) EXPECT_EQ(h.Visible, !c.autoSize);
    if (c.keys == 1) {
      const auto rects = ShapesOf(shapes, "RoundRect");
      EXPECT_EQ(rects[2].Args[0], 0);
      EXPECT_EQ(rects[2].Args[2], 100);  // one key as wide as the block
    }
  }
}

TEST(FT8xxKeys, NarrowAndWideLettersGiveTheSameRow) {
  std::vector<std::vector<double>> rows;
  for (const char* caption : {"iii", "WWW"}) {
    TOnScreen<TDgrEveKeys> s;
    s.Widget->SetCaption(caption);
    TTableMeasurer m;
    // "M" is 9 wide, so both captions need 27 and fit in the block. A row laid out by the letters'
    // own widths would differ between 2 and 12.
    m.Widths = {{"i", 2}, {"W", 12}, {"M", 9}};
    std::vector<double> row;
    // All the figures of a row are joined into one flat list, so a single comparison covers every
    // corner of every fill.
    for (const auto& r : ShapesOf(s.Paint(m), "RoundRect")) row.insert(row.end(), r.Args.begin(), r.Args.end());
    rows.push_back(row);
  }
  EXPECT_EQ(rows[0], rows[1]);
}

TEST(FT8xxKeys, PressColoursAlignmentAndPlainText) {
  TOnScreen<TDgrEveKeys> s;
  TDgrEveKeys& k = *s.Widget;
  k.SetPressColor(0x0000FF);
  EXPECT_EQ(k.GetPressColor(), TColor(0x0000FF));
  // The one setter fills both ends of the press gradient.
  EXPECT_EQ(k.GetPressColorTo(), TColor(0x0000FF));
  k.SetTextAlign(_taCenter);
  // A row of keys does not take the text alignments: the value given is replaced, and the getter
  // and the field both show the replacement.
  EXPECT_EQ(k.GetTextAlign(), _taNoAlignmentObject);
  EXPECT_EQ(k.TextAlign, _taNoAlignmentObject);
  // Held down: every key in the press colour (flat: solid).
  k.SetFlat(true);
  // The widget draws itself as pressed while it is selected and the diagram is moving, so both
  // calls are needed.
  s.Diagram.Select(&k);
  s.Diagram.SetMoving(true);
  // A font that does not scale: each key's character written plainly,
  // centred on its own width (6) and the caption's height (10):
  // x = 20.6 i + 8.8 - 3, y = 7.5 - 5 = 2.5, taken to even pixels.
  struct : FixedWidthMeasurer {
    // Saying no here sends the drawing down the TextOut path instead of the outline text in a
    // rectangle.
    bool IsTrueTypeFont(const TDiagramFont&) override { return false; }
  } plain;
  const auto shapes = s.Paint(plain);
  const auto rects = ShapesOf(shapes, "RoundRect");
  // Flat keys have one fill each in place of four: no edges and no gradient.
  ASSERT_EQ(rects.size(), 5u);
  for (const auto& r : rects) EXPECT_EQ(r.Brush.Color, TColor(0x0000FF));
  const auto texts = ShapesOf(shapes, "TextOut");
  ASSERT_EQ(texts.size(), 5u);
  const int xs[] = {6, 26, 47, 68, 88};  // 5.8, 26.4, 47, 67.6, 88.2
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(texts[i].Args[0], xs[i]) << i;
    EXPECT_EQ(texts[i].Args[1], 2) << i;
  }
  EXPECT_EQ(k.GDIPlus, 1);  // smooth again afterwards
}

TEST(FT8xxKeys, ColoursReachTheGradientOnlyOnAnFT8xxBoard) {
  // Both kinds of board are tried because the setters look at the current project's board, which
  // the guard puts in place.
  for (const bool ft8xx : {true, false}) {
    TBoardGuard board(ft8xx);
    TDgrEveKeys k;
    k.SetColor(0x00FF00);
    k.SetColorTo(0x0000FF);
    // The plain colour is stored on either board; off the FT8xx the gradient keeps its white and
    // silver defaults.
    EXPECT_EQ(k.SelColor, TColor(0x00FF00));
    EXPECT_EQ(k.Gradient.StartColor, ft8xx ? TColor(0x00FF00) : clWhite) << ft8xx;
    EXPECT_EQ(k.Gradient.EndColor, ft8xx ? TColor(0x0000FF) : clSilver) << ft8xx;
  }
}

TEST(FT8xxKeys, TheTwinsPressColourIsItsShadowColour) {
  TDgrEveKeysOld old;
  EXPECT_EQ(old.GetPressColor(), TColor(0xFEC67A));
  // Sets a decoy: the getter and Assign must look at Shadow.Color, so this value may not turn up
  // after the conversion.
  old.PressColor = 0x123456;  // the row, not what the older format meant
  old.SetPressColor(0x00FF00);
  EXPECT_EQ(old.Shadow.Color, TColor(0x00FF00));
  EXPECT_EQ(old.PressColorTo, TColor(0x00FF00));
  old.Shadow.HOffset = 9;
  old.Caption = "AB";
  old.SoundPress = "Stop";
  TDgrEveKeys k;
  k.Assign(old);
  EXPECT_EQ(k.GetPressColor(), TColor(0x00FF00));
  EXPECT_EQ(k.GetMaxLength(), 9);
  EXPECT_EQ(k.GetCaption(), "AB");
  // Stop has the same name in both formats and passes through unchanged.
  EXPECT_EQ(k.SoundPress, "Stop");
  // The twin's Shadow.VOffset was left at its default, which counts as visible; a 0 there would
  // hide the converted keys.
  EXPECT_TRUE(k.GetVisible());
}

// ---- the toggle ----------------------------------------------------------------------------

TEST(FT8xxToggle, ANewToggleIsOffWithItsKnobAtTheLeft) {
  TOnScreen<TDgrEveToggle> s;
  TDgrEveToggle& t = *s.Widget;
  t.Left = 10, t.Top = 20;
  EXPECT_FALSE(t.GetState());
  TTableMeasurer m;  // an outline font: the height is taken 20 / 16 times
  // "Off" is the wider caption and so gives w = 20, whichever state is shown.
  m.Widths = {{"Off", 20}, {"On", 14}};
  m.Height = 8;
  const auto shapes = s.Paint(m);
  // h = 10, w = 20: MinWidth round(40) = 40, Height 10; the width 50 stays.
  EXPECT_EQ(t.Height, 10);
  EXPECT_EQ(t.MinWidth, 40);
  EXPECT_EQ(t.Width, 50);
  const auto rects = ShapesOf(shapes, "RoundRect");
  ASSERT_EQ(rects.size(), 3u);
  // The track fills the whole block, from (10, 20) to (10 + 50, 20 + 10), and the corner figures
  // equal the height, which makes its ends round.
  EXPECT_EQ(rects[2].Args, (std::vector<double>{10, 20, 60, 30, 10, 10}));
  EXPECT_EQ(rects[2].Brush.Color, TColor(0xD17802));
  const auto ellipses = ShapesOf(shapes, "Ellipse");
  // Three circles, as with the track: two for the raised edges and the knob itself last.
  ASSERT_EQ(ellipses.size(), 3u);
  EXPECT_EQ(ellipses[2].Args, (std::vector<double>{11, 21, 19, 29}));  // the knob at the left
  EXPECT_EQ(ellipses[2].Brush.Color, clWhite);
  const auto texts = ShapesOf(shapes, "TextInRect");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].Text, "Off");
  // The text starts after the knob's square, 10 + 10 + 0.5 = 20.5, and stops half a pixel short of
  // the right end.
  EXPECT_EQ(Corners(texts[0]), (std::vector<double>{20.5, 20.5, 59.5, 29.5}));  // the free part at the right
  // On: the knob at the right, "On" in the left part.
  t.SetState(true);
  const auto on = s.Paint(m);
  // The knob's square is the last 10 of the block, from 50 to 60, here taken in by 0.5 where the
  // left position uses 1.
  EXPECT_EQ(ShapesOf(on, "Ellipse")[2].Args, (std::vector<double>{50.5, 20.5, 59.5, 29.5}));
  EXPECT_EQ(ShapesOf(on, "TextInRect")[0].Text, "On");
  EXPECT_EQ(Corners(ShapesOf(on, "TextInRect")[0]), (std::vector<double>{10.5, 20, 50, 30}));
}

TEST(FT8xxToggle, TheLongerCaptionRulesTheLeastWidth) {
  TOnScreen<TDgrEveToggle> s;
  TDgrEveToggle& t = *s.Widget;
  t.SetStateOnCaption("Enabled");
  t.SetStateOffCaption("No");
  // The longer of the two captions counts: "Enabled" has 7 characters.
  EXPECT_EQ(t.GetMaxLength(), 7);
  TTableMeasurer m;
  m.Widths = {{"Enabled", 49}, {"No", 13}};
  m.Height = 8;  // h = 10
  // Both states must give the same figures, or the toggle would change its size when switched.
  for (const bool state : {false, true}) {
    t.SetState(state);
    s.Paint(m);
    EXPECT_EQ(t.MinWidth, 69) << state;  // round(2 x 10 + 49)
    EXPECT_EQ(t.Width, 69) << state;
  }
  // Narrowed through the bounds until the next layout; never narrowed by
  // a layout.
  static_cast<IOvBoundsProperty&>(t).SetWidth(30);
  // The setter lets the width go below MinWidth; the next layout brings it back to 69.
  EXPECT_EQ(t.Width, 30);
  s.Paint(m);
  EXPECT_EQ(t.Width, 69);
  t.Width = 90;
  s.Paint(m);
  EXPECT_EQ(t.Width, 90);
}

TEST(FT8xxToggle, HeldDownTheRaisedTrackShowsThePressColour) {
  const struct {
    bool flat, pressColorEnabled;
    TColor track;
  } cases[] = {{false, false, 0xFEC67A}, {false, true, 0xFEC67A}, {true, true, 0xD17802}};
  for (const auto& c : cases) {
    TOnScreen<TDgrEveToggle> s;
    TDgrEveToggle& t = *s.Widget;
    t.Flat = c.flat;
    t.SetPressColorEnabled(c.pressColorEnabled);
    s.Diagram.Select(&t);
    s.Diagram.SetMoving(true);
    TTableMeasurer m;
    const auto rects = ShapesOf(s.Paint(m), "RoundRect");
    // A flat track is a single fill, and a raised one has two edge fills beneath it, so back() is
    // the track in both cases.
    ASSERT_EQ(rects.size(), c.flat ? 1u : 3u);
    EXPECT_EQ(rects.back().Brush.Color, c.track) << c.flat << c.pressColorEnabled;
    // Flat: the knob has no edges.
    EXPECT_EQ(ShapesOf(s.Paint(m), "Ellipse").size(), c.flat ? 1u : 3u);
  }
}

TEST(FT8xxToggle, AFontThatDoesNotScaleIsWrittenPlainly) {
  TOnScreen<TDgrEveToggle> s;
  TDgrEveToggle& t = *s.Widget;
  // The size is set by hand so that the figures below do not depend on the defaults.
  t.Height = 10, t.Width = 50;
  struct : FixedWidthMeasurer {
    bool IsTrueTypeFont(const TDiagramFont&) override { return false; }
  } plain;  // 6 per character, lines 10 high: h = 10 (not scaled), w = 18
  const auto texts = ShapesOf(s.Paint(plain), "TextOut");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].Text, "Off");
  // x = (50 - 10) / 2 - 9 + 10 + 0.5 = 21.5 -> 22 (halves to even), y = 0.
  EXPECT_EQ(texts[0].Args[0], 22);
  EXPECT_EQ(texts[0].Args[1], 0);
  EXPECT_EQ(t.GDIPlus, 1);
}

TEST(FT8xxToggle, TheTwinConverts) {
  TDgrEveToggleOld old;
  old.Shadow.VOffset = 0;
  old.Shadow.Color = 0x00FF00;
  // A decoy again: the press colour has to come from Shadow.Color.
  old.PressColor = 0x123456;
  old.State = true;
  old.SoundClick = "Start";
  TDgrEveToggle t;
  t.Assign(old);
  EXPECT_FALSE(t.GetVisible());
  EXPECT_EQ(t.GetPressColor(), TColor(0x00FF00));
  EXPECT_TRUE(t.GetState());
  EXPECT_EQ(t.SoundClick, "Play");
  // Compared as hex text, so a failure prints the sets in a readable form.
  EXPECT_EQ(PropertySetHex(t.GetPropertySet()), PropertySetHex(EveTogglePropertySet()));
}

// ---- the progress bar --------------------------------------------------------------------

TEST(FT8xxProgressBar, FillsByTheValueWithoutClamping) {
  // At 100 wide and a range of 100 one unit is one pixel. The value 98 ends at 97.5 and 150 at
  // 149.5, well past the bar's own end, which shows that nothing is clamped. Small fills become a
  // round dot one pixel inside the height: 5 of 100 on a bar of 200 is 10 wide, less than the
  // height of 20. A range of 0 leaves the track alone.
  const struct {
    const char* what;
    double width, height, value;
    uint16_t range;
    bool flat;
    const char* fill;  // "Ellipse", "RoundRect" or "" (none)
    std::vector<double> box;
  } cases[] = {
      {"empty", 100, 8, 0, 100, false, "Ellipse", {1, 1, 7, 7}},
      {"half", 100, 8, 50, 100, false, "RoundRect", {1, 0.5, 53.5, 7.5, 8, 8}},
      {"nearly full", 100, 8, 98, 100, false, "RoundRect", {1, 0.5, 97.5, 7.5, 8, 8}},
      {"beyond", 100, 8, 150, 100, false, "RoundRect", {1, 0.5, 149.5, 7.5, 8, 8}},
      {"dot on a big bar", 200, 20, 5, 100, false, "Ellipse", {1, 1, 19, 19}},
      {"flat", 100, 8, 50, 100, true, "RoundRect", {1, 0.5, 53.5, 7.5, 8, 8}},
      {"no range", 100, 8, 50, 0, false, "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TOnScreen<TDgrEveProgressBar> s;
    TDgrEveProgressBar& b = *s.Widget;
    b.Width = c.width, b.Height = c.height;
    b.SetValue(c.value);
    b.SetRange(c.range);
    b.SetFlat(c.flat);
    FixedWidthMeasurer m;
    const auto shapes = s.Paint(m);
    // A raised bar has a black and a white edge below the track, a flat one has the track alone;
    // the fill, if there is one, always comes last.
    const size_t track = c.flat ? 1 : 3;
    // An exact count, so a stray extra shape fails too. An empty fill string stands for no fill.
    ASSERT_EQ(shapes.size(), track + (*c.fill != 0 ? 1 : 0));
    EXPECT_EQ(shapes[track - 1].Args, (std::vector<double>{0, 0, c.width, c.height, c.height, c.height}));
    EXPECT_EQ(shapes[track - 1].Brush.Color, TColor(0xD17802));
    if (!c.flat) {
      // The black edge starts half a pixel up and to the left, and the track drawn over it leaves
      // just that rim in sight.
      EXPECT_EQ(shapes[0].Args, (std::vector<double>{-0.5, -0.5, c.width, c.height, c.height, c.height}));
      EXPECT_EQ(shapes[0].Brush.Color, clBlack);
      EXPECT_EQ(shapes[1].Brush.Color, clWhite);
    }
    for (const auto& sh : shapes) EXPECT_EQ(sh.Pen.Transparency, 100);  // nothing outlined
    // Without a fill, back() would be the track, so the checks below do not apply.
    if (*c.fill == 0) continue;
    EXPECT_EQ(shapes.back().Op, c.fill);
    EXPECT_EQ(shapes.back().Args, c.box);
    EXPECT_EQ(shapes.back().Brush.Color, TColor(0x472901));
  }
}

TEST(FT8xxProgressBar, MinWidthFollowsTheHeightAndTheTwinConverts) {
  // The least width is the height rounded with halves to even: 7.5 gives 8 and 6.5 gives 6.
  for (const auto& [height, least] : std::vector<std::pair<double, int>>{{8, 8}, {7.5, 8}, {6.5, 6}, {20, 20}}) {
    TDgrEveProgressBar b;
    b.Height = height;
    FixedWidthMeasurer m;
    b.layout(m);
    EXPECT_EQ(b.MinWidth, least) << height;
  }
  TDgrEveProgressBarOld old;
  old.Shadow.VOffset = 0;
  old.Shadow.Color = 0x00FF00;
  old.Value = 30, old.Range = 60, old.Flat = true, old.BackColor = 0x112233;
  TDgrEveProgressBar b;
  b.Assign(old);
  EXPECT_FALSE(b.GetVisible());
  EXPECT_EQ(b.GetPressColor(), TColor(0x00FF00));
  EXPECT_EQ(b.GetValue(), 30);
  EXPECT_EQ(b.GetRange(), 60);
  EXPECT_TRUE(b.GetFlat());
  EXPECT_EQ(b.GetBackColor(), TColor(0x112233));
  TDgrEveProgressBar other;
  // Assign converts from the older twin; a bar of the same class is refused.
  EXPECT_THROW(b.Assign(other), EConvertError);
}

// ---- the spinner --------------------------------------------------------------------------

struct TSpinnerCase {
  const char* what;
  int displayHeight;
  TSpinnerScale scale;
  TSpinnerStyle style;
  double width, height;
};

TEST(FT8xxSpinner, SizeFollowsTheBoardsDisplayHeight) {
  // The sizes are shares of the display height. A dot circle is a quarter of it, 272 / 4 = 68. The
  // row of line dots is 68 + 4 x 74.8 = 367.2, and the orbiting pair is 37.4 + 44.8 = 82.2.
  const TSpinnerCase cases[] = {
      {"circle dots", 272, _scNone, _ssCircleDots, 68, 68},
      {"line dots", 272, _scFull_Screen, _ssLineDots, 367.2, 68},     // h 68, d 74.8
      {"orbiting dots", 256, _scHalf_Screen, _ssOrbitingDots, 82.2, 37.4},  // b 128: e 37.4, f 44.8
      {"rotating clock", 272, _scNone, _ssRotatingClock, 68, 68},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TBoardGuard board(true);
    // The height is changed on the guard's own board before the layout, which copies it to
    // DispHeight and works out the size from there.
    board.Project.Board()->Height = c.displayHeight;
    TDgrEveSpinner sp;
    sp.SetScale(c.scale);
    sp.SetStyle(c.style);
    FixedWidthMeasurer m;
    sp.layout(m);
    EXPECT_EQ(sp.DispHeight, c.displayHeight);
    // Compared with a tolerance, since shares such as 74.8 have no exact binary form.
    EXPECT_NEAR(sp.Width, c.width, 1e-9);
    EXPECT_NEAR(sp.Height, c.height, 1e-9);
  }
}

TEST(FT8xxSpinner, DrawsItsFrame) {
  TBoardGuard board(true);
  board.Project.Board()->Height = 272;
  {  // circle dots: radius 8.5 on a ring of 25.5, dot 0 at (34, 8.5)
    TOnScreen<TDgrEveSpinner> s;
    FixedWidthMeasurer m;
    const auto dots = ShapesOf(s.Paint(m), "Ellipse");
    // The eight dots run clockwise from the top at 45 degrees each, so dot 2 is a quarter turn on
    // and dot 6 three quarters.
    ASSERT_EQ(dots.size(), 8u);
    EXPECT_NEAR(dots[0].Args[0], 34 - 8.5, 1e-9);
    EXPECT_NEAR(dots[0].Args[1], 0, 1e-9);
    EXPECT_NEAR(dots[0].Args[2], 34 + 8.5, 1e-9);
    EXPECT_NEAR(dots[0].Args[3], 17, 1e-9);
    EXPECT_NEAR(dots[2].Args[0], 34 + 25.5 - 8.5, 1e-9);  // dot 2 at the right
    EXPECT_NEAR(dots[6].Args[0], 34 - 25.5 - 8.5, 1e-9);  // dot 6 at the left
    EXPECT_EQ(dots[0].Brush.Color, TColor(0xD17802));
  }
  {  // the clock's hand
    TOnScreen<TDgrEveSpinner> s;
    s.Widget->SetStyle(_ssRotatingClock);
    FixedWidthMeasurer m;
    const auto lines = ShapesOf(s.Paint(m), "Line");
    ASSERT_EQ(lines.size(), 1u);
    // The hand starts at the centre of the 68 by 68 block and points straight down, 30 long.
    EXPECT_EQ(lines[0].Args, (std::vector<double>{34, 34, 34, 64}));
    EXPECT_EQ(lines[0].Pen.Width, 2.390625);
    EXPECT_EQ(lines[0].Pen.Transparency, 0);
  }
  // Faint and strong dots by Transparency.
  const struct {
    TSpinnerStyle style;
    int transparency, faint, strong;
    size_t strongDot;
  } cases[] = {{_ssCircleDots, 50, 100, 0, 6}, {_ssCircleDots, 20, 90, 0, 6}, {_ssLineDots, 20, 90, 20, 0}};
  for (const auto& c : cases) {
    TOnScreen<TDgrEveSpinner> s;
    s.Widget->SetStyle(c.style);
    s.Widget->Transparency = c.transparency;
    FixedWidthMeasurer m;
    const auto dots = ShapesOf(s.Paint(m), "Ellipse");
    // Every dot is checked, so exactly one of them may be strong.
    for (size_t i = 0; i < dots.size(); ++i)
      EXPECT_EQ(dots[i].Brush.Transparency, i == c.strongDot ? c.strong : c.faint) << i;
  }
}

TEST(FT8xxSpinner, KeepsItsDisplayHeightWithoutAProjectAndConvertsItsTwin) {
  test::EnsureRegistered();
  TDgrEveSpinner sp;
  // There is no board guard in this test, so layout has no display to ask and must work with the
  // stored height: 480 / 4 = 120.
  sp.DispHeight = 480;
  FixedWidthMeasurer m;
  sp.layout(m);
  EXPECT_EQ(sp.DispHeight, 480);
  EXPECT_EQ(sp.Width, 120);
  EXPECT_EQ(sp.Tag, 0);
  EXPECT_EQ(sp.GetColorTo(), TColor(0x1FFFFFFF));
  EXPECT_EQ(sp.GetPressColor(), TColor(0));
  EXPECT_FALSE(sp.GetPressColorEnabled());
  // An older screen names the style with underscores.
  auto read = ObjectTextToComponent(
      "object S: TDgrEveSpinnerOld\n  Style = _ssRotating_Clock\n  Scale = _scHalf_Screen\n  Enabled = True\nend\n",
      ClassRegistry());
  // The component read stays owned by the variable above; this is a typed view of it, null if the
  // text produced another class.
  auto* old = dynamic_cast<TDgrEveSpinnerOld*>(read.get());
  ASSERT_NE(old, nullptr);
  TDgrEveSpinner converted;
  converted.Assign(*old);
  EXPECT_EQ(converted.GetStyle(), _ssRotatingClock);
  EXPECT_EQ(converted.GetScale(), _scHalf_Screen);
  EXPECT_TRUE(converted.GetEnabled());
  // Written out again, the style carries its current name without the inner underscore, so the
  // older spelling is accepted on reading and not passed on.
  EXPECT_NE(ComponentToObjectText(converted, "\n").find("  Style = _ssRotatingClock\n"), std::string::npos);
}

// ---- the screen saver --------------------------------------------------------------------

class FT8xxScreenSaver : public ::testing::Test {
 protected:
  // Puts in a reader that knows one resource, NO_IMAGE, which is the default picture of a new
  // saver. Any other name is answered with false, as not found.
  void SetUp() override {
    test::EnsureRegistered();
    SetProgramResourceReader([](const std::string& name, std::string& bytes) {
      bytes = "BM";  // not decoded here
      return name == "NO_IMAGE";
    });
  }
  // The reader is shared by the whole program, so it is taken out again and later tests do not run
  // with this one.
  void TearDown() override { SetProgramResourceReader(nullptr); }
};

TEST_F(FT8xxScreenSaver, DefaultsRatioAndTint) {
  TOnScreen<TDgrEveScreenSaver> s;
  TDgrEveScreenSaver& ss = *s.Widget;
  EXPECT_EQ(ss.Width, 89);
  EXPECT_EQ(ss.Height, 89);
  // Unlike the text, the saver also keeps its ratio, hence the third bit.
  EXPECT_EQ(ss.Restrictions, (int64_t(1) << crNoResize) | (int64_t(1) << crNoRotation) | (int64_t(1) << crKeepRatio));
  EXPECT_FALSE(ss.GetEnabled());
  EXPECT_EQ(ss.GetBlendColor(), clWhite);
  EXPECT_EQ(ss.Tag, 255);
  EXPECT_EQ(ss.GetPicturePath(), "NO_IMAGE.BMP");
  EXPECT_EQ(ss.GetPictureName(), "no image");
  // The class does not offer the rotation interface at all, and the query answers null.
  EXPECT_EQ(query<IOvRotationProperty>(&ss), nullptr);
  ss.SetPictureRatio(3);
  // The ratio is stored for the device; the block on the screen keeps its size.
  EXPECT_EQ(ss.GetPictureRatio(), 3);
  EXPECT_EQ(ss.Width, 89);
  EXPECT_EQ(ss.Height, 89);
  ss.Left = 5, ss.Top = 6;
  FixedWidthMeasurer m;
  // White: no tint.
  EXPECT_TRUE(ShapesOf(s.Paint(m), "Rectangle").empty());
  const auto brushes = s.Drawer.CallsOf("SetBrush");
  ASSERT_FALSE(brushes.empty());
  EXPECT_EQ(brushes.back().Args[4], 100);  // a clear brush, nothing more
  // Blue at Transparency 40: the block tinted at 40 * 50 / 100 + 50 = 70.
  ss.SetBlendColor(0xFF0000);
  ss.Transparency = 40;
  const auto tint = ShapesOf(s.Paint(m), "Rectangle");
  ASSERT_EQ(tint.size(), 1u);
  // The tint covers the block exactly: 5 + 89 = 94 and 6 + 89 = 95.
  EXPECT_EQ(tint[0].Args, (std::vector<double>{5, 6, 94, 95}));
  EXPECT_EQ(tint[0].Brush.Color, TColor(0xFF0000));
  EXPECT_EQ(tint[0].Brush.Transparency, 70);
}

TEST_F(FT8xxScreenSaver, TheTwinsShadowTransparencyIsTheRatio) {
  TDgrEveScreenSaverOld old;
  // A new twin already answers 1 here.
  EXPECT_EQ(old.GetPictureRatio(), 1);
  EXPECT_EQ(old.Tag, 0);
  EXPECT_EQ(old.GetPicturePath(), "");
  // After Assign this figure has to come out as the picture ratio, not as any transparency.
  old.Shadow.Transparency = 2;
  old.FEnabled = true;
  old.FBlendColor = 0x00FF00;
  TDgrEveScreenSaver ss;
  ss.Assign(old);
  EXPECT_EQ(ss.GetPictureRatio(), 2);
  EXPECT_TRUE(ss.GetEnabled());
  EXPECT_EQ(ss.GetBlendColor(), TColor(0x00FF00));
}

// ---- shared -----------------------------------------------------------------------------------

TEST_F(FT8xxScreenSaver, InspectorRowsAreThoseTheWidgetsList) {
  // The ids by the inspector's numbering: name 0, left 1, top 2, width 4,
  // height 5, caption 7, autosize 8, state 9, off and on captions 10 and
  // 11, value 12, number value 13, signed 14, length 15, FT8xx text align
  // 17, max length 21, font type ... style 23-29, visible 32, active 33,
  // opacity 34, blend colour 40, colour 44, colour to 45, press colour 50,
  // back colour 52, OnUp ... OnPress 54-57, picture path 62, static 65,
  // spinner style and scale 76 and 77, range 83, flat 89, tag 91, enabled
  // 92, the sounds 98-113.
  const std::vector<int> font = {23, 24, 25, 26, 27, 28, 29};
  // Takes the ids in groups, so the shared font rows can be put between a widget's own, and sorts
  // them to match the order of Ids. Repeated ids are not removed and would make the comparison
  // fail.
  auto join = [](std::initializer_list<std::vector<int>> parts) {
    std::vector<int> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    std::sort(all.begin(), all.end());
    return all;
  };
  TDgrEveText text;
  TDgrEveNumber number;
  TDgrEveKeys keys;
  TDgrEveToggle toggle;
  TDgrEveProgressBar bar;
  TDgrEveSpinner spinner;
  TDgrEveScreenSaver saver;
  // Text and number have no width and height rows (4 and 5), as they take their size from what
  // they show.
  EXPECT_EQ(Ids(text.GetPropertySet()),
            WithSounds(join({{0, 1, 2, 7, 17, 21}, font, {32, 33, 34, 54, 55, 56, 57, 65, 91}})));
  EXPECT_EQ(Ids(number.GetPropertySet()),
            WithSounds(join({{0, 1, 2, 13, 14, 15, 17}, font, {32, 33, 34, 54, 55, 56, 57, 65, 91}})));
  EXPECT_EQ(Ids(keys.GetPropertySet()),
            WithSounds(join({{0, 1, 2, 4, 5, 7, 8, 21}, font, {32, 33, 34, 44, 45, 50, 54, 55, 56, 57, 65, 89}})));
  EXPECT_EQ(Ids(toggle.GetPropertySet()),
            WithSounds(join({{0, 1, 2, 4, 9, 10, 11}, font, {32, 33, 34, 44, 50, 52, 54, 55, 56, 57, 89, 91}})));
  // The bar, the spinner and the saver have neither event rows nor sounds, so their lists stand
  // without WithSounds.
  EXPECT_EQ(Ids(bar.GetPropertySet()), (std::vector<int>{0, 1, 2, 4, 5, 12, 32, 34, 44, 52, 83, 89, 91}));
  EXPECT_EQ(Ids(spinner.GetPropertySet()), (std::vector<int>{0, 1, 2, 44, 76, 77, 92}));
  EXPECT_EQ(Ids(saver.GetPropertySet()), (std::vector<int>{0, 34, 40, 62, 91, 92}));
  // The toggle's as the 15 bytes its rows give.
  EXPECT_EQ(PropertySetToBytes(toggle.GetPropertySet()),
            (TPropertySetBytes{0x17, 0x0E, 0x80, 0x3F, 0x07, 0x10, 0xD4, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xFC, 0xFF, 0x03}));
}

// The declared rows, in the order the widgets publish them (after Name).
std::vector<std::string> Declared(const TClassInfo& info) {
  std::vector<std::string> names;
  for (const TPropInfo* p : AllProperties(info)) names.push_back(p->Name);
  return names;
}

// Splits at spaces and ignores empty words, so pieces with spaces at both ends can be joined
// freely. The space added to the text closes the last word, which would otherwise be lost.
std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> out;
  std::string word;
  for (const char ch : text + " ") {
    if (ch != ' ') {
      word += ch;
    } else if (!word.empty()) {
      out.push_back(word);
      word.clear();
    }
  }
  return out;
}

TEST(FT8xxRows, EachClassPublishesItsRowsInTheirStoredOrder) {
  // The spaces at both ends keep the names apart from whatever is joined before and after them.
  const std::string events = " OnUp OnDown OnClick OnPress ";
  const std::string sounds =
      " ToneUp ToneDown TonePress ToneClick PitchUp PitchDown PitchClick PitchPress VolumeUp VolumeDown VolumeClick"
      " VolumePress SoundUp SoundDown SoundClick SoundPress ";
  const std::string textHead =
      "Tag Left Top Width Height Strings Alignment VertAlign ClipText WordWrap TextCells Restrictions Font DiagramFont"
      " MinWidth MinHeight Layer LayerName Shadow ";
  const struct {
    // A reference to the class's static description, so the rows are read without making a widget.
    const TClassInfo& info;
    std::string rows;
  } cases[] = {
      {TDgrEveText::StaticClassInfo(), textHead + "Transparency Transparent Hint" + events +
                                           "Static_ StartChar EndChar TextAlign SystemFont" + sounds +
                                           "Active Visible MaxLength"},
      {TDgrEveNumber::StaticClassInfo(), textHead + "Transparent Transparency" + events +
                                             "Static_ StartChar EndChar TextAlign SystemFont" + sounds +
                                             "Value Length Signed Visible Active MaxLength"},
      {TDgrEveKeys::StaticClassInfo(),
       "Tag Left Top width Height Font SelBrush Color SelColor Pen Restrictions MinWidth MinHeight Transparent Shadow"
       " Cursor Layer LayerName Transparency ShowHint Hint Gradient TextCells" +
           events +
           "GradientBackup ColorTo PressColor PressColorTo PressColorEnabled Static_ StartChar EndChar TextAlign"
           " SystemFont" +
           sounds + "Caption Flat AutoSize Visible MaxLength Active"},
      {TDgrEveToggle::StaticClassInfo(),
       "Tag Left Top Width Height Font SelBrush Color SelColor Pen Restrictions MinWidth MinHeight Transparent Shadow"
       " Cursor Visible Active Layer LayerName Transparency ShowHint TextCells Hint Flat GradientBackup SystemFont"
       " TextAlign StartChar EndChar BackColor State" +
           events + sounds + "StateOffCaption StateOnCaption ColorTo PressColor PressColorTo PressColorEnabled"},
      {TDgrEveProgressBar::StaticClassInfo(),
       "Tag Left Top Width Height Brush SelBrush Color SelColor Pen Restrictions MinWidth MinHeight Transparent Shadow"
       " Cursor Visible Layer LayerName Transparency ShowHint Hint GradientBackup Static_ Flat Value Range"
       " PressColorEnabled ColorTo PressColor PressColorTo BackColor"},
      {TDgrEveSpinner::StaticClassInfo(),
       "Tag Left Top Width Height Style Scale Enabled Brush SelBrush Color SelColor Pen Restrictions MinWidth MinHeight"
       " Cursor Visible Layer LayerName ShowHint Hint Transparency Transparent DispWidth DispHeight"},
      {TDgrEveScreenSaver::StaticClassInfo(),
       "Tag Left Top Width Height Brush SelBrush Color SelColor Pen Restrictions MinWidth MinHeight Cursor Layer"
       " LayerName ShowHint Hint Picture PictureName PictureRatio Enabled BlendColor PicturePath PictureWidth"
       " PictureHeight OriginalWidth OriginalHeight Transparent Transparency"},
      {TDgrEveSpinnerOld::StaticClassInfo(),
       "Tag Left Top Width Height Style Scale Enabled Brush SelBrush Color SelColor Pen Restrictions MinWidth MinHeight"
       " Cursor Visible Layer LayerName ShowHint Hint DispWidth DispHeight"},
      {TDgrEveToggleOld::StaticClassInfo(),
       "Tag Left Top Width Height SelBrush Color SelColor Pen Restrictions MinWidth MinHeight Transparent Shadow Cursor"
       " Visible Layer LayerName Transparency ShowHint TextCells Hint Flat GradientBackup SystemFont TextAlign"
       " StartChar EndChar BackColor State" +
           events + sounds + "StateOffCaption StateOnCaption ColorTo PressColor PressColorTo PressColorEnabled"},
      {TDgrEveNumberOld::StaticClassInfo(), textHead + "Transparency" + events +
                                                "Static_ StartChar EndChar TextAlign SystemFont" + sounds +
                                                "Value Length Signed"},
  };
  // Whole lists are compared, so a row in the wrong place fails just like a missing one. Case
  // counts as well: the keys publish "width" in lower case, unlike the other classes.
  for (const auto& c : cases) EXPECT_EQ(Declared(c.info), Split(c.rows)) << c.info.Name;
}

// Uses the saver's fixture so that the picture reader is in place when a saver is made along with
// the others.
TEST_F(FT8xxScreenSaver, EveryClassAnswersItsCapabilitiesAndReadsBackWhatItWrites) {
  TBoardGuard board(true);
  RegisterAllScreenBlocks();
  for (const char* name : {"TDgrEveText", "TDgrEveNumber", "TDgrEveKeys", "TDgrEveToggle", "TDgrEveProgressBar",
                           "TDgrEveSpinner", "TDgrEveScreenSaver"}) {
    SCOPED_TRACE(name);
    for (const std::string& cls : {std::string(name), std::string(name) + "Old"}) {
      // The name decides which registry makes the object: one ending in Old comes from the older
      // classes, the rest from the current ones.
      auto made = (cls.find("Old") == std::string::npos ? CurrentWidgetClasses() : LegacyWidgetClasses()).Create(cls);
      ASSERT_NE(made, nullptr) << cls;
      // The check returns a list of complaints, so a failure prints them; an empty list is a pass.
      EXPECT_EQ(CheckCapabilityMatrix(cls, *made), std::vector<std::string>()) << cls;
      // Written, read and written again: the same text.
      made->Name = "W1";
      // Widgets without events, such as the spinner, give null here and are written without a
      // handler.
      if (auto* widget = dynamic_cast<TWidgetEvents*>(made.get())) widget->SetOnUp("Handler");
      const std::string text = ComponentToObjectText(*made);
      auto read = ObjectTextToComponent(text, ClassRegistry());
      ASSERT_NE(read, nullptr) << cls;
      // Comparing the two texts covers every property that is written, with no need to list them
      // per class.
      EXPECT_EQ(ComponentToObjectText(*read), text) << cls;
    }
    // The import road turns the twin into the current class.
    TatDiagram scratch, screenOut;
    // The registry returns a general component, so its ownership is released, cast to a block and
    // handed to the diagram in one step.
    scratch.AddControl(std::unique_ptr<TCustomDiagramBlock>(
        dynamic_cast<TCustomDiagramBlock*>(LegacyWidgetClasses().Create(std::string(name) + "Old").release())));
    EXPECT_TRUE(ConvertLegacyBlocks(scratch, screenOut, 17).empty());
    ASSERT_EQ(screenOut.ControlCount(), 1u);
    // The exact name is compared, so a twin passed through unconverted would fail by its Old
    // ending.
    EXPECT_EQ(screenOut.Controls(0)->ClassName(), name);
  }
}

}  // namespace
}  // namespace test_ft_text_widgets
}  // namespace qb::widgets
