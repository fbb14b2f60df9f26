// The simulator as a debugger back end: debug files written through the
// library writer (code records with source lines and entry marks, symbols,
// scope records), the source mapping, frame offsets, run control with
// breakpoints and budgets, damaged debug files, the XMEGA core, and qbsim on
// a debug file.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "compiler/isa/decoder.h"
#include "compiler/model/qcl_writer.h"
#include "compiler/model/symbol_utils.h"
#include "compiler/sim/avr_simulator.h"
#include "compiler/sim/sim_device.h"
#include "compiler/sim/sim_runner.h"
#include "tests/compiler_sim/sim_test_util.h"

namespace qb {
namespace test_debugger {
namespace {

TSimDevice Small() { return *FindBuiltinSimDevice("ATmega328P"); }
TSimDevice Big() { return *FindBuiltinSimDevice("ATmega2560"); }
TSimDevice Xmega() { return {"ATxmega128A1", 0x22000, 0x2000, 0x3FFF, false, true}; }

struct SourceLine {
  std::string text;  // assembler source (labels allowed)
  int line;          // source line of each instruction the text holds
  bool entry = false;  // the first instruction is a routine entry
  int file = 0;
};

// A program as the linker describes it in a debug file.
struct DebugProgram {
  TSymbolPool Pool;
  std::vector<std::string> SourceNames{"main.qbas", "startup.qbas"};
  TSymbolList Program;
  std::vector<TDebugCodeStruct> Records;
  std::string Device = "ATmega328P";

  // Assembles the lines as one program and appends one code record per
  // instruction, carrying the line, file and entry mark of its source line.
  // Returns the word address of each source line's first instruction.
  std::vector<int32_t> Code(const std::vector<SourceLine>& lines, const char* mcu = "atmega328p",
                            uint32_t origin = 0) {
    std::ostringstream src;
    std::vector<int32_t> starts;
    for (size_t i = 0; i < lines.size(); ++i) src << lines[i].text << "\n";
    const std::vector<uint8_t> bytes = simtest::Assemble(src.str(), mcu);
    EXPECT_FALSE(bytes.empty());
    // One instruction per line of text that holds more than a label.
    std::vector<int> counts;
    for (const SourceLine& l : lines) {
      int n = 0;
      std::istringstream in(l.text);
      std::string part;
      while (std::getline(in, part)) {
        const size_t colon = part.find(':');
        if (colon != std::string::npos) part = part.substr(colon + 1);
        if (part.find_first_not_of(" \t") != std::string::npos) ++n;
      }
      counts.push_back(n);
    }
    size_t li = 0;
    int left = counts.empty() ? 0 : counts[0];
    bool first = true;
    for (size_t a = 0; a + 1 < bytes.size();) {
      while (left == 0 && li + 1 < lines.size()) {
        left = counts[++li];
        first = true;
      }
      const uint16_t w0 = static_cast<uint16_t>(bytes[a] | bytes[a + 1] << 8);
      const uint16_t w1 = a + 3 < bytes.size() ? static_cast<uint16_t>(bytes[a + 2] | bytes[a + 3] << 8) : 0;
      const TDecodedInstr d = DecodeInstruction(w0, w1, std::string(mcu).find("xmega") != std::string::npos);
      TDebugCodeStruct r;
      r.RecordLength = static_cast<uint8_t>(2 * d.Words);
      for (int i = 0; i < r.RecordLength; ++i) r.Opcode[i] = bytes[a + static_cast<size_t>(i)];
      r.InstructionType = static_cast<uint8_t>(d.Row < 0 ? 255 : d.Row);
      r.FileIndex = static_cast<int16_t>(lines[li].file);
      r.Line = static_cast<int16_t>(lines[li].line);
      if (first) {
        starts.push_back(static_cast<int32_t>((origin + a) / 2));
        if (lines[li].entry) r.Flags = EntryMarker;
      }
      first = false;
      --left;
      Records.push_back(r);
      a += r.RecordLength;
    }
    return starts;
  }
  void AddressRecord(uint32_t a) {
    TDebugCodeStruct r;
    r.RecordLength = 255;
    r.FileIndex = static_cast<int16_t>(a & 0xFFFF);
    r.Line = static_cast<int16_t>(a >> 16);
    Records.push_back(r);
  }
  void ScopeRecord(bool local, bool open, int index, int reg) {
    TDebugCodeStruct r;
    r.RecordLength = local ? 254 : 253;
    r.Opcode[0] = open ? 0 : 1;
    r.FileIndex = static_cast<int16_t>(index);
    r.Line = static_cast<int16_t>(reg);
    Records.push_back(r);
  }

  TSymbol* Var(const char* name, uint8_t code, int32_t size, uint8_t storage, int32_t address = -1) {
    TSymbol* v = Pool.NewSymbol();
    v->SetKind(skVariable);
    v->Name = name;
    v->AsmName = std::string("_") + name;
    v->SetTypeCode(code);
    SetOperandClass(v);
    v->Size = size;
    v->StorageClass = storage;
    v->Address = address;
    v->SourceFile = "main.qbas";
    if (storage != scGlobal && address == -1) v->Linkage = lkLocal;
    Program.push_back(v);
    return v;
  }
  TSymbol* Routine(const char* name, int32_t address, int32_t size) {
    TSymbol* r = Pool.NewSymbol();
    r->SetKind(skFunction);
    r->SetTypeCode(tcRoutine);
    r->Name = name;
    r->AsmName = std::string("_") + name;
    r->Routine = std::make_unique<TFuncContent>();
    r->Address = address;
    r->Size = size;
    r->SourceFile = "main.qbas";
    r->Linkage = lkAbsolute;
    Program.push_back(r);
    return r;
  }
  TSymbol* Local(TSymbol* routine, const char* name, uint8_t code, int32_t size, bool param = false) {
    TSymbol* v = Var(name, code, size, param ? scParameter : scLocal);
    v->Owner = routine;
    (param ? routine->Routine->Params : routine->Routine->Locals)->push_back(v);
    return v;
  }

  std::string Save(const std::string& name) {
    TQCLFile image;
    image.FileName = name;
    TQclWriter w;
    w.Image = &image;
    w.SourceNames = &SourceNames;
    image.AddGeneralInfo(std::make_unique<TGeneralInfoQcl>(0, 0, Device));
    w.WriteProgramSymbols(Program);
    w.InsertUsesRecords();
    for (const TDebugCodeStruct& r : Records) image.AddDebugCode(std::make_unique<TDebugCodeStruct>(r));
    const std::string path = (simtest::TempDir() / name).string();
    EXPECT_EQ(image.SaveDebugFile(path), 0);
    return path;
  }
};

class Debugger : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = simtest::MissingAssembler();
    ASSERT_EQ(missing, "");
  }
};

// The program of the run-control tests: a reset vector and start-up code in
// startup.qbas, then main and a routine in main.qbas.
struct RunProgram {
  DebugProgram p;
  std::vector<int32_t> at;  // word address of each source line below
  std::string path;
  TSymbol *main = nullptr, *sub = nullptr, *counter = nullptr;
  RunProgram() {
    at = p.Code({
        {"rjmp start", 1},                                                          // 0
        {"start: ldi r16, 0xFF\nout 0x3d, r16\nldi r16, 0x08\nout 0x3e, r16", 2},  // 1
        {"rcall init", 3},                                                          // 2
        {"rjmp main", 4},                                                           // 3
        {"main: ldi r16, 1", 10, true},                                             // 4
        {"rcall sub", 11},                                                          // 5
        {"inc r16\nsts 0x100, r16", 12},                                            // 6
        {"loop: inc r16", 13},                                                      // 7
        {"rjmp loop", 14},                                                          // 8
        {"sub: ldi r24, 0xE8\nldi r25, 0x03", 20, true},                            // 9
        {"wait: sbiw r24, 1\nbrne wait", 21},                                       // 10
        {"ret", 22},                                                                // 11
        {"init: nop\nret", 30, true, 1},                                            // 12: another file
    });
    main = p.Routine("main", at[4], at[9] - at[4]);
    sub = p.Routine("sub", at[9], at[11] + 1 - at[9]);
    counter = p.Var("counter", tcByte, 1, scGlobal, 0x100);
    path = p.Save("run.dbg");
  }
};

struct Core {
  explicit Core(const std::string& path, const TSimDevice& device = Small()) : core(CreateSimulator(device)) {
    EXPECT_EQ(core->LoadDebugFile(path), "");
    core->SetErrorHandler([this](int32_t n, const std::string& text) { errors.emplace_back(n, text); });
    core->BreakpointSource = &breakpoints;
  }
  TAvrCore& operator*() { return *core; }
  TAvrCore* operator->() { return core.get(); }
  // Calls a command as the front end does (Running set first) until it is
  // finished; the number of calls.
  template <class F>
  int Until(F command) {
    core->Running = 1;
    int calls = 1;
    while (command() == 1) ++calls;
    return calls;
  }
  std::unique_ptr<TAvrCore> core;
  TBreakPointList breakpoints;
  std::vector<std::pair<int32_t, std::string>> errors;
};

TEST_F(Debugger, ResetRunsTheStartUpCodeToTheEntryOfMain) {
  RunProgram r;
  Core c(r.path);
  EXPECT_EQ(c->DeviceName, "ATmega328P");
  EXPECT_EQ(c->FileNames, (std::vector<std::string>{"main.qbas", "startup.qbas"}));
  c->WriteData(0x200, 7);
  EXPECT_EQ(c->Reset(), 0);
  // rjmp, four start-up instructions, the call of a routine of another file
  // (whose entry does not end the start-up), rjmp main
  EXPECT_EQ(c->ProgramCounter, r.at[4]);
  EXPECT_EQ(c->CurrentLine, 10);
  EXPECT_EQ(c->CurrentFileName(), "main.qbas");
  EXPECT_EQ(c->TotalCycles, 2 + 4 + 3 + 1 + 4 + 2);
  EXPECT_EQ(c->ReadData(0x200), 0);  // memory cleared
  EXPECT_EQ(c->SP(), 0x8FF);
  EXPECT_EQ(c->Running, 0);
  EXPECT_EQ(c->FreshStart, 1);
  EXPECT_TRUE(c.errors.empty());
}

TEST_F(Debugger, ResetStopsAtOnceOrAfterItsBudget) {
  // The second record already carries the entry marker: one instruction.
  DebugProgram direct;
  direct.Code({{"rjmp main", 1}, {"main: nop", 2, true}, {"rjmp main", 3}});
  Core one(direct.Save("direct.dbg"));
  one->Reset();
  EXPECT_EQ(one->TotalCycles, 2);
  EXPECT_EQ(one->ProgramCounter, 1);
  // No entry marker at all: the start-up run ends after its budget with an
  // error instead of running for ever.
  DebugProgram none;
  none.Code({{"main: nop", 1}, {"rjmp main", 2}});
  Core endless(none.Save("noentry.dbg"));
  endless->ResetBudget = 1000;
  EXPECT_EQ(endless->Reset(), 0);
  ASSERT_EQ(endless.errors.size(), 1u);
  EXPECT_EQ(endless.errors[0].first, seNoEntry);
  EXPECT_EQ(endless->Running, 0);
}

TEST_F(Debugger, StepCommandsBySourceLineAndByInstruction) {
  RunProgram r;
  Core c(r.path);
  c->Reset();
  // Instruction mode: exactly one instruction per StepInto.
  c->InstructionMode = 1;
  EXPECT_EQ(c.Until([&] { return c->StepInto(); }), 1);
  EXPECT_EQ(c->ProgramCounter, r.at[4] + 1);
  c->InstructionMode = 0;
  // StepOver runs the whole routine (2000 and more instructions, so more
  // than one call) and stops on the next line at the starting depth.
  const int64_t before = c->TotalCycles;
  EXPECT_EQ(c.Until([&] { return c->StepOver(); }), 2);
  EXPECT_EQ(c->CurrentLine, 12);
  EXPECT_EQ(c->ProgramCounter, r.at[6]);
  EXPECT_EQ(c->CallStack.Count(), 0);
  EXPECT_EQ(c->TotalCycles - before, 3 + 1 + 1 + 1000 * 4 - 1 + 4);
  // StepInto into a call stops at the routine's entry; StepOut comes back.
  c->Reset();
  c.Until([&] { return c->StepOver(); });
  EXPECT_EQ(c->CurrentLine, 11);
  EXPECT_EQ(c.Until([&] { return c->StepInto(); }), 1);
  EXPECT_EQ(c->CurrentLine, 20);
  EXPECT_EQ(c->CallStack.Count(), 1);
  EXPECT_EQ(c.Until([&] { return c->StepOut(); }), 2);
  EXPECT_EQ(c->CallStack.Count(), 0);
  EXPECT_EQ(c->ProgramCounter, r.at[6]);
}

TEST_F(Debugger, RunBudgetsBreakpointsAndStop) {
  RunProgram r;
  Core c(r.path);
  c->Reset();
  EXPECT_EQ(c.Until([&] { return c->RunToLine("/some/folder/MAIN.QBAS", 13); }), 2);
  EXPECT_EQ(c->ProgramCounter, r.at[7]);
  // The loop never ends: Run returns after 401 instructions and goes on with
  // the same snapshot.
  int64_t before = c->TotalCycles;
  c->Running = 1;
  EXPECT_EQ(c->Run(), 1);
  EXPECT_EQ(c->TotalCycles - before, 201 * 1 + 200 * 2);
  EXPECT_EQ(c->FreshStart, 0);
  // A Stop between two calls ends the command after one more instruction.
  c->Stop();
  before = c->TotalCycles;
  EXPECT_EQ(c->Run(), 0);
  EXPECT_EQ(c->TotalCycles - before, 2);
  EXPECT_EQ(c->FreshStart, 1);
  // A breakpoint on the line where Run starts stops it only after the line
  // was left once.
  ASSERT_EQ(c->ProgramCounter, r.at[7]);
  c.breakpoints.push_back({13, "main.qbas", 0, 1, 0});
  c->Running = 1;
  before = c->TotalCycles;
  EXPECT_EQ(c->Run(), 0);
  EXPECT_EQ(c->ProgramCounter, r.at[7]);
  EXPECT_EQ(c->TotalCycles - before, 3);
  // An address breakpoint stops before its instruction and switches to
  // instruction mode.
  c.breakpoints = {{0, "", r.at[8] * 2, 1, 1}};
  c->Running = 1;
  EXPECT_EQ(c->Run(), 0);
  EXPECT_EQ(c->ProgramCounter, r.at[8]);
  EXPECT_EQ(c->InstructionMode, 1);
  // RunToLine in instruction mode, started on its target, executes nothing.
  before = c->TotalCycles;
  EXPECT_EQ(c->RunToLine("", static_cast<int32_t>(c->ProgramCounter * 2)), 0);
  EXPECT_EQ(c->TotalCycles, before);
}

// A breakpoint on the line a command starts on stays quiet while a routine
// that line calls returns into it; the line run again by a deeper call
// (recursion) stops at it.
TEST_F(Debugger, TheStartLinesBreakpointWaitsForTheNextLineOfItsRoutine) {
  DebugProgram p;
  const std::vector<int32_t> at = p.Code({
      {"rjmp main", 1},                   // 0
      {"main: ldi r16, 1", 10, true},     // 1
      {"rcall sub\ninc r16", 11},         // 2: the call returns into its line
      {"ldi r17, 3", 12},                 // 3
      {"rcall rec", 13},                  // 4
      {"loop: rjmp loop", 14},            // 5
      {"sub: nop\nret", 20, true},        // 6
      {"rec: dec r17", 30, true},         // 7
      {"breq out\nrcall rec", 31},        // 8: calls itself
      {"out: ret", 32},                   // 9
  });
  Core c(p.Save("again.dbg"));
  c->Reset();
  c.breakpoints.push_back({11, "main.qbas", 0, 1, 0});
  EXPECT_EQ(c.Until([&] { return c->Run(); }), 1);
  ASSERT_EQ(c->ProgramCounter, at[2]);
  EXPECT_EQ(c.Until([&] { return c->RunToLine("main.qbas", 12); }), 1);
  EXPECT_EQ(c->ProgramCounter, at[3]);
  EXPECT_EQ(c->ReadData(16), 2);  // r16: the rest of line 11 ran
  c.breakpoints = {{31, "main.qbas", 0, 1, 0}};
  c.Until([&] { return c->Run(); });
  EXPECT_EQ(c->CurrentLine, 31);
  EXPECT_EQ(c->CallStack.Count(), 1);
  c.Until([&] { return c->Run(); });
  EXPECT_EQ(c->CurrentLine, 31);
  EXPECT_EQ(c->CallStack.Count(), 2);
  EXPECT_TRUE(c.errors.empty());
}

TEST_F(Debugger, CodeTableLineTableAndRoutines) {
  DebugProgram p;
  p.AddressRecord(0x100);
  const auto at = p.Code({{"main: ldi r16, 1\nlds r17, 0x100\ninc r16", 5, true}, {"rjmp main", 6}},
                         "atmega328p", 0x100);
  p.Records.back().FileIndex = 9;  // beyond the source files: file 0
  p.Routine("main", at[0], 5);
  const std::string path = p.Save("map.dbg");
  Core c(path);
  ASSERT_EQ(c->CodeTable.size(), 0x100u + 2 + 4 + 2 + 2);
  for (size_t a = 0; a < 0x100; ++a) EXPECT_EQ(c->CodeTable[a], nullptr);
  EXPECT_NE(c->CodeTable[0x102], nullptr);  // LDS: one record, three empty slots
  EXPECT_EQ(c->CodeTable[0x103], nullptr);
  EXPECT_EQ(c->CodeTable[0x104], nullptr);
  EXPECT_EQ(c->CodeTable[0x105], nullptr);
  EXPECT_EQ(c->LineTable, (std::vector<std::pair<std::string, int32_t>>{
                              {"main.qbas", 5}, {"main.qbas", 5}, {"main.qbas", 5}, {"main.qbas", 6}}));
  EXPECT_EQ(c->FindRoutineAt(0x100), c->Routines[0]);
  EXPECT_EQ(c->FindRoutineAt(0x109), c->Routines[0]);
  EXPECT_EQ(c->FindRoutineAt(0x10A), nullptr);
  // The 128 empty words are crossed without cycles.
  EXPECT_EQ(c->Step(), 0);
  EXPECT_EQ(c->ProgramCounter, 0x81);
  EXPECT_EQ(c->TotalCycles, 1);
  // A missing file changes nothing.
  EXPECT_EQ(c->LoadDebugFile("/nonexistent/x.dbg"), "File '/nonexistent/x.dbg' does not exist");
  EXPECT_EQ(c->CodeTable.size(), 0x10Au);
}

TEST(DebugFile, FrameOffsetsOfLocalsAndParameters) {
  for (const TSimDevice& device : {Small(), Big()}) {
    SCOPED_TRACE(device.Name);
    DebugProgram p;
    TSymbol* bits = p.Routine("bits", 0x10, 8);
    std::vector<TSymbol*> flags;
    for (int i = 0; i < 9; ++i) flags.push_back(p.Local(bits, ("f" + std::to_string(i)).c_str(), tcBit, 0));
    TSymbol* b = p.Local(bits, "b", tcByte, 1);
    TSymbol* w = p.Local(bits, "w", tcWord, 2);
    TSymbol* pa = p.Local(bits, "pa", tcInteger, 2, true);
    TSymbol* plain = p.Routine("plain", 0x20, 4);
    TSymbol* pb = p.Local(plain, "pb", tcByte, 1, true);
    TSymbol* other = p.Routine("other", 0x30, 4);
    TSymbol* w2 = p.Local(other, "w", tcWord, 2);
    (void)pa, (void)pb, (void)w2, (void)b, (void)w;
    p.Var("g", tcWord, 2, scGlobal, 0x100);
    Core c(p.Save("frames.dbg"), device);
    auto local = [&](TSymbol* routine, const std::string& name) -> TSymbol* {
      for (TSymbol* s : c->SymbolList)
        if (s->Name == name && s->Owner && s->Owner->Name == routine->Name) return s;
      return nullptr;
    };
    // Nine bit locals: eight in byte 0, one in byte 1; the byte after them
    // lands on byte 2.
    for (int i = 0; i < 9; ++i) {
      const TSymbol* f = local(bits, "f" + std::to_string(i));
      ASSERT_NE(f, nullptr);
      EXPECT_EQ(f->Offset, i < 8 ? 0 : 1) << i;
      EXPECT_EQ(f->BitPos, i % 8) << i;
    }
    EXPECT_EQ(local(bits, "b")->Offset, 2);
    EXPECT_EQ(local(bits, "w")->Offset, 3);
    // Parameters start after the locals and the saved return address and
    // frame pointer (2 + 2 bytes, or 3 + 2 with a 3-byte return address).
    EXPECT_EQ(local(bits, "pa")->Offset, 5 + (device.Lte64KW ? 4 : 5));
    EXPECT_EQ(local(plain, "pb")->Offset, 0);
    EXPECT_EQ(local(other, "w")->Offset, 0);
    // Watches: one per variable; of two names alike only the first is
    // updated, last by the routine processed last.
    const int32_t iw = c->GlobalWatches->IndexOf("_w");
    ASSERT_GE(iw, 0);
    const TWatchClass* ww = c->GlobalWatches->Objects(iw);
    EXPECT_EQ(ww->FrameOffset, 0);
    EXPECT_EQ(ww->ValidFrom, 0x30);
    EXPECT_EQ(ww->ValidTo, 0x33);
    EXPECT_EQ(c->GlobalWatches->IndexOf("_w", iw + 1) >= 0, true);
    const TWatchClass* wpa = c->GlobalWatches->Objects(c->GlobalWatches->IndexOf("_pa"));
    EXPECT_EQ(wpa->FrameOffset, 5 + (device.Lte64KW ? 4 : 5));
    EXPECT_EQ(wpa->ValidFrom, 0x10);
    EXPECT_EQ(wpa->ValidTo, 0x17);
    EXPECT_EQ(c->GlobalWatches->Objects(c->GlobalWatches->IndexOf("_g"))->ValidFrom, -1);
  }
}

TEST_F(Debugger, ScopeRecordsPlaceVariablesInRegisters) {
  DebugProgram p;
  const auto at = p.Code({{"main: ldi r16, 1", 1, true}, {"inc r16\ninc r16\ninc r16", 2}, {"rjmp main", 3}});
  TSymbol* main = p.Routine("main", at[0], 5);
  p.Local(main, "k", tcByte, 1);
  // k lives in R20 from word 1 on: the records sit between the code records,
  // at the running address. A scope closed while its end is its start ends
  // at the closing record's word.
  std::vector<TDebugCodeStruct> code = p.Records;
  p.Records = {code[0]};
  p.ScopeRecord(true, true, 0, 20);
  p.Records.insert(p.Records.end(), {code[1], code[2], code[3]});
  p.ScopeRecord(true, false, 0, 20);
  p.Records.push_back(code[4]);
  Core c(p.Save("scopes.dbg"));
  const TWatchClass* k = c->GlobalWatches->Objects(c->GlobalWatches->IndexOf("_K"));
  ASSERT_NE(k->RegisterScopes, nullptr);
  ASSERT_EQ(k->RegisterScopes->size(), 1u);
  EXPECT_EQ((*k->RegisterScopes)[0].Start, 1);
  EXPECT_EQ((*k->RegisterScopes)[0].End, 4);
  EXPECT_EQ((*k->RegisterScopes)[0].Register, 20);
}

TEST_F(Debugger, DamagedDebugFilesAreRefusedWithoutACrash) {
  RunProgram r;
  std::ifstream in(r.path, std::ios::binary);
  const std::string valid((std::istreambuf_iterator<char>(in)), {});
  const std::string path = (simtest::TempDir() / "damaged.dbg").string();
  std::mt19937 rng(11);
  int refused = 0;
  for (int i = 0; i < 600; ++i) {
    std::string bytes = valid;
    if (i < 100) {
      bytes.resize(rng() % valid.size());  // truncated
    } else {
      for (int e = 0, n = 1 + static_cast<int>(rng() % 4); e < n; ++e)
        bytes[rng() % bytes.size()] = static_cast<char>(rng());
    }
    std::ofstream(path, std::ios::binary) << bytes;
    TAVRSimulator sim(Small());
    sim.SetErrorHandler([](int32_t, const std::string&) {});
    const std::string err = sim.LoadDebugFile(path);
    if (!err.empty()) {
      ++refused;
      EXPECT_EQ(err.rfind("Invalid debug file \"" + path + "\", ", 0), 0u) << err;
    }
    sim.ResetBudget = 2000;
    sim.Reset();
    sim.Run();
    TExecuteLimits limits;
    limits.Budget = 2000;
    sim.Execute(limits);
  }
  EXPECT_GT(refused, 100);
}

// --- the XMEGA core

struct XMachine {
  explicit XMachine(const std::string& source) : sim(Xmega()) {
    const std::vector<uint8_t> bytes = simtest::Assemble(source, "atxmega128a1");
    EXPECT_FALSE(bytes.empty()) << source;
    sim.LoadFlashImage(simtest::ImageOf(bytes));
  }
  TAVRXmegaSimulator sim;
};

TEST_F(Debugger, XmegaRegisterFileAndIoSpace) {
  {
    // OUT to SREG, then a branch on it; IN reads what CP produced.
    XMachine m("out 0x3f, r16\nbreq 1f\nnop\n1: cp r18, r19\nin r17, 0x3f\n");
    m.sim.SetRegister(16, sfZ);
    m.sim.SetRegister(18, 1);
    m.sim.SetRegister(19, 2);
    m.sim.Step();
    EXPECT_EQ(m.sim.ReadData(0x3F), sfZ);
    m.sim.Step();
    EXPECT_EQ(m.sim.ProgramCounter, 3);
    m.sim.Step();
    m.sim.Step();
    EXPECT_EQ(m.sim.RegisterValue(17), sfC | sfN | sfS | sfH);
  }
  {
    // ST X with X = 0x10 writes the I/O register at data address 0x10, not
    // R16; PUSH works at SP in 0x3E:0x3D.
    XMachine m("st x, r0\npush r5\n");
    m.sim.SetRegister(26, 0x10);
    m.sim.SetRegister(0, 0xAB);
    m.sim.SetRegister(5, 0x55);
    m.sim.WriteData(0x3D, 0xFF);
    m.sim.WriteData(0x3E, 0x3F);
    m.sim.Step();
    EXPECT_EQ(m.sim.ReadData(0x10), 0xAB);
    EXPECT_EQ(m.sim.RegisterValue(16), 0);
    m.sim.Step();
    EXPECT_EQ(m.sim.ReadData(0x3FFF), 0x55);
    EXPECT_EQ(m.sim.SP(), 0x3FFE);
  }
  {
    // The outer delay loop with R17 = 2 in the register file.
    XMachine m("nop\ndec r16\nbrne .-4\ndec r17\nbrne .-8\nnop\n");
    m.sim.SetRegister(17, 2);
    m.sim.SetPC(4);
    EXPECT_EQ(m.sim.Step(), 0);
    EXPECT_EQ(m.sim.LastCycles, 1541);
    EXPECT_EQ(m.sim.RegisterValue(16), 0);
    EXPECT_EQ(m.sim.RegisterValue(17), 0);
    EXPECT_EQ(m.sim.ReadData(17), 0);
  }
  {
    // After a snapshot only the register an ADD writes shows as changed.
    XMachine m("add r24, r25\n");
    m.sim.SetRegister(24, 1);
    m.sim.SetRegister(25, 2);
    m.sim.SnapshotRegisters();
    m.sim.Step();
    for (int r = 0; r < 32; ++r) EXPECT_EQ(m.sim.RegisterChanged(r), r == 24) << r;
  }
}

TEST_F(Debugger, XmegaResetClearsTheRegisterFile) {
  DebugProgram p;
  p.Device = "ATxmega128A1";
  p.Code({{"rjmp main", 1}, {"main: ldi r20, 9", 2, true}, {"rjmp main", 3}}, "atxmega128a1");
  Core c(p.Save("xreset.dbg"), Xmega());
  auto& x = static_cast<TAVRXmegaSimulator&>(*c);
  x.SetRegister(20, 5);
  x.SetRegister(20, 7);
  c->Reset();
  EXPECT_EQ(x.RegisterValue(20), 0);
  EXPECT_EQ(x.PreviousRegisters[20], 0);
  c->StepInto();
  EXPECT_EQ(x.RegisterValue(20), 9);
}

TEST_F(Debugger, XmegaRandomProgramsAgreeBetweenStepAndExecute) {
  for (uint32_t seed = 200; seed < 204; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::vector<uint8_t> bytes = simtest::Assemble(simtest::RandomProgram(seed, 400), "atxmega128a1");
    ASSERT_FALSE(bytes.empty());
    TAVRXmegaSimulator step(Xmega()), fast(Xmega());
    for (TAvrCore* s : {static_cast<TAvrCore*>(&step), static_cast<TAvrCore*>(&fast)}) {
      s->LoadFlashImage(simtest::ImageOf(bytes));
      s->WriteData(0x3D, 0xFF);
      s->WriteData(0x3E, 0x3F);
    }
    TExecuteLimits limits;
    const TExecuteResult r = fast.Execute(limits);
    ASSERT_EQ(r.Reason, esSleep);
    for (int64_t i = 0; i < r.Instructions; ++i) ASSERT_EQ(step.Step(), 0);
    EXPECT_EQ(step.ProgramCounter, fast.ProgramCounter);
    EXPECT_EQ(step.TotalCycles, fast.TotalCycles);
    EXPECT_EQ(0, std::memcmp(step.Registers, fast.Registers, 32));
    EXPECT_EQ(0, std::memcmp(step.Memory.Range(0).Data(), fast.Memory.Range(0).Data(), kSimDataSize));
  }
}

// --- qbsim on a debug file

TEST_F(Debugger, QbsimRunsToALineOrRoutineAndPrintsVariablesByName) {
  RunProgram r;
  TSymbol* i = r.p.Local(r.main, "i", tcInteger, 2);
  (void)i;
  const std::string path = r.p.Save("qbsim.dbg");
  std::ostringstream out, err;
  EXPECT_EQ(RunSimulatorCommand({"-line", "main.qbas:13", path}, out, err, ""), 0) << err.str();
  EXPECT_NE(out.str().find("Stopped      line 13 of main.qbas reached\n"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("Source       main.qbas line 13\n"), std::string::npos) << out.str();
  // inc r16 after the call: R16 was 1, stored 2
  EXPECT_NE(out.str().find("Globals\n  counter = 2  [0x0100]\n"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("Locals of main\n  i = "), std::string::npos) << out.str();

  std::ostringstream out2, err2;
  EXPECT_EQ(RunSimulatorCommand({"-routine", "SUB", path}, out2, err2, ""), 0) << err2.str();
  EXPECT_NE(out2.str().find("Stopped      routine sub reached\n"), std::string::npos) << out2.str();
  EXPECT_NE(out2.str().find("Locals of sub\n"), std::string::npos) << out2.str();

  std::ostringstream out3, err3;
  EXPECT_EQ(RunSimulatorCommand({"-line", "main.qbas:99", path}, out3, err3, ""), 1);
  EXPECT_EQ(err3.str(), "qbsim: No code for line 99 of \"main.qbas\"\n");
}

}  // namespace
}  // namespace test_debugger
}  // namespace qb
