// The LED and seven-segment controls and the seven-segment editor: polygons,
// value patterns, immediate redraws, and the editor driven by clicks.
#include <QButtonGroup>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include "ide/debugger-tools/seven_segment_window.h"
#include "platform/ini.h"

namespace qb::ide::tools::testing {
namespace test_seven_segment {
namespace {

using TPoints = std::vector<std::pair<int, int>>;

// Corner points are laid out on a grid 20 units wide and 38 high, then scaled to the control's
// size. A tie rounds to the even neighbour, so the middle bar of 3 units around y = 19 runs from
// 17.5 to 20.5 and lands on 18 and 20.
TEST(SevenSegment, PolygonsScaleAndRoundHalvesToEven) {
  struct {
    TdsDisplaySegment segment;
    // segmentWidth counts grid units, not pixels: at 40 x 76 a unit is 2 pixels, so 4 units make
    // the top bar 8 pixels thick, from y = 2 to 10.
    int width, height, segmentWidth;
    TPoints points;
  } cases[] = {
      {tsTop, 40, 76, 4, {{4, 2}, {36, 2}, {28, 10}, {12, 10}}},
      {tsBottom, 40, 76, 4, {{4, 74}, {36, 74}, {28, 66}, {12, 66}}},
      // One pixel a unit, an odd width: 3.5 -> 4, 16.5 -> 16, 17.5 -> 18, 20.5 -> 20.
      {tsMiddle, 20, 38, 3, {{2, 19}, {4, 18}, {16, 18}, {18, 19}, {16, 20}, {4, 20}}},
      // 112 x 191: y = 2 * 191 / 38 = 10.05 -> 10, x = 1 * 112 / 20 = 5.6 -> 6.
      {tsUpperLeft, 112, 191, 4, {{6, 10}, {6, 90}, {28, 70}, {28, 30}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SegmentPolygon(c.segment, c.width, c.height, c.segmentWidth), c.points) << int(c.segment);
}

TEST(SevenSegment, ValuesShowTheirPatterns) {
  const auto a = SegmentBit(tsTop), b = SegmentBit(tsUpperRight), c = SegmentBit(tsLowerRight),
             d = SegmentBit(tsBottom), e = SegmentBit(tsLowerLeft), f = SegmentBit(tsUpperLeft),
             g = SegmentBit(tsMiddle);
  // Different values may share a pattern, as 8 and 66 do; a value without one, such as 100 or -1,
  // gives 0, a blank digit.
  struct {
    int value;
    int segments;
  } cases[] = {{8, a | b | c | d | e | f | g}, {66, a | b | c | d | e | f | g}, {1, b | c}, {73, b | c},
               {65, a | b | c | e | f | g},    {76, d | e | f},                  {86, b | c | d | e | f},
               {100, 0},                      {-1, 0}};
  for (const auto& k : cases) EXPECT_EQ(ValuePattern(k.value), k.segments) << k.value;

  TdsSevenSegmentDisplay digit;
  int changes = 0;
  digit.OnChange = [&](TdsSevenSegmentDisplay*) { ++changes; };
  digit.SetValue(8);
  EXPECT_EQ(digit.Segments(), 0x7F);
  // Setting segments directly blanks the digit but leaves its stored value at 8. The next
  // SetValue(8) therefore sees no change, neither restores the pattern nor calls OnChange, and the
  // count stays at 2.
  digit.SetSegments(0);
  digit.SetValue(8);  // the same value again: nothing
  EXPECT_EQ(digit.Segments(), 0);
  EXPECT_EQ(changes, 2);
}

// The empty render flags keep Qt from drawing the widget's background itself, so a pixel the
// control leaves unpainted still shows the ground colour.
QImage Render(QWidget& w, QColor ground) {
  QImage image(w.size(), QImage::Format_RGB32);
  image.fill(ground);
  w.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
  return image;
}

// The mean of the corners lies inside a convex segment: {4,2}, {36,2}, {28,10}, {12,10} give (20,
// 6). The polygon must not be empty, since its size is the divisor.
QPoint Centre(const QPolygon& polygon) {
  QPoint sum;
  for (const QPoint& p : polygon) sum += p;
  return sum / int(polygon.size());
}

TEST(SevenSegment, ControlsPaintTheirColours) {
  TdsSevenSegmentDisplay digit;
  digit.SetValue(1);
  QImage image = Render(digit, Qt::blue);
  // Value 1 lights the two right segments, so one image holds the lit colour, the unlit colour and
  // the digit's own background at (20, 30).
  EXPECT_EQ(QColor(image.pixel(Centre(digit.Polygon(tsUpperRight)))), QColor(0, 0, 0));
  EXPECT_EQ(QColor(image.pixel(Centre(digit.Polygon(tsTop)))), QColor(192, 192, 192));
  EXPECT_EQ(QColor(image.pixel(20, 30)), QColor(128, 128, 128));

  TdsLed led;
  EXPECT_EQ(led.size(), QSize(24, 24));
  EXPECT_EQ(QColor(Render(led, Qt::blue).pixel(12, 12)), QColor(255, 0, 0));
  int changes = 0;
  led.OnChange = [&](TdsLed*) { ++changes; };
  // The lamp starts off, so switching it off again must not call OnChange.
  led.SetLedOn(false);
  EXPECT_EQ(changes, 0);
  led.SetLedOn(true);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(QColor(Render(led, Qt::blue).pixel(12, 12)), QColor(0, 255, 0));
  // Owner-draw without a handler draws nothing; with one, the handler gets
  // the whole control.
  led.Style = lsOwnerDraw;
  const QImage untouched = Render(led, Qt::blue);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) ASSERT_EQ(untouched.pixel(x, y), QColor(Qt::blue).rgb());
  // Filled in while the control paints, so it can be checked only after a Render; it stays a null
  // rectangle if the handler is never called.
  QRect given;
  led.OnDrawLed = [&](TdsLed*, const QRect& rect, QPainter& canvas) {
    given = rect;
    canvas.fillRect(rect, Qt::yellow);
  };
  EXPECT_EQ(QColor(Render(led, Qt::blue).pixel(0, 0)), QColor(Qt::yellow));
  EXPECT_EQ(given, QRect(0, 0, 24, 24));
  // A raised rectangle: its upper left in the highlight, lower right in shadow.
  led.Style = lsStandard;
  led.SetShape(ltRectangle);
  led.SetBevel(blRaised);
  const QImage raised = Render(led, Qt::blue);
  // Row 5 keeps clear of the corners, where the light and dark edges meet.
  EXPECT_EQ(raised.pixel(0, 5), led.palette().color(QPalette::Light).rgb());
  EXPECT_EQ(raised.pixel(23, 5), led.palette().color(QPalette::Dark).rgb());
  EXPECT_EQ(QColor(raised.pixel(12, 12)), QColor(0, 255, 0));
}

// Drives the editor through real mouse and button events, so the form's own signal handling is
// tested too. Click aims at a segment's centre, and Values reads the data byte and its complement
// to 255.
struct TEditor {
  Tfrm7SegDisplay form;
  void Click(TdsDisplaySegment s) {
    QTest::mouseClick(form.dsSevenSegmentDisplay1, Qt::LeftButton, Qt::NoModifier,
                      Centre(form.dsSevenSegmentDisplay1->Polygon(s)));
  }
  void Format(int index) { form.RadioGroup1->button(index)->click(); }
  std::pair<QString, QString> Values() const { return {form.Edit1->text(), form.Edit2->text()}; }
};

using TTexts = std::pair<QString, QString>;

TEST(SevenSegmentEditor, ClicksGiveTheDataByte) {
  TEditor e;
  // All seven and the point from the first show.
  EXPECT_EQ(e.Values(), TTexts("255", "0"));
  e.Format(1);
  EXPECT_EQ(e.Values(), TTexts("0xFF", "0x00"));
  // Eight without the point.
  e.Format(0);
  // Without a position QTest clicks the widget's centre. The point counts 128: 255 - 128 = 127,
  // and the complement becomes 128.
  QTest::mouseClick(e.form.dsLed1, Qt::LeftButton);
  EXPECT_FALSE(e.form.dsLed1->LedOn());
  EXPECT_EQ(e.Values(), TTexts("127", "128"));
  // Each click at a lit segment turns exactly it off.
  for (TdsDisplaySegment s : {tsTop, tsBottom, tsLowerLeft, tsUpperLeft, tsMiddle}) {
    // Comparing with the previous bits also catches a click that changes a neighbouring segment.
    const auto before = e.form.dsSevenSegmentDisplay1->Segments();
    e.Click(s);
    EXPECT_EQ(e.form.dsSevenSegmentDisplay1->Segments(), before & ~SegmentBit(s)) << int(s);
  }
  // The two right segments remain, 2 + 4 = 6, and 255 - 6 = 249.
  EXPECT_EQ(e.Values(), TTexts("6", "249"));
  e.Format(1);
  EXPECT_EQ(e.Values(), TTexts("0x06", "0xF9"));
  // The background changes nothing; an unlit segment turns on.
  QTest::mouseClick(e.form.dsSevenSegmentDisplay1, Qt::LeftButton, Qt::NoModifier, QPoint(56, 50));
  QTest::mouseClick(e.form.dsSevenSegmentDisplay1, Qt::RightButton, Qt::NoModifier, QPoint(1, 1));
  EXPECT_EQ(e.form.dsSevenSegmentDisplay1->Segments(), SegmentBit(tsUpperRight) | SegmentBit(tsLowerRight));
  // The middle segment adds 0x40 to 0x06, and 0xFF - 0x46 = 0xB9.
  e.Click(tsMiddle);
  EXPECT_EQ(e.Values(), TTexts("0x46", "0xB9"));

  // Kept with the settings.
  platform::TIniFile ini;
  e.form.SaveSettings(ini);
  // A new form starts at 255 in decimal with the point lit, so 0x46 and a dark lamp can come only
  // from the loaded settings.
  Tfrm7SegDisplay restored;
  restored.LoadSettings(ini);
  EXPECT_EQ(restored.Edit1->text(), "0x46");
  EXPECT_FALSE(restored.dsLed1->LedOn());

  // A colour style recolours the digit; the clicks keep working.
  e.form.ApplyColours(QColor(10, 20, 30), QColor(40, 50, 60));
  EXPECT_EQ(e.form.dsSevenSegmentDisplay1->OffColor(), QColor(40, 50, 60));
  EXPECT_EQ(e.form.dsLed1->OffColor(), QColor(40, 50, 60));
  EXPECT_EQ(e.form.dsSevenSegmentDisplay1->BackColor(), QColor(10, 20, 30));
  // The middle segment is still lit here, so this click clears 0x40 and brings back 0x06.
  e.Click(tsMiddle);
  EXPECT_EQ(e.Values(), TTexts("0x06", "0xF9"));
}

}  // namespace
}  // namespace test_seven_segment
}  // namespace qb::ide::tools::testing
