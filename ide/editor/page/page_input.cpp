// The editor page's keys, incremental search, replace prompt, mouse, links
// and drops.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <algorithm>

#include "ide/editor/page/editor_page.h"
#include "ide/editor/page/page_host.h"
#include "ide/editor/page/page_links.h"
#include "ide/editor/page/text_drag.h"
#include "ide/editor/view/key_translation.h"
#include "ide/projects/project.h"
#include "ide/common/dialogs.h"
#include "ide/common/file_names.h"
#include "platform/paths.h"
#include "platform/qt/qt_text.h"
#include "platform/synhighlighter.h"

namespace qb::ide::editor {

namespace {

// Cuts every byte up to the space from both ends, so tabs go too and a blank line becomes empty.
// Without the unsigned cast, a signed char would make bytes from 128 up compare below the space
// and be cut as blanks.
std::string Trimmed(const std::string& text) {
  size_t a = 0, b = text.size();
  while (a < b && static_cast<unsigned char>(text[a]) <= ' ') ++a;
  while (b > a && static_cast<unsigned char>(text[b - 1]) <= ' ') --b;
  return text.substr(a, b - a);
}

// Knows small letters only, so a caller has to lower the text first, as SrcEditorMouseMove does.
bool IsWordChar(char c) { return (c >= '0' && c <= '9') || c == '_' || (c >= 'a' && c <= 'z'); }

}  // namespace

// SrcEditor must exist before this runs, since it is dereferenced at once. The mouse handlers in
// turn use ImagePreview without a test, so this has to run before they do. The widgets are
// children of the page and are deleted with it.
void TfrmEditor::SetupInput() {
  TSynEdit& ed = *SrcEditor;
  ed.SetSearchEngine(&SynEditSearch1);
  ed.OnReplaceText = [this](TCustomSynEdit&, const std::string& search, const std::string& replacement, int line,
                            int column, TSynReplaceAction& action) {
    SrcEditorReplaceText(search, replacement, line, column, action);
  };
  ed.OnMouseCursor = [this](TSynEdit&, TBufferCoord, Qt::CursorShape& cursor) { SrcEditorMouseCursor(cursor); };
  ed.OnContextMenu = [this](TSynEdit& e, QPoint position) {
    // Set by SrcEditorMouseDown for a right press over an active comment: the request is then
    // reported as handled and nothing opens.
    if (suppressContextMenu_) return true;
    if (QMenu* menu = host_.EditorPopupMenu()) {
      menu->popup(e.viewport()->mapToGlobal(position));
      return true;
    }
    return false;
  };
  ed.OnDropFiles = [this](TSynEdit&, int x, int y, const std::vector<std::string>& files) {
    SrcEditorDropFiles(x, y, files);
  };
  activeImageTimer.setInterval(800);
  connect(&activeImageTimer, &QTimer::timeout, this, [this] { activeImageTimerTimer(); });
  // Single shot and restarted by each ShowSearchMessage, so the message goes four seconds after
  // its last change, not after its first showing.
  searchMessageTimer_.setSingleShot(true);
  searchMessageTimer_.setInterval(4000);
  connect(&searchMessageTimer_, &QTimer::timeout, this, [this] { HideSearchMessage(); });

  AdvGlowButton1 = new QToolButton(this);
  AdvGlowButton1->setObjectName(QStringLiteral("AdvGlowButton1"));
  AdvGlowButton1->setText(QStringLiteral("Add comment to project"));
  AdvGlowButton1->setProperty("tag", 0);
  AdvGlowButton1->setToolButtonStyle(Qt::ToolButtonTextOnly);
  AdvGlowButton1->setAutoRaise(false);
  AdvGlowButton1->setStyleSheet(QStringLiteral(
      "QToolButton { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fdfdfd, stop:1 #c8dcf0);"
      " border: 1px solid #6a8fb8; border-radius: 3px; padding: 2px 8px; color: #10325a; }"
      "QToolButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fffbe6, stop:1 #ffd27a); }"));
  AdvGlowButton1->hide();
  AdvGlowButton1->setEnabled(false);
  connect(AdvGlowButton1, &QToolButton::clicked, this, [this] { AdvGlowButton1Click(); });

  // A window of its own rather than an inner widget, so the preview can reach past the page's
  // edges; its places are therefore global coordinates.
  ImagePreview = new QLabel(this, Qt::ToolTip | Qt::FramelessWindowHint);
  ImagePreview->setObjectName(QStringLiteral("ImagePreview"));
  ImagePreview->setFrameShape(QFrame::Box);
  ImagePreview->setAlignment(Qt::AlignCenter);
  ImagePreview->hide();
}

void TfrmEditor::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (SrcEditor && !IsPicture) {
    // The replace prompt's first place: over column 4 of line 1.
    QPoint at = SrcEditor->viewport()->mapToGlobal(
        SrcEditor->RowColumnToPixels(SrcEditor->BufferToDisplayPos({4, SrcEditor->LineToRow(1)})));
    ReplacePromptLeft = at.x();
    ReplacePromptTop = at.y();
  }
}

// ---------------------------------------------------------------- words and links

bool TfrmEditor::TokenUnderMouse(const char* attribute, std::string& token, TDisplayCoord& position,
                                 int& start) const {
  // Works on the place the mouse handlers stored last, not on the live pointer, so mouse_ and
  // mouseInside_ must be set before a call. The token is emptied first, so a failed lookup leaves
  // no old text in it.
  token.clear();
  if (IsPicture || !SrcEditor || !mouseInside_ || !SrcEditor->Highlighter()) return false;
  if (!SrcEditor->viewport()->rect().contains(mouse_) || mouse_.x() < SrcEditor->GutterExtent() + 2) return false;
  position = SrcEditor->PixelToPosition(mouse_.x(), mouse_.y());
  int line = SrcEditor->RowToLine(position.Row);
  if (line < 1 || line > SrcEditor->Lines().Count()) return false;
  // Column counts display cells, so the line is measured with its tabs expanded: at tab width 4, a
  // tab and "ab" reach column 6 although the line has 3 bytes. Places right of the text hold no
  // token.
  if (position.Column > ExpandedLength(SrcEditor->Lines().Get(line - 1), SrcEditor->TabWidth())) return false;
  platform::TSynHighlighterAttributes* found = nullptr;
  int kind = 0;
  std::string text;
  // The match is by the attribute's name, so renaming one in the highlighter would end its links
  // without any error.
  if (!SrcEditor->AttributeAtPosition(position, text, found, start, kind) || !found || found->Name() != attribute)
    return false;
  token = text;
  return true;
}

bool TfrmEditor::WebLinkUnderMouse(std::string& link) const {
  TDisplayCoord at;
  int start = 0;
  return TokenUnderMouse("Web link", link, at, start);
}

bool TfrmEditor::ImageLinkUnderMouse(std::string& link) const {
  TDisplayCoord at;
  int start = 0;
  return TokenUnderMouse("Image link", link, at, start);
}

bool TfrmEditor::ActiveCommentUnderMouse(std::string& token, TDisplayCoord& position) const {
  int start = 0;
  return TokenUnderMouse("Active comment", token, position, start);
}

// Takes a display place: the row is turned into a buffer line to fetch the text, the column is
// checked against the expanded length, and only then is the place turned into a buffer column to
// look up the word.
bool TfrmEditor::IsInterruptKeywordAt(TDisplayCoord position) const {
  if (IsPicture || !SrcEditor) return false;
  int line = SrcEditor->RowToLine(position.Row);
  if (line < 1 || line > SrcEditor->Lines().Count()) return false;
  const std::string& text = SrcEditor->Lines().Get(line - 1);
  if (text.empty() || position.Column < 1 || position.Column > ExpandedLength(text, SrcEditor->TabWidth()))
    return false;
  return IsInterruptKeyword(SrcEditor->GetWordAtRowCol(SrcEditor->DisplayToColumnPos(position)));
}

// Looks one cell left of the caret, so the keyword is still found when the caret stands right
// behind its last letter. At column 1 this asks for column 0, which IsInterruptKeywordAt turns
// down.
bool TfrmEditor::IsInterruptKeywordBeforeCaret() const {
  return SrcEditor && IsInterruptKeywordAt({SrcEditor->CaretDisplayColumn() - 1, SrcEditor->CaretY()});
}

bool TfrmEditor::IsCommentAtCaret() const { return SrcEditor && IsCommentAt(SrcEditor->CaretDisplayPos()); }

std::string TfrmEditor::WordUnderMouse() const {
  if (IsPicture || !SrcEditor || !mouseInside_) return {};
  TDisplayCoord at = SrcEditor->PixelToPosition(mouse_.x(), mouse_.y());
  int line = SrcEditor->RowToLine(at.Row);
  if (line < 1 || line > SrcEditor->Lines().Count()) return {};
  if (at.Column > ExpandedLength(SrcEditor->Lines().Get(line - 1), SrcEditor->TabWidth())) return {};
  return SrcEditor->GetWordAtRowCol(SrcEditor->DisplayToColumnPos(at));
}

std::string TfrmEditor::GetWordAtCaret() const { return SrcEditor ? SrcEditor->WordAtCursor() : std::string(); }

// Gives an empty string without an active project; the mouse handlers take an empty result as no
// picture to show or open.
std::string TfrmEditor::ResolveImageLink(const std::string& link) const {
  TIdeProject* project = host_.ActiveProject();
  return project ? ResolveImageLinkIn(*project, link) : std::string();
}

std::string TfrmEditor::ActiveCommentFile(const std::string& name) const {
  TIdeProject* project = host_.ActiveProject();
  return project ? ActiveCommentFileName(project->ProjectFolder, name) : std::string();
}

// ---------------------------------------------------------------- keys

bool TfrmEditor::SrcEditorKeyDown(QKeyEvent* event) {
  if (IsPicture || !SrcEditor) return false;
  TSynEdit& ed = *SrcEditor;
  int key = event->key();
  Qt::KeyboardModifiers mods = event->modifiers();
  // Alt rules out the Ctrl shortcuts below, because AltGr can arrive as Ctrl+Alt and would
  // otherwise trigger them while a character is typed.
  bool ctrl = (mods & Qt::ControlModifier) && !(mods & Qt::AltModifier);
  TVirtualKey vk = TranslateQtKey(key, mods);
  bool consumed = false;
  // Escape leaves the modes and hides the hints, but consumed stays false, so the key is reported
  // as not taken.
  if (key == Qt::Key_Escape) {
    if (SynEditSynchroPlugin1 && SynEditSynchroPlugin1->Active()) SynEditSynchroPlugin1->LeaveSynchroMode();
    SetIncrementalSearch(false);
    HideSearchMessage();
    HideFloatingButton();
  } else if (key == Qt::Key_Backspace && IncrementalSearch && !IncrementalText.empty()) {
    // One byte is one character here, since SrcEditorKeyPress lets in only codes 32 to 126. When
    // the last one goes, FindIncrementalNext returns at once and the caret stays where it is.
    IncrementalText.pop_back();
    FindIncrementalNext(IncrementalText);
    ShowSearchMessage(false);
    consumed = true;
  } else if (key == Qt::Key_F1) {
    HelpType = "keyword";
    HelpKeyword = ed.HasSelection() ? ed.GetSelText() : ed.WordAtCursor();
  } else if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && ed.HasSelection() && !(mods & Qt::ControlModifier)) {
    // Qt usually delivers Shift+Tab as Key_Backtab, but Key_Tab with Shift is accepted as well.
    // Without a selection neither key is taken here.
    if (key == Qt::Key_Backtab || (mods & Qt::ShiftModifier))
      OutdentCode();
    else
      IndentCode();
    consumed = true;
  } else if (ctrl && vk.Key == 191) {
    ToggleLineComment();
    consumed = true;
  } else if (ctrl && vk.Key >= '0' && vk.Key <= '9') {
    // The place before the bookmark jump goes on the back stack.
    host_.PushNavigationPoint(FileName, ed.CaretX(), ed.RowToLine(ed.CaretY()));
  }
  // Stands outside the chain of keys, so the error mark goes with the next key whether or not that
  // key was consumed.
  if (marks_->ErrorLine != -1) SetErrorLine(-1);
  return consumed;
}

// Lengthens the search text only when the longer text is found. If "PRI" is matched and "PRIX" is
// not, IncrementalText stays "PRI" and the message adds "Not found". The result is true even then,
// so the refused character still counts as taken by the search.
bool TfrmEditor::SrcEditorKeyPress(char key) {
  if (!IncrementalSearch || key < 32 || key > 126) return false;
  std::string next = IncrementalText + key;
  if (FindIncrementalNext(next) > 0) {
    IncrementalText = next;
    ShowSearchMessage(false);
  } else {
    // A failed search leaves the caret alone. Unless it was moved since, it stands on the row of
    // the earlier match, where the search begins, so the same text is selected again.
    if (!IncrementalText.empty()) FindIncrementalNext(IncrementalText);
    ShowSearchMessage(true);
  }
  return true;
}

void TfrmEditor::SrcEditorKeyUp(QKeyEvent* event) {
  if (IsPicture || !SrcEditor) return;
  int key = event->key();
  // The Ctrl underline is drawn while the rows are painted, so it takes a repaint to remove it
  // when Ctrl is released.
  if (key == Qt::Key_Control) SrcEditor->viewport()->update();
  if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) {
    // By key up the caret has already moved, so these tests see its new place.
    if (!IsActiveCommentBeforeCaret() && !IsInterruptKeywordBeforeCaret()) HideFloatingButton();
  }
}

// Works on the caret's row alone, even with a larger selection, and then goes one row down, so
// repeated use walks through the lines. "PRINT" becomes "'PRINT", and "  'PRINT" becomes "
// PRINT": one quote goes, the indent stays.
void TfrmEditor::ToggleLineComment() {
  if (IsPicture || !SrcEditor) return;
  TSynEdit& ed = *SrcEditor;
  int row = ed.CaretY();
  if (row < 1 || row > ed.GetDisplayLineCount() || ed.GetReadOnly()) return;
  std::string line = ed.GetCaretLineText();
  std::string replacement = line;
  // The trimmed copy only tells whether the first visible character is a quote. The erase works on
  // the full line, where find meets that same quote, as nothing but blanks stand before it.
  if (Trimmed(line).rfind('\'', 0) == 0)
    replacement.erase(replacement.find('\''), 1);
  else
    replacement = "'" + line;
  // One past the last byte, the column that ends a block over the whole line: 5 bytes give 6.
  int end = static_cast<int>(line.size()) + 1;
  ed.BeginUndoBlock();
  ed.SetCaretAndBlock({end, row}, {1, row}, {end, row});
  ed.SetSelText(replacement);
  ed.EndUndoBlock();
  // On the last row the caret stays on that row and only returns to column 1.
  ed.SetCaretXY({1, std::min(row + 1, std::max(ed.GetDisplayLineCount(), 1))});
  if (OnTextChanged) OnTextChanged(ed);
}

// ---------------------------------------------------------------- incremental search

void TfrmEditor::SetIncrementalSearch(bool on) {
  if (IsPicture || !SrcEditor) return;
  if (on) {
    // The state before the search began; a second start keeps it.
    if (!IncrementalSearch) savedReadOnly_ = SrcEditor->GetReadOnly();
    IncrementalSearch = true;
    IncrementalText.clear();
    // Read-only keeps typed characters out of the text while SrcEditorKeyPress collects them.
    SrcEditor->SetReadOnly(true);
    ShowSearchMessage(false);
  } else if (IncrementalSearch) {
    // Only a running search is ended. Escape calls this each time, and without the test it would
    // put back a read-only state saved by some earlier search.
    IncrementalSearch = false;
    SrcEditor->SetReadOnly(savedReadOnly_);
    if (OnStatusChanged) OnStatusChanged();
  }
}

// Goes down from the caret's row and selects the first match of the first row that has one, so a
// match left of the caret counts too. It does not wrap to the top. Columns start at 1, so 0 can
// mean that nothing was found; caret and selection are then unchanged.
int TfrmEditor::FindIncrementalNext(const std::string& text) {
  if (IsPicture || !SrcEditor || text.empty()) return 0;
  TSynEdit& ed = *SrcEditor;
  SynEditSearch1.SetOptions(0);
  SynEditSearch1.SetPattern(text);
  int rows = ed.GetDisplayLineCount();
  for (int row = std::max(ed.CaretY(), 1); row <= rows; ++row) {
    // The loop counts display rows, while Lines() is indexed by buffer line from 0, hence the
    // translation and the minus one.
    if (SynEditSearch1.FindAll(ed.Lines().Get(ed.RowToLine(row) - 1)) <= 0) continue;
    int column = SynEditSearch1.Results(0);
    int length = static_cast<int>(text.size());
    // The caret goes to the start of the match and the block covers it: a 3-character text at
    // column 5 gives the block 5 to 8.
    ed.SetCaretAndBlock({column, row}, {column, row}, {column + length, row});
    return column;
  }
  return 0;
}

void TfrmEditor::ShowSearchMessage(bool notFound) {
  // The message is kept in its own markup and only the shown copy is translated below, so a change
  // of these tags needs the matching replacement changed too.
  searchMessage_ = "<IMG src=\"idx:0\">Finding Text: <b>" + IncrementalText + "</b>";
  if (notFound) searchMessage_ += "\r\n<FONT color=\"clRed\"><b>Not found</b></font>";
  if (!AdvSmartMessageBox1) {
    AdvSmartMessageBox1 = new QLabel(this, Qt::ToolTip | Qt::FramelessWindowHint);
    AdvSmartMessageBox1->setObjectName(QStringLiteral("AdvSmartMessageBox1"));
    AdvSmartMessageBox1->setTextFormat(Qt::RichText);
    AdvSmartMessageBox1->setStyleSheet(
        QStringLiteral("QLabel { background: #ffffe1; border: 1px solid #808080; padding: 4px 8px; }"));
  }
  // The message's own markup shown as rich text.
  QString shown = platform::AnsiToQString(searchMessage_);
  shown.replace(QStringLiteral("<IMG src=\"idx:0\">"), QStringLiteral("&#128269; "));
  shown.replace(QStringLiteral("clRed"), QStringLiteral("red"));
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
  AdvSmartMessageBox1->setText(shown);
  AdvSmartMessageBox1->adjustSize();
  // The label sits on the editor's bottom left corner. Its height is subtracted here, so
  // adjustSize has to come first.
  QPoint corner = SrcEditor->mapToGlobal(QPoint(0, SrcEditor->height()));
  AdvSmartMessageBox1->move(corner.x(), corner.y() - AdvSmartMessageBox1->height());
  AdvSmartMessageBox1->show();
  searchMessageTimer_.start();
  if (OnStatusChanged) OnStatusChanged();
}

void TfrmEditor::HideSearchMessage() {
  searchMessageTimer_.stop();
  if (AdvSmartMessageBox1) AdvSmartMessageBox1->hide();
}

bool TfrmEditor::SearchMessageVisible() const { return AdvSmartMessageBox1 && AdvSmartMessageBox1->isVisible(); }

// ---------------------------------------------------------------- replace prompt

void TfrmEditor::SrcEditorReplaceText(const std::string& search, const std::string&, int line, int column,
                                      TSynReplaceAction& action) {
  // Cancel is the answer from the start, so without a prompt or an editor nothing is replaced
  // unasked.
  action = raCancel;
  if (ReplacePrompt && SrcEditor) {
    TSynEdit& ed = *SrcEditor;
    QPoint start = ed.viewport()->mapToGlobal(ed.RowColumnToPixels(ed.BufferToDisplayPos({column, line})));
    QPoint end = ed.viewport()->mapToGlobal(
        ed.RowColumnToPixels(ed.BufferToDisplayPos({column + static_cast<int>(search.size()), line})));
    QSize size = ReplacePrompt->PromptSize();
    int top = ReplacePromptTopFor(ReplacePromptLeft, ReplacePromptTop, size.width(), size.height(),
                                  {start.x(), start.y()}, {end.x(), end.y()}, ed.LineHeight(), ReplaceBackwards);
    QPoint place(ReplacePromptLeft, top);
    int answer = ReplacePrompt->Execute("Do you want to replace this instance of '" + search + "'?", place);
    // Any answer other than these three codes counts as cancel.
    switch (answer) {
      case 100: action = raReplace; break;
      case 101: action = raReplaceAll; break;
      case 102: action = raSkip; break;
      default: action = raCancel; break;
    }
    // Read back after the prompt has run, so the next prompt starts from the place this one ended
    // with.
    ReplacePromptLeft = place.x();
    ReplacePromptTop = place.y();
  }
  LastReplaceAction = action;
}

// ---------------------------------------------------------------- mouse

void TfrmEditor::SrcEditorMouseMove(QPoint position, Qt::KeyboardModifiers modifiers) {
  if (IsPicture || !SrcEditor) return;
  TSynEdit& ed = *SrcEditor;
  // Stored before anything else, because the lookups below read these fields instead of taking a
  // position.
  mouse_ = position;
  mouseInside_ = true;
  mouseModifiers_ = modifiers;
  TDisplayCoord at = ed.PixelToPosition(position.x(), position.y());
  // With Ctrl held only the word underline is served; hover, link cursor and preview are left as
  // they are.
  if (modifiers & Qt::ControlModifier) {
    int line = ed.RowToLine(at.Row);
    if (line < 1 || line > ed.Lines().Count()) return;
    // Lowered for IsWordChar. The buffer column starts at 1, so column 1 reads text[0], and a
    // column past the end is refused before the access.
    std::string text = platform::AnsiLowerCase(ed.Lines().Get(line - 1));
    int column = ed.DisplayToColumnPos(at).Char;
    if (column < 1 || column > static_cast<int>(text.size()) || !IsWordChar(text[column - 1])) return;
    // The underliner draws while the rows are painted: the rows of its last
    // two underlines lose theirs, the row under the mouse gets one.
    for (int row : {Underliner.PreviousUnderlinedRow, Underliner.UnderlinedRow, at.Row})
      if (row >= 1) ed.InvalidateDisplayRow(row);
    return;
  }
  if (OnHover) OnHover(at, position.x(), position.y());
  // Cleared before the host is asked: with links inactive, SrcEditorMouseCursor must not go on
  // imposing the cursor of an earlier link.
  linkCursorSet_ = false;
  if (!host_.LinksActive()) return;
  std::string link, token;
  TDisplayCoord tokenAt;
  std::string picture;
  QPoint global = ed.viewport()->mapToGlobal(position);
  if (WebLinkUnderMouse(link)) {
    linkCursor_ = Qt::PointingHandCursor;
    linkCursorSet_ = true;
  } else if (ImageLinkUnderMouse(link) && !(picture = ResolveImageLink(link)).empty()) {
    linkCursor_ = Qt::PointingHandCursor;
    linkCursorSet_ = true;
    ImagePreview->move(global + QPoint(170, 170));
    // The file is read and decoded only while the preview is hidden; once it shows, a mouse move
    // just shifts it.
    if (ImagePreview->isHidden()) ShowPreview(picture, global + QPoint(170, 170));
  } else if (ActiveCommentUnderMouse(token, tokenAt)) {
    if (ActiveComments.CreateEditor) ActiveComments.CreateEditor();
    linkCursor_ = Qt::PointingHandCursor;
    linkCursorSet_ = true;
    ImagePreview->move(global + QPoint(70, 70));
    Search4MouseMoveEvent(token, tokenAt);
  } else {
    // The timer is stopped along with the preview, as its next tick would show the hidden picture
    // again.
    activeImageTimer.stop();
    ImagePreview->hide();
    linkCursor_ = Qt::IBeamCursor;
    linkCursorSet_ = true;
  }
  ed.viewport()->setCursor(linkCursor_);
}

void TfrmEditor::ShowPreview(const std::string& picture, QPoint at) {
  // Only the picture is decoded; the file is read through the one read
  // helper (what is not a regular file is passed over), by its bytes.
  std::string bytes;
  if (!platform::ReadFileBytes(picture, bytes, kPageReadLimit, nullptr)) return;
  QImage image = QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()));
  // Data that Qt cannot decode leaves the preview as it was.
  if (image.isNull()) return;
  QPixmap pixmap = QPixmap::fromImage(image);
  // Larger pictures shrink in proportion: 800 by 600 becomes 400 by 300, and the label 402 by 302
  // to leave room for its frame.
  if (pixmap.width() > 400 || pixmap.height() > 400)
    pixmap = pixmap.scaled(400, 400, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  ImagePreview->setPixmap(pixmap);
  ImagePreview->resize(pixmap.size() + QSize(2, 2));
  ImagePreview->move(at);
  ImagePreview->show();
}

// An underlined word under Ctrl wins over the link cursor; with neither, the cursor passed in is
// kept.
void TfrmEditor::SrcEditorMouseCursor(Qt::CursorShape& cursor) {
  if ((mouseModifiers_ & Qt::ControlModifier) && !Underliner.UnderlinedWord.empty())
    cursor = Qt::PointingHandCursor;
  else if (linkCursorSet_)
    cursor = linkCursor_;
}

// Ctrl is tested first, so Ctrl+Alt counts as Ctrl and can only reach OnCtrlClick. Alt alone
// serves active comments and opens no link; a click with neither opens web links and pictures. The
// help keyword is renewed by clicks without Ctrl.
void TfrmEditor::SrcEditorClick(QPoint position, Qt::KeyboardModifiers modifiers) {
  if (IsPicture || !SrcEditor) return;
  mouse_ = position;
  mouseInside_ = true;
  mouseModifiers_ = modifiers;
  if (marks_->ErrorLine != -1) SetErrorLine(-1);
  if (!(modifiers & Qt::ControlModifier)) {
    std::string link, token;
    TDisplayCoord at;
    if (modifiers & Qt::AltModifier) {
      HideFloatingButton();
      if (ActiveCommentUnderMouse(token, at)) Search4LeftClickEvent(token);
    } else {
      if (WebLinkUnderMouse(link)) {
        activeImageTimer.stop();
        host_.Launch(TLaunchKind::WebAddress, link);
      }
      if (ImageLinkUnderMouse(link)) {
        activeImageTimer.stop();
        std::string picture = ResolveImageLink(link);
        if (!picture.empty()) host_.Launch(TLaunchKind::LocalFile, picture);
      }
    }
    HelpKeyword = SrcEditor->WordAtCursor();
    if (HelpKeyword.empty()) HelpKeyword = "keyboard shortcuts";
  } else if (!Underliner.UnderlinedWord.empty() && OnCtrlClick) {
    OnCtrlClick(Underliner.UnderlinedWord);
  }
}

void TfrmEditor::SrcEditorDblClick(QPoint position) {
  if (IsPicture || !SrcEditor) return;
  mouse_ = position;
  mouseInside_ = true;
  std::string token;
  TDisplayCoord at;
  if (ActiveCommentUnderMouse(token, at)) Search4MousedblClickEvent(token);
}

void TfrmEditor::SrcEditorMouseDown(Qt::MouseButton button, QPoint position) {
  if (IsPicture || !SrcEditor || button != Qt::RightButton) return;
  mouse_ = position;
  mouseInside_ = true;
  std::string token;
  // Worked out anew at each right press, before the context menu callback from SetupInput reads
  // it.
  TDisplayCoord at;
  // Over an active comment no context menu opens.
  suppressContextMenu_ = ActiveCommentUnderMouse(token, at);
  if (suppressContextMenu_) Search4RightClickEvent(token);
}

// Brings back a hidden preview that still holds a picture, and then starts the timer once more.
// The next tick finds the preview visible and leaves the timer stopped.
void TfrmEditor::activeImageTimerTimer() {
  activeImageTimer.stop();
  if (ImagePreview && ImagePreview->isHidden() && ImagePreview->pixmap().isNull() == false) {
    ImagePreview->show();
    activeImageTimer.start();
  }
}

// ---------------------------------------------------------------- drag and drop

bool TfrmEditor::SrcEditorDragOver(const QMimeData* data) const {
  return data && (TTextDragObject::From(data) || data->hasFormat(TTextDragObject::MimeType()));
}

void TfrmEditor::SrcEditorDragDrop(const QMimeData* data, QPoint position) {
  if (IsPicture || !SrcEditor || !SrcEditorDragOver(data)) return;
  TSynEdit& ed = *SrcEditor;
  std::string text;
  // The drag object is preferred; the MIME bytes serve data that From does not recognise.
  if (const TTextDragObject* drag = TTextDragObject::From(data))
    text = drag->Text();
  else
    text = data->data(TTextDragObject::MimeType()).toStdString();
  if (OnLibraryDragDrop) OnLibraryDragDrop();
  text += "(";
  TDisplayCoord at = ed.PixelToPosition(position.x(), position.y());
  // A drop below the text lands on the last row. The inner maximum keeps the upper bound at 1 or
  // more, since std::clamp requires it not to lie below the lower one.
  at.Row = std::clamp(at.Row, 1, std::max(ed.GetDisplayLineCount(), 1));
  TBufferCoord drop = ed.DisplayToColumnPos(at);
  // Dropped inside the selection, the text takes the selection's place; dropped elsewhere, it goes
  // in at the drop point.
  if (!ed.HasSelection() || !ed.PositionInSelection(drop))
    ed.SetCaretXY(drop);
  else
    ed.CommandProcessor(ecDeleteChar, '\0', nullptr);
  ed.CommandProcessor(ecImeStr, '\0', text.data());
  ed.setFocus();
  host_.ActivateParameterHint();
}

bool TfrmEditor::ReadDroppedFiles(const std::vector<std::string>& files,
                                  std::vector<std::vector<std::string>>& lines) {
  // Stops at the first file that cannot be read, after showing its error. The lines of earlier
  // files are then still in the result, so the caller must not use it after false.
  for (const std::string& file : files) {
    std::string text, error;
    if (!ReadPageText(file, -1, text, error)) {
      host_.Dialogs().ShowError(QStringLiteral("Cannot open file"), TextForWindow(error), {});
      return false;
    }
    lines.push_back(DroppedFileLines(text));
  }
  return true;
}

void TfrmEditor::SrcEditorDropFiles(int x, int y, const std::vector<std::string>& files) {
  if (IsPicture || !SrcEditor || files.empty()) return;
  IChoiceDialog* dialog = host_.ChoiceDialog();
  if (!dialog) return;
  TTaskQuestion question;
  question.Title = QStringLiteral("Drag and drop file");
  question.Instruction = QStringLiteral("What do you want to do with the dragged file?");
  question.Content = QStringLiteral("Select one of the buttons to instruct editor what to do with the dragged file.");
  question.Buttons = tdbOK | tdbCancel;
  question.Icon = TTaskIcon::Question;
  question.RadioButtons = {{200, QStringLiteral("Open file in new tab")},
                           {201, QStringLiteral("Insert text at cursor")},
                           {202, QStringLiteral("Append text to current file")}};
  question.DefaultRadio = 200;
  TTaskAnswer answer = dialog->Ask(question);
  if (answer.Button != idOK) return;
  TSynEdit& ed = *SrcEditor;
  // Opening in new tabs only passes the names on, so it comes before the read-only test and works
  // on a read-only page too.
  if (answer.Radio == 200) {
    for (const std::string& file : files)
      if (OnOpenFile) OnOpenFile(file);
    return;
  }
  if (answer.Radio != 201 && answer.Radio != 202) return;
  // A read-only page takes no text.
  if (ed.GetReadOnly()) return;
  // A place outside the viewport is ignored, and the text then goes in at the caret as it stood.
  if (answer.Radio == 201 && ed.viewport()->rect().contains(x, y)) {
    TDisplayCoord at = ed.PixelToPosition(x, y);
    at.Row = std::clamp(at.Row, 1, std::max(ed.GetDisplayLineCount(), 1));
    ed.SetCaretXY(ed.DisplayToColumnPos(at));
  }
  std::vector<std::vector<std::string>> texts;
  // All files are read before the undo block opens, so a failure on the second file does not leave
  // the first one inserted.
  if (!ReadDroppedFiles(files, texts)) return;
  // Puts line breaks between the lines only, so each use below adds the one it needs before or
  // after the joined text.
  auto join = [](const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i) text += "\r\n";
      text += lines[i];
    }
    return text;
  };
  ed.BeginUndoBlock();
  if (answer.Radio == 201) {
    // Each file goes right after the caret's line, so a later file's lines
    // come before an earlier one's.
    TBufferCoord caret = ed.GetCaretXY();
    int row = caret.Line;
    // The row stays fixed during the loop: with the caret on row 5, the first file starts at row
    // 6, and the second also starts at row 6 and pushes the first down.
    for (const std::vector<std::string>& lines : texts) {
      if (lines.empty()) continue;
      int end = static_cast<int>(ed.Lines().Get(ed.RowToLine(row) - 1).size()) + 1;
      ed.SetCaretXY({end, row});
      ed.SetSelText("\r\n" + join(lines));
    }
    // Everything went in below the caret's row, so the saved place still points to the same
    // character.
    ed.SetCaretXY(caret);
  } else {
    std::vector<std::string> all;
    for (const std::vector<std::string>& lines : texts) all.insert(all.end(), lines.begin(), lines.end());
    if (!all.empty()) {
      int count = ed.Lines().Count();
      int lastRow = ed.LineToRow(std::max(count, 1));
      const std::string last = count > 0 ? ed.Lines().Get(count - 1) : std::string();
      // An empty page is simply filled; a leading line break would leave a blank first line.
      if (count <= 1 && last.empty()) {
        ed.SetCaretXY({1, 1});
        ed.SetSelText(join(all));
      } else if (last.empty()) {
        // The empty last line stands for the final line end, which stays.
        ed.SetCaretXY({1, lastRow});
        // Lines "a" and "" with a dropped "b" become "a", "b" and "".
        ed.SetSelText(join(all) + "\r\n");
      } else {
        ed.SetCaretXY({static_cast<int>(last.size()) + 1, lastRow});
        // The last line has no line end of its own, so a break goes first: "a" and a dropped "b"
        // become "a" and "b", again without a final line end.
        ed.SetSelText("\r\n" + join(all));
      }
    }
  }
  ed.EndUndoBlock();
  ed.SetModified(true);
}

}  // namespace qb::ide::editor
