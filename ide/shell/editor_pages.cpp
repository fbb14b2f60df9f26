// The main window's editor pages: the registry of open pages, opening,
// creating, saving and closing them, the page commands and menus, files
// dropped on the window, the services that follow the active page and the
// recent-files and recent-projects lists.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <algorithm>

#include "compiler/model/symbol.h"
#include "ide/editor/page/auto_correct.h"
#include "ide/editor/page/editor_page.h"
#include "ide/common/basic_node_data.h"
#include "ide/common/dialogs.h"
#include "ide/common/file_names.h"
#include "ide/common/ide_utils.h"
#include "ide/common/launcher.h"
#include "ide/common/tree_model.h"
#include "ide/projects/project.h"
#include "ide/projects/project_group.h"
#include "ide/projects/project_manager.h"
#include "ide/shell/build/options_dialog.h"
#include "ide/shell/build/code_templates.h"
#include "ide/shell/build/colour_schemes.h"
#include "ide/shell/shell_core.h"
#include "platform/ini.h"
#include "platform/text.h"
#include "platform/synhighlighter.h"
#include "ide/shell/editor_container.h"
#include "ide/shell/file_dialogs.h"
#include "ide/shell/files_window.h"
#include "ide/shell/main_window.h"
#include "ide/shell/build/build_road.h"
#include "platform/qt/qt_text.h"

namespace qb::ide {

using editor::TfrmEditor;

namespace {

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Whether the file system holds anything under a window's file name, looked
// up by its bytes (Qt's own lookup misses names that are not UTF-8).
bool AnythingNamed(const QString& name) { return platform::FileNameKind(name) != platform::TFileNameKind::None; }

// A dropped file's name as the file system's bytes: the URL carries them
// percent-encoded, which need not be UTF-8.
QString DroppedFileName(const QUrl& url) {
  const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
  return QPath(bytes.toStdString());
}

// The text of a new page; the caret goes after "module ".
constexpr const char* kNewPageText = "module \r\nimplements\r\nend.";

// The symbol a node of an explorer tree carries; nil when none.
const TSymbol* SymbolOf(const QModelIndex& index) {
  TBasicNodeData* data = NodeDataOf(index);
  if (!data) return nullptr;
  if (TSymbol* linked = data->LinkedSymbol()) return linked;
  return data->SymbolCopy();
}

}  // namespace

// ---- commands and menus -------------------------------------------------------

void TfrmMain::CreatePageCommands() {
  Bind("actFileNew", [this] { actFileNewExecute(); });
  Bind("actFileOpen", [this] { actFileOpenExecute(); });
  Bind("actFileSave", [this] { actFileSaveExecute(); });
  Bind("actFileSaveAs", [this] { actFileSaveAsExecute(); });
  Bind("actSaveAll", [this] {
    if (SaveAllEditors() == 0) SaveModifiedProjects();
  });
  Bind("actFileClose", [this] { CloseActiveEditor(); });
  Bind("actFileCloseAll", [this] { CloseAllEditors(); });
  Bind("actCloseAllButOne", [this] { CloseAllOtherEditors(); });
  Bind("actNextEditor", [this] { NextEditor(true); });
  Bind("actPreviousEditor", [this] { NextEditor(false); });

  // The page pop-up menu: Close, Close All, Close All Other and "Files".
  pmDockingManager = new QMenu(this);
  pmDockingManager->setObjectName("pmDockingManager");
  pmDockingManager->addAction(Action("actFileClose"));
  pmDockingManager->addAction(Action("actFileCloseAll"));
  QAction* other = pmDockingManager->addAction("Close All Other\tCtrl+Alt+F4");
  other->setObjectName("CloseAllOther1");
  QAction* butOne = Action("actCloseAllButOne");
  connect(other, &QAction::triggered, butOne, &QAction::trigger);
  connect(butOne, &QAction::changed, other, [other, butOne] { other->setEnabled(butOne->isEnabled()); });
  Files1 = pmDockingManager->addMenu("Files");
  Files1->setObjectName("Files1");
  Files1->menuAction()->setObjectName("Files1Item");

  // The editor's own context menu.
  pmEditor = new QMenu(this);
  pmEditor->setObjectName("pmEditor");
  for (const char* name :
       {"actCut", "actCopy", "actPaste", "actSelectAll", "-", "actFindDeclaration", "actAddWatch", "-",
        "actIncreaseIndent", "actDecreaseIndent", "ActSelectDelimiter", "actDoGotoDelimer", "actGoto",
        "actDoCommentCode", "actDoUncommentCode", "-", "actDoLowerCase", "actDoUpperCase", "actDoTitleCase", "-",
        "actActiveCommentEditor", "actInterruptAssistant", "-", "actFileClose"}) {
    if (QString(name) == "-")
      pmEditor->addSeparator();
    else
      pmEditor->addAction(Action(name));
  }

  // The recent lists' drop-down menus of the Open and Open Project buttons.
  pmRecentFiles = new QMenu(this);
  pmRecentFiles->setObjectName("pmRecentFiles");
  pmRecentProjects = new QMenu(this);
  pmRecentProjects->setObjectName("pmRecentProjects");
  auto attach = [this](const char* bar, const char* action, QMenu* menu) {
    QToolBar* tb = Toolbar(bar);
    auto* button = tb ? qobject_cast<QToolButton*>(tb->widgetForAction(Action(action))) : nullptr;
    if (!button) return;
    button->setMenu(menu);
    button->setPopupMode(QToolButton::MenuButtonPopup);
  };
  attach("ToolbarFile", "actFileOpen", pmRecentFiles);
  attach("ToolbarProject", "actOpenProject", pmRecentProjects);
  // A project deleted since the lists were made leaves them before they show.
  for (QMenu* menu : {pmRecentProjects, RecentProjectsMenu})
    if (menu) connect(menu, &QMenu::aboutToShow, this, [this] {
        MRUProjectsChange();
        RefreshStartPage();
      });
  UpdatePageActions();
  // The 250 ms timer looks for the project file and the active page's file
  // changed outside the IDE.
  ExternalChangeChecks.push_back([this] { CheckExternalChanges(); });
}

void TfrmMain::UpdatePageActions() {
  TfrmEditor* page = GetActiveEditor();
  bool any = !FOpenEditors.isEmpty();
  bool anyModified = std::any_of(FOpenEditors.begin(), FOpenEditors.end(),
                                 [](const TOpenEditor& e) { return e.Page->IsModified(); });
  auto set = [this](const char* name, bool enabled) {
    if (QAction* a = Action(name); a && a->isEnabled() != enabled) a->setEnabled(enabled);
  };
  set("actFileNew", !FCodeViewHidden && !FBuilding && !FGeneratingCode);
  set("actFileSave", page && page->IsModified() && !FCodeViewHidden);
  set("actFileSaveAs", page && !FCodeViewHidden && !FBuilding && !FGeneratingCode);
  const bool unsavedDesign = HasUnsavedDesign && HasUnsavedDesign();
  bool projectModified = false;
  if (FProjectManager)
    for (int32_t i = 0; i < FProjectManager->Group().Count(); ++i)
      projectModified = projectModified || FProjectManager->Group().At(i)->Modified;
  set("actSaveAll", (anyModified || unsavedDesign || projectModified) && !FBuilding && !FGeneratingCode);
  // A modified page of the active project outdates its build.
  if (anyModified && FBuildRoad && GetActiveProject() && FBuildRoad->Project() == GetActiveProject())
    FBuildRoad->ClearMarks();
  set("actFileClose", any && !FBuilding && !FCodeViewHidden);
  set("actFileCloseAll", any && !FCodeViewHidden);
  set("actCloseAllButOne", any);
  UpdatePageCaptions();
}

void TfrmMain::UpdatePageCaptions() {
  if (!EditorContainer) return;
  std::vector<std::string> names;
  for (const TOpenEditor& e : std::as_const(FOpenEditors)) names.push_back(e.Page->FileName);
  const std::vector<std::string> captions = DistinctFileCaptions(names);
  for (int i = 0; i < FOpenEditors.size(); ++i) {
    TfrmEditor* page = FOpenEditors[i].Page;
    const int tab = EditorContainer->indexOf(page);
    if (tab < 0) continue;
    // A page with unsaved changes shows a "*" after its file name.
    QString caption = QPath(captions[size_t(i)]);
    if (page->IsModified()) caption.insert(QFileInfo(QPath(page->FileName)).fileName().size(), '*');
    if (EditorContainer->tabText(tab) != caption) EditorContainer->setTabText(tab, caption);
  }
}

// ---- the registry -----------------------------------------------------------------

TfrmEditor* TfrmMain::GetActiveEditor() const {
  if (!EditorContainer) return nullptr;
  QWidget* current = EditorContainer->ActivePage();
  for (const TOpenEditor& e : FOpenEditors)
    if (e.Page == current) return e.Page->property("closing").toBool() ? nullptr : e.Page;
  auto* page = qobject_cast<TfrmEditor*>(EditorContainer->ActiveEditorForm());
  return page && !page->property("closing").toBool() ? page : nullptr;
}

int TfrmMain::IndexOfEditor(const QString& fileName) const {
  for (int i = 0; i < FOpenEditors.size(); ++i)
    if (SameName(FOpenEditors[i].Name, fileName)) return i;
  return -1;
}

TfrmEditor* TfrmMain::FindEditorByFileName(const QString& fileName) const {
  if (fileName.isEmpty()) return nullptr;
  int index = IndexOfEditor(fileName);
  return index < 0 ? nullptr : FOpenEditors[index].Page;
}

void TfrmMain::SetEditorKind(uint8_t kind, const QString& fileName) {
  if (TfrmEditor* page = FindEditorByFileName(fileName)) page->EditorType = kind;
}

TfrmEditor* TfrmMain::MakePage(const QString& fileName, uint8_t editorKind) {
  try {
    auto page = std::make_unique<TfrmEditor>(*this, Path8(fileName), editorKind);
    // A file that could not be read opens no page; the page has shown why.
    if (!page->LastError.empty()) return nullptr;
    return page.release();
  } catch (const std::exception& e) {
    FDialogs->ShowError("Cannot open file", QString("Cannot open file \"%1\".").arg(fileName), e.what());
    return nullptr;
  }
}

void TfrmMain::BindPage(TfrmEditor* page) {
  // Without a project the parse has no device.
  page->OnGetProcessor = []() -> TProcessor* { return nullptr; };
  page->OnOpenFile = [this](const std::string& name) { OpenFileFromEditor(QPath(name)); };
  // Ctrl+click on an underlined name: its declaration, as Find Declaration
  // finds it (the click has put the caret on the name).
  page->OnCtrlClick = [this, page](const std::string& word) {
    if (page != GetActiveEditor() || word.empty()) return;
    if (GetActiveProject()) ShowCodeView();
    FindDeclaration(word);
  };
  // A page's parse refreshes the dock only while that page is in front.
  page->OnExplorerFilled = [this, page](QTreeView* tree) {
    if (page == GetActiveEditor()) RefreshCodeExplorer(tree);
  };
  page->OnTextChanged = [this](editor::TCustomSynEdit&) {
    UpdatePageActions();
    UpdateStatusBar();
  };
  // Caret, insert mode, modified state and the incremental search go to
  // the status bar as they change.
  page->OnStatusChanged = [this, page, modified = page->IsModified()]() mutable {
    if (page == GetActiveEditor()) UpdateStatusBar();
    if (page->IsModified() == modified) return;
    modified = page->IsModified();
    UpdatePageCaptions();
    if (OnPageModifiedChanged) OnPageModifiedChanged(page);
  };
}

void TfrmMain::RegisterPage(const QString& fileName, TfrmEditor* page) {
  FOpenEditors.append({fileName, page});
  FOpenFileLines.append({fileName, &page->SrcEditor->Lines()});
  QAction* item = Files1->addAction(fileName);
  item->setCheckable(true);
  item->setData(int(Files1->actions().size()) - 1);
  connect(item, &QAction::triggered, this, [this, item] { subFilesClicked(item); });
  FWindowMenuFiles.append(fileName);
  if (FFilesWindow) FFilesWindow->AddFile(fileName);
  MRUFiles.MoveToTop(Path8(fileName));
}

void TfrmMain::UnregisterPage(int index) {
  if (index < 0 || index >= FOpenEditors.size()) return;
  FOpenEditors.removeAt(index);
  FOpenFileLines.removeAt(index);
  FWindowMenuFiles.removeAt(index);
  QList<QAction*> items = Files1->actions();
  if (index < items.size()) {
    Files1->removeAction(items[index]);
    items[index]->deleteLater();
  }
}

void TfrmMain::DetachExplorer(TfrmEditor* page) {
  QWidget* tree = page->tvCodeExplorer;
  if (!tree || !FExplorerStack || FExplorerStack->indexOf(tree) < 0) return;
  FExplorerStack->removeWidget(tree);
  tree->hide();
  tree->setParent(nullptr);
  if (FExplorerStack->currentWidget() != VirtualStringTree1) FExplorerStack->setCurrentWidget(VirtualStringTree1);
}

void TfrmMain::RenameEditorFile(const QString& oldName, const QString& newName) {
  FollowRenamedFileMarks(Path8(oldName), Path8(newName));
  int index = IndexOfEditor(oldName);
  if (index < 0) return;
  TfrmEditor* page = FOpenEditors[index].Page;
  QString registered = FOpenEditors[index].Name;
  // Every list follows, so the "Files" item and the line list keep
  // finding the page.
  FOpenEditors[index].Name = newName;
  FOpenFileLines[index].first = newName;
  FWindowMenuFiles[index] = newName;
  QList<QAction*> items = Files1->actions();
  if (index < items.size()) items[index]->setText(newName);
  if (FFilesWindow) FFilesWindow->RenameFile(registered, newName);
  page->SetFileName(Path8(newName));
  page->CreationName = Path8(newName);
  int tab = EditorContainer->indexOf(page);
  if (tab >= 0) {
    EditorContainer->setTabText(tab, QFileInfo(newName).fileName());
    EditorContainer->setTabToolTip(tab, newName);
  }
  EditorContainer->update();
}

// ---- opening and creating ----------------------------------------------------------

int TfrmMain::OpenFile(const QString& fileName, TIdeProject* project) {
  if (OnOpenFile) OnOpenFile(fileName);
  if (fileName.isEmpty()) return 1;
  QString name = QDir::cleanPath(QDir(FCurrentFolder).absoluteFilePath(fileName));
  TfrmEditor* active = GetActiveEditor();
  if (active && SameName(QPath(active->FileName), name)) {
    SetHighlighterByExtension(active);
    return 0;
  }
  QString ext = QFileInfo(name).suffix().toLower();
  if (ext == "qbpav") return OpenProject(name);
  if (ext == "qbavgroup") return LoadProjectGroup(name);
  if (ext == "pnra") return OpenExtensionFile(name);
  if (IndexOfEditor(name) >= 0) {
    MRUFiles.Add(Path8(name));
    ActivateEditor(name, true);
    return 0;
  }
  TfrmEditor* page = MakePage(name, 0);
  if (!page) return 1;
  BindPage(page);
  RegisterPage(name, page);
  EditorContainer->DockPage(page, QFileInfo(name).fileName());
  EditorContainer->setTabToolTip(EditorContainer->indexOf(page), name);
  // The page joins the project's opened files, so it opens with the
  // project next time (unless the project file could not hold its name).
  if (!project) project = GetActiveProject();
  if (project && ListableInProject(Path8(name)) && project->OpenedFiles.IndexOf(Path8(name)) < 0) {
    project->OpenedFiles.Add(Path8(name));
    project->SetModified(true);
  }
  ActivateEditor(name, true);
  ShowPageFromStart(page);
  RefreshCodeExplorer(page->tvCodeExplorer);
  UpdatePageActions();
  UpdateStatusBar();
  return 0;
}

TfrmEditor* TfrmMain::CreateEditorPage(const QString& fileName, bool isNew, uint8_t editorKind) {
  TfrmEditor* page = MakePage(fileName, editorKind);
  if (!page) return nullptr;
  page->NewFileFlag = isNew ? 1 : 0;
  page->CreationName = Path8(fileName);
  if (isNew && !AnythingNamed(fileName) && !page->IsPicture) {
    page->SrcEditor->Lines().SetText(kNewPageText);
    page->SrcEditor->ClearUndo();
    page->SrcEditor->SetCaretXY({8, 1});
  }
  BindPage(page);
  if (page->SrcEditor) page->SrcEditor->SetModified(true);
  RegisterPage(fileName, page);
  EditorContainer->DockPage(page, QFileInfo(fileName).fileName());
  EditorContainer->setTabToolTip(EditorContainer->indexOf(page), fileName);
  ActivateEditor(fileName, true);
  ShowPageFromStart(page);
  RefreshCodeExplorer(page->tvCodeExplorer);
  UpdatePageActions();
  UpdateStatusBar();
  return page;
}

void TfrmMain::ShowPageFromStart(TfrmEditor* page) {
  // A page gets its size only when it is docked: anything the control
  // scrolled to while it had none is undone, so the text shows from its
  // first line and column.
  if (!page || page->IsPicture || !page->SrcEditor) return;
  page->SrcEditor->SetTopLine(1);
  page->SrcEditor->SetLeftChar(1);
}

namespace {

// A setting of the Options dialog by the name of its control; the default
// when the dialog has no such control.
bool OptionChecked(const TfrmOptions* options, const char* name, bool fallback) {
  const QCheckBox* box = options ? options->findChild<QCheckBox*>(name) : nullptr;
  return box ? box->isChecked() : fallback;
}
int OptionIndex(const TfrmOptions* options, const char* name, int fallback) {
  const TRadioGroupBox* group = options ? options->findChild<TRadioGroupBox*>(name) : nullptr;
  return group && group->ItemIndex() >= 0 ? group->ItemIndex() : fallback;
}

}  // namespace

void TfrmMain::ApplyEditorSettings(TfrmEditor* page) {
  if (!page || page->IsPicture) return;
  // The page settings as the Options dialog holds them.
  FPageOptions.ExternalChangeMode = OptionIndex(frmOptions, "RadioGroup1", FPageOptions.ExternalChangeMode);
  FPageOptions.CommentStyle = OptionIndex(frmOptions, "AdvOfficeRadioGroup1", FPageOptions.CommentStyle);
  FPageOptions.CodeFolding = OptionChecked(frmOptions, "AdvOfficeCheckBox10", FPageOptions.CodeFolding);
  FPageOptions.IndentGuides = FPageOptions.CodeFolding && OptionChecked(frmOptions, "AdvOfficeCheckBox11", false);
  page->ApplyOptions(FPageOptions);
  page->SetHighlightKeywordPairs(OptionChecked(frmOptions, "CheckBox12", true));
  page->SetHighlightBracketPairs(OptionChecked(frmOptions, "CheckBox14", true));
  page->SetSynchroCaseSensitive(OptionChecked(frmOptions, "AdvOfficeCheckBox12", true));
  // Auto-correct: its switches and its list from the Options dialog.
  if (frmOptions && frmOptions->CorrectPage()) {
    Options.EnableAutoCorrect = frmOptions->CorrectPage()->EnableBox()->isChecked();
    Options.CorrectCase = frmOptions->CorrectPage()->CorrectCaseBox()->isChecked();
  }
  if (page->tvCodeExplorer) UpdateCaseCorrection(page);
  if (page->SrcEditor) {
    editor::TSynEdit& ed = *page->SrcEditor;
    // XML pages keep their colours, with their own active-line colour.
    if (page->HighlighterKind() == editor::THighlighterKind::Xml)
      ed.ActiveLine.Background = editor::TSynColor(0xC0DCC0);
    else if (!ed.Highlighter() && ed.ActiveLine.Visible)
      ed.ActiveLine.Background = editor::TSynColor(0x00FFFF);
    // Ctrl+J lists the code templates while "&Enable Auto Complete" is on.
    const bool templates = !frmOptions || !frmOptions->CompletePage() || frmOptions->CompletePage()->EnableBox()->isChecked();
    int ctrlJ = ed.Keystrokes().FindKeycode('J', editor::ssCtrl);
    if (ctrlJ >= 0 && ed.Keystrokes().Items(ctrlJ).Command != editor::ecAutoCompletion) ctrlJ = -1;
    if (templates && ctrlJ < 0) ed.AddKey(editor::ecAutoCompletion, 'J', editor::ssCtrl);
    if (!templates && ctrlJ >= 0) ed.Keystrokes().Delete(ctrlJ);
    // The gutter shows modified lines and writes every tenth number, with
    // its gradient on highlighted pages; the right edge stands where the
    // Options dialog's sample editor has it.
    ed.Gutter.ShowLineModified = true;
    ed.Gutter.Intens = true;
    ed.Gutter.Gradient = ed.Highlighter() != nullptr;
    if (frmOptions && frmOptions->ColorPage() && frmOptions->ColorPage()->Sample())
      ed.RightEdge.Position = frmOptions->ColorPage()->Sample()->RightEdge.Position;
    // A font chosen under "Advanced Editor Options" replaces the page's own.
    if (frmOptions && frmOptions->EditorFont()) ed.SetEditorFont(*frmOptions->EditorFont());
    ed.GutterChanged();
    ed.ViewOptionsChanged();
  }
  ApplyColorScheme(page);
}

void TfrmMain::ApplyColorScheme(TfrmEditor* page) {
  if (!page || page->IsPicture || !page->SrcEditor) return;
  editor::TSynEdit& ed = *page->SrcEditor;
  platform::TSynCustomHighlighter* highlighter = ed.Highlighter();
  // XML pages keep their own colours.
  if (!highlighter || page->HighlighterKind() == editor::THighlighterKind::Xml) return;
  const std::string scheme = frmOptions ? frmOptions->SchemeName() : std::string("quorDream");
  platform::TIniFile ini;
  // A missing or unreadable scheme leaves the page's colours as they are.
  if (scheme.empty() || !ini.LoadFromFile(FindFileNoCase(FConfigFolder, scheme + ".col"))) return;
  highlighter->LoadFromScheme(ini);
  auto colour = [&ini](const char* section, editor::TSynColor& target) {
    if (ini.ValueExists(section, "Value")) target = editor::TSynColor(ini.ReadInteger(section, "Value", 0));
  };
  colour("ActiveLineColor", ed.ActiveLine.Background);
  ed.ActiveLine.Foreground = editor::ActiveLineTextColor(ed.ActiveLine.Background, ed.palette());
  if (ini.ValueExists("ActiveLineVisible", "Value"))
    ed.ActiveLine.Visible = ini.ReadString("ActiveLineVisible", "Value", "1") != "0";
  colour("GutterFromColor", ed.Gutter.GradientStartColor);
  colour("GutterToColor", ed.Gutter.GradientEndColor);
  colour("GutterFontColor", ed.Gutter.FontColor);
  ed.CodeFolding.FolderBarColor = ed.Gutter.GradientEndColor;
  ed.CodeFolding.FolderBarLinesColor = ed.Gutter.FontColor;
  ed.GutterChanged();
  ed.ViewOptionsChanged();
  ed.viewport()->update();
}

void TfrmMain::ActivateEditor(const QString& fileName, bool applySettings) {
  TfrmEditor* page = FindEditorByFileName(fileName);
  if (!page || EditorContainer->indexOf(page) < 0) return;
  AttachAutoCorrect(page);
  if (applySettings) ApplyEditorSettings(page);
  if (EditorContainer->currentWidget() != page) EditorContainer->setCurrentWidget(page);
}

void TfrmMain::SetHighlighterByExtension(TfrmEditor* page) {
  // The page chose its highlighter by the extension of the name it took;
  // its settings are applied again.
  ApplyEditorSettings(page);
}

void TfrmMain::actFileNewExecute() {
  TIdeProject* project = GetActiveProject();
  QString folder = FCurrentFolder;
  std::string ext = ".qbas";
  // With a project the new file goes to the folder of the project tree's
  // selected node (the project's folder when none is selected), takes the
  // extension of that node's kind and joins the project.
  if (project) {
    folder = QPath(FProjectManager->SelectedFolder());
    if (folder.isEmpty()) folder = QPath(project->ProjectFolder);
    ext = FProjectManager->NewFileExtension();
  }
  if (!folder.endsWith('/')) folder += "/";
  // A name that an unsaved page already carries is not given twice.
  auto taken = [this, project](const std::string& f) {
    return AnythingNamed(QPath(f)) || IndexOfEditor(QPath(f)) >= 0 ||
           (project && project->OpenedFiles.IndexOf(f) >= 0);
  };
  std::string name = MakeNewFileName(Path8(folder), FNewFileNumber, ext, taken);
  if (project) {
    FCurrentFolder = folder;
    FProjectManager->AddFileToProject(project, name, 0, true);
  } else {
    ++FNewFileNumber;
  }
  FNewFileName = QPath(name);
  CreateEditorPage(FNewFileName, true, 0);
}

void TfrmMain::actFileOpenExecute() {
  TFileDialogResult r = FFileDialogs->OpenFiles(kOpenFilter, 1, FCurrentFolder);
  if (!r.Accepted) return;
  for (const QString& name : std::as_const(r.FileNames))
    if (OpenFile(name) != 0) break;
  if (!r.FileNames.isEmpty()) FCurrentFolder = QFileInfo(r.FileNames.first()).absolutePath();
}

void TfrmMain::OpenFileFromEditor(const QString& fileName) {
  if (QFileInfo(fileName).suffix().compare("qbpav", Qt::CaseInsensitive) == 0)
    OpenProject(fileName);
  else if (platform::FileNameExists(fileName))
    OpenFile(fileName);
}

// ---- files changed outside the IDE -----------------------------------------------

void TfrmMain::CheckExternalChanges() {
  // Not while a build or a debugger command runs its loop, pages close or
  // another question is open: the next tick looks again.
  if (FBuilding || FClosing || FOpeningGroup || QApplication::activeModalWidget()) return;
  if (TIdeProject* project = GetActiveProject(); project && !project->NewProject && FProjectManager) {
    project->ExternalChangeMode = OptionIndex(frmOptions, "RadioGroupProject", project->ExternalChangeMode);
    if (project->ExternalChangeMode == 0 && project->FileStamp != 0 && !AnythingNamed(QPath(project->FileName))) {
      // A project file that is gone is said once; the project counts as
      // modified, so it is written again when saved or closed.
      FProjectManager->Group().AcceptProjectFileChange(*project);
      project->FileStamp = 0;
      project->SetModified(true);
      const QString name = QPath(project->FileName);
      FDialogs->ShowInfo("File \"" + QFileInfo(name).fileName() + "\" has been deleted",
                         "File \"" + name + "\" has been deleted or renamed outside the IDE.",
                         "The project stays open. Save it to write the file again.");
    } else {
      FProjectManager->CheckProjectFileChanged();
    }
  }
  TfrmEditor* page = GetActiveEditor();
  if (page && !page->Parsing && FindEditorByFileName(QPath(page->FileName)) == page) page->CheckExternalChange();
}

bool TfrmMain::ConfirmOverwrite(TfrmEditor* page) {
  // The user chose to ignore changes made outside the IDE.
  if (page->IsPicture || page->ExternalChangeMode == 2 || !page->FileChangedOnDisk()) return true;
  const QString name = QPath(page->FileName);
  const int answer = FDialogs->ConfirmYesNo(
      "File \"" + QPath(page->ShortName) + "\" has changed",
      "File \"" + name + "\" has changed externally since it was loaded or saved.\r\nDo you want to save over it?",
      "Choose \"Yes\" to write the page's text over the file. The changes made outside the IDE will be lost.\r\n"
      "Choose \"No\" to keep the file as it is; the page is not saved.");
  return answer == idYes;
}

// ---- saving ---------------------------------------------------------------------------

bool TfrmMain::SavePageTo(TfrmEditor* page, const QString& fileName) {
  // A version on disk that the page never showed is not written over
  // without a question.
  if (Path8(fileName) == page->FileName && !ConfirmOverwrite(page)) return false;
  if (page->SaveToFile(Path8(fileName))) {
    FDialogs->ShowError("Cannot save file", QPath(page->LastError), {});
    return false;
  }
  UpdatePageActions();
  return true;
}

void TfrmMain::actFileSaveExecute() {
  TfrmEditor* page = GetActiveEditor();
  if (!page) return;
  QString name = QPath(page->FileName);
  if (!platform::IsFolderName(QFileInfo(name).absolutePath()) || page->NewFileFlag)
    actFileSaveAsExecute();
  else
    SavePageTo(page, name);
}

void TfrmMain::actFileSaveAsExecute() {
  if (TfrmEditor* page = GetActiveEditor()) {
    bool leaves = false;
    SaveEditorAs(page, leaves);
    if (leaves)
      ClosePageNow(page);
    else
      ApplyEditorSettings(page);
  }
}

int TfrmMain::SaveEditor(TfrmEditor* page) {
  QString name = QPath(page->FileName);
  int result;
  if (platform::IsFolderName(QFileInfo(name).absolutePath()))
    result = SavePageTo(page, name) ? 0 : 1;
  else
    result = SaveEditorAs(page);
  if (FNewFileNumber > 0) --FNewFileNumber;
  return result;
}

int TfrmMain::SaveEditorAs(TfrmEditor* page) {
  bool leaves = false;
  const int result = SaveEditorAs(page, leaves);
  if (leaves) ClosePageNow(page);
  return result;
}

int TfrmMain::SaveEditorAs(TfrmEditor* page, bool& pageLeaves) {
  pageLeaves = false;
  QString oldName = QPath(page->FileName);
  bool wasNew = page->NewFileFlag != 0;
  std::string oldBase = BaseWithoutExtension(page->FileName);
  QString ext = QFileInfo(oldName).suffix();
  int filterIndex = FilterIndexOfExtension(kSaveAsFilter, Path8(ext.isEmpty() ? QString() : "." + ext));
  if (page->CreationName.empty()) page->CreationName = page->FileName;
  // The dialog starts in the page's own folder (a page of another project
  // than the active one stays in its project's folder).
  const QString pageFolder = QFileInfo(oldName).absolutePath();
  const QString startFolder = platform::IsFolderName(pageFolder) ? pageFolder : FCurrentFolder;
  TFileDialogResult r = FFileDialogs->SaveFile(QFileInfo(oldName).fileName(), kSaveAsFilter, filterIndex, startFolder);
  if (!r.Accepted || r.FileNames.isEmpty()) return 1;
  QString chosen = QDir(startFolder).absoluteFilePath(r.FileNames.first());
  TSaveAsName target = SaveAsFileName(Path8(chosen), r.FilterIndex);
  if (target.Base.empty()) {
    FDialogs->ShowError("Cannot save file", QString("\"%1\" is not a valid file name.").arg(chosen), {});
    return 1;
  }
  // A page its project lists takes no name the project file could not hold.
  if (!ListableInProject(target.FileName) && ProjectOfFile(page->CreationName)) {
    FDialogs->ShowError("Cannot save file", TextForWindow(UnlistableNameMessage(target.FileName)), {});
    return 1;
  }
  QString newName = QPath(target.FileName);
  // The page is written first: a failed write renames nothing and keeps
  // the page modified.
  if (!SavePageTo(page, newName)) return 1;
  int index = -1;
  for (int i = 0; i < FOpenEditors.size(); ++i)
    if (FOpenEditors[i].Page == page) index = i;
  std::string creation = page->CreationName;
  if (index >= 0) RenameEditorFile(FOpenEditors[index].Name, newName);
  page->SetFileName(target.FileName);
  // The creation name stays until a project entry follows it.
  page->CreationName = creation;
  page->NewFileFlag = 0;
  MRUFiles.Add(target.FileName);
  // A new page's project entry follows its name (or the page has to go
  // because the project holds that name already); so does the entry of a
  // page the project lists, which the project builds from now on.
  int result = 0;
  if (wasNew)
    result = RegisterSavedNewFile(page, pageLeaves);
  else
    MoveProjectEntry(creation, target.FileName);
  if (!pageLeaves) RenameModuleHeader(page, target.Base, wasNew, oldBase);
  // The spell checker follows the page under its new name.
  if (!pageLeaves && page == GetActiveEditor()) UpdateSpellChecker(page);
  FCurrentFolder = QFileInfo(newName).absolutePath();
  UpdatePageActions();
  return result;
}

void TfrmMain::MoveProjectEntry(const std::string& oldName, const std::string& newName) {
  // The entry of the project the page belongs to, active or not.
  TIdeProject* project = ProjectOfFile(oldName);
  if (!project || platform::AnsiSameText(oldName, newName)) return;
  TquorFileList* from = nullptr;
  for (TquorFileList* list : {&project->Files, &project->Headers, &project->Defines, &project->Binaries,
                              &project->Images, &project->EepromFiles, &project->ActiveCommentFiles,
                              &project->OtherFiles})
    if (!from && list->IndexOf(oldName) >= 0) from = list;
  const bool opened = project->OpenedFiles.IndexOf(oldName) >= 0;
  if (!from && !opened) return;
  if (from) {
    // The entry goes to the list of its new extension; a name listed there
    // already keeps its entry and the old one leaves.
    TquorFileList* to = project->ListOfKind(FileKindOf(newName));
    if (!to) to = from;
    if (to->IndexOf(newName) >= 0)
      from->Delete(from->IndexOf(oldName));
    else if (to == from)
      project->RenameInList(*from, oldName, newName);
    else
      MoveFileEntry(oldName, newName, *to, *from);
    // The compiler finds the file in another folder through the search paths.
    std::string resolved = newName;
    if (!project->FindInSearchPaths(resolved, false) || resolved.empty())
      AddSearchFolder(*project, platform::ExtractFilePath(newName));
    // The project's modules are known by their new name.
    project->UpdateModuleList("");
  }
  // The page opens with the project under its new name.
  if (opened && project->RenameInList(project->OpenedFiles, oldName, newName))
    project->OpenedFiles.Delete(project->OpenedFiles.IndexOf(oldName));
  if (platform::AnsiSameText(project->ActiveFile, oldName)) project->ActiveFile = newName;
  if (TfrmEditor* page = FindEditorByFileName(QPath(newName))) page->CreationName = newName;
  project->SetModified(true);
  FProjectManager->StoreExpandedNodes(project);
  FProjectManager->RefreshProjectNode(project, newName);
}

void TfrmMain::RenameModuleHeader(TfrmEditor* page, const std::string& newBase, bool wasNew,
                                  const std::string& oldBase) {
  if (page->IsPicture) return;
  editor::TSynEditStringList& lines = page->SrcEditor->Lines();
  std::vector<std::string> text;
  for (int i = 0; i < lines.Count(); ++i) text.push_back(lines.Get(i));
  int line = ModuleHeaderLine(text, wasNew, oldBase);
  if (line < 0) return;
  lines.Put(line, "module " + newBase);
  SavePageTo(page, QPath(page->FileName));
  page->Parsed = false;
  page->Timer1Timer();
}

int TfrmMain::SaveAllEditors() {
  for (int i = 0; i < FOpenEditors.size(); ++i) {
    TfrmEditor* page = FOpenEditors[i].Page;
    if (!page->IsModified()) continue;
    if (!page->NewFileFlag) {
      if (SaveEditor(page) != 0) return 1;
    } else {
      int r = SaveEditorAs(page);
      if (r == 1) return 1;
      if (r == -1) --i;
    }
  }
  return 0;
}

int TfrmMain::AskSaveEditor(TfrmEditor* page, bool ask) {
  if (!page->IsModified()) return 1;
  QString name = QPath(page->FileName);
  if (!ask) {
    if (!FSaveToAll.YesToAll) return 1;
    // A page whose save fails is not closed.
    if (!SavePageTo(page, name)) return 2;
    if (page->NewFileFlag) {
      // Saved under its own name, so its entry only loses the new mark.
      bool leaves = false;
      RegisterSavedNewFile(page, leaves);
    }
    page->NewFileFlag = 0;
    return 1;
  }
  ShowEditorContainer();
  // The page asked about is the one shown behind the question.
  if (EditorContainer->indexOf(page) >= 0) EditorContainer->setCurrentWidget(page);
  TTaskQuestion question;
  question.Title = question.Instruction = "Save File";
  question.Content = QString("Do you want to save changes to file \"%1\"?").arg(QPath(page->ShortName));
  question.Buttons = tdbYes | tdbNo | tdbCancel;
  question.Icon = TTaskIcon::Question;
  question.CustomButtons = {{idYesToAll, "Yes to All"}, {idNoToAll, "No to All"}};
  // Enter saves this file only.
  question.DefaultButton = idYes;
  int answer = FChoice->Ask(question).Button;
  if (answer == idCancel) return 2;
  FSaveToAll.Take(answer);
  if (answer == idYes || answer == idYesToAll) {
    // A save that fails or a Save As that is cancelled keeps the page and
    // its text: the close is cancelled.
    if (AnythingNamed(name) && !page->NewFileFlag) return SavePageTo(page, name) ? 0 : 2;
    // A page that has to leave after its Save As is closed by the close
    // path that asked.
    bool leaves = false;
    return SaveEditorAs(page, leaves) == 1 ? 2 : 0;
  }
  return 1;
}

// ---- closing --------------------------------------------------------------------------

int TfrmMain::CloseEditor(TfrmEditor* page, bool destroyWindow) {
  if (!page || page->Parsing) return -1;
  int r = AskSaveEditor(page, FSaveToAll.AskNext());
  if (r == 2) return 2;
  TIdeProject* project = GetActiveProject();
  // A new file that was never saved leaves the project.
  if (r == 1 && project && !AnythingNamed(QPath(page->FileName))) {
    const std::string name = page->CreationName.empty() ? page->FileName : page->CreationName;
    FProjectManager->RemoveFileFromProject(project, name, true);
  }
  page->setProperty("closing", true);
  DetachExplorer(page);
  // The file leaves the active project's opened files.
  ForgetOpenedFile(page);
  int index = -1;
  for (int i = 0; i < FOpenEditors.size(); ++i)
    if (FOpenEditors[i].Page == page) index = i;
  if (FFilesWindow && index >= 0) FFilesWindow->RemoveFile(FOpenEditors[index].Name);
  UnregisterPage(index);
  if (destroyWindow) {
    EditorContainer->UndockPage(page);
    page->deleteLater();
  }
  UpdatePageActions();
  return 0;
}

void TfrmMain::CloseActiveEditor() {
  if (TfrmEditor* page = GetActiveEditor()) CloseEditor(page, true);
  // A "to all" answer ends with the operation that gave it.
  FSaveToAll.Reset();
}

bool TfrmMain::CanCloseEditorPage(QWidget* dockWindow, bool destroyWindow) {
  for (const TOpenEditor& e : std::as_const(FOpenEditors))
    if (e.Page == dockWindow) {
      bool closed = CloseEditor(e.Page, destroyWindow) == 0;
      FSaveToAll.Reset();
      return closed;
    }
  // The start page and other pages that are no editor pages may go.
  return dockWindow && !dockWindow->property("editorPage").toBool();
}

void TfrmMain::CloseEditorOfFile(const QString& fileName) {
  for (int i = 0; i < FOpenEditors.size(); ++i) {
    TfrmEditor* page = FOpenEditors[i].Page;
    QString name = QPath(page->CreationName.empty() ? page->FileName : page->CreationName);
    if (!SameName(name, fileName)) continue;
    ClosePageNow(page);
    return;
  }
}

void TfrmMain::ClosePageNow(TfrmEditor* page) {
  int index = -1;
  for (int i = 0; i < FOpenEditors.size(); ++i)
    if (FOpenEditors[i].Page == page) index = i;
  if (index < 0) return;
  page->setProperty("closing", true);
  DetachExplorer(page);
  if (FFilesWindow) FFilesWindow->RemoveFile(FOpenEditors[index].Name);
  ForgetOpenedFile(page);
  UnregisterPage(index);
  EditorContainer->UndockPage(page);
  page->deleteLater();
  UpdatePageActions();
}

void TfrmMain::ForgetOpenedFile(TfrmEditor* page) {
  TIdeProject* project = GetActiveProject();
  if (!project || project->OpenedFiles.IndexOf(page->FileName) < 0) return;
  // A page saved over a file another page shows leaves that file listed.
  for (const TOpenEditor& e : std::as_const(FOpenEditors))
    if (e.Page != page && SameName(QPath(e.Page->FileName), QPath(page->FileName))) return;
  project->RemoveOpenedFile(page->FileName);
}

void TfrmMain::CloseAllEditors() {
  FClosing = true;
  int r = 0;
  while (!FOpenEditors.isEmpty() && r == 0) r = CloseEditor(FOpenEditors.first().Page, true);
  FClosing = false;
  FSaveToAll.Reset();
  ShowEditorContainer();
}

void TfrmMain::CloseAllOtherEditors() {
  FClosing = true;
  TfrmEditor* keep = GetActiveEditor();
  if (!keep && !FOpenEditors.isEmpty()) keep = FOpenEditors.first().Page;
  if (keep) {
    QString keepName = QPath(keep->FileName);
    int i = 0;
    while (i < FOpenEditors.size()) {
      TfrmEditor* page = FOpenEditors[i].Page;
      if (SameName(QPath(page->FileName), keepName)) {
        ++i;
        continue;
      }
      if (CloseEditor(page, true) != 0) break;
    }
  }
  FClosing = false;
  FSaveToAll.Reset();
  ShowEditorContainer();
}

void TfrmMain::NextEditor(bool forward) {
  TfrmEditor* page = GetActiveEditor();
  if (!page || FOpenEditors.size() < 2) return;
  int position = -1;
  for (int i = 0; i < FOpenEditors.size() && position < 0; ++i)
    if (SameName(FOpenEditors[i].Name, QPath(page->FileName)) || FOpenEditors[i].Page == page) position = i;
  int next = NeighbourPageIndex(position, int(FOpenEditors.size()), forward);
  if (next >= 0) EditorContainer->setCurrentWidget(FOpenEditors[next].Page);
}

void TfrmMain::subFilesClicked(QAction* item) {
  QList<QAction*> items = Files1->actions();
  for (QAction* a : items) a->setChecked(false);
  // The item's place in the submenu is the page's place in the registry,
  // also after pages before it were closed.
  int position = int(items.indexOf(item));
  if (position >= 0 && position < FWindowMenuFiles.size()) ActivateEditor(FWindowMenuFiles[position], true);
  item->setChecked(true);
}

void TfrmMain::ShowEditorContainer() {
  // (While the screen designer has the central place, its panel stays in
  // front: the container shows again with the code view.)
  if (!EditorContainer->isVisible() && isVisible() && !FCodeViewHidden) EditorContainer->show();
  // The page the project had in front comes to the front again.
  if (TIdeProject* project = GetActiveProject(); project && !project->ActiveFile.empty()) {
    const QString name = QPath(project->ActiveFile);
    if (FindEditorByFileName(name)) ActivateEditor(name, true);
  }
  EditorPageChanged();
}

// ---- drops -----------------------------------------------------------------------------

void TfrmMain::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls())
    for (const QUrl& url : event->mimeData()->urls())
      if (url.isLocalFile()) {
        event->acceptProposedAction();
        return;
      }
  QMainWindow::dragEnterEvent(event);
}

void TfrmMain::dropEvent(QDropEvent* event) {
  QStringList names;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile() && !names.contains(DroppedFileName(url))) names.append(DroppedFileName(url));
  if (names.isEmpty()) {
    QMainWindow::dropEvent(event);
    return;
  }
  event->acceptProposedAction();
  DropFiles(names);
}

void TfrmMain::DropFiles(const QStringList& names) {
  // A drop whose first name has no extension (a folder) opens nothing.
  if (names.isEmpty() || QFileInfo(names.first()).suffix().isEmpty()) return;
  FDroppingFiles = true;
  QStringList seen;
  for (const QString& name : names) {
    if (seen.contains(name) || platform::IsFolderName(name)) continue;
    seen.append(name);
    OpenFile(name);
  }
  FDroppingFiles = false;
}

// ---- active page services -------------------------------------------------------------

QWidget* TfrmMain::CurrentExplorer() const { return FExplorerStack ? FExplorerStack->currentWidget() : nullptr; }

void TfrmMain::EditorPageChanged() {
  QWidget* current = EditorContainer ? EditorContainer->ActivePage() : nullptr;
  if (!current) return;
  if (!current->property("editorPage").toBool()) {
    EditorContainer->PopupMenu = nullptr;
    return;
  }
  EditorContainer->PopupMenu = pmDockingManager;
  TfrmEditor* page = GetActiveEditor();
  if (page) {
    if (page->SrcEditor && page->SrcEditor->isVisible() && !page->SrcEditor->hasFocus()) {
      page->SrcEditor->setFocus();
      page->SrcEditor->viewport()->update();
    }
    if (OnAttachCompletion) OnAttachCompletion(page);
    QList<QAction*> items = Files1->actions();
    for (QAction* a : items) a->setChecked(false);
    if (items.size() == FWindowMenuFiles.size()) {
      QString name = QPath(page->FileName);
      for (QAction* a : items)
        if (a->text() == name) {
          a->setChecked(true);
          break;
        }
    }
  }
  UpdatePageActions();
  if (!page || FClosing) return;
  AttachAutoCorrect(page);
  // The project remembers its page in front (ACTIVE_TAB); a page of
  // another project of the group is never its own.
  if (TIdeProject* project = GetActiveProject()) {
    const TIdeProject* owner = ProjectOfFile(page->FileName);
    if (!owner || owner == project) project->ActiveFile = page->FileName;
  }
  page->Timer1Timer();
  RefreshCodeExplorer(page->tvCodeExplorer);
  if (!FMarkedCodeFiles.contains(QPath(page->ShortName), Qt::CaseInsensitive)) {
    MarkCodeLines();
    if (page->SrcEditor) page->SrcEditor->viewport()->update();
  }
}

void TfrmMain::RefreshCodeExplorer(QTreeView* explorerTree) {
  if (!FExplorerStack) return;
  TfrmEditor* owner = nullptr;
  for (const TOpenEditor& e : std::as_const(FOpenEditors))
    if (e.Page->tvCodeExplorer == explorerTree) owner = e.Page;
  bool text = !owner || !owner->IsPicture;
  if (explorerTree && text && !FOpenEditors.isEmpty() && GetActiveEditor()) {
    if (FExplorerStack->indexOf(explorerTree) < 0) FExplorerStack->addWidget(explorerTree);
    FExplorerStack->setCurrentWidget(explorerTree);
    if (owner) UpdateCaseCorrection(owner);
    FExplorerFilling = true;
    try {
      if (OnRefillRoutineList) OnRefillRoutineList(explorerTree);
    } catch (...) {
    }
    FExplorerFilling = false;
  } else {
    VirtualStringTree1->clear();
    FExplorerStack->setCurrentWidget(VirtualStringTree1);
  }
}

void TfrmMain::UpdateCaseCorrection(TfrmEditor* page) {
  if (FClosing || !page) return;
  QStringList pairs;
  if (Options.CorrectCase) {
    FExplorerFilling = true;
    QAbstractItemModel* model = page->tvCodeExplorer->model();
    for (int top = 0; model && top < model->rowCount(); ++top) {
      QModelIndex group = model->index(top, 0);
      for (int row = 0; row < model->rowCount(group); ++row)
        if (const TSymbol* symbol = SymbolOf(model->index(row, 0, group))) {
          QString name = platform::AnsiToQString(symbol->Name);
          pairs.append(name.toLower() + "\t" + name);
        }
    }
    FExplorerFilling = false;
  }
  FillAutoCorrect(pairs);
}

void TfrmMain::FillAutoCorrect(const QStringList& pairs) {
  QList<QPair<QString, QString>> list;
  for (const QString& text : pairs) {
    int tab = text.indexOf('\t');
    if (tab >= 0) list.append({text.left(tab), text.mid(tab + 1)});
  }
  // The engine: the case pairs, then the Options dialog's own list.
  editor::TAutoCorrect& engine = AutoCorrect();
  engine.Enabled = Options.EnableAutoCorrect;
  engine.Clear();
  for (const auto& [typed, replacement] : std::as_const(list))
    engine.Add(platform::QStringToAnsi(typed), platform::QStringToAnsi(replacement));
  if (frmOptions && frmOptions->CorrectPage())
    for (const TCorrection& row : frmOptions->CorrectPage()->Rows())
      engine.Add(platform::QStringToAnsi(row.Original), platform::QStringToAnsi(row.Correction));
  if (OnFillAutoCorrect) OnFillAutoCorrect(list);
}

namespace {

// Keeps the engine with the main window and lets it forget an editor that
// went before it.
class TAutoCorrectHolder : public QObject {
 public:
  using QObject::QObject;
  ~TAutoCorrectHolder() override {
    if (!EditorObject) Engine.Release();
  }
  editor::TAutoCorrect Engine;
  QPointer<QObject> EditorObject;
};

}  // namespace

editor::TAutoCorrect& TfrmMain::AutoCorrect() {
  if (!FAutoCorrectHolder) {
    auto* holder = new TAutoCorrectHolder(this);
    holder->Engine.OnCorrected = [this](const std::string& typed, const std::string& replacement, int column,
                                        int line) { AutoCorrectNotify(typed, replacement, column, line); };
    FAutoCorrectHolder = holder;
  }
  return static_cast<TAutoCorrectHolder*>(FAutoCorrectHolder)->Engine;
}

void TfrmMain::AttachAutoCorrect(TfrmEditor* page) {
  editor::TAutoCorrect& engine = AutoCorrect();
  auto* holder = static_cast<TAutoCorrectHolder*>(FAutoCorrectHolder);
  if (!holder->EditorObject) engine.Release();
  editor::TSynEdit* ed = page && !page->IsPicture ? page->SrcEditor : nullptr;
  engine.Attach(ed);
  holder->EditorObject = ed;
}

void TfrmMain::AutoCorrectNotify(const std::string& typed, const std::string& replacement, int column, int line) {
  TfrmEditor* page = GetActiveEditor();
  const bool notify = frmOptions && frmOptions->CorrectPage() && frmOptions->CorrectPage()->NotificationBox()->isChecked();
  if (!notify || !page || !page->SrcEditor || typed == replacement) return;
  const QString text = "Autocorrect from <b><FONT color=\"clred\">" + platform::AnsiToQString(typed) +
                       "</FONT></b> to <b><FONT color=\"clblue\">" + platform::AnsiToQString(replacement) +
                       "</FONT></b>";
  if (!FSmartMessage) {
    FSmartMessage = new QLabel(this, Qt::ToolTip);
    FSmartMessage->setObjectName("AdvSmartMessageBox1");
    FSmartMessage->setTextFormat(Qt::RichText);
    FSmartMessage->setMargin(6);
  }
  FSmartMessage->setProperty("messageText", text);
  // The colour names of the text are the editor's; the label draws them
  // with their CSS names.
  QString shown = text;
  shown.replace("\"clred\"", "\"red\"").replace("\"clblue\"", "\"blue\"");
  FSmartMessage->setText(shown);
  FSmartMessage->adjustSize();
  editor::TSynEdit& ed = *page->SrcEditor;
  QPoint at = ed.RowColumnToPixels(ed.BufferToDisplayPos({column, line}));
  at.setY(at.y() + ed.LineHeight());
  FSmartMessage->move(ed.viewport()->mapToGlobal(at));
  FSmartMessage->show();
  QTimer::singleShot(3000, FSmartMessage, &QWidget::hide);
}

QString TfrmMain::SmartMessageText() const {
  return FSmartMessage ? FSmartMessage->property("messageText").toString() : QString();
}

void TfrmMain::MarkCodeLines() {
  TfrmEditor* page = GetActiveEditor();
  if (!page || !FDebugging) return;
  if (OnMarkCodeLines) OnMarkCodeLines(page);
  FMarkedCodeFiles.append(QPath(page->ShortName));
}

QStringList TfrmMain::GetDeclaredTypeNames() const {
  QStringList names;
  TfrmEditor* page = GetActiveEditor();
  QAbstractItemModel* model = page ? page->tvCodeExplorer->model() : nullptr;
  for (int top = 0; model && top < model->rowCount(); ++top) {
    QModelIndex group = model->index(top, 0);
    if (group.data().toString().compare("Types", Qt::CaseInsensitive) != 0) continue;
    for (int row = 0; row < model->rowCount(group); ++row)
      if (const TSymbol* symbol = SymbolOf(model->index(row, 0, group)))
        names.append(platform::AnsiToQString(symbol->Name));
    break;
  }
  return names;
}

// ---- what the pages ask --------------------------------------------------------------

void TfrmMain::Launch(TLaunchKind kind, const std::string& target) {
  QString text = kind == TLaunchKind::WebAddress ? platform::AnsiToQString(target) : QPath(target);
  TLauncher(*FDialogs, *FOpener).Launch(kind, text);
}

void TfrmMain::PushNavigationPoint(const std::string& fileName, int column, int line) {
  FNavigationBack.push_back({fileName, column, line});
}


// ---- recent files and projects -----------------------------------------------------------

void TfrmMain::MRUFilesChange() {
  if (!pmRecentFiles || !RecentFilesMenu) return;
  pmRecentFiles->clear();
  RecentFilesMenu->clear();
  const std::vector<std::string>& items = MRUFiles.Items();
  for (size_t i = 0; i < items.size(); ++i) {
    QString caption = QPath(RecentItemCaption(int(i), items[i]));
    for (QMenu* menu : {pmRecentFiles, RecentFilesMenu}) {
      QAction* a = menu->addAction(caption);
      connect(a, &QAction::triggered, this, [this, a] { OpenRecentFileItem(a); });
    }
  }
}

void TfrmMain::MRUProjectsChange() {
  if (!pmRecentProjects || !RecentProjectsMenu) return;
  pmRecentProjects->clear();
  RecentProjectsMenu->clear();
  FRecentProjects.clear();
  const std::vector<std::string>& items = MRUProjects.Items();
  for (size_t i = 0; i < items.size(); ++i) {
    QString name = QPath(items[i]);
    // A project that is gone gets no item, and no number: the items shown
    // are numbered without a gap.
    if (!platform::FileExists(items[i])) continue;
    QString caption = QPath(RecentItemCaption(int(FRecentProjects.size()), items[i]));
    for (QMenu* menu : {pmRecentProjects, RecentProjectsMenu}) {
      QAction* a = menu->addAction(caption);
      connect(a, &QAction::triggered, this, [this, a] { OpenRecentProjectItem(a); });
    }
    FRecentProjects.push_back({QFileInfo(name).fileName(), name, GetFileDosTime(items[i])});
  }
  // Two projects of one name show their folders.
  std::vector<std::string> names;
  for (const TRecentProject& p : FRecentProjects) names.push_back(Path8(p.FileName));
  const std::vector<std::string> captions = DistinctFileCaptions(names);
  for (size_t i = 0; i < FRecentProjects.size(); ++i) FRecentProjects[i].DisplayName = QPath(captions[i]);
}

void TfrmMain::OpenRecentFileItem(QAction* item) {
  std::string name8 = RecentItemFileName(Path8(item->text()));
  if (name8.empty()) return;
  QString name = QPath(name8);
  // A file that is gone is never opened.
  if (!AnythingNamed(name)) return;
  QString ext = QFileInfo(name).suffix();
  if (ext.compare("qbavgroup", Qt::CaseInsensitive) == 0)
    LoadProjectGroup(name);
  else if (ext.compare("qbpav", Qt::CaseInsensitive) == 0)
    OpenProject(name);
  else
    OpenFile(name);
}

void TfrmMain::OpenRecentProjectItem(QAction* item) {
  std::string name8 = RecentItemFileName(Path8(item->text()));
  QString name = QPath(name8);
  if (name8.empty() || !AnythingNamed(name)) return;
  QString ext = QFileInfo(name).suffix();
  if (ext.compare("qbpav", Qt::CaseInsensitive) == 0)
    OpenProject(name);
  else if (ext.compare("qbavgroup", Qt::CaseInsensitive) == 0)
    LoadProjectGroup(name);
}

}  // namespace qb::ide
