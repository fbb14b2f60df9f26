// Build + Program as the IDE does it, on every device the programmer offers
// that has a device description: the Edit Project settings are saved to the
// project's ".cfg", the programmer job is prepared as the IDE prepares it
// (its settings file and its arguments) and the built Branwick runs it, a
// new process each time, on an emulated chip. The chip must then hold the
// ".cfg" bytes, or the job must fail with exit status 1 and name the fuse
// bits its device form cannot program; a second Program of the same
// settings must leave the same chip.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

#include "ide/projects/config_bits.h"
#include "ide/shell/build/program_starter.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/user_folders.h"
#include "tests/ide_build/build_fixture.h"

namespace qb::test {
namespace test_programming {
namespace {

using ide::TConfigBits;

struct TJobRun {
  int Code = -1;
  std::string Log;  // the job log Branwick.ERR
  std::map<std::string, int> Chip;  // the chip's fuse bytes by the IDE's names
};

// The folders of one device: the configuration folder ($XDG_CONFIG_HOME),
// the runtime folder, the chip folder and the project.
struct TDeviceBench {
  std::string Device;  // as the programmer names it
  std::string Description;
  fs::path Root, Config, Runtime, Chip;
  std::unique_ptr<ide::TIdeProject> Project;

  TDeviceBench(const fs::path& root, const std::string& device, const std::string& description)
      : Device(device), Description(description), Root(root / device), Config(Root / "config"),
        Runtime(Root / "run"), Chip(Root / "chip") {
    fs::create_directories(Config);
    fs::create_directories(Runtime);
    fs::permissions(Runtime, fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(Chip);
    WriteAll(Chip / "chip.ini", "[Chip]\r\nDevice=" + device + "\r\n");
    // The registry values Branwick writes at every start, for the IDE.
    platform::TSuiteRegistry registry(RegistryFile());
    registry.WriteString(platform::kRegBrancoteKey, platform::kRegProgramPath, QB_BRANWICK_EXE);
    registry.WriteString(platform::kRegBrancoteKey, platform::kRegSettingsFolder, (Config / "Branwick").string());
    Project = std::make_unique<ide::TIdeProject>();
    Project->CompilerFolder = CompilerFolder();
    Project->SetFileName((Root / "project" / "p.qbpav").string());
    // The IDE's device list names devices in capitals.
    Project->SetDevice(platform::AnsiUpperCase(platform::ExtractFileBaseName(description)));
    // A jump to itself.
    WriteAll(Project->HexFile, ":02000000FFCF30\r\n:00000001FF\r\n");
  }

  std::string RegistryFile() const { return (Config / "quorBasic" / "registry.ini").string(); }

  std::vector<std::string> Environment() const {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      bool ours = false;
      for (const char* name : {"DISPLAY=", "WAYLAND_DISPLAY=", "XDG_CONFIG_HOME=", "XDG_RUNTIME_DIR=",
                               "QB_PROGRAMMER_EMULATOR="})
        ours = ours || entry.rfind(name, 0) == 0;
      if (!ours) env.push_back(entry);
    }
    env.push_back("XDG_CONFIG_HOME=" + Config.string());
    env.push_back("XDG_RUNTIME_DIR=" + Runtime.string());
    env.push_back("QB_PROGRAMMER_EMULATOR=" + Chip.string());
    return env;
  }

  std::map<std::string, int> ChipFuses() const {
    platform::TIniFile ini((Chip / "chip.ini").string());
    std::map<std::string, int> bytes;
    const char* keys[3][2] = {{"LOW", "LowFuse"}, {"HIGH", "HighFuse"}, {"EXTENDED", "ExtendedFuse"}};
    for (const auto& k : keys)
      if (ini.ValueExists("Chip", k[1]))
        bytes[k[0]] = int(std::strtol(ini.ReadString("Chip", k[1], "").c_str(), nullptr, 0));
    return bytes;
  }

  // What Build + Program does once the build is good: the settings file
  // and the arguments, then the programmer, here waited for.
  TJobRun Program(TConfigBits& bits) {
    bits.LoadProgrammerDevices(platform::TSuiteRegistry(RegistryFile()));
    std::vector<std::string> args = {QB_BRANWICK_EXE};
    for (const std::string& a : ide::PrepareProgrammerJob(*Project, bits, true)) args.push_back(a);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = Environment();
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    TJobRun run;
    pid_t child = -1;
    int status = 0;
    if (::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0 &&
        ::waitpid(child, &status, 0) == child && WIFEXITED(status))
      run.Code = WEXITSTATUS(status);
    posix_spawn_file_actions_destroy(&actions);
    run.Log = ReadAll(Config / "Branwick" / "Branwick.ERR");
    run.Chip = ChipFuses();
    return run;
  }
};

std::string Hex2(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", value & 0xFF);
  return text;
}

// Another item of a shown list than the one selected, not a reserved one.
void ChangeChoice(TConfigBits& bits, ide::TFuseListId id) {
  const ide::TFuseList& list = bits.Lists[id];
  if (!list.Shown || list.Items.size() < 2) return;
  const int32_t n = int32_t(list.Items.size());
  for (int32_t step = 1; step < n; ++step) {
    const int32_t item = (list.ItemIndex + step + n) % n;
    if (!platform::AnsiSameText(list.Items[size_t(item)], "Reserved")) {
      bits.SelectItem(id, item);
      return;
    }
  }
}

// The outcome of one device: what went wrong (empty: nothing), and the jobs
// that were refused with the bits they named.
struct TDeviceResult {
  std::string Device;
  std::vector<std::string> Faults;
  std::vector<std::string> Refused;
};

TDeviceResult ProgramTwiceEach(TDeviceBench& bench) {
  TDeviceResult result{bench.Device, {}, {}};
  TConfigBits bits;
  if (!bits.LoadDeviceDefinition(bench.Description)) {
    result.Faults.push_back("the description cannot be read");
    return result;
  }
  const std::string cfg = bench.Project->ConfigFile;
  // A new project: the factory defaults.
  bits.LoadConfigOrScheme(bench.Project->FileName);
  for (int settings = 0; settings < 2; ++settings) {
    std::string which = settings == 0 ? "defaults" : "changed";
    if (settings == 1)
      for (ide::TFuseListId id : {ide::flCLOCK, ide::flBOD, ide::flBOOT, ide::flSTARTUP}) ChangeChoice(bits, id);
    if (!bits.SaveConfigFile(cfg, true)) {
      result.Faults.push_back(which + ": the .cfg was not written");
      continue;
    }
    std::map<std::string, int> wanted;
    std::string cfgText;
    for (const auto& b : bits.Bytes) {
      wanted[b->Name] = b->Value & 0xFF;
      cfgText += b->Name + ":" + Hex2(b->Value) + " ";
    }
    which += " (" + cfgText + ")";
    TJobRun first;
    for (int start = 1; start <= 2; ++start) {
      const std::map<std::string, int> before = bench.ChipFuses();
      const std::string flashBefore = ReadAll(bench.Chip / "flash.bin");
      const TJobRun run = bench.Program(bits);
      const std::string at = which + ", Program " + std::to_string(start) + ": ";
      std::string chip;
      for (const auto& [name, value] : run.Chip) chip += name + ":" + Hex2(value) + " ";
      if (run.Code == 0) {
        for (const auto& [name, value] : wanted)
          if (!run.Chip.count(name) || run.Chip.at(name) != value)
            result.Faults.push_back(at + "exit 0 but the chip holds " + chip);
        if (run.Log.find("Write Finished!") == std::string::npos)
          result.Faults.push_back(at + "no \"Write Finished!\"");
      } else if (run.Code == 1) {
        const size_t named = run.Log.find("The device form cannot set as given: ");
        if (run.Log.find("Can not program FUSE bits 0x") == std::string::npos || named == std::string::npos)
          result.Faults.push_back(at + "exit 1 without naming the bits: " + run.Log);
        else
          result.Refused.push_back(at + run.Log.substr(named, run.Log.find('\r', named) - named));
        // Nothing is written: the fuse value is refused before the write.
        // (A fresh chip's folder gets its bytes when the emulator first saves it.)
        if (!before.empty() && run.Chip != before) result.Faults.push_back(at + "a refused job changed the fuses to " + chip);
        const std::string flash = ReadAll(bench.Chip / "flash.bin");
        if (!flashBefore.empty() ? flash != flashBefore : flash.find_first_not_of('\xFF') != std::string::npos)
          result.Faults.push_back(at + "a refused job wrote the flash");
        if (run.Log.find("Write Finished!") != std::string::npos)
          result.Faults.push_back(at + "\"Write Finished!\" after a failure");
      } else {
        result.Faults.push_back(at + "exit status " + std::to_string(run.Code));
      }
      if (start == 1) first = run;
      else if (run.Code != first.Code || run.Chip != first.Chip)
        result.Faults.push_back(at + "another result than the first Program of these settings");
    }
  }
  return result;
}

// The FUSE value a job gets: the ".cfg" bytes as they are in the file when
// it was written for the project's device (whatever the dialog shows), else
// the factory defaults of the device's description; the description is read
// for the purpose when the Edit Project model holds another device.
TEST(BuildAndProgram, TheJobsFuseValueIsTheProjectsCfg) {
  TScratchProject s("ATMEGA328P", 8000000, {{"m.qbas", ""}}, "fuses");
  const std::string saved = platform::IdeFolder();
  platform::SetIdeFolder(CompilerFolder());
  const std::string cfg = s.P.ConfigFile;
  auto fuseArgument = [&](TConfigBits& bits) {
    for (const std::string& a : ide::PrepareProgrammerJob(s.P, bits, true))
      if (a.rfind("-FUSE:", 0) == 0) return a;
    return std::string("(none)");
  };
  auto writeCfg = [&](const std::string& device, const std::string& low) {
    WriteAll(cfg, "<?xml version=\"1.0\"?>\n<MCU_DEVICE_FLAGS><DEVICE><DEVICE_NAME>" + device +
                      "</DEVICE_NAME><VALUE><COUNT>3</COUNT><VALUE0><VAL>LOW:$" + low +
                      "</VAL></VALUE0><VALUE1><VAL>HIGH:$D9</VAL></VALUE1><VALUE2><VAL>EXTENDED:$FD</VAL></VALUE2>"
                      "</VALUE></DEVICE></MCU_DEVICE_FLAGS>\n");
  };
  TConfigBits none;  // the dialog has shown nothing yet
  EXPECT_EQ(fuseArgument(none), "-FUSE:0xFFD9E2");
  writeCfg("ATmega328P", "FF");
  EXPECT_EQ(fuseArgument(none), "-FUSE:0xFDD9FF");
  TConfigBits shown;
  ASSERT_TRUE(shown.LoadDeviceDefinition(CompilerFolder() + "Defs/ATmega328P.qlk"));
  shown.ApplyDefaults();
  EXPECT_EQ(fuseArgument(shown), "-FUSE:0xFDD9FF");
  // A ".cfg" of another device: what the dialog shows for this one.
  writeCfg("ATmega168P", "FF");
  EXPECT_EQ(fuseArgument(shown), "-FUSE:0xFFD9E2");
  EXPECT_EQ(fuseArgument(none), "-FUSE:0xFFD9E2");
  platform::SetIdeFolder(saved);
}

TEST(BuildAndProgram, TheChipGetsTheProjectsFuseBytesOnEveryDevice) {
  const fs::path root = ScratchFolder("program-all");
  // The devices the IDE offers to program: the sections of the settings
  // file that Branwick's installation brings.
  const fs::path installed = fs::path(QB_BRANWICK_EXE).parent_path() / "MCU Settings.INI";
  ASSERT_TRUE(fs::exists(installed));
  std::vector<std::unique_ptr<TDeviceBench>> benches;
  for (const std::string& section : platform::TIniFile(installed.string()).ReadSections()) {
    if (section.rfind("Form_", 0) != 0) continue;
    const std::string device = section.substr(5);
    const std::string description = platform::ResolveFileName(CompilerFolder() + "Defs/" + device + ".qlk");
    if (!description.empty()) benches.push_back(std::make_unique<TDeviceBench>(root, device, description));
  }
  ASSERT_GE(benches.size(), 85u);
  // Devices in parallel, each device's jobs in order.
  std::vector<TDeviceResult> results(benches.size());
  std::atomic<size_t> next{0};
  const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  std::vector<std::thread> pool;
  for (unsigned w = 0; w < workers; ++w)
    pool.emplace_back([&] {
      for (size_t i; (i = next++) < benches.size();) results[i] = ProgramTwiceEach(*benches[i]);
    });
  for (std::thread& t : pool) t.join();
  size_t refused = 0;
  for (const TDeviceResult& r : results) {
    for (const std::string& fault : r.Faults) ADD_FAILURE() << r.Device << ": " << fault;
    for (const std::string& named : r.Refused) std::printf("%s refused: %s\n", r.Device.c_str(), named.c_str());
    refused += r.Refused.size();
  }
  std::printf("%zu devices, %zu refused jobs\n", results.size(), refused);
}

}  // namespace
}  // namespace test_programming
}  // namespace qb::test
