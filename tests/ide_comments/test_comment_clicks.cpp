// Clicks on active comments of a page: the comment's event goes to the
// launcher (the main window hands every target to TLauncher, here with a
// recording opener), which opens only http(s) addresses as web addresses
// and only documents (no program, no script) as local files. A broken
// comment file is reported and opens nothing.
#include <gtest/gtest.h>

#include <QImage>

#include "ide/common/launcher.h"
#include "tests/ide_comments/links_fixture.h"

namespace qb::ide::comments::testing {
namespace test_comment_clicks {
namespace {

struct ClickFixture : ProjectPageFixture {
  TRecordingOpener opener;
  ClickFixture() {
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    picture.save(QString::fromStdString(ProjectFile("board.png")));
    project.AddFile(ProjectFile("board.png"), false, 0, 0);
    editor::testing::WriteBytes(ProjectFile("flash.sh"), "#!/bin/sh\necho flashed\n");
    project.AddFile(ProjectFile("flash.sh"), false, 0, 0);
    editor::testing::WriteBytes(ProjectFile("notes.txt"), "notes\n");
    project.AddFile(ProjectFile("notes.txt"), false, 0, 0);
  }
  // What the main window does with each target the page hands on.
  void RunLaunches() {
    for (const auto& l : host.Launches) TLauncher(host.Scripted, opener).Launch(l.Kind, QString::fromStdString(l.Target));
  }
};

TActiveComment Comment(const std::string& name, const std::string& url, const std::string& file,
                       const std::string& onLeft) {
  TActiveComment c;
  c.Name = name;
  c.Url = url;
  c.File = file;
  c.OnLeftClick = onLeft;
  return c;
}

TEST(CommentClicks, EventsReachTheLauncherOnlyAsWhatTheyAre) {
  struct Case {
    TActiveComment comment;
    bool confirm;  // the launcher asks before opening a file
    std::vector<std::pair<TLaunchKind, std::string>> opened;
    bool refused;  // the launcher said why it opened nothing
  };
  ClickFixture f;
  TfrmEditor& page = f.OpenSource("program Demo\r\nend.\r\n");
  std::vector<Case> cases = {
      {Comment("web", "https://example.org/docs?a=1&b=2", "", "OpenUrl"), false,
       {{TLaunchKind::WebAddress, "https://example.org/docs?a=1&b=2"}}, false},
      {Comment("local", "file:///etc/passwd", "", "OpenUrl"), false, {}, true},
      {Comment("pic", "", "board.png", "OpenFile"), true, {{TLaunchKind::LocalFile, f.ProjectFile("board.png")}},
       false},
      {Comment("doc", "https://example.org/", "notes.txt", "OpenFile"), true,
       {{TLaunchKind::LocalFile, f.ProjectFile("notes.txt")}}, false},
      {Comment("script", "", "flash.sh", "OpenFile"), false, {}, true},
      {Comment("quiet", "https://example.org/", "notes.txt", "None"), false, {}, false},
  };
  for (const Case& c : cases) {
    f.AddComment(c.comment);
    f.host.Launches.clear();
    f.host.Scripted.Clear();
    f.opener.Calls.clear();
    if (c.confirm) f.host.Scripted.Answer(idYes);
    page.Search4LeftClickEvent("ac:" + c.comment.Name);
    f.RunLaunches();
    std::vector<std::pair<TLaunchKind, std::string>> opened;
    for (const auto& call : f.opener.Calls) opened.push_back({call.Kind, call.Target.toStdString()});
    EXPECT_EQ(opened, c.opened) << c.comment.Name;
    bool refused = false;
    for (const auto& shown : f.host.Scripted.Shown()) refused = refused || shown.Kind == "ShowError";
    EXPECT_EQ(refused, c.refused) << c.comment.Name;
    EXPECT_EQ(f.host.Scripted.PendingAnswers(), 0u) << c.comment.Name;
  }
}

TEST(CommentClicks, ABrokenCommentFileIsReportedOpensNothingAndStaysOnDisk) {
  ClickFixture f;
  TfrmEditor& page = f.OpenSource("program Demo\r\nend.\r\n");
  const std::string unknown = JoinCommentLines(CommentLines(Comment("run", "https://example.org/", "", "OpenUrl")));
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"malformed", "<malformed><Attributes><Url>https://example.org/</Url>\r\n"},
      {"rootless", "<!-- nothing here -->\r\n"},
      {"run", unknown.substr(0, unknown.find("OpenUrl</OnLeftClick>")) + "RunProgram" +
                  unknown.substr(unknown.find("</OnLeftClick>"))},
  };
  for (const Case& c : cases) {
    std::string path = f.AddCommentText(c.name, c.text);
    f.host.Launches.clear();
    f.host.Scripted.Clear();
    page.Search4LeftClickEvent(std::string("ac:") + c.name);
    EXPECT_TRUE(f.host.Launches.empty()) << c.name;
    ASSERT_EQ(f.host.Scripted.Shown().size(), 1u) << c.name;
    EXPECT_EQ(f.host.Scripted.Shown()[0].Instruction, "XML Error") << c.name;
    EXPECT_EQ(editor::testing::ReadBytes(path), c.text) << c.name;
  }
}

}  // namespace
}  // namespace test_comment_clicks
}  // namespace qb::ide::comments::testing
