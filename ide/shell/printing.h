// Printing of an editor page, its print preview, and the Window List. The
// page's text is laid out here with its highlighter's colours and styles,
// wrapped at the page width, and painted page by page with the optional
// header and footer lines.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QCheckBox;
class QDockWidget;
class QLineEdit;
class QPrintDialog;
class QPrintPreviewWidget;
class QPrinter;
class QPushButton;
class QStatusBar;
class QTreeWidget;

namespace qb::platform {
class TSynCustomHighlighter;
class TIniFile;
}

namespace qb::ide {

class IDialogs;

// What a printout shows.
struct TPrintSource {
  std::vector<std::string> Lines;  // 8-bit text
  platform::TSynCustomHighlighter* Highlighter = nullptr;
};

struct TPrintOptions {
  bool HeaderAndFooter = false;
  bool Colors = false;
  bool LineNumbers = false;
  QString LeftHeader, RightHeader;
};

// Paints the source onto the printer's pages; returns the page count. A
// range of 0 pages prints everything; otherwise pages first..last.
// `progress` is told of each page before it is painted (page, page
// count); when it answers false the job ends there.
int PrintSourceTo(QPrinter& printer, const TPrintSource& source, const TPrintOptions& options, int firstPage = 0,
                  int lastPage = 0, const std::function<bool(int, int)>& progress = {});

class TfrmPrintPreview : public QDialog {
  Q_OBJECT
 public:
  // The three check boxes' states are kept in `storage` under
  // "frmPrintPreview\".
  explicit TfrmPrintPreview(platform::TIniFile* storage, QWidget* parent = nullptr);
  ~TfrmPrintPreview() override;

  void SetSource(TPrintSource source);
  void SetHeaders(const QString& left, const QString& right);
  TPrintOptions Options() const;
  void ApplyPageSetup();
  // Runs the print dialog (or its stand-in) and prints; when nothing could
  // be printed (no printer chosen, the printer or the file could not be
  // opened) it says so.
  void PrintWithDialog();
  // The print dialog: true when the user chose to print; the printer then
  // holds the range.
  std::function<bool(QPrinter&)> ExecPrintDialog;
  // The print dialog's options: page range, selection and printing into a
  // PDF file, the file chosen already when no printer is installed.
  void PreparePrintDialog(QPrintDialog& dialog);
  // Where "Nothing was printed." is said; a message box without it.
  IDialogs* Dialogs = nullptr;

  void ZoomIn();
  void ZoomOut();
  int ZoomPercent() const { return FZoom; }
  void SetZoomPercent(int percent);
  int PageCount() const { return FPageCount; }
  bool Printing() const { return FPrinting; }
  QStatusBar* Status() const { return StatusBar1; }
  QPrinter& Printer() { return *FPrinter; }
  QCheckBox* HeaderBox() const { return CheckBox1; }
  QCheckBox* ColorBox() const { return CheckBox2; }
  QCheckBox* LineNumbersBox() const { return CheckBox3; }
  QLineEdit* LeftHeaderEdit() const { return AdvEdit1; }
  QLineEdit* RightHeaderEdit() const { return AdvEdit2; }
  QPrintPreviewWidget* Preview() const { return PrintPreview; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void StoreChecks();
  void NothingPrinted(const QString& content, const QString& details);
  platform::TIniFile* FStorage;
  TPrintSource FSource;
  QPrinter* FPrinter;
  QPrintPreviewWidget* PrintPreview = nullptr;
  QCheckBox *CheckBox1 = nullptr, *CheckBox2 = nullptr, *CheckBox3 = nullptr;
  QLineEdit *AdvEdit1 = nullptr, *AdvEdit2 = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  int FZoom = 100;
  int FPageCount = 0;
  bool FPrinting = false, FAbort = false;
};

// The Window List: the docking windows with their states; OK shows and
// activates the chosen one.
class TfrmWindowList : public QDialog {
  Q_OBJECT
 public:
  TfrmWindowList(const QList<QDockWidget*>& windows, QDockWidget* active, QWidget* parent = nullptr);
  QTreeWidget* List() const { return lvWindows; }
  QPushButton* OkButton() const { return btnOK; }
  // The window of the selected row; nil when none.
  QDockWidget* SelectedWindow() const;
  void OkClick();

 private:
  QTreeWidget* lvWindows = nullptr;
  QPushButton *btnOK = nullptr, *btnCancel = nullptr;
};

// The docking framework's name of a window's state.
QString DockStateName(const QDockWidget* dock);

}  // namespace qb::ide
