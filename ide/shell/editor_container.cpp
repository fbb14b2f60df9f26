#include "ide/shell/editor_container.h"

#include <QMenu>
#include <QPainter>
#include <QTabBar>

namespace qb::ide {

namespace {

// The page tabs: a tab is never wider than a name of kMostLetters average
// letters; a longer name (a file system takes 255 bytes) shows its start
// and its end, the whole name being the tab's tool tip. Tabs keep that
// width when they do not all fit: the bar scrolls, no name is cut short.
class TPageTabBar : public QTabBar {
 public:
  static constexpr int kMostLetters = 48;
  explicit TPageTabBar(QWidget* parent) : QTabBar(parent) { setElideMode(Qt::ElideMiddle); }

 protected:
  QSize tabSizeHint(int index) const override {
    QSize size = QTabBar::tabSizeHint(index);
    const int most = fontMetrics().averageCharWidth() * kMostLetters;
    if (size.width() > most) size.setWidth(most);
    return size;
  }
  QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }
};

}  // namespace

TfrmEditorContainer::TfrmEditorContainer(QWidget* parent) : QTabWidget(parent) {
  setObjectName("frmEditorContainer");
  setTabBar(new TPageTabBar(this));
  setDocumentMode(true);
  setTabsClosable(true);
  setMovable(true);
  connect(this, &QTabWidget::currentChanged, this, [this](int) {
    if (OnPageChanged) OnPageChanged(currentWidget());
  });
  connect(this, &QTabWidget::tabCloseRequested, this, [this](int index) { ClosePage(widget(index)); });
  tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(tabBar(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    int index = tabBar()->tabAt(at);
    if (index >= 0) setCurrentIndex(index);
    if (PopupMenu) PopupMenu->popup(tabBar()->mapToGlobal(at));
  });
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

void TfrmEditorContainer::paintEvent(QPaintEvent* event) {
  QTabWidget::paintEvent(event);
  if (count() > 0) return;
  // An empty editor area says how to fill it.
  QPainter p(this);
  QColor text = palette().color(QPalette::WindowText);
  text.setAlpha(120);
  p.setPen(text);
  QFont f = font();
  f.setPointSizeF(f.pointSizeF() * 1.3);
  p.setFont(f);
  p.drawText(rect().adjusted(0, -20, 0, -20), Qt::AlignCenter, "No file is open");
  f.setPointSizeF(font().pointSizeF());
  p.setFont(f);
  p.drawText(rect().adjusted(24, 24, -24, 24), Qt::AlignCenter | Qt::TextWordWrap,
             "Open a file with Ctrl+O or a project with Ctrl+Shift+O");
}

void TfrmEditorContainer::UndockPage(QWidget* page) {
  int index = indexOf(page);
  if (index >= 0) removeTab(index);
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
