// The label, the line and the polygon: construction on both kinds of
// display controller, their own behaviour of the shared operations, the
// layout step that sizes the label, what they draw (recording drawer; the
// label's text also on a real Roboto font through the Qt drawer) and the
// conversion of their legacy twins from older screen texts.
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include "designer/diagram/drawer.h"
#include "designer/diagram/object_text.h"
#include "designer/widgets/dgr_box.h"
#include "designer/widgets/dgr_label.h"
#include "designer/widgets/dgr_line.h"
#include "designer/widgets/dgr_polygon.h"
#include "designer/widgets/legacy/dgr_label_old.h"
#include "designer/widgets/legacy/dgr_line_old.h"
#include "tests/designer_widgets/widget_test_util.h"

#ifdef QB_DESIGNER_QT
#include <QImage>

#include "designer/diagram/qt/render.h"
#endif

namespace qb::widgets {
namespace test_label_line_polygon {
namespace {

using test::TBoardGuard;
using ::testing::HasSubstr;

// Colours are 0x00BBGGRR, so red sits in the lowest byte; clRed in a screen text reads back as
// this same value.
constexpr TColor kRed = 0x0000FF;

// Every character CharWidth wide, lines LineHeight high; an outline font
// unless told otherwise.
class TFakeMeasurer : public FixedWidthMeasurer {
 public:
  // With 7 and 13 a caption of five characters on one line measures 35 by 13, which lets the tests
  // work out block sizes by hand.
  TFakeMeasurer(double w, double h, bool trueType = true) : FixedWidthMeasurer(w, h), TrueType(trueType) {}
  // The font passed in is ignored: one answer holds for each font, so a test picks the label's
  // drawing path by this flag alone.
  bool IsTrueTypeFont(const TDiagramFont&) override { return TrueType; }
  bool TrueType;
};

// Builds a W with its default constructor and hands it to the diagram, which owns it from then on;
// the reference is good only while the diagram lives. A board guard has to stand before the call,
// because the constructors take their defaults from the controller in force.
template <class W>
W& Place(TatDiagram& d) {
  return static_cast<W&>(d.AddControl(std::make_unique<W>()));
}

// Registration comes first because the reader finds classes by name in the registry. The caller
// owns the result, typed as the base class, so tests cast it down when they need the widget's own
// members.
std::unique_ptr<TComponent> Read(const std::string& text) {
  test::EnsureRegistered();
  return ObjectTextToComponent(text, ClassRegistry());
}

// ---- the label ---------------------------------------------------------------------

TEST(WidgetLabel, NewLabelOnBothControllers) {
  for (const bool ft8xx : {false, true}) {
    // The guard must be made before the label: the font, the character range and the system font
    // flag are chosen at construction from the board's controller.
    TBoardGuard board(ft8xx);
    TDgrLabel label;
    SCOPED_TRACE(ft8xx ? "FT8xx" : "other");
    EXPECT_EQ(label.GetCaption(), "Text");
    // The caption's font and the block's font are two objects. On FT8xx the caption reads size 10
    // while the block's font stays at 8.
    EXPECT_EQ(label.GetFontSize(), ft8xx ? 10 : 8);
    EXPECT_EQ(label.Font.Size, 8);  // the block's font keeps its size
    EXPECT_EQ(label.GetFontName(), ft8xx ? "Roboto" : TPackDefaults::FontName);
    EXPECT_EQ(label.Font.Name, ft8xx ? "Roboto" : TPackDefaults::FontName);
    EXPECT_EQ(label.GetFontStyle(), 0);
    EXPECT_EQ(label.GetStartChar(), ft8xx ? 0 : 32);
    EXPECT_EQ(label.GetEndChar(), 127);
    EXPECT_EQ(label.GetSystemFont(), ft8xx);
    EXPECT_EQ(label.GetTextAlign(), _taNoAlignmentObject);
    EXPECT_EQ(label.Tag, 255);
    EXPECT_EQ(label.PressColor(), 0xE2E2E2);
    EXPECT_FALSE(label.DiagramFont);
    EXPECT_FALSE(label.ClipText);
    EXPECT_FALSE(label.WordWrap);
    // Restrictions is a set held in bits: each cr value is a bit number, so it is shifted into
    // place, in 64 bits, before the two are joined.
    EXPECT_EQ(label.Restrictions, (int64_t(1) << crNoResize) | (int64_t(1) << crNoRotation));
    for (const TBlockHandle& h : label.Handles) EXPECT_FALSE(h.Visible);
    EXPECT_TRUE(label.GetVisible());
    EXPECT_TRUE(label.GetActive());
    EXPECT_FALSE(label.GetStatic());
    EXPECT_EQ(label.GetMaxLength(), 0);
    EXPECT_EQ(label.ObjType(), qb::designer::_otLabel);
    EXPECT_TRUE(CheckCapabilityMatrix("TDgrLabel", label).empty());
    // A capability the label lacks is answered with a null pointer, not an exception, so callers
    // have to test the result before using it.
    EXPECT_EQ(query<IOvBrushProperty>(&label), nullptr);
    // The object kind is worked out from the static flag on each request: the same label changes
    // from _otLabel to _otStaticLabel without being rebuilt.
    label.SetStatic(true);
    EXPECT_EQ(label.ObjType(), qb::designer::_otStaticLabel);
  }
}

// The label gets its size while the diagram paints, not when the caption is set. Code that reads
// Width or Height after a change of caption must paint first.
TEST(WidgetLabel, OneLayoutSizesTheLabelToItsCaption) {
  TBoardGuard board(false);
  TatDiagram d;
  auto& label = Place<TDgrLabel>(d);
  label.Left = 20, label.Top = 30;
  label.SetCaption("Hello");
  EXPECT_EQ(label.Width, 0);  // never laid out: the given size
  TFakeMeasurer measurer(7, 13);
  TRecordingDrawer drawer;
  d.Paint(drawer, measurer);
  // Five characters of 7 give 35, and one line gives 13.
  EXPECT_EQ(label.Width, 35);
  EXPECT_EQ(label.Height, 13);
  // The text is drawn centred in exactly that rectangle, unclipped.
  const auto texts = drawer.CallsOf("TextInRect");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].Text, "Hello");
  // The first four arguments are left, top, right and bottom, not a width and height: 20 + 35 = 55
  // and 30 + 13 = 43. The arguments after them are left unchecked.
  EXPECT_EQ(std::vector<double>(texts[0].Args.begin(), texts[0].Args.begin() + 4), (std::vector<double>{20, 30, 55, 43}));
  EXPECT_TRUE(drawer.CallsOf("Path").empty());  // no frame, no background

  // The height follows the text: the bounds capability cannot set it.
  IOvBoundsProperty* bounds = query<IOvBoundsProperty>(&label);
  ASSERT_NE(bounds, nullptr);
  // SetHeight(100) is dropped, so Height stays at 13, while SetWidth(90) does reach the block and
  // lasts until the next paint measures the caption again.
  bounds->SetHeight(100);
  bounds->SetWidth(90);  // the width goes to the block, until the next layout
  EXPECT_EQ(label.Height, 13);
  EXPECT_EQ(label.Width, 90);
  d.Paint(drawer, measurer);
  EXPECT_EQ(label.Width, 35);

  // A vertical caption is as high as its lines.
  label.SetVerticalText(true);
  d.Paint(drawer, measurer);
  // The caption itself is rewritten, not just its drawing: CR LF stands between the letters, four
  // breaks for five letters, with none after the last.
  EXPECT_EQ(label.GetCaption(), "H\r\ne\r\nl\r\nl\r\no");
}

// The two alignments are fixed and their setters change nothing, while the vertical switch
// rewrites the stored caption both when it is set and when a new caption arrives.
TEST(WidgetLabel, TextAlignStaysCentredObjectAndVerticalTextRebuildsTheCaption) {
  TBoardGuard board(false);
  TDgrLabel label;
  IOvTextProperty* text = query<IOvTextProperty>(&label);
  IOvVerticalTextProperty* vertical = query<IOvVerticalTextProperty>(&label);
  ASSERT_NE(text, nullptr);
  ASSERT_NE(vertical, nullptr);
  text->SetTextAlign(_taLeft);
  EXPECT_EQ(text->GetTextAlign(), _taNoAlignmentObject);
  EXPECT_EQ(label.TextAlign(), _taNoAlignmentObject);
  // Read by its property name, the alignment comes as the enum's number; 3 is
  // _taNoAlignmentObject, so the value given by SetTextAlign did not slip in there either.
  EXPECT_EQ(GetPropValue(label, "TextAlign").Int, 3);

  text->SetCaption("AB");
  vertical->SetVerticalText(true);
  EXPECT_EQ(text->GetCaption(), "A\r\nB");
  text->SetCaption("XYZ");  // a new caption is made vertical as well
  EXPECT_EQ(text->GetCaption(), "X\r\nY\r\nZ");
  // Switching back takes the CR LF pairs out again, so X, Y and Z on three lines become XYZ on
  // one.
  vertical->SetVerticalText(false);
  EXPECT_EQ(text->GetCaption(), "XYZ");
  text->SetCaption("one\r\ntwo");  // a horizontal label loses line breaks
  EXPECT_EQ(text->GetCaption(), "onetwo");

  // The vertical alignment behaves like the horizontal one: bottom is accepted without an error
  // and middle is still read back.
  vertical->SetTextAlignVertical(_tavBottom);
  EXPECT_EQ(vertical->GetTextAlignVertical(), _tavMiddle);
}

// Name, size and colour go to the font of cell 0 alone; the style goes both there and to the
// block's font. Code that reads label.Font for the caption's look would get only the style right.
TEST(WidgetLabel, FontOperationsActOnTheCaptionCellAndStyleReachesTheBlockFont) {
  TBoardGuard board(false);
  TatDiagram d;
  auto& label = Place<TDgrLabel>(d);
  int redraws = 0;
  label.OnRedraw = [&](TCustomDiagramBlock&) { ++redraws; };
  IOvTextProperty* text = query<IOvTextProperty>(&label);
  text->SetFontName("Roboto");
  text->SetFontSize(14);
  text->SetFontColor(kRed);
  // The style is a set held in bits, with fsBold as the bit number, hence the shift.
  text->SetFontStyle(int64_t(1) << fsBold);
  EXPECT_EQ(label.Cell(0)->Font.Name, "Roboto");
  EXPECT_EQ(label.Cell(0)->Font.Size, 14);
  EXPECT_EQ(label.Cell(0)->Font.Color, kRed);
  EXPECT_EQ(label.Font.Name, TPackDefaults::FontName);  // only the style is copied to the block's font
  EXPECT_EQ(label.Font.Size, 8);
  EXPECT_EQ(label.Font.Style, int64_t(1) << fsBold);
  // Four font setters have run and four redraws are counted in all.
  EXPECT_EQ(redraws, 4);
  // The stored values only: no redraw.
  text->SetCaption("x"), text->SetMaxLength(9), text->SetStartChar(48), text->SetSystemFont(true);
  label.SetVisible(false), label.SetActive(false);
  // The count stays at 4, so after these setters the caller has to ask for a paint itself if the
  // change is to be seen.
  EXPECT_EQ(redraws, 4);
}

// Two things choose the drawing call: the smooth switch GDIPlus and whether the measurer reports
// an outline font. Only when both hold does the label use TextInRect; otherwise it uses TextOut.
TEST(WidgetLabel, NonOutlineFontDrawsPlainlyAndSmoothDrawingComesBackOn) {
  TBoardGuard board(false);
  for (const bool trueType : {true, false}) {
    // Each font kind needs a fresh diagram and label, because a paint leaves the switch on and the
    // next case has to start with it off.
    TatDiagram d;
    auto& label = Place<TDgrLabel>(d);
    label.GDIPlus = 0;  // smooth drawing off before the first paint
    TFakeMeasurer measurer(7, 13, trueType);
    SCOPED_TRACE(trueType ? "outline font" : "other font");
    // The first paint draws as the switch stood (off); each paint ends
    // with the switch on, so an outline font draws smoothly from then on
    // and any other font is drawn plainly every time.
    for (const bool smooth : {false, trueType}) {
      // A new drawer for each paint keeps the counts to that paint alone. The outline font gives
      // TextOut and then TextInRect; the other font gives TextOut both times.
      TRecordingDrawer drawer;
      d.Paint(drawer, measurer);
      EXPECT_EQ(drawer.CallsOf("TextInRect").size(), smooth ? 1u : 0u);
      EXPECT_EQ(drawer.CallsOf("TextOut").size(), smooth ? 0u : 1u);
      // The switch reads 1 even after a plain drawing, so its value after a paint does not tell
      // how the text was drawn.
      EXPECT_EQ(label.GDIPlus, 1);
    }
  }
}

// The widget's visible flag is a stored value apart from the block's own visibility; painting does
// not consult it, so a label marked hidden can still be seen and edited in the diagram.
TEST(WidgetLabel, HiddenFlagLeavesTheLabelDrawn) {
  TBoardGuard board(false);
  TatDiagram d;
  auto& label = Place<TDgrLabel>(d);
  query<IOvVisibleProperty>(&label)->SetVisible(false);
  EXPECT_FALSE(label.GetVisible());
  TFakeMeasurer measurer(7, 13);
  TRecordingDrawer drawer;
  d.Paint(drawer, measurer);
  // This has to be an ASSERT, as the next line indexes the first call and would read past an empty
  // list.
  ASSERT_EQ(drawer.CallsOf("TextInRect").size(), 1u);
  EXPECT_EQ(drawer.CallsOf("TextInRect")[0].Text, "Text");
}

// An older label whose shadow holds: hidden (VOffset 0), maximum length 12,
// press colour lime; its first cell's RotateFont is off (inactive).
const char* const kOlderLabel =
    "object L: TDgrLabelOld\n"
    "  Left = 11.000000000000000000\n"
    "  Top = 12.000000000000000000\n"
    "  Width = 40.000000000000000000\n"
    "  Height = 15.000000000000000000\n"
    "  TextCells = <\n"
    "    item\n"
    "      Text = 'Old'\n"
    "      Font.Name = 'Tahoma'\n"
    "      Font.Size = 9\n"
    "      RotateFont = False\n"
    "    end>\n"
    "  Shadow.HOffset = 12.000000000000000000\n"
    "  Shadow.VOffset = 0.000000000000000000\n"
    "  Shadow.Color = clLime\n"
    "  Hint = 'h'\n"
    "  OnClick = 'Label1Click'\n"
    "  PressColor = clRed\n"
    "  Static_ = True\n"
    "  StartChar = 48\n"
    "  EndChar = 57\n"
    "  VerticalText = False\n"
    "  SystemFont = True\n"
    "  SoundUp = 'Start'\n"
    "  SoundDown = 'Stop'\n"
    "  SoundClick = 'Pause'\n"
    "  SoundPress = ''\n"
    "end\n";

// The older label keeps several values in fields named for something else, and Assign has to read
// them from there: visible from Shadow.VOffset, maximum length from Shadow.HOffset, press colour
// from Shadow.Color, active from the first cell's RotateFont.
TEST(WidgetLabel, ConvertsTheLegacyLabelFromItsShadowAndCell) {
  TBoardGuard board(false);
  auto old = Read(kOlderLabel);
  TDgrLabel label;
  // Assign takes any component and tells the class at run time, which is why the result of Read
  // can be passed without a cast.
  label.Assign(*old);
  EXPECT_EQ(label.Name, "L");
  EXPECT_EQ(label.Left, 11);
  EXPECT_EQ(label.Width, 40);
  EXPECT_FALSE(label.GetVisible());
  EXPECT_EQ(label.GetMaxLength(), 12);
  EXPECT_EQ(label.PressColor(), 0x00FF00);  // the shadow's colour, not the PressColor row
  EXPECT_FALSE(label.GetActive());
  EXPECT_TRUE(label.GetStatic());
  EXPECT_EQ(label.GetCaption(), "Old");
  EXPECT_EQ(label.GetFontName(), "Tahoma");
  EXPECT_EQ(label.GetStartChar(), 48);
  EXPECT_EQ(label.GetEndChar(), 57);
  EXPECT_TRUE(label.GetSystemFont());  // Assign copies; the import clears it off FT8xx
  EXPECT_EQ(label.GetOnClick(), "Label1Click");
  EXPECT_EQ(label.Hint, "h");
  // Sound names are translated on the way: Start becomes Play, Stop stays as it is, and both Pause
  // and an empty name become None.
  EXPECT_EQ(label.GetSoundUp(), "Play");
  EXPECT_EQ(label.GetSoundDown(), "Stop");
  EXPECT_EQ(label.GetSoundClick(), "None");
  EXPECT_EQ(label.GetSoundPress(), "None");
  // Its inspector rows are the label's own, not the older ones.
  EXPECT_EQ(label.GetPropertySet(), TDgrLabel::PropertySetOther());

  // A visible older label (VOffset 1) without a text cell is visible and
  // active.
  TDgrLabelOld bare;
  // With no cell there is no RotateFont to read, so the conversion has to cope with an empty list
  // and then takes the label as active.
  bare.TextCells.Clear();
  TDgrLabel converted;
  converted.Assign(bare);
  EXPECT_TRUE(converted.GetVisible());
  EXPECT_TRUE(converted.GetActive());
}

// The classes a widget accepts in Assign are limited, and the refusal comes as EConvertError
// before the caption is touched.
TEST(WidgetLabel, AssignRefusesAnyOtherClass) {
  TBoardGuard board(false);
  TDgrLabel label;
  TDgrBox box;
  try {
    label.Assign(box);
    // FAIL returns from the test and throws nothing, so the handler below cannot swallow it.
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    // The message names the source first and the target second.
    EXPECT_STREQ(e.what(), "Cannot assign a TDgrBox to a TDgrLabel");
  }
  EXPECT_EQ(label.GetCaption(), "Text");
  TDgrLine line;
  EXPECT_THROW(line.Assign(label), EConvertError);
}

// The setters of the older label write to the same odd places that the conversion reads. Moving a
// value to a field of its own here would break the conversion and the reading of older screens
// alike.
TEST(WidgetLabel, LegacyLabelKeepsItsValuesInThePacksPlaces) {
  for (const bool ft8xx : {false, true}) {
    TBoardGuard board(ft8xx);
    TDgrLabelOld old;
    EXPECT_EQ(old.SystemFont, true);  // on every controller
    // The field and the capability differ on purpose: the field is true on both boards, while the
    // getter gives true only on FT8xx.
    EXPECT_EQ(query<IOvTextProperty>(&old)->GetSystemFont(), ft8xx);
    EXPECT_TRUE(old.GetVisible());
    EXPECT_EQ(old.Shadow.VOffset, 1);
    EXPECT_EQ(old.GetMaxLength(), 0);
    EXPECT_EQ(old.Shadow.Color, 0xE2E2E2);  // the press colour the conversion takes
    old.SetVisible(false);
    old.SetMaxLength(7);
    old.SetActive(false);
    // Hidden is stored as 0 and visible as 1, the value a new older label starts with.
    EXPECT_EQ(old.Shadow.VOffset, 0);
    EXPECT_EQ(old.Shadow.HOffset, 7);
    EXPECT_FALSE(old.Cell(0)->RotateFont);
    EXPECT_TRUE(CheckCapabilityMatrix("TDgrLabelOld", old).empty());
  }
}

#ifdef QB_DESIGNER_QT
// A label in Roboto 10 painted on white by the Qt drawer: after the layout
// its block holds every dark pixel of the caption, and the block is not
// empty.
TEST(WidgetLabel, RobotoCaptionPixelsLieInsideTheBlock) {
  TBoardGuard board(true);  // Roboto 10
  TatDiagram d;
  auto& label = Place<TDgrLabel>(d);
  label.Left = 30, label.Top = 20;
  label.SetCaption("Hello, Label");
  QImage image(200, 80, QImage::Format_RGB32);
  // Rendering does the layout as well, so Width and Height hold the caption's size only after this
  // call. It must also paint the whole image, since a new QImage of this kind starts with
  // undefined pixels.
  RenderDiagram(d, image);
  ASSERT_GT(label.Width, 30);
  ASSERT_GT(label.Height, 8);
  int inside = 0, outside = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      // qGray runs from 0 for black to 255 for white; paler pixels, such as the faint edges of
      // smoothed glyphs, are left out of both counts.
      if (qGray(image.pixel(x, y)) > 160) continue;
      // One pixel of slack is allowed on each side, so with Left at 30 a dark pixel at x 29 still
      // counts as inside.
      const bool in = x >= label.Left - 1 && x <= label.Left + label.Width + 1 && y >= label.Top - 1 &&
                      y <= label.Top + label.Height + 1;
      (in ? inside : outside)++;
    }
  // Without this lower bound a render that drew no text at all would pass, as it has no dark
  // pixels outside either.
  EXPECT_GT(inside, 50);
  EXPECT_EQ(outside, 0);
}
#endif

// ---- the line ----------------------------------------------------------------------

TEST(WidgetLine, NewLine) {
  for (const bool ft8xx : {false, true}) {
    TBoardGuard board(ft8xx);
    TDgrLine line;
    IOvLinePointsProperty* points = query<IOvLinePointsProperty>(&line);
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points->GetFirstLeft(), 100);
    EXPECT_EQ(points->GetFirstTop(), 100);
    EXPECT_EQ(points->GetSecondLeft(), 150);
    EXPECT_EQ(points->GetSecondTop(), 150);
    EXPECT_EQ(line.Pen.Color, clBlack);
    EXPECT_EQ(line.Pen.Width, 1);
    EXPECT_EQ(line.SelPen.Color, clBlack);
    EXPECT_EQ(line.Tag, 255);
    EXPECT_TRUE(line.GetVisible());
    EXPECT_FALSE(line.GetStatic());
    EXPECT_EQ(line.Restrictions, int64_t(1) << crNoConnect);
    EXPECT_EQ(query<IOvEventsProperty>(&line), nullptr);
    // The line has neither events nor bounds to offer; its place is set through its two end
    // points.
    EXPECT_EQ(query<IOvBoundsProperty>(&line), nullptr);
    EXPECT_TRUE(CheckCapabilityMatrix("TDgrLine", line).empty());
  }
}

// The line has two pens, Pen and SelPen, and a selected line is stroked with SelPen. The pen
// setters copy colour and width to it so that selecting does not change them, but the style goes
// to Pen alone.
TEST(WidgetLine, SelectedLineKeepsThePenColourAndStyleStaysOnPen) {
  TBoardGuard board(false);
  TatDiagram d;
  auto& line = Place<TDgrLine>(d);
  IOvPenProperty* pen = query<IOvPenProperty>(&line);
  pen->SetPenColor(kRed);
  pen->SetPenWidth(3);
  pen->SetPenStyle(psDash);
  EXPECT_EQ(line.SelPen.Color, kRed);
  EXPECT_EQ(line.SelPen.Width, 3);
  EXPECT_EQ(line.SelPen.Style, psSolid);
  EXPECT_EQ(line.Pen.Style, psDash);

  d.Select(&line);
  TFakeMeasurer measurer(7, 13);
  TRecordingDrawer drawer;
  d.Paint(drawer, measurer);
  // The pen in force at the line's stroke: red, width 3 (SelPen).
  int lines = 0;
  // Pen changes and strokes are separate recorded calls, so the latest SetPen is carried along to
  // know the pen in force at the stroke. Its first argument is the width and its second the
  // colour.
  TDrawCall lastPen;
  for (const TDrawCall& call : drawer.Calls()) {
    if (call.Op == "SetPen") lastPen = call;
    if (call.Op != "Line") continue;
    ++lines;
    EXPECT_EQ(call.Args, (std::vector<double>{100, 100, 150, 150}));
    EXPECT_EQ(lastPen.Args[0], 3);
    EXPECT_EQ(lastPen.Args[1], kRed);
  }
  // The checks inside the loop run only when a Line call turns up, so the count proves that they
  // ran, and just once.
  EXPECT_EQ(lines, 1);

  // A selection colour given to SelPen alone shows while selected: the
  // selected line is drawn with SelPen.
  line.SelPen.Color = 0x00FF00;
  drawer.Clear();
  d.Paint(drawer, measurer);
  TDrawCall pen2;
  for (const TDrawCall& call : drawer.Calls())
    if (call.Op == "SetPen") pen2 = call;
  EXPECT_EQ(pen2.Args[1], 0x00FF00);
  // GetPenColor gives SelPen the pen's colour back.
  EXPECT_EQ(pen->GetPenColor(), kRed);
  // The getter has a side effect: it copies Pen's colour over SelPen's. A separate selection
  // colour, green here, lasts only until the pen colour is next read, so the paint above had to
  // come before this read.
  EXPECT_EQ(line.SelPen.Color, kRed);
}

TEST(WidgetLine, EachPointSetterMovesOneCoordinate) {
  TBoardGuard board(false);
  TDgrLine line;
  int redraws = 0;
  line.OnRedraw = [&](TCustomDiagramBlock&) { ++redraws; };
  IOvLinePointsProperty* points = query<IOvLinePointsProperty>(&line);
  points->SetFirstLeft(10);
  EXPECT_EQ(std::vector<double>({line.SourceLeft, line.SourceTop, line.TargetLeft, line.TargetTop}),
            (std::vector<double>{10, 100, 150, 150}));
  points->SetSecondTop(20);
  EXPECT_EQ(std::vector<double>({line.SourceLeft, line.SourceTop, line.TargetLeft, line.TargetTop}),
            (std::vector<double>{10, 100, 150, 20}));
  // Left and Top follow the smaller coordinate of the two points: the smaller of 10 and 150 is 10,
  // and the smaller of 100 and 20 is 20, here taken from different ends.
  EXPECT_EQ(line.Left, 10);
  EXPECT_EQ(line.Top, 20);
  EXPECT_EQ(redraws, 2);
  query<IOvOpacityProperty>(&line)->SetOpacity(30);
  // Opacity is stored as its complement: 100 - 30 = 70.
  EXPECT_EQ(line.Transparency, 70);
  EXPECT_EQ(redraws, 3);
  // A line read with points that are no numbers draws nothing.
  line.SourceLeft = std::nan("");
  TRecordingDrawer drawer;
  TFakeMeasurer measurer(7, 13);
  TDrawContext c{drawer, measurer};
  // The block is painted directly, without a diagram. One coordinate that is not a number is
  // enough to leave out the whole stroke, quietly and without an exception.
  EXPECT_NO_THROW(line.PaintBlock(c));
  EXPECT_TRUE(drawer.CallsOf("Line").empty());
}

// Gives the text of an older line with cellRow placed inside its one text cell. The row must bring
// its own indentation and line end; an empty string leaves it out. The first literal is made a
// std::string so that the parts can be joined with +.
std::string OlderLine(const char* cellRow) {
  return std::string("object Line7: TDgrLineOld\n"
                     "  Tag = 4\n"
                     "  Pen.Color = clRed\n"
                     "  Pen.Width = 2\n"
                     "  TextCells = <\n"
                     "    item\n"
                     "      Text = 'x'\n") +
         cellRow +
         "    end>\n"
         "  Transparency = 25\n"
         "  Hint = 'h'\n"
         "  OnClick = 'ignored'\n"
         "  Static_ = True\n"
         "  SourceLeft = 5.000000000000000000\n"
         "  SourceTop = 6.000000000000000000\n"
         "  TargetLeft = 70.000000000000000000\n"
         "  TargetTop = 8.000000000000000000\n"
         "end\n";
}

TEST(WidgetLine, ConvertsTheLegacyLineWithItsVisibleFlagFromTheCell) {
  TBoardGuard board(false);
  const struct {
    const char* row;
    // The last case has no row at all and is expected hidden, so a missing DControlAngle reads the
    // same as False.
    bool visible;
  } cases[] = {{"      DControlAngle = False\n", false}, {"      DControlAngle = True\n", true}, {"", false}};
  for (const auto& c : cases) {
    auto old = Read(OlderLine(c.row));
    TDgrLine line;
    line.Assign(*old);
    SCOPED_TRACE(c.row);
    EXPECT_EQ(line.GetVisible(), c.visible);
    EXPECT_EQ(line.Name, "Line7");
    EXPECT_EQ(line.Tag, 4);
    EXPECT_EQ(line.Transparency, 25);
    EXPECT_EQ(line.Pen.Color, kRed);
    EXPECT_EQ(line.Pen.Width, 2);
    EXPECT_TRUE(line.GetStatic());
    EXPECT_EQ(line.Hint, "h");
    EXPECT_EQ(line.OnClick, "");  // the line takes no handler names over
    EXPECT_EQ(std::vector<double>({line.GetFirstLeft(), line.GetFirstTop(), line.GetSecondLeft(), line.GetSecondTop()}),
              (std::vector<double>{5, 6, 70, 8}));
    // The cell list is checked with an ASSERT because the next line reads cell 0.
    ASSERT_EQ(line.TextCells.Count(), 1u);
    EXPECT_EQ(line.Cell(0)->Text, "x");
  }
  // The older line writes its flag back where it read it.
  auto old = Read(OlderLine("      DControlAngle = True\n"));
  auto& legacy = dynamic_cast<TDgrLineOld&>(*old);
  // The flag goes to the cell's DControlAngle, so saving after this call turns the row that was
  // read as True into False.
  legacy.SetVisible(false);
  EXPECT_THAT(ComponentToObjectText(legacy, "\n"), HasSubstr("DControlAngle = False"));
  EXPECT_TRUE(CheckCapabilityMatrix("TDgrLineOld", legacy).empty());
  // Its pen operations never redraw.
  int redraws = 0;
  legacy.OnRedraw = [&](TCustomDiagramBlock&) { ++redraws; };
  // This differs from TDgrLine, where the pen and opacity setters keep the drawing up to date: its
  // SetOpacity alone adds a redraw.
  legacy.SetPenColor(clBlack), legacy.SetPenWidth(1), legacy.SetPenStyle(psDot), legacy.SetOpacity(10);
  EXPECT_EQ(redraws, 0);
}

// ---- saving and reading --------------------------------------------------------------

TEST(WidgetLabelAndLine, SavedAndReadBackUnchanged) {
  TBoardGuard board(true);
  TDgrLabel label;
  label.Name = "Label1";
  label.Left = 12, label.Top = 34;
  // The vertical switch is set before the caption, so "Go" is stored as G and o on two lines, and
  // saving has to carry the line break inside a string value.
  label.SetVerticalText(true);
  label.SetCaption("Go");
  label.SetVisible(false);
  label.SetStatic(true);
  label.SetOnClick("Label1Click");
  label.SetSoundClick("Play");
  label.SetMaxLength(20);
  TDgrLine line;
  line.Name = "Line1";
  line.SetFirstLeft(7);
  line.SetSecondTop(300);
  line.SetPenColor(kRed);
  line.SetVisible(false);
  // The list's type is spelled out because pointers to two different classes do not deduce to one
  // common type.
  for (TComponent* w : std::initializer_list<TComponent*>{&label, &line}) {
    const std::string text = ComponentToObjectText(*w, "\r\n");
    auto back = Read(text);
    // Comparing the two texts covers each saved row at once, but not a value the writer leaves
    // out; the checks after the loop look at the fields themselves. The reader is given CR LF here
    // and plain LF there.
    EXPECT_EQ(ComponentToObjectText(*back, "\r\n"), text) << w->Name;
  }
  auto back = Read(ComponentToObjectText(label, "\n"));
  auto& l = dynamic_cast<TDgrLabel&>(*back);
  EXPECT_EQ(l.GetCaption(), "G\r\no");
  EXPECT_TRUE(l.GetVerticalText());
  EXPECT_FALSE(l.GetVisible());
  EXPECT_EQ(l.GetMaxLength(), 20);
  EXPECT_EQ(l.GetSoundClick(), "Play");
  auto lineBack = Read(ComponentToObjectText(line, "\n"));
  auto& n = dynamic_cast<TDgrLine&>(*lineBack);
  // Only the first left (7) and the second top (300) were changed; 100 and 150 are the values of a
  // new line.
  EXPECT_EQ(std::vector<double>({n.GetFirstLeft(), n.GetFirstTop(), n.GetSecondLeft(), n.GetSecondTop()}),
            (std::vector<double>{7, 100, 150, 300}));
  EXPECT_EQ(n.SelPen.Color, kRed);
  EXPECT_FALSE(n.GetVisible());
  EXPECT_TRUE(n.Visible);  // the block itself stays shown
}

// ---- the polygon ---------------------------------------------------------------------

TEST(WidgetPolygon, NewPolygonOnBothControllers) {
  for (const bool ft8xx : {false, true}) {
    TBoardGuard board(ft8xx);
    TDgrPolygon p;
    SCOPED_TRACE(ft8xx ? "FT8xx" : "other");
    EXPECT_EQ(p.Width, 100);
    EXPECT_EQ(p.Height, 100);
    EXPECT_EQ(p.Color, clSilver);
    EXPECT_EQ(p.SelColor, clSilver);
    EXPECT_EQ(p.Gradient.Visible, !ft8xx);
    EXPECT_EQ(p.Gradient.StartColor, clWhite);
    EXPECT_EQ(p.Gradient.EndColor, clSilver);
    EXPECT_FALSE(p.GetVisible());
    EXPECT_TRUE(p.GetActive());
    // An empty property set means that the polygon offers the inspector no rows.
    EXPECT_TRUE(p.GetPropertySet().none());
    EXPECT_EQ(p.GetPressColor(), 0xE2E2E2);
    EXPECT_EQ(p.Tag, 255);
    EXPECT_EQ(p.GetToneUp(), "");  // no sound defaults, also on FT8xx
    EXPECT_EQ(p.GetVolumeUp(), 0);
    EXPECT_TRUE(CheckCapabilityMatrix("TDgrPolygon", p).empty());
  }
}

// The press colour lives in Shadow.Color, which GetPressColor reads, while PressColor() reads
// another place and stays black. The two names cannot be swapped for each other.
TEST(WidgetPolygon, BrushDepartures) {
  TBoardGuard board(false);
  TDgrPolygon p;
  IOvBrushProperty* brush = query<IOvBrushProperty>(&p);
  brush->SetPressColor(kRed);
  EXPECT_EQ(p.Shadow.Color, kRed);
  EXPECT_EQ(p.PressColor(), clBlack);
  EXPECT_EQ(brush->GetPressColor(), kRed);
  brush->SetGradient(false);
  EXPECT_FALSE(brush->GetGradient());
  EXPECT_FALSE(p.GetVisible());
  brush->SetPressColorEnabled(true);
  EXPECT_TRUE(brush->GetPressColorEnabled());
  // The colour is copied to SelColor too, so the polygon keeps its fill when selected.
  brush->SetColor(kRed);
  EXPECT_EQ(p.SelColor, kRed);
}

TEST(WidgetPolygon, OutlineIsTheOctagonAndTheShapeItsClosedLine) {
  TBoardGuard board(false);
  TatDiagram d;
  auto& p = Place<TDgrPolygon>(d);
  // Each design point is scaled by the block's size over 100 and then moved by Left and Top: (75,
  // 100) becomes 10 + 75 * 2 = 160 and 20 + 100 = 120.
  p.Left = 10, p.Top = 20, p.Width = 200;  // 200 by 100: the design square stretched
  TFakeMeasurer measurer(7, 13);
  TRecordingDrawer drawer;
  d.Paint(drawer, measurer);
  const auto paths = drawer.CallsOf("Path");
  ASSERT_EQ(paths.size(), 1u);
  // (75, 100), (100, 75), (100, 25), (75, 0), (25, 0), (0, 25), (0, 75),
  // (25, 100) of the design square on the block.
  EXPECT_EQ(paths[0].Args, (std::vector<double>{160, 120, 210, 95, 210, 45, 160, 20, 60, 20, 10, 45, 10, 95, 60, 120}));
  std::vector<std::vector<double>> segments;
  double width = 0;
  for (const TDrawCall& call : drawer.Calls()) {
    if (call.Op == "SetPen") width = call.Args[0];
    if (call.Op == "Line") {
      // The width of the latest SetPen must be 2 at each edge, so a pen change between edges would
      // show.
      EXPECT_EQ(width, 2);
      segments.push_back(call.Args);
    }
  }
  // Each edge starts where the one before ended, and the last returns to (10, 45), where the first
  // began. The comparison also fixes the order and direction of the edges, which run the same way
  // round as the filled path but start from its sixth point.
  const std::vector<std::vector<double>> closed = {{10, 45, 10, 95},   {10, 95, 60, 120},  {60, 120, 160, 120},
                                                   {160, 120, 210, 95}, {210, 95, 210, 45}, {210, 45, 160, 20},
                                                   {160, 20, 60, 20},   {60, 20, 10, 45}};
  EXPECT_EQ(segments, closed);
  // Plain drawing fills the same octagon.
  EXPECT_EQ(p.OutlinePoints(p.DrawingRect()).size(), 8u);
}

// Writing needs only the object, but reading looks the class up by name, and TDgrPolygon is not in
// the registry. Registering it would make this test fail.
TEST(WidgetPolygon, SavedPolygonDoesNotLoad) {
  TBoardGuard board(false);
  // The other widgets are registered first, so the refusal concerns this class and does not come
  // from an empty registry.
  test::EnsureRegistered();
  TDgrPolygon p;
  p.Name = "Polygon1";
  const std::string text = ComponentToObjectText(p, "\n");
  EXPECT_THAT(text, HasSubstr("object Polygon1: TDgrPolygon"));
  try {
    ObjectTextToComponent(text, ClassRegistry());
    FAIL() << "read";
  } catch (const std::exception& e) {
    EXPECT_THAT(e.what(), HasSubstr("Class TDgrPolygon not found"));
  }
}

}  // namespace
}  // namespace test_label_line_polygon
}  // namespace qb::widgets
