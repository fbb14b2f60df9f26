// The test-side COFF reader: a sound file built here byte by byte reads back
// whole, and each kind of damage is named by CheckCoff; damaged and truncated
// files never crash it.
#include "tests/support/coff_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qb::test {
namespace test_coff_reader {
namespace {

// A COFF image assembled from its parts; Bytes() lays the parts out in file
// order and fills in every position.
struct TImage {
  // For a code section Bytes writes Code in full, while positions and the header rest on Size, so
  // the two must agree.
  struct TSection {
    std::string Name;
    uint32_t Phys = 0, Flags = 0, Size = 0;
    std::vector<uint8_t> Code;  // code sections; data sections get Size zero bytes
    std::vector<std::pair<uint32_t, uint16_t>> Lines;
  };
  struct TSymbol {
    std::string Name;
    uint32_t Value = 0;
    int16_t Section = 0;
    uint16_t Type = 0;
    uint8_t Storage = 0;
    std::vector<TCoffAux> Aux;
  };
  uint32_t TimeStamp = 86400;
  std::vector<TSection> Sections;
  std::vector<TSymbol> Symbols;
  // Needs each symbol name of more than 7 characters and the path of ".file"; the order fixes the
  // offsets.
  std::vector<std::string> Strings;

  // The file header takes 20 bytes and the optional header 28, then 40 per section: four sections
  // end at 208.
  uint32_t SectionsEnd() const { return 48 + 40 * static_cast<uint32_t>(Sections.size()); }
  // Raw data follows the section headers without gaps. Passing Sections.size() gives the end of
  // the last one, where the line entries begin. With SmallProgram's sizes 2, 2, 8 and 4 the
  // positions are 208, 210, 212 and 220, and the end is 224.
  uint32_t RawPos(size_t section) const {
    uint32_t pos = SectionsEnd();
    for (size_t i = 0; i < section; ++i) pos += Sections[i].Size;
    return pos;
  }
  // Line entries take 6 bytes each, section after section. In SmallProgram section 3 starts behind
  // the four entries of section 2, at 224 + 24 = 248, and its entry 1 is at 254.
  uint32_t LinePos(size_t section, size_t entry = 0) const {
    uint32_t pos = RawPos(Sections.size());
    for (size_t i = 0; i < section; ++i) pos += 6 * static_cast<uint32_t>(Sections[i].Lines.size());
    return pos + 6 * static_cast<uint32_t>(entry);
  }
  uint32_t SymbolPos() const { return LinePos(Sections.size()); }
  // An auxiliary record takes a full 18-byte slot and counts as an entry, which is why symbol
  // indices jump: ".file" with two records fills 0 to 2 and the next symbol is 3.
  uint32_t SymbolCount() const {
    uint32_t n = 0;
    for (const auto& s : Symbols) n += 1 + static_cast<uint32_t>(s.Aux.size());
    return n;
  }
  uint32_t StringPos() const { return SymbolPos() + 18 * SymbolCount(); }
  uint32_t StringOffset(const std::string& text) const {
    // Offsets count from the table's own 4-byte length field, so the first text is at 4. Behind a
    // text of 20 characters and its zero the next one is at 25. A text that is not there fails the
    // test and gives 0.
    uint32_t at = 4;
    for (const auto& s : Strings) {
      if (s == text) return at;
      at += static_cast<uint32_t>(s.size()) + 1;
    }
    ADD_FAILURE() << "no string " << text;
    return 0;
  }
  // The symbol index of an entry (auxiliary records counted).
  uint32_t IndexOf(const std::string& name) const {
    // Finds the first entry of that name, so for ".bf" and ".ef" it is the one of the first
    // routine.
    uint32_t n = 0;
    for (const auto& s : Symbols) {
      if (s.Name == name) return n;
      n += 1 + static_cast<uint32_t>(s.Aux.size());
    }
    ADD_FAILURE() << "no symbol " << name;
    return 0;
  }
  // Picks the nth entry of that name, counted from 0; nth drops only on a match, as && skips the
  // decrement otherwise. Returning a reference, it has nothing to give for a missing name and
  // throws.
  TSymbol& Symbol(const std::string& name, int nth = 0) {
    for (auto& s : Symbols)
      if (s.Name == name && nth-- == 0) return s;
    throw std::runtime_error("no symbol " + name);
  }

  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> b;
    auto u16 = [&](uint32_t v) {
      b.push_back(v & 0xFF);
      b.push_back(v >> 8 & 0xFF);
    };
    auto u32 = [&](uint32_t v) {
      u16(v & 0xFFFF);
      u16(v >> 16);
    };
    u16(0x0A12), u16(static_cast<uint32_t>(Sections.size())), u32(TimeStamp), u32(SymbolPos()),
        u32(SymbolCount()), u16(28), u16(0x00F7);
    // The optional header: two 16-bit fields and six 32-bit zeros make 28 bytes, the size given in
    // the file header just above.
    u16(0x09CC), u16(3);
    for (int i = 0; i < 6; ++i) u32(0);
    for (size_t i = 0; i < Sections.size(); ++i) {
      const TSection& s = Sections[i];
      for (size_t k = 0; k < 8; ++k) b.push_back(k < s.Name.size() ? s.Name[k] : 0);
      // A section without raw data or line entries gets 0 as the position of what it lacks, not
      // the place where it would have been.
      u32(s.Phys), u32(0), u32(s.Size), u32(s.Size ? RawPos(i) : 0), u32(0);
      u32(s.Lines.empty() ? 0 : LinePos(i)), u16(0), u16(static_cast<uint32_t>(s.Lines.size()));
      u32(s.Flags);
    }
    for (const TSection& s : Sections) {
      // Flags decide, not the name: with other flags a section gets Size zero bytes and its Code
      // is not written.
      if (s.Flags == kCoffCodeFlags) b.insert(b.end(), s.Code.begin(), s.Code.end());
      else b.insert(b.end(), s.Size, 0);
    }
    for (const TSection& s : Sections)
      for (const auto& [value, line] : s.Lines) u32(value), u16(line);
    for (const TSymbol& s : Symbols) {
      // Seven characters are the most that fit inline with a terminating zero. A longer name is
      // written as four zero bytes and its offset in the string table, so it has to be in Strings.
      if (s.Name.size() <= 7) {
        for (size_t k = 0; k < 8; ++k) b.push_back(k < s.Name.size() ? s.Name[k] : 0);
      } else {
        u32(0), u32(StringOffset(s.Name));
      }
      // Negative section numbers are stored as 16-bit two's complement, so -2 becomes 0xFFFE.
      u32(s.Value), u16(static_cast<uint16_t>(s.Section)), u16(s.Type);
      b.push_back(s.Storage);
      b.push_back(static_cast<uint8_t>(s.Aux.size()));
      for (const auto& a : s.Aux) b.insert(b.end(), a.begin(), a.end());
    }
    // The length counts its own 4 bytes: for SmallProgram 4 + 21 + 14 = 39.
    uint32_t length = 4;
    for (const auto& s : Strings) length += static_cast<uint32_t>(s.size()) + 1;
    u32(length);
    for (const auto& s : Strings) {
      b.insert(b.end(), s.begin(), s.end());
      b.push_back(0);
    }
    return b;
  }
};

// An auxiliary record from (offset, size, value) fields.
TCoffAux Aux(std::initializer_list<std::tuple<int, int, uint32_t>> fields) {
  // Each value is written low byte first at its offset, and bytes not named stay zero: {12, 4, 18}
  // puts 18 into byte 12. A field must end within the record's 18 bytes.
  TCoffAux a{};
  for (auto [at, size, v] : fields)
    for (int k = 0; k < size; ++k) a[at + k] = static_cast<uint8_t>(v >> 8 * k);
  return a;
}

std::vector<TCoffAux> FileAux(const std::string& path, size_t records) {
  // The path is cut into pieces of 14 characters, one at the start of each record, the remaining
  // bytes staying zero. A path of 20 fills the first piece and puts 6 characters into the second
  // record. What does not fit into the records is dropped.
  std::vector<TCoffAux> aux(records, TCoffAux{});
  for (size_t k = 0; k < path.size() && k < 14 * records; ++k) aux[k / 14][k % 14] = path[k];
  return aux;
}

constexpr char kPath[] = "/work/proj/main.qbas";  // 20 characters: two records

// A program as the writer would lay it out: a word variable with a long name
// at 0x100 and a record variable at 0x200 (two data sections, since 0x102 <
// 0x200), a routine "main" of four words at address 0, and a routine "addone"
// with one parameter behind a gap at byte 0x40 (".next1").
TImage SmallProgram() {
  TImage m;
  m.Strings = {kPath, "counter_value"};
  // A data section's physical address is twice the address of its variable: 0x100 gives 0x200 and
  // 0x200 gives 0x400. Code sections use byte addresses; ".text0" ends at 8, so code at 0x40 needs
  // a section of its own.
  m.Sections = {
      {".data0", 0x200, kCoffDataFlags, 2, {}, {}},
      {".data1", 0x400, kCoffDataFlags, 2, {}, {}},
      {".text0", 0, kCoffCodeFlags, 8,
       {0x0F, 0xEF, 0x00, 0x93, 0x00, 0x01, 0xFF, 0xCF}, {{0, 0}, {0, 1}, {2, 2}, {6, 3}}},
      {".next1", 0x40, kCoffCodeFlags, 4, {0x01, 0x96, 0x08, 0x95}, {{0, 0}, {0x40, 1}, {0x42, 2}}},
  };
  // Order matters, since other entries refer to symbols by index. The tag is entry 3, right behind
  // ".file" and its two records, and ".eos" and "pt" name that 3. A routine's value is a word
  // address: "addone" at 0x20 is byte 0x40 in the sections and line entries.
  m.Symbols = {
      {".file", 0, -2, 0, kCoffClassFile, FileAux(kPath, 2)},
      {"__tag_0", 0, -2, 8, kCoffClassRecordTag, {Aux({{6, 2, 2}, {12, 4, 11}})}},
      {"a", 0, 0, 12, kCoffClassMember, {}},
      {"b", 1, 0, 12, kCoffClassMember, {}},
      {".eos", 2, -1, 0, kCoffClassEndOfStruct, {Aux({{0, 4, 3}, {6, 2, 2}})}},
      // 0x200 lies in [0x200, 0x201] of ".data0": section 0.
      {"pt", 0x200, 0, 8, kCoffClassExternal, {Aux({{0, 4, 3}, {6, 2, 2}})}},
      {"counter_value", 0x100, 0, 14, kCoffClassExternal, {}},
      // Word address 0 lies in ".text0" [0, 7]: section 2.
      {"main", 0, 2, 0x21, kCoffClassExternal, {Aux({{4, 4, 7}, {8, 4, 0}, {12, 4, 18}})}},
      {".bf", 0, -2, 0, kCoffClassBlock, {Aux({{4, 2, 1}})}},
      {".ef", 0, 0, 0, kCoffClassBlock, {Aux({{4, 2, 3}})}},
      // The last section is never tried: "addone" keeps section 0.
      {"addone", 0x20, 0, 0x24, kCoffClassExternal, {Aux({{4, 4, 3}, {12, 4, 26}})}},
      {".bf", 0x20, -2, 0, kCoffClassBlock, {Aux({{4, 2, 10}})}},
      {"x", 0x4FF, -1, 4, kCoffClassArgument, {}},
      {".ef", 0x20, 0, 0, kCoffClassBlock, {Aux({{4, 2, 11}})}},
  };
  // The start entries hold symbol indices, known only once the symbols are in place: 12 for "main"
  // and 18 for "addone". Until here they were 0.
  m.Sections[2].Lines[0].first = m.IndexOf("main");
  m.Sections[3].Lines[0].first = m.IndexOf("addone");
  // "addone"'s line-number position: its first instruction's entry.
  m.Symbol("addone").Aux[0] = Aux({{4, 4, 3}, {8, 4, m.LinePos(3, 1)}, {12, 4, 26}});
  return m;
}

// No problems give an empty string, so one comparison shows a sound file and prints what was found
// otherwise; a damaged file's text can be searched for a part.
std::string Joined(const std::vector<std::string>& problems) {
  std::string s;
  for (const auto& p : problems) s += p + "\n";
  return s;
}

TEST(CoffReader, SoundFileReadsBackWhole) {
  const TImage m = SmallProgram();
  const std::vector<uint8_t> bytes = m.Bytes();
  EXPECT_EQ(Joined(CheckCoff(bytes)), "");

  const TCoffFile f = ReadCoff(bytes);
  EXPECT_EQ(f.TimeStamp, 86400u);
  EXPECT_EQ(f.SymbolCount, 25u);
  ASSERT_EQ(f.Sections.size(), 4u);
  EXPECT_EQ(f.Sections[1].Name, ".data1");
  EXPECT_EQ(f.Sections[1].PhysAddr, 0x400u);
  EXPECT_EQ(f.Sections[2].Data, m.Sections[2].Code);
  EXPECT_EQ(f.Sections[3].Data, m.Sections[3].Code);
  ASSERT_EQ(f.Sections[3].Lines.size(), 3u);
  // Entry 0 of a routine's lines names the routine by symbol index; the entries behind it carry
  // byte addresses, here 0x40 and 0x42.
  EXPECT_EQ(f.Sections[3].Lines[0].Value, m.IndexOf("addone"));
  EXPECT_EQ(f.Sections[3].Lines[2].Value, 0x42u);
  EXPECT_EQ(f.Sections[3].Lines[2].Line, 2u);

  ASSERT_EQ(f.Strings.size(), 2u);
  EXPECT_EQ(f.Strings[0].Offset, 4u);
  EXPECT_EQ(f.Strings[1].Offset, 4u + 21u);
  EXPECT_EQ(f.StringTableSize, 4u + 21u + 14u);

  const TCoffSymbol* file = f.Find(".file");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->AuxCount, 2u);
  EXPECT_EQ(CoffFilePath(*file), kPath);
  const TCoffSymbol* counter = f.Find("counter_value");
  ASSERT_NE(counter, nullptr);
  EXPECT_TRUE(counter->LongName);
  EXPECT_EQ(counter->NameOffset, 25u);
  EXPECT_EQ(counter->Value, 0x100u);
  const TCoffSymbol* addone = f.EntryAt(m.IndexOf("addone"));
  ASSERT_NE(addone, nullptr);
  EXPECT_EQ(addone->Name, "addone");
  EXPECT_TRUE(addone->IsRoutine());
  // The routine's auxiliary record points at the entry behind the start entry, so the position to
  // compare with is that of entry 1.
  EXPECT_EQ(CoffAuxU32(addone->Aux[0], 8), f.Sections[3].Lines[1].Position);
  EXPECT_EQ(f.EntryAt(m.IndexOf("addone") + 1), nullptr) << "an auxiliary record is no entry";
  EXPECT_EQ(f.Find("pt")->Section, 0);
  EXPECT_EQ(f.Find("main")->Section, 2);
}

TEST(CoffReader, FileOfAMissingDebugFileIsSound) {
  // Headers, the empty first section, an empty ".text0", no symbols and a
  // string table of its length field alone.
  TImage m;
  m.Sections = {{"", 0, 0, 0, {}, {}}, {".text0", 0, kCoffCodeFlags, 0, {}, {}}};
  const std::vector<uint8_t> bytes = m.Bytes();
  EXPECT_EQ(bytes.size(), 48u + 80u + 4u);
  EXPECT_EQ(Joined(CheckCoff(bytes)), "");
  const TCoffFile f = ReadCoff(bytes);
  EXPECT_TRUE(f.Sections[0].IsEmpty());
  EXPECT_TRUE(f.HasStringTable);
  EXPECT_TRUE(f.Strings.empty());
}

// Length of a path -> number of ".file" auxiliary records: length / 14 to the
// nearest integer, halves to even, plus one.
TEST(CoffReader, FileAuxiliaryRecordsFollowThePathLength) {
  // The halves are the telling cases: 21 / 14 = 1.5 goes up to 2 and gives 3 records, while 35 /
  // 14 = 2.5 goes down to 2 and also gives 3. Rounding halves up would give 4 there. 49 / 14 = 3.5
  // gives 5.
  const std::pair<size_t, size_t> cases[] = {{7, 1}, {13, 2}, {20, 2}, {21, 3}, {28, 3}, {35, 3},
                                             {36, 4}, {49, 5}};
  for (auto [length, records] : cases) {
    // The slash and ".qbas" take 6 characters and the p's fill the rest, so a length must be at
    // least 6 or the unsigned subtraction wraps.
    const std::string path = "/" + std::string(length - 6, 'p') + ".qbas";
    ASSERT_EQ(path.size(), length);
    // Besides the expected count, one less and one more are tried, as far as the path fits: 21
    // characters go through with 2, 3 and 4 records, while 20 characters cannot be stored in 1.
    for (size_t given : {records, records - 1, records + 1}) {
      if (given == 0 || 14 * given < length) continue;  // too few to hold the path
      TImage m = SmallProgram();
      // The table must hold the same path, or the checker would name that as well. The new length
      // shifts "counter_value" in the table; Bytes works out its offset afresh.
      m.Strings[0] = path;
      m.Symbol(".file").Aux = FileAux(path, given);
      // Indices behind ".file" move with its record count.
      m.Sections[2].Lines[0].first = m.IndexOf("main");
      m.Sections[3].Lines[0].first = m.IndexOf("addone");
      // With the tag behind ".file" its index is the record count plus 1, so the two records that
      // refer to it are rebuilt. Line-number positions stay, because the symbol table lies behind
      // the line entries.
      const uint32_t tag = m.IndexOf("__tag_0");
      m.Symbol(".eos").Aux[0] = Aux({{0, 4, tag}, {6, 2, 2}});
      m.Symbol("pt").Aux[0] = Aux({{0, 4, tag}, {6, 2, 2}});
      const std::string problems = Joined(CheckCoff(m.Bytes()));
      if (given == records)
        EXPECT_EQ(problems, "") << length;
      else
        EXPECT_NE(problems.find("(.file): " + std::to_string(given) +
                                " auxiliary records, expected " + std::to_string(records)),
                  std::string::npos)
            << length << " " << given << "\n" << problems;
    }
  }
}

// Each damage and the problem it must give.
struct TDamage {
  const char* What;
  std::function<std::vector<uint8_t>(TImage&)> Make;
  // A part of the text that has to appear among the problems. An empty text means the change must
  // leave the file sound.
  const char* Problem;
};

// Writes through at(), so a position outside the file throws instead of touching other memory.
void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b.at(at) = v & 0xFF;
  b.at(at + 1) = v >> 8 & 0xFF;
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}
// Position of a field of section header i.
size_t SectionField(size_t i, size_t field) { return 48 + 40 * i + field; }

// Changes the parts before they are laid out, so computed positions, counts and string offsets
// follow the change. Indices stored in auxiliary records and line entries do not.
std::function<std::vector<uint8_t>(TImage&)> Bytes(std::function<void(TImage&)> change) {
  return [change](TImage& m) {
    change(m);
    return m.Bytes();
  };
}
// Changes the finished bytes instead, so a field can be made to disagree with the rest of the
// file. The image is passed along for its positions, as in m.StringPos().
std::function<std::vector<uint8_t>(TImage&)> Patch(
    std::function<void(TImage&, std::vector<uint8_t>&)> change) {
  return [change](TImage& m) {
    std::vector<uint8_t> b = m.Bytes();
    change(m, b);
    return b;
  };
}

TEST(CoffReader, EachDamageIsNamed) {
  // The numbers in the texts follow from SmallProgram's layout. A section count of 5 moves the
  // expected start of the raw data by one header of 40, from 208 to 248; a line count of 4 instead
  // of 3 moves the expected symbol table by 6, from 266 to 272. A change to SmallProgram's sizes
  // or symbol order means working these out again.
  const TDamage cases[] = {
      // Fixed header values.
      {"magic", Patch([](TImage&, auto& b) { Put16(b, 0, 0x0A11); }),
       "file header: magic 0x0A11, expected 0x0A12"},
      {"flags", Patch([](TImage&, auto& b) { Put16(b, 18, 0x00F6); }),
       "file header: flags 0x00F6, expected 0x00F7"},
      {"optional header size", Patch([](TImage&, auto& b) { Put16(b, 16, 26); }),
       "optional header size 26, expected 28"},
      {"optional magic", Patch([](TImage&, auto& b) { Put16(b, 20, 0x010B); }),
       "optional header: magic 0x010B, expected 0x09CC"},
      {"optional version", Patch([](TImage&, auto& b) { Put16(b, 22, 2); }),
       "optional header: version stamp 2, expected 3"},
      {"optional entry point", Patch([](TImage&, auto& b) { Put32(b, 36, 0x10); }),
       "optional header: entry point is 16, expected 0"},
      // Sections.
      {"section count", Patch([](TImage&, auto& b) { Put16(b, 2, 5); }),
       "section 0 (.data0): raw data position 208, expected 248"},
      {"text name", Bytes([](TImage& m) { m.Sections[2].Name = ".text1"; }),
       "section 2: name \".text1\", expected \".text0\""},
      {"next name", Bytes([](TImage& m) { m.Sections[3].Name = ".next2"; }),
       "section 3: name \".next2\", expected \".next1\""},
      {"data name", Bytes([](TImage& m) { m.Sections[1].Name = ".data2"; }),
       "section 1: name \".data2\", expected \".data1\""},
      {"name not zero-filled", Patch([](TImage&, auto& b) { b.at(SectionField(2, 7)) = 'x'; }),
       "section 2 (.text0): name field is not zero-filled"},
      {"data flags", Bytes([](TImage& m) { m.Sections[1].Flags = 0x40; }),
       "section 1 (.data1): flags 0x40, expected 0x80 or 0x20"},
      {"text0 address", Bytes([](TImage& m) { m.Sections[2].Phys = 2; }),
       "section 2 (.text0): physical address 0x2, expected 0"},
      {"next without gap", Bytes([](TImage& m) { m.Sections[3].Phys = 8; }),
       "section 3 (.next1): starts at 0x8, not after a gap"},
      {"odd data address", Bytes([](TImage& m) { m.Sections[0].Phys = 0x201; }),
       "section 0 (.data0): physical address 0x201 of a data section is odd"},
      {"data not zero", Patch([](TImage& m, auto& b) { b.at(m.RawPos(1)) = 1; }),
       "section 1 (.data1): raw data of a data section is not all zero"},
      {"relocations", Patch([](TImage&, auto& b) { Put16(b, SectionField(2, 32), 1); }),
       "section 2 (.text0): virtual address, relocation position and count must be 0"},
      {"no text0", Bytes([](TImage& m) { m.Sections.erase(m.Sections.begin() + 2, m.Sections.end()); }),
       "sections: there is no \".text0\""},
      // Positions and counts.
      {"raw data position",
       Patch([](TImage& m, auto& b) { Put32(b, SectionField(2, 20), m.RawPos(2) + 2); }),
       "section 2 (.text0): raw data position 214, expected 212"},
      {"raw data past the end",
       Patch([](TImage&, auto& b) { Put32(b, SectionField(3, 20), 0xFFFFFFF0); }),
       "section 3 (.next1): raw data of 4 bytes at 4294967280 runs past the end of the file"},
      {"line position", Patch([](TImage& m, auto& b) { Put32(b, SectionField(3, 28), m.LinePos(3) - 6); }),
       "section 3 (.next1): line-number position 242, expected 248"},
      {"line position without entries",
       Patch([](TImage&, auto& b) { Put32(b, SectionField(0, 28), 224); }),
       "section 0 (.data0): line-number position 224 without entries, expected 0"},
      {"line count", Patch([](TImage&, auto& b) { Put16(b, SectionField(3, 34), 4); }),
       "file header: symbol table position 266, expected 272"},
      {"line entries past the end",
       Patch([](TImage&, auto& b) { Put16(b, SectionField(3, 34), 0xFFFF); }),
       "section 3 (.next1): line-number entry"},
      {"symbol table position", Patch([](TImage& m, auto& b) { Put32(b, 8, m.SymbolPos() + 18); }),
       "file header: symbol table position 284, expected 266"},
      {"symbol count short", Patch([](TImage& m, auto& b) { Put32(b, 12, m.SymbolCount() - 1); }),
       "symbol 23: its 1 auxiliary records run past the symbol table's 24 records"},
      {"symbol count past the end", Patch([](TImage&, auto& b) { Put32(b, 12, 0x10000000); }),
       "symbol table of 268435456 records at 266 runs past the end of the file"},
      // String table.
      {"string length long", Patch([](TImage& m, auto& b) { Put32(b, m.StringPos(), 40); }),
       "string table: length 40 runs past the end of the file"},
      {"string length short", Patch([](TImage& m, auto& b) { Put32(b, m.StringPos(), 38); }),
       "string table: the text at offset 25 is not zero-terminated"},
      {"string length tiny", Patch([](TImage& m, auto& b) { Put32(b, m.StringPos(), 3); }),
       "string table: length 3 is less than its own 4 bytes"},
      {"trailing byte", Patch([](TImage&, auto& b) { b.push_back(0); }),
       "1 bytes follow the string table"},
      {"string table missing", Patch([](TImage& m, auto& b) { b.resize(m.StringPos() + 2); }),
       "its length field runs past the end of the file"},
      // Names.
      {"name offset inside a text",
       Patch([](TImage& m, auto& b) { Put32(b, m.SymbolPos() + 18 * m.IndexOf("counter_value") + 4, 26); }),
       "symbol 11: name offset 26 is not the start of a text"},
      {"name offset outside",
       Patch([](TImage& m, auto& b) { Put32(b, m.SymbolPos() + 18 * m.IndexOf("counter_value") + 4, 39); }),
       "symbol 11: name offset 39 lies outside the string table"},
      {"name offset in the length field",
       Patch([](TImage& m, auto& b) { Put32(b, m.SymbolPos() + 18 * m.IndexOf("counter_value") + 4, 2); }),
       "symbol 11: name offset 2 lies outside the string table"},
      {"short name in the table",
       [](TImage& m) {
         // Appended last, the new text is at 39 and leaves the other offsets as they were. The
         // name's offset is then redirected to it by hand, because Bytes would write a 7-character
         // name inline. The offset is in the second four bytes of the name field, hence the + 4.
         m.Strings.push_back("counter");
         std::vector<uint8_t> b = m.Bytes();
         Put32(b, m.SymbolPos() + 18 * m.IndexOf("counter_value") + 4, m.StringOffset("counter"));
         return b;
       },
       "symbol 11: name \"counter\" of 7 characters belongs inline"},
      {"inline name of 8 characters",
       Patch([](TImage& m, auto& b) { b.at(m.SymbolPos() + 18 * m.IndexOf("addone") + 6) = 'x'; b.at(m.SymbolPos() + 18 * m.IndexOf("addone") + 7) = 'y'; }),
       "symbol 18: inline name \"addonexy\" of 8 characters has no terminating zero"},
      {"name not zero-filled",
       Patch([](TImage& m, auto& b) { b.at(m.SymbolPos() + 18 * m.IndexOf("pt") + 5) = 'q'; }),
       "symbol 9 (pt): name field is not zero-filled"},
      // ".file".
      {"file path not in the table", Bytes([](TImage& m) { m.Strings[0] = "/work/proj/main.qbax"; }),
       "symbol 0 (.file): path \"/work/proj/main.qbas\" is not in the string table"},
      {"file section", Bytes([](TImage& m) { m.Symbol(".file").Section = -1; }),
       "symbol 0 (.file): storage class 103 section -1, expected 103 section -2"},
      {"file path not zero-filled",
       Bytes([](TImage& m) { m.Symbol(".file").Aux[1][15] = 1; }),
       "symbol 0 (.file): auxiliary records are not zero-filled after the path"},
      // Structures.
      {"tag type", Bytes([](TImage& m) { m.Symbol("__tag_0").Type = 9; }),
       "symbol 3 (__tag_0): tag with section -2 value 0 type 9"},
      {"tag name", Bytes([](TImage& m) { m.Symbol("__tag_0").Name = "__tag_10"; m.Strings.push_back("__tag_10"); }),
       "a tag is named \"__tag_\" and one character"},
      {"member section", Bytes([](TImage& m) { m.Symbol("b").Section = -1; }),
       "symbol 6 (b): storage class 8 section -1, expected 8 section 0"},
      {"parameter section", Bytes([](TImage& m) { m.Symbol("x").Section = 0; }),
       "symbol 22 (x): storage class 9 section 0, expected 9 section -1"},
      {"eos tag index", Bytes([](TImage& m) { m.Symbol(".eos").Aux[0][0] = 5; }),
       "symbol 7 (.eos): tag index 5 is not a tag entry"},
      {"eos size", Bytes([](TImage& m) { m.Symbol(".eos").Value = 3; }),
       "symbol 7 (.eos): size 2 and value 3, the tag's size is 2"},
      {"variable tag index", Bytes([](TImage& m) { m.Symbol("pt").Aux[0][0] = 4; }),
       "symbol 9 (pt): refers to 4, which is no tag entry"},
      {"array of bytes refers to a tag",
       Bytes([](TImage& m) {
         m.Symbol("pt").Type = 0x3C;  // array of unsigned bytes: the ".file" entry
       }),
       "symbol 9 (pt): array record refers to 3, which is no .file entry"},
      // Routines and blocks.
      {"routine returning a pointer", Bytes([](TImage& m) { m.Symbol("main").Type = 0x9C; }), ""},
      {"routine without bf", Bytes([](TImage& m) { m.Symbol(".bf").Name = ".bx"; }),
       "symbol 12 (main): routine entry not followed by \".bf\""},
      {"bf without routine", Bytes([](TImage& m) { m.Symbol("main").Type = 0x01; }),
       "symbol 14 (.bf): does not follow its routine's entry"},
      {"ef value", Bytes([](TImage& m) { m.Symbol(".ef").Value = 5; }),
       "symbol 16 (.ef): no open \".bf\" of value 5"},
      {"bf never closed", Bytes([](TImage& m) { m.Symbol(".ef", 1).Name = ".ex"; }),
       "symbol 20 (.bf): no \".ef\" closes it"},
      {"bf section", Bytes([](TImage& m) { m.Symbol(".bf").Storage = 100; }),
       "symbol 14 (.bf): storage class 100 section -2, expected 101 section -2"},
      {"routine aux count", Bytes([](TImage& m) { m.Symbol("main").Aux.push_back({}); }),
       "(main): 2 auxiliary records, expected 1"},
      {"routine line position",
       Bytes([](TImage& m) { m.Symbol("addone").Aux[0] = Aux({{4, 4, 3}}); }),
       "symbol 18 (addone): line-number position 0, expected 254"},
      {"routine at 0 with a line position",
       Bytes([](TImage& m) { m.Symbol("main").Aux[0] = Aux({{8, 4, 224}}); }),
       "symbol 12 (main): line-number position 224, expected 0"},
      {"routine without its line entry",
       Bytes([](TImage& m) { m.Sections[3].Lines[1].first = 0x42; m.Sections[3].Lines.pop_back(); }),
       "symbol 18 (addone): no line-number entry at its byte address 0x40"},
      // Section numbers of storage class 3.
      {"routine section number", Bytes([](TImage& m) { m.Symbol("main").Section = 0; }),
       "symbol 12 (main): section number 0, expected 2"},
      {"variable section number", Bytes([](TImage& m) { m.Symbol("counter_value").Section = 1; }),
       "symbol 11 (counter_value): section number 1, expected 0 or -1"},
      // Line-number entries.
      {"lines not starting with a routine",
       Bytes([](TImage& m) { std::swap(m.Sections[2].Lines[0], m.Sections[2].Lines[1]); }),
       "section 2 (.text0): line entries do not begin with a routine's start entry"},
      {"start entry of no routine", Bytes([](TImage& m) { m.Sections[2].Lines[0].first = 11; }),
       "section 2 (.text0): line entry 0: symbol index 11 is no routine entry"},
      {"start entry of an auxiliary record", Bytes([](TImage& m) { m.Sections[2].Lines[0].first = 13; }),
       "section 2 (.text0): line entry 0: symbol index 13 is no routine entry"},
      {"start entry not at the routine",
       Bytes([](TImage& m) { m.Sections[3].Lines[1].first = 0x42; m.Sections[3].Lines[2].first = 0x44; }),
       "line entry 0: routine addone at byte 0x40 is not followed by the entry of that address"},
      {"line address outside", Bytes([](TImage& m) { m.Sections[2].Lines[3].first = 8; }),
       "section 2 (.text0): line entry 3: address 0x8 lies outside the section's code"},
      {"odd line address", Bytes([](TImage& m) { m.Sections[2].Lines[3].first = 5; }),
       "section 2 (.text0): line entry 3: address 0x5 lies outside the section's code"},
      {"descending lines", Bytes([](TImage& m) { m.Sections[2].Lines[3].first = 2; }),
       "section 2 (.text0): line entry 3: address 0x2 does not ascend"},
      {"lines in a data section", Bytes([](TImage& m) { m.Sections[0].Lines = {{0x200, 1}}; }),
       "section 0 (.data0): data section has 1 line-number entries"},
  };
  for (const TDamage& c : cases) {
    TImage m = SmallProgram();
    const std::vector<uint8_t> bytes = c.Make(m);
    const std::vector<std::string> problems = CheckCoff(bytes);
    // An empty text is found in any string, so this case needs its own test.
    if (std::string(c.Problem).empty()) {
      EXPECT_EQ(Joined(problems), "") << c.What;
      continue;
    }
    EXPECT_NE(Joined(problems).find(c.Problem), std::string::npos)
        << c.What << ": expected \"" << c.Problem << "\" among\n" << Joined(problems);
  }
}

TEST(CoffReader, TruncatedAndCorruptedFilesGiveProblemsNotCrashes) {
  const std::vector<uint8_t> whole = SmallProgram().Bytes();
  // Each proper beginning of the file is tried, from 0 bytes up to all but the last; the string
  // table ends the file, so even one missing byte must be noticed.
  for (size_t n = 0; n < whole.size(); ++n) {
    const std::vector<uint8_t> part(whole.begin(), whole.begin() + n);
    EXPECT_FALSE(CheckCoff(part).empty()) << "first " << n << " bytes";
  }
  EXPECT_EQ(CheckCoff({})[0], "file of 0 bytes is shorter than the file header (20 bytes)");
  // Every byte inverted in turn, and every position field set to its maximum:
  // whatever comes out, reading stays inside the buffer (the sanitizers watch).
  for (size_t at = 0; at < whole.size(); ++at) {
    std::vector<uint8_t> b = whole;
    // The copy is new in each round, so just one byte differs from the sound file at a time.
    b[at] ^= 0xFF;
    (void)CheckCoff(b);
    b[at] = 0xFF;
    (void)CheckCoff(b);
  }
}

}  // namespace
}  // namespace test_coff_reader
}  // namespace qb::test
