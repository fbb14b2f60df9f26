// Build settings and the project file that option -PF reads.
#include <algorithm>
#include <gtest/gtest.h>

#include "compiler/driver/builder.h"
#include "compiler/driver/options.h"
#include "compiler/model/project_info.h"
#include "driver_fixture.h"

namespace qb::test {
namespace test_project_file {
namespace {

// Takes its argument by value, so the caller's path keeps its "/" separators. Passing the result
// to -PF shows that the option also accepts a path spelled with "\".
std::string WindowsPath(std::string p) {
  for (char& ch : p)
    if (ch == '/') ch = '\\';
  return p;
}

// Runs the real command line walk against a scratch compiler folder and project folder, with the
// services faked and the console output captured for Out.Has.
class ProjectFile : public ::testing::Test {
 protected:
  ProjectFile() : C(FakeFactory(Log)) {
    C.CompilerFolder = S.CompilerFolder();
    C.Builder = std::make_unique<Tbuilder>(C);
    C.CreateBuildObjects();
  }
  // Replaces the arguments but keeps everything else in C, so a second call in one test starts
  // with the settings and the error count of the first. Only EOptionFailure becomes false; any
  // other exception reaches the test framework and fails the test.
  bool Walk(std::vector<std::string> args) {
    C.Args = std::move(args);
    try {
      WalkCommandLine(C);
      return true;
    } catch (const EOptionFailure&) {
      return false;
    }
  }
  std::string ProjectPath() const { return S.ProjectFolder() + "demo.qbpav"; }

  // C comes after Log because its initializer passes Log to FakeFactory; members are constructed
  // in the order declared here.
  TScratch S;
  TServiceLog Log;
  TConsoleCapture Out;
  TConsoleCompiler C;
};

// A project as the IDE writes it: CR LF lines and "\" paths.
std::string IdeProject(const std::string& clockLine) {
  // clockLine lands inside [DEVICE], so it must end with its own CR LF, or be empty for a project
  // without a clock. The lists hold deliberate oddities: Path2 repeats Path0, Path1 starts with
  // "\" and does not exist, File1 lies in a subfolder, and NoSuchLib matches no device library.
  return "[DEVICE]\r\nName=atmega16\r\n" + clockLine +
         "[SEARCH_PATH]\r\nCount=3\r\nPath0=lib\\\r\nPath1=\\no\\such\\folder\\\r\nPath2=lib\\\r\n"
         "[HEADER_PATH]\r\nCount=1\r\nPath0=inc\\\r\n"
         "[FILES]\r\nCount=2\r\nFile0=main.qbas\r\nFile1=src\\util.qbas\r\n"
         "[BINARIES]\r\nCount=1\r\nFile0=lib\\extra.qcl\r\n"
         "[PLDS]\r\nCount=1\r\nFile0=demo.pld\r\n"
         "[Useses]\r\nCount=2\r\nFile0=UART\r\nFile1=NoSuchLib\r\n"
         "[USE_EEPROM]\r\nValue=1\r\n[EEPROM_DEFINITION]\r\nValue=demo.eed\r\n"
         "[EXPANDED_NODES]\r\nCount=0\r\n";
}

TEST_F(ProjectFile, TakesDeviceClockPathsFilesAndLibraries) {
  // The third part of each entry is the alias that [Useses] refers to. The project names UART but
  // not LCD, so __Lib_Lcd must stay out of the library list below.
  S.AddDevice("ATMEGA16", {"SYSTEM:__Lib_System:sys", "USER:__Lib_Uart:UART", "USER:__Lib_Lcd:LCD"});
  // Only lib and src are created. The inc folder stays missing on purpose, which causes the
  // include path warning checked below.
  std::filesystem::create_directories(S.Project / "lib");
  std::filesystem::create_directories(S.Project / "src");
  WriteFile(ProjectPath(), IdeProject("Clock=16000000\r\n"));
  ASSERT_TRUE(Walk({"-PF", ProjectPath()}));

  const TProjectInfo& p = *C.Settings;
  EXPECT_EQ(p.DeviceName, "ATMEGA16");  // the project's name, upper-cased
  // The file gives the clock in hertz and the settings hold megahertz: 16000000 becomes 16.0.
  EXPECT_EQ(p.Clock, 16.0);
  EXPECT_EQ(C.Clock, 16.0L);
  EXPECT_EQ(p.ProjectFile, ProjectPath());
  EXPECT_EQ(p.ProjectName, "demo.qbpav");
  EXPECT_EQ(p.EepromHexFile, S.ProjectFolder() + "demo.eed");
  // Project folder first, then the project's existing folders: Defs and the
  // library folder of the compiler, the "lib\" entry once, and the folder of
  // the source that no search path holds.
  std::vector<std::string> paths = {S.ProjectFolder(), S.CompilerFolder() + "Defs/",
                                    S.CompilerFolder() + "Uses/LTE64KW/",
                                    S.ProjectFolder() + "lib/", S.ProjectFolder() + "src/"};
  EXPECT_EQ(p.SearchPaths, paths);
  // Path1 starts with a separator, so it is taken as absolute and reported without the project
  // folder in front. The relative inc folder below is reported with it.
  EXPECT_TRUE(Out.Has("warning[1501]( , Line: 0, Column: 0): Specified search path does not "
                      "exist: '/no/such/folder/'\r\r\n"))
      << Out.Text;
  EXPECT_TRUE(p.IncludePaths.empty());
  EXPECT_TRUE(Out.Has("warning[1502]( , Line: 0, Column: 0): Specified include path does not "
                      "exist: '" + S.ProjectFolder() + "inc/'\r\r\n"));
  EXPECT_EQ(p.Sources, (std::vector<std::string>{"main.qbas", "util.qbas"}));
  EXPECT_EQ(p.DefineFiles, std::vector<std::string>{S.ProjectFolder() + "demo.pld"});
  // Binaries, the system library, and the library of the known alias.
  std::vector<std::string> libs = {S.ProjectFolder() + "lib/extra.qcl", "__Lib_System.qcl",
                                   "__Lib_Uart.qcl"};
  EXPECT_EQ(p.LibraryFiles, libs);
  // The two warnings and the unknown alias NoSuchLib do not count as errors.
  EXPECT_EQ(C.ErrorCount, 0);
}

// A counted list reads entries 0 to Count - 1 under their exact keys: the
// entry at index Count is ignored, and "Path01" is not "Path1".
TEST_F(ProjectFile, CountedListsReadExactlyCountEntries) {
  S.AddDevice("ATMEGA16");
  // All three folders exist, so a path missing from the result was left out because of its key,
  // not because its folder was not found.
  for (const char* folder : {"lib", "src", "other"}) std::filesystem::create_directories(S.Project / folder);
  WriteFile(ProjectPath(),
            "[DEVICE]\r\nName=atmega16\r\n"
            "[SEARCH_PATH]\r\nCount=2\r\nPath0=lib\\\r\nPath01=src\\\r\nPath1=lib\\\r\n"
            "Path2=other\\\r\n"
            "[FILES]\r\nCount=2\r\nFile0=main.qbas\r\nFile1=a.qbas\r\nFile2=b.qbas\r\n");
  ASSERT_TRUE(Walk({"-PF", ProjectPath()}));
  const TProjectInfo& p = *C.Settings;
  EXPECT_EQ(p.Sources, (std::vector<std::string>{"main.qbas", "a.qbas"}));
  // Compares whole strings, so the folder must be given with its trailing "/", as the search paths
  // store it.
  auto has = [&](const std::string& folder) {
    return std::find(p.SearchPaths.begin(), p.SearchPaths.end(), S.ProjectFolder() + folder) !=
           p.SearchPaths.end();
  };
  EXPECT_TRUE(has("lib/"));
  EXPECT_FALSE(has("src/"));    // under "Path01"
  EXPECT_FALSE(has("other/"));  // at index Count
}

TEST_F(ProjectFile, ClockDefaultsAndDeviceOrder) {
  S.AddDevice("ATMEGA16");
  S.AddDevice("ATmega32");
  WriteFile(ProjectPath(), IdeProject(""));
  ASSERT_TRUE(Walk({"-PATmega32", "-PF" + WindowsPath(ProjectPath())}));
  EXPECT_EQ(C.Settings->Clock, 10.0);          // missing clock: 10 MHz
  EXPECT_EQ(C.Settings->DeviceName, "ATmega32");  // -P before -PF wins

  // A fresh compiler is needed for the opposite order, because C already holds a device name from
  // the walk above.
  TConsoleCompiler c2(FakeFactory(Log));
  c2.CompilerFolder = S.CompilerFolder();
  c2.Builder = std::make_unique<Tbuilder>(c2);
  c2.CreateBuildObjects();
  c2.Args = {"-PF" + ProjectPath(), "-PATmega32"};
  WalkCommandLine(c2);
  EXPECT_EQ(c2.Settings->DeviceName, "ATmega32");  // -P after -PF replaces it
}

TEST_F(ProjectFile, BadProjectFiles) {
  // Each file is malformed in its own way, yet gives one error, about the device definition. The
  // garbage string needs its explicit length of 10, as its first byte is a NUL. In "counts", a
  // huge Count with no entries behind it must not add an error, and a negative or non-numeric
  // Count reads as an empty list even though File0 is present.
  struct Case {
    const char* Name;
    std::string Content;
    std::string Message;
  } cases[] = {
      {"garbage", std::string("\x00\xFF\x01[\r\n=\n\n\xFE", 10),
       "error[340]( , Line: 0, Column: 0): File 'UNKNOWN.qlk' not found\r\r\n"},
      {"empty", "", "error[340]( , Line: 0, Column: 0): File 'UNKNOWN.qlk' not found\r\r\n"},
      {"counts", "[DEVICE]\nName=nodevice\nClock=abc\n[SEARCH_PATH]\nCount=2147483647\n"
                 "[FILES]\nCount=-4\nFile0=a.qbas\n[BINARIES]\nCount=zz\nFile0=x.qcl\n",
       "error[340]( , Line: 0, Column: 0): File 'NODEVICE.qlk' not found\r\r\n"},
  };
  for (const auto& k : cases) {
    // All cases share one compiler, so what the previous case left is cleared. A device name still
    // set would take precedence over the one in the file, as -P before -PF does.
    Out.Text.clear();
    C.ErrorCount = 0;
    C.Settings->DeviceName.clear();
    C.Settings->Sources.clear();
    C.Settings->LibraryFiles.clear();
    WriteFile(S.Project / (std::string(k.Name) + ".qbpav"), k.Content);
    // The walk returns normally: a bad project file is reported and counted, not thrown as
    // EOptionFailure.
    ASSERT_TRUE(Walk({"-PF" + S.ProjectFolder() + k.Name + ".qbpav"})) << k.Name;
    EXPECT_TRUE(Out.Has(k.Message)) << k.Name << ": " << Out.Text;
    EXPECT_EQ(C.ErrorCount, 1) << k.Name;
    EXPECT_TRUE(C.Settings->Sources.empty()) << k.Name;
    EXPECT_TRUE(C.Settings->LibraryFiles.empty()) << k.Name;
  }
  EXPECT_EQ(C.Settings->Clock, 10.0);  // "Clock=abc" reads as the default

  Out.Text.clear();
  ASSERT_TRUE(Walk({"-PF", "missing.qbpav"}));
  EXPECT_TRUE(Out.Has("error[340]( , Line: 0, Column: 0): File 'missing.qbpav' not found\r\r\n"));
  // A folder with a project file's name exists but cannot be read as one, so it gets message 304
  // instead of the "not found" message 340.
  std::filesystem::create_directories(S.Project / "folder.qbpav");
  Out.Text.clear();
  ASSERT_TRUE(Walk({"-PF" + S.ProjectFolder() + "folder.qbpav"}));
  EXPECT_TRUE(Out.Has("error[304]( , Line: 0, Column: 0): File '" + S.ProjectFolder() +
                      "folder.qbpav' is not a regular file (folder)\r\r\n"))
      << Out.Text;
  EXPECT_TRUE(C.ProjectFileUnread);
}

TEST(ProjectInfo, LoadFromFileClockAndMainSource) {
  TScratch s;
  WriteFile(s.Project / "main.qbas", "");
  // Small values are taken as megahertz and large ones as hertz: 8 and 8000000 both give 8.0,
  // while 1000 stays 1000.0. A missing clock gives 8 here, unlike the 10 that -PF uses.
  struct Case {
    const char* Clock;
    double Mhz;
  } cases[] = {{"Clock=8\r\n", 8.0}, {"Clock=8000000\r\n", 8.0}, {"Clock=1000\r\n", 1000.0},
               {"", 8.0}};
  for (const auto& k : cases) {
    WriteFile(s.Project / "p.qbpav", std::string("[DEVICE]\r\nName=ATmega8\r\n") + k.Clock +
                                         "[FILES]\r\nCount=2\r\nFile0=main.qbas\r\nFile1=gone.qbas\r\n");
    // A new object for each case keeps one clock from carrying over to the next. SetProjectFile
    // comes first because LoadFromFile takes no path of its own.
    TProjectInfo info;
    info.SetProjectFile(s.ProjectFolder() + "p.qbpav");
    info.LoadFromFile();
    EXPECT_EQ(info.Clock, k.Mhz) << k.Clock;
    EXPECT_EQ(info.DeviceName, "ATmega8");
    EXPECT_EQ(info.SearchPaths, std::vector<std::string>{s.ProjectFolder()});
    EXPECT_EQ(info.MainSource, s.ProjectFolder() + "main.qbas");
    // Unlike the -PF reader, LoadFromFile stores full paths and drops gone.qbas, which is not on
    // disk.
    EXPECT_EQ(info.Sources, std::vector<std::string>{s.ProjectFolder() + "main.qbas"});
  }
}

TEST(ProjectInfo, FindFileUsesSearchPathsOnlyAndIgnoresCase) {
  TScratch s;
  WriteFile(s.Project / "Util.QBAS", "");
  TProjectInfo info;
  EXPECT_EQ(info.FindFile("Util.QBAS"), "");  // no search paths: nothing
  info.SearchPaths = {s.CompilerFolder(), s.ProjectFolder()};
  // The first search folder lacks the file, so the second one supplies it. The result carries the
  // spelling on disk, not the one asked for.
  EXPECT_EQ(info.FindFile("util.qbas"), s.ProjectFolder() + "Util.QBAS");
  EXPECT_EQ(info.FindFile((s.Project / "Util.QBAS").string()), "");  // never the name alone
  EXPECT_EQ(info.FindFile(""), "");
}

TEST(ProjectInfo, SettersTrackChanges) {
  TProjectInfo info;
  EXPECT_EQ(info.HexFile, ".hex");
  // On a fresh object, a zero clock and an empty device name are no change, so the flag stays
  // clear.
  info.SetClock(0);
  info.SetDevice("");
  EXPECT_FALSE(info.Changed);
  info.SetDevice("ATmega16");
  EXPECT_TRUE(info.Changed);
  info.Changed = false;
  info.SetDevice("atmega16");  // exact comparison
  EXPECT_TRUE(info.Changed);
  // The derived names need no file on disk: "\" becomes "/", the drive letter stays, and the
  // extension is replaced. With no project set, the same derivation leaves the bare ".hex" seen
  // above.
  info.SetProjectFile("C:\\work\\demo.qbpav");
  EXPECT_EQ(info.DebugFile, "C:/work/demo.dbg");
  EXPECT_EQ(info.ConfigFile, "C:/work/demo.cfg");
  EXPECT_EQ(info.ProjectFolder, "C:/work/");
}

}  // namespace
}  // namespace test_project_file
}  // namespace qb::test
