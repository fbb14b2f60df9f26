/*
 * Finds files by name and turns their local indexes into positions in the joined string list. With
 * files of 3 and 5 records, selecting the second sets the base to 3, so its index 1 reads position
 * 4.
 */
#include "compiler/model/offset_lists.h"

#include "platform/paths.h"
#include "platform/text.h"

namespace qb {

// Stores the name unchanged, while Find compares against a name ending in ".qcl"; a file
// registered under another extension is not found.
void TOffsetFileTable::Add(std::string_view fileName, int32_t firstIndex) {
  files_.emplace_back(std::string(fileName), firstIndex);
}

int32_t TOffsetFileTable::Find(std::string_view fileName) const {
  const std::string name = platform::ChangeFileExt(fileName, ".qcl");
  for (size_t i = 0; i < files_.size(); ++i)
    if (platform::AnsiSameText(files_[i].first, name)) return static_cast<int32_t>(i);
  return -1;
}

int32_t TStringListOffset::SelectFile(std::string_view fileName) {
  const int32_t pos = files_.Find(fileName);
  if (pos >= 0) base_ = files_.FirstIndex(pos);
  return pos;
}

int32_t TStringListOffset::AddObject(const std::string& text, int64_t object) {
  strings_.push_back(text);
  // Both vectors grow together, so one range check serves either.
  objects_.push_back(object);
  return Count() - 1;
}

std::string TStringListOffset::Strings(int64_t position) const {
  return InRange(position) ? strings_[static_cast<size_t>(position)] : std::string();
}

int64_t TStringListOffset::Objects(int64_t position) const {
  return InRange(position) ? objects_[static_cast<size_t>(position)] : 0;
}

bool TStringListOffset::SetObjects(int64_t position, int64_t value) {
  if (!InRange(position)) return false;
  objects_[static_cast<size_t>(position)] = value;
  return true;
}

void TStringListOffset::Clear() {
  strings_.clear();
  objects_.clear();
  files_.Clear();
  base_ = 0;
}

}  // namespace qb
