// The model behind the designer project's options: the board being edited
// (the active designer project's own board), the display and touch
// controller lists the combos choose from and the touch-panel switch. The
// options controller hands it every routed command it does not handle
// itself; the model changes the board where a command asks for it and
// relays the command to its observers (the option pages, the Project
// Settings form, the board wizard and the Edit Project window).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "designer/core/board.h"
#include "designer/core/diagram_utils.h"
#include "designer/core/patterns.h"

namespace qb::designer {

// What the model reads of a combo box a command carries: its text and its
// items.
class TComboText : public TObject {
 public:
  virtual std::string Text() const = 0;
  virtual TStringList Items() const = 0;
};

// A list of names carried as a command's object ("get board defs").
class TNameList : public TObject {
 public:
  TStringList Names;
};

// Set by every edit of the option pages, cleared when the forms are shown
// and after the designer code was regenerated.
extern bool OptionsChanged;
// The language of the code templates the pages write: 1 C, 2 Pascal,
// 3 BASIC (this suite's language).
extern int TargetLanguage;

// A decimal boolean text as the option commands carry it: -1 or 0, or True
// or False in any case; 0 and False read as false, any other number and
// True as true (anything else false).
bool OptionBoolText(std::string_view text);

class TPNRAOptionsModel : public TObservable {
 public:
  // Reads the two controller definition files of the board folders. Throws
  // EDesignerError naming the file when one is missing or malformed. The
  // boards it loads are for the compiler product of that title.
  explicit TPNRAOptionsModel(std::string productTitle);
  ~TPNRAOptionsModel() override;

  // Loads a board file into Board and gives the active designer project
  // the board's default device and clock. Nothing for an empty name or a
  // file that does not exist.
  void LoadBoard(const std::string& fileName);
  const std::string& ProductTitle() const { return FProductTitle; }
  void SelectDisplayController(std::string_view name);
  void SelectTouchController(std::string_view name);

  // The routed commands of the options controller: each acts on the names
  // it knows and ignores every other one.
  void NotifyText(const std::string& name, const std::string& text);
  void NotifyObject(const std::string& name, TObject* object);
  void NotifyPointer(const std::string& name, void* pointer);

  // Not owned: the active designer project's board (or, after the board
  // wizard's Finish, the board it made).
  TBoard* Board = nullptr;
  std::unique_ptr<TOvTPController> TouchControllers;
  bool TouchPanelEnabled = false;
  std::unique_ptr<TOvDisplayController> DisplayControllers;

 private:
  std::string FProductTitle;
  void Relay(const std::string& name, TObject* object);
  void RelayText(const std::string& name, const std::string& text);
};

}  // namespace qb::designer
