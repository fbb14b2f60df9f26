// Whole programs through `qbavr -DBG -GC`: the independent reader finds
// nothing wrong with the COFF file beside the HEX file, the file holds the
// HEX file's code bytes (the HEX file read by avr-objcopy), and qbavr says it
// wrote it.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/coff_reader.h"
#include "tests/support/program_run.h"

namespace qb::test {
namespace test_coff_writer_programs {
namespace {

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

uint32_t Get16(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b.at(at)) | static_cast<uint32_t>(static_cast<uint8_t>(b.at(at + 1))) << 8;
}
uint32_t Get32(const std::string& b, size_t at) { return Get16(b, at) | Get16(b, at + 2) << 16; }

// The suite: the examples and the programs of the optimizer tests (and the
// program suite when there is one).
std::vector<std::filesystem::path> SuitePrograms() {
  std::vector<std::filesystem::path> out;
  for (const char* folder : {"examples", "tests/compiler_ir/programs", "tests/programs/suite"}) {
    const std::filesystem::path dir = std::filesystem::path(QB_SOURCE_DIR) / folder;
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) continue;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().extension() == ".qbas") out.push_back(e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

struct TCoffBuild {
  TBuiltProgram Build;
  std::string Coff;   // the file's bytes
  std::string Flash;  // the HEX file as avr-objcopy reads it, gaps filled with 0x00
  std::string Ones;   // the same with gaps filled with 0xFF
  bool InGap(size_t at) const { return Flash[at] != Ones[at]; }
};

TCoffBuild BuildWithCoff(const std::filesystem::path& source, const std::string& device) {
  TCoffBuild r;
  const std::string name = source.stem().string();
  const std::string folder = ProgramFolder("coff-" + name, device);
  std::filesystem::remove(folder + name + ".cof");
  ::setenv("SOURCE_DATE_EPOCH", "86400", 1);
  ::setenv("TZ", "UTC", 1);
  r.Build = BuildProgram(ReadBytes(source.string()), device, {"-DBG", "-GC"}, "coff-" + name);
  ::unsetenv("SOURCE_DATE_EPOCH");
  if (!r.Build.Ok) return r;
  const std::string base = r.Build.Folder + "coff-" + name;
  r.Coff = ReadBytes(base + ".cof");
  std::string out;
  RunShell("avr-objcopy -I ihex -O binary --gap-fill 0x00 " + ShellQuote(base + ".hex") + " " +
               ShellQuote(base + ".bin"),
           out);
  r.Flash = ReadBytes(base + ".bin");
  RunShell("avr-objcopy -I ihex -O binary --gap-fill 0xFF " + ShellQuote(base + ".hex") + " " +
               ShellQuote(base + ".ones"),
           out);
  r.Ones = ReadBytes(base + ".ones");
  // A flash word the program fills only in part ends in the erased value.
  if (r.Flash.size() % 2 != 0) {
    r.Flash.push_back('\0');
    r.Ones.push_back('\xFF');
  }
  return r;
}

// One case per program and device, so that the builds spread over the
// cores.
using TCoffCase = std::tuple<std::filesystem::path, std::string>;
class CoffProgram : public testing::TestWithParam<TCoffCase> {};

TEST_P(CoffProgram, CodeSectionsHoldTheHexFilesBytes) {
  {
    {
      const std::filesystem::path& source = std::get<0>(GetParam());
      const std::string& device = std::get<1>(GetParam());
      const TCoffBuild b = BuildWithCoff(source, device);
      if (!b.Build.Ok) {
        // Programs the compiler cannot build yet are not this test's subject.
        GTEST_SKIP() << "not built: " << source.filename().string() << " on " << device << "\n" << b.Build.Output;
      }
      EXPECT_NE(b.Build.Output.find("COFF file successfully generated"), std::string::npos) << b.Build.Output;
      ASSERT_GE(b.Coff.size(), 48u);
      for (const std::string& problem : CheckCoff(std::vector<uint8_t>(b.Coff.begin(), b.Coff.end())))
        ADD_FAILURE() << problem;
      EXPECT_EQ(Get16(b.Coff, 0), 0x0A12u);
      EXPECT_EQ(Get32(b.Coff, 4), 86400u);  // SOURCE_DATE_EPOCH, TZ=UTC
      ASSERT_FALSE(b.Flash.empty());
      ASSERT_EQ(b.Flash.size(), b.Ones.size());

      // Every code section's bytes are the HEX file's at its address, and
      // together they cover every byte the HEX file holds.
      std::vector<bool> covered(b.Flash.size(), false);
      const uint32_t sections = Get16(b.Coff, 2);
      for (uint32_t i = 0; i < sections; ++i) {
        const size_t at = 48 + 40 * i;
        if (Get32(b.Coff, at + 36) != 0x20) continue;
        const uint32_t address = Get32(b.Coff, at + 8), size = Get32(b.Coff, at + 16), raw = Get32(b.Coff, at + 20);
        ASSERT_LE(address + size, b.Flash.size()) << i;
        ASSERT_LE(raw + size, b.Coff.size()) << i;
        EXPECT_EQ(b.Coff.substr(raw, size), b.Ones.substr(address, size)) << "section " << i;
        for (uint32_t k = 0; k < size; ++k) covered[address + k] = true;
      }
      // Every byte the HEX file holds (not a gap avr-objcopy filled)
      // belongs to a section.
      for (size_t k = 0; k < covered.size(); ++k)
        if (!covered[k]) {
          ASSERT_TRUE(b.InGap(k)) << "byte 0x" << std::hex << k;
        }
      // Data sections (at twice the data address) hold the program's
      // variables, which lie in RAM; registers and I/O registers have none.
      const TSimDevice model = SimDeviceModel(device);
      for (uint32_t i = 0; i < sections; ++i) {
        const size_t at = 48 + 40 * i;
        if (Get32(b.Coff, at + 36) != 0x80) continue;
        const uint32_t address = Get32(b.Coff, at + 8) / 2, size = Get32(b.Coff, at + 16);
        EXPECT_GE(address, model.RamStart) << "section " << i;
        EXPECT_LE(address + size - 1, model.RamEnd) << "section " << i;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, CoffProgram,
                         testing::Combine(testing::ValuesIn(SuitePrograms()),
                                          testing::Values(std::string("ATmega328P"), std::string("ATmega2560"))),
                         [](const testing::TestParamInfo<TCoffCase>& info) {
                           std::string name = std::get<0>(info.param).parent_path().filename().string() + "_" +
                                              std::get<0>(info.param).stem().string() + "_" +
                                              std::get<1>(info.param);
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// A structure type used by two variables and a pointer: one tag with its
// members and ".eos"; every user's record refers to the tag's index.
TEST(CoffPrograms, StructureTagIsWrittenOnceAndShared) {
  const std::string folder = ProgramFolder("coff-structure", "ATmega328P");
  const std::string source =
      "program Shapes\n"
      "structure TPoint\n"
      "  dim x, y as integer\n"
      "  dim tag as byte\n"
      "end structure\n"
      "dim p as TPoint\n"
      "dim q as TPoint\n"
      "dim pp as ^TPoint\n"
      "main:\n"
      "  p.x = 1\n"
      "  q.y = 2\n"
      "  pp = @p\n"
      "end.\n";
  const TBuiltProgram b = BuildProgram(source, "ATmega328P", {"-DBG", "-GC"}, "shapes");
  ASSERT_TRUE(b.Ok) << b.Output;
  const std::string coff = ReadBytes(b.Folder + "shapes.cof");
  ASSERT_GE(coff.size(), 48u);
  for (const std::string& problem : CheckCoff(std::vector<uint8_t>(coff.begin(), coff.end()))) ADD_FAILURE() << problem;
  const uint32_t symbols = Get32(coff, 8), count = Get32(coff, 12);
  const size_t strings = symbols + 18 * static_cast<size_t>(count);
  struct TEntry {
    uint32_t Index;
    std::string Name;
    uint8_t Class, Aux;
  };
  std::vector<TEntry> entries;
  for (uint32_t i = 0; i < count;) {
    const size_t at = symbols + 18 * i;
    const std::string name = Get32(coff, at) == 0 ? std::string(coff.c_str() + strings + Get32(coff, at + 4))
                                                  : std::string(coff.substr(at, 8).c_str());
    entries.push_back({i, name, static_cast<uint8_t>(coff[at + 16]), static_cast<uint8_t>(coff[at + 17])});
    i += 1 + static_cast<uint8_t>(coff[at + 17]);
  }
  auto auxOf = [&](const TEntry& e, uint32_t k) { return coff.substr(symbols + 18 * (e.Index + 1 + k), 18); };
  std::vector<const TEntry*> tags, ends;
  const TEntry *p = nullptr, *q = nullptr, *pp = nullptr;
  for (const TEntry& e : entries) {
    if (e.Name.rfind("__tag_", 0) == 0) tags.push_back(&e);
    if (e.Name == ".eos") ends.push_back(&e);
    if (e.Name == "p" && e.Class == 3) p = &e;
    if (e.Name == "q" && e.Class == 3) q = &e;
    if (e.Name == "pp" && e.Class == 3) pp = &e;
  }
  ASSERT_EQ(tags.size(), 1u);
  ASSERT_EQ(ends.size(), 1u);
  ASSERT_TRUE(p && q && pp);
  const uint32_t tag = tags[0]->Index;
  EXPECT_EQ(tags[0]->Class, 10);
  EXPECT_EQ(Get16(auxOf(*tags[0], 0), 6), 5u);  // the structure's size
  // The tag's end index: just past ".eos" and its record.
  EXPECT_EQ(Get32(auxOf(*tags[0], 0), 12), ends[0]->Index + 2);
  EXPECT_EQ(Get32(auxOf(*ends[0], 0), 0), tag);
  // The members between tag and ".eos", at their offsets, storage class 8.
  std::vector<std::pair<std::string, uint32_t>> members;
  for (const TEntry& e : entries)
    if (e.Index > tag && e.Index < ends[0]->Index) members.emplace_back(e.Name, Get32(coff, symbols + 18 * e.Index + 8));
  EXPECT_EQ(members, (std::vector<std::pair<std::string, uint32_t>>{{"x", 0}, {"y", 2}, {"tag", 4}}));
  ASSERT_EQ(p->Aux, 1);
  ASSERT_EQ(q->Aux, 1);
  EXPECT_EQ(Get32(auxOf(*p, 0), 0), tag);
  EXPECT_EQ(Get32(auxOf(*q, 0), 0), tag);
  // The pointer: its pointer record, then the tag's.
  ASSERT_EQ(pp->Aux, 2);
  EXPECT_EQ(Get16(coff, symbols + 18 * pp->Index + 14), 0x18u);  // pointer to a structure
  EXPECT_EQ(Get32(auxOf(*pp, 1), 0), tag);
}

// A program with globals, parameters and locals on a classic and an XMEGA
// device: every data section lies in RAM, the globals are storage class 3
// entries, and each parameter and local is one entry inside its routine's
// block (storage class 9 or 1), never also a storage class 3 entry.
TEST(CoffPrograms, VariablesParametersAndLocalsOnEachCore) {
  const std::string source =
      "program Scopes\n"
      "dim total as word\n"
      "dim flags as byte[3]\n"
      "sub function Mix(dim first as byte, dim second as word) as word\n"
      "  dim buffer as byte[4]\n"
      "  dim index as byte\n"
      "  for index = 0 to 3\n"
      "    buffer[index] = first + index\n"
      "  next index\n"
      "  result = buffer[first and 3] + second\n"
      "end sub\n"
      "main:\n"
      "  flags[1] = 7\n"
      "  total = Mix(flags[1], 300)\n"
      "end.\n";
  for (const char* device : {"ATmega328P", "ATxmega128A1"}) {
    SCOPED_TRACE(device);
    const TBuiltProgram b = BuildProgram(source, device, {"-DBG", "-GC"}, "scopes");
    ASSERT_TRUE(b.Ok) << b.Output;
    const std::string bytes = ReadBytes(b.Folder + "scopes.cof");
    const std::vector<uint8_t> image(bytes.begin(), bytes.end());
    for (const std::string& problem : CheckCoff(image)) ADD_FAILURE() << problem;
    const TCoffFile f = ReadCoff(image);
    const TSimDevice model = SimDeviceModel(device);
    int dataSections = 0;
    for (const TCoffSection& s : f.Sections) {
      if (s.Flags != kCoffDataFlags) continue;
      ++dataSections;
      EXPECT_GE(s.PhysAddr / 2, model.RamStart) << s.Name;
      EXPECT_LE(s.PhysAddr / 2 + s.Size - 1, model.RamEnd) << s.Name;
    }
    EXPECT_GE(dataSections, 1);

    const TCoffSymbol* mix = f.Find("Mix");
    ASSERT_NE(mix, nullptr);
    const TCoffSymbol *bf = nullptr, *ef = nullptr;
    for (const TCoffSymbol& s : f.Symbols) {
      if (s.Index <= mix->Index) continue;
      if (!bf && s.Name == ".bf") bf = &s;
      if (!ef && s.Name == ".ef") ef = &s;
    }
    ASSERT_TRUE(bf && ef);
    const struct {
      const char* name;
      uint8_t storageClass;  // 0: a global
    } cases[] = {{"total", kCoffClassExternal}, {"flags", kCoffClassExternal}, {"first", kCoffClassArgument},
                 {"second", kCoffClassArgument}, {"buffer", kCoffClassAuto}, {"index", kCoffClassAuto}};
    for (const auto& k : cases) {
      std::vector<const TCoffSymbol*> entries;
      for (const TCoffSymbol& s : f.Symbols)
        if (s.Name == k.name) entries.push_back(&s);
      ASSERT_EQ(entries.size(), 1u) << k.name;
      EXPECT_EQ(entries[0]->StorageClass, k.storageClass) << k.name;
      const bool inside = entries[0]->Index > bf->Index && entries[0]->Index < ef->Index;
      EXPECT_EQ(inside, k.storageClass != kCoffClassExternal) << k.name;
    }
  }
}

// Without a project file the project is named after the main source, and
// the map and the COFF file follow the debug file beside it.
TEST(CoffPrograms, WithoutProjectFileTheMapAndCoffFollowTheDebugFile) {
  const std::string folder = ProgramFolder("coff-noproject", "ATmega328P");
  WriteUnit(folder, "sum.qbas", ReadBytes(std::string(QB_SOURCE_DIR) + "/examples/sum.qbas"));
  std::string out;
  const int code = RunShell("cd " + ShellQuote(folder) + " && " + ShellQuote(std::string(QB_COMPILER_DIR) + "/qbavr") +
                                " -PATmega328P -FO8 -DBG -GC -SP" + ShellQuote(folder) + " sum.qbas",
                            out);
  ASSERT_EQ(code, 0) << out;
  std::error_code ec;
  for (const char* ext : {".dbg", ".dlt", ".cof"}) {
    EXPECT_TRUE(std::filesystem::exists(folder + "sum" + ext, ec)) << ext;
    EXPECT_FALSE(std::filesystem::exists(folder + ext, ec)) << ext;
  }
}

}  // namespace
}  // namespace test_coff_writer_programs
}  // namespace qb::test
