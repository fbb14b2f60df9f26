// The resources a generation collects: the fonts of the text widgets with
// their generated glyph tables, the pictures with their identifiers, and the
// seam to the builder of the binary resource file.
//
// The picture list keeps the designer's rule for picture identifiers; the
// builder of the resource file (TResource) is reached through
// IResourceBuilder, which the IDE hands in with the generation context.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "designer/core/font_style.h"
#include "designer/diagram/blocks.h"
#include "designer/diagram/capabilities.h"
#include "designer/generators/generation_context.h"

namespace qb::generators {

// ---- pictures -------------------------------------------------------------------------

// One picture file of the screens: the path as the widgets name it
// ("no_image_TFT_bmp.bmp" when none was given), its identifier in the
// generated code and the widgets that show it (not owned), each once.
struct TImageInfo {
  std::string FileName;
  std::string Identifier;
  std::vector<qb::diagram::TCustomDiagramBlock*> Owners;
  // The array the resources module wrote under the identifier: 0 none yet,
  // 1 a bitmap, 2 a JPEG stream (set while the array is made; the objects'
  // picture type follows it).
  mutable int WrittenKind = 0;
};

class TMyImageList {
 public:
  // Adds the widget to the entry of the file (file names compared without
  // regard to case), or makes a new entry with a new identifier: the file
  // name without folder, blanks and dots replaced by "_" ("no_image_TFT_bmp"
  // when that is empty), with "_1", "_2" ... when the identifier was handed
  // out before (compared without regard to case).
  void AddImage(const std::string& fileName, qb::diagram::TCustomDiagramBlock* owner);
  // The identifier of the file, empty when it is not in the list.
  std::string GetImageName(const std::string& fileName) const;
  // The entry of the file, null when it is not in the list.
  const TImageInfo* Find(const std::string& fileName) const;
  void Clear();
  const std::vector<TImageInfo>& Items() const { return FItems; }
  size_t Count() const { return FItems.size(); }

 private:
  std::vector<TImageInfo> FItems;
  std::vector<std::string> FKeys;  // the file names as given, by item
  std::vector<std::pair<std::string, int>> FIdentifiers;  // identifier, repeat counter
};

// ---- fonts --------------------------------------------------------------------------------

// The font of an entry: what a text widget's text capability tells of it.
struct TFontSpec {
  std::string Name;
  int Size = 0;
  qb::diagram::TFontStyles Style = 0;
  qb::diagram::TColor Color = 0;
  uint8_t StartChar = 0, EndChar = 0;
  bool SystemFont = false;

  // The font of a widget with the text capability.
  static TFontSpec Of(qb::diagram::IOvTextProperty& text);
  // Same name (with case), size and style.
  bool SameFont(const TFontSpec& other) const {
    return Name == other.Name && Size == other.Size && Style == other.Style;
  }
};

// The style bits the font library takes (designer/core/font_style.h).
using qb::designer::GetAttribsForDll;

// One distinct font: "name,size,style name,identifier", the font and its
// glyph table (the library's source without its header lines).
struct TFontEntry {
  std::string Text;
  TFontSpec Font;
  TStringList Lines;
};

class TFontList {
 public:
  std::vector<TFontEntry> Entries;

  size_t Count() const { return Entries.size(); }
  // The last comma-separated field of the entry, trimmed; empty outside the
  // list.
  std::string GetFontName(size_t index) const;
  // The index of the first entry with the same font, or -1.
  int FindEntry(const TFontSpec& font) const;
  // The identifier of the first entry with the widget's font; empty when
  // none has it or the widget has no text capability.
  std::string FindFontName(qb::diagram::TPersistent* widget) const;
  void Delete(size_t index) { Entries.erase(Entries.begin() + std::ptrdiff_t(index)); }
  void Clear() { Entries.clear(); }
  // Sorted by entry text (without regard to case).
  void Sort();
};

// ---- the resource file ------------------------------------------------------------------------

// The builder of the binary resource file and of the resources module that
// declares where each resource lies in it (the designer's TResource).
class IResourceBuilder {
 public:
  virtual ~IResourceBuilder() = default;
  // Builds the module lines, the header lines (C only) and the file bytes
  // from the fonts and pictures. An empty result is success; otherwise it
  // names what failed and nothing was delivered.
  virtual std::string Generate(const TFontList& fonts, const TMyImageList& images, TStringList& moduleLines,
                               TStringList& headerLines, std::string& stream) = 0;
};

}  // namespace qb::generators
