// The project option pages, the Project Settings form, the board wizard and
// the options controller, driven as the Edit Project window and the user
// drive them. A recording controller registered after the options
// controller sees every routed command; scripted dialogs answer the
// questions.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <cstdlib>
#include <filesystem>

#include "designer/core/board_defs.h"
#include "designer/core/project_pnra.h"
#include "designer/forms/options_controller.h"
#include "designer/forms/options_edit_project.h"
#include "designer/diagram/ov_diagram.h"
#include "designer/widgets/qt/widget_resources.h"
#include "designer/widgets/screen_blocks.h"
#include "designer/widgets/widget_classes.h"
#include "designer/workspace/display_controller.h"
#include "ide/common/ide_utils.h"
#include "ide/projects/edit_project.h"
#include "ide/common/dialogs.h"
#include "platform/qt/qt_text.h"
#include "devkit/files.h"
#include "devkit/scratch.h"

namespace qb::designer {
namespace test_project_options {
namespace {

namespace fs = std::filesystem;
using platform::AnsiToQString;

// Keeps the commands in arrival order, so tests can check that one was sent, what text it carried
// and which came first. Nothing is filtered or merged, so a command sent twice appears twice.
class TRecordingController : public TController {
 public:
  // Text is empty for commands that arrive with an object, because the object itself is not
  // recorded.
  struct TSeen {
    std::string Name, Text;
  };
  std::vector<TSeen> Seen;
  bool Has(const std::string& name) const {
    for (const auto& s : Seen)
      if (s.Name == name) return true;
    return false;
  }
  std::string TextOf(const std::string& name) const {
    for (const auto& s : Seen)
      if (s.Name == name) return s.Text;
    return "<none>";
  }
  int Count(const std::string& name) const {
    int n = 0;
    for (const auto& s : Seen) n += s.Name == name;
    return n;
  }

 protected:
  void HandleText(const std::string& name, const std::string& text) override { Seen.push_back({name, text}); }
  void HandleObject(const std::string& name, TObject*) override { Seen.push_back({name, {}}); }
};

class ProjectOptions : public ::testing::Test {
 protected:
  // The board folder and the target language are global state, so each test sets them again.
  // Shipped definitions come from the source tree, while user boards go to a scratch folder that
  // tests can write to.
  void SetUp() override {
    user = qb::test::ScratchFolder("options_user");
    BoardDefsFolder().SetFolders(QB_BOARD_DEFS_DIR, user.string());
    TargetLanguage = 3;
  }
  // The host widget goes first and, as a Qt parent, deletes a form still inside it. The null
  // checks let a test that has already unregistered the controllers reset the pointers and skip
  // that step here. The active project and board folder are cleared last, since they are global
  // and would otherwise carry over into the next test.
  void TearDown() override {
    host.reset();
    if (recorder) ControlCenter().Unregister(recorder);
    if (controller) ControlCenter().Unregister(controller);
    ActiveDesignerProject = nullptr;
    BoardDefsFolder().Clear();
  }

  // A designer project on a shipped board (a board name of "" leaves the
  // board empty), the controller and the recorder registered, and the
  // Project Settings form shown as the Edit Project window shows it.
  void Open(const std::string& board, const char* projectName = "Demo.qbpav") {
    project = std::make_unique<TProjectPNRA>();
    // The project file sits in the same scratch folder as the user boards, so a file a test writes
    // to user lies beside the project.
    project->SetFileName((user / projectName).string());
    project->Compiler = "quorBasic for AVR";
    if (!board.empty()) {
      project->Board()->LoadFromXML(BoardDefsFolder().BoardFileName(board), qb::ide::GetProductTitle());
      project->Board()->Name = board;
    }
    // Set before the controller is registered and the forms are shown, because option code such as
    // DisplayControllerNames takes no project argument and follows the active project's board.
    ActiveDesignerProject = project.get();
    controller = static_cast<TPNRAOptionsController*>(
        ControlCenter().Register(std::make_unique<TPNRAOptionsController>(dialogs, nullptr)));
    recorder = static_cast<TRecordingController*>(ControlCenter().Register(std::make_unique<TRecordingController>()));
    // A failed assertion in a helper leaves only the helper, not the test that called it.
    ASSERT_NE(controller, nullptr);
    tabs = controller->Tabs();
    options = controller->Options();
    wizard = controller->Wizard();
    host = std::make_unique<QWidget>();
    // The layout is owned by the host it is built on. ShowForms reaches it through host->layout().
    new QVBoxLayout(host.get());
    ShowForms();
  }
  // Can be called again after a test edits the board directly, which makes the pages follow the
  // new values. The definitions and controller list are requested before the project object, and
  // the form is required last, so it comes up with its lists and project in place.
  void ShowForms() {
    ControlCenter().Send("get board defs");
    ControlCenter().Send("get list of display controllers");
    ControlCenter().SendObject("send pnra project object", project.get());
    ControlCenter().Send("require PNRAOptions form");
    // The form is moved only when it is not yet in the host, so repeated calls do not add it to
    // the layout again. setParent hides a widget, which is why show follows.
    if (options->parentWidget() != host.get()) {
      options->setParent(host.get());
      host->layout()->addWidget(options);
    }
    options->show();
    host->show();
    // The snapshots are taken once the pages show the project, because a later Cancel or a No
    // answer goes back to this state. Clearing the recorder then leaves only the commands that the
    // test itself causes.
    controller->TakeSnapshots();
    recorder->Seen.clear();
  }
  bool TabShown(int page) const { return tabs->Options_pager->isTabVisible(page); }
  QLineEdit* Edit(const char* name) const { return tabs->findChild<QLineEdit*>(name); }
  // Selects by text as a user would, and fails when the entry is missing, where findText gives -1.
  // Qt signals an index change only when the index differs, so choosing the entry already shown
  // triggers nothing.
  void Choose(QComboBox* combo, const QString& text) {
    const int at = combo->findText(text);
    ASSERT_GE(at, 0) << text.toStdString();
    combo->setCurrentIndex(at);
  }

  fs::path user;
  ide::TScriptedDialogs dialogs;
  std::unique_ptr<TProjectPNRA> project;
  // These raw pointers do not own anything. They are valid only after Open, and only while the
  // controllers stay registered.
  TPNRAOptionsController* controller = nullptr;
  TRecordingController* recorder = nullptr;
  TfrmPNRAOptionsTabs* tabs = nullptr;
  TfrmPNRAOptions* options = nullptr;
  TfrmPatternWizard* wizard = nullptr;
  std::unique_ptr<QWidget> host;
};

// ---- pages -------------------------------------------------------------------------------

TEST_F(ProjectOptions, FT8xxBoardsShowTheirPagesAndTouchGroups) {
  Open("FT813_800x480");
  // The board in project-options mode: the board list sits on the form.
  EXPECT_EQ(options->BoardCB->currentText(), "FT813_800x480");
  // Changes the board behind the form's back, then shows the forms again so the pages are rebuilt
  // for a resistive FT8xx pair.
  project->Board()->Controller = "FT812";
  project->Board()->TPController = "FT80x";
  ShowForms();
  // Walks all the pages rather than just the four expected ones, so a page that is wrongly left
  // visible fails too.
  for (int page = 0; page < pgCount; ++page)
    EXPECT_EQ(TabShown(page), page == pgGeneral || page == pgFT800 || page == pgFT800TP || page == pgResources)
        << page;
  EXPECT_FALSE(tabs->SetActiveCB->isChecked());
  EXPECT_FALSE(tabs->SetActiveCB->isEnabled());
  EXPECT_FALSE(tabs->TouchPanelControllerCB->isEnabled());
  EXPECT_EQ(tabs->TouchPanelControllerCB->currentText(), "FT80x");
  // isHidden looks at the widget's own state. isVisible would also be false whenever the page
  // around the group is not the current one.
  EXPECT_FALSE(tabs->FT800ADGroup->isHidden());
  EXPECT_TRUE(tabs->FT800CapGroup->isHidden());
  // The FT8xx values of the board file.
  EXPECT_EQ(tabs->findChild<TLabeledEdit*>("CS_FT800")->Edit->text(), "PORTB.4");
  EXPECT_EQ(tabs->findChild<QComboBox*>("Clock_Polarity_FT800")->currentText(), "FALL");
  EXPECT_EQ(tabs->DisplayWidth_Edt->value(), 800);

  // Only the display controller changes here, so the swap from the AD group to the Cap group
  // follows from FT813 alone. The y values check that the shown groups are also moved into place.
  project->Board()->Controller = "FT813";
  ShowForms();
  EXPECT_TRUE(tabs->FT800ADGroup->isHidden());
  EXPECT_FALSE(tabs->FT800CapGroup->isHidden());
  EXPECT_EQ(tabs->FT800CapGroup->y(), 50);
  EXPECT_EQ(tabs->FT800CalibGroup->y(), 190);
}

// The same static call is made before and after the architecture changes, which shows that the
// list is worked out from the active board each time and not cached.
TEST_F(ProjectOptions, TivaIsOfferedOnlyForArmBoards) {
  Open("Generic_Resistive_320x240");
  EXPECT_FALSE(TfrmPNRAOptionsTabs::DisplayControllerNames().contains("TIVA"));
  EXPECT_EQ(TfrmPNRAOptionsTabs::DisplayControllerNames().first(), "HX8347-D");
  project->Board()->Architecture = _arARM;
  const QStringList names = TfrmPNRAOptionsTabs::DisplayControllerNames();
  EXPECT_EQ(names.size(), 25);
  // The position matters as well as the presence: TIVA has to come directly after FT813.
  EXPECT_EQ(names.indexOf("TIVA"), names.indexOf("FT813") + 1);
}

// An odd number of pins shows where the extra one goes. Five pins split into two on the left (A,
// B) and three on the right (C, D, E), so left[0] is A and right[2] is E with the value 5.
TEST_F(ProjectOptions, GenericControllerSplitsItsDefaultPins) {
  // A controller definition with five default pins.
  const fs::path shipped = qb::test::ScratchFolder("options_shipped");
  fs::copy_file(fs::path(QB_BOARD_DEFS_DIR) / "TP_Controllers.xml", shipped / "TP_Controllers.xml");
  qb::test::WriteAll(shipped / "Display_Controllers.xml",
                     "<DISPLAY_CONTROLLERS><HX8347-D><TFT_MODULE_CONNECTIONS><A>1</A><B>2</B><C>3</C><D>4</D>"
                     "<E>5</E></TFT_MODULE_CONNECTIONS><MAX_DISP_WIDTH>320</MAX_DISP_WIDTH>"
                     "<MAX_DISP_HEIGHT>240</MAX_DISP_HEIGHT></HX8347-D></DISPLAY_CONTROLLERS>");
  fs::copy_file(fs::path(QB_BOARD_DEFS_DIR) / "Generic_Resistive_320x240.XML", shipped / "Generic_Resistive_320x240.XML");
  // Replaces the shipped folder set in SetUp, so it must run before Open loads the board from it.
  // That is also why the touch controller file and the board file are copied over.
  BoardDefsFolder().SetFolders(shipped.string(), user.string());
  Open("Generic_Resistive_320x240");
  project->Board()->Locked = false;
  Choose(tabs->ControllerCB, "HX8347-D");
  const auto left = tabs->left_GB->findChildren<TLabeledEdit*>(Qt::FindDirectChildrenOnly);
  const auto right = tabs->right_GB->findChildren<TLabeledEdit*>(Qt::FindDirectChildrenOnly);
  ASSERT_EQ(left.size(), 2);
  ASSERT_EQ(right.size(), 3);
  EXPECT_EQ(left[0]->Caption(), "A");
  EXPECT_EQ(right[2]->Edit->text(), "5");
  // The spin box limit comes from MAX_DISP_WIDTH in the definition written above.
  EXPECT_EQ(tabs->DisplayWidth_Edt->maximum(), 320);
}

TEST_F(ProjectOptions, NewPatternDefaultsAndResourceButton) {
  Open("Generic_Resistive_320x240", "MyDisplayProject.qbpav");
  tabs->ResetPagesForNewPattern();
  EXPECT_EQ(tabs->InitMCU_Memo->toPlainText().split('\n'),
            QStringList({"sub procedure Init_MCU()", "", "' Place your code here", "end sub"}));
  EXPECT_EQ(tabs->GlobalDeclMEMO->toPlainText(), "'Place your global declarations here");
  EXPECT_EQ(tabs->ReadCodeMEMO->toPlainText().split('\n').first(),
            "sub function TFT_Get_Data(dim offset as longword, dim count as word, dim byref num as word) as ^byte");
  for (const char* name : {"READ_X_CH_NO", "XMAX_Edit", "YMIN_Edit"}) EXPECT_EQ(Edit(name)->text(), "0") << name;
  tabs->CheckResourceFile();
  EXPECT_FALSE(tabs->locateResource_Btn->isEnabled());
  // The resource file name is the project name cut to eight characters: MyDisplayProject gives
  // MyDispla. The button stays disabled until that file exists beside the project and
  // CheckResourceFile has run again.
  qb::test::WriteAll(user / "MyDispla.RES", "res");
  tabs->CheckResourceFile();
  EXPECT_TRUE(tabs->locateResource_Btn->isEnabled());
}

TEST_F(ProjectOptions, PresetManualAndTouchSwitch) {
  Open("FT813_800x480");
  tabs->Options_pager->setCurrentIndex(pgFT800TP);
  // Preset and Manual work as a pair: Preset opens the transform fields for editing and Manual
  // closes them again, so both directions are checked on the same field.
  tabs->Preset_RB_FT800->click();
  EXPECT_TRUE(recorder->Has("preset enabled click"));
  EXPECT_TRUE(tabs->findChild<QLineEdit*>("Transform_A_FT800")->isEnabled());
  tabs->Manual_RB_FT800->click();
  EXPECT_FALSE(tabs->findChild<QLineEdit*>("Transform_A_FT800")->isEnabled());
  EXPECT_FALSE(tabs->Jpeg2BmpCHB->isEnabled());
  // Sent as a command rather than clicked, to show that the check box and the touch controls
  // follow the routed text, where "0" means off.
  ControlCenter().SendText("touch panel enabled click", "0");
  EXPECT_FALSE(tabs->EnableTPCheckBox_FT800->isChecked());
  EXPECT_FALSE(tabs->findChild<QComboBox*>("CTouch_Mode_FT800")->isEnabled());
  // Resources: Externally enables the external-storage controls.
  tabs->Options_pager->setCurrentIndex(pgResources);
  tabs->BinaryRB->click();
  EXPECT_TRUE(recorder->Has("external memory enabled"));
  EXPECT_TRUE(tabs->GlobalDeclMEMO->isEnabled());
  // The choice reaches the board as soon as the button is clicked, without waiting for OK.
  EXPECT_FALSE(project->Board()->ExtMem.ResourcesAsCode);
}

// ---- the controller ----------------------------------------------------------------------

TEST_F(ProjectOptions, GenericToFT8xxAnsweredNoRestoresTheControls) {
  Open("Generic_Resistive_320x240");
  const QString shownMemo = tabs->InitMCU_Memo->toPlainText();
  const int shownEdits = tabs->left_GB->findChildren<TLabeledEdit*>().size();
  ASSERT_GT(shownEdits, 0);
  // Choosing a board changes the project's board at once, before OK is asked for. The question
  // about switching project type comes only with OK, so a No has to undo a change that is already
  // in place.
  Choose(options->BoardCB, "FT813_800x480");
  EXPECT_TRUE(recorder->Has("board CB changed"));
  EXPECT_EQ(project->Board()->Controller, "FT813");
  // Answers are queued before the command is sent, because the dialog is answered while Send is
  // still running.
  dialogs.Answer(ide::idNo);
  ControlCenter().Send("ask for edit project ok");
  ASSERT_EQ(dialogs.Shown().size(), 1u);
  EXPECT_EQ(dialogs.Shown()[0].Instruction, "FT800 project change");
  EXPECT_TRUE(recorder->Has("changing from FT8xx board def to non FT8xx board def not alowed"));
  // A No must stop the OK sequence as well as restore the controls.
  EXPECT_FALSE(recorder->Has("edit project ok button"));
  EXPECT_EQ(options->BoardCB->currentText(), "Generic_Resistive_320x240");
  EXPECT_EQ(tabs->InitMCU_Memo->toPlainText(), shownMemo);
}

TEST_F(ProjectOptions, CancelAfterRebuiltConnectionEditsRestoresTheRest) {
  Open("Generic_Resistive_320x240");
  const QString shownMemo = tabs->InitMCU_Memo->toPlainText();
  const QString shownX = Edit("READ_X_CH_NO")->text();
  // The board change frees and rebuilds the connection edits the snapshot
  // captured.
  Choose(options->BoardCB, "ILI9341_STMPE610_320x240");
  // These two controls survive the board change, so their snapshots are still good. Cancel has to
  // pass over the connection edits that no longer exist and still put these back.
  tabs->InitMCU_Memo->setPlainText("changed");
  Edit("READ_X_CH_NO")->setText("99");
  ControlCenter().Send("edit project cancel button");
  EXPECT_EQ(tabs->InitMCU_Memo->toPlainText(), shownMemo);
  EXPECT_EQ(Edit("READ_X_CH_NO")->text(), shownX);
  EXPECT_EQ(options->BoardCB->currentText(), "Generic_Resistive_320x240");
}

// Both boards are FT8xx, so the project type stays the same: no question is asked and no answer is
// queued. Only the orientation has to be reverted.
TEST_F(ProjectOptions, FT813ToFT800RevertsOrientationWithoutQuestion) {
  Open("FT813_800x480");
  Choose(options->BoardCB, "FT800_480x272");
  ControlCenter().Send("ask for edit project ok");
  EXPECT_TRUE(dialogs.Shown().empty());
  EXPECT_TRUE(recorder->Has("revert all screens to landscape orientation"));
  EXPECT_TRUE(recorder->Has("edit project ok success"));
  EXPECT_FALSE(recorder->Has("Update controls look when switching from NON ft800 to ft800 project type"));
  EXPECT_EQ(project->Board()->Name, "FT800_480x272");
}

TEST_F(ProjectOptions, OkReportsWhetherTheOptionsChanged) {
  Open("Generic_Resistive_320x240");
  ControlCenter().Send("ask for edit project ok");
  EXPECT_EQ(recorder->TextOf("edit project ok success"), "False");
  // OK without a board change always asks for the FT8xx look update.
  EXPECT_TRUE(recorder->Has("Update controls look when switching from NON ft800 to ft800 project type"));
  // Takes new snapshots and clears the recorder. Without the clearing, TextOf would find the
  // "False" of the first OK instead of the answer to the second.
  ShowForms();
  tabs->Options_pager->setCurrentIndex(pgDefaultTP);
  Edit("READ_X_CH_NO")->setFocus();
  // Real key events are sent, because QLineEdit reports typing through textEdited, which setText
  // does not emit.
  QTest::keyClicks(Edit("READ_X_CH_NO"), "7");
  EXPECT_TRUE(recorder->Has("PNRA options has changed"));
  ControlCenter().Send("ask for edit project ok");
  EXPECT_EQ(recorder->TextOf("edit project ok success"), "True");
  // The 7 is typed after the existing text, so it must be the last character of the value that OK
  // stores in the board.
  EXPECT_EQ(project->Board()->GetTPDefaultConfig()->READ_X_CH_NO.back(), '7');
}

TEST_F(ProjectOptions, OkOnACustomBoardCompletes) {
  // A project whose board has no board file: the list shows "Custom".
  Open("Generic_Resistive_320x240");
  // "Custom" names no board file, so nothing can be loaded again for the old board when OK
  // compares it with the new one. The test checks that OK still finishes, with exactly one
  // question.
  project->Board()->Name = "Custom";
  ShowForms();
  ASSERT_EQ(options->BoardCB->currentText(), "Custom");
  Choose(options->BoardCB, "FT813_800x480");
  dialogs.Answer(ide::idYes);
  ControlCenter().Send("ask for edit project ok");
  EXPECT_TRUE(recorder->Has("edit project ok success"));
  EXPECT_EQ(dialogs.Shown().size(), 1u);
  EXPECT_EQ(project->Board()->Controller, "FT813");
}

TEST_F(ProjectOptions, BoardComboTagSkipsOneChange) {
  Open("Generic_Resistive_320x240");
  // A tag of 1 lets code change the combo without the change being reported. The first change uses
  // the tag up and sets it back to 0, so the second one is reported as usual.
  SetControlTag(options->BoardCB, 1);
  Choose(options->BoardCB, "FT800_480x272");
  EXPECT_FALSE(recorder->Has("board CB changed"));
  EXPECT_EQ(ControlTag(options->BoardCB), 0);
  Choose(options->BoardCB, "FT813_800x480");
  EXPECT_EQ(recorder->TextOf("board CB changed"), "FT813_800x480");
}

// ---- the Edit Project window ------------------------------------------------------------------

TEST_F(ProjectOptions, EditProjectWindowCarriesTheDesignerPage) {
  Open("Generic_Resistive_320x240");
  project->DesignerFiles.Add(project->DesignerFileName);
  ide::TfrmConfigs window(dialogs);
  auto* link = static_cast<TEditProjectOptionsLink*>(
      ControlCenter().Register(std::make_unique<TEditProjectOptionsLink>(window, *controller)));
  // The link's callbacks capture this counter and the fixture by reference, so the link has to be
  // unregistered before the test function returns.
  int writes = 0;
  link->ActiveProject = [this] { return project.get(); };
  link->OnWriteDesignFile = [&writes](TProjectPNRA&) { ++writes; };
  window.SetProject(project.get());
  // The window starts on ATMEGA328P, and the list also offers ATMEGA2560, the device of the board
  // chosen below. A change in the device text therefore comes from the board.
  window.TakeEditProjectSettings({"ATMEGA328P", "ATMEGA2560"}, "ATMEGA328P", "16.000000");
  window.show();
  ASSERT_TRUE(window.projectSettigs_Pager->isTabVisible(1));
  EXPECT_EQ(options->parentWidget(), window.pgPNRA);
  window.projectSettigs_Pager->setCurrentWidget(window.pgPNRA);
  // A board of another device: the window shows its device and clock.
  Choose(options->BoardCB, "SSD1963_TSC2006_800x480");
  EXPECT_EQ(window.DeviceText(), "ATMEGA2560");
  // The wizard takes the window over; Cancel ends the wizard, not the window.
  QTest::mouseClick(options->NewBoardBtn, Qt::LeftButton);
  EXPECT_EQ(window.windowTitle(), "New pattern wizard");
  EXPECT_EQ(window.size(), QSize(815, 515));
  // The window's Cancel button has two meanings. While the wizard runs it ends only the wizard, so
  // the window must still be open afterwards with its own title back.
  QTest::mouseClick(window.Button_Cancel, Qt::LeftButton);
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(project->BoardWizardRunning);
  EXPECT_EQ(window.windowTitle(), "Edit Project");
  // OK writes the pages into the project's board and the designer file.
  QTest::mouseClick(window.Button_OK, Qt::LeftButton);
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(project->Board()->Name, "SSD1963_TSC2006_800x480");
  EXPECT_EQ(project->DeviceName, "ATMEGA2560");
  // Exactly one write is expected: neither the board change nor the cancelled wizard may save the
  // designer file.
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(recorder->TextOf("edit project ok success"), "True");
  // The link refers to the local window, so it is removed before the window goes out of scope.
  ControlCenter().Unregister(link);
}

// After OK the display follows the display controller chosen on the pages:
// the palette and the classes screens may hold, "requrie tool controls",
// then "update screens after controller change". The link to the Edit
// Project window does it; without it (the options alone) nothing happens.
TEST_F(ProjectOptions, OkBringsTheDisplayToTheChosenController) {
  qb::widgets::InstallWidgetResources();
  qb::widgets::RegisterWidgetClasses();
  qb::diagram::RegisterScreenClass();
  // The registered screen blocks are global. A destructor restores the full set even when an
  // ASSERT leaves the test early.
  struct TPaletteBack {
    ~TPaletteBack() { qb::widgets::RegisterAllScreenBlocks(); }
  } paletteBack;
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "linked" : "options alone");
    Open("Generic_Resistive_320x240");
    // Registers only the blocks that suit the starting board, so TDgrEveGauge is missing at first
    // and its later presence must come from OK.
    qb::widgets::RegisterScreenBlocks(project->Board()->GetControllerType());
    ide::TfrmConfigs window(dialogs);
    TController* link = linked ? ControlCenter().Register(std::make_unique<TEditProjectOptionsLink>(window, *controller))
                               : nullptr;
    // The designer's controllers come after the options, as when a designer
    // project opens.
    auto* display = static_cast<qb::workspace::TDisplayController*>(
        ControlCenter().Register(std::make_unique<qb::workspace::TDisplayController>()));
    display->SetDialogs(&dialogs);
    ControlCenter().SendObject("add screen", nullptr);
    ASSERT_EQ(display->Model().Screens.size(), 1u);
    EXPECT_FALSE(qb::diagram::ClassRegistry().Find("TDgrEveGauge"));
    Choose(options->BoardCB, "FT813_800x480");
    dialogs.Answer(ide::idYes);
    // Drops the commands of the setup and the board change, so the order check below sees only
    // what OK sent.
    recorder->Seen.clear();
    ControlCenter().Send("ask for edit project ok");
    ASSERT_TRUE(recorder->Has("edit project ok success"));
    // An FT81x board: the display shows its screen again for the new size
    // range, as after a change of page.
    EXPECT_TRUE(recorder->Has("refresh screen in inspector"));
    EXPECT_EQ(recorder->Has("requrie tool controls"), linked);
    EXPECT_EQ(recorder->Has("update screens after controller change"), linked);
    EXPECT_EQ(qb::diagram::ClassRegistry().Find("TDgrEveGauge"), linked);
    if (linked) {
      const auto palette = qb::widgets::PaletteLines();
      EXPECT_NE(std::find(palette.begin(), palette.end(), "EVE\tEveGauge\tTDgrEveGauge"), palette.end());
      // In this order, after the options' own OK.
      auto at = [this](const std::string& name) {
        // Gives the index of the first match, or the size of the list when there is none. A
        // missing later command would therefore still pass the less-than checks, which is why both
        // commands are checked for presence above.
        for (size_t i = 0; i < recorder->Seen.size(); ++i)
          if (recorder->Seen[i].Name == name) return i;
        return recorder->Seen.size();
      };
      EXPECT_LT(at("edit project ok success"), at("requrie tool controls"));
      EXPECT_LT(at("requrie tool controls"), at("update screens after controller change"));
    }
    ControlCenter().Unregister(display);
    if (link) ControlCenter().Unregister(link);
    ControlCenter().Unregister(recorder);
    ControlCenter().Unregister(controller);
    // Reset so that TearDown does not unregister them a second time. The next pass gets new ones
    // from Open.
    recorder = nullptr;
    controller = nullptr;
    host.reset();
    qb::widgets::RegisterScreenBlocks(0);
  }
}

// The colour style reaches every options form: the Project Settings form,
// its pages, the board wizard and the Edit Project window each take the
// style number (any other number is Light Silver, 8) and the palette.
TEST_F(ProjectOptions, EveryOptionsFormTakesTheColourStyle) {
  Open("Generic_Resistive_320x240");
  ide::TfrmConfigs window(dialogs);
  TController* link = ControlCenter().Register(std::make_unique<TEditProjectOptionsLink>(window, *controller));
  for (const intptr_t style : {intptr_t(3), intptr_t(42)}) {
    // The style number itself travels in the pointer argument, so it is not an address and must
    // not be dereferenced. Style 3 is kept, while 42 falls back to 8.
    ControlCenter().SendPointer("update contrls style and colors", reinterpret_cast<void*>(style));
    for (QWidget* form : std::initializer_list<QWidget*>{options, tabs, wizard, &window}) {
      SCOPED_TRACE(form->objectName().toStdString());
      EXPECT_EQ(form->property("Style").toInt(), style == 3 ? 3 : 8);
    }
  }
  ControlCenter().Unregister(link);
}

// ---- the board wizard ------------------------------------------------------------------------

class BoardWizard : public ProjectOptions {
 protected:
  // Brings the wizard to its first page. The assertions on the parent matter because there is only
  // one set of pages: it moves from the settings form into the wizard's panel while the wizard
  // runs.
  void Start() {
    Open("Generic_Resistive_320x240");
    QTest::mouseClick(options->NewBoardBtn, Qt::LeftButton);
    wizard->show();
    ASSERT_TRUE(project->BoardWizardRunning);
    ASSERT_EQ(tabs->Options_pager->currentIndex(), pgPattern);
    ASSERT_EQ(tabs->parentWidget(), wizard->MainPanel);
  }
  // Only fills in the field. The name is checked when Next is pressed.
  void Name(const QString& name) {
    tabs->BoardName_Edt->selectAll();
    tabs->BoardName_Edt->setText(name);
  }
  void Next() { QTest::mouseClick(wizard->Next_Btn, Qt::LeftButton); }
};

TEST_F(BoardWizard, NamesAreChecked) {
  Start();
  // The name becomes an XML element in the board file, as in the Board2 file below, so XML naming
  // rules apply: no leading "xml" in either case, no leading digit, no space, and not empty.
  for (const char* bad : {"xmlBoard", "XML_1", "7inch", "my board", ""}) {
    // Cleared on each pass so that a count of one means one message for this name.
    dialogs.Clear();
    Name(bad);
    Next();
    ASSERT_EQ(dialogs.Shown().size(), 1u) << bad;
    EXPECT_EQ(dialogs.Shown()[0].Content, "Hardware pattern name is invalid.") << bad;
    EXPECT_EQ(tabs->Options_pager->currentIndex(), pgPattern) << bad;
  }
  dialogs.Clear();
  // A well-formed name that belongs to a shipped board is refused too, with a different message.
  Name("FT813_800x480");
  Next();
  ASSERT_EQ(dialogs.Shown().size(), 1u);
  EXPECT_EQ(dialogs.Shown()[0].Instruction, "System pattern override");
  EXPECT_EQ(tabs->Options_pager->currentIndex(), pgPattern);
  // A user board of that name: No stays on page 0.
  qb::test::WriteAll(user / "Board2.XML", "<Board2><BOARD_TYPE>USER</BOARD_TYPE></Board2>");
  dialogs.Clear();
  Name("Board2");
  dialogs.Answer(ide::idNo);
  Next();
  ASSERT_EQ(dialogs.Shown().size(), 1u);
  EXPECT_EQ(dialogs.Shown()[0].Content, "Pattern with \"Board2\" already exists. Do you want to override it?");
  EXPECT_EQ(tabs->Options_pager->currentIndex(), pgPattern);
  dialogs.Clear();
  // A leading underscore is allowed, and hyphens, digits and dots are allowed after the first
  // character. With no message shown, the wizard moves on and the new pattern's defaults are
  // filled in.
  Name("_lcd-7.0");
  Next();
  EXPECT_TRUE(dialogs.Shown().empty());
  EXPECT_EQ(tabs->Options_pager->currentIndex(), pgGeneral);
  EXPECT_EQ(tabs->InitMCU_Memo->toPlainText().split('\n').first(), "sub procedure Init_MCU()");
}

TEST_F(BoardWizard, StepListFollowsCustomRoutines) {
  Start();
  Name("Board2");
  Next();
  // Ticking custom routines adds a step to the list while the wizard is already running.
  QTest::mouseClick(tabs->SetActiveCB, Qt::LeftButton);
  ASSERT_TRUE(tabs->SetActiveCB->isChecked());
  const TStringList steps = wizard->StepList(TfrmPatternWizard::VisiblePageIndex(tabs->Options_pager));
  ASSERT_EQ(steps.size(), 9u);
  // The current step is the bold one. The index and the printed number differ: entry 4 is step 2,
  // and the added routines step follows it as step 3.
  EXPECT_EQ(steps[4], "<b>    2. Set general settings</b>");
  EXPECT_EQ(steps[5], "    3. Set active routines");
  EXPECT_EQ(wizard->Navigation_LB->count(), 9);
}

TEST_F(BoardWizard, FinishWritesAUserBoardTheListSelects) {
  Start();
  Name("Board2");
  Next();
  // General, TFT, touch, resources: Finish on the last page.
  for (int i = 0; i < 8 && wizard->Next_Btn->text() != "Finish"; ++i) Next();
  ASSERT_EQ(wizard->Next_Btn->text(), "Finish");
  ASSERT_EQ(tabs->Options_pager->currentIndex(), pgResources);
  Next();
  EXPECT_TRUE(dialogs.Shown().empty());
  const fs::path file = user / "Board2.XML";
  ASSERT_TRUE(fs::exists(file));
  // Needs xmllint on the path. The quotes keep a folder name with spaces as one shell argument.
  const std::string check = "xmllint --noout '" + file.string() + "'";
  EXPECT_EQ(std::system(check.c_str()), 0);
  // Read into a separate board, so the checks apply to what was written to disk and not to what
  // the wizard still holds in memory.
  TBoard back;
  back.LoadFromXML(file.string(), qb::ide::GetProductTitle());
  EXPECT_FALSE(back.System);
  EXPECT_NE(qb::test::ReadAll(file).find("<BOARD_TYPE>USER</BOARD_TYPE>"), std::string::npos);
  EXPECT_EQ(back.Controller, "HX8347-D");
  EXPECT_EQ(back.McuInit.front(), "sub procedure Init_MCU()");
  EXPECT_FALSE(project->BoardWizardRunning);
  EXPECT_EQ(options->BoardCB->currentText(), "Board2");
  // Finishing hands the shared pages back to the settings form, where they must be for OK to work
  // on them there.
  EXPECT_EQ(tabs->parentWidget(), options->TabsHost);
  // OK hands the new board to the project.
  ControlCenter().Send("ask for edit project ok");
  EXPECT_EQ(project->Board()->Name, "Board2");
}

TEST_F(BoardWizard, CancelWritesNothing) {
  Start();
  // The name is valid, so the missing file below is due to Cancel and not to a refused name.
  Name("Board3");
  QTest::mouseClick(wizard->Cancel_Btn, Qt::LeftButton);
  EXPECT_TRUE(recorder->Has("PNRA cancel wizad"));
  EXPECT_FALSE(project->BoardWizardRunning);
  EXPECT_FALSE(fs::exists(user / "Board3.XML"));
  EXPECT_EQ(tabs->parentWidget(), options->TabsHost);
}

}  // namespace
}  // namespace test_project_options
}  // namespace qb::designer
