// The call-depth report's stack need against the stack a program really
// uses: each suite program is compiled by qbavr, linked here again from the
// same library files (for the report's figure), and run from reset in the
// simulator one instruction at a time, watching the stack pointer.
//
// The report counts return addresses, the saved frame pointer and the frame
// of locals and parameters; it leaves out interrupt context, saved registers
// and the pushes of library routines. So the check holds only for programs
// without interrupt routines, routine pointers and library calls; for the
// others both figures are printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "compiler/avr/linker/linker.h"
#include "compiler/model/mcu_info.h"
#include "tests/support/program_run.h"

namespace qb::test {
namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct TStackFigures {
  bool Linked = false;
  bool Plain = false;      // one entry routine, no routine pointer, no library file
  int32_t Reported = 0;    // the report's stack need
  int64_t Measured = -1;   // RAMEND - lowest SP seen; -1 when the run did not finish
  std::string Why;
};

TStackFigures Figures(const std::filesystem::path& source, const std::string& device) {
  TStackFigures f;
  const std::string name = "stk-" + source.stem().string();
  const TBuiltProgram b = BuildProgram(ReadText(source.string()), device, {"-DBG"}, name);
  if (!b.Ok) {
    f.Why = "not built";
    return f;
  }
  // The same link in process: the definition unit and the program's unit.
  TMcuInfoAvr mcu;
  const std::string defs = std::string(QB_COMPILER_DIR) + "/Defs/";
  if (!mcu.LoadFromFile(defs + device + ".qlk")) {
    f.Why = "no device description";
    return f;
  }
  TAvrLinker linker;
  linker.SetMcuInfo(&mcu);
  std::string messages;
  linker.SetMessageHandler([&messages](PErrorStructure e) { messages += e->Text + "\n"; });
  TLinkSettings s;
  const std::string out = b.Folder + "relink/";
  std::filesystem::create_directories(out);
  s.ProjectName = name;
  s.HexFile = out + name + ".hex";
  s.ListFile = out + name + ".lst";
  s.DebugFile = out + name + ".dbg";
  s.MapFile = out + name + ".dlt";
  s.ProjectFolder = out;
  s.SearchPaths = {b.Folder, defs};
  const auto paths = s.SearchPaths;
  s.FindFile = [paths](const std::string& file) {
    for (const std::string& p : paths)
      if (std::filesystem::exists(p + file)) return p + file;
    return std::string();
  };
  linker.SetSettings(s);
  linker.SetDebugInfo(true);
  linker.Reset();
  if (linker.Link({defs + device + ".qcl", b.Folder + name + ".qcl"}) != 0) {
    f.Why = "does not link from its own unit alone (library calls): " + messages;
    return f;
  }
  f.Linked = true;
  f.Reported = linker.TotalStackDepth();
  f.Plain = linker.EntryRoutines().size() == 1 && !linker.PointerCall();
  // The relinked program is the one qbavr wrote.
  EXPECT_EQ(ReadText(s.HexFile), ReadText(b.HexFile)) << source;

  // The run, one instruction at a time.
  TSimDevice sim;
  if (!FindSimDevice(device, defs, sim).empty()) return f;
  THexImage image;
  if (!LoadIntelHexFile(b.HexFile, image).empty()) return f;
  std::unique_ptr<TAvrCore> core = CreateSimulator(sim);
  if (!core->LoadHexFile(b.HexFile).empty()) return f;
  const auto spl = static_cast<int32_t>(core->Layout().Spl), sph = static_cast<int32_t>(core->Layout().Sph);
  core->WriteData(spl, static_cast<int32_t>(sim.RamEnd & 0xFF));
  core->WriteData(sph, static_cast<int32_t>((sim.RamEnd >> 8) & 0xFF));
  const std::vector<int64_t> stops = SelfJumps(image);
  int64_t lowest = sim.RamEnd;
  for (int64_t n = 0; n < 20'000'000; ++n) {
    if (std::find(stops.begin(), stops.end(), core->ProgramCounter) != stops.end()) {
      f.Measured = static_cast<int64_t>(sim.RamEnd) - lowest;
      break;
    }
    if (core->Step() != 0) break;
    lowest = std::min<int64_t>(lowest, core->ReadData(spl) | core->ReadData(sph) << 8);
  }
  return f;
}

TEST(LinkStackCheck, ReportedNeedCoversTheMeasuredStack) {
  int checked = 0;
  for (const char* folder : {"examples", "tests/compiler_ir/programs", "tests/programs/suite"}) {
    const std::filesystem::path dir = std::filesystem::path(QB_SOURCE_DIR) / folder;
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) continue;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      if (e.path().extension() != ".qbas") continue;
      SCOPED_TRACE(e.path().string());
      const TStackFigures f = Figures(e.path(), "ATmega328P");
      if (!f.Linked) {
        std::printf("%s: %s\n", e.path().filename().c_str(), f.Why.c_str());
        continue;
      }
      std::printf("%s: report %d bytes, measured %lld bytes\n", e.path().filename().c_str(), f.Reported,
                  static_cast<long long>(f.Measured));
      ASSERT_GE(f.Measured, 0) << "the program did not reach its final loop";
      if (!f.Plain) continue;
      EXPECT_GE(f.Reported, f.Measured);
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace qb::test
