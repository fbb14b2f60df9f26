// How TDgrEveScreenSaver takes over its twin of older screens (Assign): the import reads an
// older screen into legacy widgets and converts each into its current class.
#include "designer/widgets/dgr_ft_screen_saver.h"
#include "designer/widgets/legacy/dgr_ft_screen_saver_old.h"

namespace qb::widgets {

void TDgrEveScreenSaver::Assign(const TPersistent& source) {
  const auto* old = dynamic_cast<const TDgrEveScreenSaverOld*>(&source);
  if (old == nullptr) {
    TPersistent::Assign(source);  // the conversion error
    return;
  }
  Name = old->Name;
  Left = old->Left, Top = old->Top, Width = old->Width, Height = old->Height;
  Tag = old->Tag;
  Color = old->Color;
  Transparent = old->Transparent;
  Transparency = old->Transparency;
  FBlendColor = old->FBlendColor;
  FPictureRatio = old->Shadow.Transparency;  // the older format's picture ratio
  FPictureName = old->FPictureName;
  FPicturePath = old->FPicturePath;
  FPictureWidth = old->FPictureWidth, FPictureHeight = old->FPictureHeight;
  FOriginalWidth = old->FOriginalWidth, FOriginalHeight = old->FOriginalHeight;
  Picture = old->Picture;
  FDecoded = old->FDecoded;
  FEnabled = old->FEnabled;
  Hint = old->Hint;
  Redraw();
}

}  // namespace qb::widgets
