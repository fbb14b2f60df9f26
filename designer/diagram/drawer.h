// The drawer: what a block paints with. Pen, brush, shapes, paths, text,
// a state stack and rotation, all in unrounded coordinates of the diagram
// (pixels of the screen before the drawing scale and the ruler offsets).
// The Qt drawer paints onto a QPainter (designer/diagram/qt); the recording
// drawer here logs every call for exact geometry in tests and tools.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "designer/diagram/blocks.h"

namespace qb::diagram {

struct TDrawPoint {
  double X = 0, Y = 0;
};

// A rectangle by its corners.
struct TDrawRect {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
  double Width() const { return Right - Left; }
  double Height() const { return Bottom - Top; }
};

// ---- colours -------------------------------------------------------------------

// A colour ready for painting: red, green, blue and alpha, or none.
struct TDrawColor {
  uint8_t R = 0, G = 0, B = 0, A = 255;
  bool None = false;
  bool operator==(const TDrawColor&) const = default;
};

// Transparency in percent as alpha: round(255 * (100 - T) / 100), T taken
// to 0..100 first.
uint8_t TransparencyToAlpha(int transparency);

// ---- pen and brush ---------------------------------------------------------------

struct TDrawerPen {
  double Width = 1;
  TColor Color = clBlack;
  int Transparency = 0;  // percent
  TPenStyle Style = psSolid;
  bool operator==(const TDrawerPen&) const = default;
};

enum TDrawerBrushMode { bmSolid, bmClear, bmGradient };

struct TDrawerBrush {
  TColor Color = clWhite;
  TColor Color2 = clWhite;  // the gradient's end colour
  TDrawerBrushMode Mode = bmSolid;
  TGradientDirection Direction = grTopBottom;
  int Transparency = 0;  // percent
  bool operator==(const TDrawerBrush&) const = default;
};

// ---- paths -----------------------------------------------------------------------

// An outline made of closed figures.
class TDrawerPath {
 public:
  enum TKind { pkRectangle, pkEllipse, pkRoundRect, pkPolygon };
  struct TFigure {
    TKind Kind = pkRectangle;
    std::vector<TDrawPoint> Points;  // two corners, or the polygon's points
    double RadiusX = 0, RadiusY = 0;
  };

  void Clear() { Figures.clear(); }
  bool Empty() const { return Figures.empty(); }
  void AddRectangle(double left, double top, double width, double height);
  void AddEllipse(double left, double top, double width, double height);
  void AddRoundRect(double left, double top, double width, double height, double radiusX, double radiusY);
  void AddPolygon(const std::vector<TDrawPoint>& points);  // closed

  std::vector<TFigure> Figures;
};

// ---- text ------------------------------------------------------------------------

// How a text sits in its rectangle.
struct TTextFormat {
  TAlignment Alignment = taCenter;
  TVertAlignment VertAlign = vaCenter;
  bool WordWrap = false;
  bool Clip = false;
  int Transparency = 0;  // percent, for the text colour
};

// ---- the drawer ------------------------------------------------------------------

class IDrawer {
 public:
  virtual ~IDrawer() = default;

  // The view: diagram coordinates (x, y) land at (x * Scale + OffsetX,
  // y * Scale + OffsetY) on the device.
  virtual void SetView(double scale, double offsetX, double offsetY) = 0;

  virtual void SetPen(const TDrawerPen& pen) = 0;
  virtual void SetBrush(const TDrawerBrush& brush) = 0;
  virtual const TDrawerPen& Pen() const = 0;
  virtual const TDrawerBrush& Brush() const = 0;

  // Filled with the brush and outlined with the pen.
  virtual void Rectangle(double x1, double y1, double x2, double y2) = 0;
  virtual void Ellipse(double x1, double y1, double x2, double y2) = 0;
  virtual void RoundRect(double x1, double y1, double x2, double y2, double radiusX, double radiusY) = 0;
  virtual void Polygon(const std::vector<TDrawPoint>& points) = 0;
  virtual void Path(const TDrawerPath& path) = 0;
  // With the pen only.
  virtual void Line(double x1, double y1, double x2, double y2) = 0;

  // A picture (the bytes of a PNG, BMP or JPEG file) stretched over the
  // rectangle; bytes that are no picture draw nothing.
  virtual void Picture(const TDrawRect& rect, const std::string& data) = 0;

  // Text placed in a rectangle of the diagram, the font colour's alpha from
  // the format's transparency (the smooth path).
  virtual void TextInRect(const TDrawRect& rect, const std::string& text, const TDiagramFont& font,
                          const TTextFormat& format) = 0;
  // Text whose top-left corner is the device pixel (x, y), in the font
  // scaled by `scale` (the plain path: no view transform, whole pixels).
  virtual void TextOut(int x, int y, const std::string& text, const TDiagramFont& font, double scale) = 0;

  // Pen, brush, view and rotation are saved and restored together.
  virtual void Save() = 0;
  virtual void Restore() = 0;
  // Turns what follows by `angle` degrees (clockwise on the screen) about
  // the point (cx, cy).
  virtual void Rotate(double angle, double cx, double cy) = 0;
};

// ---- the drawing context ---------------------------------------------------------

class TatDiagram;

// What the painting steps of a block get: the drawer, the measurer, the
// diagram (null for a block painted on its own) and the view.
struct TDrawContext {
  IDrawer& Drawer;
  TextMeasurer& Measurer;
  TatDiagram* Diagram = nullptr;
  double Scale = 1;
  double OffsetX = 0, OffsetY = 0;  // the rulers
  bool GDIPlus = true;              // the diagram's smooth-drawing switch
};

// ---- the recording drawer ---------------------------------------------------------

// One drawer call: its name, its numbers in order and its text.
struct TDrawCall {
  std::string Op;
  std::vector<double> Args;
  std::string Text;
};

// Logs every call with its doubles and keeps the pen and brush. A call with
// a coordinate that is not finite throws std::logic_error naming the call.
class TRecordingDrawer : public IDrawer {
 public:
  void SetView(double scale, double offsetX, double offsetY) override;
  void SetPen(const TDrawerPen& pen) override;
  void SetBrush(const TDrawerBrush& brush) override;
  const TDrawerPen& Pen() const override { return FState.Pen; }
  const TDrawerBrush& Brush() const override { return FState.Brush; }
  void Rectangle(double x1, double y1, double x2, double y2) override;
  void Ellipse(double x1, double y1, double x2, double y2) override;
  void RoundRect(double x1, double y1, double x2, double y2, double radiusX, double radiusY) override;
  void Polygon(const std::vector<TDrawPoint>& points) override;
  void Path(const TDrawerPath& path) override;
  void Line(double x1, double y1, double x2, double y2) override;
  // Logged with the rectangle and the number of bytes as its text.
  void Picture(const TDrawRect& rect, const std::string& data) override;
  void TextInRect(const TDrawRect& rect, const std::string& text, const TDiagramFont& font,
                  const TTextFormat& format) override;
  void TextOut(int x, int y, const std::string& text, const TDiagramFont& font, double scale) override;
  void Save() override;
  void Restore() override;
  void Rotate(double angle, double cx, double cy) override;

  // The calls, and one line per call ("RoundRect 0.5 0.5 10.5 10.5 2 2").
  const std::vector<TDrawCall>& Calls() const { return FCalls; }
  std::vector<std::string> Lines() const;
  // The calls named `op`.
  std::vector<TDrawCall> CallsOf(const std::string& op) const;
  void Clear() { FCalls.clear(); }

 private:
  void Log(std::string op, std::vector<double> args, std::string text = {});
  struct TState {
    TDrawerPen Pen;
    TDrawerBrush Brush;
  };
  TState FState;
  std::vector<TState> FStack;
  std::vector<TDrawCall> FCalls;
};

}  // namespace qb::diagram
