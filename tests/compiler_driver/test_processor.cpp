// The build context: which library files it recompiles, which it loads and
// what it reports, against hand-made library files and a compile double.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "compiler/driver/processor.h"
#include "compiler/model/mcu_info.h"
#include "compiler/model/project_info.h"
#include "compiler/model/qcl_writer.h"
#include "driver_fixture.h"

namespace qb::test {
namespace test_processor {
namespace {

struct TCompiled {
  std::string File;
  bool ClearProgress;
};

// Sets a file's modification time to seconds + nanoseconds since the epoch.
void SetTime(const std::filesystem::path& p, int64_t seconds, long nanoseconds) {
  timespec times[2] = {{static_cast<time_t>(seconds), nanoseconds},
                       {static_cast<time_t>(seconds), nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

class ProcessorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings.DeviceName = "ATmega16";
    Settings.Clock = 8;
    Settings.SearchPaths = {S.CompilerFolder() + "Defs/", S.CompilerFolder() + "Uses/LTE64KW/",
                            S.ProjectFolder()};
    S.AddDevice("ATmega16", {}, false);
    WriteLibraryFile(S.Compiler / "Defs" / "ATmega16.qcl");
    P.SetProjectInfo(&Settings);
    P.SetMcuInfo(&Mcu);
    P.SetCompilerFolder(S.CompilerFolder());
    P.SetDevice("ATmega16");
    P.SetErrorPoster([this](int32_t n, const std::string& t) {
      Errors.push_back(std::to_string(n) + " " + t);
    });
    P.SetMessageCallback([this](PErrorStructure e) { Errors.push_back(e->Text); });
    P.SetCompileUnitCallback([this](const std::string& file, bool clearProgress, bool asLibrary) {
      EXPECT_TRUE(asLibrary);
      Compiled.push_back({file, clearProgress});
      if (!std::filesystem::exists(file)) return 1;
      std::filesystem::path qcl = file;
      WriteLibraryFile(qcl.replace_extension(".qcl"), Record);
      return 0;
    });
  }
  // A library source and its library file in the project folder; the file
  // is written after the source, so it is current.
  void AddLibrary(const std::string& name, const TUnitRecord& r = {}, bool source = true) {
    if (source) WriteFile(S.Project / (name + ".qbas"), "module " + name + "\r\nend.\r\n");
    WriteLibraryFile(S.Project / (name + ".qcl"), r);
  }
  int32_t Build(const std::vector<std::string>& libraries) {
    P.SetLibraryFiles({}, libraries);
    Compiled.clear();
    return P.BuildLibraries();
  }
  std::string ProjectFile(const std::string& name) { return S.ProjectFolder() + name; }

  TScratch S;
  TProjectInfo Settings;
  TMcuInfoAvr Mcu;
  TProcessor P;
  TUnitRecord Record;  // what the compile double writes
  std::vector<TCompiled> Compiled;
  std::vector<std::string> Errors;
};

// With the settings the build's units must carry: a library recorded under
// them is current, one recorded under others (another device, level ...)
// or an older one that records none is compiled again; one without a source
// is taken as it is.
TEST_F(ProcessorTest, SettingsRecordDecidesRebuild) {
  Settings.UnitCodeSettings = "DEVICE=ATMEGA16;LEVEL=3;SSA=0;MEMORY=0;STRINGS=1;DEFINES=AVR";
  TUnitRecord same, other, binary;
  same.CodeSettings = binary.CodeSettings = Settings.UnitCodeSettings;
  other.CodeSettings = "DEVICE=ATMEGA16;LEVEL=0;SSA=0;MEMORY=0;STRINGS=1;DEFINES=AVR";
  WriteLibraryFile(S.Compiler / "Defs" / "ATmega16.qcl", same);
  AddLibrary("same", same);
  AddLibrary("other", other);
  AddLibrary("older");  // records no settings
  AddLibrary("binary", other, /*source=*/false);
  Record = same;
  EXPECT_EQ(Build({"same", "other", "older", "binary"}), 0);
  std::vector<std::string> files;
  for (const TCompiled& c : Compiled) files.push_back(c.File);
  EXPECT_EQ(files, (std::vector<std::string>{ProjectFile("other.qbas"), ProjectFile("older.qbas")}));
  EXPECT_EQ(P.LibraryModules()->Count(), 4);
  // Compiled again, they are current.
  EXPECT_EQ(Build({"same", "other", "older", "binary"}), 0);
  EXPECT_TRUE(Compiled.empty());
}

TEST_F(ProcessorTest, RebuildRules) {
  TUnitRecord clock8;
  clock8.ClockDependent = true;
  TUnitRecord otherDevice;
  otherDevice.BuiltAsLibrary = false;
  otherDevice.Device = "ATmega32";
  AddLibrary("current");
  AddLibrary("clocked", clock8);
  AddLibrary("device", otherDevice);
  AddLibrary("binary", {}, /*source=*/false);

  EXPECT_EQ(Build({"current", "clocked", "device", "binary"}), 0);
  ASSERT_EQ(Compiled.size(), 1u);  // only the unit built for another device
  EXPECT_EQ(Compiled[0].File, ProjectFile("device.qbas"));
  EXPECT_FALSE(Compiled[0].ClearProgress);
  EXPECT_EQ(P.LibraryModules()->Count(), 4);

  // At 16 MHz the clock-dependent unit is rebuilt, the others are not.
  Settings.Clock = 16;
  Record = clock8;
  Record.Clock = "16";
  EXPECT_EQ(Build({"current", "clocked"}), 0);
  ASSERT_EQ(Compiled.size(), 1u);
  EXPECT_EQ(Compiled[0].File, ProjectFile("clocked.qbas"));

  // -RA: every library with a source; one without is loaded as it is.
  Mcu.RebuildAll = true;
  EXPECT_EQ(Build({"current", "binary"}), 0);
  ASSERT_EQ(Compiled.size(), 2u);
  EXPECT_EQ(Compiled[0].File, S.CompilerFolder() + "Defs/ATmega16.qbas");
  EXPECT_EQ(Compiled[1].File, ProjectFile("current.qbas"));
  EXPECT_EQ(P.LibraryModules()->Count(), 2);
  Mcu.RebuildAll = false;

  // -R: every library and the definition unit, once each, even when listed
  // twice; a library without source fails (its compile reports it).
  P.SetForceRebuild(true);
  EXPECT_EQ(Build({"current", "current", "binary"}), 1);
  std::vector<std::string> files;
  for (const auto& c : Compiled) files.push_back(c.File);
  EXPECT_EQ(files, (std::vector<std::string>{S.CompilerFolder() + "Defs/ATmega16.qbas",
                                             ProjectFile("current.qbas"),
                                             ProjectFile("binary.qbas")}));
}

TEST_F(ProcessorTest, SourceSavedWithinTheSameTwoSecondsIsRecompiled) {
  AddLibrary("lib");
  // 2026-01-01 00:00:00 UTC is an even second: both times fall into one
  // DOS date-time step, the source half a second after its library file.
  const int64_t t = 1767225600;
  SetTime(S.Project / "lib.qcl", t, 100000000);
  SetTime(S.Project / "lib.qbas", t, 600000000);
  ASSERT_EQ(platform::FileAge(ProjectFile("lib.qcl")), platform::FileAge(ProjectFile("lib.qbas")));
  EXPECT_EQ(Build({"lib"}), 0);
  ASSERT_EQ(Compiled.size(), 1u);
  EXPECT_EQ(Compiled[0].File, ProjectFile("lib.qbas"));

  // The library file written before the source change: current.
  SetTime(S.Project / "lib.qbas", t, 100000000);
  SetTime(S.Project / "lib.qcl", t, 600000000);
  EXPECT_EQ(Build({"lib"}), 0);
  EXPECT_TRUE(Compiled.empty());
}

TEST_F(ProcessorTest, MissingLibrariesAreCompiledOrReported) {
  // A source without its library file is compiled first.
  WriteFile(S.Project / "fresh.qbas", "module fresh\r\nend.\r\n");
  EXPECT_EQ(Build({"fresh"}), 0);
  ASSERT_EQ(Compiled.size(), 1u);
  EXPECT_EQ(Compiled[0].File, ProjectFile("fresh.qbas"));
  EXPECT_TRUE(Compiled[0].ClearProgress);
  EXPECT_EQ(P.LibraryModules()->Count(), 1);

  // Without a compile callback a missing library is an error, never current.
  P.SetCompileUnitCallback(nullptr);
  Errors.clear();
  EXPECT_EQ(Build({"absent"}), 1);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0], "40 absent.qcl");
  EXPECT_EQ(P.LibraryModules()->Count(), 0);
}

TEST_F(ProcessorTest, DamagedLibraryIsReportedAndCounted) {
  WriteFile(S.Project / "broken.qcl", std::string("QCL\x05\0\0\0", 7) + "garbage");
  P.SetCompileUnitCallback(nullptr);
  EXPECT_EQ(Build({"broken"}), 1);
  ASSERT_FALSE(Errors.empty());
  EXPECT_EQ(Errors.back(), "4 Error loading .qcl file: broken.qcl");
  EXPECT_EQ(P.LibraryModules()->Count(), 0);
}

TEST_F(ProcessorTest, LoadsTheDefinitionUnitsRegistersFirst) {
  // A definition unit whose library file holds one public register.
  TSymbolPool pool;
  TSymbol* portb = pool.NewSymbol();
  portb->Name = portb->AsmName = "PORTB";
  portb->SetKind(skVariable);
  portb->SetTypeCode(tcByte);
  portb->Size = 1;
  portb->Address = 0x38;
  portb->Space = spIo;
  portb->StorageClass = scGlobal;
  portb->Linkage = lkAbsolute;
  portb->Public = true;
  TQCLFile image;
  std::vector<std::string> sources, libraries;
  TQclWriter writer;
  writer.Image = &image;
  writer.SourceNames = &sources;
  writer.LibraryFiles = &libraries;
  image.FileName = "ATmega16.qcl";
  writer.WriteSymbols({}, {portb}, {});
  image.AddGeneralInfo(std::make_unique<TGeneralInfoQcl>(0, 0, "ATmega16"));
  image.AddGeneralInfo(std::make_unique<TGeneralInfoQcl>(3, 0, "zzz"));
  image.AddGeneralInfo(std::make_unique<TGeneralInfoQcl>(5, 1, ""));
  ASSERT_EQ(image.SaveToFile((S.Compiler / "Defs" / "ATmega16.qcl").string()), 0);

  AddLibrary("lib");
  EXPECT_EQ(Build({"lib"}), 0);
  ASSERT_EQ(P.DeviceRegisters()->Count(), 1);
  auto* reg = static_cast<TSymbol*>(P.DeviceRegisters()->Objects(0));
  EXPECT_EQ(reg->Name, "PORTB");
  EXPECT_EQ(reg->Address, 0x38);  // absolute addresses stay
  EXPECT_GE(P.DeviceSymbols()->IndexOf("portb"), 0);
  ASSERT_EQ(P.LibraryModules()->Count(), 1);
  EXPECT_EQ(P.LibraryModules()->Strings(0), ProjectFile("lib.qcl"));
}

}  // namespace
}  // namespace test_processor
}  // namespace qb::test
