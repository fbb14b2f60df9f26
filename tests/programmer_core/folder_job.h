// One start of the programmer without its window, wired as the program
// wires it: the emulated programmer of a chip folder (QB_PROGRAMMER_EMULATOR),
// the main window's model with the settings folder and the registry file of a
// configuration folder, and one job run to its end. Each run is a new start:
// only the files are kept between runs.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "programmer/core/app/job.h"
#include "programmer/link/emu/folder_emulator.h"
#include "tests/programmer_core/prog_fixture.h"

namespace qb::programmer::test {

struct TFolderJob {
  int Status = -1;        // the job's exit status; -1: it did not end
  std::string OpenError;  // the folder emulator could not be opened
  std::vector<std::string> Log;
  // The message boxes an attended job showed.
  std::vector<ScriptedPrompt::Shown> Shown;
  bool Logged(const std::string& text) const {
    for (const std::string& e : Log)
      if (e.find(text) != std::string::npos) return true;
    return false;
  }
};

// `config` stands for $XDG_CONFIG_HOME: Branwick/ holds "MCU Settings.INI",
// quorBasic/registry.ini the registry values.
// `setUp`, when given, runs once the program is wired (faults of the
// emulated programmer, say). `answers` are the user's answers to the
// boxes an attended job shows (then Yes or OK).
inline TFolderJob RunFolderJob(const std::filesystem::path& chip, const std::filesystem::path& config,
                               const std::vector<std::string>& args,
                               const std::function<void(emu::TFolderEmulator&, ProgrammerLink&)>& setUp = {},
                               std::deque<int> answers = {}) {
  TFolderJob result;
  FakeClock clock;
  FakeEventPump pump(clock);
  ScriptedPrompt shown;
  shown.Answers = std::move(answers);
  TJobPrompt prompt(shown);
  TScriptedDialogs dialogs;
  auto emulator = emu::TFolderEmulator::Open(chip.string(), clock, result.OpenError);
  if (!emulator) return result;
  {
    ProgrammerLink link(*emulator, clock, pump, prompt);
    link.ProcessMessages();
    if (setUp) setUp(*emulator, link);
    TMainModel model(link, clock, dialogs, (config / "Branwick").string() + "/",
                     (config / "quorBasic" / "registry.ini").string());
    model.FormCreate();
    model.FirstActivation();
    TJob job(model, prompt, (config / "Branwick").string() + "/");
    job.OnEnded = [&](int status, bool) { result.Status = status; };
    job.Parse(args, CommandLineText("Branwick", args));
    for (int i = 0; i < 50 && job.Step(); ++i) {
    }
    result.Log = link.JobLog;
    model.FormClose();
  }
  result.Shown = shown.Messages;
  return result;
}

// A chip folder holding chip.ini for `device` and the lines given.
inline std::filesystem::path ChipFolder(const std::filesystem::path& folder, const std::string& device,
                                        const std::string& moreLines = "") {
  std::filesystem::create_directories(folder);
  WriteText(folder / "chip.ini", "[Chip]\r\nDevice=" + device + "\r\n" + moreLines);
  return folder;
}

}  // namespace qb::programmer::test
