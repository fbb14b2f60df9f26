// The Active Comments Editor on a page of a project: a new comment saved
// (twice) with its marker, inspector edits in the file, rename and delete
// with the source following, a broken file reported, names refused, and
// the sliding XML view.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "ide/editor/tools/comments/active_links.h"
#include "ide/editor/tools/comments/property_grid.h"
#include "tests/ide_comments/links_fixture.h"

namespace qb::ide::comments::testing {
namespace test_active_links {
namespace {

// The project manager and main window as the editor reaches them.
struct TFakeLinksHost : IActiveLinksHost {
  // Not owned. The LinksFixture constructor sets it; until then it is null, and nearly every
  // method here goes through it.
  ProjectPageFixture* F = nullptr;
  std::vector<std::string> Added, Removed, Groups;
  int Saves = 0;
  TIdeProject* ActiveProject() override { return &F->project; }
  editor::TfrmEditor* ActivePage() override { return F->page.get(); }
  IDialogs& Dialogs() override { return F->host.Scripted; }
  // Both records the call and changes the real project, so a test can check the project's own list
  // afterwards and not just what the host was asked to do.
  void AddFileToProject(TIdeProject& project, const std::string& fileName) override {
    Added.push_back(fileName);
    project.AddFile(fileName, false, 0, 0);
  }
  void RemoveFileFromProject(TIdeProject& project, const std::string& fileName) override {
    Removed.push_back(fileName);
    project.RemoveFile(fileName);
  }
  // Counts the request and writes nothing, so a test that expects one save compares the counter
  // with 1.
  void SaveProject(TIdeProject&) override { ++Saves; }
  // Takes the place of a file picker: the group "Image Files" yields "added.png", any other group
  // "added.txt". The file is entered in the project but not created on disk.
  void AddExistingFile(TIdeProject& project, const std::string& group) override {
    Groups.push_back(group);
    project.AddFile(F->ProjectFile(group == "Image Files" ? "added.png" : "added.txt"), false, 0, 0);
  }
};

// One test's whole world: project, page, host and window. The window is declared last, so it is
// destroyed first, while the host it was built on and the project in the base class still exist.
struct LinksFixture : ProjectPageFixture {
  TFakeLinksHost links;
  std::unique_ptr<TfrmActiveLinks> window;
  LinksFixture() { links.F = this; }
  // Builds the window on the first call and shows that same object on later ones, so a reference a
  // test took earlier stays valid across hiding and showing, until the window pointer is reset.
  // Events are processed here so that the pending show work is done before the test looks at the
  // widgets.
  TfrmActiveLinks& Show() {
    if (!window) window = std::make_unique<TfrmActiveLinks>(links);
    window->show();
    QApplication::processEvents();
    return *window;
  }
  // Counts plain substring matches, stepping one character at a time, so overlapping matches count
  // too. A name that merely starts with the text is also a match: "ac:led" is found once in
  // "ac:led2".
  int Count(const std::string& text, const std::string& what) const {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  // The names of the project's active comment files in the project's own order, without folders,
  // as in "led.xml".
  std::vector<std::string> Listed() const {
    std::vector<std::string> names;
    for (int32_t i = 0; i < project.ActiveCommentFiles.Count(); ++i)
      names.push_back(project.ActiveCommentFiles[i].Name);
    return names;
  }
};

// Asks the external xmllint whether the file is well-formed, as a check independent of the
// program's own reader. Exit code 0 means accepted; a machine without the tool gives false as
// well. The quotes keep a path with blanks in one piece.
bool XmlLintAccepts(const std::string& file) {
  return std::system(("xmllint --noout --nonet '" + file + "' 2>/dev/null").c_str()) == 0;
}

const std::string kSource =
    "program Demo\r\n"
    "dim x as byte\r\n"
    "main:\r\n"
    "  x = 1\r\n"
    "end.\r\n";

// Follows one comment from typed name to file, project entry and marker, then saves it a second
// time to show that the marker is not doubled.
TEST(ActiveLinks, ANewCommentIsSavedWithOneMarker) {
  LinksFixture f;
  TfrmEditor& page = f.OpenSource(kSource);
  page.SrcEditor->SetCaretXY({8, 4});
  TfrmActiveLinks& w = f.Show();
  EXPECT_FALSE(w.SaveBtn->isEnabled()) << "no comment yet";
  EXPECT_FALSE(w.RenameBox->isVisible());

  QTest::mouseClick(w.NewBtn, Qt::LeftButton);
  ASSERT_TRUE(w.NewNameEdit->isVisible());
  EXPECT_EQ(w.SelectGroup->title(), "Enter Active Comment name:");
  w.activateWindow();
  // Without an active window QApplication::focusWidget() returns null, and the focus check below
  // could not tell where typing goes.
  QApplication::setActiveWindow(&w);
  QTest::keyClicks(w.NewNameEdit, "1 word");
  // The blank becomes an underscore, and a name that starts with a digit gets one in front.
  EXPECT_EQ(w.NewNameEdit->text(), "_1_word");
  EXPECT_EQ(QApplication::focusWidget(), w.NewNameEdit) << "typing goes on in the name"
      << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
  EXPECT_EQ(w.AdvComboBox1->currentText(), "_1_word");
  EXPECT_TRUE(w.SaveBtn->isEnabled());
  // A comment with nothing but its name set gives the expected text, so a new comment must start
  // with the same default lines as the file writer produces.
  TActiveComment empty;
  empty.Name = "_1_word";
  EXPECT_EQ(w.XmlLines(), CommentLines(empty));

  // Inspector edits replace their lines; the value is escaped there.
  const std::string url = "https://example.org/?q=1&r=<2>";
  // The address holds "&", "<" and ">", which would break the XML if they were written as they
  // are.
  ASSERT_TRUE(w.Inspector->EditValue("Url", QString::fromStdString(url)));
  // The caption in the inspector differs from the element it edits: this row ends up in the
  // OnLeftClick element, checked at index 7 below.
  ASSERT_TRUE(w.Inspector->EditValue("OnLeftClick + Alt", "OpenUrl"));
  EXPECT_FALSE(w.Inspector->EditValue("OnMouseOver", "OpenUrl")) << "only its choices";
  EXPECT_EQ(w.XmlLines()[2], ElementLine("Url", url));
  EXPECT_EQ(w.XmlLines()[7], "\t\t<OnLeftClick>OpenUrl</OnLeftClick>");
  EXPECT_TRUE(w.Changed);

  QTest::mouseClick(w.SaveBtn, Qt::LeftButton);
  EXPECT_FALSE(w.isVisible());
  const std::string file = f.ProjectFile("_1_word.xml");
  EXPECT_TRUE(XmlLintAccepts(file));
  TCommentRead read = ReadActiveComment(file);
  ASSERT_TRUE(read.Ok) << read.Problem;
  // Reading the file back must undo the escaping and give the address exactly as it was typed.
  EXPECT_EQ(read.Comment.Url, url);
  EXPECT_EQ(read.Comment.OnLeftClick, "OpenUrl");
  EXPECT_EQ(f.Listed(), std::vector<std::string>{"_1_word.xml"});
  // The marker is added behind the statement with a blank before it. The page counts as modified,
  // since its text changed in the editor.
  EXPECT_EQ(page.SrcEditor->Lines().Get(3), "  x = 1 'ac:_1_word");
  EXPECT_TRUE(page.SrcEditor->Modified());
  EXPECT_EQ(f.links.Saves, 1);

  // Saving again (the entry selected) inserts no second marker.
  f.Show();
  EXPECT_EQ(w.AdvComboBox1->currentText(), "_1_word");
  EXPECT_EQ(w.Inspector->Value("Url").toStdString(), url);
  QTest::mouseClick(w.SaveBtn, Qt::LeftButton);
  EXPECT_EQ(f.Count(f.SourceText(), "ac:_1_word"), 1);
  EXPECT_EQ(f.links.Saves, 2);
}

// The "a" is accepted without a message; the slash raises a single one and empties the whole
// field, so the "a" is gone too.
TEST(ActiveLinks, ForbiddenCharactersInANewNameAreRefused) {
  LinksFixture f;
  f.OpenSource(kSource);
  TfrmActiveLinks& w = f.Show();
  QTest::mouseClick(w.NewBtn, Qt::LeftButton);
  QTest::keyClicks(w.NewNameEdit, "a/");
  EXPECT_EQ(w.NewNameEdit->text(), "");
  ASSERT_EQ(f.host.Scripted.Shown().size(), 1u);
  EXPECT_EQ(f.host.Scripted.Shown()[0].Instruction, "Invalid character in Active Comment file name");
  EXPECT_EQ(f.host.Scripted.Shown()[0].Content,
            "File name must not contain the following characters: \\,/,:,*,?,\",<,>,| !");
}

// Tries a refused rename first and then a valid one on the same window, so the single project save
// counted at the end also proves that the refusal saved nothing.
TEST(ActiveLinks, RenameRewritesTheRootTheFileAndTheMarker) {
  LinksFixture f;
  TActiveComment led;
  led.Name = "led";
  led.Url = "https://example.org/led";
  const std::string oldPath = f.AddComment(led);
  std::string source = kSource;
  // Text stands on both sides of the marker, so the rename has to change the name inside the
  // marker and leave " ' blink" and " now" as they are.
  source.replace(source.find("  x = 1"), 7, "  x = 1 ' blink 'ac:led now");
  TfrmEditor& page = f.OpenSource(source);
  ASSERT_EQ(page.ActiveCommentLine("led"), 3) << "the explorer lists the marker";
  TfrmActiveLinks& w = f.Show();
  ASSERT_EQ(w.AdvComboBox1->currentText(), "led");
  QTest::mouseClick(w.RenameBtn, Qt::LeftButton);
  ASSERT_TRUE(w.RenameBox->isVisible());

  // A name that would leave the project folder is refused; nothing changes.
  QTest::keyClicks(w.RenameEdit, "../x");
  QTest::mouseClick(w.RenameOkBtn, Qt::LeftButton);
  ASSERT_EQ(f.host.Scripted.Shown().size(), 1u);
  EXPECT_EQ(f.host.Scripted.Shown()[0].Kind, "ShowError");
  EXPECT_TRUE(std::filesystem::exists(oldPath));
  EXPECT_EQ(f.Listed(), std::vector<std::string>{"led.xml"});
  EXPECT_EQ(page.SrcEditor->Lines().Get(3), "  x = 1 ' blink 'ac:led now");

  // Empties the field first; otherwise "lamp" could be typed behind the refused name.
  w.RenameEdit->clear();
  QTest::keyClicks(w.RenameEdit, "lamp");
  // Return in the name field confirms the rename just as the OK button does.
  QTest::keyClick(w.RenameEdit, Qt::Key_Return);
  const std::string newPath = f.ProjectFile("lamp.xml");
  EXPECT_FALSE(std::filesystem::exists(oldPath));
  ASSERT_TRUE(std::filesystem::exists(newPath));
  std::vector<std::string> lines = SplitCommentLines(editor::testing::ReadBytes(newPath));
  // The line count matches that of a newly made comment, so the rename swaps both root tags
  // without adding or losing lines.
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines.front(), "<lamp>");
  EXPECT_EQ(lines.back(), "</lamp>");
  TCommentRead read = ReadActiveComment(newPath);
  ASSERT_TRUE(read.Ok);
  EXPECT_EQ(read.Comment.Url, led.Url);
  EXPECT_EQ(f.Listed(), std::vector<std::string>{"lamp.xml"});
  EXPECT_EQ(page.SrcEditor->Lines().Get(3), "  x = 1 ' blink 'ac:lamp now");
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(f.links.Saves, 1);
}

// Deleting undoes the links to the comment, in the source and in the project, but leaves its file
// on disk.
TEST(ActiveLinks, DeleteRemovesTheMarkerAndTheProjectEntryNotTheFile) {
  LinksFixture f;
  TActiveComment led;
  led.Name = "led";
  const std::string path = f.AddComment(led);
  std::string source = kSource;
  source.replace(source.find("  x = 1"), 7, "  x = 1 'ac:led");
  TfrmEditor& page = f.OpenSource(source);
  TfrmActiveLinks& w = f.Show();

  // The answer has to be queued before the click, because the question is asked and answered while
  // the click is handled.
  f.host.Scripted.Answer(idNo);
  QTest::mouseClick(w.DeleteBtn, Qt::LeftButton);
  EXPECT_EQ(f.Listed(), std::vector<std::string>{"led.xml"}) << "No keeps it";

  f.host.Scripted.Answer(idYes);
  QTest::mouseClick(w.DeleteBtn, Qt::LeftButton);
  // The last dialog is examined because the question answered with No was recorded before it.
  const auto& asked = f.host.Scripted.Shown().back();
  EXPECT_EQ(asked.Instruction, "Remove Active Comment from project?");
  EXPECT_EQ(asked.Content, "Do you want to remove the Active Comment  \"led\" from project ?");
  // The blank that stood before the marker stays behind.
  EXPECT_EQ(page.SrcEditor->Lines().Get(3), "  x = 1 ");
  EXPECT_TRUE(f.Listed().empty());
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_FALSE(w.isVisible());
}

// A good comment is loaded first, so the checks after the switch show that its inspector rows and
// XML lines are cleared away and cannot be saved into the broken file.
TEST(ActiveLinks, ABrokenFileIsReportedNotLoadedAndLeftUnchanged) {
  LinksFixture f;
  TActiveComment good;
  good.Name = "good";
  f.AddComment(good);
  const std::string text = "<bad><Attributes><Url>x</Url>\r\n";
  const std::string bad = f.AddCommentText("bad", text);
  f.OpenSource(kSource);
  TfrmActiveLinks& w = f.Show();
  ASSERT_EQ(w.AdvComboBox1->count(), 2);
  EXPECT_EQ(w.XmlLines().size(), 13u);
  // Entries follow the order in which the files were added, so index 1 is "bad"; selecting it is
  // what triggers the read and the error.
  w.AdvComboBox1->setCurrentIndex(1);
  ASSERT_EQ(f.host.Scripted.Shown().size(), 1u);
  EXPECT_EQ(f.host.Scripted.Shown()[0].Instruction, "XML Error");
  EXPECT_EQ(f.host.Scripted.Shown()[0].Content, "XML file for current Active Comment is invalid");
  EXPECT_TRUE(w.Inspector->Captions().isEmpty());
  EXPECT_TRUE(w.XmlLines().empty());
  QTest::mouseClick(w.SaveBtn, Qt::LeftButton);
  EXPECT_EQ(editor::testing::ReadBytes(bad), text);
}

// A comment file damaged outside the IDE, the project's only one: the
// editor opens with a message, and nothing it does afterwards (Save, a new
// comment of the same name saved, Escape with Yes to save) writes over the
// file: it is byte-equal after the editor closed.
TEST(ActiveLinks, ADamagedFileOpensWithAMessageAndIsNeverWrittenOver) {
  LinksFixture f;
  const std::string text = "<Datasheet><Attributes><Url>broken";
  const std::string path = f.AddCommentText("Datasheet", text);
  f.OpenSource(kSource);
  TfrmActiveLinks& w = f.Show();
  ASSERT_EQ(w.AdvComboBox1->currentText(), "Datasheet");
  ASSERT_EQ(f.host.Scripted.Shown().size(), 1u);
  EXPECT_EQ(f.host.Scripted.Shown()[0].Instruction, "XML Error");
  EXPECT_EQ(f.host.Scripted.Shown()[0].Content, "XML file for current Active Comment is invalid");
  // The expanded text must name the file, since the main message does not say which one is meant.
  EXPECT_NE(f.host.Scripted.Shown()[0].ExpandedText.toStdString().find(path), std::string::npos);
  EXPECT_TRUE(w.XmlLines().empty());
  EXPECT_FALSE(w.Changed);
  QTest::mouseClick(w.SaveBtn, Qt::LeftButton);
  EXPECT_EQ(editor::testing::ReadBytes(path), text);

  // A new comment of the same name, saved: refused with a message.
  f.host.Scripted.Clear();
  QTest::mouseClick(w.NewBtn, Qt::LeftButton);
  w.activateWindow();
  QApplication::setActiveWindow(&w);
  QTest::keyClicks(w.NewNameEdit, "Datasheet");
  // The new comment gets the full default lines, although a damaged file already has its name; the
  // refusal comes at the save.
  ASSERT_EQ(w.XmlLines().size(), 13u);
  ASSERT_TRUE(w.Inspector->EditValue("Url", "https://example.org/"));
  QTest::mouseClick(w.SaveBtn, Qt::LeftButton);
  ASSERT_EQ(f.host.Scripted.Shown().size(), 1u);
  EXPECT_EQ(f.host.Scripted.Shown()[0].Instruction, "Cannot save file");
  EXPECT_EQ(f.host.Scripted.Shown()[0].Content.toStdString(),
            "\"" + path + "\" is damaged: it could not be read as an Active Comment, so it is not written over.");
  EXPECT_EQ(editor::testing::ReadBytes(path), text);
  EXPECT_EQ(f.Count(f.SourceText(), "ac:Datasheet"), 0) << "no marker for a comment not saved";
  // Escape with the changes: Yes to save, refused again; the editor goes.
  w.ResetEvents();
  f.host.Scripted.Answer(idYes);
  QTest::keyClick(&w, Qt::Key_Escape);
  EXPECT_FALSE(w.isVisible());
  // Destroys the window, so the last comparison also covers whatever its destructor does. The
  // reference w must not be used after this.
  f.window.reset();
  EXPECT_EQ(editor::testing::ReadBytes(path), text);
}

// The image reference is dropped along with the event that needs it: PreviewImage becomes None.
// File and its OpenFile event stay, because the call names just "Image".
TEST(ActiveLinks, ReferencesToMissingFilesAreRemovedAndTheirEventsReset) {
  LinksFixture f;
  TActiveComment c;
  c.Name = "pic";
  c.Image = "gone.png";
  c.File = "notes.txt";
  c.OnMouseOver = "PreviewImage";
  c.OnLeftClick = "OpenFile";
  const std::string path = f.AddComment(c);
  f.OpenSource(kSource);
  TfrmActiveLinks& w = f.Show();
  w.RemoveEvent4ActiveComment(path, "Image");
  w.ResetEvents();
  TCommentRead read = ReadActiveComment(path);
  ASSERT_TRUE(read.Ok);
  EXPECT_EQ(read.Comment.Image, "");
  EXPECT_EQ(read.Comment.OnMouseOver, "None");
  EXPECT_EQ(read.Comment.File, "notes.txt");
  EXPECT_EQ(read.Comment.OnLeftClick, "OpenFile");
  // The open window must show the rewritten file; with stale lines in the view, a later save could
  // bring the old reference back.
  EXPECT_EQ(w.XmlLines(), CommentLines(read.Comment));
  // A missing or broken file is left alone.
  const std::string broken = f.AddCommentText("broken", "<broken>");
  w.RemoveEvent4ActiveComment(broken, "Image");
  EXPECT_EQ(editor::testing::ReadBytes(broken), "<broken>");
}

// The inspector accepts a picture once the project lists it. The button reaches the host's
// AddExistingFile, which enters "added.png", and the same edit that failed before then succeeds.
TEST(ActiveLinks, AddedPicturesBecomeChoices) {
  LinksFixture f;
  TActiveComment c;
  c.Name = "pic";
  f.AddComment(c);
  f.OpenSource(kSource);
  TfrmActiveLinks& w = f.Show();
  EXPECT_FALSE(w.Inspector->EditValue("Image", "added.png"));
  QTest::mouseClick(w.AddImageBtn, Qt::LeftButton);
  EXPECT_EQ(f.links.Groups, std::vector<std::string>{"Image Files"});
  EXPECT_TRUE(w.Inspector->EditValue("Image", "added.png"));
  EXPECT_EQ(w.XmlLines()[3], "\t\t<Image>added.png</Image>");
  // "None" is the choice for no picture and is stored as an empty element, not as the word.
  EXPECT_TRUE(w.Inspector->EditValue("Image", "None"));
  EXPECT_EQ(w.XmlLines()[3], "\t\t<Image></Image>");
}

TEST(ActiveLinks, TheXmlViewSlidesInElevenStepsEachWay) {
  LinksFixture f;
  f.OpenSource(kSource);
  TfrmActiveLinks& w = f.Show();
  EXPECT_FALSE(w.SlideBtn->isEnabled()) << "no comment to show";
  TActiveComment c;
  c.Name = "led";
  f.AddComment(c);
  // The window was opened while the project had no comment; hiding and showing it again makes it
  // pick up the new one.
  w.hide();
  f.Show();
  ASSERT_TRUE(w.SlideBtn->isEnabled());
  ASSERT_EQ(w.width(), 286);
  // Runs the animation by calling the tick directly, with no waiting on real time, and notes the
  // width after each tick. The limit of 100 ends the loop if neither timer ever stops.
  auto slide = [&] {
    std::vector<int> widths;
    while ((w.GrowTimer.isActive() || w.ShrinkTimer.isActive()) && widths.size() < 100) {
      w.SlideTimerTick();
      widths.push_back(w.width());
    }
    return widths;
  };
  QTest::mouseClick(w.SlideBtn, Qt::LeftButton);
  EXPECT_EQ(w.SlideBtn->text(), "<");
  EXPECT_EQ(w.SlideBtn->toolTip(), "Hide XML Code");
  // Eleven steps of 50 pixels: 286 + 11 * 50 = 836. Sliding back must pass the same widths and end
  // at 286.
  EXPECT_EQ(slide(), (std::vector<int>{336, 386, 436, 486, 536, 586, 636, 686, 736, 786, 836}));
  QTest::mouseClick(w.SlideBtn, Qt::LeftButton);
  EXPECT_EQ(w.SlideBtn->text(), ">");
  EXPECT_EQ(w.SlideBtn->toolTip(), "Show XML Code");
  EXPECT_EQ(slide(), (std::vector<int>{786, 736, 686, 636, 586, 536, 486, 436, 386, 336, 286}));
}

// Checks both answers and two ways out: Escape with No leaves the file byte for byte as it was,
// and close() with Yes writes the edit.
TEST(ActiveLinks, ClosingWithChangesAsksToSave) {
  LinksFixture f;
  TActiveComment c;
  c.Name = "led";
  const std::string path = f.AddComment(c);
  const std::string before = editor::testing::ReadBytes(path);
  f.OpenSource(kSource);
  TfrmActiveLinks& w = f.Show();
  w.Inspector->EditValue("Url", "https://example.org/");
  f.host.Scripted.Answer(idNo);
  QTest::keyClick(&w, Qt::Key_Escape);
  EXPECT_FALSE(w.isVisible());
  ASSERT_EQ(f.host.Scripted.Shown().size(), 1u);
  EXPECT_EQ(f.host.Scripted.Shown()[0].Instruction, "Save changes?");
  EXPECT_EQ(f.host.Scripted.Shown()[0].Content, "Do you want to save changes to \"led\"?");
  EXPECT_EQ(editor::testing::ReadBytes(path), before);

  // The window is only hidden by the first round, so it can be shown again and the edit repeated.
  f.Show();
  w.Inspector->EditValue("Url", "https://example.org/");
  f.host.Scripted.Answer(idYes);
  w.close();
  EXPECT_EQ(ReadActiveComment(path).Comment.Url, "https://example.org/");
}

}  // namespace
}  // namespace test_active_links
}  // namespace qb::ide::comments::testing
