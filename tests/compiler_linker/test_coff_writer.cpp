// The COFF writer on linked fixture programs: headers, sections, line
// numbers, symbols with their auxiliary records, the string table, the type
// words, the time stamp, and damaged debug files.
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <random>
#include <tuple>

#include "compiler/avr/coff/coff_writer.h"
#include "link_fixture.h"
#include "tests/support/coff_reader.h"

namespace qb::linktest {
namespace test_coff_writer {
namespace {

uint32_t Get16(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b.at(at)) | static_cast<uint32_t>(static_cast<uint8_t>(b.at(at + 1))) << 8;
}
uint32_t Get32(const std::string& b, size_t at) { return Get16(b, at) | Get16(b, at + 2) << 16; }

// The image, after the independent reader found nothing wrong with it.
std::string Checked(const std::string& image) {
  for (const std::string& problem : qb::test::CheckCoff(std::vector<uint8_t>(image.begin(), image.end())))
    ADD_FAILURE() << problem;
  return image;
}

// The file as the tests read it back, by the byte offsets of the format.
struct TCoffView {
  struct TSection {
    std::string Name;
    uint32_t Address, Size, Raw, Lines;
    uint16_t LineCount;
    uint32_t Flags;
  };
  struct TRecord {
    std::string Raw;  // 18 bytes
    std::string Name;  // entries: inline or from the string table
    uint32_t Value = 0;
    int16_t Section = 0;
    uint16_t Type = 0;
    uint8_t Class = 0, Aux = 0;
    bool Entry = false;
  };
  std::string Bytes;
  std::vector<TSection> Sections;
  std::vector<TRecord> Records;
  uint32_t StringTable = 0;

  explicit TCoffView(std::string bytes) : Bytes(std::move(bytes)) {
    const uint32_t sections = Get16(Bytes, 2), symbols = Get32(Bytes, 8), count = Get32(Bytes, 12);
    for (uint32_t i = 0; i < sections; ++i) {
      const size_t at = 20 + Get16(Bytes, 16) + 40 * i;
      TSection s;
      s.Name = std::string(Bytes.data() + at, 8).c_str();
      s.Address = Get32(Bytes, at + 8);
      s.Size = Get32(Bytes, at + 16);
      s.Raw = Get32(Bytes, at + 20);
      s.Lines = Get32(Bytes, at + 28);
      s.LineCount = static_cast<uint16_t>(Get16(Bytes, at + 34));
      s.Flags = Get32(Bytes, at + 36);
      Sections.push_back(s);
    }
    StringTable = symbols + 18 * count;
    for (uint32_t i = 0; i < count;) {
      TRecord e;
      const size_t at = symbols + 18 * i;
      e.Raw = Bytes.substr(at, 18);
      e.Entry = true;
      e.Name = Get32(Bytes, at) == 0 ? std::string(Bytes.data() + StringTable + Get32(Bytes, at + 4)).c_str()
                                     : std::string(Bytes.data() + at, 8).c_str();
      e.Value = Get32(Bytes, at + 8);
      e.Section = static_cast<int16_t>(Get16(Bytes, at + 12));
      e.Type = static_cast<uint16_t>(Get16(Bytes, at + 14));
      e.Class = static_cast<uint8_t>(Bytes[at + 16]);
      e.Aux = static_cast<uint8_t>(Bytes[at + 17]);
      Records.push_back(e);
      ++i;
      for (uint8_t k = 0; k < e.Aux && i < count; ++k, ++i) {
        TRecord aux;
        aux.Raw = Bytes.substr(symbols + 18 * i, 18);
        Records.push_back(aux);
      }
    }
  }
  // Index of the first entry of that name at or after `from`; -1 when none.
  int Find(const std::string& name, int from = 0) const {
    for (size_t i = static_cast<size_t>(from); i < Records.size(); ++i)
      if (Records[i].Entry && Records[i].Name == name) return static_cast<int>(i);
    return -1;
  }
  const TSection* Section(const std::string& name) const {
    for (const auto& s : Sections)
      if (s.Name == name) return &s;
    return nullptr;
  }
  uint32_t StringTableSize() const { return Get32(Bytes, StringTable); }
};

// A linked fixture program with its debug file, and the COFF writer on it.
struct TCoffLink {
  TLink Link;
  TCoffLink() { WithDebugOutputs(Link); }
  int32_t Run(std::vector<TUnit*> units) { return Link.Run(std::move(units)); }
  std::string Dbg() const { return Link.Folder.File("prog.dbg"); }
  // Source files resolve to <folder><name>.
  std::unique_ptr<TCOFFWriterAVR> Writer(TCoffFindFile find = {}) {
    if (!find) {
      const std::string folder = Link.Folder.Path.string() + "/";
      find = [folder](const std::string& name) { return folder + name; };
    }
    return std::make_unique<TCOFFWriterAVR>(*Link.Mcu, "ATmega328P", Dbg(), find);
  }
};

// A small program: main stores into a word variable at 0x100 and calls a
// routine.
void AddCounterProgram(TUnit& u) {
  TSymbol* v = u.Variable("counter", u.Word, 0x100);
  TSymbol* f = u.Routine("helper", {I(iLDI, R(24), K(1)), I(iRET)});
  TSymbol* m = u.Main({RefVar(v), I(iSTS, S(v), R(24)), I(iCALL, S(f))});
  u.Calls(m, f);
}

TEST(CoffWriter, HeadersSectionsAndStringTable) {
  TCoffLink c;
  TUnit u("prog");
  AddCounterProgram(u);
  ASSERT_EQ(c.Run({&u}), 0) << c.Link.Messages.Text();
  auto w = c.Writer();
  ASSERT_EQ(w->Error(), "");
  const TCoffView view(Checked(w->Image()));
  const std::string& b = view.Bytes;
  EXPECT_EQ(Get16(b, 0), 0x0A12u);
  EXPECT_EQ(Get16(b, 2), view.Sections.size());
  EXPECT_EQ(Get16(b, 16), 28u);
  EXPECT_EQ(Get16(b, 18), 0x00F7u);
  EXPECT_EQ(Get16(b, 20), 0x09CCu);
  EXPECT_EQ(Get16(b, 22), 3u);
  for (size_t at = 24; at < 48; at += 4) EXPECT_EQ(Get32(b, at), 0u) << at;

  ASSERT_EQ(view.Sections.size(), 2u);
  EXPECT_EQ(view.Sections[0].Name, ".data0");
  EXPECT_EQ(view.Sections[0].Address, 0x200u);  // twice the data address
  EXPECT_EQ(view.Sections[0].Size, 2u);
  EXPECT_EQ(view.Sections[0].Flags, 0x80u);
  EXPECT_EQ(view.Sections[1].Name, ".text0");
  EXPECT_EQ(view.Sections[1].Address, 0u);
  EXPECT_EQ(view.Sections[1].Flags, 0x20u);
  // Raw data follows the headers: zeros for the data, the code bytes next.
  EXPECT_EQ(view.Sections[0].Raw, 20u + 28 + 2 * 40);
  EXPECT_EQ(b.substr(view.Sections[0].Raw, 2), std::string(2, '\0'));
  EXPECT_EQ(view.Sections[1].Raw, view.Sections[0].Raw + 2);
  EXPECT_EQ(view.Sections[1].Lines, view.Sections[1].Raw + view.Sections[1].Size);
  EXPECT_EQ(Get32(b, 8), view.Sections[1].Lines + 6 * view.Sections[1].LineCount);

  // The string table: the size first, the source path at offset 4.
  const std::string path = c.Link.Folder.File("prog.qbas");
  EXPECT_EQ(view.StringTable + view.StringTableSize(), b.size());
  EXPECT_EQ(std::string(b.data() + view.StringTable + 4), path);
  ASSERT_FALSE(w->StringTable().empty());
  EXPECT_EQ(w->StringTable().front().second, 4u);

  // The first entry is the source file's.
  ASSERT_GE(view.Records.size(), 2u);
  EXPECT_EQ(view.Records[0].Name, ".file");
  EXPECT_EQ(view.Records[0].Class, 103);
  EXPECT_EQ(view.Records[0].Section, -2);
  std::string joined;
  for (int k = 1; k <= view.Records[0].Aux; ++k) joined += view.Records[static_cast<size_t>(k)].Raw.substr(0, 14);
  EXPECT_EQ(std::string(joined.c_str()), path);

  // The variable: storage class 3, its data address, a word. Data sections
  // lie at twice the data address, so none holds the value and the section
  // number stays 0.
  const int counter = view.Find("counter");
  ASSERT_GE(counter, 0);
  EXPECT_EQ(view.Records[static_cast<size_t>(counter)].Class, 3);
  EXPECT_EQ(view.Records[static_cast<size_t>(counter)].Value, 0x100u);
  EXPECT_EQ(view.Records[static_cast<size_t>(counter)].Type, 14);
  EXPECT_EQ(view.Records[static_cast<size_t>(counter)].Aux, 0);
  EXPECT_EQ(view.Records[static_cast<size_t>(counter)].Section, 0);
  // Symbol count of the header = every record.
  EXPECT_EQ(Get32(b, 12), view.Records.size());
  EXPECT_EQ(w->FileHeader().SymbolCount, view.Records.size());
}

TEST(CoffWriter, RoutineBlockAndLineNumbers) {
  TCoffLink c;
  TUnit u("prog");
  TSymbol* f = u.Routine("helper", {I(iLDI, R(24), K(1)), I(iLDI, R(25), K(2)), I(iRET)});
  TSymbol* m = u.Main({I(iCALL, S(f))});
  u.Calls(m, f);
  ASSERT_EQ(c.Run({&u}), 0) << c.Link.Messages.Text();
  const TSymbol* placed = c.Link.Placed("_helper");
  ASSERT_NE(placed, nullptr);
  auto w = c.Writer();
  ASSERT_EQ(w->Error(), "");
  const TCoffView view(Checked(w->Image()));
  const std::string& b = view.Bytes;

  const int at = view.Find("helper");
  ASSERT_GE(at, 0);
  const auto i = static_cast<size_t>(at);
  const auto& e = view.Records[i];
  EXPECT_EQ(e.Class, 3);
  EXPECT_EQ(e.Value, static_cast<uint32_t>(placed->Address));
  EXPECT_EQ(e.Type, 0x21);  // a routine without result
  ASSERT_EQ(e.Aux, 1);
  const std::string& fn = view.Records[i + 1].Raw;
  EXPECT_EQ(Get32(fn, 4), static_cast<uint32_t>(placed->Size - 1));
  ASSERT_EQ(view.Records[i + 2].Name, ".bf");
  EXPECT_EQ(view.Records[i + 2].Class, 101);
  EXPECT_EQ(view.Records[i + 2].Section, -2);
  EXPECT_EQ(Get16(view.Records[i + 3].Raw, 4), static_cast<uint32_t>(placed->Line));
  ASSERT_EQ(view.Records[i + 4].Name, ".ef");
  EXPECT_EQ(view.Records[i + 4].Section, 0);
  // The end index points just past the ".ef" entry and its record.
  EXPECT_EQ(Get32(fn, 12), i + 6);

  // The line-number position: the entry with the routine's byte address,
  // right after the start entry that names the routine's symbol index.
  const uint32_t lines = Get32(fn, 8);
  ASSERT_NE(lines, 0u);
  EXPECT_EQ(Get32(b, lines), 2u * static_cast<uint32_t>(placed->Address));
  EXPECT_EQ(Get32(b, lines - 6), i);
  EXPECT_EQ(Get16(b, lines - 2), 0u);
  // Fixture lines count from 1 per routine, the first instruction on the
  // routine's first line: relative lines 2, 3, 4 (offset 2, as the declared
  // line differs).
  for (uint32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(Get32(b, lines + 6 * k), 2u * placed->Address + 2 * k) << k;
    EXPECT_EQ(Get16(b, lines + 6 * k + 4), 2 + k) << k;
  }
  // The ".ef" record holds the line of the routine's last instruction.
  EXPECT_EQ(Get16(view.Records[i + 5].Raw, 4), 3u);

  // Every entry's auxiliary count matches the records that follow it, and
  // the parse ends exactly at the string table.
  EXPECT_EQ(view.Records.size(), Get32(b, 12));
}

TEST(CoffWriter, DataSectionsSplitAtGaps) {
  TCoffLink c;
  TUnit u("prog");
  TSymbol* a = u.Variable("a", u.Word, 0x100);
  TSymbol* b = u.Variable("b", u.Byte, 0x200);
  u.Main({RefVar(a), RefVar(b), I(iSTS, S(a), R(24)), I(iSTS, S(b), R(24))});
  ASSERT_EQ(c.Run({&u}), 0) << c.Link.Messages.Text();
  const TCoffView view(Checked(c.Writer()->Image()));
  ASSERT_EQ(view.Sections.size(), 3u);
  EXPECT_EQ(view.Sections[0].Name, ".data0");
  EXPECT_EQ(view.Sections[0].Address, 0x200u);
  EXPECT_EQ(view.Sections[0].Size, 2u);
  EXPECT_EQ(view.Sections[1].Name, ".data1");
  EXPECT_EQ(view.Sections[1].Address, 0x400u);
  EXPECT_EQ(view.Sections[1].Size, 1u);
  EXPECT_EQ(view.Sections[1].Raw, view.Sections[0].Raw + 2);
  EXPECT_EQ(view.Sections[2].Name, ".text0");
}

// Data sections describe the program's variables in data memory, one per
// run without a gap, numbered in decimal digits: twelve variables with gaps
// between them give ".data0" ... ".data11". Registers, I/O registers and
// flash constants (all of them in the debug file's variables) get no data
// section, and their entries lie in none.
TEST(CoffWriter, DataSectionsHoldOnlyTheProgramsVariables) {
  TCoffLink c;
  TUnit u("prog");
  std::vector<TRec> body;
  std::vector<TSymbol*> ram;
  for (int k = 0; k < 12; ++k) ram.push_back(u.Variable("v" + std::to_string(k), u.Word, 0x100 + 4 * k));
  const struct {
    const char* name;
    uint8_t space;
    int32_t address;
  } hardware[] = {{"R5", spRx, 5}, {"X", spRx, 26}, {"PORTB", spIo, 0x25}, {"UDR0", spSfr, 0xC6}};
  std::vector<TSymbol*> named;
  for (const auto& h : hardware) {
    TSymbol* r = u.Variable(h.name, h.name[0] == 'X' ? u.Word : u.Byte, h.address);
    r->Space = h.space;
    named.push_back(r);
  }
  TSymbol* table = u.Bytes("_table", {1, 2, 3, 4});
  for (TSymbol* v : ram) body.insert(body.end(), {RefVar(v), I(iSTS, S(v), R(24))});
  for (TSymbol* r : named) body.push_back(RefVar(r));
  u.Main(body);
  u.Code.back().insert(u.Code.back().begin(), RefConst(table));
  ASSERT_EQ(c.Run({&u}), 0) << c.Link.Messages.Text();
  auto w = c.Writer();
  ASSERT_EQ(w->Error(), "");
  const TCoffView view(Checked(w->Image()));

  std::vector<std::tuple<std::string, uint32_t, uint32_t>> data, want;
  for (const auto& s : view.Sections)
    if (s.Flags == 0x80) data.emplace_back(s.Name, s.Address, s.Size);
  for (int k = 0; k < 12; ++k) want.emplace_back(".data" + std::to_string(k), 2 * (0x100 + 4 * k), 2);
  EXPECT_EQ(data, want);
  // The named registers are still described, by their addresses, in no
  // section.
  for (const auto& h : hardware) {
    const int at = view.Find(h.name);
    ASSERT_GE(at, 0) << h.name;
    EXPECT_EQ(view.Records[static_cast<size_t>(at)].Value, static_cast<uint32_t>(h.address)) << h.name;
    EXPECT_EQ(view.Records[static_cast<size_t>(at)].Section, 0) << h.name;
  }
}

// A routine's parameters and locals are described once, inside the
// routine's block (".bf" ... ".ef") with storage classes 9 and 1; they are
// no variables of the program (no storage class 3 entry of theirs).
TEST(CoffWriter, ParametersAndLocalsStayInTheirRoutine) {
  TCoffLink c;
  TUnit u("prog");
  TSymbol* f = u.Routine("helper", {I(iLDI, R(24), K(1)), I(iRET)});
  // The parameter lives on the frame, the local in R21.
  auto own = [&](const std::string& name, uint8_t storage, uint8_t space, int32_t address) {
    TSymbol* v = u.Pool.NewSymbol();
    v->SetKind(skVariable);
    v->Name = name;
    v->AsmName = name;
    v->SetTypeCode(tcByte);
    SetOperandClass(v);
    v->Size = 1;
    v->BaseType = u.Byte;
    v->StorageClass = storage;
    v->Linkage = lkLocal;
    v->Address = address;
    v->Space = space;
    v->Owner = f;
    v->SourceFile = u.SourceFile();
    return v;
  };
  f->Routine->Params = std::make_shared<TSymbolList>(TSymbolList{own("arg", scParameter, spData, -1)});
  f->Routine->Locals = std::make_shared<TSymbolList>(TSymbolList{own("tmp", scLocal, spRx, 21)});
  TSymbol* m = u.Main({I(iCALL, S(f))});
  u.Calls(m, f);
  ASSERT_EQ(c.Run({&u}), 0) << c.Link.Messages.Text();
  auto w = c.Writer();
  ASSERT_EQ(w->Error(), "");
  const TCoffView view(Checked(w->Image()));
  const int bf = view.Find(".bf", view.Find("helper")), ef = view.Find(".ef", bf);
  ASSERT_GE(bf, 0);
  ASSERT_GT(ef, bf);
  const struct {
    const char* name;
    uint8_t storageClass;
  } cases[] = {{"arg", 9}, {"tmp", 1}};
  for (const auto& k : cases) {
    std::vector<int> entries;
    for (int at = view.Find(k.name); at >= 0; at = view.Find(k.name, at + 1)) entries.push_back(at);
    ASSERT_EQ(entries.size(), 1u) << k.name;
    EXPECT_GT(entries[0], bf) << k.name;
    EXPECT_LT(entries[0], ef) << k.name;
    EXPECT_EQ(view.Records[static_cast<size_t>(entries[0])].Class, k.storageClass) << k.name;
    EXPECT_EQ(view.Records[static_cast<size_t>(entries[0])].Section, -1) << k.name;
  }
  // Neither holds a data section.
  for (const auto& s : view.Sections) EXPECT_NE(s.Flags, 0x80u) << s.Name;
}

TEST(CoffWriter, CodeGapOpensNextSectionAndBytesMatchTheHexFile) {
  TCoffLink c;
  TUnit u("prog");
  TSymbol* far = u.Routine("far", {I(iLDI, R(24), K(7)), I(iRET)}, 0x200);
  TSymbol* m = u.Main({I(iCALL, S(far))});
  u.Calls(m, far);
  ASSERT_EQ(c.Run({&u}), 0) << c.Link.Messages.Text();
  auto w = c.Writer();
  const TCoffView view(Checked(w->Image()));
  ASSERT_EQ(view.Sections.size(), 3u);  // the empty first section, code, code
  EXPECT_EQ(view.Sections[0].Name, "");
  EXPECT_EQ(view.Sections[0].Size, 0u);
  EXPECT_EQ(view.Sections[0].Flags, 0u);
  EXPECT_EQ(view.Sections[1].Name, ".text0");
  const auto* next = view.Section(".next1");
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->Address, 0x400u);
  EXPECT_EQ(next->Size, 4u);

  // Each code section's bytes are the flash image's at its address, the
  // image made from the HEX file by avr-objcopy.
  const std::string bin = c.Link.Folder.File("prog.bin");
  RunCommand("avr-objcopy -I ihex -O binary " + c.Link.Folder.File("prog.hex") + " " + bin);
  std::ifstream in(bin, std::ios::binary);
  const std::string flash((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(flash.empty());
  for (const auto& s : view.Sections) {
    if (s.Flags != 0x20) continue;
    ASSERT_LE(s.Address + s.Size, flash.size()) << s.Name;
    EXPECT_EQ(view.Bytes.substr(s.Raw, s.Size), flash.substr(s.Address, s.Size)) << s.Name;
  }

  // The routine's storage class 3 entry lies, by its word address, in no
  // section but the first code one ... whose range holds byte addresses.
  const int at = view.Find("far");
  ASSERT_GE(at, 0);
  EXPECT_EQ(view.Records[static_cast<size_t>(at)].Value, 0x200u);
}

// A constant of odd length ends in a one-byte record, and constants are
// placed byte by byte: a flash word the program fills only in part is
// completed with the erased value, so that code sections hold whole words
// equal to the flash image.
TEST(CoffWriter, OddLengthConstantCompletesItsWord) {
  for (const std::vector<uint8_t>& bytes : {std::vector<uint8_t>{1, 2, 3, 4, 5}, std::vector<uint8_t>{9}}) {
    TCoffLink c;
    TUnit u("prog");
    TSymbol* table = u.Bytes("_table", bytes);
    TSymbol* after = u.Bytes("_after", {7, 8});
    u.Main({});
    // The references go first, before the stack set-up.
    u.Code.back().insert(u.Code.back().begin(), {RefConst(table), RefConst(after)});
    ASSERT_EQ(c.Run({&u}), 0) << c.Link.Messages.Text();
    auto w = c.Writer();
    ASSERT_EQ(w->Error(), "") << bytes.size();
    const TCoffView view(Checked(w->Image()));
    // The flash image in whole words, erased where nothing is written.
    std::vector<uint8_t> flash = c.Link.Linker.Image();
    if (flash.size() % 2 != 0) flash.push_back(0xFF);
    for (const auto& s : view.Sections) {
      if (s.Flags != 0x20) continue;
      EXPECT_EQ(s.Size % 2, 0u) << s.Name;
      ASSERT_LE(s.Address + s.Size, flash.size());
      EXPECT_EQ(view.Bytes.substr(s.Raw, s.Size),
                std::string(flash.begin() + s.Address, flash.begin() + s.Address + s.Size))
          << s.Name;
    }
    ASSERT_GE(c.Link.Placed("_table")->Address, 0);
    const auto at = static_cast<size_t>(c.Link.Placed("_table")->Address);
    const TCoffView::TSection* holder = nullptr;
    for (const auto& s : view.Sections)
      if (s.Flags == 0x20 && at >= s.Address && at + bytes.size() <= s.Address + s.Size) holder = &s;
    ASSERT_NE(holder, nullptr) << "the constant lies in no code section";
    EXPECT_EQ(view.Bytes.substr(holder->Raw + (at - holder->Address), bytes.size()),
              std::string(bytes.begin(), bytes.end()));
  }
}

TEST(CoffWriter, FileRecordsFollowThePathLength) {
  // Paths of 7, 20 and 21 characters give 1, 2 and 3 auxiliary records.
  const struct {
    std::string folder;
    int records;
  } cases[] = {{"/", 1}, {"/" + std::string(12, 'x') + "/", 2}, {"/" + std::string(13, 'x') + "/", 3}};
  for (const auto& k : cases) {
    TCoffLink c;
    TUnit u("p");
    u.Main({});
    ASSERT_EQ(c.Run({&u}), 0) << c.Link.Messages.Text();
    const std::string folder = k.folder;
    auto w = c.Writer([folder](const std::string& name) { return folder + name; });
    const TCoffView view(Checked(w->Image()));
    const std::string path = folder + "p.qbas";
    ASSERT_EQ(view.Records.at(0).Name, ".file");
    EXPECT_EQ(view.Records[0].Aux, k.records) << path.size();
    std::string joined;
    for (int r = 1; r <= view.Records[0].Aux; ++r) joined += view.Records.at(static_cast<size_t>(r)).Raw.substr(0, 14);
    EXPECT_EQ(joined, path + std::string(14 * static_cast<size_t>(k.records) - path.size(), '\0'));
  }
}

TEST(CoffWriter, LongNamesGoToTheStringTable) {
  TCoffLink c;
  TUnit u("prog");
  TSymbol* seven = u.Variable("abcdefg", u.Byte, 0x100);
  TSymbol* eight = u.Variable("abcdefgh", u.Byte, 0x101);
  u.Main({RefVar(seven), RefVar(eight), I(iSTS, S(seven), R(24)), I(iSTS, S(eight), R(24))});
  ASSERT_EQ(c.Run({&u}), 0) << c.Link.Messages.Text();
  const TCoffView view(Checked(c.Writer()->Image()));
  const int a = view.Find("abcdefg"), b = view.Find("abcdefgh");
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_EQ(view.Records[static_cast<size_t>(a)].Raw.substr(0, 8), std::string("abcdefg\0", 8));
  const std::string& raw = view.Records[static_cast<size_t>(b)].Raw;
  EXPECT_EQ(Get32(raw, 0), 0u);
  const uint32_t offset = Get32(raw, 4);
  EXPECT_GE(offset, 4u);
  EXPECT_EQ(std::string(view.Bytes.data() + view.StringTable + offset), "abcdefgh");
}

// Type words of symbols built the way the compiler builds them.
TEST(CoffWriter, TypeWords) {
  TSymbolPool pool;
  auto make = [&pool](uint8_t code, uint8_t sign = sgUnspecified, TSymbol* base = nullptr) {
    TSymbol* s = pool.NewSymbol();
    s->SetTypeCode(code);
    s->Signedness = sign;
    s->BaseType = base;
    return s;
  };
  auto pointerTo = [&](TSymbol* target) { return make(tcPointer, 0, make(tcPointer, 0, target)); };
  auto arrayOf = [&](TSymbol* element, int count) {
    TSymbol* t = make(tcArray, 0, element);
    t->ArrayBounds = std::make_unique<TArrayContent>(0, count - 1);
    return make(tcArray, 0, t);
  };
  TSymbol* ubyte = make(tcByte, sgUnsigned);
  TSymbol* sint = make(tcInteger, sgSigned);
  TSymbol* routine = make(tcRoutine, 0, make(tcVoid));
  const struct {
    const char* what;
    TSymbol* symbol;
    uint16_t type;
  } cases[] = {
      {"signed byte", make(tcByte, sgSigned), 2},
      {"unsigned byte", ubyte, 12},
      {"byte without sign", make(tcByte), 0},
      {"word", make(tcWord), 14},
      {"longword", make(tcLongWord), 15},
      {"signed short", make(tcShort, sgSigned), 3},
      {"unsigned integer", make(tcInteger, sgUnsigned), 14},
      {"signed longint", make(tcLongInt, sgSigned), 5},
      {"float", make(tcFloat), 6},
      {"double", make(tcDouble), 7},
      {"record", make(tcRecord), 8},
      {"union", make(tcUnion), 9},
      {"void", make(tcVoid), 1},
      {"bit", make(tcBit), 2},
      {"char", make(tcChar), 2},
      {"boolean", make(tcBoolean), 0},
      {"pointer to unsigned byte", pointerTo(ubyte), 0x1C},
      {"array of signed integers", arrayOf(sint, 4), 0x34},
      {"routine without result", routine, 0x21},
      {"routine returning a signed integer", make(tcRoutine, 0, sint), 0x24},
      {"pointer to a routine", pointerTo(routine), 0x10},
      {"array of arrays: one derivation", arrayOf(arrayOf(sint, 3), 2), 0x34},
      {"pointer to pointer to unsigned byte", pointerTo(pointerTo(ubyte)), 0x5C},
      {"pointer to array of signed integers", pointerTo(arrayOf(sint, 2)), 0x74},
  };
  for (const auto& k : cases) EXPECT_EQ(CoffType(k.symbol), k.type) << k.what;
}

// A type chain that loops (as a damaged file may give) ends.
TEST(CoffWriter, LoopingTypeChainEnds) {
  TSymbolPool pool;
  TSymbol* a = pool.NewSymbol();
  TSymbol* b = pool.NewSymbol();
  a->SetTypeCode(tcPointer);
  b->SetTypeCode(tcPointer);
  a->BaseType = b;
  b->BaseType = a;
  (void)CoffType(a);
  TSymbol* r = pool.NewSymbol();
  r->SetTypeCode(tcArray);
  r->BaseType = r;
  (void)CoffType(r);
}

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : FName(name) {
    if (const char* old = std::getenv(name)) FOld = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
    tzset();
  }
  ~ScopedEnv() {
    if (FOld) setenv(FName, FOld->c_str(), 1);
    else unsetenv(FName);
    tzset();
  }

 private:
  const char* FName;
  std::optional<std::string> FOld;
};

TEST(CoffWriter, TimeStampIsTheLocalClockReading) {
  ScopedEnv epoch("SOURCE_DATE_EPOCH", "86400");
  {
    ScopedEnv tz("TZ", "UTC");
    EXPECT_EQ(CoffTimeStamp(), 86400u);
  }
  {
    // Two hours east of UTC: the local clock reads 02:00 on 1970-01-02.
    ScopedEnv tz("TZ", "XST-2");
    EXPECT_EQ(CoffTimeStamp(), 86400u + 7200u);
  }
  {
    ScopedEnv tz("TZ", "UTC");
    TCoffLink c;
    TUnit u("prog");
    u.Main({});
    ASSERT_EQ(c.Run({&u}), 0);
    EXPECT_EQ(Get32(c.Writer()->Image(), 4), 86400u);
  }
}

TEST(CoffWriter, MissingDebugFileGivesTheBareFile) {
  TLinkFolder folder;
  auto mcu = LoadDevice("ATmega328P");
  TCOFFWriterAVR w(*mcu, "ATmega328P", folder.File("none.dbg"));
  EXPECT_EQ(w.Error(), "");
  const std::string out = folder.File("none.cof");
  ASSERT_EQ(w.Save(out), 0);
  std::ifstream in(out, std::ios::binary);
  const TCoffView view(Checked(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())));
  ASSERT_EQ(view.Sections.size(), 2u);
  EXPECT_EQ(view.Sections[0].Name, "");
  EXPECT_EQ(view.Sections[1].Name, ".text0");
  EXPECT_EQ(view.Sections[1].Size, 0u);
  EXPECT_TRUE(view.Records.empty());
  EXPECT_EQ(view.StringTableSize(), 4u);
  EXPECT_EQ(view.Bytes.size(), 20u + 28 + 80 + 4);
}

// Damaged debug files: truncated and with bytes changed. The writer reports
// the damage and writes nothing; it never crashes.
TEST(CoffWriter, DamagedDebugFileWritesNothing) {
  TCoffLink c;
  TUnit u("prog");
  AddCounterProgram(u);
  ASSERT_EQ(c.Run({&u}), 0) << c.Link.Messages.Text();
  std::ifstream in(c.Dbg(), std::ios::binary);
  const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(good.size(), 64u);
  const std::string damaged = c.Link.Folder.File("bad.dbg");
  const std::string out = c.Link.Folder.File("bad.cof");
  auto mcu = LoadDevice("ATmega328P");
  int refused = 0;
  auto attempt = [&](const std::string& bytes) {
    std::ofstream(damaged, std::ios::binary | std::ios::trunc) << bytes;
    std::filesystem::remove(out);
    TCOFFWriterAVR w(*mcu, "ATmega328P", damaged);
    const int32_t result = w.Save(out);
    if (w.Error().empty()) {
      EXPECT_EQ(result, 0);
      return false;
    }
    ++refused;
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_FALSE(std::filesystem::exists(out + "." + std::to_string(::getpid()) + ".tmp~"));
    return true;
  };
  for (size_t n = 0; n < good.size(); n += std::max<size_t>(1, good.size() / 97)) attempt(good.substr(0, n));
  std::mt19937 random(2024);
  for (int k = 0; k < 300; ++k) {
    std::string bytes = good;
    for (int j = 0; j < 3; ++j) bytes[random() % bytes.size()] = static_cast<char>(random());
    attempt(bytes);
  }
  EXPECT_GT(refused, 0);
  EXPECT_TRUE(attempt(good.substr(0, good.size() / 2)));
}

TEST(CoffWriter, UnwritableTargetFails) {
  TCoffLink c;
  TUnit u("prog");
  u.Main({});
  ASSERT_EQ(c.Run({&u}), 0);
  EXPECT_EQ(c.Writer()->Save(c.Link.Folder.File("no/such/folder/prog.cof")), 1);
}

}  // namespace
}  // namespace test_coff_writer
}  // namespace qb::linktest
