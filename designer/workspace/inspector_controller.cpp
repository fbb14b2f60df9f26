/*
 * Connects the inspector window with the rest of the designer in both directions. Commands from
 * outside arrive in the Handle methods, which act on a few themselves and pass the rest to the
 * model, whose relays notify the attached window. Edits in the grids come in through the callbacks
 * set in the constructor, are checked, mark the project modified and leave again as commands
 * carrying the row. HandleObject also receives "inspector changed" and applies that row to a
 * screen, so one edit passes through this controller on its way out and on its way in.
 */
#include "designer/workspace/inspector_controller.h"

#include <algorithm>

#include "designer/core/configure.h"
#include "designer/core/project_pnra.h"
#include "designer/diagram/blocks.h"
#include "designer/generators/commands/editor_model.h"
#include "designer/workspace/display_controller.h"
#include "designer/workspace/inspector_commands.h"
#include "designer/workspace/inspector_edits.h"
#include "designer/workspace/ov_screen.h"
#include "platform/numparse.h"
#include "platform/qt/colors.h"
#include "platform/text.h"

namespace qb::workspace {

using qb::designer::TCommand;
using qb::designer::TObject;
namespace cmd = inspector_commands;

namespace {
// N is deduced from the array, so a list can grow without a count being kept beside it. The match
// is exact and case counts, so a command spelled differently from its list entry is dropped
// without notice.
template <size_t N>
bool Listed(const char* const (&list)[N], const std::string& name) {
  for (const char* n : list)
    if (name == n) return true;
  return false;
}
}  // namespace

int64_t ColorFromText(const std::string& text) {
  qb::platform::TColor c = 0;
  if (!qb::platform::StringToColor(text, c)) return -1;
  return c;
}

// ---- the model ---------------------------------------------------------------------------

void TInspectorModel::RelayPointer(const std::string& name, void* pointer) {
  if (Listed(cmd::kRelayPointer, name)) Notify(std::make_unique<TCommand>(name, pointer));
}

void TInspectorModel::RelayText(const std::string& name, const std::string& text) {
  if (Listed(cmd::kRelayText, name)) Notify(std::make_unique<TCommand>(name, nullptr, nullptr, text));
}

void TInspectorModel::RelayObject(const std::string& name, TObject* object) {
  if (Listed(cmd::kRelayObject, name)) Notify(std::make_unique<TCommand>(name, nullptr, object));
}

// ---- the controller ------------------------------------------------------------------------

TInspectorController::TInspectorController()
    : FModel(std::make_unique<TInspectorModel>()), FView(std::make_unique<TfrmInspector>()) {
  // The handlers a user can pick: those the design names and those the
  // events module implements. The display and editor controllers are made
  // again for every project, so both are asked for where they are now.
  FView->SetHandlerNames([this]() -> const std::set<std::string>* {
    // The set is a member so that the returned pointer outlives this call. The next call empties
    // and refills it, so a caller must not keep iterators into it.
    FActionChoices.clear();
    if (TDisplayController* display = TDisplayController::Registered())
      FActionChoices = display->Model().HandlerNames;
    // Names are added without regard to case: with "Button1OnUp" from the design, "button1onup"
    // from the module adds nothing and the design's spelling stays.
    if (auto* editor = qb::designer::ControlCenter().FindController<qb::generators::TEditorController>())
      for (const std::string& name : editor->Model().EventsHandlerNames())
        if (std::none_of(FActionChoices.begin(), FActionChoices.end(), [&](const std::string& held) {
              return qb::platform::SameText(held, name);
            }))
          FActionChoices.insert(name);
    return &FActionChoices;
  });
  TfrmInspector& v = *FView;
  v.SetObjectChange([this](TInspectorGrid& g, TInspectorItem& i, const std::string& s) { ObjectItemChange(g, i, s); });
  v.SetScreenChange([this](TInspectorGrid& g, TInspectorItem& i, const std::string& s) { ScreenItemChange(g, i, s); });
  v.SetObjectEdit([this](TInspectorGrid& g, TInspectorItem& i, const std::string& s) { return FontSizeEdit(g, i, s); });
  v.SetObjectEditEnd([this](TInspectorGrid&, TInspectorItem&) { Send(cmd::kAfterItemEdit); });
  v.SetEditorDblClick([this](TInspectorGrid& g) { SendObject(cmd::kInspectorEditDblClick, &g); });
  // The index itself travels as the pointer's value, so 2 is sent as the pointer 2. The receiver
  // must cast it back and never dereference it.
  v.SetComponentSelect([this](int index) { SendPointer(cmd::kComponentComboChanged, reinterpret_cast<void*>(intptr_t(index))); });
  v.SetScreenComboChange([this](int index) { SendPointer(cmd::kScreenComboChanged, reinterpret_cast<void*>(intptr_t(index))); });
  v.MarkProjectsModified = [this] { MarkModified(); };
  v.LoadImageRequested = [this] { SendText(cmd::kLoadImageToObject, std::string()); };
  v.SendChanged = [this](TInspectorItem& row) { SendObject(cmd::kInspectorChanged, &row); };
  v.RememberedVolume = "100";
  FValidateHandlerName = [this](TInspectorItem& item, const std::string& name) {
    return FView->ValidateHandlerName(item, name);
  };
  FModel->Attach(FView.get());
}

TInspectorController::~TInspectorController() {
  // The model was given the view's bare pointer, so it goes first. Left to the members' own order
  // the view would be destroyed before the model. Resetting both here also keeps the other members
  // alive while the view, whose callbacks use them, is torn down.
  FModel.reset();
  FView.reset();
}

void TInspectorController::MarkModified() {
  if (auto* p = qb::designer::ActiveDesignerProject) {
    p->SetModified(true);
    p->SetDesignModified(true);
  }
}

// The lookup goes by exact spelling, unlike the gathering of the choices, which ignores case.
bool TInspectorController::InHandlerList(const std::string& name) const {
  const auto* names = FView->HandlerNames();
  return names != nullptr && names->count(name) > 0;
}

void TInspectorController::ObjectItemChange(TInspectorGrid&, TInspectorItem& item, const std::string& newValue) {
  // Filling the grid changes rows too; without this test a mere selection would mark the project
  // modified and send edits back.
  if (FView->Building()) return;
  if (item.Caption() == "Action") {
    if (FValidateHandlerName && FValidateHandlerName(item, newValue) != 0) return;
  } else if (item.Caption() == "Name" && item.ParentCaption() == "Font") {
    // A font name must be one of the row's choices; the one chosen when the
    // row was built comes back otherwise.
    const auto choices = item.Choices();
    if (std::find(choices.begin(), choices.end(), newValue) == choices.end()) {
      item.SetItemIndex(int(item.Tag));
      if (item.Tag >= 0 && size_t(item.Tag) < choices.size()) item.SetText(choices[size_t(item.Tag)]);
      return;
    }
  } else if (item.RowKind() == TRowKind::Colour) {
    // An unreadable colour has already been put back to the row's default here, so there is
    // nothing to send.
    if (!CheckColorItem(item, newValue, false)) return;
    std::string t = item.Text();
    // Only the first minus is taken out, so a row showing "-255" goes on as "255".
    if (const size_t minus = t.find('-'); minus != std::string::npos) {
      t.erase(minus, 1);
      item.SetText(t);
    }
  }
  MarkModified();
  SendObject(cmd::kInspectorChanged, &item);
  // The text is read after the send because handling the command can replace a placeholder such as
  // "NewEvent!" by the real handler name, which the lists may not hold yet.
  if (item.Caption() == "Action" && !InHandlerList(item.Text())) Send(cmd::kFillEventsHandlerList);
}

void TInspectorController::ScreenItemChange(TInspectorGrid&, TInspectorItem& item, const std::string& newValue) {
  // These two rows are sent even while the window is building, ahead of the checks below.
  if (item.Caption() == "Orientation") SendObject(cmd::kScreenOrientationChanged, &item);
  else if (item.Caption() == "StartScreen") SendObject(cmd::kInspectorChanged, &item);
  if (!FView->Building()) {
    bool stop = false;
    if (item.Caption() == "Action") {
      // Any result but 0 refuses the name: the project is not marked modified and the colour check
      // is left out.
      if (FValidateHandlerName && FValidateHandlerName(item, newValue) != 0) {
        stop = true;
      } else {
        if (newValue == "NewScreenEvent!") SendObject(cmd::kInspectorChanged, &item);
        if (!InHandlerList(item.Text())) Send(cmd::kFillEventsHandlerList);
      }
    }
    if (stop) return;
    MarkModified();
  }
  CheckColorItem(item, newValue, true);
}

// Answers true for a row that is no colour or whose text reads as one. Otherwise it puts a usable
// colour back into the row and answers false, so that the caller drops the edit.
bool TInspectorController::CheckColorItem(TInspectorItem& item, const std::string& text, bool useScreenColour) {
  if (item.RowKind() != TRowKind::Colour || ColorFromText(text) != -1) return true;
  if (item.Text() == item.DefaultValue) return false;
  if (!useScreenColour) {
    item.SetText(item.DefaultValue);
  } else if (TDisplayController* display = TDisplayController::Registered(); display && display->CurrentScreen()) {
    auto& d = display->CurrentScreen()->OvDiagram();
    // The colour row under "Grid" falls back to the snap grid's pen, the others to the screen's
    // own colour. A colour without a name is shown as its decimal number, for instance "1193046".
    const int64_t c = item.ParentCaption() == "Grid" ? d.SnapGrid.Pen.Color : d.Color;
    const std::string* name = qb::diagram::ColorIdents().NameOf(c);
    item.SetText(name ? *name : std::to_string(c));
  }
  return false;
}

// Concerns only the "Size" row under "Font": "12" passes and "12a" is refused. Other rows pass
// unchecked here.
bool TInspectorController::FontSizeEdit(TInspectorGrid&, TInspectorItem& item, const std::string& newText) {
  if (item.Caption() != "Size" || item.ParentCaption() != "Font") return true;
  int32_t v = 0;
  return qb::platform::TryStrToInt(newText, v);
}

void TInspectorController::HandleText(const std::string& name, const std::string& text) {
  FModel->RelayText(name, text);
}

void TInspectorController::HandlePointer(const std::string& name, void* pointer) {
  FModel->RelayPointer(name, pointer);
}

void TInspectorController::HandleObject(const std::string& name, TObject* object) {
  if (name == cmd::kInspectorChanged) {
    // The display side writes the row into the selection of its screen.
    auto* row = dynamic_cast<TInspectorItem*>(object);
    TDisplayController* display = TDisplayController::Registered();
    if (row == nullptr || display == nullptr) return;
    TOvScreen* screen = display->CurrentScreen();
    if (row->Grid() == nullptr) return;  // a row its grid no longer shows
    // A row of a screen's own grid is bound to its page, and that page wins over the display's
    // current screen, which may be missing or another one.
    if (auto* page = dynamic_cast<TOvScreen*>(row->Grid()->BoundObject)) screen = page;
    if (screen) ApplyInspectorEdit(*display, *screen, *row);
  } else if (name == cmd::kFillEventsHandlerList) {
    FView->RefreshActionLists();
  } else if (name == cmd::kRequireInspectorForm) {
    SendObject(cmd::kShowInspectorForm, FView.get());
  } else {
    FModel->RelayObject(name, object);
    // The relay comes first, so the window has been told of the new selection when its action
    // lists are refreshed.
    if (name == cmd::kSelectionChanged) FView->RefreshActionLists();
  }
}

}  // namespace qb::workspace
