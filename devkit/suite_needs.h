// What the programs of the suite (tests/programs/suite) need beyond the code
// the compiler emits inline: the run-time libraries named on their command
// line and the devices they are built for. The program suite, the output
// tests and the size benchmark read this one table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qb::test {

struct TSuiteNeeds {
  const char* Program;                 // suite/<Program>.qbas
  std::vector<const char*> Libraries;  // sources in Uses/, named as <library>.qcl
  std::vector<const char*> Devices;    // only these devices (empty: all)
};

// The programs that need a library or run on some devices only; every other
// program needs neither.
inline const std::vector<TSuiteNeeds>& SuiteNeeds() {
  static const std::vector<TSuiteNeeds> needs = {
      {"muldiv", {"__Lib_Math", "__Lib_MathHW"}, {}},
      {"widearrays", {"__Lib_Math", "__Lib_MathHW"}, {}},
      {"floats", {"__Lib_MathDouble"}, {}},
      {"cmpstore", {"__Lib_MathDouble"}, {}},
      {"farcopies", {"__Lib_System_Far"}, {"ATmega2560"}},
      {"startup", {"__Lib_Uart1", "__Lib_Twi"}, {"ATmega328P", "ATmega2560"}},
      {"floatconv", {"__Lib_MathDouble"}, {}},
      {"byreflong", {"__Lib_Math", "__Lib_MathHW", "__Lib_MathDouble"}, {}},
      {"routineptrcalls", {"__Lib_Math", "__Lib_MathHW"}, {}},
      {"mixedexprs", {"__Lib_Math", "__Lib_MathHW"}, {}},
      {"smithfaults2", {"__Lib_Math", "__Lib_MathHW", "__Lib_MathDouble"}, {}},
      {"smithfaults3", {"__Lib_Math", "__Lib_MathHW", "__Lib_MathDouble"}, {}},
      {"heapfar", {}, {"ATmega2560"}},
      {"longsubtract", {"__Lib_Math", "__Lib_MathHW"}, {}},
      {"floatfold", {"__Lib_MathDouble"}, {}},
      {"bitassign", {"__Lib_MathDouble"}, {}},
      {"partwrites", {"__Lib_Math", "__Lib_MathHW", "__Lib_MathDouble"}, {}},
      {"bigframes", {"__Lib_Math", "__Lib_MathHW", "__Lib_MathDouble"}, {}},
      {"mainframe", {"__Lib_Math", "__Lib_MathHW"}, {}},
      {"castoperands", {"__Lib_Math", "__Lib_MathHW"}, {}},
      // 72 results of nine bytes: more than the RAM of the small devices.
      {"openwrites", {}, {"ATmega328P", "ATmega2560"}},
  };
  return needs;
}

// The row of a program; null for a program that needs nothing.
inline const TSuiteNeeds* SuiteNeedsOf(std::string_view program) {
  for (const TSuiteNeeds& n : SuiteNeeds())
    if (program == n.Program) return &n;
  return nullptr;
}

// The libraries a program names for a device (without extension): the
// hardware-multiply library only where the device has MUL.
inline std::vector<std::string> SuiteLibraries(std::string_view program, bool mul) {
  std::vector<std::string> out;
  if (const TSuiteNeeds* n = SuiteNeedsOf(program))
    for (const char* library : n->Libraries)
      if (mul || std::string_view(library) != "__Lib_MathHW") out.emplace_back(library);
  return out;
}

// True when the suite builds the program for the device.
inline bool SuiteBuiltFor(std::string_view program, std::string_view device) {
  const TSuiteNeeds* n = SuiteNeedsOf(program);
  if (n == nullptr || n->Devices.empty()) return true;
  for (const char* d : n->Devices)
    if (device == d) return true;
  return false;
}

}  // namespace qb::test
