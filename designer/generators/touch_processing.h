// The touch processing of the generic generator's driver module, in BASIC:
// the variables of the search, Get_Object (the topmost active object under
// a point), Check_TP (the poll of the touch controller) and the three
// routines it drives: Process_TP_Press on every sample, Process_TP_Down
// when the pen goes down and Process_TP_Up when it is lifted, which call
// the widgets' handlers, repaint pressed widgets and toggle check boxes
// and radio buttons.
//
// The variables, Get_Object and Check_TP also have their C and Pascal
// forms, chosen by the context's output language; the three Process_TP
// routines are written in BASIC only so far.
#pragma once

#include <string>

#include "designer/generators/generation_context.h"

namespace qb::generators {

// "dim", _object_count, object_pressed, then the local, exec and order
// variables of every used touchable type and of the progress bar.
void AddTouchVariables(TGenerationContext& context, TStringList& lines);

// Get_Object. `screenField` is how the loops reach the current screen's
// counts ("CurrentOvScreen." or "CurrentScreen^.").
void AddGetObject(TGenerationContext& context, TStringList& lines, const std::string& screenField);

// "Press_Detect" on the resistive panel (touch code 1), "PressDetect"
// otherwise; "Get_Coordinates" (1), "GetLastCoordinates" (2),
// "GetCoordinates" (3), empty for any other code.
std::string PressDetectRoutineName();
std::string CoordinatesRoutineName();

// Check_TP; the touch prefix of the context is set afresh.
void AddCheckTP(TGenerationContext& context, TStringList& lines);

void AddProcessTPPress(TGenerationContext& context, TStringList& lines);
void AddProcessTPDown(TGenerationContext& context, TStringList& lines);
void AddProcessTPUp(TGenerationContext& context, TStringList& lines);

}  // namespace qb::generators
