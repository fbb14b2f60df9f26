// The IDE's Edit Project window and the designer's project options: the
// options forms on the window's designer page, the window's reactions to
// the options model and the commands the window sends. It is a controller
// (registered after the options controller: it docks the forms the
// options controller shows) and an observer of the options model. After
// the options' OK it brings the display to the chosen display controller.
#pragma once

#include <QPointer>
#include <functional>

#include "designer/core/options_model.h"
#include "ide/projects/edit_project.h"

namespace qb::ide {
class IDialogs;
class TIdeProject;
}  // namespace qb::ide

namespace qb::designer {

class TPNRAOptionsController;
class TProjectPNRA;

class TEditProjectOptionsLink : public TController, public IObserver {
 public:
  // Binds the window's designer hooks and attaches to the model.
  TEditProjectOptionsLink(ide::TfrmConfigs& window, TPNRAOptionsController& options);
  ~TEditProjectOptionsLink() override;

  void Update(TCommand& command) override;

  // The project the window edits (a designer project or not).
  std::function<ide::TIdeProject*()> ActiveProject;
  // After OK: the IDE takes the project's new device and clock, the
  // designer file is written and (when the options changed) the code is
  // made again.
  std::function<void(TProjectPNRA&)> OnRefreshIde;
  std::function<void(TProjectPNRA&)> OnWriteDesignFile;
  std::function<void(TProjectPNRA&)> OnGenerateCode;

  // Where an error of the designer's OK is shown.
  ide::IDialogs* Dialogs = nullptr;

  bool Refused() const { return FRefused; }

 protected:
  void HandleObject(const std::string& name, TObject* object) override;

 private:
  // The window opened for a designer project.
  void DesignerShow();
  bool DesignerOk();
  bool DesignerCancel();

  ide::TfrmConfigs& FWindow;
  QPointer<QObject> FAlive;
  TPNRAOptionsController& FOptions;
  bool FRefused = false;
};

}  // namespace qb::designer
