/*
 * Shows the files whose outside changes could not be merged into newly generated code, and lets
 * the user merge them by hand. The controller reacts to messages around code generation: it
 * prepares the history before, runs the merge after, and hands the remaining entries to the pane.
 * The pane lists them on its first tab and opens one merge editor tab per entry on demand. List
 * row, entry and page slot share one index. The entries belong to the history object, and pane and
 * editors only point to them, so the pane must be cleared before they are dropped.
 */
#include "designer/workspace/compare_list.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <filesystem>

#include "designer/core/settings_model.h"
#include "designer/workspace/merge_editor.h"
#include "ide/common/dialogs.h"
#include "ide/editor/view/syn_edit_view.h"
#include "platform/paths.h"

namespace qb::designer {

namespace fs = std::filesystem;

namespace {

// Reads the bytes in the system's local encoding and stops at the first zero byte.
QString Q(const std::string& text) { return QString::fromLocal8Bit(text.c_str()); }

// The action is a child of `owner` and is deleted with it. Without a hint, the caption doubles as
// tooltip.
QAction* MakeAction(QWidget* owner, const char* name, const char* caption, const char* hint = nullptr) {
  auto* action = new QAction(caption, owner);
  action->setObjectName(name);
  action->setToolTip(hint ? hint : caption);
  return action;
}

}  // namespace

// ---- the pane -----------------------------------------------------------------------------

TfrmCompareList::TfrmCompareList(QWidget* parent) : QWidget(parent) {
  setObjectName("frmCompareList");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  ToolBar = new QToolBar(this);
  ToolBar->setObjectName("ToolBar");
  actCopyAllToRight = MakeAction(this, "actCopyAllToRight", "Copy All To Right");
  actPrevDiff = MakeAction(this, "actPrevDiff", "Previous Difference");
  actCopyToRight = MakeAction(this, "actCopyToRight", "Copy To Right");
  actCopyToLeft = MakeAction(this, "actCopyToLeft", "Copy To Left");
  actCopyAllToLeft = MakeAction(this, "actCopyAllToLeft", "Copy All To Left");
  actNextDiffernce = MakeAction(this, "actNextDiffernce", "Next Difference");
  actSave = MakeAction(this, "actSave", "Save Merged", "Save user merged code");
  actRefresh = MakeAction(this, "actRefresh", "Refresh", "Refresh Differences");
  actSaveAll = MakeAction(this, "actSaveAll", "Save All");
  actCopySingleLineToLeft = MakeAction(this, "actCopySingleLineToLeft", "Copy Single Line To Left");
  actCopySingleLineToRight = MakeAction(this, "actCopySingleLineToRight", "Copy Single Line To Right");
  // This order is the one on the toolbar. Each connection captures its own action, and DoAction
  // tells them apart by pointer.
  for (QAction* a : {actCopyAllToLeft, actCopyToLeft, actCopySingleLineToLeft, actPrevDiff, actNextDiffernce,
                     actCopySingleLineToRight, actCopyToRight, actCopyAllToRight, actRefresh, actSave, actSaveAll}) {
    ToolBar->addAction(a);
    connect(a, &QAction::triggered, this, [this, a] { DoAction(a); });
  }
  ToolBar->setContextMenuPolicy(Qt::ActionsContextMenu);
  layout->addWidget(ToolBar);

  AdvOfficePager1 = new QTabWidget(this);
  AdvOfficePager1->setObjectName("AdvOfficePager1");
  AdvOfficePager1->setTabsClosable(true);
  auto* listPage = new QWidget(AdvOfficePager1);
  auto* listLayout = new QVBoxLayout(listPage);
  VirtualStringTreePM = new QTreeWidget(listPage);
  VirtualStringTreePM->setObjectName("VirtualStringTreePM");
  VirtualStringTreePM->setColumnCount(2);
  VirtualStringTreePM->setHeaderHidden(true);
  VirtualStringTreePM->setRootIsDecorated(false);
  VirtualStringTreePM->setContextMenuPolicy(Qt::ActionsContextMenu);
  // The list's context menu uses the same action objects as the toolbar, so UpdateActions enables
  // or disables both at once.
  VirtualStringTreePM->addActions(ToolBar->actions());
  listLayout->addWidget(VirtualStringTreePM);
  auto* folders = new QHBoxLayout;
  UserFolderEdit = new QLineEdit(listPage);
  UserFolderEdit->setObjectName("UserFolderEdit");
  UserFolderEdit->setReadOnly(true);
  MergedFolderEdit = new QLineEdit(listPage);
  MergedFolderEdit->setObjectName("MergedFolderEdit");
  MergedFolderEdit->setReadOnly(true);
  folders->addWidget(UserFolderEdit);
  folders->addWidget(MergedFolderEdit);
  listLayout->addLayout(folders);
  AdvOfficePager1->addTab(listPage, "File Compare List");
  // The list page has no close button.
  AdvOfficePager1->tabBar()->setTabButton(0, QTabBar::RightSide, nullptr);
  // The style decides on which side a close button sits, so both sides are emptied.
  AdvOfficePager1->tabBar()->setTabButton(0, QTabBar::LeftSide, nullptr);
  layout->addWidget(AdvOfficePager1);

  // Where a double click also activates an item, both signals arrive for one gesture. The second
  // finds the page already open and merely selects it again.
  connect(VirtualStringTreePM, &QTreeWidget::itemDoubleClicked, this, [this] { EntryActivated(); });
  connect(VirtualStringTreePM, &QTreeWidget::itemActivated, this, [this] { EntryActivated(); });
  // Connected after the list page is added, because adding the first tab already emits
  // currentChanged.
  connect(AdvOfficePager1, &QTabWidget::currentChanged, this, [this](int index) { PageChanged(index); });
  connect(AdvOfficePager1, &QTabWidget::tabCloseRequested, this, [this](int index) { ClosePage(index); });
  UpdateActions();
}

TfrmCompareList::~TfrmCompareList() = default;

// A null list counts as empty, so loops and range checks need no test of their own.
int TfrmCompareList::EntryCount() const { return FEntries ? static_cast<int>(FEntries->size()) : 0; }

// Only the pointer is kept. The caller must keep the vector alive and unchanged until the next
// SetEntries or ClearCompareList.
void TfrmCompareList::SetEntries(const std::vector<std::unique_ptr<TDiffClassInfo>>* entries) {
  // This has to come before the assignment below, as it resets FEntries to null.
  ClearCompareList();
  FEntries = entries;
  FPages.assign(EntryCount(), nullptr);
  for (int i = 0; i < EntryCount(); ++i) {
    const TDiffClassInfo& entry = *(*FEntries)[i];
    auto* item = new QTreeWidgetItem(VirtualStringTreePM);
    item->setText(0, Q(fs::path(entry.UserFile).filename().string()));
    item->setText(1, entry.Diff().HasDifferences() ? "files are different" : "files are identical");
    // Each pass overwrites both folder fields, so they end up showing the folders of the last
    // entry.
    UserFolderEdit->setText(Q(fs::path(entry.UserFile).parent_path().string()));
    MergedFolderEdit->setText(Q(fs::path(entry.MergedFile).parent_path().string()));
  }
  UpdateActions();
}

void TfrmCompareList::ClearCompareList() {
  // Tab 0 is the list and stays. removeTab only detaches a page, so the widget is deleted
  // separately.
  while (AdvOfficePager1->count() > 1) {
    QWidget* page = AdvOfficePager1->widget(1);
    AdvOfficePager1->removeTab(1);
    delete page;
  }
  VirtualStringTreePM->clear();
  FPages.clear();
  FEntries = nullptr;
  UpdateActions();
}

// The list page is no merge editor, so the cast gives null there; the other methods use that null
// to tell the list page from an editor page.
TfrmMergeEdits* TfrmCompareList::CurrentEditor() const {
  return dynamic_cast<TfrmMergeEdits*>(AdvOfficePager1->currentWidget());
}

// Null for an index out of range and also for an entry whose page is not open.
TfrmMergeEdits* TfrmCompareList::EditorOfEntry(int index) const {
  if (index < 0 || index >= static_cast<int>(FPages.size())) return nullptr;
  return dynamic_cast<TfrmMergeEdits*>(FPages[index]);
}

// The tree has no nested items, so the row is the entry's index.
void TfrmCompareList::EntryActivated() {
  const QModelIndex index = VirtualStringTreePM->currentIndex();
  if (index.isValid()) OpenEntry(index.row());
}

void TfrmCompareList::OpenEntry(int index) {
  // Also catches the -1 that DoAction passes when no row is selected.
  if (index < 0 || index >= EntryCount()) return;
  if (!FPages[index]) {
    TDiffClassInfo& entry = *(*FEntries)[index];
    auto* editor = new TfrmMergeEdits(AdvOfficePager1);
    // Diff, hooks and state callback are in place before LoadFiles, so whatever loading sets off
    // already finds them.
    editor->SetDiff(&entry.Diff());
    TfrmMerge* engine = entry.Engine.get();
    // The hook holds a bare pointer to an engine owned by the entry, so the editor must not
    // outlive the entry.
    editor->SetCompareHook([engine](const TLines& left, const TLines& right) { engine->CompareTexts(left, right); });
    editor->SetSavedHook([this](const std::string& file) {
      // A saved merged file of "Generated" goes into the project's module.
      if (file.find("/Generated/") != std::string::npos && OnGeneratedFileSaved) OnGeneratedFileSaved(file);
    });
    editor->OnStateChanged = [this] { UpdateActions(); };
    editor->LoadFiles(entry.UserFile, entry.MergedFile);
    // The slot is filled before the tab becomes current, because that change runs UpdateActions,
    // which goes through the slots.
    FPages[index] = editor;
    AdvOfficePager1->addTab(editor, Q(fs::path(entry.UserFile).filename().string()));
    AdvOfficePager1->setCurrentWidget(editor);
    editor->GoToFirstDifference();
  } else {
    AdvOfficePager1->setCurrentWidget(FPages[index]);
  }
  // The list selection follows the opened page, so the right row is marked when the user returns
  // to the list.
  VirtualStringTreePM->setCurrentItem(VirtualStringTreePM->topLevelItem(index));
  UpdateActions();
}

void TfrmCompareList::ClosePage(int pageIndex) {
  auto* editor = dynamic_cast<TfrmMergeEdits*>(AdvOfficePager1->widget(pageIndex));
  // The list page ends here, so it cannot be closed even if a request for it arrives.
  if (!editor) return;
  // The question is asked only for a modified editor and only if a dialog service is set; any
  // answer but yes closes the page without saving.
  if (editor->Modified() && Dialogs &&
      Dialogs->ConfirmYesNo("Save merged code?", "Do you want to save your manualy merged code?",
                            "If you choose \"No\", all of your merged work will be lost.") == ide::idYes)
    editor->SaveFiles();
  // The slot is emptied before the tab goes, since removing it can run UpdateActions over the
  // slots. An empty slot also makes OpenEntry build a new editor next time.
  for (auto& page : FPages)
    if (page == editor) page = nullptr;
  AdvOfficePager1->removeTab(pageIndex);
  delete editor;
  UpdateActions();
}

void TfrmCompareList::PageChanged(int) {
  TfrmMergeEdits* editor = CurrentEditor();
  // If the user is already working in one of the two panes, the caret is left where it is.
  if (editor && !editor->LeftSynEdit->hasFocus() && !editor->RightSynEdit->hasFocus()) editor->GoToFirstDifference();
  UpdateActions();
}

// The current page decides the meaning of an action: on an editor page it concerns that file, on
// the list page the selected entry or the whole list.
void TfrmCompareList::DoAction(QAction* action) {
  TfrmMergeEdits* editor = CurrentEditor();
  const int selected = VirtualStringTreePM->currentIndex().isValid() ? VirtualStringTreePM->currentIndex().row() : -1;
  const bool toRight = action == actCopyAllToRight || action == actCopyToRight || action == actCopySingleLineToRight;
  if (action == actCopyAllToLeft || action == actCopyAllToRight) {
    if (editor) {
      editor->CopyAllDifferences(toRight);
    } else {
      // OpenEntry makes the entry's page current, so CurrentEditor is its editor here. The pages
      // stay open afterwards, with the last entry in front.
      for (int i = 0; i < EntryCount(); ++i) {
        OpenEntry(i);
        CurrentEditor()->CopyAllDifferences(toRight);
      }
    }
  } else if (action == actCopyToLeft || action == actCopyToRight || action == actCopySingleLineToLeft ||
             action == actCopySingleLineToRight) {
    const bool single = action == actCopySingleLineToLeft || action == actCopySingleLineToRight;
    if (!editor) {
      // On the list page the selected entry's differences are copied.
      OpenEntry(selected);
      // With no row selected, OpenEntry did nothing and the list page is still current, hence the
      // test.
      if (TfrmMergeEdits* opened = CurrentEditor()) opened->CopyAllDifferences(toRight);
    } else {
      // The caret line is taken from whichever pane is active and set in the source pane, so a
      // copy works from either side.
      auto* source = toRight ? editor->LeftSynEdit : editor->RightSynEdit;
      auto* target = toRight ? editor->RightSynEdit : editor->LeftSynEdit;
      // The block at the caret of the pane the user works in.
      source->SetCaretXY({1, editor->ActiveEditor()->CaretY()});
      editor->CopyBlock(target, source, single);
    }
  } else if (action == actNextDiffernce || action == actPrevDiff) {
    const bool next = action == actNextDiffernce;
    if (editor) {
      next ? editor->GoToNextDifference() : editor->GoToPreviousDifference();
    } else if (EntryCount() > 0) {
      // Without a selection, next starts at the first row and previous at the last. The clamp
      // stops at the ends instead of wrapping: with 3 entries, next on row 2 gives 3 and is
      // brought back to 2.
      int row = selected < 0 ? (next ? 0 : EntryCount() - 1) : selected + (next ? 1 : -1);
      row = std::clamp(row, 0, EntryCount() - 1);
      VirtualStringTreePM->setCurrentItem(VirtualStringTreePM->topLevelItem(row));
    }
  } else if (action == actRefresh) {
    if (editor) editor->Refresh();
  } else if (action == actSave) {
    if (editor) editor->SaveFiles();
  } else if (action == actSaveAll) {
    // Entries without a page are opened first, so SaveFiles is also called for those the user has
    // not looked at.
    for (int i = 0; i < EntryCount(); ++i) {
      OpenEntry(i);
      CurrentEditor()->SaveFiles();
    }
  }
  // Copying and saving change what the other actions may do, so their state is worked out again.
  UpdateActions();
}

void TfrmCompareList::UpdateActions() {
  TfrmMergeEdits* editor = CurrentEditor();
  if (editor) {
    const bool differences = editor->Diff() && editor->Diff()->HasDifferences();
    auto* focused = editor->ActiveEditor();
    // Copying a block or line needs the caret of a focused pane on a line that differs; without
    // such a pane the test ends before its caret is read.
    const bool atDifference = focused && editor->LineKind(focused->CaretY()) != ckNone;
    for (QAction* a : {actPrevDiff, actNextDiffernce}) a->setEnabled(differences);
    for (QAction* a : {actCopyAllToLeft, actCopyAllToRight}) a->setEnabled(differences && focused);
    for (QAction* a : {actCopyToLeft, actCopyToRight, actCopySingleLineToLeft, actCopySingleLineToRight})
      a->setEnabled(atDifference);
    actRefresh->setEnabled(editor->Changed());
    actSave->setEnabled(editor->Modified());
  } else {
    const bool entries = EntryCount() > 0;
    for (QAction* a : {actPrevDiff, actNextDiffernce, actCopyAllToLeft, actCopyAllToRight}) a->setEnabled(entries);
    for (QAction* a : {actCopyToLeft, actCopyToRight, actCopySingleLineToLeft, actCopySingleLineToRight})
      a->setEnabled(VirtualStringTreePM->currentIndex().isValid());
    actRefresh->setEnabled(false);
    actSave->setEnabled(false);
  }
  // Looks at the open editors whatever page is current, so Save All can be enabled on the list
  // page too.
  bool anyModified = false;
  for (int i = 0; i < static_cast<int>(FPages.size()); ++i)
    if (EditorOfEntry(i) && EditorOfEntry(i)->Modified()) anyModified = true;
  actSaveAll->setEnabled(anyModified);
}

void TfrmCompareList::Update(TCommand& command) {
  if (!command.Matches("update contrls style and colors")) return;
  // The pointer is not an address: its value is the style number itself. 3 stays 3, while -1 and
  // 12 both become 8.
  const auto number = reinterpret_cast<intptr_t>(command.GetPointer());
  FStyle = number >= 0 && number <= 8 ? int(number) : 8;
  setPalette(QApplication::palette());
  setProperty("panelStyle", FStyle);
}

// Wraps name and value in a command for the attached observers; other names are dropped.
void TCompareListModel::NotifyPointer(std::string_view name, void* pointer) {
  if (name != "update contrls style and colors") return;
  Notify(std::make_unique<TCommand>(std::string(name), pointer));
}

// ---- the controller --------------------------------------------------------------------

TCompareListController::TCompareListController() {
  FForm = new TfrmCompareList;
  // Attached so that the model's style commands reach the form's Update.
  FModel.Attach(FForm);
  FForm->OnGeneratedFileSaved = [this](const std::string& file) { SendText("load 2 editor from file", file); };
  FHistory.SaveEditorsToHistory = [this](const std::string& folder) {
    SendText("SAVE ALL PNRA EDITORS CODE TO HISTORY", folder);
  };
  FHistory.LoadMergedFile = [this](const std::string& file) { SendText("load 2 editor from file", file); };
  // The member is looked up when a warning comes, not copied now, so a handler set after
  // construction is used as well.
  FHistory.Warning = [this](const std::string& text) {
    if (Warning) Warning(text);
  };
}

// The members are destroyed only after this body, so the editors go while the history entries they
// point into still exist. The form was created without a parent and is deleted here.
TCompareListController::~TCompareListController() {
  FForm->ClearCompareList();
  delete FForm;
}

// The first two messages enclose one code generation and are expected in that order, since the
// merge relies on the project folder set by the preparation.
void TCompareListController::HandleObject(const std::string& name, TObject*) {
  if (name == "on generate code") {
    PrepareHistory();
  } else if (name == "after generate code") {
    MergeAfterGeneration();
  } else if (name == "make visible compare list") {
    SendObject("show compare list", FForm);
  }
}

void TCompareListController::HandlePointer(const std::string& name, void* pointer) {
  if (name == "update contrls style and colors") FModel.NotifyPointer(name, pointer);
}

void TCompareListController::PrepareHistory() {
  TSettingsModel* settings = Settings ? Settings() : nullptr;
  if (!settings || !settings->GetCodeMergeEnabled()) return;
  // The form lets go of its pages first, because they refer to the diffs and engines that
  // ClearEntries drops.
  FForm->ClearCompareList();
  FHistory.ClearEntries();
  const std::string project = ActiveProjectFile ? ActiveProjectFile() : std::string();
  if (project.empty()) return;
  FHistory.SetProject(project);
  FHistory.PrepareHistory();
}

void TCompareListController::MergeAfterGeneration() {
  TSettingsModel* settings = Settings ? Settings() : nullptr;
  // Stops when merging is switched off or the preparation has set no project folder.
  if (!settings || !settings->GetCodeMergeEnabled() || FHistory.ProjectFolder().empty()) return;
  const bool group = GroupBuild();
  const bool merged = FHistory.MergeAfterGeneration(settings->GetMergeResources(), ImportedProject && ImportedProject());
  // Called after the merge, as the rows are built from the entries it leaves behind. An empty list
  // just clears the pane.
  FForm->SetEntries(&FHistory.Entries());
  int answer = 0;
  const auto& entries = FHistory.Entries();
  if (!entries.empty()) {
    if (group) {
      // A group build asks nothing and opens no list: the changed lines
      // would wait in "History/Modified" unseen.
      for (const auto& entry : entries)
        if (Warning)
          Warning("Changed lines of " + fs::path(entry->UserFile).filename().string() +
                  " were not merged into the generated code; they are kept in " + entry->UserFile);
    }
    const std::string note = merged && !group ? "Code has been automatically merged with external modifications." : "";
    // The question appears only outside a group build, while the setting asks for it and a dialog
    // is available. Otherwise the stored answer is used.
    if (settings->GetShowMergeManuallyMsg() && !group && TaskDialog) {
      answer = TaskDialog->Execute(ide::tdbYes | ide::tdbNo, 0, "Code merging.", Q(note),
                                   "Part of external modified code need to be merged manually,if you do not merge "
                                   "modification will be lost\r\nDo you want to merge it manually?",
                                   "Remember the answer.", "", "You can change this option later in the settings.");
      // A ticked box turns the question off. The answer is stored in either case, so later runs
      // without the question have one to follow.
      settings->SetShowMergeManuallyMsg(!TaskDialog->VerificationChecked());
      settings->SetMergeManuallyAnswer(answer);
    } else {
      answer = settings->GetMergeManuallyAnswer();
    }
    if (!group && answer == ide::idYes) {
      SendObject("show compare list", FForm);
      // A single entry is opened at once, which saves the user a step through the list.
      if (entries.size() == 1) FForm->OpenEntry(0);
    }
  } else {
    if (merged && settings->GetShowAutoMergeMsg() && !group && TaskDialog) {
      TaskDialog->Execute(ide::tdbOK, 0, "Code merged.", "Code merged",
                          "PNRA automatically merged external modifications with fresh generated code.",
                          "Don't show this message again.", "", "You can change this option later in the settings.");
      settings->SetShowAutoMergeMsg(!TaskDialog->VerificationChecked());
    }
    // Reached only when nothing was merged and no entry is left for the user.
    if (!merged) FHistory.CopyGeneratedToOld();
  }
  // Needs an explicit yes, given now or remembered, and at least one entry; a group build never
  // gets here with success.
  if (!group && answer == ide::idYes && !entries.empty() && ShowDesigner) ShowDesigner();
  // Reports whether the form is really visible, whichever way the answer went and for group builds
  // too.
  if (CompareListShown) CompareListShown(FForm->isVisible());
}

}  // namespace qb::designer
