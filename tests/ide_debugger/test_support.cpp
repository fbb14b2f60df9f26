// The pieces around the simulator on small hand-made fixtures: the listing
// map the linker writes beside the debug file, block reads and memory
// copies, the breakpoint list and the name chains of the hover hint.
#include <gtest/gtest.h>

#include <filesystem>

#include "compiler/avr/linker/disassm_list.h"
#include "compiler/sim/avr_simulator.h"
#include "ide/debugger-tools/breakpoint_list.h"
#include "ide/debugger-tools/hover_eval.h"
#include "devkit/files.h"
#include "devkit/scratch.h"

namespace qb::ide {
namespace test_support {
namespace {

namespace fs = std::filesystem;

std::string Records(std::initializer_list<std::pair<int32_t, int32_t>> items) {
  std::string out;
  for (auto [a, l] : items)
    for (int32_t v : {a, l})
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
  return out;
}

TEST(ListingMap, ReadsWholeRecordsFilesThemByAddressAndPadsWithFillers) {
  const fs::path dir = test::ScratchFolder("dlt");
  TDisAssmList map;
  map.AddRange(0, 100);
  // An empty file: no items, nothing found.
  test::WriteAll(dir / "empty.dlt", "");
  EXPECT_EQ(map.LoadFromFile((dir / "empty.dlt").string()), 1);
  map.RebuildIndex();
  EXPECT_TRUE(map.Items().empty());
  EXPECT_EQ(map.FindByAddress(0), nullptr);
  // 20 bytes: two records, the 4-byte tail is ignored.
  test::WriteAll(dir / "tail.dlt", Records({{10, 5}, {13, 7}}) + "\x01\x02\x03\x04");
  EXPECT_EQ(map.LoadFromFile((dir / "tail.dlt").string()), 1);
  ASSERT_EQ(map.Items().size(), 2u);
  map.RebuildIndex();
  ASSERT_NE(map.FindByAddress(10), nullptr);
  EXPECT_EQ(map.FindByAddress(10)->Line, 5);
  EXPECT_EQ(map.FindByAddress(13)->Line, 7);
  // Slots before and between are fillers with line -1; none after 13.
  for (int32_t a : {0, 9, 11, 12}) {
    ASSERT_NE(map.FindByAddress(a), nullptr) << a;
    EXPECT_EQ(map.FindByAddress(a)->Line, -1) << a;
    EXPECT_EQ(map.FindByAddress(a)->Address, a) << a;
  }
  EXPECT_EQ(map.FindByAddress(14), nullptr);
  // A missing file changes nothing.
  EXPECT_EQ(map.LoadFromFile((dir / "none.dlt").string()), 1);
  EXPECT_EQ(map.Items().size(), 2u);
  // Two items for one address: the later is found; an address outside
  // every chunk stays in the list but is never found.
  test::WriteAll(dir / "twice.dlt", Records({{4, 1}, {4, 2}, {500, 3}}));
  map.LoadFromFile((dir / "twice.dlt").string());
  map.RebuildIndex();
  EXPECT_EQ(map.FindByAddress(4)->Line, 2);
  EXPECT_EQ(map.Items().size(), 3u);
  EXPECT_EQ(map.FindByAddress(500), nullptr);
}

TEST(SimulatorSupport, ReadBlockAndMemoryCopy) {
  TSimDevice d;
  d.Name = "T";
  d.FlashBytes = 0x8000;
  d.RamStart = 0x100;
  d.RamEnd = 0x8FF;
  TAVRSimulator sim(d);
  sim.WriteData(0x200, 0x11);
  sim.WriteData(0x201, 0x22);
  uint8_t buffer[3] = {0xEE, 0xEE, 0xEE};
  EXPECT_EQ(sim.ReadBlock(0x200, 0, buffer), -1);
  EXPECT_EQ(buffer[0], 0xEE);  // nothing written
  EXPECT_EQ(sim.ReadBlock(0x200, 2, buffer), 0);
  EXPECT_EQ(buffer[0], 0x11);
  EXPECT_EQ(buffer[1], 0x22);
  EXPECT_EQ(buffer[2], 0xEE);
  // The previous-values copy takes the current bytes; a list with a range
  // the source lacks reads 0 there.
  sim.PreviousMemory.CopyValuesFrom(sim.Memory);
  EXPECT_FALSE(sim.DataChanged(0x200));
  EXPECT_EQ(sim.ReadPreviousData(0x201), 0x22);
  TRamArrayList wide;
  wide.SetRange(0x1FF, 0x201);
  wide.SetRange(0x10000, 0x10001);
  wide.Write(0x10000, 9);
  wide.CopyValuesFrom(sim.Memory);
  EXPECT_EQ(wide.Read(0x200), 0x11);
  EXPECT_EQ(wide.Read(0x10000), 0);
}

// A flash image with the given words (word address, value).
THexImage Image(std::initializer_list<std::pair<uint32_t, uint16_t>> words) {
  THexImage image;
  for (auto [at, value] : words) {
    const uint32_t a = 2 * at;
    if (image.Bytes.size() < a + 2) {
      image.Bytes.resize(a + 2, 0xFF);
      image.Present.resize(a + 2, 0);
    }
    image.Bytes[a] = value & 0xFF;
    image.Bytes[a + 1] = value >> 8;
    image.Present[a] = image.Present[a + 1] = 1;
  }
  return image;
}

TSimDevice Device(bool bigFlash) {
  TSimDevice d;
  d.Name = "T";
  d.FlashBytes = bigFlash ? 0x40000 : 0x8000;
  d.RamStart = 0x100;
  d.RamEnd = 0x8FF;
  d.Lte64KW = !bigFlash;
  return d;
}

TEST(InterruptVectors, HandlerTest) {
  struct Case {
    int words;
    std::initializer_list<std::pair<uint32_t, uint16_t>> image;
    int64_t vector;
    bool handler;
  } cases[] = {
      {1, {{3, 0xCFFC}}, 3, false},              // RJMP to address 0
      {1, {{3, 0xC010}}, 3, true},               // RJMP elsewhere
      {1, {{3, 0xCFFC}}, 2, true},               // no instruction at the vector
      {1, {{3, 0xCFFC}}, 9, false},              // no vector
      {2, {{2, 0x940C}, {3, 0x0000}}, 2, false},  // JMP 0
      {2, {{2, 0x940C}, {3, 0x0034}}, 2, true},   // JMP 0x34: both words count
  };
  for (const Case& c : cases) {
    TAVRSimulator sim(Device(false));
    sim.LoadFlashImage(Image(c.image));
    sim.InterruptVectorWords = c.words;
    sim.InterruptVectors = c.words == 1 ? std::vector<int64_t>{0, 1, 2, 3} : std::vector<int64_t>{0, 2, 4};
    EXPECT_EQ(sim.HasInterruptHandler(c.vector), c.handler) << c.words << " words, vector " << c.vector;
  }
}

TEST(InterruptVectors, EnteringAddsFourCyclesOrFiveOnLargeFlash) {
  for (bool big : {false, true}) {
    auto load = [&](TAVRSimulator& sim) {
      sim.LoadFlashImage(Image({{2, 0x940C}, {3, 0x0034}, {0x34, 0x0000}, {0x35, 0x0000}}));
      sim.InterruptVectors = {0, 2};
      sim.WriteData(sim.Layout().Spl, 0xFF);
      sim.WriteData(sim.Layout().Sph, 0x08);
    };
    // The cycles of the vector's jump alone.
    TAVRSimulator jump(Device(big));
    load(jump);
    jump.SetPC(2);
    jump.Step();
    const int64_t jmp = jump.TotalCycles;
    ASSERT_GT(jmp, 0);

    TAVRSimulator sim(Device(big));
    load(sim);
    // The handler's first instruction starts a source line.
    TDebugCodeStruct entry = *sim.CodeTable[2 * 0x34];
    entry.Flags = EntryMarker;
    sim.CodeTable[2 * 0x34] = &entry;
    sim.SetPC(0x10);
    sim.JumpToAddress(2);
    EXPECT_EQ(sim.ProgramCounter, 0x34) << big;
    EXPECT_EQ(sim.TotalCycles, (big ? 5 : 4) + jmp) << big;
    // The return address 0x0010 on the stack, high byte below.
    EXPECT_EQ(sim.ReadData(0x8FF), 0x10);
    EXPECT_EQ(sim.ReadData(0x8FE), 0x00);
    EXPECT_EQ(sim.SP(), big ? 0x8FC : 0x8FD);
  }
}

TEST(BreakpointList, ToggleDeleteAndLineShifts) {
  TBreakpointModel model;
  int changes = 0;
  model.SetOnBreakpointChange([&] { ++changes; });
  EXPECT_TRUE(model.Toggle("demo.qbas", 7));
  EXPECT_EQ(model.Item(0).Kind, 0);
  EXPECT_EQ(model.Item(0).LineOrAddress, -7);
  EXPECT_FALSE(model.Toggle("DEMO.qbas", 7));  // the same row, any case
  EXPECT_EQ(model.Count(), 0);
  EXPECT_EQ(changes, 2);
  EXPECT_TRUE(model.Toggle("demo.lst", 12, true, 0x4A));
  EXPECT_EQ(model.Item(0).Kind, 1);
  EXPECT_EQ(model.Item(0).LineOrAddress, 0x4A);
  EXPECT_TRUE(model.Toggle("", 3));
  EXPECT_EQ(model.Item(1).Kind, 2);
  model.Clear();

  // The control reports first 10, count 3 when the text from the end of
  // line 10 to the end of line 13 goes: the rows on 11 and 12 go, 10
  // stays, 13 joins 10's line, 20 moves to 17; another unit is untouched.
  for (int line : {10, 11, 12, 20}) model.Toggle("demo.qbas", line);
  model.Toggle("other.qbas", 11);
  std::vector<int64_t> removed;
  model.ShiftLines("demo.qbas", 10, -3, [&](const TBreakPoint& b) { removed.push_back(b.Line); });
  EXPECT_EQ(removed, (std::vector<int64_t>{11, 12}));
  std::vector<int64_t> lines;
  for (const TBreakPoint& b : model.Items()) lines.push_back(b.Line);
  EXPECT_EQ(lines, (std::vector<int64_t>{10, 17, 11}));
  EXPECT_EQ(model.Item(1).LineOrAddress, -17);
  // Inserting 3 lines before line 10 moves 10 and 17.
  model.ShiftLines("demo.qbas", 10, 3);
  lines.clear();
  for (const TBreakPoint& b : model.Items()) lines.push_back(b.Line);
  EXPECT_EQ(lines, (std::vector<int64_t>{13, 20, 11}));
}

TEST(HoverNames, ChainsAroundAColumn) {
  struct Case {
    const char* line;
    int column;
    std::vector<std::string> chain;
  } cases[] = {
      {"  total = total + n", 4, {"total"}},
      {"  total = total + n", 7, {"total"}},          // on the word's last character
      {"  x = p^.x + 1", 10, {"x", "^", "p"}},       // x of p^.x
      {"  a.b^.c = 1", 9, {"c", "^", "b", "a"}},
      {"  A.B = 1", 6, {"B", "a"}},                   // outer names in lower case
      {"  q = p^", 8, {"^", "p"}},                    // on the caret of p^
      {"  .x = 1", 4, {}},                            // a "." that leads to no name
      {"  k = 3", 5, {}},                             // no word
      {"  \xC4nd\xD7x", 5, {"\xC4nd"}},               // 215 is no name character
  };
  for (const Case& c : cases) EXPECT_EQ(DebugNameChain(c.line, c.column), c.chain) << c.line << " @" << c.column;
}

}  // namespace
}  // namespace test_support
}  // namespace qb::ide
