/*
 * Decodes an image's picture bytes, lists its inspector rows and does the geometry of a turned
 * block. RotationCenter maps the percentages to an absolute point; RotatedOffset and
 * MoveRotationCenter start from that point and turn back by -Angle, so all three depend on Rotate
 * keeping one direction.
 */
#include "designer/widgets/dgr_image_parts.h"

#include <numbers>

#include "designer/diagram/drawer.h"

namespace qb::widgets {

void SyncDecodedPicture(const std::string& bytes, qb::designer::TPicture& decoded) {
  if (decoded.FileBytes == bytes) return;
  decoded.FileBytes = bytes;
  // Cleared before decoding, so bytes with neither signature, or no bytes at all, do not leave the
  // previous bitmap behind.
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
  // Walks the ids inclusively, so the sound and tone rows must stay contiguous in the enumeration.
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

// For a 100 by 50 block at (0, 0), Angle 90 and centre 0 %, 0 %, the absolute centre is (75, -25);
// the middle (50, 25) turned back about it lands on (125, 0), giving the offset (75, -25).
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
  // Not clamped: a centre dragged outside the block gives a percentage below 0 or above 100.
  percentX = (x - Left) * 100 / Width;
  percentY = (y - Top) * 100 / Height;
}

}  // namespace qb::widgets
