// The IDE's dialog services behind interfaces, so that every caller can be
// driven by a scripted fake in tests:
//  - IDialogs (the shared data module dmDialogs): five ready-made task
//    dialogs, one call each;
//  - ITaskDialog (TDialog): a task dialog described completely by one call;
//  - IProgress (frmProgress): the progress window of long operations.
// Results are the standard button identifiers: 1 OK, 2 Cancel, 6 Yes, 7 No.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <deque>
#include <utility>
#include <vector>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace qb::ide {

inline constexpr int idOK = 1, idCancel = 2, idYes = 6, idNo = 7;
// Button bits of ITaskDialog::Execute.
inline constexpr uint8_t tdbYes = 1, tdbNo = 2, tdbOK = 4, tdbCancel = 8;

class IDialogs {
 public:
  virtual ~IDialogs() = default;
  // "Error", OK; Escape and the close box end it.
  virtual void ShowError(const QString& instruction, const QString& content, const QString& expandedText) = 0;
  // "Information", OK.
  virtual void ShowInfo(const QString& instruction, const QString& content, const QString& expandedText) = 0;
  // "Warning", Yes and No; neither Escape nor the close box end it: 6 or 7.
  virtual int ConfirmYesNo(const QString& instruction, const QString& content, const QString& expandedText) = 0;
  // "Warning", Yes and No; Escape and the close box give 2.
  virtual int AskWarning(const QString& instruction, const QString& content, const QString& expandedText) = 0;
  // "Warning", Yes, No and Cancel: 6, 7 or 2 (Cancel button only).
  virtual int AskYesNoCancel(const QString& instruction, const QString& content,
                             const QString& expandedText) = 0;
};

class ITaskDialog {
 public:
  virtual ~ITaskDialog() = default;
  // Buttons: bits tdbYes, tdbNo, tdbOK, tdbCancel (other bits ignored; with
  // none of them the dialog shows OK). Icon: 0 information, 1 error (main
  // and footer icon), anything else none. Empty texts are left out; a
  // verification text shows a check box with that caption. Escape and the
  // close box end it (with 2) only when Cancel is among the buttons.
  virtual int Execute(uint8_t buttons, int icon, const QString& title, const QString& instruction,
                      const QString& content, const QString& verificationText, const QString& expandedText,
                      const QString& footer) = 0;
  // The verification box's state when the last Execute ended (false
  // without one).
  virtual bool VerificationChecked() const = 0;
};

class IProgress {
 public:
  virtual ~IProgress() = default;
  virtual void ShowProgress() = 0;
  // The current step's text and the bar's position (0..100).
  virtual void SetStep(const QString& text, int position) = 0;
  virtual void CloseProgress() = 0;
};

enum class TTaskIcon { None, Information, Error, Warning, Question };

// One custom button or radio button of a task dialog: the identifier it
// answers with and its caption.
struct TTaskChoice {
  int Id = 0;
  QString Caption;
};

// A task dialog with custom buttons (placed before the standard ones and
// answered with their identifiers) and radio buttons (the checked one comes
// back with the answer).
struct TTaskQuestion {
  QString Title, Instruction, Content;
  uint8_t Buttons = 0;  // tdb bits of the standard buttons
  TTaskIcon Icon = TTaskIcon::Question;
  std::vector<TTaskChoice> CustomButtons;
  std::vector<TTaskChoice> RadioButtons;
  int DefaultRadio = 0;  // identifier of the radio button checked at first
  // The button Enter presses (a standard answer such as idYes, or a custom
  // button's identifier); 0: the first button shown.
  int DefaultButton = 0;
};

struct TTaskAnswer {
  int Button = idCancel;
  int Radio = 0;  // 0 without radio buttons
};

class IChoiceDialog {
 public:
  virtual ~IChoiceDialog() = default;
  // Escape and the close box end it with 2 only when Cancel is among the
  // buttons.
  virtual TTaskAnswer Ask(const TTaskQuestion& question) = 0;
};

// ---- the real dialogs ------------------------------------------------------

// Everything one task dialog shows.
struct TTaskDialogSpec {
  QString Title;
  uint8_t Buttons = 0;
  TTaskIcon MainIcon = TTaskIcon::None;
  TTaskIcon FooterIcon = TTaskIcon::None;
  bool Cancellable = false;     // Escape and the close box end it with 2
  bool ExpandedInFooter = false;
  QString Instruction, Content, VerificationText, ExpandedText, Footer;
  std::vector<TTaskChoice> CustomButtons;  // before the standard buttons
  std::vector<TTaskChoice> RadioButtons;   // below the content
  int DefaultRadio = 0;
  int DefaultButton = 0;  // as in TTaskQuestion
};

// The task dialog window: instruction, content, an expandable detail text
// ("Show more info" / "Hide more info"), an optional verification box,
// buttons and footer. Its parts carry object names for tests:
// "MainIcon", "Instruction", "Content", "ExpandButton", "ExpandedText",
// "Verification", "FooterIcon", "Footer", the buttons "Yes", "No", "OK",
// "Cancel", the custom buttons "Custom<id>" and the radio buttons
// "Radio<id>".
class TTaskDialogWindow : public QDialog {
  Q_OBJECT
 public:
  explicit TTaskDialogWindow(const TTaskDialogSpec& spec, QWidget* parent = nullptr);
  bool VerificationChecked() const;
  // The identifier of the checked radio button; 0 without radio buttons.
  int RadioResult() const;
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool FCancellable;
  QCheckBox* FVerification = nullptr;
  std::vector<std::pair<int, QRadioButton*>> FRadios;
};

// Runs one dialog modally; result, verification state and checked radio
// button.
int RunTaskDialog(const TTaskDialogSpec& spec, QWidget* parent, bool* verificationChecked = nullptr,
                  int* radioResult = nullptr);

class TQtDialogs : public IDialogs {
 public:
  explicit TQtDialogs(QWidget* parent = nullptr) : FParent(parent) {}
  void ShowError(const QString& instruction, const QString& content, const QString& expandedText) override;
  void ShowInfo(const QString& instruction, const QString& content, const QString& expandedText) override;
  int ConfirmYesNo(const QString& instruction, const QString& content, const QString& expandedText) override;
  int AskWarning(const QString& instruction, const QString& content, const QString& expandedText) override;
  int AskYesNoCancel(const QString& instruction, const QString& content, const QString& expandedText) override;

 private:
  QWidget* FParent;
};

class TQtChoiceDialog : public IChoiceDialog {
 public:
  explicit TQtChoiceDialog(QWidget* parent = nullptr) : FParent(parent) {}
  TTaskAnswer Ask(const TTaskQuestion& question) override;

 private:
  QWidget* FParent;
};

class TQtTaskDialog : public ITaskDialog {
 public:
  explicit TQtTaskDialog(QWidget* parent = nullptr) : FParent(parent) {}
  int Execute(uint8_t buttons, int icon, const QString& title, const QString& instruction,
              const QString& content, const QString& verificationText, const QString& expandedText,
              const QString& footer) override;
  bool VerificationChecked() const override { return FVerificationChecked; }

 private:
  QWidget* FParent;
  bool FVerificationChecked = false;
};

// The borderless progress window (248 by 60): a bar of ten steps and a
// label for the current step.
class TfrmProgress : public QWidget, public IProgress {
  Q_OBJECT
 public:
  explicit TfrmProgress(QWidget* parent = nullptr);
  void ShowProgress() override;
  void SetStep(const QString& text, int position) override;
  void CloseProgress() override;
  QProgressBar* AdvProgressBar1 = nullptr;
  QLabel* Label1 = nullptr;
};

// ---- the scripted fake -------------------------------------------------------

// One dialog as the fake saw it.
struct TShownDialog {
  QString Kind;  // "ShowError", "ShowInfo", "ConfirmYesNo", "AskWarning", "AskYesNoCancel", "Execute", "Ask"
  QString Title, Instruction, Content, ExpandedText, VerificationText, Footer;
  uint8_t Buttons = 0;
  int Icon = 0;
  int Result = 0;
  // Ask: the captions of the custom and radio buttons and the radio answer.
  QStringList CustomButtons, RadioButtons;
  int Radio = 0;
  int DefaultButton = 0;  // Ask: the button Enter presses (0: the first)
};

// Answers come from a queue the test fills; every dialog is recorded. A
// question without a queued answer, or an answer the dialog could not give
// (2 for ConfirmYesNo, a button Execute does not show), throws
// std::logic_error, so a test never waits on a window. ShowError and
// ShowInfo take no answer. Ask takes a button (a standard one it shows or a
// custom identifier) and, with radio buttons, the radio identifier queued
// by AnswerRadio (0 keeps the default).
class TScriptedDialogs : public IDialogs, public ITaskDialog, public IChoiceDialog {
 public:
  void Answer(int result, bool verificationChecked = false) { FAnswers.push_back({result, verificationChecked}); }
  void AnswerRadio(int button, int radio) { FAnswers.push_back({button, false, radio}); }
  const std::vector<TShownDialog>& Shown() const { return FShown; }
  size_t PendingAnswers() const { return FAnswers.size(); }
  // Called as each dialog is shown, before it is answered (a test looks at
  // the window behind it).
  std::function<void(const TShownDialog&)> OnShown;
  void Clear() {
    FShown.clear();
    FAnswers.clear();
  }

  void ShowError(const QString& instruction, const QString& content, const QString& expandedText) override;
  void ShowInfo(const QString& instruction, const QString& content, const QString& expandedText) override;
  int ConfirmYesNo(const QString& instruction, const QString& content, const QString& expandedText) override;
  int AskWarning(const QString& instruction, const QString& content, const QString& expandedText) override;
  int AskYesNoCancel(const QString& instruction, const QString& content, const QString& expandedText) override;
  int Execute(uint8_t buttons, int icon, const QString& title, const QString& instruction,
              const QString& content, const QString& verificationText, const QString& expandedText,
              const QString& footer) override;
  bool VerificationChecked() const override { return FVerificationChecked; }
  TTaskAnswer Ask(const TTaskQuestion& question) override;

 private:
  struct TAnswer {
    int Result;
    bool Verification;
    int Radio = 0;
  };
  int Take(TShownDialog shown, std::initializer_list<int> allowed, bool* verification = nullptr);

  std::deque<TAnswer> FAnswers;
  std::vector<TShownDialog> FShown;
  bool FVerificationChecked = false;
};

// Records every step shown.
class TScriptedProgress : public IProgress {
 public:
  void ShowProgress() override { Visible = true; }
  void SetStep(const QString& text, int position) override { Steps.push_back({text, position}); }
  void CloseProgress() override { Visible = false; }
  bool Visible = false;
  std::vector<std::pair<QString, int>> Steps;
};

}  // namespace qb::ide
