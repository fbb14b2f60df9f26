// The project group and its file ".qbavgroup": order and active project
// survive a save and a load, the index written, a smaller group over a
// larger one, missing and damaged input; the external-change test of the
// project file; the ".cfg" a project save must leave alone.
#include <unistd.h>

#include <functional>
#include <thread>

#include "ide/projects/config_bits.h"
#include "ide/projects/project_group.h"
#include "platform/ini.h"
#include "projects_fixture.h"

namespace qb::test {
namespace test_project_group {
namespace {

using ide::TIdeProject;
using ide::TProjectGroup;

// Three small projects in folders of their own below one scratch folder.
struct TGroupFolder {
  fs::path Root = ScratchFolder("group");
  std::string Project(const std::string& name) {
    WriteAll(Root / name / "main.qbas", "program main\r\nend.\r\n");
    WriteAll(Root / name / (name + ".qbpav"),
             "[DEVICE]\r\nName=ATmega328P\r\nClock=8000000\r\n[FILES]\r\nCount=1\r\nFile0=main.qbas\r\n");
    return (Root / name / (name + ".qbpav")).string();
  }
  std::string Group() const { return (Root / "g.qbavgroup").string(); }
};

std::vector<std::string> FilesOf(const TProjectGroup& g) {
  std::vector<std::string> files;
  for (int32_t i = 0; i < g.Count(); ++i) files.push_back(g.At(i)->FileName);
  return files;
}

TEST(ProjectGroup, SaveAndLoadKeepOrderAndActiveProject) {
  TGroupFolder f;
  std::vector<std::string> names = {f.Project("a"), f.Project("b"), f.Project("c")};
  for (int active : {0, 1, 2}) {
    TProjectGroup g;
    g.CompilerFolder = CompilerFolder();
    for (const auto& n : names) ASSERT_NE(g.OpenProject(n, false), nullptr) << g.LastError();
    g.SetActiveProject(g.At(active));
    ASSERT_TRUE(g.SaveProjectGroup(f.Group()));
    platform::TIniFile ini(f.Group());
    EXPECT_EQ(ini.ReadInteger("ActiveProject", "Index", -1), active);
    EXPECT_EQ(ini.ReadString("PROJECTS", "Project1", ""), "b/b.qbpav");

    TProjectGroup loaded;
    loaded.CompilerFolder = CompilerFolder();
    std::vector<std::string> missing;
    std::string error;
    ASSERT_TRUE(loaded.LoadProjectGroup(f.Group(), missing, error)) << error;
    EXPECT_TRUE(missing.empty());
    EXPECT_EQ(FilesOf(loaded), names);
    EXPECT_EQ(loaded.IndexOf(loaded.Active()), active);
  }
  // None active: Index=0.
  TProjectGroup g;
  g.CompilerFolder = CompilerFolder();
  g.OpenProject(names[0], false);
  ASSERT_TRUE(g.SaveProjectGroup(f.Group()));
  EXPECT_EQ(platform::TIniFile(f.Group()).ReadInteger("ActiveProject", "Index", -1), 0);
}

TEST(ProjectGroup, CountLimitsWhatIsReadAndMissingProjectsAreReported) {
  TGroupFolder f;
  std::vector<std::string> names = {f.Project("a"), f.Project("b"), f.Project("c")};
  TProjectGroup big;
  big.CompilerFolder = CompilerFolder();
  for (const auto& n : names) big.OpenProject(n, false);
  ASSERT_TRUE(big.SaveProjectGroup(f.Group()));
  // A smaller group over it is written whole: no key of the larger one
  // stays; a section of the file that is not the group's does.
  WriteAll(f.Group(), ReadAll(f.Group()) + "[Other]\r\nKey=kept\r\n");
  big.CloseProject(big.At(2), false);
  big.CloseProject(big.At(0), false);
  ASSERT_TRUE(big.SaveProjectGroup(f.Group()));
  platform::TIniFile ini(f.Group());
  EXPECT_EQ(ini.ReadInteger("PROJECTS", "Count", -1), 1);
  EXPECT_EQ(ini.ReadSectionValues("PROJECTS"), (std::vector<std::string>{"Count=1", "Project0=b/b.qbpav"}));
  EXPECT_EQ(ini.ReadString("Other", "Key", ""), "kept");
  // A file written elsewhere with keys beyond Count: Count tells where the
  // group ends.
  WriteAll(f.Group(), "[PROJECTS]\r\nCount=1\r\nProject0=b/b.qbpav\r\nProject1=c/c.qbpav\r\n");
  TProjectGroup g;
  g.CompilerFolder = CompilerFolder();
  std::vector<std::string> missing;
  std::string error;
  ASSERT_TRUE(g.LoadProjectGroup(f.Group(), missing, error));
  EXPECT_EQ(FilesOf(g), std::vector<std::string>{names[1]});

  // Count 0 loads nothing; a missing project is named and the others open.
  WriteAll(f.Group(), "[PROJECTS]\r\nCount=0\r\nProject0=a/a.qbpav\r\n");
  ASSERT_TRUE(g.LoadProjectGroup(f.Group(), missing, error));
  EXPECT_EQ(g.Count(), 0);
  WriteAll(f.Group(), "[PROJECTS]\r\nCount=3\r\nProject0=a/a.qbpav\r\nProject1=gone/gone.qbpav\r\n"
                      "Project2=c/c.qbpav\r\n[ActiveProject]\r\nIndex=1\r\n");
  ASSERT_TRUE(g.LoadProjectGroup(f.Group(), missing, error));
  EXPECT_EQ(FilesOf(g), (std::vector<std::string>{names[0], names[2]}));
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_NE(missing[0].find("gone.qbpav"), std::string::npos);
  // The active project is missing: the first that exists is active.
  EXPECT_EQ(g.Active(), g.At(0));
  // The active project named after a missing one is the one active.
  WriteAll(f.Group(), "[PROJECTS]\r\nCount=3\r\nProject0=gone/gone.qbpav\r\nProject1=a/a.qbpav\r\n"
                      "Project2=c/c.qbpav\r\n[ActiveProject]\r\nIndex=2\r\n");
  ASSERT_TRUE(g.LoadProjectGroup(f.Group(), missing, error));
  ASSERT_EQ(g.Count(), 2);
  EXPECT_EQ(g.Active(), g.At(1));
  EXPECT_EQ(g.Active()->FileName, names[2]);

  // A damaged group file: an error, the open group stays and the file is
  // not touched.
  std::string damaged = std::string("[PROJECTS]\r\nCount=1") + std::string("\0\1\2", 3);
  WriteAll(f.Group(), damaged);
  EXPECT_FALSE(g.LoadProjectGroup(f.Group(), missing, error));
  EXPECT_NE(error.find("damaged"), std::string::npos);
  EXPECT_EQ(g.Count(), 2);
  EXPECT_EQ(ReadAll(f.Group()), damaged);

  // A Count far beyond the keys present: only those are visited.
  WriteAll(f.Group(), "[PROJECTS]\r\nCount=1000000000\r\nProject999999999=c/c.qbpav\r\n");
  const uint64_t lookups = platform::TIniFile::KeyLookups();
  ASSERT_TRUE(g.LoadProjectGroup(f.Group(), missing, error));
  EXPECT_LT(platform::TIniFile::KeyLookups() - lookups, 100u);
  EXPECT_EQ(FilesOf(g), std::vector<std::string>{names[2]});
}

TEST(ProjectGroup, OpeningAnOpenProjectOnlyActivatesItAndJoiningKeepsModifiedMark) {
  TGroupFolder f;
  std::string a = f.Project("a"), b = f.Project("b");
  TProjectGroup g;
  g.CompilerFolder = CompilerFolder();
  std::vector<TIdeProject*> seen;
  g.OnAfterChange = [&](TIdeProject* p) { seen.push_back(p); };
  TIdeProject* pa = g.OpenProject(a, true);
  pa->SetClock(4000000);
  ASSERT_TRUE(pa->Modified);
  TIdeProject* pb = g.OpenProject(b, false);
  EXPECT_TRUE(pa->Modified);  // the joining project leaves the active one's mark
  EXPECT_FALSE(pb->Modified);
  EXPECT_EQ(g.OpenProject(b, true), pb);
  EXPECT_EQ(g.Count(), 2);
  EXPECT_EQ(g.Active(), pb);
  EXPECT_EQ(seen, (std::vector<TIdeProject*>{pa, pb}));
  // Closing the active one with activate-first makes the remaining one active.
  g.CloseProject(pb, true);
  EXPECT_EQ(g.Active(), pa);
  EXPECT_FALSE(g.OpenProject((f.Root / "none.qbpav").string(), true));
  // A damaged project file: reported, nothing opened, the file untouched.
  std::string damaged = std::string("[DEVICE]\r\nName=ATmega16") + std::string("\0\xff", 2);
  WriteAll(f.Root / "bad.qbpav", damaged);
  EXPECT_FALSE(g.OpenProject((f.Root / "bad.qbpav").string(), true));
  EXPECT_NE(g.LastError().find("damaged"), std::string::npos);
  EXPECT_EQ(ReadAll(f.Root / "bad.qbpav"), damaged);
  EXPECT_EQ(g.Count(), 1);
  EXPECT_EQ(g.Active(), pa);
}

// A project of a kind of its own (a designer's) for the files its maker
// picks; every way the group loads a file goes through the maker.
struct TOwnKindProject : TIdeProject {
  TOwnKindProject() { NewProject = true; }
};

TEST(ProjectGroup, EveryLoadMakesItsProjectThroughTheMaker) {
  TGroupFolder f;
  const std::string a = f.Project("a"), b = f.Project("b");
  auto ownKind = [](const TIdeProject* p) { return dynamic_cast<const TOwnKindProject*>(p) != nullptr; };
  auto setUp = [&b](TProjectGroup& g) {
    g.CompilerFolder = CompilerFolder();
    g.MakeProject = [b](const std::string& file) -> std::unique_ptr<TIdeProject> {
      if (file != b) return nullptr;
      return std::make_unique<TOwnKindProject>();
    };
  };
  TProjectGroup g;
  setUp(g);
  ASSERT_NE(g.OpenProject(a, false), nullptr);
  TIdeProject* opened = g.OpenProject(b, true);
  ASSERT_NE(opened, nullptr);
  EXPECT_FALSE(ownKind(g.At(0)));
  EXPECT_TRUE(ownKind(opened));
  // Read from its file, it is not a new project, whatever its kind sets.
  EXPECT_FALSE(opened->NewProject);
  ASSERT_TRUE(g.SaveProjectGroup(f.Group()));

  TProjectGroup loaded;
  setUp(loaded);
  std::vector<std::string> missing;
  std::string error;
  ASSERT_TRUE(loaded.LoadProjectGroup(f.Group(), missing, error)) << error;
  ASSERT_EQ(loaded.Count(), 2);
  EXPECT_FALSE(ownKind(loaded.At(0)));
  EXPECT_TRUE(ownKind(loaded.At(1)));
  EXPECT_FALSE(loaded.At(1)->NewProject);
  // Read again after an outside change: still its own kind.
  TIdeProject* fresh = loaded.ReloadProject(loaded.Active());
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(ownKind(fresh));
  EXPECT_FALSE(fresh->NewProject);
}

TEST(ProjectGroup, ExternalChangeSeenByTimeOrSizeAndAccepted) {
  TGroupFolder f;
  std::string a = f.Project("a");
  TProjectGroup g;
  g.CompilerFolder = CompilerFolder();
  TIdeProject* p = g.OpenProject(a, true);
  EXPECT_FALSE(g.ProjectFileChanged());
  // Same second, same size: only the full-resolution time tells.
  std::string text = ReadAll(a);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  WriteAll(a, text);
  EXPECT_TRUE(g.ProjectFileChanged());
  g.AcceptProjectFileChange(*p);
  EXPECT_FALSE(g.ProjectFileChanged());
  // The same time stamp, another size.
  auto time = fs::last_write_time(a);
  WriteAll(a, text + "[X]\r\n");
  fs::last_write_time(a, time);
  EXPECT_TRUE(g.ProjectFileChanged());
  p->ExternalChangeMode = 1;  // "Ignore"
  EXPECT_FALSE(g.ProjectFileChanged());
  p->ExternalChangeMode = 0;
  TIdeProject* fresh = g.ReloadProject(p);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(g.Active(), fresh);
  EXPECT_FALSE(g.ProjectFileChanged());
}

TEST(ProjectGroup, SaveWritesProjectAndReportsMissingFolder) {
  TGroupFolder f;
  TProjectGroup g;
  g.CompilerFolder = CompilerFolder();
  TIdeProject* p = g.OpenProject(f.Project("a"), true);
  std::vector<std::string> steps;
  g.OnSaveConfig = [&](TIdeProject*) { steps.push_back("cfg"); };
  g.OnBeforeSave = [&](TIdeProject*) { steps.push_back("before"); };
  g.OnAfterSave = [&](TIdeProject*) { steps.push_back("after"); };
  std::string error;
  p->SetClock(16000000);
  ASSERT_TRUE(g.SaveProject(*p, error)) << error;
  EXPECT_EQ(steps, (std::vector<std::string>{"cfg", "before", "after"}));
  EXPECT_EQ(platform::TIniFile(p->FileName).ReadInteger("DEVICE", "Clock", 0), 16000000);
  EXPECT_TRUE(g.ProjectSaved);
  fs::remove_all(f.Root / "a");
  EXPECT_FALSE(g.SaveProject(*p, error));
  EXPECT_EQ(error, "Can not save project file. Specified path does not exists.");
  EXPECT_FALSE(fs::exists(f.Root / "a"));
}

// A file renamed on disk (Rename File) is renamed in the project file on
// disk at once, in every place that names it, whatever else of the project
// is left unsaved: not saving the project cannot leave it naming a file
// that is gone. Nothing else of the file changes.
TEST(ProjectGroup, ARenameOnDiskIsWrittenToTheProjectFileAtOnce) {
  struct TCase {
    const char* Old;
    const char* New;
    TquorFileList TProject::*List;
    const char* Before;  // the project file's lines naming the file
    const char* After;
  };
  const TCase cases[] = {
      {"main.qbas", "start.qbas", &TProject::Files,
       "[FILES]\r\nCount=2\r\nFile0=main.qbas\r\nFile1=./sub/util.qbas\r\n[OPENED_FILES]\r\nCount=1\r\n"
       "File0=main.qbas\r\n[ACTIVE_TAB]\r\nValue=main.qbas\r\n",
       "[FILES]\r\nCount=2\r\nFile0=start.qbas\r\nFile1=./sub/util.qbas\r\n[OPENED_FILES]\r\nCount=1\r\n"
       "File0=start.qbas\r\n[ACTIVE_TAB]\r\nValue=start.qbas\r\n"},
      {"sub/util.qbas", "sub/tools.qbas", &TProject::Files,
       "[FILES]\r\nCount=2\r\nFile0=main.qbas\r\nFile1=./sub/util.qbas\r\n",
       "[FILES]\r\nCount=2\r\nFile0=main.qbas\r\nFile1=./sub/tools.qbas\r\n"},
      {"defs.h", "consts.h", &TProject::Headers, "[FILES]\r\nCount=1\r\nFile0=main.qbas\r\n[HEADERS]\r\nCount=1\r\nFile0=defs.h\r\n",
       "[FILES]\r\nCount=1\r\nFile0=main.qbas\r\n[HEADERS]\r\nCount=1\r\nFile0=consts.h\r\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Old);
    const fs::path root = ScratchFolder("rename");
    for (const char* file : {"main.qbas", "sub/util.qbas", "defs.h"}) WriteAll(root / file, "x\r\n");
    const std::string head = "[DEVICE]\r\nName=ATMEGA328P\r\nClock=8000000\r\n";
    const std::string tail = "[MINE]\r\nKey=kept\r\n";
    WriteAll(root / "p.qbpav", head + c.Before + tail);
    TProjectGroup g;
    g.CompilerFolder = CompilerFolder();
    TIdeProject* p = g.OpenProject((root / "p.qbpav").string(), true);
    ASSERT_NE(p, nullptr);
    // A change left unsaved stays out of the file.
    p->SetClock(16000000);
    ASSERT_TRUE(ide::RenameProjectFile(*p, p->*c.List, (root / c.Old).string(), (root / c.New).string()));
    EXPECT_TRUE(fs::exists(root / c.New));
    EXPECT_FALSE(fs::exists(root / c.Old));
    EXPECT_EQ(ReadAll(root / "p.qbpav"), head + c.After + tail);
    EXPECT_TRUE(p->Modified);
    EXPECT_FALSE(g.ProjectFileChanged()) << "the project's own write is no change from outside";
  }
}

// A project file that cannot follow (here: damaged, with a zero byte) is
// not written, and the file gets its old name back; the reason is given.
TEST(ProjectGroup, ARenameTheProjectFileCannotFollowIsTakenBack) {
  const fs::path root = ScratchFolder("rename");
  WriteAll(root / "main.qbas", "x\r\n");
  WriteAll(root / "p.qbpav", "[DEVICE]\r\nName=ATmega328P\r\nClock=8000000\r\n[FILES]\r\nCount=1\r\nFile0=main.qbas\r\n");
  TProjectGroup g;
  g.CompilerFolder = CompilerFolder();
  TIdeProject* p = g.OpenProject((root / "p.qbpav").string(), true);
  ASSERT_NE(p, nullptr);
  const std::string damaged = std::string("[FILES]\r\nFile0=main.qbas\r\n\0junk", 30);
  WriteAll(root / "p.qbpav", damaged);
  std::string error;
  EXPECT_FALSE(ide::RenameProjectFile(*p, p->Files, (root / "main.qbas").string(), (root / "start.qbas").string(),
                                      &error));
  EXPECT_TRUE(fs::exists(root / "main.qbas"));
  EXPECT_FALSE(fs::exists(root / "start.qbas"));
  EXPECT_EQ(ReadAll(root / "p.qbpav"), damaged);
  EXPECT_EQ(p->Files[0].Name, "main.qbas");
  EXPECT_NE(error.find("is damaged"), std::string::npos) << error;
}

// A group file that cannot be written says why.
TEST(ProjectGroup, AGroupFileThatCannotBeWrittenGivesTheReason) {
  TGroupFolder f;
  TProjectGroup g;
  g.CompilerFolder = CompilerFolder();
  g.OpenProject(f.Project("a"), true);
  struct TCase {
    const char* Name;
    std::function<std::string()> Make;  // the group file's name
    const char* Reason;
  };
  const TCase cases[] = {
      {"a folder in the way",
       [&] {
         fs::create_directories(f.Root / "dir.qbavgroup");
         return (f.Root / "dir.qbavgroup").string();
       },
       "is not a regular file"},
      {"no such folder", [&] { return (f.Root / "gone" / "g.qbavgroup").string(); }, "No such file or directory."},
      {"a file that cannot be read",
       [&] {
         WriteAll(f.Root / "big.qbavgroup", std::string(size_t(17) << 20, 'x'));
         return (f.Root / "big.qbavgroup").string();
       },
       "it is not written over."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string reason;
    EXPECT_FALSE(g.SaveProjectGroup(c.Make(), &reason));
    EXPECT_NE(reason.find(c.Reason), std::string::npos) << reason;
  }
}

// A project save asks to keep a ".cfg" of another device as it is; the
// dialog's OK (ask clear) writes the settings shown.
TEST(ProjectGroup, ProjectSaveLeavesCfgOfAnotherDeviceByteForByte) {
  fs::path root = ScratchFolder("cfgkeep");
  ide::TConfigBits bits;
  ASSERT_TRUE(bits.LoadDeviceDefinition(CompilerFolder() + "Defs/ATmega328P.qlk"));
  bits.ApplyDefaults();
  std::string cfg = (root / "p.cfg").string();
  std::string other =
      "<?xml version=\"1.0\"?>\n<MCU_DEVICE_FLAGS><DEVICE><DEVICE_NAME>ATmega16</DEVICE_NAME><VALUE><COUNT>2"
      "</COUNT><VALUE0><VAL>LOW:$3F</VAL></VALUE0><VALUE1><VAL>HIGH:$C9</VAL></VALUE1></VALUE></DEVICE>"
      "</MCU_DEVICE_FLAGS>\n";
  WriteAll(cfg, other);
  EXPECT_TRUE(bits.SaveConfigFile(cfg, true));
  EXPECT_EQ(ReadAll(cfg), other);
  EXPECT_TRUE(bits.SaveConfigFile(cfg, false));
  EXPECT_EQ(ide::TConfigBits::ReadConfigDeviceName(cfg), "ATMEGA328P");
}

TEST(ProjectGroup, FileKindsAndFolderNodes) {
  struct TCase {
    const char* Ext;
    int32_t Kind;
    int32_t Image;
    ide::TFolderKind Folder;
  };
  for (const TCase& c : std::vector<TCase>{{".QBAS", 1, 180, ide::fkSources},
                                           {".h", 4, 96, ide::fkHeaders},
                                           {".qcl", 2, 96, ide::fkBinaries},
                                           {".lst", 3, 96, ide::fkOutputs},
                                           {".Png", 5, 96, ide::fkImages},
                                           {".pld", 6, 96, ide::fkDefines},
                                           {".ihex", 7, 96, ide::fkEeprom},
                                           {".xml", 8, 154, ide::fkActiveComments},
                                           {".txt", 4, 96, ide::fkOthers},
                                           {"", 255, 96, ide::fkOthers}}) {
    EXPECT_EQ(ide::FileKindOfExt(c.Ext), c.Kind) << c.Ext;
    EXPECT_EQ(ide::FileImageIndex(c.Ext), c.Image) << c.Ext;
    EXPECT_EQ(ide::FolderKindOfExt(c.Ext), c.Folder) << c.Ext;
  }
}

}  // namespace
}  // namespace test_project_group
}  // namespace qb::test
