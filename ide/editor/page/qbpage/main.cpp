// qbpage FILE: one editor page in a small host standing in for the main
// window: the page beside its code explorer, Ctrl+S saves, the file is
// checked for outside changes every 250 ms, and errors are shown in the
// IDE's dialogs.
#include <QApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QSplitter>
#include <QTimer>
#include <cstdio>

#include "ide/editor/page/editor_page.h"
#include "ide/editor/page/page_host.h"
#include "ide/common/dialogs.h"
#include "platform/qt/qt_text.h"
#include "platform/user_folders.h"
#include "ide/common/file_names.h"

namespace {

class TPageHost : public qb::ide::IEditorPageHost {
 public:
  explicit TPageHost(QWidget* window) : dialogs_(window), choices_(window) {}
  bool CodeInsightBusy() const override { return busy_; }
  void SetCodeInsightBusy(bool busy) override { busy_ = busy; }
  qb::ide::TIdeProject* ActiveProject() override { return nullptr; }
  bool IsProjectModule(const std::string&) override { return false; }
  std::string IdeFolder() const override {
    std::string folder = qb::platform::IdeFolder();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
  }
  qb::ide::IDialogs& Dialogs() override { return dialogs_; }
  qb::ide::IChoiceDialog* ChoiceDialog() override { return &choices_; }
  void ToggleBreakpoint() override { page->ToggleBreakpointMark(page->SrcEditor->CaretY()); }
  void CloseHoverHint() override {}
  void RepaintProjectManager() override {}
  qb::ide::editor::TfrmEditor* page = nullptr;

 private:
  qb::ide::TQtDialogs dialogs_;
  qb::ide::TQtChoiceDialog choices_;
  bool busy_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: qbpage FILE\n");
    return 2;
  }
  QSplitter window;
  TPageHost host(&window);
  auto* page = new qb::ide::editor::TfrmEditor(host, argv[1], 0, &window);
  host.page = page;
  window.addWidget(page);
  window.addWidget(page->tvCodeExplorer);
  window.setSizes({700, 260});
  window.resize(960, 640);
  page->ApplyOptions(qb::ide::editor::TPageOptions{});
  page->OnGetProcessor = [] { return nullptr; };
  page->OnExplorerFilled = [](QTreeView* tree) { tree->expandAll(); };
  window.setWindowTitle(QStringLiteral("qbpage - %1").arg(qb::ide::QPath(page->ShortName)));
  QShortcut save(QKeySequence::Save, &window);
  QObject::connect(&save, &QShortcut::activated, [&] {
    if (page->SaveToFile(page->FileName))
      host.Dialogs().ShowError(QStringLiteral("Cannot save file"), qb::ide::TextForWindow(page->LastError), {});
  });
  QTimer check;
  // The page asks before a reload would throw away unsaved changes.
  QObject::connect(&check, &QTimer::timeout, [&] { page->CheckExternalChange(); });
  check.start(250);
  window.show();
  page->Timer1Timer();
  int result = app.exec();
  page->tvCodeExplorer->setParent(nullptr);
  return result;
}
