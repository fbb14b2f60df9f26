// The debug file and the disassembly map: what the simulator loads and how
// code addresses map to listing lines.
#include "link_fixture.h"

#include "platform/numparse.h"

#include <map>

#include "compiler/avr/linker/disassm_list.h"
#include "compiler/model/qcl_reader.h"
#include "compiler/sim/avr_simulator.h"
#include "compiler/sim/sim_device.h"

namespace qb::linktest {
namespace test_link_debug {
namespace {

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A program of a routine with three one-word instructions, a CALL and a
// constant of five bytes.
struct TSmallProgram {
  TUnit U{"prog"};
  TSymbol* F = nullptr;
  TSymbol* Table = nullptr;
  explicit TSmallProgram(std::vector<uint8_t> table = {1, 2, 3, 4, 5}) {
    F = U.Routine("f", {I(iNOP), I(iNOP), I(iRET)});
    Table = U.Bytes("_table", table);
    TSymbol* m = U.Main({I(iCALL, S(F))});
    U.Calls(m, F);
    U.Code.back().insert(U.Code.back().begin(), RefConst(Table));
  }
};

TEST(LinkDebug, DebugFileReadsBackAndLoadsInTheSimulator) {
  TLink link;
  WithDebugOutputs(link);
  TSmallProgram p;
  ASSERT_EQ(link.Run({&p.U}), 0) << link.Messages.Text();
  for (const char* name : {"prog.lst", "prog.dbg", "prog.dlt", "prog_callertable.txt"})
    EXPECT_TRUE(std::filesystem::exists(link.Folder.File(name))) << name;

  TQCLFile image;
  ASSERT_EQ(image.LoadFromFile(link.Folder.File("prog.dbg"), lmDebug), 0) << image.LastError;
  std::set<int> kinds;
  for (const auto& g : image.GeneralInfo) kinds.insert(g->Kind);
  for (int k : {0, 64, 65, 66, 67}) EXPECT_EQ(kinds.count(k), 1u) << k;
  EXPECT_EQ(image.GeneralInfo.front()->Text, "ATmega328P");

  // Every instruction record holds the bytes the HEX file has at its address.
  const std::vector<uint8_t> flash = link.Linker.Image();
  int64_t at = 0;
  int instructions = 0, entries = 0;
  std::vector<int> constantRecords;
  bool inConstant = false;
  for (const auto& r : image.DebugLines) {
    if (r->RecordLength == 255) {
      at = static_cast<uint16_t>(r->FileIndex) | int64_t{static_cast<uint16_t>(r->Line)} << 16;
      inConstant = at == link.Placed("_table")->Address;
      continue;
    }
    if (r->RecordLength > 4) continue;
    if (inConstant) constantRecords.push_back(r->RecordLength);
    for (int i = 0; i < r->RecordLength; ++i)
      ASSERT_EQ(r->Opcode[i], flash.at(static_cast<size_t>(at + i))) << "at 0x" << std::hex << at + i;
    if (!inConstant) {
      ++instructions;
      entries += r->Flags == EntryMarker ? 1 : 0;
    }
    at += r->RecordLength;
  }
  EXPECT_GT(instructions, 5);
  EXPECT_GE(entries, 2);
  EXPECT_EQ(constantRecords, (std::vector<int>{2, 2, 1}));

  TSymbolPool pool;
  TQclReader reader(&pool);
  EXPECT_EQ(reader.LoadDebugFile(link.Folder.File("prog.dbg")), 0);
}

// The general figures of the debug file, for a program whose figures are
// counted by hand (ATmega328P: 2 KB of RAM from 0x100, a vector table of
// 0x34 words):
// - used working registers: R0, R1 and Y (R28, R29), which every program
//   uses, and the registers the routines name: R16 and R24 in main, R20 and
//   R21 in f: 8;
// - flash bytes: the vector table (104), main (the stack set-up 4 words, the
//   call made relative 1, two STS 4, the final RJMP 1: 20 bytes), f (3 words:
//   6 bytes) and the 5-byte constant: 135;
// - static RAM: a word and a 3-byte array: 5 bytes; the heap of 100 bytes
//   follows them and the stack takes the rest: 2048 - 5 - 100 = 1943;
// - the boot reserve of 256 words: 512 bytes.
TEST(LinkDebug, FiguresAreThoseOfTheProgram) {
  TLink link;
  WithDebugOutputs(link);
  link.Mcu->HeapSize = 100;
  link.Mcu->BootOption = 0;
  link.Mcu->BootSize = 256;
  TUnit u("prog");
  TSymbol* counter = u.Variable("counter", u.Word);
  TSymbol* buffer = u.ByteArray("buffer", 3);
  TSymbol* table = u.Bytes("_table", {1, 2, 3, 4, 5});
  TSymbol* f = u.Routine("f", {I(iLDI, R(20), K(1)), I(iLDI, R(21), K(2)), I(iRET)});
  f->Routine->UsedRegisters = (1u << 20) | (1u << 21);
  TSymbol* m = u.Main({I(iCALL, S(f)), I(iSTS, S(counter), R(20)), I(iSTS, S(buffer), R(21))});
  m->Routine->UsedRegisters = (1u << 16) | (1u << 24);
  u.Calls(m, f);
  u.Code.back().insert(u.Code.back().begin(), {RefVar(counter), RefVar(buffer), RefConst(table)});
  ASSERT_EQ(link.Run({&u}), 0) << link.Messages.Text();

  TQCLFile image;
  ASSERT_EQ(image.LoadFromFile(link.Folder.File("prog.dbg"), lmDebug), 0) << image.LastError;
  std::map<int, int64_t> figures;
  std::string device;
  for (const auto& g : image.GeneralInfo) {
    if (g->Kind == 0) device = g->Text;
    else figures[g->Kind] = g->Value;
  }
  EXPECT_EQ(device, "ATmega328P");
  const std::map<int, int64_t> expected{{64, 135}, {65, 5}, {66, 8}, {67, 1943}, {90, 512}, {91, 100}};
  EXPECT_EQ(figures, expected);
  // The statistics the link printed say the same.
  const std::string text = link.Messages.Text();
  for (const char* line : {"Used RX (bytes): 8 (25%)", "Static RAM (bytes): 5   Dynamic RAM (bytes): 1943",
                           "HEAP RAM (bytes): 100", "Used ROM (bytes): 135 (0%)"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST(LinkDebug, SimulatorLoadsTheDebugFile) {
  // Constants of even and odd length: the last byte of an odd one is a
  // record of its own.
  for (const std::vector<uint8_t>& table : {std::vector<uint8_t>{1, 2, 3, 4}, std::vector<uint8_t>{1, 2, 3, 4, 5}}) {
    TLink link;
    WithDebugOutputs(link);
    TSmallProgram p(table);
    ASSERT_EQ(link.Run({&p.U}), 0) << link.Messages.Text();
    TAVRSimulator sim(SimDeviceFromMcu(*link.Mcu));
    EXPECT_EQ(sim.LoadDebugFile(link.Folder.File("prog.dbg")), "") << table.size();
    EXPECT_NE(sim.FindRoutineAt(static_cast<int32_t>(2 * link.Linker.EffectiveAddress(link.Placed("_f")))), nullptr);
    // The constant's bytes lie in the code table at its address.
    const auto at = static_cast<size_t>(link.Placed("_table")->Address);
    std::vector<uint8_t> seen;
    for (size_t a = at; a < at + table.size() && a < sim.CodeTable.size(); ++a)
      if (const TDebugCodeStruct* r = sim.CodeTable[a])
        for (int i = 0; i < r->RecordLength; ++i) seen.push_back(r->Opcode[i]);
    EXPECT_EQ(seen, table);
  }
}

TEST(LinkDebug, MapPointsAtTheListingLineOfEveryWord) {
  TLink link;
  WithDebugOutputs(link);
  TSmallProgram p;
  ASSERT_EQ(link.Run({&p.U}), 0) << link.Messages.Text();
  const std::vector<std::string> listing = ReadLines(link.Folder.File("prog.lst"));
  const std::string map = FileBytes(link.Folder.File("prog.dlt"));
  ASSERT_EQ(map.size() % 8, 0u);
  auto get = [&map](size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(map[at + static_cast<size_t>(i)]);
    return static_cast<int32_t>(v);
  };
  std::vector<std::pair<int32_t, int32_t>> items;
  for (size_t at = 0; at < map.size(); at += 8) items.emplace_back(get(at), get(at + 4));
  // Each line starts with the byte address of the first word that maps to it.
  std::map<int32_t, int32_t> firstWord;
  for (const auto& [word, line] : items) firstWord.emplace(line, word);
  for (const auto& [line, word] : firstWord) {
    ASSERT_GE(line, 1);
    ASSERT_LE(static_cast<size_t>(line), listing.size());
    EXPECT_EQ(listing[static_cast<size_t>(line) - 1].substr(0, 7), "0x" + platform::IntToHex(int64_t{word} * 2, 4) + "\t")
        << listing[static_cast<size_t>(line) - 1];
  }
  // f: three one-word instructions on consecutive words and lines.
  const int64_t f = link.Linker.EffectiveAddress(link.Placed("_f"));
  const auto first = std::find_if(items.begin(), items.end(), [f](const auto& i) { return i.first == f; });
  ASSERT_NE(first, items.end());
  ASSERT_LE(first + 3, items.end());
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(first[k].first, f + k);
    EXPECT_EQ(first[k].second, first->second + k);
  }
  // Both words of a two-word instruction (the vector table's JMPs) share
  // one line.
  int twoWord = 0;
  for (size_t k = 0; k + 1 < items.size(); ++k)
    if (items[k].second == items[k + 1].second && items[k + 1].first == items[k].first + 1) {
      EXPECT_NE(listing[static_cast<size_t>(items[k].second) - 1].find("JMP"), std::string::npos);
      ++twoWord;
    }
  EXPECT_GE(twoWord, 26);
}

// Register records of the code (a variable's register stretch starts or
// ends) become scope records of a local (254) or a parameter (253) with the
// variable's index in its list and the register; a variable of neither list
// gives none. The simulator places the local in its register from there on.
TEST(LinkDebug, RegisterRecordsBecomeScopeRecords) {
  TLink link;
  WithDebugOutputs(link);
  TUnit u("prog");
  TSymbol* g = u.Variable("g", u.Byte);
  auto regRecord = [](TSymbol* v, int32_t reg, bool end) {
    return TRec{rkRegister, static_cast<uint8_t>(end ? 1 : 0), S(v), {okNumber, reg, nullptr}};
  };
  TSymbol* f = u.Routine("f", {});
  auto variable = [&](const std::string& name, TSymbol* type, uint8_t storage) {
    TSymbol* v = u.Pool.NewSymbol();
    v->SetKind(skVariable);
    v->Name = name;
    v->AsmName = "_" + name;
    v->SetTypeCode(type->TypeCode);
    v->Size = type->Size;
    v->BaseType = type;
    v->StorageClass = storage;
    v->Linkage = lkLocal;
    v->Space = spData;
    v->Owner = f;
    (storage == scParameter ? f->Routine->Params : f->Routine->Locals)->push_back(v);
    return v;
  };
  variable("first", u.Word, scLocal);
  TSymbol* k = variable("k", u.Word, scLocal);
  TSymbol* p = variable("p", u.Byte, scParameter);
  u.Code.back() = {regRecord(k, 20, false), I(iNOP), I(iNOP), regRecord(k, 20, true), regRecord(p, 24, false),
                   I(iNOP), regRecord(p, 24, true), regRecord(g, 22, false), I(iRET)};
  TSymbol* m = u.Main({I(iCALL, S(f))});
  u.Calls(m, f);
  ASSERT_EQ(link.Run({&u}), 0) << link.Messages.Text();

  TQCLFile image;
  ASSERT_EQ(image.LoadFromFile(link.Folder.File("prog.dbg"), lmDebug), 0) << image.LastError;
  struct TScope {
    int Kind, Index, Register, End;
    bool operator==(const TScope&) const = default;
  };
  std::vector<TScope> scopes;
  for (const auto& r : image.DebugLines)
    if (r->RecordLength == 254 || r->RecordLength == 253)
      scopes.push_back({r->RecordLength, r->FileIndex, r->Line, r->Opcode[0] != 0 ? 1 : 0});
  const std::vector<TScope> expected{{254, 1, 20, 0}, {254, 1, 20, 1}, {253, 0, 24, 0}, {253, 0, 24, 1}};
  EXPECT_EQ(scopes, expected);
  const std::vector<std::string> listing = ReadLines(link.Folder.File("prog.lst"));
  EXPECT_NE(std::find(listing.begin(), listing.end(), "; k start address is: 20 (R20)"), listing.end());

  TAVRSimulator sim(SimDeviceFromMcu(*link.Mcu));
  ASSERT_EQ(sim.LoadDebugFile(link.Folder.File("prog.dbg")), "");
  const int32_t at = sim.GlobalWatches->IndexOf("_k");
  ASSERT_GE(at, 0);
  const TWatchClass* w = sim.GlobalWatches->Objects(at);
  ASSERT_NE(w->RegisterScopes, nullptr);
  ASSERT_EQ(w->RegisterScopes->size(), 1u);
  EXPECT_EQ((*w->RegisterScopes)[0].Start, link.Linker.EffectiveAddress(link.Placed("_f")));
  EXPECT_EQ((*w->RegisterScopes)[0].Register, 20);
}

TEST(LinkDebug, WithoutDebugInformationNeitherFileIsWritten) {
  TLink link;
  WithDebugOutputs(link);
  link.Linker.SetDebugInfo(false);
  TSmallProgram p;
  ASSERT_EQ(link.Run({&p.U}), 0) << link.Messages.Text();
  EXPECT_TRUE(link.HexWritten());
  for (const char* name : {"prog.lst", "prog.dbg", "prog.dlt"})
    EXPECT_FALSE(std::filesystem::exists(link.Folder.File(name))) << name;
}

TEST(LinkDebug, EmptyMapIsEightBytes) {
  TLinkFolder folder;
  TDisAssmList map;
  map.Save(folder.File("empty.dlt"));
  EXPECT_EQ(FileBytes(folder.File("empty.dlt")).size(), 8u);
  map.Add(0x40, 7);
  map.Save(folder.File("one.dlt"));
  EXPECT_EQ(FileBytes(folder.File("one.dlt")), std::string("\x40\0\0\0\x07\0\0\0", 8));
}

TEST(LinkDebug, ChunkItemsAreMadeOnDemand) {
  TDisAssmList map;
  map.AddChunk(0x100, 0x110);
  EXPECT_EQ(map.ItemAt(0x100), nullptr);
  int stored = 0;
  map.SetItemAt(0x103, &stored);
  EXPECT_EQ(map.ItemAt(0x103), &stored);
  auto* made = static_cast<TDisAssmItem*>(map.ItemAt(0x101));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Address, 0x101);
  EXPECT_EQ(made->Line, -1);
  map.SetItemAt(0x200, &stored);  // in no chunk
  EXPECT_EQ(map.ItemAt(0x200), nullptr);
  EXPECT_EQ(map.LastTouched().Chunk, nullptr);
}

}  // namespace
}  // namespace test_link_debug
}  // namespace qb::linktest
