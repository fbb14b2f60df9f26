// An editor page in a small host: a recording main window (busy flag,
// dialogs answered from a script, toggle-breakpoint requests), fake
// breakpoints and bookmarks windows that keep their rows by the page's line
// rule, a fake parser that folds "if" ... "end if" blocks, and files in a
// scratch folder.
#pragma once

#include <QApplication>
#include <QImage>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ide/editor/page/editor_page.h"
#include "ide/editor/page/page_host.h"
#include "ide/common/dialogs.h"
#include "devkit/scratch.h"

namespace qb::ide::editor::testing {

class TRecordingHost : public IEditorPageHost {
 public:
  bool Busy = false;
  int BusyClears = 0;
  int ToggleRequests = 0;
  TScriptedDialogs Scripted;

  bool CodeInsightBusy() const override { return Busy; }
  void SetCodeInsightBusy(bool busy) override {
    if (Busy && !busy) ++BusyClears;
    Busy = busy;
  }
  TIdeProject* ActiveProject() override { return Project; }
  bool IsProjectModule(const std::string&) override { return false; }
  std::string IdeFolder() const override { return QB_COMPILER_DIR "/"; }
  IDialogs& Dialogs() override { return Scripted; }
  void ToggleBreakpoint() override { ++ToggleRequests; }
  void CloseHoverHint() override {}
  void RepaintProjectManager() override { ++ProjectRepaints; }
  int ProjectRepaints = 0;
  TIdeProject* Project = nullptr;

  // The launcher, the navigation history and the other main-window calls.
  struct TLaunch {
    TLaunchKind Kind;
    std::string Target;
  };
  std::vector<TLaunch> Launches;
  struct TNavigationPoint {
    std::string FileName;
    int Column, Line;
  };
  std::vector<TNavigationPoint> NavigationPoints;
  bool Links = true;
  int InterruptAssistantRuns = 0;
  int ParameterHints = 0;
  IChoiceDialog* ChoiceDialog() override { return &Scripted; }
  void Launch(TLaunchKind kind, const std::string& target) override { Launches.push_back({kind, target}); }
  void PushNavigationPoint(const std::string& fileName, int column, int line) override {
    NavigationPoints.push_back({fileName, column, line});
  }
  bool LinksActive() override { return Links; }
  QMenu* Menu = nullptr;
  QMenu* EditorPopupMenu() override { return Menu; }
  void RunInterruptAssistant() override { ++InterruptAssistantRuns; }
  void ActivateParameterHint() override { ++ParameterHints; }
};

// The rows of a breakpoints or bookmarks window: lines, moved by the same
// rule as the page's marks.
struct TFakeLineWindow {
  std::vector<int> Rows;
  std::vector<std::pair<int, int>> Heard;  // (first, delta)
  void Shift(int first, int delta) {
    Heard.push_back({first, delta});
    std::vector<int> kept;
    for (int line : Rows) {
      if (delta >= 0) {
        kept.push_back(LineAfterInsertion(line, first, delta));
      } else if (auto to = LineAfterDeletion(line, first, -delta)) {
        kept.push_back(*to);
      }
    }
    Rows = kept;
  }
  std::vector<int> Sorted() const {
    std::vector<int> s = Rows;
    std::sort(s.begin(), s.end());
    return s;
  }
};

// Folds each line that begins with "if" up to the next line that begins
// with "end if".
class TFakeParser : public TPageParser {
 public:
  int Parses = 0;
  int Parse(const TPageParseRequest& request) override {
    ++Parses;
    regions_.clear();
    list_.clear();
    std::vector<TFoldRegion*> open;
    int line = 0;
    for (std::string_view piece : SplitAtLineEnds(request.Text)) {
      ++line;
      std::string text(piece);
      size_t lead = text.find_first_not_of(' ');
      std::string body = lead == std::string::npos ? "" : text.substr(lead);
      if (body.rfind("end if", 0) == 0 && !open.empty()) {
        open.back()->EndLine = line;
        open.back()->EndColumn = static_cast<int>(lead) + 1;
        open.pop_back();
      } else if (body.rfind("if ", 0) == 0 && body.find("end if") == std::string::npos) {
        auto r = std::make_unique<TFoldRegion>();
        r->StartLine = line;
        r->StartColumn = static_cast<int>(lead) + 1;
        open.push_back(r.get());
        list_.push_back(r.get());
        regions_.push_back(std::move(r));
      }
    }
    return 0;
  }
  int ErrorCount() const override { return 0; }
  const TFoldRegions& FoldRegions() const override { return list_; }
  std::string ModuleName() const override { return {}; }
  int ModuleEndLine() const override { return 0; }
  std::vector<std::string> UsedModules() const override { return {}; }

 private:
  std::vector<std::unique_ptr<TFoldRegion>> regions_;
  TFoldRegions list_;
};

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

struct PageFixture {
  std::filesystem::path folder = qb::test::ScratchFolder("page");
  TRecordingHost host;
  TFakeLineWindow breakpointsWindow;
  TFakeLineWindow bookmarksWindow;
  std::unique_ptr<TfrmEditor> page;
  TFakeParser* parser = nullptr;

  std::string Path(const std::string& name) const { return (folder / name).string(); }

  // Opens (or creates) a page for the file and wires it as the main window
  // does; the page is shown at the given size. Its parser is the fake one
  // unless `makeParser` makes another. Every seam is in place before the
  // parse tick the load started can run, and that tick waits while the page
  // is shown: its 400 ms start when Open returns, however long showing took
  // on a loaded machine.
  using TParserMaker = std::function<std::unique_ptr<TPageParser>(TfrmEditor&)>;
  TfrmEditor& Open(const std::string& name, const std::string* content = nullptr, QSize size = QSize(640, 400),
                   const TParserMaker& makeParser = nullptr) {
    if (content) WriteBytes(folder / name, *content);
    page = std::make_unique<TfrmEditor>(host, Path(name));
    const bool tick = page->Timer1.isActive();
    page->Timer1.stop();
    if (makeParser) {
      parser = nullptr;
      page->SetParser(makeParser(*page));
    } else {
      auto fake = std::make_unique<TFakeParser>();
      parser = fake.get();
      page->SetParser(std::move(fake));
    }
    page->OnGetProcessor = [] { return nullptr; };
    page->OnBreakpointLinesChanged = [this](int first, int delta) { breakpointsWindow.Shift(first, delta); };
    page->OnBookmarkLinesChanged = [this](int first, int delta) { bookmarksWindow.Shift(first, delta); };
    page->resize(size);
    page->show();
    QApplication::processEvents();
    if (tick) page->Timer1.start();
    return *page;
  }

  // A breakpoint set by the user: window row and page mark.
  void AddBreakpoint(int line) {
    breakpointsWindow.Rows.push_back(line);
    page->AddBreakpointMark(page->SrcEditor->LineToRow(line), true);
  }
  void AddBookmark(int line, int number) {
    bookmarksWindow.Rows.push_back(line);
    page->AddBookmark(line, number, false, "", page->FileName);
  }
};

// "line 1" ... "line n", CR LF separated.
inline std::string NumberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    if (i > 1) text += "\r\n";
    text += "line " + std::to_string(i);
  }
  return text;
}

}  // namespace qb::ide::editor::testing
