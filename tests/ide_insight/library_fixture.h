// A fixture IDE folder for the library manager: the generated description
// of ATmega328P with three tiny libraries and one package library added,
// the libraries compiled by the real qbavr (one build), a
// "LibDependency.ini" and a "packages.ini" (with an entry that would leave
// the packages folder), a system library file, a damaged library and a
// damaged description.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "ide/projects/library_manager_core.h"
#include "ide/projects/project.h"
#include "devkit/files.h"
#include "tests/support/run_tool.h"
#include "devkit/scratch.h"

namespace qb::ide {

namespace fs = std::filesystem;
using test::ReadAll;
using test::WriteAll;

// Builds a throwaway IDE folder on disk and opens a library catalog over it for tests to query and
// tick. Compiler() gives the tool folder with a trailing slash, so it serves both as prefix of the
// qbavr path and as root of "Defs". Module() writes library sources, CompiledLibraries() compiles
// them, and SetUp copies the results into a folder of its own, so a test can change its copy
// without touching the shared build. SetUp writes the ini files and the device description before
// Device, Catalog and Project are pointed at them.
inline std::string Compiler() { return std::string(QB_COMPILER_DIR) + "/"; }

// The prefix goes into both routine names, so the libraries can share one program: "Alpha" gives
// Alpha_Init and Alpha_Get. Declarations stand before "implements", bodies after it.
inline std::string Module(const std::string& name, const std::string& prefix) {
  return "module " + name + "\r\nsub procedure " + prefix + "_Init()\r\nsub function " + prefix +
         "_Get(dim n as byte) as byte\r\nimplements\r\nsub procedure " + prefix + "_Init()\r\nend sub\r\n" +
         "sub function " + prefix + "_Get(dim n as byte) as byte\r\n  result = n\r\nend sub\r\nend.\r\n";
}

// The four libraries, compiled once by one program build.
inline const fs::path& CompiledLibraries() {
  // A function-local static runs its initializer on the first call only, so later tests in the
  // same process get the same folder without compiling again.
  static const fs::path folder = [] {
    fs::path f = test::ScratchFolder("libman-build");
    std::string program = "program libs\r\n";
    for (const char* n : {"Alpha", "Beta", "Gamma", "PkgOne"}) {
      WriteAll(f / ("__Lib_" + std::string(n) + ".qbas"), Module("__Lib_" + std::string(n), n));
      program += "include __Lib_" + std::string(n) + "\r\n";
    }
    WriteAll(f / "libs.qbas", program + "main:\r\nend.\r\n");
    // A build that leaves a library out is noticed in SetUp, which asserts that each .qcl exists.
    test::RunTool({Compiler() + "qbavr", "-PATmega328P", "-FO8", "-SP" + f.string() + "/",
                   (f / "libs.qbas").string()});
    return f;
  }();
  return folder;
}

class LibraryManagerTest : public ::testing::Test {
 protected:
  // A failed ASSERT here ends SetUp, and gtest then skips the test body, so tests can rely on
  // Catalog being set.
  void SetUp() override {
    const fs::path& built = CompiledLibraries();
    for (const char* n : {"Alpha", "Beta", "Gamma", "PkgOne"})
      ASSERT_TRUE(fs::exists(built / ("__Lib_" + std::string(n) + ".qcl"))) << n;
    Base = test::ScratchFolder("libman");
    Ide = Base / "ide";
    fs::path uses = Ide / "Uses" / "LTE64KW";
    fs::create_directories(uses);
    // PkgOne is left out on purpose of this loop: it goes to its package's own Uses folder below,
    // as .qcl only.
    for (const char* n : {"Alpha", "Beta", "Gamma"})
      for (const char* ext : {".qcl", ".qbas"}) {
        std::string file = "__Lib_" + std::string(n) + ext;
        fs::copy_file(built / file, uses / file);
      }
    WriteAll(uses / "__Lib_Math.qcl", "a system library, never read");
    // Delta gets an entry in the description below although its content is no compiled library;
    // Unlisted gets none.
    WriteAll(uses / "__Lib_Delta.qcl", "damaged");
    WriteAll(uses / "__Lib_Unlisted.qcl", "not a library of the device");
    fs::path pkgUses = Ide / "Packages" / "MyPkg" / "Uses";
    fs::create_directories(pkgUses);
    fs::copy_file(built / "__Lib_PkgOne.qcl", pkgUses / "__Lib_PkgOne.qcl");
    WriteAll(Ide / "Packages" / "packages.ini",
             "[PackageCount]\r\nvalue=2\r\n[Packages]\r\nPackage1=MyPkg.qpkg\r\nPackage2=../../x\r\n");
    // Alpha and Beta need each other, a cycle that a dependency walk has to survive. Gamma leads
    // on to PkgOne, so starting from Alpha all four libraries are reached, one of them in a
    // package.
    WriteAll(Ide / "LibDependency.ini",
             "[Alpha]\r\nCount=2\r\nLib0=Beta\r\nLib1=Gamma\r\n[Beta]\r\nCount=1\r\nLib0=Alpha\r\n"
             "[Gamma]\r\nCount=1\r\nLib0=PkgOne\r\n[PkgOne]\r\nCount=0\r\n");
    // The device description with the fixture's libraries.
    std::string qlk = ReadAll(fs::path(Compiler()) / "Defs" / "ATmega328P.qlk");
    const std::string extra =
        "    <LIBRARY><TYPE>LIBRARY</TYPE><FILE>__Lib_Alpha</FILE><ALIAS>Alpha</ALIAS></LIBRARY>\n"
        "    <LIBRARY><TYPE>LIBRARY</TYPE><FILE>__Lib_Beta</FILE><ALIAS>Beta</ALIAS></LIBRARY>\n"
        "    <LIBRARY><TYPE>LIBRARY</TYPE><FILE>__Lib_Gamma</FILE><ALIAS>Gamma</ALIAS></LIBRARY>\n"
        "    <LIBRARY><TYPE>LIBRARY</TYPE><FILE>__Lib_Delta</FILE><ALIAS>Delta</ALIAS></LIBRARY>\n"
        "    <LIBRARY><TYPE>LIBRARY</TYPE><FILE>__Lib_PkgOne</FILE><ALIAS>PkgOne</ALIAS>"
        "<PACKAGE_NAME>MyPkg.qpkg</PACKAGE_NAME></LIBRARY>\n";
    // The entries go in just before the closing tag. The assert matters because inserting at npos
    // would throw.
    size_t end = qlk.find("  </LIBRARIES>");
    ASSERT_NE(end, std::string::npos);
    qlk.insert(end, extra);
    fs::create_directories(Ide / "Defs");
    WriteAll(Ide / "Defs" / "ATmega328P.qlk", qlk);
    WriteAll(Ide / "Defs" / "Broken.qlk", "<MCU><LIBRARIES>");
    ASSERT_TRUE(Device.LoadFromFile((Ide / "Defs" / "ATmega328P.qlk").string()));
    Catalog = std::make_unique<TLibraryCatalog>(Ide.string());
    Catalog->SetDevice(&Device);
    Catalog->Fill();
    Project.SetFileName((Base / "p" / "p.qbpav").string());
    Catalog->SetProject(&Project);
  }

  // A ticked library gets a "+" after its alias, as in "Alpha+", so one comparison covers order
  // and tick state. An unknown root gives an empty list, just like a root without libraries.
  std::vector<std::string> Names(const std::string& root) {
    std::vector<std::string> out;
    for (const TLibraryRoot& r : Catalog->Roots())
      if (r.Name == root)
        for (const TLibraryEntry& l : r.Libraries) out.push_back(l.Alias + (l.Checked ? "+" : ""));
    return out;
  }
  std::vector<std::string> Modules() const {
    std::vector<std::string> out;
    for (const auto& m : Project.LibraryModules) out.push_back(m.first);
    return out;
  }
  // An unknown root or alias changes nothing and reports nothing, so a misspelt name shows only in
  // the checks that follow.
  void Tick(const std::string& root, const std::string& alias, bool on) {
    for (TLibraryRoot& r : Catalog->Roots())
      if (r.Name == root)
        for (TLibraryEntry& l : r.Libraries)
          if (l.Alias == alias) Catalog->SetLibraryChecked(r, l, on, true, false);
  }

  fs::path Base, Ide;
  TMcuInfoAvr Device;
  TIdeProject Project;
  // Declared last, so it is destroyed first, while Device and Project, whose addresses it was
  // given, still exist.
  std::unique_ptr<TLibraryCatalog> Catalog;
};

}  // namespace qb::ide
