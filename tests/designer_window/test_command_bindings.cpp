// The commands the main window hands its extensions and those the designer
// window hands the main window's menus: each member, triggered, runs the
// action of its own name and no other (their handlers taken off, so that
// only the wiring is tried).
#include <QAction>
#include <QSignalSpy>

#include <map>
#include <memory>

#include "designer/workspace/designer_window.h"
#include "ide/shell/shell_host.h"
#include "main_window_fixture.h"

namespace qb::ide {
namespace test_command_bindings {
namespace {

using qb::workspace::TfrmPNRAMain;

// Both tests follow the same path: start the window, Unplug its actions, then pass each row of a
// table to ExpectRunsOwn. Unplug fills the map of spies that ExpectRunsOwn reads, so it has to run
// first, and only once the actions exist.
class CommandBindingsTest : public TDesignerMainWindowTest {
 protected:
  CommandBindingsTest() : TDesignerMainWindowTest("cb") {}

  // Every action of the window without its handlers; a spy on each.
  void Unplug() {
    // findChildren searches the whole object tree below the main window, not just its direct
    // children. An action created after this loop has no spy and keeps its handlers.
    for (QAction* a : FMain->findChildren<QAction*>()) {
      // Null receiver and null method cut every connection of the signal, so triggering a command
      // such as actFileCloseAll does no real work. This has to come before the spy is made,
      // because the spy listens through a connection of its own.
      QObject::disconnect(a, &QAction::triggered, nullptr, nullptr);
      // Triggering a checkable action also emits toggled, so handlers attached there would still
      // run.
      QObject::disconnect(a, &QAction::toggled, nullptr, nullptr);
      // QAction::trigger() does nothing on a disabled action, and the count would stay 0 whatever
      // the wiring.
      a->setEnabled(true);
      Spies[a] = std::make_unique<QSignalSpy>(a, &QAction::triggered);
    }
  }
  // Triggers the member's action: exactly the action named runs.
  void ExpectRunsOwn(QAction* member, QAction* own, const char* name) {
    // An ASSERT leaves only this helper, so the calling loop goes on with its next row.
    ASSERT_NE(own, nullptr) << name << " is no action of the window";
    ASSERT_NE(member, nullptr) << name;
    // Counts left by the previous command would otherwise add to this one.
    for (auto& [a, spy] : Spies) spy->clear();
    member->trigger();
    // All spies are checked, not just the expected one. If Copy were bound to actCut, two checks
    // would fail: actCut counts 1 instead of 0, and actCopy 0 instead of 1.
    for (auto& [a, spy] : Spies)
      EXPECT_EQ(spy->count(), a == own ? 1 : 0) << name << ": " << a->objectName().toStdString();
  }
  // The keys are borrowed pointers to the window's actions. The spies are held by pointer because
  // a QSignalSpy, being a QObject, cannot be copied or moved.
  std::map<QAction*, std::unique_ptr<QSignalSpy>> Spies;
};

TEST_F(CommandBindingsTest, EachShellCommandRunsItsOwnAction) {
  StartMainWindow();
  using C = TShellCommands;
  // Each row pairs a pointer to member with the name looked up in the window. A command added to
  // TShellCommands needs a row here, or the size check below stops the build.
  const std::pair<QAction* C::*, const char*> commands[] = {
      {&C::FileNew, "actFileNew"},
      {&C::FileSave, "actFileSave"},
      {&C::FileSaveAs, "actFileSaveAs"},
      {&C::SaveAll, "actSaveAll"},
      {&C::FileClose, "actFileClose"},
      {&C::FileCloseAll, "actFileCloseAll"},
      {&C::Undo, "actUndo"},
      {&C::Redo, "actRedo"},
      {&C::Cut, "actCut"},
      {&C::Copy, "actCopy"},
      {&C::Paste, "actPaste"},
      {&C::Delete, "actDelete"},
      {&C::SelectAll, "actSelectAll"},
      {&C::AddToProject, "actAddToProject"},
      {&C::ViewBreakpoints, "actViewBreakpoints"},
      {&C::ViewProjectManager, "actViewProjectManager"},
      {&C::ViewQuickConverter, "actViewQuickConverter"},
      {&C::ProjectSetup, "actProjectSetup"},
      {&C::ViewMessages, "actViewMessages"},
      {&C::ViewCodeExplorer, "actViewCodeExplorer"},
      {&C::ViewBookmarks, "ActViewBookmarks"},
      {&C::ViewLibraryManager, "actViewLibraryManager"},
      {&C::ViewWatchWindow, "actViewWatchWindow"},
      {&C::ViewRoutineList, "actViewRoutineList"},
      {&C::ViewImagePreview, "actViewImagePreview"},
      {&C::ViewProjectExplorer, "actViewProjectExplorer"},
      {&C::StartPage, "actStartPage"},
      {&C::CloseProjectGroup, "actCloseProjectGroup"},
      {&C::ShowDesign, "actShowDesign"},
      {&C::ImportPNRAProject, "actImportPNRAProject"},
      {&C::GenerateCode, "actGenerateCode"},
      {&C::GenerateCode4All, "actGenerateCode4All"},
      {&C::GenerateAndBuildAll, "actGenerateAndBuildAll"},
      {&C::ViewPNRAWindows, "actViewPNRAWindows"},
      {&C::ViewPNRADisplay, "actViewPNRADisplay"},
      {&C::ViewPNRAInspector, "actViewPNRAInspector"},
      {&C::ViewPNRATools, "actViewPNRATools"},
      {&C::ViewPNRALayers, "actViewPNRALayers"},
      {&C::ViewCompareList, "actViewCompareList"},
      {&C::ViewScreenToolbar, "actViewScreenToolbar"},
      {&C::ViewAlignToolbar, "actViewAlignToolbar"},
      {&C::ViewZoomToolbar, "actViewZoomToolbar"},
      {&C::ViewEditToolbar, "actViewEditToolbar"},
  };
  // Every command member is in the table (the five menus are the rest).
  static_assert(sizeof(C) == (std::size(commands) + 5) * sizeof(void*), "a command the test does not try");
  // The commands are read through the host interface rather than from the window's own type.
  const IShellHost& host = *FMain;
  Unplug();
  for (const auto& [member, name] : commands) {
    SCOPED_TRACE(name);
    ExpectRunsOwn(host.Commands().*member, FMain->Action(name), name);
  }
}

TEST_F(CommandBindingsTest, EachDesignerMenuCommandRunsItsOwnAction) {
  StartMainWindow();
  // The project is opened before Unplug, so that actions existing by then get their spies too.
  ASSERT_EQ(Host().OpenDesignerProjectFile(DesignerProject()), 0);
  TfrmPNRAMain* window = TfrmPNRAMain::Instance();
  ASSERT_NE(window, nullptr);
  using M = TfrmPNRAMain::TMenuCommands;
  const std::pair<QAction* M::*, const char*> commands[] = {
      {&M::Cut, "actDgrCut"},
      {&M::Copy, "actDgrCopy"},
      {&M::Paste, "actDgrPaste"},
      {&M::DeleteSelected, "actDeleteSelected"},
      {&M::SelectAll, "actDgrSelectAll"},
      {&M::Undo, "actDgrUndo"},
      {&M::Redo, "actDgrRedo"},
      {&M::AddScreen, "actAddScreen"},
      {&M::DeleteScreen, "actDeleteScreen"},
      {&M::NextScreen, "actNextScreen"},
      {&M::PreviousScreen, "actPreviousScreen"},
      {&M::ImportScreen, "actImportScreen"},
      {&M::ExportScreen, "actExportScreen"},
      {&M::ZoomIn, "actZoomIn"},
      {&M::ZoomOut, "actZoomOut"},
      {&M::AlignLeft, "actAlignLeft"},
      {&M::AlignRight, "actAlignRight"},
      {&M::AlignVerticalCenters, "actAlignVertialCenters"},
      {&M::AlignTop, "actAlignTop"},
      {&M::AlignBottom, "actAlignBottom"},
      {&M::AlignHorizontalCenters, "actAlignHorizontalCenters"},
      {&M::MakeSameWidth, "actMakeSameWidth"},
      {&M::MakeSameHeight, "actMakeSameHeight"},
      {&M::MakeSameSize, "actMakeSameSize"},
      {&M::SpaceEquallyHorz, "actSpaceEquallyHorz"},
      {&M::SpaceEquallyVert, "actSpaceEquallyVert"},
      {&M::StickHorizontal, "actStickHorizontal"},
      {&M::StickVertical, "actStickVertical"},
      {&M::ResourceCollection, "actResourceCollection"},
  };
  // The check compares sizes: 29 rows match 29 pointers, and a thirtieth member without a row
  // breaks the build. It sees the number only, so each row has to name a different member.
  static_assert(sizeof(M) == std::size(commands) * sizeof(void*), "a command the test does not try");
  Unplug();
  for (const auto& [member, name] : commands) {
    SCOPED_TRACE(name);
    // The member comes from the designer window's menu commands and the expected action from that
    // window's own lookup, while the spies were gathered from the main window's tree.
    ExpectRunsOwn(window->MenuCommands().*member, window->Action(name), name);
  }
}

}  // namespace
}  // namespace test_command_bindings
}  // namespace qb::ide
