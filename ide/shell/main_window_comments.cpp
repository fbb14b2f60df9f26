// Active comments in the main window: the Active Comments Editor (created
// once, when first needed), the Tools command that shows it, and the hooks
// through which editor pages reach it and the project manager.
#include <QAction>
#include <QComboBox>
#include <QTreeView>

#include "ide/editor/page/editor_page.h"
#include "ide/editor/tools/comments/active_links.h"
#include "ide/projects/project.h"
#include "ide/projects/project_manager.h"
#include "ide/shell/editor_container.h"
#include "ide/shell/main_window.h"

namespace qb::ide {

namespace {

// Carries requests both ways between the Active Comments Editor and the main window. Page hooks
// and the project manager's callback go through Links(), which builds the editor on demand; the
// editor reaches projects, pages and dialogs through this host. The host holds no state but the
// window reference, so each call sees the project and page active at that moment. It is a QObject
// child of the window, which therefore deletes it.
class TMainActiveLinksHost : public QObject, public comments::IActiveLinksHost {
 public:
  explicit TMainActiveLinksHost(TfrmMain& main) : QObject(&main), FMain(main) {}
  TIdeProject* ActiveProject() override { return FMain.GetActiveProject(); }
  editor::TfrmEditor* ActivePage() override { return FMain.GetActiveEditor(); }
  IDialogs& Dialogs() override { return FMain.Dialogs(); }
  void AddFileToProject(TIdeProject& project, const std::string& fileName) override {
    if (FMain.FProjectManager)
      FMain.FProjectManager->AddFileToProject(&project, fileName, 0, false);
    else
      project.AddFile(fileName, false, 0, 0);
  }
  void RemoveFileFromProject(TIdeProject& project, const std::string& fileName) override {
    if (FMain.FProjectManager)
      FMain.FProjectManager->RemoveFileFromProject(&project, fileName, true);
    else
      project.RemoveFile(fileName);
  }
  void SaveProject(TIdeProject& project) override {
    if (FMain.FProjectManager) FMain.FProjectManager->SaveProject(project);
  }
  // The target folder becomes the tree's current node before the action is triggered, and the
  // selection is cleared only afterwards. The group name must match exactly: "Image Files" gives
  // fkImages, while "image files" would give fkOthers.
  void AddExistingFile(TIdeProject& project, const std::string& group) override {
    TfrmProjectManager* manager = FMain.FProjectManager;
    if (!manager) return;
    QModelIndex node = manager->FolderNode(manager->FindProjectNode(&project),
                                           group == "Image Files" ? fkImages : fkOthers);
    if (node.isValid()) manager->Tree()->setCurrentIndex(node);
    if (QAction* add = FMain.Action("actAddToProject")) add->trigger();
    manager->Tree()->clearSelection();
  }

 private:
  TfrmMain& FMain;
};

}  // namespace

QWidget* TfrmMain::ActiveCommentEditor() {
  if (!FActiveLinks) {
    // The host comes first because the editor's constructor takes a reference to it.
    if (!FActiveLinksHost) FActiveLinksHost = new TMainActiveLinksHost(*this);
    FActiveLinks = new comments::TfrmActiveLinks(*static_cast<TMainActiveLinksHost*>(FActiveLinksHost), this);
  }
  return FActiveLinks;
}

namespace {
comments::TfrmActiveLinks* Links(TfrmMain& main) {
  return static_cast<comments::TfrmActiveLinks*>(main.ActiveCommentEditor());
}
}  // namespace

void TfrmMain::ShowActiveCommentEditor() {
  // Without an active project the editor is not even created.
  if (GetActiveProject()) Links(*this)->ShowFor();
}

// Each hook is assigned, not appended, so installing again on the same page just replaces equal
// handlers. They capture the window alone and look up the active project when called.
void TfrmMain::InstallActiveCommentHooks(editor::TfrmEditor* page) {
  if (!page) return;
  editor::TActiveCommentHooks& h = page->ActiveComments;
  h.CreateEditor = [this] { ActiveCommentEditor(); };
  h.ShowEditor = [this] { ShowActiveCommentEditor(); };
  h.AddFile = [this] { Links(*this)->AddFileBtnClick(); };
  h.AddImage = [this] { Links(*this)->AddImageBtnClick(); };
  h.RemoveEvent = [this](const std::string& path, const std::string& attribute) {
    Links(*this)->RemoveEvent4ActiveComment(path, attribute);
  };
  h.ResetEvents = [this] { Links(*this)->ResetEvents(); };
  h.ReloadList = [this] { Links(*this)->LoadLinks2CB(); };
  h.SelectLastComment = [this] { Links(*this)->SelectLastComment(); };
  h.AddExistingFileToGroup = [this](const std::string& group) {
    if (TIdeProject* project = GetActiveProject()) {
      // Called for its side effect: it makes sure FActiveLinksHost exists before the cast below
      // uses it.
      ActiveCommentEditor();
      static_cast<TMainActiveLinksHost*>(FActiveLinksHost)->AddExistingFile(*project, group);
    }
  };
  h.AddFileToProject = [this](const std::string& fileName) {
    if (TIdeProject* project = GetActiveProject(); project && FProjectManager)
      FProjectManager->AddFileToProject(project, fileName, 0, false);
  };
}

void TfrmMain::SetupActiveComments() {
  Bind("actActiveCommentEditor", [this] { ShowActiveCommentEditor(); });
  // Comments are clicked and created on the page in front: it gets the
  // hooks whenever it comes to the front.
  if (EditorContainer)
    connect(EditorContainer, &QTabWidget::currentChanged, this, [this](int) {
    // The active editor may be null here; the installer then returns at once.
    InstallActiveCommentHooks(GetActiveEditor());
  });
  // A handler that is already set is kept.
  if (FProjectManager && !FProjectManager->OnActiveComment)
    FProjectManager->OnActiveComment = [this](const std::string& name) {
      ShowActiveCommentEditor();
      // Showing does nothing without an active project, so the editor may still be null or hidden;
      // leaving here keeps Links() from creating it.
      if (!FActiveLinks || !FActiveLinks->isVisible()) return;
      QComboBox* list = Links(*this)->AdvComboBox1;
      int index = list->findText(QString::fromStdString(name));
      // findText gives -1 for a name not in the list, and the current choice then stays.
      if (index >= 0) list->setCurrentIndex(index);
    };
}

}  // namespace qb::ide
