// The Library Manager following a project whose used libraries changed
// outside the window (the screen code generator adds and drops the ones
// its code needs): the ticks, the library modules the build passes to the
// compiler, and the libraries the installation lacks.
#include <QTest>

#include "ide/common/dialogs.h"
#include "ide/projects/library_manager.h"
#include "tests/ide_insight/library_fixture.h"

namespace qb::ide {
namespace {

class LibraryProjectUpdateTest : public LibraryManagerTest {
 protected:
  void SetUp() override {
    LibraryManagerTest::SetUp();
    Window = std::make_unique<TfrmLibraryManager>(Ide.string(), Dialogs);
    Window->SetProject(&Project);
    Window->Catalog().SetDevice(&Device);
    Window->FillLibraryTree(true);
    Window->OnMissingLibraries = [this](const std::vector<std::string>& aliases) { Missing.push_back(aliases); };
  }
  bool Ticked(const std::string& alias) {
    for (int r = 0; r < Window->Model->rowCount(); ++r) {
      QModelIndex root = Window->Model->index(r, 0);
      for (int l = 0; l < Window->Model->rowCount(root); ++l) {
        QModelIndex i = Window->Model->index(l, 0, root);
        if (Window->Model->NodeData(i)->Text == alias) return Window->Model->data(i, Qt::CheckStateRole).toInt() == Qt::Checked;
      }
    }
    ADD_FAILURE() << alias << " has no node";
    return false;
  }

  TScriptedDialogs Dialogs;
  std::unique_ptr<TfrmLibraryManager> Window;
  std::vector<std::vector<std::string>> Missing;
};

TEST_F(LibraryProjectUpdateTest, TicksFollowTheProjectAndTheBuildGetsTheirModules) {
  // A generation added Beta and two libraries this installation does not
  // have for the device.
  Project.Useses = {"Beta", "TFT", "Conversions"};
  Window->ShowProjectLibraries(Project);
  EXPECT_TRUE(Ticked("Beta"));
  EXPECT_FALSE(Ticked("Alpha"));  // Beta's dependency: none is followed
  EXPECT_FALSE(Ticked("Gamma"));
  EXPECT_EQ(Modules(), std::vector<std::string>{"__Lib_Beta"});
  ASSERT_EQ(Missing.size(), 1u);
  EXPECT_EQ(Missing[0], (std::vector<std::string>{"TFT", "Conversions"}));

  // What the build does first: the ticks become the project's modules,
  // which name the libraries on the compiler's command line, and the
  // missing ones are named again (the build cleared the messages).
  Project.LibraryModules.clear();
  Window->StoreCheckedLibraries(Project);
  EXPECT_EQ(Modules(), std::vector<std::string>{"__Lib_Beta"});
  ASSERT_EQ(Missing.size(), 2u);
  EXPECT_EQ(Missing[1], Missing[0]);
  Missing.clear();

  // The next generation no longer needs Beta and needs Gamma.
  Project.Useses = {"Gamma", "TFT"};
  Window->ShowProjectLibraries(Project);
  EXPECT_FALSE(Ticked("Beta"));
  EXPECT_TRUE(Ticked("Gamma"));
  EXPECT_EQ(Modules(), std::vector<std::string>{"__Lib_Gamma"});
  ASSERT_EQ(Missing.size(), 1u);
  EXPECT_EQ(Missing[0], std::vector<std::string>{"TFT"});

  // Every library installed: nothing is reported.
  Project.Useses = {"Alpha", "PkgOne"};
  Window->ShowProjectLibraries(Project);
  EXPECT_TRUE(Ticked("Alpha"));
  EXPECT_TRUE(Ticked("PkgOne"));
  Window->StoreCheckedLibraries(Project);
  EXPECT_EQ(Missing.size(), 1u);
}

TEST_F(LibraryProjectUpdateTest, AnotherProjectLeavesTheWindowAlone) {
  TIdeProject other;
  other.Useses = {"Alpha", "TFT"};
  Window->ShowProjectLibraries(other);
  EXPECT_FALSE(Ticked("Alpha"));
  EXPECT_TRUE(Project.LibraryModules.empty());
  EXPECT_TRUE(Missing.empty());
}

}  // namespace
}  // namespace qb::ide
