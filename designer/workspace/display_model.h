// The display model: the screen pages of the open designer project in tab
// order and the event-handler names the screens use. It notifies its view
// (the display window) with commands; the pages belong to the window's
// pager, the model frees a page only when it deletes that screen.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "designer/core/patterns.h"
#include "designer/workspace/display_rules.h"

namespace qb::workspace {

class TOvScreen;

using qb::designer::TTextLines;

class TDisplayModel : public qb::designer::TObservable {
 public:
  std::vector<TOvScreen*> Screens;
  std::set<std::string> HandlerNames;

  void Add(TOvScreen* screen);
  void ClearScreens() { Screens.clear(); }
  // Removes and frees the page; the first remaining screen becomes the
  // start screen. The former index (0 when the page was not found).
  int DeleteScreen(TOvScreen* screen);
  TOvScreen* ScreenAt(int index) const;
  std::vector<std::string> ScreenNames() const;
  // The first screen of that name (letter case ignored), else -1.
  int IndexOfScreen(const std::string& name) const;
  TScreens Diagrams() const;
  void CollectHandlerNames();

  // The command entry of the model (what the display controller hands on).
  void HandleObject(const std::string& name, qb::designer::TObject* object);
  // Relays a text or pointer command to the view (listed names only).
  void NotifyText(const std::string& name, const std::string& text);
  void NotifyPointer(const std::string& name, void* value);
  // Any command to the view.
  void NotifyCommand(const std::string& name, qb::designer::TObject* object = nullptr, void* pointer = nullptr,
                     const std::string& text = {});

  // Asks about each handler the events source lost (ReconcileHandlerNames);
  // the answer comes from this hook.
  std::function<THandlerAnswer(const std::string& text)> AskHandler;
};

}  // namespace qb::workspace
