/*
 * Collects the pictures and fonts of a generation and gives each picture an identifier for the
 * generated code. AddImage merges uses of one file into a single entry, and the lookups find it by
 * the same case-insensitive file name. Fonts are matched by their spec, and their identifier is
 * read back out of the entry text.
 */
#include "designer/generators/resources.h"

#include <algorithm>

#include "platform/paths.h"
#include "platform/text.h"

namespace qb::generators {

void TMyImageList::AddImage(const std::string& fileName, qb::diagram::TCustomDiagramBlock* owner) {
  for (size_t i = 0; i < FItems.size(); ++i) {
    if (!platform::AnsiSameText(FKeys[i], fileName)) continue;
    auto& owners = FItems[i].Owners;
    // A null owner still makes or finds the entry but is not recorded.
    if (owner != nullptr && std::find(owners.begin(), owners.end(), owner) == owners.end()) owners.push_back(owner);
    return;
  }
  std::string identifier = platform::ExtractFileName(fileName);
  std::replace(identifier.begin(), identifier.end(), ' ', '_');
  std::replace(identifier.begin(), identifier.end(), '.', '_');
  if (identifier.empty()) identifier = "no_image_TFT_bmp";
  // A taken identifier uses the raised counter of its first match: "my pic.bmp" from three folders
  // gives my_pic_bmp, my_pic_bmp_1 and my_pic_bmp_2.
  for (auto& [handedOut, counter] : FIdentifiers)
    if (platform::AnsiSameText(handedOut, identifier)) {
      identifier += "_" + std::to_string(++counter);
      break;
    }
  FIdentifiers.emplace_back(identifier, 0);
  TImageInfo info;
  info.FileName = fileName.empty() ? "no_image_TFT_bmp.bmp" : fileName;
  info.Identifier = identifier;
  if (owner != nullptr) info.Owners.push_back(owner);
  FItems.push_back(std::move(info));
  // The key stays the name as given, even when empty, while FileName then holds the placeholder
  // name. FKeys and FItems must grow together because the lookups share one index.
  FKeys.push_back(fileName);
}

std::string TMyImageList::GetImageName(const std::string& fileName) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (platform::AnsiSameText(FKeys[i], fileName)) return FItems[i].Identifier;
  return {};
}

const TImageInfo* TMyImageList::Find(const std::string& fileName) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (platform::AnsiSameText(FKeys[i], fileName)) return &FItems[i];
  return nullptr;
}

void TMyImageList::Clear() {
  FItems.clear();
  FKeys.clear();
  FIdentifiers.clear();
}

TFontSpec TFontSpec::Of(qb::diagram::IOvTextProperty& text) {
  TFontSpec f;
  f.Name = text.GetFontName();
  f.Size = text.GetFontSize();
  f.Style = text.GetFontStyle();
  f.Color = text.GetFontColor();
  f.StartChar = text.GetStartChar();
  f.EndChar = text.GetEndChar();
  f.SystemFont = text.GetSystemFont();
  return f;
}

std::string TFontList::GetFontName(size_t index) const {
  if (index >= Entries.size()) return {};
  const std::string& text = Entries[index].Text;
  // Searching from the end keeps commas in the font name out of the identifier; text without a
  // comma is returned whole.
  const size_t comma = text.rfind(',');
  return platform::Trim(comma == std::string::npos ? text : text.substr(comma + 1));
}

int TFontList::FindEntry(const TFontSpec& font) const {
  for (size_t i = 0; i < Entries.size(); ++i)
    if (Entries[i].Font.SameFont(font)) return int(i);
  return -1;
}

std::string TFontList::FindFontName(qb::diagram::TPersistent* widget) const {
  auto* text = qb::diagram::query<qb::diagram::IOvTextProperty>(widget);
  if (text == nullptr) return {};
  const int at = FindEntry(TFontSpec::Of(*text));
  return at < 0 ? std::string() : GetFontName(size_t(at));
}

// Indices taken from FindEntry before the sort no longer hold; entries with equal text keep their
// order.
void TFontList::Sort() {
  std::stable_sort(Entries.begin(), Entries.end(), [](const TFontEntry& a, const TFontEntry& b) {
    return platform::AnsiCompareText(a.Text, b.Text) < 0;
  });
}

}  // namespace qb::generators
