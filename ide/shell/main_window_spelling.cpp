// Spell checking in the main window: every project's checker with its
// Hunspell engine (one for the IDE, loaded when a page first needs it), the
// page it serves (the active page, when it shows a module of the active
// project and "Check Spelling" is on) and the Options it follows.
#include <QCheckBox>

#include "ide/common/dialogs.h"
#include "ide/common/file_names.h"
#include "ide/editor/page/editor_page.h"
#include "ide/editor/view/plugins/spell_painter.h"
#include "ide/projects/project.h"
#include "ide/projects/project_manager.h"
#include "ide/projects/spell_checker.h"
#include "ide/shell/build/options_dialog.h"
#include "ide/shell/editor_container.h"
#include "ide/shell/main_window.h"

namespace qb::ide {

using editor::TfrmEditor;

void TfrmMain::SetupSpelling() {
  if (DictionaryFolders.empty()) DictionaryFolders = SpellDictionaryFolders(FConfigFolder);
  if (DictionaryName.empty()) DictionaryName = kSpellDictionary;
  // The checker follows the page in front.
  if (EditorContainer) {
    auto previous = EditorContainer->OnPageChanged;
    EditorContainer->OnPageChanged = [this, previous](QWidget* w) {
      if (previous) previous(w);
      if (TfrmEditor* page = GetActiveEditor(); page && !FClosing) UpdateSpellChecker(page);
    };
  }
  // The checkers of the projects that are no longer active leave their
  // editors; the active one's serves the page in front.
  if (FProjectManager) {
    auto previous = FProjectManager->OnActiveProjectChanged;
    FProjectManager->OnActiveProjectChanged = [this, previous](TIdeProject* project) {
      if (previous) previous(project);
      TProjectGroup& group = FProjectManager->Group();
      for (int32_t i = 0; i < group.Count(); ++i)
        if (TIdeProject* other = group.At(i); other != project)
          if (auto* checker = dynamic_cast<TSpellChecker*>(&other->SpellChecker())) checker->DetachEditor();
      if (project) UpdateSpellChecker(GetActiveEditor());
    };
  }
  // The Options: case sensitivity, and checking on or off.
  ApplyOptionsHooks.push_back([this] {
    TIdeProject* project = GetActiveProject();
    if (!project) return;
    SpellCheckerOf(project)->SetCaseSensitive(SpellCaseSensitive());
    UpdateSpellChecker(GetActiveEditor());
  });
}

bool TfrmMain::CheckSpelling() const {
  const QCheckBox* box = frmOptions ? frmOptions->findChild<QCheckBox*>("JvXPCheckbox4") : nullptr;
  return box && box->isChecked();
}

bool TfrmMain::SpellCaseSensitive() const {
  const QCheckBox* box = frmOptions ? frmOptions->findChild<QCheckBox*>("JvXPCheckbox5") : nullptr;
  return box && box->isChecked();
}

TSpellChecker* TfrmMain::SpellCheckerOf(TIdeProject* project) {
  if (!project) return nullptr;
  if (auto* checker = dynamic_cast<TSpellChecker*>(&project->SpellChecker())) return checker;
  auto checker = std::make_unique<TSpellChecker>(FSpellEngine);
  checker->SetCaseSensitive(SpellCaseSensitive());
  TSpellChecker* raw = checker.get();
  project->SetSpellChecker(std::move(checker));
  return raw;
}

void TfrmMain::UpdateSpellChecker(TfrmEditor* page) {
  TIdeProject* project = GetActiveProject();
  if (!project) return;
  TSpellChecker* checker = SpellCheckerOf(project);
  const bool wanted = page && page->SrcEditor && !page->IsPicture && CheckSpelling() && FProjectManager &&
                      FProjectManager->Group().IsProjectSource(page->FileName);
  if (!wanted) {
    checker->DetachEditor();
    return;
  }
  if (checker->Serves(page->SrcEditor)) return;
  if (!FSpellEngine) {
    std::string error;
    std::unique_ptr<ISpellEngine> engine = OpenHunspellEngine(DictionaryFolders, DictionaryName, error);
    if (!engine) {
      // Checking goes off until the user turns it on again (with a
      // dictionary in place).
      checker->DetachEditor();
      if (QCheckBox* box = frmOptions ? frmOptions->findChild<QCheckBox*>("JvXPCheckbox4") : nullptr)
        box->setChecked(false);
      const QString own = QPath(FConfigFolder + "dictionaries/");
      FDialogs->ShowInfo("Spelling is not checked",
                         TextForWindow(error) + "\r\n\"Check Spelling\" has been turned off.",
                         "Install the dictionary (the package \"hunspell-en-us\"), or put the files \"" +
                             QString::fromStdString(DictionaryName) + ".aff\" and \"" +
                             QString::fromStdString(DictionaryName) + ".dic\" into \"" + own +
                             "\", then turn \"Check Spelling\" on again in the Options.");
      return;
    }
    FSpellEngine = std::move(engine);
  }
  if (!checker->HasEngine()) checker->SetEngine(FSpellEngine);
  editor::AttachSpellChecker(*checker, page->SrcEditor);
}

}  // namespace qb::ide
