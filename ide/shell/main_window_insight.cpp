// Code insight of the main window: the answers to the editor's questions
// about symbols (code assistant, parameter hints, Find Declaration, the
// placeholders of auto-complete templates), Declare Local Variable with the
// routine list, the interrupt assistant, the active-comment editor and the
// code-view switch, and the spell checker's accepted words.
#include <QAction>
#include <QDate>
#include <QDockWidget>
#include <QFile>
#include <QLocale>
#include <QStatusBar>
#include <QTime>
#include <QTreeView>

#include "compiler/model/symbol_utils.h"
#include "ide/common/dialogs.h"
#include "ide/editor/page/editor_page.h"
#include "ide/editor/tools/insight/completion_popup.h"
#include "ide/editor/tools/insight/explorer_groups.h"
#include "ide/editor/tools/insight/insight_windows.h"
#include "ide/projects/project.h"
#include "ide/projects/library_manager.h"
#include "ide/projects/project_manager.h"
#include "ide/editor/page/text_drag.h"
#include "ide/common/file_names.h"
#include "ide/common/launcher.h"
#include "ide/shell/editor_container.h"
#include "ide/shell/build/code_templates.h"
#include "ide/shell/main_window.h"
#include "ide/shell/shell_core.h"
#include "platform/paths.h"
#include "platform/qt/qt_text.h"
#include "platform/text.h"
#include "platform/qt/qt_file_names.h"

namespace qb::ide {

using editor::TfrmEditor;
using namespace insight;

namespace {

// The project code insight reads for a page: the one that owns the page's
// file, active or not; none for a file of no project.
TIdeProject* InsightProjectOf(const TfrmMain& main, const TfrmEditor* page) {
  return page ? main.ProjectOfFile(page->FileName) : nullptr;
}

// The page must not be null. The extension is lowered first, so "START.ASM" counts as an assembler
// page too.
bool IsAsmPage(const TfrmEditor* page) {
  std::string ext = platform::AnsiLowerCase(platform::ExtractFileExt(page->FileName));
  return ext == ".asm" || ext == ".lst";
}

// The questions of Declare Local Variable, through the main window's dialogs.
class TDeclareUi final : public IDeclareVariableUi {
 public:
  // It keeps references and a plain pointer and owns none of them, so it must not outlive the
  // window and the dialogs; AddVariableDeclaration makes one for a single plan.
  TDeclareUi(TfrmMain& main, IDialogs& dialogs, ITaskDialog* task) : FMain(main), FDialogs(dialogs), FTask(task) {}
  // Without a task dialog nobody can be asked, and the answer is no: a global name is never hidden
  // without consent.
  bool ConfirmGlobal(const std::string& name) override {
    QString text = platform::AnsiToQString("There is global object with name [" + name + "]\r\n" +
                                           "you will declare local variable with same name.");
    if (!FTask) return false;
    return FTask->Execute(tdbOK | tdbCancel, 0, "Information", text, "", "", "", "") == idOK;
  }
  void LocalExists(const std::string& name) override {
    FDialogs.ShowError(platform::AnsiToQString("There is already local object with same name [" + name + "]"), "",
                       "");
  }
  // On false the declaration is left as the caller passed it; it is written only after the dialog
  // was accepted.
  bool AskDeclaration(const std::string& word, const std::string& preset, std::string& declaration) override {
    TfrmDeclVarDlg* dialog = FMain.DeclVarDialog();
    if (!dialog) return false;
    dialog->Prepare(word, preset);
    // ExecDeclVarDialog, when set, takes the place of the modal loop, so it has to return
    // QDialog::Accepted for a yes just as exec() does.
    int result = FMain.ExecDeclVarDialog ? FMain.ExecDeclVarDialog(*dialog) : dialog->exec();
    if (result != QDialog::Accepted) return false;
    declaration = dialog->ComposeDeclaration(word);
    return true;
  }

 private:
  TfrmMain& FMain;
  IDialogs& FDialogs;
  ITaskDialog* FTask;
};

}  // namespace

// Creates the insight windows and connects them to the active page, the project manager and the
// editor container. The handlers look up the active page when they are called, so they follow page
// changes. It wraps handlers that are already set, so a second run would chain its own additions
// twice.
void TfrmMain::CreateInsight() {
  // The routine list and the interrupt assistant live as long as the window.
  FRoutineList = new TfrmProceduresList;
  // The dock gets the new list before the placeholder is deleted, so it is never left pointing at
  // a deleted widget.
  if (QDockWidget* dock = Panel("Routine List")) {
    QWidget* old = dock->widget();
    dock->setWidget(FRoutineList);
    FRoutineList->installEventFilter(this);
    delete old;
  }
  FRoutineList->OnRoutineSelected = [this](const std::string& file, int32_t line, int32_t column) {
    InsightSelectSource(file, line, column);
  };
  // InsightSelectSource does not record where the caret came from, so the position is pushed here,
  // while the old page is still the active one.
  FRoutineList->OnBeforeJump = [this] {
    if (TfrmEditor* page = GetActiveEditor(); page && page->SrcEditor)
      PushNavigationPoint(page->FileName, page->SrcEditor->CaretX(), page->SrcEditor->CaretY());
  };
  FDeclVarDlg = new TfrmDeclVarDlg(this);
  FDeclVarDlg->TypeProvider = [this] { return GetDeclaredTypeNames(); };
  FInterruptAssistant = new TfrmInterruptAssistantAVR(*FDialogs, this);
  FInterruptAssistant->ActivePage = [this] { return GetActiveEditor(); };

  // The code assistant and the parameter hints serve the active page.
  FCompletion = new TCompletionPopup(this);
  // RefreshSpellWords raises the same flag while it reads the explorer's symbols.
  FCompletion->OnBusy = [this](bool busy) { FExplorerFilling = busy; };
  // An empty list is the answer whenever code completion is off, no page is active, or the page's
  // file belongs to no project.
  FCompletion->OnExecute = [this] {
    std::vector<TCompletionItem> items;
    TfrmEditor* page = GetActiveEditor();
    if (!CodeCompletionEnabled || !page || !page->SrcEditor || !InsightProjectOf(*this, page)) return items;
    if (page->IsWebLinkBeforeCaret() || page->IsImageLinkBeforeCaret() || page->IsActiveCommentBeforeCaret())
      return items;
    // The request only points to the sources, so they are kept in a local variable that lives
    // until CodeAssistantItems has returned.
    TInsightSources sources = InsightSources();
    TAssistantRequest request{&sources, page->SrcEditor->GetCaretLineText(), page->SrcEditor->CaretY(),
                              page->SrcEditor->CaretX()};
    return CodeAssistantItems(request);
  };
  // Unlike the code assistant, this also serves a file of no project: the project lists are then
  // skipped and only the symbols of the page's own explorer are searched.
  FCompletion->OnParameterHint = [this] {
    TParameterHint hint;
    TfrmEditor* page = GetActiveEditor();
    if (!CodeCompletionEnabled || !page || !page->SrcEditor) return hint;
    TInsightSources sources = InsightSources();
    std::vector<TSymbol*> all = ExplorerSymbolsOf(page->tvCodeExplorer ? page->tvCodeExplorer->model() : nullptr);
    const std::string unit = platform::FileNameWithoutExt(page->ShortName);
    // The page's symbols win over the project's, and among these variables come before routines
    // and routines before types. Project symbols of the page's own unit are passed over: for a
    // page "main.qbas" that means those of unit "main", in any case of letters.
    auto find = [&](const std::string& name) -> TSymbol* {
      for (TSymbol* s : all)
        if (platform::AnsiSameText(s->Name, name)) return s;
      for (const TSymbolContainer* list : {sources.ProjectVars, sources.ProjectRoutines, sources.ProjectTypes})
        for (int32_t i = 0; list && i < list->Count(); ++i)
          if (TSymbol* s = list->Symbols(i);
              s && platform::AnsiSameText(s->Name, name) && !platform::AnsiSameText(UnitNameOf(s), unit))
            return s;
      return nullptr;
    };
    return ParameterHintAt(page->SrcEditor->GetCaretLineText(), page->SrcEditor->CaretX(), find);
  };
  // Ctrl+J: the code templates of "AutoComplete.ini" whose key word starts
  // with the word before the caret; the chosen one's placeholders filled.
  FCompletion->OnTemplates = [this] {
    std::vector<TCompletionItem> items;
    if (!GetActiveEditor()) return items;
    // A template file is small; one that is no regular file gives none.
    QByteArray text;
    // The limit is 16 shifted left by 20, which is 16777216 bytes or 16 MiB. A failed read gives
    // an empty list without an error message.
    if (!platform::ReadNamedFile(QPath(FindFileNoCase(FConfigFolder, "AutoComplete.ini")), text, uint64_t(16) << 20))
      return items;
    for (const TCodeTemplate& t : ParseTemplates(text)) {
      const std::string name = platform::QStringToAnsi(t.KeyWord);
      // An item holds the template's body, then the marked-up line with key word and description,
      // then the bare key word.
      items.push_back({platform::QStringToAnsi(t.Body),
                       "\\color{4227140} \\style{+B}" + name + "\\style{-B} \\color{-4227140} \\column{}" +
                           platform::QStringToAnsi(t.Description),
                       name});
    }
    return items;
  };
  FCompletion->OnFillTemplate = [this](const std::string& text) { return SynCompletionAutoCompleteCodeCompletion(text); };
  // Runs with a null page as well, and then passes the popup a null editor. The drop handler reads
  // FLibraryManager only when a drop happens, so it may be set although that window is created
  // further down.
  OnAttachCompletion = [this](TfrmEditor* page) {
    FCompletion->Attach(page ? page->SrcEditor : nullptr);
    // A routine dropped from the library manager: its library joins the project.
    if (page)
      page->OnLibraryDragDrop = [this] {
        // The routine is taken from the tree's current row, not from the dropped text, and its
        // parent row is the library.
        QModelIndex i = FLibraryManager->VirtualStringTree1->currentIndex();
        TBasicNodeData* d = FLibraryManager->Model->NodeData(i);
        TBasicNodeData* library = FLibraryManager->Model->NodeData(i.parent());
        // A library that is already checked is left alone. The check goes through the model's
        // setData, as an edit in the view would, instead of writing State directly.
        if (d && d->Kind == lnkRoutine && library && !library->State)
          FLibraryManager->Model->setData(i.parent(), Qt::Checked, Qt::CheckStateRole);
      };
  };
  OnRefillRoutineList = [this](QTreeView* tree) {
    RefillRoutineList(tree);
    RefreshSpellWords();
  };

  // The library manager.
  FLibraryManager = new TfrmLibraryManager(FIdeFolder, *FDialogs);
  if (QDockWidget* dock = Panel("Library Manager")) {
    QWidget* old = dock->widget();
    dock->setWidget(FLibraryManager);
    FLibraryManager->installEventFilter(this);
    delete old;
  }
  FLibraryManager->OnOpenFile = [this](const std::string& file) { OpenFile(QPath(file)); };
  FLibraryManager->OnLaunch = [this](int kind, const QString& target) {
    TLauncher(*FDialogs, *FOpener).Launch(static_cast<TLaunchKind>(kind), target);
  };
  FLibraryManager->OnStartDrag = [this](const std::string& text) { editor::StartTextDrag(FLibraryManager, text); };
  FLibraryManager->OnEnableCloseGroup = [this](bool on) {
    if (QAction* a = Action("actCloseProjectGroup")) a->setEnabled(on);
  };
  // Returns true only when the text went into a page. The opening bracket must be inserted before
  // the hint is asked for, because the hint is worked out from the caret's line and column.
  FLibraryManager->OnInsertFunction = [this](const std::string& name) {
    TfrmEditor* page = GetActiveEditor();
    if (!page || !page->SrcEditor) return false;
    page->SrcEditor->SetSelText(name + "(");
    page->SrcEditor->setFocus();
    FCompletion->ShowParameterHint();
    return true;
  };
  if (FProjectManager) {
    // The earlier handler is copied and called first, so hooks set before this one stay in force.
    // The checked libraries must reach the project before it is written, hence the event before
    // saving.
    auto previousSave = FProjectManager->OnBeforeSave;
    FProjectManager->OnBeforeSave = [this, previousSave](TIdeProject* project) {
      if (previousSave) previousSave(project);
      StoreCheckedLibraries(project);
    };
  }

  // Interrupt vectors and libraries of the active project's device.
  if (FProjectManager) {
    auto previous = FProjectManager->OnActiveProjectChanged;
    // The order matters: the library manager first learns the project, then its tree is filled,
    // and only then can the project's libraries be checked in it.
    FProjectManager->OnActiveProjectChanged = [this, previous](TIdeProject* project) {
      if (previous) previous(project);
      FLibraryManager->SetProject(project);
      FLibraryManager->FillLibraryTree(true);
      if (project) FLibraryManager->CheckLibraries(project->Useses, false);
      FInterruptAssistant->ClearVectors();
      // A null project means none is active. By now the tree has been refilled and the old vectors
      // are gone, so there is nothing left to add.
      if (!project) return;
      // The project can hand over further vectors later through this handler; those of the device
      // itself are added by the loop below.
      project->SetInterruptVectorHandler([this](TSymbol* s) { FInterruptAssistant->AddVector(s); });
      for (const TMcuListItem& v : project->DeviceModel().InterruptVectors()) {
        // "INT0 - External Interrupt Request 0": the name is the first word.
        std::string name = v.Text.substr(0, v.Text.find(' '));
        // The symbol lives for one pass of the loop, so its address is good only during the
        // AddVector call.
        TSymbol vector;
        vector.Name = "IVT_" + name;
        vector.SetIntValue(v.Value);
        FInterruptAssistant->AddVector(&vector);
      }
    };
  }

  SetupSpelling();

  Bind("actFindDeclaration", [this] {
    if (TfrmEditor* page = GetActiveEditor()) {
      if (GetActiveProject()) ShowCodeView();
      const std::string word = page->GetWordAtCaret();
      // The caret is noted before the search because a null result is not proof of failure:
      // FindDeclaration also returns null after opening a unit file that matches the word.
      const editor::TBufferCoord caret = page->SrcEditor ? page->SrcEditor->GetCaretXY() : editor::TBufferCoord{};
      // Nothing found and nothing opened: the status bar says so for a
      // moment, so that the key does not seem to do nothing.
      if (!FindDeclaration(word) && GetActiveEditor() == page && page->SrcEditor &&
          page->SrcEditor->GetCaretXY() == caret && !word.empty())
        statusBar()->showMessage("No declaration of '" + platform::AnsiToQString(word) + "' was found.", 5000);
    }
  });
  Bind("actAddVariableDeclaration", [this] { AddVariableDeclaration(); });
  Bind("actInterruptAssistant", [this] { ShowInterruptAssistant(); });
  // The page-change handler below runs only on the next change, so the present state is set here
  // once.
  for (const char* name : {"actActiveCommentEditor", "actInterruptAssistant"})
    Action(name)->setEnabled(GetActiveEditor() != nullptr);
  if (EditorContainer) {
    auto previous = EditorContainer->OnPageChanged;
    EditorContainer->OnPageChanged = [this, previous](QWidget* w) {
      if (previous) previous(w);
      for (const char* name : {"actActiveCommentEditor", "actInterruptAssistant"})
        Action(name)->setEnabled(GetActiveEditor() != nullptr);
    };
  }
}

// ---------------------------------------------------------------------------
// Lookups

TInsightSources TfrmMain::InsightSources() const {
  // Gathered afresh from the active page at each call. Without a page there are no groups, no page
  // name and no project.
  TInsightSources sources;
  TfrmEditor* page = GetActiveEditor();
  if (page && page->tvCodeExplorer) sources.Groups = ExplorerGroupsOf(page->tvCodeExplorer->model());
  if (page) sources.PageShortName = page->ShortName;
  // The symbols of the project that owns the page: a page of a project
  // that is not active reads its own project, a file of no project none.
  const TIdeProject* project = InsightProjectOf(*this, page);
  sources.HasProject = project != nullptr;
  if (project) {
    const TIdeProject::TLibrarySymbols library = project->LibrarySymbols();
    sources.ProjectVars = &library.Vars;
    sources.ProjectRoutines = &library.Routines;
    sources.ProjectTypes = &library.Types;
  }
  sources.CaseSensitive = CodeCaseSensitive;
  return sources;
}

// Needs an active page, since the sources come from it; without one the result is null and the
// list stays untouched.
TSymbol* TfrmMain::LookupSymbol(const std::string& name, int32_t line, int32_t flags, std::vector<TSymbol*>* list) {
  if (!GetActiveEditor()) return nullptr;
  return insight::LookupSymbol(InsightSources(), name, line, flags, list);
}

TSymbol* TfrmMain::LookupSymbolAtCaret(const std::string& name, std::vector<TSymbol*>* list, int32_t flags) {
  TfrmEditor* page = GetActiveEditor();
  if (!page || !page->SrcEditor) return nullptr;
  return LookupSymbol(name, page->SrcEditor->CaretY(), flags, list);
}

// Replaces a symbol whose type is only a placeholder by the real type of that name, as seen from
// the caret. Null, a symbol without a named type, and a placeholder that cannot be found all come
// back unchanged.
TSymbol* TfrmMain::ResolvePlaceholderType(TSymbol* symbol) {
  if (!symbol) return symbol;
  bool named = symbol->OperandClass == ocNamedType || (symbol->BaseType && symbol->BaseType->OperandClass == ocNamedType);
  if (!named) return symbol;
  int guard = 0;
  // The first placeholder in the chain of base types decides. The guard ends the walk after
  // kChainWalkLimit - 1 links, so a chain that leads back to itself cannot hang the editor.
  for (TSymbol* t = symbol->BaseType; t && ++guard < kChainWalkLimit; t = t->BaseType)
    if (t->AsmName.rfind("?fake", 0) == 0) {
      TSymbol* found = LookupSymbolAtCaret(t->Name, nullptr, 9);
      return found ? found : symbol;
    }
  return symbol;
}

// Jumps to a position, opening the file first if it is not the active page. An empty file name
// means the active page.
void TfrmMain::InsightSelectSource(const std::string& fileName, int32_t line, int32_t column) {
  TfrmEditor* page = GetActiveEditor();
  // A symbol of the page names its file as the parse was given it.
  bool samePage = page && (fileName.empty() || platform::AnsiSameText(page->FileName, fileName) ||
                           (!platform::IsAbsolutePath(fileName) &&
                            platform::AnsiSameText(platform::ExtractFileName(fileName), page->ShortName)));
  if (!samePage) {
    // A library symbol names its unit without folder: the project's search
    // paths find it.
    std::string file = fileName, found = fileName;
    // The search writes its result into a copy, so a failed search leaves the given name for
    // OpenFile to try.
    if (TIdeProject* project = InsightProjectOf(*this, page);
        project && !platform::IsAbsolutePath(file) && project->FindInSearchPaths(found, false) && !found.empty())
      file = found;
    // Any result but 0 from OpenFile counts as failure, and the caret stays where it is.
    if (OpenFile(QPath(file)) != 0) return;
    page = FindEditorByFileName(QPath(file));
    if (page) ActivateEditor(QPath(page->FileName), false);
  }
  if (!page || !page->SrcEditor) return;
  line = std::max(1, line);
  page->SrcEditor->GotoLineAndCenter(line);
  page->SrcEditor->SetCaretXY({std::max(1, column), line});
  page->SrcEditor->setFocus();
}

// Tries the symbols first, then a unit's file, then a file named after the word. The result is the
// symbol alone, so it is null when only a file was found.
TSymbol* TfrmMain::FindDeclaration(const std::string& name) {
  TfrmEditor* page = GetActiveEditor();
  TSymbol* symbol = LookupSymbolAtCaret(name, nullptr, lfFirstMatch | lfOnLine | lfInclude);
  // The wider search over all sources runs only when the first lookup finds nothing, so a nearer
  // match wins.
  if (!symbol) symbol = LookupSymbolAtCaret(name, nullptr, lfFirstMatch | lfAllSources);
  auto pushHere = [&] {
    if (page && page->SrcEditor)
      PushNavigationPoint(page->FileName, page->SrcEditor->CaretX(), page->SrcEditor->CaretY());
  };
  // Anything but a unit has a place in a source file, so the jump ends the search here.
  if (symbol && symbol->Kind != skUnit) {
    pushHere();
    InsightSelectSource(symbol->SourceFile, symbol->Line, symbol->Column);
    return symbol;
  }
  TIdeProject* project = InsightProjectOf(*this, page);
  if (symbol) {
    pushHere();
    // A unit without a source file is sought by its name: "Utils" becomes "Utils.qbas". A relative
    // name is then looked up in the project's search paths, and the jump happens only if the file
    // exists.
    std::string unitFile = platform::ChangeFileExt(symbol->SourceFile.empty() ? symbol->Name : symbol->SourceFile,
                                                   ".qbas");
    if (project && !platform::IsAbsolutePath(unitFile)) project->FindInSearchPaths(unitFile, false);
    if (!unitFile.empty() && QFile::exists(QPath(unitFile))) InsightSelectSource(unitFile, 1, 1);
  }
  if (page && project) {
    std::string file = name + ".qbas";
    if (!name.empty() && project->FindInSearchPaths(file, false) && !file.empty()) {
      // For a unit symbol the starting point was already pushed above; a second push would leave
      // the same jump in the history twice.
      if (!symbol) pushHere();
      if (OpenFile(QPath(file)) == 0) InsightSelectSource(file, 1, 1);
    }
  }
  return symbol;
}

// ---------------------------------------------------------------------------
// Commands

void TfrmMain::AddVariableDeclaration() {
  // The code view is shown first because the declaration is typed into the page's text; the page
  // is fetched only afterwards.
  if (GetActiveProject()) ShowCodeView();
  TfrmEditor* page = GetActiveEditor();
  if (!page || !page->SrcEditor || !FRoutineList) return;
  editor::TSynEdit& ed = *page->SrcEditor;
  TDeclareRequest request;
  request.Word = page->GetWordAtCaret();
  request.LineText = ed.GetCaretLineText();
  request.Line = ed.CaretY();
  request.Routines = &FRoutineList->Routines();
  request.Lookup = [this](const std::string& name) { return LookupSymbolAtCaret(name, nullptr, 9); };
  TDeclareUi ui(*this, *FDialogs, FTaskDialog);
  TDeclarePlan plan = PlanVariableDeclaration(request, ui);
  // No insertion is planned when, for instance, the user declines; the text is then untouched.
  if (!plan.Insert) return;
  // One edit; afterwards caret and selection stand on the same text.
  const editor::TBufferCoord caret = ed.GetCaretXY(), begin = ed.GetBlockBegin(), end = ed.GetBlockEnd();
  const auto mode = ed.SelectionMode();
  ed.SetCaretXY({1, plan.Line});
  ed.SetSelText(plan.Text + "\r\n");
  auto lower = [&](editor::TBufferCoord c) { return editor::TBufferCoord{c.Char, c.Line + 1}; };
  ed.SetCaretXY(lower(caret));
  ed.SetBlockBegin(lower(begin));
  ed.SetBlockEnd(lower(end));
  ed.SetSelectionMode(mode);
}

// Opens only with an active project and a page whose extension is ".qbas"; otherwise nothing
// happens.
void TfrmMain::ShowInterruptAssistant() {
  TfrmEditor* page = GetActiveEditor();
  if (!FInterruptAssistant || !GetActiveProject() || !page || !page->SrcEditor) return;
  if (platform::ExtractFileExt(page->FileName) != ".qbas") return;
  editor::TSynEdit& ed = *page->SrcEditor;
  QPoint at = ed.RowColumnToPixels(ed.CaretDisplayPos());
  // One line height lower puts the window under the caret's line and not over it: a line starting
  // at 100 with a height of 16 gives 116. The point belongs to the viewport, so that widget
  // converts it to screen coordinates.
  at.setY(at.y() + ed.LineHeight());
  FInterruptAssistant->move(ed.viewport()->mapToGlobal(at));
  FInterruptAssistant->show();
  FInterruptAssistant->raise();
}

// The flag is cleared before the hooks run, so a hook that asks for it sees the code view as
// shown. The page actions are updated last, after the hooks' changes.
void TfrmMain::ShowCodeView() {
  FCodeViewHidden = false;
  if (OnShowCodeView) OnShowCodeView();
  UpdatePageActions();
}

// Device and clock come from the active project, not from the one that owns the page as in code
// insight. Without an active project both keep their initial values.
std::string TfrmMain::SynCompletionAutoCompleteCodeCompletion(const std::string& text) const {
  TTemplateValues values;
  QLocale locale;
  values.Date = platform::QStringToAnsi(locale.toString(QDate::currentDate(), QLocale::ShortFormat));
  values.Time = platform::QStringToAnsi(locale.toString(QTime::currentTime(), QLocale::LongFormat));
  if (TIdeProject* p = GetActiveProject()) {
    values.Device = p->DeviceName;
    values.DeviceClock = std::to_string(p->Clock);
  }
  values.CompilerVersion = platform::QStringToAnsi(CompilerVersionText);
  return FillTemplatePlaceholders(text, values);
}

// ---------------------------------------------------------------------------
// Routine list and spell words

void TfrmMain::RefillRoutineList(QTreeView* explorerTree) {
  if (!FRoutineList) return;
  FRoutineList->Clear();
  TfrmEditor* page = nullptr;
  for (const TOpenEditor& e : std::as_const(FOpenEditors))
    if (e.Page->tvCodeExplorer == explorerTree) page = e.Page;
  if (page && explorerTree) {
    if (IsAsmPage(page)) {
      // An assembler page's routines are its top-level nodes.
      auto* model = explorerTree->model();
      for (int r = 0; model && r < model->rowCount(); ++r)
        if (TBasicNodeData* d = NodeDataOf(model->index(r, 0)))
          if (TSymbol* s = d->LinkedSymbol(); s && s->Kind == skFunction) FRoutineList->AddRoutine(s->Name, s);
    } else {
      // Other pages have their symbols grouped, and only the group "Functions" holds routines.
      for (const TExplorerGroup& g : ExplorerGroupsOf(explorerTree->model()))
        if (platform::AnsiSameText(g.Text, "Functions"))
          for (const TExplorerNode& n : g.Nodes) FRoutineList->AddRoutine(n.Symbol->Name, n.Symbol);
    }
  }
  // Runs even when no page matched, so that the routines of the page before disappear from view.
  FRoutineList->RefreshTree();
}

// The check marks belong to the project the library manager shows. Saving any other project must
// not store them, or it would receive the wrong set of libraries.
void TfrmMain::StoreCheckedLibraries(TIdeProject* project) {
  if (project && FLibraryManager && project == FLibraryManager->Project()) FLibraryManager->StoreCheckedLibraries(*project);
}

// An empty list is returned as long as there is no library manager.
std::vector<std::string> TfrmMain::GetPackageUsesFolders() const {
  return FLibraryManager ? FLibraryManager->GetPackageUsesFolders() : std::vector<std::string>{};
}

std::vector<std::string> TfrmMain::FindHeaderAndGetDefines(const std::vector<std::string>&) const { return {}; }

// Rebuilds the accepted words from the module's name, the symbols in the explorer and the built-in
// words. Without a page, an active project or an explorer that sits in a parent widget, the old
// words stay.
void TfrmMain::RefreshSpellWords() {
  TfrmEditor* page = GetActiveEditor();
  if (!page || !GetActiveProject() || !page->tvCodeExplorer || !page->tvCodeExplorer->parentWidget()) return;
  FSpellWords.clear();
  FSpellWords.push_back(page->ModuleName);
  std::vector<std::string> includes;
  FExplorerFilling = true;
  // An exception only ends the gathering: the words found so far are kept, and the flag is still
  // lowered afterwards. Without the catch it would stay raised.
  try {
    for (TSymbol* s : ExplorerSymbolsOf(page->tvCodeExplorer->model())) AddSymbolSpellWords(s, FSpellWords, includes);
  } catch (...) {
  }
  FExplorerFilling = false;
  for (const std::string& w : BuiltinSpellWords()) FSpellWords.push_back(w);
  for (const std::string& line : FindHeaderAndGetDefines(includes)) FSpellWords.push_back(line);
  // The words become the checker's accepted words; it reads the page only
  // up to the module's end.
  if (TSpellChecker* checker = SpellCheckerOf(GetActiveProject())) {
    // The skip list and the last line are set before UpdateSpellChecker, so the update works with
    // the new values.
    checker->SetSkipList(FSpellWords);
    checker->SetLastCheckedLine(page->ModuleEndLine);
  }
  UpdateSpellChecker(page);
}

}  // namespace qb::ide
