/*
 * Shows named values in a two-level tree: categories on top, items below them, each with a live
 * editor widget in column 1. The widget itself holds the value, so reading, setting and refilling
 * go from the caption to the item and on to its widget. User edits and EditValue end in the same
 * callback, while filling the grid or replacing choices stays silent.
 */
#include "ide/editor/tools/comments/property_grid.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>

namespace qb::ide::comments {

namespace {
const QString kNone = QStringLiteral("None");
}

TPropertyGrid::TPropertyGrid(QWidget* parent) : QTreeWidget(parent) {
  setColumnCount(2);
  setHeaderLabels({QStringLiteral("Property"), QStringLiteral("Value")});
  setRootIsDecorated(true);
  setIndentation(12);
  setSelectionMode(QAbstractItemView::NoSelection);
  header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  header()->setStretchLastSection(true);
}

// The item is created inside the tree because spanning and expanding are settings of the view,
// which an item without a tree cannot reach.
QTreeWidgetItem* TPropertyGrid::AddCategory(const QString& caption) {
  auto* item = new QTreeWidgetItem(this, {caption});
  QFont bold = item->font(0);
  bold.setBold(true);
  item->setFont(0, bold);
  item->setFirstColumnSpanned(true);
  item->setExpanded(true);
  return item;
}

// Later lookups stop at the first item with the caption, whatever its category, so captions must
// be unique in the whole grid. setItemWidget hands the editor over to the tree.
void TPropertyGrid::AddText(QTreeWidgetItem* category, const QString& caption, const QString& value) {
  auto* item = new QTreeWidgetItem(category, {caption});
  auto* edit = new QLineEdit(value);
  edit->setObjectName(caption);
  edit->setCursorPosition(0);  // the start of a long address shows
  edit->setFrame(false);
  setItemWidget(item, 1, edit);
  connect(edit, &QLineEdit::editingFinished, this, [this, edit, caption] {
    // editingFinished also comes when the focus leaves, so one edit can raise it twice. Typing
    // sets the modified flag, and clearing it before the report lets each edit through once, even
    // if the handler moves the focus.
    if (edit->isModified()) {
      edit->setModified(false);
      Report(caption, edit->text());
    }
  });
  category->setExpanded(true);
}

void TPropertyGrid::AddList(QTreeWidgetItem* category, const QString& caption, const QStringList& choices,
                            const QString& value) {
  auto* item = new QTreeWidgetItem(category, {caption});
  auto* list = new QComboBox;
  list->setObjectName(caption);
  list->setEditable(false);
  list->addItem(kNone);
  for (const QString& c : choices)
    if (c != kNone) list->addItem(c);
  // findText gives -1 for an unknown value, and index -1 leaves the box blank.
  list->setCurrentIndex(value.isEmpty() ? 0 : list->findText(value));
  setItemWidget(item, 1, list);
  // activated comes from the user's choice, not from setCurrentIndex, so code that selects an
  // entry must report it itself.
  connect(list, &QComboBox::activated, this, [this, list, caption](int) { Report(caption, list->currentText()); });
  category->setExpanded(true);
}

void TPropertyGrid::SetChoices(const QString& caption, const QStringList& choices) {
  auto* list = qobject_cast<QComboBox*>(Editor(caption));
  if (!list) return;
  // Read before clear empties the box. If "a.bmp" was selected and is no longer a choice, findText
  // gives -1 and nothing is selected.
  QString value = list->currentText();
  list->clear();
  list->addItem(kNone);
  for (const QString& c : choices)
    if (c != kNone) list->addItem(c);
  list->setCurrentIndex(value.isEmpty() ? 0 : list->findText(value));
}

void TPropertyGrid::ClearItems() { clear(); }

QTreeWidgetItem* TPropertyGrid::Find(const QString& caption) const {
  for (int c = 0; c < topLevelItemCount(); ++c) {
    QTreeWidgetItem* category = topLevelItem(c);
    for (int i = 0; i < category->childCount(); ++i)
      if (category->child(i)->text(0) == caption) return category->child(i);
  }
  return nullptr;
}

QWidget* TPropertyGrid::Editor(const QString& caption) const {
  QTreeWidgetItem* item = Find(caption);
  return item ? itemWidget(item, 1) : nullptr;
}

QString TPropertyGrid::Value(const QString& caption) const {
  QWidget* editor = Editor(caption);
  if (auto* edit = qobject_cast<QLineEdit*>(editor)) return edit->text();
  if (auto* list = qobject_cast<QComboBox*>(editor)) return list->currentText();
  return {};
}

bool TPropertyGrid::EditValue(const QString& caption, const QString& value) {
  QWidget* editor = Editor(caption);
  if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
    // setText resets the modified flag, so leaving the field later does not report this value a
    // second time.
    edit->setText(value);
    Report(caption, value);
    return true;
  }
  if (auto* list = qobject_cast<QComboBox*>(editor)) {
    // The match is exact and case-sensitive; on failure the selection stays and nothing is
    // reported.
    int index = list->findText(value);
    if (index < 0) return false;
    list->setCurrentIndex(index);
    Report(caption, value);
    return true;
  }
  return false;
}

QStringList TPropertyGrid::Captions() const {
  QStringList captions;
  for (int c = 0; c < topLevelItemCount(); ++c)
    for (int i = 0; i < topLevelItem(c)->childCount(); ++i) captions << topLevelItem(c)->child(i)->text(0);
  return captions;
}

void TPropertyGrid::Report(const QString& caption, const QString& value) {
  // Calling an empty std::function would throw, so a grid without a handler drops the edit.
  if (OnEdit) OnEdit(caption, value);
}

}  // namespace qb::ide::comments
