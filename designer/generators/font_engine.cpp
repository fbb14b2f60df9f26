/*
 * Forwards font requests to the C functions of the glyphforge library and turns what they return
 * into std::string. Both import methods pass the address of a null pointer, then give the result
 * code and the buffer to one helper, which fills either the text or the message. Instance() hands
 * out one shared engine.
 */
#include "designer/generators/font_engine.h"

#include <cstdlib>

#include "fontlib/glyphforge.h"

namespace qb::generators {

namespace {

// Takes the library's text over (it is released with free()) or its
// message.
int32_t TakeResult(int32_t result, char* out, std::string& text, std::string& message) {
  if (result == 0) {
    text = out != nullptr ? out : "";
  } else {
    const char* why = GlyphForgeLastMessage();
    message = why != nullptr ? why : "";
  }
  // Runs after a failure too, so a buffer returned beside an error code is also released; free()
  // accepts a null pointer.
  std::free(out);
  return result;
}

}  // namespace

int32_t TGlyphForgeEngine::FontEngineImport2(std::string& text, int32_t language, const std::string& fontName,
                                             int32_t size, int32_t style, int32_t first, int32_t last, int32_t trim,
                                             int32_t option, std::string& message) {
  char* out = nullptr;
  const int32_t result =
      ::FontEngineImport2(&out, language, fontName.c_str(), size, style, first, last, trim, option);
  return TakeResult(result, out, text, message);
}

int32_t TGlyphForgeEngine::FontEngineImport_FT800_2(std::string& text, int32_t language,
                                                    const std::string& fontName, int32_t size, int32_t style,
                                                    int32_t first, int32_t last, int32_t trim, int32_t option,
                                                    int32_t mode, std::string& message) {
  char* out = nullptr;
  const int32_t result =
      ::FontEngineImport_FT800_2(&out, language, fontName.c_str(), size, style, first, last, trim, option, mode);
  return TakeResult(result, out, text, message);
}

std::string TGlyphForgeEngine::MatchedFamily(const std::string& fontName, int32_t style) {
  char family[256];
  // The buffer is read only after a result of 0; otherwise the name asked for is the answer.
  if (GlyphForgeMatchFace(fontName.c_str(), style, family, int32_t(sizeof family)) != 0) return fontName;
  return family;
}

TGlyphForgeEngine& TGlyphForgeEngine::Instance() {
  static TGlyphForgeEngine engine;
  return engine;
}

}  // namespace qb::generators
