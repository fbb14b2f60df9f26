/*
 * Constructs the older image, describes its stored properties and paints its outline. The
 * constructor lets the shared image part set up the block first and then applies the older storage
 * values. Most table rows bind straight to fields, while the rotation centre passes through
 * accessors. TDgrImage::AssignFromOld later reads the same members, taking the press colour and
 * picture ratio from Shadow.
 */
#include "designer/widgets/legacy/dgr_image_old.h"

#include <numbers>

#include "designer/diagram/drawer.h"

namespace qb::widgets {

using namespace qb::designer;

TDgrImageOld::TDgrImageOld() {
  // Runs first so that the assignments below have the last word. The same controller test selects
  // the property set at the end, and the two should stay in step.
  ConstructImage(*this, CreatedOnFT8xx(), "");
  MarkVisibleAndActive();
  Shadow.Color = 0xE2E2E2;  // the press colour
  Static_ = false;
  FPropertySet = OlderPropertySetPart(ImagePropertySet(CreatedOnFT8xx()));
}

const TClassInfo& TDgrImageOld::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TDgrImageOld;
    TClassInfo c{"TDgrImageOld", &TFlowchartBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    std::vector<TPropInfo>& r = c.Props;
    AppendOlderBlockRows<C>(r);
    Append(r, HandlerProps<C>());
    r.push_back(MakeProp<C, std::string>("PictureName", TPropKind::String, &C::FPictureName));
    r.push_back(ColorFieldProp<C, TColor>("ColorTo", &C::ColorTo));
    // This row fills the PressColor field, but the takeover takes its press colour from
    // Shadow.Color, so a value held here alone does not reach TDgrImage.
    r.push_back(ColorFieldProp<C, TColor>("PressColor", &C::PressColor));
    r.push_back(ColorFieldProp<C, TColor>("PressColorTo", &C::PressColorTo));
    // A separate field from the picture ratio, which PictureRatioRef keeps in Shadow.Transparency.
    r.push_back(MakeProp<C, uint8_t>("Ratio", TPropKind::Integer, &C::Ratio));
    r.push_back(MakeProp<C, std::string>("PicturePath", TPropKind::String, &C::FPicturePath));
    r.push_back(MakeProp<C, bool>("Static_", TPropKind::Boolean, &C::Static_));
    r.push_back(MakeProp<C, int>("PictureWidth", TPropKind::Integer, &C::FPictureWidth));
    r.push_back(MakeProp<C, int>("PictureHeight", TPropKind::Integer, &C::FPictureHeight));
    Append(r, SoundProps<C>());
    r.push_back(ColorFieldProp<C, TColor>("BlendColor", &C::FBlendColor));
    r.push_back(MakeProp<C, int>("OriginalWidth", TPropKind::Integer, &C::FOriginalWidth));
    r.push_back(MakeProp<C, int>("OriginalHeight", TPropKind::Integer, &C::FOriginalHeight));
    // Reads and writes go through the getter and setter instead of a member pointer, so whatever
    // these methods do also applies when a stored value is loaded.
    r.push_back(AccessorProp<C>(
        "RotationCenterLeft", TPropKind::Integer, [](C& w) { return TValue::OfInt(w.GetRotationCenterLeft()); },
        [](C& w, const TValue& v) { w.SetRotationCenterLeft(int(v.Int)); }));
    r.push_back(AccessorProp<C>(
        "RotationCenterTop", TPropKind::Integer, [](C& w) { return TValue::OfInt(w.GetRotationCenterTop()); },
        [](C& w, const TValue& v) { w.SetRotationCenterTop(int(v.Int)); }));
    return c;
  }();
  return info;
}

void TDgrImageOld::PaintShape(TDrawContext& c) {
  const TDrawRect r = DrawingRect();
  if (!AllFinite({r.Left, r.Top, r.Right, r.Bottom})) return;
  TDrawerPen pen = c.Drawer.Pen();
  pen.Width = 2;
  c.Drawer.SetPen(pen);
  // Corners run left-top, left-bottom, right-bottom, right-top. For a rectangle from (0, 0) to
  // (100, 50) the lines go (0, 0), (0, 50), (100, 50), (100, 0) and back to (0, 0).
  const double x[] = {r.Left, r.Left, r.Right, r.Right}, y[] = {r.Top, r.Bottom, r.Bottom, r.Top};
  for (int i = 0; i < 4; ++i) c.Drawer.Line(x[i], y[i], x[(i + 1) % 4], y[(i + 1) % 4]);
}

}  // namespace qb::widgets
