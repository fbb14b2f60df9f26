/*
 * Stores labels in two parallel vectors, names and integer objects, and builds generated names
 * from Prefix before appending them through Add and AddObject.
 */
#include "compiler/ir/label_list.h"

#include <algorithm>

#include "platform/text.h"

namespace qb {

// With Prefix "main" and LabelCounter 5 the name is "L_main5" and the counter becomes 6; the other
// two generators advance it too, without showing it in the name.
int32_t TLabelList::NewLabel() {
  const int32_t index = Add("L_" + Prefix + std::to_string(LabelCounter));
  ++LabelCounter;
  return index;
}

int32_t TLabelList::NewNamedLabel(const std::string& name) {
  const int32_t index = Add("L_" + Prefix + "_" + name);
  ++LabelCounter;
  return index;
}

int32_t TLabelList::NewEndLabel() {
  const int32_t index = Add("L_end_" + Prefix);
  ++LabelCounter;
  return index;
}

void TLabelList::MarkUsed(int32_t label) {
  if (label < Count()) UsedLabels.push_back(label);
}

bool TLabelList::IsUsed(int32_t label) const {
  return std::find(UsedLabels.begin(), UsedLabels.end(), label) != UsedLabels.end();
}

int32_t TLabelList::Add(const std::string& name) { return AddObject(name, 0); }

int32_t TLabelList::AddObject(const std::string& name, int64_t object) {
  names_.push_back(name);
  objects_.push_back(object);
  return Count() - 1;
}

int32_t TLabelList::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < names_.size(); ++i)
    if (platform::AnsiSameText(names_[i], name)) return static_cast<int32_t>(i);
  return -1;
}

// Every later label moves down one number; numbers already recorded in UsedLabels are not
// adjusted.
void TLabelList::Delete(int32_t index) {
  names_.erase(names_.begin() + index);
  objects_.erase(objects_.begin() + index);
}

void TLabelList::Clear() {
  names_.clear();
  objects_.clear();
}

}  // namespace qb
