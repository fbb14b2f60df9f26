// INI files with the profile functions' behaviour.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/ini.h"
#include "devkit/scratch.h"

namespace qb::platform {
namespace test_ini {
namespace {

const char* kSample =
    "; written by hand\r\n"
    "orphan=before any section\r\n"
    "[Device]\r\n"
    "  Name = ATmega16  \r\n"
    "Clock=8000000\r\n"
    "name=second\r\n"
    "Quoted=\"  padded  \"\r\n"
    "Single='x'\r\n"
    "Half=\"open\r\n"
    "Empty=\r\n"
    "TwoQuotes=\"\"\r\n"
    "TwoApostrophes=''\r\n"
    "Lone=\"\r\n"
    "Mixed=\"x'\r\n"
    ";Name=comment\r\n"
    "bare\r\n"
    "Caf\xE9=\xE9t\xE9\r\n"
    "\r\n"
    "[Unknown]\r\n"
    "keep=me\r\n"
    "[DEVICE]\r\n"
    "Name=shadowed\r\n"
    "Extra=1\r\n";

TEST(IniFile, ReadsLikeTheProfileFunctions) {
  TIniFile ini;
  ini.LoadFromText(kSample);
  struct Case {
    const char* Section;
    const char* Key;
    const char* Expected;
  } cases[] = {
      {"device", "NAME", "ATmega16"},      // names ignore case, blanks trimmed, first key wins
      {"Device", "Quoted", "  padded  "},  // one pair of quotes removed
      {"Device", "Single", "x"},
      {"Device", "Half", "\"open"},
      {"Device", "Empty", ""},
      {"Device", "TwoQuotes", ""},       // the pair around nothing
      {"Device", "TwoApostrophes", ""},
      {"Device", "Lone", "\""},          // one quote is no pair: kept
      {"Device", "Mixed", "\"x'"},       // the two ends must match
      {"Device", "bare", ""},
      {"Device", "CAF\xC9", "\xE9t\xE9"},  // Windows-1252 letters compare without case
      {"Device", "Extra", "dflt"},         // only the first [Device] counts
      {"Device", "orphan", "dflt"},
      {"Device", ";Name", "dflt"},
      {"Unknown", "keep", "me"},
      {"Missing", "Name", "dflt"},
  };
  for (const auto& k : cases)
    EXPECT_EQ(ini.ReadString(k.Section, k.Key, "dflt"), k.Expected) << k.Section << "/" << k.Key;

  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Device", "Unknown"}));
  EXPECT_EQ(ini.ReadSection("DEVICE"),
            (std::vector<std::string>{"Name", "Clock", "name", "Quoted", "Single", "Half", "Empty", "TwoQuotes",
                                      "TwoApostrophes", "Lone", "Mixed", "bare", "Caf\xE9"}));
  EXPECT_EQ(ini.ReadSectionValues("unknown"), std::vector<std::string>{"keep=me"});
  EXPECT_TRUE(ini.SectionExists("UNKNOWN"));
  EXPECT_TRUE(ini.ValueExists("device", "clock"));
  EXPECT_FALSE(ini.ValueExists("device", "extra"));
}

TEST(IniFile, IntegersAndBooleans) {
  TIniFile ini;
  ini.LoadFromText("[N]\na=42\nb=$1F\nc=0x10\nd=-7\ne=12abc\nf=\ng= 5 \nh=99999999999\n");
  struct Case {
    const char* Key;
    int32_t Value;
  } cases[] = {{"a", 42}, {"b", 31}, {"c", 16}, {"d", -7}, {"e", -1}, {"f", -1}, {"g", 5}, {"h", -1},
               {"zz", -1}};
  for (const auto& k : cases) EXPECT_EQ(ini.ReadInteger("N", k.Key, -1), k.Value) << k.Key;
  EXPECT_TRUE(ini.ReadBool("N", "a", false));
  EXPECT_TRUE(ini.ReadBool("N", "d", false));
  EXPECT_TRUE(ini.ReadBool("N", "e", true));  // not a number: the default
  ini.WriteBool("N", "z", false);
  EXPECT_FALSE(ini.ReadBool("N", "z", true));
}

TEST(IniFile, WritingKeepsEverythingElse) {
  TIniFile ini;
  ini.LoadFromText("; top\n[A]\nx=1\n; note\ny=2\n\n[B]\nunknown=keep\n");
  ini.WriteString("a", "X", "10");       // existing key keeps its spelling and place
  ini.WriteString("A", "new", "\xFFraw%s\\n");  // after the last line of the section
  ini.WriteInteger("C", "n", -3);        // new section at the end
  ini.WriteString("b", "unknown", "");
  EXPECT_EQ(ini.Text(),
            "; top\r\n[A]\r\nx=10\r\n; note\r\ny=2\r\nnew=\xFFraw%s\\n\r\n\r\n[B]\r\nunknown=\r\n"
            "[C]\r\nn=-3\r\n");
  EXPECT_EQ(ini.ReadString("A", "new", ""), "\xFFraw%s\\n");

  ini.DeleteKey("A", "Y");
  ini.DeleteKey("A", "nothing");
  ini.EraseSection("b");
  EXPECT_EQ(ini.Text(), "; top\r\n[A]\r\nx=10\r\n; note\r\nnew=\xFFraw%s\\n\r\n\r\n[C]\r\nn=-3\r\n");

  TIniFile twice;
  twice.LoadFromText("[S]\na=1\n[T]\n[s]\nb=2\n");
  twice.EraseSection("S");  // every section of that name
  EXPECT_EQ(twice.Text(), "[T]\r\n");
  twice.WriteString("Empty", "k", "v");
  twice.WriteString("T", "k", "v");  // a section without lines takes it after its header
  EXPECT_EQ(twice.Text(), "[T]\r\nk=v\r\n[Empty]\r\nk=v\r\n");
}

// A list section: "Count" and <prefix><i>. The keys present below Count, in
// index order, the first of a name winning, whatever Count says.
TEST(IniFile, CountedEntriesAreTheKeysPresent) {
  TIniFile ini;
  ini.LoadFromText(
      "[L]\nFile2=two\nCount=5\nfile0=zero\nFILE2=second two\nFile01=leading zero\nFile4=\"four\"\n"
      "File5=beyond\nFile-1=minus\nFile=bare\nFilex=x\nPath3=other prefix\n"
      "[Huge]\nCount=1000000000\nFile999999999=last\nFile12345678901=too long\n"
      "[None]\nFile0=no count\n"
      "[Negative]\nCount=-3\nFile0=a\n"
      "[l]\nCount=9\nFile3=second section\n");
  using TEntries = std::vector<std::pair<int32_t, std::string>>;
  EXPECT_EQ(ini.ReadCountedEntries("l", "File"), (TEntries{{0, "zero"}, {2, "two"}, {4, "four"}}));
  EXPECT_EQ(ini.ReadCountedEntries("L", "Path"), (TEntries{{3, "other prefix"}}));
  EXPECT_EQ(ini.ReadCountedEntries("Huge", "File"), (TEntries{{999999999, "last"}}));
  EXPECT_TRUE(ini.ReadCountedEntries("None", "File").empty());
  EXPECT_TRUE(ini.ReadCountedEntries("Negative", "File").empty());
  EXPECT_TRUE(ini.ReadCountedEntries("Missing", "File").empty());

  // Only "Count" is looked up by name, however large it is.
  const uint64_t before = TIniFile::KeyLookups();
  ini.ReadCountedEntries("Huge", "File");
  EXPECT_EQ(TIniFile::KeyLookups() - before, 1u);

  // A list counted elsewhere, from index 1: the range holds, at its ends too.
  TIniFile packages;
  packages.LoadFromText("[P]\nPackage0=zero\nPackage1=one\nPackage3=three\nPackage4=four\n"
                        "Package2147483647=last\n");
  EXPECT_EQ(packages.ReadIndexedKeys("P", "Package", 1, 3), (TEntries{{1, "one"}, {3, "three"}}));
  EXPECT_EQ(packages.ReadIndexedKeys("p", "PACKAGE", 1, 2147483647),
            (TEntries{{1, "one"}, {3, "three"}, {4, "four"}, {2147483647, "last"}}));
  EXPECT_TRUE(packages.ReadIndexedKeys("P", "Package", 1, 0).empty());
  EXPECT_EQ(TIniFile::KeyLookups() - before, 1u);
}

// The index follows every change: a deleted key uncovers the next one of its
// name, an erased section the next section of its name, and a key written
// after blank lines lands before them.
TEST(IniFile, LookupsFollowChanges) {
  TIniFile ini;
  ini.LoadFromText("[A]\nk=1\nx=2\nK=3\n\n\n[B]\nb=1\n[a]\nk=second section\n");
  ini.DeleteKey("a", "K");
  EXPECT_EQ(ini.ReadString("A", "k", ""), "3");
  EXPECT_EQ(ini.ReadString("A", "x", ""), "2");
  ini.WriteString("A", "new", "n");
  ini.WriteString("A", "x", "changed");
  EXPECT_EQ(ini.Text(), "[A]\r\nx=changed\r\nK=3\r\nnew=n\r\n\r\n\r\n[B]\r\nb=1\r\n[a]\r\nk=second section\r\n");
  ini.DeleteKey("A", "x");
  EXPECT_EQ(ini.ReadString("A", "new", ""), "n");
  EXPECT_EQ(ini.ReadString("A", "K", ""), "3");
  ini.EraseSection("b");
  EXPECT_EQ(ini.ReadString("A", "new", ""), "n");
  ini.WriteString("B", "b", "again");
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"A", "B"}));
  ini.EraseSection("A");
  EXPECT_FALSE(ini.SectionExists("A"));  // both sections of the name went
  EXPECT_EQ(ini.ReadString("B", "b", ""), "again");

  // A large section reads and writes every key by its name.
  TIniFile big;
  for (int i = 0; i < 20000; ++i) big.WriteInteger("S", "Key" + std::to_string(i), i);
  big.WriteInteger("S", "KEY7", -7);
  TIniFile back;
  back.LoadFromText(big.Text());
  int wrong = 0;
  for (int i = 0; i < 20000; ++i) wrong += back.ReadInteger("s", "key" + std::to_string(i), -1) != (i == 7 ? -7 : i);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(back.ReadSection("S").size(), 20000u);
}

TEST(IniFile, FilesRoundTripAndAreFoundWithoutCase) {
  const std::filesystem::path dir = qb::test::ScratchFolder("qbini");
  {
    std::ofstream out(dir / "Project.QBPAV", std::ios::binary);
    out << "[DEVICE]\nName=ATmega8\n[Other]\nk=v\n";
  }
  TIniFile ini((dir / "project.qbpav").string());
  EXPECT_EQ(ini.ReadString("DEVICE", "Name", ""), "ATmega8");
  ini.WriteInteger("DEVICE", "Clock", 8000000);
  ASSERT_TRUE(ini.UpdateFile());
  std::ifstream in(dir / "Project.QBPAV", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(bytes, "[DEVICE]\r\nName=ATmega8\r\nClock=8000000\r\n[Other]\r\nk=v\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "project.qbpav"));

  TIniFile fresh((dir / "new.ini").string());  // a missing file is an empty INI
  EXPECT_TRUE(fresh.ReadSections().empty());
  fresh.WriteString("S", "k", "v");
  ASSERT_TRUE(fresh.UpdateFile());
  EXPECT_EQ(TIniFile((dir / "new.ini").string()).ReadString("s", "K", ""), "v");

  // A new file takes the name as given: a "\\" is a letter of it.
  std::filesystem::create_directory(dir / "back");
  TIniFile slash((dir / "back\\slash.ini").string());
  slash.WriteString("S", "k", "v");
  ASSERT_TRUE(slash.UpdateFile());
  EXPECT_TRUE(std::filesystem::exists(dir / "back\\slash.ini"));
  EXPECT_FALSE(std::filesystem::exists(dir / "back" / "slash.ini"));

  TIniFile nowhere("/nonexistent-folder/x.ini");
  nowhere.WriteString("S", "k", "v");
  EXPECT_FALSE(nowhere.UpdateFile());
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace test_ini
}  // namespace qb::platform
