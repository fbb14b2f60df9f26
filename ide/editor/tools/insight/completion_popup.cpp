/*
 * Turns the items and hints answered by callbacks into two floating windows at an editor's caret,
 * one a list and one a line of parameters. Neither window takes the keyboard, so keys stay with
 * the editor and arrive here as hooked commands, once before the editor acts on them and once
 * after. FItems keeps the whole answer of the last request, and the list widget holds just the
 * rows that match the identifier before the caret, so a changed prefix refilters without asking
 * again. FTemplateMode, set on opening, decides how the chosen row goes into the text. An editor
 * has to be attached before anything can open.
 */
#include "ide/editor/tools/insight/completion_popup.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <cctype>

#include "ide/editor/view/syn_edit_view.h"
#include "platform/qt/qt_text.h"
#include "platform/text.h"

namespace qb::ide::insight {

using namespace qb::ide::editor;

namespace {

// Shared by PaintedWidth and paint; column n starts at n times this many pixels unless earlier
// text reaches further.
constexpr int kColumnWidth = 150;
constexpr int kVkSpace = 0x20;

// A stretch of text with one colour and weight. NewColumn says that the run begins at the next
// column, which counts even when Text is empty.
struct TRun {
  QString Text;
  QColor Color;
  bool Bold = false;
  bool NewColumn = false;
};

// Splits a markup text into runs.
std::vector<TRun> Runs(const QString& markup, const QColor& normal) {
  // A tag ends the run collected so far and changes the state for the text after it; colour and
  // weight last until another tag changes them. Bold on, "Foo", bold off, a column tag and "int"
  // give two runs: a bold "Foo" and a plain "int" with NewColumn set.
  std::vector<TRun> runs;
  TRun current;
  current.Color = normal;
  auto flush = [&] {
    // An empty run is kept when it starts a column, so two column tags in a row still advance two
    // columns.
    if (!current.Text.isEmpty() || current.NewColumn) runs.push_back(current);
    current.Text.clear();
    current.NewColumn = false;
  };
  int i = 0;
  while (i < markup.size()) {
    if (markup[i] == '\\') {
      // A backslash counts as a tag when a known name stands exactly between it and the next brace
      // and a closing brace follows. Otherwise it falls through and is drawn as an ordinary
      // character.
      int brace = markup.indexOf('{', i);
      int close = brace < 0 ? -1 : markup.indexOf('}', brace);
      QString tag = brace < 0 ? QString() : markup.mid(i + 1, brace - i - 1);
      if (close > 0 && (tag == "color" || tag == "style" || tag == "column")) {
        QString arg = markup.mid(brace + 1, close - brace - 1);
        flush();
        if (tag == "color") {
          bool ok = false;
          long value = arg.toLong(&ok);
          // Red sits in the low byte: 255 gives pure red and 16711680 pure blue. Text that is no
          // number, or a negative one, returns to the normal colour.
          current.Color = ok && value >= 0 ? QColor(int(value & 0xFF), int((value >> 8) & 0xFF),
                                                     int((value >> 16) & 0xFF))
                                           : normal;
        } else if (tag == "style") {
          if (arg == "+B") current.Bold = true;
          if (arg == "-B") current.Bold = false;
        } else {
          current.NewColumn = true;
        }
        i = close + 1;
        continue;
      }
    }
    current.Text += markup[i];
    ++i;
  }
  flush();
  return runs;
}

bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

// The start of a column becomes one space, except at the very beginning. The colour passed to Runs
// has no effect on the result.
QString TMarkupDelegate::PlainText(const QString& markup) {
  QString out;
  for (const TRun& r : Runs(markup, Qt::black)) out += (r.NewColumn && !out.isEmpty() ? " " : "") + r.Text;
  return out;
}

// Repeats the horizontal arithmetic of paint, with 2 pixels before the text and 4 after. Change
// both together, or rows will be measured at a width they are not drawn at.
int TMarkupDelegate::PaintedWidth(const QString& markup, const QFont& font) {
  int x = 2;
  int column = 0;
  for (const TRun& r : Runs(markup, Qt::black)) {
    if (r.NewColumn) {
      ++column;
      // A column begins at its fixed place unless the text before it has run past that. Column 1
      // starts at 152: from x = 100 it begins at 152, from x = 160 at 164.
      x = std::max(x + 4, 2 + column * kColumnWidth);
    }
    QFont f = font;
    f.setBold(r.Bold);
    x += QFontMetrics(f).horizontalAdvance(r.Text);
  }
  return x + 4;
}

void TMarkupDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  const bool selected = opt.state & QStyle::State_Selected;
  painter->save();
  // The row is drawn entirely here, background included, from the markup in UserRole + 1; the
  // display text of the row is not used.
  painter->fillRect(opt.rect, selected ? opt.palette.highlight() : opt.palette.base());
  QColor normal = selected ? opt.palette.highlightedText().color() : opt.palette.text().color();
  int x = opt.rect.left() + 2;
  int column = 0;
  for (const TRun& r : Runs(index.data(Qt::UserRole + 1).toString(), normal)) {
    if (r.NewColumn) {
      ++column;
      x = std::max(x + 4, opt.rect.left() + 2 + column * kColumnWidth);
    }
    QFont f = opt.font;
    f.setBold(r.Bold);
    painter->setFont(f);
    // On the selected row the highlight's text colour replaces the markup's colours, which were
    // chosen for the normal background. Bold still applies.
    painter->setPen(selected ? normal : r.Color);
    QFontMetrics fm(f);
    painter->drawText(QRect(x, opt.rect.top(), fm.horizontalAdvance(r.Text) + 1, opt.rect.height()),
                      Qt::AlignVCenter | Qt::AlignLeft, r.Text);
    x += fm.horizontalAdvance(r.Text);
  }
  painter->restore();
}

QSize TMarkupDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // Runs may mix both weights, so the row is as high as the taller of the two fonts.
  QFont bold = option.font;
  bold.setBold(true);
  return {PaintedWidth(index.data(Qt::UserRole + 1).toString(), option.font),
          std::max(QFontMetrics(option.font).height(), QFontMetrics(bold).height()) + 2};
}

// ---------------------------------------------------------------------------

TCompletionPopup::TCompletionPopup(QWidget* parent) : QFrame(parent, Qt::ToolTip | Qt::FramelessWindowHint) {
  setObjectName("SynCompletionProposal1");
  // Showing the popup must not take activation from the editor, or typing would stop reaching the
  // text that filters the list.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFrameShape(QFrame::Box);
  setWindowTitle("Code Assistant");
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(1, 1, 1, 1);
  FList = new QListWidget(this);
  FList->setObjectName("CodeAssistantList");
  FList->setItemDelegate(new TMarkupDelegate(FList));
  // Clicks in the list leave the focus in the editor; losing it would close the popup through
  // eventFilter.
  FList->setFocusPolicy(Qt::NoFocus);
  FList->setUniformItemSizes(true);
  // The popup sizes itself to its rows (FitToItems), below the list's own
  // minimum height.
  FList->setMinimumSize(1, 1);
  lay->addWidget(FList);
  FDotTimer = new QTimer(this);
  // Single shot, so one typed "." opens the list at most once; starting it again restarts the
  // pause.
  FDotTimer->setSingleShot(true);
  FDotTimer->setInterval(kAutoActivationMs);
  connect(FDotTimer, &QTimer::timeout, this, [this] { FireAutoActivation(); });
  resize(520, 220);
  connect(FList, &QListWidget::itemDoubleClicked, this, [this] { InsertSelected(); });

  // This window belongs to the given parent, not to the list. The parent may be null, so the
  // destructor deletes the window itself.
  FHintWindow = new QFrame(parent, Qt::ToolTip | Qt::FramelessWindowHint);
  FHintWindow->setObjectName("SynCompletionProposal2");
  FHintWindow->setAttribute(Qt::WA_ShowWithoutActivating);
  FHintWindow->setFrameShape(QFrame::Box);
  auto* hl = new QVBoxLayout(FHintWindow);
  hl->setContentsMargins(4, 2, 4, 2);
  FHint = new QLabel(FHintWindow);
  FHint->setObjectName("ParameterHint");
  FHint->setTextFormat(Qt::RichText);
  hl->addWidget(FHint);
}

TCompletionPopup::~TCompletionPopup() {
  // Detach hides the hint window through CloseAll, so it has to run before that window is deleted.
  Detach();
  delete FHintWindow;
}

void TCompletionPopup::Attach(editor::TSynEdit* editor) {
  // Attaching the same editor again does nothing, which keeps the hook and the event filter from
  // being installed twice.
  if (editor == FEditor) return;
  Detach();
  FEditor = editor;
  FEditorObject = editor;
  if (!editor) return;
  // FEditor clears itself when the editor dies, but FEditorObject is a plain pointer and needs
  // this. The connection outlives Detach, so the comparison keeps the end of an earlier editor
  // from clearing the current one.
  connect(editor, &QObject::destroyed, this, [this](QObject* gone) {
    if (gone == FEditorObject) FEditorObject = nullptr;
  });
  // Both shortcuts become commands of the editor, which HookedCommand then answers.
  editor->AddKey(ecCodeAssistant, kVkSpace, ssCtrl);
  editor->AddKey(ecParameterHint, kVkSpace, ssCtrl | ssShift);
  editor->AddCommandHook(this, nullptr);
  editor->installEventFilter(this);
}

void TCompletionPopup::Detach() {
  CloseAll();
  // FEditor is null when the editor has been destroyed already, and then there is nothing to
  // unhook.
  if (FEditor) {
    FEditor->RemoveCommandHook(this, nullptr);
    FEditor->removeEventFilter(this);
  }
  FEditor = nullptr;
  FEditorObject = nullptr;
}

void TCompletionPopup::CloseAll() {
  // Without this a pending pause could open the list again after it was closed.
  FDotTimer->stop();
  hide();
  if (FHintWindow) FHintWindow->hide();
}

// Also true while the list shows templates; TemplatesVisible tells the two apart.
bool TCompletionPopup::AssistantVisible() const { return isVisible(); }
bool TCompletionPopup::AutoActivationPending() const { return FDotTimer->isActive(); }

void TCompletionPopup::FireAutoActivation() {
  // Matters for a direct call during the pause: the timer would otherwise fire a second time.
  FDotTimer->stop();
  // Only where the "." was typed: a click elsewhere or another page ends it.
  if (!FEditor || !FEditor->hasFocus() || !(FEditor->GetCaretXY() == FDotCaret)) return;
  ShowAssistant();
}
bool TCompletionPopup::HintVisible() const { return FHintWindow && FHintWindow->isVisible(); }

std::string TCompletionPopup::PrefixBeforeCaret() const {
  if (!FEditor) return {};
  std::string line = FEditor->GetCaretLineText();
  // CaretX counts from 1, so CaretX - 1 characters lie before the caret, cut to the line's length
  // when the caret stands beyond its end. In "x = foo" with the caret at 8, end is 7 and start
  // goes back to 4, giving "foo".
  int end = std::min<int>(FEditor->CaretX() - 1, static_cast<int>(line.size()));
  int start = end;
  while (start > 0 && IsIdentChar(line[static_cast<size_t>(start - 1)])) --start;
  return line.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

QPoint TCompletionPopup::CaretScreenPoint(int linesBelow) const {
  if (!FEditor) return {};
  QPoint p = FEditor->RowColumnToPixels(FEditor->CaretDisplayPos());
  p.setY(p.y() + linesBelow * FEditor->LineHeight());
  // The popups are top-level windows and are moved in screen coordinates, so the viewport's point
  // has to be mapped.
  return FEditor->viewport()->mapToGlobal(p);
}

bool TCompletionPopup::ShowAssistant() {
  CloseAll();
  FTemplateMode = false;
  if (!FEditor || !OnExecute) return false;
  if (OnBusy) OnBusy(true);
  // A callback that throws counts as one without items. Catching here also makes sure that
  // OnBusy(false) follows OnBusy(true).
  try {
    FItems = OnExecute();
  } catch (...) {
    FItems.clear();
  }
  if (OnBusy) OnBusy(false);
  if (FItems.empty()) return false;
  Refilter();
  // There were items, but none begins with the typed prefix.
  if (FList->count() == 0) return false;
  // Placing needs the final size, which Refilter has just set through FitToItems.
  PlaceBelowCaret();
  show();
  return true;
}

// Takes the same course as ShowAssistant with OnTemplates as the source, but makes no OnBusy
// calls.
bool TCompletionPopup::ShowTemplates() {
  CloseAll();
  FTemplateMode = true;
  if (!FEditor || !OnTemplates) return false;
  try {
    FItems = OnTemplates();
  } catch (...) {
    FItems.clear();
  }
  Refilter();
  if (FList->count() == 0) return false;
  PlaceBelowCaret();
  show();
  return true;
}

void TCompletionPopup::Refilter() {
  // The comparison ignores case and wants the prefix at the start of the key: "de" keeps
  // "Delay_ms" and drops "Byte". An empty prefix keeps all items.
  const std::string prefix = platform::AnsiLowerCase(PrefixBeforeCaret());
  FList->clear();
  for (const TCompletionItem& item : FItems) {
    const std::string& key = item.Name.empty() ? item.Insert : item.Name;
    if (!prefix.empty() && platform::AnsiLowerCase(key).rfind(prefix, 0) != 0) continue;
    auto* row = new QListWidgetItem(platform::AnsiToQString(key), FList);
    // UserRole carries the text to insert, and UserRole + 1 the markup that the delegate measures
    // and draws.
    row->setData(Qt::UserRole, platform::AnsiToQString(item.Insert));
    row->setData(Qt::UserRole + 1, platform::AnsiToQString(item.Display));
    row->setToolTip(TMarkupDelegate::PlainText(platform::AnsiToQString(item.Display)));
  }
  // The first row is selected at once, so Return or Tab has an item without any arrow key.
  if (FList->count() > 0) FList->setCurrentRow(0);
  FitToItems();
}

void TCompletionPopup::FitToItems() {
  constexpr int kMaxRows = 12;
  int width = 200, rowHeight = 0;
  // The delegate measures with the list's font.
  QStyleOptionViewItem option;
  option.initFrom(FList);
  for (int i = 0; i < FList->count(); ++i) {
    const QSize hint = FList->itemDelegate()->sizeHint(option, FList->model()->index(i, 0));
    width = std::max(width, hint.width());
    rowHeight = std::max(rowHeight, hint.height());
  }
  const int rows = std::clamp(FList->count(), 1, kMaxRows);
  // Both sides of the list's frame, of the popup's own frame and of the layout's 1 pixel margin.
  const int frame = 2 * FList->frameWidth() + 2 * (frameWidth() + 1);
  // Above twelve rows the vertical bar appears, and its width is added so that it does not cover
  // the text.
  const int scrollBar = FList->count() > kMaxRows ? FList->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
  int w = width + frame + scrollBar, h = rows * rowHeight + frame;
  if (const QScreen* screen = FEditor ? FEditor->screen() : QApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    w = std::min(w, area.width());
    h = std::min(h, area.height() / 2);
  }
  // A horizontal bar is allowed just when the screen cut the width; otherwise it would take height
  // from the rows.
  FList->setHorizontalScrollBarPolicy(w < width + frame + scrollBar ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  resize(w, h);
}

void TCompletionPopup::PlaceBelowCaret() {
  QPoint at = CaretScreenPoint(1);
  if (const QScreen* screen = FEditor ? FEditor->screen() : QApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // Shifts the popup left until it fits, but not past the left edge. With the right edge at
    // 1919, a width of 300 and x = 1800, it moves to 1619.
    if (at.x() + width() > area.right()) at.setX(std::max(area.left(), area.right() - width()));
    // No room below the caret's line: above it.
    if (at.y() + height() > area.bottom()) at.setY(std::max(area.top(), CaretScreenPoint(0).y() - height()));
  }
  move(at);
}

std::vector<std::string> TCompletionPopup::ShownInserts() const {
  std::vector<std::string> out;
  for (int i = 0; i < FList->count(); ++i)
    out.push_back(platform::QStringToAnsi(FList->item(i)->data(Qt::UserRole).toString()));
  return out;
}

void TCompletionPopup::InsertSelected() {
  QListWidgetItem* item = FList->currentItem();
  if (!FEditor || !item) {
    hide();
    return;
  }
  const std::string insert = platform::QStringToAnsi(item->data(Qt::UserRole).toString());
  // Read at the moment of insertion, because the identifier may have grown or shrunk since the
  // list opened.
  const std::string prefix = PrefixBeforeCaret();
  if (FTemplateMode) {
    hide();
    InsertTemplate(prefix, OnFillTemplate ? OnFillTemplate(insert) : insert);
    return;
  }
  TBufferCoord caret = FEditor->GetCaretXY();
  // Selects the prefix so that SetSelText replaces it: with the caret at column 8 and the prefix
  // "foo", the block runs from 5 to 8.
  FEditor->SetCaretAndBlock(caret, {caret.Char - static_cast<int>(prefix.size()), caret.Line}, caret);
  FEditor->SetSelText(insert);
  hide();
}

// A template replaces its key word in one edit: its lines after the first
// take the key word's column as indent, and the caret goes where the text
// holds its "|" (removed), else after the text.
void TCompletionPopup::InsertTemplate(const std::string& prefix, std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  const TBufferCoord caret = FEditor->GetCaretXY();
  const TBufferCoord start{caret.Char - static_cast<int>(prefix.size()), caret.Line};
  const std::string indent(static_cast<size_t>(std::max(0, start.Char - 1)), ' ');
  std::string out;
  TBufferCoord target{-1, -1};
  int line = start.Line, column = start.Char;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Carriage returns are dropped and each line feed is written as a full line break, so both
    // kinds of line ending give the same result.
    if (c == '\r') continue;
    if (c == '\n') {
      out += "\r\n" + indent;
      ++line;
      column = static_cast<int>(indent.size()) + 1;
    } else if (c == '|' && target.Line < 0) {
      // The first "|" is taken as the caret mark; later ones stay in the text.
      target = {column, line};
    } else {
      out += c;
      ++column;
    }
  }
  if (target.Line < 0) target = {column, line};
  FEditor->SetCaretAndBlock(caret, start, caret);
  FEditor->SetSelText(out);
  // The target may lie on a line that exists only after the edit, so the caret is set last.
  FEditor->SetCaretXY(target);
}

bool TCompletionPopup::ShowParameterHint() {
  // HookedCommand calls this again for typed characters while the hint is up, so the old hint goes
  // first and stays away if the new answer has nothing to show.
  if (FHintWindow) FHintWindow->hide();
  if (!FEditor || !OnParameterHint) return false;
  if (OnBusy) OnBusy(true);
  try {
    FHintData = OnParameterHint();
  } catch (...) {
    FHintData = {};
  }
  if (OnBusy) OnBusy(false);
  if (!FHintData.Show) return false;
  ShowHintText();
  // The hint stands above the caret's line.
  QPoint at = CaretScreenPoint(0);
  // With a line height of 18 the window's top lands 32 pixels above the top of the caret's line.
  at.setY(at.y() - 50 + FEditor->LineHeight());
  FHintWindow->move(at);
  FHintWindow->show();
  return true;
}

void TCompletionPopup::ShowHintText() {
  QString html;
  for (size_t i = 0; i < FHintData.Params.size(); ++i) {
    // The label reads rich text, so a "<" or "&" in a parameter must be escaped to appear as
    // typed.
    QString p = platform::AnsiToQString(FHintData.Params[i]).toHtmlEscaped();
    // Current is an index from 0; if it matches no parameter, none is bold. The parts are joined
    // without a separator.
    html += static_cast<int32_t>(i) == FHintData.Current ? "<b>" + p + "</b>" : p;
  }
  FHint->setText(html);
  FHintWindow->adjustSize();
}

void TCompletionPopup::HookedCommand(TCustomSynEdit&, bool afterProcessing, bool& handled,
                                     TSynEditorCommand& command, char& ch, void*, void*) {
  // In this first phase the text is still unchanged. Setting handled claims the command for the
  // popup, even when the request finds nothing to show.
  if (!afterProcessing) {
    // Any key after a "." ends the pause before the list.
    FDotTimer->stop();
    if (command == ecCodeAssistant) {
      ShowAssistant();
      handled = true;
    } else if (command == ecParameterHint) {
      ShowParameterHint();
      handled = true;
    } else if (command == editor::ecAutoCompletion) {
      ShowTemplates();
      handled = true;
    } else if (isVisible()) {
      switch (command) {
        case ecUp:
        case ecDown:
        case ecPageUp:
        case ecPageDown: {
          int step = command == ecUp ? -1 : command == ecDown ? 1 : command == ecPageUp ? -8 : 8;
          // The row stops at either end instead of wrapping: a page up from row 3 would give -5
          // and becomes row 0.
          int row = std::clamp(FList->currentRow() + step, 0, FList->count() - 1);
          FList->setCurrentRow(row);
          handled = true;
          break;
        }
        case ecLineBreak:
        case ecTab:
          InsertSelected();
          handled = true;
          break;
        case ecChar:
          // The command is not marked as handled, so the character is still typed. An identifier
          // character leaves the list open, and the second phase narrows it.
          if (!IsIdentChar(ch)) hide();
          break;
        // Backspace keeps the list open; the second phase refilters with the shorter prefix.
        case ecDeleteLastChar:
          break;
        default:
          hide();
      }
    }
    return;
  }
  // The typed character is in the text by now, so the prefix and the caret position include it.
  if (command == ecChar) {
    if (isVisible()) Refilter();
    if (isVisible() && FList->count() == 0) hide();
    if (ch == '.' && FEditor) {
      // The position just after the "."; FireAutoActivation opens the list only if the caret is
      // still there.
      FDotCaret = FEditor->GetCaretXY();
      FDotTimer->start();
    }
    if (ch == '(') ShowParameterHint();
    else if (HintVisible()) {
      // Any other character asks for the hint again, so that the bold parameter follows the caret.
      if (ch == ')') FHintWindow->hide();
      else ShowParameterHint();
    }
  } else if (command == ecDeleteLastChar && isVisible()) {
    Refilter();
  }
}

bool TCompletionPopup::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FEditorObject && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Escape is consumed only when there is something to close; otherwise the editor gets it as
    // usual.
    if (key->key() == Qt::Key_Escape && (isVisible() || HintVisible())) {
      CloseAll();
      return true;
    }
  } else if (watched == FEditorObject && event->type() == QEvent::FocusOut) {
    // The windows would otherwise stay on the screen above whatever took the focus. The event
    // itself is passed on.
    CloseAll();
  }
  return QFrame::eventFilter(watched, event);
}

}  // namespace qb::ide::insight
