// The Find Text, Replace Text and Go To Line dialogs, and the replace prompt
// with its summary (TfrmReplaceDlg). Each dialog is made once and keeps its
// texts, histories and check boxes between uses; the check boxes of the two
// search dialogs are kept in an option file of the per-user folder.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "ide/editor/page/editor_page.h"
#include "ide/editor/tools/search/search_core.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace qb::ide::editor {

// Runs a dialog modally; tests put a scripted runner here.
using TDialogRunner = std::function<int(QDialog&)>;

// The Find Text dialog; TfrmReplace adds the replacement box.
class TfrmSearch : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmSearch(QWidget* parent = nullptr, bool replace = false);

  QComboBox* cbSearchText = nullptr;
  QRadioButton* rbForward = nullptr;
  QRadioButton* rbBackward = nullptr;
  QCheckBox* cbSearchCaseSensitive = nullptr;
  QCheckBox* cbSearchWholeWords = nullptr;
  QCheckBox* cbSearchFromCursor = nullptr;
  QCheckBox* cbSearchSelectedOnly = nullptr;
  QCheckBox* cbRegularExpression = nullptr;
  QPushButton* AdvGlowButton1 = nullptr;  // OK
  QPushButton* AdvGlowButton2 = nullptr;  // Cancel

  // The option byte of the last OK; the main window changes it between uses
  // (Find Next clears entire scope, Find Previous sets backwards).
  uint8_t Options = 0;
  std::string SearchText() const;
  void SetSearchText(const std::string& text);
  bool RegularExpression() const;
  std::vector<std::string> History() const;

  // The check boxes in an option file ("searchoptions.ini" under
  // "frmSearch\", "replaceoptions.ini" under "frmReplace\").
  void RestoreOptions(const std::string& fileName);
  void StoreOptions(const std::string& fileName) const;

  // OK: the histories take their texts, then the option byte is computed.
  virtual void AdvGlowButton1Click();

 protected:
  void showEvent(QShowEvent* event) override;
  void UpdateBoxHistory(QComboBox* box);
  const char* StoragePath() const { return replace_ ? "frmReplace\\" : "frmSearch\\"; }
  bool replace_;
};

class TfrmReplace : public TfrmSearch {
  Q_OBJECT
 public:
  explicit TfrmReplace(QWidget* parent = nullptr);
  QComboBox* cbReplaceText = nullptr;
  std::string ReplaceText() const;
  void AdvGlowButton1Click() override;
};

class TfrmGotoLine : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmGotoLine(QWidget* parent = nullptr);
  QSpinBox* seLine = nullptr;
  void SetMaximum(int maximum);
  int Line() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

// The replace prompt: ask mode ("&Yes" 100, "Yes to &all" 101, "&No" 102,
// "&Cancel" 103) or summary mode (only "&Ok", 103).
class TfrmReplaceDlg : public QDialog, public IReplacePrompt {
  Q_OBJECT
 public:
  explicit TfrmReplaceDlg(QWidget* parent = nullptr);
  enum TMode { rmAsk, rmSummary };
  static constexpr int kMinimumWidth = 468;

  QLabel* Icon = nullptr;
  QLabel* lblInstruction = nullptr;
  QLabel* lblContent = nullptr;
  QPushButton* btnYes = nullptr;
  QPushButton* btnYesToAll = nullptr;
  QPushButton* btnNo = nullptr;
  QPushButton* btnCancel = nullptr;
  QCheckBox* cbShowResults = nullptr;

  // How the dialog runs modally (exec unless set).
  TDialogRunner Runner;

  TMode Mode() const { return mode_; }
  void SetMode(TMode mode);
  void SetInstruction(const QString& text);
  void SetContent(const QString& text);
  // -1 without showing when not forced and "Show search results " is off.
  int ShowSummary(const QString& instruction, const QString& content, bool force);
  int ShowSummaryAt(const QString& instruction, const QString& content, bool force, int top, int left);

  // IReplacePrompt
  QSize PromptSize() const override;
  int Execute(const std::string& text, QPoint& topLeft) override;

 private:
  int Run();
  TMode mode_ = rmSummary;
};

}  // namespace qb::ide::editor
