/*
 * Supplies the pieces of generated source text that depend on the target language (C, Pascal or
 * BASIC) or on the board. InitLanguageTokens and SetCaptionTokenNames store their results in the
 * generation context, while the other functions return text or append lines to the caller's list.
 * Board facts are queried anew on each call, so names obtained before a change of board can differ
 * from later ones.
 */
#include "designer/generators/language_tokens.h"

#include "designer/core/board.h"
#include "designer/core/project_pnra.h"

namespace qb::generators {

void InitLanguageTokens(TGenerationContext& context, uint8_t language) {
  const bool noResult = TGenerationContext::TouchControllerType() == 3;
  // The lists below are positional: each entry must stay in the slot order of TLanguageTokens, and
  // a token a language lacks is an empty string that still holds its place.
  TLanguageTokens t;
  switch (language) {
    case olC:
      t = {"  ", "{", "}", ";", " | ", "=", "{", "//", "&", "(unsigned long *)", "(unsigned int *)", "}",
           noResult ? "void " : "char ", "", "return ", "!="};
      break;
    case olPascal:
      t = {"    ", "begin", "end", ";", " or ", ":=", " then", "//", "@", "^dword", "^word", "",
           noResult ? "procedure " : "function ", noResult ? ";" : " : byte;", "Result := ", "<>"};
      break;
    case olBasic:
      t = {"  ", "", "end sub", "", " or ", "=", " then", "'", "@", "^longword", "^word", "end if",
           noResult ? "sub procedure " : "sub function ", noResult ? "" : " as byte", "Result = ", "<>"};
      break;
    default:
      // Leaves before the assignment, so an unknown language keeps the tokens already in the
      // context.
      return;
  }
  context.Tokens = t;
}

void SetCaptionTokenNames(TGenerationContext& context) {
  const bool wide = TCodeGeneratorAbstract::Uses16BitTFTLibrary() && context.Language() != olC;
  context.CaptionHeightName = wide ? "caption_height_16bit" : "caption_height";
  context.CaptionLengthName = wide ? "caption_length_16bit" : "caption_length";
}

std::string DisplayRoutinePrefix() {
  // The internal controller is tested first and wins over the 16-bit test; DisplayRoutineSuffix
  // keeps the same order so that both halves of a name agree.
  if (TGenerationContext::InternalController()) return "TFTIntern_";
  return TCodeGeneratorAbstract::Uses16BitTFTLibrary() ? "TFT_16bit_" : "TFT_";
}

std::string DisplayRoutineSuffix() {
  if (TGenerationContext::InternalController()) return "_Intern";
  return TCodeGeneratorAbstract::Uses16BitTFTLibrary() ? "_16bit" : "";
}

std::string TouchRoutinePrefix() {
  switch (TGenerationContext::TouchControllerType()) {
    case 3:
      return "TSC2006_";
    case 2:
      return "STMPE610_";
    default:
      return "TP_TFT_";
  }
}

void AddCalibrateHead(uint8_t language, TStringList& lines) {
  // Added before the switch, so an unknown language still gets the blank line but no head.
  lines.emplace_back();
  switch (language) {
    case olC:
      lines.emplace_back("void Calibrate() {");
      break;
    case olPascal:
      lines.emplace_back("procedure Calibrate();");
      lines.emplace_back("  begin");
      break;
    case olBasic:
      lines.emplace_back("sub procedure Calibrate()");
      break;
    default:
      break;
  }
}

void AddCalibrateTail(uint8_t language, TStringList& lines) {
  switch (language) {
    case olC:
      lines.emplace_back("}");
      break;
    case olPascal:
      lines.emplace_back("  end;");
      lines.emplace_back();
      break;
    case olBasic:
      lines.emplace_back("end sub");
      lines.emplace_back();
      break;
    default:
      break;
  }
}

int ScreenIndex(const TCodeGeneratorAbstract& generator, const TatDiagram* screen) {
  const TScreenList* screens = generator.Screens();
  if (screens == nullptr) return -1;
  // Compares addresses, not contents: an equal copy of a screen is not found.
  for (size_t i = 0; i < screens->size(); ++i)
    if ((*screens)[i] == screen) return int(i);
  return -1;
}

std::string ClockText() {
  const auto* project = TGenerationContext::Project();
  // Without a project the text is empty rather than "0".
  return project != nullptr ? std::to_string(project->Clock) : std::string();
}

}  // namespace qb::generators
