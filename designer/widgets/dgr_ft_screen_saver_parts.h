// The FT8xx screen saver, shared by the current class and the screen saver
// of screens written by older designer versions (legacy/).
//
// A fixed-size picture that the coprocessor's screen-saver animation moves
// about the display, with an optional blend tint. It has no touch events,
// sounds, Visible or Static_; the user can only move it. Its picture
// handling follows the image's with two departures: the picture ratio is
// stored only (never rescales) and there is no rotation or scale.
#pragma once

#include <string>

#include "designer/core/picture.h"
#include "designer/diagram/drawer.h"
#include "designer/widgets/dgr_image_parts.h"

namespace qb::widgets {

// Legacy: the older screen saver keeps its picture ratio in
// Shadow.Transparency and its setters never redraw.
template <class TBase, bool Legacy>
class TEveScreenSaverCommon : public TWidget<TBase>,
                              public IOvOpacityProperty,
                              public IOvEnabledProperty,
                              public IOvImageProperties,
                              public IOvBlendColorProperty,
                              public IOvPropertySet,
                              public IOvBoundsProperty {
 public:
  using TComponent::Name;
  std::string FPicturePath, FPictureName;
  int FPictureWidth = 0, FPictureHeight = 0;
  int FOriginalWidth = 0, FOriginalHeight = 0;
  TColor FBlendColor = clWhite;
  bool FEnabled = false;
  int FPictureRatio = 1;  // the current class's row
  TImageMatrix FImageMatrix;
  qb::designer::TPicture FDecoded;

  TObjTypes ObjType() const override { return qb::designer::_otEveScreenSaver; }
  int& PictureRatioRef() { return Legacy ? this->Shadow.Transparency : FPictureRatio; }

  // The outline is the block's rectangle (the picture's frame).
  void BuildOutlinePath(TDrawerPath& path, const TDrawRect& r) override {
    path.Clear();
    path.AddPolygon({{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}});
  }
  // The pack's block (the picture); then, on every controller, a blend
  // colour that is not white lies over the block as a tint at transparency
  // Transparency * 50 / 100 + 50 (white sets a clear brush and draws
  // nothing more).
  void PaintBlock(TDrawContext& context) override;

  int GetOpacity() override { return this->OpacityValue(); }
  void SetOpacity(int v) override { this->StoreOpacity(v); }
  bool GetEnabled() override { return FEnabled; }
  void SetEnabled(bool v) override { FEnabled = v; }

  // ---- the picture ----
  std::string GetPicturePath() override { return FPicturePath; }
  std::string GetPictureName() override { return FPictureName; }
  int GetPictureRatio() override { return PictureRatioRef(); }
  int GetOriginalWidth() override { return FOriginalWidth; }
  int GetOriginalHeight() override { return FOriginalHeight; }
  int GetGraphicWidth() override { return HeldPicture().Bitmap.Width; }
  int GetGraphicHeight() override { return HeldPicture().Bitmap.Height; }
  TImageMatrix& GetImageMatrix() override { return FImageMatrix; }
  // The picture held, as the image gives it.
  qb::diagram::TBitmap* GetBitmap() override { return &HeldPicture().Bitmap; }
  qb::diagram::TPicture* GetPicture() override { return &HeldPicture(); }
  void SetPicture(const qb::diagram::TPicture& v) override {
    FDecoded = v;
    this->Picture = v.FileBytes;
    Changed();
  }
  qb::designer::TPicture& HeldPicture() {
    if (!this->Picture.empty() || !FDecoded.FileBytes.empty()) SyncDecodedPicture(this->Picture, FDecoded);
    return FDecoded;
  }
  // Stores the path, then loads the file (its error reaches the caller with
  // the path stored) and redraws.
  void SetPicturePath(const std::string& v) override {
    FPicturePath = v;
    LoadPicture(v);
    Changed();
  }
  void SetPictureName(const std::string& v) override { FPictureName = v; }
  // Both only store: the screen saver is never rescaled by its ratio.
  void SetPictureRatio(int r) override { PictureRatioRef() = r; }
  void StorePictureRatio(int r) override { PictureRatioRef() = r; }
  void LoadPicture(const std::string& fileName) override {
    qb::designer::TPicture loaded;
    std::string error;
    if (!qb::designer::LoadPictureFile(fileName, loaded, &error)) throw EPictureError(error);
    FDecoded = std::move(loaded);
    this->Picture = FDecoded.FileBytes;
  }
  void SetOriginalWidth(int v) override { FOriginalWidth = v; }
  void SetOriginalHeight(int v) override { FOriginalHeight = v; }
  void SetPictureWidth(int v) override { FPictureWidth = v; }
  void SetPictureHeight(int v) override { FPictureHeight = v; }
  // The matrix is never sized by the designer: both leave an empty one.
  void ClearImageMatrix() override {
    for (auto& column : FImageMatrix) std::fill(column.begin(), column.end(), uint8_t(0));
  }
  void SetImageMatrixPixel(int column, int row, uint8_t v) override {
    if (column < 0 || size_t(column) >= FImageMatrix.size() || row < 0 ||
        size_t(row) >= FImageMatrix[size_t(column)].size())
      return;
    FImageMatrix[size_t(column)][size_t(row)] = v;
  }
  // Blend colour and property set: stored only.
  TColor GetBlendColor() override { return FBlendColor; }
  void SetBlendColor(TColor v) override { FBlendColor = v; }
  TObjectPropertySet GetPropertySet() override { return this->FPropertySet; }
  void SetPropertySet(const TObjectPropertySet& v) override {
    this->FPropertySet = Legacy ? OlderPropertySetPart(v) : v;
  }
  // Bounds: the block's.
  double GetLeft() override { return this->Left; }
  double GetTop() override { return this->Top; }
  double GetWidth() override { return this->Width; }
  double GetHeight() override { return this->Height; }
  void SetLeft(double v) override { Store(this->Left, v); }
  void SetTop(double v) override { Store(this->Top, v); }
  void SetWidth(double v) override { Store(this->Width, v); }
  void SetHeight(double v) override { Store(this->Height, v); }

 protected:
  // The construction (the path given; the older one leaves Tag at 0).
  void ConstructScreenSaver(const std::string& path, int tag);
  void Changed() {
    if (!Legacy) this->Redraw();
  }
  template <class T, class V>
  void Store(T& field, const V& v) {
    if (Legacy)
      field = T(v);
    else
      this->PackSet(field, v);
  }
};

extern template class TEveScreenSaverCommon<TCustomDiagramBlock, false>;
extern template class TEveScreenSaverCommon<TFlowchartBlock, true>;

}  // namespace qb::widgets
