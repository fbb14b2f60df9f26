// The highlighter base that every syntax highlighter of the editor derives
// from, and the display attributes it owns. Nothing here draws: colours are
// the suite's colour values and the font style is a set of flags, so the
// compiler's scanner can derive from the same base without any window
// library.
//
// The editor drives a highlighter one line at a time:
//   SetRangeState(state of the previous line's end) or ResetRangeState();
//   BeginLine(text, line index);
//   while (!AtLineEnd()) { TokenKind(), TokenAttributes(), TokenStart(),
//                          TokenText(); NextToken(); }
//   RangeState() -> stored for the next line.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/colors.h"

namespace qb::platform {

// Colours are TColor values (platform/colors.h); clNone leaves the editor's
// own colour in force.

// Font style flags; the values are those stored in colour-scheme files.
enum TFontStyle : uint8_t {
  fsBold = 1,
  fsItalic = 2,
  fsUnderline = 4,
  fsStrikeOut = 8,
};
using TFontStyles = uint8_t;

class TSynCustomHighlighter;

class TIniFile;

// Display attributes of one token class. The highlighter that owns it is told
// of every change and passes it on to the editors attached to it.
class TSynHighlighterAttributes {
 public:
  explicit TSynHighlighterAttributes(std::string name, TFontStyles defaultStyle = 0);
  TSynHighlighterAttributes(const TSynHighlighterAttributes&) = delete;
  TSynHighlighterAttributes& operator=(const TSynHighlighterAttributes&) = delete;

  // Display name; also the section name in colour-scheme files.
  const std::string& Name() const { return name_; }

  TColor Foreground() const { return foreground_; }
  TColor Background() const { return background_; }
  TFontStyles Style() const { return style_; }
  void SetForeground(TColor value);
  void SetBackground(TColor value);
  void SetStyle(TFontStyles value);

  TColor DefaultForeground() const { return defaultForeground_; }
  TColor DefaultBackground() const { return defaultBackground_; }
  TFontStyles DefaultStyle() const { return defaultStyle_; }
  // Sets the defaults and the current values together.
  void SetDefaults(TColor foreground, TColor background, TFontStyles style);
  // Back to the defaults.
  void ResetToDefaults();
  // Copies colours and style (not the name) from another attribute.
  void Assign(const TSynHighlighterAttributes& source);

  // Colour-scheme file: the section named Name() with the integer keys
  // "Background", "Foreground" and "Style". Loading sets only the keys present
  // and returns false (changing nothing) when the section is missing.
  bool LoadFromScheme(const TIniFile& scheme);
  void SaveToScheme(TIniFile& scheme) const;

 private:
  friend class TSynCustomHighlighter;
  void Changed();

  std::string name_;
  TColor foreground_ = clNone;
  TColor background_ = clNone;
  TFontStyles style_ = 0;
  TColor defaultForeground_ = clNone;
  TColor defaultBackground_ = clNone;
  TFontStyles defaultStyle_ = 0;
  TSynCustomHighlighter* owner_ = nullptr;
};

// Standard attribute indexes for DefaultAttributes.
enum TSynDefaultAttribute : int {
  SYN_ATTR_COMMENT = 0,
  SYN_ATTR_IDENTIFIER = 1,
  SYN_ATTR_KEYWORD = 2,
  SYN_ATTR_STRING = 3,
  SYN_ATTR_WHITESPACE = 4,
  SYN_ATTR_SYMBOL = 5,
  SYN_ATTR_HEX = 6,
  SYN_ATTR_LABEL = 7,
  SYN_ATTR_SPECIALCOMMENT = 8,
  SYN_ATTR_WEBLINK = 9,
  SYN_ATTR_ASSEMBLER = 10,
  SYN_ATTR_IMAGELINK = 11,
  SYN_ATTR_ACTIVECOMMENT = 12,
};

// A set of byte values (the editor's word characters).
class TSynCharSet {
 public:
  TSynCharSet() = default;
  bool Contains(unsigned char c) const { return (bits_[c >> 6] >> (c & 63)) & 1; }
  void Include(unsigned char c) { bits_[c >> 6] |= uint64_t{1} << (c & 63); }
  void IncludeRange(unsigned char first, unsigned char last) {
    for (unsigned c = first; c <= last; ++c) Include(static_cast<unsigned char>(c));
  }
  bool operator==(const TSynCharSet&) const = default;

 private:
  uint64_t bits_[4] = {};
};

// The highlighter base. Owns its attributes, keeps them sorted by name without
// regard to case, and tells its listeners (the editors) of every change.
class TSynCustomHighlighter {
 public:
  TSynCustomHighlighter();
  virtual ~TSynCustomHighlighter();
  TSynCustomHighlighter(const TSynCustomHighlighter&) = delete;
  TSynCustomHighlighter& operator=(const TSynCustomHighlighter&) = delete;

  // --- the highlighter contract ---
  // Attribute for a standard index (TSynDefaultAttribute); null for an index
  // the highlighter does not serve.
  virtual TSynHighlighterAttributes* DefaultAttributes(int index) const = 0;
  // Characters that form words for the editor's word operations. The base
  // answers "0".."9", "A".."Z", "_", "a".."z" and the bytes 192..214,
  // 216..246, 248..255.
  virtual const TSynCharSet& IdentifierChars() const;
  virtual std::string SampleSource() const { return {}; }
  virtual std::string LanguageTitle() const = 0;
  // File filter of the language ("Title (*.ext)|*.ext").
  virtual std::string DefaultFilter() const { return defaultFilter_; }
  void SetDefaultFilter(std::string filter) { defaultFilter_ = std::move(filter); }

  // Takes one line (or a whole text) and scans its first token.
  virtual void BeginLine(std::string_view text, int lineIndex) = 0;
  // Scans the next token.
  virtual void NextToken() = 0;
  // True when the current token is the end of the text.
  virtual bool AtLineEnd() const = 0;
  // A copy of the current token's characters; TokenStart is its 0-based offset.
  virtual std::string TokenText() const = 0;
  virtual int TokenStart() const = 0;
  // The highlighter's own token-kind number.
  virtual int TokenKind() const = 0;
  // Attribute of the current token; null for the end token.
  virtual TSynHighlighterAttributes* TokenAttributes() const = 0;
  // The state carried from the end of one line to the start of the next.
  virtual int RangeState() const = 0;
  virtual void SetRangeState(int value) = 0;
  virtual void ResetRangeState() = 0;

  // --- attributes ---
  int AttrCount() const { return static_cast<int>(attributes_.size()); }
  // In name order, ignoring case.
  TSynHighlighterAttributes* Attribute(int index) const;
  TSynHighlighterAttributes* AttributeByName(std::string_view name) const;

  // Loads and saves every attribute; Load returns the number of attributes
  // whose section was present.
  int LoadFromScheme(const TIniFile& scheme);
  void SaveToScheme(TIniFile& scheme) const;

  // --- change notification ---
  using TChangeListener = std::function<void()>;
  // Returns a handle for RemoveChangeListener.
  int AddChangeListener(TChangeListener listener);
  void RemoveChangeListener(int handle);
  // Between BeginUpdate and the matching EndUpdate changes are collected and
  // reported once at the end.
  void BeginUpdate();
  void EndUpdate();
  // Tells every listener that the highlighting changed.
  void DefHighlightChange();

 protected:
  // Takes ownership; the list stays sorted by name. An attribute whose name is
  // already present (ignoring case) is refused: the result is null and the
  // attribute is freed.
  TSynHighlighterAttributes* AddAttribute(std::unique_ptr<TSynHighlighterAttributes> attr);

 private:
  std::vector<std::unique_ptr<TSynHighlighterAttributes>> attributes_;
  std::vector<std::pair<int, TChangeListener>> listeners_;
  int nextListener_ = 1;
  int updateCount_ = 0;
  bool changedWhileUpdating_ = false;
  std::string defaultFilter_;
};

// The list of highlighter classes known to the editor: each class registers
// itself once under its language title with a factory.
using THighlighterFactory = std::function<std::unique_ptr<TSynCustomHighlighter>()>;
// Returns false (and keeps the first registration) when the title is already
// registered.
bool RegisterPlaceableHighlighter(const std::string& languageTitle, THighlighterFactory factory);
// The same for a class that shares its language title with other classes:
// registered under its class name, refused (false) only when that class name
// is already registered.
bool RegisterPlaceableHighlighter(const std::string& className, const std::string& languageTitle,
                                  THighlighterFactory factory);
// Titles in the order of registration.
std::vector<std::string> RegisteredHighlighters();
// Class names in the order of registration (a class registered by its title
// alone is listed under its title).
std::vector<std::string> RegisteredHighlighterClasses();
// A new highlighter of the registered title; null when none is registered.
std::unique_ptr<TSynCustomHighlighter> CreateHighlighter(std::string_view languageTitle);

}  // namespace qb::platform
