// The rows of the designer's property inspector as the property checks see
// them: a tree of rows with a caption, a text, an integer and a Boolean
// value and an enabled state; combo rows with choices, a selected index and
// a style; spin rows with a minimum; check-box rows; font-style rows whose
// choices carry check states. The inspector's grid implements it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qb::designer {

enum class TInspectorRowKind { Text, Combo, Spin, CheckBox, FontStyle };
// A combo row's style: a drop-down that accepts typing, or a list that only
// allows picking.
enum class TInspectorComboStyle { DropDown, DropDownList };

class IInspectorRow {
 public:
  virtual ~IInspectorRow() = default;
  virtual TInspectorRowKind Kind() const = 0;
  virtual std::string Caption() const = 0;
  // Null for a top-level row.
  virtual IInspectorRow* Parent() const = 0;
  virtual size_t ChildCount() const = 0;
  virtual IInspectorRow* Child(size_t index) const = 0;

  virtual std::string Text() const = 0;
  virtual void SetText(const std::string& value) = 0;
  virtual int64_t IntValue() const = 0;
  virtual void SetIntValue(int64_t value) = 0;
  virtual bool BoolValue() const = 0;
  virtual void SetBoolValue(bool value) = 0;
  virtual bool Enabled() const = 0;
  virtual void SetEnabled(bool value) = 0;

  // Combo rows (and the choices of font-style rows).
  virtual std::vector<std::string> Choices() const = 0;
  virtual void SetChoices(const std::vector<std::string>& choices) = 0;
  virtual int ItemIndex() const = 0;  // -1: none selected
  virtual void SetItemIndex(int index) = 0;
  virtual TInspectorComboStyle ComboStyle() const = 0;
  virtual void SetComboStyle(TInspectorComboStyle style) = 0;
  // Spin rows.
  virtual int64_t Min() const = 0;
  virtual void SetMin(int64_t value) = 0;
  // Check-box rows.
  virtual bool Checked() const = 0;
  virtual void SetChecked(bool value) = 0;
  // Font-style rows: a choice with its image, and the check of a choice.
  virtual void AddChoice(const std::string& caption, const std::string& image) = 0;
  virtual bool ChoiceChecked(size_t index) const = 0;
  virtual void SetChoiceChecked(size_t index, bool value) = 0;
};

class IInspector {
 public:
  virtual ~IInspector() = default;
  // All rows in display order.
  virtual size_t RowCount() const = 0;
  virtual IInspectorRow* Row(size_t index) const = 0;
  // A new last child of Parent (a top-level row without one).
  virtual IInspectorRow* AddRow(IInspectorRow* parent, TInspectorRowKind kind, const std::string& caption) = 0;
  virtual void DeleteRow(IInspectorRow* row) = 0;
  virtual void Repaint() = 0;
};

// The first row of the inspector (no parent) or the first child of Parent
// whose caption equals Caption without regard to case; null when none.
IInspectorRow* FindInspectorItem(IInspectorRow* parent, const std::string& caption, const IInspector* inspector);
// The Caption2 child of the first Caption1 row.
IInspectorRow* FindInspectorItem2(IInspectorRow* parent, const std::string& caption1, const std::string& caption2,
                                  const IInspector* inspector);
// Sets the row's integer value when the row exists and holds another.
void SetRowIntIfDiffers(IInspectorRow* row, int64_t value);
// Replaces the entry equal to Old (without regard to case) by New.
void ReplaceStringInList(std::vector<std::string>& list, const std::string& oldText, const std::string& newText);
// Ticks the choices of a font-style row from the style bits: bold 1,
// italic 2, underline 4, strikeout 8.
void SetFontStyleChecks(IInspectorRow* styleRow, int64_t bits);

}  // namespace qb::designer
