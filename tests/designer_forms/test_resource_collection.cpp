// The "Resource Collection" window driven as a user drives it: the file,
// folder and font choosers are seams that answer at once, the dialog
// service is the scripted fake, and ".ers" files are checked with the
// object-text reader.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QImage>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTest>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>
#include <filesystem>
#include <fstream>

#include "designer/core/board.h"
#include "designer/core/configure.h"
#include "designer/diagram/object_text.h"
#include "designer/diagram/ov_diagram.h"
#include "designer/forms/resource_collection.h"
#include "designer/widgets/dgr_image.h"
#include "designer/widgets/dgr_button.h"
#include "designer/widgets/dgr_label.h"
#include "designer/core/project_pnra.h"
#include "ide/common/dialogs.h"
#include "devkit/scratch.h"

namespace qb::designer {
namespace test_resource_collection {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps every byte as stored, so contents can be compared exactly before and after a
// save. A path that cannot be opened gives an empty string, not an error.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A picture file written by Qt's own image writers.
fs::path Picture(const fs::path& folder, const std::string& name, QColor color = Qt::red) {
  // Later checks count on 4 by 3 pixels: ExportAllImages expects "4x3" from the exported file, and
  // ControllerCommandsAndCopies expects a widget of Width 4 and Height 3.
  QImage image(4, 3, QImage::Format_RGB888);
  image.fill(color);
  const fs::path path = folder / name;
  // Only the exact extension ".bmp" gives BMP, so photo.jpg and photo.jpeg are both written as
  // JPEG.
  const std::string format = fs::path(name).extension() == ".bmp" ? "BMP" : "JPG";
  // EXPECT is required here: a fatal ASSERT contains a plain return, which does not compile in a
  // function that returns a value.
  EXPECT_TRUE(image.save(QString::fromStdString(path.string()), format.c_str()));
  return path;
}

// Holds one window whose choosers answer from the fixture's own members. A test fills Files, Fonts
// or ExportFolder and clicks a button, and the matching lambda hands that data to the window. OK
// or Cancel ends the visit; after that the diagram, the grids, the tab captions and the messages
// in Dialogs are checked. A test may call Open again, and the collection then carries over from
// the visit before.
class ResourceCollectionWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // This global outlives a test and RefusedPictures leaves it at 17, so it is reset both before
    // and after each test.
    ImportedControllerType = 0;
    Folder = qb::test::ScratchFolder("collection");
    Form.SetFilesChooser([this](const QString&) { return Files; });
    Form.SetFolderChooser([this](const QString& title) {
      EXPECT_EQ(title, "Select Folder");
      return ExportFolder;
    });
    // Fonts works as a queue: each call takes the front entry. With an empty queue the call
    // returns false and leaves the font as it was passed in.
    Form.SetFontChooser([this](TRExt_Font& font) {
      if (Fonts.empty()) return false;
      font = Fonts.front();
      Fonts.erase(Fonts.begin());
      return true;
    });
  }
  void TearDown() override {
    Form.hide();
    ImportedControllerType = 0;
  }
  void Open() {
    Form.show();
    // A failed ASSERT returns from Open alone; the calling test still goes on with its next line.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
  }
  void AddPictures(const std::vector<fs::path>& files) {
    // Without this the paths of the previous call would be offered again with the new ones.
    Files.clear();
    for (const auto& f : files) Files << QString::fromStdString(f.string());
    QTest::mouseClick(Form.AddImagesButton, Qt::LeftButton);
  }
  void AddFont(const std::string& name, const std::string& size = "12") {
    // The first five values are the name, the size, the first and last character, and the style
    // name. They are all text, the numbers included.
    Fonts.push_back({name, size, "32", "127", "Regular", 0, 0});
    QTest::mouseClick(Form.AddFontButton, Qt::LeftButton);
  }
  // A missing item and an empty one both read as an empty string, and so does a row outside the
  // grid, for which item() returns null. A check against "" therefore does not prove that the row
  // exists.
  QString Cell(QTableWidget* grid, int row, int column) {
    auto* item = grid->item(row, column);
    return item == nullptr ? QString() : item->text();
  }
  // Names come in control order, so comparing the whole vector checks the count and the order
  // together.
  std::vector<std::string> BlockNames() {
    std::vector<std::string> names;
    auto& d = Form.Collection().Diagram();
    for (size_t i = 0; i < d.ControlCount(); ++i) names.push_back(d.Controls(i)->Name);
    return names;
  }

  fs::path Folder;
  qb::ide::TScriptedDialogs Dialogs;
  // Must stay below Dialogs: members are built in declaration order and the form takes Dialogs in
  // its constructor. It is also destroyed before Dialogs.
  TfrmResourceCollection Form{Dialogs};
  QStringList Files;
  std::vector<TRExt_Font> Fonts;
  QString ExportFolder;
};

// Additions show in the grid and the caption at once but reach the diagram only through OK. Cancel
// is tried on an empty collection and Esc on one with a stored picture, since going back means
// something different in each: a blank grid, or the stored row alone.
TEST_F(ResourceCollectionWindow, CancelLeavesTheCollectionAndTheGridAsTheyWere) {
  Open();
  EXPECT_EQ(Form.PageControl->tabText(0), "Image List (0)");
  AddPictures({Picture(Folder, "logo.bmp")});
  ASSERT_EQ(Form.ImageGrid->rowCount(), 1);
  EXPECT_EQ(Cell(Form.ImageGrid, 0, 0), "logo");
  EXPECT_EQ(Cell(Form.ImageGrid, 0, 1), "BMP");
  EXPECT_EQ(Form.PageControl->tabText(0), "Image List (1)");
  QTest::mouseClick(Form.CancelButton, Qt::LeftButton);
  EXPECT_EQ(Form.result(), QDialog::Rejected);
  EXPECT_EQ(Form.Collection().Diagram().ControlCount(), 0u);
  EXPECT_EQ(Cell(Form.ImageGrid, 0, 0), "");
  EXPECT_EQ(Form.PageControl->tabText(0), "Image List (0)");
  EXPECT_FALSE(Form.Collection().Modified);

  // Esc cancels too, after the visit added a picture to a collection that
  // holds one already.
  Open();
  AddPictures({Picture(Folder, "kept.bmp")});
  QTest::mouseClick(Form.OKButton, Qt::LeftButton);
  ASSERT_EQ(BlockNames(), std::vector<std::string>{"_Resource_Collection_Image001"});
  Open();
  AddPictures({Picture(Folder, "dropped.bmp")});
  // One stored row and one pending row; Esc must drop just the pending one.
  EXPECT_EQ(Form.ImageGrid->rowCount(), 2);
  QTest::keyClick(&Form, Qt::Key_Escape);
  EXPECT_EQ(Form.ImageGrid->rowCount(), 1);
  EXPECT_EQ(Cell(Form.ImageGrid, 0, 0), "kept");
  EXPECT_EQ(BlockNames(), std::vector<std::string>{"_Resource_Collection_Image001"});
}

// Three refusals are tried: a file that is already listed, a JPEG while the controller type is 17,
// and a file that does not decode. The same JPEG is first accepted with type 0, which shows that
// the type decides and not the file.
TEST_F(ResourceCollectionWindow, RefusedPictures) {
  Open();
  const fs::path jpeg = Picture(Folder, "photo.jpg");
  AddPictures({jpeg});
  EXPECT_EQ(Cell(Form.ImageGrid, 0, 1), "JPG");  // a generic controller takes JPEG
  AddPictures({jpeg});  // listed already
  ASSERT_FALSE(Dialogs.Shown().empty());
  EXPECT_EQ(Dialogs.Shown().back().Instruction.toStdString(), "Image path: " + jpeg.string() + " is already in the list.");
  QTest::mouseClick(Form.CancelButton, Qt::LeftButton);

  ImportedControllerType = 17;  // an FT8xx display controller
  // Drops the messages of the first visit, so the size checks below count new ones only.
  Dialogs.Clear();
  Open();
  AddPictures({jpeg});
  ASSERT_EQ(Dialogs.Shown().size(), 1u);
  EXPECT_EQ(Dialogs.Shown()[0].Kind, "ShowError");
  EXPECT_EQ(Dialogs.Shown()[0].Instruction, "Unsupported image format!");
  EXPECT_EQ(Cell(Form.ImageGrid, 0, 0), "");

  // A file that is no picture: a message, nothing listed.
  std::ofstream(Folder / "fake.bmp") << "not a picture";
  Dialogs.Clear();
  AddPictures({Folder / "fake.bmp"});
  ASSERT_EQ(Dialogs.Shown().size(), 1u);
  EXPECT_NE(Dialogs.Shown()[0].Instruction.toStdString().find("fake.bmp"), std::string::npos);
  EXPECT_EQ(Form.PageControl->tabText(0), "Image List (0)");
  QTest::mouseClick(Form.CancelButton, Qt::LeftButton);
}

TEST_F(ResourceCollectionWindow, RemovingRows) {
  Open();
  AddPictures({Picture(Folder, "a.bmp")});
  QTest::mouseClick(Form.RemoveImageButton, Qt::LeftButton);
  // The grid keeps one blank row when its last picture goes, so rowCount() is 1 for an empty list
  // as well as for one picture. The empty cell and the caption tell the two apart.
  EXPECT_EQ(Form.ImageGrid->rowCount(), 1);
  EXPECT_EQ(Cell(Form.ImageGrid, 0, 0), "");
  EXPECT_EQ(Form.PageControl->tabText(0), "Image List (0)");

  // Pending rows below a removed one keep their pictures.
  AddPictures({Picture(Folder, "b.bmp"), Picture(Folder, "c.bmp"), Picture(Folder, "d.bmp")});
  // Removing row 0 of b, c, d must leave blocks for c and d in that order. Paths still tied to the
  // old row numbers would give a different pair.
  Form.ImageGrid->selectRow(0);
  QTest::mouseClick(Form.RemoveImageButton, Qt::LeftButton);
  QTest::mouseClick(Form.OKButton, Qt::LeftButton);
  // The reference is used again after the next visit, so the later counts rely on the collection
  // keeping the same diagram object.
  auto& diagram = Form.Collection().Diagram();
  ASSERT_EQ(diagram.ControlCount(), 2u);
  // A dynamic_cast to a reference throws std::bad_cast if the block has another class, and the
  // test then fails.
  EXPECT_EQ(dynamic_cast<qb::widgets::TDgrImage&>(*diagram.Controls(0)).GetPicturePath(), (Folder / "c.bmp").string());
  EXPECT_EQ(dynamic_cast<qb::widgets::TDgrImage&>(*diagram.Controls(1)).GetPicturePath(), (Folder / "d.bmp").string());

  // Removing stored pictures deletes their blocks on OK.
  Open();
  QTest::mouseClick(Form.RemoveAllImagesButton, Qt::LeftButton);
  EXPECT_EQ(Form.PageControl->tabText(0), "Image List (0)");
  // The list is already empty while both stored blocks remain: a removal stays pending until OK,
  // just as an addition does.
  EXPECT_EQ(diagram.ControlCount(), 2u);
  QTest::mouseClick(Form.OKButton, Qt::LeftButton);
  EXPECT_EQ(diagram.ControlCount(), 0u);
  EXPECT_TRUE(Form.Collection().Modified);
}

TEST_F(ResourceCollectionWindow, BlockNamesCountPerKind) {
  Open();
  for (int i = 1; i <= 11; ++i) AddFont("F" + std::to_string(i));
  EXPECT_EQ(Form.PageControl->tabText(1), "Font List (11)");
  QTest::mouseClick(Form.OKButton, Qt::LeftButton);
  const auto names = BlockNames();
  ASSERT_EQ(names.size(), 11u);
  EXPECT_EQ(names[0], "_Resource_Collection_Label001");
  EXPECT_EQ(names[8], "_Resource_Collection_Label009");
  // Two zeros precede the number whatever its length: 9 gives Label009, and 10 gives Label0010,
  // not Label010.
  EXPECT_EQ(names[9], "_Resource_Collection_Label0010");
  EXPECT_EQ(names[10], "_Resource_Collection_Label0011");

  // After reading a file that holds Image0012, the next image is Image0013
  // and the labels go on after theirs.
  auto& diagram = Form.Collection().Diagram();
  // Added straight to the diagram, past the window, so that the number 12 can be chosen freely.
  auto image = std::make_unique<qb::widgets::TDgrImage>();
  image->Name = "_Resource_Collection_Image0012";
  diagram.AddControl(std::move(image));
  const fs::path file = Folder / "design.ers";
  // With false as the second argument, saving an unmodified collection writes nothing, as
  // SavedCollectionReopens checks. Setting the mark makes sure that the file is written.
  Form.Collection().Modified = true;
  Form.SaveCollection(file.string(), false);
  TResourceCollection read;
  ASSERT_TRUE(read.LoadCollection(file.string()));
  // The next number follows the highest one in use, not the count: there is one image, numbered
  // 12, so the result is 13 and not 2. Labels 1 to 11 give 12, and a kind with no blocks starts at
  // 001.
  EXPECT_EQ(read.NextComponentName("TDgrImage"), "_Resource_Collection_Image0013");
  EXPECT_EQ(read.NextComponentName("TDgrLabel"), "_Resource_Collection_Label0012");
  EXPECT_EQ(read.NextComponentName("TOvScreen"), "_Resource_Collection_Screen001");
}

// A collection saved and opened again lists the same fonts and images;
// the file is the collection screen's object text with invisible blocks.
TEST_F(ResourceCollectionWindow, SavedCollectionReopens) {
  Open();
  AddPictures({Picture(Folder, "logo.bmp"), Picture(Folder, "photo.jpeg")});
  Fonts.push_back({"Tahoma", "14", "40", "90", "Bold", 1, 0});
  QTest::mouseClick(Form.AddFontButton, Qt::LeftButton);
  QTest::mouseClick(Form.OKButton, Qt::LeftButton);
  const fs::path file = Folder / "design.ers";
  Form.SaveCollection(file.string(), false);
  EXPECT_FALSE(Form.Collection().Modified);

  const auto tree = qb::diagram::ParseObjectText(ReadFile(file));
  EXPECT_EQ(tree.ClassName, "TOvDiagram");
  ASSERT_EQ(tree.Children.size(), 3u);
  EXPECT_EQ(tree.Children[0].ClassName, "TDgrImage");
  EXPECT_EQ(tree.Children[0].Name, "_Resource_Collection_Image001");
  EXPECT_EQ(tree.Children[2].ClassName, "TDgrLabel");
  EXPECT_EQ(tree.Children[2].Name, "_Resource_Collection_Label001");
  for (const auto& child : tree.Children) {
    auto visible = std::find_if(child.Rows.begin(), child.Rows.end(), [](const auto& r) { return r.Name == "Visible"; });
    // Stops the test before the next line could dereference the end iterator, and names the block
    // that lacks the row.
    ASSERT_NE(visible, child.Rows.end()) << child.Name;
    EXPECT_EQ(visible->Value.Text, "False");
  }

  qb::ide::TScriptedDialogs otherDialogs;
  TfrmResourceCollection other(otherDialogs);
  // LoadCollection is not called here: naming the file and showing the window must be enough to
  // fill both grids.
  other.Collection().SetCollectionFile(file.string(), true);
  other.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
  ASSERT_EQ(other.ImageGrid->rowCount(), 2);
  EXPECT_EQ(other.ImageGrid->item(0, 0)->text(), "logo");
  // This column follows the extension: photo.jpeg is listed as JPEG, while photo.jpg is JPG in
  // RefusedPictures, although Picture writes both in the same format.
  EXPECT_EQ(other.ImageGrid->item(1, 1)->text(), "JPEG");
  EXPECT_EQ(other.ImageGrid->item(1, 2)->text().toStdString(), (Folder / "photo.jpeg").string());
  ASSERT_EQ(other.FontGrid->rowCount(), 1);
  EXPECT_EQ(other.FontGrid->item(0, 0)->text(), "Tahoma");
  EXPECT_EQ(other.FontGrid->item(0, 1)->text(), "14");
  EXPECT_EQ(other.FontGrid->item(0, 2)->text(), "40..90");
  EXPECT_EQ(other.FontGrid->item(0, 3)->text(), "Bold");
  EXPECT_EQ(other.PageControl->tabText(1), "Font List (1)");
  QTest::mouseClick(other.CancelButton, Qt::LeftButton);

  // Saving right after loading writes nothing: same bytes, same time.
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
  // Backdating by a day makes a rewrite visible. With a fresh time stamp, a save within the
  // clock's resolution could leave the same time and go unnoticed.
  fs::last_write_time(file, old);
  const std::string bytes = ReadFile(file);
  other.SaveCollection(file.string(), false);
  EXPECT_EQ(fs::last_write_time(file), old);
  EXPECT_EQ(ReadFile(file), bytes);
  EXPECT_TRUE(otherDialogs.Shown().empty());
}

// The preview shows the chosen picture, one just added as well as one the
// collection holds; the font dialog starts with a font of the design, or
// with the system's default font while the list is empty.
TEST_F(ResourceCollectionWindow, ThePreviewShowsTheChosenPictureAndTheFontDialogStartsWithTheDesignsFont) {
  Open();
  // Samples the middle pixel of the preview. With no pixmap it returns an invalid QColor, which
  // equals neither red nor blue. The pictures are BMP because exact colour comparison needs
  // lossless files.
  const auto previewColour = [&] {
    const QPixmap shown = Form.ImagePreview->pixmap();
    return shown.isNull() ? QColor() : shown.toImage().pixelColor(shown.width() / 2, shown.height() / 2);
  };
  AddPictures({Picture(Folder, "red.bmp", Qt::red), Picture(Folder, "blue.bmp", Qt::blue)});
  EXPECT_EQ(previewColour(), QColor(Qt::blue));  // the row added last is chosen
  Form.ImageGrid->selectRow(0);
  EXPECT_EQ(previewColour(), QColor(Qt::red));
  QTest::mouseClick(Form.OKButton, Qt::LeftButton);
  Open();
  Form.ImageGrid->selectRow(1);
  EXPECT_EQ(previewColour(), QColor(Qt::blue));

  AddFont("DejaVu Serif");
  // StartFont is taken from the list as it stood before the click. The first font finds an empty
  // list and gives ""; the second finds "DejaVu Serif", and its own name does not count yet.
  EXPECT_EQ(Form.FontSelector->StartFont, "");
  AddFont("DejaVu Sans");
  EXPECT_EQ(Form.FontSelector->StartFont, "DejaVu Serif");
  QTest::mouseClick(Form.CancelButton, Qt::LeftButton);

  TfrmFontSelector dialog;
  dialog.show();
  // QFontInfo resolves the font to the family really used, whereas the system font itself may
  // carry only a generic name.
  EXPECT_EQ(dialog.FontNameBox->currentText(), QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family());
  EXPECT_NE(dialog.FontNameBox->currentText(), "Tahoma");
  dialog.hide();
  // Set while the dialog is hidden, because it is the next show() that has to pick it up.
  dialog.StartFont = "DejaVu Serif";
  dialog.show();
  EXPECT_EQ(dialog.FontNameBox->currentText(), "DejaVu Serif");
}

TEST_F(ResourceCollectionWindow, BadFilesAndFailedSaves) {
  // A file naming an unknown class: a message, the collection unchanged.
  const fs::path bad = Folder / "bad.ers";
  std::ofstream(bad) << "object Screen1: TOvDiagram\n  object X: TNoSuchWidget\n  end\nend\n";
  std::string error;
  // The direct call exposes the reason, with the class name in it. The window then reads the same
  // file, where the user gets a general message and an empty collection that can still be edited.
  EXPECT_FALSE(Form.Collection().LoadCollection(bad.string(), &error));
  EXPECT_NE(error.find("TNoSuchWidget"), std::string::npos) << error;
  Form.Collection().SetCollectionFile(bad.string(), true);
  Open();
  ASSERT_EQ(Dialogs.Shown().size(), 1u);
  EXPECT_EQ(Dialogs.Shown()[0].Instruction, "The resource collection cannot be read.");
  EXPECT_EQ(Form.Collection().Diagram().ControlCount(), 0u);
  AddFont("Arial");
  QTest::mouseClick(Form.OKButton, Qt::LeftButton);
  // The save below needs this mark: an unmodified collection would not be written at all, so no
  // error could appear.
  ASSERT_TRUE(Form.Collection().Modified);

  // A folder that cannot be written: the message, the mark stays set.
  const fs::path locked = Folder / "locked";
  fs::create_directories(locked);
  // Without the write right no file can be created inside. The execute right stays so that
  // fs::exists(target) can look into the folder and answer false instead of throwing.
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  // Root writes everywhere: then the file's folder is a plain file.
  fs::path target = locked / "design.ers";
  // Asks for the rights in effect instead of the user's id. A path below a regular file cannot be
  // created by any user, so the save fails in this case too.
  if (::access(locked.c_str(), W_OK) == 0) {
    std::ofstream(Folder / "plain") << "x";
    target = Folder / "plain" / "design.ers";
  }
  Dialogs.Clear();
  Form.SaveCollection(target.string(), false);
  ASSERT_EQ(Dialogs.Shown().size(), 1u);
  EXPECT_EQ(Dialogs.Shown()[0].Kind, "ShowError");
  EXPECT_NE(Dialogs.Shown()[0].Content.toStdString().find(target.string()), std::string::npos);
  // Keeping the mark after a failure means that a later save still has something to write.
  EXPECT_TRUE(Form.Collection().Modified);
  EXPECT_FALSE(fs::exists(target));
  fs::permissions(locked, fs::perms::owner_all);
}

// Two stored pictures are exported into a folder that already holds a two.bmp. Only that clash
// raises a question, and answering No must keep the old file while one.bmp is still written.
TEST_F(ResourceCollectionWindow, ExportAllImages) {
  Open();
  // Sources and target are separate folders, so a file found in the target can only come from the
  // export or from the line that writes "older".
  const fs::path source = Folder / "src";
  fs::create_directories(source);
  AddPictures({Picture(source, "one.bmp", Qt::blue), Picture(source, "two.bmp", Qt::green)});
  QTest::mouseClick(Form.OKButton, Qt::LeftButton);
  const fs::path target = Folder / "out";
  fs::create_directories(target);
  std::ofstream(target / "two.bmp") << "older";
  ExportFolder = QString::fromStdString(target.string());
  Dialogs.Answer(qb::ide::idNo);  // keep the older two.bmp
  Open();
  QTest::mouseClick(Form.ExportAllImagesButton, Qt::LeftButton);
  QTest::mouseClick(Form.CancelButton, Qt::LeftButton);
  ASSERT_EQ(Dialogs.Shown().size(), 1u);
  EXPECT_EQ(Dialogs.Shown()[0].Instruction, "File two.bmp already exists, overwite it?");
  EXPECT_EQ(ReadFile(target / "two.bmp"), "older");
  // Needs ImageMagick's identify on the PATH. std::system runs a shell, hence the single quotes
  // around the paths and the redirection into a file that is read back below. A missing tool gives
  // a non-zero result and fails here.
  ASSERT_EQ(std::system(("identify -format '%m:%wx%h:%[pixel:p{0,0}]' '" + (target / "one.bmp").string() + "' > '" +
                         (Folder / "id").string() + "'")
                            .c_str()),
            0);
  EXPECT_EQ(ReadFile(Folder / "id"), "BMP3:4x3:srgb(0,0,255)");
}

// The controller's commands and the copies onto a screen, with the window
// shown as the seam shows it: the test picks the first row and presses OK.
TEST_F(ResourceCollectionWindow, ControllerCommandsAndCopies) {
  TProjectPNRA project;
  project.FileName = (Folder / "proj.qbpav").string();
  project.DesignerFileName = (Folder / "design.pnra").string();
  // The controller is not handed the project; it reaches it through this global.
  ActiveDesignerProject = &project;
  qb::ide::TScriptedDialogs dialogs;
  TResourceCollectionController controller(dialogs);
  auto& window = controller.Window();
  std::vector<std::string> help;
  window.SetHelpHandler([&](const std::string& topic) { help.push_back(topic); });
  // The picture is written anew each time the chooser runs, so no file has to be prepared
  // beforehand.
  window.SetFilesChooser([&](const QString&) { return QStringList{QString::fromStdString(Picture(Folder, "logo.bmp").string())}; });
  window.SetFontChooser([](TRExt_Font& font) {
    font = {"DejaVu Sans", "18", "48", "57", "Italic", 2, 0};
    return true;
  });
  // What the user does during a visit. The show seam runs it between showing the window and
  // pressing OK, and reassigning it changes the next visit. It is empty at first, and calling an
  // empty std::function would throw, hence the test before the call.
  std::function<void()> visit;
  controller.SetShowWindow([&](TfrmResourceCollection& w) {
    w.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    if (visit) visit();
    QTest::mouseClick(w.OKButton, Qt::LeftButton);
    return w.result();
  });

  // design.ers does not exist yet. The command still sets the path, taking the folder and stem of
  // design.pnra with the extension .ers.
  controller.SendText("load resource collection from file", "");
  EXPECT_EQ(window.Collection().CollectionFile(), (Folder / "design.ers").string());
  visit = [&] {
    QTest::keyClick(&window, Qt::Key_F1);
    QTest::mouseClick(window.AddImagesButton, Qt::LeftButton);
    QTest::mouseClick(window.AddFontButton, Qt::LeftButton);
  };
  // Starts as false so that the change to true can be put down to the visit.
  project.ExternalResources = false;
  controller.SendText("open resource collection", "");
  EXPECT_EQ(help, std::vector<std::string>{"Resource Collection"});
  EXPECT_TRUE(project.ExternalResources);  // the collection holds pictures
  EXPECT_TRUE(project.DesignModified);
  controller.SendText("save resource collection to file", "");
  ASSERT_TRUE(fs::exists(Folder / "design.ers"));

  // Copies onto the selected widgets of a screen.
  qb::diagram::TOvDiagram screen;
  auto& label = dynamic_cast<qb::widgets::TDgrLabel&>(screen.AddControl(std::make_unique<qb::widgets::TDgrLabel>()));
  auto& image = dynamic_cast<qb::widgets::TDgrImage&>(screen.AddControl(std::make_unique<qb::widgets::TDgrImage>()));
  auto& builtIn = dynamic_cast<qb::widgets::TDgrButton&>(screen.AddControl(std::make_unique<qb::widgets::TDgrButton>()));
  // The label and the button differ in this flag, so one command shows both outcomes: the label
  // takes the font and the button keeps its own.
  label.SetSystemFont(false);
  builtIn.SetSystemFont(true);
  const std::string builtInFont = builtIn.GetFontName();
  screen.Select(&label);
  screen.Select(&image);
  screen.Select(&builtIn);
  // Replaces the adding visit, so the collection keeps its one font and one picture while the
  // copies are made.
  visit = [&] { window.FontGrid->selectRow(0); };
  controller.ApplyFontToSelection(screen);
  EXPECT_EQ(window.PageControl->currentIndex(), 1);
  EXPECT_EQ(label.GetFontName(), "DejaVu Sans");
  // The chooser gave "18", "48" and "57" as text; on the widget they are the numbers 18, 48 and
  // 57.
  EXPECT_EQ(label.GetFontSize(), 18);
  EXPECT_EQ(label.GetStartChar(), 48);
  EXPECT_EQ(label.GetEndChar(), 57);
  EXPECT_EQ(builtIn.GetFontName(), builtInFont);  // a built-in font is not replaced
  visit = [&] { window.ImageGrid->selectRow(0); };
  controller.ApplyImageToSelection(screen);
  EXPECT_EQ(window.PageControl->currentIndex(), 0);
  EXPECT_EQ(image.GetPicturePath(), (Folder / "logo.bmp").string());
  // The widget takes the picture's own size, 4 by 3 as written by Picture.
  EXPECT_EQ(image.Width, 4);
  EXPECT_EQ(image.Height, 3);
  // The global points at a local of this test, so it must be cleared before the project goes out
  // of scope.
  ActiveDesignerProject = nullptr;
}

// A font collected on an FT8xx board is marked as the display
// controller's, in the collection and in its file; on other boards not.
TEST_F(ResourceCollectionWindow, FontsCollectedForAnFt8xxControllerAreMarked) {
  // Both pairs deduce to const char* and bool, as a braced list in a range for needs one element
  // type. The flag is the expected mark and is compared directly in each check.
  for (const auto& [controller, marked] : {std::pair{"FT810", true}, std::pair{"ILI9341_8bit", false}}) {
    SCOPED_TRACE(controller);
    TProjectPNRA project;
    auto board = std::make_unique<TBoard>();
    board->Controller = controller;
    project.SetBoard(std::move(board));
    ActiveDesignerProject = &project;
    qb::ide::TScriptedDialogs dialogs;
    // A new window for each pass starts with an empty collection, which the count of one block
    // below relies on.
    TfrmResourceCollection form(dialogs);
    form.SetFontChooser([](TRExt_Font& font) {
      font = {"Tahoma", "14", "40", "90", "Regular", 0, 0};
      return true;
    });
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTest::mouseClick(form.AddFontButton, Qt::LeftButton);
    QTest::mouseClick(form.OKButton, Qt::LeftButton);
    ASSERT_EQ(form.Collection().Diagram().ControlCount(), 1u);
    auto* label = dynamic_cast<qb::widgets::TDgrLabel*>(form.Collection().Diagram().Controls(0));
    ASSERT_NE(label, nullptr);
    ASSERT_NE(label->Cell(0), nullptr);
    EXPECT_EQ(label->Cell(0)->Font.ControllerFont, marked);
    EXPECT_FALSE(label->GetSystemFont());
    const fs::path file = Folder / (std::string(controller) + ".ers");
    form.SaveCollection(file.string(), true);
    // For the other board this checks only that no such line with True is in the file.
    EXPECT_EQ(ReadFile(file).find("ControllerFont = True") != std::string::npos, marked);
    TResourceCollection read;
    ASSERT_TRUE(read.LoadCollection(file.string()));
    auto* again = dynamic_cast<qb::widgets::TDgrLabel*>(read.Diagram().Controls(0));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Cell(0)->Font.ControllerFont, marked);
    ActiveDesignerProject = nullptr;
  }
}

// A stored picture path relative to the project (".\\") is shown in the
// project file's folder.
TEST_F(ResourceCollectionWindow, RelativePicturePathsLieInTheProjectFolder) {
  TProjectPNRA project;
  project.FileName = (Folder / "proj.qbpav").string();
  ActiveDesignerProject = &project;
  auto image = std::make_unique<qb::widgets::TDgrImage>();
  image->Name = "_Resource_Collection_Image001";
  // In memory this is .\pics\logo.bmp. The leading dot becomes the project file's folder and the
  // backslashes become slashes, giving Folder/pics/logo.bmp. The picture file is never created,
  // yet its row is still listed.
  image->FPicturePath = ".\\pics\\logo.bmp";
  Form.Collection().Diagram().AddControl(std::move(image));
  Open();
  EXPECT_EQ(Cell(Form.ImageGrid, 0, 0), "logo");
  EXPECT_EQ(Cell(Form.ImageGrid, 0, 2).toStdString(), (Folder / "pics/logo.bmp").string());
  QTest::mouseClick(Form.CancelButton, Qt::LeftButton);
  ActiveDesignerProject = nullptr;
}

TEST(FontSelector, SizeAndCharacterRules) {
  TfrmFontSelector dialog;
  QStringList warnings;
  dialog.Warn = [&](const QString& text) { warnings << text; };
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  EXPECT_EQ(dialog.FontSizeBox->currentText(), "8");
  EXPECT_EQ(dialog.StartCharEdit->value(), 32);
  EXPECT_EQ(dialog.EndCharEdit->value(), 127);
  EXPECT_EQ(dialog.OKButton->text(), "Add");

  // setCurrentIndex does not emit activated, so the signal a user's choice would send is emitted
  // by hand.
  dialog.FontSizeBox->activated(2);  // "12" chosen from the list
  dialog.FontSizeBox->setCurrentIndex(2);
  struct Case {
    const char* typed;
    const char* shown;
    bool warned;
  };
  // Each rejected entry falls back to 12, the last accepted size. Text that is no number also
  // warns, while 2 and 121 are refused silently. Only 50 is taken, and Font() returns it at the
  // end.
  for (const Case& c : {Case{"abc", "12", true}, Case{"2", "12", false}, Case{"121", "12", false},
                        Case{"50", "50", false}}) {
    warnings.clear();
    dialog.FontSizeBox->setFocus();
    dialog.FontSizeBox->lineEdit()->setText(c.typed);
    // setText alone does not finish an edit; Return does, and that is when the rule is applied.
    QTest::keyClick(dialog.FontSizeBox->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(dialog.FontSizeBox->currentText(), c.shown) << c.typed;
    EXPECT_EQ(warnings.size(), c.warned ? 1 : 0) << c.typed;
  }
  EXPECT_EQ(warnings.value(0), "");

  dialog.EndCharEdit->setValue(100);
  // A start of 150 lies past the end of 100, so Return pulls it back to 99, one below the end.
  dialog.StartCharEdit->setValue(150);
  dialog.StartCharEdit->setFocus();
  QTest::keyClick(dialog.StartCharEdit, Qt::Key_Return);
  EXPECT_EQ(dialog.StartCharEdit->value(), 99);
  // Now the end is the field being confirmed: with a start of 120 its 100 is too low, so it moves
  // to 121. The field in which Return is pressed gives way, and the other keeps its value.
  dialog.StartCharEdit->setValue(120);
  dialog.EndCharEdit->setFocus();
  QTest::keyClick(dialog.EndCharEdit, Qt::Key_Return);
  EXPECT_EQ(dialog.EndCharEdit->value(), 121);

  QTest::mouseClick(dialog.BoldButton, Qt::LeftButton);
  QTest::mouseClick(dialog.UnderlineButton, Qt::LeftButton);
  const TRExt_Font font = dialog.Font();
  // The styles are bits that add up: bold is 1 and underline is 4, giving 5.
  EXPECT_EQ(font.StyleSet, 1 | 4);
  EXPECT_EQ(font.Size, "50");
  EXPECT_EQ(font.First, "120");
  EXPECT_EQ(font.Last, "121");
  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

}  // namespace
}  // namespace test_resource_collection
}  // namespace qb::designer
