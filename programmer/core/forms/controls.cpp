/*
 * Keeps the state behind each control and passes changes on through Changed to the window that
 * listens. UserClick and UserSelect do nothing on a disabled control; otherwise they store the new
 * state first, so OnClick finds the control up to date.
 */
#include "programmer/core/forms/controls.h"

namespace qb::programmer {

void TControl::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  Changed();
}

void TControl::SetHint(std::string hint) {
  hint_ = std::move(hint);
  Changed();
}

void TLabel::SetCaption(std::string caption) {
  if (caption_ == caption) return;
  caption_ = std::move(caption);
  Changed();
}

void TCheckBox::SetChecked(bool checked) {
  if (checked_ == checked) return;
  checked_ = checked;
  Changed();
}

void TCheckBox::UserClick() {
  if (!Enabled()) return;
  checked_ = !checked_;
  Changed();
  if (OnClick) OnClick();
}

std::string TComboBox::Text() const {
  return index_ >= 0 && index_ < static_cast<int>(items_.size()) ? items_[static_cast<std::size_t>(index_)]
                                                                 : std::string();
}

void TComboBox::SetItems(std::vector<std::string> items) {
  items_ = std::move(items);
  index_ = -1;
  Changed();
}

void TComboBox::SetItemText(int index, std::string text) {
  if (index < 0 || index >= static_cast<int>(items_.size())) return;
  items_[static_cast<std::size_t>(index)] = std::move(text);
  if (index == index_) index_ = -1;
  Changed();
}

void TComboBox::SetItemIndex(int index) {
  if (index < 0 || index >= static_cast<int>(items_.size())) index = -1;
  // Selecting the same item again tells no listener, yet UserSelect still runs OnClick for it.
  if (index == index_) return;
  index_ = index;
  Changed();
}

void TComboBox::UserSelect(int index) {
  if (!Enabled()) return;
  SetItemIndex(index);
  if (OnClick) OnClick();
}

void TComboBox::UserEditText(const std::string& text) {
  if (!Enabled()) return;
  int index = -1;
  // The loop stops at the first match, so of several items with equal text, such as the Reserved
  // entries of the BOD list, the lowest index is selected.
  for (std::size_t i = 0; i < items_.size() && index < 0; ++i)
    if (items_[i] == text) index = static_cast<int>(i);
  SetItemIndex(index);
}

void TComboBox::UserEnter() {
  if (OnEnter) OnEnter();
}

}  // namespace qb::programmer
