// The property grid of the designer's inspector: one tree of typed rows
// (caption, parent, value text, tag, hidden flag) shown by a QTreeView with
// a caption column and a value column, and edited through one delegate that
// makes the editor the row's kind asks for (text, number with range and
// signed option, check, choice list-only or editable, colour with the colour
// names, percent, button, font style).
//
// Setting a value from code never calls the change handler; only an edit
// the user commits does, after the row took the new value.
#pragma once

#include <QStyledItemDelegate>
#include <QTreeView>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "designer/core/inspector_rows.h"
#include "designer/core/patterns.h"
#include "designer/core/pnra_constants.h"

namespace qb::workspace {

class TInspectorGrid;
using qb::designer::IInspectorRow;

enum class TRowKind { Group, Text, Number, Check, Choice, Colour, Percent, Button, FontStyle };

class TInspectorItem : public qb::designer::TObject, public qb::designer::IInspectorRow {
 public:
  TInspectorItem(TInspectorGrid* grid, TInspectorItem* parent, TRowKind kind, std::string caption);

  TRowKind RowKind() const { return FKind; }
  TInspectorGrid* Grid() const { return FGrid; }
  TInspectorItem* ParentItem() const { return FParent; }
  // The caption of the parent row (empty at the root).
  std::string ParentCaption() const;
  const std::vector<std::unique_ptr<TInspectorItem>>& Items() const { return FChildren; }
  TInspectorItem* ChildByCaption(const std::string& caption) const;
  int IndexInParent() const;

  // The name the row was made from, its tag and tag string, the property
  // path a screen row is bound to, and the value given when it was built
  // (colour rows go back to it).
  std::string Name;
  int64_t Tag = 0;
  std::string TagString;
  std::string PropertyPath;
  std::string DefaultValue;
  // The object property a row of the selection stands for (set when the
  // inspector builds it at the property's place).
  std::optional<qb::designer::TObjectProperty> Property;
  // Number rows: range, signed and decimal options.
  double MaxValue = 1000;
  bool Signed = false;
  bool Decimal = false;
  // Choice rows: shown text "=" stored value when names are shown; list
  // only or editable.
  bool NamesShown = false;
  bool ListOnly = true;
  // Check rows: the texts of the two states.
  std::string OnText = "true", OffText = "false";
  // The colour of a group or category row (a colour value); clNone: none.
  int32_t RowColor = 0x1FFFFFFF;
  // Runs after the user picked a choice (choice and colour rows) and after
  // the change handler; the button of a button row.
  std::function<void(TInspectorItem&)> OnCloseUp;
  std::function<void(TInspectorItem&)> OnButton;

  bool Hidden() const { return FHidden; }
  void SetHidden(bool value);
  // The text the value column shows.
  std::string DisplayText() const;
  // The shown text and the stored value of a choice.
  static std::string ShownPart(const std::string& choice);
  static std::string StoredPart(const std::string& choice);
  // Selects the choice whose stored value (names shown) or text equals the
  // value; the row shows the choice's text, or the value itself when none
  // matches.
  void SelectValue(const std::string& value);
  void SetMax(double value) { MaxValue = value; }
  double Max() const { return MaxValue; }
  bool ChoiceCheckedAt(size_t i) const { return i < FChoiceChecks.size() && FChoiceChecks[i]; }

  // IInspectorRow
  qb::designer::TInspectorRowKind Kind() const override;
  std::string Caption() const override { return FCaption; }
  IInspectorRow* Parent() const override { return FParent; }
  size_t ChildCount() const override { return FChildren.size(); }
  IInspectorRow* Child(size_t index) const override {
    return index < FChildren.size() ? FChildren[index].get() : nullptr;
  }
  std::string Text() const override;
  void SetText(const std::string& value) override;
  int64_t IntValue() const override;
  void SetIntValue(int64_t value) override;
  bool BoolValue() const override;
  void SetBoolValue(bool value) override;
  bool Enabled() const override { return FEnabled; }
  void SetEnabled(bool value) override;
  std::vector<std::string> Choices() const override { return FChoices; }
  void SetChoices(const std::vector<std::string>& choices) override;
  int ItemIndex() const override { return FItemIndex; }
  void SetItemIndex(int index) override;
  qb::designer::TInspectorComboStyle ComboStyle() const override;
  void SetComboStyle(qb::designer::TInspectorComboStyle style) override;
  int64_t Min() const override { return FMin; }
  void SetMin(int64_t value) override { FMin = value; }
  bool Checked() const override { return FChecked; }
  void SetChecked(bool value) override;
  void AddChoice(const std::string& caption, const std::string& image) override;
  bool ChoiceChecked(size_t index) const override { return ChoiceCheckedAt(index); }
  void SetChoiceChecked(size_t index, bool value) override;

 private:
  friend class TInspectorGrid;
  void Changed();

  TInspectorGrid* FGrid;
  TInspectorItem* FParent;
  TRowKind FKind;
  std::string FCaption;
  std::string FText;
  bool FChecked = false;
  bool FEnabled = true;
  bool FHidden = false;
  int64_t FMin = 0;
  int FItemIndex = -1;
  std::vector<std::string> FChoices;
  std::vector<bool> FChoiceChecks;
  std::vector<std::unique_ptr<TInspectorItem>> FChildren;
};

class TInspectorGridModel;

class TInspectorGrid : public QTreeView, public qb::designer::IInspector, public qb::designer::TObject {
 public:
  explicit TInspectorGrid(QWidget* parent = nullptr);
  ~TInspectorGrid() override;

  // The nameless top row (made by CreateRoot) and every row under it.
  TInspectorItem* Root() const { return FRoot.get(); }
  TInspectorItem* CreateRoot();
  void ClearRows();
  TInspectorItem* Add(TInspectorItem* parent, TRowKind kind, const std::string& caption);
  void Delete(TInspectorItem* row);
  // Any row of the grid by caption (letter case ignored), depth first.
  TInspectorItem* FindAnywhere(const std::string& caption) const;
  // Every row, depth first.
  std::vector<TInspectorItem*> AllItems() const;
  size_t ItemCount() const { return AllItems().size(); }

  // Grouped changes: the view is rebuilt once at the end.
  void BeginUpdate();
  void EndUpdate();

  // The object a screen grid is bound to (the screen page), or null.
  qb::designer::TObject* BoundObject = nullptr;

  // The row selected in the grid, or null.
  TInspectorItem* SelectedItem() const;
  // The index of a row's value column (for tests and the view).
  QModelIndex ValueIndex(const TInspectorItem* row) const;
  QModelIndex CaptionIndex(const TInspectorItem* row) const;

  // The handlers: a committed user edit (the row holds the new value); a
  // check before the commit (false keeps the old value); the end of an
  // edit; a double click on a row's value.
  std::function<void(TInspectorGrid&, TInspectorItem&, const std::string& newValue)> OnChange;
  std::function<bool(TInspectorGrid&, TInspectorItem&, const std::string& newText)> OnEdit;
  std::function<void(TInspectorGrid&, TInspectorItem&)> OnEditEnd;
  std::function<void(TInspectorGrid&)> OnEditorDblClick;
  std::function<void(TInspectorGrid&, TInspectorItem&)> OnSelectItem;

  // A user's commit of a value (what the delegate calls).
  void CommitValue(TInspectorItem& row, const std::string& value);
  // Runs a handler the user started from a row (its button, a double
  // click on it) as a commit runs its handlers: a handler may rebuild the
  // grid (loading a picture shows the selection's rows anew), and the rows
  // it replaces, with the handler's own function, are destroyed only after
  // it returned.
  void RunRowHandler(const std::function<void()>& handler);

  // IInspector
  size_t RowCount() const override;
  IInspectorRow* Row(size_t index) const override;
  IInspectorRow* AddRow(IInspectorRow* parent, qb::designer::TInspectorRowKind kind,
                        const std::string& caption) override;
  void DeleteRow(IInspectorRow* row) override;
  void Repaint() override;

  void RowChanged(TInspectorItem& row);
  void ApplyHidden(TInspectorItem& row);

 private:
  void Rebuilt();
  // Rows removed while a commit runs stay alive (out of the grid) until it
  // ends: the handlers of the commit may still hold them.
  void Bury(std::unique_ptr<TInspectorItem> rows);
  static void Detach(TInspectorItem& row);
  // The scope of a user's commit or row handler (they nest).
  class THandlerScope {
   public:
    explicit THandlerScope(TInspectorGrid& grid);
    ~THandlerScope();
    THandlerScope(const THandlerScope&) = delete;
    THandlerScope& operator=(const THandlerScope&) = delete;

   private:
    TInspectorGrid& FGrid;
  };
  int FCommitting = 0;
  std::vector<std::unique_ptr<TInspectorItem>> FBuried;
  std::unique_ptr<TInspectorItem> FRoot;
  TInspectorGridModel* FModel;
  int FUpdating = 0;
};

// The families of the installed fonts, sorted: the choices of a font name row.
std::vector<std::string> InstalledFonts();

}  // namespace qb::workspace
