// Add Existing File with the Active Comments Editor open: a comment file
// added to "Active Comments Files" appears in its list and is shown, a
// picture added to "Image Files" and a file added to "Other Files" become
// choices of the shown comment at once.
#include <QAction>
#include <QComboBox>

#include "ide/editor/tools/comments/active_links.h"
#include "ide/editor/page/comment_file.h"
#include "ide/editor/tools/comments/property_grid.h"
#include "shell_fixture.h"

namespace qb::ide {
namespace test_add_comment_files {
namespace {

TEST_F(ShellFixture, AddExistingFileRefreshesTheActiveCommentsEditor) {
  TfrmMain& main = Start();
  ASSERT_EQ(main.OpenProject(Project("ac", {"ac.qbas"})), 0);
  ASSERT_NE(main.GetActiveEditor(), nullptr);
  main.Action("actActiveCommentEditor")->trigger();
  auto* links = static_cast<comments::TfrmActiveLinks*>(main.ActiveCommentEditor());
  ASSERT_NE(links, nullptr);
  EXPECT_EQ(links->AdvComboBox1->count(), 0);

  comments::TActiveComment comment;
  comment.Name = "wiring";
  test::WriteAll(FRoot / "ac" / "wiring.xml", comments::JoinCommentLines(comments::CommentLines(comment)));
  test::WriteAll(FRoot / "extra" / "board.png", std::string("\x89PNG\r\n\x1a\n", 8));
  test::WriteAll(FRoot / "extra" / "datasheet.txt", "pins\r\n");
  auto add = [&](const char* folder, const fs::path& file) {
    Tree()->setCurrentIndex(Node(folder));
    FileDialogs.Answer({QString::fromStdString(file.string())});
    main.Action("actAddToProject")->trigger();
  };

  add("Active Comments Files", FRoot / "ac" / "wiring.xml");
  ASSERT_EQ(links->AdvComboBox1->count(), 1);
  EXPECT_EQ(links->AdvComboBox1->currentText(), "wiring");
  EXPECT_EQ(links->CurrentPath, (FRoot / "ac" / "wiring.xml").string());

  EXPECT_FALSE(links->Inspector->EditValue("Image", "board.png"));
  add("Image Files", FRoot / "extra" / "board.png");
  EXPECT_TRUE(links->Inspector->EditValue("Image", "board.png"));

  EXPECT_FALSE(links->Inspector->EditValue("File", "datasheet.txt"));
  add("Other Files", FRoot / "extra" / "datasheet.txt");
  EXPECT_TRUE(links->Inspector->EditValue("File", "datasheet.txt"));
  links->Changed = false;
  links->hide();
}

}  // namespace
}  // namespace test_add_comment_files
}  // namespace qb::ide
