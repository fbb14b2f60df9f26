/*
 * Sets up a block of fixed size that shows a program picture and carries a buffer size, and lists
 * the rows it publishes.
 */
#include "designer/widgets/dgr_audio.h"

namespace qb::widgets {

TDgrAudio::TDgrAudio() {
  Shape = bsNoShape;
  // Each restriction is a bit position in a 64-bit mask, so the 1 is widened before the shift.
  Restrictions = (int64_t(1) << crNoResize) | (int64_t(1) << crNoRotation) | (int64_t(1) << crKeepRatio);
  Transparent = false;
  Pen.Style = psClear;
  Pen.Width = 0;
  Height = 30, Width = 30;
  BufferSize = 5000;
  FPropertySet.set(size_t(qb::designer::_opBufferSize));
  // The pack paints the picture stretched over the block.
  Picture = ReadProgramResource("AUDIO_IMG");
  // The block cannot be resized or rotated, so it shows no handles.
  for (TBlockHandle& handle : Handles) handle.Visible = false;
}

const TClassInfo& TDgrAudio::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TDgrAudio;
    TClassInfo c{"TDgrAudio", &TCustomDiagramBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    const TClassInfo& block = TCustomDiagramBlock::StaticClassInfo();
    for (const char* name : {"Tag", "Left", "Top", "Width", "Height"}) c.Props.push_back(PackProp(block, name));
    // The block's own row stands between two groups of inherited ones; the order of these calls is
    // the order of the list.
    c.Props.push_back(MakeProp<C, uint16_t>("BufferSize", TPropKind::Integer, &C::BufferSize));
    for (const char* name : {"Brush", "SelBrush", "Color", "SelColor", "Pen", "Restrictions", "MinWidth", "MinHeight",
                             "Cursor", "Visible", "Layer", "LayerName", "ShowHint", "Hint"})
      c.Props.push_back(PackProp(block, name));
    return c;
  }();
  return info;
}

}  // namespace qb::widgets
