/*
 * Receives option commands by name, changes the current board where a command calls for it and
 * passes the news on to the attached observers as fresh commands. Board stays null until it is set
 * from outside or a project object arrives, and the handlers that edit it skip the edit while it
 * is null. Observers run inside the relay call, so state has to be changed before the relay that
 * announces it.
 */
#include "designer/core/options_model.h"

#include <cmath>
#include <filesystem>

#include "designer/core/board_defs.h"
#include "designer/core/project_pnra.h"
#include "platform/numparse.h"
#include "platform/text.h"

namespace qb::designer {

bool OptionsChanged = false;
int TargetLanguage = 3;

bool OptionBoolText(std::string_view text) {
  const std::string t = platform::Trim(text);
  if (platform::SameText(t, "True")) return true;
  if (platform::SameText(t, "False")) return false;
  // Text that is neither word nor number, empty text included, falls through to false.
  int32_t value = 0;
  if (platform::TryStrToInt(t, value)) return value != 0;
  return false;
}

namespace {

// The controller definition file of the board folders; a missing one is
// named by the folder it should be in.
std::string ControllerFile(std::string_view name) {
  std::string file = BoardDefsFolder().FindFile(name);
  if (file.empty()) file = BoardDefsFolder().ShippedFolder() + std::string(name);
  return file;
}

// Matches the combo's text exactly against its items; a text outside the list yields the first
// item, and an empty list or an object that is no combo yields an empty name.
std::string ComboChoice(TObject* object) {
  auto* combo = dynamic_cast<TComboText*>(object);
  if (!combo) return {};
  const TStringList items = combo->Items();
  const std::string text = combo->Text();
  for (const auto& item : items)
    if (item == text) return item;
  return items.empty() ? std::string() : items.front();
}

}  // namespace

TPNRAOptionsModel::TPNRAOptionsModel(std::string productTitle) : FProductTitle(std::move(productTitle)) {
  DisplayControllers = std::make_unique<TOvDisplayController>(ControllerFile(kDisplayControllersFile));
  TouchControllers = std::make_unique<TOvTPController>(ControllerFile(kTPControllersFile));
}

TPNRAOptionsModel::~TPNRAOptionsModel() = default;

void TPNRAOptionsModel::LoadBoard(const std::string& fileName) {
  std::error_code ec;
  // The error_code overload turns a failed file query into false instead of an exception, so the
  // board is left as it was.
  if (fileName.empty() || !Board || !std::filesystem::is_regular_file(fileName, ec)) return;
  Board->LoadFromXML(fileName, FProductTitle);
  if (ActiveDesignerProject) {
    ActiveDesignerProject->SetDevice(Board->DefaultDevice);
    // The clock arrives as text and is rounded to the nearest whole number, 7.6 becoming 8; text
    // that does not parse leaves the project's clock alone.
    double clock = 0;
    if (platform::TryStrToFloat(platform::Trim(Board->DefaultClock), clock))
      ActiveDesignerProject->SetClock(static_cast<int32_t>(std::llround(clock)));
  }
}

// An unknown name is still stored and CreateConfigs still runs, but no definition is read.
// DisplayConfig is tested after CreateConfigs because ReadXML must fill the configuration that
// exists then.
void TPNRAOptionsModel::SelectDisplayController(std::string_view name) {
  if (!DisplayControllers || !Board) return;
  const pugi::xml_node element = DisplayControllers->FindController(name);
  Board->Controller = std::string(name);
  Board->CreateConfigs(true, false);
  if (Board->DisplayConfig && element) Board->DisplayConfig->ReadXML(element, true);
}

void TPNRAOptionsModel::SelectTouchController(std::string_view name) {
  if (!TouchControllers || !Board) return;
  const pugi::xml_node element = TouchControllers->FindController(name);
  Board->TPController = std::string(name);
  Board->CreateConfigs(false, true);
  if (Board->TouchConfig && element) Board->TouchConfig->ReadXML(element, true);
}

void TPNRAOptionsModel::Relay(const std::string& name, TObject* object) {
  Notify(std::make_unique<TCommand>(name, nullptr, object));
}

void TPNRAOptionsModel::RelayText(const std::string& name, const std::string& text) {
  Notify(std::make_unique<TCommand>(name, nullptr, nullptr, text));
}

void TPNRAOptionsModel::NotifyObject(const std::string& name, TObject* object) {
  // Passed on with the sender's object and no change to the model. Names are compared character
  // for character, so the spelling must equal the sender's.
  static const char* const kRelayed[] = {
      "get board defs", "get list of display controllers", "hide new board wizard", "show new board wizard",
      "preset enabled click", "board wizard back button click", "board wizard next button click",
      "new hw pattern from strach", "reassign boardCB", "reguire PNRAOptionsTabs form for PNRAOptions",
      "reguire PNRAOptionsTabs form for PatternWizardForm", "options pager index has changed",
      "PNRA options has changed", "PNRA cancel wizad",
      "changing from FT8xx board def to non FT8xx board def not alowed", "show configs form"};
  // For these the sender's object is dropped and the board goes out in its place.
  static const char* const kLoads[] = {"load FT8xx TFT parameters to Tabs form", "load FT8xx TP parameters to Tabs form",
                                       "load Default TP paramteres to Tabs Form",
                                       "load STMPE610 TP paramteres to Tabs Form",
                                       "load TSC2006 TP paramteres to Tabs Form"};
  if (name == "send pnra project object") {
    auto* project = dynamic_cast<TProjectPNRA*>(object);
    if (!project) return;
    // Both fields are set before the relays, because observers run at once and may read them from
    // the model.
    TouchPanelEnabled = project->TouchPanelEnabled;
    Board = project->Board();
    Relay("send boardDef object", Board);
    RelayText("touch panel enabled click", TouchPanelEnabled ? "-1" : "0");
    return;
  }
  if (name == "controllerCB has changed" || name == "TPcontrollerCB has changed") {
    const bool display = name == "controllerCB has changed";
    // A locked or absent board is not edited. The same name then carries the board rather than a
    // controller list, so observers have to tell the payloads apart.
    if (!Board || Board->Locked) {
      Relay(name, Board);
      return;
    }
    const std::string choice = ComboChoice(object);
    if (display) {
      SelectDisplayController(choice);
      Relay(name, DisplayControllers.get());
    } else {
      SelectTouchController(choice);
      Relay(name, TouchControllers.get());
    }
    return;
  }
  if (name == "new hw pattern from existing one") {
    // Once unlocked, the board accepts the controller changes handled above.
    if (Board) Board->Locked = false;
    Relay(name, object);
    return;
  }
  if (name == "external memory enabled" || name == "action external memory enabled" ||
      name == "internal memory enabled") {
    // Both external-memory names clear the flag; the internal one sets it.
    if (Board) Board->ExtMem.ResourcesAsCode = name == "internal memory enabled";
    Relay(name, object);
    return;
  }
  for (const char* load : kLoads)
    if (name == load) {
      Relay(name, Board);
      return;
    }
  for (const char* relayed : kRelayed)
    if (name == relayed) {
      Relay(name, object);
      return;
    }
}

void TPNRAOptionsModel::NotifyText(const std::string& name, const std::string& text) {
  if (name == "board CB changed") {
    // Only names a board file can have reach the board folders.
    if (IsSafeBoardName(text)) LoadBoard(BoardDefsFolder().BoardFileName(text));
    // Sent even when the name was refused or the file is missing; the board then goes out
    // unchanged.
    Relay(name, Board);
  } else if (name == "request for update unConfigs form") {
    Relay("update unConfigs form", Board);
  } else if (name == "new board name editBox") {
    // Stored without a relay, so observers are not told.
    if (Board) Board->Name = text;
  } else if (name == "set active CB is clicked" || name == "touch panel enabled click" ||
             name == "edit project ok success" || name == "send device list to PNRAOptions" ||
             name == "send device clock to PNRAOptions") {
    RelayText(name, text);
  }
}

void TPNRAOptionsModel::NotifyPointer(const std::string& name, void* pointer) {
  if (name == "update contrls style and colors") Notify(std::make_unique<TCommand>(name, pointer));
}

}  // namespace qb::designer
