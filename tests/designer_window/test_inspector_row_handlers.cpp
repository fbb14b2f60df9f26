// The inspector's rows that load or pick something, used in the IDE's
// designer as a user does: the "..." button of PicturePath with pictures that
// load, the font and colour picks, the sound picks of an FT8xx widget and a
// double click on an empty Action. Each of them may show the selection's rows
// anew while its handler still runs; run under the sanitizers, a row freed
// under its own handler is reported.
#include <QImage>
#include <QPushButton>
#include <QTest>

#include "designer/diagram/capabilities.h"
#include "designer/workspace/designer_window.h"
#include "devkit/files.h"
#include "main_window_fixture.h"

namespace qb::ide {
namespace test_inspector_row_handlers {
namespace {

namespace fs = std::filesystem;
using qb::workspace::TInspectorGrid;
using qb::workspace::TInspectorItem;
using qb::workspace::test::TInspectorWorkspace;

class InspectorRowHandlersTest : public TDesignerWorkTest {
 protected:
  InspectorRowHandlersTest() : TDesignerWorkTest("rh") {}

  // A new design on the board pattern, shown in the designer.
  void NewDesign(const char* name, const char* pattern) {
    StartMainWindow();
    FMain->Timer2.stop();
    NewDesignerProject(name, pattern);
    if (!FMain->FCodeViewHidden) FMain->Action("actShowDesign")->trigger();
    ASSERT_TRUE(FMain->FCodeViewHidden);
  }
  TInspectorGrid* Properties() { return Inspector().View().ObjInspector; }
  TInspectorGrid* Events() { return Inspector().View().EventsInspector; }

  // PicturePath's "..." clicked, the chooser answering with the file.
  void LoadWithButton(const std::string& file) {
    Display().DisplayForm().ChoosePicture = [file](const QString&) { return QString::fromStdString(file); };
    TInspectorItem* row = TInspectorWorkspace::Find(Properties(), "PicturePath");
    ASSERT_NE(row, nullptr);
    QWidget* editor = TInspectorWorkspace::Open(Properties(), row);
    ASSERT_NE(editor, nullptr);
    auto* button = editor->findChild<QPushButton*>("ellipsis");
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    TInspectorWorkspace::Settle();
  }
  // A choice other than the row's present one, picked as the user picks.
  void PickAnother(TInspectorGrid* grid, const char* caption, const char* group) {
    TInspectorItem* row = TInspectorWorkspace::Find(grid, caption, group);
    ASSERT_NE(row, nullptr) << group << "/" << caption;
    const std::string before = row->Text();
    std::string other;
    if (row->RowKind() == qb::workspace::TRowKind::Colour) {
      other = before == "clRed" ? "clBlue" : "clRed";
    } else {
      for (const std::string& c : row->Choices())
        if (TInspectorItem::ShownPart(c) != before) other = TInspectorItem::ShownPart(c);
    }
    ASSERT_FALSE(other.empty()) << caption;
    TInspectorWorkspace::Pick(grid, row, QString::fromStdString(other));
    TInspectorItem* now = TInspectorWorkspace::Find(grid, caption, group);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->Text(), other) << group << "/" << caption;
  }
  double Width(qb::diagram::TCustomDiagramBlock& b) { return qb::diagram::query<qb::diagram::IOvBoundsProperty>(&b)->GetWidth(); }
};

TEST_F(InspectorRowHandlersTest, TheRowsThatLoadOrPickRunWhileTheRowsAreShownAnew) {
  NewDesign("Rows", "Generic_Resistive_320x240");
  const fs::path folder = FRoot / "Rows";
  const std::string bmp = (folder / "a.bmp").string(), jpeg = (folder / "b.jpg").string();
  test::WriteAll(bmp, Bmp16(40, 30));
  QImage picture(24, 18, QImage::Format_RGB32);
  picture.fill(Qt::green);
  ASSERT_TRUE(picture.save(QString::fromStdString(jpeg), "JPEG"));

  // Each picture loads: the image takes its size, and the rows shown are
  // those of the image with the picture.
  qb::diagram::TCustomDiagramBlock& image = Drop("Image", 40, 40);
  for (const auto& [file, width] : {std::pair{bmp, 40.0}, std::pair{jpeg, 24.0}}) {
    SCOPED_TRACE(file);
    LoadWithButton(file);
    EXPECT_EQ(Width(image), width);
    TInspectorItem* path = TInspectorWorkspace::Find(Properties(), "PicturePath");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->Text(), file);
    EXPECT_TRUE(Designer()->Modified);
  }

  // A button: its colours, its font and a new handler.
  Drop("Button", 150, 150);
  PickAnother(Properties(), "Color", "");
  PickAnother(Properties(), "Color", "Pen");
  PickAnother(Properties(), "Color", "Font");
  PickAnother(Properties(), "Name", "Font");
  ASSERT_TRUE(TInspectorWorkspace::Find(Events(), "Action", "OnPress")->Text().empty());
  DoubleClickAction("OnPress");
  TInspectorItem* action = TInspectorWorkspace::Find(Events(), "Action", "OnPress");
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->Text(), "Button1OnPress");
}

TEST_F(InspectorRowHandlersTest, TheFT8xxRowsThatLoadOrPickRunWhileTheRowsAreShownAnew) {
  NewDesign("Eve", "FT800_480x272");
  const std::string bmp = (FRoot / "Eve" / "a.bmp").string();
  test::WriteAll(bmp, Bmp16(32, 20));
  qb::diagram::TCustomDiagramBlock& image = Drop("Image", 40, 40);
  LoadWithButton(bmp);
  EXPECT_EQ(Width(image), 32);

  Drop("EveButton", 150, 100);
  PickAnother(Properties(), "Type", "Font");
  PickAnother(Properties(), "Type", "Font");
  PickAnother(Properties(), "Color", "Font");
  PickAnother(Properties(), "PressColor", "");
  // A sound played on a press brings its tone rows; stopped, they go.
  TInspectorItem* sound = TInspectorWorkspace::Find(Events(), "Sound", "OnPress");
  ASSERT_NE(sound, nullptr);
  TInspectorWorkspace::Pick(Events(), sound, "Play");
  EXPECT_NE(TInspectorWorkspace::Find(Events(), "Tone", "Sound"), nullptr);
  PickAnother(Events(), "Tone", "Sound");
  TInspectorWorkspace::Pick(Events(), TInspectorWorkspace::Find(Events(), "Sound", "OnPress"), "None");
  EXPECT_EQ(TInspectorWorkspace::Find(Events(), "Tone", "Sound"), nullptr);
  ASSERT_TRUE(TInspectorWorkspace::Find(Events(), "Action", "OnUp")->Text().empty());
  DoubleClickAction("OnUp");
  TInspectorItem* action = TInspectorWorkspace::Find(Events(), "Action", "OnUp");
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->Text(), "EveButton1OnUp");
}

}  // namespace
}  // namespace test_inspector_row_handlers
}  // namespace qb::ide
