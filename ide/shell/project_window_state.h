// What the main window's tool windows keep of a project while another
// project of its group is active: the Bookmarks window's rows, the
// Breakpoints window's rows and the Messages window's messages. Taken when
// the project gives way, given back when it is active again and written to
// its ".bmk" and ".brk" files when it closes without being active. Lines
// of its open pages edited meanwhile move its rows as they move the
// windows' own.
#pragma once

#include <optional>
#include <vector>

#include "compiler/sim/debugger.h"
#include "ide/editor/tools/search/search_core.h"
#include "ide/projects/project.h"
#include "ide/projects/project_group.h"
#include "ide/shell/build/build_core.h"

namespace qb::ide {

struct TKeptProjectWindows final : TProjectWindowState {
  std::optional<editor::TBookmarkRows> Bookmarks;
  std::optional<TBreakPointList> Breakpoints;
  std::optional<std::vector<TIdeMessage>> Messages;
};

// The project's kept record; nullptr when it has none. `make` creates an
// empty one when missing.
TKeptProjectWindows* KeptWindowsOf(TIdeProject* project, bool make = false);

// Lines of a page were inserted (delta > 0) or deleted (delta < 0) at
// `first`: the bookmarks the group's other projects keep for that file (by
// full name) move as the window's rows do. (A page's breakpoints move in
// its own project's rows: TfrmMain::ShiftBreakpointRows.)
void ShiftKeptBookmarks(TProjectGroup& group, const std::string& fileName, int first, int delta);

}  // namespace qb::ide
