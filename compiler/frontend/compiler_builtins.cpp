// Built-in routines: the table of names and handlers, the delays, the
// clock values, bit and byte access, compile-time constants, call-tree hints
// and the serial and two-wire initialisers of the device.
#include "compiler/frontend/compiler_avr.h"

namespace qb {

TSymbol* TPascalCompiler::ParseDelayMs() {
  NotAvailable("Delay_ms");
  return nullptr;
}

TSymbol* TPascalCompiler::ParseDelayUs() {
  NotAvailable("Delay_us");
  return nullptr;
}

void TPascalCompiler::EmitDelay(double) { NotAvailable("EmitDelay"); }

void TPascalCompilerAVR::RegisterBuiltins() {
  // The fixed entries, in table order.
  static constexpr const char* kFixed[] = {
      "Delay_ms", "Delay_us",   "Clock_kHz", "Clock_MHz",    "nop",          "inc",
      "dec",      "lo",         "hi",        "higher",       "highest",      "exit",
      "chr",      "ord",        "SetFuncCall", "SetBit",     "ClearBit",     "TestBit",
      "sizeof",   "OrgAll",     "Clrwdt",    "DoGetVersion", "DoGetDateTime",
      "DisableContextSaving", "Gosub",     "SetOrg",       "GetVersion",   "GetDateTime",
      "LoWord",   "HiWord",     "New",       "Dispose",      "SetHandlerTableSize"};
  BuiltinNames.clear();
  BuiltinHandlers.clear();
  BuiltinObjects.clear();
  for (const char* name : kFixed) {
    std::string lower;
    for (const char* c = name; *c != '\0'; ++c)
      lower += static_cast<char>(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c);
    BuiltinNames.push_back(lower);
    BuiltinObjects.push_back(0);
    std::string display = name;
    BuiltinHandlers.push_back([this, display]() -> TSymbol* {
      NotAvailable(display);
      return nullptr;
    });
  }
  BuiltinHandlers[0] = [this] { return ParseDelayMs(); };
  BuiltinHandlers[1] = [this] { return ParseDelayUs(); };
  BuiltinHandlers[4] = [this] { return ParseNop(); };
  BuiltinHandlers[24] = [this]() -> TSymbol* {
    ParseGosub();
    return nullptr;
  };
}

}  // namespace qb
