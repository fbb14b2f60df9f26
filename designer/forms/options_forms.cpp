/*
 * Builds the Project Settings form and the board wizard, two hosts that take turns holding one set
 * of option pages. Model commands reach each form's Update, which docks the pages, fills or
 * selects the board list, or redraws the wizard's buttons and steps. Docking moves the pages
 * widget itself, so the host that had it is left empty until its own TakeTabs runs again. A board
 * whose name is not in the list passes through TakeDetectedBoard, which may write a definition
 * file for it and ask for the list again.
 */
#include "designer/forms/options_forms.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <filesystem>

#include "designer/core/board.h"
#include "designer/core/board_defs.h"
#include "designer/core/project_pnra.h"
#include "ide/common/dialogs.h"
#include "designer/forms/options_tabs.h"
#include "platform/qt/qt_text.h"

namespace qb::designer {

using platform::AnsiToQString;

namespace {

// Gives the host a layout without margins on first use and moves the form into it; a null form or
// host changes nothing.
void Dock(QWidget* form, QWidget* host) {
  if (!form || !host) return;
  if (!host->layout()) {
    auto* l = new QVBoxLayout(host);
    l->setContentsMargins(0, 0, 0, 0);
  }
  // This must be read before setParent, which would make the answer true for every form. setParent
  // also hides the widget, so both branches below have to show it again.
  const bool moved = form->parentWidget() != nullptr;
  form->setParent(host);
  host->layout()->addWidget(form);
  // Moving between the two hosts is no new showing of the pages.
  if (moved)
    ShowQuietly(form);
  else
    form->show();
}

}  // namespace

// ---- Project Settings --------------------------------------------------------------------

TfrmPNRAOptions::TfrmPNRAOptions(QWidget* parent) : QWidget(parent) {
  setObjectName("frmPNRAOptions");
  auto* v = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel("Board:", this));
  BoardCB = new QComboBox(this);
  // Snapshots store control values by object name and look for "BoardCB" in particular, so
  // renaming a control here affects what Cancel can restore.
  BoardCB->setObjectName("BoardCB");
  BoardCB->addItem("Custom");
  row->addWidget(BoardCB, 1);
  NewBoardBtn = new QPushButton("Create new pattern", this);
  NewBoardBtn->setObjectName("NewBoardBtn");
  row->addWidget(NewBoardBtn);
  v->addLayout(row);
  TabsHost = new QWidget(this);
  TabsHost->setObjectName("TabsHost");
  v->addWidget(TabsHost, 1);
}

void TfrmPNRAOptions::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Showings made through ShowQuietly, such as the return from the wizard, do not run ShowHandler.
  if (!TakeQuietShow(this) && ShowHandler) ShowHandler();
}

// Refills the list and keeps the selected text if it is still there. If it is gone, findText gives
// -1 and max turns that into 0, the "Custom" entry. Signals are blocked so that clearing and
// refilling do not look like a choice of board.
void TfrmPNRAOptions::SetBoardNames(const TStringList& names) {
  const QString text = BoardCB->currentText();
  const QSignalBlocker block(BoardCB);
  BoardCB->clear();
  BoardCB->addItem("Custom");
  for (const auto& name : names) BoardCB->addItem(AnsiToQString(name));
  BoardCB->setCurrentIndex(std::max(0, BoardCB->findText(text)));
}

// Fixed-string matching ignores case, so "myboard" finds "MyBoard". When the name is missing,
// false is returned and both selection and tag stay untouched.
bool TfrmPNRAOptions::SelectBoard(const QString& name) {
  const int at = BoardCB->findText(name, Qt::MatchFixedString);
  if (at < 0) return false;
  if (at != BoardCB->currentIndex()) {
    // The index signal is emitted inside setCurrentIndex, so the tag has to be 1 before that call
    // for a handler to tell this change from the user's own; it goes back to 0 afterwards.
    SetControlTag(BoardCB, 1);
    BoardCB->setCurrentIndex(at);
  }
  SetControlTag(BoardCB, 0);
  return true;
}

void TfrmPNRAOptions::TakeDetectedBoard(TBoard& board) {
  const QString name = AnsiToQString(board.Name);
  // A board one of the folders holds is no new one: the list was only not
  // read yet (a project opened before the options were shown).
  if (!board.Name.empty() && IsSafeBoardName(board.Name) && !BoardDefsFolder().BoardFileName(board.Name).empty()) {
    // The list is read again before the second attempt; if the name is still not in it, the
    // selection falls back to "Custom".
    SetBoardNames(GetBoardDefinitionNames());
    if (!SelectBoard(name)) SelectBoard("Custom");
    return;
  }
  // Until the board has a file, the list shows the custom entry; the board
  // itself stays the project's.
  SelectBoard("Custom");
  // A board without name and display size was never read (its project's
  // designer file could not be): there is nothing to save or to complain
  // about.
  if (board.Name.empty() && board.Size.empty() && board.Width == 0 && board.Height == 0) return;
  // The name becomes a file name in the user's board folder: it must stay
  // a plain name there.
  if (board.Name.empty() || !IsSafeBoardName(board.Name)) {
    if (Dialogs)
      Dialogs->ShowError("Board definition not saved",
                         "The board name \"" + name + "\" cannot name a board definition file.",
                         "A board name must not be empty and must not hold \"/\", \"\\\", \"..\", control "
                         "characters or any of < > : \" | ? *.");
    return;
  }
  if (Dialogs)
    Dialogs->ShowInfo("New Board Definition \"" + name + "\" has been detected.",
                      "Board def file for this Board Definition will be added.",
                      "NOTE: Board Deginition file will be made just for current selected language.");
  const std::string file = BoardDefsFolder().UserBoardFileName(board.Name);
  try {
    // With an error code create_directories does not throw for a file system error, and the result
    // is not examined. An exception from the save is what leads to the message below and leaves
    // "Custom" selected.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
    board.SaveToXML(file);
  } catch (const std::exception& e) {
    if (Dialogs) Dialogs->ShowError("Board definition not saved", AnsiToQString(e.what()), QString());
    return;
  }
  // The request has to come after the file is written and before the selection: the answer refills
  // the list through Update, and only then can SelectBoard find the new name.
  ControlCenter().Send("get board defs");
  SelectBoard(name);
}

void TfrmPNRAOptions::TakeTabs(TfrmPNRAOptionsTabs* tabs) {
  if (!tabs) return;
  // The mode is set before docking because Dock shows the pages.
  tabs->SetWizardMode(false);
  Dock(tabs, TabsHost);
}

void TfrmPNRAOptions::Update(TCommand& command) {
  const std::string& name = command.GetName();
  if (name == "get board defs") {
    if (auto* list = dynamic_cast<TNameList*>(command.GetObject())) SetBoardNames(list->Names);
  } else if (name == "send boardDef object") {
    // Detection runs only when the board's name has no entry in the list; a known board is simply
    // selected.
    if (auto* board = dynamic_cast<TBoard*>(command.GetObject()))
      if (!SelectBoard(AnsiToQString(board->Name))) TakeDetectedBoard(*board);
  } else if (name == "reguire PNRAOptionsTabs form for PNRAOptions") {
    TakeTabs(dynamic_cast<TfrmPNRAOptionsTabs*>(command.GetObject()));
  } else if (name == "update contrls style and colors") {
    TakeColourStyle(*this, command.GetPointer());
  }
}

// ---- the board wizard ---------------------------------------------------------------------

TfrmPatternWizard::TfrmPatternWizard(QWidget* parent) : QWidget(parent) {
  setObjectName("frmPatternWizard");
  resize(696, 529);
  auto* v = new QVBoxLayout(this);
  auto* h = new QHBoxLayout;
  Navigation_LB = new QListWidget(this);
  Navigation_LB->setObjectName("Navigation_LB");
  Navigation_LB->setFixedWidth(155);
  // The list only displays progress, so its entries cannot be selected.
  Navigation_LB->setSelectionMode(QAbstractItemView::NoSelection);
  h->addWidget(Navigation_LB);
  MainPanel = new QWidget(this);
  MainPanel->setObjectName("MainPanel");
  h->addWidget(MainPanel, 1);
  v->addLayout(h, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  Back_Btn = new QPushButton("&Back", this);
  Back_Btn->setObjectName("Back_Btn");
  Back_Btn->setEnabled(false);
  Next_Btn = new QPushButton("&Next", this);
  Next_Btn->setObjectName("Next_Btn");
  Next_Btn->setDefault(true);
  Cancel_Btn = new QPushButton("&Cancel", this);
  Cancel_Btn->setObjectName("Cancel_Btn");
  for (QPushButton* b : {Back_Btn, Next_Btn, Cancel_Btn}) bottom->addWidget(b);
  v->addLayout(bottom);
}

void TfrmPatternWizard::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!TakeQuietShow(this) && ShowHandler) ShowHandler();
}

void TfrmPatternWizard::TakeTabs(TfrmPNRAOptionsTabs* tabs) {
  if (!tabs) return;
  tabs->SetWizardMode(true);
  Dock(tabs, MainPanel);
}

// Counts the visible tabs before the current one, which gives the position in the step list. With
// tab 2 hidden and tab 3 current, tabs 0 and 1 count and the result is 2, the entry "3. Set TFT
// settings" of the five-step list. A widget that is no tab widget gives -1.
int TfrmPatternWizard::VisiblePageIndex(QWidget* pager) {
  auto* tabs = qobject_cast<QTabWidget*>(pager);
  if (!tabs) return -1;
  int at = 0;
  for (int i = 0; i < tabs->currentIndex(); ++i)
    if (tabs->isTabVisible(i)) ++at;
  return at;
}

TStringList TfrmPatternWizard::StepList(int current) const {
  TStringList steps = {"    1. Set board name", "    2. Set general settings"};
  if (CustomRoutinesStep) {
    for (const char* s : {"    3. Set active routines", "    4. Set TFT settings", "    5. Set TP settings",
                          "    6. Set resource settings"})
      steps.push_back(s);
  } else {
    for (const char* s : {"    3. Set TFT settings", "    4. Set TP settings", "    5. Set resource settings"})
      steps.push_back(s);
  }
  // The current step is marked before the three heading lines go in front. Afterwards every step
  // sits three places further down, and index 0 would be an empty line.
  BoldItem(steps, current);
  steps.insert(steps.begin(), {"", "    <b><u>Steps:                               </u></b>", ""});
  return steps;
}

void TfrmPatternWizard::UpdateButtons(QWidget* pager) {
  auto* tabs = qobject_cast<QTabWidget*>(pager);
  if (!tabs) return;
  Back_Btn->setEnabled(tabs->currentIndex() > 0);
  // This uses the pager's own index and count, hidden tabs included, unlike the step list: with
  // six tabs, index 5 shows "Finish".
  if (tabs->currentIndex() + 1 == tabs->count()) {
    Next_Btn->setText("Finish");
  } else {
    Next_Btn->setText("Next");
  }
}

void TfrmPatternWizard::UpdateStepList(QWidget* pager) {
  if (!qobject_cast<QTabWidget*>(pager)) return;
  Navigation_LB->clear();
  for (const auto& step : StepList(VisiblePageIndex(pager))) {
    auto* item = new QListWidgetItem(Navigation_LB);
    // The text is kept under UserRole rather than as the item's display text, which would be
    // painted beneath the label.
    item->setData(Qt::UserRole, AnsiToQString(step));
    // Rich text collapses runs of spaces, so they become non-breaking ones to keep the
    // indentation. The replacement also reaches inside tags, so step texts must use tags without
    // spaces or attributes.
    auto* label = new QLabel(QString(AnsiToQString(step)).replace(" ", "&nbsp;"), Navigation_LB);
    label->setTextFormat(Qt::RichText);
    Navigation_LB->setItemWidget(item, label);
  }
}

void TfrmPatternWizard::Update(TCommand& command) {
  const std::string& name = command.GetName();
  if (name == "reguire PNRAOptionsTabs form for PatternWizardForm") {
    TakeTabs(dynamic_cast<TfrmPNRAOptionsTabs*>(command.GetObject()));
  } else if (name == "options pager index has changed") {
    QWidget* pager = WidgetOf(command.GetObject());
    UpdateButtons(pager);
    UpdateStepList(pager);
  } else if (name == "set active CB is clicked") {
    // Only the flag changes here; the five or six steps appear when UpdateStepList next runs, for
    // example on a page change.
    CustomRoutinesStep = OptionBoolText(command.GetText());
  } else if (name == "update contrls style and colors") {
    TakeColourStyle(*this, command.GetPointer());
  }
}

}  // namespace qb::designer
