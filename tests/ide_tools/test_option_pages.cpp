// The Options pages of the colour schemes, the auto-correct list and the
// code templates, and a scheme applied to an open editor page.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>

#include "ide/common/dialogs.h"
#include "ide/common/launcher.h"
#include "ide/editor/page/editor_page.h"
#include "ide/editor/view/syn_edit_view.h"
#include "ide/shell/build/options_dialog.h"
#include "ide/shell/build/code_templates.h"
#include "ide/shell/build/colour_schemes.h"
#include "ide/shell/main_window.h"
#include "platform/ini.h"
#include "platform/synhighlighter.h"
#include "devkit/scratch.h"

namespace qb::ide {
namespace test_option_pages {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps each "\r\n" as it is on disk, which the comparisons with saved files rely on.
// A file that cannot be opened gives an empty string, so such a comparison then fails instead of
// throwing.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The slash at the end is part of the contract: callers append a bare file name, as in Folder(dir)
// + "autocorrect.ini".
QString Folder(const fs::path& p) { return QString::fromStdString(p.string()) + "/"; }

// Tests work on copies of two shipped schemes, so saving or deleting never touches the source
// tree. fs::copy_file throws when the target exists, so the scratch folder must not hold these
// names yet.
fs::path SchemeFolder() {
  const fs::path dir = test::ScratchFolder("schemes");
  for (const char* name : {"quorDream.col", "Zazar.col"})
    fs::copy_file(fs::path(QB_SOURCE_DIR) / "ide/shell/defaults" / name, dir / name);
  return dir;
}

// ASSERT_EQ needs a function returning void, and on failure it leaves just this helper. The
// calling test runs on with whatever element was selected before.
void SelectElement(TColorSchemePage& page, const char* name) {
  const auto found = page.Elements()->findItems(name, Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1) << name;
  page.Elements()->setCurrentItem(found.first());
}

// The scheme name is taken from the editable box, so a user can type it in any case. Two shipped
// names in two spellings each must all meet the same refusal.
TEST(ColourSchemes, SystemSchemesCannotBeDeletedInAnyLetterCase) {
  const fs::path dir = SchemeFolder();
  TScriptedDialogs dialogs;
  TColorSchemePage page(&dialogs, {});
  page.LoadEditorSettings(Folder(dir), "quorDream");
  for (const char* name : {"QUORDREAM", "quordream", "ZAZAR", "Zazar"}) {
    // Drops the message of the previous pass, so the size check below counts just this one.
    dialogs.Clear();
    page.SchemeList()->setEditText(name);
    page.DeleteScheme();
    ASSERT_EQ(dialogs.Shown().size(), 1u) << name;
    EXPECT_EQ(dialogs.Shown()[0].Kind, "ShowError");
    EXPECT_EQ(dialogs.Shown()[0].Instruction, "Attempt to erase system section");
    EXPECT_EQ(dialogs.Shown()[0].Content, "System section cannot be erased");
  }
  // The files are checked after all four attempts, under the spelling they have on disk.
  EXPECT_TRUE(fs::exists(dir / "quorDream.col"));
  EXPECT_TRUE(fs::exists(dir / "Zazar.col"));
  // Another scheme goes after a Yes; a No keeps it.
  fs::copy_file(dir / "Zazar.col", dir / "Mine.col");
  // Mine.col was copied in after the first load, so the page is loaded again with it as the
  // current scheme.
  page.LoadEditorSettings(Folder(dir), "Mine");
  // The answer has to be set up beforehand, because DeleteScheme asks its question within the
  // call.
  dialogs.Answer(idNo);
  page.DeleteScheme();
  EXPECT_TRUE(fs::exists(dir / "Mine.col"));
  dialogs.Answer(idYes);
  page.DeleteScheme();
  EXPECT_FALSE(fs::exists(dir / "Mine.col"));
  // Removing the file is not enough: the name must leave the list too, where findText gives -1 for
  // no match.
  EXPECT_EQ(page.SchemeList()->findText("Mine"), -1);
}

// The lowest gap wins, not the highest number plus one: with 1 and 3 taken the proposal is
// Scheme2. Once Scheme1 to Scheme99 are all taken the function returns an empty string, which the
// page turns into an error message.
TEST(ColourSchemes, NewSchemeProposesTheFirstFreeNumber) {
  EXPECT_EQ(NextSchemeName({"quorDream", "Scheme1", "Scheme3"}), "Scheme2");
  EXPECT_EQ(NextSchemeName({}), "Scheme1");
  QStringList all;
  for (int n = 1; n <= 99; ++n) all << QString("Scheme%1").arg(n);
  EXPECT_EQ(NextSchemeName(all), "");
  TScriptedDialogs dialogs;
  TColorSchemePage page(&dialogs, {});
  page.SchemeList()->addItems(all);
  page.NewScheme();
  ASSERT_EQ(dialogs.Shown().size(), 1u);
  EXPECT_EQ(dialogs.Shown()[0].Content, "Too many schemes");
  EXPECT_EQ(dialogs.Shown()[0].ExpandedText, "Maximum number of color schemes is limited to 100.");
  // The same page goes on with a list that has a gap, which shows that the refusal left it usable.
  page.SchemeList()->clear();
  page.SchemeList()->addItems({"Scheme1", "Scheme3"});
  page.NewScheme();
  EXPECT_EQ(page.SchemeName(), "Scheme2");
}

// The round trip goes through the disk: one page edits and saves, a second page loads the file,
// and the two highlighters are compared attribute by attribute.
TEST(ColourSchemes, ASavedSchemeLoadsWithTheSameColours) {
  const fs::path dir = SchemeFolder();
  int modified = 0;
  // The callback counts change notices. Below, the count just has to be above zero, so the number
  // of notices per edit stays open.
  TColorSchemePage page(nullptr, [&modified] { ++modified; });
  page.LoadEditorSettings(Folder(dir), "quorDream");
  SelectElement(page, "Reserved Word");
  page.Foreground()->SetColor(platform::clRed);
  page.StyleBox(1)->setChecked(true);  // italic
  SelectElement(page, "Comment");
  // The three bytes differ, so a mix-up of red and blue on the way to the file or back would show:
  // 0x123456 would turn into 0x563412.
  page.Background()->SetColor(0x123456);
  EXPECT_GT(modified, 0);
  // The typed name decides the target file, so the edited colours go to Mine.col although
  // quorDream was loaded.
  page.SchemeList()->setEditText("Mine");
  page.SaveScheme();
  EXPECT_NE(page.SchemeList()->findText("Mine"), -1);

  const std::string text = ReadFile(dir / "Mine.col");
  // The search text spans the section line and its three keys, so their order and the "\r\n"
  // endings are checked as well. Foreground=255 is the red set above. Style=3 has two bits set
  // while the test ticked one box, so the other comes from the loaded scheme.
  EXPECT_NE(text.find("[Reserved Word]\r\nBackground=536870911\r\nForeground=255\r\nStyle=3\r\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("[ActiveLineVisible]\r\nValue=1\r\n"), std::string::npos);

  TColorSchemePage again(nullptr, {});
  again.LoadEditorSettings(Folder(dir), "Mine");
  const platform::TSynCustomHighlighter* a = page.Highlighter();
  const platform::TSynCustomHighlighter* b = again.Highlighter();
  // This has to stop the test on a mismatch, because the loop uses the count of the first
  // highlighter to index the second.
  ASSERT_EQ(a->AttrCount(), b->AttrCount());
  for (int i = 0; i < a->AttrCount(); ++i) {
    EXPECT_EQ(a->Attribute(i)->Foreground(), b->Attribute(i)->Foreground()) << a->Attribute(i)->Name();
    EXPECT_EQ(a->Attribute(i)->Background(), b->Attribute(i)->Background()) << a->Attribute(i)->Name();
    EXPECT_EQ(a->Attribute(i)->Style(), b->Attribute(i)->Style()) << a->Attribute(i)->Name();
  }
  // Equality alone would also hold if both pages had lost the edit, so the value itself is checked
  // once.
  EXPECT_EQ(b->AttributeByName("Comment")->Background(), 0x123456);
  // The sample editor shows the scheme's active line.
  EXPECT_EQ(again.Sample()->ActiveLine.Background, 13172735);
}

// The sample shows a scheme's gutter as the pages do: a dark scheme's
// gradient, with no light line beside the text.
TEST(ColourSchemes, TheSampleShowsTheSchemesGutter) {
  const fs::path dir = SchemeFolder();
  TColorSchemePage page(nullptr, {});
  page.LoadEditorSettings(Folder(dir), "Zazar");
  // The sample needs a size and a shown window before it is drawn; processEvents lets the pending
  // layout and paint events run first.
  page.resize(800, 600);
  page.show();
  QApplication::processEvents();
  editor::TSynEdit& sample = *page.Sample();
  const QImage img = sample.RenderToImage();
  // The row lies one pixel into the fourth line when lines start at the top of the image.
  const int y = sample.LineHeight() * 3 + 1, gw = sample.GutterExtent();
  ASSERT_LT(y, img.height());
  // Three points across the gutter: near its left edge, in the middle and near its right edge. For
  // a gutter 40 wide they are 1, 20 and 38. Lightness runs from 0 to 255, so each must lie in the
  // darkest quarter.
  for (int x : {1, gw / 2, gw - 2})
    EXPECT_LT(img.pixelColor(x, y).lightness(), 0x40) << x << ": " << img.pixelColor(x, y).name().toStdString();
}

// Entry 1 of the file has a correction but no typed text and is dropped on loading. Saving then
// numbers the rows by position, so "dmi" moves from Original2 to Original1.
TEST(AutoCorrect, EmptyTypedTextsAreSkippedAndTheSaveRenumbers) {
  const fs::path dir = test::ScratchFolder("ac");
  // The stream is a temporary, closed at the end of this statement, so the page reads a complete
  // file.
  std::ofstream(dir / "autocorrect.ini")
      << "[AutoCorrect]\r\nCount=3\r\nOriginal0=teh\r\nCorrection0=the\r\nOriginal1=\r\nCorrection1=lost\r\n"
         "Original2=dmi\r\nCorrection2=dim\r\n";
  TAutoCorrectPage page({});
  page.Load(Folder(dir) + "autocorrect.ini");
  ASSERT_EQ(page.List()->rowCount(), 2);
  // The cells hold markup around the text, while the edit field and the saved file hold the plain
  // words.
  EXPECT_EQ(page.List()->item(1, 0)->text(), "<font color=\"clred\">dmi</font>");
  EXPECT_EQ(page.List()->item(1, 1)->text(), "<font color=\"clblue\">dim</font>");
  // A row added with nothing typed, and an edit of the first row.
  page.AddClick();
  // Choosing a row fills the two edit fields, and later typing goes into that row.
  page.List()->selectRow(0);
  EXPECT_EQ(page.TypedEdit()->text(), "teh");
  // Real key events are sent, so the edit takes the path of a user's typing. The cursor stands at
  // the end of the text, so "the" becomes "the!".
  QTest::keyClicks(page.ReplacementEdit(), "!");
  ASSERT_TRUE(page.Save(Folder(dir) + "autocorrect.ini"));
  platform::TIniFile ini;
  ASSERT_TRUE(ini.LoadFromFile((dir / "autocorrect.ini").string()));
  // Two loaded rows plus the added one; the skipped entry no longer counts.
  EXPECT_EQ(ini.ReadInteger("AutoCorrect", "Count", 0), 3);
  EXPECT_EQ(ini.ReadString("AutoCorrect", "Original0", ""), "teh");
  EXPECT_EQ(ini.ReadString("AutoCorrect", "Correction0", ""), "the!");
  EXPECT_EQ(ini.ReadString("AutoCorrect", "Original1", ""), "dmi");
  EXPECT_EQ(ini.ReadString("AutoCorrect", "Correction1", ""), "dim");
  // The new row was never edited, so it is saved with the words it was created with.
  EXPECT_EQ(ini.ReadString("AutoCorrect", "Original2", ""), "Original");
  EXPECT_EQ(ini.ReadString("AutoCorrect", "Correction2", ""), "Replacement");
}

// Reading drops the blank lines at the end of a body, and writing puts exactly two after each
// template. That keeps a file unchanged over repeated load and save instead of letting it grow.
TEST(CodeTemplates, ABodyIsSavedWithoutItsTrailingBlankLines) {
  const QByteArray text =
      "[if | if statement]\r\nif | then\r\n\r\nend if\r\n\r\n\r\n[for | for loop]\r\nfor i = 0 to |\r\nnext i\r\n\r\n\r\n";
  std::vector<TCodeTemplate> templates = ParseTemplates(text);
  ASSERT_EQ(templates.size(), 2u);
  EXPECT_EQ(templates[0].KeyWord, "if");
  EXPECT_EQ(templates[0].Description, "if statement");
  // The blank line between the two statements belongs to the body and stays; the two before the
  // next heading are separators and go.
  EXPECT_EQ(templates[0].Body, "if | then\r\n\r\nend if\r\n");
  EXPECT_EQ(WriteTemplates(templates), text);  // what was read is written back the same
  // Blanks at the end of the last line and a line of a single blank count as trailing space as
  // well, so the body ends in plain "end if" when written.
  templates[0].Body = "if | then\r\nend if  \r\n\r\n\r\n \r\n";
  EXPECT_TRUE(WriteTemplates(templates).startsWith("[if | if statement]\r\nif | then\r\nend if\r\n\r\n\r\n[for | for loop]"));

  // The page: the body editor stores what it shows; a new template gets
  // the placeholder body; the saved file follows the format.
  const fs::path dir = test::ScratchFolder("tpl");
  std::ofstream(dir / "AutoComplete.ini", std::ios::binary) << text.constData();
  TScriptedDialogs dialogs;
  TAutoCompletePage page(&dialogs, {});
  page.Load(Folder(dir) + "AutoComplete.ini");
  ASSERT_EQ(page.Tree()->topLevelItemCount(), 2);
  page.Tree()->setCurrentItem(page.Tree()->topLevelItem(1));
  // The editor text has no line break after its last line, unlike the parsed body.
  EXPECT_EQ(page.BodyEditor()->GetText(), "for i = 0 to |\r\nnext i");
  // The extra breaks at the end are there to be cut off again when the file is saved.
  page.BodyEditor()->Lines().SetText("for k = 1 to |\r\nnext k\r\n\r\n\r\n");
  // The change handler is run by hand, so the page takes over the text just set in code.
  page.BodyEditor()->OnChange(*page.BodyEditor());
  // The new template has an empty keyword and description, which the file shows as the heading "[
  // | ]".
  page.AddClick();
  // Deleting asks; No keeps the template.
  page.Tree()->setCurrentItem(page.Tree()->topLevelItem(0));
  dialogs.Answer(idNo);
  page.RemoveClick();
  // Two loaded templates and the added one are all still there after the No.
  EXPECT_EQ(page.Tree()->topLevelItemCount(), 3);
  ASSERT_TRUE(page.Save(Folder(dir) + "AutoComplete.ini"));
  // The whole file is compared, so the untouched first template, the edited second and the new
  // third must each appear in order and in the exact format.
  EXPECT_EQ(ReadFile(dir / "AutoComplete.ini"),
            "[if | if statement]\r\nif | then\r\n\r\nend if\r\n\r\n\r\n"
            "[for | for loop]\r\nfor k = 1 to |\r\nnext k\r\n\r\n\r\n"
            "[ | ]\r\n{put your code here|}\r\n\r\n\r\n");
}

// ---- applied to the editor pages ------------------------------------------------

class SchemeWindowTest : public ::testing::Test {
 protected:
  // The window was given pointers to Dialogs and Opener, so it is closed and destroyed while both
  // still exist. The null check covers a test that stops before it creates the window.
  void TearDown() override {
    if (FMain) FMain->close();
    FMain.reset();
  }
  // FConfig begins with the two shipped schemes, so each window test finds them in its
  // configuration folder and can overwrite them.
  fs::path FIde = test::ScratchFolder("ide"), FConfig = SchemeFolder(), FWork = test::ScratchFolder("work");
  TScriptedDialogs Dialogs;
  TRecordingOpener Opener;
  // Declared last and so destroyed first, ahead of the dialogs and the opener it points to.
  std::unique_ptr<TfrmMain> FMain;
};

// Both sides are masked to 24 bits, so the alpha byte does not matter. The match is exact: blended
// pixels at the edges of smoothed letters are not counted.
int CountPixels(const QImage& image, QRgb colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
  return n;
}

// The colour change is measured on the drawn page itself, by counting pure red pixels before and
// after the Options dialog applies the scheme.
TEST_F(SchemeWindowTest, ApplyingASchemeRecoloursTheKeywordsOfAnOpenPage) {
  TMainWindowSetup setup;
  setup.IdeFolder = FIde.string() + "/";
  setup.ConfigFolder = FConfig.string() + "/";
  setup.Dialogs = &Dialogs;
  setup.Opener = &Opener;
  FMain = std::make_unique<TfrmMain>(setup);
  FMain->resize(1000, 700);
  FMain->show();
  std::ofstream(FWork / "k.qbas") << "program keywords\r\nmain:\r\nend.\r\n";
  ASSERT_EQ(FMain->OpenFile(QString::fromStdString((FWork / "k.qbas").string())), 0);
  editor::TfrmEditor* page = FMain->GetActiveEditor();
  ASSERT_NE(page, nullptr);
  QApplication::processEvents();
  const QRgb red = qRgb(255, 0, 0);
  // With no red at the start, red pixels found later must come from the new scheme.
  EXPECT_EQ(CountPixels(page->SrcEditor->viewport()->grab().toImage(), red), 0);

  // Stands in for the modal dialog, which would otherwise wait for a user. It does its edits and
  // applies them before it returns Accepted.
  FMain->ExecOptionsDialog = [](TfrmOptions& options) {
    SelectElement(*options.ColorPage(), "Reserved Word");
    options.ColorPage()->Foreground()->SetColor(platform::clRed);
    options.ApplySettings();
    return int(QDialog::Accepted);
  };
  FMain->Action("actShowOptions")->trigger();
  QApplication::processEvents();
  // A low limit is enough, since smoothed letters may have few pixels of the pure colour and their
  // number depends on the font.
  EXPECT_GT(CountPixels(page->SrcEditor->viewport()->grab().toImage(), red), 20);
  // Applying also saves: the loaded scheme's file in the configuration folder now has the red.
  EXPECT_NE(ReadFile(FConfig / "quorDream.col").find("[Reserved Word]\r\nBackground=536870911\r\nForeground=255"),
            std::string::npos);
}

TEST_F(SchemeWindowTest, TheToolsPageEditsTheToolListAndApplyWritesIt) {
  TMainWindowSetup setup;
  setup.IdeFolder = FIde.string() + "/";
  setup.ConfigFolder = FConfig.string() + "/";
  setup.Dialogs = &Dialogs;
  setup.Opener = &Opener;
  // Tool 0 has a name, tool 1 has a blank one, and tool 2 lies past Count, which gives the three
  // captions checked below.
  std::ofstream(FConfig / "tools.ini") << "[Tools]\r\nCount=2\r\nFile0=/bin/true\r\nName0=Truth\r\nFile1=" << QB_RECORD_ARGS
                                       << "\r\nParameters1=%CLOCK %ROW\r\nName1= \r\nShortCut1=16497\r\n";
  FMain = std::make_unique<TfrmMain>(setup);
  FMain->show();
  TfrmOptions& options = *FMain->frmOptions;
  EXPECT_EQ(options.ToolItem(0)->text(0), "Truth");
  EXPECT_EQ(options.ToolItem(1)->text(0), "Tool1");
  EXPECT_EQ(options.ToolItem(2)->text(0), "Tool2");
  // Actions count from 1 and tools from 0, so actTool2 belongs to tool 1. actTool3 stays hidden
  // because tool 2 has no program.
  QAction* second = FMain->Action("actTool2");
  EXPECT_TRUE(second->isVisible());
  EXPECT_FALSE(FMain->Action("actTool3")->isVisible());
  // 16497 is 0x4000 for Ctrl plus 0x71 for F2.
  EXPECT_EQ(second->shortcut(), QKeySequence("Ctrl+F2"));

  // The tool starts with its macros replaced (no project, no page).
  QString started;
  QStringList arguments;
  // Records the call in place of starting a process, so the test can check what would have been
  // run.
  FMain->ToolStarter = [&](const QString& program, const QStringList& args, QString&) {
    started = program;
    arguments = args;
    return true;
  };
  second->trigger();
  EXPECT_EQ(started, QB_RECORD_ARGS);
  // Without a project %CLOCK becomes 0; without an open page %ROW stays as typed.
  EXPECT_EQ(arguments, QStringList({"0", "%ROW"}));
  // A start that fails is reported.
  FMain->ToolStarter = [](const QString&, const QStringList&, QString& error) {
    error = "The program \"/gone\" does not exist.";
    return false;
  };
  second->trigger();
  // The list was not cleared, so a single message also shows that the successful start before said
  // nothing.
  ASSERT_EQ(Dialogs.Shown().size(), 1u);
  EXPECT_EQ(Dialogs.Shown()[0].Instruction, "Failed to start the tool");
  EXPECT_EQ(Dialogs.Shown()[0].Content, "The program \"/gone\" does not exist.");

  // The page: choosing a tool fills the fields; edits go into that tool.
  options.SelectItem("Tool2");
  options.SelectToolItem(2);
  // The name field shows the caption derived from the number, although the tool has no stored
  // name.
  EXPECT_EQ(options.ToolNameEdit()->text(), "Tool2");
  options.ToolNameEdit()->setText("Flash");
  options.ToolFileEdit()->setText("/usr/bin/avrdude");
  options.MacroBox()->setCurrentIndex(0);
  options.InsertMacro();
  options.ShortcutBox()->setCurrentText("Ctrl+Alt+F");
  EXPECT_EQ(options.ToolItem(2)->text(0), "Flash");
  EXPECT_TRUE(options.Modified());
  options.ApplySettings();
  platform::TIniFile ini;
  ASSERT_TRUE(ini.LoadFromFile((FConfig / "tools.ini").string()));
  // The file came with Count=2, but saving writes all ten tools.
  EXPECT_EQ(ini.ReadInteger("Tools", "Count", 0), 10);
  EXPECT_EQ(ini.ReadString("Tools", "Name2", ""), "Flash");
  EXPECT_EQ(ini.ReadString("Tools", "File2", ""), "/usr/bin/avrdude");
  // "Insert" appends a blank and the macro; the profile reader trims.
  EXPECT_EQ(options.Tools()[2].Parameters, " %HEX_FILE_NAME");
  EXPECT_EQ(ini.ReadString("Tools", "Parameters2", ""), "%HEX_FILE_NAME");
  // Ctrl is 0x4000 and Alt 0x8000; with 'F', 0x46, the stored number is 0xC046, or 49222.
  EXPECT_EQ(ini.ReadInteger("Tools", "ShortCut2", 0), 0x4000 | 0x8000 | 'F');
}

// The file would name a usable tool, but it has a zero byte at the end. The list is then rejected
// as a whole, and the window still opens.
TEST_F(SchemeWindowTest, ADamagedToolListIsReportedOnceAndIgnored) {
  TMainWindowSetup setup;
  setup.IdeFolder = FIde.string() + "/";
  setup.ConfigFolder = FConfig.string() + "/";
  setup.Dialogs = &Dialogs;
  setup.Opener = &Opener;
  std::string damaged = "[Tools]\r\nCount=1\r\nFile0=/bin/true";
  // The zero byte is appended as a character, since one inside the literal would end the string
  // there. Writing the std::string keeps it.
  damaged += '\0';
  std::ofstream(FConfig / "tools.ini", std::ios::binary) << damaged;
  FMain = std::make_unique<TfrmMain>(setup);
  FMain->show();
  ASSERT_EQ(Dialogs.Shown().size(), 1u);
  EXPECT_EQ(Dialogs.Shown()[0].Content, "\"tools.ini\" is damaged");
  // Nothing is taken over from the readable part, so tool 0 stays empty and its action hidden.
  EXPECT_EQ(FMain->frmOptions->Tools()[0].FileName, "");
  EXPECT_FALSE(FMain->Action("actTool1")->isVisible());
}

}  // namespace
}  // namespace test_option_pages
}  // namespace qb::ide
