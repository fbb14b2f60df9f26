/*
 * Sets up the image widget, lists its properties and paints it. The block's own painting comes
 * first; on an FT8xx board PaintBlock then lays a half-transparent or fainter rectangle of
 * FBlendColor over it to preview the tint. The constructor also asks CreatedOnFT8xx, for the image
 * defaults and the property set, so the board must be known by then.
 */
#include "designer/widgets/dgr_image.h"

#include "designer/diagram/drawer.h"

namespace qb::widgets {

TDgrImage::TDgrImage() {
  // Runs first, so the values assigned below hold whatever the shared construction stored in those
  // fields.
  ConstructImage(*this, CreatedOnFT8xx(), "NO_IMAGE.BMP");
  FVisible = true;
  Active = true;
  FStatic = false;
  FPressColor = 0xE2E2E2;
  FPropertySet = ImagePropertySet(CreatedOnFT8xx());
}

const TClassInfo& TDgrImage::StaticClassInfo() {
  // The table is built on the first call and the same object is returned from then on.
  static const TClassInfo info = [] {
    using C = TDgrImage;
    TClassInfo c{"TDgrImage", &TCustomDiagramBlock::StaticClassInfo(), {}};
    c.OwnList = true;
    std::vector<TPropInfo>& r = c.Props;
    const TClassInfo& block = TCustomDiagramBlock::StaticClassInfo();
    // These three helpers make rows that go through a getter and a setter instead of a field. Use
    // them where the widget has accessors, so that a value set by name takes the same path as one
    // set in code.
    auto flag = [](const char* name, auto get, auto set) {
      return AccessorProp<C>(
          name, TPropKind::Boolean, [get](C& w) { return BoolValue(get(w)); },
          [set](C& w, const TValue& v) { set(w, v.Int != 0); });
    };
    auto integer = [](const char* name, auto get, auto set) {
      // The value is narrowed to int before it reaches the setter.
      return AccessorProp<C>(
          name, TPropKind::Integer, [get](C& w) { return TValue::OfInt(get(w)); },
          [set](C& w, const TValue& v) { set(w, int(v.Int)); });
    };
    auto real = [](const char* name, auto get, auto set) {
      return AccessorProp<C>(
          name, TPropKind::Float, [get](C& w) { return TValue::OfFloat(get(w)); },
          [set](C& w, const TValue& v) { set(w, v.Float); });
    };
    for (const char* name : {"Tag", "Left", "Top", "Width", "Height", "Picture", "Layer", "LayerName"})
      r.push_back(PackProp(block, name));
    r.push_back(flag("Visible", [](C& w) { return w.GetVisible(); }, [](C& w, bool v) { w.SetVisible(v); }));
    r.push_back(flag("Active", [](C& w) { return w.GetActive(); }, [](C& w, bool v) { w.SetActive(v); }));
    Append(r, HandlerProps<C>());
    r.push_back(MakeProp<C, std::string>("PictureName", TPropKind::String, &C::FPictureName));
    r.push_back(ColorFieldProp<C, TColor>("ColorTo", &C::FColorTo));
    r.push_back(ColorFieldProp<C, TColor>("PressColor", &C::FPressColor));
    r.push_back(ColorFieldProp<C, TColor>("PressColorTo", &C::FPressColorTo));
    r.push_back(MakeProp<C, uint8_t>("Ratio", TPropKind::Integer, &C::Ratio));
    r.push_back(MakeProp<C, std::string>("PicturePath", TPropKind::String, &C::FPicturePath));
    // The flag is read and written directly, without an accessor of the widget.
    r.push_back(flag("Static_", [](C& w) { return w.FStatic; }, [](C& w, bool v) { w.FStatic = v; }));
    r.push_back(MakeProp<C, int>("PictureWidth", TPropKind::Integer, &C::FPictureWidth));
    r.push_back(MakeProp<C, int>("PictureHeight", TPropKind::Integer, &C::FPictureHeight));
    Append(r, SoundProps<C>());
    r.push_back(ColorFieldProp<C, TColor>("BlendColor", &C::FBlendColor));
    r.push_back(MakeProp<C, int>("OriginalWidth", TPropKind::Integer, &C::FOriginalWidth));
    r.push_back(MakeProp<C, int>("OriginalHeight", TPropKind::Integer, &C::FOriginalHeight));
    r.push_back(PackProp(block, "Angle"));
    r.push_back(integer("RotationCenterLeft", [](C& w) { return w.GetRotationCenterLeft(); },
                        [](C& w, int v) { w.SetRotationCenterLeft(v); }));
    r.push_back(integer("RotationCenterTop", [](C& w) { return w.GetRotationCenterTop(); },
                        [](C& w, int v) { w.SetRotationCenterTop(v); }));
    r.push_back(MakeProp<C, int>("PictureRatio", TPropKind::Integer, &C::FPictureRatio));
    r.push_back(PackProp(block, "Transparent"));
    r.push_back(PackProp(block, "Transparency"));
    r.push_back(real("ScaleX", [](C& w) { return w.GetScaleX(); }, [](C& w, double v) { w.SetScaleX(v); }));
    r.push_back(real("ScaleY", [](C& w) { return w.GetScaleY(); }, [](C& w, double v) { w.SetScaleY(v); }));
    return c;
  }();
  return info;
}

// The path is cleared first, so a reused one does not keep its earlier figures. The corners run
// clockwise from the top left, and PaintBlock fills the result as the tint.
void TDgrImage::BuildOutlinePath(TDrawerPath& path, const TDrawRect& r) {
  path.Clear();
  path.AddPolygon({{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}});
}

void TDgrImage::PaintBlock(TDrawContext& c) {
  TCustomDiagramBlock::PaintBlock(c);
  if (!CreatedOnFT8xx()) return;
  TDrawerBrush brush;
  brush.Mode = bmSolid;
  // White stands for no blending: nothing is drawn over the picture, and the drawer is left with a
  // fully transparent brush.
  if (FBlendColor == clWhite) {
    brush.Transparency = 100;  // no tint
    c.Drawer.SetBrush(brush);
    return;
  }
  const TDrawRect r = DrawingRect();
  // A rectangle with an infinite or undefined edge gets no tint, but the block's own painting has
  // already been done.
  if (!AllFinite({r.Left, r.Top, r.Right, r.Bottom})) return;
  brush.Color = brush.Color2 = FBlendColor;
  // Maps the widget's 0 to 100 onto 50 to 100: 0 gives 50, 50 gives 75 and 100 gives 100. The tint
  // therefore hides at most half of the picture and fades out together with it.
  brush.Transparency = Transparency * 50 / 100 + 50;
  c.Drawer.SetBrush(brush);
  TDrawerPen none;
  // Without the clear pen the tint's rectangle would be outlined with whatever pen the drawer
  // held.
  none.Style = psClear;
  c.Drawer.SetPen(none);
  TDrawerPath path;
  BuildOutlinePath(path, r);
  c.Drawer.Path(path);
}

}  // namespace qb::widgets
