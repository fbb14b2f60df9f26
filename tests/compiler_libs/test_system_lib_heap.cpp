// GetMem and FreeMem behind New and Dispose, in programs built with a heap:
// objects of several sizes come and go in a loop; at a checkpoint in every
// round the test reads the live pointers and checks that each lies inside
// the heap, that no two overlap and that each still holds what the program
// wrote into it; after everything is disposed, one object as large as the
// whole heap fits again (nothing leaked), a further request gets nil, and
// without a heap a program using New does not link.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/program_run.h"

namespace qb::test {
namespace test_system_lib_heap {
namespace {

uint32_t RamStart(const std::string& device) { return SimDeviceModel(device).RamStart; }

constexpr int kRounds = 12;

// `heapSize` is a multiple of 4, so the whole heap is one block. With
// `sizeInCode` the heap size comes from a HEAP_SIZE constant of the program
// instead of -HEAP.
std::string HeapProgram(uint32_t base, uint32_t heapSize, bool sizeInCode) {
  auto at = [base](uint32_t offset) { return " absolute " + HexText(base + offset) + "\n"; };
  return std::string("program heap\n") +
         (sizeInCode ? "const HEAP_SIZE as longword = " + std::to_string(heapSize) + "\n"
                     : std::string()) +
         "const HEAP_START as longword external\n"
         "structure T3\n  dim a as byte[3]\nend structure\n"
         "structure T10\n  dim a as byte[10]\nend structure\n"
         "structure T33\n  dim a as byte[33]\nend structure\n"
         "structure TAll\n  dim a as byte[" + std::to_string(heapSize) + "]\nend structure\n"
         "dim p1 as ^T3\n"
         "dim p2 as ^T10\n"
         "dim p3 as ^T33\n"
         "dim p4 as ^T3\n"
         "dim p5 as ^T10\n"
         "dim pall as ^TAll\n"
         "dim heapAt as word" + at(0) +
         "dim live as word[4]" + at(2) +
         "dim whole as word" + at(10) +
         "dim after as word" + at(12) +
         "dim again as word" + at(14) +
         "dim round as byte" + at(16) +
         "dim k as byte\n"
         "main:\n"
         "  asm\n"
         "    LDI R16, _HEAP_START\n"
         "    LDI R17, _HEAP_START+1\n"
         "    STS _heapAt, R16\n"
         "    STS _heapAt+1, R17\n"
         "  end asm\n"
         "  for round = 1 to " + std::to_string(kRounds) + "\n"
         "    New(p1)\n"
         "    New(p2)\n"
         "    New(p3)\n"
         "    New(p4)\n"
         "    for k = 0 to 2\n"
         "      p1^.a[k] = round\n"
         "      p4^.a[k] = round + 64\n"
         "    next k\n"
         "    for k = 0 to 9\n"
         "      p2^.a[k] = round + 128\n"
         "    next k\n"
         "    for k = 0 to 32\n"
         "      p3^.a[k] = round + 32\n"
         "    next k\n"
         "    Dispose(p2)\n"
         "    New(p5)\n"
         "    for k = 0 to 9\n"
         "      p5^.a[k] = round + 96\n"
         "    next k\n"
         "    live[0] = p1\n"
         "    live[1] = p3\n"
         "    live[2] = p4\n"
         "    live[3] = p5\n"
         "    asm\n"
         "      RJMP $\n"
         "    end asm\n"
         "    if (round and 1) = 1 then\n"
         "      Dispose(p3)\n"
         "      Dispose(p1)\n"
         "      Dispose(p5)\n"
         "      Dispose(p4)\n"
         "    else\n"
         "      Dispose(p4)\n"
         "      Dispose(p5)\n"
         "      Dispose(p1)\n"
         "      Dispose(p3)\n"
         "    end if\n"
         "  next round\n"
         "  New(pall)\n"
         "  whole = pall\n"
         "  New(p1)\n"
         "  after = p1\n"
         "  Dispose(pall)\n"
         "  New(p1)\n"
         "  again = p1\n"
         "end.\n";
}

void RunHeapProgram(const std::string& device, uint32_t heapSize, bool sizeInCode) {
  SCOPED_TRACE(device + (sizeInCode ? " (size in code)" : " (-HEAP)"));
  const uint32_t base = RamStart(device) + 0x10;
  std::vector<std::string> options;
  if (!sizeInCode) options = {"-HEAP", std::to_string(heapSize)};
  const TBuiltProgram b = BuildProgram(HeapProgram(base, heapSize, sizeInCode), device, options,
                                       sizeInCode ? "heapcode" : "heap");
  ASSERT_TRUE(b.Ok) << b.Output;
  for (bool simavr : {false, true}) {
    if (simavr && !SimavrKnows(device)) continue;
    SCOPED_TRACE(simavr ? "simavr" : "our simulator");
    TProgramSession s(b.HexFile, device, simavr);
    ASSERT_TRUE(s.Ok()) << s.Error();
    uint32_t heapStart = 0;
    for (int round = 1; round <= kRounds; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      ASSERT_GE(s.RunToCheckpoint(), 0) << s.Error();
      heapStart = static_cast<uint32_t>(s.Value(base, 2));
      ASSERT_EQ(s.Read(base + 16), round);
      struct TObject {
        uint32_t At, Size;
        uint8_t Fill;
      } objects[4] = {
          {static_cast<uint32_t>(s.Value(base + 2, 2)), 3, static_cast<uint8_t>(round)},
          {static_cast<uint32_t>(s.Value(base + 4, 2)), 33, static_cast<uint8_t>(round + 32)},
          {static_cast<uint32_t>(s.Value(base + 6, 2)), 3, static_cast<uint8_t>(round + 64)},
          {static_cast<uint32_t>(s.Value(base + 8, 2)), 10, static_cast<uint8_t>(round + 96)},
      };
      for (const TObject& o : objects) {
        EXPECT_GE(o.At, heapStart);
        EXPECT_LE(o.At + o.Size, heapStart + heapSize);
        for (uint32_t k = 0; k < o.Size; ++k) EXPECT_EQ(s.Read(o.At + k), o.Fill) << "object at " << HexText(o.At);
      }
      for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
          EXPECT_TRUE(objects[i].At + objects[i].Size <= objects[j].At ||
                      objects[j].At + objects[j].Size <= objects[i].At)
              << HexText(objects[i].At) << " and " << HexText(objects[j].At) << " overlap";
      s.Resume();
    }
    ASSERT_GE(s.RunToCheckpoint(), 0) << s.Error();
    EXPECT_EQ(s.Value(base + 10, 2), heapStart) << "the whole heap is one free block again";
    EXPECT_EQ(s.Value(base + 12, 2), 0u) << "a full heap gives nil";
    EXPECT_NE(s.Value(base + 14, 2), 0u) << "room again after Dispose";
    EXPECT_GE(heapStart, RamStart(device));
  }
}

TEST(SystemLibraryHeap, NewAndDisposeNeitherLeakNorOverlap) {
  for (const char* device : {"ATmega328P", "ATtiny85", "ATmega2560", "AT90S8515", "ATxmega128A1"})
    RunHeapProgram(device, 300, false);
  RunHeapProgram("ATmega328P", 500, true);
}

// Without a heap the linker makes no heap symbols: a program without New
// links, one with New is refused naming the missing heap start.
TEST(SystemLibraryHeap, WithoutAHeap) {
  const std::string plain =
      "program plain\n"
      "dim counter as word\n"
      "main:\n"
      "  counter = counter + 1\n"
      "end.\n";
  const TBuiltProgram a = BuildProgram(plain, "ATmega328P", {}, "noheap");
  EXPECT_TRUE(a.Ok) << a.Output;
  EXPECT_EQ(a.Output.find("HEAP"), std::string::npos) << a.Output;
  const std::string withNew =
      "program withnew\n"
      "structure T3\n  dim a as byte[3]\nend structure\n"
      "dim p as ^T3\n"
      "main:\n"
      "  New(p)\n"
      "end.\n";
  const TBuiltProgram b = BuildProgram(withNew, "ATmega328P", {}, "newnoheap");
  EXPECT_FALSE(b.Ok) << b.Output;
  EXPECT_NE(b.Output.find("Unresolved extern 'HEAP_START'"), std::string::npos) << b.Output;
}

}  // namespace
}  // namespace test_system_lib_heap
}  // namespace qb::test
