// Paints a diagram without a window: onto a QImage or into a PNG file.
#pragma once

#include <QImage>
#include <string>

#include "designer/diagram/diagram.h"

namespace qb::diagram {

// Fills the image with the diagram's colour and paints the diagram on it
// with the Qt drawer and measurer.
void RenderDiagram(TatDiagram& diagram, QImage& image);
// An image (32-bit RGB) just large enough for the blocks (at least 1 by 1),
// painted.
QImage RenderDiagram(TatDiagram& diagram);
// Writes the rendered diagram as PNG; throws EDiagramError
// ("Cannot write file \"...\"") when the file cannot be written.
void RenderDiagramToPng(TatDiagram& diagram, const std::string& fileName);

}  // namespace qb::diagram
