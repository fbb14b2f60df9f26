/*
 * Shows the screens as tab pages and carries out the commands that reach it through Update, which
 * compares the command's name and picks the page: the screen the command carries or, for many
 * commands, the active page. Edits go through the page's view controller or straight to its
 * diagram; dropping a control, loading a picture and restacking push their own undo step. News for
 * other parts leaves through Sender. Dialogs, Sender and the hooks for files and project facts may
 * be unset and are tested before use.
 */
#include "designer/workspace/display_window.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMimeData>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "designer/core/diagram_utils.h"
#include "designer/core/font_style.h"
#include "designer/core/picture.h"
#include "designer/core/pnra_constants.h"
#include "designer/diagram/capabilities.h"
#include "designer/diagram/diagram_edit.h"
#include "designer/diagram/persistent.h"
#include "designer/workspace/arrange_blocks.h"
#include "designer/workspace/ov_screen.h"
#include "ide/editor/view/key_translation.h"
#include "platform/numparse.h"
#include "platform/paths.h"
#include "platform/qt/qt_file_names.h"
#include "platform/qt/qt_text.h"
#include "platform/text.h"

namespace qb::workspace {

using namespace qb::diagram;
using qb::designer::TCommand;
using qb::platform::AnsiToQString;
using qb::platform::QStringToAnsi;

// ---- the pager's look -----------------------------------------------------------------

void TPagerStyler::SetStyle(int style, QTabWidget& pager) {
  // A number outside 0 to kLightSilver, such as -1, falls back to kLightSilver.
  FStyle = style >= 0 && style <= kLightSilver ? style : kLightSilver;
  // The IDE sets the application palette of the style before it sends the
  // style number: the tabs are drawn in its colours, the active tab in the
  // highlight colour.
  const QPalette palette = QApplication::palette();
  pager.setPalette(palette);
  pager.tabBar()->setPalette(palette);
  const QColor window = palette.color(QPalette::Window), button = palette.color(QPalette::Button);
  pager.tabBar()->setStyleSheet(
      QString("QTabBar::tab { background: %1; color: %2; padding: 3px 10px; border: 1px solid %3; }"
              "QTabBar::tab:selected { background: %4; color: %5; }"
              "QTabBar::tab:hover:!selected { background: %6; }")
          .arg(button.name(), palette.color(QPalette::ButtonText).name(), button.darker(120).name(),
               palette.color(QPalette::Highlight).name(), palette.color(QPalette::HighlightedText).name(),
               window.name()));
}

// ---- cursors by number ----------------------------------------------------------------

namespace {

// The map is created at the first call, so a registration does not depend on the order in which
// globals are set up.
std::map<int, QCursor>& RegisteredCursors() {
  static std::map<int, QCursor> cursors;
  return cursors;
}

}  // namespace

QCursor CursorOfNumber(int number) {
  // The built-in Windows cursor numbers.
  static const std::map<int, Qt::CursorShape> kShapes = {
      {0, Qt::ArrowCursor},          {-1, Qt::BlankCursor},      {-2, Qt::ArrowCursor},
      {-3, Qt::CrossCursor},         {-4, Qt::IBeamCursor},      {-5, Qt::SizeAllCursor},
      {-6, Qt::SizeBDiagCursor},     {-7, Qt::SizeVerCursor},    {-8, Qt::SizeFDiagCursor},
      {-9, Qt::SizeHorCursor},       {-10, Qt::UpArrowCursor},   {-11, Qt::WaitCursor},
      {-12, Qt::DragMoveCursor},     {-13, Qt::ForbiddenCursor}, {-14, Qt::SplitHCursor},
      {-15, Qt::SplitVCursor},       {-16, Qt::DragCopyCursor},  {-17, Qt::BusyCursor},
      {-18, Qt::ForbiddenCursor},    {-19, Qt::BusyCursor},      {-20, Qt::WhatsThisCursor},
      {-21, Qt::PointingHandCursor}, {-22, Qt::SizeAllCursor}};
  // The built-in numbers are looked up first, so a cursor registered under 0 or under -1 to -22
  // would never be found. A number known to neither table gives the arrow.
  if (auto shape = kShapes.find(number); shape != kShapes.end()) return QCursor(shape->second);
  if (auto own = RegisteredCursors().find(number); own != RegisteredCursors().end()) return own->second;
  return QCursor(Qt::ArrowCursor);
}

void RegisterCursor(int number, const QCursor& cursor) { RegisteredCursors()[number] = cursor; }

// ---- the window -------------------------------------------------------------------------

int32_t TfrmDisplay::GetAttribsForDll(const TDiagramFont* font) {
  if (font == nullptr) throw qb::designer::EDesignerError("Font not assigned in function GetAttribsForDll(...)");
  return qb::designer::GetAttribsForDll(font->Style);
}

TfrmDisplay::TfrmDisplay(QWidget* parent) : QWidget(parent) {
  setObjectName("frmDisplay");
  setWindowTitle("frmDisplay");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  ScreensPager = new QTabWidget(this);
  ScreensPager->setObjectName("ScreensPager");
  layout->addWidget(ScreensPager);
  // The three choosers are stored as replaceable functions. Qt's dialogs return an empty string
  // when cancelled, and the callers take that as nothing to do.
  auto choose = [this](const QString& filter, bool save) {
    return save ? QFileDialog::getSaveFileName(this, QString(), QString(), filter)
                : QFileDialog::getOpenFileName(this, QString(), QString(), filter);
  };
  ChooseExportFile = [choose](const QString& f) { return choose(f, true); };
  ChooseImportFile = [choose](const QString& f) { return choose(f, false); };
  ChoosePicture = [choose](const QString& f) { return choose(f, false); };
}

void TfrmDisplay::Send(const std::string& name, qb::designer::TObject* object) {
  if (Sender) Sender->SendObject(name, object);
}

void TfrmDisplay::Info(const std::string& instruction, const std::string& content) {
  if (Dialogs) Dialogs->ShowInfo(AnsiToQString(instruction), AnsiToQString(content), QString());
}

// Puts the page into the pager, which becomes its parent and so its owner, and brings it to the
// front. A null page is replaced by a new one, and the returned number is the tab's index.
int TfrmDisplay::AddPage(TOvScreen* page) {
  if (page == nullptr) page = new TOvScreen();
  const int index = ScreensPager->addTab(page, AnsiToQString(page->GetName()));
  page->setVisible(true);
  ScreensPager->setCurrentIndex(index);
  Send("refresh screen in inspector", page);
  // Pushed last, so the first undo record holds the page as it stands once it has been added and
  // announced.
  page->OvDiagram().PushUndoStack();
  return index;
}

// With no tabs the current index is -1, for which Qt returns null, and the cast passes null on.
// Callers of ActivePage therefore have to expect null.
TOvScreen* TfrmDisplay::PageAt(int index) const { return dynamic_cast<TOvScreen*>(ScreensPager->widget(index)); }

TOvScreen* TfrmDisplay::ActivePage() const { return PageAt(ScreensPager->currentIndex()); }

std::string TfrmDisplay::ActiveScreenName() const {
  TOvScreen* p = ActivePage();
  return p ? p->GetName() : std::string();
}

// Only the refusal is handled here. The model frees the page itself when other screens remain, and
// Qt takes the tab of a destroyed page out of the pager.
void TfrmDisplay::DeleteScreenPage(int count) {
  if (count <= 1) {
    if (Dialogs)
      Dialogs->ShowInfo("Cannot delete screen", "You can not delete the only screen in a project",
                        "You can not delete all screens. Project must contain at least one screen");
    return;
  }
}

void TfrmDisplay::Paste(TOvScreen& screen) {
  TOvDiagram& d = screen.OvDiagram();
  // A hidden current layer stops the paste, since the new objects could not be seen. When no layer
  // exists at that index, the paste goes on.
  if (TDiagramLayer* layer = d.LayerAt(d.CurrLayer); layer != nullptr && !layer->Visible) {
    Info("", "You can not paste object to layer if it is not visible. Make a layer visible first then paste an object.");
    return;
  }
  const QMimeData* mime = QApplication::clipboard()->mimeData();
  // Only our own format: text of other programs never becomes widgets.
  if (mime == nullptr || !mime->hasFormat(TDiagramView::kClipboardFormat)) return;
  // The flag covers the paste and the layer corrections after it. The exception is caught below,
  // rather than passed on, so that the flag is reset after a failed paste too.
  Pasting = true;
  try {
    screen.View().Controller()->Paste(mime->data(TDiagramView::kClipboardFormat).toStdString());
  } catch (const std::exception&) {
    if (Dialogs)
      Dialogs->AskWarning("Can not paste object", "Object you are tring to paste is not supported in this type of project",
                          "Maybe you are trying to paste object from FT80x project?");
  }
  for (size_t i = 0; i < d.SelectedCount(); ++i) SetBlockLayer(d, *d.Selecteds(i), d.CurrLayer);
  // Layer numbers beyond the last layer are pulled back to it: with three layers last is 2, and a
  // block from layer 5 lands on 2. Without layers last is -1 and no block is touched.
  const int last = int(d.LayerCount()) - 1;
  for (size_t i = 0; i < d.ControlCount(); ++i)
    if (TCustomDiagramBlock* c = d.Controls(i); last >= 0 && c->Layer >= last) SetBlockLayer(d, *c, last);
  Pasting = false;
}

// Turns a dragged palette button into a control on the active page. The caption gives the class
// name; an unknown class, or one that is not a diagram block, ends the drop with nothing inserted.
void TfrmDisplay::DropControl(const TDgrDragButton& item) {
  TOvScreen* page = ActivePage();
  if (page == nullptr) return;
  std::string cls;
  qb::designer::ControlClassFromCaption(item.Caption, cls);
  if (cls.empty() || !ClassRegistry().Find(cls)) return;
  std::unique_ptr<TComponent> made = ClassRegistry().Create(cls);
  auto* block = dynamic_cast<TCustomDiagramBlock*>(made.get());
  if (block == nullptr) return;
  // Ownership changes hands only after the cast has succeeded; until then the first pointer still
  // frees an object of the wrong kind.
  made.release();
  std::unique_ptr<TCustomDiagramBlock> owned(block);
  TOvDiagram& d = page->OvDiagram();
  // The drop point is in zoomed pixels, and dividing by the scale gives screen coordinates: at
  // scale 2 a drop at 300 means 150.
  const double scale = d.DrawingScale();
  // A coordinate at or past the limit is set 5 short of it: with a width of 480, 500 becomes 475
  // and 470 stays.
  auto fit = [](double limit, double v) { return v < limit ? v : limit - 5; };
  const double w = page->ScreenWidth(), h = page->ScreenHeight();
  // Dropped at any zoom, a widget lies on whole pixels of the screen.
  const double x = std::nearbyint(item.X / scale), y = std::nearbyint(item.Y / scale);
  if (auto* line = query<IOvLinePointsProperty>(block)) {
    // A line needs both ends; the second starts 50 to the right and 50 below. Each coordinate is
    // limited by itself: on a 480 wide screen, x = 460 gives ends at 460 and 475.
    line->SetFirstLeft(fit(w, x)), line->SetFirstTop(fit(h, y));
    line->SetSecondLeft(fit(w, x + 50)), line->SetSecondTop(fit(h, y + 50));
  } else if (auto* b = query<IOvBoundsProperty>(block)) {
    b->SetLeft(fit(w, x)), b->SetTop(fit(h, y));
  } else if (auto* c = query<IOvCircleProperty>(block)) {
    c->SetLeft(fit(w, x)), c->SetTop(fit(h, y));
  } else {
    block->Left = fit(w, x), block->Top = fit(h, y);
  }
  // A widget dropped near an edge is moved back until the screen holds it
  // whole (as far as it fits).
  if (auto* b = query<IOvBoundsProperty>(block)) {
    // On a 480 wide screen, a control 100 wide dropped at 430 moves back to 380. One wider than
    // the screen starts at 0 and reaches over the far edge.
    if (b->GetLeft() + b->GetWidth() > w) b->SetLeft(std::max(0.0, w - b->GetWidth()));
    if (b->GetTop() + b->GetHeight() > h) b->SetTop(std::max(0.0, h - b->GetHeight()));
  } else {
    if (block->Left + block->Width > w) block->Left = std::max(0.0, w - block->Width);
    if (block->Top + block->Height > h) block->Top = std::max(0.0, h - block->Height);
  }
  TCustomDiagramBlock& placed = InsertBlock(d, std::move(owned));
  // The handler is called before the undo step is pushed, so whatever it changes on the new
  // control belongs to the same "Insert" step.
  if (auto* view = page->View().Controller(); view && view->OnControlInserted) view->OnControlInserted(placed);
  d.PushUndoStack("Insert");
}

namespace {

// Bits per pixel of a BMP file's header, 0 when it is none; custom marks a
// pixel layout given by bit fields other than the 16-bit ones.
int BmpDepth(const std::string& file, bool& custom) {
  custom = false;
  std::string bytes;
  if (!platform::ReadFileHead(file, bytes, 54)) return 0;
  unsigned char h[54] = {};
  const size_t n = std::min(bytes.size(), sizeof h);
  std::memcpy(h, bytes.data(), n);
  // The depth occupies bytes 28 and 29, so fewer than 30 bytes cannot supply it. The "BM"
  // signature is tested because the file's name proves nothing about its content.
  if (n < 30 || h[0] != 'B' || h[1] != 'M') return 0;
  // BMP numbers are stored low byte first: the bytes 24 and 0 give 24 bits.
  const int bits = h[28] | (h[29] << 8);
  const int compression = n >= 34 ? (h[30] | (h[31] << 8)) : 0;
  // Compression 3 means bit fields. A 16-bit file with them is accepted as an ordinary one, while
  // a 32-bit file with them is marked custom.
  custom = compression == 3 && bits != 16;
  return bits;
}

}  // namespace

// Puts a picture into the selected image controls of the active page. The checks run from cheap to
// costly (existence, size, resource name, format, depth, trial decoding), and each failure returns
// before a control has been touched.
void TfrmDisplay::LoadImage(const std::string& givenFile) {
  const bool ft = IsFT8xx && IsFT8xx();
  QString filter;
  std::string notice;
  if (ft) {
    filter = "Image files (*.bmp)";
    notice = "Supported image format for " + (ControllerName ? ControllerName() : std::string()) +
             " controller is \"*.bmp\"";
  } else {
    // The notice names the formats the filter offers, those the pictures
    // are read in.
    filter = "Image files (*.bmp *.jpg *.jpeg)";
    notice = "Supported image formats are: *.bmp; *.jpeg and *.jpg";
  }
  std::string file = givenFile;
  // The user is asked only when the command brought no file name; a cancelled choice ends the
  // method at the next test.
  if (file.empty() && ChoosePicture) file = platform::QStringToFileName(ChoosePicture(filter));
  // (A name is the file system's bytes: its tests and parts go through the
  // platform's helpers, which find names that are not UTF-8 as well.)
  if (file.empty() || !(platform::FileExists(file) || platform::DirectoryExists(file))) return;
  const QString shownName = platform::FileNameToQString(platform::ExtractFileName(file));
  // The extension is compared in upper case and without its dot, so "Photo.Jpg" is tested as
  // "JPG".
  std::string ext = platform::UpperCase(platform::ExtractFileExt(file));
  if (!ext.empty()) ext.erase(0, 1);
  int32_t width = 0, height = 0;
  std::string unread;
  if (!qb::designer::GetImageFileSize(file, width, height, &unread)) {
    // A name that is no picture file to read (a FIFO, a device, a folder):
    // said, naming it, and nothing changes.
    if (!unread.empty()) {
      if (Dialogs) Dialogs->ShowError("Cannot load image", platform::MessageToQString(unread), QString());
      return;
    }
    // A name of a format read whose content is none says so; any other
    // name gets the formats.
    const bool offered = ext == "BMP" || (!ft && (ext == "JPG" || ext == "JPEG"));
    if (offered) {
      if (Dialogs)
        Dialogs->ShowInfo("", "The content of \"" + shownName + "\" is not a readable " +
                                  (ext == "BMP" ? "BMP" : "JPEG") + " picture.", QString());
    } else
      Info("", notice);
    return;
  }
  // The check reports its own objection through the callback, so a refusal needs no further
  // message here.
  if (!qb::designer::CheckResourceName(file, "picture", [this](const std::string& i, const std::string& c,
                                                               const std::string& e) {
        if (Dialogs) Dialogs->AskWarning(AnsiToQString(i), AnsiToQString(c), AnsiToQString(e));
      }))
    return;
  const bool bmp = ext == "BMP";
  // A JPEG gets this far when its size could be read, and is refused here on FT8xx controllers.
  if (!bmp && ft) {
    Info("", notice);
    return;
  }
  if (bmp) {
    bool custom = false;
    // A depth of 0, meaning no usable BMP header, passes this test and is left to the trial
    // decoding below. A 24-bit file is refused here.
    if (BmpDepth(file, custom) > 16 || custom) {
      // Line feed then carriage return between the sentences, as the
      // message has always been.
      Info("", "Bitmaps with color depths greater then 16bit are not supported.\n\r"
               "Please choose bitmap with 16bit color depth or less.");
      return;
    }
  }
  // The picture is decoded (by the reader the image widgets use) before any
  // control changes: a file that does not decode is reported, naming it,
  // and leaves every control as it was. It used to be ignored, with "image
  // loaded" sent all the same.
  qb::designer::TPicture trial;
  std::string error;
  if (!qb::designer::LoadPictureFile(file, trial, &error)) {
    if (Dialogs) Dialogs->ShowError("Cannot load image", platform::MessageToQString(error), QString());
    return;
  }
  TOvScreen* page = ActivePage();
  if (page == nullptr) return;
  TOvDiagram& d = page->OvDiagram();
  const std::string name = platform::ExtractFileName(file);
  bool changed = false;
  for (size_t i = 0; i < d.SelectedCount(); ++i) {
    TCustomDiagramBlock* c = d.Selecteds(i);
    auto* img = query<IOvImageProperties>(c);
    auto* bounds = query<IOvBoundsProperty>(c);
    // Selected controls without both capabilities are skipped. If none qualifies, no undo step is
    // pushed, the project is not marked modified and "image loaded" is not sent.
    if (!img || !bounds) continue;
    img->SetPicturePath(file);
    img->SetPictureName(name);
    img->LoadPicture(file);
    // The original size and the scale reset to 1 apply to BMP files only, with the size taken from
    // the trial decoding; the control's bounds are set for JPEG files as well.
    if (bmp) {
      img->SetOriginalWidth(trial.Bitmap.Width);
      img->SetOriginalHeight(trial.Bitmap.Height);
    }
    img->StorePictureRatio(1);
    bounds->SetWidth(width);
    bounds->SetHeight(height);
    if (auto* rot = query<IOvRotationProperty>(c); rot && bmp) rot->SetScaleX(1.0), rot->SetScaleY(1.0);
    changed = true;
  }
  if (!changed) return;
  // One step of its own: an undo takes back the picture, and only it.
  d.PushUndoStack("imageChange");
  if (MarkModified) MarkModified();
  if (Sender) Sender->SendText("image loaded", file);
}

// Writes the page to a file the user picks, together with the board size text, or an empty text
// when no hook supplies one. An empty file name means the choice was cancelled.
void TfrmDisplay::ExportScreen(TOvScreen& screen) {
  if (!ChooseExportFile) return;
  const std::string file = platform::QStringToFileName(ChooseExportFile(kScreenFilter));
  if (file.empty()) return;
  screen.SaveToFile(file, BoardSizeText ? BoardSizeText() : std::string());
}

void TfrmDisplay::DeleteSelected(TOvScreen& screen) {
  TOvDiagram& d = screen.OvDiagram();
  if (d.SelectedCount() == 0) return;
  std::string list;
  if (d.SelectedCount() == 1) {
    // The leading blank separates the list from "delete" in the question below. Several names are
    // quoted, as in "Button1", "Button2", and the final comma and blank are cut off.
    list = " " + d.Selecteds(0)->Name;
  } else {
    list = " ";
    for (size_t i = 0; i < d.SelectedCount(); ++i) list += "\"" + d.Selecteds(i)->Name + "\", ";
    list.erase(list.size() - 2);
  }
  // Without dialogs there is nobody to ask, and the deletion goes ahead. With them, any answer but
  // Yes leaves the diagram unchanged.
  if (!Dialogs || Dialogs->ConfirmYesNo(AnsiToQString("Delete " + list + "?"),
                                        AnsiToQString("Are you sure you want to delete" + list + "?"),
                                        "If you choose \"Yes\" all of the selected objects will be deleted.") !=
                      qb::ide::idYes)
    return;
  // The names are released while the selection still exists, because it is the selection that
  // supplies them; the controls themselves are deleted further down.
  for (size_t i = 0; i < d.SelectedCount(); ++i) {
    auto& names = d.DControlNames;
    names.erase(std::remove(names.begin(), names.end(), d.Selecteds(i)->Name), names.end());
  }
  Send("refresh screen in inspector", &screen);
  if (auto* c = screen.View().Controller()) c->DeleteSelected("Delete");
  if (MarkModified) MarkModified();
}

// Starts placing a control of the class with the mouse. An unknown class is refused before the
// mode or the cursor changes; KeyDown ends the mode and takes the cross cursor away again.
void TfrmDisplay::StartInsert(const std::string& className) {
  TOvScreen* page = ActivePage();
  if (page == nullptr || page->View().Controller() == nullptr || !ClassRegistry().Find(className)) return;
  page->View().setFocus();
  page->View().Controller()->StartInsert(className);
  page->View().viewport()->setCursor(Qt::CrossCursor);
  page->OvDiagram().RequestPaint();
}

void TfrmDisplay::PaintOutside(TOvScreen& page, QPainter& painter) {
  const TOvDiagram& d = page.OvDiagram();
  const double w = d.PageSettings.PaperWidth, h = d.PageSettings.PaperHeight;
  double a = std::max(w, h), b = std::min(w, h);
  // The longer side is the width in landscape and the height otherwise: paper of 272 by 480 gives
  // a corner at (480, 272) in landscape and at (272, 480) in portrait.
  if (d.PageSettings.Orientation != dpoLandscape) std::swap(a, b);
  const QPointF p = page.View().DiagramToClient(QPointF(a, b));
  const QSize size = page.View().viewport()->size();
  // 0x00A4A0A0 as a Windows colour value: red A0, green A0, blue A4.
  const QColor grey(0xA0, 0xA0, 0xA4);
  // Saved and restored so that the caller's pen and brush survive the frame drawn here.
  painter.save();
  painter.fillRect(QRectF(p.x(), 0, size.width() - p.x(), size.height()), grey);
  painter.fillRect(QRectF(0, p.y(), size.width(), size.height() - p.y()), grey);
  painter.setPen(QPen(Qt::black, 2));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(QRectF(QPointF(0, 0), p));
  painter.restore();
}

// The value packs the key code into its low 16 bits and the shift state above them, as
// keyPressEvent builds it. Key 27 (Escape) cancels an insertion, and 187 and 189 ask for a zoom
// step through Sender.
void TfrmDisplay::KeyDown(intptr_t value) {
  const int key = int(value & 0xFFFF);
  TOvScreen* page = ActivePage();
  if (key == 27 && page) {
    if (auto* c = page->View().Controller()) c->CancelInsert();
    page->View().viewport()->unsetCursor();
    page->OvDiagram().RequestPaint();
  } else if (key == 187) {
    Send("zoom diagram in");
  } else if (key == 189) {
    Send("zoom diagram out");
  }
}

// Releasing an arrow key (37 to 40) with Ctrl held announces the selection again. Since
// keyReleaseEvent drops automatic repeats, a key held down leads to one announcement at its end.
void TfrmDisplay::KeyUp(intptr_t value) {
  const int key = int(value & 0xFFFF);
  const bool ctrl = (value >> 16) & qb::ide::editor::ssCtrl;
  TOvScreen* page = ActivePage();
  if (!ctrl || key < 37 || key > 40 || page == nullptr || page->OvDiagram().SelectedCount() == 0) return;
  if (auto* c = page->View().Controller(); c && c->OnSelectionChanged) c->OnSelectionChanged();
}

void TfrmDisplay::keyPressEvent(QKeyEvent* event) {
  const auto key = qb::ide::editor::TranslateQtKey(event->key(), event->modifiers());
  // A key without a translation has code 0 and is not reported; Qt's own handling gets the event
  // either way.
  if (OnKeyDown && key.Key != 0) OnKeyDown((intptr_t(key.Shift) << 16) | key.Key);
  QWidget::keyPressEvent(event);
}

void TfrmDisplay::keyReleaseEvent(QKeyEvent* event) {
  const auto key = qb::ide::editor::TranslateQtKey(event->key(), event->modifiers());
  // While a key is held, Qt may deliver repeated release events; only the real release is passed
  // on.
  if (OnKeyUp && key.Key != 0 && !event->isAutoRepeat()) OnKeyUp((intptr_t(key.Shift) << 16) | key.Key);
  QWidget::keyReleaseEvent(event);
}

// Carries out one command, chosen by its exact name. A name that matches no branch is offered to
// ArrangeSelection, which handles the aligning and sizing commands and reports whether it knew the
// name.
void TfrmDisplay::Update(TCommand& command) {
  const std::string& n = command.GetName();
  auto* object = command.GetObject();
  // Null when the command carries no object or one of another type, such as a control class or a
  // drag button.
  auto* screenObj = dynamic_cast<TOvScreen*>(object);
  TOvScreen* active = ActivePage();
  // The diagram a command names: the object's page, else the active page.
  TOvScreen* target = screenObj ? screenObj : active;
  const int count = ScreensPager->count();
  if (n == "add screen") {
    AddPage(screenObj);
  } else if (n == "delete screen") {
    DeleteScreenPage(int(reinterpret_cast<intptr_t>(command.GetPointer())));
  } else if (n == "goto next scrreen") {
    // The remainder makes the tabs a ring: with three tabs, index 2 is followed by 0.
    if (count > 0) ScreensPager->setCurrentIndex((ScreensPager->currentIndex() + 1) % count);
  } else if (n == "goto previous screen") {
    // The count is added because a negative remainder stays negative in C++: from tab 0 of three,
    // (0 - 1 + 3) % 3 gives 2.
    if (count > 0) ScreensPager->setCurrentIndex((ScreensPager->currentIndex() - 1 + count) % count);
  } else if (n == "Screen combo changed") {
    ScreensPager->setCurrentIndex(int(reinterpret_cast<intptr_t>(command.GetPointer())));
  } else if (n == "clear all screens") {
    while (ScreensPager->count() > 0) {
      QWidget* w = ScreensPager->widget(0);
      // Removing a tab does not free its page in Qt, hence the delete. The model has already
      // emptied its own list when this command arrives.
      ScreensPager->removeTab(0);
      delete w;
    }
  } else if (n == "insert control into diagram") {
    if (auto* cls = dynamic_cast<TControlClass*>(object)) StartInsert(cls->ClassName);
  } else if (n == "delete control from diagram") {
    if (screenObj) DeleteSelected(*screenObj);
  } else if (n == "update screen cursor") {
    // A Windows cursor number; the default (0) is the view's own cursor.
    int32_t number = 0;
    // Text that is not a number leaves the cursor as it is.
    if (active && qb::platform::TryStrToInt(command.GetText(), number)) {
      if (number == 0)
        active->View().viewport()->unsetCursor();
      else
        active->View().viewport()->setCursor(CursorOfNumber(number));
    }
  } else if (n == "Component combo changed") {
    if (active) {
      TOvDiagram& d = active->OvDiagram();
      // The old selection goes first, so an index that yields no control leaves nothing selected.
      d.ClearSelection();
      if (TCustomDiagramBlock* c = d.Controls(size_t(reinterpret_cast<intptr_t>(command.GetPointer())))) d.Select(c);
    }
  } else if (n == "cut diagram control(s)" || n == "copy diagam control(s)") {
    if (!target) return;
    TOvDiagram& d = target->OvDiagram();
    if (TDiagramLayer* layer = d.LayerAt(d.CurrLayer); layer != nullptr && !layer->Visible) return;
    if (!CanCopySelection(d)) return;
    // Not freed here: the clipboard takes ownership of the data in setMimeData.
    auto* mime = new QMimeData();
    mime->setData(TDiagramView::kClipboardFormat, QByteArray::fromStdString(SelectionToText(d)));
    QApplication::clipboard()->setMimeData(mime);
    // A cut deletes only after its text is on the clipboard, so the controls can be pasted back.
    if (n == "cut diagram control(s)" && target->View().Controller()) target->View().Controller()->DeleteSelected("Cut");
  } else if (n == "paste diagram control(s)") {
    if (target) Paste(*target);
  } else if (n == "selct all diagram controls") {
    if (target && target->View().Controller()) target->View().Controller()->SelectAll();
  } else if (n == "bring diagram selecteds to front" || n == "send diagram selecteds to back") {
    if (!target) return;
    TOvDiagram& d = target->OvDiagram();
    // Copied first, because the next loop takes these controls out of the diagram. Until they are
    // added again, the vectors of unique pointers own them.
    std::vector<TCustomDiagramBlock*> selected;
    for (size_t i = 0; i < d.SelectedCount(); ++i) selected.push_back(d.Selecteds(i));
    const bool front = n == "bring diagram selecteds to front";
    std::vector<std::unique_ptr<TCustomDiagramBlock>> moved;
    for (auto* b : selected) moved.push_back(d.RemoveControl(b));
    std::vector<std::unique_ptr<TCustomDiagramBlock>> rest;
    if (!front)
      while (d.ControlCount() > 0) rest.push_back(d.RemoveControl(d.Controls(0)));
    // The order of adding is the stacking order, last on top. With A, B, C, D and B, D selected,
    // to front gives A, C, B, D; to back empties the diagram and gives B, D, A, C.
    for (auto& b : moved) d.AddControl(std::move(b));
    for (auto& b : rest) d.AddControl(std::move(b));
    if (front) {
      // Spinners stay on top of everything.
      std::vector<TCustomDiagramBlock*> spinners;
      // Collected before any is moved, since removing and adding inside this loop would shift the
      // indexes. Adding them again in order keeps their order among themselves.
      for (size_t i = 0; i < d.ControlCount(); ++i)
        if (d.Controls(i)->ClassName() == "TDgrEveSpinner") spinners.push_back(d.Controls(i));
      for (auto* s : spinners) d.AddControl(d.RemoveControl(s));
    }
    // Selected again after the moves, so that the same controls remain selected for the next
    // command.
    for (auto* b : selected) d.Select(b);
    d.PushUndoStack(front ? "Bring to front" : "Send to back");
    d.RequestPaint();
  } else if (n == "group diagram selecteds") {
    // The restrictions are bit positions, so each is shifted into a mask and added to those the
    // group has. A null result means there is no group to mark.
    if (target && target->View().Controller())
      if (TGroupBlock* g = target->View().Controller()->GroupSelected()) g->Restrictions |= (1 << crNoRotation) | (1 << crNoEdit);
  } else if (n == "ungroup diagram selecteds") {
    if (target && target->View().Controller()) target->View().Controller()->UngroupSelected();
  } else if (n == "zoom diagram in" || n == "zoom diagram out") {
    if (!target) return;
    // Each command changes the zoom by 10, so 100 becomes 110 or 90. The ratio is sent after the
    // change, so listeners can read the new value from the page.
    target->View().SetZoom(target->OvDiagram().Zoom() + (n == "zoom diagram in" ? 10 : -10));
    Send("send screen zoom ratio", target);
  } else if (n == "zoom slider value has changed") {
    const intptr_t v = reinterpret_cast<intptr_t>(command.GetPointer());
    // Zero and negative slider values are ignored.
    if (v > 0 && active) {
      active->View().SetZoom(int(v));
      Send("send screen zoom ratio", active);
    }
  } else if (n == "update contrls style and colors") {
    ScreenPagerStyler.SetStyle(int(reinterpret_cast<intptr_t>(command.GetPointer())), *ScreensPager);
  } else if (n == "diagram drag&drop") {
    if (auto* item = dynamic_cast<TDgrDragButton*>(object)) DropControl(*item);
  } else if (n == "stop inserting diagrtam control") {
    if (target && target->View().Controller()) target->View().Controller()->CancelInsert();
  } else if (n == "display form key down event") {
    KeyDown(reinterpret_cast<intptr_t>(command.GetPointer()));
  } else if (n == "display form key up event") {
    KeyUp(reinterpret_cast<intptr_t>(command.GetPointer()));
  } else if (n == "Load Image to Object") {
    LoadImage(command.GetText());
  } else if (n == "export screen") {
    if (target) ExportScreen(*target);
  } else if (target && ArrangeSelection(target->OvDiagram(), n)) {
    // arranged on the diagram
  }
}

}  // namespace qb::workspace
