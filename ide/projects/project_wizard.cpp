/*
 * Runs a dialog that collects a project's type, settings, files and library choice page by page
 * and builds a TIdeProject from them. NextClick drives it: leaving the first page prepares the
 * settings page, leaving the second validates the fields and fixes the project file name, and
 * Finish on the fourth builds the project, which the caller then collects with TakeProject. The
 * folder proposal is shared state: it either stands still or follows the project name, until the
 * user types or browses for a folder of their own. DesignerProjects must be filled before the
 * dialog is constructed, DeviceItems and OnHelp before it is shown, and CompilerFolder before
 * Finish.
 */
#include "ide/projects/project_wizard.h"

#include <unistd.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "ide/common/dialogs.h"
#include "ide/common/file_names.h"
#include "ide/common/ide_utils.h"
#include "ide/projects/project.h"
#include "platform/paths.h"
#include "platform/qt/qt_text.h"
#include "platform/text.h"

namespace qb::ide {

// One static set of designer callbacks shared by all wizards. The constructor reads it once to
// decide whether the second project type is listed, so filling it later does not add that row to
// an existing dialog.
TWizardDesignerProjects TfrmProjectWizard::DesignerProjects;

namespace {

// The index of a step equals the index of its page in ProjectWizard_Pager, which is how DrawSteps
// finds the one to embolden. The leading spaces are the indent below the "Steps:" title.
const char* const kSteps[] = {"    1. Project type", "    2. Project settings", "    3. Add files", "    4. Libraries"};

}  // namespace

// Returns the message for the first rule the name breaks, or an empty string for a usable name.
// The order picks the most specific text: a single space gets its own message, two spaces fall
// through to the double-space rule, and IsValidProjectName decides on what is left.
std::string ProjectNameError(const std::string& name) {
  if (name.empty()) return "Project name can not be left blank. Please enter valid project name to continue.";
  if (name == " ")
    return "Project name can not contain only space as project name. Please enter valid project name to continue.";
  if (name == ".") return "Invalid project name. Please enter valid project name to continue.";
  if (name.find("  ") != std::string::npos)
    return "Project name can not contain more then one space in a row. Please enter valid project name to continue.";
  if (!IsValidProjectName(name))
    return "File name can not contain elegal characters such as \"'\\', '/', ':', '*', '?', '\"', '<', '>', '|', "
           "'-', ' '\"";
  return {};
}

// Converts a clock in MHz to whole hertz, for example "80.000" to 80000000. hz is written only
// when the result is true.
bool ClockTextToHz(const std::string& text, int32_t& hz) {
  const std::string t = platform::Trim(text);
  if (t.empty()) return false;
  char* end = nullptr;
  const double mhz = std::strtod(t.c_str(), &end);
  // The whole text must be a number: end at the start means no digits were read, and anything left
  // over, as in "80 MHz", is refused. strtod also accepts "inf" and "nan", hence isfinite. The
  // limit of 2000 gives 2000000000 Hz, which still fits an int32_t (2147483647).
  if (end == t.c_str() || *end != '\0' || !std::isfinite(mhz) || mhz < 0 || mhz > 2000) return false;
  // Rounded rather than cut off, because a decimal fraction times a million can land just below
  // the whole number and would lose one hertz.
  hz = int32_t(std::lround(mhz * 1000000.0));
  return true;
}

// Builds every page up front and connects the signals only at the end, so the initial texts and
// selections set here trigger no handler. The project folder stays empty until SetDefaultFolder or
// SetFolderOfName proposes one.
TfrmProjectWizard::TfrmProjectWizard(IDialogs& dialogs, QWidget* parent) : QDialog(parent), FDialogs(dialogs) {
  setObjectName("frmProjectWizard");
  setWindowTitle("New Project Wizard");
  auto* outer = new QVBoxLayout(this);
  auto* body = new QHBoxLayout;
  Navigation_LB = new QListWidget(this);
  Navigation_LB->setObjectName("Navigation_LB");
  Navigation_LB->setFixedWidth(210);
  Navigation_LB->setSelectionMode(QAbstractItemView::NoSelection);
  Navigation_LB->setFocusPolicy(Qt::NoFocus);
  body->addWidget(Navigation_LB);
  ProjectWizard_Pager = new QStackedWidget(this);
  ProjectWizard_Pager->setObjectName("ProjectWizard_Pager");
  body->addWidget(ProjectWizard_Pager, 1);
  outer->addLayout(body, 1);

  // 1. Project type. The designer project type comes with the designer.
  pgProjectType = new QWidget;
  pgProjectType->setObjectName("pgProjectType");
  {
    auto* lay = new QVBoxLayout(pgProjectType);
    lay->addWidget(new QLabel("Select project type"));
    projectType_LB = new QListWidget;
    projectType_LB->setObjectName("projectType_LB");
    projectType_LB->addItem("Standard project");
    // Must stay the second row: DesignerProjectChosen and the description label both recognise
    // this type by row 1.
    if (DesignerProjects.Available()) projectType_LB->addItem("Panora project");
    projectType_LB->setCurrentRow(0);
    lay->addWidget(projectType_LB, 1);
    projectType_Lab = new QLabel("Create plain project...");
    projectType_Lab->setObjectName("projectType_Lab");
    lay->addWidget(projectType_Lab);
  }
  // 2. Settings.
  pgDevice = new QWidget;
  pgDevice->setObjectName("pgDevice");
  {
    auto* lay = new QVBoxLayout(pgDevice);
    lay->addWidget(new QLabel("Select Device"));
    des1_Lab = new QLabel(
        "Enter project name, project folder, select device name and enter a device clock (for example: 80.000). ");
    des1_Lab->setObjectName("des1_Lab");
    des1_Lab->setWordWrap(true);
    lay->addWidget(des1_Lab);
    lay->addWidget(new QLabel("Project name:"));
    projectNameEdit = new QLineEdit("MyProject");
    projectNameEdit->setObjectName("projectNameEdit");
    lay->addWidget(projectNameEdit);
    lay->addWidget(new QLabel("Project folder:"));
    auto* row = new QHBoxLayout;
    projectFolderEdit = new QLineEdit;
    projectFolderEdit->setObjectName("projectFolderEdit");
    browse_Btn = new QPushButton("B&rowse");
    browse_Btn->setObjectName("browse_Btn");
    row->addWidget(projectFolderEdit, 1);
    row->addWidget(browse_Btn);
    lay->addLayout(row);
    auto* deviceLab = new QLabel("Device:");
    lay->addWidget(deviceLab);
    deviceName_CB = new QComboBox;
    deviceName_CB->setObjectName("deviceName_CB");
    lay->addWidget(deviceName_CB);
    hardwarePattern_Lab = new QLabel("Pattern:");
    hardwarePattern_Lab->setObjectName("hardwarePattern_Lab");
    lay->addWidget(hardwarePattern_Lab);
    hardwarePattern_CB = new QComboBox;
    hardwarePattern_CB->setObjectName("hardwarePattern_CB");
    lay->addWidget(hardwarePattern_CB);
    patternDevice_Lab = new QLabel;
    patternDevice_Lab->setObjectName("patternDevice_Lab");
    lay->addWidget(patternDevice_Lab);
    // The pattern widgets start hidden, matching the preselected standard type;
    // PrepareSettingsPage swaps them with the device widgets when the type calls for it.
    hardwarePattern_Lab->hide();
    hardwarePattern_CB->hide();
    patternDevice_Lab->hide();
    auto* clockRow = new QHBoxLayout;
    auto* clockLab = new QLabel("Clock:");
    clockRow->addWidget(clockLab);
    deviceClock_Edt = new QLineEdit("10.000000");
    deviceClock_Edt->setObjectName("deviceClock_Edt");
    // Six decimals of a megahertz resolve to 1 Hz, the unit ClockTextToHz returns. The C locale
    // keeps the point as decimal separator whatever the user's regional settings are.
    auto* validator = new QDoubleValidator(0, 2000, 6, deviceClock_Edt);
    validator->setLocale(QLocale::c());
    validator->setNotation(QDoubleValidator::StandardNotation);
    deviceClock_Edt->setValidator(validator);
    clockRow->addWidget(deviceClock_Edt, 1);
    auto* mhzLab = new QLabel("MHz");
    clockRow->addWidget(mhzLab);
    lay->addLayout(clockRow);
    // The widgets, labels included, that PrepareSettingsPage hides together for a designer
    // project, whose board supplies device and clock.
    FDeviceControls = {deviceLab, deviceName_CB, clockLab, deviceClock_Edt, mhzLab};
    OpenEditPrj_ChB = new QCheckBox("Open Edit Project window to set Configuration bits");
    OpenEditPrj_ChB->setObjectName("OpenEditPrj_ChB");
    lay->addWidget(OpenEditPrj_ChB);
    lay->addStretch(1);
  }
  // 3. Files.
  pgProjectFiles = new QWidget;
  pgProjectFiles->setObjectName("pgProjectFiles");
  {
    auto* lay = new QVBoxLayout(pgProjectFiles);
    lay->addWidget(new QLabel("Project Files"));
    auto* row = new QHBoxLayout;
    FileName_edt = new QLineEdit;
    FileName_edt->setObjectName("FileName_edt");
    addFile_Btn = new QPushButton("&Add");
    addFile_Btn->setObjectName("addFile_Btn");
    row->addWidget(FileName_edt, 1);
    row->addWidget(addFile_Btn);
    lay->addLayout(row);
    files_ListView = new QListWidget;
    files_ListView->setObjectName("files_ListView");
    lay->addWidget(files_ListView, 1);
    auto* buttons = new QHBoxLayout;
    removeFile_Btn = new QPushButton("&Remove");
    removeFile_Btn->setObjectName("removeFile_Btn");
    removeAll_Btn = new QPushButton("Re&move All");
    removeAll_Btn->setObjectName("removeAll_Btn");
    buttons->addStretch(1);
    buttons->addWidget(removeFile_Btn);
    buttons->addWidget(removeAll_Btn);
    lay->addLayout(buttons);
  }
  // 4. Libraries.
  pgCheckAllLibraries = new QWidget;
  pgCheckAllLibraries->setObjectName("pgCheckAllLibraries");
  {
    auto* lay = new QVBoxLayout(pgCheckAllLibraries);
    auto* box = new QGroupBox("Include Libraries");
    auto* boxLay = new QVBoxLayout(box);
    // The ids are given explicitly because IncludeAllLibraries tests for id 1, "Include None".
    CheckAll_RG = new QButtonGroup(this);
    auto* all = new QRadioButton("Include All (Default)");
    auto* none = new QRadioButton("Include None (Advanced)");
    CheckAll_RG->addButton(all, 0);
    CheckAll_RG->addButton(none, 1);
    all->setChecked(true);
    boxLay->addWidget(all);
    boxLay->addWidget(none);
    lay->addWidget(box);
    LibManHelp_Btn = new QPushButton("Library Manager  Help");
    LibManHelp_Btn->setObjectName("LibManHelp_Btn");
    lay->addWidget(LibManHelp_Btn, 0, Qt::AlignLeft);
    lay->addStretch(1);
  }
  // The memory model page is not on the Next path; its choice is kept.
  pgMemoryModel = new QWidget;
  pgMemoryModel->setObjectName("pgMemoryModel");
  {
    auto* lay = new QVBoxLayout(pgMemoryModel);
    auto* box = new QGroupBox("Memory Model");
    auto* boxLay = new QVBoxLayout(box);
    memoryModel_RG = new QButtonGroup(this);
    // The ids run 0 Small, 1 Compact, 2 Large in caption order, and CreateProject passes the
    // checked id straight to SetMemoryModel, so reordering the captions would change the model
    // that is stored.
    int id = 0;
    for (const char* caption : {"Small", "Compact", "Large"}) {
      auto* b = new QRadioButton(caption);
      memoryModel_RG->addButton(b, id++);
      boxLay->addWidget(b);
    }
    memoryModel_RG->button(0)->setChecked(true);
    lay->addWidget(box);
  }
  // The order fixes the page indexes 0 to 4 that NextClick, ShowPage and DrawSteps use as plain
  // numbers. The memory model page has to stay last, since Next stops at index 3. The pager also
  // becomes the parent of the pages, which were created without one.
  for (QWidget* page : {pgProjectType, pgDevice, pgProjectFiles, pgCheckAllLibraries, pgMemoryModel})
    ProjectWizard_Pager->addWidget(page);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  Back_Btn = new QPushButton("&Back");
  Back_Btn->setObjectName("Back_Btn");
  Next_Bnt = new QPushButton("&Next");
  Next_Bnt->setObjectName("Next_Bnt");
  Next_Bnt->setDefault(true);
  Cancel_Btn = new QPushButton("&Cancel");
  Cancel_Btn->setObjectName("Cancel_Btn");
  for (QPushButton* b : {Back_Btn, Next_Bnt, Cancel_Btn}) buttons->addWidget(b);
  outer->addLayout(buttons);
  resize(640, 420);

  connect(Next_Bnt, &QPushButton::clicked, this, [this] { NextClick(); });
  connect(Back_Btn, &QPushButton::clicked, this, [this] { BackClick(); });
  connect(Cancel_Btn, &QPushButton::clicked, this, &QDialog::reject);
  connect(projectNameEdit, &QLineEdit::returnPressed, this, [this] {
    if (ProjectNameError(Path8(projectNameEdit->text())).empty()) NextClick();
  });
  connect(projectFolderEdit, &QLineEdit::returnPressed, this, [this] { NextClick(); });
  // Uses textChanged, so the folder also follows when code sets the name, not just when the user
  // types it.
  connect(projectNameEdit, &QLineEdit::textChanged, this, [this] { FollowName(); });
  // textEdited fires for typing only, not for setText. The folder texts written by FollowName and
  // FolderForType therefore do not count as the user's choice; with textChanged the first proposal
  // would already switch off following.
  connect(projectFolderEdit, &QLineEdit::textEdited, this, [this] {
    FFolderFollowsName = false;
    FFolderChosen = true;
  });
  connect(addFile_Btn, &QPushButton::clicked, this, [this] { AddFiles(); });
  // Deleting a QListWidgetItem also takes it out of its list. With no current item this deletes a
  // null pointer, which does nothing.
  connect(removeFile_Btn, &QPushButton::clicked, this, [this] { delete files_ListView->currentItem(); });
  connect(removeAll_Btn, &QPushButton::clicked, files_ListView, &QListWidget::clear);
  connect(browse_Btn, &QPushButton::clicked, this, [this] { Browse(); });
  connect(projectType_LB, &QListWidget::currentRowChanged, this, [this](int row) {
    projectType_Lab->setText(row == 1 ? "Create project for working with TFT displays..." : "Create plain project...");
  });
  connect(hardwarePattern_CB, &QComboBox::currentIndexChanged, this, [this] { ApplyPattern(); });
  connect(LibManHelp_Btn, &QPushButton::clicked, this, [this] {
    if (OnHelp) OnHelp("library manager");
  });
  ShowPage(0);
}

TfrmProjectWizard::~TfrmProjectWizard() = default;

// Proposes a fixed folder that does not change with the project name: the recent project's folder,
// or userFolder when there is none. It also forgets an earlier choice by the user, so
// FolderForType may replace the text again.
void TfrmProjectWizard::SetDefaultFolder(const std::string& recentProject, const std::string& userFolder) {
  std::string folder;
  if (!recentProject.empty()) folder = platform::ExtractFilePath(recentProject);
  // New projects never go beside the program (its examples folder
  // included): the user's own folder stands in.
  if (folder.empty()) folder = userFolder;
  FFolderFollowsName = false;
  FRecentProject = recentProject;
  // The proposal is kept apart from the edit field, because FolderForType overwrites that field
  // for a designer project and needs the original when the user goes back to the standard type.
  FDefaultFolder = folder;
  FDefaultFollows = false;
  FFolderChosen = false;
  projectFolderEdit->setText(QPath(folder));
}

// The other kind of proposal: a folder named after the project below baseFolder, updated as the
// name changes. With "/home/u" and the name "MyProject" the field shows "/home/u/MyProject/".
void TfrmProjectWizard::SetFolderOfName(const std::string& baseFolder) {
  FNameFolderBase = platform::IncludeTrailingPathDelimiter(baseFolder);
  FFolderFollowsName = true;
  FDefaultFollows = true;
  // FNameFolderBase is the base in use and may be changed for a designer project; FDefaultBase is
  // the copy it is restored from.
  FDefaultBase = FNameFolderBase;
  FFolderChosen = false;
  FollowName();
}

// Sets the folder proposal that suits the project type. It runs each time Next leaves the first
// page, so it must give the same result when the user goes back and forth, and it leaves a folder
// the user typed or browsed for alone.
void TfrmProjectWizard::FolderForType(bool designer) {
  if (FFolderChosen) return;
  if (!designer) {
    // The standard project's proposal, as it was set.
    FFolderFollowsName = FDefaultFollows;
    FNameFolderBase = FDefaultBase;
    if (FFolderFollowsName)
      FollowName();
    else
      projectFolderEdit->setText(QPath(FDefaultFolder));
    return;
  }
  // A proposal that already follows the name suits a designer project as it is. Otherwise a fixed
  // folder is turned into a base for a folder named after the project.
  if (FDefaultFollows) {
    FFolderFollowsName = true;
    FNameFolderBase = FDefaultBase;
  } else {
    // Beside the recent project when that lives in a folder of its own
    // name (as the wizard makes them), else inside the proposed folder.
    std::string base = platform::IncludeTrailingPathDelimiter(FDefaultFolder);
    // Example: the recent project "/home/u/Blink/Blink.qbpav" makes the proposed folder
    // "/home/u/Blink/". Its last part equals the file's stem, so the base becomes "/home/u/" and a
    // project called "MyProject" is offered "/home/u/MyProject/" instead of a folder nested inside
    // Blink.
    if (!FRecentProject.empty()) {
      // The trailing slash has to go, since std::filesystem gives an empty filename() for a path
      // that ends in one. The size check keeps a bare "/" whole.
      std::string trimmed = base;
      while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
      const std::filesystem::path folder(trimmed);
      const std::string stem = std::filesystem::path(FRecentProject).stem().string();
      // The parent tests stop at the root directory, whose parent path is the root itself.
      if (!stem.empty() && platform::AnsiSameText(folder.filename().string(), stem) &&
          folder.has_parent_path() && folder.parent_path() != folder)
        base = platform::IncludeTrailingPathDelimiter(folder.parent_path().string());
    }
    FFolderFollowsName = true;
    FNameFolderBase = base;
  }
  FollowName();
}

// Rewrites the folder as base plus trimmed project name plus slash; an empty name leaves just the
// base. Does nothing once following is switched off, which makes it harmless to call on every
// change of the name.
void TfrmProjectWizard::FollowName() {
  if (!FFolderFollowsName) return;
  const QString name = projectNameEdit->text().trimmed();
  projectFolderEdit->setText(QPath(FNameFolderBase) + (name.isEmpty() ? QString() : name + "/"));
}

// Prepares the dialog for a new run each time it is shown: the device list is filled again from
// DeviceItems, the added files and the project file name are dropped, and the clock returns to its
// default. The project name and folder are kept, except that an empty name gets the default.
void TfrmProjectWizard::showEvent(QShowEvent* event) {
  deviceName_CB->clear();
  for (const std::string& d : DeviceItems) deviceName_CB->addItem(QString::fromStdString(d));
  // The first device is preselected; -1 leaves nothing selected when the list is empty, and
  // ValidateSettings then refuses the empty device name.
  deviceName_CB->setCurrentIndex(deviceName_CB->count() > 0 ? 0 : -1);
  FProjectFileName.clear();
  files_ListView->clear();
  deviceClock_Edt->setText("10.000000");
  if (projectNameEdit->text().isEmpty()) projectNameEdit->setText("MyProject");
  // The help button needs a help viewer to show its topic in.
  LibManHelp_Btn->setVisible(bool(OnHelp));
  ShowPage(0);
  QDialog::showEvent(event);
}

// The single place that switches pages, so that the pager, the Back button, the caption of Next
// and the step list stay in agreement. Index 3 is the last page on the path, where Next becomes
// Finish.
void TfrmProjectWizard::ShowPage(int index) {
  ProjectWizard_Pager->setCurrentIndex(index);
  Back_Btn->setEnabled(index > 0);
  Next_Bnt->setText(index == 3 ? "&Finish" : "&Next");
  DrawSteps();
}

// Builds the step list anew on every page change instead of moving the bold font from one item to
// another. The list is display only: it takes neither selection nor focus.
void TfrmProjectWizard::DrawSteps() {
  Navigation_LB->clear();
  Navigation_LB->addItem("");
  auto* title = new QListWidgetItem("    Steps:");
  QFont bold = title->font();
  bold.setBold(true);
  bold.setUnderline(true);
  title->setFont(bold);
  Navigation_LB->addItem(title);
  Navigation_LB->addItem("");
  const int current = ProjectWizard_Pager->currentIndex();
  for (int i = 0; i < 4; ++i) {
    auto* item = new QListWidgetItem(kSteps[i]);
    if (i == current) {
      QFont f = item->font();
      f.setBold(true);
      item->setFont(f);
    }
    Navigation_LB->addItem(item);
  }
}

// Leaves the current page if its checks pass. The settings page can hold the user back, and on the
// last page a project that could not be made does the same.
void TfrmProjectWizard::NextClick() {
  // Disabled while the step runs; a clicked Next keeps the focus, which the
  // disabling handed on to Cancel (Enter on the next page would cancel).
  const bool focused = focusWidget() == Next_Bnt;
  auto enable = [&] {
    Next_Bnt->setEnabled(true);
    if (focused) Next_Bnt->setFocus();
  };
  Next_Bnt->setEnabled(false);
  const int page = ProjectWizard_Pager->currentIndex();
  bool stay = false;
  if (page == 0) PrepareSettingsPage();
  // The file name is formed only from validated fields, so the question about overriding an
  // existing project does not appear for a name or folder that is refused anyway.
  if (page == 1) stay = !ValidateSettings() || !FormProjectFileName();
  if (!stay) {
    if (page < 3 && Next_Bnt->text() != "&Finish") {
      ShowPage(page + 1);
    } else {
      // A board the designer cannot use keeps the wizard open.
      const bool made = CreateProject();
      // Enabled again before accept() too, because the same dialog object may be shown another
      // time and showEvent does not enable the button.
      enable();
      if (made) accept();
      return;
    }
  }
  enable();
}

bool TfrmProjectWizard::DesignerProjectChosen() const {
  return projectType_LB->currentRow() == 1 && DesignerProjects.Available();
}

// Fits the settings page to the project type chosen on the first page. It runs on every step
// forward from there, so both directions of the switch, standard to designer and back, have to set
// all the widgets.
void TfrmProjectWizard::PrepareSettingsPage() {
  const bool designer = DesignerProjectChosen();
  for (QWidget* w : FDeviceControls) w->setVisible(!designer);
  hardwarePattern_Lab->setVisible(designer);
  hardwarePattern_CB->setVisible(designer);
  patternDevice_Lab->setVisible(designer);
  FolderForType(designer);
  if (!designer) {
    des1_Lab->setText(
        "Enter project name, project folder, select device name and enter a device clock (for example: 80.000). ");
    return;
  }
  des1_Lab->setText("Enter project name, project folder, select HW pattern");
  {
    // clear() and the first addItem() change the current index, and each change would run
    // ApplyPattern on a half-filled list. The signals are held back while the list is filled, and
    // ApplyPattern is called once below.
    const QSignalBlocker block(hardwarePattern_CB);
    hardwarePattern_CB->clear();
    for (const std::string& name : DesignerProjects.BoardNames())
      hardwarePattern_CB->addItem(platform::AnsiToQString(name));
    hardwarePattern_CB->setCurrentIndex(hardwarePattern_CB->count() > 0 ? 0 : -1);
  }
  ApplyPattern();
}

// Looks up the board file of the selected pattern and shows its device. FBoardFile is emptied
// first, so a missing selection cannot leave the previous board in place; ValidateSettings refuses
// an empty one.
void TfrmProjectWizard::ApplyPattern() {
  FBoardFile.clear();
  patternDevice_Lab->clear();
  if (!DesignerProjects.Available() || hardwarePattern_CB->currentIndex() < 0) return;
  FBoardFile = DesignerProjects.BoardFile(platform::QStringToAnsi(hardwarePattern_CB->currentText()));
  if (DesignerProjects.BoardDevice && !FBoardFile.empty()) {
    const std::string device = DesignerProjects.BoardDevice(FBoardFile);
    if (!device.empty()) patternDevice_Lab->setText("Device: " + platform::AnsiToQString(device));
  }
}

void TfrmProjectWizard::BackClick() {
  const int page = ProjectWizard_Pager->currentIndex();
  if (page > 0) ShowPage(page - 1);
}

// Checks the settings page from top to bottom and reports the first problem only. It may create
// the project folder on the way, after asking.
bool TfrmProjectWizard::ValidateSettings() {
  auto fail = [this](const std::string& message) {
    FDialogs.ShowError(QString::fromStdString(message), QString(), QString());
    return false;
  };
  const std::string name = Path8(projectNameEdit->text());
  if (std::string e = ProjectNameError(name); !e.empty()) return fail(e);
  const std::string folder = Path8(projectFolderEdit->text().trimmed());
  if (folder.empty()) return fail("Project directory path cannot be empty. Please select directory for your project.");
  if (!platform::DirectoryExists(folder)) {
    if (FDialogs.ConfirmYesNo("Project directory you have specified does not exists. Do you want to try create it?",
                              QString(), QString()) != idYes)
      return false;
    // With the error_code overload a failure is not thrown. FCreatedFolder is set only when this
    // call itself made the folder, not when it was already there.
    std::error_code ec;
    if (IsValidAbsolutePath(folder) && std::filesystem::create_directories(folder, ec) && !ec)
      FCreatedFolder = platform::IncludeTrailingPathDelimiter(folder);
    // The disk decides, not the result of the creation, so a folder that exists by now is accepted
    // whoever made it.
    if (!platform::DirectoryExists(folder))
      return fail("Project path you have entered is not valid. Please enter or browse for vaild path to continue.");
    // A folder made here still needs a clock and a device: the checks go on.
  } else if (!IsValidAbsolutePath(folder)) {
    return fail("Project folder must ends with \"\\\"");
  }
  if (DesignerProjectChosen()) {
    // The board pattern gives the device and the clock (their fields are
    // hidden); a project needs one pattern.
    if (FBoardFile.empty()) return fail("You must select HW pattern");
    return true;
  }
  if (deviceClock_Edt->text().trimmed().isEmpty())
    return fail("Device clock must not be left empty. Plese enter a device clock");
  const QString device = deviceName_CB->currentText();
  // Entries with a dash or a space are not taken as device names, so such a line in the device
  // list cannot be chosen.
  if (device.isEmpty() || device.contains('-') || device.contains(' ')) return fail("You must select device");
  return true;
}

// Joins folder, name and extension, for example "/home/u/MyProject/" and "MyProject" to
// "/home/u/MyProject/MyProject.qbpav", and settles conflicts with a project that has this file
// name. False keeps the wizard on the settings page.
bool TfrmProjectWizard::FormProjectFileName() {
  const std::string file = platform::IncludeTrailingPathDelimiter(Path8(projectFolderEdit->text().trimmed())) +
                           Path8(projectNameEdit->text()) + ".qbpav";
  if (platform::FileExists(file)) {
    if (FDialogs.AskWarning("Project override",
                            "Project \"" + QPath(file) + "\" already exists. Do you want to override existing project?",
                            QString()) != idYes)
      return false;
    // The open project of that file closes first; a Cancel keeps it and its
    // file.
    if (IsProjectOpen && IsProjectOpen(file) && CloseOpenProject && !CloseOpenProject(file)) return false;
  } else if (IsProjectOpen && IsProjectOpen(file)) {
    // Reached when the file is not on disk but a project of that name is open. There is nothing to
    // override here, so another name is required.
    FDialogs.ShowError("Project \"" + QPath(file) +
                           "\" already exists in ProjectManager. You must give different name to you project.",
                       QString(), QString());
    return false;
  }
  // Stored only after every question was answered in favour, since CreateProject uses it without
  // asking again.
  FProjectFileName = file;
  return true;
}

// Takes either one plain name or several quoted ones. Without quotes the whole text is one name,
// spaces included; the text "a.qbas" "b.qbas", with its quotes, adds two entries, and whatever
// stands between the quoted parts is ignored.
void TfrmProjectWizard::AddFiles() {
  const QString text = FileName_edt->text();
  // A name the project file could not hold is refused.
  const auto add = [this](const QString& name) {
    if (name.isEmpty()) return;
    if (ListableInProject(Path8(name)))
      files_ListView->addItem(name);
    else
      FDialogs.ShowError("File not added", TextForWindow(UnlistableNameMessage(Path8(name))), QString());
  };
  if (!text.contains('"')) {
    add(text);
    return;
  }
  static const QRegularExpression quoted("\"([^\"]*)\"");
  for (auto it = quoted.globalMatch(text); it.hasNext();) add(it.next().captured(1));
}

// Lets the user pick an existing project file or a folder. PickFolder, when set, replaces the file
// dialog; an empty result means cancelled and changes nothing.
void TfrmProjectWizard::Browse() {
  const QString start = projectFolderEdit->text();
  const QString chosen = PickFolder ? PickFolder(start)
                                    : QFileDialog::getOpenFileName(this, QString(), start,
                                                                   "quorBasic Project (*.qbpav);;Folders (*)",
                                                                   nullptr, QFileDialog::DontConfirmOverwrite);
  if (chosen.isEmpty()) return;
  QFileInfo info(chosen);
  // Must come before the name is set below: that setText raises textChanged, and FollowName would
  // otherwise write its own folder. FFolderChosen is set by hand because setText does not raise
  // textEdited.
  FFolderFollowsName = false;
  FFolderChosen = true;
  if (platform::FileNameKind(chosen) == platform::TFileNameKind::RegularFile &&
      info.suffix().compare("qbpav", Qt::CaseInsensitive) == 0) {
    // The name is the part before the first dot, so "Blink.qbpav" gives "Blink". The folder is
    // that of the file, with the slash that the other proposals also end in.
    projectNameEdit->setText(info.fileName().section('.', 0, 0));
    projectFolderEdit->setText(info.absolutePath() + "/");
  } else {
    projectFolderEdit->setText(QPath(platform::IncludeTrailingPathDelimiter(Path8(chosen))));
  }
}

// Builds the project from the pages and keeps it in FProject. Needs the FProjectFileName that
// FormProjectFileName stored. Only the designer branch can fail; it reports the reason and returns
// before FProject is touched.
bool TfrmProjectWizard::CreateProject() {
  std::unique_ptr<TIdeProject> project;
  if (DesignerProjectChosen()) {
    // The designer's project: its board gives the device and the clock, and
    // its generated modules are listed; the main module is the designer's.
    std::string error;
    project = DesignerProjects.Create(FProjectFileName, FBoardFile, error);
    if (!project) {
      FDialogs.ShowError("Cannot create project", TextForWindow(error), QString());
      return false;
    }
    // The device's description comes from the compiler folder, which the
    // designer's side could not know: read it now, as for a standard
    // project, so the libraries and interrupt vectors of the device show.
    project->CompilerFolder = CompilerFolder;
    // SetDevice is called with the name the project already has, just to load the description from
    // the folder set above. A copy is passed because the argument is the project's own field.
    project->SetDevice(std::string(project->DeviceName));
    FMainModule = project->ActiveFile;
  } else {
    project = std::make_unique<TIdeProject>();
    // Set before SetDevice, which needs the compiler folder to find the device's description.
    project->CompilerFolder = CompilerFolder;
    project->SetFileName(FProjectFileName);
    project->SetDevice(Path8(deviceName_CB->currentText()));
    int32_t hz = 0;
    ClockTextToHz(Path8(deviceClock_Edt->text()), hz);
    project->SetClock(hz);
    FMainModule =
        platform::ExtractFilePath(FProjectFileName) + platform::ExtractFileBaseName(FProjectFileName) + ".qbas";
    // The main module is named after the project and lies beside its file. The last argument tells
    // whether it is already on disk: 0 when it exists, 1 when it does not.
    project->AddFile(FMainModule, true, 0, platform::FileExists(FMainModule) ? 0 : 1);
    project->ActiveFile = FMainModule;
  }
  // From here on both project types are treated alike. The files from the third page are added
  // after the main module, which thus stays ahead of them in a standard project.
  project->NewProject = true;
  // checkedId() is -1 when no button is checked, which counts as the first model, Small.
  project->SetMemoryModel(memoryModel_RG->checkedId() < 0 ? 0 : memoryModel_RG->checkedId());
  project->SetBuildType(0);
  for (int i = 0; i < files_ListView->count(); ++i) project->AddFile(Path8(files_ListView->item(i)->text()), false, 0, 0);
  project->SetBootType(0);
  project->InitSearchPaths();
  FProject = std::move(project);
  return true;
}

// Hands the project over to the caller, who owns it from then on. A second call, or one after
// Cancel in a fresh wizard, gives a null pointer.
std::unique_ptr<TIdeProject> TfrmProjectWizard::TakeProject() { return std::move(FProject); }

// Only an explicit "Include None" (id 1) gives false; no checked button (-1) counts as the
// default, all libraries.
bool TfrmProjectWizard::IncludeAllLibraries() const { return CheckAll_RG->checkedId() != 1; }
bool TfrmProjectWizard::OpenEditProject() const { return OpenEditPrj_ChB->isChecked(); }

}  // namespace qb::ide
