// The label list shared by the compiler, the optimizer and the code
// generator of one unit. A label's number is its index in the list; its
// string is the assembler name the output uses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qb {

class TLabelList {
 public:
  // Running number used in generated names; never reset.
  int32_t LabelCounter = 0;
  // Numbers recorded by MarkUsed (duplicates allowed).
  std::vector<int32_t> UsedLabels;
  // Current name prefix: the assembler name of the routine being compiled
  // or optimized.
  std::string Prefix;

  TLabelList() = default;
  TLabelList(const TLabelList&) = delete;
  TLabelList& operator=(const TLabelList&) = delete;

  // "L_" + Prefix + LabelCounter.
  int32_t NewLabel();
  // "L_" + Prefix + "_" + name.
  int32_t NewNamedLabel(const std::string& name);
  // "L_end_" + Prefix.
  int32_t NewEndLabel();

  // Records label when it is below the number of labels.
  void MarkUsed(int32_t label);
  bool IsUsed(int32_t label) const;

  // String-list operations. Each label carries an integer object (0 when
  // added); the compiler keeps a label's declaration state there.
  int32_t Add(const std::string& name);
  int32_t AddObject(const std::string& name, int64_t object);
  int32_t Count() const { return static_cast<int32_t>(names_.size()); }
  const std::string& Strings(int32_t index) const { return names_[static_cast<size_t>(index)]; }
  const std::string& operator[](int32_t index) const { return Strings(index); }
  void SetString(int32_t index, const std::string& name) { names_[static_cast<size_t>(index)] = name; }
  int64_t Objects(int32_t index) const { return objects_[static_cast<size_t>(index)]; }
  void SetObject(int32_t index, int64_t object) { objects_[static_cast<size_t>(index)] = object; }
  // First label of that name, compared without regard to case; -1 if none.
  int32_t IndexOf(const std::string& name) const;
  void Delete(int32_t index);
  // Removes every name; LabelCounter and UsedLabels are left as they are.
  void Clear();

 private:
  std::vector<std::string> names_;
  std::vector<int64_t> objects_;
};

}  // namespace qb
