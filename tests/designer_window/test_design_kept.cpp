// The design a user works on is kept, in the IDE's main window offscreen:
// a designer file that cannot be read opens to one error dialog, leaves the
// IDE with its other work and is never written over; changes of the design
// are asked for before another project takes the designer and are written
// by Save All; a picture loaded on an FT8xx screen is saved and generated;
// a picture taken from the resource collection reaches the inspector at
// once. Every dialog is scripted.
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>

#include "designer/diagram/capabilities.h"
#include "designer/forms/resource_collection.h"
#include "designer/widgets/dgr_image.h"
#include "designer/workspace/designer_window.h"
#include "designer/workspace/display_controller.h"
#include "designer/workspace/display_window.h"
#include "designer/workspace/inspector_controller.h"
#include "designer/workspace/inspector_window.h"
#include "ide/projects/project_manager.h"
#include "ide/shell/editor_container.h"
#include "ide/projects/project_wizard.h"
#include "platform/qt/single_instance.h"
#include "tests/designer_inspector/inspector_test_util.h"
#include "devkit/files.h"
#include "main_window_fixture.h"
#include "window_fixture.h"

namespace qb::ide {
namespace test_design_kept {
namespace {

namespace fs = std::filesystem;
using qb::designer::TProjectPNRA;
using qb::workspace::DesignerControllers;
using qb::workspace::TDisplayController;
using qb::workspace::test::TWindowSpy;

class DesignKeptTest : public TDesignerMainWindowTest {
 protected:
  DesignKeptTest() : TDesignerMainWindowTest("k") {}

 public:
  TfrmMain& Start() {
    StartMainWindow();
    Spy = static_cast<TWindowSpy*>(qb::designer::ControlCenter().Register(std::make_unique<TWindowSpy>()));
    return *FMain;
  }
  // A fresh window on fresh folders.
  TfrmMain& Restart() {
    TearDown();
    Dialogs.Clear();
    SetUp();
    return Start();
  }
  TDisplayController& Display() {
    auto* display = DesignerControllers().Get<TDisplayController>(qb::workspace::dcDisplay);
    EXPECT_NE(display, nullptr);
    return *display;
  }
  qb::diagram::TOvDiagram& Screen() { return Display().DisplayForm().ActivePage()->OvDiagram(); }
  // A palette control dropped on the active screen, as the user drops it;
  // it is the one selected then.
  qb::diagram::TCustomDiagramBlock& Drop(const char* caption, int x, int y) {
    qb::workspace::TDgrDragButton button(caption, x, y);
    qb::designer::ControlCenter().SendObject("diagram drag&drop", &button);
    qb::diagram::TOvDiagram& d = Screen();
    EXPECT_GT(d.ControlCount(), 0u);
    qb::diagram::TCustomDiagramBlock* made = d.Controls(d.ControlCount() - 1);
    d.ClearSelection();
    d.Select(made);
    return *made;
  }
  TProjectPNRA* Designer() { return dynamic_cast<TProjectPNRA*>(FMain->GetActiveProject()); }
  std::vector<TShownDialog> Shown(const char* instruction) const {
    std::vector<TShownDialog> out;
    for (const auto& d : Dialogs.Shown())
      if (d.Instruction == instruction) out.push_back(d);
    return out;
  }
  // A project of the New Project wizard: a plain one for its device, or a
  // designer project on a board pattern.
  void DriveWizard(const QString& name, const QString& pattern = {}) {
    fs::create_directories(FRoot / name.toStdString());
    FMain->ExecProjectToolDialog = [this, name, pattern](QDialog& dialog) {
      auto* w = dynamic_cast<TfrmProjectWizard*>(&dialog);
      if (!w) return int(QDialog::Rejected);
      w->show();
      w->projectType_LB->setCurrentRow(pattern.isEmpty() ? 0 : 1);
      w->Next_Bnt->click();
      if (pattern.isEmpty())
        w->deviceName_CB->setCurrentIndex(w->deviceName_CB->findText("ATMEGA328P"));
      else
        w->hardwarePattern_CB->setCurrentIndex(w->hardwarePattern_CB->findText(pattern));
      w->projectNameEdit->setText(name);
      w->projectFolderEdit->setText(QString::fromStdString((FRoot / name.toStdString()).string()));
      for (int i = 0; i < 3 && w->isVisible(); ++i) w->Next_Bnt->click();
      const int result = w->isVisible() ? int(QDialog::Rejected) : w->result();
      w->hide();
      return result;
    };
  }

  TWindowSpy* Spy = nullptr;
};

// Each damaged file opens to one error dialog that names what is wrong; the
// project joins the IDE beside a plain project whose page keeps its
// unsaved text; Save Project leaves the designer file as it is and says so.
// The file is handed over as a second start of the IDE hands it over.
TEST_F(DesignKeptTest, ADamagedDesignerFileOpensToAnErrorAndIsNeverWrittenOver) {
  const auto replace = [](std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  struct TCase {
    const char* Name;
    std::function<std::string(const std::string&)> Damage;
    const char* Says;
  };
  const TCase cases[] = {
      {"a value that is none",
       [&](const std::string& t) {
         return replace(t, "  Left = 0\r\n",
                        "  Left = 0\r\n  object EveButton1: TDgrEveButton\r\n    Left = abc\r\n  end\r\n");
       },
       "Invalid property value for Left"},
      {"more screens counted than written",
       [&](const std::string& t) { return replace(t, "ScreenCount=1", "ScreenCount=2"); }, "'object' expected"},
      {"an empty file", [](const std::string&) { return std::string(); }, "the file is empty"},
      {"a file cut off in its block", [](const std::string& t) { return t.substr(0, t.find("RSRC_FORMAT")); },
       "its PROJECT_INFO block has no end (the file is cut off)"},
      {"a file cut off before its block",
       [](const std::string& t) { return t.substr(0, t.find("PROJECT_INFO_START")); }, "it has no PROJECT_INFO block"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TfrmMain& main = Restart();
    // The other work: a plain project with a page changed and not saved.
    test::WriteAll(FRoot / "Plain" / "main.qbas", "program main\r\nmain:\r\nend.\r\n");
    test::WriteAll(FRoot / "Plain" / "Plain.qbpav",
                   "[DEVICE]\r\nName=ATmega328P\r\nClock=8000000\r\n[FILES]\r\nCount=1\r\nFile0=main.qbas\r\n");
    ASSERT_EQ(main.OpenProject(QString::fromStdString((FRoot / "Plain" / "Plain.qbpav").string())), 0);
    ASSERT_EQ(main.FOpenEditors.size(), 1);
    editor::TfrmEditor* page = main.FOpenEditors[0].Page;
    page->SrcEditor->Lines().Put(1, "main: ' not saved yet");
    page->SrcEditor->SetModified(true);

    const QString project = DesignerProject();
    const fs::path designerFile = FRoot / "Demo" / "Demo.pnra";
    const std::string damaged = c.Damage(test::ReadAll(designerFile));
    test::WriteAll(designerFile, damaged);
    Dialogs.Clear();
    EXPECT_NO_THROW(main.WMCopyData(platform::EncodeArgumentList({project})));

    const auto errors = Shown("Error opening project");
    ASSERT_EQ(errors.size(), 1u) << "said once";
    EXPECT_EQ(errors[0].Kind, "ShowError");
    EXPECT_TRUE(errors[0].Content.contains(c.Says)) << errors[0].Content.toStdString();
    EXPECT_TRUE(errors[0].Content.contains("Demo.pnra")) << errors[0].Content.toStdString();
    for (const auto& d : Dialogs.Shown())
      EXPECT_EQ(d.Instruction.toStdString(), "Error opening project") << "nothing more (no board definition: opening writes none): "
                                                        << d.Content.toStdString();
    ASSERT_NE(Designer(), nullptr);
    EXPECT_EQ(main.FProjectManager->Group().Count(), 2);
    ASSERT_EQ(main.FOpenEditors.size(), 1);
    EXPECT_EQ(main.FOpenEditors[0].Page, page);
    EXPECT_TRUE(page->IsModified());
    EXPECT_EQ(page->SrcEditor->Lines().Get(1), "main: ' not saved yet");

    Dialogs.Clear();
    main.Action("actSaveProject")->trigger();
    EXPECT_EQ(test::ReadAll(designerFile), damaged) << "the designer file keeps its bytes";
    const auto notice = Shown("Designer file not saved");
    ASSERT_EQ(notice.size(), 1u);
    EXPECT_TRUE(notice[0].Content.contains("Demo.pnra")) << notice[0].Content.toStdString();
    EXPECT_TRUE(notice[0].ExpandedText.contains(c.Says)) << notice[0].ExpandedText.toStdString();
    EXPECT_NE(test::ReadAll(FRoot / "Demo" / "Demo.qbpav").find("File=Demo.pnra"), std::string::npos);
  }
}

// Changes of the design not yet in its file are asked for, as when the
// project closes, before a new project takes the designer: Cancel keeps
// the project and its design, Yes writes the design, No gives it up.
TEST_F(DesignKeptTest, NewProjectAsksForTheUnsavedDesign) {
  TfrmMain& main = Start();
  ASSERT_EQ(Host().OpenDesignerProjectFile(DesignerProject()), 0);
  TProjectPNRA* demo = Designer();
  ASSERT_NE(demo, nullptr);
  const fs::path designerFile = FRoot / "Demo" / "Demo.pnra";
  const std::string saved = test::ReadAll(designerFile);
  Drop("EveButton", 40, 40);
  ASSERT_TRUE(demo->DesignUnsaved);

  DriveWizard("Plain2");
  Dialogs.Clear();
  Dialogs.Answer(idCancel);
  main.Action("actNewProject")->trigger();
  const auto asked = Shown("Save Project");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].Content, "Do you want to save changes to project \"Demo.qbpav\"?");
  EXPECT_EQ(main.GetActiveProject(), demo);
  EXPECT_EQ(Screen().ControlCount(), 1u) << "the design stays";
  EXPECT_EQ(test::ReadAll(designerFile), saved);

  // The new project waits in the group; when it becomes active the
  // question comes again.
  TIdeProject* plain = main.FProjectManager->Group().FindByFile((FRoot / "Plain2" / "Plain2.qbpav").string());
  ASSERT_NE(plain, nullptr);
  Dialogs.Answer(idYes);
  main.FProjectManager->SetActiveProject(plain);
  EXPECT_EQ(main.GetActiveProject(), plain);
  const std::string written = test::ReadAll(designerFile);
  EXPECT_NE(written.find("object EveButton1: TDgrEveButton"), std::string::npos);
  EXPECT_FALSE(demo->DesignUnsaved);

  // Back to the design (read from its file, nothing to ask), another
  // button, and No: the file keeps the first one only.
  Dialogs.Clear();
  main.FProjectManager->SetActiveProject(demo);
  EXPECT_TRUE(Dialogs.Shown().empty());
  Drop("EveButton", 120, 40);
  Dialogs.Answer(idNo);
  main.FProjectManager->SetActiveProject(plain);
  EXPECT_EQ(Shown("Save Project").size(), 1u);
  EXPECT_EQ(main.GetActiveProject(), plain);
  EXPECT_EQ(test::ReadAll(designerFile), written);
}

// Every change of the design leaves its project modified, so that Close
// Project asks first: a paste, an undo, a drag with the mouse and a step
// to the back as well as a drop.
TEST_F(DesignKeptTest, ClosingAProjectAsksAfterAnyChangeOfItsDesign) {
  using TEdit = std::function<void(DesignKeptTest&)>;
  const auto send = [](const char* command) {
    return [command](DesignKeptTest&) { qb::designer::ControlCenter().SendObject(command, nullptr); };
  };
  const std::pair<const char*, TEdit> edits[] = {
      {"paste", send("paste diagram control(s)")},
      {"undo", send("undo diagram action")},
      {"send to back", send("send diagram selecteds to back")},
      {"drag",
       [](DesignKeptTest& t) {
         qb::workspace::TOvScreen* page = t.Display().DisplayForm().ActivePage();
         qb::diagram::TCustomDiagramBlock* button = t.Screen().Controls(0);
         page->View().Controller()->OnSelectionChanged();
         QApplication::processEvents();
         const QPointF middle(button->Left + button->Width / 2, button->Top + button->Height / 2);
         const QPoint from = page->View().DiagramToClient(middle).toPoint();
         const QPoint to = page->View().DiagramToClient(middle + QPointF(30, 20)).toPoint();
         QTest::mousePress(page->View().viewport(), Qt::LeftButton, Qt::NoModifier, from);
         QTest::mouseMove(page->View().viewport(), (from + to) / 2);
         QTest::mouseMove(page->View().viewport(), to);
         QTest::mouseRelease(page->View().viewport(), Qt::LeftButton, Qt::NoModifier, to);
       }},
  };
  for (const auto& [name, edit] : edits) {
    SCOPED_TRACE(name);
    TfrmMain& main = Restart();
    ASSERT_EQ(Host().OpenDesignerProjectFile(DesignerProject()), 0);
    Drop("EveButton", 40, 40);
    Drop("EveButton", 200, 120);
    qb::designer::ControlCenter().SendObject("copy diagam control(s)", nullptr);
    QTest::keyClick(&main, Qt::Key_F12);
    ASSERT_TRUE(main.FProjectManager->SaveProject(*main.GetActiveProject()));
    ASSERT_FALSE(main.GetActiveProject()->Modified);
    const std::string before = qb::diagram::ComponentToObjectText(Screen());
    edit(*this);
    ASSERT_NE(qb::diagram::ComponentToObjectText(Screen()), before) << "the design changed";
    EXPECT_TRUE(main.GetActiveProject()->Modified);
    Dialogs.Clear();
    Dialogs.Answer(idNo);
    main.Action("actCloseProject")->trigger();
    EXPECT_EQ(Shown("Save Project").size(), 1u);
    EXPECT_EQ(main.FProjectManager->Group().Count(), 0);
  }
}

// Project > Open Project while the designer shows: the next design comes
// into the designer panel, which keeps the central place (the editor pages
// do not show through it) until the code view comes back.
TEST_F(DesignKeptTest, OpeningAProjectInTheDesignerViewKeepsThePanelInFront) {
  TfrmMain& main = Start();
  ASSERT_EQ(Host().OpenDesignerProjectFile(DesignerProject()), 0);
  QTest::keyClick(&main, Qt::Key_F12);
  ASSERT_TRUE(main.FCodeViewHidden);
  fs::create_directories(FRoot / "Other");
  fs::copy_file(FRoot / "Demo" / "Demo.pnra", FRoot / "Other" / "Other.pnra");
  test::WriteAll(FRoot / "Other" / "Other.qbpav",
                 "[DEVICE]\r\nName=ATmega2560\r\nClock=16000000\r\n[FILES]\r\nCount=0\r\n[PNRA]\r\nFile=Other.pnra\r\n");
  FileDialogs.Answer({QString::fromStdString((FRoot / "Other" / "Other.qbpav").string())}, 2);
  Dialogs.Clear();
  ASSERT_EQ(main.OpenProjectDialog(), 0);
  ASSERT_NE(Designer(), nullptr);
  EXPECT_NE(Designer()->FileName.find("Other.qbpav"), std::string::npos);
  ASSERT_TRUE(main.FCodeViewHidden);
  EXPECT_TRUE(Host().PNRAPanel->isVisible());
  EXPECT_FALSE(main.EditorContainer->isVisible()) << "the pages show through the designer panel";
  QTest::keyClick(&main, Qt::Key_F12);
  EXPECT_FALSE(main.FCodeViewHidden);
  EXPECT_TRUE(main.EditorContainer->isVisible());
}

// Opening a designer file opens the project that names it; a design no
// project names, and a file that is no design, are refused with the reason
// and nothing opens.
TEST_F(DesignKeptTest, OpeningADesignerFileOpensItsProject) {
  TfrmMain& main = Start();
  DesignerProject();
  const QString design = QString::fromStdString((FRoot / "Demo" / "Demo.pnra").string());
  ASSERT_EQ(main.OpenFile(design), 0);
  ASSERT_NE(Designer(), nullptr);
  EXPECT_EQ(Designer()->FileName, (FRoot / "Demo" / "Demo.qbpav").string());
  EXPECT_EQ(main.FProjectManager->Group().Count(), 1);
  Restart();

  fs::create_directories(FRoot / "Loose");
  fs::copy_file(std::filesystem::path(QB_TEST_DATA_DIR) / "designer_project" / "fixtures" / "ft813_project.pnra",
                FRoot / "Loose" / "Loose.pnra");
  test::WriteAll(FRoot / "Loose" / "Text.pnra", "not a design\r\n");
  struct TCase {
    const char* File;
    const char* Instruction;
    const char* Content;
  };
  for (const TCase& c : {TCase{"Loose.pnra", "Cannot find project file.", "Project file using Loose.pnra cannot be found."},
                         TCase{"Text.pnra", "Cannot open designer file.", "has no PROJECT_INFO block"}}) {
    SCOPED_TRACE(c.File);
    Dialogs.Clear();
    FMain->OpenFile(QString::fromStdString((FRoot / "Loose" / c.File).string()));
    ASSERT_EQ(Dialogs.Shown().size(), 1u);
    EXPECT_EQ(Dialogs.Shown()[0].Instruction, c.Instruction);
    EXPECT_NE(Dialogs.Shown()[0].Content.toStdString().find(c.Content), std::string::npos)
        << Dialogs.Shown()[0].Content.toStdString();
    EXPECT_EQ(FMain->FProjectManager->Group().Count(), 0);
  }
}

// Save All is offered for a design changed and not saved, and writes it.
TEST_F(DesignKeptTest, SaveAllWritesTheOpenDesign) {
  TfrmMain& main = Start();
  ASSERT_EQ(Host().OpenDesignerProjectFile(DesignerProject()), 0);
  main.UpdatePageActions();
  EXPECT_FALSE(main.Action("actSaveAll")->isEnabled());
  Drop("EveButton", 40, 40);
  main.UpdatePageActions();
  ASSERT_TRUE(main.Action("actSaveAll")->isEnabled());
  main.Action("actSaveAll")->trigger();
  EXPECT_NE(test::ReadAll(FRoot / "Demo" / "Demo.pnra").find("object EveButton1: TDgrEveButton"), std::string::npos);
  EXPECT_FALSE(Designer()->DesignUnsaved);
  main.UpdatePageActions();
  EXPECT_FALSE(main.Action("actSaveAll")->isEnabled());
}

// A picture loaded into an image on an FT8xx board is saved with the
// design, and the code generated after the project is read again names it
// with its own size.
TEST_F(DesignKeptTest, APictureLoadedOnAnFT8xxScreenIsSavedAndGenerated) {
  TfrmMain& main = Start();
  DriveWizard("Eve", "FT800_480x272");
  Dialogs.Answer(idOK);  // "Code generated"
  main.Action("actNewProject")->trigger();
  ASSERT_NE(Designer(), nullptr);
  const fs::path folder = FRoot / "Eve";
  const std::string picture = (folder / "pic.bmp").string();
  test::WriteAll(picture, Bmp16(40, 30));
  Display().DisplayForm().ChoosePicture = [&](const QString&) { return QString::fromStdString(picture); };
  Drop("Image", 50, 50);
  auto* window = qb::workspace::TfrmPNRAMain::Instance();
  ASSERT_NE(window, nullptr);
  DesignerControllers().Get<qb::workspace::TMainController>(qb::workspace::dcMain)->UpdateActions();
  ASSERT_TRUE(window->Action("actLoadImage")->isEnabled());
  Dialogs.Clear();
  window->Action("actLoadImage")->trigger();
  EXPECT_TRUE(Dialogs.Shown().empty());
  main.Action("actSaveProject")->trigger();
  EXPECT_NE(test::ReadAll(folder / "Eve.pnra").find("PicturePath = '" + picture + "'"), std::string::npos);

  // Read again from its file, the design generates the picture with its
  // own name and size.
  Host().LoadScreenDesign(Designer());
  ASSERT_EQ(Screen().ControlCount(), 1u);
  Dialogs.Answer(idOK);
  Host().GenerateScreenCode(false, true);
  const std::string driver = test::ReadAll(folder / "Eve_driver.qbas");
  EXPECT_NE(driver.find("Image1.Picture_Name  = @pic_bmp"), std::string::npos) << driver;
  EXPECT_NE(driver.find("Image1.Width         = 40"), std::string::npos);
  EXPECT_NE(driver.find("Image1.Height        = 30"), std::string::npos);
  EXPECT_EQ(driver.find("NO_IMAGE"), std::string::npos);
}

// Load Image with a file whose name promises a picture its content is not:
// the message says the content is not readable and names the file; a name
// of a format not offered gets the formats, the same the chooser's filter
// lists. Nothing changes the image.
TEST_F(DesignKeptTest, LoadImageSaysWhenAFileIsNoReadablePicture) {
  TfrmMain& main = Start();
  DriveWizard("Pics", "Generic_Resistive_320x240");
  Dialogs.Answer(idOK);  // "Code generated"
  main.Action("actNewProject")->trigger();
  ASSERT_NE(Designer(), nullptr);
  const fs::path folder = FRoot / "Pics";
  std::string random;
  for (int i = 0; i < 512; ++i) random += char((i * 7919 + 13) % 251);
  struct TCase {
    const char* File;
    std::string Content;
    const char* Says;
  };
  const TCase cases[] = {
      {"notes.bmp", "just some text\r\n", "The content of \"notes.bmp\" is not a readable BMP picture."},
      {"noise.bmp", random, "The content of \"noise.bmp\" is not a readable BMP picture."},
      {"noise.jpg", random, "The content of \"noise.jpg\" is not a readable JPEG picture."},
      {"anim.gif", "GIF89a" + random, "Supported image formats are: "},
  };
  QString filter;
  std::string picture;
  Display().DisplayForm().ChoosePicture = [&](const QString& f) {
    filter = f;
    return QString::fromStdString(picture);
  };
  qb::diagram::TCustomDiagramBlock& image = Drop("Image", 50, 50);
  const double width = image.Width;
  auto* window = qb::workspace::TfrmPNRAMain::Instance();
  ASSERT_NE(window, nullptr);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    picture = (folder / c.File).string();
    test::WriteAll(picture, c.Content);
    Dialogs.Clear();
    DesignerControllers().Get<qb::workspace::TMainController>(qb::workspace::dcMain)->UpdateActions();
    ASSERT_TRUE(window->Action("actLoadImage")->isEnabled());
    window->Action("actLoadImage")->trigger();
    ASSERT_EQ(Dialogs.Shown().size(), 1u);
    const QString said = Dialogs.Shown()[0].Content;
    EXPECT_TRUE(said.startsWith(QString::fromLatin1(c.Says))) << said.toStdString();
    EXPECT_EQ(image.Width, width);
    if (said.startsWith("Supported")) {
      // Every pattern the message names is one the filter offers, and back.
      static const QRegularExpression pattern(R"(\*\.[a-z]+)");
      QStringList named, offered;
      for (const auto& m : pattern.globalMatch(said)) named << m.captured();
      for (const auto& m : pattern.globalMatch(filter)) offered << m.captured();
      named.sort(), offered.sort();
      EXPECT_EQ(named, offered) << said.toStdString() << " / " << filter.toStdString();
    }
  }
}

// A picture taken from the resource collection on a TFT board: the design
// is changed and the inspector shows the picture's path at once.
TEST_F(DesignKeptTest, APictureFromTheCollectionReachesTheInspectorAtOnce) {
  TfrmMain& main = Start();
  ASSERT_EQ(Host().OpenDesignerProjectFile(GenericBoardProject()), 0);
  QTest::keyClick(&main, Qt::Key_F12);
  const std::string picture = (FRoot / "Demo" / "logo.bmp").string();
  test::WriteAll(picture, Bmp16(8, 6));
  auto* resources = DesignerControllers().Get<qb::designer::TResourceCollectionController>(qb::workspace::dcResources);
  ASSERT_NE(resources, nullptr);
  resources->SetShowWindow([&](qb::designer::TfrmResourceCollection& w) {
    auto image = std::make_unique<qb::widgets::TDgrImage>();
    image->Name = "_Resource_Collection_Image001";
    image->SetPicturePath(picture);
    auto& block = w.Collection().GetDiagram(true).AddControl(std::move(image));
    w.AddImageRow(picture, &block);
    w.ImageGrid->selectRow(w.ImageGrid->rowCount() - 1);
    return int(QDialog::Accepted);
  });
  qb::diagram::TCustomDiagramBlock& image = Drop("Image", 30, 30);
  auto* inspector = DesignerControllers().Get<qb::workspace::TInspectorController>(qb::workspace::dcInspector);
  ASSERT_NE(inspector, nullptr);
  Display().DisplayForm().ActivePage()->View().Controller()->OnSelectionChanged();
  using qb::workspace::test::TInspectorWorkspace;
  qb::workspace::TInspectorItem* row = TInspectorWorkspace::Find(inspector->View().ObjInspector, "PicturePath");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->Text(), "NO_IMAGE.BMP");
  Designer()->SetDesignModified(false);
  Designer()->DesignUnsaved = false;

  auto* window = qb::workspace::TfrmPNRAMain::Instance();
  DesignerControllers().Get<qb::workspace::TMainController>(qb::workspace::dcMain)->Model().SetCurrentScreen(
      Display().DisplayForm().ActivePage());
  window->Action("actLoadImageFromRes")->setEnabled(true);
  window->Action("actLoadImageFromRes")->trigger();
  ASSERT_EQ(qb::diagram::query<qb::diagram::IOvImageProperties>(&image)->GetPicturePath(), picture);
  row = TInspectorWorkspace::Find(inspector->View().ObjInspector, "PicturePath");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->Text(), picture);
  EXPECT_TRUE(Designer()->DesignUnsaved);
  EXPECT_TRUE(main.GetActiveProject()->Modified);
}

}  // namespace
}  // namespace test_design_kept
}  // namespace qb::ide
