/*
 * Starts the current screen saver from the construction it shares with the older one, and
 * describes its properties. The description is built on the first request and the same object
 * serves every instance.
 */
#include "designer/widgets/dgr_ft_screen_saver.h"

namespace qb::widgets {

TDgrEveScreenSaver::TDgrEveScreenSaver() { ConstructScreenSaver("NO_IMAGE.BMP", 255); }

const TClassInfo& TDgrEveScreenSaver::StaticClassInfo() {
  // The lambda runs once, when the static is initialised, so the returned reference stays valid
  // and later calls cost nothing.
  static const TClassInfo info = [] {
    using C = TDgrEveScreenSaver;
    TClassInfo c{"TDgrEveScreenSaver", &TCustomDiagramBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    std::vector<TPropInfo>& r = c.Props;
    const TClassInfo& block = TCustomDiagramBlock::StaticClassInfo();
    for (const char* name : {"Tag", "Left", "Top", "Width", "Height", "Brush", "SelBrush", "Color", "SelColor", "Pen",
                             "Restrictions", "MinWidth", "MinHeight", "Cursor", "Layer", "LayerName", "ShowHint", "Hint",
                             "Picture"})
      r.push_back(PackProp(block, name));
    // These rows point at the fields themselves and not at the setters, so the PicturePath row is
    // only the text, while SetPicturePath also loads the file. PictureRatio names the field that
    // PictureRatioRef returns for this non-legacy class.
    r.push_back(MakeProp<C, std::string>("PictureName", TPropKind::String, &C::FPictureName));
    r.push_back(MakeProp<C, int>("PictureRatio", TPropKind::Integer, &C::FPictureRatio));
    r.push_back(MakeProp<C, bool>("Enabled", TPropKind::Boolean, &C::FEnabled));
    r.push_back(ColorFieldProp<C, TColor>("BlendColor", &C::FBlendColor));
    r.push_back(MakeProp<C, std::string>("PicturePath", TPropKind::String, &C::FPicturePath));
    r.push_back(MakeProp<C, int>("PictureWidth", TPropKind::Integer, &C::FPictureWidth));
    r.push_back(MakeProp<C, int>("PictureHeight", TPropKind::Integer, &C::FPictureHeight));
    r.push_back(MakeProp<C, int>("OriginalWidth", TPropKind::Integer, &C::FOriginalWidth));
    r.push_back(MakeProp<C, int>("OriginalHeight", TPropKind::Integer, &C::FOriginalHeight));
    for (const char* name : {"Transparent", "Transparency"}) r.push_back(PackProp(block, name));
    return c;
  }();
  return info;
}

}  // namespace qb::widgets
