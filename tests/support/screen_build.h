// Builds generated screen code with the private test installation of the
// screen code generators (QB_SCREEN_INSTALL_DIR: a copy of qbavr beside
// the descriptions of ATmega2560 and ATmega1284P, whose libraries TFT,
// TFT_TouchPanel ... are the stub libraries of
// tests/fixtures/screen_install/) and runs the result in qbsim.
//
// BuildScreenProject writes the project file (the device, an 8 MHz clock
// as the installation's libraries were compiled for, the sources, the
// libraries by alias) and runs "qbavr -PF <project> -DBG"; RunScreenProgram
// runs "qbsim -defs <installation>/Defs -n <budget>" on the debug file and
// returns the globals it prints.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "devkit/files.h"
#include "tests/support/run_tool.h"

namespace qb::test {

// One message of qbavr's output (number TAB line/column TAB file TAB text).
struct TScreenMessage {
  int Code = 0;
  std::string Position, File, Text;
  // Errors as the IDE counts them: the numbers 300 to 999 and 102.
  bool IsError() const { return (Code >= 300 && Code <= 999) || Code == 102; }
};

struct TScreenBuild {
  int ExitCode = -1;
  std::vector<TScreenMessage> Messages;
  std::string Output;
  std::filesystem::path DebugFile;
  // Message 139 ("All files Compiled") arrived and no error message did.
  bool Compiled() const {
    bool done = false;
    for (const auto& m : Messages) {
      if (m.IsError()) return false;
      done = done || m.Code == 139;
    }
    return done;
  }
  // The error messages, one per line, for a failing test's output.
  std::string Errors() const {
    std::string text;
    for (const auto& m : Messages)
      if (m.IsError()) text += std::to_string(m.Code) + " " + m.File + " " + m.Position + " " + m.Text + "\n";
    return text.empty() ? Output : text;
  }
};

inline std::vector<TScreenMessage> ParseScreenMessages(const std::string& output) {
  std::vector<TScreenMessage> messages;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\xFF', start);
    if (end == std::string::npos) end = output.size();
    std::string record = output.substr(start, end - start);
    start = end + 1;
    while (!record.empty() && (record.front() == '\r' || record.front() == '\n')) record.erase(0, 1);
    std::vector<std::string> fields;
    for (size_t p = 0, tab; fields.size() < 3 && (tab = record.find('\t', p)) != std::string::npos; p = tab + 1)
      fields.push_back(record.substr(p, tab - p));
    if (fields.size() < 3 || fields[0].empty() || fields[0].find_first_not_of("0123456789") != std::string::npos)
      continue;
    size_t textStart = 0;
    for (int i = 0; i < 3; ++i) textStart = record.find('\t', textStart) + 1;
    messages.push_back({std::stoi(fields[0]), fields[1], fields[2], record.substr(textStart)});
  }
  return messages;
}

inline TScreenBuild BuildScreenProject(const std::filesystem::path& folder, const std::string& projectName,
                                       const std::string& device, const std::vector<std::string>& sources,
                                       const std::vector<std::string>& libraries) {
  std::string project = "[DEVICE]\r\nName=" + device + "\r\nClock=8000000\r\n";
  project += "[FILES]\r\nCount=" + std::to_string(sources.size()) + "\r\n";
  for (size_t i = 0; i < sources.size(); ++i) project += "File" + std::to_string(i) + "=" + sources[i] + "\r\n";
  project += "[Useses]\r\nCount=" + std::to_string(libraries.size()) + "\r\n";
  for (size_t i = 0; i < libraries.size(); ++i)
    project += "File" + std::to_string(i) + "=" + libraries[i] + "\r\n";
  const std::filesystem::path file = folder / (projectName + ".qbpav");
  WriteAll(file, project);
  TScreenBuild build;
  const TToolRun run = RunTool({std::string(QB_SCREEN_INSTALL_DIR) + "/qbavr", "-PF", file.string(), "-DBG"});
  build.ExitCode = run.Code;
  build.Output = run.Output;
  build.Messages = ParseScreenMessages(run.Output);
  build.DebugFile = folder / (projectName + ".dbg");
  return build;
}

// The globals qbsim prints ("  name = value  [address]"), by name; empty
// when the program did not stop within the budget.
inline std::map<std::string, std::string> RunScreenProgram(const std::filesystem::path& debugFile, long budget) {
  const TToolRun run = RunTool({QB_QBSIM, "-defs", std::string(QB_SCREEN_INSTALL_DIR) + "/Defs", "-n",
                                std::to_string(budget), debugFile.string()});
  std::map<std::string, std::string> globals;
  if (run.Code != 0) return globals;
  size_t start = 0;
  while (start < run.Output.size()) {
    size_t end = run.Output.find('\n', start);
    if (end == std::string::npos) end = run.Output.size();
    const std::string line = run.Output.substr(start, end - start);
    start = end + 1;
    const size_t eq = line.find(" = ");
    const size_t at = line.rfind("  [");
    if (line.rfind("  ", 0) != 0 || eq == std::string::npos || at == std::string::npos || at < eq) continue;
    globals[line.substr(2, eq - 2)] = line.substr(eq + 3, at - eq - 3);
  }
  return globals;
}

}  // namespace qb::test
