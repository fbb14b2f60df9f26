/*
 * Paints a diagram into an image the caller supplies, or into one sized from the diagram's device
 * bounds, which the PNG routine then writes to disk.
 */
#include "designer/diagram/qt/render.h"

#include <QPainter>
#include <cmath>

#include "designer/diagram/qt/qt_drawer.h"
#include "designer/diagram/qt/qt_measurer.h"
#include "platform/qt/qt_file_names.h"
#include "platform/qt/qt_files.h"

namespace qb::diagram {

namespace {

constexpr int kMaxSide = 16384;

}  // namespace

void RenderDiagram(TatDiagram& diagram, QImage& image) {
  const QColor background = DrawerColor(diagram.Color);
  // clNone and clDefault give an invalid colour; white takes its place, since a new QImage's
  // pixels are uninitialised and must be covered.
  image.fill(background.isValid() ? background : QColor(Qt::white));
  QPainter painter(&image);
  TQtDrawer drawer(painter);
  TQtTextMeasurer measurer;
  diagram.Paint(drawer, measurer);
}

QImage RenderDiagram(TatDiagram& diagram) {
  const TDrawRect bounds = diagram.DeviceBounds();
  // Room for the pen beyond the right and bottom edges.
  const double w = std::ceil(std::max(bounds.Right, 0.0)) + 2, h = std::ceil(std::max(bounds.Bottom, 0.0)) + 2;
  // Written as a negated test so that a NaN size fails too, and made before the casts to int. A
  // right edge of 99.2 gives 100 + 2 = 102 pixels.
  if (!(w <= kMaxSide && h <= kMaxSide))
    throw EDiagramError("The diagram is too large to render (more than " + std::to_string(kMaxSide) + " pixels)");
  QImage image(int(w), int(h), QImage::Format_RGB32);
  RenderDiagram(diagram, image);
  return image;
}

void RenderDiagramToPng(TatDiagram& diagram, const std::string& fileName) {
  const QImage image = RenderDiagram(diagram);
  if (!platform::SaveImageReplacing(image, platform::FileNameToQString(fileName), "PNG"))
    throw EDiagramError("Cannot write file \"" + fileName + "\"");
}

}  // namespace qb::diagram
