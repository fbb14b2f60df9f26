// The ".wch" watch file: the exact XML lines, xmllint's verdict, reading
// back the open nodes and formats, the two older forms and damaged files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "compiler/sim/sim_device.h"
#include "ide/debugger-tools/core/watch_file.h"
#include "devkit/scratch.h"

namespace qb::ide {
namespace test_watch_file {
namespace {

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}
void WriteFile(const std::filesystem::path& p, const std::string& text) {
  std::ofstream f(p, std::ios::binary);
  f << text;
}
bool XmllintAccepts(const std::filesystem::path& p) {
  return std::system(("xmllint --noout '" + p.string() + "' 2>/dev/null").c_str()) == 0;
}

// R {a: byte, b {c: byte}} and a word w, as the debug file lists them.
class WatchFile : public ::testing::Test {
 protected:
  WatchFile() : Sim(*FindBuiltinSimDevice("ATmega328P")) {
    Folder = test::ScratchFolder("wch");
    TSymbol* a = Make(tcByte, 1, -1, "a", "a");
    TSymbol* c = Make(tcByte, 1, -1, "c", "c");
    TSymbol* inner = Make(tcRecord, 1, -1, "TInner", "TInner");
    inner->Members = std::make_shared<TSymbolList>(TSymbolList{c});
    TSymbol* b = Make(tcRecord, 1, -1, "b", "b");
    b->BaseType = inner;
    TSymbol* outer = Make(tcRecord, 2, -1, "TOuter", "TOuter");
    outer->Members = std::make_shared<TSymbolList>(TSymbolList{a, b});
    R = Make(tcRecord, 2, 0x100, "R", "R");
    R->BaseType = outer;
    Add(Make(tcWord, 2, 0x110, "w", "_w"));
    Add(R);
    Tree.Bind(&Sim);
  }
  TSymbol* Make(uint8_t tc, int32_t size, int32_t address, const std::string& name, const std::string& asmName) {
    TSymbol* s = Sim.OwnedSymbols.NewSymbol();
    s->TypeCode = tc;
    s->Size = size;
    s->Address = address;
    s->Name = name;
    s->AsmName = asmName;
    s->Kind = skVariable;
    s->Space = spData;
    return s;
  }
  TWatchClass* Add(TSymbol* s) {
    const int32_t i = Sim.GlobalWatches->Add(s->Name, std::make_unique<TWatchClass>(s));
    TWatchClass* w = Sim.GlobalWatches->Objects(i);
    w->ListIndex = i;
    SetWatchDefaults(*w, true);
    return w;
  }
  TWatchClass* Entry(const std::string& name) {
    return Sim.GlobalWatches->Objects(Sim.GlobalWatches->IndexOf(name));
  }
  TAVRSimulator Sim;
  TWatchTree Tree;
  TSymbol* R = nullptr;
  std::filesystem::path Folder;
};

TEST_F(WatchFile, OpenRecordsWriteTheirLinesAndComeBackOpen) {
  TWatchNode* r = Tree.AddWatch(-1, 0, Entry("R"));
  Tree.SetExpanded(r, true);
  Tree.SetExpanded(r->Children[1].get(), true);
  r->Children[1]->Children[0]->Entry->Format = wfBinary;
  const auto file = Folder / "p.wch";
  ASSERT_TRUE(SaveWatchFile(Tree, file.string()));
  EXPECT_FALSE(Tree.Changed);
  EXPECT_EQ(ReadFile(file),
            "<WCH v=\"2\">\r\n"
            "<item n=\"R\" r=\"1\" s=\"False\" e=\"True\" i=\"1\">\r\n"
            "<item n=\"a\" r=\"0\" s=\"False\" e=\"False\" i=\"0\"/>\r\n"
            "<item n=\"b\" r=\"1\" s=\"False\" e=\"True\" i=\"-1\">\r\n"
            "<item n=\"c\" r=\"2\" s=\"False\" e=\"False\" i=\"0\"/>\r\n"
            "</item>\r\n"
            "</item>\r\n"
            "</WCH>\r\n");
  EXPECT_TRUE(XmllintAccepts(file));

  // Unchanged: nothing is written, no file is made.
  const auto other = Folder / "none.wch";
  EXPECT_TRUE(SaveWatchFile(Tree, other.string()));
  EXPECT_FALSE(std::filesystem::exists(other));

  // A new debugger start: the entries as the variable list gives them, an
  // empty tree, the file read back.
  for (int32_t i = 0; i < Sim.GlobalWatches->Count(); ++i) {
    Sim.GlobalWatches->Objects(i)->Expanded = 0;
    SetWatchDefaults(*Sim.GlobalWatches->Objects(i), true);
  }
  TWatchTree restored;
  restored.Bind(&Sim);
  ASSERT_TRUE(LoadWatchFile(restored, file.string()));
  ASSERT_EQ(restored.Roots.size(), 1u);
  TWatchNode* rr = restored.Roots[0].get();
  EXPECT_EQ(rr->Entry->Symbol->Name, "R");
  EXPECT_EQ(rr->Entry->Expanded, 1);
  ASSERT_EQ(rr->Children.size(), 2u);
  EXPECT_EQ(rr->Children[0]->Entry->Expanded, 0);
  EXPECT_EQ(rr->Children[1]->Entry->Expanded, 1);
  EXPECT_EQ(rr->Children[1]->Children[0]->Entry->Format, wfBinary);
  // Reading marks the list changed: the next stop writes it again.
  EXPECT_TRUE(restored.Changed);
}

TEST_F(WatchFile, NamesWithMarkupCharactersStayWellFormed) {
  R->AsmName = "R&<\"'>";
  TWatchNode* r = Tree.AddWatch(-1, 0, Entry("R"));
  Tree.SetExpanded(r, true);
  const auto file = Folder / "markup.wch";
  ASSERT_TRUE(SaveWatchFile(Tree, file.string()));
  EXPECT_NE(ReadFile(file).find("n=\"R&amp;&lt;&quot;&apos;&gt;\""), std::string::npos);
  EXPECT_TRUE(XmllintAccepts(file));
  Tree.RemoveAll();
  ASSERT_TRUE(LoadWatchFile(Tree, file.string()));
  ASSERT_EQ(Tree.Roots.size(), 1u);
  EXPECT_EQ(Tree.Roots[0]->Entry->Symbol, R);
}

TEST_F(WatchFile, TheThreeFormsAndDamagedFiles) {
  auto names = [&] {
    std::string t;
    for (auto& n : Tree.Roots) t += n->Entry->Symbol->Name + "/" + std::to_string(n->Entry->Format) + " ";
    Tree.RemoveAll();
    return t;
  };
  // INI: a record naming a vanished variable is skipped, the next is read.
  const auto ini = Folder / "old.wch";
  WriteFile(ini, "[frmWatchValues]\r\nWatchCount=3\r\nName1=_w\r\nShowType1=2\r\nName2=gone\r\nName3=R\r\n"
                 "ShowType3=0\r\nExpanded3=1\r\n");
  ASSERT_TRUE(LoadWatchFile(Tree, ini.string()));
  EXPECT_EQ(Tree.Roots.size(), 2u);
  EXPECT_EQ(Tree.Roots[1]->Entry->Expanded, 1);
  EXPECT_EQ(names(), "w/2 R/0 ");

  // Binary: "WCH" and records to the end of the file.
  auto record = [](const std::string& name, uint8_t format, int32_t index) {
    std::string r;
    for (int i = 0; i < 4; ++i) r += static_cast<char>((name.size() >> (8 * i)) & 0xFF);
    r += name;
    r += static_cast<char>(format);
    r += '\0';
    r += '\0';
    for (int i = 0; i < 4; ++i) r += static_cast<char>((static_cast<uint32_t>(index) >> (8 * i)) & 0xFF);
    return r;
  };
  const auto bin = Folder / "bin.wch";
  WriteFile(bin, "WCH" + record("R", 4, 1) + record("nothere", 0, 5) + record("_w", 3, 0));
  ASSERT_TRUE(LoadWatchFile(Tree, bin.string()));
  EXPECT_EQ(names(), "R/4 w/3 ");
  // A record cut short is a failure; the watches before it stay.
  WriteFile(bin, "WCH" + record("_w", 2, 0) + record("R", 1, 1).substr(0, 7));
  EXPECT_FALSE(LoadWatchFile(Tree, bin.string()));
  EXPECT_EQ(names(), "w/2 ");

  // XML that does not parse adds nothing and reports failure.
  const auto bad = Folder / "bad.wch";
  WriteFile(bad, "<WCH v=\"2\">\r\n<item n=\"_w\" r=\"2\"\r\n");
  EXPECT_FALSE(LoadWatchFile(Tree, bad.string()));
  EXPECT_TRUE(Tree.Roots.empty());
  // A missing file changes nothing and is no failure.
  EXPECT_TRUE(LoadWatchFile(Tree, (Folder / "missing.wch").string()));
  // Booleans: a number other than 0 is true, an unknown text the default.
  WriteFile(bad, "<WCH v=\"2\"><item n=\"R\" r=\"0\" s=\"7\" e=\"maybe\" i=\"1\"/></WCH>");
  ASSERT_TRUE(LoadWatchFile(Tree, bad.string()));
  EXPECT_EQ(Tree.Roots[0]->Entry->Signed, 1);
  EXPECT_EQ(Tree.Roots[0]->Entry->Expanded, 0);
}

TEST_F(WatchFile, AWriteThatFailsKeepsTheChangedMark) {
  Tree.AddWatch(-1, 0, Entry("w"));
  EXPECT_FALSE(SaveWatchFile(Tree, (Folder / "no-such-folder" / "x.wch").string()));
  EXPECT_TRUE(Tree.Changed);
}

}  // namespace
}  // namespace test_watch_file
}  // namespace qb::ide
