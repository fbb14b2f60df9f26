/*
 * Ties the options window, its tabbed pages and the new-board wizard to one model by means of
 * named commands. A control's signal sends a command; the Handle methods act on its name and
 * mostly pass it to the model, which the three forms observe. Values stay in the controls until
 * OK, when the pages are written into the model's board; a snapshot taken as each form is shown
 * lets Cancel put the controls back. The wizard builds and saves a board of its own, which this
 * controller owns until OK hands it to the project. The board check has to run before the OK
 * sequence, because it sets the flag that the latter reads.
 */
#include "designer/forms/options_controller.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <filesystem>

#include "designer/core/board_defs.h"
#include "designer/core/diagram_utils.h"
#include "designer/core/project_pnra.h"
#include "designer/workspace/display_controller.h"
#include "ide/common/dialogs.h"
#include "ide/common/ide_utils.h"
#include "ide/common/launcher.h"
#include "platform/paths.h"
#include "platform/qt/qt_file_names.h"
#include "platform/qt/qt_text.h"
#include "platform/text.h"

namespace qb::designer {

using platform::AnsiToQString;
using platform::QStringToAnsi;

namespace {

// A range test, both ends included, so it depends on the order of the controller enumeration: a
// type numbered between the two ends counts as FT8xx.
bool IsFT8xxType(int type) { return type >= _ctFT800 && type <= _ctFT813; }

// The pages can be docked into the options window or the wizard, so a walk through one form's
// children can meet another form. Collect and ApplyConnections use this test to stop there.
bool IsForm(const QWidget* w) {
  return qobject_cast<const TfrmPNRAOptionsTabs*>(w) || qobject_cast<const TfrmPNRAOptions*>(w) ||
         qobject_cast<const TfrmPatternWizard*>(w);
}

// The kinds a snapshot keeps, in the order they are restored.
enum TKind { kCombo, kCheck, kRadio, kMemo, kNumber, kEdit, kLabeled, kNone };

// Decides whether and how a snapshot keeps a widget. A widget without a name cannot be found
// again, and names starting with "qt_" belong to Qt's own inner widgets, so both are left out.
// Capture and Restore both rely on this one answer, so a new kind needs a branch here, in ValueOf
// and in SetValue.
TKind KindOf(const QWidget* w) {
  const QString name = w->objectName();
  if (name.isEmpty() || name.startsWith("qt_")) return kNone;
  // A combo with the "plainCombo" property set is left out of the snapshots.
  if (auto* combo = qobject_cast<const QComboBox*>(w)) return combo->property("plainCombo").toBool() ? kNone : kCombo;
  if (qobject_cast<const QCheckBox*>(w)) return kCheck;
  if (qobject_cast<const QRadioButton*>(w)) return kRadio;
  if (qobject_cast<const QPlainTextEdit*>(w)) return kMemo;
  if (qobject_cast<const QSpinBox*>(w)) return kNumber;
  if (qobject_cast<const TLabeledEdit*>(w)) return kLabeled;
  // The edit inside a labelled edit, spin box or combo is part of that control, which already
  // stands for the value. Counting it as well would store the same value twice.
  if (qobject_cast<const QLineEdit*>(w)) {
    QWidget* parent = w->parentWidget();
    if (qobject_cast<TLabeledEdit*>(parent) || qobject_cast<QAbstractSpinBox*>(parent) ||
        qobject_cast<QComboBox*>(parent))
      return kNone;
    return kEdit;
  }
  return kNone;
}

// Every control of a form by name, without the controls of the forms
// docked into it.
void Collect(QWidget* root, QWidget* w, std::map<QString, QWidget*>& out) {
  // Widgets without a kind are not recorded but are still searched, since group boxes, pages and
  // the inner stack of a tab widget hold the real controls. When a name occurs twice, emplace
  // keeps the first one found.
  for (QObject* child : w->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (!widget || (widget != root && IsForm(widget))) continue;
    if (KindOf(widget) != kNone) out.emplace(widget->objectName(), widget);
    Collect(root, widget, out);
  }
}

// Each value is kept as text in the form SetValue reads back: a ticked box is "True", a spin box
// at 320 is "320".
QString ValueOf(QWidget* w) {
  switch (KindOf(w)) {
    case kCombo: return static_cast<QComboBox*>(w)->currentText();
    case kCheck:
    case kRadio: return static_cast<QAbstractButton*>(w)->isChecked() ? "True" : "False";
    case kMemo: return static_cast<QPlainTextEdit*>(w)->toPlainText();
    case kNumber: return QString::number(static_cast<QSpinBox*>(w)->value());
    case kEdit: return static_cast<QLineEdit*>(w)->text();
    case kLabeled: return static_cast<TLabeledEdit*>(w)->Edit->text();
    default: return {};
  }
}

// Signals are blocked while the value is set, so restoring a form does not run the change handlers
// and mark the options as changed.
void SetValue(QWidget* w, const QString& value) {
  const QSignalBlocker block(w);
  switch (KindOf(w)) {
    case kCombo: {
      auto* combo = static_cast<QComboBox*>(w);
      // A text that is no longer in the list goes into the edit field of an editable combo; a
      // fixed list keeps its present selection.
      const int at = combo->findText(value);
      if (at >= 0)
        combo->setCurrentIndex(at);
      else if (combo->isEditable())
        combo->setEditText(value);
      break;
    }
    // Qt ignores setChecked(false) on the checked button of an exclusive group. A radio group is
    // therefore restored by the button stored as "True", which unchecks the others.
    case kCheck:
    case kRadio: static_cast<QAbstractButton*>(w)->setChecked(value == "True"); break;
    case kMemo: static_cast<QPlainTextEdit*>(w)->setPlainText(value); break;
    case kNumber: static_cast<QSpinBox*>(w)->setValue(value.toInt()); break;
    case kEdit: static_cast<QLineEdit*>(w)->setText(value); break;
    case kLabeled: {
      // Blocking the outer widget does not block its children, and the text signals come from the
      // inner edit, so that one needs a blocker of its own.
      const QSignalBlocker inner(static_cast<TLabeledEdit*>(w)->Edit);
      static_cast<TLabeledEdit*>(w)->Edit->setText(value);
      break;
    }
    default: break;
  }
}

TStringList MemoLines(const QPlainTextEdit* memo) {
  TStringList out;
  const QString text = memo->toPlainText();
  // Splitting an empty text would give one empty line; this keeps an empty memo an empty list. A
  // text "a\n" still gives two lines, "a" and an empty one.
  if (text.isEmpty()) return out;
  for (const QString& l : text.split('\n')) out.push_back(QStringToAnsi(l));
  return out;
}

std::string Text(const QWidget* w) { return QStringToAnsi(ControlText(w)); }

}  // namespace

// ---- snapshots ---------------------------------------------------------------------------

void TProjectPNRAMemento::Capture(QWidget* component) {
  if (!component) return;
  std::map<QString, QWidget*> controls;
  Collect(component, component, controls);
  FValues.clear();
  for (const auto& [name, w] : controls) {
    FValues.emplace_back(name, ValueOf(w));
    // The board name is also kept apart from the other values, because CheckBoardChange compares
    // it with the board chosen at OK.
    if (name == "BoardCB") BoardName = QStringToAnsi(ValueOf(w));
  }
}

void TProjectPNRAMemento::Restore(QWidget* form) {
  if (!form) return;
  std::map<QString, QWidget*> controls;
  Collect(form, form, controls);
  // One pass per kind in the order of the enumeration: all combos are set before the first check
  // box, and labelled edits come last. A stored name that the form no longer has is skipped.
  for (int kind = kCombo; kind < kNone; ++kind)
    for (const auto& [name, value] : FValues) {
      auto it = controls.find(name);
      if (it != controls.end() && KindOf(it->second) == kind) SetValue(it->second, value);
    }
}

// ---- construction and bindings ---------------------------------------------------------

TPNRAOptionsController::TPNRAOptionsController(ide::IDialogs& dialogs, ide::TLauncher* launcher)
    : FDialogs(dialogs), FLauncher(launcher) {
  OptionsChanged = false;
  FModel = std::make_unique<TPNRAOptionsModel>(ide::GetProductTitle());
  FTabs = new TfrmPNRAOptionsTabs;
  FOptions = new TfrmPNRAOptions;
  FWizard = new TfrmPatternWizard;
  BindHandlers();
  {
    // The handlers are already bound at this point, so without the blocker filling the list would
    // send "TPcontrollerCB has changed" from within the constructor.
    const QSignalBlocker block(FTabs->TouchPanelControllerCB);
    FTabs->TouchPanelControllerCB->clear();
    FTabs->TouchPanelControllerCB->addItems({"Default", "STMPE610"});
  }
  FModel->Attach(FTabs);
  FModel->Attach(FOptions);
  FModel->Attach(FWizard);
}

TPNRAOptionsController::~TPNRAOptionsController() {
  // The pages may be docked into one of the other forms: free them first.
  delete FTabs.data();
  // A deleted Qt child takes itself out of its parent's list, so the form that held the pages does
  // not delete them a second time.
  delete FWizard.data();
  delete FOptions.data();
}

// The common end of most control handlers. The command reaches the model through the list at the
// end of HandleObject; the flag is kept until OK, where it becomes the "True" or "False" text of
// the success command.
void TPNRAOptionsController::Changed() {
  Send("PNRA options has changed");
  OptionsChanged = true;
}

void TPNRAOptionsController::BindHandlers() {
  TfrmPNRAOptionsTabs* t = FTabs;
  auto formShow = [this](const char* name, QWidget* form) {
    // HandleObject answers this command by taking the form's snapshot. The flag is cleared only
    // afterwards, so control changes made while the form is being shown do not count as an edit.
    SendObject(name, dynamic_cast<TObject*>(form));
    OptionsChanged = false;
  };
  FOptions->ShowHandler = [this, formShow] { formShow("PNRA options form show", FOptions); };
  t->ShowHandler = [this, formShow] { formShow("PNRA options tabs show", FTabs); };
  FWizard->ShowHandler = [this, formShow] { formShow("PNRA options wizard", FWizard); };

  for (const char* memo : {"InitMCU_Memo", "ADC_CODE_Memo", "SetIndex_Memo", "WriteCommand_Memo", "WriteData_Memo",
                           "AdditionalCode_Memo", "GlobalDeclMEMO", "ReadCodeMEMO", "InitCodeMEMO"})
    QObject::connect(t->Control<QPlainTextEdit>(memo), &QPlainTextEdit::textChanged, t, [this] { Changed(); });
  for (QSpinBox* spin : {t->DisplayWidth_Edt, t->DisplayHeight_Edt})
    QObject::connect(spin, &QSpinBox::valueChanged, t, [this] { Changed(); });
  // textChanged also fires when code fills the field, unlike the textEdited used in the next loop,
  // which needs the user to type.
  for (const char* edit : {"READ_X_CH_NO", "READ_Y_CH_NO", "XMIN_Edit", "YMIN_Edit", "XMAX_Edit", "YMAX_Edit"})
    QObject::connect(t->Control<QLineEdit>(edit), &QLineEdit::textChanged, t, [this] { Changed(); });
  // Every other edit, check box and combo of the pages is an options change
  // too (the pages' own handlers).
  for (QLineEdit* edit : t->findChildren<QLineEdit*>())
    if (KindOf(edit) != kNone || qobject_cast<TLabeledEdit*>(edit->parentWidget()))
      QObject::connect(edit, &QLineEdit::textEdited, t, [this] { Changed(); });
  QObject::connect(t->BackLight_Intensity_FT800, &QSlider::valueChanged, t, [this] { Changed(); });
  QObject::connect(t->Interrupt_Triggers_STMPE610, &QListWidget::itemChanged, t, [this] { Changed(); });

  // Buttons by name.
  auto button = [this](QPushButton* b) {
    // One lambda serves all five buttons and tells them apart by object name; another name would
    // send nothing. The button goes along with its command because WizardNextSequence reads its
    // caption to tell Next from Finish.
    const QString name = b->objectName();
    if (name == "Cancel_Btn")
      SendObject("Cancel new board wizard", ControlObject(b));
    else if (name == "NewBoardBtn")
      Send("on show patter wizard button click");
    else if (name == "Back_Btn")
      SendObject("board wizard back button click", ControlObject(b));
    else if (name == "Next_Btn")
      SendObject("board wizard next button click", ControlObject(b));
    else if (name == "locateResource_Btn")
      SendObject("locate ext memory resources", ControlObject(b));
  };
  for (QPushButton* b : {FOptions->NewBoardBtn, FWizard->Cancel_Btn, FWizard->Back_Btn, FWizard->Next_Btn,
                         t->locateResource_Btn})
    QObject::connect(b, &QPushButton::clicked, b, [button, b] { button(b); });
  FWizard->Navigation_LB->setEnabled(true);

  // Combos.
  t->ComboChangeHandler = [this](QComboBox* combo) {
    if (combo->objectName() == "ControllerCB") {
      // Applies while the wizard builds a pattern from scratch: the model's board is unlocked
      // before the command goes out, so whoever handles it finds the board unlocked.
      if (ActiveDesignerProject && ActiveDesignerProject->BoardWizardRunning && !FromExistingPattern && FModel->Board)
        FModel->Board->Locked = false;
      SendObject("controllerCB has changed", ControlObject(combo));
      SendCommand(std::make_unique<TCommand>("on form show event"));
    } else if (combo->objectName() == "TouchPanelControllerCB") {
      SendObject("TPcontrollerCB has changed", ControlObject(combo));
    }
    Changed();
  };
  for (QComboBox* combo : t->findChildren<QComboBox*>()) {
    // BoardCB gets its own connection below, because choosing a board follows other rules than a
    // plain option change. MediaCB is not connected here at all.
    if (combo == t->BoardCB || combo == t->MediaCB) continue;
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [this, combo] {
      // The handler is looked up when the signal arrives, so one assigned later is the one that
      // runs.
      if (FTabs) FTabs->ComboChangeHandler(combo);
    });
  }
  auto boardCombo = [this](QComboBox* combo) {
    // Tag 1 means "this change was made by code, do not load the board"; the wizard's finish uses
    // it. The tag is dropped after each event, so it covers one change. An empty text, as when the
    // list is cleared, loads nothing either.
    if (!combo->currentText().isEmpty() && ControlTag(combo) != 1) SendText("board CB changed", Text(combo));
    SetControlTag(combo, 0);
  };
  // This combo reacts to every change of index, also one made by code, which is why the tag
  // exists. The combo on the pages uses activated instead, which Qt emits only for a choice by the
  // user.
  QObject::connect(FOptions->BoardCB, &QComboBox::currentIndexChanged, FOptions->BoardCB,
                   [boardCombo, this] { boardCombo(FOptions->BoardCB); });
  QObject::connect(t->BoardCB, &QComboBox::activated, t->BoardCB, [boardCombo, t] { boardCombo(t->BoardCB); });

  // Radio buttons.
  for (QRadioButton* radio : {t->Preset_RB, t->Manual_RB, t->Preset_RB_FT800, t->Manual_RB_FT800, t->Preset_RB_STMPE610,
                              t->Manual_RB_STMPE610, t->Preset_RB_TSC2006, t->Manual_RB_TSC2006, t->CodeRB, t->BinaryRB})
    QObject::connect(radio, &QRadioButton::clicked, radio, [this, radio] {
      // The eight preset and manual buttons share one command, and the receiver tells them apart
      // by the object sent. clicked is not emitted by setChecked, so code that sets a button does
      // not come through here.
      const QString name = radio->objectName();
      SendObject(name == "BinaryRB"  ? "external memory enabled"
                 : name == "CodeRB" ? "internal memory enabled"
                                    : "preset enabled click",
                 ControlObject(radio));
      Changed();
    });
  QObject::connect(t->FromScratch_RB, &QRadioButton::clicked, t, [this] {
    // The board is unlocked before the command is sent. Changed is not called here; the
    // OptionsChanged flag is set when the wizard finishes.
    if (FModel->Board) FModel->Board->Locked = false;
    SendObject("new hw pattern from strach", ControlObject(FTabs->FromScratch_RB));
    Send("PNRA options has changed");
  });
  QObject::connect(t->FromExisting_RB, &QRadioButton::clicked, t, [this] {
    if (FModel->Board) FModel->Board->Locked = false;
    SendObject("new hw pattern from existing one", ControlObject(FTabs->FromExisting_RB));
    Send("PNRA options has changed");
  });
  for (QCheckBox* box : {t->EnableTPCheckBox, t->EnableTPCheckBox_FT800, t->EnableTPCheckBox_STMPE610,
                         t->EnableTPCheckBox_TIVA})
    QObject::connect(box, &QCheckBox::clicked, box, [this, box] {
      // The model's field is set first, so observers of the command already see the new state.
      // This command writes true as "-1" and false as "0", unlike the "True" and "False" of the
      // next one, so its receivers must test for these texts. The project gets the value at OK.
      FModel->TouchPanelEnabled = box->isChecked();
      SendText("touch panel enabled click", box->isChecked() ? "-1" : "0");
      Changed();
    });
  for (QCheckBox* box : {t->Jpeg2BmpCHB, t->FileSystemCHB})
    QObject::connect(box, &QCheckBox::clicked, box, [this] { Changed(); });
  QObject::connect(t->SetActiveCB, &QCheckBox::clicked, t, [this] {
    SendText("set active CB is clicked", FTabs->SetActiveCB->isChecked() ? "True" : "False");
    // The pager command is sent although the page stays the same, so that observers react to the
    // new state as they do to a change of page. The project is marked modified at once, without
    // waiting for OK.
    SendObject("options pager index has changed", ControlObject(FTabs->Options_pager));
    if (ActiveDesignerProject) ActiveDesignerProject->SetModified(true);
    Changed();
  });
  QObject::connect(t->Options_pager, &QTabWidget::currentChanged, t, [this] {
    SendObject("options pager index has changed", ControlObject(FTabs->Options_pager));
  });
  QObject::connect(t->BoardName_Edt, &QLineEdit::textChanged, t, [this] {
    SendText("new board name editBox", Text(FTabs->BoardName_Edt));
    Changed();
  });
}

// ---- routed commands ------------------------------------------------------------------------

void TPNRAOptionsController::HandleText(const std::string& name, const std::string& text) {
  TController::HandleText(name, text);
  if (name == "board CB changed") {
    // The model hears of the new board first; the general change notice follows. The last SendText
    // comes back to this method and reaches the model through the branch below.
    FModel->NotifyText(name, text);
    Send("PNRA options has changed");
    OptionsChanged = true;
    SendText("request for update unConfigs form", text);
  } else if (name == "edit project ok success" || name == "send device list to PNRAOptions" ||
             name == "send device clock to PNRAOptions" || name == "set active CB is clicked" ||
             name == "touch panel enabled click" || name == "request for update unConfigs form" ||
             name == "new board name editBox") {
    FModel->NotifyText(name, text);
  }
}

void TPNRAOptionsController::HandlePointer(const std::string& name, void* pointer) {
  TController::HandlePointer(name, pointer);
  if (name == "update contrls style and colors") FModel->NotifyPointer(name, pointer);
}

// The dispatcher for commands sent with Send or SendObject. Names are compared letter by letter,
// so odd spellings such as "strach", "reguire" and "wizad" must stay the same in the senders, here
// and in the observers.
void TPNRAOptionsController::HandleObject(const std::string& name, TObject* object) {
  TController::HandleObject(name, object);
  if (name == "require PNRAOptions form") {
    // The options form is announced first; the second command then asks for the pages to be placed
    // in it.
    SendObject("show PNRAOptions form", FOptions.data());
    SendObject("reguire PNRAOptionsTabs form for PNRAOptions", FTabs.data());
  } else if (name == "PNRA options form show") {
    TakeSnapshot(FOptionsSnapshot, FOptions);
    // Remembers the controller type at the moment of showing. CheckBoardChange falls back on it
    // for a board that has no file to read the type from.
    if (ActiveDesignerProject && ActiveDesignerProject->Board())
      FShownControllerType = ActiveDesignerProject->Board()->GetControllerType();
  } else if (name == "PNRA options tabs show") {
    TakeSnapshot(FTabsSnapshot, FTabs);
  } else if (name == "PNRA options wizard") {
    TakeSnapshot(FWizardSnapshot, FWizard);
  } else if (name == "edit project cancel button") {
    RestoreSnapshots();
    // A board the wizard made and OK never took is dropped.
    if (ActiveDesignerProject && FModel->Board != ActiveDesignerProject->Board()) {
      // The model is pointed back at the project's board before the wizard's board is freed; in
      // the other order it would for a moment point to a deleted board.
      FModel->Board = ActiveDesignerProject->Board();
      FNewBoard.reset();
    }
    for (QWidget* form : {static_cast<QWidget*>(FOptions), static_cast<QWidget*>(FTabs), static_cast<QWidget*>(FWizard)})
      if (form) form->hide();
  } else if (name == "ask for edit project ok") {
    // The check may ask the user. Only a true result starts the OK sequence; otherwise the refusal
    // command comes back to this method, where the snapshots are restored and the model is told.
    if (CheckBoardChange(FModel->Board ? FModel->Board->Name : std::string()))
      Send("edit project ok button");
    else
      Send("changing from FT8xx board def to non FT8xx board def not alowed");
  } else if (name == "edit project ok button") {
    OkSequence();
  } else if (name == "changing from FT8xx board def to non FT8xx board def not alowed") {
    RestoreSnapshots();
    FModel->NotifyObject(name, object);
  } else if (name == "get board defs") {
    // The list lives on the stack and is gone when this branch ends, so an observer that needs the
    // names later has to copy them during the call.
    TNameList list;
    list.Names = GetBoardDefinitionNames();
    FModel->NotifyObject(name, &list);
  } else if (name == "send pnra project object" || name == "get list of display controllers") {
    FModel->NotifyObject(name, object);
  } else if (name == "new hw pattern from strach") {
    FromExistingPattern = false;
    FModel->NotifyObject(name, object);
  } else if (name == "new hw pattern from existing one") {
    FromExistingPattern = true;
    FModel->NotifyObject(name, object);
    // The board selected in the options form becomes the starting point: this sends it through the
    // same path as a choice by the user, after the flag and the model have been set.
    SendText("board CB changed", Text(FOptions->BoardCB));
  } else if (name == "hide new board wizard") {
    if (ActiveDesignerProject) ActiveDesignerProject->BoardWizardRunning = false;
    FModel->NotifyObject(name, object);
  } else if (name == "show new board wizard") {
    if (ActiveDesignerProject) {
      // The project's board stays unlocked while the wizard runs; RestoreSnapshots locks it again.
      if (ActiveDesignerProject->Board()) ActiveDesignerProject->Board()->Locked = false;
      ActiveDesignerProject->BoardWizardRunning = true;
    }
    FModel->NotifyObject(name, object);
  } else if (name == "on show patter wizard button click") {
    SendObject("show new board wizard", FWizard.data());
    SendObject("reguire PNRAOptionsTabs form for PatternWizardForm", FTabs.data());
    SendObject("reassign boardCB", ControlObject(FOptions->BoardCB));
  } else if (name == "board wizard next button click") {
    WizardNextSequence(object);
  } else if (name == "board wizard back button click") {
    FModel->NotifyObject(name, object);
  } else if (name == "Cancel new board wizard") {
    // The wizard is hidden first. Then the board still selected in the options form is announced
    // again, so that the pages show it instead of the wizard's entries, and the pages are asked
    // back into the options form.
    SendObject("hide new board wizard", FWizard.data());
    SendText("board CB changed", Text(FOptions->BoardCB));
    SendObject("reguire PNRAOptionsTabs form for PNRAOptions", FTabs.data());
    Send("PNRA cancel wizad");
  } else if (name == "new board wizard finish") {
    OptionsChanged = true;
    SendObject("hide new board wizard", FWizard.data());
    SendObject("reguire PNRAOptionsTabs form for PNRAOptions", FTabs.data());
    // The new board's file is already saved, so asking for the names again brings it into the
    // combo. This has to happen before findText, which otherwise returns -1 and leaves the
    // selection as it was.
    Send("get board defs");
    const int at = FOptions->BoardCB->findText(FTabs->BoardName_Edt->text());
    if (at >= 0) {
      // The list selects the new board; the board already in the model is
      // that board, so nothing is loaded.
      SetControlTag(FOptions->BoardCB, 1);
      FOptions->BoardCB->setCurrentIndex(at);
      // If the combo already stood on this entry, setCurrentIndex emits nothing and the handler
      // never clears the tag. Without this line the user's next choice of a board would then be
      // ignored.
      SetControlTag(FOptions->BoardCB, 0);
    }
  } else if (name == "action external memory enabled") {
    {
      // Here external memory is switched on by a command and not by a click, so the button is set
      // silently. It is then sent as the object, as it is for a click.
      const QSignalBlocker block(FTabs->BinaryRB);
      FTabs->BinaryRB->setChecked(true);
    }
    FModel->NotifyObject(name, ControlObject(FTabs->BinaryRB));
  } else if (name == "locate ext memory resources") {
    LocateResourceFile();
  } else {
    // These commands need no work here and go to the model unchanged. A name found neither in a
    // branch above nor in this list ends here without effect, so a new command meant for the forms
    // has to be added.
    static const char* const kModel[] = {"preset enabled click",
                                         "reguire PNRAOptionsTabs form for PNRAOptions",
                                         "reguire PNRAOptionsTabs form for PatternWizardForm",
                                         "controllerCB has changed",
                                         "TPcontrollerCB has changed",
                                         "options pager index has changed",
                                         "reassign boardCB",
                                         "external memory enabled",
                                         "internal memory enabled",
                                         "PNRA cancel wizad",
                                         "PNRA options has changed",
                                         "show configs form",
                                         "load FT8xx TFT parameters to Tabs form",
                                         "load FT8xx TP parameters to Tabs form",
                                         "load Default TP paramteres to Tabs Form",
                                         "load STMPE610 TP paramteres to Tabs Form",
                                         "load TSC2006 TP paramteres to Tabs Form"};
    for (const char* known : kModel)
      if (name == known) {
        FModel->NotifyObject(name, object);
        return;
      }
  }
}

// ---- OK and the board check ----------------------------------------------------------------

void TPNRAOptionsController::OkSequence() {
  // With false the board takes its name from the options combo. The pages are written before the
  // success command, so its receivers find the board complete.
  ApplyPagesToBoard(FModel->Board, false);
  if (ActiveDesignerProject) {
    // The project takes over the wizard's board when the model is using it. Moving the unique_ptr
    // changes the owner, not the address, so FModel->Board remains valid.
    if (FNewBoard && FModel->Board == FNewBoard.get()) ActiveDesignerProject->SetBoard(std::move(FNewBoard));
    ActiveDesignerProject->TouchPanelEnabled = FModel->TouchPanelEnabled;
  }
  SendCommand(std::make_unique<TCommand>("edit project ok success", nullptr, nullptr,
                                         OptionsChanged ? "True" : "False", 0, true));
  if (BoardSwitchToFT8xx) Send("Update controls look when switching from NON ft800 to ft800 project type");
}

// Tells whether OK may go on, comparing the board name in the options snapshot with the new one.
// The old type is a, that of the project's present board is b. From another type to FT8xx the user
// is asked; from FT8xx to another type is refused; within either group the change passes without a
// question.
bool TPNRAOptionsController::CheckBoardChange(const std::string& newName) {
  BoardSwitchToFT8xx = true;
  bool result = true;
  if (!ActiveDesignerProject || !FOptionsSnapshot || !ActiveDesignerProject->Board()) return true;
  const std::string old = FOptionsSnapshot->BoardName;
  if (newName == old) return true;
  // A board name without a board file ("Custom", a project's own board)
  // has the controller the project's board had when the forms were shown.
  int a = FShownControllerType;
  const std::string oldFile = IsSafeBoardName(old) ? BoardDefsFolder().BoardFileName(old) : std::string();
  if (!oldFile.empty()) {
    // The project's board may hold the new choice by now, so the old type is read from the old
    // board's own file into a temporary board.
    TBoard temporary;
    temporary.LoadFromXML(oldFile, qb::ide::GetProductTitle());
    a = temporary.GetControllerType();
  }
  const int b = ActiveDesignerProject->Board()->GetControllerType();
  if (!IsFT8xxType(a) && IsFT8xxType(b)) {
    const int answer = FDialogs.AskWarning(
        "FT800 project change",
        "You are about to switch to FT800 controller type project. Please notice that some of the properties of "
        "objects will be changed or lost. Are you sure you want to continue?",
        "These changes are permanent. You will not be able to revert the changes.");
    if (answer == ide::idNo || answer == ide::idCancel) result = false;
  } else if (IsFT8xxType(a) && !IsFT8xxType(b)) {
    FDialogs.ShowInfo("FT800 project change",
                      "You can not switch to another project type but FT800. If you still want to do that, please "
                      "start a New Project.",
                      "");
    result = false;
  }
  // Holds for a change from FT813 to FT800, for example, but not from FT800 to FT813. Both types
  // are FT8xx here, so neither branch above ran and the result is still true.
  if (a >= _ctFT810 && a <= _ctFT813 && (b == _ctFT800 || b == _ctFT801))
    ControlCenter().Send("revert all screens to landscape orientation");
  if (IsFT8xxType(a) && IsFT8xxType(b)) BoardSwitchToFT8xx = false;
  // The display takes the new board's size range: its current screen is
  // shown again as after a change of page.
  if (b >= _ctFT810 && b <= _ctFT813)
    if (auto* display = qb::workspace::TDisplayController::Registered()) display->RefreshScreenPage();
  return result;
}

// ---- writing the pages into a board --------------------------------------------------------

void TPNRAOptionsController::ApplyConnections(TBoard* board, QWidget* container, bool append, bool display) {
  if (!board || !container) return;
  TStringList* list = nullptr;
  TStringList* displayList = nullptr;
  // When the board has both kinds of parameters, the FT800 pins win, because the second line
  // overwrites the first.
  if (auto* r = board->GetTFTConnection()) displayList = &r->Pins;
  if (auto* r = board->GetFT800Parameters()) displayList = &r->Pins;
  if (display) {
    list = displayList;
  } else if (auto* r = board->GetTPDefaultConfig()) {
    list = &r->Pins;
  }
  // Walks the container and its nested widgets, with the visible caption as the connection's key.
  // Labelled edits go to the display or touch pins as asked, but check boxes and combos go to the
  // display pins in both cases. A ticked box with the text "X" is stored as "X_SPI_LINES" =
  // "True". Changing a caption on the form therefore changes the stored key.
  for (QObject* child : container->children()) {
    if (auto* edit = qobject_cast<TLabeledEdit*>(child)) {
      TBoard::SetConnectionValue(QStringToAnsi(edit->Caption()), QStringToAnsi(edit->Edit->text()), append, list);
    } else if (auto* check = qobject_cast<QCheckBox*>(child)) {
      TBoard::SetConnectionValue(QStringToAnsi(check->text()) + "_SPI_LINES", check->isChecked() ? "True" : "False",
                                 false, displayList);
    } else if (auto* combo = qobject_cast<QComboBox*>(child)) {
      TBoard::SetConnectionValue(QStringToAnsi(combo->property("caption").toString()), Text(combo), false,
                                 displayList);
    } else if (auto* widget = qobject_cast<QWidget*>(child); widget && !IsForm(widget)) {
      ApplyConnections(board, widget, append, display);
    }
  }
}

void TPNRAOptionsController::ApplyFT8xxParameters(TBoard* board) {
  auto* r = board->GetFT800Parameters();
  if (!r) return;
  for (const auto& b : FT800ParameterBindings())
    if (QWidget* w = FTabs->Control<QWidget>(b.Control)) r->SetParameter(b.Key, Text(w));
  // Written after the bound controls, so the slider and the board's size decide these three
  // values. Width and Height must be up to date, which is why the caller sets the size first.
  r->BACKLIGHT_INTENSITY = std::to_string(FTabs->BackLight_Intensity_FT800->value());
  r->HSIZE = std::to_string(board->Width);
  r->VSIZE = std::to_string(board->Height);
}

void TPNRAOptionsController::ApplyPagesToBoard(TBoard* board, bool newBoard) {
  if (!board) return;
  TfrmPNRAOptionsTabs* t = FTabs;
  // General.
  if (!newBoard) board->Name = Text(FOptions->BoardCB);
  board->Controller = Text(t->ControllerCB);
  board->TPController = Text(t->TouchPanelControllerCB);
  // The size is passed as one text: 320 and 240 give "320x240".
  board->SetSize(std::to_string(t->DisplayWidth_Edt->value()) + "x" + std::to_string(t->DisplayHeight_Edt->value()));
  board->McuInit = MemoLines(t->InitMCU_Memo);
  board->CustomTFTRoutines = t->SetActiveCB->isChecked();
  // Display.
  const int type = board->GetControllerType();
  if (IsFT8xxType(type)) {
    ApplyConnections(board, t->FT800ConnectionsGB, false, true);
    ApplyFT8xxParameters(board);
  } else if (type == _ctTIVA) {
    if (auto* r = board->GetTIVAParameters())
      for (const auto& b : TIVABindings()) r->SetValue(b.Key, Text(t->Control<QWidget>(b.Control)));
  } else {
    ApplyConnections(board, t->TFTConnectionsGB, newBoard, true);
  }
  // Touch.
  const int tp = TouchControllerTypeFromName(Text(t->TouchPanelControllerCB));
  auto edit = [t](const char* name) { return Text(t->Control<QWidget>(name)); };
  // The numbers follow TouchControllerTypeFromName: 1 uses the default configuration, 2 STMPE610,
  // 3 TSC2006, 4 and 5 the FT800 one. For another number no touch values are written. Where the
  // board lacks the configuration, its values are skipped but the preset choice is still stored.
  if (tp == 1) {
    if (auto* r = board->GetTPDefaultConfig()) {
      r->READ_X_CH_NO = edit("READ_X_CH_NO");
      r->READ_Y_CH_NO = edit("READ_Y_CH_NO");
      r->ADC_THRESHOLD = edit("ADC_THRESHOLD");
      r->X_MIN = edit("XMIN_Edit");
      r->X_MAX = edit("XMAX_Edit");
      r->Y_MIN = edit("YMIN_Edit");
      r->Y_MAX = edit("YMAX_Edit");
      r->AdcInitCode = MemoLines(t->ADC_CODE_Memo);
    }
    ApplyConnections(board, t->Control<QWidget>("TPConnectionsGB"), newBoard, false);
    board->SetCalibrationPreset(t->Preset_RB->isChecked());
  } else if (tp == 4 || tp == 5) {
    if (auto* r = board->GetTPFT800Config()) {
      r->TouchAdcMode = edit("Touch_ADC_Mode_FT800");
      r->TouchModeResistive = edit("Touch_Mode_FT800");
      r->TouchThreshold = edit("Touch_Threshold_FT800");
      r->TouchOversample = edit("Touch_Oversample_FT800");
      r->TouchSettle = edit("Touch_Settle_FT800");
      r->TouchCharge = edit("Touch_Charge_FT800");
      // Indexes 0 to 5 become the letters A to F, so i = 2 reads the control "Transform_C_FT800".
      // The temporary string lives until the end of the statement, long enough for the call to use
      // its characters.
      for (int i = 0; i < 6; ++i)
        r->Transform[size_t(i)] = edit(("Transform_" + std::string(1, char('A' + i)) + "_FT800").c_str());
      r->TouchOperationMode = edit("Operation_Mode_FT800");
      r->TouchModeCapacitive = edit("CTouch_Mode_FT800");
    }
    board->SetCalibrationPreset(t->Preset_RB_FT800->isChecked());
  } else if (tp == 2) {
    if (auto* r = board->GetSTMPE610Config()) {
      for (const auto& b : STMPE610Bindings()) r->SetValue(b.Key, edit(b.Control));
      // The caption of the checked button is itself the stored address. With none checked the
      // earlier value stays.
      for (auto* radio : t->TP_I2C_Address_STMPE610->findChildren<QRadioButton*>())
        if (radio->isChecked()) r->SetValue("TP_I2C_ADDRESS", QStringToAnsi(radio->text()));
      // The key is made from the row, so the first item is "INTERRUPT_TRIGGERS0". Reordering the
      // list would change the meaning of stored boards.
      for (int i = 0; i < t->Interrupt_Triggers_STMPE610->count(); ++i)
        r->SetValue("INTERRUPT_TRIGGERS" + std::to_string(i),
                    t->Interrupt_Triggers_STMPE610->item(i)->checkState() == Qt::Checked ? "True" : "False");
    }
    board->SetCalibrationPreset(t->Preset_RB_STMPE610->isChecked());
  } else if (tp == 3) {
    if (auto* r = board->GetTSC2006Config())
      for (const auto& b : TSC2006Bindings()) r->SetValue(b.Key, edit(b.Control));
    board->SetCalibrationPreset(t->Preset_RB_TSC2006->isChecked());
  }
  // Resources.
  board->ExtMem.DeclarationCode = MemoLines(t->GlobalDeclMEMO);
  board->ExtMem.InitialisationCode = MemoLines(t->InitCodeMEMO);
  board->ExtMem.ReadCode = MemoLines(t->ReadCodeMEMO);
  board->ExtMem.ResourcesAsCode = t->CodeRB->isChecked();
  board->ExtMem.JpegToBmp = t->Jpeg2BmpCHB->isChecked();
  board->ExtMem.FileSystem = t->FileSystemCHB->isChecked();
  // Custom routines.
  board->SetIndex = MemoLines(t->SetIndex_Memo);
  board->WriteCommand = MemoLines(t->WriteCommand_Memo);
  board->WriteData = MemoLines(t->WriteData_Memo);
  board->AdditionalCode = MemoLines(t->AdditionalCode_Memo);
}

std::unique_ptr<TBoard> TPNRAOptionsController::NewBoardFromPages() {
  auto board = std::make_unique<TBoard>();
  board->Name = Text(FTabs->BoardName_Edt);
  // Clock, device and architecture come from the open project; without one the board keeps what
  // its constructor gave it.
  if (ActiveDesignerProject) {
    board->DefaultClock = std::to_string(ActiveDesignerProject->Clock);
    board->DefaultDevice = ActiveDesignerProject->DeviceName;
    board->SetArchitecture(ActiveDesignerProject->Compiler, ActiveDesignerProject->DeviceName);
  }
  board->Controller = Text(FTabs->ControllerCB);
  board->TPController = Text(FTabs->TouchPanelControllerCB);
  // Comes after the architecture and both controller names are set. ApplyPagesToBoard later fills
  // the configurations made here and skips those it does not find.
  board->CreateConfigs(true, true);
  return board;
}

// ---- the wizard --------------------------------------------------------------------------

bool TPNRAOptionsController::IsSystemPattern(const std::string& fileName) {
  // A file that is missing, cannot be read or is not XML counts as no system pattern. For an
  // existing file the caller then asks the ordinary overwrite question.
  std::error_code ec;
  if (fileName.empty() || !std::filesystem::is_regular_file(fileName, ec)) return false;
  pugi::xml_document document;
  std::string bytes;
  if (!platform::ReadFileBytes(fileName, bytes, kMaxXmlFileBytes, nullptr) ||
      !document.load_buffer(bytes.data(), bytes.size()))
    return false;
  const pugi::xml_node type = document.document_element().child("BOARD_TYPE");
  return type && platform::SameText(platform::Trim(type.text().get()), "SYSTEM");
}

// True means that the wizard has to stay where it is, not that overwriting was confirmed. It is
// returned for a system pattern and for the answer No, both times after going back to the pattern
// page; a free name or consent gives false.
bool TPNRAOptionsController::ConfirmPatternOverwrite(const std::string& fileName) {
  std::error_code ec;
  if (fileName.empty() || !std::filesystem::is_regular_file(fileName, ec)) return false;
  if (IsSystemPattern(fileName)) {
    FDialogs.ShowError("System pattern override", "Pattern name you've choosen is already taken by system pattern.",
                       "Please choose another pattern name");
    FTabs->Options_pager->setCurrentIndex(pgPattern);
    return true;
  }
  const QString name = FTabs->BoardName_Edt->text();
  const int answer = FDialogs.ConfirmYesNo(
      "Override pattern name", "Pattern with \"" + name + "\" already exists. Do you want to override it?",
      "NOTE: If you choose \"Yes\" you will override existing pattern definiton with no posiblity of undo");
  if (answer != ide::idNo) return false;
  FTabs->Options_pager->setCurrentIndex(pgPattern);
  return true;
}

void TPNRAOptionsController::WizardNextSequence(TObject* object) {
  auto* button = qobject_cast<QPushButton*>(WidgetOf(object));
  if (!button) return;
  // The same button serves as Next and Finish; its caption decides, so changing or translating
  // that text changes what this method does.
  const bool finish = button->text().compare("Finish", Qt::CaseInsensitive) == 0;
  if (!finish) {
    // The name is checked only when the user leaves the pattern page, before the model may turn to
    // the next one.
    if (FTabs->Options_pager->currentIndex() == pgPattern) {
      const std::string name = Text(FTabs->BoardName_Edt);
      if (!IsValidXmlElementName(name)) {
        FDialogs.ShowError("Invalid name", "Hardware pattern name is invalid.",
                           "Name must start with a letter or underscore.\nName cannot contain spaces.\nName cannot "
                           "start with the letters xml.\nName can contain letters, digits, hyphens, underscores, "
                           "and periods.");
        return;
      }
      if (ConfirmPatternOverwrite(BoardDefsFolder().BoardFileName(name))) return;
    }
    // The model is told directly. Sending the command again would bring it back through
    // HandleObject into this method without end.
    FModel->NotifyObject("board wizard next button click", object);
    return;
  }
  // Finish: a new board from the pages, saved as a user board.
  std::unique_ptr<TBoard> board = NewBoardFromPages();
  TBoard* made = board.get();
  try {
    // Applying the pages and saving both lie in the try block: when either throws, the local
    // pointer frees the board, the model keeps its old one and the wizard stays open.
    ApplyPagesToBoard(made, true);
    made->System = false;
    const std::string file = BoardDefsFolder().UserBoardFileName(made->Name);
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    made->SaveToXML(file);
  } catch (const std::exception& e) {
    FDialogs.ShowError("Error", AnsiToQString(e.what()), "");
    return;
  }
  // Ownership and the model's pointer are set before the finish command, since its handler selects
  // the new name in the combo without loading the board, relying on the model to hold it already.
  // An earlier wizard board that was never accepted is freed here.
  FNewBoard = std::move(board);
  FModel->Board = made;
  Send("new board wizard finish");
}

void TPNRAOptionsController::LocateResourceFile() {
  const std::string file = TfrmPNRAOptionsTabs::ResourceFileName();
  // The launcher may be null, as the constructor takes it as a plain pointer; then nothing is
  // opened, as when there is no resource file.
  if (file.empty() || !FLauncher) return;
  // The project folder in the file manager (the file is not pre-selected).
  FLauncher->Launch(ide::TLaunchKind::Folder, QFileInfo(platform::FileNameToQString(file)).absolutePath());
}

// ---- snapshots ------------------------------------------------------------------------------

void TPNRAOptionsController::TakeSnapshot(std::unique_ptr<TProjectPNRAMemento>& snapshot, QWidget* form) {
  // A missing form leaves the earlier snapshot in place; otherwise a new one replaces it.
  if (!form) return;
  snapshot = std::make_unique<TProjectPNRAMemento>(form);
  snapshot->Capture(form);
}

// Takes all three snapshots at once and sets the same state as the show handlers do one form at a
// time, so Cancel and the board check also work from here.
void TPNRAOptionsController::TakeSnapshots() {
  TakeSnapshot(FOptionsSnapshot, FOptions);
  TakeSnapshot(FTabsSnapshot, FTabs);
  TakeSnapshot(FWizardSnapshot, FWizard);
  if (ActiveDesignerProject && ActiveDesignerProject->Board())
    FShownControllerType = ActiveDesignerProject->Board()->GetControllerType();
  OptionsChanged = false;
}

void TPNRAOptionsController::RestoreSnapshots() {
  // The board is locked before any control is touched. SetValue keeps the controls silent, so no
  // change commands are sent. A form whose snapshot was never taken stays as it is.
  if (ActiveDesignerProject && ActiveDesignerProject->Board()) ActiveDesignerProject->Board()->Locked = true;
  if (FOptionsSnapshot) FOptionsSnapshot->Restore(FOptions);
  if (FTabsSnapshot) FTabsSnapshot->Restore(FTabs);
  if (FWizardSnapshot) FWizardSnapshot->Restore(FWizard);
}

}  // namespace qb::designer
