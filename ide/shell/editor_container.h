// The container of the editor pages: the docking site in the middle of the
// main window where editor pages and the start page are docked as tabs. It
// knows its active page, tells the main window when the page changes and
// asks each page whether it may close.
#pragma once

#include <QTabWidget>
#include <functional>

class QMenu;

namespace qb::ide {

class TfrmEditorContainer : public QTabWidget {
  Q_OBJECT
 public:
  explicit TfrmEditorContainer(QWidget* parent = nullptr);

  // Docks a page (editor page or start page) as a tab and makes it active.
  int DockPage(QWidget* page, const QString& caption);
  QWidget* ActivePage() const { return currentWidget(); }
  // The editor page of the active docked page; nil until the editor
  // pages exist (a page is an editor page when it says so with the
  // property "editorPage").
  QWidget* ActiveEditorForm() const;

  // Called with the new active page (nil when none is left).
  std::function<void(QWidget*)> OnPageChanged;
  // Asked before a page closes; false keeps it.
  std::function<bool(QWidget*)> OnCloseQuery;

  // Closes one page after asking; true when it is gone.
  bool ClosePage(QWidget* page);
  // Removes a page's tab without asking (the page stays alive).
  void UndockPage(QWidget* page);

  // The pop-up menu of the page tabs; none when nil.
  QMenu* PopupMenu = nullptr;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace qb::ide
