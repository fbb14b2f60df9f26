// The display controller: one link of the control centre's chain. It owns
// the display model and the display window, answers the designer commands
// about screens and the controls on the active screen, writes the screens
// part of the designer file and reads it back, and turns the events of the
// screen pages into commands for the inspector, layer, tool and editor
// controllers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "designer/core/patterns.h"
#include "designer/workspace/display_model.h"
#include "designer/workspace/display_window.h"
#include "ide/common/dialogs.h"

namespace qb::workspace {

class TOvScreen;

// The payload of "layer grid cell selected": the screen and the layer of a
// selected control.
class TLayerCell : public qb::designer::TObject {
 public:
  TLayerCell(TOvScreen* screen, int layer) : Screen(screen), Layer(layer) {}
  TOvScreen* Screen;
  int Layer;
};

class TDisplayController : public qb::designer::TController {
 public:
  TDisplayController();
  ~TDisplayController() override;

  // The display controller registered in the control centre, or null.
  static TDisplayController* Registered();

  TDisplayModel& Model() { return *FModel; }
  TfrmDisplay& DisplayForm() { return *FDisplayForm; }
  TOvScreen* CurrentScreen() const { return FCurrentScreen; }

  // The dialogs used (not owned); the IDE's own when none is set.
  void SetDialogs(qb::ide::IDialogs* dialogs);

  // The unique-name rule over all pages (all but the last with skipLast).
  std::string UniqueName(const std::string& candidate, const qb::diagram::TComponent& object, bool skipLast = false);

  // A page made ready for the display (a new one when null): the board's
  // size, the page's events bound to this controller.
  TOvScreen* PrepareScreenPage(TOvScreen* page = nullptr, bool bindKeyUp = true);

  // The screens part with its trailer; every widget whose class is not
  // registered for reading screens is left out and named in one warning.
  std::vector<std::string> ScreensToText();
  // Re-creates the screens from the designer file (see the .cpp). Reading
  // errors go on to the caller; the project is then marked as not fully
  // loaded.
  void LoadScreensFromFile(const std::string& fileName);
  // Reads a screen file into a new screen and adds it (false when refused).
  bool ImportScreen(const std::string& fileName);
  // The palette and the streaming registration follow a new display
  // controller type; the screens are repainted.
  void ControllerChanged(uint8_t controllerType);
  // The current page shown again as after a change of page (the inspector,
  // the zoom and the active screen follow it).
  void RefreshScreenPage();

  // Whether the last load of the designer file failed: the screens read
  // before the error are then never handed out to be written over it.
  bool LoadFailed() const { return FLoadFailed; }

 protected:
  void HandleText(const std::string& name, const std::string& text) override;
  void HandlePointer(const std::string& name, void* pointer) override;
  void HandleObject(const std::string& name, qb::designer::TObject* object) override;

 private:
  void OnPageChange(int index);
  void SendSelection(TOvScreen* screen);
  void SendOwned(const std::string& name, qb::designer::TObject* object);
  void SendIndex(const std::string& name, int index);
  void SendNames(const std::string& name, std::vector<std::string> names);
  void ControlInserted(TOvScreen& page, qb::diagram::TCustomDiagramBlock& control);
  void MarkModified(bool ideProjectToo = true);
  void DeleteScreenFlow();
  // A new screen's set-up (the board's size, its first layer, the start
  // screen mark, an imported screen's names) is where its undo steps
  // begin: none of it is a step of the user's to take back.
  static void BeginUndoSteps(TOvScreen& page);
  void DeleteSelected(TOvScreen& screen);
  std::string BoardSizeText() const;

  bool FScreenChangeSuppressed = false;
  TOvScreen* FCurrentScreen = nullptr;
  std::unique_ptr<TDisplayModel> FModel;
  std::unique_ptr<TfrmDisplay> FDisplayForm;
  std::unique_ptr<qb::ide::IDialogs> FOwnDialogs;
  std::unique_ptr<qb::ide::IChoiceDialog> FOwnChoice;
  qb::ide::IDialogs* FDialogs = nullptr;
  bool FLoadFailed = false;
};

}  // namespace qb::workspace
