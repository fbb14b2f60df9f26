// Debugging from the main window: the Debugger commands over the simulator,
// the loops that call it on the main thread while it asks to go on, the
// execution line in the source or the listing, breakpoints kept in step with
// edits, Add To Watch List and the value hint under the mouse.
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <QComboBox>
#include <QDockWidget>
#include <QFileInfo>
#include <QLabel>
#include <QToolTip>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <functional>

#include "compiler/avr/linker/disassm_list.h"
#include "compiler/model/mcu_info.h"
#include "compiler/model/qcl_reader.h"
#include "compiler/sim/avr_simulator.h"
#include "compiler/sim/sim_device.h"
#include "ide/common/dialogs.h"
#include "ide/common/file_names.h"
#include "ide/debugger-tools/breakpoint_list.h"
#include "ide/debugger-tools/breakpoints_window.h"
#include "ide/debugger-tools/debugger_window_set.h"
#include "ide/debugger-tools/ram_window.h"
#include "ide/debugger-tools/statistics_window.h"
#include "ide/debugger-tools/stopwatch_window.h"
#include "ide/debugger-tools/debugger_idle.h"
#include "ide/debugger-tools/debugger_windows.h"
#include "ide/debugger-tools/hover_eval.h"
#include "ide/debugger-tools/watch_window.h"  // watch window
#include "ide/editor/explorer/code_explorer.h"
#include "ide/editor/parse/no_emit_compiler.h"
#include "ide/editor/tools/search/state_files.h"
#include "ide/projects/project_manager.h"
#include "ide/projects/project.h"
#include "ide/shell/build/build_road.h"
#include "ide/shell/editor_container.h"
#include "ide/shell/main_window.h"
#include "ide/shell/project_window_state.h"
#include "platform/numparse.h"
#include "platform/qt/qt_text.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb::ide {

using editor::TfrmEditor;

namespace {

const QString kDebugLayout = "Debug layout";

bool FileExists(const std::string& name) { return !name.empty() && std::filesystem::is_regular_file(name); }

// The hint's colour marks as rich text.
QString HintToRichText(const std::string& hint) {
  QString text = platform::AnsiToQString(hint).toHtmlEscaped();
  text.replace("\\color{4227140}", "<span style=\"color:#448040\">");
  text.replace("\\color{-4227140}", "</span>");
  text.replace("\\style{+B}", "<b>");
  text.replace("\\style{-B}", "</b>");
  return "<p style=\"white-space:pre\">" + text + "</p>";
}

// The number a listing line starts with (hexadecimal with "0x"); false
// when the first word is none.
bool ListingLineAddress(const std::string& line, int64_t& value) {
  size_t end = line.find_first_of(" \t");
  std::string word = platform::Trim(line.substr(0, end));
  if (word.empty()) return false;
  if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
    try {
      size_t used = 0;
      value = static_cast<int64_t>(std::stoull(word.substr(2), &used, 16));
      return used == word.size() - 2;
    } catch (...) {
      return false;
    }
  }
  try {
    size_t used = 0;
    value = std::stoll(word, &used, 10);
    return used == word.size();
  } catch (...) {
    return false;
  }
}

// The first bytes of a build's ".log": its command line is the first row
// the build writes, and a long list of files fits many times over.
constexpr uint64_t kLogHeadBytes = uint64_t(4) << 20;

// The sources the debug file was built from; nothing when it cannot be
// read (the start says why).
std::vector<std::string> BuiltSourceNames(const std::string& debugFile) {
  TSymbolPool owned;
  TSymbolList symbols;
  TQclReader reader(&owned);
  reader.SetTargetLists(&symbols, nullptr, nullptr, nullptr);
  if (reader.LoadDebugFile(debugFile) != 0) return {};
  return reader.SourceNames;
}

// Why the last build does not stand for the project's sources: a page of
// a source with changes not saved, a source saved after the debug file was
// written (every source the debug file names, the modules the program
// includes without the project listing them as well, found as the compiler
// finds them), a source the build never saw (renamed or added since; a
// rename keeps the file's time), or settings that give qbavr another
// command line than the build's (clock, device, options: `settingsNow`
// against the command line the project's ".log" recorded). Empty when the
// build is up to date.
QString StaleBuildReason(const TIdeProject& project, const QList<TfrmMain::TOpenEditor>& pages,
                         const std::function<bool(const std::string&)>& isBuildSource,
                         const std::vector<std::string>& settingsNow) {
  const std::string& debugFile = project.DebugFile;
  for (const TfrmMain::TOpenEditor& e : pages)
    if (e.Page->SrcEditor && e.Page->SrcEditor->Modified() && isBuildSource(e.Page->FileName))
      return "\"" + QPath(platform::ExtractFileName(e.Page->FileName)) + "\" has changes that are not saved.";
  std::error_code error;
  const auto built = std::filesystem::last_write_time(debugFile, error);
  if (error) return {};
  const auto savedAfter = [&built](const std::string& name) {
    std::error_code missing;
    const auto saved = std::filesystem::last_write_time(name, missing);
    return !missing && saved > built;
  };
  for (const TquorFileList* list : {&project.Files, &project.Headers, &project.Defines})
    for (int32_t i = 0; i < list->Count(); ++i) {
      const std::string name = (*list)[i].FullName();
      if (savedAfter(name)) return "\"" + QPath(platform::ExtractFileName(name)) + "\" was saved after the last build.";
    }
  const std::vector<std::string> sources = BuiltSourceNames(debugFile);
  for (const std::string& source : sources) {
    std::string found = source;
    if (!platform::IsAbsolutePath(found) || !platform::FileExists(found)) {
      found = source;
      if (!project.FindInSearchPaths(found, false)) continue;
    }
    if (savedAfter(found)) return "\"" + QPath(platform::ExtractFileName(found)) + "\" was saved after the last build.";
  }
  if (!sources.empty())
    for (int32_t i = 0; i < project.Files.Count(); ++i) {
      const std::string name = platform::ExtractFileName(project.Files[i].FullName());
      if (!platform::SameText(platform::ExtractFileExt(name), ".qbas")) continue;
      const bool known = std::any_of(sources.begin(), sources.end(), [&name](const std::string& b) {
        return platform::SameText(platform::ExtractFileName(b), name);
      });
      if (!known) return "\"" + QPath(name) + "\" is not in the last build.";
    }
  // The build's own command line, as its log recorded it; a log that is
  // older than the debug file is of an earlier build.
  std::string log;
  std::error_code noLog;
  const auto logged = std::filesystem::last_write_time(project.LogFile, noLog);
  if (noLog || logged < built || !platform::ReadFileHead(project.LogFile, log, kLogHeadBytes)) return {};
  const std::vector<std::string> settingsThen = BuildSettingWords(LoggedCommandText(log));
  if (settingsThen.empty() || settingsThen == settingsNow) return {};
  // The first setting that differs, as qbavr is given it.
  size_t at = 0;
  while (at < settingsThen.size() && at < settingsNow.size() && settingsThen[at] == settingsNow[at]) ++at;
  const QString now = at < settingsNow.size() ? TextForWindow(settingsNow[at]) : QString("nothing");
  const QString then = at < settingsThen.size() ? TextForWindow(settingsThen[at]) : QString("nothing");
  return "The project's settings changed since the last build: qbavr would now get " + now +
         " where the last build had " + then + ".";
}

}  // namespace

struct TfrmMain::TDebugState : QObject {
  explicit TDebugState(QObject* parent) : QObject(parent) { parent->installEventFilter(this); }
  // The statistics window (a window of its own) goes out of sight with the
  // main window, so that it holds no focus while the main window is taken
  // down.
  // The debugger windows give up the focus then as well: a floating panel
  // that holds it would hand it on while the main window is destroyed.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != parent() || (event->type() != QEvent::Close && event->type() != QEvent::Hide)) return false;
    if (Statistics) {
      Statistics->ChartView->hide();
      Statistics->hide();
    }
    if (WindowSet)
      if (QWidget* focus = QApplication::focusWidget())
        for (QWidget* w : std::initializer_list<QWidget*>{WindowSet->Ram, WindowSet->Stopwatch,
                                                          WindowSet->BreakpointsWindow})
          if (w->isAncestorOf(focus)) focus->clearFocus();
    return false;
  }
  std::unique_ptr<TAvrCore> Debugger;
  TBreakpointModel Breakpoints;
  TDisAssmList ListingIndex;
  TDebuggerWindowStandIns StandIns;
  std::unique_ptr<TDebuggerWindowSet> WindowSet;
  IDebuggerWindows* Windows = &StandIns;
  std::vector<std::string> SearchPaths;
  std::string HintText;
  // The layout in use when debugging started; shown again when it stops.
  QString LayoutBeforeDebug;
  int Loops = 0;  // command loops running (nested through event processing)
  // A start is under way (its question or its build are up): another start
  // waits for it.
  bool Starting = false;
  // The project the windows show the simulator of; they let it go when
  // another project becomes active.
  std::string SessionProject;
  QPointer<TStatsGeneratorAVR> Statistics;
  std::filesystem::file_time_type StatisticsStamp;  // of the ".dbg" last shown
};

TAvrCore* TfrmMain::Debugger() const { return FDebug->Debugger.get(); }
TBreakpointModel& TfrmMain::Breakpoints() { return FDebug->Breakpoints; }
TDisAssmList& TfrmMain::ListingIndex() { return FDebug->ListingIndex; }
IDebuggerWindows& TfrmMain::DebuggerWindows() { return *FDebug->Windows; }
// Nil puts the recording stand-ins in place of the windows.
void TfrmMain::SetDebuggerWindows(IDebuggerWindows* windows) {
  FDebug->Windows = windows ? windows : &FDebug->StandIns;
}
TDebuggerWindowSet& TfrmMain::DebuggerWindowSet() { return *FDebug->WindowSet; }
std::string TfrmMain::HoverHintText() const { return FDebug->HintText; }

void TfrmMain::CreateDebugger() {
  FDebug = new TDebugState(this);
  DebuggerIdleEvent().Set();
  // The debugger windows in their panels.
  auto dockOf = [this](const char* name) -> QWidget* { return Panel(name); };
  FDebug->WindowSet = std::make_unique<TDebuggerWindowSet>(FDebug->Breakpoints, FDialogs, dockOf("RAM"),
                                                          dockOf("Stopwatch"), dockOf("Breakpoints"), this);
  TDebuggerWindowSet& set = *FDebug->WindowSet;
  set.Runner = [this](QDialog& d) { return ExecEditDialog ? ExecEditDialog(d) : d.exec(); };
  for (auto [name, widget] : {std::pair<const char*, QWidget*>{"RAM", set.Ram}, {"Stopwatch", set.Stopwatch},
                              {"Breakpoints", set.BreakpointsWindow}})
    if (QDockWidget* dock = Panel(name)) dock->setWidget(widget);
  FDebug->Windows = &set;
  TfrmBreakPoints& list = *set.BreakpointsWindow;
  list.ListView1->addActions({Action("actDeleteBreakPoint"), Action("actClearBreakpoints")});
  list.OnDeleteKey = [this] {
    if (Action("actDeleteBreakPoint")->isEnabled()) DeleteBreakPoint();
  };
  list.OnOpen = [this](const TBreakPoint& b) {
    PushNavigationPoint(b.UnitName, 1, static_cast<int>(b.Line));
    if (b.Kind == 2) return;
    std::string file = b.UnitName;
    if (TIdeProject* project = GetActiveProject()) project->FindInSearchPaths(file, false);
    GotoFilePosition(file, static_cast<int>(b.Line), 1);
  };
  // A check box changed: the mark of that line shows the state.
  list.SetOnBreakpointChange([this](const TBreakPoint& b, int) {
    for (const TOpenEditor& e : std::as_const(FOpenEditors))
      if (platform::SameText(e.Page->ShortName, b.UnitName) && e.Page->SrcEditor) {
        if (editor::TLineInfo* mark = e.Page->BreakpointMarks().ObjectOfLine(static_cast<int>(b.Line)))
          mark->Enabled = b.Enabled;
        e.Page->SrcEditor->viewport()->update();
      }
  });
  // watch window: the real window in the "Watch Values" dock takes the
  // watch calls of the window set; a written value redraws the watch tree and the RAM grid.
  if (QDockWidget* dock = Panel("Watch Values")) {
    delete dock->widget();  // the placeholder
    auto* watch = new TfrmWatchValues(dock, *FDialogs, &FSettings);
    watch->installEventFilter(this);
    dock->setWidget(watch);
    watch->Tree().OnRefresh = [this, watch](int32_t, int32_t) {
      watch->Repaint();
      DebuggerWindows().RamRepaint();
    };
    set.Watch = &watch->DebuggerWindows();
    // Every status tick refreshes the stopwatch's cumulative figures and
    // shows its cumulative time.
    watch->SetTimeSource([stopwatch = set.Stopwatch] {
      stopwatch->RefreshTotal();
      return stopwatch->Edit4->text();
    });
  }
  FDebug->Breakpoints.SetOnBreakpointChange([this] {
    if (FDebug->WindowSet) FDebug->WindowSet->BreakpointsWindow->Rebuild();
    UpdateDebugActions();
  });

  // The project's breakpoints are written with it and read when it becomes
  // active (after the bookmarks).
  auto activated = FProjectManager->OnActiveProjectChanged;
  FProjectManager->OnActiveProjectChanged = [this, activated](TIdeProject* project) {
    if (activated) activated(project);
    LoadBreakpoints();
    // The debugger windows (the RAM dump, the watch window's status line)
    // show the simulator of the project debugged last only while it is
    // active.
    if (!FDebugging && FDebug->Debugger && (!project || project->FileName != FDebug->SessionProject)) {
      FDebug->Windows->Unbind();
      FDebug->SessionProject.clear();
    }
  };
  auto saved = FProjectManager->OnAfterSave;
  FProjectManager->OnAfterSave = [this, saved](TIdeProject* project) {
    if (saved) saved(project);
    if (project && project == GetActiveProject())
      SaveBreakpoints(editor::ProjectSideFile(project->FileName, ".brk"));
  };
  auto closing = FProjectManager->OnCloseOneProject;
  FProjectManager->OnCloseOneProject = [this, closing](TIdeProject* project) {
    TIdeProject* before = GetActiveProject();
    if (closing) closing(project);
    if (GetActiveProject() != before || !GetActiveProject()) LoadBreakpoints();
  };

  // The simulator binding is the one in force; the hardware binding stays
  // hidden and disabled.
  Action("actQuorICD")->setVisible(false);
  Action("actQuorICD")->setEnabled(false);
  Action("actSimulator")->setCheckable(true);
  Action("actSimulator")->setChecked(true);
  Action("actDisAssembly")->setCheckable(true);
  Bind("actSimulator", [this] { Action("actSimulator")->setChecked(true); });
  Bind("actStartDebugger", [this] { StartDebugging(); });
  Bind("actPauseDebugger", [this] { DebugRunPause(); });
  Bind("actStopDebugger", [this] { DebugStop(); });
  Bind("actStepInto", [this] { DebugStep(0); });
  Bind("actStepOver", [this] { DebugStep(1); });
  Bind("actStepOut", [this] { DebugStep(2); });
  Bind("actRunToCursor", [this] { DebugRunToCursor(); });
  Bind("actDisAssembly", [this] { ToggleListingMode(); });
  Bind("actToggleBreakpoint", [this] { ToggleBreakpoint(); });
  Bind("actDeleteBreakPoint", [this] { DeleteBreakPoint(); });
  Bind("actClearBreakpoints", [this] { ClearBreakpoints(); });
  Bind("actAddWatch", [this] { AddWatchAtCaret(); });
  Bind("actJumpToInterrupt", [this] { JumpToInterrupt(); });
  Bind("actViewAssembly", [this] { ViewAssembly(); });
  Bind("actViewListing", [this] { ViewListing(); });
  Bind("actViewStatistics", [this] {
    ShowStatistics(FDebug->Statistics && FDebug->Statistics->isVisible());
  });
  // A visible statistics window follows each build: a new ".dbg" refreshes
  // it, a build that left none hides it.
  OutputFileChecks.push_back([this] {
    TStatsGeneratorAVR* w = FDebug->Statistics;
    TIdeProject* project = GetActiveProject();
    if (!w || !w->isVisible() || !project) return;
    std::error_code error;
    const auto stamp = std::filesystem::last_write_time(project->DebugFile, error);
    if (error) {
      w->hide();
      return;
    }
    if (stamp != FDebug->StatisticsStamp && ShowStatistics(true) != 0) w->hide();
  });

  // Every page that comes to the front gets the hover and line-change
  // handlers.
  auto previous = EditorContainer->OnPageChanged;
  EditorContainer->OnPageChanged = [this, previous](QWidget* w) {
    if (previous) previous(w);
    BindDebugPage(GetActiveEditor());
    UpdateDebugActions();
  };
  OnMarkCodeLines = [this](TfrmEditor* page) { MarkExecutableLines(page); };
  connect(&Timer2, &QTimer::timeout, this, [this] { UpdateDebugActions(); });
  UpdateDebugActions();
}

void TfrmMain::BindDebugPage(TfrmEditor* page) {
  if (!page || page->property("debugBound").toBool()) return;
  page->setProperty("debugBound", true);
  ApplyBreakpointMarks(page);
  page->OnHover = [this, page](editor::TDisplayCoord at, int x, int y) {
    if (!page->SrcEditor) return;
    const int column = page->SrcEditor->DisplayToColumnPos(at).Char;
    HoverAt(page, column, at.Row, page->SrcEditor->viewport()->mapToGlobal(QPoint(x, y)));
  };
  page->OnBreakpointLinesChanged = [this, page](int first, int delta) { ShiftBreakpointRows(*page, first, delta); };
}

void TfrmMain::UpdateDebugActions() {
  if (!FDebug) return;
  TAvrCore* sim = Debugger();
  const bool project = GetActiveProject() != nullptr;
  const bool session = sim && FDebugging;
  const bool idle = session && !sim->Running && !sim->IsFreeRunning();
  Action("actStartDebugger")
      ->setEnabled((project || GroupWithoutActiveProject()) && FDebug->Loops == 0 && !FDebug->Starting && !FBuilding);
  Action("actPauseDebugger")->setEnabled(session);
  Action("actStopDebugger")->setEnabled(session);
  for (const char* n : {"actStepInto", "actStepOver", "actRunToCursor"}) Action(n)->setEnabled(idle);
  Action("actStepOut")->setEnabled(idle && sim->CanStepOut());
  Action("actDisAssembly")->setEnabled(FDebugging);
  Action("actDisAssembly")->setChecked(FListingMode);
  Action("actAddWatch")->setEnabled(FDebugging);
  Action("actJumpToInterrupt")->setEnabled(FDebugging && project && FDebug->Loops == 0);
  Action("actToggleBreakpoint")->setEnabled(GetActiveEditor() != nullptr);
  const bool rows = FDebug->Breakpoints.Count() > 0;
  Action("actDeleteBreakPoint")->setEnabled(rows);
  Action("actClearBreakpoints")->setEnabled(rows);
  TIdeProject* active = GetActiveProject();
  Action("actViewListing")->setEnabled(active && FileExists(active->ListFile));
  Action("actViewAssembly")->setEnabled(!AssemblyFileToView().empty());
}

// The assembly file that belongs to the active page (the ".asm" beside a
// ".qbas"), or without a page the active project's; empty when there is
// none on disk.
std::string TfrmMain::AssemblyFileToView() {
  std::string name;
  if (TfrmEditor* page = GetActiveEditor()) {
    if (platform::SameText(platform::ExtractFileExt(page->FileName), ".qbas"))
      name = platform::ChangeFileExt(page->FileName, ".asm");
  } else if (TIdeProject* project = GetActiveProject()) {
    name = project->AsmFile;
  }
  return !name.empty() && FileExists(name) ? name : std::string();
}

void TfrmMain::ViewAssembly() {
  const std::string name = AssemblyFileToView();
  if (!name.empty()) OpenFile(QPath(name));
  ShowCodeView();
}

void TfrmMain::ViewListing() {
  TIdeProject* project = GetActiveProject();
  if (project && FileExists(project->ListFile)) OpenFile(QPath(project->ListFile));
  ShowCodeView();
}

// ---------------------------------------------------------------- start

void TfrmMain::StartDebugging() {
  if (!FDebug->Starting && FDebug->Loops == 0 && !FBuilding && SaidNoProjectActive()) return;
  TIdeProject* project = GetActiveProject();
  if (!project || FDebug->Loops > 0 || FDebug->Starting || FBuilding) return;
  TDebuggerCommandScope busy;
  FDebug->Starting = true;
  UpdateDebugActions();
  // However the start ends, Start is offered again.
  struct TStartEnds {
    TfrmMain& Main;
    ~TStartEnds() {
      Main.FDebug->Starting = false;
      Main.UpdateDebugActions();
    }
  } startEnds{*this};
  if (project->DeviceModelLoaded())
    for (const auto& r : project->DeviceModel().RomRanges())
      FDebug->ListingIndex.AddRange(static_cast<int32_t>(r->MinAddress() / 2),
                                    static_cast<int32_t>(r->MaxAddress() / 2 + 1));
  FListingMode = false;
  DebuggerWindows().StopwatchSetDevice(project->DeviceName);
  DebuggerWindows().WatchHideStartOptions();
  TfrmEditor* page = nullptr;
  if (!PrepareDebugger(page)) {
    UpdateDebugActions();
    return;
  }
  DebuggerWindows().WatchShowRunning(true);
  Debugger()->Reset();
  AfterDebugCommand();
  FDebugging = true;
  if (Options.UseDebugLayout && ComboBox2) {
    const QString name = ComboBox2->currentText();
    if (name.compare(kDebugLayout, Qt::CaseInsensitive) != 0 || FDebug->LayoutBeforeDebug.isEmpty())
      FDebug->LayoutBeforeDebug = name;
    const int index = ComboBox2->findText(kDebugLayout, Qt::MatchFixedString);
    if (index >= 0) {
      ComboBox2->setCurrentIndex(index);
      SetLayout();
    }
  }
  UpdateDebugActions();
  UpdateBuildActions();
}

bool TfrmMain::PrepareDebugger(TfrmEditor*& page) {
  TIdeProject* project = GetActiveProject();
  if (!project) return false;
  if (project->Clock == 0) {
    FDialogs->ShowError("Project setup error", "Incorrect settings for project", "Device clock can not be zero");
    return false;
  }
  const std::string debugFile = project->DebugFile;
  if (!FileExists(debugFile)) {
    FDialogs->ShowError("File not accessible", "Failed to start debugger - DBG file is missing",
                        "Error occured in attempt to read \"" + QPath(debugFile) +
                            "\". Rebuilding project may help to recreate the file.");
    return false;
  }
  // A debug file older than the sources would put the execution line and
  // the breakpoints on other lines than the code: build first, or debug
  // the old build when the user says so.
  const QString stale = StaleBuildReason(
      *project, FOpenEditors, [this, project](const std::string& name) { return IsBuildSource(*project, name); },
      BuildSettingWords(FBuildRoad->CurrentCommandLine(*project).Text));
  if (!stale.isEmpty()) {
    // Escape and the close box are Cancel.
    TTaskQuestion question;
    question.Title = "Warning";
    question.Instruction = "The sources changed since the last build. Build now?";
    question.Content =
        stale + "\n\nYes builds the project and starts the debugger; No debugs the last build; Cancel does nothing.";
    question.Buttons = tdbYes | tdbNo | tdbCancel;
    question.DefaultButton = idYes;
    const int answer = Choice().Ask(question).Button;
    if (answer == idCancel) return false;
    if (answer == idYes) {
      const int built = Build(false, false, true, false);
      // The build's messages say why it failed; the project may have
      // changed while it ran.
      if (built != 0 || GetActiveProject() != project || !FileExists(debugFile)) return false;
    }
  }
  // The page to debug in.
  QWidget* front = EditorContainer->ActivePage();
  if (!front || !front->property("editorPage").toBool()) {
    if (!FOpenEditors.isEmpty()) {
      page = FOpenEditors.first().Page;
      EditorContainer->setCurrentWidget(page);
    } else if (project->Files.Count() > 0) {
      OpenFile(QPath(project->Files[0].FullName()), project);
      page = GetActiveEditor();
    }
  } else {
    page = GetActiveEditor();
  }
  if (!page) return false;
  FMarkedCodeFiles.clear();
  StopDebugging();

  if (!project->DeviceModelLoaded()) {
    FDialogs->ShowError("Project setup error", "Incorrect settings for project",
                        "No description of the device " + platform::AnsiToQString(project->DeviceName));
    return false;
  }
  // The watch tree's entries belong to the simulator that goes.
  FDebug->Windows->Unbind();
  FDebug->Windows->WatchClear();
  FDebug->Debugger.reset();
  FDebug->SessionProject = project->FileName;
  const TSimDevice device = SimDeviceFromMcu(const_cast<TMcuInfoAvr&>(project->DeviceModel()));
  if (device.Xmega)
    FDebug->Debugger = std::make_unique<TAVRXmegaSimulator>(device);
  else
    FDebug->Debugger = std::make_unique<TAVRSimulator>(device);
  TAvrCore& sim = *FDebug->Debugger;
  for (const TMcuListItem& v : project->DeviceModel().InterruptVectors()) sim.InterruptVectors.push_back(v.Value);
  sim.InterruptVectorWords = project->DeviceModel().VectorSize() == 1 ? 1 : 2;
  FDebug->SearchPaths = project->SearchPaths;
  sim.SetSearchPaths(&FDebug->SearchPaths);
  sim.SetBreakpointView(&FDebug->Breakpoints.Items());
  sim.SetErrorHandler([this](int32_t, const std::string& text) {
    FDialogs->ShowError("Simulator", TextForWindow(text), "");
  });
  const std::string error = sim.LoadDebugFile(debugFile);
  if (!error.empty()) {
    FDialogs->ShowError("File not accessible", "Debugger could not be started.", TextForWindow(error));
    return false;
  }
  if (!platform::SameText(sim.DeviceName, project->DeviceName)) {
    FDialogs->ShowError("Project was compiled for a different MCU.", "Debugger could not be started.",
                        "Debug file \"" + QPath(debugFile) + "\" was made for " +
                            platform::AnsiToQString(sim.DeviceName) + ". Selected MCU is " +
                            platform::AnsiToQString(project->DeviceName) + ".");
    return false;
  }
  page->SetCodeLines(std::make_unique<editor::TEditorLines>());

  IDebuggerWindows& w = DebuggerWindows();
  w.WatchClear();
  w.WatchSetSorted(false);
  w.WatchBind(&sim);
  w.StopwatchBind(&sim);
  w.StopwatchReset();
  w.StopwatchSetClock(project->Clock / 1000000.0);
  w.RamBind(&sim);
  w.WatchSetRefreshTimer(true);
  for (int32_t i = 0; i < sim.GlobalWatches->Count(); ++i) {
    TWatchClass* entry = sim.GlobalWatches->Objects(i);
    entry->ListIndex = i;
    SetWatchFormatByType(*entry);
    w.WatchAddVariable(entry->Symbol->Name, entry);
  }
  w.WatchLoad(project->WatchFile);
  w.WatchSetSorted(true);
  w.RamNotifyRun();

  const std::string dlt = platform::ChangeFileExt(project->AsmFile, ".dlt");
  // The listing gets an index only from a regular file.
  if (platform::RegularFileExists(dlt)) {
    FDebug->ListingIndex.LoadFromFile(dlt);
    FDebug->ListingIndex.RebuildIndex();
    sim.ListingFileName = project->ListFile;
  } else {
    sim.ListingFileName.clear();
  }
  return true;
}

// ---------------------------------------------------------------- commands

bool TfrmMain::BeforeDebugCommand(TfrmEditor*& page) {
  page = GetActiveEditor();
  TAvrCore* sim = Debugger();
  if (!page || !sim) return false;
  CloseHoverHint();
  sim->Running = 1;
  sim->InstructionMode = FListingMode ? 1 : 0;
  IDebuggerWindows& w = DebuggerWindows();
  w.RamSuspendHistory(true);
  w.WatchShowRunning(true);
  w.RamNotifyRun();
  sim->PreviousMemory.CopyValuesFrom(sim->Memory);
  sim->SnapshotRegisters();
  page->SetExecutionLine(-1);
  return true;
}

void TfrmMain::AfterDebugCommand() {
  TAvrCore* sim = Debugger();
  if (!sim) return;
  IDebuggerWindows& w = DebuggerWindows();
  w.RamSuspendHistory(false);
  w.WatchShowRunning(false);
  w.StopwatchCommandEnded();
  w.WatchRepaint();
  w.RamRepaint();
  sim->Running = 0;

  TIdeProject* project = GetActiveProject();
  TfrmEditor* page = GetActiveEditor();
  QWidget* front = EditorContainer->ActivePage();
  const bool startPage = !front || !front->property("editorPage").toBool();
  if (!page && !startPage) return;
  if (page) PushNavigationPoint(page->FileName, page->SrcEditor->CaretX(), page->SrcEditor->CaretY());
  sim->UpdateInstructionMode();
  FListingMode = sim->InstructionMode != 0;

  std::string current = sim->CurrentFileName();
  if (project && !current.empty()) {
    std::string found = current;
    if (project->FindInSearchPaths(found, false) && !found.empty()) current = found;
  }
  const std::string listing = project ? project->ListFile : std::string();
  auto show = [this](const std::string& file) {
    if (TfrmEditor* open = FindEditorByFileName(QPath(file)))
      EditorContainer->setCurrentWidget(open);
    else
      OpenFile(QPath(file));
  };
  if (!FListingMode) {
    if (!FileExists(current))
      FListingMode = true;
    else if (!page || !platform::SameText(page->FileName, current))
      show(current);
  }
  if (FListingMode && FileExists(listing) && (!page || !platform::SameText(page->FileName, listing))) show(listing);
  sim->InstructionMode = FListingMode ? 1 : 0;
  page = GetActiveEditor();
  if (!page) return;
  BindDebugPage(page);
  if (FDebugging && !FMarkedCodeFiles.contains(QPath(page->ShortName), Qt::CaseInsensitive)) MarkCodeLines();
  int line = -1;
  if (FListingMode) {
    const TDisAssmItem* item = FDebug->ListingIndex.FindByAddress(static_cast<int32_t>(sim->ProgramCounter));
    if (item && item->Line >= 0) line = item->Line;
    if (QLabel* panel = StatusPanel(6))
      panel->setText(line < 0 ? QString("No listing line for address 0x%1")
                                    .arg(sim->ProgramCounter * 2, 4, 16, QChar('0'))
                              : QString());
  } else {
    line = sim->CurrentLine;
  }
  page->SetExecutionLine(line);
  if (page->SrcEditor) page->SrcEditor->viewport()->update();
  Action("actDisAssembly")->setChecked(FListingMode);
}

void TfrmMain::DebugStep(int kind) {
  TAvrCore* sim = Debugger();
  if (!sim || !FDebugging || sim->Running || FDebug->Loops > 0) return;
  TDebuggerCommandScope busy;
  QLabel* panel = StatusPanel(6);
  if (kind != 0 && panel) panel->setText("Running...");
  TfrmEditor* page = nullptr;
  if (BeforeDebugCommand(page)) {
    ++FDebug->Loops;
    UpdateDebugActions();
    auto call = [sim, kind] { return kind == 0 ? sim->StepInto() : kind == 1 ? sim->StepOver() : sim->StepOut(); };
    try {
      while (call() == 1 && FDebugging) QCoreApplication::processEvents();
    } catch (...) {
    }
    --FDebug->Loops;
  }
  // Debugging may have been stopped from inside the loop: then nothing is
  // shown of the ended command.
  if (FDebugging) AfterDebugCommand();
  if (kind != 0 && panel) panel->clear();
  UpdateDebugActions();
}

void TfrmMain::DebugRunPause() {
  TAvrCore* sim = Debugger();
  if (!sim || !FDebugging) return;
  if (sim->Running) {
    // Reached through the event processing of a running loop: the run ends
    // after its next instruction.
    sim->Running = 0;
    return;
  }
  if (FDebug->Loops > 0) return;
  TDebuggerCommandScope busy;
  TfrmEditor* page = nullptr;
  if (BeforeDebugCommand(page)) {
    ++FDebug->Loops;
    UpdateDebugActions();
    try {
      while (sim->Run() == 1 && FDebugging && sim->Running) QCoreApplication::processEvents();
    } catch (...) {
    }
    --FDebug->Loops;
  }
  if (FDebugging) AfterDebugCommand();
  UpdateDebugActions();
}

void TfrmMain::DebugRunToCursor() {
  TAvrCore* sim = Debugger();
  TfrmEditor* page = GetActiveEditor();
  if (!sim || !FDebugging || !page || sim->Running || FDebug->Loops > 0) return;
  TDebuggerCommandScope busy;
  TIdeProject* project = GetActiveProject();
  FListingMode = project && platform::SameText(page->FileName, project->ListFile);
  sim->InstructionMode = FListingMode ? 1 : 0;
  std::string file = page->ShortName;
  int64_t target = page->SrcEditor->CaretY();
  if (FListingMode) {
    const std::string text = page->SrcEditor->Lines().Get(page->SrcEditor->CaretY() - 1);
    if (!ListingLineAddress(text, target)) return;
    file = platform::Trim(text.substr(0, text.find_first_of(" \t")));
  }
  QLabel* panel = StatusPanel(6);
  if (panel) panel->setText("Running...");
  if (BeforeDebugCommand(page)) {
    ++FDebug->Loops;
    UpdateDebugActions();
    try {
      while (sim->RunToLine(file, static_cast<int32_t>(target)) == 1 && FDebugging)
        QCoreApplication::processEvents();
    } catch (...) {
    }
    --FDebug->Loops;
  }
  if (FDebugging) AfterDebugCommand();
  if (panel) panel->clear();
  UpdateDebugActions();
}

void TfrmMain::StopDebugging() {
  TDebuggerCommandScope busy;
  TIdeProject* project = GetActiveProject();
  TAvrCore* sim = Debugger();
  if (!sim) {
    FDebugging = false;
    return;
  }
  if (project && FSaveWatchesOnStop && FDebugging) DebuggerWindows().WatchSave(project->WatchFile);
  FDebugging = false;
  for (const TOpenEditor& e : std::as_const(FOpenEditors)) {
    e.Page->SetCodeLines(std::make_unique<editor::TEditorLines>());
    e.Page->SetExecutionLine(-1);
    if (e.Page->SrcEditor) e.Page->SrcEditor->viewport()->update();
  }
  sim->Stop();
  DebuggerWindows().WatchSetRefreshTimer(false);
  CloseHoverHint();
  if (FDebug) UpdateDebugActions();
}

void TfrmMain::DebugStop() {
  StopDebugging();
  QCoreApplication::processEvents();
  if (Options.UseDebugLayout && ComboBox2 && !FDebug->LayoutBeforeDebug.isEmpty()) {
    const int index = ComboBox2->findText(FDebug->LayoutBeforeDebug, Qt::MatchFixedString);
    if (index >= 0) {
      ComboBox2->setCurrentIndex(index);
      SetLayout();
    }
  }
  UpdateBuildActions();
}

void TfrmMain::ToggleListingMode() {
  FListingMode = !FListingMode;
  Action("actDisAssembly")->setChecked(FListingMode);
  if (TAvrCore* sim = Debugger()) {
    sim->InstructionMode = FListingMode ? 1 : 0;
    sim->StepArmed = 0;
  }
  TfrmEditor* page = nullptr;
  if (FDebugging && BeforeDebugCommand(page)) AfterDebugCommand();
}

void TfrmMain::MarkExecutableLines(TfrmEditor* page) {
  TAvrCore* sim = Debugger();
  if (!page || !sim) return;
  auto lines = std::make_unique<editor::TEditorLines>();
  auto add = [&lines](int line) {
    if (lines->IndexOfLine(line) >= 0) return;
    auto info = std::make_unique<editor::TLineInfo>();
    info->Line = line;
    info->Kind = 0;
    lines->AddLine(line, std::move(info));
  };
  TIdeProject* project = GetActiveProject();
  if (project && platform::SameText(page->FileName, project->ListFile)) {
    const auto& text = page->SrcEditor->Lines();
    for (int i = 0; i < text.Count(); ++i) {
      const std::string line = platform::Trim(text.Get(i));
      if (line.rfind("0x", 0) == 0 && line.find(':') == std::string::npos) add(i + 1);
    }
  } else {
    for (const auto& [file, line] : sim->LineTable)
      if (platform::SameText(platform::ExtractFileName(file), page->ShortName)) add(line);
  }
  page->SetCodeLines(std::move(lines));
}

void TfrmMain::JumpToInterrupt() {
  TIdeProject* project = GetActiveProject();
  TAvrCore* sim = Debugger();
  if (!project || !sim || !FDebugging || FDebug->Loops > 0 || sim->Running) return;
  TDebuggerCommandScope busy;
  std::vector<std::pair<std::string, int64_t>> handlers, vectors;
  for (const TMcuListItem& v : project->DeviceModel().InterruptVectors()) {
    vectors.emplace_back(v.Text, v.Value);
    if (sim->HasInterruptHandler(v.Value)) handlers.emplace_back(v.Text, v.Value);
  }
  TfrmEditor* page = nullptr;
  if (!BeforeDebugCommand(page)) return;
  int64_t address = -1;
  if (vectors.size() == 1)
    address = vectors.front().second;
  else
    address = DebuggerWindows().ChooseInterrupt(handlers, vectors);
  if (address >= 0) sim->JumpToAddress(address);
  AfterDebugCommand();
  UpdateDebugActions();
}

// ---------------------------------------------------------------- breakpoints

void TfrmMain::ToggleBreakpoint() {
  TfrmEditor* page = GetActiveEditor();
  if (!page || !page->SrcEditor) return;
  TIdeProject* project = GetActiveProject();
  const int line = page->SrcEditor->CaretY();
  if (!project) {
    // A page of a project that is not active keeps its rows with its
    // project; any other page has no project to keep them for.
    if (ToggleKeptBreakpoint(*page, line))
      page->ToggleBreakpointMark(page->SrcEditor->LineToRow(line));
    else
      SaidNoProjectActive();
    if (page->SrcEditor) page->SrcEditor->viewport()->update();
    return;
  }
  if (platform::SameText(page->FileName, project->ListFile)) {
    int64_t address = 0;
    if (!ListingLineAddress(page->SrcEditor->Lines().Get(line - 1), address)) {
      FTaskDialog->Execute(tdbOK, 2, "Warning", "Can not set break point at this line.", "", "", "", "");
      return;
    }
    FDebug->Breakpoints.Toggle(page->ShortName, line, true, address);
  } else if (!ToggleKeptBreakpoint(*page, line)) {
    FDebug->Breakpoints.Toggle(page->ShortName, line);
  }
  page->ToggleBreakpointMark(page->SrcEditor->LineToRow(line));
  if (page->SrcEditor) page->SrcEditor->viewport()->update();
}

void TfrmMain::DeleteBreakPoint() {
  const int row = FDebug->WindowSet ? FDebug->WindowSet->BreakpointsWindow->SelectedIndex() : -1;
  if (row < 0 || row >= FDebug->Breakpoints.Count()) return;
  const TBreakPoint b = FDebug->Breakpoints.Item(row);
  if (b.Kind == 2) return;
  FDebug->Breakpoints.Delete(row);
  // The pages of that unit show their project's rows.
  for (const TOpenEditor& e : std::as_const(FOpenEditors))
    if (platform::SameText(e.Page->ShortName, b.UnitName)) ApplyBreakpointMarks(e.Page);
}

void TfrmMain::ClearBreakpoints() {
  FDebug->Breakpoints.Clear();
  // A page of another project keeps its project's marks.
  for (const TOpenEditor& e : std::as_const(FOpenEditors)) ApplyBreakpointMarks(e.Page);
}

TStatsGeneratorAVR* TfrmMain::StatisticsWindow() const { return FDebug ? FDebug->Statistics.data() : nullptr; }

int TfrmMain::ShowStatistics(bool reuse) {
  TIdeProject* project = GetActiveProject();
  if (!project) return 1;
  if (!reuse || !FDebug->Statistics) {
    delete FDebug->Statistics.data();
    FDebug->Statistics = new TStatsGeneratorAVR(this);
    FDebug->Statistics->OpenFolder = [this](const std::string& folder) { Launch(TLaunchKind::Folder, folder); };
    FDebug->Statistics->ShowError = [this](const QString& instruction, const QString& reason) {
      FDialogs->ShowError(instruction, reason, "");
    };
  }
  TStatsGeneratorAVR& w = *FDebug->Statistics;
  w.DeviceFileName = FIdeFolder + "Defs/" + project->DeviceName + ".qlk";
  w.UseHeap = project->UseHeap;
  w.ProjectName = project->FileName;
  w.ImageFolder = std::filesystem::path(project->FileName).parent_path().string() + "/Images/";
  w.TimeText = QDateTime::currentDateTime().toString(QLocale().dateFormat(QLocale::ShortFormat) + " " +
                                                     QLocale().timeFormat(QLocale::LongFormat)).toStdString();
  if (w.SetDBGFile(project->DebugFile) == 1) {
    FDialogs->ShowError("File not accessible.", "Failed to run statistics - DBG file is missing",
                        "An error occured while trying to read a .DBG file. You are probably trying to run stistics "
                        "without first making .dbg file. To make a .dbg file you need to succesfully build you "
                        "project first and run statistics.");
    return 1;
  }
  std::error_code error;
  FDebug->StatisticsStamp = std::filesystem::last_write_time(project->DebugFile, error);
  if (!w.isVisible()) w.show();
  return 0;
}

int TfrmMain::SaveBreakpoints(const std::string& fileName, const std::vector<TBreakPoint>* rows) {
  if (!FDebug || fileName.empty()) return -1;
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
  if (!folder.empty() && !std::filesystem::is_directory(folder, error)) {
    FDialogs->ShowError("Brakpoints not saved",
                        "Could not save brakpoints. Project directory renamed or does not exists.", "");
    return 0;
  }
  if (!editor::SaveBreakpointFile(fileName, rows ? *rows : FDebug->Breakpoints.Items()))
    FDialogs->ShowError("Brakpoints not saved", "Could not save breakpoints to \"" + QPath(fileName) + "\".",
                        "The file could not be written; it is left as it was.");
  return 0;
}

int TfrmMain::LoadBreakpoints() {
  if (!FDebug) return -1;
  TIdeProject* project = GetActiveProject();
  // All rows at once: the Breakpoints window is filled once, not once per
  // row. A project that was active before: its rows as they were when it
  // gave way (its file was not written since).
  TBreakPointList rows;
  if (const TKeptProjectWindows* kept = KeptWindowsOf(project); kept && kept->Breakpoints)
    rows = *kept->Breakpoints;
  else if (project)
    rows = ReadProjectBreakpoints(*project);
  FDebug->Breakpoints.Assign(std::move(rows));
  const int result = FDebug->Breakpoints.Count() > 0 ? 0 : -1;
  for (const TOpenEditor& e : std::as_const(FOpenEditors)) ApplyBreakpointMarks(e.Page);
  UpdateDebugActions();
  return result;
}

void TfrmMain::ApplyBreakpointMarks(TfrmEditor* page) {
  if (!FDebug || !page || !page->SrcEditor) return;
  page->ClearBreakpointMarks();
  for (const TBreakPoint& b : BreakpointRowsOf(*page))
    if (!b.UnitName.empty() && platform::SameText(b.UnitName, page->ShortName))
      page->AddBreakpointMark(page->SrcEditor->LineToRow(static_cast<int>(b.Line)), b.Enabled != 0);
  page->SrcEditor->viewport()->update();
}

// ---------------------------------------------------------------- watches and hints

namespace {

// A named constant of the page's last parse.
const TSymbol* ParsedConstant(TfrmEditor* page, const std::string& name) {
  if (!page || !page->Parser() || !page->Parser()->Compiler()) return nullptr;
  const auto* globals = page->Parser()->Compiler()->Globals.get();
  if (!globals) return nullptr;
  for (int32_t i = 0; i < globals->Count(); ++i) {
    auto* s = static_cast<const TSymbol*>(globals->Objects(i));
    if (s && (s->Kind == skConstant || s->Kind == skLiteral) && platform::SameText(s->Name, name)) return s;
  }
  return nullptr;
}

}  // namespace

void TfrmMain::AddWatchAtCaret() {
  TfrmEditor* page = GetActiveEditor();
  TAvrCore* sim = Debugger();
  if (!page || !sim || !FDebugging || !page->SrcEditor) return;
  if (page->IsCommentAtCaret() || page->IsWebLinkBeforeCaret() || page->IsImageLinkBeforeCaret() ||
      page->IsActiveCommentBeforeCaret())
    return;
  const std::string line = page->SrcEditor->Lines().Get(page->SrcEditor->CaretY() - 1);
  const int column = page->SrcEditor->CaretX();
  if (column - 1 > static_cast<int>(line.size())) return;
  THoverEvaluator evaluator(*sim);
  TResolvedChain chain;
  if (!evaluator.Resolve(DebugNameChain(line, column), chain)) return;
  DebuggerWindows().WatchAdd(chain);
}

void TfrmMain::HoverAt(TfrmEditor* page, int column, int row, QPoint pixel) {
  TAvrCore* sim = Debugger();
  if (!FDebugging || !sim || sim->Running) {
    CloseHoverHint();
    return;
  }
  if (!page || page != GetActiveEditor() || !page->SrcEditor) return;
  const editor::TDisplayCoord at{column, row};
  if (page->IsCommentAt(at) || page->IsWebLinkAt(at) || page->IsImageLinkAt(at) || page->IsActiveCommentAt(at))
    return;
  const int line = page->SrcEditor->RowToLine(row);
  if (line < 1 || line > page->SrcEditor->Lines().Count()) {
    CloseHoverHint();
    return;
  }
  const std::string text = page->SrcEditor->Lines().Get(line - 1);
  if (column - 1 > static_cast<int>(text.size())) {
    CloseHoverHint();
    return;
  }
  THoverEvaluator evaluator(*sim);
  evaluator.FindConstant = [page](const std::string& name) { return ParsedConstant(page, name); };
  const std::string hint = evaluator.HintText(text, column);
  if (hint.empty()) {
    CloseHoverHint();
    return;
  }
  FDebug->HintText = hint;
  QToolTip::showText(pixel - QPoint(0, 35), HintToRichText(hint), page->SrcEditor);
}

void TfrmMain::CloseHoverHint() {
  if (!FDebug) return;
  if (!FDebug->HintText.empty()) QToolTip::hideText();
  FDebug->HintText.clear();
}

}  // namespace qb::ide
