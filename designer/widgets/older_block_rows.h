// The rows of older screens that the pack's flowchart and state blocks
// carried: the legacy widgets read them, and the current widgets that still
// stand on such a block (the polygon, the FT8xx texts) keep them.
#pragma once

#include <vector>

#include "designer/widgets/widget_base.h"

namespace qb::widgets {

// The rows themselves; Strings, Alignment, VertAlign and WordWrap are read
// but never written.
struct TOlderBlockRows {
  TDiagramStrings Strings;
  TAlignment Alignment = taCenter;
  TVertAlignment VertAlign = vaCenter;
  bool ClipText = true;
  bool WordWrap = true;
  bool ParentShowHint = true;
  bool BitmapTransparent = false;
};

// The rows after Name of a legacy widget on the pack's flowchart or state
// block, up to Transparency: Tag, Left, Top, Width, Height, Angle, Brush,
// SelBrush, Color, SelColor, Pen, Strings ... LayerName, Transparency. C
// derives from TOlderBlockRows. BitmapMode and PictureMode are kept as read.
template <class C>
void AppendOlderBlockRows(std::vector<TPropInfo>& r) {
  const TClassInfo& block = TCustomDiagramBlock::StaticClassInfo();
  for (const char* name :
       {"Tag", "Left", "Top", "Width", "Height", "Angle", "Brush", "SelBrush", "Color", "SelColor", "Pen"})
    r.push_back(PackProp(block, name));
  r.push_back(NotStored(MakeObjectProp<C, TDiagramStrings>("Strings", &C::Strings)));
  r.push_back(NotStored(EnumProp(MakeProp<C, TAlignment>("Alignment", TPropKind::Enum, &C::Alignment), AlignmentInfo())));
  r.push_back(
      NotStored(EnumProp(MakeProp<C, TVertAlignment>("VertAlign", TPropKind::Enum, &C::VertAlign), VertAlignmentInfo())));
  r.push_back(MakeProp<C, bool>("ClipText", TPropKind::Boolean, &C::ClipText));
  r.push_back(NotStored(MakeProp<C, bool>("WordWrap", TPropKind::Boolean, &C::WordWrap)));
  for (const char* name :
       {"TextCells", "Restrictions", "Font", "DiagramFont", "MinWidth", "MinHeight", "Shadow", "ShowHint", "Hint"})
    r.push_back(PackProp(block, name));
  r.push_back(MakeProp<C, bool>("ParentShowHint", TPropKind::Boolean, &C::ParentShowHint));
  r.push_back(PackProp(block, "Gradient"));
  r.push_back(PackProp(block, "Bitmap"));
  r.push_back(MakeProp<C, bool>("BitmapTransparent", TPropKind::Boolean, &C::BitmapTransparent));
  for (const char* name : {"MetaFile", "Picture", "Transparent", "Cursor", "StringData", "Visible", "Layer", "LayerName",
                           "Transparency"})
    r.push_back(PackProp(block, name));
}

}  // namespace qb::widgets
