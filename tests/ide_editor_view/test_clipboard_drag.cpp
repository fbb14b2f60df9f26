// The system clipboard in text and in the block format, and dragging text
// within and between editors.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include "view_fixture.h"

namespace qb::ide::editor::testing {
namespace test_clipboard_drag {
namespace {

// Drives real editor widgets through the clipboard and through synthesized drag and drop events,
// then compares the resulting text, selection and mode. SetText gives an editor a known starting
// text. For drags, DragOf builds the mime data from the source's current selection, so the
// selection must be set first, and DropOn delivers that data to the target and frees it. The
// clipboard is shared by the whole process, so each paste depends on what was put there last.
void SetText(TSynEdit& ed, const std::string& text) {
  ed.Lines().SetText(text);
  // Without this, loading the text could remain as an undo step of its own, and a later Undo check
  // would not measure the edit alone.
  ed.ClearUndo();
}

TEST(Clipboard, AColumnBlockArrivesInAnotherEditorAsAColumnBlock) {
  ViewFixture a(0), b(0);
  SetText(*a.ed, "abcd\r\nefgh\r\nijkl");
  SetText(*b.ed, "1234\r\n5678\r\n9xyz");
  a.ed->SetSelectionMode(smColumn);
  a.ed->SetCaretAndBlock({4, 3}, {2, 1}, {4, 3});
  a.ed->setFocus();
  QTest::keyClick(a.ed.get(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "bc\r\nfg\r\njk");
  b.ed->SetCaretXY({2, 1});
  b.ed->setFocus();
  QTest::keyClick(b.ed.get(), Qt::Key_V, Qt::ControlModifier);
  // Each block row goes in at column 2 of its own line, so "1234" becomes "1bc234", though this
  // editor is in normal mode.
  EXPECT_EQ(b.ed->GetText(), "1bc234\r\n5fg678\r\n9jkxyz");
  EXPECT_EQ(b.ed->SelectionMode(), smNormal) << "the editor keeps its own mode";
}

TEST(Clipboard, TextFromOutsideAndDamagedBlocksPasteInTheCurrentMode) {
  struct TCase {
    const char* what;
    TSynSelectionMode mode;
    QByteArray block;  // empty: no block format
    const char* result;
  };
  const TCase cases[] = {
      {"plain text, normal mode", smNormal, {}, "1ab\r\ncd234\r\n5678"},
      {"plain text, column mode", smColumn, {}, "1ab234\r\n5cd678"},
      {"a block of one byte", smColumn, QByteArray(1, '\2'), "1ab234\r\n5cd678"},
      {"an unknown mode byte", smNormal, QByteArray("\x07xy\0", 4), "1ab\r\ncd234\r\n5678"},
      {"a line-mode block", smNormal, QByteArray("\x01xy\r\n\0", 6), "xy\r\n1234\r\n5678"},
  };
  for (const TCase& c : cases) {
    ViewFixture b(0);
    SetText(*b.ed, "1234\r\n5678");
    b.ed->SetSelectionMode(c.mode);
    b.ed->SetCaretXY({2, 1});
    auto* data = new QMimeData;
    data->setText(QStringLiteral("ab\r\ncd"));
    if (!c.block.isEmpty()) data->setData(TSynEdit::BlockMimeType(), c.block);
    // The clipboard takes ownership of the data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
    b.ed->CommandProcessor(ecPaste, 0, nullptr);
    EXPECT_EQ(b.ed->GetText(), c.result) << c.what;
  }
}

QMimeData* DragOf(TSynEdit& ed) { return ed.CreateDragMimeData(); }

// A drag entering the target's window and dropped there; the application
// hands the drop to the widget that accepted the drag's entry.
void DropOn(TSynEdit& target, QMimeData* data, QPoint at, Qt::KeyboardModifiers modifiers) {
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, modifiers);
  QApplication::sendEvent(target.viewport(), &enter);
  QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, modifiers);
  QApplication::sendEvent(target.viewport(), &drop);
  // The data must come from new and must not be used after this call; each drop needs a fresh
  // object.
  delete data;
}

TEST(Drag, WithinOneEditorAndBetweenTwo) {
  ViewFixture a(0), b(0);
  SetText(*a.ed, "hello world");
  a.ed->SetCaretAndBlock({6, 1}, {1, 1}, {6, 1});
  // Onto its own middle: nothing changes.
  DropOn(*a.ed, DragOf(*a.ed), a.CellLeft(3, 1), Qt::NoModifier);
  EXPECT_EQ(a.ed->GetText(), "hello world");
  EXPECT_EQ(a.ed->GetSelText(), "hello");
  // Just after its end with Ctrl: copied there and selected.
  DropOn(*a.ed, DragOf(*a.ed), a.CellLeft(6, 1), Qt::ControlModifier);
  EXPECT_EQ(a.ed->GetText(), "hellohello world");
  EXPECT_EQ(a.ed->GetSelText(), "hello");
  // The selection now covers the inserted copy, which starts at the drop column 6, not the
  // original at column 1.
  EXPECT_EQ(a.ed->GetBlockBegin(), (TBufferCoord{6, 1}));
  // Moved after the end: taken away from the front.
  SetText(*a.ed, "hello world");
  a.ed->SetCaretAndBlock({6, 1}, {1, 1}, {6, 1});
  DropOn(*a.ed, DragOf(*a.ed), a.CellLeft(12, 1), Qt::NoModifier);
  // Column 12 lies after all 11 characters. Once the 5 of "hello" are gone from the front, that
  // spot is column 7, behind " world".
  EXPECT_EQ(a.ed->GetText(), " worldhello");
  EXPECT_EQ(a.ed->GetSelText(), "hello");
  // One undo step takes the whole move back.
  a.ed->Undo();
  EXPECT_EQ(a.ed->GetText(), "hello world");
  // From another editor: copied unless Shift is held.
  SetText(*a.ed, "hello world");
  a.ed->SetCaretAndBlock({6, 1}, {1, 1}, {6, 1});
  SetText(*b.ed, "12");
  DropOn(*b.ed, DragOf(*a.ed), b.CellLeft(2, 1), Qt::NoModifier);
  EXPECT_EQ(b.ed->GetText(), "1hello2");
  EXPECT_EQ(a.ed->GetText(), "hello world");
  // The earlier drop only copied, so "hello" is still selected in the source and can be dragged
  // again.
  DropOn(*b.ed, DragOf(*a.ed), b.CellLeft(1, 1), Qt::ShiftModifier);
  EXPECT_EQ(b.ed->GetText(), "hello1hello2");
  EXPECT_EQ(a.ed->GetText(), " world");
  // A read-only target takes nothing.
  a.ed->SetCaretAndBlock({7, 1}, {2, 1}, {7, 1});
  b.ed->SetReadOnly(true);
  DropOn(*b.ed, DragOf(*a.ed), b.CellLeft(1, 1), Qt::NoModifier);
  EXPECT_EQ(b.ed->GetText(), "hello1hello2");
}

TEST(Drag, TheDragDataNamesOnlyALiveEditor) {
  // Declared outside the inner block so that it outlives the editor it was made from.
  auto data = std::make_unique<QMimeData>();
  {
    ViewFixture a(2);
    a.ed->SelectAll();
    data.reset(a.ed->CreateDragMimeData());
    EXPECT_EQ(TSynEdit::DragSource(data.get()), a.ed.get());
    EXPECT_EQ(data->text(), "line1\r\nline2");
  }
  EXPECT_EQ(TSynEdit::DragSource(data.get()), nullptr);
  QMimeData forged;
  // Data of the right type that no editor produced must also give null.
  forged.setData(TSynEdit::DragMimeType(), "1:2");
  EXPECT_EQ(TSynEdit::DragSource(&forged), nullptr);
}

TEST(Drag, DroppedFilesReachOnDropFilesInOrder) {
  TSynEdit late;
  // Set before show, since the option counts only if it is on when the window appears.
  late.SetOptions(late.Options().With(eoDropFiles));
  late.show();
  std::vector<std::string> got;
  late.OnDropFiles = [&](TSynEdit&, int, int, const std::vector<std::string>& files) { got = files; };
  auto* data = new QMimeData;
  // Listed with b before a, so a handler receiving sorted names would fail the comparison.
  data->setUrls({QUrl::fromLocalFile("/tmp/b.qbas"), QUrl::fromLocalFile("/tmp/a.qbas")});
  DropOn(late, data, QPoint(60, 5), Qt::NoModifier);
  EXPECT_EQ(got, (std::vector<std::string>{"/tmp/b.qbas", "/tmp/a.qbas"}));
  // Without eoDropFiles when the window appeared: nothing.
  TSynEdit early;
  early.show();
  // The same option as above, but set after show, so the drop must leave the handler uncalled.
  early.SetOptions(early.Options().With(eoDropFiles));
  bool fired = false;
  early.OnDropFiles = [&](TSynEdit&, int, int, const std::vector<std::string>&) { fired = true; };
  data = new QMimeData;
  data->setUrls({QUrl::fromLocalFile("/tmp/a.qbas")});
  DropOn(early, data, QPoint(60, 5), Qt::NoModifier);
  EXPECT_FALSE(fired);
}

}  // namespace
}  // namespace test_clipboard_drag
}  // namespace qb::ide::editor::testing
