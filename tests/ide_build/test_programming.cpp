// Build + Program as the IDE does it, on every device the programmer offers
// that has a device description: the Edit Project settings are saved to the
// project's ".cfg", the programmer job is prepared as the IDE prepares it
// (its settings file and its arguments) and the built Branwick runs it, a
// new process each time, on an emulated chip. The chip must then hold the
// program and the ".cfg" bytes (a device without fuse bytes gets no FUSE
// value and keeps its fuses), and a second Program of the same settings
// must leave the same chip.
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
#include <set>
#include <functional>
#include <cstdlib>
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
  TJobRun Program(TConfigBits& bits, std::vector<std::string>* given = nullptr) {
    bits.LoadProgrammerDevices(platform::TSuiteRegistry(RegistryFile()));
    std::vector<std::string> args = {QB_BRANWICK_EXE};
    for (const std::string& a : ide::PrepareProgrammerJob(*Project, bits, true)) args.push_back(a);
    if (given) *given = std::vector<std::string>(args.begin() + 1, args.end());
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

// One setting of Edit Project: the project's defaults with one choice made.
struct TChoice {
  std::string Name;
  std::function<void(TConfigBits&)> Apply;
};

// Every choice the Edit Project dialog offers for the device, one at a
// time from the defaults: each box it lets the user change, turned over,
// and each other item of each list it shows.
std::vector<TChoice> EveryChoice(const TConfigBits& defaults) {
  std::vector<TChoice> choices = {{"defaults", [](TConfigBits&) {}}};
  for (int32_t i = 0; i < TConfigBits::kCheckBoxCount; ++i) {
    const ide::TFuseCheckBox& box = defaults.CheckBoxes[size_t(i)];
    if (!box.Shown || !box.Enabled) continue;
    choices.push_back({box.Caption + (box.Checked ? " off" : " on"),
                       [i, on = !box.Checked](TConfigBits& bits) { bits.SetChecked(i, on); }});
  }
  for (int32_t id = 0; id < ide::flCount; ++id) {
    const ide::TFuseList& list = defaults.Lists[size_t(id)];
    if (!list.Shown) continue;
    for (int32_t item = 0; item < int32_t(list.Items.size()); ++item)
      if (item != list.ItemIndex)
        choices.push_back({"list " + std::to_string(id) + " \"" + list.Items[size_t(item)] + "\"",
                           [id, item](TConfigBits& bits) { bits.SelectItem(ide::TFuseListId(id), item); }});
  }
  return choices;
}

// The outcome of one device: what went wrong (empty: nothing), and the
// number of settings programmed.
struct TDeviceResult {
  std::string Device;
  std::vector<std::string> Faults;
  size_t Settings = 0;
};

// Each setting is saved to the project's ".cfg" as the dialog saves it and
// programmed twice, each time by a new Branwick: both jobs exit 0, the chip
// holds the program and exactly the ".cfg" bytes. A device whose
// description has no fuse bytes is programmed without a FUSE value and
// keeps the fuses it had. Without `everyChoice` only the defaults.
TDeviceResult ProgramEveryChoice(TDeviceBench& bench, bool everyChoice) {
  TDeviceResult result{bench.Device, {}, 0};
  TConfigBits shown;
  if (!shown.LoadDeviceDefinition(bench.Description)) {
    result.Faults.push_back("the description cannot be read");
    return result;
  }
  const std::string cfg = bench.Project->ConfigFile;
  fs::remove(cfg);
  shown.LoadConfigOrScheme(bench.Project->FileName);
  const std::vector<TChoice> choices = EveryChoice(shown);
  for (size_t c = 0; c < choices.size(); ++c) {
    if (c != 0 && !everyChoice) continue;
    ++result.Settings;
    // A new project of the device, then the choice.
    TConfigBits bits;
    bits.LoadDeviceDefinition(bench.Description);
    fs::remove(cfg);
    bits.LoadConfigOrScheme(bench.Project->FileName);
    choices[c].Apply(bits);
    std::string which = choices[c].Name;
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
    for (int start = 1; start <= 2; ++start) {
      const std::map<std::string, int> before = bench.ChipFuses();
      std::vector<std::string> args;
      const TJobRun run = bench.Program(bits, &args);
      const std::string at = which + ", Program " + std::to_string(start) + ": ";
      std::string chip;
      for (const auto& [name, value] : run.Chip) chip += name + ":" + Hex2(value) + " ";
      const bool fuseValue = std::any_of(args.begin(), args.end(), [](const std::string& a) { return a.rfind("-FUSE:", 0) == 0; });
      if (run.Code != 0) {
        const size_t last = run.Log.rfind("\r\n\r\n");
        result.Faults.push_back(at + "exit status " + std::to_string(run.Code) + ": " +
                                (last == std::string::npos ? run.Log : run.Log.substr(last)));
        continue;
      }
      if (run.Log.find("Write Finished!") == std::string::npos) result.Faults.push_back(at + "no \"Write Finished!\"");
      if (ReadAll(bench.Chip / "flash.bin").substr(0, 2) != "\xFF\xCF") result.Faults.push_back(at + "the program is not on the chip");
      if (wanted.empty()) {
        // Nothing to hand over: no FUSE value, and the fuses stay as they were.
        if (fuseValue) result.Faults.push_back(at + "a FUSE value for a device without fuse bytes");
        if (!before.empty() && run.Chip != before) result.Faults.push_back(at + "the fuses changed to " + chip);
        continue;
      }
      if (!fuseValue) result.Faults.push_back(at + "no FUSE value");
      for (const auto& [name, value] : wanted)
        if (!run.Chip.count(name) || run.Chip.at(name) != value) {
          result.Faults.push_back(at + "the chip holds " + chip);
          break;
        }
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

// The devices the IDE offers to program that have a description, each
// programmed twice by new Branwick processes on the emulated chip for every
// setting: every choice of Edit Project for the devices whose fuses are laid
// out in ways of their own and for a device with CKOPT, the defaults of one
// device of each other layout the programmer's forms know; with
// QB_PROGRAM_SWEEP=full every choice of every device. None is refused.
TEST(BuildAndProgram, TheChipGetsTheProjectsFuseBytesOnEveryDevice) {
  const fs::path root = ScratchFolder("program-all");
  const char* sweep = std::getenv("QB_PROGRAM_SWEEP");
  const bool full = sweep && std::string(sweep) == "full";
  // ATmega103 and AT90S8535 described as their serial instructions hold
  // their fuse bits, AT90S2313 and AT90S8515 without fuse bytes, ATmega16
  // with CKOPT and its clock sources.
  const std::set<std::string> whole = {"ATmega103", "AT90S8535", "AT90S2313", "AT90S8515", "ATmega16"};
  // Two and three fuse bytes of the modern devices and of the older table,
  // and the older instructions: ATmega161's, the combined one of the small
  // AT90S devices and AT90S4433's.
  const std::set<std::string> defaults = {"ATmega328P", "ATtiny13",  "ATmega169", "ATmega323",
                                          "ATmega161",  "AT90S2343", "AT90S4433"};
  // The devices the IDE offers to program: the sections of the settings
  // file that Branwick's installation brings.
  const fs::path installed = fs::path(QB_BRANWICK_EXE).parent_path() / "MCU Settings.INI";
  ASSERT_TRUE(fs::exists(installed));
  std::vector<std::unique_ptr<TDeviceBench>> benches;
  size_t described = 0;
  for (const std::string& section : platform::TIniFile(installed.string()).ReadSections()) {
    if (section.rfind("Form_", 0) != 0) continue;
    const std::string device = section.substr(5);
    const std::string description = platform::ResolveFileName(CompilerFolder() + "Defs/" + device + ".qlk");
    if (description.empty()) continue;
    ++described;
    if (full || whole.count(device) || defaults.count(device))
      benches.push_back(std::make_unique<TDeviceBench>(root, device, description));
  }
  ASSERT_GE(described, 85u);
  ASSERT_EQ(benches.size(), full ? described : whole.size() + defaults.size());
  // Devices in parallel, each device's jobs in order.
  std::vector<TDeviceResult> results(benches.size());
  std::atomic<size_t> next{0};
  const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 3u);
  std::vector<std::thread> pool;
  for (unsigned w = 0; w < workers; ++w)
    pool.emplace_back([&] {
      for (size_t i; (i = next++) < benches.size();)
        results[i] = ProgramEveryChoice(*benches[i], full || whole.count(benches[i]->Device));
    });
  for (std::thread& t : pool) t.join();
  size_t settings = 0, faults = 0;
  for (const TDeviceResult& r : results) {
    for (const std::string& fault : r.Faults) ADD_FAILURE() << r.Device << ": " << fault;
    settings += r.Settings;
    faults += r.Faults.size();
  }
  std::printf("%zu devices, %zu settings, %zu jobs, %zu faults%s\n", results.size(), settings, 2 * settings, faults,
              full ? " (every choice)" : " (a sample)");
}

}  // namespace
}  // namespace test_programming
}  // namespace qb::test
