// The library builds of the main window: Fast Library Build, Recursive
// Build and their stop command.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ide/common/dialogs.h"
#include "ide/common/file_names.h"
#include "ide/projects/project.h"
#include "ide/shell/build/build_road.h"
#include "ide/shell/build/messages_window.h"
#include "ide/shell/build/options_dialog.h"
#include "ide/shell/library_build.h"
#include "ide/shell/main_window.h"
#include "ide/shell/project_panel/device_list.h"
#include "ide/shell/project_panel/project_panel.h"
#include "platform/paths.h"
#include "platform/qt/qt_text.h"

namespace qb::ide {

namespace {

// The progress file: created anew when a run starts, then written and
// flushed after every device, so that it tells how far a run came.
class TProgressFile {
 public:
  explicit TProgressFile(const std::string& name) : FFile(std::fopen(name.c_str(), "wb")) {
    if (!FFile) FError = std::strerror(errno);
  }
  ~TProgressFile() { Close(); }
  TProgressFile(const TProgressFile&) = delete;
  TProgressFile& operator=(const TProgressFile&) = delete;
  bool Ok() const { return FError.empty(); }
  const std::string& Error() const { return FError; }
  void Write(const std::string& text) {
    if (!FFile || !Ok()) return;
    if (std::fwrite(text.data(), 1, text.size(), FFile) != text.size() || std::fflush(FFile) != 0)
      FError = std::strerror(errno);
  }
  void Close() {
    if (!FFile) return;
    if (std::fclose(FFile) != 0 && Ok()) FError = std::strerror(errno);
    FFile = nullptr;
  }

 private:
  std::FILE* FFile;
  std::string FError;
};

}  // namespace

void TfrmMain::BindLibraryBuildActions() {
  Bind("actFastLibBuild", [this] { LibraryBuild(false); });
  Bind("actRecursiveBuild", [this] { LibraryBuild(true); });
  Bind("actStopRecursiveBuild", [this] { FStopLibraryBuild = true; });
}

void TfrmMain::LibraryBuild(bool recursive) {
  TIdeProject* project = GetActiveProject();
  if (!project || FBuilding || !FProjectSettings) return;
  const std::string fileName = platform::ChangeFileExt(project->LogFile, ".rlog");
  QCheckBox* asLibrary = frmOptions ? frmOptions->findChild<QCheckBox*>("AdvOfficeCheckBox14") : nullptr;
  const bool remembered = asLibrary && asLibrary->isChecked();
  TProgressFile progress(fileName);
  if (progress.Ok()) {
    FBuildStatus->ClearMessages();
    if (asLibrary) asLibrary->setChecked(true);
    FStopLibraryBuild = false;
    QComboBox* box = FProjectSettings->cbDeviceName;
    std::vector<std::string> items;
    for (int i = 0; i < box->count(); ++i) items.push_back(platform::QStringToAnsi(box->itemText(i)));
    for (const TLibraryBuildStep& step : LibraryBuildSteps(items, recursive)) {
      // Every build puts its device on top of the recent devices, which
      // moves the entries below: the device is found by its name after the
      // separator.
      int at = -1;
      for (int i = box->findText(kDeviceSeparator) + 1; i > 0 && i < box->count() && at < 0; ++i)
        if (box->itemText(i) == platform::AnsiToQString(step.Device)) at = i;
      if (at < 0) continue;
      // The device box's change handler makes the entry the project's
      // device: the box runs it when its text changes, else it runs here.
      const bool changes = box->itemText(at) != box->currentText();
      box->setCurrentIndex(at);
      if (!changes) FProjectSettings->cbDeviceNameChange();
      FBuildRoad->ResetFirstError();
      Build(true, recursive, true, false);
      progress.Write(LibraryBuildRecord(step.Progress, FBuildStatus->Messages().Lines()));
      if (!progress.Ok()) break;
      QApplication::processEvents();
      if (FStopLibraryBuild || GetActiveProject() != project) break;
    }
    progress.Close();
  }
  if (asLibrary) asLibrary->setChecked(remembered);
  if (!progress.Ok()) {
    const QString name = "\"" + QPath(fileName) + "\"";
    FDialogs->ShowError("File not saved.", name + " could not be saved.",
                        "IDE attempted to write to " + name + ", but\r\nthe following error occured: \"" +
                            QString::fromLocal8Bit(progress.Error().c_str()) + "\"");
  }
}

}  // namespace qb::ide
