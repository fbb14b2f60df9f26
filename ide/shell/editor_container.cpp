#include "ide/shell/editor_container.h"

#include <QTabBar>

namespace qb::ide {

TfrmEditorContainer::TfrmEditorContainer(QWidget* parent) : QTabWidget(parent) {
  setObjectName("frmEditorContainer");
  setDocumentMode(true);
  setTabsClosable(true);
  setMovable(true);
  connect(this, &QTabWidget::currentChanged, this, [this](int) {
    if (OnPageChanged) OnPageChanged(currentWidget());
  });
  connect(this, &QTabWidget::tabCloseRequested, this, [this](int index) { ClosePage(widget(index)); });
}

int TfrmEditorContainer::DockPage(QWidget* page, const QString& caption) {
  int index = addTab(page, caption);
  setCurrentIndex(index);
  return index;
}

QWidget* TfrmEditorContainer::ActiveEditorForm() const {
  QWidget* page = currentWidget();
  return page && page->property("editorPage").toBool() ? page : nullptr;
}

bool TfrmEditorContainer::ClosePage(QWidget* page) {
  int index = indexOf(page);
  if (index < 0) return false;
  if (OnCloseQuery && !OnCloseQuery(page)) return false;
  removeTab(index);
  page->deleteLater();
  return true;
}

}  // namespace qb::ide
