/*
 * Sets up the screen saver block of older screens, publishes its stored fields as a property table
 * and draws it as an outline. The table binds each named row to a member, so values read through
 * it land in the fields that TDgrEveScreenSaver::Assign later copies. Painting uses the drawing
 * rectangle and the drawer's pen, not the picture fields.
 */
#include "designer/widgets/legacy/dgr_ft_screen_saver_old.h"

#include "designer/diagram/drawer.h"
#include "designer/widgets/dgr_ft_text_parts.h"

namespace qb::widgets {

TDgrEveScreenSaverOld::TDgrEveScreenSaverOld() {
  ConstructScreenSaver("", 0);
  // In the older storage this flag marks the object as active; it does not turn the text.
  FirstCell().RotateFont = true;
}

const TClassInfo& TDgrEveScreenSaverOld::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TDgrEveScreenSaverOld;
    TClassInfo c{"TDgrEveScreenSaverOld", &TFlowchartBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    std::vector<TPropInfo>& r = c.Props;
    AppendOlderBlockRows<C>(r);
    r.push_back(MakeProp<C, std::string>("PictureName", TPropKind::String, &C::FPictureName));
    r.push_back(MakeProp<C, bool>("Enabled", TPropKind::Boolean, &C::FEnabled));
    r.push_back(ColorFieldProp<C, TColor>("BlendColor", &C::FBlendColor));
    r.push_back(MakeProp<C, std::string>("PicturePath", TPropKind::String, &C::FPicturePath));
    r.push_back(MakeProp<C, int>("PictureWidth", TPropKind::Integer, &C::FPictureWidth));
    r.push_back(MakeProp<C, int>("PictureHeight", TPropKind::Integer, &C::FPictureHeight));
    r.push_back(MakeProp<C, int>("OriginalWidth", TPropKind::Integer, &C::FOriginalWidth));
    r.push_back(MakeProp<C, int>("OriginalHeight", TPropKind::Integer, &C::FOriginalHeight));
    return c;
  }();
  return info;
}

void TDgrEveScreenSaverOld::PaintShape(TDrawContext& c) {
  const TDrawRect r = DrawingRect();
  // Tested before the pen is touched, so a rectangle with an infinite or NaN edge leaves the
  // drawer as it was.
  if (!AllFinite({r.Left, r.Top, r.Right, r.Bottom})) return;
  TDrawerPen pen = c.Drawer.Pen();
  pen.Width = 2;
  c.Drawer.SetPen(pen);
  const double x[] = {r.Left, r.Left, r.Right, r.Right}, y[] = {r.Top, r.Bottom, r.Bottom, r.Top};
  // The index wraps at 4: the last pass joins corner 3 (right, top) to corner 0 (left, top) and
  // closes the outline.
  for (int i = 0; i < 4; ++i) c.Drawer.Line(x[i], y[i], x[(i + 1) % 4], y[(i + 1) % 4]);
}

}  // namespace qb::widgets
