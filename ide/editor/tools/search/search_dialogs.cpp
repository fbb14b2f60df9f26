/*
 * Builds four Qt dialogs in code and turns the state of their widgets into values for the editor.
 * In the search dialogs OK runs the virtual AdvGlowButton1Click before closing, so the histories
 * and the option byte are ready when the modal call returns. The replace dialog extends the layout
 * its base constructor made. The replace prompt is one window with two modes: Execute asks about a
 * match, ShowSummary reports the outcome, and both set the mode first, then the texts, then go
 * through Run.
 */
#include "ide/editor/tools/search/search_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/ini.h"
#include "platform/qt/form_storage.h"
#include "platform/qt/qt_text.h"

namespace qb::ide::editor {

using platform::AnsiToQString;
using platform::QStringToAnsi;

namespace {

// The five stored check boxes, each under the key "<box>_Checked". Keys are
// read without regard to case, so the older "<box>_checked" keys load too;
// storing replaces them with the one spelling.
const char* const kStoredBoxes[] = {"cbSearchCaseSensitive", "cbSearchWholeWords", "cbSearchFromCursor",
                                    "cbSearchSelectedOnly", "cbRegularExpression"};

// NoInsert keeps Qt from adding the typed text on Enter; the list changes through
// UpdateBoxHistory, which also limits its length.
QComboBox* SearchHistoryBox(QWidget* parent, const char* name) {
  auto* box = new QComboBox(parent);
  box->setObjectName(name);
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  box->setMinimumWidth(260);
  return box;
}

// The object name is also what RestoreOptions and StoreOptions look the box up by, so it has to
// match its entry in kStoredBoxes.
QCheckBox* Check(QWidget* parent, const char* name, const char* caption) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(name);
  return box;
}

}  // namespace

// ---- Find Text / Replace Text -------------------------------------------------

TfrmSearch::TfrmSearch(QWidget* parent, bool replace) : QDialog(parent), replace_(replace) {
  setObjectName(replace ? "frmReplace" : "frmSearch");
  setWindowTitle(replace ? "Replace Text" : "Find Text");
  auto* layout = new QVBoxLayout(this);
  // This grid must stay the first item of the outer layout: TfrmReplace fetches item 0 and adds
  // its own row 1 to it.
  auto* texts = new QGridLayout;
  cbSearchText = SearchHistoryBox(this, "cbSearchText");
  auto* label = new QLabel("&Search for:", this);
  label->setBuddy(cbSearchText);
  texts->addWidget(label, 0, 0);
  texts->addWidget(cbSearchText, 0, 1);
  layout->addLayout(texts);

  auto* row = new QHBoxLayout;
  auto* options = new QGroupBox("Options", this);
  auto* ol = new QVBoxLayout(options);
  cbSearchCaseSensitive = Check(options, "cbSearchCaseSensitive", "C&ase sensitivity");
  cbSearchWholeWords = Check(options, "cbSearchWholeWords", "&Whole words only");
  cbSearchFromCursor = Check(options, "cbSearchFromCursor", "Search from &caret");
  cbSearchSelectedOnly = Check(options, "cbSearchSelectedOnly", "&Selected text only");
  cbRegularExpression = Check(options, "cbRegularExpression", "&Regular expression");
  for (QCheckBox* b : {cbSearchCaseSensitive, cbSearchWholeWords, cbSearchFromCursor, cbSearchSelectedOnly,
                       cbRegularExpression})
    ol->addWidget(b);
  auto* direction = new QGroupBox("Direction", this);
  direction->setObjectName("rgSearchDirection");
  auto* dl = new QVBoxLayout(direction);
  rbForward = new QRadioButton("&Forward", direction);
  rbForward->setObjectName("rbForward");
  rbBackward = new QRadioButton("&Backward", direction);
  rbBackward->setObjectName("rbBackward");
  // Both buttons share one parent and are thus exclusive, so rbBackward alone tells the direction
  // later.
  rbForward->setChecked(true);
  dl->addWidget(rbForward);
  dl->addWidget(rbBackward);
  dl->addStretch();
  row->addWidget(options);
  row->addWidget(direction);
  layout->addLayout(row);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  AdvGlowButton1 = new QPushButton("OK", this);
  AdvGlowButton1->setObjectName("AdvGlowButton1");
  AdvGlowButton1->setDefault(true);
  AdvGlowButton2 = new QPushButton("Cancel", this);
  AdvGlowButton2->setObjectName("AdvGlowButton2");
  buttons->addWidget(AdvGlowButton1);
  buttons->addWidget(AdvGlowButton2);
  layout->addLayout(buttons);
  // The handler comes before accept so that Options is up to date when the dialog returns. The
  // call is virtual and made at click time, so a TfrmReplace runs its own version.
  connect(AdvGlowButton1, &QPushButton::clicked, this, [this] {
    AdvGlowButton1Click();
    accept();
  });
  // Cancel skips the handler: Options and the lists are not touched, while edited texts and check
  // boxes keep their new state.
  connect(AdvGlowButton2, &QPushButton::clicked, this, &QDialog::reject);
}

std::string TfrmSearch::SearchText() const { return QStringToAnsi(cbSearchText->currentText()); }

void TfrmSearch::SetSearchText(const std::string& text) { cbSearchText->setEditText(AnsiToQString(text)); }

bool TfrmSearch::RegularExpression() const { return cbRegularExpression->isChecked(); }

std::vector<std::string> TfrmSearch::History() const {
  std::vector<std::string> items;
  for (int i = 0; i < cbSearchText->count(); ++i) items.push_back(QStringToAnsi(cbSearchText->itemText(i)));
  return items;
}

void TfrmSearch::UpdateBoxHistory(QComboBox* box) {
  // Saved first because clear() empties the edit field and adding items to the emptied box selects
  // the first one; setEditText puts the typed text back at the end.
  QString text = box->currentText();
  std::vector<std::string> items;
  for (int i = 0; i < box->count(); ++i) items.push_back(QStringToAnsi(box->itemText(i)));
  UpdateHistory(items, QStringToAnsi(text));
  box->clear();
  for (const std::string& item : items) box->addItem(AnsiToQString(item));
  box->setEditText(text);
}

void TfrmSearch::AdvGlowButton1Click() {
  UpdateBoxHistory(cbSearchText);
  TSearchChoices c;
  c.CaseSensitive = cbSearchCaseSensitive->isChecked();
  c.WholeWords = cbSearchWholeWords->isChecked();
  c.Backward = rbBackward->isChecked();
  c.FromCaret = cbSearchFromCursor->isChecked();
  c.SelectedOnly = cbSearchSelectedOnly->isChecked();
  Options = SearchOptionSet(c, replace_);
}

void TfrmSearch::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  cbSearchText->setFocus();
  cbSearchText->lineEdit()->selectAll();
}

void TfrmSearch::RestoreOptions(const std::string& fileName) {
  platform::TIniFile ini(fileName);
  const platform::TFormStorage storage(ini, StoragePath());
  // A key that is not in the file leaves its box as it is, because the present state is passed as
  // the default.
  for (const char* name : kStoredBoxes)
    if (auto* box = findChild<QCheckBox*>(name)) box->setChecked(storage.ReadBool(name, "Checked", box->isChecked()));
}

void TfrmSearch::StoreOptions(const std::string& fileName) const {
  platform::TIniFile ini(fileName);
  platform::TFormStorage storage(ini, StoragePath());
  for (const char* name : kStoredBoxes) {
    const auto* box = findChild<const QCheckBox*>(name);
    if (box == nullptr) continue;
    // Deleting has to come before writing, as the other way round it would remove the value just
    // stored.
    ini.DeleteKey(StoragePath(), platform::TFormStorage::KeyName(name, "Checked"));
    storage.WriteBool(name, "Checked", box->isChecked());
  }
  ini.UpdateFile();
}

TfrmReplace::TfrmReplace(QWidget* parent) : TfrmSearch(parent, true) {
  // The casts are unchecked and rely on the base constructor: a vertical layout whose item 0 is
  // the grid with the search box in row 0.
  auto* texts = static_cast<QGridLayout*>(static_cast<QVBoxLayout*>(layout())->itemAt(0)->layout());
  cbReplaceText = SearchHistoryBox(this, "cbReplaceText");
  auto* label = new QLabel("&Replace with:", this);
  label->setBuddy(cbReplaceText);
  texts->addWidget(label, 1, 0);
  texts->addWidget(cbReplaceText, 1, 1);
  // Tab order follows creation, which would put this box after the buttons; the two calls place it
  // between the search box and the first check box.
  setTabOrder(cbSearchText, cbReplaceText);
  setTabOrder(cbReplaceText, cbSearchCaseSensitive);
}

std::string TfrmReplace::ReplaceText() const { return QStringToAnsi(cbReplaceText->currentText()); }

void TfrmReplace::AdvGlowButton1Click() {
  UpdateBoxHistory(cbReplaceText);
  TfrmSearch::AdvGlowButton1Click();
}

// ---- Go To Line ----------------------------------------------------------------

TfrmGotoLine::TfrmGotoLine(QWidget* parent) : QDialog(parent) {
  setObjectName("frmGotoLine");
  setWindowTitle("Go To Line");
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel("Go To Line Nuber", this);
  seLine = new QSpinBox(this);
  seLine->setObjectName("seLine");
  seLine->setAlignment(Qt::AlignRight);
  seLine->setMinimum(1);
  seLine->setMaximum(1);
  seLine->setValue(1);
  label->setBuddy(seLine);
  layout->addWidget(label);
  layout->addWidget(seLine);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

// The floor of 1 keeps the maximum from falling below the minimum when there are 0 lines. The spin
// box pulls its value into the new range: 50 with a maximum of 20 becomes 20.
void TfrmGotoLine::SetMaximum(int maximum) { seLine->setMaximum(std::max(1, maximum)); }

int TfrmGotoLine::Line() const { return seLine->value(); }

void TfrmGotoLine::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  seLine->setFocus();
  seLine->selectAll();
}

void TfrmGotoLine::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Turns typed but not yet evaluated digits into the value before closing, so Line returns what
    // the user sees.
    seLine->interpretText();
    accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// ---- replace prompt -------------------------------------------------------------

TfrmReplaceDlg::TfrmReplaceDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("frmReplaceDlg");
  setWindowTitle("Replace Text");
  setMinimumWidth(kMinimumWidth);
  auto* grid = new QGridLayout(this);
  Icon = new QLabel(this);
  Icon->setObjectName("Icon");
  // Margin, icon and spacing together take 59 pixels, where the text column starts; with a margin
  // of 9 and a spacing of 6 the icon gets 44. SetInstruction counts on the same 59.
  Icon->setFixedWidth(59 - grid->contentsMargins().left() - grid->horizontalSpacing());
  lblInstruction = new QLabel(this);
  lblInstruction->setObjectName("lblInstruction");
  QFont bold = lblInstruction->font();
  bold.setBold(true);
  lblInstruction->setFont(bold);
  lblContent = new QLabel(this);
  lblContent->setObjectName("lblContent");
  grid->addWidget(Icon, 0, 0, 2, 1, Qt::AlignTop);
  grid->addWidget(lblInstruction, 0, 1);
  grid->addWidget(lblContent, 1, 1);
  auto* buttons = new QHBoxLayout;
  cbShowResults = new QCheckBox("Show search results ", this);
  cbShowResults->setObjectName("cbShowResults");
  cbShowResults->setChecked(true);
  cbShowResults->setMinimumWidth(cbShowResults->sizeHint().width());
  buttons->addWidget(cbShowResults);
  buttons->addStretch();
  auto button = [this, buttons](const char* name, const char* caption, int result) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    // Without auto-default, the button that Enter presses does not follow the focus but stays the
    // one SetMode chose.
    b->setAutoDefault(false);
    // The code becomes the return value of exec; Escape instead ends the dialog through reject
    // with 0.
    connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
    buttons->addWidget(b);
    return b;
  };
  btnYes = button("btnYes", "&Yes", 100);
  btnYesToAll = button("btnYesToAll", "Yes to &all", 101);
  btnNo = button("btnNo", "&No", 102);
  btnCancel = button("btnCancel", "&Cancel", 103);
  grid->addLayout(buttons, 2, 0, 1, 2);
  // mode_ starts as rmSummary, so this call is not cut short as a repeat and sets up icon, buttons
  // and texts.
  SetMode(rmAsk);
}

// A real change of mode overwrites both texts with placeholders, and a repeated mode leaves the
// old ones, so callers have to set theirs after this call each time.
void TfrmReplaceDlg::SetMode(TMode mode) {
  if (mode == mode_) return;
  mode_ = mode;
  const bool ask = mode == rmAsk;
  Icon->setPixmap(style()->standardIcon(ask ? QStyle::SP_MessageBoxQuestion : QStyle::SP_MessageBoxInformation)
                      .pixmap(32, 32));
  btnYes->setVisible(ask);
  btnYesToAll->setVisible(ask);
  btnNo->setVisible(ask);
  btnCancel->setText(ask ? "&Cancel" : "&Ok");
  cbShowResults->setVisible(ask);
  (ask ? btnYes : btnCancel)->setFocus();
  (ask ? btnYes : btnCancel)->setDefault(true);
  if (ask) {
    btnCancel->setDefault(false);
    SetContent("Select one of the available options.");
    SetInstruction("Do you want to replace this instance of ''?");
  } else {
    SetContent("Found '', replaced '' instances.");
    SetInstruction("Search finished.");
  }
}

void TfrmReplaceDlg::SetInstruction(const QString& text) {
  if (text == lblInstruction->text()) return;
  QFontMetrics metrics(lblInstruction->font());
  int width = metrics.horizontalAdvance(text);
  int quote = text.indexOf('\'');
  // The estimate is 59 pixels on the left, the text, and 20 on the right. A text of 420 needs 499,
  // over 468, so it is broken before its first quote; parts of 300 and 120 need 379, and the width
  // is set to 468.
  if (59 + width + 20 > kMinimumWidth && quote >= 0) {
    QString first = text.left(quote), second = text.mid(quote);
    int longer = std::max(metrics.horizontalAdvance(first), metrics.horizontalAdvance(second));
    lblInstruction->setText(first + "\n" + second);
    resize(std::max(kMinimumWidth, 59 + 20 + longer), height());
  } else {
    // A long text without a quote wraps in the label.
    lblInstruction->setWordWrap(quote < 0 && 59 + width + 20 > kMinimumWidth);
    lblInstruction->setText(text);
    // The width grows with the text up to twice the minimum, 936: a text of 600 gets 679 on one
    // line, one of 1000 is held at 936 and wraps.
    resize(std::max(kMinimumWidth, std::min(59 + 20 + width, 2 * kMinimumWidth)), height());
  }
}

void TfrmReplaceDlg::SetContent(const QString& text) { lblContent->setText(text); }

int TfrmReplaceDlg::Run() { return Runner ? Runner(*this) : exec(); }

int TfrmReplaceDlg::ShowSummary(const QString& instruction, const QString& content, bool force) {
  // -1 is none of the button codes, so a caller can tell that nothing was shown. The check box
  // keeps its state while hidden in summary mode.
  if (!force && !cbShowResults->isChecked()) return -1;
  SetMode(rmSummary);
  SetContent(content);
  SetInstruction(instruction);
  return Run();
}

int TfrmReplaceDlg::ShowSummaryAt(const QString& instruction, const QString& content, bool force, int top,
                                  int left) {
  // Tested here as well, so that a suppressed summary does not move the window.
  if (!force && !cbShowResults->isChecked()) return -1;
  move(left, top);
  return ShowSummary(instruction, content, force);
}

// The size the prompt has once laid out (before its first showing the
// widget's own size is not yet that).
QSize TfrmReplaceDlg::PromptSize() const {
  const QSize hint = sizeHint().expandedTo(minimumSizeHint());
  // Height comes from the hint alone, so a taller size left by an earlier text is not kept; a
  // greater width is.
  return {std::max(width(), hint.width()), hint.height()};
}

// topLeft goes both ways: it places the prompt, then returns where the user left it, so the next
// one can open there. The resize follows the texts because the size hint depends on them.
int TfrmReplaceDlg::Execute(const std::string& text, QPoint& topLeft) {
  SetMode(rmAsk);
  SetContent("Select one of the available options.");
  SetInstruction(AnsiToQString(text));
  resize(PromptSize());
  move(topLeft);
  int result = Run();
  topLeft = pos();
  return result;
}

}  // namespace qb::ide::editor
