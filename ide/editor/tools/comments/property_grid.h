// A small property inspector: categories with named items, each item
// edited in place by a line edit (text) or a drop-down list that accepts
// only its choices. Every edit is reported with the item's caption.
#pragma once

#include <QStringList>
#include <QTreeWidget>
#include <functional>

class QComboBox;
class QLineEdit;

namespace qb::ide::comments {

class TPropertyGrid : public QTreeWidget {
  Q_OBJECT
 public:
  explicit TPropertyGrid(QWidget* parent = nullptr);

  QTreeWidgetItem* AddCategory(const QString& caption);
  void AddText(QTreeWidgetItem* category, const QString& caption, const QString& value);
  // A list shows "None" as its first choice; an empty value selects it.
  // A value that is not among the choices selects nothing.
  void AddList(QTreeWidgetItem* category, const QString& caption, const QStringList& choices, const QString& value);
  // Replaces the choices of a list item, keeping its value when it is
  // still a choice.
  void SetChoices(const QString& caption, const QStringList& choices);
  void ClearItems();

  // The item's value ("" for a list showing "None" or nothing).
  QString Value(const QString& caption) const;
  // Edits as the user does: types the text and confirms it, or picks an
  // entry of the list (false when there is no such choice).
  bool EditValue(const QString& caption, const QString& value);
  QWidget* Editor(const QString& caption) const;
  // The captions of the items in order (categories left out).
  QStringList Captions() const;

  std::function<void(const QString& caption, const QString& value)> OnEdit;

 private:
  QTreeWidgetItem* Find(const QString& caption) const;
  void Report(const QString& caption, const QString& value);
};

}  // namespace qb::ide::comments
