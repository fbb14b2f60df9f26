/*
 * Keeps the screen pages in order and turns command names into changes of that list, handler-name
 * work or notifications to observers. HandleObject is the dispatcher: for an added screen or a
 * cleared list it changes Screens before it notifies, so observers meet the new state, while the
 * names in its relay table pass straight through. The start-screen and handler rules run on
 * diagrams, which Diagrams() gathers afresh for each use. Screens holds raw pointers, so clearing
 * it frees nothing; DeleteScreen is the one place here that frees a page.
 */
#include "designer/workspace/display_model.h"

#include <algorithm>
#include <strings.h>

#include "designer/workspace/ov_screen.h"

namespace qb::workspace {

using qb::designer::TCommand;
using qb::designer::TObject;

void TDisplayModel::Add(TOvScreen* screen) {
  if (screen != nullptr) Screens.push_back(screen);
}

int TDisplayModel::DeleteScreen(TOvScreen* screen) {
  const auto it = std::find(Screens.begin(), Screens.end(), screen);
  if (it == Screens.end()) return 0;
  const int index = int(it - Screens.begin());
  // The pointer leaves the list before the page is freed, because Diagrams() below follows every
  // pointer still held.
  Screens.erase(it);
  delete screen;
  StartScreenOnDelete(Diagrams());
  return index;
}

TOvScreen* TDisplayModel::ScreenAt(int index) const {
  return index >= 0 && size_t(index) < Screens.size() ? Screens[size_t(index)] : nullptr;
}

std::vector<std::string> TDisplayModel::ScreenNames() const {
  std::vector<std::string> names;
  for (TOvScreen* s : Screens) names.push_back(s->GetName());
  return names;
}

int TDisplayModel::IndexOfScreen(const std::string& name) const {
  for (size_t i = 0; i < Screens.size(); ++i)
    if (strcasecmp(Screens[i]->GetName().c_str(), name.c_str()) == 0) return int(i);
  return -1;
}

TScreens TDisplayModel::Diagrams() const {
  TScreens out;
  for (TOvScreen* s : Screens) out.push_back(&s->OvDiagram());
  return out;
}

void TDisplayModel::CollectHandlerNames() { HandlerNames = qb::workspace::CollectHandlerNames(Diagrams()); }

void TDisplayModel::NotifyCommand(const std::string& name, TObject* object, void* pointer, const std::string& text) {
  Notify(std::make_unique<TCommand>(name, pointer, object, text));
}

void TDisplayModel::NotifyText(const std::string& name, const std::string& text) {
  if (name == "update screen cursor" || name == "Load Image to Object") NotifyCommand(name, nullptr, nullptr, text);
}

void TDisplayModel::NotifyPointer(const std::string& name, void* value) {
  // The pointer may be a plain number in disguise: the window reads a tab index or a zoom value
  // from it. Index 0 therefore arrives as null, and null must be passed on like any other value.
  static const char* const kNames[] = {"Screen combo changed", "zoom slider value has changed",
                                       "update contrls style and colors", "display form key down event",
                                       "display form key up event", "Component combo changed"};
  for (const char* n : kNames)
    if (name == n) return NotifyCommand(name, nullptr, value);
}

void TDisplayModel::HandleObject(const std::string& name, TObject* object) {
  // Names are matched letter for letter, odd spellings included, and an unlisted name is dropped
  // without a word. Changing a spelling here alone would cut the sender off from the window.
  static const char* const kRelayed[] = {
      "insert control into diagram", "inspector changed", "cut diagram control(s)", "copy diagam control(s)",
      "paste diagram control(s)", "diagram after paint event", "selct all diagram controls",
      "bring diagram selecteds to front", "send diagram selecteds to back", "group diagram selecteds",
      "ungroup diagram selecteds", "align diagram controls left", "align diagram controls right",
      "align diagram controls top", "align diagram controls bottom", "align diagram horizontals centers",
      "align diagram verical centers", "make diagram controls same width", "make diagram controls same height",
      "make diagram controls same size", "space diagram controls equivalent vertical",
      "space diagram controls equivalent horizontal", "stick diagram controls vertically",
      "stick diagram controls horizontally", "zoom diagram in", "diagram drag&drop",
      "stop inserting diagrtam control", "zoom diagram out", "delete control from diagram", "goto next scrreen",
      "goto previous screen", "export screen"};
  if (name == "add screen") {
    auto* screen = dynamic_cast<TOvScreen*>(object);
    if (screen == nullptr) return;
    Add(screen);
    StartScreenOnAdd(Diagrams(), screen->OvDiagram());
    NotifyCommand(name, screen);
  } else if (name == "delete screen") {
    // The last screen is kept: the count goes out in the pointer instead, and the window answers a
    // count of 1 or less with a message.
    if (Screens.size() > 1)
      DeleteScreen(dynamic_cast<TOvScreen*>(object));
    else
      NotifyCommand(name, nullptr, reinterpret_cast<void*>(intptr_t(Screens.size())));
  } else if (name == "clear all screens") {
    ClearScreens();
    NotifyCommand(name);
  } else if (name == "generate events file" || name == "fill events handler list" || name == "fill used events") {
    CollectHandlerNames();
  } else if (name == "update events file changed") {
    // The lines object is both question and answer: its names are replaced by those that need
    // code.
    if (auto* list = dynamic_cast<TTextLines*>(object))
      ReconcileHandlerNames(Diagrams(), list->Lines,
                            AskHandler ? AskHandler : [](const std::string&) { return THandlerAnswer::No; });
  } else if (name == "update screens after controller change") {
    NotifyCommand(name);
  } else {
    for (const char* n : kRelayed)
      if (name == n) return NotifyCommand(name, object);
  }
}

}  // namespace qb::workspace
