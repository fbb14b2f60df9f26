// The routine half of the generic generator's driver module: the
// inside test with the object accessors, one draw routine per object type
// in use (buttons, labels, images, circles, boxes, lines, check boxes,
// radio buttons, progress bars with their update routines), the copy of a
// constant screen into the working screen record and DrawScreen.
//
// Every routine names the display library's calls through the context's
// display prefix and suffix, font call and caption-size variable names, so
// one emitter serves the 8-bit bus, the 16-bit bus ("TFT_16bit_") and the
// MCU-internal controller ("TFTIntern_", which measures text through local
// variables). Every emitter writes the output language of the context
// (BASIC, C or Pascal) with the same statements in the same order: the
// draw routines, the progress bar routines and DrawScreen hand theirs in
// BASIC form to one routine writer (draw_writer.h), which places them in
// the output language. The emitters keep no state.
#pragma once

#include <string>

#include "designer/generators/generation_context.h"

namespace qb::generators {

// A blank line, IsInsideObject, a blank line, the accessor of every used
// object type (1 to 23, ascending) and a blank line. The inside test is
// written as X - Left_ < Width (and the same for Y), so an object of width
// 0 contains no point and the right edge of a wide object does not run
// over the word range.
void AddInsideTestAndAccessors(TGenerationContext& context, TStringList& lines);

// One kind's draw routine; `constant` selects the variant of the constant
// records (DrawCButton ...). The button starts without a blank line, every
// other kind with one.
void AddButtonDrawRoutine(TGenerationContext& context, TStringList& lines, bool constant);
void AddRoundButtonDrawRoutine(TGenerationContext& context, TStringList& lines, bool constant);
void AddLabelDrawRoutine(TGenerationContext& context, TStringList& lines, bool constant);
void AddImageDrawRoutine(TGenerationContext& context, TStringList& lines, bool constant);
void AddCircleDrawRoutine(TGenerationContext& context, TStringList& lines, bool constant);
void AddCircleButtonDrawRoutine(TGenerationContext& context, TStringList& lines, bool constant);
void AddBoxDrawRoutine(TGenerationContext& context, TStringList& lines, bool constant);
void AddRoundBoxDrawRoutine(TGenerationContext& context, TStringList& lines, bool constant);
void AddLineDrawRoutine(TGenerationContext& context, TStringList& lines, bool constant);
void AddCheckBoxDrawRoutine(TGenerationContext& context, TStringList& lines);
void AddRadioButtonDrawRoutine(TGenerationContext& context, TStringList& lines);

// GetColorFromGradientRange, Update_Percentage, Update_Sector,
// GetPBPercentage and UpdatePBPosition, each after a blank line.
//
// The percentage of a position is computed by GetPBPercentage in longword:
// 0 at or below Min, 100 above Min when Max equals Min (no division by
// zero), else (Position - Min) * 100 div (Max - Min). The colour
// interpolation answers the end colour for every distance at or beyond its
// range.
void AddProgressBarCompanionRoutines(TGenerationContext& context, TStringList& lines);
// A blank line and DrawProgressBar. The gaps of a non-smooth bar are cut at
// the end of the filled part.
void AddProgressBarDrawRoutine(TGenerationContext& context, TStringList& lines);

// The guards in the driver's order: button, round button, label, image,
// circle, circle button, box, round box, line, check box, radio button,
// progress bar; each writes the RAM variant when its RAM type is used on
// any screen, then the constant variant when its constant type is.
void AddDrawRoutines(TGenerationContext& context, TStringList& lines);

// SetCurrentOvScreenByIndex: the current screen's record filled from the
// constant screen (number with bit 0x8000) or the dynamic screen chosen.
void AddSetCurrentOvScreenByIndex(TGenerationContext& context, TStringList& lines);
// DrawScreen: the screen made current, the display re-initialised when its
// size differs, cleared with the screen's colour, and every object drawn
// in the order of its Order field.
void AddDrawScreen(TGenerationContext& context, TStringList& lines);

}  // namespace qb::generators
