// The installation is only read. The build tree is installed with
// `cmake --install` into a scratch prefix, which is then made read-only; a
// project in a folder of its own is built, built again with Rebuild All,
// debugged in the simulator and programmed into an emulated chip through the
// IDE's code with the installation as its IDE folder, and a program is
// compiled with the installed qbavr by hand, by a user the installation does
// not belong to (root drops to "nobody" for it, since root may write into a
// read-only folder). Afterwards find(1) lists no file or folder of the
// installation newer than the installation itself, and the compiled units
// lie in the users' cache folders.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "compiler/model/unit_settings.h"
#include "compiler/sim/avr_simulator.h"
#include "compiler/sim/intel_hex.h"
#include "compiler/sim/sim_device.h"
#include "ide/projects/config_bits.h"
#include "ide/shell/build/program_starter.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/user_folders.h"
#include "road_fixture.h"
#include "tests/support/program_run.h"

namespace qb::test {
namespace test_installation {
namespace {

using namespace qb::ide;

int Shell(const std::string& command, std::string& out) {
  out.clear();
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) return -1;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  const int status = ::pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct TRun {
  std::string Out;
  int Code = -1;
};

// Runs a program with an argument list and extra environment entries, as
// `uid` when that is not ours (root drops to it before the program starts);
// its output and exit code.
TRun RunAs(uid_t uid, gid_t gid, const std::vector<std::string>& args, const std::vector<std::string>& env,
                 const std::string& folder) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    ::dup2(fds[1], STDERR_FILENO);
    ::close(fds[0]);
    ::close(fds[1]);
    if (uid != ::getuid() && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) ::_exit(126);
    if (::chdir(folder.c_str()) != 0) ::_exit(125);
    for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  TRun run;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) run.Out.append(buffer, size_t(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

const char* const kProgram =
    "program inst\r\n"
    "dim total as word absolute 0x100\r\n"
    "dim i as byte\r\n"
    "main:\r\n"
    "  total = 0\r\n"
    "  for i = 1 to 10\r\n"
    "    total = total + i\r\n"
    "  next i\r\n"
    "end.\r\n";

TEST(Installation, ReadOnlyInstallationBuildsDebugsAndPrograms) {
  const fs::path root = ScratchFolder("install");
  // Every folder on the way is open to the user who compiles by hand.
  for (fs::path p = root; p != p.parent_path() && p != "/tmp"; p = p.parent_path())
    fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  const fs::path prefix = root / "prefix";
  std::string out;
  ASSERT_EQ(Shell(Quote(QB_CMAKE_COMMAND) + " --install " + Quote(QB_BINARY_DIR) + " --prefix " + Quote(prefix.string()),
                  out),
            0)
      << out;
  const fs::path stamp = root / "installed.stamp";
  WriteAll(stamp, "");
  ASSERT_EQ(Shell("chmod -R a-w " + Quote(prefix.string()), out), 0) << out;
  struct TWritable {
    fs::path Prefix;
    ~TWritable() {
      std::string ignored;
      Shell("chmod -R u+w " + Quote(Prefix.string()), ignored);
    }
  } writableAgain{prefix};

  const std::string data = (prefix / "share/quorbasic").string() + "/";
  for (const char* file : {"bin/qbavr", "bin/quorIDE", "bin/Branwick", "bin/quorBootloader", "bin/glyphforge",
                           "lib/libglyphforge.so", "share/quorbasic/Defs/ATmega328P.qbas",
                           "share/quorbasic/Defs/ATmega328P.qlk", "share/quorbasic/Uses/LTE64KW/__Lib_System.qbas",
                           "share/quorbasic/help/help.idx", "share/quorbasic/quorDream.col",
                           "share/quorbasic/Board Defs", "share/quorbasic/MCU Settings.INI",
                           "share/quorbasic/ovHwDevices.xml", "share/quorbasic/qbavr",
                           "share/quorbasic/Tools/Branwick/Branwick"})
    EXPECT_TRUE(fs::exists(prefix / file)) << file;
  // The installed programs take share/quorbasic/ as their data folder.
  EXPECT_EQ(platform::DataFolderOf((prefix / "bin").string()), data);

  // The IDE with the installation as its folder, a user of its own.
  const fs::path home = root / "user";
  ::setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  struct TIdeFolderBack {
    std::string Folder = platform::IdeFolder();
    ~TIdeFolderBack() { platform::SetIdeFolder(Folder); }
  } ideFolderBack;
  platform::SetIdeFolder(data);

  TRoadFixture f("ATMEGA328P", {{"inst.qbas", kProgram}});
  ::unsetenv("QB_FAKE_SCRIPT");
  ::unsetenv("QB_FAKE_RECORD");
  f.S.P.CompilerFolder = data;
  f.S.P.SearchPaths.clear();
  f.S.P.InitSearchPaths();
  f.S.P.SetDevice("ATMEGA328P");
  f.Road->SetCompilerPath("");  // the qbavr of the IDE folder
  ASSERT_TRUE(f.S.P.SaveToFile(f.S.P.FileName));
  f.S.P.SetModified(false);
  ASSERT_EQ(f.Road->Build(false, false, true, false), 0) << ReadAll(f.S.P.LogFile);
  ASSERT_EQ(f.Road->Build(false, false, true, true), 0) << ReadAll(f.S.P.LogFile);  // Rebuild All
  EXPECT_EQ(f.Last().Text.rfind("Finished successfully: ", 0), 0u);
  const std::vector<std::string> units = CompiledUnitFoldersOfDevice(data, "ATmega328P");
  ASSERT_FALSE(units.empty());
  EXPECT_EQ(units.front().rfind((home / "cache").string() + "/quorBasic/", 0), 0u) << units.front();
  EXPECT_TRUE(fs::exists(units.front() + "Defs/ATmega328P.qcl"));
  EXPECT_TRUE(fs::exists(units.front() + "Uses/LTE64KW/__Lib_System.qcl"));

  // Debugging: the simulator of the project's device runs the debug file.
  ASSERT_TRUE(f.S.P.DeviceModelLoaded());
  TAVRSimulator sim(SimDeviceFromMcu(const_cast<TMcuInfoAvr&>(f.S.P.DeviceModel())));
  ASSERT_EQ(sim.LoadDebugFile(f.S.P.DebugFile), "");
  THexImage built;
  ASSERT_EQ(LoadIntelHexFile(f.S.P.HexFile, built), "");
  TExecuteLimits limits;
  limits.Budget = 1'000'000;
  limits.StopWords = SelfJumps(built);
  ASSERT_EQ(sim.Execute(limits).Reason, esAddress);
  const int32_t total = sim.GlobalWatches->IndexOf("_total");
  ASSERT_GE(total, 0);
  const int32_t address = sim.GlobalWatches->Objects(total)->Symbol->Address;
  EXPECT_EQ(address, 0x100);
  EXPECT_EQ(sim.ReadData(address) | sim.ReadData(address + 1) << 8, 55);

  // Programming: the job as Build + Program prepares it, run by the
  // programmer of the installation's Tools menu on an emulated chip.
  const fs::path chip = root / "chip";
  fs::create_directories(chip);
  WriteAll(chip / "chip.ini", "[Chip]\r\nDevice=ATmega328P\r\n");
  const std::string programmer = data + "Tools/Branwick/Branwick";
  const std::string registry = (home / "config/quorBasic/registry.ini").string();
  platform::TSuiteRegistry(registry).WriteString(platform::kRegBrancoteKey, platform::kRegProgramPath, programmer);
  platform::TSuiteRegistry(registry).WriteString(platform::kRegBrancoteKey, platform::kRegSettingsFolder,
                                                 (home / "config/Branwick").string());
  TConfigBits bits;
  ASSERT_TRUE(bits.LoadDeviceDefinition(data + "Defs/ATmega328P.qlk"));
  bits.LoadConfigOrScheme(f.S.P.FileName);
  ASSERT_TRUE(bits.SaveConfigFile(f.S.P.ConfigFile, true));
  bits.LoadProgrammerDevices(platform::TSuiteRegistry(registry));
  std::vector<std::string> job = {programmer};
  for (const std::string& a : PrepareProgrammerJob(f.S.P, bits, true)) job.push_back(a);
  const fs::path runtime = home / "run";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  const TRun programmed =
      RunAs(::getuid(), ::getgid(), job,
            {"QB_PROGRAMMER_EMULATOR=" + chip.string(), "XDG_RUNTIME_DIR=" + runtime.string(),
             "QT_QPA_PLATFORM=offscreen"},
            f.S.Root.string());
  EXPECT_EQ(programmed.Code, 0) << programmed.Out << ReadAll(home / "config/Branwick/Branwick.ERR");
  const std::string flash = ReadAll(chip / "flash.bin");
  THexImage image;
  ASSERT_EQ(LoadIntelHexFile(f.S.P.HexFile, image), "");
  ASSERT_GE(flash.size(), image.Size());
  for (uint32_t a = 0; a < image.Size(); ++a) {
    if (image.Has(a)) {
      ASSERT_EQ(uint8_t(flash[a]), image.Bytes[a]) << a;
    }
  }

  // By hand: the installed qbavr, run by a user the installation does not
  // belong to, with a cache folder of that user's own.
  uid_t uid = ::getuid();
  gid_t gid = ::getgid();
  if (uid == 0) {
    if (const passwd* nobody = ::getpwnam("nobody")) {
      uid = nobody->pw_uid;
      gid = nobody->pw_gid;
    }
  }
  const fs::path hand = root / "hand";
  fs::create_directories(hand / "cache");
  WriteAll(hand / "inst.qbas", kProgram);
  ASSERT_EQ(Shell("chown -R " + std::to_string(uid) + ":" + std::to_string(gid) + " " + Quote(hand.string()), out), 0)
      << out;
  const TRun byHand =
      RunAs(uid, gid, {(prefix / "bin/qbavr").string(), "-PATtiny85", "-FO8", "inst.qbas"},
            {"XDG_CACHE_HOME=" + (hand / "cache").string(), "HOME=" + hand.string()}, hand.string());
  EXPECT_EQ(byHand.Code, 0) << byHand.Out;
  EXPECT_TRUE(fs::exists(hand / "inst.hex")) << byHand.Out;
  ASSERT_EQ(Shell("find " + Quote((hand / "cache").string()) + " -name ATtiny85.qcl", out), 0);
  EXPECT_NE(out.find("/quorBasic/"), std::string::npos) << out;

  // The installed qbsim knows the devices of the installation, not only
  // those built into it: a program for the ATmega48 runs to its final loop
  // (the budget ends the run) having summed 1 to 10.
  WriteAll(hand / "m48.qbas", kProgram);
  ASSERT_EQ(Shell("chown " + std::to_string(uid) + ":" + std::to_string(gid) + " " + Quote((hand / "m48.qbas").string()), out), 0)
      << out;
  const std::vector<std::string> env = {"XDG_CACHE_HOME=" + (hand / "cache").string(), "HOME=" + hand.string()};
  const TRun m48 = RunAs(uid, gid, {(prefix / "bin/qbavr").string(), "-PATmega48", "-FO8", "m48.qbas"}, env, hand.string());
  ASSERT_EQ(m48.Code, 0) << m48.Out;
  // (The tests' QB_COMPILER_DIR, which points a program at the build tree,
  // is emptied.)
  std::vector<std::string> simEnv = env;
  simEnv.push_back("QB_COMPILER_DIR=");
  const TRun simulated =
      RunAs(uid, gid, {(prefix / "bin/qbsim").string(), "-p", "ATmega48", "-n", "100000", "-dump", "0x100:0x101", "m48.hex"},
            simEnv, hand.string());
  EXPECT_EQ(simulated.Code, 3) << simulated.Out;  // the budget, used up in the final loop
  EXPECT_NE(simulated.Out.find("Device       ATmega48\n"), std::string::npos) << simulated.Out;
  EXPECT_NE(simulated.Out.find("0100: 37 00\n"), std::string::npos) << simulated.Out;

  // Nothing in the installation changed after it was installed.
  ASSERT_EQ(Shell("find " + Quote(prefix.string()) + " -newer " + Quote(stamp.string()), out), 0) << out;
  EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace test_installation
}  // namespace qb::test
