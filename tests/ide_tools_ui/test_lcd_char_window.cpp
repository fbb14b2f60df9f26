// The custom character editor offscreen: clicks on the dots, the layout
// buttons, the generated routine and the files, read from the window.
#include <QButtonGroup>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "ide/common/dialogs.h"
#include "ide/debugger-tools/lcd_char_window.h"
#include "devkit/files.h"
#include "devkit/scratch.h"

namespace qb::ide::tools::testing {
namespace test_lcd_char_window {
namespace {

TEST(LcdCharWindow, ClickedLeftColumnGeneratesTheRoutine) {
  TScriptedDialogs dialogs;
  TfrmLcdCustomChar form(&dialogs);
  // A first start is 5x7 with its choice made.
  EXPECT_TRUE(form.But5x7->isChecked());
  EXPECT_TRUE(form.vyber->button(0)->isChecked());
  for (int row = 1; row <= 8; ++row)
    QTest::mouseClick(form.Grid, Qt::LeftButton, Qt::NoModifier, form.Grid->CellCentre(row, 1));
  form.chr->clear();
  QTest::keyClicks(form.chr, "9");
  EXPECT_EQ(form.chr->value(), 7) << form.chr->text().toStdString();
  form.chr->setValue(2);
  form.GenerateButton->click();
  const QStringList basic = form.Memo_Basic->toPlainText().split('\n');
  EXPECT_EQ(basic[0], "const character as byte[8] = (16,16,16,16,16,16,16,16)");
  EXPECT_EQ(basic[4], "    Lcd_Cmd(80)");
  EXPECT_EQ(form.Memo_C->toPlainText().split('\n')[5], "    for (i = 0; i<=7; i++) Lcd_Chr_CP(character[i]);");
  // A second click turns a dot off again; the layout button shows rows 9-11.
  QTest::mouseClick(form.Grid, Qt::LeftButton, Qt::NoModifier, form.Grid->CellCentre(8, 1));
  form.But5x10->click();
  EXPECT_TRUE(form.vyber->button(1)->isChecked());
  EXPECT_EQ(form.Grid->sizeHint().height(), 11 * 30 + 2);
  form.GenerateButton->click();
  EXPECT_EQ(form.Memo_pascal->toPlainText().split('\n')[0],
            "const character: array[0..10] of byte = (16,16,16,16,16,16,16,0,0,0,0);");
}

TEST(LcdCharWindow, SavesAndLoadsAndReportsAShortFile) {
  const auto dir = test::ScratchFolder("lcdui");
  TScriptedDialogs dialogs;
  TfrmLcdCustomChar form(&dialogs);
  QString chosen;
  form.ChooseFile = [&](bool) { return chosen; };
  form.Vypln->click();
  chosen = QString::fromStdString((dir / "heart").string());
  form.Buloz->click();
  EXPECT_EQ(test::ReadAll(dir / "heart.lcd").size(), 58u);
  form.Vymaz->click();
  form.But5x10->click();
  chosen = QString::fromStdString((dir / "heart.lcd").string());
  form.Bnacti->click();
  EXPECT_TRUE(form.But5x7->isChecked());
  EXPECT_TRUE(form.Dots().Dot(8, 5));
  EXPECT_FALSE(form.Dots().Dot(9, 5));  // rows 9 to 11 kept as they were
  test::WriteAll(dir / "short.lcd", "abc");
  chosen = QString::fromStdString((dir / "short.lcd").string());
  form.Bnacti->click();
  ASSERT_EQ(dialogs.Shown().size(), 1u);
  EXPECT_EQ(dialogs.Shown()[0].Kind, "ShowError");
  EXPECT_TRUE(form.Dots().Dot(8, 5));
  chosen.clear();  // Cancel
  form.Bnacti->click();
  EXPECT_EQ(dialogs.Shown().size(), 1u);
}

// A folder whose name holds letters beyond ASCII: the file is saved and
// loaded there, and the message about a short file names it as it is.
TEST(LcdCharWindow, FilesInAFolderBeyondAscii) {
  const auto dir = test::ScratchFolder("lcdui") / "Proj \xC3\xA4\xC3\xB6\xC3\xBC";  // "äöü"
  std::filesystem::create_directories(dir);
  TScriptedDialogs dialogs;
  TfrmLcdCustomChar form(&dialogs);
  QString chosen;
  form.ChooseFile = [&](bool) { return chosen; };
  form.Vypln->click();
  chosen = QString::fromUtf8((dir / "herz").c_str());
  form.Buloz->click();
  EXPECT_EQ(test::ReadAll(dir / "herz.lcd").size(), 58u);
  form.Vymaz->click();
  chosen = QString::fromUtf8((dir / "herz.lcd").c_str());
  form.Bnacti->click();
  EXPECT_TRUE(form.Dots().Dot(8, 5));
  test::WriteAll(dir / "short.lcd", "abc");
  chosen = QString::fromUtf8((dir / "short.lcd").c_str());
  form.Bnacti->click();
  ASSERT_EQ(dialogs.Shown().size(), 1u);
  EXPECT_EQ(dialogs.Shown()[0].Content,
            QString::fromUtf8(("Read beyond end of file \"" + (dir / "short.lcd").string() + "\".").c_str()));
}

}  // namespace
}  // namespace test_lcd_char_window
}  // namespace qb::ide::tools::testing
