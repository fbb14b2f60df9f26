// The start-up half of the generic generator's driver module, in BASIC, C
// or Pascal by the output language: the configuration routines of the
// MCU-internal display controller and of the STMPE610 and TSC2006 touch
// controllers, the touch calibration screen, InitializeTouchPanel with the
// routines it calls, and Start_TP, which the user's main program calls once
// to bring the display and the touch panel up and show the start screen.
#pragma once

#include <string>

#include "designer/generators/generation_context.h"

namespace qb::generators {

class TCodeGeneratorBase;

// ---- controller configuration routines ------------------------------------------------
// Every derived constant comes from the generator's settings readers, in
// the order of the lines, so their dialogs appear in that order.

// TFTIntern_Config: raster, timing, DMA and frame buffer of the internal
// controller. The raster is programmed in the panel's own orientation (the
// board's larger size number as width, the smaller as height) whatever the
// start screen's orientation; DrawScreen turns the display for a screen of
// the other orientation.
void AddTFTInternConfig(TCodeGeneratorBase& generator, TStringList& lines);
void AddTSC2006Config(TCodeGeneratorBase& generator, TStringList& lines);
// STMPE610_Config, a function answering STMPE610_OK or
// STMPE610_IO_NOT_OPERATIONAL. The internal controller's routine answers a
// byte too, except on a TSC2006 board.
void AddSTMPE610Config(TCodeGeneratorBase& generator, TStringList& lines);

// ---- calibration -------------------------------------------------------------------------
// The name of the board that calibrates the maximum corner first.
inline constexpr const char* kMaximumFirstBoardName = "Resistive_MaxFirst_Board";

// Calibrate for the STMPE610 and TSC2006: four corner circles, each
// followed by the controller's calibrate-point call.
void AddCalibrateRoutine(TCodeGeneratorBase& generator, TStringList& lines);
// Calibrate for the resistive panel: two marked corners, each followed by
// the library's minimum or maximum calibration call.
void AddResistiveCalibrateRoutine(TCodeGeneratorBase& generator, TStringList& lines);

// ---- start-up ------------------------------------------------------------------------------
// The routines InitializeTouchPanel calls (custom display routines, ADC
// initialisation, external-memory read routine, TFTIntern_Config,
// TSC2006_Config), InitializeTouchPanel itself and, with manual calibration
// and touch, Calibrate.
void AddInitializeTouchPanel(TCodeGeneratorBase& generator, TStringList& lines);
// Start_TP and the end of the module ("end.").
void AddStartTP(TCodeGeneratorBase& generator, TStringList& lines);

}  // namespace qb::generators
