// The elements of one object record of the FT8xx BASIC generator, field by
// field as the types module declares the record for the object's widget
// class. A value the widget cannot tell (a stand-in that lacks a
// capability its class has) is written as 0, so that every record keeps
// its field count.
#include <algorithm>

#include "designer/core/project_pnra.h"
#include "designer/diagram/tft_utils.h"
#include "designer/generators/ft8xx/code_generator_ft800_basic.h"
#include "designer/generators/ft8xx/ft8xx_types.h"
#include "designer/generators/ft8xx/init_values.h"
#include "designer/generators/gen_utils.h"
#include "platform/numparse.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb::generators::ft8xx {

using namespace qb::diagram;
using S = std::string;

namespace {

S Bool(bool value) { return value ? "1" : "0"; }
S Int(int64_t value) { return std::to_string(value); }

// The index is the event number HasEventAction takes, 0 up to 3 press. The names also end the
// event records' names and must match the "_On" names AddInitObjectsRoutine builds from
// kObjectEvents.
const char* const kEvents[] = {"OnUp", "OnDown", "OnClick", "OnPress"};

}  // namespace

// First works out the values that the column width depends on, then the width, then adds the
// fields in record order. The widget class decides which fields appear; the object's own
// capabilities supply the values. The list form assigns by position, so a field may not be left
// out because its value is missing.
void TCodeGeneratorFT800_Basic::AddObjectInitializer(TStringList& lines, const S& screenName, bool constant,
                                                     int objectIndex, TCustomDiagramBlock& object) {
  TCustomDiagramBlock* o = &object;
  const int type = ObjTypeOfControl(o);
  const S className(ObjTypeClass(type));
  // A block whose type has no widget class has no record, and nothing is added for it.
  if (className.empty()) return;
  const uint32_t caps = WidgetCapabilities(className);
  auto has = [caps](uint32_t bit) { return (caps & bit) != 0; };
  auto is = [&className](std::string_view name) { return className == name; };
  const S N = o->Name;
  const auto* project = TGenerationContext::Project();
  // With binary resources a font or picture is written as its bare identifier, otherwise as the
  // identifier's address with "@".
  const bool binary = project != nullptr && project->UseBinaryResources();
  const bool staticType = IsStaticObjTypeByName(type);

  // Each of these may be null even when the class has the matching capability bit, so the bit
  // alone does not allow a call through the pointer.
  auto* text = query<IOvTextProperty>(o);
  auto* events = query<IOvEventsProperty>(o);
  auto* image = query<IOvImageProperties>(o);
  auto* bounds = query<IOvBoundsProperty>(o);
  auto* brush = query<IOvBrushProperty>(o);
  auto* toggle = query<IOvToggleProperty>(o);

  // The font value.
  S fontValue;
  if (has(wcText)) {
    // A system font is written as its ROM handle number. A custom font is written by identifier,
    // or as 0 when the font list gives no name for it.
    if (text != nullptr && text->GetSystemFont()) {
      fontValue = Int(RomFontHandle(o));
    } else {
      const S identifier = text != nullptr ? FindFontName(o) : S();
      fontValue = identifier.empty() ? "0" : binary ? identifier : "@" + identifier;
    }
  }
  // The owner value.
  S ownerValue = "@" + screenName;
  // With static screens in the project the owner is stored as a number instead of a pointer. The
  // field name below turns on the same condition, and both must change together.
  if (HasStaticScreens()) {
    const TatDiagram* owner = nullptr;
    if (const TScreenList* screens = Screens())
      for (const TatDiagram* s : *screens)
        if (s != nullptr && s->Name == screenName) owner = s;
    ownerValue = Int(ScreenID(owner));
  }
  // The picture.
  S pictureName = "0";
  S pictureExt;
  if (image != nullptr) {
    // A picture without an identifier among the images keeps the name "0", but its extension is
    // still read and decides the ratio below.
    const S identifier = Images.GetImageName(image->GetPicturePath());
    if (!identifier.empty()) pictureName = binary ? identifier : "@" + identifier;
    // Upper case lets ".bmp" and ".Bmp" match the comparison with ".BMP" further down.
    pictureExt = platform::UpperCase(platform::ExtractFileExt(image->GetPicturePath()));
  }
  // The gradient.
  S gradientValue = "_" + FTChipName + "_BRUSH_GR_NONE";
  if (brush != nullptr && brush->GetGradient())
    gradientValue = GradientBrushConstant(brush->GetGradientDirection(), FTChipName);

  // The width of the name (assignments) or value (list) column.
  size_t w;
  // 13 and 11 are the lengths of "OwnerScreenID" and "OwnerScreen", the first field in either
  // case.
  if (!constant) {
    w = HasStaticScreens() ? 13 : 11;
    // Widens the column and cannot narrow it: from 11, "Visible" changes nothing, while
    // "Press_ColorTo" raises it to 13.
    auto widen = [&w](bool condition, std::string_view name) {
      if (condition) w = std::max(w, name.size());
    };
    widen(has(wcVisible), "Visible");
    widen(has(wcEvents), "OnPress");
    widen(has(wcBounds), "Height");
    widen(has(wcBrush), "Press_ColorTo");
    widen(has(wcBackColor), "Background_Color");
    widen(has(wcText), is("TDgrEveToggle") ? "Right_Color" : is("TDgrEveNumber") ? "Text_Length" : "Font_Color");
    widen(has(wcPen), "Pen_Color");
    widen(has(wcChecked), "Checked");
    widen(has(wcCornerRadius), "Corner_Radius");
    widen(has(wcCircle), "Radius");
    widen(has(wcOpacity), "Opacity");
    widen(has(wcClockTime), "Hour");
    widen(has(wcTicks), "Major");
    widen(has(wcFlat), "Flat");
    widen(has(wcNoBackground), "NoBackground");
    widen(has(wcNoPointer), "NoPointer");
    widen(has(wcKeys), "AutoSize");
    widen(has(wcHourMinuteVisible), "HandsVisible");
    widen(has(wcSecondVisible), "SecsVisible");
    widen(has(wcTicksVisible), "TicksVisible");
    widen(has(wcValue), "Value");
    widen(has(wcValue) && is("TDgrEveNumber"), "Signed");
    widen(has(wcRange), "Range");
    widen(has(wcScrollSize), "Size");
    widen(is("TDgrLine"), "Second_Point_X");
    widen(!is("TDgrLine") && (is("TDgrImage") || is("TDgrEveScreenSaver")), "Picture_Ratio");
    widen(!is("TDgrLine") && !is("TDgrImage") && !is("TDgrEveScreenSaver") && is("TDgrAudio"), "Buffer_Size");
  } else {
    // In the list form the column holds values, not names, so it is measured on the longer texts
    // this object may write.
    w = ownerValue.size();
    if (has(wcText)) {
      if (is("TDgrEveToggle"))
        w = std::max(w, (N + "_StateOFF_Caption").size());
      else if (!is("TDgrEveNumber"))
        w = std::max(w, (N + "_Caption").size());
      w = std::max(w, fontValue.size());
    }
    if (has(wcEvents) && events != nullptr)
      for (const S& h : {events->GetOnUp(), events->GetOnDown(), events->GetOnClick(), events->GetOnPress()})
        w = std::max(w, h.size());
    if (is("TDgrImage") || is("TDgrEveScreenSaver")) w = std::max(w, pictureName.size());
    if (is("TDgrEveGradient") || is("TDgrBox") || is("TDgrButton")) w = std::max(w, gradientValue.size());
    // The 1 is for the comma behind the value; 16 is the least width.
    w = std::max<size_t>(w + 1, 16);
  }

  // The fields are gathered apart from `lines`, so that removing the last comma cannot touch an
  // earlier record. InitInfo points to this local list until it is cleared at the end.
  TStringList own;
  InitInfo.List = &own;
  InitInfo.OwnerName = N;
  InitInfo.Width = int32_t(w);
  InitInfo.ListForm = constant;
  InitInfo.LinePrefix = "  ";
  auto E = [this](const S& field, const S& value) { AddInitElement(field, value); };
  // Spares each colour field its own null test: the getter runs when the object has the
  // capability, otherwise the field becomes 0x0000.
  auto color = [](auto* capability, auto get) { return capability != nullptr ? HexColor(get(capability)) : S("0x0000"); };

  E(HasStaticScreens() ? "OwnerScreenID" : "OwnerScreen", ownerValue);
  // A spinner's record has no Order field, so its order is dropped here.
  if (!is("TDgrEveSpinner")) E("Order", Int(objectIndex));
  if (has(wcVisible)) {
    auto* v = query<IOvVisibleProperty>(o);
    E("Visible", Bool(v != nullptr && v->GetVisible()));
  }
  if (has(wcOpacity)) {
    auto* v = query<IOvOpacityProperty>(o);
    // A missing capability counts as fully opaque, not as 0, which would make the object
    // invisible.
    int percent = v != nullptr ? v->GetOpacity() : 100;
    // The message names the value that will be written, then the percentage is limited: -5 becomes
    // 0, and 130 becomes 100 and thus 255.
    if (percent < 0 || percent > 100) {
      FContext.Dialogs().ShowError("Code generation",
                                   "The opacity " + Int(percent) + " of " + N +
                                       " is not a percentage; it is written as " + (percent < 0 ? "0." : "255."),
                                   "");
      percent = percent < 0 ? 0 : 100;
    }
    E("Opacity", Percent255(percent));
  }
  E("Tag", Int(o->Tag));
  const double left = bounds != nullptr ? bounds->GetLeft() : 0, top = bounds != nullptr ? bounds->GetTop() : 0,
               width = bounds != nullptr ? bounds->GetWidth() : 0, height = bounds != nullptr ? bounds->GetHeight() : 0;
  if (has(wcBounds) && !is("TDgrEveScreenSaver")) {
    // A spinner is placed by its centre. Left and half the width are rounded apart: left 10 and
    // width 41 give 10 + 20 = 30, as 20.5 goes to the even 20. It gets no Width or Height below.
    if (is("TDgrEveSpinner")) {
      E("Left_", Int(RoundEven(left) + RoundEven(width / 2)));
      E("Top", Int(RoundEven(top) + RoundEven(height / 2)));
    } else {
      E("Left_", Int(RoundEven(left)));
      E("Top", Int(RoundEven(top)));
    }
  }
  if (has(wcBounds) && !is("TDgrEveSpinner")) {
    // A known graphic size takes the place of the bounds, so the record then tells the picture's
    // size and not the widget's. The width alone decides for both fields.
    if (image != nullptr && image->GetGraphicWidth() > 0) {
      E("Width", Int(image->GetGraphicWidth()));
      E("Height", Int(image->GetGraphicHeight()));
    } else {
      E("Width", Int(RoundEven(width)));
      E("Height", Int(RoundEven(height)));
    }
  }
  // Both ends of a line are written as rounded points; without the capability they fall together
  // at 0, 0.
  if (is("TDgrLine")) {
    auto* p = query<IOvLinePointsProperty>(o);
    E("First_Point_X", Int(p != nullptr ? RoundEven(p->GetFirstLeft()) : 0));
    E("First_Point_Y", Int(p != nullptr ? RoundEven(p->GetFirstTop()) : 0));
    E("Second_Point_X", Int(p != nullptr ? RoundEven(p->GetSecondLeft()) : 0));
    E("Second_Point_Y", Int(p != nullptr ? RoundEven(p->GetSecondTop()) : 0));
  }
  if (has(wcImage)) {
    E("Picture_Name", pictureName);
    E("Picture_Type", Int(ImageBitmapFormat(o)));
    // Of the two formats a BMP alone takes its ratio from the widget; a JPEG is written with 1
    // whatever the widget holds.
    if (pictureExt == ".BMP") {
      E("Picture_Ratio", Int(image != nullptr ? image->GetPictureRatio() : 0));
    } else if (pictureExt == ".JPG" || pictureExt == ".JPEG") {
      E("Picture_Ratio", "1");
    } else {
      // The record keeps its field: a ratio of 0, and the picture is named.
      E("Picture_Ratio", "0");
      FContext.Dialogs().ShowError(
          "Code generation",
          "The picture " + (image != nullptr ? image->GetPicturePath() : S()) + " of " + N +
              " is neither a BMP nor a JPEG file; its Picture_Ratio is written as 0.",
          "");
    }
    E("Blend_Color", color(query<IOvBlendColorProperty>(o), [](auto* c) { return c->GetBlendColor(); }));
    // Address 0 is a valid place, the start of the layout, so -1 marks a picture without one.
    // Objects of RAM types get -1 without a search; for static types the layout must have been
    // computed before.
    const TFT800GRamInfoItem* item = staticType ? FLayout->FindItem(o) : nullptr;
    E("Source", item != nullptr ? Int(item->Address) : "-1");
  }
  // A circle takes its position from its own capability and not from the bounds read above.
  if (has(wcCircle)) {
    auto* c = query<IOvCircleProperty>(o);
    E("Left_", Int(c != nullptr ? RoundEven(c->GetLeft()) : 0));
    E("Top", Int(c != nullptr ? RoundEven(c->GetTop()) : 0));
    E("Radius", Int(c != nullptr ? RoundEven(c->GetRadius()) : 0));
  }
  if (has(wcPen)) {
    auto* p = query<IOvPenProperty>(o);
    E("Pen_Width", Int(p != nullptr ? p->GetPenWidth() : 0));
    E("Pen_Color", color(p, [](auto* c) { return c->GetPenColor(); }));
  }
  if (has(wcSketchColor)) E("Draw_Color", color(query<IOvSketchColorProperty>(o), [](auto* c) { return c->GetDrawColor(); }));
  if (has(wcBackColor)) E("Background_Color", color(query<IOvBackColorProperty>(o), [](auto* c) { return c->GetBackColor(); }));
  if (is("TDgrEveSlider")) E("Thumb_Color", color(query<IOvThumbColorProperty>(o), [](auto* c) { return c->GetThumbColor(); }));
  // A sketch takes just the transparency from its brush; the colour fields of the next block are
  // not part of its record.
  if (has(wcBrush) && is("TDgrEveSketch")) E("Transparent", Bool(brush != nullptr && brush->GetTransparent()));
  if (has(wcBrush) && !is("TDgrEveSketch")) {
    E("Color", color(brush, [](auto* c) { return c->GetColor(); }));
    // Progress bars and spinners have no pressed colour, so the field must stay out of their
    // records.
    if (!is("TDgrProgressBar") && !is("TDgrEveProgressBar") && !is("TDgrEveSpinner"))
      E("Press_Color", color(brush, [](auto* c) { return c->GetPressColor(); }));
    if (is("TDgrEveGradient") || is("TDgrBox") || is("TDgrButton") || is("TDgrEveButton") || is("TDgrEveKeys")) {
      E("ColorTo", color(brush, [](auto* c) { return c->GetColorTo(); }));
      E("Press_ColorTo", color(brush, [](auto* c) { return c->GetPressColorTo(); }));
      // The Eve button and keys have the second colour but no Gradient field; the plain box,
      // button and gradient have both.
      if (!is("TDgrEveButton") && !is("TDgrEveKeys")) E("Gradient", gradientValue);
    }
  }
  if (has(wcSketchFormat)) {
    // Without the capability the format is chosen as for a colour format of 0.
    auto* f = query<IOvSketchFormatProperty>(o);
    E("ColorFormat", "_" + FTChipName + BitmapFormatConstant(f != nullptr && f->GetColorFormat() != 0));
  }
  if (has(wcSketchClear)) {
    auto* c = query<IOvSketchClearProperty>(o);
    E("Clear_", Bool(c != nullptr && c->GetClear()));
  }
  if (is("TDgrEveSketch")) E("Source", "0");
  if (is("TDgrEveSpinner")) {
    auto* sp = query<IOvSpinnerProperty>(o);
    // Style and scale are written as the numbers of their enumerators, so reordering those
    // enumerators would change the generated values.
    E("Style", Int(sp != nullptr ? int(sp->GetStyle()) : 0));
    E("Scale", Int(sp != nullptr ? int(sp->GetScale()) : 0));
  }
  if (has(wcText)) {
    const S caption = text != nullptr ? text->GetCaption() : S();
    // The record holds a pointer to the caption, so in the assignment form the text itself must be
    // assigned to its array as well. Static types and the list form get the pointer alone here,
    // and a number has no caption.
    if (!constant && !staticType && !is("TDgrEveNumber")) {
      // The caption arrays, named without the object's prefix.
      const S owner = InitInfo.OwnerName;
      // Without the owner the prefix "<name>." is missing, so the column grows by its length to
      // keep the equals signs in line: for Button1 a width of 13 becomes 13 + 7 + 1 = 21.
      const int32_t savedWidth = InitInfo.Width;
      InitInfo.OwnerName.clear();
      InitInfo.Width += int32_t(N.size() + 1);
      if (is("TDgrEveToggle")) {
        E(N + "_StateOFF_Caption", QuoteStringLiteral(olBasic, toggle != nullptr ? toggle->GetStateOffCaption() : ""));
        E(N + "_StateON_Caption", QuoteStringLiteral(olBasic, toggle != nullptr ? toggle->GetStateOnCaption() : ""));
      } else {
        E(N + "_Caption", QuoteStringLiteral(olBasic, caption));
      }
      // Owner and width must be restored before the next field, or the rest of the record would be
      // written without the object's prefix.
      InitInfo.OwnerName = owner;
      InitInfo.Width = savedWidth;
    }
    if (is("TDgrEveToggle")) {
      E("StateOFF_Caption", "@" + N + "_StateOFF_Caption");
      E("StateON_Caption", "@" + N + "_StateON_Caption");
    } else if (!is("TDgrEveNumber")) {
      E("Caption", "@" + N + "_Caption");
    } else {
      // A number has no caption array, so its record holds a text length where others hold the
      // caption pointer.
      auto* number = query<IOvNumberProperty>(o);
      E("Text_Length", Int(number != nullptr ? number->GetLength() : 0));
    }
    if (!has(wcNoTextAlign)) {
      const S align = text != nullptr ? TextAlignName(text->GetTextAlign()) : S();
      // An empty value would leave a gap in the record, so taNone fills it.
      E("TextAlign", align.empty() ? "taNone" : align);
    }
    E("FontName", fontValue);
    E("Font_Color", text != nullptr ? HexColor(text->GetFontColor()) : "0x0000");
    // For a ROM font the name and the handle are the same number, and -1 says that it takes no
    // graphics RAM.
    if (text != nullptr && text->GetSystemFont()) {
      E("FontHandle", fontValue);
      E("Source", "-1");
    } else if (const TFontFT800GRamInfoItem* item = FLayout->FindFontItem(o)) {
      // The handle is valid for static and RAM objects alike. The address is written for static
      // types alone, since the program allocates the fonts of RAM objects at run time and the
      // layout gives them none.
      E("FontHandle", Int(item->Handle));
      E("Source", staticType ? Int(item->Address) : "-1");
    } else {
      // The record keeps its fields: handle 0, no source, and the object
      // is named.
      E("FontHandle", "0");
      // This branch is also reached when the object has no text capability, or when the layout was
      // not computed before.
      E("Source", "-1");
      FContext.Dialogs().ShowError("Code generation",
                                   "The custom font of " + N +
                                       " has no place in graphics RAM; its FontHandle is written as 0.",
                                   "Generate the resources module first.");
    }
  }
  if (has(wcCornerRadius)) {
    auto* c = query<IOvCornerRadiusProperty>(o);
    E("Corner_Radius", Int(c != nullptr ? c->GetCornerRadius() : 0));
  }
  if (has(wcChecked)) {
    auto* c = query<IOvCheckedProperty>(o);
    E("Checked", Bool(c != nullptr && c->GetChecked()));
  }
  if (has(wcClockTime)) {
    auto* c = query<IOvClockTimeProperty>(o);
    E("Hour", Int(c != nullptr ? c->GetHour() : 0));
    E("Min", Int(c != nullptr ? c->GetMinute() : 0));
    E("Sec", Int(c != nullptr ? c->GetSecond() : 0));
  }
  if (has(wcTicks)) {
    auto* t = query<IOvTicksProperty>(o);
    E("Major", Int(t != nullptr ? t->GetMajor() : 0));
    E("Minor", Int(t != nullptr ? t->GetMinor() : 0));
  }
  if (has(wcValue)) {
    auto* v = query<IOvValueProperty>(o);
    // The widget's value is fractional, the record's is whole: 2.5 is written as 2 and 3.5 as 4.
    E("Value", Int(v != nullptr ? RoundEven(v->GetValue()) : 0));
    // The sign flag belongs to the number widget alone, though other classes have a value too.
    if (is("TDgrEveNumber")) {
      auto* number = query<IOvNumberProperty>(o);
      E("Signed", Bool(number != nullptr && number->GetSigned()));
    }
  }
  if (has(wcRange)) {
    auto* r = query<IOvRangeProperty>(o);
    E("Range", Int(r != nullptr ? r->GetRange() : 0));
  }
  if (has(wcScrollSize)) {
    auto* r = query<IOvScrollSizeProperty>(o);
    E("Size", Int(r != nullptr ? r->GetSize() : 0));
  }
  if (is("TDgrProgressBar")) {
    // One capability supplies all six fields; without it the positions become 0 and the switches
    // off.
    auto* p = query<IOvProgressProperty>(o);
    E("Min", Int(p != nullptr ? p->GetMinPos() : 0));
    E("Max", Int(p != nullptr ? p->GetMaxPos() : 0));
    E("Position", Int(p != nullptr ? p->GetPosition() : 0));
    E("Show_Position", Bool(p != nullptr && p->GetShowPosition()));
    E("Show_Percentage", Bool(p != nullptr && p->GetShowPercentage()));
    E("Smooth", Bool(p != nullptr && p->GetSmooth()));
  }
  // The switch is written as one of the two end values, with nothing between them; a missing
  // capability means off.
  if (is("TDgrEveToggle")) E("State", toggle != nullptr && toggle->GetState() ? "65535" : "0");
  if (has(wcFlat)) {
    auto* f = query<IOvFlatProperty>(o);
    E("Flat", Bool(f != nullptr && f->GetFlat()));
  }
  if (has(wcNoBackground)) {
    auto* f = query<IOvNoBackgroundProperty>(o);
    E("NoBackground", Bool(f != nullptr && f->GetNoBG()));
  }
  if (has(wcNoPointer)) {
    auto* f = query<IOvNoPointerProperty>(o);
    E("NoPointer", Bool(f != nullptr && f->GetNoPTR()));
  }
  if (has(wcKeys)) {
    auto* f = query<IOvKeysProperty>(o);
    E("AutoSize", Bool(f != nullptr && f->GetAutoSize()));
  }
  if (has(wcHourMinuteVisible)) {
    auto* f = query<IOvHourMinuteVisibleProperty>(o);
    E("HandsVisible", Bool(f != nullptr && f->GetHourMinuteVisible()));
  }
  if (has(wcSecondVisible)) {
    auto* f = query<IOvSecondVisibleProperty>(o);
    E("SecsVisible", Bool(f != nullptr && f->GetSecondVisible()));
  }
  if (has(wcTicksVisible)) {
    auto* f = query<IOvTicksVisibleProperty>(o);
    E("TicksVisible", Bool(f != nullptr && f->GetTicksVisible()));
  }
  if (has(wcRotation)) {
    auto* r = query<IOvRotationProperty>(o);
    // The angle and the centre fall back to 0, but the scales below fall back to 1, since a scale
    // of 0 would leave nothing to show. They are written with four decimals.
    E("RotationAngle", Int(r != nullptr ? r->GetAngle() : 0));
    E("RotationCenterLeft", Int(r != nullptr ? r->GetRotationCenterLeft() : 0));
    E("RotationCenterTop", Int(r != nullptr ? r->GetRotationCenterTop() : 0));
    E("ScaleX", platform::FloatToStrFixed(r != nullptr ? r->GetScaleX() : 1.0, 4));
    E("ScaleY", platform::FloatToStrFixed(r != nullptr ? r->GetScaleY() : 1.0, 4));
  }
  if (has(wcEvents)) {
    E("Active", Bool(events != nullptr && events->GetActive()));
    // A pointer is written when the event has an action, under the test and the name by which
    // AddInitObjectsRoutine fills the event's record. Without an action the field is 0.
    for (int i = 0; i < 4; ++i)
      E(kEvents[i], qb::diagram::HasEventAction(o, i, false) ? "@" + N + "_" + kEvents[i] : "0");
  }
  // The last field differs from class to class, so its comma is removed afterwards instead of
  // being left out when written. Caption texts are not written in the list form, so a comma inside
  // a caption cannot be taken for the separator.
  if (constant) {
    for (auto it = own.rbegin(); it != own.rend(); ++it)
      if (const size_t comma = it->find(','); comma != S::npos) {
        (*it)[comma] = ' ';
        break;
      }
  }
  // The finished record is appended as a whole, and InitInfo lets go of the local list before that
  // list is destroyed.
  lines.insert(lines.end(), own.begin(), own.end());
  InitInfo.Clear();
}

}  // namespace qb::generators::ft8xx
