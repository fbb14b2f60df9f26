// The FT8xx slider and scroll bar of a screen: a pill-shaped track lying
// along the block, horizontal unless the block is higher than wide (a
// square one is horizontal). The slider fills a bar from the track's start
// to Value and puts a round thumb there; the scroll bar puts a thumb over
// [Value, Value + Size] of [0, Range]. Both take over their legacy twins by
// Assign.
//
// A vertical widget draws the horizontal picture of length Height and
// thickness Width, turned by 90 degrees clockwise about
// (Left + Width / 2, Top + Width / 2) in a saved drawer state: the track
// then runs from the top down. The sizes are exchanged only in the
// geometry's local copies; the block's Width and Height never change while
// painting, and painting asks for no redraw.
#pragma once

#include <cstdint>
#include <optional>

#include "designer/diagram/drawer.h"
#include "designer/widgets/touch_widget.h"

namespace qb::widgets {

class TDgrEveScrollBarOld;
class TDgrEveSliderOld;

// ---- geometry --------------------------------------------------------------------

// The horizontal picture of a track widget: its start (X0, Y0), its length
// and its thickness; when vertical, the point the picture turns about.
struct TTrackFrame {
  bool Vertical = false;
  double X0 = 0, Y0 = 0, Length = 0, Thickness = 0;
  double PivotX = 0, PivotY = 0;
  double X1() const { return X0 + Length; }
  double Y1() const { return Y0 + Thickness; }
};
TTrackFrame TrackFrame(double left, double top, double width, double height);

// A rectangle by its corners with the radii of its corner ellipses (both
// zero for an ellipse).
struct TTrackShape {
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  double RadiusX = 0, RadiusY = 0;
};

// The slider's value bar (a pill from the track's start to p, p =
// value / range x length, not limited to the track) and its thumb (the
// circle of radius thickness about (X0 + p, Y0 + thickness / 2)). Nothing
// for range 0 or a value that is no finite number: the track alone shows.
struct TSliderParts {
  double P = 0;
  TTrackShape Bar;
  TTrackShape Thumb;  // an ellipse
};
std::optional<TSliderParts> SliderParts(const TTrackFrame& frame, double value, uint16_t range);

// The scroll bar's thumb: from x1 = X0 + value / range x length, t =
// size / range x length long, the full thickness high, its corner ellipse
// thickness wide, or t when the thickness is greater than t. Nothing for
// range 0 or a value that is no finite number.
std::optional<TTrackShape> ScrollThumb(const TTrackFrame& frame, double value, uint16_t size, uint16_t range);

// ---- what the two share ------------------------------------------------------------

class TTrackWidget : public TTouchWidget,
                     public IOvBackColorProperty,
                     public IOvRangeProperty,
                     public IOvValueProperty,
                     public IOvFlatProperty {
 public:
  using TComponent::Name;
  TColor GetBackColor() override { return FBackColor; }
  void SetBackColor(TColor v) override;  // redraws
  // A new range shows at the next drawing: no redraw.
  uint16_t GetRange() override { return FRange; }
  void SetRange(uint16_t v) override { FRange = v; }
  double GetValue() override { return FValue; }
  void SetValue(double v) override;  // no limit; redraws
  bool GetFlat() override { return FFlat; }
  void SetPropertySet(const TObjectPropertySet& v) override { FPropertySet = v; }

 protected:
  TTrackWidget() = default;
  // The track colour: PressColor in the pressed look, else BackColor.
  TColor TrackColor(const TDrawContext& context) const;
  // The drawing step's frame: the pen from the block and then switched
  // off, the brush solid at the block's transparency; the turn when
  // vertical. Returns false (nothing drawn) for a rectangle that is no
  // finite number.
  bool BeginTrack(IDrawer& d, TTrackFrame& frame, TDrawerBrush& brush);
  // The track pill: one pill when flat, else a sunken one (black half a
  // unit out at the upper left, white at the lower right, then the fill).
  static void Track(IDrawer& d, TDrawerBrush& brush, const TTrackFrame& f, TColor fill, bool flat);
  static void Fill(IDrawer& d, TDrawerBrush& brush, TColor colour);

  double FValue = 0;
  uint16_t FRange = 100;
  bool FFlat = false;
  TColor FBackColor = 0xD17802;
};

// ---- the slider --------------------------------------------------------------------

class TDgrEveSlider : public TTrackWidget,
                      public IOvThumbColorProperty,
                      public TBoundsPart<TDgrEveSlider> {
 public:
  using TComponent::Name;
  TDgrEveSlider();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  static TObjectPropertySet DefaultPropertySet();
  TObjTypes ObjType() const override { return qb::designer::_otEveSlider; }
  // Accepts a TDgrEveSliderOld; anything else fails with the conversion error.
  void Assign(const TPersistent& source) override;
  // Track, value bar in Color, raised thumb in ThumbColor.
  void PaintBlock(TDrawContext& context) override;

  TColor GetThumbColor() override { return FThumbColor; }
  void SetThumbColor(TColor v) override;  // redraws
  void SetFlat(bool v) override;          // redraws

 private:
  TColor FThumbColor = clWhite;
};

// ---- the scroll bar ----------------------------------------------------------------

class TDgrEveScrollBar : public TTrackWidget,
                         public IOvScrollSizeProperty,
                         public TBoundsPart<TDgrEveScrollBar> {
 public:
  using TComponent::Name;
  TDgrEveScrollBar();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  static TObjectPropertySet DefaultPropertySet();
  TObjTypes ObjType() const override { return qb::designer::_otEveScrollBar; }
  // Accepts a TDgrEveScrollBarOld; anything else fails with the conversion
  // error.
  void Assign(const TPersistent& source) override;
  // Track, then the raised thumb in Color (not clipped to the track).
  void PaintBlock(TDrawContext& context) override;
  // The outline: a rounded rectangle over the block whose corner ellipse is
  // a quarter of its width wide and a quarter of its height high; for plain
  // drawing the block's rectangle. The shape step draws nothing.
  void BuildOutlinePath(TDrawerPath& path, const TDrawRect& rect) override;
  std::vector<TDrawPoint> OutlinePoints(const TDrawRect& rect) override;
  void PaintShape(TDrawContext&) override {}

  uint16_t GetSize() override { return FSize; }
  void SetSize(uint16_t v) override;  // redraws
  void SetFlat(bool v) override { FFlat = v; }  // stores only
  void SetPressColor(TColor v) override;        // redraws

 private:
  uint16_t FSize = 40;
};

}  // namespace qb::widgets
