/*
 * Runs one page of the editor: a source text with its control, marks and code explorer, or a
 * picture shown in a label. The constructor picks between the two by extension, and SetupEditor
 * then wires a text page's control to the page through callbacks and event filters. An edit clears
 * Parsed and restarts Timer1, whose tick parses the text, fills the explorer and hands new fold
 * regions to the control. The parser owns those regions, so they must be detached before it parses
 * again or goes. FileStamp holds the state on disk the page last accepted. LoadPicture,
 * LoadFromFile and SaveToFile return true on failure, not on success.
 */
#include "ide/editor/page/editor_page.h"

#include <QEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPointer>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <unistd.h>

#include "compiler/frontend/scanner.h"
#include "compiler/model/error_structure.h"
#include "ide/editor/highlighters/highlighter_languages.h"
#include "ide/editor/parse/no_emit_compiler.h"
#include "ide/editor/page/page_host.h"
#include "ide/projects/project.h"
#include "ide/common/dialogs.h"
#include "ide/common/file_names.h"
#include "platform/paths.h"
#include "platform/qt/qt_text.h"

namespace qb::ide::editor {

namespace {

// A page's name is the file system's: only "/" divides it ("\" is a
// letter of a name).
std::string BaseName(const std::string& fileName) {
  // "/home/a/main.qbas" gives "main.qbas" and a name without a slash stays whole. A name ending in
  // "/" would leave nothing, so it is returned unchanged and a non-empty name never becomes an
  // empty title.
  size_t slash = fileName.rfind('/');
  std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  return base.empty() ? fileName : base;
}

// Tests existence alone: a directory or an unreadable file passes too, and the load that follows
// has to report it.
bool FileExists(const std::string& fileName) { return ::access(fileName.c_str(), F_OK) == 0; }

// Draws one 14 x 14 gutter picture on a transparent ground, so the line's colour shows around it.
// An index without a case gives a fully transparent picture.
QPixmap MakeDebuggerImage(int index) {
  QPixmap pixmap(14, 14);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  switch (index) {
    case piCode:  // a small blue dot
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0, 0, 160));
      p.drawEllipse(QRectF(4.5, 4.5, 5, 5));
      break;
    case piExecution: {  // a green arrow pointing right
      p.setPen(QPen(QColor(0, 80, 0), 1));
      p.setBrush(QColor(0, 200, 0));
      const QPointF arrow[] = {{1, 5}, {7, 5}, {7, 1.5}, {13, 7}, {7, 12.5}, {7, 9}, {1, 9}};
      p.drawPolygon(arrow, 7);
      break;
    }
    case piBreakpoint:  // a red disc
      p.setPen(QPen(QColor(128, 0, 0), 1));
      p.setBrush(QColor(230, 0, 0));
      p.drawEllipse(QRectF(1.5, 1.5, 11, 11));
      break;
    case piBreakpointNoCode:  // a red disc with a cross: no code on this line
      p.setPen(QPen(QColor(128, 0, 0), 1));
      p.setBrush(QColor(230, 0, 0));
      p.drawEllipse(QRectF(1.5, 1.5, 11, 11));
      p.setPen(QPen(Qt::white, 1.5));
      p.drawLine(QPointF(4.5, 4.5), QPointF(9.5, 9.5));
      p.drawLine(QPointF(9.5, 4.5), QPointF(4.5, 9.5));
      break;
    case piBreakpointDisabled:  // a grey ring
      p.setPen(QPen(QColor(96, 96, 96), 1.5));
      p.setBrush(QColor(200, 200, 200));
      p.drawEllipse(QRectF(1.5, 1.5, 11, 11));
      break;
    default:
      break;
  }
  return pixmap;
}

}  // namespace

// The six pictures are drawn at the first call and shared by all pages afterwards. QPixmap needs a
// running GUI application, so this must not be called from a static initializer. An index out of
// range is clamped: -1 gives picture 0 and 9 gives picture 5.
const QPixmap& DebuggerImage(int index) {
  static const std::vector<QPixmap> images = [] {
    std::vector<QPixmap> list;
    for (int i = 0; i < 6; ++i) list.push_back(MakeDebuggerImage(i));
    return list;
  }();
  return images[std::clamp(index, 0, 5)];
}

// Builds the parts both kinds of page share, then splits. A picture page returns early, so the
// constructor leaves it without a parser and without the synchronized editing plugin, though
// SrcEditor and marks_ do exist there. Methods that need the text setup therefore test IsPicture
// or the pointer first.
TfrmEditor::TfrmEditor(IEditorPageHost& host, const std::string& fileName, uint8_t editorType, QWidget* parent)
    : QWidget(parent), host_(host) {
  setProperty("editorPage", true);
  EditorType = editorType;
  ErrorSymbol.Name.clear();
  // The explorer comes first because SetFileName, which both branches below reach, writes to
  // tvCodeExplorer.
  explorer_ = std::make_unique<TCodeExplorer>();
  explorer_->setObjectName(QStringLiteral("tvCodeExplorer"));
  tvCodeExplorer = explorer_.get();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  stack_ = new QStackedWidget(this);
  layout->addWidget(stack_);
  SrcEditor = new TSynEdit(stack_);
  SrcEditor->setObjectName(QStringLiteral("SrcEditor"));
  JvImage1 = new QLabel(stack_);
  JvImage1->setObjectName(QStringLiteral("JvImage1"));
  JvImage1->setAlignment(Qt::AlignCenter);
  stack_->addWidget(SrcEditor);
  stack_->addWidget(JvImage1);
  marks_ = std::make_unique<TPageMarks>(*SrcEditor);

  // With a single shot of 400 ms that SrcEditorChange restarts, a parse waits for a pause in
  // typing: edits at 0, 200 and 300 ms lead to one tick at about 700 ms.
  Timer1.setInterval(400);
  Timer1.setSingleShot(true);
  connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

  std::string ext = PageExtension(fileName);
  if (IsPictureExtension(ext)) {
    // Must be set before LoadFromFile, which uses it to choose between reading a picture and
    // reading text.
    IsPicture = true;
    stack_->setCurrentWidget(JvImage1);
    tvCodeExplorer->hide();
    // Named before the load, so the page keeps its name even when the picture cannot be read.
    SetFileName(fileName);
    if (FileExists(fileName) && LoadFromFile(fileName))
      host_.Dialogs().ShowError(QStringLiteral("Cannot open file"), TextForWindow(LastError), {});
    setWindowTitle(QPath(BaseName(fileName)));
    return;
  }
  SetupEditor();
  // The parser gets the address of the control's own fold definitions, not a copy, so the words
  // ApplyOptions sets later are in the list it points to.
  parser_ = std::make_unique<TNoEmitPageParser>(&SrcEditor->FoldDefinitions());
  stack_->setCurrentWidget(SrcEditor);
  if (FileExists(fileName)) {
    // True means the load failed. A successful load sets the file name itself, so only the failing
    // branch has to do it here.
    if (LoadFromFile(fileName)) {
      SetFileName(fileName);
      host_.Dialogs().ShowError(QStringLiteral("Cannot open file"), TextForWindow(LastError), {});
    } else if (NotText) {
      host_.Dialogs().ShowInfo(QStringLiteral("File opened read-only"),
                               TextForWindow("File \"" + fileName + "\" is not a text file: it holds NUL bytes."),
                               QStringLiteral("The page shows it read-only, and no save writes the page's text over it."));
    }
  } else {
    // A name with no file behind it is a new page: it starts empty but modified, so IsModified
    // reports it as unsaved from the beginning.
    SetFileName(fileName);
    SrcEditor->SetModified(true);
  }
  setWindowTitle(QPath(ShortName));
  // The markers until the options set a style.
  commentStyle_.Open = "{";
  commentStyle_.Close = "}";
  ChooseHighlighter(fileName);
}

// Takes the page apart by hand, because the control, the parser, the highlighter and the
// synchronized editing objects point at one another. Whatever holds a pointer lets go before the
// object it points to is destroyed.
TfrmEditor::~TfrmEditor() {
  Timer1.stop();
  activeImageTimer.stop();
  searchMessageTimer_.stop();
  if (SrcEditor) {
    // The regions belong to the parser and the highlighter to the page: the
    // control lets go of both before any of them goes.
    TSynEdit* editor = SrcEditor;
    // Synchronized editing stops its worker and leaves the editor's hooks.
    editor->FreePlugin(SynchroPainter);
    // The painter was built with a pointer to the plugin, so it is freed first and the plugin
    // after it.
    SynchroPainter = nullptr;
    SynEditSynchroPlugin1.reset();
    editor->removeEventFilter(this);
    editor->viewport()->removeEventFilter(this);
    // The callbacks capture the page. Cleared here, they cannot run into a half-destroyed page
    // while the control is being taken down.
    editor->OnChange = nullptr;
    editor->OnStatusChange = nullptr;
    editor->DetachFoldRegions();
    editor->SetHighlighter(nullptr);
    // Cleared before the delete, so an event or callback that arrives during the control's
    // destruction meets the null tests, as in eventFilter, and not a dying object.
    SrcEditor = nullptr;
    delete editor;
  }
}

// Called once from the constructor, for text pages only and before the file is loaded. marks_ must
// already exist, since the plugin and several callbacks below use it.
void TfrmEditor::SetupEditor() {
  TSynEdit& ed = *SrcEditor;
  TSynEditorOptions options;
  // Typing undoes as one step per run of the same kind of change
  // (eoGroupUndo), as the control does by default.
  for (TSynEditorOption o : {eoAltSetsColumnMode, eoAutoIndent, eoDragDropEditing, eoDropFiles, eoEnhanceEndKey,
                             eoGroupUndo, eoKeepCaretX, eoScrollPastEol, eoShowScrollHint, eoSmartTabDelete,
                             eoSmartTabs, eoTabIndent, eoColumnEditExtension})
    options = options.With(o);
  ed.SetOptions(options);
  ed.WantTabs = true;
  ed.Color = syncolor::clWhite;
  QFont font(QStringLiteral("Courier New"));
  font.setPixelSize(13);
  ed.SetEditorFont(font);
  ed.Gutter.ShowLineNumbers = true;
  ed.Gutter.ShowLineModified = true;
  ed.Gutter.LineModifiedColor = syncolor::clYellow;
  ed.Gutter.LineNormalColor = 0x00FF00;  // lime
  ed.Gutter.Gradient = true;
  // The gutter settings above are plain fields, so the control is told once after the last of
  // them.
  ed.GutterChanged();
  ed.CodeFolding.Enabled = true;
  ed.ActiveLine.Background = syncolor::clYellow;
  ed.ActiveLine.Foreground = syncolor::clNavy;
  ed.RightEdge.Position = 80;
  ed.RightEdge.Color = syncolor::clSilver;
  ed.ViewOptionsChanged();

  // Ctrl+Shift+N stays free for the IDE; normal selection moves to
  // Ctrl+Alt+Shift+N.
  int normalSelect = ed.Keystrokes().FindKeycode('N', ssShift | ssCtrl);
  // The binding is moved only if the key still carries ecNormalSelect; a key bound to something
  // else is left alone.
  if (normalSelect >= 0 && ed.Keystrokes().Items(normalSelect).Command == ecNormalSelect) {
    ed.Keystrokes().Delete(normalSelect);
    ed.AddKey(ecNormalSelect, 'N', ssShift | ssCtrl | ssAlt);
  }
  // The plugin gets a bare pointer; the page keeps ownership of the marks.
  ed.AddPlugin<TTestPlugin>(marks_.get());
  // These colour numbers hold red in the lowest byte, so 0x00FFFF is red plus green, which makes
  // yellow. Read in the usual RRGGBB order it would be cyan.
  Underliner.UnderlineColor = 0x00FFFF;  // yellow
  Underliner.SetEditor(&ed);
  PairHighlighter.SetEditor(&ed);
  SetupSynchro();
  // The page's own callback is looked up when the event happens, not now, so its user may set it
  // after the page is built. The same holds for the bookmark callbacks below.
  marks_->OnBreakpointLinesChanged = [this](int first, int delta) {
    if (OnBreakpointLinesChanged) OnBreakpointLinesChanged(first, delta);
  };
  marks_->OnBookmarkLinesChanged = [this](int first, int delta) {
    if (OnBookmarkLinesChanged) OnBookmarkLinesChanged(first, delta);
  };
  marks_->OnBookmarkDropped = [this](int number, int first) {
    // The control keeps a bookmark of a deleted line on the first line; it
    // goes with the page's entry, without telling the bookmarks window,
    // which dropped its row by the same rule.
    int column = 0, line = 0;
    if (!SrcEditor->GetBookMark(number, column, line) || line != first) return;
    // OnClearBookmark tests this flag, so the clear has to stand between the two assignments to
    // stay unreported.
    quietBookmarks_ = true;
    SrcEditor->ClearBookMark(number);
    quietBookmarks_ = false;
  };
  marks_->OnRepaint = [this] { SrcEditor->viewport()->update(); };
  marks_->OnRepaintLine = [this](int) { SrcEditor->viewport()->update(); };

  ed.OnChange = [this](TCustomSynEdit&) { SrcEditorChange(); };
  // The control asks by display row and the marks are kept by text line; with folded regions the
  // two differ, hence RowToLine. Returning false leaves the control's own colours in place.
  ed.OnSpecialLineColors = [this](TSynEdit& e, int row, TSynColor& fg, TSynColor& bg) {
    uint32_t f = 0, b = 0;
    if (!marks_->SpecialLineColors(e.RowToLine(row), f, b)) return false;
    fg = f;
    bg = b;
    return true;
  };
  ed.OnGutterPaint = [this](TSynEdit& e, TSynCanvas& canvas, int row, int x, int y) {
    // Centres the 14 pixel picture in the row: a line height of 18 puts it 2 pixels below the
    // row's top. Several pictures of one line are drawn at the same place, the later ones over the
    // earlier.
    int top = y + (e.LineHeight() - 14) / 2;
    for (int picture : marks_->GutterPictures(e.RowToLine(row)))
      canvas.Painter->drawPixmap(x, top, DebuggerImage(picture));
  };
  ed.OnGutterClick = [this](TSynEdit& e, Qt::MouseButton, int x, int y, int, TSynEditMark*, bool) {
    // The row is looked up just inside the text area, at the height of the click. The caret moves
    // there first because ToggleBreakpoint is given no line. A click at x = 20 or further right
    // only moves the caret.
    TDisplayCoord position = e.PixelToPosition(e.GutterExtent() + 2, y);
    e.SetCaretXY({1, position.Row});
    if (x < 20) host_.ToggleBreakpoint();
  };
  ed.OnPlaceBookmark = [this](TCustomSynEdit&, TSynEditMark*& mark) {
    if (OnBookmarkChanged) OnBookmarkChanged(mark, true);
  };
  ed.OnClearBookmark = [this](TCustomSynEdit&, TSynEditMark*& mark) {
    if (OnBookmarkChanged && !quietBookmarks_) OnBookmarkChanged(mark, false);
  };
  ed.OnScroll = [this](TSynEdit&, Qt::Orientation) { host_.CloseHoverHint(); };
  // Runs on caret moves as on other status changes, so it should stay cheap. The explorer gets the
  // text line and not the display row, to match its entries when regions are folded.
  ed.OnStatusChange = [this](TCustomSynEdit& e, TSynStatusChanges) {
    SrcEditor->viewport()->update();
    tvCodeExplorer->SetCaret(e.RowToLine(e.CaretY()), e.CaretX());
    tvCodeExplorer->viewport()->update();
    if (OnStatusChanged) OnStatusChanged();
  };
  // A line below 1 is no place in the text and is ignored; a column of 0 or less becomes 1.
  tvCodeExplorer->OnGotoEditorLine = [this](int32_t line, int32_t column, bool) {
    if (!SrcEditor || line < 1) return;
    SrcEditor->setFocus();
    SrcEditor->GotoLineAndCenter(line);
    SrcEditor->SetCaretX(std::max(1, column));
  };
  // Both objects need the filter: mouse and drag events arrive at the viewport, while keys and
  // focus are handled at the control itself.
  ed.installEventFilter(this);
  ed.viewport()->installEventFilter(this);
  SetupInput();
}

// Sees the events of the control and its viewport before they do. Returning true ends the event
// here, while breaking out of the switch lets the editor handle it as well. Most handlers below
// test which of the two objects was meant, so that one event is not handled twice.
bool TfrmEditor::eventFilter(QObject* watched, QEvent* event) {
  if (SrcEditor && (watched == static_cast<QObject*>(SrcEditor) || watched == SrcEditor->viewport())) {
    bool viewport = watched == SrcEditor->viewport();
    switch (event->type()) {
      case QEvent::ShortcutOverride: {
        // Ctrl+/ belongs to the page, not to a window shortcut.
        auto* key = static_cast<QKeyEvent*>(event);
        // Shift with the slash key gives a question mark on many keyboards, so both keys are
        // tested. Accepting the override makes Qt deliver an ordinary key press instead of firing
        // a shortcut. With Alt held the test fails, which leaves AltGr combinations alone.
        if ((key->modifiers() & Qt::ControlModifier) && !(key->modifiers() & Qt::AltModifier) &&
            (key->key() == Qt::Key_Slash || key->key() == Qt::Key_Question)) {
          event->accept();
          return true;
        }
        // A command of the main window goes before the editor's own
        // keystroke for the same key; the editor keeps every other key.
        if (host_.ClaimsShortcut(QKeySequence(key->keyCombination()))) {
          // Ignored, yet reported as handled: the editor never gets to accept the key for itself,
          // and Qt goes on to fire the main window's shortcut.
          event->ignore();
          return true;
        }
        break;
      }
      case QEvent::KeyPress: {
        if (viewport) break;
        auto* key = static_cast<QKeyEvent*>(event);
        if (SrcEditorKeyDown(key)) return true;
        // During an incremental search a single printable ASCII character, 32 to 126, is offered
        // to the search first. Enter, letters beyond ASCII and anything with Ctrl or Alt go on to
        // the editor; Shift is allowed for capitals.
        if (IncrementalSearch && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
          QString text = key->text();
          if (text.size() == 1 && text[0].unicode() >= 32 && text[0].unicode() <= 126 &&
              SrcEditorKeyPress(static_cast<char>(text[0].unicode())))
            return true;
        }
        break;
      }
      case QEvent::KeyRelease:
        if (!viewport) SrcEditorKeyUp(static_cast<QKeyEvent*>(event));
        break;
      case QEvent::MouseMove:
        if (viewport) {
          auto* mouse = static_cast<QMouseEvent*>(event);
          SrcEditorMouseMove(mouse->position().toPoint(), mouse->modifiers());
        }
        break;
      case QEvent::MouseButtonPress:
        // Stands before the viewport test, so a press on either watched object takes the error
        // line away.
        if (marks_->ErrorLine != -1) SetErrorLine(-1);
        if (viewport) {
          auto* mouse = static_cast<QMouseEvent*>(event);
          mouse_ = mouse->position().toPoint();
          mouseInside_ = true;
          mouseModifiers_ = mouse->modifiers();
          // Remembers that the left button went down in the viewport. A release counts as a click
          // only with this set, so a button pressed elsewhere and released here does nothing.
          pressed_ = mouse->button() == Qt::LeftButton;
          if (SynchroMouse(mouse, true)) return true;
          SrcEditorMouseDown(mouse->button(), mouse_);
        }
        break;
      case QEvent::MouseButtonRelease:
        if (viewport) {
          auto* mouse = static_cast<QMouseEvent*>(event);
          if (SynchroMouse(mouse, false)) {
            pressed_ = false;
            return true;
          }
          // A click is reported on release and only over the text; the gutter has its own handler
          // in OnGutterClick.
          if (mouse->button() == Qt::LeftButton && pressed_ &&
              mouse->position().x() >= SrcEditor->GutterExtent() + 2)
            SrcEditorClick(mouse->position().toPoint(), mouse->modifiers());
          pressed_ = false;
        }
        break;
      case QEvent::MouseButtonDblClick:
        if (viewport) SrcEditorDblClick(static_cast<QMouseEvent*>(event)->position().toPoint());
        break;
      case QEvent::Leave:
        if (viewport) {
          // The preview goes with the pointer.
          mouseInside_ = false;
          activeImageTimer.stop();
          if (ImagePreview) ImagePreview->hide();
        }
        break;
      case QEvent::DragEnter:
      case QEvent::DragMove:
        if (viewport) {
          auto* drag = static_cast<QDragMoveEvent*>(event);
          // What the page does not take falls through to the editor, which has its own drag and
          // drop of text.
          if (SrcEditorDragOver(drag->mimeData())) {
            drag->acceptProposedAction();
            return true;
          }
        }
        break;
      case QEvent::Drop:
        if (viewport) {
          auto* drop = static_cast<QDropEvent*>(event);
          if (SrcEditorDragOver(drop->mimeData())) {
            SrcEditorDragDrop(drop->mimeData(), drop->position().toPoint());
            drop->acceptProposedAction();
            return true;
          }
        }
        break;
      case QEvent::FocusIn:
        if (watched == SrcEditor) SrcEditorEnter();
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Called when the page opens and after each save, since a save under another name can change the
// language. Nothing happens while the kind stays the same, so an ordinary save does not build a
// new highlighter.
void TfrmEditor::ChooseHighlighter(const std::string& fileName) {
  THighlighterKind kind = HighlighterKindForExtension(PageExtension(fileName));
  if (kind == highlighterKind_ && (highlighter_ || kind == THighlighterKind::None)) return;
  std::unique_ptr<platform::TSynCustomHighlighter> next;
  switch (kind) {
    case THighlighterKind::Pascal: {
      next = CreateLanguageHighlighter("pascal");
      // The Pascal pages' own colours, every background black.
      struct TColour {
        const char* name;
        platform::TColor colour;
      };
      static const TColour kColours[] = {
          {"Assembler", 0x0000FF}, {"Comment", 0x008000}, {"Directive", 0x00FF00}, {"Identifier", 0xC0C0C0},
          {"Reserved Word", 0x808000}, {"Number", 0x008000}, {"Float", 0x008000}, {"Hexadecimal", 0x008000},
          {"Space", 0x000000}, {"String", 0x00FFFF}, {"Character", 0x00FFFF}, {"Symbol", 0x808000}};
      // An attribute this highlighter does not have is skipped.
      for (const TColour& c : kColours)
        if (auto* a = next->AttributeByName(c.name)) {
          a->SetForeground(c.colour);
          a->SetBackground(0x000000);
        }
      break;
    }
    case THighlighterKind::Basic: next = std::make_unique<TSynVBSyn>(); break;
    case THighlighterKind::C: next = CreateLanguageHighlighter("c"); break;
    case THighlighterKind::Html: next = CreateLanguageHighlighter("html"); break;
    case THighlighterKind::Xml: next = CreateLanguageHighlighter("xml"); break;
    case THighlighterKind::AvrAsm: next = CreateLanguageHighlighter("avr"); break;
    case THighlighterKind::None: break;
  }
  // The order matters: the control takes the new highlighter before the move below destroys the
  // old one, or it would be left with a dangling pointer. For kind None the pointer is null and
  // the control has no highlighter.
  SrcEditor->SetHighlighter(next.get());
  highlighter_ = std::move(next);
  highlighterKind_ = kind;
}

void TfrmEditor::SetCodeLines(std::unique_ptr<TEditorLines> lines) {
  // Null is turned into an empty list, so CodeLines is never null after this call.
  marks_->CodeLines = lines ? std::move(lines) : std::make_unique<TEditorLines>();
  if (SrcEditor) SrcEditor->viewport()->update();
}

// ---------------------------------------------------------------- files

void TfrmEditor::SetFileName(const std::string& fileName) {
  FileName = fileName;
  ShortName = BaseName(fileName);
  tvCodeExplorer->SetPageFileName(fileName);
}

bool TfrmEditor::LoadPicture(const std::string& fileName) {
  // Read by the file's bytes (its name need not be UTF-8); what is not a
  // regular file is refused before it is read.
  std::string bytes;
  // The read is bounded by kPageReadLimit. On any failure the picture shown before stays, because
  // picture_ changes only after the bytes are decoded.
  platform::TReadError why;
  if (!platform::ReadFileBytes(fileName, bytes, kPageReadLimit, &why)) {
    LastError = platform::CannotOpenFileText(why);
    return true;
  }
  QPixmap pixmap;
  if (!pixmap.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), uint(bytes.size()))) {
    LastError = "Cannot load picture \"" + fileName + "\".";
    return true;
  }
  picture_ = pixmap;
  JvImage1->setPixmap(picture_);
  return false;
}

// Reads the file into the page; true means failure with the reason in LastError. The name and the
// stamp change only after a successful read, so a failed load leaves the page's old text and
// identity together.
bool TfrmEditor::LoadFromFile(const std::string& fileName) {
  if (IsPicture) {
    if (LoadPicture(fileName)) return true;
  } else {
    std::string text;
    if (!ReadPageText(fileName, SrcEditor->TabWidth(), text, LastError)) return true;
    // The whole file is in memory: only now are the lines replaced.
    loading_ = true;
    // While loading_ is set, SrcEditorChange returns at once, so replacing the lines does not
    // count as an edit; OnTextChanged is called once, further down.
    SrcEditor->Lines().BeginUpdate();
    SrcEditor->Lines().SetText(text);
    // Resets the change state of each line, so text fresh from the disk shows no modified marks in
    // the gutter.
    for (int i = 0; i < SrcEditor->Lines().Count(); ++i)
      SrcEditor->Lines().SetLineState(i, TSynLineState::lsNone);
    SrcEditor->Lines().EndUpdate();
    // Without this the first undo could bring back the text from before the load.
    SrcEditor->ClearUndo();
    SrcEditor->SetModified(false);
    loading_ = false;
    NotText = text.find('\0') != std::string::npos;
    // Two causes make a page read-only: NUL bytes in the text, or a file this process may not
    // write.
    SrcEditor->SetReadOnly(NotText || ::access(fileName.c_str(), W_OK) != 0);
  }
  SetFileName(fileName);
  // Later checks compare the disk with this stamp, so it must belong to the text just loaded.
  FileStamp = TakeFileStamp(fileName);
  if (!IsPicture) {
    Parsed = false;
    if (OnTextChanged) OnTextChanged(*SrcEditor);
    Timer1.start();
  }
  return false;
}

// Writes the text and then settles everything that depends on it: project flag, highlighter,
// modified state and stamp. True means nothing was saved, which is also the answer for a picture
// page.
bool TfrmEditor::SaveToFile(const std::string& fileName) {
  if (IsPicture) return true;
  // Both names are made absolute first, so "./a.bin" and its full path count as the same file. A
  // different target is not refused here.
  if (NotText && platform::AbsoluteFileName(fileName) == platform::AbsoluteFileName(FileName)) {
    LastError = "File \"" + FileName + "\" is not a text file (it holds NUL bytes); it is not saved from the editor.";
    return true;
  }
  if (!WritePageText(fileName, SrcEditor->Lines(), LastError)) return true;
  if (TIdeProject* project = host_.ActiveProject()) {
    // A file the IDE created is on disk now.
    if (TquorFileList* list = project->ListOfKind(FileKindOf(fileName))) {
      int32_t index = list->IndexOf(fileName);
      // Bit 0 marks a file not yet written. Clearing it keeps the other bits, so flags 5 become 4,
      // and the project manager is repainted only when the bit was set.
      if (index >= 0 && (list->At(index).Flags & 1) != 0) {
        list->At(index).Flags &= ~uint8_t(1);
        host_.RepaintProjectManager();
      }
    }
  }
  ChooseHighlighter(fileName);
  FileName = fileName;
  SrcEditor->SetModified(false);
  SrcEditor->Lines().MarkModifiedLinesAsSaved();
  // Taken after the write; otherwise the next check would take the page's own save for a change
  // from outside.
  FileStamp = TakeFileStamp(fileName);
  if (OnTextChanged) OnTextChanged(*SrcEditor);
  return false;
}

bool TfrmEditor::IsModified() const { return !IsPicture && SrcEditor && SrcEditor->Modified(); }

void TfrmEditor::ReloadLines() {
  std::string text;
  // A reload keeps TAB characters as they are in the file; a file that
  // cannot be read leaves the text as it is.
  if (!ReadPageText(FileName, -1, text, LastError)) {
    host_.Dialogs().ShowError(QStringLiteral("Cannot open file"), TextForWindow(LastError), {});
    return;
  }
  // SetText would lose the scroll position, so the top line is kept and put back after the reload.
  int top = SrcEditor->TopLine();
  // Keeps SrcEditorChange silent; CheckExternalChange starts the parse itself once the reload is
  // done.
  loading_ = true;
  SrcEditor->Lines().SetText(text);
  SrcEditor->ClearUndo();
  SrcEditor->SetModified(false);
  loading_ = false;
  SrcEditor->SetTopLine(top);
}

bool TfrmEditor::FileChangedOnDisk() const {
  const TFileStamp stamp = TakeFileStamp(FileName);
  // A negative time means there is no file, so a deleted file does not count as changed here;
  // CheckExternalChange handles that case.
  return stamp.ModifiedNs >= 0 && !(stamp == FileStamp);
}

void TfrmEditor::CheckExternalChange() {
  // "Ignore externally made changes": the old stamp stays, so every later
  // check finds the difference and again does nothing.
  if (ExternalChangeMode != 0 && ExternalChangeMode != 1) return;
  // A message box runs its own event loop, in which another check can be triggered. The flag stops
  // that second check, and TBusy clears it on every way out, an exception included.
  if (checkingExternal_) return;
  struct TBusy {
    bool& Flag;
    explicit TBusy(bool& flag) : Flag(flag) { Flag = true; }
    ~TBusy() { Flag = false; }
  } busy(checkingExternal_);
  // Taken once, before any question, and stored as the accepted state afterwards. If the file
  // changes again while the question is open, the next check still finds a difference.
  TFileStamp stamp = TakeFileStamp(FileName);
  if (stamp == FileStamp) return;
  const QString shortName = QPath(ShortName);
  const QString fullName = QPath(FileName);
  if (stamp.ModifiedNs < 0) {
    // The file is gone: said once. The page keeps its text and counts as
    // modified, so closing it asks and saving writes the file again.
    FileStamp = stamp;
      if (!IsPicture && SrcEditor) SrcEditor->SetModified(true);
    host_.Dialogs().ShowInfo("File \"" + shortName + "\" has been deleted",
                             "File \"" + fullName + "\" has been deleted or renamed outside the IDE.",
                             IsPicture ? QString()
                                       : QStringLiteral("The page keeps its text. Save it to write the file again."));
    return;
  }
  // A reload without a question would throw away the page's unsaved
  // changes: then the user is asked as well.
  if (ExternalChangeMode == 0 || IsModified()) {
    int answer = host_.Dialogs().ConfirmYesNo(
        "File \"" + shortName + "\" has changed",
        "File \"" + fullName + "\" has changed externally.\r\nDo you want to load new content?",
        QStringLiteral("Choose \"Yes\" to load new file content. Existing content will be lost.\r\n"
                       "Choose \"No\" to keep current content and to ignore external changes."));
    if (answer != idYes) {
      // The page's text is kept and this version on disk ignored: neither
      // the next check nor a save asks about it again.
      FileStamp = stamp;
      return;
    }
  }
  if (IsPicture) {
    if (LoadPicture(FileName))
      host_.Dialogs().ShowError(QStringLiteral("Cannot open file"), TextForWindow(LastError), {});
  } else {
    ReloadLines();
  }
  FileStamp = stamp;
  // A reload bypasses the edit handler, so the page is marked unparsed here and parsed at once,
  // without the 400 ms wait.
  Parsed = false;
  Timer1Timer();
}

// ---------------------------------------------------------------- commands

void TfrmEditor::CommentCode() {
  if (IsPicture) return;
  // The qualified name calls the free function; a plain CommentCode would find this method, not
  // the function meant. The three commands below do the same.
  editor::CommentCode(*SrcEditor, commentStyle_);
}

void TfrmEditor::UncommentCode() {
  if (IsPicture) return;
  editor::UncommentCode(*SrcEditor, commentStyle_);
}

void TfrmEditor::IndentCode() {
  if (!IsPicture) editor::IndentCode(*SrcEditor);
}

void TfrmEditor::OutdentCode() {
  if (!IsPicture) editor::OutdentCode(*SrcEditor);
}

// RowA is -1 before the pair highlighter reported anything and 0 while it
// shows no pair: both mean no pair.
void TfrmEditor::SelectDelimitedBlock() {
  const TPairHighlighter& pair = PairHighlighter;
  if (IsPicture || pair.RowA < 1 || SrcEditor->HasSelection() || SrcEditor->GetText().empty()) return;
  int a = SrcEditor->RowColToCharIndex({pair.ColumnA, pair.RowA});
  int b = SrcEditor->RowColToCharIndex({pair.ColumnB, pair.RowB});
  SrcEditor->SetSelStart(std::min(a, b));
  // The length of B's text is added so that the closing word is selected too: with A at index 10
  // and B, "end", at 30, the selection runs from 10 to 33.
  SrcEditor->SetSelEnd(std::max(a, b) + static_cast<int>(pair.TextB.size()));
}

void TfrmEditor::GotoMatchingDelimiter() {
  const TPairHighlighter& pair = PairHighlighter;
  if (IsPicture || pair.RowA < 1 || SrcEditor->HasSelection() || SrcEditor->GetText().empty()) return;
  // The caret's row alone decides: on B's row the caret goes to A, from any other row to B.
  if (SrcEditor->CaretY() == pair.RowB) {
    SrcEditor->SetCaretX(pair.ColumnA);
    SrcEditor->SetCaretY(pair.RowA);
  } else {
    SrcEditor->SetCaretX(pair.ColumnB);
    SrcEditor->SetCaretY(pair.RowB);
  }
}

// The words synchronized editing never takes for identifiers (sbit stands
// twice; the list keeps it once).
static const std::vector<std::string> kSynchroExclusions = {
    "absolute", "and", "array", "as", "asm", "at", "bdata", "begin", "bit", "case", "code", "const", "data",
    "default", "div", "dma", "do", "downto", "end", "external", "far", "for", "forward", "goto", "idata", "if",
    "ilevel", "implements", "inline", "io", "is", "iv", "label", "mod", "near", "nil", "not", "of", "on", "or",
    "org", "package", "packed", "pdata", "procedure", "program", "read", "record", "register", "repeat", "rx",
    "sbit", "set", "sfr", "shl", "shr", "string", "to", "type", "unit", "until", "uses", "volatile", "while",
    "with", "xdata", "xor", "ydata", "sbit", "byte", "char", "short", "word", "integer", "longint", "float",
    "double", "int64", "uint64", "extended", "longword", "dim", "aligned"};

void TfrmEditor::SetupSynchro() {
  TSynEdit& ed = *SrcEditor;
  // Built before the painter at the end, which keeps a pointer to it; the destructor frees the two
  // the other way round.
  SynEditSynchroPlugin1 = std::make_unique<TSynEditSynchro>(&ed);
  TSynEditSynchro& synchro = *SynEditSynchroPlugin1;
  synchro.SetExclusions(kSynchroExclusions);
  synchro.SetCaseSensitive(SynchroCaseSensitive);
  synchro.SetShortcut('J', ssCtrl | ssShift);
  // From the worker thread: the repaint goes to the window thread.
  QWidget* viewport = ed.viewport();
  // The viewport is also the receiver of the queued call, so Qt drops the call if the viewport is
  // destroyed before it runs.
  synchro.OnTokensChanged = [viewport] {
    QMetaObject::invokeMethod(viewport, [viewport] { viewport->update(); }, Qt::QueuedConnection);
  };
  // Both ends are included: rows 3 to 5 invalidate three rows.
  synchro.OnInvalidateRows = [&ed](int first, int last) {
    for (int row = first; row <= last; ++row) ed.InvalidateRow(row);
  };
  SynchroPainter = ed.AddPlugin<TSynchroPainter>(&ed, &synchro);
}

void TfrmEditor::SetSynchroCaseSensitive(bool on) {
  // Stored even when there is no plugin, since SetupSynchro reads the value when it creates one.
  SynchroCaseSensitive = on;
  if (SynEditSynchroPlugin1) SynEditSynchroPlugin1->SetCaseSensitive(on);
}

// Mouse presses and releases on the editor for synchronized editing; true
// when the event was the symbol's.
bool TfrmEditor::SynchroMouse(QMouseEvent* mouse, bool press) {
  if (!SynEditSynchroPlugin1 || !SynchroPainter || mouse->button() != Qt::LeftButton) return false;
  TSynEditSynchro& synchro = *SynEditSynchroPlugin1;
  TSynEdit& ed = *SrcEditor;
  QPoint at = mouse->position().toPoint();
  bool onSymbol = SynchroPainter->SymbolRect().contains(at);
  if (press) {
    pressedOnSymbol_ = onSymbol;
    // Consumed, so the editor does not move the caret and lose the selection the symbol belongs
    // to.
    if (onSymbol) return true;
    if (synchro.Active()) {
      // While the mode is on, a press inside the block selects the word group there and a press
      // outside ends the mode. In both cases the editor still gets the press and places the caret.
      TBufferCoord position = ed.DisplayToColumnPos(ed.PixelToPosition(at.x(), at.y()));
      if (synchro.InBlock(position))
        synchro.SelectGroupAt(position);
      else
        synchro.LeaveSynchroMode();
    }
    return false;
  }
  // Works like a button: the mode switches only when press and release are both on the symbol, so
  // sliding off before letting go cancels it.
  if (pressedOnSymbol_ && onSymbol) {
    pressedOnSymbol_ = false;
    if (synchro.Active())
      synchro.LeaveSynchroMode();
    else
      synchro.EnterSynchroMode();
    ed.viewport()->update();
    return true;
  }
  pressedOnSymbol_ = false;
  // The selection a drag made is final once the editor took the release.
  if (!synchro.Active()) {
    // The filter runs before the editor sees the release, so the work is queued until after it. By
    // then the control may be gone, which the QPointer shows, or the selection empty; both are
    // tested when the call runs.
    QPointer<TSynEdit> editor(&ed);
    QMetaObject::invokeMethod(
        this,
        [this, editor] {
          if (editor && SynEditSynchroPlugin1 && editor->HasSelection()) SynEditSynchroPlugin1->TokenizeSelection();
        },
        Qt::QueuedConnection);
  }
  return false;
}

void TfrmEditor::SetHighlightKeywordPairs(bool on) {
  HighlightKeywordPairs = on;
  PairHighlighter.SetKeywordPairs(on);
}

void TfrmEditor::SetHighlightBracketPairs(bool on) {
  HighlightBracketPairs = on;
  PairHighlighter.SetBracketPairs(on);
}

// ---------------------------------------------------------------- marks

void TfrmEditor::AddBreakpointMark(int row, bool enabled) { marks_->AddBreakpointMark(row, enabled); }
void TfrmEditor::ToggleBreakpointMark(int row) { marks_->ToggleBreakpointMark(row); }
void TfrmEditor::ToggleBreakpointEnabled(int row) { marks_->ToggleBreakpointEnabled(row); }

void TfrmEditor::ClearBreakpointMarks() {
  marks_->ClearBreakpointMarks();
  SrcEditor->viewport()->update();
}

void TfrmEditor::AddBookmark(int line, int number, bool placeMark, const std::string& comment,
                             const std::string& file) {
  marks_->AddBookmark(line, number, placeMark, comment, file);
}

void TfrmEditor::RemoveBookmark(int line) { marks_->RemoveBookmark(line); }

void TfrmEditor::SetErrorLine(int line) { marks_->SetErrorLine(line); }

// Marks the line where execution stands and brings it into view; -1 removes the mark without
// scrolling. A line past the end of the text is ignored and the former mark stays.
void TfrmEditor::SetExecutionLine(int line) {
  if (!SrcEditor || line > SrcEditor->Lines().Count()) return;
  marks_->ExecutionLine = line;
  SrcEditor->SetCaretX(1);
  if (line != -1) {
    int top = SrcEditor->TopLine();
    int row = SrcEditor->LineToRow(line);
    // A row above the window is placed five rows below its top. One among the last rows is placed
    // three below: with top row 1 and 30 visible rows, row 29 gives 1 + 30 - 29 = 2, so the top
    // becomes 26, while row 28 gives 3 and nothing scrolls.
    if (row < top)
      SrcEditor->SetTopLine(std::max(1, row - 5));
    else if (top + SrcEditor->VisibleRows() - row <= 2)
      SrcEditor->SetTopLine(std::max(1, row - 3));
    SrcEditor->SetCaretXY({1, row});
  }
  SrcEditor->viewport()->update();
}

// ---------------------------------------------------------------- token tests

bool TfrmEditor::AttributeNamedAt(TDisplayCoord position, const char* name) const {
  if (IsPicture || !SrcEditor) return false;
  std::string token;
  platform::TSynHighlighterAttributes* attribute = nullptr;
  int start = 0, kind = 0;
  // The answer rests on the highlighter's attribute at that place, and attributes are matched by
  // exact name. Renaming one in a highlighter silently makes the tests below answer false.
  return SrcEditor->AttributeAtPosition(position, token, attribute, start, kind) && attribute &&
         attribute->Name() == name;
}

// Limits the column to the line's length, so a caret beyond the end still counts as inside a
// comment that closes the line: with 20 characters, column 35 is tested as column 20. On an empty
// line column 1 is tested.
bool TfrmEditor::IsCommentAt(TDisplayCoord position) const {
  if (IsPicture || !SrcEditor) return false;
  int line = SrcEditor->RowToLine(position.Row);
  if (line < 1 || line > SrcEditor->Lines().Count()) return false;
  int length = static_cast<int>(SrcEditor->Lines().Get(line - 1).size());
  position.Column = std::max(1, std::min(position.Column, length));
  return AttributeNamedAt(position, "Comment");
}

bool TfrmEditor::IsWebLinkAt(TDisplayCoord position) const { return AttributeNamedAt(position, "Web link"); }
bool TfrmEditor::IsImageLinkAt(TDisplayCoord position) const { return AttributeNamedAt(position, "Image link"); }
bool TfrmEditor::IsActiveCommentAt(TDisplayCoord position) const {
  return AttributeNamedAt(position, "Active comment");
}

// Tests the character left of the caret, so a link is still found when the caret stands right
// behind its last letter: at column 12, column 11 is tested.
bool TfrmEditor::IsWebLinkBeforeCaret() const {
  return SrcEditor && IsWebLinkAt({SrcEditor->CaretDisplayColumn() - 1, SrcEditor->CaretY()});
}
bool TfrmEditor::IsImageLinkBeforeCaret() const {
  return SrcEditor && IsImageLinkAt({SrcEditor->CaretDisplayColumn() - 1, SrcEditor->CaretY()});
}
bool TfrmEditor::IsActiveCommentBeforeCaret() const {
  return SrcEditor && IsActiveCommentAt({SrcEditor->CaretDisplayColumn() - 1, SrcEditor->CaretY()});
}

// ---------------------------------------------------------------- parse

void TfrmEditor::SrcEditorChange() {
  // Text put in by a load or a reload is not an edit; those paths arrange their own parse.
  if (loading_) return;
  Parsed = false;
  if (OnTextChanged) OnTextChanged(*SrcEditor);
  Timer1.stop();
  Timer1.start();
}

void TfrmEditor::SrcEditorEnter() {
  // On a page not parsed yet, the remembered collapsed lines replace the control's list. After a
  // parse the regions themselves carry that state, so there is nothing to do.
  if (Parsed || !SrcEditor) return;
  SrcEditor->CollapsedLines.clear();
  for (int i = 0; i < CollapsedLines().Count(); ++i) SrcEditor->CollapsedLines.push_back(CollapsedLines().Key(i));
}

// Called back from inside Parse, once for each message, with the parser's error count at that
// moment. The result in ErrorSymbol is handed to the explorer after the parse.
void TfrmEditor::ParserMessage(const TErrorStructure& message) {
  if (parser_) TNoEmitCompilerQPQB::RecordFirstError(parser_->ErrorCount(), message, ErrorSymbol);
}

int TfrmEditor::ActiveCommentLine(const std::string& name) const { return tvCodeExplorer->ActiveCommentLine(name); }

void TfrmEditor::ApplyOptions(const TPageOptions& options) {
  // The first two settings reach picture pages too, since the external change check also runs for
  // them; the rest needs the editor.
  ExternalChangeMode = options.ExternalChangeMode;
  SetCommentStyle(options.CommentStyle);
  if (IsPicture || !SrcEditor) return;
  SrcEditor->CodeFolding.Enabled = options.CodeFolding;
  SrcEditor->CodeFolding.IndentGuides = options.IndentGuides;
  if (SrcEditor->Highlighter()) {
    // Has to be read before the list is cleared, as the test after the loop asks whether an
    // earlier parse had any fold words.
    const bool hadFoldWords = !SrcEditor->FoldDefinitions().empty();
    SrcEditor->ClearFoldDefinitions();
    static const char* const kFolds[][2] = {{"if", "end if"},   {"asm", "end asm"},     {"while", "wend"},
                                            {"do", "loop until"}, {"for", "next"},      {"sub", "end sub"},
                                            {"structure", "end structure"}, {"select", "end select"}};
    for (const auto& fold : kFolds) SrcEditor->AddFoldDefinition(fold[0], fold[1], 1);
    // A parse that ran before the page had its fold words (a page opens and
    // may parse before its settings reach it) found no regions: the page is
    // parsed again, or it would show no fold marks until the next edit.
    if (!hadFoldWords && Parsed) {
      Parsed = false;
      Timer1.start();
    }
  }
  SrcEditor->ViewOptionsChanged();
}

void TfrmEditor::SetParser(std::unique_ptr<TPageParser> parser) {
  // The control may hold the old parser's regions: they leave it before
  // that parser goes, and the new one parses the text afresh.
  if (SrcEditor && parser_) {
    // Collapsed regions are remembered by line, without duplicates, so that the next parse can
    // fold them again.
    for (int line : SrcEditor->DetachFoldRegions())
      if (!CollapsedLines().HasLine(line)) CollapsedLines().AddLine(line);
    SrcEditor->viewport()->update();
  }
  // The old parser is destroyed here, after its regions have left the control. With a null parser,
  // Timer1Timer returns without doing anything.
  parser_ = std::move(parser);
  if (IsPicture || !SrcEditor) return;
  // The next tick parses with the new parser; a pending tick starts over.
  Parsed = false;
  if (Timer1.isActive()) Timer1.start();
}

// One parse of the page, from the timer or called directly. Assembler pages get a scan for
// routines, .qbas pages the full parse, and other extensions are just marked as parsed. The
// control's updates are held from BeginUpdate to EndUpdate, so code added between them must not
// return early.
void TfrmEditor::Timer1Timer() {
  Timer1.stop();
  bool skipped = false;
  // Parsing stops a second run that starts from within a parse, and Parsed saves the work when the
  // text has not changed since the last one.
  if (Parsing || Parsed || !OnGetProcessor || !parser_) return;
  TProcessor* processor = nullptr;
  // A failing callback leaves the processor null, and the tick goes on with that.
  try {
    processor = OnGetProcessor();
  } catch (...) {
  }
  if (!SrcEditor) return;
  SrcEditor->BeginUpdate();
  SrcEditor->Lines().SetQuietObjects(true);
  HideFloatingButton();
  bool fullBasicTick = false;
  try {
    if (host_.CodeInsightBusy()) {
      // Counts skipped ticks in a row. The 101st clears the host's busy flag, so a flag left set
      // cannot block parsing for good; that tick itself is still skipped.
      if (++SkippedTicks > 100) host_.SetCodeInsightBusy(false);
      skipped = true;
    } else {
      SkippedTicks = 0;
      Parsing = true;
      std::string ext = PageExtension(FileName);
      if (ext == ".asm" || ext == ".lst") {
        // Assembler text gets no fold regions from this path, so folding is switched off for the
        // page.
        SrcEditor->CodeFolding.Enabled = false;
        ScanAsmRoutines(SrcEditor->GetText(), AsmRoutines);
        tvCodeExplorer->FillAsmExplorer(AsmRoutines);
        if (OnExplorerFilled) OnExplorerFilled(tvCodeExplorer);
      } else if (ext == ".qbas") {
        TIdeProject* project = host_.ActiveProject();
        bool isModule = project && host_.IsProjectModule(FileName);
        std::vector<std::string> previousModules;
        // Read before the parse, because the same parser gives the new list afterwards and the two
        // are compared.
        if (isModule) previousModules = parser_->UsedModules();
        // The regions of the last parse leave the control; collapsed ones are
        // remembered by their start line.
        for (int line : SrcEditor->DetachFoldRegions())
          if (!CollapsedLines().HasLine(line)) CollapsedLines().AddLine(line);
        TPageParseRequest request;
        request.Processor = processor;
        request.Project = project;
        request.CompilerFolder = host_.IdeFolder();
        request.FileName = FileName;
        // The text comes from the control and not from the disk, so unsaved edits are parsed as
        // well.
        request.Text = SrcEditor->GetText();
        request.OnMessage = [this](const TErrorStructure& message) { ParserMessage(message); };
        ErrorCount = parser_->Parse(request);
        ModuleName = parser_->ModuleName();
        ModuleEndLine = parser_->ModuleEndLine();
        if (isModule) {
          std::vector<std::string> used = parser_->UsedModules();
          // Finds out whether a module used before is no longer used. Going from {a, b} to {a}
          // loses b and leads to a single call with an empty name; going from {a} to {a, c} loses
          // nothing, so the call is made for a and for c.
          bool lost = std::any_of(previousModules.begin(), previousModules.end(), [&](const std::string& m) {
            return std::find(used.begin(), used.end(), m) == used.end();
          });
          if (lost)
            project->UpdateModuleList("");
          else
            for (const std::string& m : used) project->UpdateModuleList(m);
        }
        // Without a compiler object the explorer keeps what it showed before.
        if (TNoEmitCompilerQPQB* compiler = parser_->Compiler())
          tvCodeExplorer->FillCodeExplorer(*compiler, SrcEditor->Lines(), &ErrorSymbol, ErrorCount);
        // Copied out before the list is emptied: it only carries the collapsed lines from the
        // detach above to the attach below, after which the regions hold the state.
        std::vector<int> collapsed = CollapsedLines().Lines();
        SrcEditor->AttachFoldRegions(parser_->FoldRegions(), collapsed);
        CollapsedLines().ClearItems();
        if (OnExplorerFilled) OnExplorerFilled(tvCodeExplorer);
        fullBasicTick = true;
      }
    }
  } catch (...) {
    // The final step runs whatever happened.
  }
  Parsing = false;
  // Set even after an exception, so a text that makes the parser fail is not tried again until
  // something changes. A skipped tick leaves the page unparsed.
  if (!skipped) Parsed = true;
  // Undoes the two holds from the start of the tick in reverse order. The catch above makes sure
  // this is reached; otherwise the control would stay frozen.
  SrcEditor->Lines().SetQuietObjects(false);
  SrcEditor->EndUpdate();
  SrcEditor->viewport()->update();
  // Reported only for a text with unsaved changes, so parsing a freshly loaded page stays silent.
  if (OnParsed && SrcEditor->Modified()) OnParsed(*SrcEditor);
  // The button was hidden before the parse and returns only after a full parse, once the control
  // is updating again.
  if (fullBasicTick) PlaceFloatingButton();
}

}  // namespace qb::ide::editor
