// The controls of the programmer's windows without a window library: the
// combo box (items and a selected index, -1 for none), the check box and
// the label. The behaviour lives here and the windows only mirror it.
// Setting a value by program runs no click handler: only the user's
// actions (UserSelect, UserClick, UserEnter) do. Replacing the text of the
// selected item clears the selection, so the code that rewrites items
// remembers and restores it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qb::programmer {

class TControl {
 public:
  explicit TControl(std::string name) : Name(std::move(name)) {}
  virtual ~TControl() = default;
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  const std::string Name;
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  const std::string& Hint() const { return hint_; }
  void SetHint(std::string hint);

  // Told after every change; the window's mirror listens here.
  std::function<void()> OnChanged;

 protected:
  void Changed() {
    if (OnChanged) OnChanged();
  }

 private:
  bool enabled_ = true;
  std::string hint_;
};

class TLabel : public TControl {
 public:
  using TControl::TControl;
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);

 private:
  std::string caption_;
};

class TGroupBox : public TLabel {
 public:
  using TLabel::TLabel;
};

class TCheckBox : public TLabel {
 public:
  using TLabel::TLabel;
  bool Checked() const { return checked_; }
  // By program: no handler runs.
  void SetChecked(bool checked);
  // The user clicks the box: it toggles, then the click handler runs.
  void UserClick();
  std::function<void()> OnClick;

 private:
  bool checked_ = false;
};

class TComboBox : public TControl {
 public:
  using TControl::TControl;
  const std::vector<std::string>& Items() const { return items_; }
  int ItemIndex() const { return index_; }
  // The selected item's text, empty without a selection.
  std::string Text() const;
  // Replaces the whole list; the selection is cleared.
  void SetItems(std::vector<std::string> items);
  // Replaces one item's text; when it was the selected item, the selection
  // is cleared.
  void SetItemText(int index, std::string text);
  // By program: no handler runs. An index outside the list clears the
  // selection.
  void SetItemIndex(int index);
  // The user picks an item: the selection changes, then the click handler
  // runs.
  void UserSelect(int index);
  // The control receives the focus.
  void UserEnter();
  // The user types into a list that takes text: the item of exactly that
  // text is selected, any other text leaves no selection. No handler runs.
  void UserEditText(const std::string& text);
  std::function<void()> OnClick;
  std::function<void()> OnEnter;

 private:
  std::vector<std::string> items_;
  int index_ = -1;
};

}  // namespace qb::programmer
