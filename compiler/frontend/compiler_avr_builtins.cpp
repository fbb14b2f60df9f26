// The AVR built-in routines: delay loops computed from the clock, the
// handler table, and the serial and two-wire initialisers of the device.
#include "compiler/frontend/compiler_avr.h"

namespace qb {

void TPascalCompilerAVR::EmitDelay(double microseconds) {
  TPascalCompiler::EmitDelay(microseconds);
}

void TPascalCompilerAVR::EmitDelayLoop(int32_t, int32_t, int32_t, int32_t, int32_t) {
  NotAvailable("EmitDelayLoop");
}

void TPascalCompilerAVR::EmitNops(int64_t) { NotAvailable("EmitNops"); }

void TPascalCompilerAVR::ResolveHandlerList() { NotAvailable("ResolveHandlerList"); }

}  // namespace qb
