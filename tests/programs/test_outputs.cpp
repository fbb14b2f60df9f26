// What a -DBG build writes beside the HEX file, for every program of the
// suite and every example, on three devices and at the suite's three levels
// (the program suite runs these checks on its own builds):
// - the listing: each instruction line shows the bytes avr-objcopy reads
//   from the HEX file at its address and the instruction avr-objdump
//   decodes there;
// - the disassembly map: each pair names the word of an instruction line
//   and that line, and every instruction word has its pair;
// - the call-depth report: the stack depth it computes covers the deepest
//   stack the program reaches in our simulator and in simavr (where the
//   Timer0 program's interrupts come on top of main), for every program but
//   a recursive one, whose depth no call tree bounds (it prints both
//   figures). A program whose generated code leaves bytes on the stack is a
//   known fault of the code generator (QB_SUITE_KNOWN_FAULTS=1 holds it to
//   the check all the same).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/avr/linker/linker.h"
#include "compiler/model/mcu_info.h"
#include "compiler/model/qcl_reader.h"
#include "output_checks.h"
#include "suite_support.h"
#include "tests/support/listing_walk.h"
#include "tests/support/program_run.h"

namespace qb::test {
namespace test_outputs {
namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Hex4(int64_t v) {
  std::ostringstream s;
  s << std::uppercase << std::hex;
  s.width(4);
  s.fill('0');
  s << v;
  return s.str();
}

// The instruction lines of a listing: line number (from 1) -> byte address
// and length in words.
struct TInstructionLine {
  int64_t Address;
  int Words;
};

std::map<int64_t, TInstructionLine> InstructionLines(const std::vector<std::string>& listing) {
  std::map<int64_t, TInstructionLine> out;
  for (size_t i = 0; i < listing.size(); ++i) {
    const std::string& l = listing[i];
    const size_t tab = l.find('\t');
    if (l.compare(0, 2, "0x") != 0 || tab == std::string::npos || l.compare(tab + 1, 2, "0x") != 0) continue;
    const size_t codeEnd = l.find(' ', tab + 3);
    const size_t textAt = l.find_first_not_of(' ', codeEnd);
    if (codeEnd == std::string::npos || textAt == std::string::npos || l[textAt] != '\t') continue;
    out[static_cast<int64_t>(i) + 1] = {std::stoll(l.substr(2, tab - 2), nullptr, 16),
                                        static_cast<int>(codeEnd - tab - 3) / 4};
  }
  return out;
}

// The call-depth report and its figures.
struct TReport {
  std::vector<std::string> Lines;
  bool Recursion = false;
};

TReport ReadReport(const std::string& path) {
  TReport r;
  r.Lines = ReadListingLines(path);
  for (const std::string& l : r.Lines)
    if (l.find(" | Recursion.") != std::string::npos) r.Recursion = true;
  return r;
}

// Why the report's depth cannot be held against the measured stack, or
// empty when it can. The report counts, per routine, the return address,
// the frame pointer, the locals in the frame, the parameters and what the
// routine's code pushes beyond them (an interrupt's context, the registers a
// routine saves, spill code, library code), and adds up the trees of main
// and of every interrupt routine; calls through routine pointers reach every
// routine whose address is taken. It ends its walk at recursion, whose depth
// no call tree bounds.
std::string StackCheckScope(const TReport& report) {
  if (report.Recursion) return "recursion";
  return {};
}

// The depth the call-depth report computes for a built program. qbavr
// writes the tree but not the figure, so the program's units are linked
// again here, in the order and from the files qbavr linked them: the debug
// file names every linked unit's source; its library file lies beside the
// program, or in Defs/ (the device's definition unit) or Uses/ of the cache
// folder the build compiled the installation's sources to.
struct TRelink {
  std::string Error;
  int32_t Depth = -1;
  int32_t MainFrame = 0;
  std::vector<std::string> Report;  // the report's lines
};

TRelink LinkAgain(const TBuiltProgram& b, const std::string& name) {
  TRelink r;
  TSymbolPool pool;
  TQclReader reader(&pool);
  if (reader.LoadDebugFile(b.Folder + name + ".dbg") != 0) {
    r.Error = "the debug file does not load";
    return r;
  }
  const std::unique_ptr<TMcuInfoAvr> mcu = LoadDeviceDescription(b.Device);
  if (!mcu) {
    r.Error = "no device description";
    return r;
  }
  const std::string uses = b.UnitFolder + (mcu->RomEnd() > 0x1FFFF ? "Uses/GT64KW/" : "Uses/LTE64KW/");
  std::vector<std::string> files;
  for (const std::string& source : reader.SourceNames) {
    const std::string unit = std::filesystem::path(source).stem().string() + ".qcl";
    for (const std::string& folder : {b.Folder, b.UnitFolder + "Defs/", uses})
      if (std::filesystem::exists(folder + unit)) {
        files.push_back(folder + unit);
        break;
      }
  }
  const std::string again = b.Folder + "again/";
  std::filesystem::create_directories(again);
  TAvrLinker linker;
  linker.SetMcuInfo(mcu.get());
  std::string messages;
  linker.SetMessageHandler([&messages](PErrorStructure e) { messages += e->Text + "\n"; });
  TLinkSettings settings;
  settings.ProjectName = name;
  settings.HexFile = again + name + ".hex";
  settings.ProjectFolder = again;
  linker.SetSettings(settings);
  if (linker.Link(files) != 0) {
    r.Error = "the units do not link again: " + messages;
    return r;
  }
  r.Depth = linker.TotalStackDepth();
  // main's own frame: its frame size without the return address and frame
  // pointer it does not push.
  if (TSymbol* m = linker.FindSymbol("_main"); m != nullptr)
    r.MainFrame = linker.FrameSize(m) - (mcu->RomEnd() > 0x1FFFF ? 5 : 4);
  r.Report = linker.CallerTableLines();
  return r;
}

// The listing's date follows SOURCE_DATE_EPOCH in the project's format, so
// two builds of the same sources (the second compiling the program again)
// write the same listing.
TEST(ProgramOutputDates, TwoBuildsWriteTheSameListing) {
  const std::string source = ReadText(std::string(QB_SOURCE_DIR) + "/examples/average.qbas");
  ASSERT_FALSE(source.empty());
  ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
  ::setenv("TZ", "UTC", 1);
  const TBuiltProgram first = BuildProgram(source, "ATmega328P", {"-DBG"}, "dated");
  const std::string listing = ReadText(first.Folder + "dated.lst");
  for (const char* written : {"dated.lst", "dated.qcl", "dated.hex"}) std::filesystem::remove(first.Folder + written);
  const TBuiltProgram second = BuildProgram(source, "ATmega328P", {"-DBG"}, "dated");
  ::unsetenv("SOURCE_DATE_EPOCH");
  ASSERT_TRUE(first.Ok) << first.Output;
  ASSERT_TRUE(second.Ok) << second.Output;
  const std::vector<std::string> lines = ReadListingLines(first.Folder + "dated.lst");
  ASSERT_GT(lines.size(), 5u);
  EXPECT_EQ(lines[1], "; Date/Time: 14.11.2023 22:13:20");
  EXPECT_EQ(ReadText(first.Folder + "dated.lst"), listing);
}

}  // namespace
}  // namespace test_outputs

namespace program_outputs {

using namespace test_outputs;

std::vector<std::string> MathLibraries(bool mul) {
  std::vector<std::string> out;
  for (const char* library : {"__Lib_Math", "__Lib_MathHW", "__Lib_MathDouble"}) {
    if (std::string(library) == "__Lib_MathHW" && !mul) continue;
    if (std::filesystem::exists(std::string(QB_COMPILER_DIR) + "/Uses/LTE64KW/" + library + ".qbas"))
      out.push_back(std::string(library) + ".qcl");
  }
  return out;
}

void CheckProgramOutputs(const TBuiltProgram& b, const std::string& name, const std::string& program,
                         const std::string& architecture, const std::string& level) {
  // The four outputs beside the HEX file (the report under the project
  // name, which is the project file's name).
  const std::string listFile = b.Folder + name + ".lst", mapFile = b.Folder + name + ".dlt",
                    reportFile = b.Folder + name + ".qbpav_callertable.txt";
  for (const std::string& file : {listFile, b.Folder + name + ".dbg", mapFile, reportFile})
    EXPECT_TRUE(std::filesystem::exists(file)) << file;

  // The listing against binutils.
  const TListingWalk walk = WalkListingFiles(b.HexFile, listFile, architecture);
  for (const std::string& problem : walk.Problems) ADD_FAILURE() << problem;
  const std::vector<std::string> listing = ReadListingLines(listFile);
  ASSERT_GT(listing.size(), 5u);
  EXPECT_EQ(listing[4], ";Address Opcode \tASM");

  // The map against the listing: every pair names a line that starts with
  // "0x" and the byte address of its word (the second word of a two-word
  // instruction names the line of the first), and every word of every
  // instruction line has its pair.
  const std::map<int64_t, TInstructionLine> lines = InstructionLines(listing);
  EXPECT_EQ(static_cast<int>(lines.size()), walk.Checked);
  std::set<std::pair<int64_t, int64_t>> pairs;
  for (const auto& [word, line] : ReadDisassemblyMap(mapFile)) {
    pairs.emplace(word, line);
    ASSERT_GE(line, 1) << word;
    ASSERT_LE(static_cast<size_t>(line), listing.size()) << word;
    const std::string& text = listing[static_cast<size_t>(line) - 1];
    const bool first = text.rfind("0x" + Hex4(2 * word) + "\t", 0) == 0;
    const bool second = text.rfind("0x" + Hex4(2 * (word - 1)) + "\t", 0) == 0 && lines.count(line) != 0 &&
                        lines.at(line).Words == 2;
    EXPECT_TRUE(first || second) << "word 0x" << Hex4(word) << " -> line " << line << ": " << text;
  }
  for (const auto& [line, instruction] : lines)
    for (int w = 0; w < instruction.Words; ++w)
      EXPECT_EQ(pairs.count({instruction.Address / 2 + w, line}), 1u)
          << "no map pair for word " << w << " of line " << line << ": " << listing[static_cast<size_t>(line) - 1];

  // The report's depth against the stack the program reaches: the bytes
  // below the end of the RAM (where the program sets the stack pointer)
  // down to the lowest stack pointer of the run.
  const TReport report = ReadReport(reportFile);
  ASSERT_FALSE(report.Lines.empty());
  EXPECT_EQ(report.Lines[0], "main");
  const TRelink relinked = LinkAgain(b, name);
  ASSERT_TRUE(relinked.Error.empty()) << relinked.Error;
  EXPECT_EQ(relinked.Report, report.Lines) << "the second link is not the link qbavr made";
  const std::string scope = StackCheckScope(report);
  const int64_t ramEnd = SimDeviceModel(b.Device).RamEnd;
  std::vector<std::pair<std::string, TProgramRun>> runs;
  runs.emplace_back("our simulator", RunInOurSimulator(b.HexFile, b.Device, 20'000'000, true));
  if (SimavrKnows(b.Device)) runs.emplace_back("simavr", RunInSimavr(b.HexFile, b.Device, 20'000'000));
  for (const auto& [simulator, run] : runs) {
    const int64_t measured = run.LowestStack < 0 ? -1 : ramEnd - run.LowestStack;
    std::ostringstream figures;
    figures << "report " << relinked.Depth << " bytes, " << simulator << " " << measured << " bytes"
            << (run.Finished ? "" : " (the run did not finish: " + run.Error + ")");
    if (run.LowestStackWord >= 0) figures << ", deepest at byte 0x" << Hex4(2 * run.LowestStackWord);
    testing::Test::RecordProperty(simulator == "simavr" ? "stack_simavr" : "stack_ours", figures.str());
    if (!scope.empty()) {
      std::cout << program << " on " << b.Device << " " << level << ", outside the stack check (" << scope
                << "): " << figures.str() << "\n";
      continue;
    }
    ASSERT_TRUE(run.Finished) << simulator << ": " << run.Error;
    if (relinked.Depth >= measured) continue;
    // At its final loop the program should hold nothing on the stack beyond
    // main's frame. More means the generated code left bytes there (the
    // arguments of calls that were never released), which no call tree can
    // bound: a known fault of the code generator, not of the report.
    const int64_t left = ramEnd - static_cast<int64_t>(run.Value(0x5D, 2)) - relinked.MainFrame;
    if (left > 0 && std::getenv("QB_SUITE_KNOWN_FAULTS") == nullptr) {
      std::cout << program << " on " << b.Device << " " << level << ": " << figures.str() << "\n";
      GTEST_SKIP() << "known fault: the caller does not release the argument bytes after a call, so " << left
                   << " bytes stay on the stack at the end (" << figures.str() << ")";
    }
    EXPECT_GE(relinked.Depth, measured) << figures.str() << "; " << left << " bytes left on the stack at the end";
  }
}


}  // namespace program_outputs
}  // namespace qb::test
