// A project whose bookmarks and breakpoints files hold many entries
// (default 3000 and 10000; `bench_side_files [ENTRIES ...]`), opened in the
// main window offscreen with the Breakpoints and Bookmarks windows shown:
// the milliseconds the project's open takes with its side files against
// the same project without them, and those of reading each file again as
// the project's change does (LoadBreakpoints, LoadBookmarks). Target:
// under 2000 ms for 10,000 entries of either file. Exits with 1 when not
// every breakpoint was loaded.
#include <QAction>
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "devkit/scratch.h"
#include "ide/common/dialogs.h"
#include "ide/debugger-tools/breakpoint_list.h"
#include "ide/shell/main_window.h"

namespace fs = std::filesystem;

namespace {

double Ms(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

struct TRun {
  qb::ide::TScriptedDialogs Dialogs;
  qb::ide::TRecordingOpener Opener;
  std::unique_ptr<qb::ide::TfrmMain> Main;
  explicit TRun(const fs::path& config) {
    qb::ide::TMainWindowSetup setup;
    setup.IdeFolder = std::string(QB_COMPILER_DIR) + "/";
    setup.ConfigFolder = config.string() + "/";
    setup.Dialogs = &Dialogs;
    setup.ChoiceDialog = &Dialogs;
    setup.TaskDialog = &Dialogs;
    setup.Opener = &Opener;
    Main = std::make_unique<qb::ide::TfrmMain>(setup);
    Main->resize(1200, 800);
    Main->show();
    Main->Action("actViewBreakpoints")->trigger();
    Main->Action("ActViewBookmarks")->trigger();
    QApplication::processEvents();
  }
  ~TRun() {
    Main->close();
    Main.reset();
  }
  double Open(const fs::path& project) {
    const auto start = std::chrono::steady_clock::now();
    Main->OpenProject(QString::fromStdString(project.string()));
    QApplication::processEvents();
    return Ms(start);
  }
};

// A project folder with a source of `lines` lines and, unless `entries` is
// 0, side files of that many entries.
fs::path MakeProject(int lines, int entries) {
  const fs::path root = qb::test::ScratchFolder("side");
  std::string source = "program demo\r\nmain:\r\n";
  for (int i = 0; i < lines; ++i) source += "  nop\r\n";
  source += "end.\r\n";
  Write(root / "demo.qbas", source);
  Write(root / "demo.qbpav", "[DEVICE]\r\nName=ATmega328P\r\nClock=8000000\r\n[FILES]\r\nCount=1\r\nFile0=demo.qbas\r\n");
  if (entries > 0) {
    std::string bmk = "<BOOKMARKS>\n", brk = "<BREAKS>\n";
    const std::string file = (root / "demo.qbas").string();
    for (int i = 0; i < entries; ++i) {
      const std::string line = std::to_string(i + 3);
      bmk += "  <BM><ID>" + std::to_string(i % 10) + "</ID><Line>" + line + "</Line><File>" + file +
             "</File><Comment>entry " + line + "</Comment></BM>\n";
      brk += "  <BP><UnitName>demo.qbas</UnitName><Line>" + line + "</Line><Enabled>True</Enabled><Type>0</Type></BP>\n";
    }
    Write(root / "demo.bmk", bmk + "</BOOKMARKS>\n");
    Write(root / "demo.brk", brk + "</BREAKS>\n");
  }
  return root / "demo.qbpav";
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {3000, 10000};
  int status = 0;
  std::printf("%8s %14s %14s %16s %16s\n", "entries", "open bare ms", "open+files ms", "breakpoints ms", "bookmarks ms");
  for (int entries : sizes) {
    const fs::path config = qb::test::ScratchFolder("cfg");
    double bare = 0, full = 0, breakpoints = 0, bookmarks = 0;
    {
      TRun run(config);
      bare = run.Open(MakeProject(entries + 10, 0));
    }
    {
      TRun run(config);
      full = run.Open(MakeProject(entries + 10, entries));
      auto start = std::chrono::steady_clock::now();
      run.Main->LoadBreakpoints();
      QApplication::processEvents();
      breakpoints = Ms(start);
      start = std::chrono::steady_clock::now();
      run.Main->LoadBookmarks();
      QApplication::processEvents();
      bookmarks = Ms(start);
      if (run.Main->Breakpoints().Count() != entries) {
        std::printf("the breakpoints show %d of %d entries\n", run.Main->Breakpoints().Count(), entries);
        status = 1;
      }
    }
    std::printf("%8d %14.1f %14.1f %16.1f %16.1f\n", entries, bare, full, breakpoints, bookmarks);
  }
  return status;
}
