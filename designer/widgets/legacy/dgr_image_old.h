// The image of screens written by older designer versions (TDgrImageOld),
// on the image's shared parts (dgr_image_parts.h); TDgrImage takes it over
// by Assign.
#pragma once

#include "designer/widgets/dgr_image_parts.h"
#include "designer/widgets/legacy/legacy_widget.h"

namespace qb::widgets {

// The image of older screens (on the pack's flowchart block): the picture
// ratio kept as Shadow.Transparency, the rest as every legacy widget keeps
// it. Its setters never redraw.
class TDgrImageOld : public TLegacyWidgetCore<TFlowchartBlock>,
                     public TOlderBlockRows,
                     public TStaticPart<TDgrImageOld>,
                     public TBoundsPart<TDgrImageOld>,
                     public TImageCommon<TDgrImageOld> {
 public:
  using TComponent::Name;
  TDgrImageOld();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  TObjTypes ObjType() const override { return ObjTypeBy(Static_, qb::designer::_otImage, qb::designer::_otStaticImage); }

  int& PictureRatioRef() { return Shadow.Transparency; }
  void Changed() {}

  // The older shape: a closed line through the square's corners, pen width 2.
  void PaintShape(TDrawContext& context) override;

  std::string FPicturePath, FPictureName;
  int FPictureWidth = 0, FPictureHeight = 0;
  int FOriginalWidth = 0, FOriginalHeight = 0;
  TColor FBlendColor = clBlack;
  uint8_t Ratio = 0;
  TImageMatrix FImageMatrix;
  qb::designer::TPicture FDecoded;
};

}  // namespace qb::widgets
