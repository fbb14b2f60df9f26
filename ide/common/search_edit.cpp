/*
 * Implements a line edit that filters a bound tree and puts it back when emptied. A mouse press in
 * the empty box saves the tree's expanded states; a key press lowers FSuppress, and the text
 * change it causes makes Changed queue one RunFilter and raise FSuppress again. Emptying the text
 * while FSuppress is down restores the saved states instead and increments FRestores, which
 * cancels passes still in the queue. FTree is a guarded pointer that turns null when the tree is
 * destroyed, so it is tested before use.
 */
#include "ide/common/search_edit.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QToolButton>

#include "platform/qt/qt_file_names.h"
#include "platform/qt/qt_text.h"

namespace qb::ide {

namespace {

QIcon ResourceIcon(const char* name) {
  QImage image;
  image.loadFromData(LoadResourceStream(name)->readAll(), "XPM");
  return QIcon(QPixmap::fromImage(image));
}

QToolButton* BoxButton(QWidget* parent, const char* name) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setAutoRaise(true);
  b->setCursor(Qt::ArrowCursor);
  b->setFocusPolicy(Qt::NoFocus);
  b->setFixedSize(20, 20);
  b->setStyleSheet("QToolButton { border: none; background: transparent; }");
  return b;
}

}  // namespace

TSearchEdit* TSearchEdit::CreateFor(QWidget* ownerForm, bool visible, const QString& prompt, QTreeView* tree,
                                    QWidget* parentPanel) {
  Q_UNUSED(ownerForm);
  auto* edit = new TSearchEdit(tree, parentPanel);
  if (parentPanel->layout() == nullptr) {
    auto* lay = new QHBoxLayout(parentPanel);
    lay->setContentsMargins(0, 0, 0, 0);
  }
  parentPanel->layout()->addWidget(edit);
  edit->setPlaceholderText(prompt);
  edit->setVisible(visible);
  return edit;
}

TSearchEdit::TSearchEdit(QTreeView* tree, QWidget* parent) : QLineEdit(parent), FTree(tree) {
  setObjectName("SearchEdit");
  setFixedHeight(20);
  FRegexButton = BoxButton(this, "RegexButton");
  FRegexButton->setCheckable(true);
  FRegexButton->setToolTip("Use regular expression");
  FRegexButton->setIcon(ResourceIcon("REGEX_ICON"));
  FRegexButton->setProperty("Tag", 0);
  FClearButton = BoxButton(this, "ClearButton");
  // Keeps the text clear of the two 20-pixel buttons that resizeEvent puts at the right edge.
  setTextMargins(0, 0, 40, 0);
  connect(this, &QLineEdit::textChanged, this, &TSearchEdit::Changed);
  connect(FRegexButton, &QToolButton::clicked, this, [this](bool down) {
    FRegexButton->setProperty("Tag", down ? 1 : 0);
    Changed();
  });
  connect(FClearButton, &QToolButton::clicked, this, [this] {
    // Changed returns early while FSuppress is set, so it is lowered first; otherwise clear()
    // would leave the tree filtered.
    FSuppress = false;
    clear();
  });
  RefreshButtons();
}

bool TSearchEdit::UseRegex() const { return FRegexButton->isChecked(); }

void TSearchEdit::RefreshButtons() {
  const bool has = !text().isEmpty();
  FClearButton->setEnabled(has);
  FClearButton->setIcon(ResourceIcon(has ? "CLEAR_SEARCH_ICON" : "SEARCH_ICON"));
  FClearButton->setToolTip(has ? "Clear search" : QString());
}

void TSearchEdit::Changed() {
  RefreshButtons();
  if (FSuppress) return;
  if (!text().isEmpty()) {
    // The pass runs after the key that started it has been handled.
    const QString t = text();
    const bool regex = UseRegex();
    // The count is copied along with the text: a pass queued at 0 finds 1 if the box was emptied
    // before it ran, and is dropped, so it cannot filter the restored tree.
    const int restores = FRestores;
    QMetaObject::invokeMethod(
        this,
        [this, t, regex, restores] {
          if (restores == FRestores) RunFilter(t, regex);
        },
        Qt::QueuedConnection);
    FSuppress = true;
  } else if (FTree) {
    ++FRestores;
    RestoreTreeExpandedStates(FTree, &FSavedStates);
    emit Restored();
  }
}

void TSearchEdit::RunFilter(const QString& t, bool regex) {
  if (!FTree) return;
  FilterTreeNodes(FFileNames ? qb::platform::QStringToFileName(t) : qb::platform::QStringToAnsi(t), FTree, regex);
  emit Filtered(t, regex);
}

void TSearchEdit::keyPressEvent(QKeyEvent* event) {
  FSuppress = false;
  if (event->key() == Qt::Key_Down) {
    if (FTree && FTree->isEnabled() && FTree->isVisible() && FTree->focusPolicy() != Qt::NoFocus) {
      QModelIndex first = FTree->model() ? FTree->model()->index(0, 0) : QModelIndex();
      if (first.isValid() && FTree->isRowHidden(first.row(), first.parent())) first = FTree->indexBelow(first);
      if (first.isValid()) FTree->setCurrentIndex(first);
      FTree->setFocus();
    }
    return;
  }
  // FSuppress is already down here, so clear() on a non-empty box goes on to restore the tree.
  if (event->key() == Qt::Key_Escape) {
    clear();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void TSearchEdit::mousePressEvent(QMouseEvent* event) {
  if (text().isEmpty() && FTree) {
    FTree->viewport()->update();
    // Saved while the box is empty, before a filter expands ancestors, so that a later restore
    // gives back the earlier layout.
    SaveTreeExpandedStates(FTree, &FSavedStates);
    FSuppress = true;
  }
  QLineEdit::mousePressEvent(event);
}

void TSearchEdit::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  const int y = (height() - 20) / 2;
  // In a box 200 wide the clear button lands at 180 and the regex button at 160.
  FClearButton->move(width() - 20, y);
  FRegexButton->move(width() - 40, y);
}

}  // namespace qb::ide
