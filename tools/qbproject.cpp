// qbproject: loads a project file, prints its settings, file lists and
// module order and saves it back; or prints the configuration-bit controls
// and bytes of a device with its factory settings.
//
//   qbproject [-C <compiler folder>] <project.qbpav> [-o <file>] [-n]
//   qbproject [-C <compiler folder>] -fuses <device or .qlk file>
//
// The compiler folder (Defs/, Uses/) defaults to $QB_COMPILER_DIR, else the
// folder of this program. -o saves to another file, -n saves nothing.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ide/projects/config_bits.h"
#include "ide/projects/project.h"
#include "platform/paths.h"

namespace {

using qb::ide::TConfigBits;
using qb::ide::TIdeProject;

// The count in the heading means an empty list still prints its title, followed by (0).
void PrintNames(const char* title, const std::vector<std::string>& list) {
  std::printf("%s (%zu)\n", title, list.size());
  for (const auto& n : list) std::printf("  %s\n", n.c_str());
}

// Copies the full names into plain strings first, so file lists and string lists share one output
// format.
void PrintList(const char* title, const qb::TquorFileList& list) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < list.Count(); ++i) names.push_back(list[i].FullName());
  PrintNames(title, names);
}

// Returns the process exit code: 1 when loading or saving fails, otherwise 0. The listing is
// printed before the save, so a failed save still leaves the complete listing on standard output.
int ShowProject(const std::string& compilerFolder, const std::string& file, const std::string& saveAs,
                bool save) {
  TIdeProject p;
  p.CompilerFolder = compilerFolder;
  if (!p.LoadFromFile(file)) {
    // An empty LastError is reported as a missing file. The concatenated text is a temporary that
    // lives until the end of this statement, so its c_str() stays valid during the call.
    std::fprintf(stderr, "qbproject: %s\n",
                 p.LastError().empty() ? ("Project file \"" + file + "\" not found.").c_str()
                                       : p.LastError().c_str());
    return 1;
  }
  std::printf("Project  %s\nDevice   %s%s\nClock    %d Hz\n", p.FileName.c_str(), p.DeviceName.c_str(),
              p.DeviceModelLoaded() ? "" : " (no device description)", p.Clock);
  // The rows hold pointers into p, so no list is copied, and their order is the print order.
  const std::pair<const char*, const qb::TquorFileList*> lists[] = {
      {"Sources", &p.Files},          {"Binaries", &p.Binaries},
      {"Headers", &p.Headers},        {"Define files", &p.Defines},
      {"Images", &p.Images},          {"EEPROM", &p.EepromFiles},
      {"Active comments", &p.ActiveCommentFiles}, {"Opened files", &p.OpenedFiles},
      {"Other files", &p.OtherFiles}};
  for (const auto& [title, list] : lists) PrintList(title, *list);
  PrintNames("Used libraries", p.Useses);
  PrintNames("Search paths", p.SearchPaths);
  PrintNames("Header paths", p.HeaderPaths);
  std::vector<std::string> symbols;
  p.GetPredefinedSymbols(symbols);
  PrintNames("Predefined symbols", symbols);
  // The device's system libraries go into the project before the module list is updated, and
  // ModuleList is printed only after that update.
  p.SystemLibraries.assign(p.DeviceModel().SystemLibraryFiles().begin(),
                           p.DeviceModel().SystemLibraryFiles().end());
  p.UpdateModuleList("");
  PrintNames("Module order", p.ModuleList);
  // With -n the run ends here successfully, so a name given with -o has no effect.
  if (!save) return 0;
  std::string target = saveAs.empty() ? p.FileName : qb::platform::ExpandFileName(saveAs);
  if (!p.SaveToFile(target)) {
    std::fprintf(stderr, "qbproject: %s\n", p.LastError().c_str());
    return 1;
  }
  std::printf("Saved    %s\n", target.c_str());
  return 0;
}

int ShowFuses(const std::string& compilerFolder, const std::string& device) {
  // An argument without an extension is a device name: with the folder "/opt/qb/", "m8" becomes
  // "/opt/qb/Defs/m8.qlk". With any extension it is used as a path unchanged.
  std::string file = qb::platform::ExtractFileExt(device).empty()
                         ? compilerFolder + "Defs/" + device + ".qlk"
                         : device;
  TConfigBits c;
  bool loaded = c.LoadDeviceDefinition(file);
  // Printed before the result is checked, so messages appear whether or not the definition loaded.
  for (const auto& m : c.Messages)
    std::fprintf(stderr, "qbproject: %s %s %s%s%s\n", m.Instruction.c_str(), m.Content.c_str(),
                 m.Details.c_str(), m.Reason.empty() ? "" : ": ", m.Reason.c_str());
  if (!loaded) return 1;
  // Must precede the printing, since the check boxes, list texts and configuration lines below are
  // read from the state this call leaves.
  c.ApplyDefaults();
  std::printf("Device %s: %zu fuse bytes\n", c.CurrentDevice.c_str(), c.Bytes.size());
  for (const auto& b : c.CheckBoxes)
    if (b.Shown)
      std::printf("  [%c]%s %s  (%s)\n", b.Checked ? 'x' : ' ', b.Enabled ? "" : " (fixed)", b.Caption.c_str(),
                  b.Hint.c_str());
  // Indexed by list id, so the order must match the ids and there must be at least flCount
  // entries.
  const char* names[] = {"Brown-out level", "Boot size", "Start-up", "Clock",
                         "Watchdog window", "Watchdog period", "BOD active", "BOD power-down"};
  for (int32_t id = 0; id < qb::ide::flCount; ++id) {
    const auto& l = c.Lists[size_t(id)];
    if (!l.Shown) continue;
    std::printf("  %s: %s (%zu items)\n", names[id], l.Text().c_str(), l.Items.size());
  }
  if (c.RadioGroupBootLoader.Shown || c.XMEGARadioGroupBootLoader.Shown) std::printf("  Boot usage group shown\n");
  for (const auto& line : c.MemoConfigWord) std::printf("%s\n", line.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string compilerFolder, file, saveAs, fuses;
  bool save = true;
  // Read before the arguments so that -C overrides it.
  if (const char* env = std::getenv("QB_COMPILER_DIR")) compilerFolder = env;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // An option that lacks its value falls through to the usage error, because its leading dash
    // also keeps it from being taken as the project file. A second plain argument ends there too.
    if (a == "-C" && i + 1 < argc)
      compilerFolder = argv[++i];
    else if (a == "-o" && i + 1 < argc)
      saveAs = argv[++i];
    else if (a == "-n")
      save = false;
    else if (a == "-fuses" && i + 1 < argc)
      fuses = argv[++i];
    else if (!a.empty() && a[0] != '-' && file.empty())
      file = a;
    else {
      std::fprintf(stderr, "usage: qbproject [-C <compiler folder>] <project.qbpav> [-o <file>] [-n]\n"
                           "       qbproject [-C <compiler folder>] -fuses <device or .qlk file>\n");
      return 2;
    }
  }
  if (compilerFolder.empty()) compilerFolder = qb::platform::ProgramDataFolder();
  // ShowFuses appends "Defs/" directly, so the folder must end with a delimiter.
  compilerFolder = qb::platform::IncludeTrailingPathDelimiter(qb::platform::ExpandFileName(compilerFolder));
  // Takes precedence over a project file, which is then ignored along with -o and -n.
  if (!fuses.empty()) return ShowFuses(compilerFolder, fuses);
  if (file.empty()) {
    std::fprintf(stderr, "usage: qbproject [-C <compiler folder>] <project.qbpav> [-o <file>] [-n]\n");
    return 2;
  }
  return ShowProject(compilerFolder, file, saveAs, save);
}
