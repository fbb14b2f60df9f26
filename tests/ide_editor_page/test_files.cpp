// Loading and saving: tabs, Windows-1252 bytes and CR LF, the highlighter
// after Save As, the external-change check, picture pages and failed loads.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>

#include "ide/projects/project.h"
#include "tests/ide_editor_page/page_fixture.h"

namespace qb::ide::editor::testing {
namespace test_files {
namespace {

TEST(PageFiles, TabsBecomeBlanksAndAreNotSavedBack) {
  PageFixture f;
  std::string empty;
  TfrmEditor& page = f.Open("tabs.qbas", &empty);
  page.SrcEditor->SetTabWidth(4);
  WriteBytes(f.folder / "tab.qbas", "a\tb\r\n\tc\t\r\n");
  ASSERT_FALSE(page.LoadFromFile(f.Path("tab.qbas")));
  EXPECT_EQ(page.SrcEditor->Lines().Get(0), "a    b");
  EXPECT_EQ(page.SrcEditor->Lines().Get(1), "    c    ");
  EXPECT_FALSE(page.IsModified());
  EXPECT_EQ(page.ShortName, "tab.qbas");
  ASSERT_FALSE(page.SaveToFile(f.Path("tab.qbas")));
  EXPECT_EQ(ReadBytes(f.folder / "tab.qbas"), "a    b\r\n    c    \r\n");
}

TEST(PageFiles, EightBitTextRoundTripsAndEditedLineIsSavedWithCrLf) {
  PageFixture f;
  // Windows-1252 letters and the bytes 0x80-0xFF, UTF-8 multi-byte text (kept
  // as its bytes), a line to edit and an empty line.
  std::string high;
  for (int b = 0x80; b <= 0xFF; ++b) high += static_cast<char>(b);
  const std::string lines[] = {"caf\xE9 \x80", high, "x = 1", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC", ""};
  std::string original, expected;
  for (const std::string& l : lines) {
    original += l + "\r\n";
    expected += (l == "x = 1" ? std::string("x = 10") : l) + "\r\n";
  }
  TfrmEditor& page = f.Open("bytes.qbas", &original);
  EXPECT_EQ(page.SrcEditor->Lines().Get(1), high);
  page.SrcEditor->setFocus();
  page.SrcEditor->SetCaretXY({6, 3});
  QTest::keyClicks(page.SrcEditor, "0");
  EXPECT_TRUE(page.IsModified());
  ASSERT_FALSE(page.SaveToFile(page.FileName));
  EXPECT_EQ(ReadBytes(f.folder / "bytes.qbas"), expected);
  EXPECT_FALSE(page.IsModified());

  // Lines read with LF are written with CR LF.
  std::string lf = "one\ntwo\n";
  PageFixture g;
  TfrmEditor& second = g.Open("lf.qbas", &lf);
  ASSERT_FALSE(second.SaveToFile(second.FileName));
  EXPECT_EQ(ReadBytes(g.folder / "lf.qbas"), "one\r\ntwo\r\n");
}

TEST(PageFiles, HighlighterFollowsTheExtension) {
  struct TCase {
    const char* name;
    THighlighterKind kind;
  };
  const TCase cases[] = {{"a.qbas", THighlighterKind::Basic}, {"noext", THighlighterKind::Basic},
                         {"a.PAS", THighlighterKind::Pascal}, {"a.h", THighlighterKind::C},
                         {"a.html", THighlighterKind::Html},  {"P16F.qlk", THighlighterKind::Xml},
                         {"a.lst", THighlighterKind::AvrAsm}, {"a.asm", THighlighterKind::AvrAsm},
                         {"a.txt", THighlighterKind::None}};
  for (const TCase& c : cases) {
    PageFixture f;
    TfrmEditor& page = f.Open(c.name);
    EXPECT_EQ(page.HighlighterKind(), c.kind) << c.name;
    EXPECT_EQ(page.SrcEditor->Highlighter() != nullptr, c.kind != THighlighterKind::None) << c.name;
    EXPECT_TRUE(page.IsModified()) << "a missing file gives a modified page: " << c.name;
  }
  // Save As under a BASIC name switches to the BASIC highlighter.
  PageFixture f;
  std::string text = "dim x as byte\r\n";
  TfrmEditor& page = f.Open("notes.txt", &text);
  ASSERT_EQ(page.HighlighterKind(), THighlighterKind::None);
  ASSERT_FALSE(page.SaveToFile(f.Path("notes.qbas")));
  EXPECT_EQ(page.HighlighterKind(), THighlighterKind::Basic);
  EXPECT_NE(page.SrcEditor->Highlighter(), nullptr);
  EXPECT_EQ(page.FileName, f.Path("notes.qbas"));
  EXPECT_EQ(page.ShortName, "notes.txt");
}

TEST(PageFiles, SavingAFileTheIdeCreatedClearsItsProjectMark) {
  PageFixture f;
  TIdeProject project;
  f.host.Project = &project;
  project.Files.Add(f.Path("fresh.qbas"), 1);
  project.Files.Add(f.Path("other.qbas"), 1);
  TfrmEditor& page = f.Open("fresh.qbas");
  ASSERT_TRUE(page.IsModified());
  ASSERT_FALSE(page.SaveToFile(page.FileName));
  EXPECT_EQ(project.Files[0].Flags, 0);
  EXPECT_EQ(project.Files[1].Flags, 1);
  EXPECT_EQ(f.host.ProjectRepaints, 1);
  ASSERT_FALSE(page.SaveToFile(page.FileName));
  EXPECT_EQ(f.host.ProjectRepaints, 1);
  f.host.Project = nullptr;
}

void Touch(const std::filesystem::path& path, const std::string& bytes) {
  // Two writes within one second, each with a distinct modification time:
  // the stamp is set 10 ms after the last one (the file's, or the last one
  // set here when the file was removed) instead of waited for.
  static std::filesystem::file_time_type last;
  std::error_code ec;
  const auto before = std::filesystem::last_write_time(path, ec);
  if (!ec && before > last) last = before;
  WriteBytes(path, bytes);
  last += std::chrono::milliseconds(10);
  std::filesystem::last_write_time(path, last);
}

TEST(PageFiles, ExternalChangesWithinOneSecondAreEachNoticed) {
  PageFixture f;
  std::string text = "aaa\r\n";
  TfrmEditor& page = f.Open("ext.qbas", &text);
  page.ExternalChangeMode = 1;
  page.CheckExternalChange();
  EXPECT_EQ(page.SrcEditor->Lines().Get(0), "aaa") << "no change, no reload";
  Touch(f.folder / "ext.qbas", "bbb\r\n");
  page.CheckExternalChange();
  EXPECT_EQ(page.SrcEditor->Lines().Get(0), "bbb");
  Touch(f.folder / "ext.qbas", "c\tc\r\n");  // same size; the reload keeps the TAB
  page.CheckExternalChange();
  EXPECT_EQ(page.SrcEditor->Lines().Get(0), "c\tc");
  EXPECT_FALSE(page.IsModified());
  EXPECT_TRUE(f.host.Scripted.Shown().empty());

  // Prompt: No keeps the text and takes the new stamp; Yes reloads.
  page.ExternalChangeMode = 0;
  Touch(f.folder / "ext.qbas", "ddd\r\n");
  f.host.Scripted.Answer(idNo);
  page.CheckExternalChange();
  ASSERT_EQ(f.host.Scripted.Shown().size(), 1u);
  const TShownDialog& shown = f.host.Scripted.Shown()[0];
  EXPECT_EQ(shown.Kind, "ConfirmYesNo");
  EXPECT_EQ(shown.Instruction, "File \"ext.qbas\" has changed");
  EXPECT_EQ(shown.Content, QString::fromStdString("File \"" + page.FileName +
                                                  "\" has changed externally.\r\nDo you want to load new content?"));
  EXPECT_EQ(page.SrcEditor->Lines().Get(0), "c\tc");
  page.CheckExternalChange();
  EXPECT_EQ(f.host.Scripted.Shown().size(), 1u) << "the same change is not asked about twice";
  Touch(f.folder / "ext.qbas", "eee\r\n");
  f.host.Scripted.Answer(idYes);
  page.CheckExternalChange();
  EXPECT_EQ(page.SrcEditor->Lines().Get(0), "eee");

  // A file that went away is reported once; the page keeps its text and
  // counts as modified, so closing it asks and saving writes it again.
  page.ExternalChangeMode = 1;
  std::filesystem::remove(f.folder / "ext.qbas");
  page.CheckExternalChange();
  page.CheckExternalChange();
  EXPECT_EQ(page.SrcEditor->Lines().Get(0), "eee");
  ASSERT_EQ(f.host.Scripted.Shown().size(), 3u);
  EXPECT_EQ(f.host.Scripted.Shown()[2].Kind, "ShowInfo");
  EXPECT_EQ(f.host.Scripted.Shown()[2].Instruction, "File \"ext.qbas\" has been deleted");
  EXPECT_TRUE(page.IsModified());
  // Back on disk while the page has unsaved changes: even without prompts
  // the page asks before a reload throws them away; No keeps them.
  Touch(f.folder / "ext.qbas", "ggg\r\n");
  f.host.Scripted.Answer(idNo);
  page.CheckExternalChange();
  ASSERT_EQ(f.host.Scripted.Shown().size(), 4u);
  EXPECT_EQ(f.host.Scripted.Shown()[3].Kind, "ConfirmYesNo");
  EXPECT_EQ(page.SrcEditor->Lines().Get(0), "eee");
  EXPECT_TRUE(page.IsModified());
  Touch(f.folder / "ext.qbas", "hhh\r\n");
  f.host.Scripted.Answer(idYes);
  page.CheckExternalChange();
  EXPECT_EQ(page.SrcEditor->Lines().Get(0), "hhh");
  EXPECT_FALSE(page.IsModified());
  EXPECT_FALSE(page.FileChangedOnDisk());
  f.host.Scripted.Clear();

  // Ignore: never asked, never reloaded.
  page.ExternalChangeMode = 2;
  Touch(f.folder / "ext.qbas", "fff\r\n");
  page.CheckExternalChange();
  page.CheckExternalChange();
  EXPECT_EQ(page.SrcEditor->Lines().Get(0), "hhh");
  EXPECT_TRUE(f.host.Scripted.Shown().empty());
  EXPECT_TRUE(page.FileChangedOnDisk());
}

// A host whose timer ticks again while the question is open (its modal
// loop runs the timer): the page asks once.
TEST(PageFiles, ATickDuringTheExternalChangeQuestionAsksNothingMore) {
  struct TTickingDialogs : TScriptedDialogs {
    TfrmEditor* Page = nullptr;
    int Asked = 0;
    int ConfirmYesNo(const QString&, const QString&, const QString&) override {
      ++Asked;
      if (Page) Page->CheckExternalChange();
      return idNo;
    }
  };
  struct TTickingHost : TRecordingHost {
    TTickingDialogs Ticking;
    IDialogs& Dialogs() override { return Ticking; }
  };
  PageFixture f;
  WriteBytes(f.folder / "tick.qbas", "aaa\r\n");
  TTickingHost host;
  TfrmEditor page(host, f.Path("tick.qbas"));
  page.Timer1.stop();
  host.Ticking.Page = &page;
  page.ExternalChangeMode = 0;
  Touch(f.folder / "tick.qbas", "bbbb\r\n");
  page.CheckExternalChange();
  EXPECT_EQ(host.Ticking.Asked, 1);
  page.CheckExternalChange();
  EXPECT_EQ(host.Ticking.Asked, 1) << "No took the new stamp";
}

TEST(PageFiles, CapitalPngOpensAsPictureWithoutExplorer) {
  PageFixture f;
  QImage image(8, 6, QImage::Format_RGB32);
  image.fill(QColor(10, 200, 30));
  ASSERT_TRUE(image.save(QString::fromStdString(f.Path("pic.PNG")), "PNG"));
  TfrmEditor& page = f.Open("pic.PNG");
  EXPECT_TRUE(page.IsPicture);
  EXPECT_FALSE(page.IsModified());
  EXPECT_TRUE(page.tvCodeExplorer->isHidden());
  EXPECT_FALSE(page.SrcEditor->isVisible());
  ASSERT_TRUE(page.JvImage1->isVisible());
  EXPECT_EQ(page.JvImage1->pixmap().size(), QSize(8, 6));
  EXPECT_EQ(page.ShortName, "pic.PNG");
  page.CommentCode();
  page.IndentCode();
  EXPECT_TRUE(f.host.Scripted.Shown().empty());
}

TEST(PageFiles, FailedLoadsKeepWhatThePageHad) {
  PageFixture f;
  std::string text = "keep me\r\nand me\r\n";
  TfrmEditor& page = f.Open("keep.qbas", &text);
  std::string before = page.SrcEditor->GetText();
  // One sentence names the file once and says why.
  ASSERT_EQ(::mkfifo(f.Path("pipe.qbas").c_str(), 0644), 0);
  const std::pair<std::string, std::string> bad[] = {
      {f.Path("missing.qbas"), "it does not exist"},
      {f.folder.string(), "it is not a regular file (folder)"},
      {f.Path("pipe.qbas"), "it is not a regular file (FIFO)"},
  };
  for (const auto& [name, why] : bad) {
    EXPECT_TRUE(page.LoadFromFile(name)) << name;
    EXPECT_EQ(page.SrcEditor->GetText(), before);
    EXPECT_EQ(page.FileName, f.Path("keep.qbas"));
    EXPECT_EQ(page.LastError, "Cannot open file \"" + name + "\": " + why + ".");
  }

  // Opening a page on a file that cannot be read shows the error.
  std::filesystem::create_directory(f.folder / "folder.qbas");
  PageFixture g;
  g.folder = f.folder;
  TfrmEditor& broken = g.Open("folder.qbas");
  ASSERT_EQ(g.host.Scripted.Shown().size(), 1u);
  EXPECT_EQ(g.host.Scripted.Shown()[0].Kind, "ShowError");
  EXPECT_TRUE(g.host.Scripted.Shown()[0].Content.contains("folder.qbas"));
  EXPECT_EQ(broken.SrcEditor->Lines().Count(), 0);

  // A damaged image keeps the picture shown.
  QImage image(5, 5, QImage::Format_RGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(QString::fromStdString(f.Path("img.png")), "PNG"));
  PageFixture h;
  h.folder = f.folder;
  TfrmEditor& picture = h.Open("img.png");
  qint64 key = picture.JvImage1->pixmap().cacheKey();
  Touch(f.folder / "img.png", "\x89PNG\r\n\x1a\n garbage");
  EXPECT_TRUE(picture.LoadFromFile(picture.FileName));
  EXPECT_EQ(picture.JvImage1->pixmap().cacheKey(), key);
  EXPECT_NE(picture.LastError.find("img.png"), std::string::npos);
  // The same through the external-change check: the error is shown.
  picture.ExternalChangeMode = 1;
  picture.CheckExternalChange();
  EXPECT_EQ(picture.JvImage1->pixmap().cacheKey(), key);
  ASSERT_EQ(h.host.Scripted.Shown().size(), 1u);
  EXPECT_EQ(h.host.Scripted.Shown()[0].Kind, "ShowError");
}

TEST(PageCommands, CommentAndUncomment) {
  struct TCase {
    const char* what;
    std::string text;
    int style;
    TBufferCoord selBegin, selEnd;  // equal: no selection, caret there
    bool comment;
    std::string expected;
  };
  const TCase cases[] = {
      {"caret line gets a quote", "x = 1", 0, {3, 1}, {3, 1}, true, "'x = 1"},
      {"two quotes after blanks go", "  ''x", 0, {1, 1}, {1, 1}, false, "x"},
      {"line style selection", "a\r\nb", 0, {1, 1}, {2, 2}, true, "'a\r\n'b"},
      {"line style selection back", "'a\r\n'b", 0, {1, 1}, {3, 2}, false, "a\r\nb"},
      {"style 2 around one letter", "xay", 2, {2, 1}, {3, 1}, true, "x{a}y"},
      {"style 1 around a word", "xay", 1, {2, 1}, {3, 1}, true, "x(*a*)y"},
      {"style 2 removed", "x{a}y", 2, {2, 1}, {5, 1}, false, "xay"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    PageFixture f;
    TfrmEditor& page = f.Open("c.qbas", &c.text);
    page.SetCommentStyle(c.style);
    page.SrcEditor->SetCaretAndBlock(c.selEnd, c.selBegin, c.selEnd);
    if (c.comment)
      page.CommentCode();
    else
      page.UncommentCode();
    EXPECT_EQ(page.SrcEditor->GetText(), c.expected);
    EXPECT_TRUE(page.IsModified());
  }
  PageFixture f;
  TfrmEditor& page = f.Open("c.qbas");
  page.SetCommentStyle(7);
  EXPECT_EQ(page.CommentStyle().Style, 0);
  EXPECT_EQ(page.CommentStyle().Open, "'");
}

}  // namespace
}  // namespace test_files
}  // namespace qb::ide::editor::testing
