/*
 * Keeps drawing as data: paths are stored as lists of figures, and the recording drawer notes what
 * it is asked to do and paints nothing. Its drawing calls pass through Log, which checks the
 * numbers and appends one record, so the records stand in call order. The pen and brush are also
 * held as a current state, which Save and Restore push and pop; the view and the rotation are only
 * logged. Lines and CallsOf read the records back.
 */
#include "designer/diagram/drawer.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace qb::diagram {

uint8_t TransparencyToAlpha(int transparency) {
  // Without the clamp a transparency of -20 would give 306, which wraps to 50 in eight bits.
  const int t = std::clamp(transparency, 0, 100);
  // 0 percent gives 255, 50 gives 127.5 and so 128, 100 gives 0.
  return static_cast<uint8_t>(std::lround(255.0 * (100 - t) / 100.0));
}

// ---- paths -------------------------------------------------------------------------

void TDrawerPath::AddRectangle(double left, double top, double width, double height) {
  // The size becomes a second corner: left 10, top 20, width 30, height 40 is stored as (10, 20)
  // and (40, 60).
  Figures.push_back({pkRectangle, {{left, top}, {left + width, top + height}}, 0, 0});
}

void TDrawerPath::AddEllipse(double left, double top, double width, double height) {
  Figures.push_back({pkEllipse, {{left, top}, {left + width, top + height}}, 0, 0});
}

void TDrawerPath::AddRoundRect(double left, double top, double width, double height, double radiusX, double radiusY) {
  Figures.push_back({pkRoundRect, {{left, top}, {left + width, top + height}}, radiusX, radiusY});
}

void TDrawerPath::AddPolygon(const std::vector<TDrawPoint>& points) { Figures.push_back({pkPolygon, points, 0, 0}); }

// ---- the recording drawer ------------------------------------------------------------

void TRecordingDrawer::Log(std::string op, std::vector<double> args, std::string text) {
  // Checked before anything is stored, so a refused call leaves no record.
  for (const double a : args)
    if (!std::isfinite(a)) throw std::logic_error("drawer call " + op + " with a coordinate that is not finite");
  FCalls.push_back({std::move(op), std::move(args), std::move(text)});
}

void TRecordingDrawer::SetView(double scale, double offsetX, double offsetY) { Log("SetView", {scale, offsetX, offsetY}); }

void TRecordingDrawer::SetPen(const TDrawerPen& pen) {
  // Logged before the state changes: if Log throws, the old pen stays current.
  Log("SetPen", {pen.Width, double(pen.Color), double(pen.Transparency), double(pen.Style)});
  FState.Pen = pen;
}

void TRecordingDrawer::SetBrush(const TDrawerBrush& brush) {
  Log("SetBrush", {double(brush.Color), double(brush.Color2), double(brush.Mode), double(brush.Direction),
                   double(brush.Transparency)});
  FState.Brush = brush;
}

void TRecordingDrawer::Rectangle(double x1, double y1, double x2, double y2) { Log("Rectangle", {x1, y1, x2, y2}); }

void TRecordingDrawer::Ellipse(double x1, double y1, double x2, double y2) { Log("Ellipse", {x1, y1, x2, y2}); }

void TRecordingDrawer::RoundRect(double x1, double y1, double x2, double y2, double radiusX, double radiusY) {
  Log("RoundRect", {x1, y1, x2, y2, radiusX, radiusY});
}

void TRecordingDrawer::Polygon(const std::vector<TDrawPoint>& points) {
  std::vector<double> args;
  // Points are flattened to X, Y pairs: (1, 2) and (3, 4) are logged as 1 2 3 4.
  for (const auto& p : points) args.push_back(p.X), args.push_back(p.Y);
  Log("Polygon", std::move(args));
}

void TRecordingDrawer::Path(const TDrawerPath& path) {
  // Indexed by TKind, so the names must stay in the order of that enum.
  static const char* const kNames[] = {"rect", "ellipse", "roundrect", "polygon"};
  std::vector<double> args;
  std::string kinds;
  for (const auto& f : path.Figures) {
    if (!kinds.empty()) kinds += ' ';
    kinds += kNames[f.Kind];
    for (const auto& p : f.Points) args.push_back(p.X), args.push_back(p.Y);
    // Only a round rectangle adds its radii: it takes six numbers, a rectangle or ellipse four.
    if (f.Kind == TDrawerPath::pkRoundRect) args.push_back(f.RadiusX), args.push_back(f.RadiusY);
  }
  Log("Path", std::move(args), kinds);
}

void TRecordingDrawer::Line(double x1, double y1, double x2, double y2) { Log("Line", {x1, y1, x2, y2}); }

void TRecordingDrawer::Picture(const TDrawRect& rect, const std::string& data) {
  Log("Picture", {rect.Left, rect.Top, rect.Right, rect.Bottom}, std::to_string(data.size()) + " bytes");
}

void TRecordingDrawer::TextInRect(const TDrawRect& rect, const std::string& text, const TDiagramFont& font,
                                  const TTextFormat& format) {
  // Of the font only the size is logged, and of the format not the wrapping or clipping, so a
  // change there does not show in the record.
  Log("TextInRect", {rect.Left, rect.Top, rect.Right, rect.Bottom, double(font.Size), double(format.Alignment),
                     double(format.VertAlign), double(format.Transparency)},
      text);
}

void TRecordingDrawer::TextOut(int x, int y, const std::string& text, const TDiagramFont& font, double scale) {
  Log("TextOut", {double(x), double(y), double(font.Size), scale}, text);
}

void TRecordingDrawer::Save() {
  Log("Save", {});
  FStack.push_back(FState);
}

void TRecordingDrawer::Restore() {
  // Tested before logging, so an unmatched Restore leaves no record either.
  if (FStack.empty()) throw std::logic_error("drawer Restore without Save");
  Log("Restore", {});
  FState = FStack.back();
  FStack.pop_back();
}

void TRecordingDrawer::Rotate(double angle, double cx, double cy) { Log("Rotate", {angle, cx, cy}); }

std::vector<std::string> TRecordingDrawer::Lines() const {
  std::vector<std::string> lines;
  for (const auto& c : FCalls) {
    std::ostringstream s;
    // 17 significant digits tell any two doubles apart: 0.5 prints as 0.5, but 0.1 as
    // 0.10000000000000001.
    s.precision(17);
    s << c.Op;
    for (const double a : c.Args) s << ' ' << a;
    if (!c.Text.empty()) s << " '" << c.Text << "'";
    lines.push_back(s.str());
  }
  return lines;
}

// Returns copies, which stay valid after Clear.
std::vector<TDrawCall> TRecordingDrawer::CallsOf(const std::string& op) const {
  std::vector<TDrawCall> out;
  for (const auto& c : FCalls)
    if (c.Op == op) out.push_back(c);
  return out;
}

}  // namespace qb::diagram
