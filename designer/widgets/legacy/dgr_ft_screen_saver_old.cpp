#include "designer/widgets/legacy/dgr_ft_screen_saver_old.h"

#include "designer/diagram/drawer.h"
#include "designer/widgets/dgr_ft_text_parts.h"

namespace qb::widgets {

template <class TBase, bool Legacy>
void TEveScreenSaverCommon<TBase, Legacy>::ConstructScreenSaver(const std::string& path, int tag) {
  this->Shape = bsNoShape;
  this->Restrictions = (int64_t(1) << crNoResize) | (int64_t(1) << crNoRotation) | (int64_t(1) << crKeepRatio);
  PictureRatioRef() = 1;
  this->Transparent = false;
  this->Pen.Style = psClear;
  this->Pen.Width = 0;
  FBlendColor = clWhite;
  this->Width = this->Height = 89;
  this->FPropertySet = Legacy ? OlderPropertySetPart(EveScreenSaverPropertySet()) : EveScreenSaverPropertySet();
  this->Picture = ReadProgramResource("NO_IMAGE");
  qb::designer::DecodeBmp(this->Picture, FDecoded.Bitmap);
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
  brush.Transparency = this->Transparency * 50 / 100 + 50;
  c.Drawer.SetBrush(brush);
  TDrawerPen none;
  none.Style = psClear;
  none.Width = 0;
  none.Transparency = 100;
  c.Drawer.SetPen(none);
  c.Drawer.Rectangle(l, t, r, b);
}

template class TEveScreenSaverCommon<TCustomDiagramBlock, false>;
template class TEveScreenSaverCommon<TFlowchartBlock, true>;

TDgrEveScreenSaverOld::TDgrEveScreenSaverOld() {
  ConstructScreenSaver("", 0);
  FirstCell().RotateFont = true;
}

const TClassInfo& TDgrEveScreenSaverOld::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TDgrEveScreenSaverOld;
    TClassInfo c{"TDgrEveScreenSaverOld", &TFlowchartBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    std::vector<TPropInfo>& r = c.Props;
    AppendOlderBlockRows<C>(r);
    r.push_back(MakeProp<C, std::string>("PictureName", TPropKind::String, &C::FPictureName));
    r.push_back(MakeProp<C, bool>("Enabled", TPropKind::Boolean, &C::FEnabled));
    r.push_back(ColorFieldProp<C, TColor>("BlendColor", &C::FBlendColor));
    r.push_back(MakeProp<C, std::string>("PicturePath", TPropKind::String, &C::FPicturePath));
    r.push_back(MakeProp<C, int>("PictureWidth", TPropKind::Integer, &C::FPictureWidth));
    r.push_back(MakeProp<C, int>("PictureHeight", TPropKind::Integer, &C::FPictureHeight));
    r.push_back(MakeProp<C, int>("OriginalWidth", TPropKind::Integer, &C::FOriginalWidth));
    r.push_back(MakeProp<C, int>("OriginalHeight", TPropKind::Integer, &C::FOriginalHeight));
    return c;
  }();
  return info;
}

void TDgrEveScreenSaverOld::PaintShape(TDrawContext& c) {
  const TDrawRect r = DrawingRect();
  if (!AllFinite({r.Left, r.Top, r.Right, r.Bottom})) return;
  TDrawerPen pen = c.Drawer.Pen();
  pen.Width = 2;
  c.Drawer.SetPen(pen);
  const double x[] = {r.Left, r.Left, r.Right, r.Right}, y[] = {r.Top, r.Bottom, r.Bottom, r.Top};
  for (int i = 0; i < 4; ++i) c.Drawer.Line(x[i], y[i], x[(i + 1) % 4], y[(i + 1) % 4]);
}

}  // namespace qb::widgets
