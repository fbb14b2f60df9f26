#include "designer/workspace/inspector_edits.h"

#include <algorithm>
#include <stdexcept>

#include "designer/core/diagram_utils.h"
#include "designer/core/inspector_rows.h"
#include "designer/core/property_rows.h"
#include "designer/core/settings_model.h"
#include "designer/diagram/capabilities.h"
#include "designer/diagram/persistent.h"
#include "designer/widgets/inspector_checks.h"
#include "designer/workspace/display_controller.h"
#include "designer/workspace/display_model.h"
#include "designer/workspace/display_rules.h"
#include "designer/workspace/ov_screen.h"
#include "platform/numparse.h"
#include "platform/qt/qt_text.h"
#include "platform/text.h"

namespace qb::workspace {

using namespace qb::diagram;
using namespace qb::designer;
using qb::platform::AnsiSameText;

namespace {

// A name the widget could not take: which screen or widget holds it, and
// the name the widget has instead.
void SayNameTaken(TDisplayController& display, const std::string& wanted, const std::string& given,
                  const TCustomDiagramBlock& widget) {
  auto* dialogs = display.DisplayForm().Dialogs;
  if (dialogs == nullptr) return;
  std::string holder;
  for (TOvScreen* s : display.Model().Screens) {
    if (AnsiSameText(s->GetName(), wanted)) holder = "the screen \"" + s->GetName() + "\"";
    for (size_t k = 0; holder.empty() && k < s->OvDiagram().ControlCount(); ++k)
      if (const TCustomDiagramBlock* other = s->OvDiagram().Controls(k);
          other != &widget && AnsiSameText(other->Name, wanted))
        holder = "a widget on the screen \"" + s->GetName() + "\"";
    if (!holder.empty()) break;
  }
  if (holder.empty()) holder = "another widget or screen";
  dialogs->ShowInfo("Name already used",
                    qb::platform::AnsiToQString("\"" + wanted + "\" is the name of " + holder +
                                                "; names are unique over all screens of the project, so the "
                                                "widget is named \"" + given + "\"."),
                    QString());
}

// How a row's value must read before any control is touched.
enum class TConversion { None, Integer, Float };

TConversion ConversionOf(TObjectProperty id) {
  switch (id) {
    case _opLeft: case _opTop: case _opRadius: case _opWidth: case _opHeight: case _opCornerRadius:
    case _opValue: case _opNumberValue: case _opLength: case _opMaxLength: case _opFontStartChar:
    case _opFontEndChar: case _opPenWidth: case _opOpacity: case _opRotationAngle: case _opRotationCenterLeft:
    case _opRotationCenterTop: case _opFirstLeft: case _opFirstTop: case _opPictureRatio: case _opPosition:
    case _opMinPos: case _opMaxPos: case _opHour: case _opMinute: case _opSecond: case _opMajor: case _opMinor:
    case _opRange: case _opSize: case _opTag: case _opVolumeUp: case _opVolumeDown: case _opVolumeClick:
    case _opVolumePress:
      return TConversion::Integer;
    case _opScaleX: case _opScaleY: case _opSecondLeft: case _opSecondTop: return TConversion::Float;
    default: return TConversion::None;
  }
}

bool IsPositionOrSize(TObjectProperty id) {
  return id == _opLeft || id == _opTop || id == _opRadius || id == _opWidth || id == _opHeight ||
         id == _opFirstLeft || id == _opFirstTop;
}

// The row of another property beside the edited one.
TInspectorItem* Sibling(TInspectorItem& row, TObjectProperty id) {
  if (row.ParentItem() == nullptr) return nullptr;
  for (const auto& other : row.ParentItem()->Items())
    if (RowProperty(*other) == id) return other.get();
  return nullptr;
}

std::string Lookup(const std::vector<std::pair<std::string, std::string>>& table, const std::string& value) {
  for (const auto& [k, v] : table)
    if (k == value) return v;
  return value;
}

int IndexOfName(const std::vector<std::string>& names, const std::string& value) {
  for (size_t i = 0; i < names.size(); ++i)
    if (AnsiSameText(names[i], value)) return int(i);
  return -1;
}

TGradientDirection GradientOf(const std::string& value) {
  const int i = GradientDirectionInfo().Find(value);
  return TGradientDirection(std::max(i, 0));
}

}  // namespace

std::optional<TObjectProperty> RowProperty(const TInspectorItem& row) {
  if (row.Property) return row.Property;
  // A row built elsewhere: the property whose place it stands at.
  std::string path = row.Caption();
  for (const TInspectorItem* p = row.ParentItem(); p != nullptr && p->ParentItem() != nullptr; p = p->ParentItem())
    path = p->Caption() + "/" + path;
  return PropertyAtRowPath(path);
}

bool ApplyInspectorEdit(TDisplayController& display, TOvScreen& screen, TInspectorItem& row) {
  TOvDiagram& d = screen.OvDiagram();
  TInspectorGrid* grid = row.Grid();

  // Screen rows wrote their property themselves; the start screen and a
  // new screen handler are settled here.
  if (grid != nullptr && grid->BoundObject == &screen) {
    if (row.Caption() == "StartScreen") {
      if (StartScreenOnEdit(display.Model().Diagrams(), d, row.BoolValue())) row.SetChecked(true);
      return false;
    }
    if (row.Caption() == "Action" && row.Text() == "NewScreenEvent!" && row.ParentItem()) {
      const std::string event = row.ParentItem()->Caption();
      const std::string name = screen.GetName() + event;
      row.SetText(name);
      SetPropValue(d, event, TValue::OfStr(name));
    }
    return false;
  }

  const auto found = RowProperty(row);
  if (!found) return false;
  const TObjectProperty id = *found;
  std::string value = row.Text();

  // New handler names.
  if (id == _opOnUp || id == _opOnDown || id == _opOnClick || id == _opOnPress || id == _opOnTagChange) {
    const std::string event(EnumName(id).substr(3));
    if (value == "NewScreenEvent!") {
      row.SetText(screen.GetName() + event);
      return false;
    }
    if (value == "NewEvent!") {
      TCustomDiagramBlock* first = d.Selecteds(0);
      if (first == nullptr) return false;
      value = first->Name + event;
      row.SetText(value);
    }
  }

  // The value is read once, before any control changes.
  const TConversion conversion = ConversionOf(id);
  int64_t number = 0;
  double real = 0;
  const bool converts = conversion == TConversion::None ||
                        (conversion == TConversion::Integer && qb::platform::TryStrToInt64(value, number)) ||
                        (conversion == TConversion::Float && qb::platform::TryStrToFloat(value, real));
  if (!converts) {
    const std::string message =
        "'" + value + "' is not a valid " + (conversion == TConversion::Float ? "floating point" : "integer") + " value";
    row.SetText(row.TagString);
    if (auto* dialogs = display.DisplayForm().Dialogs)
      dialogs->ShowError(qb::platform::AnsiToQString(message), QString(), QString());
    return false;
  }

  std::vector<TCustomDiagramBlock*> selected;
  for (size_t i = 0; i < d.SelectedCount(); ++i) selected.push_back(d.Selecteds(i));
  if (selected.empty()) return false;
  const bool isBool = AnsiSameText(value, "true");
  const int sw = screen.ScreenWidth(), sh = screen.ScreenHeight(), orientation = d.GetOrientation();
  bool changed = false;
  const std::string colourText = value;

  for (TCustomDiagramBlock* c : selected) {
    auto* text = query<IOvTextProperty>(c);
    auto* brush = query<IOvBrushProperty>(c);
    auto* events = query<IOvEventsProperty>(c);
    auto* rot = query<IOvRotationProperty>(c);
    auto* line = query<IOvLinePointsProperty>(c);
    auto* image = query<IOvImageProperties>(c);
    auto* progress = query<IOvProgressProperty>(c);
    auto* number_ = query<IOvNumberProperty>(c);
    auto* vertical = query<IOvVerticalTextProperty>(c);
    auto* toggle = query<IOvToggleProperty>(c);
    const TColor colour = TColor(qb::widgets::InspectorItemColor(&row));
    changed = true;
    switch (id) {
      case _opName: {
        const std::string wanted = MakeIdentifier(value);
        if (wanted != c->Name) {
          const std::string old = c->Name;
          const std::string given = display.UniqueName(wanted, *c);
          c->Name = given;
          if (given != wanted) SayNameTaken(display, wanted, given, *c);
          auto& names = d.DControlNames;
          auto it = std::find(names.begin(), names.end(), old);
          if (it != names.end()) *it = given;
          display.SendCommand(std::make_unique<TCommand>("get inspector components combo list", nullptr,
                                                         new TTextLines(names), std::string(), 0, true));
          const auto at = std::find(names.begin(), names.end(), given);
          display.SendPointer("set componentsCB itemIndex",
                              reinterpret_cast<void*>(intptr_t(at == names.end() ? -1 : at - names.begin())));
        }
        if (row.Text() != c->Name) row.SetText(c->Name);
        break;
      }
      case _opLeft: qb::widgets::ValidateHorizontalPosition(c, &row, sw, sh, orientation); break;
      case _opTop: qb::widgets::ValidateVerticalPosition(c, &row, sw, sh, orientation); break;
      case _opRadius: qb::widgets::ValidateCircleRadius(c, &row, sw, sh, grid); break;
      case _opWidth:
      case _opHeight: {
        auto* b = query<IOvBoundsProperty>(c);
        if (b == nullptr) break;
        const int64_t v = id == _opWidth ? qb::widgets::LimitToMinWidth(c, &row) : qb::widgets::LimitToMinHeight(c, &row);
        if (id == _opWidth) b->SetWidth(double(v));
        else b->SetHeight(double(v));
        const int64_t now = std::llround(id == _opWidth ? b->GetWidth() : b->GetHeight());
        if (row.IntValue() != now) row.SetIntValue(now);
        break;
      }
      case _opCornerRadius: qb::widgets::ClampCornerRadius(c, &row); break;
      case _opCaption:
        if (text) {
          text->SetCaption(value);
          qb::widgets::FitMaxLengthToCaption(c, value, Sibling(row, _opMaxLength));
        }
        break;
      case _opAutoSize:
        if (auto* keys = query<IOvKeysProperty>(c)) {
          keys->SetAutoSize(isBool);
          // The keys take their size again; the size rows follow (a
          // widget is no command payload, so this is done here).
          if (auto* b = query<IOvBoundsProperty>(c)) {
            b->SetWidth(b->GetWidth());
            b->SetHeight(b->GetHeight());
            if (TInspectorItem* w = Sibling(row, _opWidth)) w->SetIntValue(int64_t(b->GetWidth()));
            if (TInspectorItem* h = Sibling(row, _opHeight)) h->SetIntValue(int64_t(b->GetHeight()));
          }
        }
        break;
      case _opState: if (toggle) toggle->SetState(AnsiSameText(value, "on")); break;
      case _opStateOffCaption: if (toggle) toggle->SetStateOffCaption(value); break;
      case _opStateOnCaption: if (toggle) toggle->SetStateOnCaption(value); break;
      case _opValue:
      case _opNumberValue:
        if (c->ClassName() == "TDgrEveDial") qb::widgets::LimitValue(c, &row, 65535);
        else if (c->ClassName() == "TDgrEveNumber" && number_) {
          if (number_->GetSigned()) qb::widgets::LimitValue(c, &row, 2147483647);
          else qb::widgets::LimitValueFromText(c, &row, 4294967295u);
        } else qb::widgets::ClampValueToRange(c, &row);
        break;
      case _opSigned:
        if (number_) {
          number_->SetSigned(isBool);
          display.SendText("update eve number value item", value);
        }
        break;
      case _opLength: if (number_) number_->SetLength(uint8_t(number)); break;
      case _opTextAlign:
      case _opTextAlignCheckRadio:
      case _opTextAlignEve:
        if (text) {
          const std::string name = id != _opTextAlignEve
                                       ? Lookup({{"taLeft", "_taLeft"}, {"taCenter", "_taCenter"}, {"taRight", "_taRight"}}, value)
                                       : Lookup({{"taNone", "_taNone"}, {"taCenter", "_taCenter"}, {"taCenterX", "_taCenterX"},
                                                 {"taCenterY", "_taCenterY"}, {"taRightX", "_taRightX"}}, value);
          const int i = IndexOfName({"_taLeft", "_taCenter", "_taRight", "_taNoAlignmentObject", "_taCenterX",
                                     "_taCenterY", "_taRightX", "_taNone"}, name);
          if (i >= 0) text->SetTextAlign(TTextAlignment(i));
        }
        break;
      case _opTextAlignVertical:
        if (vertical) {
          const std::string name =
              Lookup({{"tavTop", "_tavTop"}, {"tavMiddle", "_tavMiddle"}, {"tavBottom", "_tavBottom"}}, value);
          const int i = IndexOfName({"_tavTop", "_tavMiddle", "_tavBottom", "_tavNone"}, name);
          if (i >= 0) vertical->SetTextAlignVertical(TTextAlignmentVertical(i));
        }
        break;
      case _opVerticalText: {
        if (vertical == nullptr || vertical->GetVerticalText() == isBool) {
          changed = false;
          break;
        }
        vertical->SetVerticalText(isBool);
        TInspectorItem* align = grid ? grid->FindAnywhere(std::string(PropertyRowCaption(_opTextAlign))) : nullptr;
        TInspectorItem* alignV = grid ? grid->FindAnywhere(std::string(PropertyRowCaption(_opTextAlignVertical))) : nullptr;
        if (isBool) {
          if (align && text) {
            text->SetTextAlign(_taCenter);
            align->SelectValue("_taCenter");
            align->SetHidden(true);
          }
          if (alignV) alignV->SetHidden(false);
        } else {
          if (alignV) {
            vertical->SetTextAlignVertical(_tavMiddle);
            alignV->SelectValue("_tavMiddle");
            alignV->SetHidden(true);
          }
          if (align) align->SetHidden(false);
        }
        break;
      }
      case _opMaxLength:
        if (text) {
          const int64_t v = qb::widgets::MaxLengthForText(value, Sibling(row, _opCaption));
          text->SetMaxLength(int(v));
          if (row.IntValue() != text->GetMaxLength()) row.SetIntValue(text->GetMaxLength());
        }
        break;
      case _opFontType:
        if (text) {
          const bool system = value == "SystemFont";
          text->SetSystemFont(system);
          // The designer's default font from its settings file (defaults
          // without one).
          const TSettingsModel settings(TSettingsModel::DefaultFileName());
          qb::widgets::ApplyDefaultFont(c, &settings, &row, InstalledFonts());
          qb::widgets::SyncFontItems(c, &row, system, grid);
          qb::widgets::UpdateFontRangeItems(&row, number_ != nullptr, grid);
        }
        break;
      case _opFontName:
        if (text) {
          text->SetFontName(value);
          qb::widgets::UpdateFontRangeItems(&row, number_ != nullptr, grid);
        }
        break;
      case _opFontSize:
        qb::widgets::ApplyFontSize(c, &row);
        row.SetItemIndex([&] {
          const auto ch = row.Choices();
          const auto it = std::find(ch.begin(), ch.end(), row.Text());
          return it == ch.end() ? -1 : int(it - ch.begin());
        }());
        break;
      case _opFontColor: if (text) text->SetFontColor(colour); break;
      case _opFontStartChar:
      case _opFontEndChar:
        if (text) {
          const uint8_t v = id == _opFontStartChar ? qb::widgets::ValidateStartChar(c, int(number))
                                                   : qb::widgets::ValidateEndChar(c, int(number));
          if (row.IntValue() != v) row.SetIntValue(v);
        }
        break;
      case _opFontStyle:
        if (text) {
          text->SetFontStyle(FontStyleFromText(value));
          // The row shows the style the widget took, as a set.
          qb::designer::SetFontStyleChecks(&row, int64_t(text->GetFontStyle()));
        }
        break;
      case _opPenWidth: qb::widgets::ValidatePenWidth(c, &row); break;
      case _opPenColor: if (auto* pen = query<IOvPenProperty>(c)) pen->SetPenColor(colour); break;
      case _opVisible: if (auto* v = query<IOvVisibleProperty>(c)) v->SetVisible(isBool); break;
      case _opStatic: if (auto* v = query<IOvStaticProperty>(c)) v->SetStatic(isBool); break;
      case _opChecked: if (auto* v = query<IOvCheckedProperty>(c)) v->SetChecked(isBool); break;
      case _opHourMinuteVisible: if (auto* v = query<IOvHourMinuteVisibleProperty>(c)) v->SetHourMinuteVisible(isBool); break;
      case _opSecondVisible: if (auto* v = query<IOvSecondVisibleProperty>(c)) v->SetSecondVisible(isBool); break;
      case _opTicksVisible: if (auto* v = query<IOvTicksVisibleProperty>(c)) v->SetTicksVisible(isBool); break;
      case _opNoPTR: if (auto* v = query<IOvNoPointerProperty>(c)) v->SetNoPTR(isBool); break;
      case _opFlat: if (auto* v = query<IOvFlatProperty>(c)) v->SetFlat(isBool); break;
      case _opNoBG: if (auto* v = query<IOvNoBackgroundProperty>(c)) v->SetNoBG(isBool); break;
      case _opClear: if (auto* v = query<IOvSketchClearProperty>(c)) v->SetClear(isBool); break;
      case _opActive: if (events) events->SetActive(isBool); break;
      case _opOpacity: if (auto* v = query<IOvOpacityProperty>(c)) v->SetOpacity(int(number)); break;
      case _opRotationAngle: if (rot) rot->SetAngle(int(number)); break;
      case _opScaleX: if (rot) rot->SetScaleX(real); break;
      case _opScaleY: if (rot) rot->SetScaleY(real); break;
      case _opRotationCenterLeft:
      case _opRotationCenterTop:
        if (rot) {
          if (id == _opRotationCenterLeft) qb::widgets::ResetRotationCenterLeft(c, &row, grid);
          else qb::widgets::ResetRotationCenterTop(c, &row, grid);
          if (id == _opRotationCenterLeft) rot->SetRotationCenterLeft(int(row.IntValue()));
          else rot->SetRotationCenterTop(int(row.IntValue()));
        }
        break;
      case _opBlendColor: if (auto* v = query<IOvBlendColorProperty>(c)) v->SetBlendColor(colour); break;
      case _opBackColor: if (auto* v = query<IOvBackColorProperty>(c)) v->SetBackColor(colour); break;
      case _opThumbColor: if (auto* v = query<IOvThumbColorProperty>(c)) v->SetThumbColor(colour); break;
      case _opDrawColor: if (auto* v = query<IOvSketchColorProperty>(c)) v->SetDrawColor(colour); break;
      case _opTransparent: qb::widgets::ApplyTransparentChange(c, &row, grid); break;
      case _opGradient:
        if (brush) {
          brush->SetGradient(!AnsiSameText(value, "grNone"));
          brush->SetGradientDirection(GradientOf(value));
        }
        break;
      case _opGradientEnabled: qb::widgets::ApplyGradientChange(c, &row, grid); break;
      case _opColor: if (brush) brush->SetColor(colour); break;
      case _opColorTo: if (brush) brush->SetColorTo(colour); break;
      case _opPressColor: if (brush) brush->SetPressColor(colour); break;
      case _opPressColorTo: if (brush) brush->SetPressColorTo(colour); break;
      case _opGradientStartColor: if (brush) brush->SetGradientStartColor(colour); break;
      case _opGradientEndColor: if (brush) brush->SetGradientEndColor(colour); break;
      case _opGradientDirection: if (brush) brush->SetGradientDirection(GradientOf(value)); break;
      case _opPressColorEnabled:
        if (brush && brush->GetPressColorEnabled() != isBool) {
          brush->SetPressColorEnabled(isBool);
          if (TInspectorItem* colourRow = Sibling(row, _opPressColor)) colourRow->SetEnabled(isBool);
        }
        break;
      case _opOnUp: case _opOnDown: case _opOnClick: case _opOnPress:
        if (events) {
          const std::string name = value.substr(0, 255);
          if (id == _opOnUp) events->SetOnUp(name);
          else if (id == _opOnDown) events->SetOnDown(name);
          else if (id == _opOnClick) events->SetOnClick(name);
          else events->SetOnPress(name);
        }
        break;
      case _opFirstLeft: qb::widgets::ValidateHorizontalPosition(c, &row, sw, sh, orientation); break;
      case _opFirstTop: qb::widgets::ValidateVerticalPosition(c, &row, sw, sh, orientation); break;
      case _opSecondLeft: if (line) line->SetSecondLeft(real); break;
      case _opSecondTop: if (line) line->SetSecondTop(real); break;
      case _opPicturePath:
        if (image) {
          if (value.empty()) row.SetText("NO_IMAGE.BMP");
          display.DisplayForm().LoadImage(row.Text());
        }
        break;
      case _opPictureName: if (image) image->SetPictureName(value); break;
      case _opPictureRatio: if (image) image->SetPictureRatio(int(number)); break;
      case _opPosition: qb::widgets::ClampProgressPosition(c, &row); break;
      case _opMinPos:
      case _opMaxPos:
        if (id == _opMinPos) qb::widgets::ValidateProgressMin(c, &row);
        else qb::widgets::ValidateProgressMax(c, &row);
        qb::widgets::ClampProgressPosition(c, Sibling(row, _opPosition));
        break;
      case _opSmooth: if (progress) progress->SetSmooth(isBool); break;
      case _opShowPercent: if (progress) progress->SetShowPercentage(isBool); break;
      case _opShowPosition: if (progress) progress->SetShowPosition(isBool); break;
      case _opRounded: if (auto* v = query<IOvCornerRadiusProperty>(c)) v->SetRounded(isBool); break;
      case _opSpinnerStyle:
        if (auto* s = query<IOvSpinnerProperty>(c)) {
          const int i = IndexOfName({"_ssCircleDots", "_ssLineDots", "_ssRotatingClock", "_ssOrbitingDots"}, value);
          if (i >= 0) s->SetStyle(TSpinnerStyle(i));
        }
        break;
      case _opSpinnerScale:
        if (auto* s = query<IOvSpinnerProperty>(c)) {
          const int i = IndexOfName({"_scNone", "_scHalf_Screen", "_scFull_Screen"}, value);
          if (i >= 0) s->SetScale(TSpinnerScale(i));
        }
        break;
      case _opHour: if (auto* v = query<IOvClockTimeProperty>(c)) v->SetHour(int(number)); break;
      case _opMinute: if (auto* v = query<IOvClockTimeProperty>(c)) v->SetMinute(int(number)); break;
      case _opSecond: if (auto* v = query<IOvClockTimeProperty>(c)) v->SetSecond(int(number)); break;
      case _opMajor: if (auto* v = query<IOvTicksProperty>(c)) v->SetMajor(uint16_t(number)); break;
      case _opMinor: if (auto* v = query<IOvTicksProperty>(c)) v->SetMinor(uint16_t(number)); break;
      case _opRange:
        qb::widgets::ValidateRangeValue(c, &row);
        qb::widgets::ClampValueToRange(c, Sibling(row, _opValue));
        qb::widgets::ValidateScrollBarSize(c, Sibling(row, _opSize));
        break;
      case _opSize: qb::widgets::ValidateScrollBarSize(c, &row); break;
      case _opTag: c->Tag = number; break;
      case _opEnabled:
        if (auto* v = query<IOvEnabledProperty>(c)) {
          v->SetEnabled(isBool);
          if (isBool)
            for (size_t k = 0; k < d.ControlCount(); ++k) {
              TCustomDiagramBlock* other = d.Controls(k);
              const std::string& cls = other->ClassName();
              if (other == c || (cls != "TDgrEveScreenSaver" && cls != "TDgrEveSketch" && cls != "TDgrEveSpinner"))
                continue;
              if (auto* e = query<IOvEnabledProperty>(other)) e->SetEnabled(false);
            }
        }
        break;
      case _opColorFormat:
        if (auto* v = query<IOvSketchFormatProperty>(c)) {
          const std::string n = Lookup({{"L1 2 Colors", "0"}, {"L8 255 Colors", "1"}}, value);
          if (n == "0" || n == "1") v->SetColorFormat(n == "1" ? 1 : 0);
        }
        break;
      case _opSoundUp: case _opSoundDown: case _opSoundClick: case _opSoundPress:
        if (events) {
          if (id == _opSoundUp) events->SetSoundUp(value);
          else if (id == _opSoundDown) events->SetSoundDown(value);
          else if (id == _opSoundClick) events->SetSoundClick(value);
          else events->SetSoundPress(value);
        }
        break;
      case _opVolumeUp: case _opVolumeDown: case _opVolumeClick: case _opVolumePress:
        if (events) {
          if (id == _opVolumeUp) events->SetVolumeUp(int(number));
          else if (id == _opVolumeDown) events->SetVolumeDown(int(number));
          else if (id == _opVolumeClick) events->SetVolumeClick(int(number));
          else events->SetVolumePress(int(number));
        }
        break;
      case _opPitchUp: case _opPitchDown: case _opPitchClick: case _opPitchPress:
        if (events) {
          if (id == _opPitchUp) events->SetPitchUp(value);
          else if (id == _opPitchDown) events->SetPitchDown(value);
          else if (id == _opPitchClick) events->SetPitchClick(value);
          else events->SetPitchPress(value);
        }
        break;
      case _opToneUp: case _opToneDown: case _opToneClick: case _opTonePress:
        if (events) {
          if (id == _opToneUp) events->SetToneUp(value);
          else if (id == _opToneDown) events->SetToneDown(value);
          else if (id == _opToneClick) events->SetToneClick(value);
          else events->SetTonePress(value);
        }
        break;
      default: changed = false; break;
    }
    if (id == _opPicturePath) break;  // the picture goes to the whole selection at once
  }
  (void)colourText;
  if (!changed) return false;
  row.TagString = row.Text();
  if (row.RowKind() == TRowKind::Colour) row.DefaultValue = row.Text();
  d.RequestPaint();
  if (IsPositionOrSize(id) && d.Moving()) return false;
  d.PushUndoStack("inspector");
  return true;
}

}  // namespace qb::workspace
