// The image of a screen: a picture file scaled over the block (a
// whole-number picture ratio on generic controllers; turned about its
// rotation centre, scaled freely and tinted with a blend colour on FT8xx).
// A touch widget with the handler names, sounds and Active; no brush and no
// pen of its own. It takes over its legacy twin by Assign.
//
// Decisions kept here: with OriginalWidth or OriginalHeight 0 the scale
// reads 1 and setting it leaves the size; the image matrix is never sized by
// the designer and stays empty.
#pragma once

#include "designer/widgets/dgr_image_parts.h"

namespace qb::widgets {

class TDgrImageOld;

class TDgrImage : public TWidget<TCustomDiagramBlock>,
                  public TWidgetEvents,
                  public IOvOpacityProperty,
                  public TStaticPart<TDgrImage>,
                  public TBoundsPart<TDgrImage>,
                  public TImageCommon<TDgrImage>,
                  public IOvPropertySet,
                  public IOvVisibleProperty {
 public:
  using TComponent::Name;
  TDgrImage();
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  // Accepts a TDgrImageOld and converts it; anything else is refused with
  // the conversion error and changes nothing.
  void Assign(const TPersistent& source) override;
  TObjTypes ObjType() const override { return ObjTypeBy(FStatic, qb::designer::_otImage, qb::designer::_otStaticImage); }

  int& PictureRatioRef() { return FPictureRatio; }
  bool& StaticFlag() { return FStatic; }
  void Changed() { Redraw(); }

  // Opacity
  int GetOpacity() override { return OpacityValue(); }
  void SetOpacity(int v) override { StoreOpacity(v); }
  // Property set: copied in and out; setting it redraws.
  TObjectPropertySet GetPropertySet() override { return FPropertySet; }
  void SetPropertySet(const TObjectPropertySet& v) override {
    FPropertySet = v;
    Redraw();
  }
  // Visible: the flag of the generated object (the block stays shown here).
  bool GetVisible() override { return FVisible; }
  void SetVisible(bool v) override { FVisible = v; }

  // ---- painting ----
  // The outline is the whole block (the pack's rectangle).
  void BuildOutlinePath(TDrawerPath& path, const TDrawRect& rect) override;
  // The pack's block (the picture over the block); then on FT8xx a blend
  // colour that is not white lies over it as a tint at transparency
  // Transparency * 50 / 100 + 50.
  void PaintBlock(TDrawContext& context) override;

  std::string FPicturePath, FPictureName;
  int FPictureWidth = 0, FPictureHeight = 0;
  int FOriginalWidth = 0, FOriginalHeight = 0;
  TColor FBlendColor = clBlack;
  TColor FColorTo = clBlack, FPressColor = 0xE2E2E2, FPressColorTo = clBlack;
  uint8_t Ratio = 0;  // stored; nothing reads it
  TImageMatrix FImageMatrix;
  qb::designer::TPicture FDecoded;

 private:
  void AssignFromOld(const TDgrImageOld& old);
  int FPictureRatio = 1;
  bool FStatic = false;
  bool FVisible = true;
};

}  // namespace qb::widgets
