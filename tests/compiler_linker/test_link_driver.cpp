// The link as a whole: inputs, messages, statistics and what a failed link
// leaves behind.
#include "link_fixture.h"

#include "compiler/avr/linker/rom_chunks.h"

namespace qb::linktest {
namespace test_link_driver {
namespace {

// Run returns the number of errors, so the one missing-main error makes it 1.
TEST(LinkDriver, WithoutMainGivesError57AndNoOutput) {
  TLink link;
  TUnit u("prog");
  u.Routine("helper", {I(iRET)});
  EXPECT_EQ(link.Run({&u}), 1);
  EXPECT_EQ(link.Messages.Count(57), 1) << link.Messages.Text();
  EXPECT_FALSE(link.HexWritten());
}

TEST(LinkDriver, UnresolvedExternalsPrint99AndCountAll) {
  TLink link;
  TUnit u("prog");
  std::vector<TRec> body;
  std::vector<TSymbol*> externs;
  // 150 externals are enough to pass the print limit of 99. Each gets both a CALL record in main
  // and a call entry through Calls.
  for (int i = 0; i < 150; ++i) {
    TSymbol* e = u.ExternRoutine("missing" + std::to_string(i));
    externs.push_back(e);
    body.push_back(I(iCALL, S(e)));
  }
  TSymbol* m = u.Main(body);
  for (TSymbol* e : externs) u.Calls(m, e);
  // An external nothing uses passes silently.
  u.ExternRoutine("unused");
  // The result still counts every unresolved external after printing has stopped, so callers must
  // not derive it from the number of messages.
  EXPECT_EQ(link.Run({&u}), 150);
  EXPECT_EQ(link.Messages.Count(60), 99);
  EXPECT_EQ(link.Messages.All.front().Text, "Unresolved extern 'missing0'");
  EXPECT_FALSE(link.HexWritten());
}

TEST(LinkDriver, SecondOrgAllIsARedefinition) {
  TLink link;
  TUnit a("prog"), b("lib");
  a.Main({});
  b.Routine("f", {I(iRET)});
  // The general info record of kind 4 carries the OrgAll address. One in a link is accepted; the
  // second, here from the other unit, raises error 55.
  a.Extra.push_back(std::make_unique<TGeneralInfoQcl>(4, 0x100, ""));
  b.Extra.push_back(std::make_unique<TGeneralInfoQcl>(4, 0x200, ""));
  link.Run({&a, &b});
  ASSERT_EQ(link.Messages.Count(55), 1) << link.Messages.Text();
  for (const auto& m : link.Messages.All)
    if (m.Number == 55) {
      EXPECT_EQ(m.Text, "Redefinition of 'OrgAll address redefined' already defined in '" + link.Folder.File("lib.qcl") + "'");
    }
}

TEST(LinkDriver, FileNameMustMatchItsSourceExceptForCase) {
  // Three pairings are tried: equal names, names differing only in case, and different names. A
  // count of exactly one message 4 shows that the first two passed.
  TLink link;
  TUnit a("prog"), b("Lib");
  a.Main({});
  b.SourceName = "lib.qbas";  // case only: accepted
  b.Routine("f", {I(iRET)});
  TUnit c("other");
  c.SourceName = "something.qbas";
  c.Routine("g", {I(iRET)});
  link.Run({&a, &b, &c});
  ASSERT_EQ(link.Messages.Count(4), 1) << link.Messages.Text();
  EXPECT_EQ(link.Messages.All.front().Text,
            "object file name [" + link.Folder.File("other.qcl") + "]  does not match source file name [something.qbas]");
}

TEST(LinkDriver, MissingAndDamagedInputsAreReportedByName) {
  {
    TLink link;
    EXPECT_GT(link.Linker.Link({link.Folder.File("absent.qcl")}), 0);
    ASSERT_EQ(link.Messages.Count(40), 1);
    EXPECT_NE(link.Messages.All.front().Text.find("absent.qcl"), std::string::npos);
  }
  // A code record naming a symbol the file does not have.
  TLink link;
  TUnit u("prog");
  TSymbol* m = u.Main({I(iLDS, R(16), S(nullptr))});
  (void)m;
  // The index is put into the operand by hand, with no symbol pointer, because S() takes a symbol
  // and so cannot express one that does not exist.
  u.Code[0][4].B = {okSymbol, 4000, nullptr};
  EXPECT_GT(link.Run({&u}), 0);
  ASSERT_GE(link.Messages.Count(316), 1) << link.Messages.Text();
  EXPECT_NE(link.Messages.Text().find("prog.qcl"), std::string::npos);
  EXPECT_FALSE(link.HexWritten());
}

// Every prefix and many damaged copies of a linkable unit link without a
// crash; a damaged file is an error, never a success with garbage.
TEST(LinkDriver, DamagedInputsNeverCrash) {
  TLinkFolder folder;
  TUnit u("prog");
  TSymbol* v = u.Variable("v", u.Word);
  TSymbol* f = u.Routine("f", {I(iLDS, R(16), S(v)), I(iRET)});
  TSymbol* m = u.Main({I(iCALL, S(f))});
  u.Calls(m, f);
  u.Code[0].insert(u.Code[0].begin(), RefVar(v));
  const std::string good = u.Write(folder.Path);
  std::ifstream in(good, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto mcu = LoadDevice("ATmega328P");
  // Each call overwrites the same prog.qcl and uses a new linker. The device object is shared
  // between calls, so its definition is loaded again before each link to keep one run's changes
  // from reaching the next.
  auto linkBytes = [&](const std::string& data) {
    const std::string path = folder.File("prog.qcl");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before Link reads it.
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(data.data(), static_cast<std::streamsize>(data.size()));
    TAvrLinker linker;
    linker.SetMcuInfo(mcu.get());
    TLinkSettings settings;
    settings.HexFile = folder.File("out.hex");
    linker.SetSettings(settings);
    linker.Reset();
    mcu->LoadFromFile(std::string(QB_COMPILER_DIR) + "/Defs/ATmega328P.qlk");
    return linker.Link({path});
  };
  // The undamaged bytes must link first; otherwise the failures below would prove nothing about
  // truncation.
  EXPECT_EQ(linkBytes(bytes), 0);
  // Lengths rise in steps of 7 from 0, so the empty file is among them and the full file is not.
  for (size_t n = 0; n < bytes.size(); n += 7) EXPECT_GT(linkBytes(bytes.substr(0, n)), 0) << n;
  uint32_t seed = 12345;
  for (int round = 0; round < 300; ++round) {
    std::string damaged = bytes;
    for (int k = 0; k < 3; ++k) {
      // A fixed seed and wrapping 32-bit arithmetic repeat the same damage on every run. The first
      // step gives 0xD3DC167E: 0xD3DC16 modulo the size picks the position and 0xD3 is the byte
      // written.
      seed = seed * 1103515245u + 12345u;
      damaged[(seed >> 8) % damaged.size()] = static_cast<char>(seed >> 24);
    }
    // The result is not checked: a changed byte may equal the old one or leave a file that still
    // links. The round only has to return.
    linkBytes(damaged);
  }
}

// Both register shares are exact halves: 12.5 goes down to 12 and 87.5 up to 88, so they add up to
// 100. Rounding halves up would print 13 and 88.
TEST(LinkDriver, StatisticsRoundHalfToEven) {
  TLink link;
  TUnit u("prog");
  u.Main({});
  ASSERT_EQ(link.Run({&u}), 0) << link.Messages.Text();
  std::vector<std::string> info;
  for (const auto& m : link.Messages.All) info.push_back(m.Text);
  ASSERT_EQ(info.size(), 4u) << link.Messages.Text();
  // R0, R1, R28 and R29: 4 of 32 = 12.5 %, to the even 12.
  EXPECT_EQ(info[0], "Used RX (bytes): 4 (12%)   Free RX (bytes): 28 (88%)");
  EXPECT_EQ(info[1], "Static RAM (bytes): 0   Dynamic RAM (bytes): 2048");
  EXPECT_EQ(info[3], "Project Linked Successfully");
  EXPECT_EQ(link.Messages.All[3].FileName, "prog");
  EXPECT_TRUE(link.HexWritten());
}

TEST(LinkDriver, PlacementErrorsWriteNothing) {
  TLink link;
  TUnit u("prog");
  // Routine a takes words 0x200 to 0x202, so b at 0x201 falls inside it and only one of the two
  // can be placed.
  TSymbol* a = u.Routine("a", {I(iNOP), I(iNOP), I(iRET)}, 0x200);
  TSymbol* b = u.Routine("b", {I(iRET)}, 0x201);
  TSymbol* m = u.Main({I(iCALL, S(a)), I(iCALL, S(b))});
  u.Calls(m, a);
  u.Calls(m, b);
  EXPECT_GT(link.Run({&u}), 0);
  ASSERT_EQ(link.Messages.Count(61), 1) << link.Messages.Text();
  // The statistics lines carry number 144; none may appear after a failed placement.
  EXPECT_EQ(link.Messages.Count(144), 0);
  EXPECT_EQ(link.Messages.Count(145), 0);
  EXPECT_FALSE(link.HexWritten());
}

TEST(RomChunks, AllocationCases) {
  TROMMemoryChunksList c;
  c.Add(0, 100);
  EXPECT_EQ(c.AllocBytes(5, false), 0);
  EXPECT_EQ(c.AllocBytes(3, false), 5);  // constants are not aligned
  // Bytes 0 to 7 are taken and 8 is already even, so nothing is skipped. The result is in words, 8
  // / 2 = 4, and the two words use bytes 8 to 11.
  EXPECT_EQ(c.AllocWords(2), 4);         // routines start at even bytes: byte 8
  EXPECT_EQ(c.UsedBytes, 12);
  // Taking bytes 50 to 59 out of the free run 12 to 99 splits it into 12 to 49 and 60 to 99.
  EXPECT_EQ(c.AllocBytesAt(50, 10), 50);
  ASSERT_EQ(c.Chunks.size(), 2u);
  EXPECT_EQ(c.Chunks[0].Start, 12);
  EXPECT_EQ(c.Chunks[1].Start, 60);
  // Only bytes 45 to 49 are free from there, 5 of the 10 wanted, so the 5 missing come back as a
  // negative number.
  EXPECT_EQ(c.AllocBytesAt(45, 10), -5);  // shortfall
  EXPECT_EQ(c.AllocBytesAt(55, 1), -1);   // taken
  // An even request at an odd chunk that is one byte too short fails and
  // leaves the chunk alone.
  TROMMemoryChunksList odd;
  // The chunk covers bytes 1 to 4. An even start moves to byte 2 and leaves 3 bytes, so a request
  // for 4 fails although the chunk's length is 4, while a request for 2 fits.
  odd.Add(1, 4);
  EXPECT_EQ(odd.AllocBytes(4, true), -1);
  EXPECT_EQ(odd.Chunks[0].Start, 1);
  EXPECT_EQ(odd.Chunks[0].Length, 4);
  EXPECT_EQ(odd.AllocBytes(2, true), 2);
}

}  // namespace
}  // namespace test_link_driver
}  // namespace qb::linktest
