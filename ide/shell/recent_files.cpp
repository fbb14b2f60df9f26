/*
 * Keeps a capped list of names, newest first, and carries it to and from a section of an ini file.
 * Adding and removing both look names up through IndexOf, so no name is listed twice, whatever its
 * letter case.
 */
#include "ide/shell/recent_files.h"

#include "platform/ini.h"
#include "platform/text.h"

namespace qb::ide {

int TRecentList::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (platform::AnsiSameText(FItems[i], name)) return int(i);
  return -1;
}

void TRecentList::Add(const std::string& name) {
  if (name.empty() || IndexOf(name) >= 0) return;
  FItems.insert(FItems.begin(), name);
  if (FItems.size() > kCapacity) FItems.resize(kCapacity);
  Changed();
}

void TRecentList::Remove(const std::string& name) {
  int index = IndexOf(name);
  if (index < 0) return;
  FItems.erase(FItems.begin() + index);
  Changed();
}

void TRecentList::MoveToTop(const std::string& name) {
  // Add ignores a listed name, so it must be removed first to reach the top.
  Remove(name);
  Add(name);
}

void TRecentList::LoadFrom(const platform::TIniFile& ini, const std::string& section) {
  for (int i = int(kCapacity) - 1; i >= 0; --i) {
    std::string value = ini.ReadString(section, "Item_" + std::to_string(i), "");
    if (!value.empty()) Add(value);
  }
}

void TRecentList::SaveTo(platform::TIniFile& ini, const std::string& section) const {
  // After the list shrinks from five entries to three, Item_3 and Item_4 would otherwise remain
  // and return on the next load.
  ini.EraseSection(section);
  for (size_t i = 0; i < FItems.size(); ++i) ini.WriteString(section, "Item_" + std::to_string(i), FItems[i]);
}

std::string RecentItemCaption(int position, const std::string& fileName) {
  return "&" + std::to_string(position) + ". " + fileName;
}

std::string RecentItemFileName(const std::string& caption) {
  // The first ". " is the one after the position, so "&3. a. b" gives "a. b".
  size_t dot = caption.find(". ");
  return dot == std::string::npos ? std::string() : caption.substr(dot + 2);
}

}  // namespace qb::ide
