// What the image (TDgrImage) and the image of older screens (TDgrImageOld,
// legacy/) share.
//
// An image shows a picture file scaled over its block. On generic
// controllers it keeps a whole-number picture ratio; on FT8xx controllers it
// is rotated about a rotation centre, scaled in both directions and tinted
// with a blend colour. The generators place a rotated bitmap by
// GetRotatedLeft/GetRotatedTop, so their arithmetic is exact here.
#pragma once

#include <cmath>
#include <string>

#include "designer/core/picture.h"
#include "designer/widgets/capability_parts.h"

namespace qb::widgets {

// A picture file that cannot be read or decoded.
class EPictureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The picture a block holds (its Picture bytes) in `decoded`: decoded again
// when the bytes differ from the ones last decoded there (a screen read from
// its file, an undo, a paste). Bytes that are no BMP or JPEG picture give an
// empty bitmap; `decoded` then still records them.
void SyncDecodedPicture(const std::string& bytes, qb::designer::TPicture& decoded);

// The image's inspector rows: the always-shown ones, then the rotation,
// scale and blend rows on FT8xx or the picture ratio elsewhere.
TObjectPropertySet ImagePropertySet(bool ft8xx);

// The pack's block made of the block's rectangle and its rotation angle.
struct TImageGeometry {
  double Left, Top, Width, Height, Angle;
  double CenterPercentX, CenterPercentY;  // the relative rotation centre

  // (x, y) turned by `degrees` about (cx, cy), as the pack turns a block.
  static void Rotate(double degrees, double cx, double cy, double& x, double& y);
  // The block's middle.
  void Center(double& x, double& y) const;
  // The absolute rotation centre: the relative one mapped into the block,
  // then turned by Angle about the block's middle.
  void RotationCenter(double& x, double& y) const;
  // The block's middle turned by -Angle about the rotation centre, less the
  // middle: what the generators add to Left and Top (0, 0 when Angle is 0).
  void RotatedOffset(double& dx, double& dy) const;
  // The relative centre after the absolute one moved by (dx, dy) (the
  // rotation-centre handle dragged by that much); unchanged on a block
  // without width or height.
  void MoveRotationCenter(double dx, double dy, double& percentX, double& percentY) const;
};

// The image operations over a widget W that provides: the pack's block
// values, PictureRatioRef() (where W keeps the ratio), Changed() (a redraw
// or nothing) and the fields FPicturePath, FPictureName, FPictureWidth,
// FPictureHeight, FOriginalWidth, FOriginalHeight, FBlendColor,
// FImageMatrix and FDecoded (the picture decoded for its size).
template <class W>
class TImageCommon : public IOvRotationProperty, public IOvImageProperties, public IOvBlendColorProperty {
 public:
  TImageGeometry Geometry() const {
    const W& w = static_cast<const W&>(*this);
    return {w.Left, w.Top, w.Width, w.Height, w.Angle, w.RotationCenterLeft, w.RotationCenterTop};
  }
  void GetCenter(double& x, double& y) const { Geometry().Center(x, y); }
  double GetRotatedLeft() const {
    double dx = 0, dy = 0;
    Geometry().RotatedOffset(dx, dy);
    return Self().Left + dx;
  }
  double GetRotatedTop() const {
    double dx = 0, dy = 0;
    Geometry().RotatedOffset(dx, dy);
    return Self().Top + dy;
  }

  // ---- rotation ----
  int GetAngle() override { return int(std::nearbyint(Self().Angle)); }
  // Width / OriginalWidth; 1 while OriginalWidth is 0 (no size to scale).
  double GetScaleX() override { return Self().FOriginalWidth == 0 ? 1 : Self().Width / Self().FOriginalWidth; }
  double GetScaleY() override { return Self().FOriginalHeight == 0 ? 1 : Self().Height / Self().FOriginalHeight; }
  int GetRotationCenterLeft() override {
    double x = 0, y = 0;
    Geometry().RotationCenter(x, y);
    return int(std::nearbyint(x));
  }
  int GetRotationCenterTop() override {
    double x = 0, y = 0;
    Geometry().RotationCenter(x, y);
    return int(std::nearbyint(y));
  }
  void SetAngle(int v) override {
    Self().Angle = v;
    Self().Changed();
  }
  // Width := OriginalWidth * s; the size stays while OriginalWidth is 0.
  void SetScaleX(double s) override {
    if (Self().FOriginalWidth == 0) return;
    Self().Width = Self().FOriginalWidth * s;
    Self().Changed();
  }
  void SetScaleY(double s) override {
    if (Self().FOriginalHeight == 0) return;
    Self().Height = Self().FOriginalHeight * s;
    Self().Changed();
  }
  void SetRotationCenterLeft(int v) override { MoveCenter(v - GetRotationCenterLeft(), 0); }
  void SetRotationCenterTop(int v) override { MoveCenter(0, v - GetRotationCenterTop()); }

  // ---- the picture ----
  std::string GetPicturePath() override { return Self().FPicturePath; }
  std::string GetPictureName() override { return Self().FPictureName; }
  int GetPictureRatio() override { return Self().PictureRatioRef(); }
  int GetOriginalWidth() override { return Self().FOriginalWidth; }
  int GetOriginalHeight() override { return Self().FOriginalHeight; }
  // The size of the picture held itself.
  int GetGraphicWidth() override { return HeldPicture().Bitmap.Width; }
  int GetGraphicHeight() override { return HeldPicture().Bitmap.Height; }
  TImageMatrix& GetImageMatrix() override { return Self().FImageMatrix; }
  // The picture held: its file's bytes (what is drawn and stored) and the
  // bitmap decoded from them. A JPEG picture gives its decoded pixels as
  // the bitmap and stays a JPEG picture.
  qb::diagram::TBitmap* GetBitmap() override { return &HeldPicture().Bitmap; }
  qb::diagram::TPicture* GetPicture() override { return &HeldPicture(); }
  // A copy of the picture given; redrawn. A picture made in memory (no
  // file's bytes) is kept as its bitmap and draws nothing.
  void SetPicture(const qb::diagram::TPicture& v) override {
    Self().FDecoded = v;
    Self().Picture = v.FileBytes;
    Self().Changed();
  }
  // Stores the path, then loads the file (its error reaches the caller with
  // the path already stored).
  void SetPicturePath(const std::string& v) override {
    Self().FPicturePath = v;
    LoadPicture(v);
    Self().Changed();
  }
  void SetPictureName(const std::string& v) override {
    Self().FPictureName = ShortString(v);
    Self().Changed();
  }
  // Stores r and scales both sides to it.
  void SetPictureRatio(int r) override {
    Self().PictureRatioRef() = r;
    SetScaleX(r);
    SetScaleY(r);
  }
  void StorePictureRatio(int r) override { Self().PictureRatioRef() = r; }
  // The picture of a BMP or JPEG file (by its extension); a file that cannot
  // be read or decoded throws EPictureError naming it and leaves the
  // picture as it was.
  void LoadPicture(const std::string& fileName) override {
    qb::designer::TPicture loaded;
    std::string error;
    if (!qb::designer::LoadPictureFile(fileName, loaded, &error)) throw EPictureError(error);
    Self().FDecoded = std::move(loaded);
    Self().Picture = Self().FDecoded.FileBytes;
  }
  void SetOriginalWidth(int v) override { Self().FOriginalWidth = v; }
  void SetOriginalHeight(int v) override { Self().FOriginalHeight = v; }
  void SetPictureWidth(int v) override { Self().FPictureWidth = v; }
  void SetPictureHeight(int v) override { Self().FPictureHeight = v; }
  // Zeroes round(Width) columns of round(Height) rows of a matrix that is
  // not empty; cells beyond the matrix are not touched.
  void ClearImageMatrix() override {
    TImageMatrix& m = Self().FImageMatrix;
    if (m.empty()) return;
    const long columns = std::lround(Self().Width), rows = std::lround(Self().Height);
    for (long c = 0; c < columns && size_t(c) < m.size(); ++c)
      for (long r = 0; r < rows && size_t(r) < m[size_t(c)].size(); ++r) m[size_t(c)][size_t(r)] = 0;
  }
  // One cell; indexes outside the matrix store nothing.
  void SetImageMatrixPixel(int column, int row, uint8_t v) override {
    TImageMatrix& m = Self().FImageMatrix;
    if (column < 0 || size_t(column) >= m.size() || row < 0 || size_t(row) >= m[size_t(column)].size()) return;
    m[size_t(column)][size_t(row)] = v;
  }

  // ---- blend colour ----
  TColor GetBlendColor() override { return Self().FBlendColor; }
  void SetBlendColor(TColor v) override {
    Self().FBlendColor = v;
    Self().Changed();
  }

 private:
  W& Self() { return static_cast<W&>(*this); }
  const W& Self() const { return static_cast<const W&>(*this); }
  qb::designer::TPicture& HeldPicture() {
    // A picture set in memory without a file's bytes stays as it was set.
    if (!Self().Picture.empty() || !Self().FDecoded.FileBytes.empty())
      SyncDecodedPicture(Self().Picture, Self().FDecoded);
    return Self().FDecoded;
  }
  void MoveCenter(double dx, double dy) {
    double px = 0, py = 0;
    Geometry().MoveRotationCenter(dx, dy, px, py);
    Self().RotationCenterLeft = px, Self().RotationCenterTop = py;
    Self().Changed();
  }
};

// The construction steps both images share, in their order: silver,
// rectangle, transparent, no pen, Tag 255, neither resized nor rotated; on
// FT8xx the centre in the middle, a white blend colour, the sounds, a
// rotation step of 1 and no restrictions; minimum size 1, 89 by 89, every
// handle hidden elsewhere; the placeholder picture "NO_IMAGE" (EResNotFound
// without it), the name "no image", the original size and the path.
template <class W>
void ConstructImage(W& w, bool ft8xx, const std::string& path) {
  w.Color = clSilver;
  w.Shape = bsRectangle;
  w.PictureRatioRef() = 1;
  w.Transparent = true;
  w.Pen.Style = psClear;
  w.Pen.Width = 0;
  w.Tag = 255;
  w.Restrictions = (int64_t(1) << crNoResize) | (int64_t(1) << crNoRotation);
  if (ft8xx) {
    w.RotationCenterLeft = w.RotationCenterTop = 50;
    w.FBlendColor = clWhite;
    w.SetFT8xxSoundDefaults(true);
    w.RotationStep = 1;
    w.Restrictions = 0;
  }
  w.MinWidth = w.MinHeight = 1;
  w.Width = w.Height = 89;
  if (!ft8xx)
    for (TBlockHandle& handle : w.Handles) handle.Visible = false;
  w.Picture = ReadProgramResource("NO_IMAGE");
  qb::designer::DecodeBmp(w.Picture, w.FDecoded.Bitmap);
  w.FDecoded.FileBytes = w.Picture;
  w.FPictureName = "no image";
  w.FOriginalHeight = int(std::nearbyint(w.Height));
  w.FOriginalWidth = int(std::nearbyint(w.Width));
  w.FPicturePath = path;
}

}  // namespace qb::widgets
