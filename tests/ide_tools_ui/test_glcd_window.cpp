// The graphic-LCD bitmap generator offscreen: pictures chosen through the
// file seam, the generated files and views, the Nokia page drawn by clicks,
// messages and settings.
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "ide/common/dialogs.h"
#include "ide/debugger-tools/glcd_window.h"
#include "platform/ini.h"
#include "devkit/files.h"
#include "devkit/scratch.h"

namespace qb::ide::tools::testing {
namespace test_glcd_window {
namespace {

namespace fs = std::filesystem;
using qb::test::ReadAll;
using qb::test::ScratchFolder;
using qb::test::WriteAll;

// Draws the test pattern for the pictures: a dark diagonal and a dark left column, which make the
// expected bytes easy to work out by hand. Tests write such a picture into a scratch folder, queue
// its path as the answer to the file dialog and click a load button. The form then writes source
// files into its pictures folder and shows their text, and tests compare files, views and preview
// pixels. Settings are tested by saving from one form and loading into a second, whose activation
// reloads the pictures.
bool Diagonal(int x, int y) { return x == y || x == 0; }

fs::path Picture(const fs::path& dir, const std::string& name, int w, int h) {
  WriteAll(dir / name, MonoBitmapBytes(w, h, Diagonal));
  return dir / name;
}

// A 2 x 2 picture of 24 bits per pixel.
fs::path ColourPicture(const fs::path& dir) {
  // Keeps the 14-byte file header and the 40-byte info header and drops the two-colour palette
  // behind them.
  std::string b = MonoBitmapBytes(2, 2, Diagonal).substr(0, 54);
  // Bytes 10, 28 and 46 are the low bytes of the pixel offset, the bits per pixel and the palette
  // size. Without a palette, the pixels start right after the headers, at 54.
  b[10] = 54;
  b[28] = 24;
  b[46] = 0;
  // Two pixels of 3 bytes are 6, padded to 8 as bitmap rows are multiples of four bytes; two rows
  // make 16.
  b += std::string(16, '\0');
  WriteAll(dir / "colour.bmp", b);
  return dir / "colour.bmp";
}

struct TGlcdFixture {
  // Declared before the form, which is given its address, so that it is built first and destroyed
  // last.
  TScriptedDialogs dialogs;
  TfrmGlcdBmpEditor form{&dialogs};
  fs::path dir = ScratchFolder("glcdui");
  QStringList chosen;  // the dialog's answers, in turn
  QStringList messages;
  TGlcdFixture() {
    form.SetPicturesFolder(dir.string() + "/");
    // Stands in for the file dialog: hands out the queued paths in order, and an empty string,
    // meaning cancel, once none are left.
    form.ChooseFile = [this](const QString&, const QString&, bool) {
      return chosen.isEmpty() ? QString() : chosen.takeFirst();
    };
    form.ShowMessage = [this](const QString& text) { messages << text; };
  }
  std::string Generated(const std::string& name) { return ReadAll(dir / name); }
};

TEST(GlcdWindow, Ks0108PictureGivesFilesViewsAndPreview) {
  TGlcdFixture f;
  EXPECT_FALSE(f.form.KS0108CopyCodeBtn->isEnabled());
  EXPECT_FALSE(f.form.InvertPicKS0108_Btn->isEnabled());
  // 60 rows leave the last four of the display uncovered, for the checks beyond the picture below.
  f.chosen << QString::fromStdString(Picture(f.dir, "my pic-1.bmp", 128, 60).string());
  f.form.LoadBMPKS0108_Btn->click();
  EXPECT_TRUE(f.messages.isEmpty());
  EXPECT_EQ(f.form.StatusPanel0->text(), "File loaded: my pic-1.bmp");
  EXPECT_TRUE(f.form.KS0108CopyCodeBtn->isEnabled());
  EXPECT_TRUE(f.form.InvertPicKS0108_Btn->isEnabled());
  // The array name mypic1 comes from "my pic-1.bmp" by dropping the blank, the hyphen and the
  // extension.
  const std::string c = f.Generated("KS0108_generated_quorC_Tavik.txt");
  EXPECT_NE(c.find("// GLCD Picture name: my pic-1.bmp            \r\n// GLCD Model: KS0108 128x64            \r\n"),
            std::string::npos);
  // Column 0 dark, the diagonal: the first page starts 255, 2, 4, 8.
  EXPECT_NE(c.find("const code char mypic1[1024] = {\r\n255,   2,   4,   8,  16"), std::string::npos) << c;
  // 1024 is the whole display, 128 columns by 8 pages, not just the 60 rows of the picture.
  EXPECT_NE(f.Generated("KS0108_generated_quorPascal_Tavik.txt").find("const mypic1 : array[1024] of byte = ("),
            std::string::npos);
  EXPECT_NE(f.Generated("KS0108_generated_quorBasic_Tavik.txt").find("const mypic1 as byte[1024] = ("),
            std::string::npos);
  // The views show the files; the compiler choice picks the view.
  EXPECT_TRUE(f.form.KS0108Memo_C->isVisibleTo(&f.form));
  EXPECT_FALSE(f.form.KS0108Memo_Basic->isVisibleTo(&f.form));
  EXPECT_TRUE(f.form.KS0108Memo_Basic->toPlainText().startsWith("' ------"));
  f.form.KS0108LanguageRG->button(2)->click();
  EXPECT_TRUE(f.form.KS0108Memo_Basic->isVisibleTo(&f.form));
  EXPECT_FALSE(f.form.KS0108Memo_C->isVisibleTo(&f.form));
  // Preview: green, dark pixels black.
  const QImage preview = f.form.PreviewImage(12864);
  ASSERT_EQ(preview.size(), QSize(128, 64));
  // (5,5) lies on the diagonal and is dark; (6,5) is its light neighbour.
  EXPECT_EQ(preview.pixel(5, 5), qRgb(0, 0, 0));
  EXPECT_EQ(preview.pixel(6, 5), qRgb(48, 136, 55));
  EXPECT_EQ(preview.pixel(100, 62), qRgb(48, 136, 55));  // beyond the picture

  // Invert: the bytes of light pixels, rows below the picture still 0;
  // twice is as before.
  const QString before = f.form.KS0108Memo_C->toPlainText();
  f.form.InvertPicKS0108_Btn->click();
  // 255 - 255 = 0, 255 - 2 = 253, 255 - 4 = 251, 255 - 8 = 247. The view breaks lines with a plain
  // newline, where the file has CR LF.
  EXPECT_NE(f.form.KS0108Memo_C->toPlainText().indexOf("{\n  0, 253, 251, 247"), -1);
  EXPECT_EQ(f.form.PreviewImage(12864).pixel(6, 5), qRgb(0, 0, 0));
  f.form.InvertPicKS0108_Btn->click();
  EXPECT_EQ(f.form.KS0108Memo_C->toPlainText(), before);
}

TEST(GlcdWindow, RefusedPicturesChangeNothing) {
  TGlcdFixture f;
  f.chosen << QString::fromStdString(Picture(f.dir, "first.bmp", 8, 8).string());
  f.form.LoadBMPKS0108_Btn->click();
  // The text of a good picture, which must survive each refusal below.
  const QString view = f.form.KS0108Memo_C->toPlainText();
  // Has the "BM" signature but is too short for the headers, so checking the first two bytes is
  // not enough to refuse it.
  WriteAll(f.dir / "junk.bmp", "BM not a picture");
  struct {
    fs::path file;
    QString message;
  } cases[] = {
      {ColourPicture(f.dir), "Only monochromatic bitmaps supported"},
      {Picture(f.dir, "wide.bmp", 129, 64), "Bitmap Size is invalid!"},
      {f.dir / "junk.bmp", "Could not load: " + QString::fromStdString((f.dir / "junk.bmp").string())},
  };
  for (const auto& c : cases) {
    // Cleared in each round, so the comparison below shows that a refusal gives exactly one
    // message.
    f.messages.clear();
    f.chosen << QString::fromStdString(c.file.string());
    f.form.LoadBMPKS0108_Btn->click();
    EXPECT_EQ(f.messages, QStringList{c.message});
    EXPECT_EQ(f.form.KS0108Memo_C->toPlainText(), view);
    EXPECT_TRUE(f.form.KS0108128x64FileName_Label->text().endsWith("first.bmp"));
  }
  // Cancel does nothing; silent reloads say nothing.
  f.messages.clear();
  // The queue is empty by now, so the dialog answers with a cancel.
  f.form.LoadBMPKS0108_Btn->click();
  // Makes the form remember a picture that is one column too wide. Activation tries to reload it,
  // and must fail without a message, unlike the button.
  f.form.KS0108128x64FileName_Label->setText(QString::fromStdString((f.dir / "wide.bmp").string()));
  f.form.KS0108128x64Width->setText("129");
  f.form.FormActivate();
  EXPECT_TRUE(f.messages.isEmpty());
  EXPECT_EQ(f.form.KS0108Memo_C->toPlainText(), view);
  EXPECT_TRUE(f.dialogs.Shown().empty());
}

TEST(GlcdWindow, FilesThatCannotBeWrittenLeaveTheViews) {
  TGlcdFixture f;
  // The output folder does not exist, while the picture itself can be read, so writing the
  // generated files is the step that fails.
  f.form.SetPicturesFolder((f.dir / "missing").string() + "/");
  f.chosen << QString::fromStdString(Picture(f.dir, "p.bmp", 8, 8).string());
  f.form.LoadBMPKS0108_Btn->click();
  // Loading counts as done once the files are written; until then there is no code to copy.
  EXPECT_FALSE(f.form.KS0108CopyCodeBtn->isEnabled());
  EXPECT_TRUE(f.form.KS0108Memo_C->toPlainText().isEmpty());
  EXPECT_TRUE(f.dialogs.Shown().empty());
}

TEST(GlcdWindow, T6963SizesAndFontWidth) {
  TGlcdFixture f;
  // 128x128 is the model a new form starts with, held by button 2 of the size group.
  EXPECT_EQ(f.form.T6963Model(), 128128);
  EXPECT_TRUE(f.form.T6963SizeRadioGroup->button(2)->isChecked());
  EXPECT_FALSE(f.form.T6963SizeRadioGroup->button(3)->isEnabled());
  f.form.T6963SizeRadioGroup->button(1)->click();
  // 24064 is 240x64, again width and height side by side.
  EXPECT_EQ(f.form.T6963Model(), 24064);
  f.chosen << QString::fromStdString(Picture(f.dir, "t.bmp", 100, 10).string());
  f.form.T6963LoadBMPBtn->click();
  EXPECT_NE(f.Generated("T6963_240x64_generated_quorBasic_Tavik.txt").find("' GLCD Model: T6963C 240x64            "),
            std::string::npos);
  // 100 columns at 8 to a byte take 13 bytes, and 10 rows make 130. Row 0 has just its first pixel
  // dark, the top bit, so 128.
  EXPECT_NE(f.form.T6963Memo_Basic->toPlainText().indexOf("const t as byte[130] = (\n128,   0,"), -1)
      << f.form.T6963Memo_Basic->toPlainText().toStdString();
  // Narrow: 17 bytes a row; row 0 has columns 0..5 as 100000, 32.
  f.form.FontSizeRG->button(1)->click();
  // At 6 pixels to a byte, 17 bytes by 10 rows make 170.
  EXPECT_NE(f.form.T6963Memo_C->toPlainText().indexOf("const code char t[170] = {\n 32,   0,"), -1)
      << f.form.T6963Memo_C->toPlainText().toStdString();
  // A larger model without a remembered picture keeps the text; the one
  // with a picture reloads it.
  f.form.T6963SizeRadioGroup->button(0)->click();
  EXPECT_EQ(f.form.T6963PreviewCaption->text(), "240x128 pix / bw");
  f.form.T6963SizeRadioGroup->button(1)->click();
  EXPECT_EQ(f.form.PreviewImage(24064).size(), QSize(240, 64));
  // Row 9 is the last row of the picture, and its left column is dark, so the preview shows the
  // reloaded picture.
  EXPECT_EQ(f.form.PreviewImage(24064).pixel(0, 9), qRgb(0, 0, 0));
  // A KS0108 picture loaded later leaves the T6963 text alone at Font Size.
  f.chosen << QString::fromStdString(Picture(f.dir, "k.bmp", 16, 16).string());
  f.form.LoadBMPKS0108_Btn->click();
  f.form.FontSizeRG->button(0)->click();
  // Back at 8 pixels to a byte the size is 130 again, and the name is still t: the text was
  // rebuilt from the T6963 picture, not from k.
  EXPECT_NE(f.form.T6963Memo_C->toPlainText().indexOf("const code char t[130]"), -1);
}

TEST(GlcdWindow, NokiaDrawingAndDimensions) {
  TGlcdFixture f;
  // Activation generates the code for the empty drawing: 84 columns by 6 pages are 504 bytes.
  f.form.FormActivate();
  EXPECT_NE(f.form.N3310Memo->toPlainText().indexOf("unsigned char const [504] = {"), -1);
  // XOR twice on one cell, Draw on another.
  auto click = [&](int x, int y) {
    // Clicks through real mouse events; the grid itself supplies the point for a display pixel, so
    // the test does not depend on the cell size.
    QTest::mouseClick(f.form.N3310DrawGrid1, Qt::LeftButton, Qt::NoModifier, f.form.N3310DrawGrid1->PixelCentre(x, y));
  };
  click(0, 0);
  click(1, 9);
  click(1, 9);
  // From here a click sets the pixel whatever it was, so the second click on (2,9) must not clear
  // it.
  f.form.N3310DrawModeRG->button(1)->click();
  click(2, 9);
  click(2, 9);
  EXPECT_TRUE(f.form.NokiaPixels().Pixel(0, 0));
  EXPECT_FALSE(f.form.NokiaPixels().Pixel(1, 9));
  EXPECT_TRUE(f.form.NokiaPixels().Pixel(2, 9));
  EXPECT_EQ(f.form.NokiaPreview().pixel(2, 9), qRgb(0, 0, 0));
  EXPECT_EQ(f.form.NokiaPreview().pixel(3, 9), qRgb(255, 255, 255));
  const QStringList lines = f.form.N3310Memo->toPlainText().split('\n');
  EXPECT_TRUE(lines[6].startsWith("  1,   0,   0,   0,")) << lines[6].toStdString();
  EXPECT_TRUE(lines[13].startsWith("  0,   0,   2,   0,")) << lines[13].toStdString();
  // The Basic file is there too, ended by its closing line.
  EXPECT_TRUE(f.Generated("Nokia3310_generated_quorBasic_Tavik.txt").ends_with("\r\n)\r\n"));
  f.form.N3310CompilerRG->button(1)->click();
  // No picture is loaded, so the array name is empty and two blanks stand before the colon.
  EXPECT_NE(f.form.N3310Memo->toPlainText().indexOf("const  : array[504] of byte = ("), -1);

  // Dimensions: a word or a size beyond the display makes no text.
  const QString text = f.form.N3310Memo->toPlainText();
  for (auto [w, h, message] : {std::tuple{"abc", "48", "'abc' is not a valid integer value"},
                               std::tuple{"85", "48", "The width must be 1 to 84 and the height 1 to 48."},
                               std::tuple{"84", "0", "The width must be 1 to 84 and the height 1 to 48."}}) {
    f.messages.clear();
    f.form.N3310Edit1->setText(w);
    f.form.N3310Edit2->setText(h);
    EXPECT_FALSE(f.form.N3310CreateCode());
    f.form.N3310SetDimBtn->click();
    // CreateCode and the button both meet the bad size, yet together they leave a single message.
    EXPECT_EQ(f.messages, QStringList{message});
    EXPECT_EQ(f.form.N3310Memo->toPlainText(), text);
  }
  f.form.N3310Edit1->setText("16");
  f.form.N3310Edit2->setText("16");
  EXPECT_TRUE(f.form.N3310CreateCode());
  // 16 columns by 2 pages are 32 bytes.
  EXPECT_NE(f.form.N3310Memo->toPlainText().indexOf("array[32] of byte"), -1);

  // A loaded picture: its name with "." and blanks as "_"; the pixels
  // beyond it unset.
  f.chosen << QString::fromStdString(Picture(f.dir, "my pic-1.bmp", 10, 10).string());
  f.form.N3310LoadBMPBtn->click();
  EXPECT_EQ(f.form.N3310PicName->text(), "my_pic-1_bmp");
  EXPECT_TRUE(f.form.NokiaPixels().Pixel(9, 9));
  // This pixel was drawn by hand earlier; loading replaces the drawing instead of adding to it.
  EXPECT_FALSE(f.form.NokiaPixels().Pixel(2, 9));
  // The size stays at the 16x16 entered above, so the 10x10 picture still gives 32 bytes. The
  // first columns are 255, the full left edge, and 2, the diagonal at row 1.
  EXPECT_NE(f.form.N3310Memo->toPlainText().indexOf("const my_pic-1_bmp : array[32] of byte = (\n255,   2,"), -1);

  // Save BMP writes what is shown, as a 1-bit bitmap.
  f.chosen << QString::fromStdString((f.dir / "saved.bmp").string());
  f.form.N3310SaveBMPBtn->click();
  TBitmapPicture saved;
  std::string error;
  ASSERT_TRUE(LoadBitmapFile((f.dir / "saved.bmp").string(), saved, error)) << error;
  EXPECT_EQ(saved.BitsPerPixel, 1);
  // The whole display is saved, not the 16x16 chosen for the code.
  EXPECT_EQ(saved.Width, 84);
  // Dark pixels are black, 0, and light ones white, so the file can be loaded again as a picture.
  EXPECT_EQ(saved.Pixel(9, 9), 0u);
  EXPECT_EQ(saved.Pixel(2, 9), 0xFFFFFFu);
}

TEST(GlcdWindow, SettingsBringBackThePictures) {
  TGlcdFixture f;
  f.chosen << QString::fromStdString(Picture(f.dir, "k.bmp", 16, 8).string());
  f.form.LoadBMPKS0108_Btn->click();
  f.form.T6963SizeRadioGroup->button(0)->click();
  f.chosen << QString::fromStdString(Picture(f.dir, "t.bmp", 8, 8).string());
  f.form.T6963LoadBMPBtn->click();
  f.form.T6963LanguageRG->button(2)->click();
  f.form.AdvOfficePager1->setCurrentIndex(2);
  platform::TIniFile ini;
  f.form.SaveSettings(ini);
  // Removed so that its return, checked below, proves that the second form generated it again.
  fs::remove(f.dir / "KS0108_generated_quorC_Tavik.txt");

  TGlcdFixture g;
  // The folder is set by hand on the second form, to the place where the first one wrote its
  // files.
  g.form.SetPicturesFolder(f.dir.string() + "/");
  g.form.LoadSettings(ini);
  EXPECT_EQ(g.form.T6963Model(), 240128);
  EXPECT_TRUE(g.form.T6963LanguageRG->button(2)->isChecked());
  // LoadSettings restores the choices; the pictures are read when the form is shown, so checks on
  // their text must come after this line.
  g.form.show();  // activation reloads both pictures and the page
  EXPECT_EQ(g.form.AdvOfficePager1->currentIndex(), 2);
  // 16 columns by one page of 8 rows are 16 bytes.
  EXPECT_NE(g.form.KS0108Memo_C->toPlainText().indexOf("const code char k[16] = {"), -1);
  EXPECT_TRUE(fs::exists(f.dir / "KS0108_generated_quorC_Tavik.txt"));
  // 8 rows of one byte each are 8. The text is in the Basic view, the language that was saved.
  EXPECT_NE(g.form.T6963Memo_Basic->toPlainText().indexOf("const t as byte[8] = ("), -1);
  EXPECT_TRUE(g.form.StatusPanel1->text().startsWith("System status: "));
}

// A picture in a folder whose name holds letters beyond ASCII (and beyond
// the 8-bit code page): it loads, its labels name it as it is, and the
// settings bring it back.
TEST(GlcdWindow, PicturesInAFolderBeyondAscii) {
  TGlcdFixture f;
  const fs::path dir = f.dir / "Bilder \xC3\xA4\xC3\xB6\xC3\xBC \xD0\xB6";  // "äöü", Cyrillic "ж"
  fs::create_directories(dir);
  // A hex escape takes in every hex digit that follows, so the next character must not be one;
  // here it is the dot.
  const fs::path k = Picture(dir, "k\xC3\xA4.bmp", 16, 8), n = Picture(dir, "n.bmp", 84, 48);
  f.chosen << QString::fromUtf8(k.c_str());
  f.form.LoadBMPKS0108_Btn->click();
  EXPECT_TRUE(f.messages.isEmpty()) << f.messages.join("; ").toStdString();
  EXPECT_EQ(f.form.StatusPanel0->text(), QString::fromUtf8("File loaded: k\xC3\xA4.bmp"));
  EXPECT_EQ(f.form.KS0108128x64FileName_Label->text(), QString::fromUtf8(k.c_str()));
  f.chosen << QString::fromUtf8(n.c_str());
  f.form.N3310LoadBMP(true);
  EXPECT_EQ(f.form.N331084x48FileName_Label->text(), QString::fromUtf8(n.c_str()));
  platform::TIniFile ini;
  f.form.SaveSettings(ini);
  // The file keeps the path as the same UTF-8 bytes, with no conversion to another code page.
  EXPECT_EQ(ini.ReadString("frmGlcdBmpEditor\\", "KS0108128x64FileName_Label_Caption", ""), k.string());

  TGlcdFixture g;
  g.form.SetPicturesFolder(f.dir.string() + "/");
  g.form.LoadSettings(ini);
  EXPECT_EQ(g.form.KS0108128x64FileName_Label->text(), QString::fromUtf8(k.c_str()));
  // The generated files go to the pictures folder, not beside the picture, so the name to look for
  // here is plain ASCII.
  fs::remove(f.dir / "KS0108_generated_quorC_Tavik.txt");
  g.form.show();  // activation reloads the picture
  EXPECT_TRUE(fs::exists(f.dir / "KS0108_generated_quorC_Tavik.txt"));
  EXPECT_TRUE(g.messages.isEmpty());
}

TEST(GlcdWindow, SamplePicturesAreSeededOnce) {
  const fs::path dir = ScratchFolder("glcdseed") / "Tools/Glcd Bitmap Editor/pictures";
  // Must create the folder itself, with its parents: the directory iterator below throws if there
  // is none.
  SeedSamplePictures(dir.string() + "/");
  TBitmapPicture picture;
  std::string error;
  int found = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    // Asserts, as the monochrome check would otherwise look at a picture that was not read.
    ASSERT_TRUE(LoadBitmapFile(entry.path().string(), picture, error)) << entry.path();
    EXPECT_TRUE(IsMonochrome(picture));
    ++found;
  }
  EXPECT_EQ(found, 3);
  // Stands for a sample the user has replaced. It is not even a bitmap, so a second seeding that
  // wrote over it would show at once.
  WriteAll(dir / "rings_128x64.bmp", "mine");
  SeedSamplePictures(dir.string() + "/");
  EXPECT_EQ(ReadAll(dir / "rings_128x64.bmp"), "mine");
}

}  // namespace
}  // namespace test_glcd_window
}  // namespace qb::ide::tools::testing
