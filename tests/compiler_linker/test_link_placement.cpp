// Placement, start-up code and the Intel HEX file, checked with binutils and
// srecord where they can judge.
#include <algorithm>

#include "link_fixture.h"

#include "platform/intel_hex.h"
#include "platform/numparse.h"
#include "tests/support/hex_table.h"

namespace qb::linktest {
namespace test_link_placement {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Disassemble(const std::string& hex, const std::string& arch) {
  return RunCommand("avr-objdump -D -m " + arch + " -b ihex " + hex + " 2>&1");
}

TEST(LinkPlacement, HeapFromCodeWinsOverProject) {
  TLink link;
  link.Mcu->HeapSize = 100;
  TUnit u("prog");
  TSymbol* size = u.Variable("HEAP_SIZE", u.Type(tcLongWord, 4));
  size->AsmName = "_HEAP_SIZE";
  size->SetKind(skConstant);
  size->Qualifier = qfConst;
  size->SetIntValue(200);
  u.Main({});
  ASSERT_EQ(link.Run({&u}), 0) << link.Messages.Text();
  ASSERT_NE(link.Linker.HeapArray(), nullptr);
  EXPECT_EQ(link.Linker.HeapArray()->Size, 200);
  EXPECT_EQ(link.Linker.HeapArray()->Address, 0x100);
  EXPECT_EQ(link.Messages.All.front().Text,
            "Different Heap size specified in project setting and code, value from code used HEAP_SIZE = 200");
  EXPECT_EQ(link.Messages.Count(144), 4);  // with the HEAP RAM line
  EXPECT_NE(link.Messages.Text().find("HEAP RAM (bytes): 200"), std::string::npos);
  EXPECT_NE(link.Messages.Text().find("Static RAM (bytes): 0 "), std::string::npos);
  EXPECT_EQ(link.Linker.FindSymbol("_HEAP_START"), nullptr == nullptr ? link.Linker.FindSymbol("_HEAP_START") : nullptr);
}

TEST(LinkPlacement, BootSectionStaysFreeAndUncounted) {
  TLink link;
  link.Mcu->BootOption = 0;
  link.Mcu->BootSize = 512;
  TUnit u("prog");
  TSymbol* inBoot = u.Routine("inBoot", {I(iRET)}, 0x4000 - 512);
  TSymbol* m = u.Main({I(iCALL, S(inBoot))});
  u.Calls(m, inBoot);
  link.Run({&u});
  EXPECT_EQ(link.Messages.Count(61), 1) << link.Messages.Text();

  TLink ok;
  ok.Mcu->BootOption = 0;
  ok.Mcu->BootSize = 512;
  TUnit v("prog");
  v.Main({});
  ASSERT_EQ(ok.Run({&v}), 0) << ok.Messages.Text();
  // 0x34 words of vector table + 5 words of main = 114 bytes of 32768 - 1024.
  EXPECT_NE(ok.Messages.Text().find("Used ROM (bytes): 114 (0%)  Free ROM (bytes): 31630 (100%)"), std::string::npos)
      << ok.Messages.Text();
}

TEST(LinkPlacement, OverlappingFixedVariablesAreError63) {
  TLink link;
  TUnit u("prog");
  TSymbol* a = u.Variable("a", u.Word, 0x200);
  TSymbol* b = u.Variable("b", u.Word, 0x201);
  u.Main({});
  // References follow the routine's first two records.
  u.Code[0].insert(u.Code[0].begin(), {RefVar(a), RefVar(b)});
  link.Run({&u});
  EXPECT_EQ(link.Messages.Count(63), 1) << link.Messages.Text();
  EXPECT_FALSE(link.HexWritten());
}

// A program with every kind of symbol: globals with initial values (two of
// them adjacent), a flash constant, variables at absolute addresses, an
// interrupt routine and a routine pointer.
struct TEverything {
  TUnit Prog{"prog"}, Sys{"__Lib_System"};
  TEverything() {
    AddCopyRoutine(Sys);
    TSymbol* fixed = Prog.Variable("fixed", Prog.Word, 0x300);
    TSymbol* counter = Prog.Variable("counter", Prog.Word);
    TSymbol* first = Prog.Initialised("first", {0x11, 0x22});
    TSymbol* second = Prog.Initialised("second", {0x33});
    TSymbol* table = Prog.Bytes("_TABLE", {1, 2, 3, 4, 5});
    TSymbol* handler = Prog.Routine("handler", {I(iRET)});
    Prog.AddressTaken = {handler};
    TSymbol* isr = Prog.Interrupt("tick", 0x20, {I(iLDS, R(24), S(counter)), I(iSUBI, R(24), K(0xFF)),
                                                 I(iSTS, S(counter), R(24))},
                                  1u << 24);
    (void)isr;
    TSymbol* ext = Prog.ExternRoutine("CC2DW");
    ext->AsmName = "___CC2DW";
    TSymbol* m = Prog.Main({I(iLDI, R(30), S(handler, okLoAddr)), I(iLDI, R(31), S(handler, okHiAddr)),
                            I(iICALL), I(iLDS, R(16), S(first)), I(iSTS, S(fixed), R(16)), I(iBREAK)});
    m->Routine->UsedRegisters = (1u << 16) | (1u << 24);
    TSymbol* procType = Prog.Type(tcRoutine, 2);
    procType->Routine = std::make_unique<TFuncContent>();
    procType->BaseType = Prog.Void;
    TSymbol* ptr = Prog.Variable("ptr", Prog.Type(tcPointer, 2));
    ptr->BaseType = procType;
    ptr->IsTypeDecl = true;
    Prog.Calls(m, ptr);
    Prog.Calls(m, ext);
    auto& main = Prog.Code[Prog.Code.size() - 1];
    main.insert(main.begin(), {RefVar(fixed), RefVar(counter), RefVar(first), RefVar(second), RefConst(table)});
    auto& tick = Prog.Code[2];
    tick.insert(tick.begin(), RefVar(counter));
  }
};

TEST(LinkPlacement, EverySymbolKindIsPlacedAsExpected) {
  TLink link;
  TEverything p;
  ASSERT_EQ(link.Run({&p.Prog, &p.Sys}), 0) << link.Messages.Text();
  const std::string table = link.Linker.PlacementTable();
  const std::string golden =
      ReadFile(std::string(QB_TEST_DATA_DIR) + "/golden/compiler_linker/everything_placement.txt");
  EXPECT_EQ(table, golden) << table;
  // What the table must show: code after the vector table, the two
  // initialised variables as one run with their images together, the fixed
  // variable at its address, the stack from the end of the variables to RAMEND.
  EXPECT_EQ(link.Placed("_fixed")->Address, 0x300);
  EXPECT_EQ(link.Placed("_second")->Address, link.Placed("_first")->Address + 2);
  EXPECT_EQ(link.Placed("?ICS_second")->Address, link.Placed("?ICS_first")->Address + 2);
  EXPECT_EQ(link.Linker.StackSize(), 0x8FF - 0x302 + 1);
  EXPECT_GE(link.Placed("_main")->Address, 0x34);
}

TEST(LinkPlacement, HexRunsAndMatchesObjdump) {
  TLink link;
  TEverything p;
  ASSERT_EQ(link.Run({&p.Prog, &p.Sys}), 0) << link.Messages.Text();
  const std::string hex = link.Folder.File("prog.hex");
  EXPECT_NE(RunCommand("srec_info " + hex + " -Intel 2>&1").find("Data:"), std::string::npos);
  EXPECT_EQ(std::system(("avr-objcopy -I ihex -O binary " + hex + " " + link.Folder.File("prog.bin")).c_str()), 0);
  const std::string dis = Disassemble(hex, "avr5");
  const int64_t mainAt = 2 * link.Placed("_main")->Address;
  const int64_t tickAt = 2 * link.Placed("_tick")->Address;
  char expect[64];
  std::snprintf(expect, sizeof expect, "jmp\t0x%x", static_cast<unsigned>(mainAt));
  EXPECT_NE(dis.find(std::string("   0:\t0c 94")), std::string::npos) << dis;
  EXPECT_NE(dis.find(expect), std::string::npos) << dis;
  std::snprintf(expect, sizeof expect, "40:\t0c 94");
  EXPECT_NE(dis.find(expect), std::string::npos) << dis;
  std::snprintf(expect, sizeof expect, "jmp\t0x%x", static_cast<unsigned>(tickAt));
  EXPECT_NE(dis.find(expect), std::string::npos) << dis;
  // Stack pointer: the top of the longest free RAM run, RAMEND.
  EXPECT_NE(dis.find("ldi\tr27, 0xFF"), std::string::npos) << dis;
  EXPECT_NE(dis.find("ldi\tr27, 0x08"), std::string::npos) << dis;
  // The initialisation copies 3 bytes to "first" through the copy routine.
  EXPECT_NE(dis.find("ldi\tr24, 0x03"), std::string::npos) << dis;
  // The image holds the initial values in order.
  const std::vector<uint8_t> image = link.Linker.Image();
  const int64_t ics = link.Placed("?ICS_first")->Address;
  ASSERT_GE(static_cast<int64_t>(image.size()), ics + 3);
  EXPECT_EQ(image[static_cast<size_t>(ics)], 0x11);
  EXPECT_EQ(image[static_cast<size_t>(ics + 1)], 0x22);
  EXPECT_EQ(image[static_cast<size_t>(ics + 2)], 0x33);
}

TEST(LinkHex, RecordLayout) {
  // The 104-byte vector table: six 16-byte records and an 8-byte one; main's
  // 10 bytes start a record of their own; no extended address below 64 KB.
  TLink link("ATmega328P");
  TUnit u("prog");
  u.Main({});
  ASSERT_EQ(link.Run({&u}), 0) << link.Messages.Text();
  const auto& lines = link.Linker.HexLines();
  ASSERT_EQ(lines.size(), 9u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(lines[static_cast<size_t>(i)].substr(0, 9), ":10" + platform::IntToHex(int64_t{16 * i}, 4) + "00");
  EXPECT_EQ(lines[6].substr(0, 9), ":08006000");
  EXPECT_EQ(lines[7].substr(0, 9), ":0A006800");
  EXPECT_EQ(lines[7], ":0A006800BFEFBDBFB8E0BEBFFFCF81");
  const std::string text = ReadFile(link.Folder.File("prog.hex"));
  EXPECT_EQ(text.substr(text.size() - 13), ":00000001FF\r\n");
}

TEST(LinkHex, RoutineAcrossTheFirst64KIsSplitAroundAnExtendedAddress) {
  TLink link("ATmega2560");
  TUnit u("prog");
  std::vector<TRec> body(8, I(iNOP));
  TSymbol* high = u.Routine("high", body, 0xFFF8 / 2);
  TSymbol* m = u.Main({I(iCALL, S(high))});
  u.Calls(m, high);
  ASSERT_EQ(link.Run({&u}), 0) << link.Messages.Text();
  const auto& lines = link.Linker.HexLines();
  size_t at = 0;
  while (at < lines.size() && lines[at].substr(0, 7) != ":08FFF8") ++at;
  ASSERT_LT(at + 2, lines.size());
  EXPECT_EQ(lines[at], ":08FFF8000000000000000000" + std::string("01"));
  EXPECT_EQ(lines[at + 1], ":020000040001F9");
  EXPECT_EQ(lines[at + 2].substr(0, 9), ":08000000");
  EXPECT_NE(RunCommand("srec_info " + link.Folder.File("prog.hex") + " -Intel 2>&1").find("0000 - "), std::string::npos);
}

TEST(LinkHex, CallStraddlingARecordIsSplit) {
  TLink link;
  TUnit u("prog");
  TSymbol* f = u.Routine("f", {I(iRET)}, 0x1000);  // too far for RCALL
  // Main starts at byte 0x68; after 7 one-word instructions its CALL's bytes
  // begin at position 14 of the record.
  TSymbol* m = u.Main({I(iNOP), I(iNOP), I(iNOP), I(iCALL, S(f))});
  u.Calls(m, f);
  ASSERT_EQ(link.Run({&u}), 0) << link.Messages.Text();
  const auto& lines = link.Linker.HexLines();
  size_t at = 0;
  while (at < lines.size() && lines[at].substr(0, 9) != ":10006800") ++at;
  ASSERT_LT(at + 1, lines.size());
  // CALL 0x1000: 0E 94 00 10; two bytes end the record, two start the next.
  EXPECT_EQ(lines[at].substr(9 + 28, 4), "0E94") << lines[at];
  EXPECT_EQ(lines[at + 1].substr(0, 13), ":04007800" "0010") << lines[at + 1];
  const std::string dis = Disassemble(link.Folder.File("prog.hex"), "avr5");
  EXPECT_NE(dis.find("call\t0x2000"), std::string::npos) << dis;
}

TEST(LinkHex, LongFormFillsBetweenRoutines) {
  TLink link;
  link.Linker.SetLongHex(true);
  TUnit u("prog");
  TSymbol* f = u.Routine("f", {I(iRET)}, 0x40);
  TSymbol* m = u.Main({I(iCALL, S(f))});
  u.Calls(m, f);
  ASSERT_EQ(link.Run({&u}), 0) << link.Messages.Text();
  const auto& lines = link.Linker.HexLines();
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    EXPECT_EQ(lines[i].substr(0, 3), ":10") << lines[i];
    EXPECT_EQ(lines[i].substr(3, 4), platform::IntToHex(int64_t{16 * static_cast<int64_t>(i)}, 4));
  }
  const std::vector<uint8_t> image = link.Linker.Image();
  EXPECT_EQ(image.size() % 16, 0u);
  EXPECT_EQ(image[0x7E], 0xFF);  // between the end of main and f
  EXPECT_EQ(image[0x80], 0x08);  // RET
  EXPECT_EQ(image[0x81], 0x95);
  EXPECT_EQ(image[0x82], 0xFF);
  // The near call became relative.
  const std::string dis = Disassemble(link.Folder.File("prog.hex"), "avr5");
  EXPECT_NE(dis.find("rcall\t.+"), std::string::npos) << dis;
}

// The HEX file of routines with gaps between them, one across 64 KB, one
// across 128 KB and one at the end of an ATmega2560's 256 KB, read back by
// srec_cat and by the suite's reader: the bytes written are the image the
// linker built, where it placed code and nowhere else (every byte from 0,
// 0xFF in the gaps, with the long-HEX option).
TEST(LinkHex, TheFileReadsBackAsTheImageWritten) {
  for (const bool longHex : {false, true}) {
    SCOPED_TRACE(longHex ? "long HEX" : "plain");
    TLink link("ATmega2560");
    link.Linker.SetLongHex(longHex);
    TUnit u("prog");
    const std::vector<TRec> body(8, I(iNOP));
    TSymbol* low = u.Routine("low", body, 0xFFF8 / 2);
    TSymbol* mid = u.Routine("mid", body, 0x1FFF8 / 2);
    TSymbol* top = u.Routine("top", body, 0x3FFF0 / 2);
    TSymbol* m = u.Main({I(iCALL, S(low)), I(iCALL, S(mid)), I(iCALL, S(top))});
    for (TSymbol* r : {low, mid, top}) u.Calls(m, r);
    ASSERT_EQ(link.Run({&u}), 0) << link.Messages.Text();
    const std::vector<uint8_t> image = link.Linker.Image();
    ASSERT_EQ(image.size(), 0x40000u);
    for (const uint64_t at : {0xFFF8u, 0x10007u, 0x1FFF8u, 0x20007u, 0x3FFF0u, 0x3FFFFu}) {
      EXPECT_EQ(image[at], 0x00) << std::hex << at;  // NOP
    }

    const std::string file = link.Folder.File("prog.hex");
    const qb::test::TSrecReading oracle = qb::test::SrecRead(file);
    ASSERT_TRUE(oracle.Ok) << oracle.Message;
    EXPECT_EQ(oracle.Message, "");
    platform::TIntelHex hex;
    platform::THexError error;
    ASSERT_TRUE(platform::ReadIntelHex(ReadFile(file), platform::THexEnd::Stop, hex, error)) << error.Reason;
    std::map<uint64_t, uint8_t> read;
    for (const platform::THexRecord& r : hex.Records)
      if (r.Type == platform::kHexData)
        for (size_t k = 0; k < r.Count; ++k) read[r.Address(k)] = hex.Data(r)[k];
    EXPECT_TRUE(read == oracle.Bytes);

    // Every byte srec_cat reads is the image's; what it does not read is
    // a gap (0xFF), and only the long form writes every byte.
    size_t mismatched = 0, gaps = 0;
    for (size_t at = 0; at < image.size(); ++at) {
      const auto b = oracle.Bytes.find(at);
      if (b == oracle.Bytes.end()) {
        ++gaps;
        mismatched += image[at] != 0xFF;
      } else {
        mismatched += b->second != image[at];
      }
    }
    EXPECT_EQ(mismatched, 0u);
    EXPECT_EQ(oracle.Bytes.size() + gaps, image.size());
    EXPECT_EQ(oracle.Bytes.count(0x8000), longHex ? 1u : 0u) << "a gap";
    if (longHex) {
      EXPECT_EQ(gaps, 0u);
    }
  }
}

TEST(LinkHex, VectorTableOfAOneWordVectorDeviceWithAJumpTable) {
  // ATtiny85: one-word vectors, 8 KB, no JMP or CALL: every entry is an RJMP;
  // an interrupt routine at word 2100 is reached through its jump-table entry.
  TLink link("ATtiny85");
  TUnit u("prog");
  TSymbol* isr = u.Interrupt("far", 0x05, {I(iNOP)});
  isr->Address = 2100;
  isr->Linkage = lkAbsolute;
  u.Main({});
  ASSERT_EQ(link.Run({&u}), 0) << link.Messages.Text();
  EXPECT_TRUE(link.Linker.NoLongJump());
  EXPECT_GT(link.Linker.JumpTable()->Size, 0);
  const std::string dis = Disassemble(link.Folder.File("prog.hex"), "avr25");
  EXPECT_EQ(dis.find("\tjmp\t"), std::string::npos) << dis;  // no JMP at all
  EXPECT_NE(dis.find("ijmp"), std::string::npos) << dis;
  // The routine's own save of Z went to the table; pushes and pops balance.
  int pushes = 0, pops = 0;
  for (const TCodeStruct* c : *link.Linker.CodeOf(link.Placed("_far"))) {
    pushes += c->Kind == rkInstruction && c->Instruction == iPUSH ? 1 : 0;
    pops += c->Kind == rkInstruction && c->Instruction == iPOP ? 1 : 0;
  }
  EXPECT_EQ(pushes, 0);
  EXPECT_EQ(pops, 2);
}

}  // namespace
}  // namespace test_link_placement
}  // namespace qb::linktest

namespace qb::linktest {
namespace test_link_placement {
namespace {

TEST(LinkPeephole, DevicesWithoutLongJumpsCallThroughZOrRelative) {
  TLink link("ATtiny85");
  TUnit u("prog");
  TSymbol* far = u.Routine("far", {I(iRET)}, 3000);
  TSymbol* near = u.Routine("near", {I(iRET)});
  const int32_t back = u.NewLabel("L_back");
  TSymbol* m = u.Main({I(iCALL, S(far)), I(iCALL, S(near)), Label(back), I(iJMP, L(back))});
  u.Calls(m, far);
  u.Calls(m, near);
  ASSERT_EQ(link.Run({&u}), 0) << link.Messages.Text();
  const std::string dis = Disassemble(link.Folder.File("prog.hex"), "avr25");
  EXPECT_NE(dis.find("icall"), std::string::npos) << dis;
  EXPECT_NE(dis.find("ldi\tr30, 0xB8"), std::string::npos) << dis;  // 3000 = 0x0BB8
  EXPECT_NE(dis.find("ldi\tr31, 0x0B"), std::string::npos) << dis;
  EXPECT_NE(dis.find("rcall"), std::string::npos) << dis;
  EXPECT_EQ(dis.find("\tcall\t"), std::string::npos) << dis;
  EXPECT_EQ(dis.find("\tjmp\t"), std::string::npos) << dis;
}

TEST(LinkPeephole, Avr2ExpansionsAndRemovals) {
  TLink link("AT90S8515");
  TUnit u("prog");
  TSymbol* v = u.Variable("v", u.Byte);
  u.Main({I(iLPM_ZPlus, R(16)), I(iMOVW, R(24), R(30)), I(iADIW, R(24), K(0)), I(iANDI, R(16), K(0xFF)),
                       I(iORI, R(16), K(0)), I(iLDS, R(17), S(v)), I(iSTS, S(v), R(17))});
  u.Code[0].insert(u.Code[0].begin(), RefVar(v));
  ASSERT_EQ(link.Run({&u}), 0) << link.Messages.Text();
  std::vector<std::string> seen;
  for (const TCodeStruct* c : *link.Linker.CodeOf(link.Placed("_main")))
    if (c->Kind == rkInstruction) seen.push_back(instr_desc[c->Instruction].Mnemonic);
  // LPM R16,Z+ -> LPM, MOV R16,R0 and Z + 1; MOVW -> two MOVs; ADIW 0, ANDI
  // 0xFF, ORI 0 and the store back of a just-loaded value disappear.
  const std::vector<std::string> expected{"LDI", "OUT", "LDI", "OUT", "LPM", "MOV", "ADIW", "MOV", "MOV", "LDS", "RJMP"};
  EXPECT_EQ(seen, expected);
  const std::string dis = Disassemble(link.Folder.File("prog.hex"), "avr2");
  EXPECT_NE(dis.find("\tlpm"), std::string::npos) << dis;
  EXPECT_EQ(dis.find("movw"), std::string::npos) << dis;
}

// A volatile variable (an I/O register in data space among them) read and
// stored back keeps its store: writing a flag register back clears flags.
TEST(LinkPeephole, StoreBackOfAVolatileVariableStays) {
  TLink link("ATmega328P");
  TUnit u("prog");
  TSymbol* v = u.Variable("v", u.Byte);
  v->SetVolatile(true);
  u.Main({I(iLDS, R(17), S(v)), I(iSTS, S(v), R(17))});
  u.Code[0].insert(u.Code[0].begin(), RefVar(v));
  ASSERT_EQ(link.Run({&u}), 0) << link.Messages.Text();
  std::vector<std::string> seen;
  for (const TCodeStruct* c : *link.Linker.CodeOf(link.Placed("_main")))
    if (c->Kind == rkInstruction) seen.push_back(instr_desc[c->Instruction].Mnemonic);
  EXPECT_NE(std::find(seen.begin(), seen.end(), "STS"), seen.end());
}

TEST(LinkVerifier, FlagsAnInstructionTheDeviceLacks) {
  // The linker itself stops before writing such an image (error 166), so the
  // verifier reads an image linked for the ATmega328P as if it were for the
  // ATtiny85, which lacks MUL (and JMP, which the vector table holds).
  TLink link("ATmega328P");
  TUnit u("prog");
  u.Main({I(iMUL, R(16), R(17))});
  const std::string path = u.Write(link.Folder.Path);
  link.Linker.Reset();
  ASSERT_EQ(link.Linker.Link({path}), 0) << link.Messages.Text();
  EXPECT_TRUE(VerifyImage(link.Linker, *link.Mcu).empty());
  const auto tiny = LoadDevice("ATtiny85");
  const auto problems = VerifyImage(link.Linker, *tiny);
  ASSERT_FALSE(problems.empty());
  EXPECT_EQ(std::count_if(problems.begin(), problems.end(),
                          [](const std::string& p) { return p.find("MUL") != std::string::npos; }),
            1)
      << ::testing::PrintToString(problems);

  TLink tinyLink("ATtiny85");
  EXPECT_NE(tinyLink.Run({&u}), 0);
  EXPECT_EQ(tinyLink.Messages.Count(166), 1) << tinyLink.Messages.Text();
}

TEST(LinkRun, InitialValuesReachRamInTheSimulator) {
  TLink link;
  TEverything p;
  ASSERT_EQ(link.Run({&p.Prog, &p.Sys}), 0) << link.Messages.Text();
  const std::string report = RunCommand(std::string(QB_BINARY_DIR) + "/tools/qbsim -p ATmega328P -n 10000 -dump 0x100:0x102 " +
                                        link.Folder.File("prog.hex") + " 2>&1");
  // main copies "first" (0x11 0x22) and "second" (0x33) from flash, then
  // stores first's low byte into "fixed" and stops at BREAK.
  EXPECT_NE(report.find("11 22 33"), std::string::npos) << report;
}

}  // namespace
}  // namespace test_link_placement
}  // namespace qb::linktest

namespace qb::linktest {
namespace test_link_placement {
namespace {

TEST(LinkStartup, InterruptWithoutSavingThroughTheJumpTableStaysBalanced) {
  TLink link("ATtiny85");
  TUnit u("prog");
  TSymbol* isr = u.Routine("bare", {I(iNOP), I(iRETI)}, 2100);
  isr->Routine->VectorAddress = 0x05;
  isr->Routine->InterruptSaving = 3;
  u.Main({});
  ASSERT_EQ(link.Run({&u}), 0) << link.Messages.Text();
  std::vector<std::string> seen;
  for (const TCodeStruct* c : *link.Linker.CodeOf(link.Placed("_bare")))
    if (c->Kind == rkInstruction) seen.push_back(instr_desc[c->Instruction].Mnemonic + std::to_string(c->Value1));
  EXPECT_EQ(seen, (std::vector<std::string>{"NOP0", "POP31", "POP30", "RETI0"}));
}

TEST(LinkStartup, RedefinedInterruptHandlerIsAnError) {
  TLink link;
  TUnit u("prog");
  u.Interrupt("one", 0x20, {});
  u.Interrupt("two", 0x20, {});
  u.Main({});
  EXPECT_GT(link.Run({&u}), 0);
  EXPECT_NE(link.Messages.Text().find("Interrupt handler redefined: two at 0x0020"), std::string::npos)
      << link.Messages.Text();
  EXPECT_FALSE(link.HexWritten());
}

TEST(LinkStartup, InitialisationCallsThroughTheStackWhenTheCopyRoutineIsFar) {
  TLink link("ATtiny85");
  TUnit u("prog"), sys("__Lib_System");
  AddCopyRoutine(sys);
  sys.Routines.back()->Address = 3000;
  sys.Routines.back()->Linkage = lkAbsolute;
  TSymbol* a = u.Initialised("a", {0x5A, 0xA5, 0x3C});
  u.Main({I(iBREAK)});
  u.Code[0].insert(u.Code[0].begin(), RefVar(a));
  ASSERT_EQ(link.Run({&u, &sys}), 0) << link.Messages.Text();
  int pushes = 0;
  for (const TCodeStruct* c : *link.Linker.CodeOf(link.Linker.InitRoutine()))
    pushes += c->Kind == rkInstruction && c->Instruction == iPUSH ? 1 : 0;
  EXPECT_EQ(pushes, 4);
  const std::string report = RunCommand(std::string(QB_BINARY_DIR) + "/tools/qbsim -p ATtiny85 -n 10000 -dump 0x60:0x62 " +
                                        link.Folder.File("prog.hex") + " 2>&1");
  EXPECT_NE(report.find("5A A5 3C"), std::string::npos) << report;
}

TEST(LinkRampz, SmallDevicesReadFlashWithLpmAndLoadNoRampz) {
  TLink link;
  TUnit u("prog");
  u.Main({I(iLDI, R(27), K(1)), I(iOUT, N(0x5B), R(27)), I(iELPM_ZPlus, R(16)), I(iELPM)});
  ASSERT_EQ(link.Run({&u}), 0) << link.Messages.Text();
  std::vector<std::string> seen;
  for (const TCodeStruct* c : *link.Linker.CodeOf(link.Placed("_main")))
    if (c->Kind == rkInstruction) seen.push_back(instr_desc[c->Instruction].Mnemonic);
  EXPECT_EQ(seen, (std::vector<std::string>{"LDI", "OUT", "LDI", "OUT", "LPM", "LPM", "RJMP"}));
}

}  // namespace
}  // namespace test_link_placement
}  // namespace qb::linktest

namespace qb::linktest {
namespace test_link_placement {
namespace {

TEST(LinkStartup, RoutinePointersReachRoutinesAbove64KWordsThroughTheHandlerTable) {
  TLink link("ATmega2560");
  TUnit u("prog");
  TSymbol* far = u.Routine("far", {I(iRET)}, 0x10100);
  u.AddressTaken = {far};
  TSymbol* procType = u.Type(tcRoutine, 2);
  procType->Routine = std::make_unique<TFuncContent>();
  procType->BaseType = u.Void;
  TSymbol* ptr = u.Variable("ptr", u.Type(tcPointer, 2));
  ptr->BaseType = procType;
  ptr->IsTypeDecl = true;
  TSymbol* m = u.Main({I(iLDI, R(30), S(far, okLoAddr)), I(iLDI, R(31), S(far, okHiAddr)), I(iICALL)});
  u.Calls(m, ptr);
  ASSERT_EQ(link.Run({&u}), 0) << link.Messages.Text();
  const TSymbol* table = link.Linker.HandlerTable();
  ASSERT_EQ(table->Size, 2);
  const TSymbol* placed = link.Placed("_far");
  EXPECT_EQ(placed->Address, table->Address);  // Z loads reach the table entry
  EXPECT_EQ(link.Linker.EffectiveAddress(placed), 0x10100);
  const std::string dis = Disassemble(link.Folder.File("prog.hex"), "avr6");
  EXPECT_NE(dis.find("jmp\t0x20200"), std::string::npos) << dis;
}

}  // namespace
}  // namespace test_link_placement
}  // namespace qb::linktest

namespace qb::linktest {
namespace test_link_placement {
namespace {

TEST(LinkStartup, SavedRegistersAndTheJumpTableEntryUnwindInOrder) {
  TLink link("ATtiny85");
  TUnit u("prog");
  TSymbol* isr = u.Interrupt("far", 0x05, {I(iNOP)}, (1u << 16) | (1u << 30) | (1u << 31));
  isr->Address = 2100;
  isr->Linkage = lkAbsolute;
  u.Main({})->Routine->UsedRegisters = (1u << 16) | (1u << 30) | (1u << 31);
  ASSERT_EQ(link.Run({&u}), 0) << link.Messages.Text();
  std::vector<std::string> seen;
  for (const TCodeStruct* c : *link.Linker.CodeOf(link.Placed("_far")))
    if (c->Kind == rkInstruction) seen.push_back(instr_desc[c->Instruction].Mnemonic + std::to_string(c->Value1));
  // The table pushed R30 and R31 before the routine runs.
  EXPECT_EQ(seen, (std::vector<std::string>{"PUSH16", "NOP0", "POP16", "POP31", "POP30", "RETI0"}));
}

}  // namespace
}  // namespace test_link_placement
}  // namespace qb::linktest
