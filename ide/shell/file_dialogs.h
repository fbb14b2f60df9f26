// The open and save dialogs of the main window behind an interface, so
// that tests script them. Filters are "caption|pattern|caption|pattern…"
// and filter indexes count from 1.
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <stdexcept>
#include <vector>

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

// QFileDialog with the filter converted to Qt's form.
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
