// The page's keys and drops as the user gives them: incremental search,
// the line-comment toggle, bookmark jumps with their navigation point,
// Tab on a selection, the replace prompt, and files and library nodes
// dropped on the editor.
#include <gtest/gtest.h>

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <sys/stat.h>

#include "ide/editor/page/page_links.h"
#include "ide/editor/page/text_drag.h"
#include "tests/ide_editor_page/page_fixture.h"

namespace qb::ide::editor::testing {
namespace test_input {
namespace {

// The middle of the character cell (column, row) in viewport pixels.
QPoint Cell(TSynEdit& ed, int column, int row) {
  // RowColumnToPixels gives the corner of the cell; half a cell more in both directions keeps the
  // point off the borders, so rounding cannot pick a neighbouring column or row.
  return ed.RowColumnToPixels({column, row}) + QPoint(ed.CellWidth() / 2, ed.LineHeight() / 2);
}

// A drag entering the editor and dropped there; the application hands the
// drop to the widget that accepted the entry.
void SendDrop(TSynEdit& ed, QMimeData* data, QPoint at) {
  // Both events carry the same data and are sent synchronously to the viewport, so the data has to
  // live only until this function returns, and it stays the caller's to free.
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(ed.viewport(), &enter);
  QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(ed.viewport(), &drop);
}

const std::string kNotFound = "\r\n<FONT color=\"clRed\"><b>Not found</b></font>";
std::string Finding(const std::string& text) { return "<IMG src=\"idx:0\">Finding Text: <b>" + text + "</b>"; }

// The text is chosen so that "a" first occurs in row 2 and "ab" occurs in rows 2 and 3, while "aq"
// occurs in none. Each key is followed by a check of the search text, the selection and the
// message.
TEST(PageKeys, IncrementalSearchKeepsTheLastMatchAndSaysWhichLetterFailed) {
  PageFixture f;
  std::string text = "xyz\r\nabc a\r\nfoo ab";
  TfrmEditor& page = f.Open("search.qbas", &text);
  TSynEdit& ed = *page.SrcEditor;
  ed.setFocus();
  page.SetIncrementalSearch(true);
  // The search makes the editor read-only, so a letter key extends the search text and leaves the
  // document alone.
  EXPECT_TRUE(ed.GetReadOnly());
  EXPECT_EQ(page.SearchMessage(), Finding(""));
  EXPECT_TRUE(page.SearchMessageVisible());

  QTest::keyClick(&ed, Qt::Key_A);
  EXPECT_EQ(page.IncrementalText, "a");
  // Coordinates are column first, then row: "xyz" has no "a", so the first match is column 1 of
  // row 2.
  EXPECT_EQ(ed.GetCaretXY(), (TBufferCoord{1, 2}));
  EXPECT_EQ(ed.GetSelText(), "a");

  // A letter that leads to no match is not kept. The search text stays "a", which is why the B
  // typed next gives "ab" and not "aqb".
  QTest::keyClick(&ed, Qt::Key_Q);  // "aq" occurs nowhere
  EXPECT_EQ(page.IncrementalText, "a");
  EXPECT_EQ(ed.GetBlockBegin(), (TBufferCoord{1, 2}));
  EXPECT_EQ(ed.GetSelText(), "a") << "the selection stays on the first letter's match";
  EXPECT_EQ(page.SearchMessage(), Finding("a") + kNotFound);

  QTest::keyClick(&ed, Qt::Key_B);
  EXPECT_EQ(page.IncrementalText, "ab");
  EXPECT_EQ(ed.GetSelText(), "ab");
  EXPECT_EQ(page.SearchMessage(), Finding("ab"));
  // Backspace shortens the search text by one letter, and the message follows it; the document
  // keeps its characters.
  QTest::keyClick(&ed, Qt::Key_Backspace);
  EXPECT_EQ(page.IncrementalText, "a");
  EXPECT_EQ(page.SearchMessage(), Finding("a"));
  EXPECT_EQ(ed.GetText(), text) << "typed letters only feed the search";

  // The search goes down from the caret's row; nothing below: column 0.
  ed.SetCaretXY({1, 3});
  // The caret is in row 3, "foo ab", and "abc" stands in row 2, above it. The search does not wrap
  // to the top, so it returns 0 and leaves the caret where it was.
  EXPECT_EQ(page.FindIncrementalNext("abc"), 0);
  EXPECT_EQ(ed.GetCaretXY(), (TBufferCoord{1, 3}));
  // The result is the column of the match: in "foo ab" the "a" is the fifth character.
  EXPECT_EQ(page.FindIncrementalNext("AB"), 5) << "no search options: any case";

  QTest::keyClick(&ed, Qt::Key_Escape);
  EXPECT_FALSE(page.IncrementalSearch);
  EXPECT_FALSE(page.SearchMessageVisible());
  EXPECT_FALSE(ed.GetReadOnly());
}

TEST(PageKeys, EscapeGivesBackTheReadOnlyStateFromBeforeTheSearch) {
  // Both starting states are needed: an Escape that merely made the editor writable would still
  // pass with false alone.
  for (bool readOnly : {true, false}) {
    PageFixture f;
    std::string text = "one\r\ntwo";
    TfrmEditor& page = f.Open("ro.qbas", &text);
    TSynEdit& ed = *page.SrcEditor;
    ed.SetReadOnly(readOnly);
    page.SetIncrementalSearch(true);
    // The search itself makes the editor read-only. If a second start saved the state again, it
    // would save that one, and Escape would leave a writable page locked.
    page.SetIncrementalSearch(true);  // a second start keeps the first state
    ed.setFocus();
    QTest::keyClick(&ed, Qt::Key_Escape);
    EXPECT_EQ(ed.GetReadOnly(), readOnly);
  }
}

TEST(PageKeys, CtrlSlashTogglesTheLineCommentAndMovesDown) {
  struct Case {
    // The line before the key and the line expected after it. A quote mark counts as the comment
    // sign when it is the first character after the blanks; otherwise a new one goes in at column
    // 1.
    std::string line, toggled;
  } cases[] = {
      {"  'code", "  code"},      // only the quote mark goes; the blanks stay
      {"code", "'code"},
      {"  x ' y", "'  x ' y"},    // the line does not begin with a quote mark
      {"''twice", "'twice"},
  };
  for (const Case& c : cases) {
    PageFixture f;
    std::string text = c.line + "\r\nnext";
    TfrmEditor& page = f.Open("toggle.qbas", &text);
    int changed = 0;
    page.OnTextChanged = [&](TCustomSynEdit&) { ++changed; };
    TSynEdit& ed = *page.SrcEditor;
    // The caret starts inside the line, at column 3, to show that its column does not decide where
    // the quote mark goes. Afterwards it stands at column 1 of the next row.
    ed.SetCaretXY({3, 1});
    ed.setFocus();
    QTest::keyClick(&ed, Qt::Key_Slash, Qt::ControlModifier);
    EXPECT_EQ(ed.Lines().Get(0), c.toggled) << c.line;
    EXPECT_EQ(ed.Lines().Get(1), "next");
    EXPECT_EQ(ed.GetCaretXY(), (TBufferCoord{1, 2}));
    // At least one change notice is required; the exact number is left open.
    EXPECT_GE(changed, 1);
    ed.Undo();
    EXPECT_EQ(ed.Lines().Get(0), c.line) << "one undo step";
  }
}

TEST(PageKeys, CtrlDigitPushesTheNavigationPointBeforeTheBookmarkJump) {
  PageFixture f;
  std::string text = NumberedLines(30);
  TfrmEditor& page = f.Open("nav.qbas", &text);
  TSynEdit& ed = *page.SrcEditor;
  ed.SetBookMark(3, 1, 20);
  ed.SetCaretXY({5, 2});
  ed.setFocus();
  QTest::keyClick(&ed, Qt::Key_3, Qt::ControlModifier);
  ASSERT_EQ(f.host.NavigationPoints.size(), 1u);
  EXPECT_EQ(f.host.NavigationPoints[0].FileName, page.FileName);
  EXPECT_EQ(f.host.NavigationPoints[0].Column, 5);
  EXPECT_EQ(f.host.NavigationPoints[0].Line, 2);
  EXPECT_EQ(ed.CaretY(), 20) << "the editor jumped after the push";
  QTest::keyClick(&ed, Qt::Key_5);
  EXPECT_EQ(f.host.NavigationPoints.size(), 1u) << "a digit without Ctrl pushes nothing";
}

TEST(PageKeys, TabIndentsAndShiftTabOutdentsASelection) {
  PageFixture f;
  std::string text = "a\r\nb\r\nc";
  TfrmEditor& page = f.Open("tab.qbas", &text);
  TSynEdit& ed = *page.SrcEditor;
  // The arguments are the caret, then the block's begin and end. The block runs from the start of
  // row 1 to behind "b" in row 2, so two rows are indented and "c" is not.
  ed.SetCaretAndBlock({2, 2}, {1, 1}, {2, 2});
  ed.setFocus();
  QTest::keyClick(&ed, Qt::Key_Tab);
  EXPECT_EQ(ed.Lines().Get(0), "\ta") << "the page indents blocks by tabs";
  EXPECT_EQ(ed.Lines().Get(1), "\tb");
  EXPECT_EQ(ed.Lines().Get(2), "c");
  // The selection has to survive the indent, because the Shift+Tab below works on the same two
  // rows.
  EXPECT_TRUE(ed.HasSelection()) << "Tab replaced nothing";
  // Qt reports Shift+Tab as Key_Backtab, not as Key_Tab with a modifier.
  QTest::keyClick(&ed, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(ed.Lines().Get(0), "a");
  EXPECT_EQ(ed.Lines().Get(1), "b");
}

TEST(PageKeys, F1AndAPlainClickSetTheHelpKeyword) {
  PageFixture f;
  std::string text = "print x\r\n\r\n";
  TfrmEditor& page = f.Open("help.qbas", &text);
  TSynEdit& ed = *page.SrcEditor;
  // Column 2 lies inside "print"; the keyword is the whole word, not the part right of the caret.
  ed.SetCaretXY({2, 1});
  ed.setFocus();
  QTest::keyClick(&ed, Qt::Key_F1);
  EXPECT_EQ(page.HelpType, "keyword");
  EXPECT_EQ(page.HelpKeyword, "print");
  // Row 2 is empty, so the click finds no word and the general topic is set in place of "print".
  QTest::mouseClick(ed.viewport(), Qt::LeftButton, Qt::NoModifier, Cell(ed, 1, 2));
  EXPECT_EQ(page.HelpKeyword, "keyboard shortcuts");
}

TEST(ReplacePrompt, MovesOffTheFoundTextOnly) {
  // Prompt at (100, 100), 200 x 50; a line is 16 high.
  struct Case {
    // The first and last point of the found text, in the same coordinates as the prompt, which
    // covers 100 to 300 across and 100 to 150 down. One point inside is enough to move it.
    TPromptPoint start, end;
    bool backwards;
    int top;
  } cases[] = {
      {{150, 120}, {190, 120}, false, 120 - 50},  // covered: above the text
      {{150, 120}, {190, 120}, true, 120 + 16},   // backwards: below it
      {{50, 120}, {120, 120}, false, 70},         // only the end lies inside
      {{350, 120}, {390, 120}, false, 100},       // right of the prompt
      {{150, 300}, {190, 300}, false, 100},       // below the prompt
  };
  // Moving above subtracts the prompt's height, 120 - 50 = 70, and moving below adds one line, 120
  // + 16 = 136. The last two cases miss the prompt (350 is past 300, y 300 is past 150), so its
  // top stays 100.
  for (const Case& c : cases)
    EXPECT_EQ(ReplacePromptTopFor(100, 100, 200, 50, c.start, c.end, 16, c.backwards), c.top)
        << c.start.X << "," << c.start.Y << (c.backwards ? " backwards" : "");
}

// Plays the user: each call records the question and the place it was given, then takes the next
// answer from the front of the list.
struct TScriptedPrompt : IReplacePrompt {
  std::vector<int> Answers;
  std::vector<std::string> Texts;
  std::vector<QPoint> Places;
  QSize PromptSize() const override { return {300, 80}; }
  int Execute(const std::string& text, QPoint& topLeft) override {
    Texts.push_back(text);
    Places.push_back(topLeft);
    // The place is passed by reference, so this shift travels back to the page as if the prompt
    // had been dragged.
    topLeft += QPoint(5, 0);  // the user moved it
    // With no answers left it returns 2, which is neither skip (102) nor replace (100), so a
    // longer run than planned does not replace more text.
    int answer = Answers.empty() ? 2 : Answers.front();
    if (!Answers.empty()) Answers.erase(Answers.begin());
    return answer;
  }
};

TEST(ReplacePrompt, AnswersReachTheEditorAndThePlaceIsRemembered) {
  PageFixture f;
  std::string text = "foo foo\r\nfoo";
  TfrmEditor& page = f.Open("replace.qbas", &text);
  TSynEdit& ed = *page.SrcEditor;
  TScriptedPrompt prompt;
  // Traced on the text: the first "foo" is skipped, the second becomes "bar", and the third
  // question ends the run, which leaves "foo bar" and "foo".
  prompt.Answers = {102, 100, 7};  // skip, replace, then anything else cancels
  page.ReplacePrompt = &prompt;
  // Put the prompt over the first match: it moves above it.
  QPoint match = ed.viewport()->mapToGlobal(ed.RowColumnToPixels({1, 1}));
  // The corner lies 10 pixels left of and above the match, so the 300 x 80 prompt would cover it.
  page.ReplacePromptLeft = match.x() - 10;
  page.ReplacePromptTop = match.y() - 10;
  ed.SetCaretXY({1, 1});
  ed.SearchReplace("foo", "bar", ssoReplace | ssoReplaceAll | ssoPrompt | ssoEntireScope);
  EXPECT_EQ(ed.GetText(), "foo bar\r\nfoo");
  ASSERT_EQ(prompt.Texts.size(), 3u);
  EXPECT_EQ(prompt.Texts[0], "Do you want to replace this instance of 'foo'?");
  // The prompt's bottom edge touches the top of the match: its own height of 80 is taken off the
  // match's y.
  EXPECT_EQ(prompt.Places[0].y(), match.y() - 80);
  EXPECT_EQ(page.LastReplaceAction, raCancel);
  // What the page remembers is the place after the user's move, hence the third place plus the 5
  // pixels.
  EXPECT_EQ(page.ReplacePromptLeft, prompt.Places[2].x() + 5);
}

TEST(PageDrops, TwoFilesInsertedAtTheCursorComeInReverseOrderAfterTheCaretLine) {
  PageFixture f;
  // The two files end their lines differently, and just the first one has a final line end; the
  // result below shows both normalized.
  WriteBytes(f.folder / "a.txt", "a1\r\na2\r\n");
  WriteBytes(f.folder / "b.txt", "b1\nb2");
  std::string text = "one\r\ntwo\r\nthree";
  TfrmEditor& page = f.Open("drop.qbas", &text);
  TSynEdit& ed = *page.SrcEditor;
  // The answer must be queued before the drop, since the question is asked while the drop event is
  // still being handled. 201 is the second choice, "Insert text at cursor".
  f.host.Scripted.AnswerRadio(idOK, 201);
  auto* data = new QMimeData;
  data->setUrls({QUrl::fromLocalFile(QString::fromStdString(f.Path("a.txt"))),
                 QUrl::fromLocalFile(QString::fromStdString(f.Path("b.txt")))});
  SendDrop(ed, data, Cell(ed, 2, 2));
  delete data;
  ASSERT_EQ(f.host.Scripted.Shown().size(), 1u);
  const TShownDialog& asked = f.host.Scripted.Shown()[0];
  EXPECT_EQ(asked.Title, "Drag and drop file");
  EXPECT_EQ(asked.Instruction, "What do you want to do with the dragged file?");
  EXPECT_EQ(asked.RadioButtons,
            QStringList({"Open file in new tab", "Insert text at cursor", "Append text to current file"}));
  // Each file goes in right after "two", the row dropped on. a.txt goes first, then b.txt lands at
  // the same place and pushes it down. The final line end of a.txt adds no blank row.
  EXPECT_EQ(ed.GetText(), "one\r\ntwo\r\nb1\r\nb2\r\na1\r\na2\r\nthree");
  EXPECT_TRUE(page.IsModified());
  ed.Undo();
  EXPECT_EQ(ed.GetText(), text) << "one undo block";
}

TEST(PageDrops, TheOtherChoicesAndAnUnreadableFile) {
  PageFixture f;
  WriteBytes(f.folder / "a.txt", "a1\r\na2");
  WriteBytes(f.folder / "b.txt", "b1\r\n");
  std::vector<std::string> files = {f.Path("a.txt"), f.Path("b.txt")};
  struct Case {
    // Radio 200 opens the files, 201 inserts and 202 appends. The Cancel case carries 201 to show
    // that the radio choice is ignored unless OK was pressed.
    int button, radio;
    std::string text;  // the page's text, "one\r\ntwo" at first
    std::vector<std::string> opened;
  } cases[] = {
      {idOK, 200, "one\r\ntwo", files},
      {idOK, 202, "one\r\ntwo\r\na1\r\na2\r\nb1", {}},
      {idCancel, 201, "one\r\ntwo", {}},
  };
  for (const Case& c : cases) {
    std::string text = "one\r\ntwo";
    TfrmEditor& page = f.Open("other.qbas", &text);
    std::vector<std::string> opened;
    page.OnOpenFile = [&](const std::string& name) { opened.push_back(name); };
    f.host.Scripted.AnswerRadio(c.button, c.radio);
    // Calling the handler directly leaves the drag events out. Appending keeps the order of the
    // files, a.txt before b.txt, unlike inserting at the cursor.
    page.SrcEditorDropFiles(-1, -1, files);
    EXPECT_EQ(page.SrcEditor->GetText(), c.text) << c.radio;
    EXPECT_EQ(opened, c.opened) << c.radio;
  }
  // Append keeps a final line end; a file that cannot be read inserts nothing.
  std::string ended = "one\r\n";
  TfrmEditor& page = f.Open("ended.qbas", &ended);
  f.host.Scripted.AnswerRadio(idOK, 202);
  page.SrcEditorDropFiles(-1, -1, {f.Path("a.txt")});
  // The page's text ended with a line end and a.txt does not; the result ends with one, so the
  // page's own ending wins.
  EXPECT_EQ(page.SrcEditor->GetText(), "one\r\na1\r\na2\r\n");
  // Forgets the earlier question, so that the count of shown dialogs below starts from zero.
  f.host.Scripted.Clear();
  f.host.Scripted.AnswerRadio(idOK, 201);
  // a.txt can be read, yet it is not inserted either: one unreadable file stops the whole drop.
  // The two dialogs are the question and the error.
  page.SrcEditorDropFiles(-1, -1, {f.Path("a.txt"), f.Path("missing.txt")});
  EXPECT_EQ(page.SrcEditor->GetText(), "one\r\na1\r\na2\r\n");
  ASSERT_EQ(f.host.Scripted.Shown().size(), 2u);
  EXPECT_EQ(f.host.Scripted.Shown()[1].Kind, "ShowError");
  EXPECT_TRUE(f.host.Scripted.Shown()[1].Content.contains("missing.txt"));
}

TEST(PageDrops, ALibraryNodeDropsItsCaptionWithAnOpeningBracket) {
  PageFixture f;
  std::string text = "x = \r\ny = 2";
  TfrmEditor& page = f.Open("lib.qbas", &text);
  TSynEdit& ed = *page.SrcEditor;
  int libraryJoins = 0;
  page.OnLibraryDragDrop = [&] { ++libraryJoins; };

  TTextDragObject drag("Lcd_Out");
  EXPECT_TRUE(page.SrcEditorDragOver(&drag));
  QMimeData plain;
  plain.setText("Lcd_Out");
  // The same text in ordinary mime data is refused, so the decision rests on the type of the
  // object and not on its content.
  EXPECT_FALSE(page.SrcEditorDragOver(&plain)) << "only a text drag of the IDE's trees";
  // "x = " has four characters, so column 5 is the place just behind the line's end.
  SendDrop(ed, &drag, Cell(ed, 5, 1));
  EXPECT_EQ(ed.Lines().Get(0), "x = Lcd_Out(");
  EXPECT_EQ(libraryJoins, 1);
  EXPECT_EQ(f.host.ParameterHints, 1);

  // Dropped inside the selection: the selection is replaced.
  ed.SetCaretAndBlock({6, 2}, {5, 2}, {6, 2});
  // The selected "2" is at column 5, and the drop falls on it, so the caption takes its place.
  SendDrop(ed, &drag, Cell(ed, 5, 2));
  EXPECT_EQ(ed.Lines().Get(1), "y = Lcd_Out(");

  const QPixmap& image = drag.GetDragImages();
  QFont font(QStringLiteral("Tahoma"));
  font.setPointSize(8);
  // The expected width is measured with the same font request, so the check holds even where
  // Tahoma is replaced by another font. The caption gets 10 pixels of extra width.
  EXPECT_EQ(image.width(), QFontMetrics(font).horizontalAdvance("Lcd_Out") + 10);
  EXPECT_EQ(image.toImage().pixelColor(0, 0), QColor(0x80, 0x80, 0x80)) << "the gray frame";
  // In a Qt drag a negative hot spot lies outside the picture, so the picture hangs 20 pixels
  // right of and below the pointer.
  EXPECT_EQ(TTextDragObject::HotSpot(), QPoint(-20, -20));
}

}  // namespace
}  // namespace test_input
}  // namespace qb::ide::editor::testing
