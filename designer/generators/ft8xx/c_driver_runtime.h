// The run-time routines of the FT8xx C driver module, its configuration
// records and its start-up routine.
//
// The C driver holds the same routines as the BASIC driver body, in the
// same order and under the same conditions. These emitters do not decide
// on their own which routines, which object types and which blocks a design
// gets: each runs its BASIC twin into a scratch list and takes from it the
// routines written, their order, the object types each one walks and the
// optional blocks of each routine. What C writes differently is kept in
// tables (routine heads, statement forms); where C keeps the BASIC line,
// the line goes through the statement spelling of c_syntax.h.
//
// Where the C driver frame (TCodeGeneratorFT800_C::GenerateDriver) calls
// them, in the order of the BASIC driver body:
//   1. the constant blocks of the module head end with
//      AddCConfigurationRecords (the objects header's blocks with
//      AddCConfigurationDeclarations);
//   2. after the object definitions: AddCDriverRoutines (the hit test, the
//      drawing routines with the EVE frames, the screen selection, the
//      animation switches, the graphics-RAM loading, DrawObject,
//      DrawScreenO, DrawScreen and, with touch enabled, the touch
//      machinery);
//   3. then the frame's InitObjects and the board's code;
//   4. last AddCInitPNRAStack; when it answers false (the BASIC twin's
//      dialog said why) no driver module is generated.
// Each takes the generator after FillUsedObjectTypes and the resources
// module of the same run (the graphics-RAM layout decides the loading).
#pragma once

#include "designer/generators/code_generator_abstract.h"

namespace qb::generators::ft8xx {

class TCodeGeneratorFT800_C;

// Every run-time routine of the driver from IsInsideObject up to the
// touch poll ProcessPNRAStack, each after the empty line its BASIC twin
// writes before it.
void AddCDriverRoutines(TCodeGeneratorFT800_C& g, TStringList& l);

// The configuration records in their definition form ("const TFT800PWM
// PNRA_FT800_CONFIG_PWM =", "{", the elements, "};"), and their
// declarations for the objects header ("extern const TFT800PWM ...;").
void AddCConfigurationRecords(TCodeGeneratorFT800_C& g, TStringList& l);
void AddCConfigurationDeclarations(TCodeGeneratorFT800_C& g, TStringList& l);

// InitPNRAStack: the records copied through a RAM union (off the 32-bit
// architectures), the chip's clock, modules, touch set-up and calibration,
// the external memory, then the start screen drawn. Nothing is written,
// and the answer is false, when the BASIC twin refuses (no designer project,
// or a SHARED_SPI_LINES value that is neither true nor false).
bool AddCInitPNRAStack(TCodeGeneratorFT800_C& g, TStringList& l);

}  // namespace qb::generators::ft8xx
