// The open and save dialogs of the main window behind an interface, so
// that tests script them. Filters are "caption|pattern|caption|pattern…"
// and filter indexes count from 1.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QWidget;

namespace qb::ide {

struct TFileDialogResult {
  bool Accepted = false;
  QStringList FileNames;  // one for the save dialog
  int FilterIndex = 1;    // the filter chosen when the dialog ended
};

class IFileDialogs {
 public:
  virtual ~IFileDialogs() = default;
  // Several existing files may be chosen.
  virtual TFileDialogResult OpenFiles(const QString& filter, int filterIndex, const QString& initialFolder) = 0;
  // One name; an existing file is asked about before it is replaced.
  virtual TFileDialogResult SaveFile(const QString& fileName, const QString& filter, int filterIndex,
                                     const QString& initialFolder) = 0;
};

// The open and save dialog of the main window. It lists a folder by the
// file system's bytes, so a file whose name is not UTF-8 is listed (its
// other bytes shown as stand-ins) and comes back under the same bytes; Qt's
// own dialog leaves such names out. Folders come first, then the files that
// match the chosen filter; hidden (dot) entries are not listed.
class TFileDialog : public QDialog {
  Q_OBJECT
 public:
  enum class TMode { Open, Save };
  // `folder` and `fileName` are window file names (FileNameToQString); the
  // file name of a save dialog is shown in its name box.
  TFileDialog(QWidget* parent, TMode mode, const QString& filter, int filterIndex, const QString& folder,
              const QString& fileName = QString());

  // The folder shown, without a trailing "/" (but "/" itself).
  QString Folder() const { return FFolder; }
  // Lists `folder`; false (nothing changes) when it is no folder.
  bool SetFolder(const QString& folder);
  // The names the list shows, in order; folders end in "/".
  QStringList ShownNames() const;
  // Selects the listed entry of that name (as ShownNames gives it).
  bool SelectName(const QString& shown);
  // What the dialog answered once it was accepted.
  const TFileDialogResult& Result() const { return FResult; }
  // Asked before an existing file is replaced by a save; true replaces.
  // Nil: a question box.
  std::function<bool(const QString& fileName)> ConfirmReplace;

  QLineEdit* FolderEdit;
  QPushButton* UpButton;
  QListWidget* FileList;
  QLineEdit* NameEdit;
  QComboBox* TypeBox;
  QPushButton* AcceptButton;
  QPushButton* CancelButton;
  QLabel* Notice;  // why the last try to accept did not end the dialog

  // Ends the dialog with the names of the name box (or enters the folder it
  // names), as the accept button does.
  void TryAccept();

 private:
  void Fill();
  void SelectionChanged();
  void Activated(QListWidgetItem* item);
  QStringList TypedNames() const;
  QString Absolute(const QString& name) const;
  TMode FMode;
  QString FFolder;
  std::vector<QStringList> FPatterns;  // per filter, lower-cased
  TFileDialogResult FResult;
};

// TFileDialog run modally.
class TQtFileDialogs : public IFileDialogs {
 public:
  explicit TQtFileDialogs(QWidget* parent = nullptr) : FParent(parent) {}
  TFileDialogResult OpenFiles(const QString& filter, int filterIndex, const QString& initialFolder) override;
  TFileDialogResult SaveFile(const QString& fileName, const QString& filter, int filterIndex,
                             const QString& initialFolder) override;
  // "A (*.a)|*.a|B|*.b" -> "A (*.a);;B (*.b)".
  static QStringList QtFilters(const QString& filter);

 private:
  QWidget* FParent;
};

// Answers from a queue the test fills; every call is recorded. A dialog
// without a queued answer throws, so a test never waits on a window.
class TScriptedFileDialogs : public IFileDialogs {
 public:
  struct TCall {
    QString Kind;  // "Open" or "Save"
    QString FileName, Filter, InitialFolder;
    int FilterIndex = 0;
  };
  void Answer(QStringList names, int filterIndex = 1) { FAnswers.push_back({true, std::move(names), filterIndex}); }
  void Cancel() { FAnswers.push_back({false, {}, 1}); }
  const std::vector<TCall>& Calls() const { return FCalls; }
  size_t PendingAnswers() const { return FAnswers.size(); }

  TFileDialogResult OpenFiles(const QString& filter, int filterIndex, const QString& initialFolder) override {
    FCalls.push_back({"Open", {}, filter, initialFolder, filterIndex});
    return Take();
  }
  TFileDialogResult SaveFile(const QString& fileName, const QString& filter, int filterIndex,
                             const QString& initialFolder) override {
    FCalls.push_back({"Save", fileName, filter, initialFolder, filterIndex});
    return Take();
  }

 private:
  TFileDialogResult Take() {
    if (FAnswers.empty()) throw std::logic_error("a file dialog was shown without a scripted answer");
    TFileDialogResult r = FAnswers.front();
    FAnswers.pop_front();
    return r;
  }
  std::deque<TFileDialogResult> FAnswers;
  std::vector<TCall> FCalls;
};

}  // namespace qb::ide
