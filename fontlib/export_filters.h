// Export filters: turn a rendered font model into the source text of a font
// table. TOrvexMicrochipFilter writes the table every export returns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fontlib/char_classes.h"

namespace glyphforge {

using TStrings = std::vector<std::string>;

// The web address on line 3 of the header.
extern const char* const MakerWebAddress;

// Joins lines, each followed by CR LF.
std::string JoinLines(const TStrings& lines);

// The base: tables for the Swordfish BASIC dialect.
class TSwordfishBasicFilter {
 public:
  TSwordfishBasicFilter(const TGLCDFont* font, bool tablePair, int32_t firstChar, int32_t lastChar,
                        const std::string& name, bool onePixelSpace, uint8_t mode);
  virtual ~TSwordfishBasicFilter() = default;

  virtual void Execute(std::string& text);
  virtual void BeforeWrite(TStrings& lines);
  virtual void WriteFixedTable(TStrings& lines);
  virtual void AfterWrite(TStrings& lines);
  virtual void WriteTableScanY(TStrings& lines);
  virtual void WriteTableScanX(TStrings& lines);

  bool TablePair;
  int32_t FirstChar;
  int32_t LastChar;
  const TGLCDFont* Font;  // not owned
  std::string Name;
  bool OnePixelSpace;
  uint8_t Mode;

  // Name with every blank replaced by "_".
  std::string TableIdentifier() const;
};

// Adds the choice of language: 1 BASIC, 2 Pascal, 3 C (0 not set).
class TOrventaFilter : public TSwordfishBasicFilter {
 public:
  using TSwordfishBasicFilter::TSwordfishBasicFilter;

  void SetLanguage(uint8_t n) { Language = n; }
  void Execute(std::string& text) override;
  void WriteTableScanY(TStrings& lines) override;

  uint8_t Language = 0;

 protected:
  void CheckLanguage() const;
  const char* CommentMarker() const;
  const char* HexPrefix() const;
  std::string Hex(uint32_t v) const;  // prefix + at least two upper-case hex digits
  std::string Declaration(int32_t total) const;
  const char* Closing() const;
  void WriteHeader(TStrings& lines) const;
};

// The font table with a glyph directory and variable-width glyphs.
class TOrvexMicrochipFilter : public TOrventaFilter {
 public:
  using TOrventaFilter::TOrventaFilter;

  void Execute(std::string& text) override;
  void WriteTableScanX(TStrings& lines) override;
  // Width given to a blank space, scaled from the nominal size's "M".
  int32_t EstimateSpaceWidth() const;
};

}  // namespace glyphforge
