/*
 * Prints an editor page, previews it, and lists the docking windows. PrintSourceTo is the one
 * painting path: LineRuns splits lines into coloured runs, Layout wraps them into rows, and the
 * rows are shared out over pages by the font's metrics. The preview's paintRequested signal and
 * PrintWithDialog both call it with the same QPrinter. Changed boxes and headers only ask the
 * preview to refresh, and the options are read anew when it paints. During a job, FPrinting and
 * FAbort connect the key handler with the progress callback. TfrmWindowList shares nothing with
 * the printing.
 */
#include "ide/shell/printing.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDockWidget>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ide/common/dialogs.h"
#include "ide/editor/view/view_colors.h"
#include "platform/ini.h"
#include "platform/qt/qt_text.h"
#include "platform/synhighlighter.h"

namespace qb::ide {

namespace {

constexpr const char* kFooterText = "quorBasic Tavik for AVR by Orventa";

// A piece of a printed row: text and how it looks.
struct TRun {
  QString Text;
  QColor Color;
  // Bits of the platform's fs styles, tested one by one in StyledFont.
  uint8_t Style = 0;
};
// One row after wrapping. A buffer line gives one or more of them, and only the first carries its
// number, so the gutter stays blank beside the rest.
struct TRow {
  int Line = 0;  // the buffer line, 1-based; 0 for a continuation
  std::vector<TRun> Runs;
};

// The range carries the highlighter's state from line to line: it is loaded before the line and
// stored after it, so that a construct spanning lines keeps its look. Lines must therefore come in
// order from the first. Without a highlighter the whole line is one black run and range is left
// alone.
std::vector<TRun> LineRuns(const std::string& line, int index, platform::TSynCustomHighlighter* hl, int& range,
                           bool colors) {
  std::vector<TRun> runs;
  if (!hl) {
    runs.push_back({platform::AnsiToQString(line), Qt::black, 0});
    return runs;
  }
  hl->SetRangeState(range);
  hl->BeginLine(line, index);
  while (!hl->AtLineEnd()) {
    TRun run{platform::AnsiToQString(hl->TokenText()), Qt::black, 0};
    // The style is taken even when colours are off, so bold and italic still show in a black
    // printout. A foreground of clNone keeps the black.
    if (const platform::TSynHighlighterAttributes* a = hl->TokenAttributes()) {
      run.Style = a->Style();
      if (colors && a->Foreground() != platform::clNone) run.Color = editor::SynQColor(a->Foreground(), QPalette());
    }
    runs.push_back(std::move(run));
    hl->NextToken();
  }
  range = hl->RangeState();
  return runs;
}

QFont StyledFont(QFont font, uint8_t style) {
  font.setBold(style & platform::fsBold);
  font.setItalic(style & platform::fsItalic);
  font.setUnderline(style & platform::fsUnderline);
  font.setStrikeOut(style & platform::fsStrikeOut);
  return font;
}

// Rows of at most `columns` characters (the font is fixed-pitch).
std::vector<TRow> Layout(const TPrintSource& source, bool colors, int columns) {
  std::vector<TRow> rows;
  int range = 0;
  // The highlighter is the source's own object, and the layout moves its state along; anything
  // else using it must set its range again.
  if (source.Highlighter) source.Highlighter->ResetRangeState(), range = source.Highlighter->RangeState();
  for (size_t i = 0; i < source.Lines.size(); ++i) {
    std::vector<TRun> runs = LineRuns(source.Lines[i], int(i), source.Highlighter, range, colors);
    TRow row{int(i) + 1, {}};
    int used = 0;
    for (TRun& run : runs) {
      // A tab counts as two blanks wherever it stands, which keeps one character equal to one
      // column.
      QString text = run.Text.replace('\t', "  ");
      while (!text.isEmpty()) {
        // A full row is closed only when more text follows, so a line of exactly `columns`
        // characters gets no empty continuation. With 80 columns, 200 characters make rows of 80,
        // 80 and 40.
        if (used == columns) {
          rows.push_back(std::move(row));
          row = TRow{0, {}};
          used = 0;
        }
        // A run that crosses the edge is split, and both parts keep its colour and style.
        const int take = std::min<int>(int(text.size()), columns - used);
        row.Runs.push_back({text.left(take), run.Color, run.Style});
        text.remove(0, take);
        used += take;
      }
    }
    // Pushed for an empty line as well, so blank lines keep their place and number.
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

// The result is the page count of the whole text, even for a partial range or an aborted job. It
// is 0 only when painting could not begin, and PrintWithDialog relies on that to report a failure.
int PrintSourceTo(QPrinter& printer, const TPrintSource& source, const TPrintOptions& options, int firstPage,
                  int lastPage, const std::function<bool(int, int)>& progress) {
  QPainter p;
  if (!p.begin(&printer)) return 0;
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSizeF(10);
  QFont headerFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  headerFont.setPointSizeF(9);
  p.setFont(font);
  // Metrics made for the printer measure in its own resolution, the same units as the page area.
  const QFontMetricsF fm(font, &printer);
  const QFontMetricsF hm(headerFont, &printer);
  const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
  // Starts at 0,0 because the painter's origin is the corner of the printable area, not of the
  // paper.
  const QRectF area(0, 0, page.width(), page.height());
  const double lineHeight = fm.lineSpacing();
  // Four lines are reserved and the header stands on the third, leaving a blank line above the
  // text. The footer stands on the second of its three lines.
  const double headerHeight = options.HeaderAndFooter ? 4 * hm.lineSpacing() : 0;
  const double footerHeight = options.HeaderAndFooter ? 3 * hm.lineSpacing() : 0;
  // Room for five digits and a blank.
  const double gutter = options.LineNumbers ? fm.horizontalAdvance("00000 ") : 0;
  // The minimum keeps Layout going: with 0 columns it would take no characters and loop without
  // end.
  const int columns = std::max(10, int((area.width() - gutter) / fm.horizontalAdvance('M')));
  const std::vector<TRow> rows = Layout(source, options.Colors, columns);
  const int perPage = std::max(1, int((area.height() - headerHeight - footerHeight) / lineHeight));
  // Rounds up: 101 rows at 50 a page give (101 + 49) / 50 = 3. An empty source still has one page.
  const int pageCount = std::max(1, int((rows.size() + size_t(perPage) - 1) / size_t(perPage)));
  // The background of the highlighter's whitespace stands for the editor's page colour and is used
  // only when printing in colour.
  QColor background = Qt::white;
  if (options.Colors && source.Highlighter)
    if (auto* ws = source.Highlighter->DefaultAttributes(platform::SYN_ATTR_WHITESPACE))
      if (ws->Background() != platform::clNone) background = editor::SynQColor(ws->Background(), QPalette());
  // A bound of 0 or less is open. A last page beyond the text is cut to the page count, and a
  // first page beyond it paints nothing.
  const int first = firstPage > 0 ? firstPage : 1;
  const int last = lastPage > 0 ? std::min(lastPage, pageCount) : pageCount;
  for (int n = first; n <= last; ++n) {
    if (progress && !progress(n, pageCount)) {
      printer.abort();
      break;
    }
    // The painter begins on a fresh page, so a new one is due only between pages; asking before
    // the first would put out a blank sheet.
    if (n != first) printer.newPage();
    p.fillRect(area, background);
    if (options.HeaderAndFooter) {
      p.setFont(headerFont);
      p.setPen(Qt::black);
      const double h = hm.lineSpacing();
      const QRectF line3(0, 2 * h, area.width(), h);
      p.drawText(line3, Qt::AlignLeft | Qt::AlignVCenter, options.LeftHeader);
      p.drawText(line3, Qt::AlignRight | Qt::AlignVCenter, options.RightHeader);
      const QRectF footer2(0, area.height() - 2 * h, area.width(), h);
      p.drawText(footer2, Qt::AlignHCenter | Qt::AlignVCenter, QString("%1/%2").arg(n).arg(pageCount));
      p.drawText(footer2, Qt::AlignRight | Qt::AlignVCenter, kFooterText);
    }
    double y = headerHeight;
    // Page numbers are 1-based and rows 0-based: at 50 rows a page, page 2 takes rows 50 to 99.
    for (int r = (n - 1) * perPage; r < std::min<int>(int(rows.size()), n * perPage); ++r) {
      const TRow& row = rows[size_t(r)];
      double x = gutter;
      if (options.LineNumbers && row.Line > 0) {
        p.setFont(font);
        p.setPen(Qt::gray);
        // The box ends one blank short of the gutter, so the right-aligned numbers stay clear of
        // the text.
        p.drawText(QRectF(0, y, gutter - fm.horizontalAdvance(' '), lineHeight), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(row.Line));
      }
      for (const TRun& run : row.Runs) {
        const QFont f = StyledFont(font, run.Style);
        p.setFont(f);
        p.setPen(run.Color);
        // Drawing at a point takes the baseline, hence the ascent added to the row's top.
        p.drawText(QPointF(x, y + fm.ascent()), run.Text);
        // Moves on by whole cells of the plain font rather than by the styled run's own width, so
        // bold or italic text does not shift the columns that Layout counted.
        x += fm.horizontalAdvance('M') * run.Text.size();
      }
      y += lineHeight;
    }
  }
  p.end();
  return pageCount;
}

// ---------------------------------------------------------------------------

TfrmPrintPreview::TfrmPrintPreview(platform::TIniFile* storage, QWidget* parent)
    : QDialog(parent), FStorage(storage), FPrinter(new QPrinter(QPrinter::HighResolution)) {
  setObjectName("frmPrintPreview");
  setWindowTitle("Print preview");
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QToolBar(this);
  layout->addWidget(bar);
  // The preview is given the dialog's own printer, so paper and orientation chosen for printing
  // show in the preview as well.
  PrintPreview = new QPrintPreviewWidget(FPrinter, this);
  PrintPreview->setObjectName("PrintPreview");
  // No range and no progress callback are passed, so each refresh lays out the whole text and
  // renews FPageCount.
  connect(PrintPreview, &QPrintPreviewWidget::paintRequested, this,
          [this](QPrinter* printer) { FPageCount = PrintSourceTo(*printer, FSource, Options()); });
  // The hint serves as caption, tooltip and object name, so changing a caption also changes the
  // name the action is found by.
  auto add = [this, bar](const QString& hint, std::function<void()> f) {
    QAction* a = bar->addAction(hint);
    a->setToolTip(hint);
    a->setObjectName(hint);
    connect(a, &QAction::triggered, this, [f] { f(); });
  };
  add("First Page", [this] { PrintPreview->setCurrentPage(1); });
  add("Previous Page", [this] { PrintPreview->setCurrentPage(PrintPreview->currentPage() - 1); });
  add("Next Page", [this] { PrintPreview->setCurrentPage(PrintPreview->currentPage() + 1); });
  add("Last Page", [this] { PrintPreview->setCurrentPage(PrintPreview->pageCount()); });
  add("Print", [this] { PrintWithDialog(); });
  add("Zoom In", [this] { ZoomIn(); });
  add("Zoom Out", [this] { ZoomOut(); });
  add("Setup Printer", [this] {
    if (!ExecPrintDialog || ExecPrintDialog(*FPrinter)) ApplyPageSetup();
  });
  add("Close", [this] { close(); });

  auto* options = new QHBoxLayout;
  CheckBox1 = new QCheckBox("Print &Header and Footer", this);
  CheckBox2 = new QCheckBox("Print in &Color", this);
  CheckBox3 = new QCheckBox("Print &Line Numbers", this);
  CheckBox1->setObjectName("CheckBox1");
  CheckBox2->setObjectName("CheckBox2");
  CheckBox3->setObjectName("CheckBox3");
  for (QCheckBox* box : {CheckBox1, CheckBox2, CheckBox3}) {
    options->addWidget(box);
    if (FStorage)
      box->setChecked(FStorage->ReadBool("frmPrintPreview\\" + box->objectName().toStdString(), "Checked", false));
    // Connected to clicked, which setChecked does not emit: restoring a stored state neither
    // writes it back nor refreshes the preview.
    connect(box, &QCheckBox::clicked, this, [this] {
      StoreChecks();
      ApplyPageSetup();
    });
  }
  AdvEdit1 = new QLineEdit(this);
  AdvEdit2 = new QLineEdit(this);
  AdvEdit1->setObjectName("AdvEdit1");
  AdvEdit2->setObjectName("AdvEdit2");
  auto* l1 = new QLabel("L&eft Header:", this);
  l1->setBuddy(AdvEdit1);
  auto* l2 = new QLabel("&Right Header:", this);
  l2->setBuddy(AdvEdit2);
  options->addWidget(l1);
  options->addWidget(AdvEdit1);
  options->addWidget(l2);
  options->addWidget(AdvEdit2);
  // textChanged also fires when code sets the text, which is why SetHeaders blocks it.
  for (QLineEdit* e : {AdvEdit1, AdvEdit2}) connect(e, &QLineEdit::textChanged, this, [this] { ApplyPageSetup(); });
  layout->addLayout(options);
  layout->addWidget(PrintPreview, 1);
  StatusBar1 = new QStatusBar(this);
  layout->addWidget(StatusBar1);
  // Maximised where a window manager does it; the size of most of the
  // screen otherwise.
  if (QScreen* screen = QGuiApplication::primaryScreen()) resize(screen->availableGeometry().size() * 0.9);
  setWindowState(Qt::WindowMaximized);
}

// QPrinter is no QObject and has no parent to delete it.
TfrmPrintPreview::~TfrmPrintPreview() { delete FPrinter; }

void TfrmPrintPreview::StoreChecks() {
  if (!FStorage) return;
  for (QCheckBox* box : {CheckBox1, CheckBox2, CheckBox3})
    FStorage->WriteBool("frmPrintPreview\\" + box->objectName().toStdString(), "Checked", box->isChecked());
  FStorage->UpdateFile();
}

// Does not repaint; a following SetHeaders or ApplyPageSetup shows the new text. The highlighter
// is kept as a bare pointer and used at each repaint, so it must live as long as the source is in
// use.
void TfrmPrintPreview::SetSource(TPrintSource source) { FSource = std::move(source); }

void TfrmPrintPreview::SetHeaders(const QString& left, const QString& right) {
  // Blocked so that the two texts cause one refresh at the end instead of one each.
  const QSignalBlocker b1(AdvEdit1), b2(AdvEdit2);
  AdvEdit1->setText(left);
  AdvEdit2->setText(right);
  ApplyPageSetup();
}

TPrintOptions TfrmPrintPreview::Options() const {
  // The values fill TPrintOptions by position; a field added or moved there must be matched here.
  return {CheckBox1->isChecked(), CheckBox2->isChecked(), CheckBox3->isChecked(), AdvEdit1->text(), AdvEdit2->text()};
}

// updatePreview makes the widget emit paintRequested, which runs PrintSourceTo again with the
// current options.
void TfrmPrintPreview::ApplyPageSetup() { PrintPreview->updatePreview(); }

void TfrmPrintPreview::PreparePrintDialog(QPrintDialog& dialog) {
  QPrinter& printer = *dialog.printer();
  // These are only the bounds for typing a range; PrintSourceTo cuts the last page to the real
  // count.
  dialog.setMinMax(1, 500);
  // Printing into a PDF file is always offered: a desktop without any
  // printer is common, and then it is the choice made already.
  dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange |
                    QAbstractPrintDialog::PrintSelection);
  // The left header is read as a file path: "/p/main.qbas" names the print job "main". An empty
  // header leaves the name as it was.
  const QString base = QFileInfo(AdvEdit1->text()).completeBaseName();
  if (!base.isEmpty()) printer.setDocName(base);
  // Only the native format is replaced, so a format set earlier on this printer stays.
  if (QPrinterInfo::availablePrinterNames().isEmpty() && printer.outputFormat() == QPrinter::NativeFormat)
    printer.setOutputFormat(QPrinter::PdfFormat);
}

void TfrmPrintPreview::NothingPrinted(const QString& content, const QString& details) {
  const QString instruction = QStringLiteral("Nothing was printed.");
  if (Dialogs)
    Dialogs->ShowError(instruction, content, details);
  else
    QMessageBox::warning(this, QStringLiteral("Print"), instruction + "\n" + content + "\n" + details);
}

void TfrmPrintPreview::PrintWithDialog() {
  QPrinter& printer = *FPrinter;
  bool go = false;
  // A set ExecPrintDialog takes the dialog's place entirely, and PreparePrintDialog is then not
  // called.
  if (ExecPrintDialog) {
    go = ExecPrintDialog(printer);
  } else {
    QPrintDialog dialog(&printer, this);
    PreparePrintDialog(dialog);
    go = dialog.exec() == QDialog::Accepted;
  }
  if (!go) return;
  // The output format decides which name must be filled in: the file's for PDF, otherwise the
  // printer's.
  const bool toFile = printer.outputFormat() == QPrinter::PdfFormat;
  if (toFile ? printer.outputFileName().isEmpty() : printer.printerName().isEmpty()) {
    // Accepted with nothing to print on: no printer is installed and no
    // file was named.
    NothingPrinted(QStringLiteral("No printer and no PDF file were chosen."),
                   QStringLiteral("Choose a printer, or \"Print to File (PDF)\" and a file name, in the print dialog."));
    return;
  }
  // Cleared before the job starts, or an Esc from an earlier job would end this one at its first
  // page.
  FAbort = false;
  FPrinting = true;
  // Both stay 0 unless a page range was chosen, and 0 means every page to PrintSourceTo.
  int first = 0, last = 0;
  if (printer.printRange() == QPrinter::PageRange) {
    first = printer.fromPage();
    last = printer.toPage();
  }
  // The callback is the job's only chance to handle events: the painting loop holds the GUI
  // thread, and processEvents is what lets a key press reach keyPressEvent and set FAbort.
  const int pages = PrintSourceTo(printer, FSource, Options(), first, last, [this](int page, int total) {
    // Esc pressed meanwhile ends the job at the next page.
    QCoreApplication::processEvents();
    if (FAbort) return false;
    StatusBar1->showMessage(QString("Printing page %1/%2. Press ESC to abort.").arg(page).arg(total));
    return true;
  });
  StatusBar1->clearMessage();
  FPrinting = false;
  // An aborted job still returns its page count, so stopping with Esc is not reported as a
  // failure.
  if (pages == 0) {
    // The printer or the file could not be opened.
    if (toFile)
      NothingPrinted("The file \"" + printer.outputFileName() + "\" could not be written.",
                     QStringLiteral("Choose a folder you may write to."));
    else
      NothingPrinted("The printer \"" + printer.printerName() + "\" could not be started.", {});
  }
  // The preview paints on the same printer object again.
  ApplyPageSetup();
}

void TfrmPrintPreview::SetZoomPercent(int percent) {
  // The zoom is kept here in whole percent, and the steps of ZoomIn and ZoomOut count from it. At
  // 10 zooming out has no further effect; 110 gives the widget a factor of 1.1.
  FZoom = std::max(10, percent);
  PrintPreview->setZoomMode(QPrintPreviewWidget::CustomZoom);
  PrintPreview->setZoomFactor(FZoom / 100.0);
}
void TfrmPrintPreview::ZoomIn() { SetZoomPercent(FZoom + 10); }
void TfrmPrintPreview::ZoomOut() { SetZoomPercent(FZoom - 10); }

void TfrmPrintPreview::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      // During a job Esc only raises the flag and the dialog stays open. Otherwise the key goes on
      // to QDialog, which closes on it.
      if (FPrinting) {
        FAbort = true;
        return;
      }
      break;
    case Qt::Key_PageUp: PrintPreview->setCurrentPage(PrintPreview->currentPage() - 1); return;
    case Qt::Key_PageDown: PrintPreview->setCurrentPage(PrintPreview->currentPage() + 1); return;
    case Qt::Key_End: PrintPreview->setCurrentPage(PrintPreview->pageCount()); return;
    case Qt::Key_Home: PrintPreview->setCurrentPage(1); return;
    default: break;
  }
  QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------------------

QString DockStateName(const QDockWidget* dock) {
  // isHidden tells of a window hidden itself; one that is merely out of sight because its parent
  // is not shown still counts as docked or floating.
  if (!dock->isVisible() && dock->isHidden()) return "Hidden";
  return dock->isFloating() ? "Floating" : "Docked";
}

TfrmWindowList::TfrmWindowList(const QList<QDockWidget*>& windows, QDockWidget* active, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName("frmWindowList");
  setWindowTitle("Window List");
  resize(360, 420);
  auto* layout = new QVBoxLayout(this);
  lvWindows = new QTreeWidget(this);
  lvWindows->setObjectName("lvWindows");
  lvWindows->setHeaderLabels({"Name", "State"});
  lvWindows->setColumnWidth(0, 150);
  lvWindows->setRootIsDecorated(false);
  lvWindows->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvWindows->setEditTriggers(QAbstractItemView::NoEditTriggers);
  layout->addWidget(lvWindows, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnOK = new QPushButton("OK", this);
  btnOK->setObjectName("btnOK");
  btnOK->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  QTreeWidgetItem* activeItem = nullptr;
  for (QDockWidget* dock : windows) {
    // The window titled "editors" is left out of the list, whatever the case or outer blanks of
    // its title.
    if (dock->windowTitle().trimmed().toLower() == "editors") continue;
    auto* item = new QTreeWidgetItem(lvWindows, {dock->windowTitle().trimmed(), DockStateName(dock)});
    item->setIcon(0, dock->windowIcon());
    // Stored as QObject*, the very type SelectedWindow asks the variant for before casting back.
    // The pointer is bare, so the windows must outlive the list.
    item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<QObject*>(dock)));
    if (dock == active) activeItem = item;
  }
  // Sorting moves the rows, so the active window is remembered by its item and selected
  // afterwards.
  lvWindows->sortItems(0, Qt::AscendingOrder);
  if (activeItem) {
    lvWindows->setCurrentItem(activeItem);
    activeItem->setSelected(true);
  }
  auto update = [this] { btnOK->setEnabled(!lvWindows->selectedItems().isEmpty()); };
  // Run once by hand, since without an active window no selection signal may come and OK has to
  // start disabled.
  update();
  connect(lvWindows, &QTreeWidget::itemSelectionChanged, this, update);
  connect(lvWindows, &QTreeWidget::itemDoubleClicked, this, [this] { OkClick(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QDockWidget* TfrmWindowList::SelectedWindow() const {
  const QList<QTreeWidgetItem*> selected = lvWindows->selectedItems();
  if (selected.isEmpty()) return nullptr;
  return qobject_cast<QDockWidget*>(selected.first()->data(0, Qt::UserRole).value<QObject*>());
}

void TfrmWindowList::OkClick() {
  QDockWidget* dock = SelectedWindow();
  // Without a selected row the dialog stays open.
  if (!dock) return;
  // Shown first, because a hidden window can be neither raised nor focused; the focus then goes to
  // the widget inside the dock, ready for typing.
  dock->show();
  dock->raise();
  dock->activateWindow();
  if (QWidget* w = dock->widget()) w->setFocus();
  accept();
}

}  // namespace qb::ide
