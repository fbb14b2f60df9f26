/*
 * Writes an edited inspector row into the widgets it stands for. ApplyInspectorEdit finds the
 * row's property, settles placeholder handler names, converts the text once into a TEdit and then
 * calls one group edit for each selected widget; rows of the screen itself branch off early to
 * ApplyScreenEdit. The group edits reach a widget through query, which gives null for a property
 * the widget lacks, and often write back into the row what the widget accepted. A new property
 * therefore needs its place in GroupEdit, and in ConversionOf as well when its value is a number.
 */
#include "designer/workspace/inspector_edits.h"

#include <algorithm>
#include <stdexcept>

#include "designer/core/diagram_utils.h"
#include "designer/core/inspector_rows.h"
#include "designer/core/property_rows.h"
#include "designer/core/settings_model.h"
#include "designer/diagram/capabilities.h"
#include "designer/diagram/persistent.h"
#include "designer/generators/commands/editor_model.h"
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
  // Without dialogs the rename still stands; only the message is left out.
  auto* dialogs = display.DisplayForm().Dialogs;
  if (dialogs == nullptr) return;
  std::string holder;
  // On each screen the screen's own name is tried before its widgets, and the search ends at the
  // first holder. The renamed widget is passed over so that it cannot be reported as its own
  // rival.
  for (TOvScreen* s : display.Model().Screens) {
    if (AnsiSameText(s->GetName(), wanted)) holder = "the screen \"" + s->GetName() + "\"";
    for (size_t k = 0; holder.empty() && k < s->OvDiagram().ControlCount(); ++k)
      if (const TCustomDiagramBlock* other = s->OvDiagram().Controls(k);
          other != &widget && AnsiSameText(other->Name, wanted))
        holder = "a widget on the screen \"" + s->GetName() + "\"";
    if (!holder.empty()) break;
  }
  // UniqueName decides whether a name is free, and this search may not find what it objected to,
  // so the message falls back to a general wording.
  if (holder.empty()) holder = "another widget or screen";
  dialogs->ShowInfo("Name already used",
                    qb::platform::AnsiToQString("\"" + wanted + "\" is the name of " + holder +
                                                "; names are unique over all screens of the project, so the "
                                                "widget is named \"" + given + "\"."),
                    QString());
}

// The name of a handler made for an event: the default one, or, when a
// routine of the design or of the events module, a screen or a widget holds
// it already (a widget renamed keeps its handlers), the default one followed
// by the first free number. (BASIC names are compared without regard to
// case.)
std::string NewHandlerName(TDisplayController& display, const std::string& wanted) {
  // Everything that can hold a name is gathered first, and the candidates are then tested against
  // the list. With "Button1OnUp" and "button1onup1" taken, the answer is "Button1OnUp2".
  std::vector<std::string> taken;
  const TScreens screens = display.Model().Diagrams();
  for (const std::string& name : CollectHandlerNames(screens)) taken.push_back(name);
  for (const TOvDiagram* d : screens) {
    taken.push_back(d->Name);
    for (size_t i = 0; i < d->ControlCount(); ++i) taken.push_back(d->Controls(i)->Name);
  }
  // Without an editor controller the names of the events module are not known, and only those of
  // the design count.
  if (auto* editor = ControlCenter().FindController<qb::generators::TEditorController>())
    for (const std::string& name : editor->Model().EventsHandlerNames()) taken.push_back(name);
  auto held = [&](const std::string& name) {
    return std::any_of(taken.begin(), taken.end(), [&](const std::string& t) { return AnsiSameText(t, name); });
  };
  if (!held(wanted)) return wanted;
  // The loop has no upper limit and needs none: the taken names are finite, so some number is
  // free.
  for (int n = 1;; ++n)
    if (!held(wanted + std::to_string(n))) return wanted + std::to_string(n);
}

// How a row's value must read before any control is touched.
enum class TConversion { None, Integer, Float };

// Decides whether TEdit's Number or Real gets filled. A property left out here counts as plain
// text and reaches its group edit with both still 0, so a case that reads one of them must be
// listed. The font size is not listed because its edit works from the row.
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

// Marks the edits that give no undo step of their own while the diagram is moving widgets. The
// second point of a line is not among them.
bool IsPositionOrSize(TObjectProperty id) {
  return id == _opLeft || id == _opTop || id == _opRadius || id == _opWidth || id == _opHeight ||
         id == _opFirstLeft || id == _opFirstTop;
}

// The row of another property beside the edited one.
TInspectorItem* Sibling(TInspectorItem& row, TObjectProperty id) {
  // A row without a parent has no siblings. Null is also the answer when the property has no row
  // beside this one, so callers either test for it or hand it on to helpers as it is.
  if (row.ParentItem() == nullptr) return nullptr;
  for (const auto& other : row.ParentItem()->Items())
    if (RowProperty(*other) == id) return other.get();
  return nullptr;
}

// A value not in the table comes back unchanged, so text that already has the internal spelling,
// such as "_taLeft", passes through.
std::string Lookup(const std::vector<std::pair<std::string, std::string>>& table, const std::string& value) {
  for (const auto& [k, v] : table)
    if (k == value) return v;
  return value;
}

// Callers cast the position found straight to an enumeration, so the order of the names they pass
// is the order of its values. The answer is -1 for an unknown name and must be tested before the
// cast.
int IndexOfName(const std::vector<std::string>& names, const std::string& value) {
  for (size_t i = 0; i < names.size(); ++i)
    if (AnsiSameText(names[i], value)) return int(i);
  return -1;
}

TGradientDirection GradientOf(const std::string& value) {
  const int i = GradientDirectionInfo().Find(value);
  // An unknown name gives Find's negative result, which becomes direction 0 instead of a cast from
  // -1.
  return TGradientDirection(std::max(i, 0));
}

// ---- one edit, by property group -------------------------------------------------
//
// An edit of a widget row: the row's property and its value, read once
// before any widget changes. Each property has one home: the edit of its
// group below; the group answers whether the widget changed.

struct TEdit {
  TDisplayController& Display;
  TOvDiagram& D;
  // Null when the row no longer belongs to a grid.
  TInspectorGrid* Grid;
  TInspectorItem& Row;
  TObjectProperty Id;
  // The text as it was when the edit began. Group edits may rewrite the row while they run, but
  // each selected widget still gets this same value.
  std::string Value;
  // Number and Real are filled only for the kinds ConversionOf names, and before any widget is
  // touched.
  int64_t Number = 0;
  double Real = 0;
  // True just when the text reads "true" in any case; other text counts as false.
  bool IsBool = false;
  TColor Colour = 0;
  // Filled in once the value has been converted and a selection is known to exist.
  int ScreenWidth = 0, ScreenHeight = 0, Orientation = 0;
};

using TGroupEdit = bool (*)(TEdit&, TCustomDiagramBlock*);

// Name and tag.
bool EditIdentity(TEdit& e, TCustomDiagramBlock* c) {
  if (e.Id == _opTag) {
    c->Tag = e.Number;
    return true;
  }
  // The text is turned into an identifier before it is compared, so an entry that comes out as the
  // present name renames nothing and sends no commands.
  const std::string wanted = MakeIdentifier(e.Value);
  if (wanted != c->Name) {
    const std::string old = c->Name;
    // With two widgets selected and "Go" entered, the first can take "Go" and the second then gets
    // whatever free name UniqueName finds. The row ends up showing the name of the last one.
    const std::string given = e.Display.UniqueName(wanted, *c);
    c->Name = given;
    if (given != wanted) SayNameTaken(e.Display, wanted, given, *c);
    auto& names = e.D.DControlNames;
    auto it = std::find(names.begin(), names.end(), old);
    // The entry is replaced in place, which keeps the order of the component list.
    if (it != names.end()) *it = given;
    // The list goes out before the index, because the index counts in the new list. A name missing
    // from the list is sent as -1.
    e.Display.SendCommand(std::make_unique<TCommand>("get inspector components combo list", nullptr,
                                                     new TTextLines(names), std::string(), 0, true));
    const auto at = std::find(names.begin(), names.end(), given);
    e.Display.SendPointer("set componentsCB itemIndex",
                          reinterpret_cast<void*>(intptr_t(at == names.end() ? -1 : at - names.begin())));
  }
  // Runs even without a rename, so a typed text that was altered into an identifier gives way to
  // the real name.
  if (e.Row.Text() != c->Name) e.Row.SetText(c->Name);
  return true;
}

// Position, size and the line's points.
bool EditPlacement(TEdit& e, TCustomDiagramBlock* c) {
  TInspectorItem* row = &e.Row;
  switch (e.Id) {
    case _opLeft:
    // The first point of a line goes through the same check as the left edge of other widgets. The
    // check gets the row as well as the widget, so no value is assigned here.
    case _opFirstLeft:
      qb::widgets::ValidateHorizontalPosition(c, row, e.ScreenWidth, e.ScreenHeight, e.Orientation);
      break;
    case _opTop:
    case _opFirstTop:
      qb::widgets::ValidateVerticalPosition(c, row, e.ScreenWidth, e.ScreenHeight, e.Orientation);
      break;
    case _opRadius: qb::widgets::ValidateCircleRadius(c, row, e.ScreenWidth, e.ScreenHeight, e.Grid); break;
    case _opWidth:
    case _opHeight: {
      auto* b = query<IOvBoundsProperty>(c);
      if (b == nullptr) break;
      const bool width = e.Id == _opWidth;
      // The value is limited first, then set, then read back, since the widget may settle on a
      // size of its own. The row shows that size rounded: 40.6 appears as 41. It is written only
      // when it differs.
      const int64_t v = width ? qb::widgets::LimitToMinWidth(c, row) : qb::widgets::LimitToMinHeight(c, row);
      if (width) b->SetWidth(double(v));
      else b->SetHeight(double(v));
      const int64_t now = std::llround(width ? b->GetWidth() : b->GetHeight());
      if (row->IntValue() != now) row->SetIntValue(now);
      break;
    }
    case _opCornerRadius: qb::widgets::ClampCornerRadius(c, row); break;
    case _opAutoSize:
      if (auto* keys = query<IOvKeysProperty>(c)) {
        keys->SetAutoSize(e.IsBool);
        // The keys take their size again; the size rows follow (a widget
        // is no command payload, so this is done here).
        if (auto* b = query<IOvBoundsProperty>(c)) {
          // Setting a size to itself looks idle but has to stay: going through the setter is what
          // makes the keys take up their size under the new setting. The rows are read only after
          // both setters have run.
          b->SetWidth(b->GetWidth());
          b->SetHeight(b->GetHeight());
          if (TInspectorItem* w = Sibling(*row, _opWidth)) w->SetIntValue(int64_t(b->GetWidth()));
          if (TInspectorItem* h = Sibling(*row, _opHeight)) h->SetIntValue(int64_t(b->GetHeight()));
        }
      }
      break;
    case _opSecondLeft:
      // The second point takes the converted fraction as it stands, without the screen check that
      // the first point has.
      if (auto* line = query<IOvLinePointsProperty>(c)) line->SetSecondLeft(e.Real);
      break;
    case _opSecondTop:
      if (auto* line = query<IOvLinePointsProperty>(c)) line->SetSecondTop(e.Real);
      break;
    default: break;
  }
  return true;
}

// Caption, the toggle's captions and state, the length of the text.
bool EditText(TEdit& e, TCustomDiagramBlock* c) {
  // Either pointer may be null, as a selection can mix widgets with and without a caption or a
  // toggle; each case tests the one it uses.
  auto* text = query<IOvTextProperty>(c);
  auto* toggle = query<IOvToggleProperty>(c);
  switch (e.Id) {
    case _opCaption:
      if (text) {
        text->SetCaption(e.Value);
        // The caption is set before the length is fitted to it, and the length row is handed along
        // so that it can follow. That row may be missing.
        qb::widgets::FitMaxLengthToCaption(c, e.Value, Sibling(e.Row, _opMaxLength));
      }
      break;
    case _opMaxLength:
      if (text) {
        const int64_t v = qb::widgets::MaxLengthForText(e.Value, Sibling(e.Row, _opCaption));
        text->SetMaxLength(int(v));
        // The widget is asked again after the set, so the row shows the length it kept and not the
        // one typed.
        if (e.Row.IntValue() != text->GetMaxLength()) e.Row.SetIntValue(text->GetMaxLength());
      }
      break;
    // "on" in any case switches the toggle on; other text switches it off.
    case _opState: if (toggle) toggle->SetState(AnsiSameText(e.Value, "on")); break;
    case _opStateOffCaption: if (toggle) toggle->SetStateOffCaption(e.Value); break;
    case _opStateOnCaption: if (toggle) toggle->SetStateOnCaption(e.Value); break;
    default: break;
  }
  return true;
}

// The "Text Align" group: the alignments and vertical text.
bool EditTextAlign(TEdit& e, TCustomDiagramBlock* c) {
  auto* text = query<IOvTextProperty>(c);
  auto* vertical = query<IOvVerticalTextProperty>(c);
  switch (e.Id) {
    case _opTextAlign:
    case _opTextAlignCheckRadio:
    case _opTextAlignEve:
      if (text) {
        const std::string name =
            e.Id != _opTextAlignEve
                ? Lookup({{"taLeft", "_taLeft"}, {"taCenter", "_taCenter"}, {"taRight", "_taRight"}}, e.Value)
                : Lookup({{"taNone", "_taNone"}, {"taCenter", "_taCenter"}, {"taCenterX", "_taCenterX"},
                          {"taCenterY", "_taCenterY"}, {"taRightX", "_taRightX"}},
                         e.Value);
        // The position in this list is the value of the enumeration: "taRight" becomes "_taRight",
        // is found at 2 and is cast from 2. The list must keep the enumeration's order. A name not
        // found leaves the alignment alone.
        const int i = IndexOfName({"_taLeft", "_taCenter", "_taRight", "_taNoAlignmentObject", "_taCenterX",
                                   "_taCenterY", "_taRightX", "_taNone"},
                                  name);
        if (i >= 0) text->SetTextAlign(TTextAlignment(i));
      }
      return true;
    case _opTextAlignVertical:
      if (vertical) {
        const std::string name =
            Lookup({{"tavTop", "_tavTop"}, {"tavMiddle", "_tavMiddle"}, {"tavBottom", "_tavBottom"}}, e.Value);
        // Works like the horizontal alignment above: "tavBottom" becomes "_tavBottom", which is
        // position 2.
        const int i = IndexOfName({"_tavTop", "_tavMiddle", "_tavBottom", "_tavNone"}, name);
        if (i >= 0) vertical->SetTextAlignVertical(TTextAlignmentVertical(i));
      }
      return true;
    case _opVerticalText: {
      // False reports that this widget did not change, either because it has no vertical text or
      // because it already has this setting. The alignments are then left as the user chose them.
      if (vertical == nullptr || vertical->GetVerticalText() == e.IsBool) return false;
      vertical->SetVerticalText(e.IsBool);
      // The alignment rows beside it: one of them shows, the other is
      // hidden with the value that applies.
      TInspectorItem* align = Sibling(e.Row, _opTextAlign);
      if (align == nullptr) align = Sibling(e.Row, _opTextAlignCheckRadio);
      TInspectorItem* alignV = Sibling(e.Row, _opTextAlignVertical);
      if (e.IsBool) {
        // Vertical text is centred across, so the horizontal row is set to that value before it is
        // hidden, and the vertical row takes its place.
        if (align && text) {
          text->SetTextAlign(_taCenter);
          align->SelectValue("_taCenter");
          align->SetHidden(true);
        }
        if (alignV) alignV->SetHidden(false);
      } else {
        // The reverse: the vertical alignment goes back to the middle and its row is hidden, while
        // the horizontal row returns with the value it holds.
        if (alignV) {
          vertical->SetTextAlignVertical(_tavMiddle);
          alignV->SelectValue("_tavMiddle");
          alignV->SetHidden(true);
        }
        if (align) align->SetHidden(false);
      }
      return true;
    }
    default: return true;
  }
}

// The "Font" group.
bool EditFont(TEdit& e, TCustomDiagramBlock* c) {
  auto* text = query<IOvTextProperty>(c);
  TInspectorItem* row = &e.Row;
  // The character range rows are treated differently for widgets that show a number, so this is
  // passed on wherever those rows are updated.
  const bool isNumber = query<IOvNumberProperty>(c) != nullptr;
  switch (e.Id) {
    case _opFontType:
      if (text) {
        const bool system = e.Value == "SystemFont";
        text->SetSystemFont(system);
        // The designer's default font from its settings file (defaults
        // without one).
        const TSettingsModel settings(TSettingsModel::DefaultFileName());
        // The order matters: the font kind is already set, the default font is now applied, and
        // only then are the font rows and the character range brought into line with what the
        // widget holds.
        qb::widgets::ApplyDefaultFont(c, &settings, row, InstalledFonts());
        qb::widgets::SyncFontItems(c, row, system, e.Grid);
        qb::widgets::UpdateFontRangeItems(row, isNumber, e.Grid);
      }
      break;
    case _opFontName:
      if (text) {
        text->SetFontName(e.Value);
        // Another font can have other characters, so the range rows are updated after the name is
        // set.
        qb::widgets::UpdateFontRangeItems(row, isNumber, e.Grid);
      }
      break;
    case _opFontSize:
      qb::widgets::ApplyFontSize(c, row);
      // The position is looked up from the row's text after the size has been applied. A size that
      // is not among the choices gives -1, so no choice is marked.
      row->SetItemIndex([&] {
        const auto ch = row->Choices();
        const auto it = std::find(ch.begin(), ch.end(), row->Text());
        return it == ch.end() ? -1 : int(it - ch.begin());
      }());
      break;
    case _opFontColor: if (text) text->SetFontColor(e.Colour); break;
    case _opFontStartChar:
    case _opFontEndChar:
      if (text) {
        // The check returns the code that was accepted, which fits in a byte. An entry such as 300
        // cannot be that code, so the row is rewritten with the one returned.
        const uint8_t v = e.Id == _opFontStartChar ? qb::widgets::ValidateStartChar(c, int(e.Number))
                                                   : qb::widgets::ValidateEndChar(c, int(e.Number));
        if (row->IntValue() != v) row->SetIntValue(v);
      }
      break;
    case _opFontStyle:
      if (text) {
        text->SetFontStyle(FontStyleFromText(e.Value));
        // The row shows the style the widget took, as a set.
        qb::designer::SetFontStyleChecks(row, int64_t(text->GetFontStyle()));
      }
      break;
    default: break;
  }
  return true;
}

// Fill and outline: the colours, the "Pen", "Gradient" and "Press Color"
// groups, transparency.
bool EditColours(TEdit& e, TCustomDiagramBlock* c) {
  // Null for widgets without a fill; the brush cases below then do nothing.
  auto* brush = query<IOvBrushProperty>(c);
  TInspectorItem* row = &e.Row;
  switch (e.Id) {
    case _opPenWidth: qb::widgets::ValidatePenWidth(c, row); break;
    case _opPenColor: if (auto* pen = query<IOvPenProperty>(c)) pen->SetPenColor(e.Colour); break;
    case _opBlendColor: if (auto* v = query<IOvBlendColorProperty>(c)) v->SetBlendColor(e.Colour); break;
    case _opBackColor: if (auto* v = query<IOvBackColorProperty>(c)) v->SetBackColor(e.Colour); break;
    case _opThumbColor: if (auto* v = query<IOvThumbColorProperty>(c)) v->SetThumbColor(e.Colour); break;
    case _opDrawColor: if (auto* v = query<IOvSketchColorProperty>(c)) v->SetDrawColor(e.Colour); break;
    case _opTransparent: qb::widgets::ApplyTransparentChange(c, row, e.Grid); break;
    case _opGradient:
      if (brush) {
        // "grNone" switches the gradient off, while another name switches it on and gives its
        // direction in the same edit. The direction is written in both cases, so a name Find does
        // not know sets direction 0.
        brush->SetGradient(!AnsiSameText(e.Value, "grNone"));
        brush->SetGradientDirection(GradientOf(e.Value));
      }
      break;
    case _opGradientEnabled: qb::widgets::ApplyGradientChange(c, row, e.Grid); break;
    case _opColor: if (brush) brush->SetColor(e.Colour); break;
    case _opColorTo: if (brush) brush->SetColorTo(e.Colour); break;
    case _opPressColor: if (brush) brush->SetPressColor(e.Colour); break;
    case _opPressColorTo: if (brush) brush->SetPressColorTo(e.Colour); break;
    case _opGradientStartColor: if (brush) brush->SetGradientStartColor(e.Colour); break;
    case _opGradientEndColor: if (brush) brush->SetGradientEndColor(e.Colour); break;
    case _opGradientDirection: if (brush) brush->SetGradientDirection(GradientOf(e.Value)); break;
    case _opPressColorEnabled:
      // The press colour's own row can be edited only while the press colour is in use. Its state
      // is changed only when the switch really changes.
      if (brush && brush->GetPressColorEnabled() != e.IsBool) {
        brush->SetPressColorEnabled(e.IsBool);
        if (TInspectorItem* colourRow = Sibling(*row, _opPressColor)) colourRow->SetEnabled(e.IsBool);
      }
      break;
    default: break;
  }
  return true;
}

// The check rows that switch one thing of the widget.
bool EditSwitches(TEdit& e, TCustomDiagramBlock* c) {
  const bool on = e.IsBool;
  switch (e.Id) {
    case _opVisible: if (auto* v = query<IOvVisibleProperty>(c)) v->SetVisible(on); break;
    case _opStatic: if (auto* v = query<IOvStaticProperty>(c)) v->SetStatic(on); break;
    case _opChecked: if (auto* v = query<IOvCheckedProperty>(c)) v->SetChecked(on); break;
    case _opHourMinuteVisible: if (auto* v = query<IOvHourMinuteVisibleProperty>(c)) v->SetHourMinuteVisible(on); break;
    case _opSecondVisible: if (auto* v = query<IOvSecondVisibleProperty>(c)) v->SetSecondVisible(on); break;
    case _opTicksVisible: if (auto* v = query<IOvTicksVisibleProperty>(c)) v->SetTicksVisible(on); break;
    case _opNoPTR: if (auto* v = query<IOvNoPointerProperty>(c)) v->SetNoPTR(on); break;
    case _opFlat: if (auto* v = query<IOvFlatProperty>(c)) v->SetFlat(on); break;
    case _opNoBG: if (auto* v = query<IOvNoBackgroundProperty>(c)) v->SetNoBG(on); break;
    case _opClear: if (auto* v = query<IOvSketchClearProperty>(c)) v->SetClear(on); break;
    case _opRounded: if (auto* v = query<IOvCornerRadiusProperty>(c)) v->SetRounded(on); break;
    case _opActive: if (auto* v = query<IOvEventsProperty>(c)) v->SetActive(on); break;
    case _opEnabled:
      if (auto* v = query<IOvEnabledProperty>(c)) {
        // The widget is switched on before its rivals are switched off. With a spinner and a
        // sketch both selected, the second one handled switches the first off again, so one of
        // them is left running.
        v->SetEnabled(on);
        // One animation of a screen runs at a time.
        if (on)
          for (size_t k = 0; k < e.D.ControlCount(); ++k) {
            TCustomDiagramBlock* other = e.D.Controls(k);
            const std::string& cls = other->ClassName();
            // The rivals are recognised by class name, so a further animated class must be added
            // here. Other widgets that can be enabled, such as buttons, are left as they are.
            if (other == c || (cls != "TDgrEveScreenSaver" && cls != "TDgrEveSketch" && cls != "TDgrEveSpinner"))
              continue;
            if (auto* o = query<IOvEnabledProperty>(other)) o->SetEnabled(false);
          }
      }
      break;
    default: break;
  }
  return true;
}

// Values and their ranges: numbers, progress, scroll bars, clocks, gauges,
// spinners, the sketch's format.
bool EditValues(TEdit& e, TCustomDiagramBlock* c) {
  TInspectorItem* row = &e.Row;
  auto* number = query<IOvNumberProperty>(c);
  auto* progress = query<IOvProgressProperty>(c);
  switch (e.Id) {
    case _opValue:
    case _opNumberValue:
      // The limit depends on the widget: 65535 for a dial, and for a number the largest signed or
      // unsigned 32-bit value, according to its sign setting. The unsigned limit does not fit in a
      // signed 32-bit integer, so that case works from the row's text. Other widgets are held to
      // their own range.
      if (c->ClassName() == "TDgrEveDial") qb::widgets::LimitValue(c, row, 65535);
      else if (c->ClassName() == "TDgrEveNumber" && number) {
        if (number->GetSigned()) qb::widgets::LimitValue(c, row, 2147483647);
        else qb::widgets::LimitValueFromText(c, row, 4294967295u);
      } else qb::widgets::ClampValueToRange(c, row);
      break;
    case _opSigned:
      if (number) {
        number->SetSigned(e.IsBool);
        // Changing the sign changes which values are allowed, so the window is told through the
        // inspector's text relays to update the value row.
        e.Display.SendText("update eve number value item", e.Value);
      }
      break;
    case _opLength: if (number) number->SetLength(uint8_t(e.Number)); break;
    case _opPosition: qb::widgets::ClampProgressPosition(c, row); break;
    case _opMinPos:
    case _opMaxPos:
      if (e.Id == _opMinPos) qb::widgets::ValidateProgressMin(c, row);
      else qb::widgets::ValidateProgressMax(c, row);
      // Once an end of the range has moved, the position may lie outside it, so it is clamped
      // after the check of the new end. The row passed is the position's, not the edited one.
      qb::widgets::ClampProgressPosition(c, Sibling(*row, _opPosition));
      break;
    case _opSmooth: if (progress) progress->SetSmooth(e.IsBool); break;
    case _opShowPercent: if (progress) progress->SetShowPercentage(e.IsBool); break;
    case _opShowPosition: if (progress) progress->SetShowPosition(e.IsBool); break;
    case _opRange:
      // The range has to be settled first, because the value and the size of the bar are checked
      // against it. When it drops from 100 to 50, a value of 80 no longer fits and has to be
      // clamped.
      qb::widgets::ValidateRangeValue(c, row);
      qb::widgets::ClampValueToRange(c, Sibling(*row, _opValue));
      qb::widgets::ValidateScrollBarSize(c, Sibling(*row, _opSize));
      break;
    case _opSize: qb::widgets::ValidateScrollBarSize(c, row); break;
    case _opHour: if (auto* v = query<IOvClockTimeProperty>(c)) v->SetHour(int(e.Number)); break;
    case _opMinute: if (auto* v = query<IOvClockTimeProperty>(c)) v->SetMinute(int(e.Number)); break;
    case _opSecond: if (auto* v = query<IOvClockTimeProperty>(c)) v->SetSecond(int(e.Number)); break;
    case _opMajor: if (auto* v = query<IOvTicksProperty>(c)) v->SetMajor(uint16_t(e.Number)); break;
    case _opMinor: if (auto* v = query<IOvTicksProperty>(c)) v->SetMinor(uint16_t(e.Number)); break;
    case _opSpinnerStyle:
      if (auto* sp = query<IOvSpinnerProperty>(c)) {
        // The order of the names is that of the enumeration, so "_ssRotatingClock" is style 2. An
        // unknown name keeps the old style; the scale below works the same way.
        const int i = IndexOfName({"_ssCircleDots", "_ssLineDots", "_ssRotatingClock", "_ssOrbitingDots"}, e.Value);
        if (i >= 0) sp->SetStyle(TSpinnerStyle(i));
      }
      break;
    case _opSpinnerScale:
      if (auto* sp = query<IOvSpinnerProperty>(c)) {
        const int i = IndexOfName({"_scNone", "_scHalf_Screen", "_scFull_Screen"}, e.Value);
        if (i >= 0) sp->SetScale(TSpinnerScale(i));
      }
      break;
    case _opColorFormat:
      if (auto* v = query<IOvSketchFormatProperty>(c)) {
        // The row's wording is turned into a digit: "L8 255 Colors" becomes "1" and sets format 1.
        // A plain "0" or "1" passes as well, and other text leaves the format alone.
        const std::string n = Lookup({{"L1 2 Colors", "0"}, {"L8 255 Colors", "1"}}, e.Value);
        if (n == "0" || n == "1") v->SetColorFormat(n == "1" ? 1 : 0);
      }
      break;
    default: break;
  }
  return true;
}

// The picture, its opacity and its rotation and scale.
bool EditPicture(TEdit& e, TCustomDiagramBlock* c) {
  auto* rot = query<IOvRotationProperty>(c);
  auto* image = query<IOvImageProperties>(c);
  TInspectorItem* row = &e.Row;
  switch (e.Id) {
    case _opOpacity: if (auto* v = query<IOvOpacityProperty>(c)) v->SetOpacity(int(e.Number)); break;
    case _opRotationAngle: if (rot) rot->SetAngle(int(e.Number)); break;
    case _opScaleX: if (rot) rot->SetScaleX(e.Real); break;
    case _opScaleY: if (rot) rot->SetScaleY(e.Real); break;
    case _opRotationCenterLeft:
      if (rot) {
        // The reset may correct the row, so the widget takes the value from the row afterwards and
        // not the number read at the start. The top coordinate follows the same order.
        qb::widgets::ResetRotationCenterLeft(c, row, e.Grid);
        rot->SetRotationCenterLeft(int(row->IntValue()));
      }
      break;
    case _opRotationCenterTop:
      if (rot) {
        qb::widgets::ResetRotationCenterTop(c, row, e.Grid);
        rot->SetRotationCenterTop(int(row->IntValue()));
      }
      break;
    case _opPicturePath:
      if (image) {
        // An empty path is replaced in the row, and the picture is then loaded from the row's
        // text, so the replacement is what gets loaded. The load goes through the display form and
        // not through this widget.
        if (e.Value.empty()) row->SetText("NO_IMAGE.BMP");
        e.Display.DisplayForm().LoadImage(row->Text());
      }
      break;
    case _opPictureName: if (image) image->SetPictureName(e.Value); break;
    case _opPictureRatio: if (image) image->SetPictureRatio(int(e.Number)); break;
    default: break;
  }
  return true;
}

// The events: each event's "Action" (its handler) and, on FT8xx, its sound
// with volume, pitch and tone. The event of a row is the row's property,
// never its caption (every event's rows have the same captions).
bool EditEvents(TEdit& e, TCustomDiagramBlock* c) {
  auto* events = query<IOvEventsProperty>(c);
  // Widgets without events are passed over.
  if (events == nullptr) return true;
  const std::string& v = e.Value;
  switch (e.Id) {
    // Handler names are cut to 255 characters; shorter ones, and an empty one that clears the
    // handler, pass whole. The sounds, pitches and tones below are not cut.
    case _opOnUp: events->SetOnUp(v.substr(0, 255)); break;
    case _opOnDown: events->SetOnDown(v.substr(0, 255)); break;
    case _opOnClick: events->SetOnClick(v.substr(0, 255)); break;
    case _opOnPress: events->SetOnPress(v.substr(0, 255)); break;
    case _opSoundUp: events->SetSoundUp(v); break;
    case _opSoundDown: events->SetSoundDown(v); break;
    case _opSoundClick: events->SetSoundClick(v); break;
    case _opSoundPress: events->SetSoundPress(v); break;
    case _opVolumeUp: events->SetVolumeUp(int(e.Number)); break;
    case _opVolumeDown: events->SetVolumeDown(int(e.Number)); break;
    case _opVolumeClick: events->SetVolumeClick(int(e.Number)); break;
    case _opVolumePress: events->SetVolumePress(int(e.Number)); break;
    case _opPitchUp: events->SetPitchUp(v); break;
    case _opPitchDown: events->SetPitchDown(v); break;
    case _opPitchClick: events->SetPitchClick(v); break;
    case _opPitchPress: events->SetPitchPress(v); break;
    case _opToneUp: events->SetToneUp(v); break;
    case _opToneDown: events->SetToneDown(v); break;
    case _opToneClick: events->SetToneClick(v); break;
    case _opTonePress: events->SetTonePress(v); break;
    default: break;
  }
  return true;
}

// The group whose edit a property's row has; null for a property no row
// edits here.
TGroupEdit GroupEdit(TObjectProperty id) {
  // Each property stands in one group, and the function returned has a case for it. A property
  // added here without a case there would fall into that function's default and change nothing.
  switch (id) {
    case _opName: case _opTag:
      return EditIdentity;
    case _opLeft: case _opTop: case _opRadius: case _opWidth: case _opHeight: case _opCornerRadius:
    case _opAutoSize: case _opFirstLeft: case _opFirstTop: case _opSecondLeft: case _opSecondTop:
      return EditPlacement;
    case _opCaption: case _opMaxLength: case _opState: case _opStateOffCaption: case _opStateOnCaption:
      return EditText;
    case _opTextAlign: case _opTextAlignCheckRadio: case _opTextAlignEve: case _opTextAlignVertical:
    case _opVerticalText:
      return EditTextAlign;
    case _opFontType: case _opFontName: case _opFontSize: case _opFontColor: case _opFontStartChar:
    case _opFontEndChar: case _opFontStyle:
      return EditFont;
    case _opPenWidth: case _opPenColor: case _opBlendColor: case _opBackColor: case _opThumbColor:
    case _opDrawColor: case _opTransparent: case _opGradient: case _opGradientEnabled: case _opColor:
    case _opColorTo: case _opPressColor: case _opPressColorTo: case _opGradientStartColor:
    case _opGradientEndColor: case _opGradientDirection: case _opPressColorEnabled:
      return EditColours;
    case _opVisible: case _opStatic: case _opChecked: case _opHourMinuteVisible: case _opSecondVisible:
    case _opTicksVisible: case _opNoPTR: case _opFlat: case _opNoBG: case _opClear: case _opRounded:
    case _opActive: case _opEnabled:
      return EditSwitches;
    case _opValue: case _opNumberValue: case _opSigned: case _opLength: case _opPosition: case _opMinPos:
    case _opMaxPos: case _opSmooth: case _opShowPercent: case _opShowPosition: case _opRange: case _opSize:
    case _opHour: case _opMinute: case _opSecond: case _opMajor: case _opMinor: case _opSpinnerStyle:
    case _opSpinnerScale: case _opColorFormat:
      return EditValues;
    case _opOpacity: case _opRotationAngle: case _opScaleX: case _opScaleY: case _opRotationCenterLeft:
    case _opRotationCenterTop: case _opPicturePath: case _opPictureName: case _opPictureRatio:
      return EditPicture;
    case _opOnUp: case _opOnDown: case _opOnClick: case _opOnPress: case _opSoundUp: case _opSoundDown:
    case _opSoundClick: case _opSoundPress: case _opVolumeUp: case _opVolumeDown: case _opVolumeClick:
    case _opVolumePress: case _opPitchUp: case _opPitchDown: case _opPitchClick: case _opPitchPress:
    case _opToneUp: case _opToneDown: case _opToneClick: case _opTonePress:
      return EditEvents;
    default:
      // With no group the caller touches no widget, asks for no repaint and records no undo step.
      return nullptr;
  }
}

// Covers the rows whose text is a handler's name and may hold a placeholder. _opOnTagChange counts
// here but has no group edit, so as a widget's row it changes no widget.
bool IsEventAction(TObjectProperty id) {
  return id == _opOnUp || id == _opOnDown || id == _opOnClick || id == _opOnPress || id == _opOnTagChange;
}

// The screen's own rows wrote their property themselves; the start screen
// (one screen of the project is it) and a new screen handler are settled
// here. A handler row's event is its property (the screen's "OnUp/Action"
// is OnUp's), not its caption.
void ApplyScreenEdit(TDisplayController& display, TOvScreen& screen, TInspectorItem& row) {
  TOvDiagram& d = screen.OvDiagram();
  if (row.PropertyPath == "OvDiagram.StartScreen") {
    // When StartScreenOnEdit answers true the box is ticked again, whatever the user made of it.
    if (StartScreenOnEdit(display.Model().Diagrams(), d, row.BoolValue())) row.SetChecked(true);
    return;
  }
  const auto id = RowProperty(row);
  if (id && IsEventAction(*id) && row.Text() == "NewScreenEvent!") {
    // Dropping the first three characters turns "_opOnUp" into "OnUp", which serves both as the
    // end of the handler's name and as the name of the property written below. A screen "Screen1"
    // thus gets "Screen1OnUp", unless that is taken.
    const std::string event(EnumName(*id).substr(3));
    const std::string name = NewHandlerName(display, screen.GetName() + event);
    row.SetText(name);
    // The placeholder is what the row wrote before, so the real name has to be written into the
    // screen here as well as into the row.
    SetPropValue(d, event, TValue::OfStr(name));
  }
}

}  // namespace

std::optional<TObjectProperty> RowProperty(const TInspectorItem& row) {
  if (row.Property) return row.Property;
  // A row built elsewhere: the property whose place it stands at.
  std::string path = row.Caption();
  // The walk stops before the topmost item, which has no parent and is not part of the path. For
  // "Size" under "Font" under the root, the path starts as "Size", becomes "Font/Size" at the next
  // step and ends there.
  for (const TInspectorItem* p = row.ParentItem(); p != nullptr && p->ParentItem() != nullptr; p = p->ParentItem())
    path = p->Caption() + "/" + path;
  return PropertyAtRowPath(path);
}

// True means that widgets changed and an undo step was recorded. False covers the rest: screen
// rows, refused values, an empty selection, and a position or size edit while the diagram is
// moving.
bool ApplyInspectorEdit(TDisplayController& display, TOvScreen& screen, TInspectorItem& row) {
  TOvDiagram& d = screen.OvDiagram();
  TInspectorGrid* grid = row.Grid();
  // A grid bound to the screen itself shows the screen's own rows, so the selected widgets must
  // not be touched.
  if (grid != nullptr && grid->BoundObject == &screen) {
    ApplyScreenEdit(display, screen, row);
    return false;
  }

  const auto found = RowProperty(row);
  if (!found) return false;
  const TGroupEdit edit = GroupEdit(*found);
  // The references hold only for this call. The remaining fields keep their zero defaults until
  // the value has been converted.
  TEdit e{.Display = display, .D = d, .Grid = grid, .Row = row, .Id = *found, .Value = row.Text()};

  // New handler names.
  if (IsEventAction(e.Id)) {
    const std::string event(EnumName(e.Id).substr(3));
    // On a widget's row this placeholder only gives the row a name made from the screen's; no
    // widget is written in this call.
    if (e.Value == "NewScreenEvent!") {
      row.SetText(NewHandlerName(display, screen.GetName() + event));
      return false;
    }
    if (e.Value == "NewEvent!") {
      // The handler is named after the first selected widget, and the whole selection shares it:
      // with Button1 and Button2 selected, an OnClick gives both "Button1OnClick".
      TCustomDiagramBlock* first = d.Selecteds(0);
      if (first == nullptr) return false;
      // Both the value and the row need the new name: the event edit reads the value, while the
      // user sees the row.
      e.Value = NewHandlerName(display, first->Name + event);
      row.SetText(e.Value);
    }
  }

  // The value is read once, before any control changes.
  const TConversion conversion = ConversionOf(e.Id);
  const bool converts = conversion == TConversion::None ||
                        (conversion == TConversion::Integer && qb::platform::TryStrToInt64(e.Value, e.Number)) ||
                        (conversion == TConversion::Float && qb::platform::TryStrToFloat(e.Value, e.Real));
  if (!converts) {
    const std::string message = "'" + e.Value + "' is not a valid " +
                                (conversion == TConversion::Float ? "floating point" : "integer") + " value";
    // TagString holds the text last accepted. After "120" was taken, an entry of "12x" brings
    // "120" back, and no widget has been touched yet.
    row.SetText(row.TagString);
    if (auto* dialogs = display.DisplayForm().Dialogs)
      dialogs->ShowError(qb::platform::AnsiToQString(message), QString(), QString());
    return false;
  }

  // The selection is copied first, so the loop below does not depend on it staying the same while
  // widgets are edited.
  std::vector<TCustomDiagramBlock*> selected;
  for (size_t i = 0; i < d.SelectedCount(); ++i) selected.push_back(d.Selecteds(i));
  if (selected.empty()) return false;
  e.IsBool = AnsiSameText(e.Value, "true");
  // Worked out for every row, but only the colour cases read it.
  e.Colour = TColor(qb::widgets::InspectorItemColor(&row));
  e.ScreenWidth = screen.ScreenWidth();
  e.ScreenHeight = screen.ScreenHeight();
  e.Orientation = d.GetOrientation();

  bool changed = false;
  for (TCustomDiagramBlock* c : selected) {
    changed = edit != nullptr && edit(e, c);
    if (e.Id == _opPicturePath) break;  // the picture goes to the whole selection at once
  }
  if (!changed) return false;
  // From here on this text is what a failed conversion returns to. It is read after the edits, so
  // it is the value as the widgets corrected it.
  row.TagString = row.Text();
  // For colours this is also the text the controller's colour check puts back when an entry cannot
  // be read.
  if (row.RowKind() == TRowKind::Colour) row.DefaultValue = row.Text();
  d.RequestPaint();
  // The repaint has been asked for, but while the diagram is moving, a position or size change
  // from the inspector gets no undo step here.
  if (IsPositionOrSize(e.Id) && d.Moving()) return false;
  // Comes after the loop, so one step takes back the edit for the whole selection.
  d.PushUndoStack("inspector");
  return true;
}

}  // namespace qb::workspace
