/*
 * Drives the import of an older designer project, from the choice of files to the rewritten
 * project. The dialog's widgets call handlers that the controller has plugged in. These send named
 * commands, and the controller answers through its model, which notifies the dialog's Update with
 * a text, a flag or a pointer. The import itself checks both files, converts the screens in
 * memory, backs the project up and only then writes, so an early failure leaves the files as they
 * were. The type of the imported controller and the flag that an import is running are shared
 * state outside the classes.
 */
#include "designer/forms/import_pnra_project.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>

#include "designer/core/configure.h"
#include "designer/core/diagram_utils.h"
#include "designer/core/project_pnra.h"
#include "designer/diagram/object_text.h"
#include "designer/diagram/ov_diagram.h"
#include "designer/widgets/widget_classes.h"
#include "designer/workspace/files/folder_copy.h"
#include "designer/workspace/screen_storage.h"
#include "ide/common/dialogs.h"
#include "ide/common/ide_utils.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/qt/colors.h"
#include "platform/qt/qt_file_names.h"
#include "platform/qt/qt_text.h"

namespace qb::designer {

// Turns a filter of "text|pattern" pairs into Qt's form by keeping the even parts, as Qt takes the
// pattern from the brackets in the text. "PNRA File (*.pnra)|*.pnra" becomes "PNRA File (*.pnra)";
// several pairs are joined with ";;". A text without a bracketed pattern would lose its pattern
// here.
QString QtFileFilter(const QString& filter) {
  const QStringList parts = filter.split('|');
  QStringList out;
  for (int i = 0; i < parts.size(); i += 2) out << parts[i];
  return out.join(";;");
}

TfrmImportPNRAProject::TfrmImportPNRAProject(QWidget* parent) : QDialog(parent) {
  setObjectName("frmImportPNRAProject");
  setWindowTitle("Import Project");
  // A fixed dialog with the system menu only.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  // The lower of the two heights, as the project row starts hidden; SetProjectFileFound switches
  // between them.
  setFixedSize(521, kHeightFound);

  ImportPNRAProjectPanel = new QWidget(this);
  ImportPNRAProjectPanel->setObjectName("ImportPNRAProjectPanel");
  auto* panel = new QVBoxLayout(ImportPNRAProjectPanel);
  panel->setContentsMargins(8, 6, 8, 6);
  panel->setSpacing(3);

  PNRAFileLabel = new QLabel("PNRA file to import:", ImportPNRAProjectPanel);
  panel->addWidget(PNRAFileLabel);
  auto* fileRow = new QHBoxLayout;
  PNRAFileEdit = new QLineEdit(ImportPNRAProjectPanel);
  PNRAFileEdit->setObjectName("PNRAFileEdit");
  PNRAFileEdit->setPlaceholderText("Please select PNRA file to import");
  PNRAFileButton = new QToolButton(ImportPNRAProjectPanel);
  PNRAFileButton->setObjectName("PNRAFileButton");
  PNRAFileButton->setText("...");
  PNRAFileButton->setToolTip("Select PNRA file to import:");
  fileRow->addWidget(PNRAFileEdit);
  fileRow->addWidget(PNRAFileButton);
  panel->addLayout(fileRow);
  PNRAFileLabel->setBuddy(PNRAFileEdit);

  CompilerProjectRow = new QWidget(ImportPNRAProjectPanel);
  CompilerProjectRow->setObjectName("CompilerProjectRow");
  auto* projectColumn = new QVBoxLayout(CompilerProjectRow);
  projectColumn->setContentsMargins(0, 0, 0, 0);
  projectColumn->setSpacing(3);
  CompilerProjectLabel = new QLabel("Project", CompilerProjectRow);
  projectColumn->addWidget(CompilerProjectLabel);
  auto* projectRow = new QHBoxLayout;
  CompilerProjectFileEdit = new QLineEdit(CompilerProjectRow);
  CompilerProjectFileEdit->setObjectName("CompilerProjectFileEdit");
  CompilerProjectFileEdit->setPlaceholderText("Could not find project file. Try locate it by your self.");
  CompilerProjectFileButton = new QToolButton(CompilerProjectRow);
  CompilerProjectFileButton->setObjectName("CompilerProjectFileButton");
  CompilerProjectFileButton->setText("...");
  CompilerProjectFileButton->setToolTip("Browse for project file");
  projectRow->addWidget(CompilerProjectFileEdit);
  projectRow->addWidget(CompilerProjectFileButton);
  projectColumn->addLayout(projectRow);
  CompilerProjectLabel->setBuddy(CompilerProjectFileEdit);
  panel->addWidget(CompilerProjectRow);
  // The row appears only after the search for the project file that belongs to the chosen PNRA
  // file has failed.
  CompilerProjectRow->hide();
  panel->addStretch(1);

  BottomPanel = new QWidget(ImportPNRAProjectPanel);
  BottomPanel->setObjectName("BottomPanel");
  auto* buttons = new QHBoxLayout(BottomPanel);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->addStretch(1);
  ImportProjectBtn = new QPushButton("Import Project", BottomPanel);
  ImportProjectBtn->setObjectName("ImportProjectBtn");
  ImportProjectBtn->setDefault(true);
  ImportProjectBtn->setAutoDefault(true);
  CancelBtn = new QPushButton("Cancel", BottomPanel);
  CancelBtn->setObjectName("CancelBtn");
  CancelBtn->setAutoDefault(false);
  buttons->addWidget(ImportProjectBtn);
  buttons->addWidget(CancelBtn);
  panel->addWidget(BottomPanel);

  // A sibling of the main panel that covers the same area. It fills its own background so that the
  // fields below do not show through, and it is raised when an import starts.
  progressPanel = new QWidget(this);
  progressPanel->setObjectName("progressPanel");
  progressPanel->setAutoFillBackground(true);
  auto* progress = new QVBoxLayout(progressPanel);
  progressLabel = new QLabel("Please wait. This may take a while...", progressPanel);
  progressLabel->setAlignment(Qt::AlignCenter);
  progress->addWidget(progressLabel);
  progressPanel->hide();

  // The controller's handlers, read when the event comes, so that a later
  // setter takes effect.
  connect(PNRAFileEdit, &QLineEdit::textChanged, this, [this] {
    if (FOnFileChange) FOnFileChange();
  });
  connect(CompilerProjectFileEdit, &QLineEdit::textChanged, this, [this] {
    if (FOnProjectFileChange) FOnProjectFileChange();
  });
  connect(ImportProjectBtn, &QPushButton::clicked, this, [this] {
    if (FOnImportClick) FOnImportClick();
  });
  connect(CancelBtn, &QPushButton::clicked, this, [this] {
    if (FOnCancelClick) FOnCancelClick();
  });
  connect(CompilerProjectFileButton, &QToolButton::clicked, this, [this] {
    if (FOnProjectButtonClick) FOnProjectButtonClick();
  });
  connect(PNRAFileButton, &QToolButton::clicked, this, [this] { BrowsePNRAFile(); });

  // The file name goes in as the starting place and comes out as the choice; a cancelled dialog
  // returns false and leaves it alone. As a function object it can be replaced without changing
  // the two places that ask for a file.
  FChooseFile = [this](const QString& title, const QString& filter, QString& fileName) {
    const QString chosen = QFileDialog::getOpenFileName(this, title, fileName, QtFileFilter(filter));
    if (chosen.isEmpty()) return false;
    fileName = chosen;
    return true;
  };
}

// An empty handler is ignored here and in the setters below, so a handler once set can be replaced
// but not removed.
void TfrmImportPNRAProject::SetOnFileChange(THandler handler) {
  if (handler) FOnFileChange = std::move(handler);
}
void TfrmImportPNRAProject::SetOnImportClick(THandler handler) {
  if (handler) FOnImportClick = std::move(handler);
}
void TfrmImportPNRAProject::SetOnProjectButtonClick(THandler handler) {
  if (handler) FOnProjectButtonClick = std::move(handler);
}
void TfrmImportPNRAProject::SetOnCancelClick(THandler handler) {
  if (handler) FOnCancelClick = std::move(handler);
}
void TfrmImportPNRAProject::SetOnProjectFileChange(THandler handler) {
  if (handler) FOnProjectFileChange = std::move(handler);
}
void TfrmImportPNRAProject::SetOnShow(THandler handler) {
  if (handler) FOnShow = std::move(handler);
}

// The handler runs after the base class has dealt with the event, and again on each later showing,
// so the state it prepares is renewed each time the dialog opens.
void TfrmImportPNRAProject::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (FOnShow) FOnShow();
}

// No layout holds the two panels, so they are stretched over the whole dialog by hand. This also
// runs when SetProjectFileFound changes the height.
void TfrmImportPNRAProject::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  ImportPNRAProjectPanel->setGeometry(rect());
  progressPanel->setGeometry(rect());
}

// Setting the text fires textChanged, which starts the check of the file and the search for its
// project. Choosing the name that is already there changes nothing and starts neither.
void TfrmImportPNRAProject::BrowsePNRAFile() {
  QString file = PNRAFileEdit->text();
  if (FChooseFile && FChooseFile("Select PNRA file to import:", FPNRAFilter, file)) PNRAFileEdit->setText(file);
}

// Changes a copy of the edit's palette, so its other colours stay as they are.
void TfrmImportPNRAProject::SetTextColor(QLineEdit* edit, const QColor& color) {
  QPalette p = edit->palette();
  p.setColor(QPalette::Text, color);
  edit->setPalette(p);
}

void TfrmImportPNRAProject::MarkDesignerFile(bool valid) {
  SetTextColor(PNRAFileEdit, valid ? platform::ColorToQColor(platform::clWindowText, palette()) : QColor(Qt::red));
}

// With a project found, the row is hidden, Import is enabled and the dialog is low. Without one,
// the user gets the row to fill in, and Import stays off until a usable name is typed or browsed
// for.
void TfrmImportPNRAProject::SetProjectFileFound(bool found) {
  CompilerProjectRow->setVisible(!found);
  ImportProjectBtn->setEnabled(found);
  setFixedHeight(found ? kHeightFound : kHeightNotFound);
}

// The receiving end of the controller's notifications: each command name selects one change of the
// dialog. A name that is not listed here is ignored.
void TfrmImportPNRAProject::Update(TCommand& command) {
  // The texts are file names or flags.
  const QString text = platform::FileNameToQString(command.GetText());
  // Only commands that answer a yes or no question send "True" or "False"; for the others the flag
  // is false and goes unused.
  const bool flag = text.compare("True", Qt::CaseInsensitive) == 0;
  if (command.Matches("import old PNRA project")) {
    // A given file name is imported without opening the dialog. The order matters: setText runs
    // the change handler at once, which stores the designer file and looks for its project, and
    // the click handler then imports what was stored. An empty name opens the dialog modally and
    // waits here until it is closed.
    if (!text.isEmpty()) {
      PNRAFileEdit->setText(text);
      if (FOnImportClick) FOnImportClick();
    } else {
      exec();
    }
  } else if (command.Matches("input PNRA file name has changed")) {
    MarkDesignerFile(flag);
  } else if (command.Matches("request for compiler project file")) {
    SetProjectFileFound(flag);
  } else if (command.Matches("input project name has changed")) {
    // The extension must be ".qbpav" exactly, in this letter case.
    const bool usable = !text.isEmpty() && platform::FileNameKind(text) == platform::TFileNameKind::RegularFile &&
                        text.endsWith(".qbpav", Qt::CaseSensitive);
    // Colour and button follow the same test, so a name shown in red cannot be imported with the
    // button.
    SetTextColor(CompilerProjectFileEdit,
                 usable ? platform::ColorToQColor(platform::clWindowFrame, palette()) : QColor(Qt::red));
    ImportProjectBtn->setEnabled(usable);
  } else if (command.Matches("input project name button clicked")) {
    QString file = CompilerProjectFileEdit->text();
    if (FChooseFile && FChooseFile("Open", FProjectFilter, file)) CompilerProjectFileEdit->setText(file);
  } else if (command.Matches("import form show")) {
    // A dialog opened without a file has had no search yet that could switch the button off.
    if (PNRAFileEdit->text().isEmpty()) ImportProjectBtn->setEnabled(false);
  } else if (command.Matches("import cancel button clicked")) {
    done(QDialog::Rejected);
  } else if (command.Matches("update contrls style and colors")) {
    // The panels follow the IDE's colour style (the application palette the
    // main window set for it).
    const auto number = reinterpret_cast<intptr_t>(command.GetPointer());
    // The pointer carries a small number and not an address, so it must not be dereferenced.
    // Values 0 to 8 are kept and any other becomes 8: 3 stays 3, while 9 and -1 both give 8.
    FStyle = number >= 0 && number <= 8 ? int(number) : 8;
    for (QWidget* w : {ImportPNRAProjectPanel, BottomPanel, progressPanel}) {
      w->setPalette(QApplication::palette());
      w->setProperty("panelStyle", FStyle);
    }
  }
}


// ---- the import of older designer projects ----------------------------------------------

namespace {

namespace fs = std::filesystem;

// With the error code given, a path that cannot be examined counts as missing instead of throwing.
bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(platform::NormalizePath(path), ec);
}

std::string Value(const TStringList& info, std::string_view key) { return InfoValue(info, key); }

}  // namespace

// Copies the project folder and the designer's history folders into BackupFolder. It returns false
// with Error set when a copy fails, and Run must then stop before it writes anything.
bool TProjectImport::Backup() {
  const fs::path designer(platform::NormalizePath(DesignerFile));
  std::error_code ec;
  // An existing backup base "D:/b" and the designer file "C:/p/a.pnra" give "D:/b_backup/a", a
  // folder beside the base and not in it. With no base, or one that is not a folder, the backup
  // goes next to the designer file as "C:/p/a_", the time stamp and "_backup/".
  if (!BackupBase.empty() && fs::is_directory(platform::NormalizePath(BackupBase), ec))
    BackupFolder = platform::NormalizePath(BackupBase) + "_backup/" + designer.stem().string();
  else
    BackupFolder = (designer.parent_path() / designer.stem()).generic_string() + "_" + TimeStampText() + "_backup/";
  const std::string projectFolder = fs::path(platform::NormalizePath(ProjectFile)).parent_path().generic_string();
  TCopyFolderOptions options;
  options.Recurse = true;
  options.Mode = cmAlways;
  TCopyFolderState state;
  try {
    if (!CopyFolder(projectFolder, BackupFolder, options, {}, &state)) {
      Error = "The project could not be backed up to \"" + BackupFolder + "\"" +
              (state.Failed.empty() ? std::string() : ": " + state.Failed.front()) + ". Nothing was changed.";
      return false;
    }
    // The history folders may lie outside the project folder: they are
    // copied into the backup first and deleted only when that copy is whole.
    const std::string name = designer.filename().string().substr(0, designer.filename().string().find('.'));
    // The name ends at the first dot, unlike the stem used for the backup folder: "a.b.pnra" looks
    // for "a_Code" although its stem is "a.b".
    const fs::path codeFolder = designer.parent_path() / (name + "_Code");
    std::vector<fs::path> copied;
    for (const char* sub : {"History", "__HistoryBKP"}) {
      const fs::path folder = codeFolder / sub;
      // A project need not have either history folder; one that is absent is skipped and not an
      // error.
      if (!fs::is_directory(folder, ec)) continue;
      const std::string target = BackupFolder + "/" + name + "_Code/" + sub;
      if (!CopyFolder(folder.generic_string(), target, options, {}, &state)) {
        Error = "The history \"" + folder.generic_string() + "\" could not be backed up to \"" + target + "\"" +
                (state.Failed.empty() ? std::string() : ": " + state.Failed.front()) + ". Nothing was changed.";
        return false;
      }
      copied.push_back(folder);
    }
    // Deleting waits until both folders have been copied, so a failure on the second still leaves
    // the first in place. A folder that cannot be deleted does not stop the import.
    for (const auto& folder : copied) fs::remove_all(folder, ec);
  } catch (const ECopyFolderError& e) {
    Error = std::string(e.what()) + ". The project was not backed up; nothing was changed.";
    return false;
  }
  if (AddMessage) AddMessage("  122\t0\t" + BackupFolder + "\tProject backup in:");
  return true;
}

// Makes the project file's new text in memory only; WriteProjectFile stores it after the backup.
// Both members are reset first so that nothing of an earlier call gets written.
bool TProjectImport::PrepareProjectFile() {
  FProjectText.clear();
  FProjectChanges = false;
  platform::TIniFile ini;
  // A project file that cannot be read is not written over.
  std::string bytes;
  platform::TReadError why;
  if (!platform::ReadFileBytes(platform::NormalizePath(ProjectFile), bytes, kMaxDesignerFileBytes, &why)) {
    Error = "Cannot read \"" + ProjectFile + "\": " + platform::ReadErrorText(why);
    return false;
  }
  ini.LoadFromText(bytes);
  // A project that already names its PNRA file is registered. True is returned with
  // FProjectChanges still false, so WriteProjectFile leaves the file untouched.
  if (ini.ValueExists("PNRA", "File")) return true;
  ini.WriteString("PNRA", "File", DesignerFile);
  // The files the project lists: the keys present below each Count, in
  // index order (a Count is no promise that its keys are there).
  std::vector<std::string> files;
  for (const char* section : {"FILES", "HEADERS"})
    for (const auto& [index, file] : ini.ReadCountedEntries(section, "FILE")) files.push_back(file);
  // Sources and headers were gathered into one list, but it is used only when the source count is
  // above zero. Otherwise just the designer file's name is added.
  if (ini.ReadInteger("FILES", "Count", 0) > 0) {
    for (const auto& file : files) {
      const std::string key = GeneratedFileKey(file);
      // An empty key means that the file has no entry of its own in the section "PNRA"; it still
      // goes into the list of opened files.
      if (!key.empty()) ini.WriteString("PNRA", key, file);
    }
    // The section is emptied first, or entries of a longer old list would remain behind the new
    // ones. Two sources and one header give Count=3 with File0 to File2.
    ini.EraseSection("OPENED_FILES");
    ini.WriteInteger("OPENED_FILES", "Count", static_cast<int32_t>(files.size()));
    for (size_t i = 0; i < files.size(); ++i) ini.WriteString("OPENED_FILES", "File" + std::to_string(i), files[i]);
  }
  FProjectText = ini.Text();
  FProjectChanges = true;
  return true;
}

// Needs PrepareProjectFile to have run. Having nothing to write counts as success.
bool TProjectImport::WriteProjectFile() {
  if (!FProjectChanges) return true;
  // Written whole to a temporary file and renamed into place.
  if (!platform::WriteFileReplacing(platform::NormalizePath(ProjectFile), FProjectText)) {
    Error = "Cannot write \"" + ProjectFile + "\"";
    return false;
  }
  return true;
}

// Runs the whole import and tells how it ended. irNothing means that one of the two files is
// missing, irNoNeed that the version is already 7, irRegistered that only the project file had to
// be dealt with, and irConverted that the designer file was rewritten too. With irFailed, Error
// holds the reason.
TProjectImport::TResult TProjectImport::Run() {
  Error.clear();
  if (!Exists(ProjectFile) || !Exists(DesignerFile)) return irNothing;
  // Stays set after Run returns; the controller's destructor clears it.
  Importing = true;
  TStringList text;
  std::string why;
  if (!LoadTextLines(DesignerFile, text, &why)) {
    Error = "Cannot read \"" + DesignerFile + "\": " + why;
    return irFailed;
  }
  TStringList info;
  ExtractSection(info, text, "PROJECT_INFO_START", "", false, true);
  int32_t version = 0, count = 0;
  TStringList newInfo;
  try {
    // Every value the import needs is read before anything changes.
    version = DecimalValue(ValueOfName(info, "VERSION"));
    if (version == 7) return irNoNeed;
    // Kept outside this object because ConvertedScreen passes it to the widget conversion later,
    // so it has to be set before ConvertScreens is called.
    ImportedControllerType = ControllerTypeFromName(Value(info, "CONTROLLER"));
    // Versions 0 to 6 are converted. A negative version or one above 7 skips this and the
    // conversion below, but its project file is still registered.
    if (version >= 0 && version < 7) {
      TStringList screens;
      ExtractSection(screens, text, "SCREEN_SECTION", "", false, true);
      count = DecimalValue(ValueOfName(screens, "ScreenCount"));
      newInfo = NewProjectInfo(info, text, IsFT8xxController());
    }
  } catch (const std::exception& e) {
    Error = e.what();
    return irFailed;
  }
  // The screens are converted and the project file's new text is made
  // before the backup: an import that cannot go ahead leaves no backup
  // folder behind and changes nothing.
  TStringList out;
  const bool convert = version >= 0 && version < 7;
  if (convert) {
    // The classes are renamed in the loaded lines only, and before ConvertScreens, which creates
    // objects by the class names it finds there. The file on disk keeps the old names until the
    // end.
    RenameLegacyClasses(text);
    try {
      if (count > 0 && !text.empty() && ConvertScreens) out = ConvertScreens(count, text);
    } catch (const std::exception& e) {
      Error = e.what();
      return irFailed;
    }
  }
  if (!PrepareProjectFile()) return irFailed;
  if (!Backup()) return irFailed;
  // The first write of new content, hence after Backup. From here on a failure can leave the
  // project partly changed, with the backup to go back to.
  if (!WriteProjectFile()) return irFailed;
  if (!convert) return irRegistered;
  const fs::path designer(platform::NormalizePath(DesignerFile));
  const std::string collection = (designer.parent_path() / designer.stem()).generic_string() + ".ers";
  // The collection lies beside the designer file under the same stem: "C:/p/a.pnra" has
  // "C:/p/a.ers". It is copied separately because the designer file may lie outside the project
  // folder that Backup copied.
  if (Exists(collection) && ConvertCollection) {
    // Most often the project folder's backup holds it already.
    platform::CopyFileReplacing(collection, (fs::path(BackupFolder) / fs::path(collection).filename()).string());
    try {
      ConvertCollection(collection);
    } catch (const std::exception& e) {
      Error = e.what();
      return irFailed;
    }
  }
  // The new file holds the converted screens, their count, an empty line and the project
  // information, in this order. It is written last, so every failure before this point leaves the
  // designer file in its old format.
  out.push_back("ScreenCount=" + std::to_string(count));
  out.emplace_back();
  out.insert(out.end(), newInfo.begin(), newInfo.end());
  if (!SaveTextLines(DesignerFile, out)) {
    Error = "Cannot write \"" + DesignerFile + "\"";
    return irFailed;
  }
  return irConverted;
}


namespace {

// The screen records of the old screen section: one block per screen from
// its "ScreenName" line up to the next "ScreenName" or "ScreenCount" line.
// Only the records present are made, at most `count` (the file's count is
// no promise that they are there).
std::vector<std::unique_ptr<TImportPNRAScreenStruct>> ScreenRecords(const TStringList& text, int count) {
  TStringList section;
  ExtractSection(section, text, "SCREEN_SECTION", "", false, true);
  std::vector<std::unique_ptr<TImportPNRAScreenStruct>> records;
  size_t line = 0;
  // Each turn takes one block and stops on the line that ends it, so a directly following
  // "ScreenName=" is found at once by the next turn. With a count of 3 but only two names in the
  // section, the third turn reaches the end and two records are returned.
  for (int i = 0; i < count; ++i) {
    while (line < section.size() && section[line].rfind("ScreenName=", 0) != 0) ++line;
    if (line >= section.size()) break;
    auto record = std::make_unique<TImportPNRAScreenStruct>();
    std::vector<std::string> block;
    if (line < section.size()) block.push_back(section[line++]);
    while (line < section.size() && section[line].rfind("ScreenName=", 0) != 0 &&
           section[line].rfind("ScreenCount=", 0) != 0)
      block.push_back(section[line++]);
    // Pairs each key of the block with the member that receives its text, so a further attribute
    // needs only a field and a row here. The values stay text at this stage.
    const std::pair<const char*, std::string TImportPNRAScreenStruct::*> kKeys[] = {
        {"ScreenName", &TImportPNRAScreenStruct::Name},
        {"CurrentLayer", &TImportPNRAScreenStruct::Layer},
        {"StartScreen", &TImportPNRAScreenStruct::StartScreen},
        {"StaticScreen", &TImportPNRAScreenStruct::Static},
        {"ScreenColor", &TImportPNRAScreenStruct::Color},
        {"ScreenOrientation", &TImportPNRAScreenStruct::Orientation},
        {"Active", &TImportPNRAScreenStruct::Active},
        {"SniffObjectEvents", &TImportPNRAScreenStruct::SniffObjectEvents},
        {"ScreenOnUp", &TImportPNRAScreenStruct::OnUp},
        {"ScreenOnDown", &TImportPNRAScreenStruct::OnDown},
        {"ScreenOnPress", &TImportPNRAScreenStruct::OnPress},
        {"ScreenOnTagChange", &TImportPNRAScreenStruct::OnTagChange},
        {"ScreenToneUp", &TImportPNRAScreenStruct::ToneUp},
        {"ScreenToneDown", &TImportPNRAScreenStruct::ToneDown},
        {"ScreenTonePress", &TImportPNRAScreenStruct::TonePress},
        {"ScreenToneTagChange", &TImportPNRAScreenStruct::ToneTagChange},
        {"ScreenPitchUp", &TImportPNRAScreenStruct::PitchUp},
        {"ScreenPitchDown", &TImportPNRAScreenStruct::PitchDown},
        {"ScreenPitchTagChange", &TImportPNRAScreenStruct::PitchTagChange},
        {"ScreenPitchPress", &TImportPNRAScreenStruct::PitchPress},
        {"ScreenSoundUp", &TImportPNRAScreenStruct::SoundUp},
        {"ScreenSoundDown", &TImportPNRAScreenStruct::SoundDown},
        {"ScreenSoundTagChange", &TImportPNRAScreenStruct::SoundTagChange},
        {"ScreenSoundPress", &TImportPNRAScreenStruct::SoundPress},
        {"ScreenVolumeUp", &TImportPNRAScreenStruct::VolumeUp},
        {"ScreenVolumeDown", &TImportPNRAScreenStruct::VolumeDown},
        {"ScreenVolumeTagChange", &TImportPNRAScreenStruct::VolumeTagChange},
        {"ScreenVolumePress", &TImportPNRAScreenStruct::VolumePress}};
    for (const auto& [key, field] : kKeys) (*record).*field = ValueOfName(block, key);
    records.push_back(std::move(record));
  }
  return records;
}

// Reads one object and returns it as a diagram that the caller owns. Ownership moves only after
// the cast has succeeded; with any other class, root still holds the object and frees it when the
// exception leaves.
std::unique_ptr<diagram::TatDiagram> ReadScratch(const std::string& objectText) {
  auto root = diagram::ObjectTextToComponent(objectText, diagram::ClassRegistry());
  auto* scratch = dynamic_cast<diagram::TatDiagram*>(root.get());
  if (!scratch) throw platform::EConvertError("The older screen holds no screen");
  root.release();
  return std::unique_ptr<diagram::TatDiagram>(scratch);
}

// The legacy widgets of a scratch screen into a screen of the current
// classes; its object text lines.
TStringList ConvertedScreen(const diagram::TatDiagram& scratch, const std::string& name,
                            const TImportPNRAScreenStruct* attributes) {
  // The new screen takes its name first, then the old screen's attributes, then the converted
  // widgets. A null attributes pointer is passed for the collection, which has no screen record.
  diagram::TOvDiagram page;
  page.Name = name;
  page.AssignScreenAttributes(&scratch, attributes);
  const auto skipped = widgets::ConvertLegacyBlocks(scratch, page, ImportedControllerType);
  // A widget class without a conversion ends the import, as the widget would otherwise be missing
  // from the new screen without notice. Only the first such class is named.
  if (!skipped.empty()) throw platform::EConvertError("Class " + skipped.front() + " not found");
  return platform::SplitLines(page.SaveToText());
}

}  // namespace

// Returns the text lines of all converted screens, one after the other, and throws when a screen
// cannot be read or converted. The text must have been through RenameLegacyClasses already.
TStringList ConvertScreens(int count, const TStringList& text) {
  TStringList out;
  if (count <= 0 || text.empty()) return out;
  widgets::RegisterWidgetClasses();
  const auto records = ScreenRecords(text, count);
  std::string stream;
  for (const auto& line : text) stream += line + "\r\n";
  workspace::TScreenTextReader reader(stream);
  // Each turn reads one object: a count beyond the objects present ends
  // with the reader's error at the first line that is none.
  for (int i = 0; i < count; ++i) {
    const auto scratch = ReadScratch(reader.Next());
    // Records and objects are matched by position: the first object gets the first record. With
    // fewer records than objects, the later screens keep their own name and have no attributes
    // from the screen section.
    const TImportPNRAScreenStruct* record = size_t(i) < records.size() ? records[size_t(i)].get() : nullptr;
    TStringList screen = ConvertedScreen(*scratch, record ? record->Name : scratch->Name, record);
    // A text that ends with a line break can split into a last empty line; it is dropped so that
    // the next screen follows directly.
    if (!screen.empty() && screen.back().empty()) screen.pop_back();
    out.insert(out.end(), screen.begin(), screen.end());
  }
  return out;
}

// Converts the one screen a collection file holds and writes it back to the same file. Saving
// comes last, so an error while reading or converting leaves the file as it was. Unlike
// ConvertScreens, it renames the old classes itself.
void ConvertCollection(const std::string& fileName) {
  TStringList lines;
  std::string why;
  if (!LoadTextLines(fileName, lines, &why)) throw platform::EConvertError("Cannot read \"" + fileName + "\": " + why);
  RenameLegacyClasses(lines);
  widgets::RegisterWidgetClasses();
  std::string stream;
  for (const auto& line : lines) stream += line + "\r\n";
  workspace::TScreenTextReader reader(stream);
  const auto scratch = ReadScratch(reader.Next());
  TStringList screen = ConvertedScreen(*scratch, "ResourceCollection", nullptr);
  if (!screen.empty() && screen.back().empty()) screen.pop_back();
  if (!SaveTextLines(fileName, screen)) throw platform::EConvertError("Cannot write \"" + fileName + "\"");
}

// ---- the controller ----------------------------------------------------------------------

TImportPNRAProjectController::TImportPNRAProjectController() {
  // The dialog has no parent widget, so it belongs to the controller and is deleted in the
  // destructor.
  FDialog = new TfrmImportPNRAProject;
  FDialog->SetPNRAFileFilter("PNRA File (*.pnra)|*.pnra");
  FDialog->SetProjectFileFilter("quorBasic Project (*.qbpav)|*.qbpav");
  FModel.Attach(FDialog);
  FDialog->SetOnFileChange([this] {
    const std::string text = platform::QStringToFileName(FDialog->PNRAFileEdit->text());
    // The field may hold "file=folder": "C:/p/a.pnra=D:/b" gives the designer file "C:/p/a.pnra"
    // and the backup base "D:/b". Without "=", the whole text is the file name. The model is
    // filled before the command goes out, as the search for the project reads it.
    const size_t equals = text.find('=');
    FModel.DesignerFile = text.substr(0, equals);
    if (equals != std::string::npos) FModel.BackupFolderHint = text.substr(equals + 1);
    SendText("input PNRA file name has changed", FModel.DesignerFile);
  });
  FDialog->SetOnImportClick([this] {
    // The wait cursor and the progress panel go up before the command, because the import runs
    // within it; ImportProject takes both down again.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FDialog->progressPanel->show();
    FDialog->progressPanel->raise();
    SendText("import project button clicked", FModel.CompilerProjectFile);
  });
  FDialog->SetOnProjectButtonClick([this] { SendObject("input project name button clicked", nullptr); });
  FDialog->SetOnCancelClick([this] { SendObject("import cancel button clicked", nullptr); });
  FDialog->SetOnProjectFileChange([this] {
    FModel.CompilerProjectFile = platform::QStringToFileName(FDialog->CompilerProjectFileEdit->text());
    SendText("input project name has changed", FModel.CompilerProjectFile);
  });
  FDialog->SetOnShow([this] { SendObject("import form show", nullptr); });
}

TImportPNRAProjectController::~TImportPNRAProjectController() {
  // Ends the state that Run began, so it lasts as long as this controller and not just for one
  // import.
  Importing = false;
  delete FDialog;
}

// Looks for the project of the current designer file. The old result is cleared first, so a failed
// search cannot leave the project of an earlier choice. A find is kept in the model and not shown
// in the dialog's edit.
bool TImportPNRAProjectController::FindProjectFile() {
  FModel.CompilerProjectFile.clear();
  if (!Exists(FModel.DesignerFile)) return false;
  FModel.CompilerProjectFile = FindCompilerProjectFile(FModel.DesignerFile, qb::ide::GetProductTitle());
  return !FModel.CompilerProjectFile.empty();
}

// Takes the commands that carry a text; some are passed on to the dialog as they are, others are
// answered with a result of their own.
void TImportPNRAProjectController::HandleText(const std::string& name, const std::string& text) {
  if (name == "input PNRA file name has changed") {
    std::string extension = fs::path(text).extension().string();
    // The extension is compared in lower case, so "A.PNRA" is accepted too, while the dialog wants
    // the project's ".qbpav" in exact case.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    FModel.NotifyText(name, Exists(text) && extension == ".pnra" ? "True" : "False");
    // The search follows even for a bad name: it then finds no file and answers "False", which
    // shows the project row and disables Import.
    SendText("request for compiler project file", text);
  } else if (name == "request for compiler project file") {
    FModel.NotifyText(name, FindProjectFile() ? "True" : "False");
  } else if (name == "input project name has changed" || name == "import old PNRA project") {
    FModel.NotifyText(name, text);
  } else if (name == "import project button clicked") {
    ImportProject(FModel.CompilerProjectFile, FModel.DesignerFile, FModel.BackupFolderHint);
  }
}

void TImportPNRAProjectController::HandleObject(const std::string& name, TObject* object) {
  if (name == "input project name button clicked" || name == "import cancel button clicked") {
    FModel.NotifyObject(name, object);
  } else if (name == "import form show") {
    // Hidden at each showing, so the dialog opens on its fields and not on the waiting text.
    FDialog->progressPanel->hide();
    FModel.NotifyObject(name, object);
  }
}

void TImportPNRAProjectController::HandlePointer(const std::string& name, void* pointer) {
  if (name == "update contrls style and colors") FModel.NotifyPointer(name, pointer);
}

// Runs one import with the given files and reports its result. The conversions are handed in as
// functions, so TProjectImport itself does not depend on the widget classes.
void TImportPNRAProjectController::ImportProject(const std::string& projectFile, const std::string& designerFile,
                                                 const std::string& backupBase) {
  TProjectImport import;
  import.ProjectFile = projectFile;
  import.DesignerFile = designerFile;
  import.BackupBase = backupBase;
  import.AddMessage = AddMessage;
  import.ConvertScreens = [](int count, const TStringList& text) { return ConvertScreens(count, text); };
  import.ConvertCollection = [](const std::string& file) { ConvertCollection(file); };
  const auto result = import.Run();
  // Kept whatever the result, as the backup is needed most after a failure. It is empty when Run
  // ended before Backup.
  FBackupFolder = import.BackupFolder;
  FDialog->progressPanel->hide();
  // Both signs of waiting are removed before any message appears. The check allows for a call that
  // set no wait cursor.
  if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  // With a file missing, the dialog stays as it is and no message is shown.
  if (result == TProjectImport::irNothing) return;
  if (result == TProjectImport::irFailed) {
    // The project stays as it was (or, after the backup, recoverable from
    // it); nothing is opened.
    if (Dialogs) Dialogs->ShowError("Import PNRA Project", platform::MessageToQString(import.Error), "");
    return;
  }
  // A project that is already current is reported and then opened like an imported one; only
  // irNothing and irFailed keep it from being opened.
  if (result == TProjectImport::irNoNeed && Dialogs) Dialogs->ShowInfo("Import PNRA Project", "No need for import.", "");
  FDialog->done(QDialog::Accepted);
  if (OpenProject) OpenProject(projectFile);
}

}  // namespace qb::designer
