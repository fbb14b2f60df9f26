// Per-user folders, seeding from the IDE folder and the suite registry file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "platform/user_folders.h"
#include "devkit/files.h"
#include "devkit/scratch.h"

namespace qb::platform {
namespace test_user_folders {
namespace {

namespace fs = std::filesystem;

// Sets or unsets environment variables for one scope and puts the old
// values back afterwards.
class TEnvGuard {
 public:
  void Set(const char* name, std::optional<std::string> value) {
    if (!FOld.count(name)) {
      const char* old = std::getenv(name);
      FOld[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~TEnvGuard() {
    for (auto& [name, value] : FOld) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> FOld;
};

using qb::test::ReadAll;
using qb::test::WriteAll;

TEST(UserFolders, FoldersFollowTheEnvironment) {
  const std::string home = qb::test::ScratchFolder("home").string();
  const std::string xcfg = home + "/xcfg", xcache = home + "/xcache", xrun = home + "/xrun";
  const std::string over = home + "/override";
  using O = std::optional<std::string>;
  struct Case {
    O ConfigOverride, XdgConfig, XdgCache, XdgRuntime;
    std::string Config, Cache, Runtime, Registry;
  } cases[] = {
      // Nothing set: everything under HOME.
      {{}, {}, {}, {}, home + "/.config/quorIDE/", home + "/.cache/quorIDE/", home + "/.cache/quorIDE/",
       home + "/.config/quorBasic/registry.ini"},
      // The XDG folders set.
      {{}, xcfg, xcache, xrun, xcfg + "/quorIDE/", xcache + "/quorIDE/", xrun + "/",
       xcfg + "/quorBasic/registry.ini"},
      // The override names the IDE's folder only; the registry stays a suite file.
      {over, xcfg, {}, {}, over + "/", home + "/.cache/quorIDE/", home + "/.cache/quorIDE/",
       xcfg + "/quorBasic/registry.ini"},
      {over, {}, xcache, xrun, over + "/", xcache + "/quorIDE/", xrun + "/",
       home + "/.config/quorBasic/registry.ini"},
      // Empty and relative values count as unset.
      {std::string(), std::string(), std::string("rel/cache"), std::string(), home + "/.config/quorIDE/",
       home + "/.cache/quorIDE/", home + "/.cache/quorIDE/", home + "/.config/quorBasic/registry.ini"},
  };
  for (const Case& c : cases) {
    TEnvGuard env;
    env.Set("HOME", home);
    env.Set("QB_IDE_CONFIG_DIR", c.ConfigOverride);
    env.Set("XDG_CONFIG_HOME", c.XdgConfig);
    env.Set("XDG_CACHE_HOME", c.XdgCache);
    env.Set("XDG_RUNTIME_DIR", c.XdgRuntime);
    SCOPED_TRACE(c.Config);
    EXPECT_EQ(IdeConfigFolder(), c.Config);
    EXPECT_EQ(IdeCacheFolder(), c.Cache);
    EXPECT_EQ(IdeRuntimeFolder(), c.Runtime);
    EXPECT_EQ(SuiteRegistryFileName(), c.Registry);
  }
}

TEST(UserFolders, SeedingCopiesOnlyWhatIsMissing) {
  const fs::path root = qb::test::ScratchFolder("seed");
  const fs::path ide = root / "ide", cfg = root / "cfg";
  WriteAll(ide / "tools.ini", "[Tools]\r\nCount=0\r\n");
  WriteAll(ide / "Settings.ini", "default settings");
  WriteAll(ide / "Layouts" / "Default.dat", "layout default");
  WriteAll(ide / "Layouts" / "Debug.dat", "layout debug");
  // The user already has his own settings and one layout.
  const std::string own = "[frmMain]\r\nLeft=12\r\n\xE9\r\n";
  WriteAll(cfg / "Settings.ini", own);
  WriteAll(cfg / "Layouts" / "Debug.dat", "mine");

  TEnvGuard env;
  env.Set("QB_IDE_CONFIG_DIR", cfg.string());
  SetIdeFolder(ide.string());
  EXPECT_EQ(IdeFolder(), ide.string() + "/");

  EXPECT_EQ(SeedFromIdeFolder("tools.ini"), 1);
  EXPECT_EQ(ReadAll(cfg / "tools.ini"), "[Tools]\r\nCount=0\r\n");
  EXPECT_EQ(SeedFromIdeFolder("Settings.ini"), 0);
  EXPECT_EQ(ReadAll(cfg / "Settings.ini"), own);
  EXPECT_EQ(SeedFromIdeFolder("Layouts/"), 1);
  EXPECT_EQ(ReadAll(cfg / "Layouts" / "Default.dat"), "layout default");
  EXPECT_EQ(ReadAll(cfg / "Layouts" / "Debug.dat"), "mine");
  // A second seeding finds everything in place.
  EXPECT_EQ(SeedFromIdeFolder("tools.ini"), 0);
  EXPECT_EQ(SeedFromIdeFolder("Layouts"), 0);
  // A missing default is reported, and nothing appears.
  EXPECT_EQ(SeedFromIdeFolder("autocorrect.ini"), -1);
  EXPECT_FALSE(fs::exists(cfg / "autocorrect.ini"));
  // A dangling link in the target place counts as existing: nothing is
  // written through it.
  fs::create_symlink(root / "elsewhere.ini", cfg / "docking.ini");
  WriteAll(ide / "docking.ini", "dock");
  EXPECT_EQ(SeedFromIdeFolder("docking.ini"), 0);
  EXPECT_FALSE(fs::exists(root / "elsewhere.ini"));
  SetIdeFolder("");
}

// The installation is only read: what is kept about one of its files goes
// below the user's cache, under the file's full name (links followed).
TEST(UserFolders, FilesOfTheInstallationKeepTheirSideFilesInTheCache) {
  const fs::path root = qb::test::ScratchFolder("inst");
  fs::create_directories(root / "ide" / "Defs");
  fs::create_directories(root / "work");
  fs::create_directories(root / "ide2");  // a name that starts as the IDE folder's
  fs::create_directory_symlink(root / "ide", root / "link");
  TEnvGuard env;
  env.Set("XDG_CACHE_HOME", (root / "cache").string());
  SetIdeFolder((root / "ide").string());
  const std::string device = (root / "ide" / "Defs" / "ATmega328P.qlk").string();
  EXPECT_TRUE(IsInstallationFile(device));
  EXPECT_TRUE(IsInstallationFile((root / "link" / "Defs" / "ATmega328P.qbas").string()));
  EXPECT_TRUE(IsInstallationFile((root / "ide" / "x.qbas").string()));
  EXPECT_FALSE(IsInstallationFile((root / "work" / "x.qbas").string()));
  EXPECT_FALSE(IsInstallationFile((root / "ide2" / "x.qbas").string()));
  EXPECT_FALSE(IsInstallationFile((root / "gone" / "x.qbas").string()));
  EXPECT_TRUE(IsInstallationFile(ProgramFolder() + "any.qbas"));
  const std::string real = fs::canonical(root / "ide").string();
  EXPECT_EQ(InstallationFileCacheName(device, "EditorState", ".ini"),
            (root / "cache").string() + "/quorIDE/EditorState" + real + "/Defs/ATmega328P.qlk.ini");
  EXPECT_EQ(InstallationFileCacheName((root / "link" / "Defs" / "ATmega328P.qlk").string(), "EditorState", ".ini"),
            InstallationFileCacheName(device, "EditorState", ".ini"));
  SetIdeFolder("");
}

TEST(UserFolders, RegistryValuesAreSharedBetweenInstances) {
  const fs::path root = qb::test::ScratchFolder("reg");
  TEnvGuard env;
  env.Set("HOME", root.string());
  env.Set("XDG_CONFIG_HOME", std::nullopt);
  const fs::path file = root / ".config" / "quorBasic" / "registry.ini";
  WriteAll(file, "; kept\r\n[Other\\Key]\r\nValue=untouched\r\n");

  TSuiteRegistry writer;
  EXPECT_EQ(writer.FileName(), file.string());
  EXPECT_TRUE(writer.WriteString(kRegBrancoteKey, kRegProgramPath, "/opt/brancote/Branwick"));
  EXPECT_TRUE(writer.WriteString(kRegBrancoteKey, kRegSettingsFolder, "/home/u/.config/Brancote/"));

  TSuiteRegistry reader;  // another program of the suite
  EXPECT_EQ(reader.ReadString(kRegBrancoteKey, kRegProgramPath), "/opt/brancote/Branwick");
  EXPECT_EQ(reader.ReadString("software\\orventa\\brancote avr", "settingsfolder"),
            "/home/u/.config/Brancote/");
  EXPECT_FALSE(reader.ValueExists(kRegQuorBasicKey, kRegExamples));
  EXPECT_EQ(reader.ReadString(kRegQuorBasicKey, kRegExamples, "none"), "none");
  EXPECT_TRUE(reader.WriteString(kRegQuorBasicKey, kRegExamples, "/usr/share/quorBasic/Examples"));
  EXPECT_EQ(writer.ReadString(kRegQuorBasicKey, kRegExamples), "/usr/share/quorBasic/Examples");

  EXPECT_EQ(ReadAll(file),
            "; kept\r\n[Other\\Key]\r\nValue=untouched\r\n"
            "[Software\\Orventa\\Brancote AVR]\r\nProgramPath=/opt/brancote/Branwick\r\n"
            "SettingsFolder=/home/u/.config/Brancote/\r\n"
            "[Software\\Orventa\\quorBasic Tavik for AVR]\r\nExamples=/usr/share/quorBasic/Examples\r\n");
  // A file that does not exist yet is created with its folder.
  TSuiteRegistry fresh((root / "new" / "dir" / "registry.ini").string());
  EXPECT_TRUE(fresh.WriteString(kRegQuorBasicKey, kRegExamples, "x"));
  EXPECT_EQ(TSuiteRegistry((root / "new" / "dir" / "registry.ini").string()).ReadString(kRegQuorBasicKey, kRegExamples),
            "x");
}

}  // namespace
}  // namespace test_user_folders
}  // namespace qb::platform
