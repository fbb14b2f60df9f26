// What an extension adds to the main window through the host interface,
// seen through the window: hooks added one after another all run, in the
// order they were added.
#include <string>
#include <vector>

#include "ide/shell/shell_host.h"
#include "tests/ide_projects_shell/shell_fixture.h"

namespace qb::ide {
namespace test_shell_host {
namespace {

class ShellHostTest : public ShellFixture {
 protected:
  // What the hooks saw; kept by the fixture, as the hooks run again while
  // the window closes.
  std::vector<std::string> Ran;
  bool KeepActive = false;
};

// Two checks and two hooks of the active project's change, each added
// through the interface: a switch asks both checks and then runs both
// hooks, in the order added; a check that keeps the active project stops
// the switch before any hook runs.
TEST_F(ShellHostTest, HooksAddedThroughTheInterfaceAllRunWhenTheActiveProjectChanges) {
  TfrmMain& main = Start();
  ASSERT_EQ(main.OpenProject(Project("a", {"a.qbas"}), true, true, false, true, true), 0);
  ASSERT_EQ(main.OpenProject(Project("b", {"b.qbas"}), false, true, false, false, false), 0);
  IShellHost& host = main;
  TIdeProject* a = host.ActiveProject();
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(host.ProjectGroup().Count(), 2);
  TIdeProject* b = host.ProjectGroup().At(1);
  ASSERT_NE(b, a);

  static const auto name = [](TIdeProject* p) {
    return p ? fs::path(p->FileName).stem().string() : std::string("none");
  };
  host.AddActiveProjectChangeCheck([this](TIdeProject* next, bool&) { Ran.push_back("check 1 " + name(next)); });
  host.AddActiveProjectChangeCheck([this](TIdeProject* next, bool& allow) {
    Ran.push_back("check 2 " + name(next));
    if (KeepActive) allow = false;
  });
  host.AddActiveProjectChanged([this](TIdeProject* p) { Ran.push_back("changed 1 " + name(p)); });
  host.AddActiveProjectChanged([this](TIdeProject* p) { Ran.push_back("changed 2 " + name(p)); });

  host.MakeProjectActive(b);
  EXPECT_EQ(host.ActiveProject(), b);
  EXPECT_EQ(Ran, (std::vector<std::string>{"check 1 b", "check 2 b", "changed 1 b", "changed 2 b"}));

  Ran.clear();
  KeepActive = true;
  host.MakeProjectActive(a);
  EXPECT_EQ(host.ActiveProject(), b);
  EXPECT_EQ(Ran, (std::vector<std::string>{"check 1 a", "check 2 a"}));
  KeepActive = false;
}

}  // namespace
}  // namespace test_shell_host
}  // namespace qb::ide
