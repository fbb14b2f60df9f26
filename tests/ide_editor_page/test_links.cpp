// Links in comments with a recording launcher: web links, image links
// resolved through the project's image list, active comments and their
// files, the floating button and the Ctrl+click on a word.
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <pugixml.hpp>

#include "ide/editor/page/page_links.h"
#include "ide/projects/project.h"
#include "tests/ide_editor_page/page_fixture.h"

namespace qb::ide::editor::testing {
namespace test_links {
namespace {

// Aims at the centre of a cell, so that a pixel more or less still hits the same character.
QPoint Cell(TSynEdit& ed, int column, int row) {
  return ed.RowColumnToPixels({column, row}) + QPoint(ed.CellWidth() / 2, ed.LineHeight() / 2);
}

// A mouse move over the editor, delivered as it is (the application drops
// a move to the point the pointer was last seen at).
void Hover(TSynEdit& ed, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  // Local and global positions are both filled in, and the modifiers travel with the move, so a
  // hover with Ctrl held can be told from a plain one.
  QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(ed.viewport()->mapToGlobal(at)), Qt::NoButton,
                   Qt::NoButton, modifiers);
  QApplication::sendEvent(ed.viewport(), &move);
}

// The column just inside a word of a line of the text.
int ColumnOf(const std::string& line, const std::string& word) { return static_cast<int>(line.find(word)) + 2; }

// A project in "proj/" of the scratch folder, with a picture in a shared
// folder beside it (outside the project) on its image list.
struct LinkFixture : PageFixture {
  TIdeProject project;
  // These paths are built from the base class's scratch folder, which exists by the time members
  // are initialized. The constructor then makes the folders, before the picture is saved, because
  // saving an image does not create them.
  std::filesystem::path projectFolder = folder / "proj";
  std::filesystem::path picture = folder / "shared" / "chip.png";
  LinkFixture() {
    std::filesystem::create_directories(projectFolder);
    std::filesystem::create_directories(picture.parent_path());
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    image.save(QString::fromStdString(picture.string()));
    project.SetFileName((projectFolder / "demo.qbpav").string());
    // The list holds the full path, while links in the text name just "chip.png"; resolving a link
    // means finding the listed picture by its file name.
    project.Images.Add(picture.string());
    host.Project = &project;
  }
  TfrmEditor& OpenIn(const std::string& text) {
    std::string content = text;
    TfrmEditor& p = Open("proj/main.qbas", &content);
    // With the timer stopped, no parse runs in the background; a test that needs one calls
    // Timer1Timer itself.
    p.Timer1.stop();
    return p;
  }
  std::string ProjectFile(const std::string& name) const { return (projectFolder / name).string(); }
};

const std::string kLinks =
    "x = 1 ' see https://example.org/x here\r\n"  // 1
    "' pic img://chip.png\r\n"                    // 2
    "' not web file:///usr/bin/xterm\r\n"         // 3
    "' gone img://nothere.png\r\n"                // 4
    "y = 2 ' ac:../x\r\n";                        // 5

// Rows count from 1. For Line(2) the loop runs once and steps over the first line end, then the
// text up to the next one is returned without it. The row must exist in kLinks, 1 to 5.
std::string Line(int n) {
  size_t start = 0;
  for (int i = 1; i < n; ++i) start = kLinks.find("\r\n", start) + 2;
  return kLinks.substr(start, kLinks.find("\r\n", start) - start);
}

TEST(PageLinks, PlainClicksReachTheLauncherByKind) {
  LinkFixture f;
  TfrmEditor& page = f.OpenIn(kLinks);
  TSynEdit& ed = *page.SrcEditor;
  // One click per case; an empty list means that the click must launch nothing.
  struct Case {
    int row;
    std::string word;
    std::vector<std::pair<TLaunchKind, std::string>> launched;
  } cases[] = {
      {1, "example", {{TLaunchKind::WebAddress, "https://example.org/x"}}},
      {2, "chip", {{TLaunchKind::LocalFile, f.picture.string()}}},
      {3, "xterm", {}},     // another scheme is no web link
      {4, "nothere", {}},   // a picture the project does not list
      {5, "../x", {}},      // an active comment outside the project folder
      {1, "see", {}},       // plain comment text
  };
  for (const Case& c : cases) {
    // Cleared for each case, so the comparison sees the launches of this one click.
    f.host.Launches.clear();
    // ColumnOf aims at the word's second character: "chip" starts at index 12 of row 2, which
    // gives column 14, the "h". A click there is well inside the link.
    QTest::mouseClick(ed.viewport(), Qt::LeftButton, Qt::NoModifier, Cell(ed, ColumnOf(Line(c.row), c.word), c.row));
    // Kind and target are copied into pairs, which compare directly with the expected list, order
    // and number included.
    std::vector<std::pair<TLaunchKind, std::string>> launched;
    for (const auto& l : f.host.Launches) launched.push_back({l.Kind, l.Target});
    EXPECT_EQ(launched, c.launched) << c.word;
  }
  // Hovering, Alt+click, double and right click on "ac:../x": no question,
  // no lookup, nothing opened.
  f.host.Launches.clear();
  // The name "../x" would lead out of the project folder, so every gesture on it has to end
  // without a dialog or a launch.
  QPoint outside = Cell(ed, ColumnOf(Line(5), "../x"), 5);
  Hover(ed, outside);
  QTest::mouseClick(ed.viewport(), Qt::LeftButton, Qt::AltModifier, outside);
  QTest::mouseDClick(ed.viewport(), Qt::LeftButton, Qt::NoModifier, outside);
  QTest::mousePress(ed.viewport(), Qt::RightButton, Qt::NoModifier, outside);
  QTest::mouseRelease(ed.viewport(), Qt::RightButton, Qt::NoModifier, outside);
  EXPECT_TRUE(f.host.Launches.empty());
  EXPECT_TRUE(f.host.Scripted.Shown().empty());
  // This is where "../x" would land when resolved from "proj", one folder up.
  EXPECT_FALSE(std::filesystem::exists(f.folder / "x.xml"));
}

TEST(PageLinks, HoveringAnImageLinkPreviewsThePictureOnlyWhileLinksAreActive) {
  LinkFixture f;
  TfrmEditor& page = f.OpenIn(kLinks);
  TSynEdit& ed = *page.SrcEditor;
  QPoint overLink = Cell(ed, ColumnOf(Line(2), "chip"), 2);
  // With links switched off by the host, the same hover that shows the picture below must leave
  // the preview hidden.
  f.host.Links = false;
  Hover(ed, overLink);
  EXPECT_TRUE(page.ImagePreview->isHidden());
  f.host.Links = true;
  // One pixel further is a new pointer position but still the same character cell. The expected
  // place of the preview includes this pixel.
  Hover(ed, overLink + QPoint(1, 0));
  ASSERT_TRUE(page.ImagePreview->isVisible());
  EXPECT_EQ(page.ImagePreview->pixmap().size(), QSize(40, 30));
  // The preview is placed in screen coordinates, 170 pixels right of and below the pointer, so it
  // does not cover the link being hovered.
  EXPECT_EQ(page.ImagePreview->pos(), ed.viewport()->mapToGlobal(overLink + QPoint(1, 0)) + QPoint(170, 170));
  EXPECT_EQ(ed.viewport()->cursor().shape(), Qt::PointingHandCursor);
  // Row 1, column 1 is the "x" of plain code: leaving the link hides the picture and gives back
  // the text cursor.
  Hover(ed, Cell(ed, 1, 1));
  EXPECT_TRUE(page.ImagePreview->isHidden());
  EXPECT_EQ(ed.viewport()->cursor().shape(), Qt::IBeamCursor);
  EXPECT_TRUE(f.host.Launches.empty()) << "hovering opens nothing";
}

TEST(PageLinks, ActiveCommentNamesThatLeaveTheProjectFolderAreRefused) {
  LinkFixture f;
  TfrmEditor& page = f.OpenIn("x = 1\r\n");
  // The project folder already ends with a separator, as the file name is joined to it without
  // one.
  std::string folder = f.project.ProjectFolder;
  EXPECT_EQ(page.ActiveCommentFile("blink"), folder + "blink.xml");
  // Either kind of slash, the parent folder and an empty name all give an empty result, which
  // callers can take as "no file".
  for (const char* name : {"../x", "a/b", "a\\b", "..", ""}) EXPECT_EQ(page.ActiveCommentFile(name), "") << name;

  struct Case {
    std::string name;
  } refused[] = {{"a/b"}, {"../x"}, {"a:b"}, {"a\"b"}, {"a|b"}};
  // Each refused name brings one error and nothing else. The old dialogs are cleared first, so the
  // count of one belongs to the name being tried.
  for (const Case& c : refused) {
    f.host.Scripted.Clear();
    page.CreateActiveComment(c.name);
    ASSERT_EQ(f.host.Scripted.Shown().size(), 1u) << c.name;
    EXPECT_EQ(f.host.Scripted.Shown()[0].Kind, "ShowError");
    EXPECT_EQ(f.host.Scripted.Shown()[0].Instruction, "Invalid character for a Active File file name");
    EXPECT_EQ(f.host.Scripted.Shown()[0].Content,
              "File name must not contain following characters: \\,/,:,*,?,\",<,>,| !");
  }
  // A refusal must leave no trace: no entry in the project, no x.xml beside the project folder
  // from "../x", and no folder "a" from "a/b".
  EXPECT_EQ(f.project.ActiveCommentFiles.Count(), 0);
  EXPECT_FALSE(std::filesystem::exists(f.folder / "x.xml"));
  EXPECT_FALSE(std::filesystem::exists(f.projectFolder / "a"));
}

TEST(PageLinks, ACreatedActiveCommentReadsBackWithItsElements) {
  LinkFixture f;
  TfrmEditor& page = f.OpenIn("x = 1\r\n");
  std::vector<std::string> added;
  int shown = 0;
  // These two callbacks take the place of the main window; they record that the new file is handed
  // over and that the editor is asked for once.
  page.ActiveComments.AddFileToProject = [&](const std::string& file) { added.push_back(file); };
  page.ActiveComments.ShowEditor = [&] { ++shown; };
  // The name may come with its "ac:" prefix as it stands in the text; the prefix goes into neither
  // the file name nor the root element.
  page.CreateActiveComment("ac:blink");
  std::string file = f.ProjectFile("blink.xml");
  ASSERT_TRUE(std::filesystem::exists(file));
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file(file.c_str()));
  pugi::xml_node root = doc.document_element();
  EXPECT_STREQ(root.name(), "blink");
  std::vector<std::string> attributes, events;
  for (pugi::xml_node n : root.child("Attributes").children()) {
    attributes.push_back(n.name());
    // A new comment starts with empty attributes, while its events start with the word "None" and
    // not with empty text.
    EXPECT_STREQ(n.text().get(), "") << n.name();
  }
  for (pugi::xml_node n : root.child("Events").children()) {
    events.push_back(n.name());
    EXPECT_STREQ(n.text().get(), "None") << n.name();
  }
  // The lists are compared as a whole, so the order of the elements in the file is fixed too.
  EXPECT_EQ(attributes, (std::vector<std::string>{"Url", "Image", "File"}));
  EXPECT_EQ(events, (std::vector<std::string>{"OnLeftClick", "OnRightClick", "OnDblClick", "OnMouseOver"}));
  std::string bytes = ReadBytes(file);
  // The parser accepts any spacing, so the layout is checked on the raw bytes: CR LF line ends,
  // tabs, and an empty element written as a pair of tags. rfind with position 0 tests for the
  // beginning of the text.
  EXPECT_EQ(bytes.rfind("<blink>\r\n\t<Attributes>\r\n\t\t<Url></Url>", 0), 0u) << bytes;
  EXPECT_TRUE(IsListedActiveComment(f.project, file));
  EXPECT_EQ(added, std::vector<std::string>{file});
  EXPECT_EQ(shown, 1);

  // A comment file already there keeps its content.
  WriteBytes(f.projectFolder / "kept.xml", "<kept><Attributes><Url>u</Url></Attributes></kept>");
  // For a file that exists, creating means adding it to the project's list; writing the empty
  // template would wipe the user's Url.
  page.CreateActiveComment("kept");
  EXPECT_EQ(ReadBytes(f.projectFolder / "kept.xml"), "<kept><Attributes><Url>u</Url></Attributes></kept>");
  EXPECT_TRUE(IsListedActiveComment(f.project, f.ProjectFile("kept.xml")));
}

TEST(PageLinks, ActiveCommentEventsOpenTheirUrlAndFileThroughTheLauncher) {
  LinkFixture f;
  std::string comment = f.ProjectFile("led.xml");
  WriteBytes(comment,
             "<led>\r\n\t<Attributes>\r\n\t\t<Url>https://example.org/led</Url>\r\n\t\t<Image></Image>\r\n"
             "\t\t<File>notes.txt</File>\r\n\t</Attributes>\r\n\t<Events>\r\n\t\t<OnLeftClick>OpenUrl</OnLeftClick>\r\n"
             "\t\t<OnRightClick>OpenFile</OnRightClick>\r\n\t\t<OnDblClick>None</OnDblClick>\r\n"
             "\t\t<OnMouseOver>None</OnMouseOver>\r\n\t</Events>\r\n</led>\r\n");
  WriteBytes(f.projectFolder / "notes.txt", "n");
  // Both the comment file and the file it names are listed before the hover. Otherwise the page
  // would ask about them, and the check for no dialogs would fail.
  f.project.ActiveCommentFiles.Add(comment);
  f.project.OtherFiles.Add(f.ProjectFile("notes.txt"));
  std::string text = "x = 1 ' ac:led\r\n";
  TfrmEditor& page = f.OpenIn(text);
  TSynEdit& ed = *page.SrcEditor;
  QPoint at = Cell(ed, ColumnOf(text, "led"), 1);

  Hover(ed, at);  // listed, everything found: no question
  // Alt with the left button runs OnLeftClick. The double click is set to "None" and is made
  // without Alt, so it adds no launch.
  QTest::mouseClick(ed.viewport(), Qt::LeftButton, Qt::AltModifier, at);
  QTest::mouseDClick(ed.viewport(), Qt::LeftButton, Qt::NoModifier, at);
  QTest::mousePress(ed.viewport(), Qt::RightButton, Qt::NoModifier, at);
  QTest::mouseRelease(ed.viewport(), Qt::RightButton, Qt::NoModifier, at);
  // Two launches in the order of the gestures: the web address from the left click, then the file
  // from the right click.
  ASSERT_EQ(f.host.Launches.size(), 2u);
  EXPECT_EQ(f.host.Launches[0].Kind, TLaunchKind::WebAddress);
  EXPECT_EQ(f.host.Launches[0].Target, "https://example.org/led");
  EXPECT_EQ(f.host.Launches[1].Kind, TLaunchKind::LocalFile);
  // The comment says just "notes.txt"; the full path comes from the project's list of other files.
  EXPECT_EQ(f.host.Launches[1].Target, f.ProjectFile("notes.txt"));
  EXPECT_TRUE(f.host.Scripted.Shown().empty());

  // The right button over the comment opens no context menu; elsewhere the
  // main window's editor menu.
  QMenu menu;
  menu.addAction(QStringLiteral("Cut"));
  f.host.Menu = &menu;
  // The context menu event is sent by hand between press and release, so the test sees how the
  // page treats the request after its own handling of the right button.
  auto rightClick = [&](QPoint point) {
    QTest::mousePress(ed.viewport(), Qt::RightButton, Qt::NoModifier, point);
    QContextMenuEvent context(QContextMenuEvent::Mouse, point, ed.viewport()->mapToGlobal(point));
    QApplication::sendEvent(ed.viewport(), &context);
    QTest::mouseRelease(ed.viewport(), Qt::RightButton, Qt::NoModifier, point);
  };
  rightClick(at);
  EXPECT_FALSE(menu.isVisible());
  // The first cell of the row is code, so this right click brings up the menu that the host
  // supplies.
  rightClick(Cell(ed, 1, 1));
  EXPECT_TRUE(menu.isVisible());
  menu.hide();
}

TEST(PageLinks, AnUnlistedActiveCommentAnsweredNoLeavesTheLine) {
  LinkFixture f;
  std::string text = "x = 1 ' ac:lost more\r\n";
  TfrmEditor& page = f.OpenIn(text);
  TSynEdit& ed = *page.SrcEditor;
  // The answer is queued ahead, because the hover itself raises the question and waits for it.
  f.host.Scripted.Answer(idNo);
  Hover(ed, Cell(ed, ColumnOf(text, "lost"), 1));
  ASSERT_EQ(f.host.Scripted.Shown().size(), 1u);
  EXPECT_EQ(f.host.Scripted.Shown()[0].Instruction, "Active Comment file was not found in search paths!");
  // "No" removes "ac:lost" and nothing around it. The blank before and the blank after both stay,
  // which is why two stand behind the quote mark.
  EXPECT_EQ(ed.Lines().Get(0), "x = 1 '  more");
  EXPECT_TRUE(page.IsModified());
  ed.Undo();
  EXPECT_EQ(ed.Lines().Get(0), "x = 1 ' ac:lost more");
}

TEST(PageLinks, CtrlClickHandsTheWordUnderTheMouseOn) {
  LinkFixture f;
  std::string text = "call Blink_Led(3)\r\n";
  TfrmEditor& page = f.OpenIn(text);
  TSynEdit& ed = *page.SrcEditor;
  std::vector<std::string> words;
  page.OnCtrlClick = [&](const std::string& word) { words.push_back(word); };
  // The hover repaints the row; the underliner records the word as it
  // paints it.
  Hover(ed, Cell(ed, ColumnOf(text, "Led"), 1), Qt::ControlModifier);
  // The repaint is merely requested by the hover; until the pending events are handled, the
  // underliner has recorded no word.
  QApplication::processEvents();
  // The pointer is over "Led", but the underscore belongs to the word, so the whole name is taken.
  EXPECT_EQ(page.Underliner.UnderlinedWord, "Blink_Led");
  EXPECT_EQ(page.Underliner.UnderlinedRow, 1);
  // The pointer shape follows the record at the next move.
  Hover(ed, Cell(ed, ColumnOf(text, "Led") + 1, 1), Qt::ControlModifier);
  EXPECT_EQ(ed.viewport()->cursor().shape(), Qt::PointingHandCursor);
  QTest::mouseClick(ed.viewport(), Qt::LeftButton, Qt::ControlModifier, Cell(ed, ColumnOf(text, "Led"), 1));
  // Over "3" nothing is underlined and a click hands nothing on.
  QPoint digit = Cell(ed, static_cast<int>(text.find('3')) + 1, 1);
  // Here the column is found without ColumnOf, which would aim one character further, at the
  // closing bracket.
  Hover(ed, digit, Qt::ControlModifier);
  QApplication::processEvents();
  EXPECT_EQ(page.Underliner.UnderlinedWord, "");
  QTest::mouseClick(ed.viewport(), Qt::LeftButton, Qt::ControlModifier, digit);
  // Two Ctrl+clicks were made and one word arrived: the click on the digit handed nothing on.
  EXPECT_EQ(words, std::vector<std::string>{"Blink_Led"});
}

TEST(PageLinks, AnActiveCommentPreviewsItsPictureOneTimerTickAfterTheHover) {
  LinkFixture f;
  // Writes a comment file that shows its picture on hover and lists it in the project. A comment
  // file left off the list would raise its own question before the picture is looked for.
  auto comment = [&](const std::string& name, const std::string& image) {
    std::string file = f.ProjectFile(name + ".xml");
    WriteBytes(file, "<" + name + "><Attributes><Url></Url><Image>" + image +
                         "</Image><File></File></Attributes><Events><OnMouseOver>PreviewImage</OnMouseOver>"
                         "</Events></" + name + ">");
    f.project.ActiveCommentFiles.Add(file);
  };
  comment("pic", "chip.png");
  comment("nopic", "absent.png");
  std::string text = "' ac:pic\r\n' ac:nopic\r\n";
  TfrmEditor& page = f.OpenIn(text);
  TSynEdit& ed = *page.SrcEditor;
  std::vector<std::string> removed;
  // Records which entry of which comment file is to be emptied, as one string that is easy to
  // compare.
  page.ActiveComments.RemoveEvent = [&](const std::string& path, const std::string& attribute) {
    removed.push_back(path + " " + attribute);
  };

  // Column 6 is the first letter behind "' ac:", in both rows. The hover loads the picture and
  // starts the timer but does not show it yet.
  Hover(ed, Cell(ed, 6, 1));
  EXPECT_TRUE(page.ImagePreview->isHidden());
  EXPECT_TRUE(page.activeImageTimer.isActive());
  EXPECT_EQ(page.ImagePreview->pixmap().size(), QSize(40, 30));
  // The ticks are made by hand, so the test does not wait: the first shows the picture, the second
  // stops the timer.
  page.activeImageTimerTimer();
  EXPECT_TRUE(page.ImagePreview->isVisible());
  page.activeImageTimerTimer();
  EXPECT_FALSE(page.activeImageTimer.isActive()) << "the second tick only stops the timer";

  // A picture the project does not list: asked; No empties the entry.
  f.host.Scripted.Answer(idNo);
  // absent.png is on no list, so the page asks whether to add it; the queued "No" leads to the
  // removal of the Image entry of nopic.xml.
  Hover(ed, Cell(ed, 6, 2));
  ASSERT_EQ(f.host.Scripted.Shown().size(), 1u);
  EXPECT_EQ(f.host.Scripted.Shown()[0].Instruction,
            "Image file linked to this active comment was not found in search paths!");
  EXPECT_EQ(f.host.Scripted.Shown()[0].Content, "Would you like to add image file to project?");
  EXPECT_EQ(removed, std::vector<std::string>{f.ProjectFile("nopic.xml") + " Image"});
}

TEST(FloatingButton, OffersToAddOrEditTheCommentAndTheInterruptAssistant) {
  LinkFixture f;
  std::string text = "x = 1 ' ac:blink\r\non iv\r\ny = 2";
  TfrmEditor& page = f.OpenIn(text);
  TSynEdit& ed = *page.SrcEditor;
  // A fixed size, so that the positions and the grabbed picture below rest on a known layout.
  page.resize(640, 240);
  ed.SetCaretXY({17, 1});  // after "blink"
  // Clearing Parsed and calling the timer's handler runs a parse pass at once, and the button is
  // placed and labelled in that pass. The same pair of lines comes before each later check of a
  // fresh button.
  page.Parsed = false;
  page.Timer1Timer();
  QToolButton* button = page.AdvGlowButton1;
  ASSERT_TRUE(button->isVisible());
  EXPECT_EQ(button->text(), "Add Comment To Project");
  EXPECT_EQ(button->toolTip(), "blink");
  // The caret's pixel is relative to the viewport and the button's position to the page, so one
  // has to be mapped before they can be compared.
  QPoint caret = ed.viewport()->mapTo(&page, ed.RowColumnToPixels(ed.CaretDisplayPos()));
  EXPECT_EQ(button->pos(), caret + QPoint(200, 0));

  // The page as it shows: the button stands over the text, right of the caret.
  QImage shot = page.grab().toImage();
  shot.save(QString::fromStdString((f.folder / "floating_button.png").string()));
  QPoint middle = button->geometry().center();
  // Yellow is the colour of the caret line. The button's middle must differ from it, and the point
  // halfway to the button must still show it.
  EXPECT_NE(shot.pixelColor(middle), QColor(Qt::yellow));
  EXPECT_EQ(shot.pixelColor(caret + QPoint(100, 3)), QColor(Qt::yellow)) << "the caret line between them";

  // The click takes the button down and creates the comment file. In the next pass the comment is
  // known, so the same caret position offers to edit it.
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_FALSE(button->isVisible());
  EXPECT_TRUE(std::filesystem::exists(f.ProjectFile("blink.xml")));
  page.Parsed = false;
  page.Timer1Timer();
  EXPECT_EQ(button->text(), "Edit Current Comment");

  ed.SetCaretXY({6, 2});  // after "iv"
  page.Parsed = false;
  page.Timer1Timer();
  ASSERT_TRUE(button->isVisible());
  EXPECT_EQ(button->text(), "Interrupt Assistant");
  // For the interrupt keyword the button stands one line below the caret, not 200 pixels to its
  // right as for a comment.
  EXPECT_EQ(button->pos(), ed.viewport()->mapTo(&page, ed.RowColumnToPixels(ed.CaretDisplayPos())) +
                               QPoint(0, ed.LineHeight()));
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(f.host.InterruptAssistantRuns, 1);
  EXPECT_FALSE(button->isVisible());

  // An arrow key away from the keyword and Escape take the button down.
  page.Parsed = false;
  page.Timer1Timer();
  ASSERT_TRUE(button->isVisible());
  ed.setFocus();
  // The caret goes from column 6 to 5, between "i" and "v", so the keyword still applies.
  QTest::keyClick(&ed, Qt::Key_Left);  // still within "iv"
  EXPECT_TRUE(button->isVisible());
  QTest::keyClick(&ed, Qt::Key_Left);
  // Now at column 3, behind "on", the caret has left the keyword and the button goes without
  // waiting for another parse.
  QTest::keyClick(&ed, Qt::Key_Left);  // after "on"
  EXPECT_FALSE(button->isVisible());
  ed.SetCaretXY({6, 2});
  page.Parsed = false;
  page.Timer1Timer();
  ASSERT_TRUE(button->isVisible());
  QTest::keyClick(&ed, Qt::Key_Escape);
  EXPECT_FALSE(button->isVisible());
  // Escape disables the button as well as hiding it.
  EXPECT_FALSE(button->isEnabled());

  // Column 1 of "y = 2" has no text before the caret, so there is neither a comment nor a keyword
  // to offer a button for.
  ed.SetCaretXY({1, 3});
  page.Parsed = false;
  page.Timer1Timer();
  EXPECT_FALSE(button->isVisible()) << "nothing left of the caret";
}

TEST(FloatingButton, HintRules) {
  struct Case {
    // The text of the line and the name expected from it; an empty hint means that no button is
    // offered. Both comment signs, the quote mark and the double slash, lead to a name.
    std::string line, hint;
  } cases[] = {
      {"x = 1 ' ac:blink", "blink"},
      {"' ac:my comment", "mycomment"},  // the blanks go
      {"// ac:c_style", "c_style"},
      {"' ac:", ""},                     // nothing after "ac:"
      {"' ac:abc", ""},                  // three characters place no button
  };
  // The prefix is cut off and blanks inside the name are dropped, so "my comment" becomes
  // "mycomment". "abc" shows that a name can be present and still be too short.
  for (const Case& c : cases) EXPECT_EQ(ActiveCommentHint(c.line), c.hint) << c.line;
}

}  // namespace
}  // namespace test_links
}  // namespace qb::ide::editor::testing
