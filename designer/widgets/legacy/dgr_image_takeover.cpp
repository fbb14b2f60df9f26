// How TDgrImage takes over its twin of older screens (Assign): the import reads an
// older screen into legacy widgets and converts each into its current class.
#include "designer/widgets/dgr_image.h"
#include "designer/widgets/legacy/dgr_image_old.h"

namespace qb::widgets {

void TDgrImage::Assign(const TPersistent& source) {
  if (const auto* old = dynamic_cast<const TDgrImageOld*>(&source)) {
    AssignFromOld(*old);
    return;
  }
  TPersistent::Assign(source);  // the conversion error
}

void TDgrImage::AssignFromOld(const TDgrImageOld& old) {
  Name = old.Name;
  Left = old.Left, Top = old.Top, Width = old.Width, Height = old.Height;
  Tag = old.Tag;
  Color = old.Color;
  Transparent = old.Transparent;
  Transparency = old.Transparency;
  FColorTo = old.ColorTo;
  Pen.Assign(old.Pen);
  Gradient.Assign(old.Gradient);
  FPictureRatio = old.Shadow.Transparency;  // the older format's picture ratio
  FPictureName = old.FPictureName;
  FPicturePath = old.FPicturePath;
  Angle = old.Angle;
  RotationCenterLeft = old.RotationCenterLeft, RotationCenterTop = old.RotationCenterTop;
  FOriginalWidth = old.FOriginalWidth, FOriginalHeight = old.FOriginalHeight;
  FBlendColor = old.FBlendColor;
  Picture = old.Picture;
  FDecoded = old.FDecoded;
  FStatic = old.Static_;
  AssignEvents(old);
  NormalizeSoundActions();
  Active = old.ActiveValue();
  FVisible = old.VisibleValue();
  FPressColor = old.Shadow.Color;  // the older format's press colour
  Hint = old.Hint;
  Redraw();
}

}  // namespace qb::widgets
