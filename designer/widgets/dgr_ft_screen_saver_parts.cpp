/*
 * Gives a new screen saver its placeholder picture and fixed size, and paints the picture with an
 * optional tint above it. Construction leaves the encoded bytes and the decoded bitmap in step,
 * since HeldPicture later works from both.
 */
#include "designer/widgets/dgr_ft_screen_saver_parts.h"

#include "designer/diagram/drawer.h"
#include "designer/widgets/dgr_ft_text_parts.h"

namespace qb::widgets {

template <class TBase, bool Legacy>
void TEveScreenSaverCommon<TBase, Legacy>::ConstructScreenSaver(const std::string& path, int tag) {
  this->Shape = bsNoShape;
  this->Restrictions = (int64_t(1) << crNoResize) | (int64_t(1) << crNoRotation) | (int64_t(1) << crKeepRatio);
  // Goes through the reference so that the older class writes Shadow.Transparency and the current
  // one its own field.
  PictureRatioRef() = 1;
  this->Transparent = false;
  this->Pen.Style = psClear;
  this->Pen.Width = 0;
  FBlendColor = clWhite;
  this->Width = this->Height = 89;
  this->FPropertySet = Legacy ? OlderPropertySetPart(EveScreenSaverPropertySet()) : EveScreenSaverPropertySet();
  this->Picture = ReadProgramResource("NO_IMAGE");
  qb::designer::DecodeBmp(this->Picture, FDecoded.Bitmap);
  // Records which bytes the bitmap was decoded from; HeldPicture hands this pair to
  // SyncDecodedPicture.
  FDecoded.FileBytes = this->Picture;
  FPictureName = "no image";
  for (TBlockHandle& handle : this->Handles) handle.Visible = false;  // moved only
  FPicturePath = path;
  this->Tag = tag;
}

template <class TBase, bool Legacy>
void TEveScreenSaverCommon<TBase, Legacy>::PaintBlock(TDrawContext& c) {
  TBase::PaintBlock(c);
  TDrawerBrush brush;
  brush.Mode = bmSolid;
  if (FBlendColor == clWhite) {
    brush.Transparency = 100;  // no tint
    c.Drawer.SetBrush(brush);
    return;
  }
  const double l = this->Left, t = this->Top, r = l + this->Width, b = t + this->Height;
  if (!AllFinite({l, t, r, b})) return;
  brush.Color = brush.Color2 = FBlendColor;
  // Maps 0 to 50, 50 to 75 and 100 to 100, so within that range the tint is at least half
  // transparent and the picture shows through.
  brush.Transparency = this->Transparency * 50 / 100 + 50;
  c.Drawer.SetBrush(brush);
  TDrawerPen none;
  none.Style = psClear;
  none.Width = 0;
  none.Transparency = 100;
  c.Drawer.SetPen(none);
  c.Drawer.Rectangle(l, t, r, b);
}

// The member bodies live in this source file, so another base or legacy combination needs its own
// instantiation here and an extern line in the header.
template class TEveScreenSaverCommon<TCustomDiagramBlock, false>;
template class TEveScreenSaverCommon<TFlowchartBlock, true>;

}  // namespace qb::widgets
