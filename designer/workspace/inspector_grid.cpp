/*
 * Shows a tree of caption and value rows in a two-column Qt tree view and lets the user edit the
 * values. The rows own their text and children; the model hands Qt raw pointers into that tree,
 * and the delegate opens an editor that suits the row's kind. A user's edit runs from the editor
 * through the delegate and the model's setData to CommitValue, which stores it and calls the
 * handlers. Values set from code go through the row setters, which refresh the cell but do not
 * call OnChange. Structural changes need model notifications around them, or a
 * BeginUpdate/EndUpdate pair around a batch.
 */
#include "designer/workspace/inspector_grid.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>
#include <cmath>

#include "designer/diagram/blocks.h"
#include "platform/colors.h"
#include "platform/numparse.h"
#include "platform/qt/colors.h"
#include "platform/qt/qt_text.h"
#include "platform/text.h"

namespace qb::workspace {

using qb::designer::TInspectorComboStyle;
using qb::designer::TInspectorRowKind;
using qb::platform::AnsiToQString;
using qb::platform::QStringToAnsi;

// ---- rows ---------------------------------------------------------------------------

TInspectorItem::TInspectorItem(TInspectorGrid* grid, TInspectorItem* parent, TRowKind kind, std::string caption)
    : FGrid(grid), FParent(parent), FKind(kind), FCaption(std::move(caption)) {
  // A font-style row offers bold, italic and underline from the start, in
  // the order of the style bits; the designer adds "strikeout" as the
  // fourth.
  if (FKind == TRowKind::FontStyle) {
    FChoices = {"bold", "italic", "underline"};
    // The ticks are paired with the choices by index, so both lists must keep the same length.
    FChoiceChecks.assign(FChoices.size(), false);
    FText = "[]";
  }
}

std::string TInspectorItem::ParentCaption() const { return FParent ? FParent->FCaption : std::string(); }

// Searches the direct children only and returns the first match; FindAnywhere covers the whole
// tree.
TInspectorItem* TInspectorItem::ChildByCaption(const std::string& caption) const {
  for (const auto& c : FChildren)
    if (qb::platform::AnsiSameText(c->FCaption, caption)) return c.get();
  return nullptr;
}

// The position is looked up by address on each call, so it stays right after siblings come and go.
// The root gives 0; a row its parent does not hold gives -1.
int TInspectorItem::IndexInParent() const {
  if (FParent == nullptr) return 0;
  for (size_t i = 0; i < FParent->FChildren.size(); ++i)
    if (FParent->FChildren[i].get() == this) return int(i);
  return -1;
}

// A row taken out of the grid has a null FGrid, so a handler that still holds it can set values
// without reaching the view.
void TInspectorItem::Changed() {
  if (FGrid) FGrid->RowChanged(*this);
}

// The flag is kept even when the view cannot take it yet: ApplyHidden does nothing during a batch,
// and Rebuilt applies the flags at its end.
void TInspectorItem::SetHidden(bool value) {
  FHidden = value;
  if (FGrid) FGrid->ApplyHidden(*this);
}

// A choice may be written "shown=stored" and is split at the first '='. "Red=1=2" shows "Red" and
// stores "1=2"; a choice without '=' serves as both.
std::string TInspectorItem::ShownPart(const std::string& choice) {
  const size_t eq = choice.find('=');
  return eq == std::string::npos ? choice : choice.substr(0, eq);
}

std::string TInspectorItem::StoredPart(const std::string& choice) {
  const size_t eq = choice.find('=');
  return eq == std::string::npos ? choice : choice.substr(eq + 1);
}

// The text of the value cell. A percent row holding "50" shows "50 %", an empty one stays empty;
// Text() leaves the suffix off, and that is what the editors load.
std::string TInspectorItem::DisplayText() const {
  if (FKind == TRowKind::Percent) return FText.empty() ? FText : FText + " %";
  if (FKind == TRowKind::Check) return FChecked ? OnText : OffText;
  return FText;
}

// Selects by stored value, while SetText matches the shown part. With NamesShown and the choices
// "Left=0" and "Right=1", the value "1" gives index 1 and the text "Right". A value that matches
// nothing gives index -1 and is shown as it is. Without NamesShown the whole choice string must
// equal the value.
void TInspectorItem::SelectValue(const std::string& value) {
  FItemIndex = -1;
  for (size_t i = 0; i < FChoices.size(); ++i) {
    const std::string key = NamesShown ? StoredPart(FChoices[i]) : FChoices[i];
    if (key == value) {
      FItemIndex = int(i);
      break;
    }
  }
  FText = FItemIndex >= 0 && NamesShown ? ShownPart(FChoices[size_t(FItemIndex)]) : value;
  Changed();
}

// Translates to the designer interface's smaller set of kinds; percent, colour and button rows
// have no counterpart there and report Text.
TInspectorRowKind TInspectorItem::Kind() const {
  switch (FKind) {
    case TRowKind::Number: return TInspectorRowKind::Spin;
    case TRowKind::Check: return TInspectorRowKind::CheckBox;
    case TRowKind::Choice: return TInspectorRowKind::Combo;
    case TRowKind::FontStyle: return TInspectorRowKind::FontStyle;
    default: return TInspectorRowKind::Text;
  }
}

std::string TInspectorItem::Text() const {
  if (FKind == TRowKind::Check) return FChecked ? OnText : OffText;
  return FText;
}

void TInspectorItem::SetText(const std::string& value) {
  if (FKind == TRowKind::Check) {
    // A check row keeps a flag instead of the text, and text it does not recognise unticks it. An
    // empty OnText is left out of the test, since an empty value would otherwise tick the row.
    FChecked = qb::platform::AnsiSameText(value, "true") || (!OnText.empty() && value == OnText);
  } else if (FKind == TRowKind::Choice) {
    // A choice row shows the text of the choice the value selects.
    FText = value;
    // Text that matches no choice is kept with index -1, so a combo that allows typing can hold a
    // value outside its list.
    FItemIndex = -1;
    for (size_t i = 0; i < FChoices.size(); ++i)
      if (ShownPart(FChoices[i]) == value) FItemIndex = int(i);
  } else {
    FText = value;
  }
  Changed();
}

// Text with a fraction is cut toward zero, so "-2.7" gives -2. Text that is no number gives 0,
// which the caller cannot tell from a real zero.
int64_t TInspectorItem::IntValue() const {
  int64_t v = 0;
  if (qb::platform::TryStrToInt64(FText, v)) return v;
  double d = 0;
  return qb::platform::TryStrToFloat(FText, d) ? int64_t(std::trunc(d)) : 0;
}

void TInspectorItem::SetIntValue(int64_t value) { SetText(std::to_string(value)); }

bool TInspectorItem::BoolValue() const {
  return FKind == TRowKind::Check ? FChecked : qb::platform::AnsiSameText(FText, "true");
}

// A check row sets its flag directly, whatever its OnText and OffText are; other kinds store the
// word that BoolValue reads back.
void TInspectorItem::SetBoolValue(bool value) {
  if (FKind == TRowKind::Check) {
    FChecked = value;
    Changed();
  } else {
    SetText(value ? "true" : "false");
  }
}

void TInspectorItem::SetEnabled(bool value) {
  FEnabled = value;
  Changed();
}

// Clears the ticks and drops an index beyond the new list. The row's text is left alone and the
// cell is not refreshed here.
void TInspectorItem::SetChoices(const std::vector<std::string>& choices) {
  FChoices = choices;
  FChoiceChecks.assign(choices.size(), false);
  if (FItemIndex >= int(FChoices.size())) FItemIndex = -1;
}

// An index out of range means no selection (-1) and leaves the text as it was.
void TInspectorItem::SetItemIndex(int index) {
  FItemIndex = index >= 0 && size_t(index) < FChoices.size() ? index : -1;
  if (FItemIndex >= 0 && FKind == TRowKind::Choice) FText = ShownPart(FChoices[size_t(FItemIndex)]);
  Changed();
}

TInspectorComboStyle TInspectorItem::ComboStyle() const {
  return ListOnly ? TInspectorComboStyle::DropDownList : TInspectorComboStyle::DropDown;
}

void TInspectorItem::SetComboStyle(TInspectorComboStyle style) { ListOnly = style == TInspectorComboStyle::DropDownList; }

void TInspectorItem::SetChecked(bool value) { SetBoolValue(value); }

void TInspectorItem::AddChoice(const std::string& caption, const std::string&) {
  FChoices.push_back(caption);
  FChoiceChecks.push_back(false);
}

void TInspectorItem::SetChoiceChecked(size_t index, bool value) {
  if (index >= FChoiceChecks.size()) return;
  FChoiceChecks[index] = value;
  // A font-style row shows its ticked choices as a set.
  if (FKind == TRowKind::FontStyle) {
    // Ticking bold and underline gives "[bold,underline]", and no ticks give "[]". The size test
    // puts a comma before each name but the first, since s then holds more than the bracket.
    std::string s = "[";
    for (size_t i = 0; i < FChoices.size(); ++i)
      if (FChoiceChecks[i]) s += (s.size() > 1 ? "," : "") + FChoices[i];
    FText = s + "]";
  }
  Changed();
}

// ---- the model ------------------------------------------------------------------------

class TInspectorGridModel : public QAbstractItemModel {
 public:
  explicit TInspectorGridModel(TInspectorGrid& grid) : FGrid(grid) {}

  // An invalid index stands for the root, as Qt's tree models expect. The result is null while the
  // grid has no root.
  TInspectorItem* Item(const QModelIndex& index) const {
    return index.isValid() ? static_cast<TInspectorItem*>(index.internalPointer()) : FGrid.Root();
  }
  // The root and null give the invalid index. A valid index carries the raw row pointer, so it is
  // good only as long as the row lives; that is why rows are removed between the begin and end
  // calls below.
  QModelIndex IndexOf(const TInspectorItem* item, int column) const {
    if (item == nullptr || item == FGrid.Root() || item->ParentItem() == nullptr) return {};
    return createIndex(item->IndexInParent(), column, const_cast<TInspectorItem*>(item));
  }

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override {
    TInspectorItem* p = Item(parent);
    // A position outside the tree must give an invalid index, since the row pointer is read from
    // the child list right after.
    if (p == nullptr || row < 0 || size_t(row) >= p->Items().size() || column < 0 || column > 1) return {};
    return createIndex(row, column, p->Items()[size_t(row)].get());
  }
  QModelIndex parent(const QModelIndex& child) const override {
    if (!child.isValid()) return {};
    return IndexOf(Item(child)->ParentItem(), 0);
  }
  int rowCount(const QModelIndex& parent = {}) const override {
    // Only the caption column has children, which is Qt's convention for tree models.
    if (parent.column() > 0) return 0;
    TInspectorItem* p = Item(parent);
    return p ? int(p->Items().size()) : 0;
  }
  int columnCount(const QModelIndex& = {}) const override { return 2; }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o == Qt::Horizontal && role == Qt::DisplayRole) return section == 0 ? "Property" : "Value";
    return {};
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (!index.isValid()) return {};
    TInspectorItem* it = Item(index);
    Qt::ItemFlags f = Qt::ItemIsSelectable;
    if (it->Enabled()) f |= Qt::ItemIsEnabled;
    // Group rows have no value to edit, and check rows are toggled in the cell without opening an
    // editor.
    if (index.column() == 1 && it->RowKind() != TRowKind::Group) {
      if (it->RowKind() == TRowKind::Check) f |= Qt::ItemIsUserCheckable;
      else f |= Qt::ItemIsEditable;
    }
    return f;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    TInspectorItem* it = Item(index);
    if (role == Qt::DisplayRole || role == Qt::EditRole)
      return AnsiToQString(index.column() == 0 ? it->Caption() : it->DisplayText());
    // The check role is answered for check rows only; a value here for other rows would make the
    // view draw a box in them.
    if (role == Qt::CheckStateRole && index.column() == 1 && it->RowKind() == TRowKind::Check)
      return it->Checked() ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::BackgroundRole && it->RowColor != qb::platform::clNone) {
      const QColor c = qb::platform::ColorToQColor(it->RowColor, FGrid.palette());
      if (c.isValid()) return c;
    }
    // A colour given as decoration is drawn by the view as a small swatch beside the text. Text
    // that does not parse as a colour gets none.
    if (role == Qt::DecorationRole && index.column() == 1 && it->RowKind() == TRowKind::Colour) {
      qb::platform::TColor c = 0;
      if (qb::platform::StringToColor(it->Text(), c)) {
        const QColor q = qb::platform::ColorToQColor(c, FGrid.palette());
        if (q.isValid()) return q;
      }
    }
    return {};
  }
  // Hands a user's edit to CommitValue. True means the edit was handled, not that the value was
  // taken, since OnEdit may still refuse it.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (!index.isValid() || index.column() != 1) return false;
    TInspectorItem* it = Item(index);
    if (role == Qt::CheckStateRole && it->RowKind() == TRowKind::Check) {
      const bool on = value.toInt() == Qt::Checked;
      // The tick travels as the row's own on or off text, so the handlers receive a string just as
      // they do for other kinds.
      FGrid.CommitValue(*it, on ? it->OnText : it->OffText);
      return true;
    }
    if (role == Qt::EditRole) {
      FGrid.CommitValue(*it, QStringToAnsi(value.toString()));
      return true;
    }
    return false;
  }

  // The base class keeps its notification calls protected; these wrappers open them to the grid.
  // Each begin must come before the rows change and be matched by its end.
  void Reset(bool begin) {
    if (begin) beginResetModel();
    else endResetModel();
  }
  void BeginInsert(TInspectorItem* parent, int row) { beginInsertRows(IndexOf(parent, 0), row, row); }
  void EndInsert() { endInsertRows(); }
  void BeginRemove(TInspectorItem* parent, int row) { beginRemoveRows(IndexOf(parent, 0), row, row); }
  void EndRemove() { endRemoveRows(); }
  // Refreshes both cells of a row. The root has no index, so nothing is emitted for it.
  void RowData(TInspectorItem* item) {
    const QModelIndex a = IndexOf(item, 0), b = IndexOf(item, 1);
    if (a.isValid()) emit dataChanged(a, b);
  }

 private:
  TInspectorGrid& FGrid;
};

// ---- the delegate ---------------------------------------------------------------------

namespace {

// A read-only value with a "..." button (button rows).
class TButtonEditor : public QWidget {
 public:
  TButtonEditor(QWidget* parent, const QString& text) : QWidget(parent) {
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    Edit = new QLineEdit(text, this);
    Edit->setReadOnly(true);
    Button = new QPushButton("...", this);
    Button->setObjectName("ellipsis");
    Button->setFixedWidth(24);
    l->addWidget(Edit);
    l->addWidget(Button);
    // The view gives focus to the editor widget it opens; the proxy passes it on to the line edit
    // inside.
    setFocusProxy(Edit);
  }
  QLineEdit* Edit;
  QPushButton* Button;
};

class TInspectorDelegate : public QStyledItemDelegate {
 public:
  TInspectorDelegate(TInspectorGrid& grid, TInspectorGridModel& model) : QStyledItemDelegate(&grid), FGrid(grid), FModel(model) {}

  // Chooses the editor by row kind. Number rows get the plain line edit of the default case, and
  // their range is applied later in CommitValue.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
    TInspectorItem* it = FModel.Item(index);
    switch (it->RowKind()) {
      case TRowKind::Choice:
      case TRowKind::Colour: {
        auto* combo = new QComboBox(parent);
        combo->setObjectName("inspectorCombo");
        std::vector<std::string> choices = it->Choices();
        // A colour row offers the known colour names instead of its own choices, and stays
        // editable so that other values can be typed.
        if (it->RowKind() == TRowKind::Colour) {
          choices.clear();
          for (const auto& [name, v] : qb::diagram::ColorIdents().Items) choices.push_back(name);
        }
        for (const std::string& c : choices) combo->addItem(AnsiToQString(TInspectorItem::ShownPart(c)));
        combo->setEditable(it->RowKind() == TRowKind::Colour || !it->ListOnly);
        // Without this, Return would add the typed text to the combo's list.
        if (combo->isEditable()) combo->setInsertPolicy(QComboBox::NoInsert);
        // createEditor is const, but installing the filter and emitting the delegate's signals
        // need a non-const delegate.
        auto* self = const_cast<TInspectorDelegate*>(this);
        // A pick from the list commits at once; the focus leaving the
        // closed editor afterwards commits nothing more.
        QObject::connect(combo, &QComboBox::activated, combo, [self, combo] {
          // The view installs the delegate as event filter on the combo, and the code below adds
          // it to the inner line edit, so it has to come off both.
          combo->removeEventFilter(self);
          if (combo->lineEdit()) combo->lineEdit()->removeEventFilter(self);
          emit self->commitData(combo);
          emit self->closeEditor(combo);
        });

        // A double click in the editor of an "Action" row goes to the grid.
        if (combo->lineEdit()) combo->lineEdit()->installEventFilter(self);
        return combo;
      }
      case TRowKind::Percent: {
        auto* spin = new QSpinBox(parent);
        // A stored value outside 0 to 100 opens as the nearest bound: "150" appears as 100.
        spin->setRange(0, 100);
        spin->setSuffix(" %");
        return spin;
      }
      case TRowKind::Button: {
        auto* editor = new TButtonEditor(parent, AnsiToQString(it->Text()));
        // The row is found again at the click: one the grid no longer
        // shows has no button to answer.
        const QPersistentModelIndex at(index);
        TInspectorGrid* grid = &FGrid;
        TInspectorGridModel* model = &FModel;
        QObject::connect(editor->Button, &QPushButton::clicked, editor, [grid, model, at] {
          TInspectorItem* row = at.isValid() ? model->Item(at) : nullptr;
          if (row == nullptr || !row->OnButton) return;
          // Run inside a handler scope, so a handler that deletes or rebuilds rows does not
          // destroy the row it was called with.
          grid->RunRowHandler([row] { row->OnButton(*row); });
        });
        return editor;
      }
      default: {
        auto* edit = new QLineEdit(parent);
        edit->setObjectName("inspectorEdit");
        return edit;
      }
    }
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    TInspectorItem* it = FModel.Item(index);
    const QString text = AnsiToQString(it->Text());
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
      // Text that is not in the list gives -1 and moves no selection; an editable combo then shows
      // the text itself.
      const int i = combo->findText(text);
      if (i >= 0) combo->setCurrentIndex(i);
      if (combo->isEditable()) combo->setEditText(text);
    } else if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
      spin->setValue(int(it->IntValue()));
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
      edit->setText(text);
    }
  }

  // Reads the editor by its widget type. The spin box gives its bare number, so a percent row
  // receives "50" and not "50 %".
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    QString text;
    if (auto* combo = qobject_cast<QComboBox*>(editor)) text = combo->currentText();
    else if (auto* spin = qobject_cast<QSpinBox*>(editor)) text = QString::number(spin->value());
    else if (auto* edit = qobject_cast<QLineEdit*>(editor)) text = edit->text();
    else return;  // button rows change only through their button
    model->setData(index, text, Qt::EditRole);
  }

  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override {
    editor->setGeometry(option.rect);
  }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    // The event stops here even when no handler is set, so the line edit does not select a word on
    // a double click.
    if (event->type() == QEvent::MouseButtonDblClick && qobject_cast<QLineEdit*>(object)) {
      if (FGrid.OnEditorDblClick) FGrid.RunRowHandler([this] { FGrid.OnEditorDblClick(FGrid); });
      return true;
    }
    // Return commits and closes the editor at once (and only once: an
    // editable combo would also report the text as picked).
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        auto* editor = qobject_cast<QWidget*>(object);
        // The key may arrive at the combo's inner line edit, but the view knows the combo as its
        // editor. The commit and close signals must name the combo, so it takes the line edit's
        // place.
        if (auto* combo = qobject_cast<QComboBox*>(editor ? editor->parentWidget() : nullptr);
            combo && combo->lineEdit() == editor)
          editor = combo;
        if (editor != nullptr) {
          // The filter comes off before the commit, because closing takes the focus away and the
          // base class would commit again on that event.
          editor->removeEventFilter(this);
          if (auto* combo = qobject_cast<QComboBox*>(editor); combo && combo->lineEdit())
            combo->lineEdit()->removeEventFilter(this);
          emit commitData(editor);
          emit closeEditor(editor, QAbstractItemDelegate::NoHint);
          return true;
        }
      }
    }
    // The remaining keys and the loss of focus get the standard delegate handling.
    return QStyledItemDelegate::eventFilter(object, event);
  }

 private:
  TInspectorGrid& FGrid;
  TInspectorGridModel& FModel;
};

}  // namespace

// ---- the grid ---------------------------------------------------------------------------

TInspectorGrid::TInspectorGrid(QWidget* parent) : QTreeView(parent) {
  // The model has no Qt parent, so the destructor deletes it; the delegate is a child of the grid
  // and goes with it.
  FModel = new TInspectorGridModel(*this);
  setModel(FModel);
  setItemDelegate(new TInspectorDelegate(*this, *FModel));
  // Double clicks are left out of the triggers because the handler connected below decides what
  // they do.
  setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setAlternatingRowColors(false);
  setUniformRowHeights(true);
  // The names are shown whole; the values take the rest of the width and
  // never scroll sideways (an editor that opens does not move them).
  header()->setStretchLastSection(true);
  header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  header()->setSectionResizeMode(1, QHeaderView::Stretch);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Hiding the bar does not stop the view from scrolling to a cell by itself, so an offset is set
  // back to zero.
  QObject::connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    if (value != 0) horizontalScrollBar()->setValue(0);
  });
  setRootIsDecorated(true);
  QObject::connect(this, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
    TInspectorItem* it = FModel->Item(index);
    if (it == nullptr) return;
    // On an "Action" row a double click in either column calls the handler instead of opening an
    // editor. The row is made current first, so SelectedItem returns it during the call.
    if (OnEditorDblClick && it->Caption() == "Action") {
      setCurrentIndex(ValueIndex(it));
      RunRowHandler([this] { OnEditorDblClick(*this); });
    } else if (index.column() == 1) {
      edit(index);
    }
  });
  // This has to come after setModel, which gives the view a new selection model; a connection to
  // an earlier one would not follow.
  QObject::connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
                   [this](const QModelIndex& current, const QModelIndex&) {
                     TInspectorItem* it = current.isValid() ? FModel->Item(current) : nullptr;
                     if (it && OnSelectItem) OnSelectItem(*this, *it);
                   });
}

TInspectorGrid::~TInspectorGrid() {
  // The view lets go of the model first, so it does not reach into a deleted one while it is torn
  // down.
  setModel(nullptr);
  delete FModel;
}

// Replaces the whole tree by a lone, invisible root. The old rows leave between the two reset
// calls, so the view keeps no index into them.
TInspectorItem* TInspectorGrid::CreateRoot() {
  FModel->Reset(true);
  Bury(std::move(FRoot));
  FRoot = std::make_unique<TInspectorItem>(this, nullptr, TRowKind::Group, std::string());
  FModel->Reset(false);
  return FRoot.get();
}

// Clears the grid pointer throughout the subtree. CommitValue compares that pointer to learn
// whether a row survived a handler.
void TInspectorGrid::Detach(TInspectorItem& row) {
  row.FGrid = nullptr;
  for (auto& c : row.FChildren) Detach(*c);
}

// Takes ownership of removed rows. Outside a handler they are destroyed on return; while one runs
// they wait in FBuried, because the handler or CommitValue may still hold a reference to them.
void TInspectorGrid::Bury(std::unique_ptr<TInspectorItem> rows) {
  if (!rows) return;
  Detach(*rows);
  if (FCommitting > 0) FBuried.push_back(std::move(rows));
}

// Leaves the grid without a root; the next Add makes one. During a batch the reset is already
// open, so only the rows are dropped.
void TInspectorGrid::ClearRows() {
  if (FUpdating == 0) FModel->Reset(true);
  Bury(std::move(FRoot));
  if (FUpdating == 0) {
    FModel->Reset(false);
    Rebuilt();
  }
}

TInspectorItem* TInspectorGrid::Add(TInspectorItem* parent, TRowKind kind, const std::string& caption) {
  // A null parent means the top level, with the root made on first use.
  if (parent == nullptr) parent = FRoot ? FRoot.get() : CreateRoot();
  auto made = std::make_unique<TInspectorItem>(this, parent, kind, caption);
  TInspectorItem* row = made.get();
  // Qt must hear of the row before it exists, at the position it will take: with three children
  // present, the new one is row 3. During a batch the open reset covers it.
  if (FUpdating == 0) FModel->BeginInsert(parent, int(parent->FChildren.size()));
  parent->FChildren.push_back(std::move(made));
  if (FUpdating == 0) {
    FModel->EndInsert();
    expand(CaptionIndex(parent));
  }
  return row;
}

// Removes a row with its children. The root has no parent and is refused here; CreateRoot and
// ClearRows replace or drop it.
void TInspectorGrid::Delete(TInspectorItem* row) {
  if (row == nullptr || row->FParent == nullptr) return;
  TInspectorItem* parent = row->FParent;
  const int i = row->IndexInParent();
  if (i < 0) return;
  if (FUpdating == 0) FModel->BeginRemove(parent, i);
  // Moved out before the erase, so that Bury decides when the row dies.
  std::unique_ptr<TInspectorItem> removed = std::move(parent->FChildren[size_t(i)]);
  parent->FChildren.erase(parent->FChildren.begin() + i);
  Bury(std::move(removed));
  if (FUpdating == 0) FModel->EndRemove();
}

// Lists each row before its children, with the root first. A root holding A and B, where A has the
// child C, gives root, A, C, B; without a root the list is empty.
std::vector<TInspectorItem*> TInspectorGrid::AllItems() const {
  std::vector<TInspectorItem*> out;
  std::function<void(TInspectorItem*)> walk = [&](TInspectorItem* it) {
    out.push_back(it);
    for (const auto& c : it->Items()) walk(c.get());
  };
  if (FRoot) walk(FRoot.get());
  return out;
}

TInspectorItem* TInspectorGrid::FindAnywhere(const std::string& caption) const {
  for (TInspectorItem* it : AllItems())
    if (qb::platform::AnsiSameText(it->Caption(), caption)) return it;
  return nullptr;
}

void TInspectorGrid::BeginUpdate() {
  // Batches may nest: the outermost call opens the model reset, and the matching EndUpdate closes
  // it.
  if (FUpdating++ == 0) FModel->Reset(true);
}

void TInspectorGrid::EndUpdate() {
  // An EndUpdate without a matching begin is ignored, so the counter does not fall below zero.
  if (FUpdating == 0 || --FUpdating > 0) return;
  FModel->Reset(false);
  Rebuilt();
}

// A model reset makes the view forget which rows were expanded or hidden, so both are set again.
void TInspectorGrid::Rebuilt() {
  expandAll();
  for (TInspectorItem* it : AllItems()) ApplyHidden(*it);
}

TInspectorItem* TInspectorGrid::SelectedItem() const {
  const QModelIndex i = currentIndex();
  return i.isValid() ? FModel->Item(i) : nullptr;
}

QModelIndex TInspectorGrid::ValueIndex(const TInspectorItem* row) const { return FModel->IndexOf(row, 1); }
QModelIndex TInspectorGrid::CaptionIndex(const TInspectorItem* row) const { return FModel->IndexOf(row, 0); }

TInspectorGrid::THandlerScope::THandlerScope(TInspectorGrid& grid) : FGrid(grid) { ++FGrid.FCommitting; }

// Scopes nest when a handler triggers another commit, so buried rows are freed only when the
// outermost one ends. Being a destructor, it also runs when a handler throws.
TInspectorGrid::THandlerScope::~THandlerScope() {
  if (--FGrid.FCommitting == 0) FGrid.FBuried.clear();
}

void TInspectorGrid::RunRowHandler(const std::function<void()>& handler) {
  const THandlerScope scope(*this);
  handler();
}

// Stores a user's edit in a fixed order: OnEdit may refuse it, the range is applied, the row takes
// the text, then OnChange, OnCloseUp and OnEditEnd follow. The scope keeps the row alive to the
// end, even if a handler removes it.
void TInspectorGrid::CommitValue(TInspectorItem& row, const std::string& value) {
  const THandlerScope scope(*this);
  std::string text = value;
  // Takes the display suffix off again: "45 %" becomes "45".
  if (row.RowKind() == TRowKind::Percent && text.size() > 2 && text.ends_with(" %")) text.resize(text.size() - 2);
  if (OnEdit && !OnEdit(*this, row, text)) {
    // Refused: the row still has its old value, and the cell is drawn from it again.
    RowChanged(row);
    return;
  }
  // A number within reach of the row's range is held to it, as a spin
  // editor does; other text goes on to the change handler.
  if (row.RowKind() == TRowKind::Number && !row.Decimal) {
    int64_t v = 0;
    if (qb::platform::TryStrToInt64(text, v)) {
      // With a range of 1 to 10, "15" becomes "10". Writing the number back also evens out its
      // spelling, so "007" counts as equal to a stored "7" below.
      const int64_t lo = row.Min(), hi = int64_t(row.Max());
      if (v < lo) v = lo;
      if (v > hi) v = hi;
      text = std::to_string(v);
    }
  }
  // Closing an editor without a change is no change.
  if (row.Text() == text) return;
  row.SetText(text);
  if (OnChange) OnChange(*this, row, text);
  // A handler may have rebuilt the grid; a row no longer in it is done.
  if (row.Grid() != this) return;
  if (row.OnCloseUp && (row.RowKind() == TRowKind::Choice || row.RowKind() == TRowKind::Colour)) row.OnCloseUp(row);
  // The grid is tested again because OnCloseUp may have removed the row as well.
  if (OnEditEnd && row.Grid() == this) OnEditEnd(*this, row);
}

size_t TInspectorGrid::RowCount() const { return AllItems().size(); }

// Counts in the order of AllItems, so index 0 is the root; an index past the end gives null. Each
// call walks the whole tree.
qb::designer::IInspectorRow* TInspectorGrid::Row(size_t index) const {
  auto all = AllItems();
  return index < all.size() ? all[index] : nullptr;
}

qb::designer::IInspectorRow* TInspectorGrid::AddRow(IInspectorRow* parent, TInspectorRowKind kind,
                                                    const std::string& caption) {
  TRowKind k = TRowKind::Text;
  switch (kind) {
    case TInspectorRowKind::Combo: k = TRowKind::Choice; break;
    case TInspectorRowKind::Spin: k = TRowKind::Number; break;
    case TInspectorRowKind::CheckBox: k = TRowKind::Check; break;
    case TInspectorRowKind::FontStyle: k = TRowKind::FontStyle; break;
    default: break;
  }
  // A null parent, or one that is not a TInspectorItem, comes out of the cast as null and puts the
  // row at the top level.
  return Add(dynamic_cast<TInspectorItem*>(parent), k, caption);
}

void TInspectorGrid::DeleteRow(IInspectorRow* row) { Delete(dynamic_cast<TInspectorItem*>(row)); }

void TInspectorGrid::Repaint() { viewport()->update(); }

void TInspectorGrid::RowChanged(TInspectorItem& row) {
  // During a batch the model is in the middle of a reset and must not report single cells; a row
  // of no grid or another grid has no place in this model.
  if (FUpdating == 0 && row.Grid() == this) FModel->RowData(&row);
}

void TInspectorGrid::ApplyHidden(TInspectorItem& row) {
  // The root has no line of its own to hide, and a batch leaves the work to Rebuilt.
  if (FUpdating > 0 || row.ParentItem() == nullptr) return;
  const QModelIndex i = CaptionIndex(&row);
  if (i.isValid()) setRowHidden(i.row(), i.parent(), row.Hidden());
}

std::vector<std::string> InstalledFonts() {
  std::vector<std::string> names;
  for (const QString& f : QFontDatabase::families()) names.push_back(QStringToAnsi(f));
  // Sorted by plain string comparison, so capital letters come before small ones.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace qb::workspace
