#include "designer/widgets/legacy/dgr_image_old.h"

#include <numbers>

#include "designer/diagram/drawer.h"

namespace qb::widgets {

void SyncDecodedPicture(const std::string& bytes, qb::designer::TPicture& decoded) {
  if (decoded.FileBytes == bytes) return;
  decoded.FileBytes = bytes;
  decoded.Bitmap = {};
  const auto byte = [&](size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u; };
  if (byte(0) == 'B' && byte(1) == 'M') {
    qb::designer::DecodeBmp(bytes, decoded.Bitmap);
  } else if (byte(0) == 0xFF && byte(1) == 0xD8) {
    qb::designer::DecodeJpeg(bytes, decoded.Bitmap);
  }
}

using namespace qb::designer;

TObjectPropertySet ImagePropertySet(bool ft8xx) {
  TObjectPropertySet set;
  for (const TObjectProperty p : {_opName, _opLeft, _opTop, _opVisible, _opActive, _opOpacity, _opOnUp, _opOnDown,
                                  _opOnClick, _opOnPress, _opPicturePath, _opStatic, _opTag})
    set.set(size_t(p));
  for (size_t p = size_t(_opSoundUp); p <= size_t(_opTonePress); ++p) set.set(p);
  if (ft8xx) {
    for (const TObjectProperty p : {_opRotationAngle, _opScaleX, _opScaleY, _opRotationCenterLeft,
                                    _opRotationCenterTop, _opBlendColor})
      set.set(size_t(p));
  } else {
    set.set(size_t(_opPictureRatio));
  }
  return set;
}

// ---- geometry ----------------------------------------------------------------------------

void TImageGeometry::Rotate(double degrees, double cx, double cy, double& x, double& y) {
  const double a = degrees * std::numbers::pi / 180;
  const double dx = x - cx, dy = y - cy;
  x = cx + dx * std::cos(a) - dy * std::sin(a);
  y = cy + dx * std::sin(a) + dy * std::cos(a);
}

void TImageGeometry::Center(double& x, double& y) const {
  x = (Left + (Left + Width)) / 2;
  y = (Top + (Top + Height)) / 2;
}

void TImageGeometry::RotationCenter(double& x, double& y) const {
  x = Left + CenterPercentX * Width / 100;
  y = Top + CenterPercentY * Height / 100;
  double mx = 0, my = 0;
  Center(mx, my);
  Rotate(Angle, mx, my, x, y);
}

void TImageGeometry::RotatedOffset(double& dx, double& dy) const {
  dx = dy = 0;
  if (Angle == 0) return;
  double mx = 0, my = 0, cx = 0, cy = 0;
  Center(mx, my);
  RotationCenter(cx, cy);
  double x = mx, y = my;
  Rotate(-Angle, cx, cy, x, y);
  dx = x - mx, dy = y - my;
}

void TImageGeometry::MoveRotationCenter(double dx, double dy, double& percentX, double& percentY) const {
  percentX = CenterPercentX, percentY = CenterPercentY;
  if (Width == 0 || Height == 0) return;
  double x = 0, y = 0, mx = 0, my = 0;
  RotationCenter(x, y);
  Center(mx, my);
  x += dx, y += dy;
  Rotate(-Angle, mx, my, x, y);  // back into the unturned block
  percentX = (x - Left) * 100 / Width;
  percentY = (y - Top) * 100 / Height;
}

// ---- the older image -----------------------------------------------------------------------

TDgrImageOld::TDgrImageOld() {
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
    r.push_back(ColorFieldProp<C, TColor>("PressColor", &C::PressColor));
    r.push_back(ColorFieldProp<C, TColor>("PressColorTo", &C::PressColorTo));
    r.push_back(MakeProp<C, uint8_t>("Ratio", TPropKind::Integer, &C::Ratio));
    r.push_back(MakeProp<C, std::string>("PicturePath", TPropKind::String, &C::FPicturePath));
    r.push_back(MakeProp<C, bool>("Static_", TPropKind::Boolean, &C::Static_));
    r.push_back(MakeProp<C, int>("PictureWidth", TPropKind::Integer, &C::FPictureWidth));
    r.push_back(MakeProp<C, int>("PictureHeight", TPropKind::Integer, &C::FPictureHeight));
    Append(r, SoundProps<C>());
    r.push_back(ColorFieldProp<C, TColor>("BlendColor", &C::FBlendColor));
    r.push_back(MakeProp<C, int>("OriginalWidth", TPropKind::Integer, &C::FOriginalWidth));
    r.push_back(MakeProp<C, int>("OriginalHeight", TPropKind::Integer, &C::FOriginalHeight));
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
  const double x[] = {r.Left, r.Left, r.Right, r.Right}, y[] = {r.Top, r.Bottom, r.Bottom, r.Top};
  for (int i = 0; i < 4; ++i) c.Drawer.Line(x[i], y[i], x[(i + 1) % 4], y[(i + 1) % 4]);
}

}  // namespace qb::widgets
