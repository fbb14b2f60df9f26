/*
 * Builds and runs modal task dialogs from a description, and answers the same questions from a
 * queue when a test wants no window. The real services fill a TTaskDialogSpec and hand it to
 * RunTaskDialog, which runs a TTaskDialogWindow and reads the check box and radio state from it
 * afterwards. A button closes the window with its own identifier, so that number travels unchanged
 * through exec() to the caller. The scripted service records each dialog and takes the next queued
 * answer, or throws when there is none or the dialog could not give it. The progress window stands
 * apart: it is shown without waiting for an answer.
 */
#include "ide/common/dialogs.h"

#include <QApplication>
#include <algorithm>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

namespace qb::ide {

namespace {

// Gives back a label even when there is no icon; it is hidden then, so callers can add it to a
// layout without a null check.
QLabel* IconLabel(TTaskIcon icon, int size, const QString& name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  QStyle::StandardPixmap sp;
  switch (icon) {
    case TTaskIcon::Information: sp = QStyle::SP_MessageBoxInformation; break;
    case TTaskIcon::Error: sp = QStyle::SP_MessageBoxCritical; break;
    case TTaskIcon::Warning: sp = QStyle::SP_MessageBoxWarning; break;
    case TTaskIcon::Question: sp = QStyle::SP_MessageBoxQuestion; break;
    default: label->hide(); return label;
  }
  label->setPixmap(label->style()->standardIcon(sp).pixmap(size, size));
  label->setAlignment(Qt::AlignTop);
  return label;
}

QLabel* TextLabel(const QString& text, const QString& name, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  // Plain text keeps Qt from reading a message that contains something like "<b>" as markup; it is
  // shown as written.
  label->setTextFormat(Qt::PlainText);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // An empty text hides its label, so the layout leaves no gap for it.
  label->setVisible(!text.isEmpty());
  return label;
}

}  // namespace

// Builds all parts from top to bottom. Widgets get the dialog as parent and are freed with it; the
// spec is read only here, apart from the copy of Cancellable that reject() needs later.
TTaskDialogWindow::TTaskDialogWindow(const TTaskDialogSpec& spec, QWidget* parent)
    : QDialog(parent), FCancellable(spec.Cancellable) {
  setWindowTitle(spec.Title);
  setModal(true);
  setMinimumWidth(360);
  auto* outer = new QVBoxLayout(this);

  auto* top = new QHBoxLayout;
  top->addWidget(IconLabel(spec.MainIcon, 32, "MainIcon", this));
  auto* texts = new QVBoxLayout;
  QLabel* instruction = TextLabel(spec.Instruction, "Instruction", this);
  QFont big = instruction->font();
  big.setBold(true);
  big.setPointSizeF(big.pointSizeF() * 1.2);
  instruction->setFont(big);
  texts->addWidget(instruction);
  texts->addWidget(TextLabel(spec.Content, "Content", this));
  // Radio buttons under the content; the default one (else the first) is
  // checked.
  for (const TTaskChoice& choice : spec.RadioButtons) {
    auto* radio = new QRadioButton(choice.Caption, this);
    // The object name carries the identifier, so a choice with Id 12 is found as "Radio12".
    radio->setObjectName(QString("Radio%1").arg(choice.Id));
    radio->setChecked(choice.Id == spec.DefaultRadio);
    texts->addWidget(radio);
    // Radio buttons with the same parent exclude each other, so checking one clears the rest; the
    // list keeps the identifiers that RadioResult() looks up.
    FRadios.push_back({choice.Id, radio});
  }
  // RadioResult() gives 0 when DefaultRadio matched no choice; the first is checked then, so a
  // dialog with radio buttons opens with one chosen.
  if (!FRadios.empty() && RadioResult() == 0) FRadios.front().second->setChecked(true);
  top->addLayout(texts, 1);
  outer->addLayout(top);

  // The detail text, collapsed at first.
  QLabel* expanded = TextLabel(spec.ExpandedText, "ExpandedText", this);
  // TextLabel made the label visible if it has text, so it must be hidden here for the details to
  // start collapsed.
  expanded->hide();
  QToolButton* expander = nullptr;
  // Without detail text there is no button, and expander stays null; the code below tests it
  // before placing it and before deciding on the footer line.
  if (!spec.ExpandedText.isEmpty()) {
    expander = new QToolButton(this);
    expander->setObjectName("ExpandButton");
    expander->setText("Show more info");
    expander->setArrowType(Qt::DownArrow);
    expander->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    expander->setAutoRaise(true);
    connect(expander, &QToolButton::clicked, this, [this, expander, expanded] {
      const bool show = !expanded->isVisible();
      expanded->setVisible(show);
      expander->setText(show ? "Hide more info" : "Show more info");
      expander->setArrowType(show ? Qt::UpArrow : Qt::DownArrow);
      // The window takes the height its wrapped texts need at its width
      // (a layout's least size does not count the lines a wrapped label
      // adds), growing for the details and shrinking back without them.
      QLayout* all = layout();
      // The label's visibility has just changed; the layout must be brought up to date before it
      // is asked for its height.
      all->activate();
      int height = all->hasHeightForWidth() ? all->totalHeightForWidth(width()) : all->totalSizeHint().height();
      height = std::max(height, all->totalMinimumSize().height());
      // The screen limit comes last and so wins: if the texts need 1300 pixels and 1040 are
      // available, the window gets 1040.
      if (const QScreen* screen = this->screen()) height = std::min(height, screen->availableGeometry().height());
      // The minimum is set before resizing because resize() cannot go below it: on collapse, the
      // larger minimum from the expanded state would keep the window tall.
      setMinimumHeight(height);
      resize(width(), height);
    });
  }
  // The details go either here, above the buttons, or below the footer at the end of the
  // constructor; ExpandedInFooter picks one place, so the widgets are added once.
  if (!spec.ExpandedInFooter) {
    if (expander) outer->addWidget(expander);
    outer->addWidget(expanded);
  }

  if (!spec.VerificationText.isEmpty()) {
    FVerification = new QCheckBox(spec.VerificationText, this);
    FVerification->setObjectName("Verification");
  }

  auto* buttons = new QHBoxLayout;
  if (FVerification) buttons->addWidget(FVerification);
  buttons->addStretch(1);
  // Bits other than the four known ones are dropped. A mask of 0 becomes OK unless custom buttons
  // exist, so the dialog has at least one button: Buttons = 16 with no custom button shows OK.
  uint8_t mask = spec.Buttons & (tdbYes | tdbNo | tdbOK | tdbCancel);
  if (mask == 0 && spec.CustomButtons.empty()) mask = tdbOK;
  struct TButton {
    uint8_t Bit;
    const char* Caption;
    const char* Name;
    int Result;
  };
  // The order of this table is the order on screen, whatever the bits' values: 11 (1 + 2 + 8)
  // shows Yes, No, Cancel.
  static const TButton kButtons[] = {{tdbYes, "&Yes", "Yes", idYes},
                                     {tdbNo, "&No", "No", idNo},
                                     {tdbOK, "OK", "OK", idOK},
                                     {tdbCancel, "Cancel", "Cancel", idCancel}};
  // The default button (the first, unless the dialog's description names
  // one in DefaultButton) is pressed by Enter and has the focus when the
  // dialog opens.
  QPushButton* defaultButton = nullptr;
  // The first button placed becomes the default and a later one whose result equals DefaultButton
  // takes over: with Yes and No and DefaultButton = 7, Yes is the default until No is placed. The
  // click handler copies the result because it runs long after this constructor has returned.
  // Custom identifiers should not be 0, which RunTaskDialog reports as Cancel.
  auto place = [&](QPushButton* button, int result) {
    connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
    if (!defaultButton || (spec.DefaultButton != 0 && result == spec.DefaultButton)) {
      if (defaultButton) defaultButton->setDefault(false);
      defaultButton = button;
      button->setDefault(true);
    }
    buttons->addWidget(button);
  };
  // Custom buttons are placed before the standard ones, so without a DefaultButton the first
  // custom button is the one Enter presses.
  for (const TTaskChoice& choice : spec.CustomButtons) {
    auto* button = new QPushButton(choice.Caption, this);
    button->setObjectName(QString("Custom%1").arg(choice.Id));
    place(button, choice.Id);
  }
  for (const TButton& b : kButtons) {
    if (!(mask & b.Bit)) continue;
    auto* button = new QPushButton(b.Caption, this);
    button->setObjectName(b.Name);
    place(button, b.Result);
  }
  if (defaultButton) defaultButton->setFocus();
  outer->addLayout(buttons);

  // The line separates the buttons from what follows, so it is needed for a footer text or for
  // details placed below, and left out when there is neither.
  const bool footerShown = !spec.Footer.isEmpty() || (spec.ExpandedInFooter && expander != nullptr);
  if (footerShown) {
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    outer->addWidget(line);
  }
  auto* footer = new QHBoxLayout;
  QLabel* footerIcon = IconLabel(spec.FooterIcon, 16, "FooterIcon", this);
  // The footer icon belongs to the footer text and is hidden without it, even when the spec names
  // an icon.
  if (spec.Footer.isEmpty()) footerIcon->hide();
  footer->addWidget(footerIcon);
  footer->addWidget(TextLabel(spec.Footer, "Footer", this), 1);
  outer->addLayout(footer);
  if (spec.ExpandedInFooter) {
    if (expander) outer->addWidget(expander);
    outer->addWidget(expanded);
  }
}

// FVerification is null when the spec had no verification text; that counts as unchecked.
bool TTaskDialogWindow::VerificationChecked() const { return FVerification && FVerification->isChecked(); }

// Gives 0 when nothing is checked, which the constructor uses to see whether a default was found.
int TTaskDialogWindow::RadioResult() const {
  for (const auto& [id, radio] : FRadios)
    if (radio->isChecked()) return id;
  return 0;
}

// QDialog sends both Escape and the close box here. Ending with idCancel instead of calling the
// base method gives the same result as the Cancel button; when not cancellable, the call does
// nothing and the dialog stays open.
void TTaskDialogWindow::reject() {
  // Escape and the close box end the dialog only where it may be cancelled.
  if (FCancellable) done(idCancel);
}

void TTaskDialogWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The application comes to the front with its question.
  if (QWidget* top = parentWidget() ? parentWidget()->window() : nullptr) {
    // A minimized parent window is restored first, so that the question does not appear without
    // the window it belongs to.
    if (top->isMinimized()) top->showNormal();
  }
  raise();
  activateWindow();
}

// Blocks until the dialog ends. The dialog lives on the stack, so its check box and radio buttons
// can still be read after exec(). Both out parameters may be null, and they are filled even when
// the dialog was cancelled.
int RunTaskDialog(const TTaskDialogSpec& spec, QWidget* parent, bool* verificationChecked, int* radioResult) {
  TTaskDialogWindow dialog(spec, parent);
  int result = dialog.exec();
  // The window it came from takes the keys again (without a window manager
  // nobody would give them back, and its shortcuts would do nothing).
  if (parent && parent->window()->isVisible()) parent->window()->activateWindow();
  if (verificationChecked) *verificationChecked = dialog.VerificationChecked();
  if (radioResult) *radioResult = dialog.RadioResult();
  // exec() gives 0 when the dialog was closed by other means (the
  // application quitting); that counts as Cancel.
  return result == 0 ? idCancel : result;
}

namespace {

// Common description of the five ready-made dialogs. It sets no footer text, so the footer icon
// stays hidden, and details open below the buttons.
TTaskDialogSpec DataModuleSpec(const char* title, uint8_t buttons, TTaskIcon icon, bool cancellable,
                               const QString& instruction, const QString& content, const QString& expanded) {
  TTaskDialogSpec s;
  s.Title = title;
  s.Buttons = buttons;
  s.MainIcon = s.FooterIcon = icon;
  s.Cancellable = cancellable;
  s.ExpandedInFooter = true;
  s.Instruction = instruction;
  s.Content = content;
  s.ExpandedText = expanded;
  return s;
}

}  // namespace

// The result is dropped: OK, Escape and the close box all just end the message.
void TQtDialogs::ShowError(const QString& i, const QString& c, const QString& e) {
  RunTaskDialog(DataModuleSpec("Error", tdbOK, TTaskIcon::Error, true, i, c, e), FParent);
}

void TQtDialogs::ShowInfo(const QString& i, const QString& c, const QString& e) {
  RunTaskDialog(DataModuleSpec("Information", tdbOK, TTaskIcon::Information, true, i, c, e), FParent);
}

// Not cancellable, so Escape does nothing and the user has to choose Yes or No. The caller can
// still get idCancel if the dialog is closed by other means, as when the application quits.
int TQtDialogs::ConfirmYesNo(const QString& i, const QString& c, const QString& e) {
  return RunTaskDialog(DataModuleSpec("Warning", tdbYes | tdbNo, TTaskIcon::Warning, false, i, c, e), FParent);
}

// Differs from ConfirmYesNo in being cancellable: there is no Cancel button, yet Escape and the
// close box return idCancel, so callers must handle three results.
int TQtDialogs::AskWarning(const QString& i, const QString& c, const QString& e) {
  return RunTaskDialog(DataModuleSpec("Warning", tdbYes | tdbNo, TTaskIcon::Warning, true, i, c, e), FParent);
}

// Cancellable is false although there is a Cancel button: idCancel comes from that button, while
// Escape is ignored.
int TQtDialogs::AskYesNoCancel(const QString& i, const QString& c, const QString& e) {
  return RunTaskDialog(
      DataModuleSpec("Warning", tdbYes | tdbNo | tdbCancel, TTaskIcon::Question, false, i, c, e), FParent);
}

int TQtTaskDialog::Execute(uint8_t buttons, int icon, const QString& title, const QString& instruction,
                           const QString& content, const QString& verificationText, const QString& expandedText,
                           const QString& footer) {
  // Each call describes the whole dialog: nothing is kept from the last one.
  TTaskDialogSpec s;
  s.Buttons = buttons;
  // Other icon numbers than 0 and 1 give no icon.
  s.MainIcon = s.FooterIcon = icon == 0 ? TTaskIcon::Information : icon == 1 ? TTaskIcon::Error : TTaskIcon::None;
  // Escape follows the Cancel bit: buttons = 9 (Yes + Cancel) can be escaped, buttons = 3 (Yes +
  // No) cannot.
  s.Cancellable = (buttons & tdbCancel) != 0;
  s.Title = title;
  s.Instruction = instruction;
  s.Content = content;
  s.VerificationText = verificationText;
  s.ExpandedText = expandedText;
  s.Footer = footer;
  FVerificationChecked = false;
  return RunTaskDialog(s, FParent, &FVerificationChecked);
}

// Copies the question into a spec; there is no verification box, so null is passed for it. The
// radio answer is filled in whatever button ended the dialog, so callers should look at Button
// first.
TTaskAnswer TQtChoiceDialog::Ask(const TTaskQuestion& q) {
  TTaskDialogSpec s;
  s.Title = q.Title;
  s.Instruction = q.Instruction;
  s.Content = q.Content;
  s.Buttons = q.Buttons;
  s.MainIcon = q.Icon;
  s.Cancellable = (q.Buttons & tdbCancel) != 0;
  s.CustomButtons = q.CustomButtons;
  s.RadioButtons = q.RadioButtons;
  s.DefaultRadio = q.DefaultRadio;
  s.DefaultButton = q.DefaultButton;
  TTaskAnswer answer;
  answer.Button = RunTaskDialog(s, FParent, nullptr, &answer.Radio);
  return answer;
}

// The window has a fixed size and its parts fixed places, without a layout: the bar ends at y = 35
// and the label runs from 40 to 56 inside the height of 60.
TfrmProgress::TfrmProgress(QWidget* parent) : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName("frmProgress");
  setFixedSize(248, 60);
  auto* panel = new QFrame(this);
  panel->setGeometry(0, 0, 248, 60);
  panel->setFrameShape(QFrame::Panel);
  panel->setLineWidth(2);
  AdvProgressBar1 = new QProgressBar(panel);
  AdvProgressBar1->setObjectName("AdvProgressBar1");
  AdvProgressBar1->setGeometry(20, 16, 209, 19);
  AdvProgressBar1->setRange(0, 100);
  AdvProgressBar1->setTextVisible(false);
  Label1 = new QLabel(panel);
  Label1->setObjectName("Label1");
  Label1->setGeometry(20, 40, 209, 16);
}

void TfrmProgress::ShowProgress() {
  show();
  raise();
}

// The position is clamped first, then integer division drops the units: 47 gives 40, 99 gives 90,
// 135 gives 100 and -5 gives 0.
void TfrmProgress::SetStep(const QString& text, int position) {
  Label1->setText(text);
  // The bar moves in ten steps.
  AdvProgressBar1->setValue(std::clamp(position, 0, 100) / 10 * 10);
}

// Closing only hides the window, as it is not set to delete itself on close; ShowProgress() can
// bring it back.
void TfrmProgress::CloseProgress() { close(); }

// ---- the scripted fake ---------------------------------------------------------

int TScriptedDialogs::Take(TShownDialog shown, std::initializer_list<int> allowed, bool* verification) {
  // The callback runs before the queue is looked at, so it may itself queue the answer. It sees
  // Result still at 0.
  if (OnShown) OnShown(shown);
  if (FAnswers.empty()) {
    // The dialog is recorded before throwing, so the test can see in Shown() which question was
    // not expected.
    FShown.push_back(shown);
    throw std::logic_error("no answer queued for dialog " + shown.Kind.toStdString() + ": " +
                           shown.Instruction.toStdString());
  }
  TAnswer a = FAnswers.front();
  // Removed before it is checked: an answer that does not fit is used up and will not be given to
  // the next dialog.
  FAnswers.pop_front();
  if (std::find(allowed.begin(), allowed.end(), a.Result) == allowed.end()) {
    FShown.push_back(shown);
    throw std::logic_error(shown.Kind.toStdString() + " cannot give the queued answer " +
                           std::to_string(a.Result));
  }
  shown.Result = a.Result;
  FShown.push_back(shown);
  if (verification) *verification = a.Verification;
  return a.Result;
}

namespace {
// Collects the fields the dialogs share; kind is the name of the method called, which a test can
// compare with Shown().
TShownDialog Record(const char* kind, const char* title, const QString& i, const QString& c, const QString& e) {
  TShownDialog s;
  s.Kind = kind;
  s.Title = title;
  s.Instruction = i;
  s.Content = c;
  s.ExpandedText = e;
  return s;
}
}  // namespace

// Takes nothing from the queue, so queued answers stay for the questions that follow. The result
// is set to idOK before OnShown sees it.
void TScriptedDialogs::ShowError(const QString& i, const QString& c, const QString& e) {
  TShownDialog s = Record("ShowError", "Error", i, c, e);
  s.Result = idOK;
  if (OnShown) OnShown(s);
  FShown.push_back(s);
}

void TScriptedDialogs::ShowInfo(const QString& i, const QString& c, const QString& e) {
  TShownDialog s = Record("ShowInfo", "Information", i, c, e);
  s.Result = idOK;
  if (OnShown) OnShown(s);
  FShown.push_back(s);
}

// idCancel is not allowed here, matching the real dialog, which Escape cannot end.
int TScriptedDialogs::ConfirmYesNo(const QString& i, const QString& c, const QString& e) {
  return Take(Record("ConfirmYesNo", "Warning", i, c, e), {idYes, idNo});
}

// idCancel is allowed although no such button is shown: it stands for Escape or the close box.
int TScriptedDialogs::AskWarning(const QString& i, const QString& c, const QString& e) {
  return Take(Record("AskWarning", "Warning", i, c, e), {idYes, idNo, idCancel});
}

int TScriptedDialogs::AskYesNoCancel(const QString& i, const QString& c, const QString& e) {
  return Take(Record("AskYesNoCancel", "Warning", i, c, e), {idYes, idNo, idCancel});
}

int TScriptedDialogs::Execute(uint8_t buttons, int icon, const QString& title, const QString& instruction,
                              const QString& content, const QString& verificationText,
                              const QString& expandedText, const QString& footer) {
  TShownDialog s = Record("Execute", "", instruction, content, expandedText);
  s.Title = title;
  s.VerificationText = verificationText;
  s.Footer = footer;
  s.Buttons = buttons;
  s.Icon = icon;
  // Same rule as the window: unknown bits are dropped and an empty mask means OK, so buttons = 0
  // accepts idOK alone.
  uint8_t mask = buttons & (tdbYes | tdbNo | tdbOK | tdbCancel);
  if (mask == 0) mask = tdbOK;
  std::vector<int> allowed;
  if (mask & tdbYes) allowed.push_back(idYes);
  if (mask & tdbNo) allowed.push_back(idNo);
  if (mask & tdbOK) allowed.push_back(idOK);
  if (mask & tdbCancel) allowed.push_back(idCancel);
  // Cleared first, so that a call that throws does not leave the state of an earlier dialog
  // behind.
  FVerificationChecked = false;
  bool verification = false;
  // initializer_list cannot be built at run time: check here, then take.
  if (!FAnswers.empty() &&
      std::find(allowed.begin(), allowed.end(), FAnswers.front().Result) == allowed.end()) {
    int bad = FAnswers.front().Result;
    FAnswers.pop_front();
    FShown.push_back(s);
    throw std::logic_error("Execute cannot give the queued answer " + std::to_string(bad));
  }
  // The list names all four standard results because the check against the buttons really shown
  // was made above.
  int result = Take(s, {idYes, idNo, idOK, idCancel}, &verification);
  // A queued check mark counts only if the dialog had a verification text; without the box the
  // real dialog reports false too.
  FVerificationChecked = verification && !verificationText.isEmpty();
  return result;
}

// Does its own queue handling instead of calling Take, because the allowed identifiers depend on
// the question and the radio answer has to be checked as well.
TTaskAnswer TScriptedDialogs::Ask(const TTaskQuestion& q) {
  TShownDialog s = Record("Ask", "", q.Instruction, q.Content, "");
  s.Title = q.Title;
  s.Buttons = q.Buttons;
  s.Icon = static_cast<int>(q.Icon);
  s.DefaultButton = q.DefaultButton;
  for (const TTaskChoice& c : q.CustomButtons) s.CustomButtons << c.Caption;
  for (const TTaskChoice& c : q.RadioButtons) s.RadioButtons << c.Caption;
  if (OnShown) OnShown(s);
  std::vector<int> allowed;
  for (const TTaskChoice& c : q.CustomButtons) allowed.push_back(c.Id);
  if (q.Buttons & tdbYes) allowed.push_back(idYes);
  if (q.Buttons & tdbNo) allowed.push_back(idNo);
  if (q.Buttons & tdbOK) allowed.push_back(idOK);
  if (q.Buttons & tdbCancel) allowed.push_back(idCancel);
  // As in the window, a question with neither custom nor standard buttons shows OK.
  if (allowed.empty()) allowed.push_back(idOK);
  if (FAnswers.empty()) {
    FShown.push_back(s);
    throw std::logic_error("no answer queued for dialog Ask: " + q.Instruction.toStdString());
  }
  TAnswer a = FAnswers.front();
  FAnswers.pop_front();
  // 0 means that the test leaves the radio choice at its default. Another value must be the
  // identifier of one of the question's radio buttons, so it is refused when there are none.
  bool radioKnown = a.Radio == 0;
  for (const TTaskChoice& c : q.RadioButtons) radioKnown = radioKnown || c.Id == a.Radio;
  if (std::find(allowed.begin(), allowed.end(), a.Result) == allowed.end() || !radioKnown) {
    FShown.push_back(s);
    throw std::logic_error("Ask cannot give the queued answer " + std::to_string(a.Result) + "/" +
                           std::to_string(a.Radio));
  }
  TTaskAnswer answer;
  answer.Button = a.Result;
  if (!q.RadioButtons.empty()) {
    answer.Radio = a.Radio;
    // Works out the default as the window does: the first radio button, unless DefaultRadio
    // matches one. With choices 11 and 12, DefaultRadio = 12 gives 12 and DefaultRadio = 0 gives
    // 11.
    if (answer.Radio == 0) {
      answer.Radio = q.RadioButtons.front().Id;
      for (const TTaskChoice& c : q.RadioButtons)
        if (c.Id == q.DefaultRadio) answer.Radio = c.Id;
    }
  }
  // The record gets the resolved radio identifier, not the queued 0, so Shown() holds what the
  // caller received.
  s.Result = answer.Button;
  s.Radio = answer.Radio;
  FShown.push_back(s);
  return answer;
}

}  // namespace qb::ide
