// INI files with the profile functions' behaviour.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/ini.h"
#include "tests/support/scratch.h"

namespace qb::platform {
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
            (std::vector<std::string>{"Name", "Clock", "name", "Quoted", "Single", "Half", "Empty",
                                      "bare", "Caf\xE9"}));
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

  TIniFile nowhere("/nonexistent-folder/x.ini");
  nowhere.WriteString("S", "k", "v");
  EXPECT_FALSE(nowhere.UpdateFile());
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qb::platform
