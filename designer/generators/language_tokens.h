// The small shared pieces of the generic generator's emitters: the token
// table of the language words, the caption-size variable names, the
// prefixes of the display and touch library routines, the head and tail of
// the generated Calibrate routine and the one-line helpers every module
// assembler writes through.
#pragma once

#include <cstdint>
#include <string>

#include "designer/generators/code_generator_abstract.h"
#include "designer/generators/generation_context.h"

namespace qb::generators {

// The token table for language 1, 2 or 3 into the context; any other value
// leaves it as it was. The configuration routine is written as a routine
// without a result on a TSC2006 board (touch controller code 3) and as a
// routine returning a byte on every other board.
void InitLanguageTokens(TGenerationContext& context, uint8_t language);

// "caption_height_16bit" and "caption_length_16bit" when the 16-bit display
// bus test holds and the language is not C; "caption_height" and
// "caption_length" otherwise.
void SetCaptionTokenNames(TGenerationContext& context);

// "TFTIntern_" for the MCU-internal controller, else "TFT_16bit_" on a
// 16-bit display bus, else "TFT_"; the suffix "_Intern", "_16bit" or empty
// by the same tests.
std::string DisplayRoutinePrefix();
std::string DisplayRoutineSuffix();
// "TSC2006_" (touch controller code 3), "STMPE610_" (2) or "TP_TFT_".
std::string TouchRoutinePrefix();

// A blank line and the head of the generated Calibrate routine; its tail.
void AddCalibrateHead(uint8_t language, TStringList& lines);
void AddCalibrateTail(uint8_t language, TStringList& lines);

// The text as one line, without indentation (empty: a blank line).
inline void AppendLine(TStringList& lines, const std::string& text) { lines.push_back(text); }
inline void AppendLines(TStringList& lines, const TStringList& other) {
  lines.insert(lines.end(), other.begin(), other.end());
}

// The position of a screen in the generator's screen list, -1 when it is
// not there.
int ScreenIndex(const TCodeGeneratorAbstract& generator, const TatDiagram* screen);

// The active designer project's clock in Hz as a decimal text.
std::string ClockText();

}  // namespace qb::generators
