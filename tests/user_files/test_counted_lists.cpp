// Readers of counted lists ("Count" and the keys <name>0 .. <name><Count-1>,
// or the like) on a damaged file: a count of a billion with one key present.
// Each reader finds that key, and the INI engine's count of lookups by name
// shows that it did no work for the absent ones.
#include <gtest/gtest.h>

#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "compiler/model/mcu_info.h"
#include "compiler/sim/avr_simulator.h"
#include "compiler/sim/sim_device.h"
#include "ide/debugger-tools/core/watch_file.h"
#include "ide/debugger-tools/core/watch_tree.h"
#include "ide/editor/tools/search/state_files.h"
#include "ide/projects/library_manager_core.h"
#include "ide/common/dialogs.h"
#include "ide/common/launcher.h"
#include "ide/projects/project.h"
#include "ide/shell/build/code_templates.h"
#include "ide/shell/main_window.h"
#include "ide/shell/project_panel/device_list.h"
#include "platform/ini.h"
#include "devkit/files.h"
#include "devkit/scratch.h"

namespace qb::ide {
namespace test_counted_lists {
namespace {

namespace fs = std::filesystem;
using platform::TIniFile;
using test::ReadAll;
using test::WriteAll;

// An IDE folder with the description of ATmega328P naming two libraries
// and a package library (the library files are stand-ins: the catalogue
// lists a library whose file it cannot read), one package and a project.
class CountedLists : public ::testing::Test {
 protected:
  // The order counts: the description is copied with its extra libraries first, and only then does
  // Device load the copy, so the catalogue, which is handed Device, knows the added libraries too.
  void SetUp() override {
    Base = test::ScratchFolder("counts");
    Ide = Base / "ide";
    std::string qlk = ReadAll(fs::path(QB_COMPILER_DIR) / "Defs" / "ATmega328P.qlk");
    // The new entries go in right before the closing tag, so they join the libraries the real
    // description already lists. The search string includes the tag's two-space indent; should the
    // description be laid out otherwise, the assertion ends the set-up here.
    const size_t end = qlk.find("  </LIBRARIES>");
    ASSERT_NE(end, std::string::npos);
    qlk.insert(end,
               "    <LIBRARY><TYPE>LIBRARY</TYPE><FILE>__Lib_Alpha</FILE><ALIAS>Alpha</ALIAS></LIBRARY>\n"
               "    <LIBRARY><TYPE>LIBRARY</TYPE><FILE>__Lib_Beta</FILE><ALIAS>Beta</ALIAS></LIBRARY>\n"
               "    <LIBRARY><TYPE>LIBRARY</TYPE><FILE>__Lib_PkgOne</FILE><ALIAS>PkgOne</ALIAS>"
               "<PACKAGE_NAME>MyPkg.qpkg</PACKAGE_NAME></LIBRARY>\n");
    WriteAll(Ide / "Defs" / "ATmega328P.qlk", qlk);
    for (const char* lib : {"__Lib_Alpha", "__Lib_Beta"}) WriteAll(Ide / "Uses" / "LTE64KW" / (std::string(lib) + ".qcl"), "x");
    WriteAll(Ide / "Packages" / "MyPkg" / "Uses" / "__Lib_PkgOne.qcl", "x");
    // This folder stays empty. It stands for the package that the uninstall row keeps in its list
    // as Other.qpkg.
    fs::create_directories(Ide / "Packages" / "Other");
    ASSERT_TRUE(Device.LoadFromFile((Ide / "Defs" / "ATmega328P.qlk").string()));
    Project.SetFileName((Base / "p" / "p.qbpav").string());
  }
  // A fresh catalogue on each call, filled after the row has written its file, so that no row is
  // answered from a list read for an earlier row or count. It gets the addresses of the fixture's
  // Device and Project and so must not outlive the fixture.
  std::unique_ptr<TLibraryCatalog> Catalog() {
    auto catalog = std::make_unique<TLibraryCatalog>(Ide.string() + "/");
    catalog->SetDevice(&Device);
    catalog->SetProject(&Project);
    catalog->Fill();
    return catalog;
  }
  // The main window on this IDE folder, every dialog scripted.
  TfrmMain& Main() {
    // The window is built on first use and then kept: one row needs it, and its second count runs
    // in the same window.
    if (!FMain) {
      TMainWindowSetup setup;
      setup.IdeFolder = Ide.string() + "/";
      setup.ConfigFolder = (Base / "cfg").string() + "/";
      setup.Dialogs = &Dialogs;
      setup.Opener = &Opener;
      FMain = std::make_unique<TfrmMain>(setup);
    }
    return *FMain;
  }
  // Gives the aliases in the catalogue's order, each followed by a space, so Alpha and Beta
  // checked come out as "Alpha Beta ".
  static std::string Checked(TLibraryCatalog& catalog) {
    std::string names;
    for (const TLibraryRoot& r : catalog.Roots())
      for (const TLibraryEntry& l : r.Libraries)
        if (l.Checked) names += l.Alias + " ";
    return names;
  }

  fs::path Base, Ide;
  TMcuInfoAvr Device;
  TIdeProject Project;
  TScriptedDialogs Dialogs;
  TRecordingOpener Opener;
  // Declared last and therefore destroyed first, while the Dialogs and Opener whose addresses it
  // was given still exist.
  std::unique_ptr<TfrmMain> FMain;
};

struct TReader {
  const char* Name;
  // Writes the file with the count given and one key present, reads it as
  // the program does and tells what it read.
  std::function<std::string(const std::string& count)> Read;
  // The same text is expected for each count, as the count must not change what is read.
  const char* Expected;
};

TEST_F(CountedLists, AHugeCountCostsNothingAndTheKeyPresentIsRead) {
  // The watch file's older form names a variable of the program.
  TAVRSimulator sim(*FindBuiltinSimDevice("ATmega328P"));
  // The symbol is built by hand, without compiling a program. Its AsmName "_w" is what the watch
  // file row writes as Name4, and so the name by which the reader has to find it.
  TSymbol* w = sim.OwnedSymbols.NewSymbol();
  w->TypeCode = tcWord;
  w->Size = 2;
  w->Address = 0x110;
  w->Name = "w";
  w->AsmName = "_w";
  w->Kind = skVariable;
  w->Space = spData;
  SetWatchDefaults(*sim.GlobalWatches->Objects(sim.GlobalWatches->Add("w", std::make_unique<TWatchClass>(w))), true);

  // The rows capture the simulator and the fixture by reference, so they are of use only inside
  // this test. The number in each key lies below the smaller count of a million, 900000 being the
  // highest, so the key is within the list for both counts.
  const TReader readers[] = {
      {"editor state [FoldedLines]",
       [&](const std::string& count) {
         // The key's number and its value differ on purpose: Line5=7 has to give "7 ", which shows
         // that the value was taken and not the index.
         WriteAll(Base / "a.qbas.ini", "[Position]\r\nLine=3\r\n[FoldedLines]\r\nCount=" + count + "\r\nLine5=7\r\n");
         editor::TEditorState state;
         if (!editor::LoadEditorStateFile((Base / "a.qbas").string(), state)) return std::string("not read");
         std::string lines;
         for (int line : state.FoldedLines) lines += std::to_string(line) + " ";
         return lines;
       },
       "7 "},
      {"watch file WatchCount",
       [&](const std::string& count) {
         WriteAll(Base / "p.wch", "[frmWatchValues]\r\nWatchCount=" + count + "\r\nName4=_w\r\nShowType4=2\r\n");
         TWatchTree tree;
         // The tree is bound to the simulator before the load, because the loaded entry must lead
         // to a Symbol, whose AsmName is read below. With ShowType4=2 the result is "_w/2 ".
         tree.Bind(&sim);
         if (!LoadWatchFile(tree, (Base / "p.wch").string())) return std::string("not read");
         std::string names;
         for (const auto& node : tree.Roots) names += node->Entry->Symbol->AsmName + "/" + std::to_string(node->Entry->Format) + " ";
         return names;
       },
       "_w/2 "},
      {"library manager [Useses]",
       [&](const std::string& count) {
         WriteAll(Base / "p" / "p.qbpav", "[Useses]\r\nCount=" + count + "\r\nFile3=Alpha\r\n");
         auto catalog = Catalog();
         catalog->Restore((Base / "p" / "p.qbpav").string());
         return Checked(*catalog);
       },
       "Alpha "},
      {"LibDependency.ini Count",
       [&](const std::string& count) {
         // Only Alpha is checked by the code below. Beta can appear in the result only through
         // Lib6, so "Alpha Beta " proves that the dependency was read.
         WriteAll(Ide / "LibDependency.ini", "[Alpha]\r\nCount=" + count + "\r\nLib6=Beta\r\n");
         auto catalog = Catalog();
         for (TLibraryRoot& r : catalog->Roots())
           for (TLibraryEntry& l : r.Libraries)
             if (l.Alias == "Alpha") catalog->SetLibraryChecked(r, l, true, true, false);
         return Checked(*catalog);
       },
       "Alpha Beta "},
      {"packages.ini PackageCount: the catalogue",
       [&](const std::string& count) {
         WriteAll(Ide / "Packages" / "packages.ini",
                  "[PackageCount]\r\nvalue=" + count + "\r\n[Packages]\r\nPackage7=MyPkg.qpkg\r\n");
         std::string roots;
         auto catalog = Catalog();
         for (const TLibraryRoot& r : catalog->Roots()) roots += r.Name + " ";
         return roots;
       },
       "Orvex MyPkg "},
      {"packages.ini PackageCount: uninstall",
       [&](const std::string& count) {
         // Two packages with gaps in their numbers: taking out MyPkg must leave a count of 1 and
         // move Other.qpkg from Package2 to Package1.
         WriteAll(Ide / "Packages" / "packages.ini", "[PackageCount]\r\nvalue=" + count +
                                                         "\r\n[Packages]\r\nPackage2=Other.qpkg\r\nPackage9=MyPkg.qpkg\r\n");
         auto catalog = Catalog();
         // Reports success without moving anything, so the MyPkg folder is still there for the
         // second count and for the rows that follow.
         catalog->MoveToTrash = [](const std::string&) { return true; };
         std::string error;
         if (!catalog->UninstallPackage("MyPkg", error)) return error;
         // A new reader on the path, so the values come from the saved file and not from the
         // catalogue's memory.
         TIniFile ini((Ide / "Packages" / "packages.ini").string());
         return ini.ReadString("PackageCount", "value", "") + " " + ini.ReadString("Packages", "Package1", "");
       },
       "1 Other.qpkg"},
      {"packages.ini PackageCount: the device list",
       [&](const std::string& count) {
         WriteAll(Ide / "Packages" / "packages.ini",
                  "[PackageCount]\r\nvalue=" + count + "\r\n[Packages]\r\nPackage12000=MyPkg.qpkg\r\n");
         std::string folders;
         // The scratch folder's own path is cut off the front, which leaves a text that is the
         // same on every run.
         for (const std::string& f : PackageDefsFolders(Ide.string() + "/")) folders += f.substr(Ide.string().size()) + " ";
         return folders;
       },
       "/Packages/MyPkg/Defs/ "},
      {"packages.ini PackageCount: the main window",
       [&](const std::string& count) {
         // A device whose description only a package has: its folder joins
         // the project's search paths.
         WriteAll(Ide / "Packages" / "MyPkg" / "Defs" / "PkgDevice.qlk", "<MCU/>");
         WriteAll(Ide / "Packages" / "packages.ini",
                  "[PackageCount]\r\nvalue=" + count + "\r\n[Packages]\r\nPackage900000=MyPkg.qpkg\r\n");
         // A new project each time: a search path found below was added by this call and not left
         // over from the count before.
         TIdeProject project;
         project.SetFileName((Base / "q" / "q.qbpav").string());
         project.DeviceName = "PkgDevice";
         Main().RefreshDeviceLibraries(&project);
         std::string folders;
         // Other search paths may be present, so only those below a Packages folder are compared.
         for (const std::string& f : project.SearchPaths)
           if (f.find("/Packages/") != std::string::npos) folders += f.substr(Ide.string().size()) + " ";
         return folders;
       },
       "/Packages/MyPkg/Defs/ "},
      {"AutoCorrect list",
       [&](const std::string& count) {
         TIniFile ini;
         ini.LoadFromText("[AutoCorrect]\r\nCount=" + count + "\r\nOriginal4=teh\r\nCorrection4=the\r\n");
         std::string rows;
         for (const TCorrection& c : LoadCorrections(ini)) rows += (c.Original + ">" + c.Correction + " ").toStdString();
         return rows;
       },
       "teh>the "},
  };
  // A million first: a reader that walks the count fails here at once, not
  // after minutes at a billion.
  for (const char* count : {"1000000", "1000000000"})
    for (const TReader& r : readers) {
      SCOPED_TRACE(std::string(r.Name) + ", Count=" + count);
      // KeyLookups is a running total, so only the difference belongs to this row. That difference
      // also takes in what the row does around its reader, such as building the main window on its
      // first use.
      const uint64_t before = TIniFile::KeyLookups();
      EXPECT_EQ(r.Read(count), r.Expected);
      // A wrong result lets the other rows go on, but too many lookups end the test at once, so a
      // reader that fails at a million is never run at a billion.
      ASSERT_LT(TIniFile::KeyLookups() - before, 200u) << "the reader looked up keys that are not there";
    }
}

}  // namespace
}  // namespace test_counted_lists
}  // namespace qb::ide
