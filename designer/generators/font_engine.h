// The font library as the generators call it: the two exports that render a
// font's characters into a glyph table in source form. The IDE binds the
// library itself (TGlyphForgeEngine); tests hand in an engine of their own.
#pragma once

#include <cstdint>
#include <string>

namespace qb::generators {

class IFontEngine {
 public:
  virtual ~IFontEngine() = default;
  // 0 on success with the table's text in `text`; otherwise the library's
  // message in `message` and `text` untouched. Language: 0 BASIC, 1
  // Pascal, 2 C; style bits 1 italic, 2 bold, 4 underline, 8 strike-out.
  virtual int32_t FontEngineImport2(std::string& text, int32_t language, const std::string& fontName, int32_t size,
                                    int32_t style, int32_t first, int32_t last, int32_t trim, int32_t option,
                                    std::string& message) = 0;
  // The same for the FT8xx display controllers.
  virtual int32_t FontEngineImport_FT800_2(std::string& text, int32_t language, const std::string& fontName,
                                           int32_t size, int32_t style, int32_t first, int32_t last, int32_t trim,
                                           int32_t option, int32_t mode, std::string& message) = 0;
  // The family the library draws for a font name and style bits: the name
  // itself when it is installed, else the family that stands in for it.
  virtual std::string MatchedFamily(const std::string& fontName, int32_t style) { (void)style; return fontName; }
};

// The font library glyphforge, called in-process: each returned text is
// copied and released with free(); on a nonzero result the message is the
// library's last message.
class TGlyphForgeEngine : public IFontEngine {
 public:
  int32_t FontEngineImport2(std::string& text, int32_t language, const std::string& fontName, int32_t size,
                            int32_t style, int32_t first, int32_t last, int32_t trim, int32_t option,
                            std::string& message) override;
  int32_t FontEngineImport_FT800_2(std::string& text, int32_t language, const std::string& fontName, int32_t size,
                                   int32_t style, int32_t first, int32_t last, int32_t trim, int32_t option,
                                   int32_t mode, std::string& message) override;
  std::string MatchedFamily(const std::string& fontName, int32_t style) override;
  // The engine of the process.
  static TGlyphForgeEngine& Instance();
};

}  // namespace qb::generators
