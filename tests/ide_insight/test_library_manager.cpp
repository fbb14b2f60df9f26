// The library manager's catalogue on a fixture IDE folder: the generated
// description of ATmega328P with three tiny libraries and one package
// library added, the libraries compiled by the real qbavr (one build), a
// "LibDependency.ini" and a "packages.ini".
#include <QFile>

#include "compiler/model/unit_settings.h"
#include "library_fixture.h"

namespace qb::ide {
namespace test_library_manager {
namespace {

TEST_F(LibraryManagerTest, TheTreeShowsTheDevicesLibrariesAndPackages) {
  std::vector<std::string> roots;
  for (const TLibraryRoot& r : Catalog->Roots()) roots.push_back(r.Name);
  EXPECT_EQ(roots, (std::vector<std::string>{"Orvex", "MyPkg"}));
  // The system library and a file the device does not list never show.
  EXPECT_EQ(Names("Orvex"), (std::vector<std::string>{"Alpha", "Beta", "Delta", "Gamma"}));
  EXPECT_EQ(Names("MyPkg"), (std::vector<std::string>{"PkgOne"}));
  TLibraryEntry* alpha = Catalog->Find("Orvex", "Alpha");
  ASSERT_NE(alpha, nullptr);
  std::vector<std::string> routines;
  for (TSymbol* s : alpha->Routines) routines.push_back(s->Name);
  std::sort(routines.begin(), routines.end());
  EXPECT_EQ(routines, (std::vector<std::string>{"Alpha_Get", "Alpha_Init"}));
  EXPECT_EQ(fs::path(alpha->SourceFile).filename(), "__Lib_Alpha.qbas");
  EXPECT_TRUE(Catalog->Find("MyPkg", "PkgOne")->SourceFile.empty());
  // The damaged library is listed without routines and named; so is the
  // package entry that leaves the packages folder.
  EXPECT_TRUE(Catalog->Find("Orvex", "Delta")->Routines.empty());
  std::string problems;
  for (const auto& p : Catalog->Problems()) problems += p + "\n";
  EXPECT_NE(problems.find("__Lib_Delta.qcl"), std::string::npos) << problems;
  EXPECT_NE(problems.find("../../x"), std::string::npos) << problems;
  EXPECT_EQ(problems.find("__Lib_Math"), std::string::npos) << problems;
  EXPECT_EQ(Catalog->GetPackageUsesFolders(),
            (std::vector<std::string>{(Ide / "Packages" / "MyPkg.qpkg" / "Uses").string() + "/"}));
}

// A library the compiler built from the installation's source lies in the
// user's cache folder: it is listed with its routines, its source the
// installation's.
TEST_F(LibraryManagerTest, ALibraryCompiledIntoTheCacheIsListed) {
  ::setenv("XDG_CACHE_HOME", (Base / "cache").c_str(), 1);
  struct TCacheBack {
    ~TCacheBack() { ::setenv("XDG_CACHE_HOME", QB_TEST_CACHE_HOME, 1); }
  } cacheBack;
  const fs::path uses = Ide / "Uses" / "LTE64KW";
  const fs::path cached =
      fs::path(CompiledUnitsFolder(Ide.string() + "/")) / "ATmega328P" / "O0" / "Uses" / "LTE64KW";
  fs::create_directories(cached);
  fs::rename(uses / "__Lib_Gamma.qcl", cached / "__Lib_Gamma.qcl");
  Catalog->Fill();
  EXPECT_EQ(Names("Orvex"), (std::vector<std::string>{"Alpha", "Beta", "Delta", "Gamma"}));
  TLibraryEntry* gamma = Catalog->Find("Orvex", "Gamma");
  ASSERT_NE(gamma, nullptr);
  EXPECT_EQ(gamma->Folder, cached.string() + "/");
  EXPECT_FALSE(gamma->Routines.empty());
  EXPECT_EQ(gamma->SourceFile, (uses / "__Lib_Gamma.qbas").string());
}

// The installation ships a library as its source only: the catalogue hands
// it to CompileLibraries (once, with the device) and lists its routines from
// what that compiled into the cache. A compile that fails leaves the
// library listed without routines, named among the problems, and is not
// asked for again at the next fill; the library can still be ticked.
TEST_F(LibraryManagerTest, ALibraryShippedAsSourceIsCompiledOnFirstUse) {
  ::setenv("XDG_CACHE_HOME", (Base / "cache").c_str(), 1);
  struct TCacheBack {
    ~TCacheBack() { ::setenv("XDG_CACHE_HOME", QB_TEST_CACHE_HOME, 1); }
  } cacheBack;
  const fs::path uses = Ide / "Uses" / "LTE64KW";
  const fs::path compiled = Base / "compiled-gamma.qcl";
  fs::rename(uses / "__Lib_Gamma.qcl", compiled);
  std::vector<std::string> asked;
  auto failing = [&](const std::string& device, const std::vector<std::string>& files, std::string& failure) {
    for (const std::string& f : files) asked.push_back(device + ":" + f);
    failure = "The compiler ended with exit code 1.";
    return false;
  };
  Catalog->CompileLibraries = failing;
  Catalog->Fill();
  EXPECT_EQ(asked, std::vector<std::string>{"ATmega328P:__Lib_Gamma"});
  EXPECT_EQ(Names("Orvex"), (std::vector<std::string>{"Alpha", "Beta", "Delta", "Gamma"}));
  TLibraryEntry* gamma = Catalog->Find("Orvex", "Gamma");
  ASSERT_NE(gamma, nullptr);
  EXPECT_TRUE(gamma->Routines.empty());
  EXPECT_EQ(gamma->SourceFile, (uses / "__Lib_Gamma.qbas").string());
  std::string problems;
  for (const auto& p : Catalog->Problems()) problems += p + "\n";
  EXPECT_NE(problems.find("The libraries of ATmega328P could not be compiled. The compiler ended with exit code 1."),
            std::string::npos)
      << problems;
  Catalog->Fill();
  EXPECT_EQ(asked.size(), 1u) << "a failed compile is not repeated";
  Tick("Orvex", "Gamma", true);  // and PkgOne, which it depends on
  EXPECT_EQ(Modules(), (std::vector<std::string>{"__Lib_Gamma", "__Lib_PkgOne"}));

  // A new catalogue asks again; the compile puts the library into the
  // cache, where its routines are read.
  TLibraryCatalog fresh(Ide.string());
  fresh.SetDevice(&Device);
  const fs::path cached = fs::path(CompiledUnitsFolder(Ide.string() + "/")) / "ATmega328P" / "O3" / "Uses" / "LTE64KW";
  fresh.CompileLibraries = [&](const std::string&, const std::vector<std::string>& files, std::string&) {
    EXPECT_EQ(files, std::vector<std::string>{"__Lib_Gamma"});
    fs::create_directories(cached);
    fs::copy_file(compiled, cached / "__Lib_Gamma.qcl");
    return true;
  };
  fresh.Fill();
  TLibraryEntry* built = fresh.Find("Orvex", "Gamma");
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->Folder, cached.string() + "/");
  std::vector<std::string> routines;
  for (TSymbol* s : built->Routines) routines.push_back(s->Name);
  std::sort(routines.begin(), routines.end());
  EXPECT_EQ(routines, (std::vector<std::string>{"Gamma_Get", "Gamma_Init"}));
  for (const std::string& p : fresh.Problems()) EXPECT_EQ(p.find("could not be compiled"), std::string::npos) << p;
}

TEST_F(LibraryManagerTest, TickingFollowsDependenciesAndUntickingKeepsThem) {
  // Alpha names Beta and Gamma; Gamma names the package's library; Beta
  // names Alpha again, a cycle that ends.
  Tick("Orvex", "Alpha", true);
  EXPECT_EQ(Names("Orvex"), (std::vector<std::string>{"Alpha+", "Beta+", "Delta", "Gamma+"}));
  EXPECT_EQ(Names("MyPkg"), (std::vector<std::string>{"PkgOne+"}));
  // The library modules stand in their device order.
  EXPECT_EQ(Modules(), (std::vector<std::string>{"__Lib_Alpha", "__Lib_Beta", "__Lib_Gamma", "__Lib_PkgOne"}));
  for (const char* a : {"Alpha", "Beta", "Gamma", "PkgOne"})
    EXPECT_NE(std::find(Project.Useses.begin(), Project.Useses.end(), a), Project.Useses.end()) << a;
  const std::string pkgUses = (Ide / "Packages" / "MyPkg").string() + "/Uses/";
  EXPECT_NE(std::find(Project.SearchPaths.begin(), Project.SearchPaths.end(), pkgUses), Project.SearchPaths.end());
  EXPECT_TRUE(Project.Modified);
  Tick("Orvex", "Alpha", false);
  EXPECT_EQ(Names("Orvex"), (std::vector<std::string>{"Alpha", "Beta+", "Delta", "Gamma+"}));
  EXPECT_EQ(Modules(), (std::vector<std::string>{"__Lib_Beta", "__Lib_Gamma", "__Lib_PkgOne"}));
  // Storing writes exactly the ticked ones; Restore brings back the saved file's.
  Project.LibraryModules.clear();
  Catalog->StoreCheckedLibraries(Project);
  EXPECT_EQ(Modules(), (std::vector<std::string>{"__Lib_Beta", "__Lib_Gamma", "__Lib_PkgOne"}));
  WriteAll(Base / "saved.qbpav", "[Useses]\r\nCount=2\r\nFile0=Delta\r\nFile1=Delta\r\n");
  Catalog->Restore((Base / "saved.qbpav").string());
  EXPECT_EQ(Names("Orvex"), (std::vector<std::string>{"Alpha", "Beta", "Delta+", "Gamma"}));
}

TEST_F(LibraryManagerTest, UninstallMovesThePackageToTheTrashAndCleansTheDefinitions) {
  const fs::path data = Base / "xdg-data";
  fs::create_directories(data);
  ::setenv("XDG_DATA_HOME", data.c_str(), 1);
  Catalog->MoveToTrash = [](const std::string& folder) { return QFile::moveToTrash(QString::fromStdString(folder)); };
  std::vector<int> progress;
  Catalog->OnProgress = [&](const std::string&, int percent) {
    progress.push_back(percent);
    return true;
  };
  std::string error;
  ASSERT_TRUE(Catalog->UninstallPackage("MyPkg", error)) << error;
  EXPECT_FALSE(fs::exists(Ide / "Packages" / "MyPkg"));
  EXPECT_TRUE(fs::exists(data / "Trash" / "files" / "MyPkg" / "Uses" / "__Lib_PkgOne.qcl"));
  std::string qlk = ReadAll(Ide / "Defs" / "ATmega328P.qlk");
  EXPECT_EQ(qlk.find("PkgOne"), std::string::npos);
  EXPECT_NE(qlk.find("<ALIAS>Gamma</ALIAS>"), std::string::npos);
  EXPECT_NE(qlk.find("<ALIAS>Uart1</ALIAS>"), std::string::npos);
  TMcuInfoAvr reread;
  EXPECT_TRUE(reread.LoadFromFile((Ide / "Defs" / "ATmega328P.qlk").string()));
  std::string deps = ReadAll(Ide / "LibDependency.ini");
  EXPECT_EQ(deps.find("[PkgOne]"), std::string::npos);
  EXPECT_NE(deps.find("[Gamma]"), std::string::npos);
  std::string packages = ReadAll(Ide / "Packages" / "packages.ini");
  EXPECT_NE(packages.find("value=1"), std::string::npos) << packages;
  EXPECT_NE(packages.find("Package1=../../x"), std::string::npos) << packages;
  EXPECT_EQ(packages.find("MyPkg"), std::string::npos) << packages;
  // The damaged definition is named and skipped; the progress ends at 100.
  std::string problems;
  for (const auto& p : Catalog->Problems()) problems += p + "\n";
  EXPECT_NE(problems.find("Broken.qlk"), std::string::npos) << problems;
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), 100);
  // Refilled, the package's root is gone.
  Catalog->Fill();
  ASSERT_EQ(Catalog->Roots().size(), 1u);
}

TEST_F(LibraryManagerTest, UninstallRefusesWhatItMustNotTouch) {
  bool trashed = false;
  Catalog->MoveToTrash = [&](const std::string&) { return trashed = true; };
  const fs::path canary = Base / "x";
  fs::create_directories(canary);
  const std::string packagesBefore = ReadAll(Ide / "Packages" / "packages.ini");
  const std::string qlkBefore = ReadAll(Ide / "Defs" / "ATmega328P.qlk");
  std::string error;
  // An entry that leaves the packages folder, and the system package.
  EXPECT_FALSE(Catalog->UninstallPackage("../../x", error));
  EXPECT_NE(error.find("../../x"), std::string::npos) << error;
  EXPECT_FALSE(Catalog->UninstallPackage("Orvex", error));
  EXPECT_EQ(error, "System package cannot be uninstalled.");
  EXPECT_TRUE(fs::exists(canary));
  // A definition file that cannot be written: it is named and nothing changes.
  const std::string qlkName = (Ide / "Defs" / "ATmega328P.qlk").string();
  Catalog->CanWrite = [&](const std::string& f) { return f != qlkName; };
  EXPECT_FALSE(Catalog->UninstallPackage("MyPkg", error));
  EXPECT_EQ(error, "File \"" + qlkName + "\" could not be changed.");
  // A folder that cannot be moved to the trash is named.
  Catalog->CanWrite = nullptr;
  Catalog->MoveToTrash = [](const std::string&) { return false; };
  EXPECT_FALSE(Catalog->UninstallPackage("MyPkg", error));
  EXPECT_EQ(error, "Directory \"" + (Ide / "Packages" / "MyPkg").string() + "/\" could not be deleted.");
  EXPECT_FALSE(trashed);
  EXPECT_TRUE(fs::exists(Ide / "Packages" / "MyPkg"));
  EXPECT_EQ(ReadAll(Ide / "Packages" / "packages.ini"), packagesBefore);
  EXPECT_EQ(ReadAll(Ide / "Defs" / "ATmega328P.qlk"), qlkBefore);
}

}  // namespace
}  // namespace test_library_manager
}  // namespace qb::ide
