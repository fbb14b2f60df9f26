// The fonts and pictures a generation collects, the resource file's
// builder and the board's external-memory code.
#include <gtest/gtest.h>

#include <filesystem>

#include "designer/generators/gen_utils.h"
#include "devkit/files.h"
#include "tests/support/run_tool.h"
#include "devkit/scratch.h"
#include "devkit/screen_fixture.h"
#include "tests/support/widget_resources.h"

namespace qb::generators::test {
namespace test_fonts_pictures {
namespace {

using namespace qb::designer;

TEST(ScreenFonts, OneEntryPerFontRenderedOncePerRange) {
  TScreenFixture f;
  TFixtureScreen& s = f.AddScreen("Screen1");
  f.AddTextWidget(s, "TDgrLabel", "Label1", _otLabel, "Tahoma", 10, 32, 127);
  f.AddTextWidget(s, "TDgrLabel", "Label2", _otLabel, "Tahoma", 10, 48, 57);
  f.Generator.CollectFonts(f.Generator.Fonts);
  ASSERT_EQ(f.Generator.Fonts.Count(), 1u);
  EXPECT_EQ(f.Fonts.Calls.size(), 1u);  // the second range lies inside the first
  EXPECT_EQ(f.Generator.Fonts.Entries[0].Text, "Tahoma,10,,Tahoma10_Regular");
  EXPECT_EQ(f.Generator.FontEntryName(0), "Tahoma10_Regular");
  // The glyph table without the library's header: the declaration first,
  // naming the identifier.
  EXPECT_EQ(f.Generator.Fonts.Entries[0].Lines,
            (TStringList{"const Tahoma10_Regular as byte[3] = (", "   $00,$01,", "   $02", ") code far"}));
  const auto& call = f.Fonts.Calls[0];
  EXPECT_FALSE(call.FT8xx);
  EXPECT_EQ(call.Language, 0);  // BASIC
  EXPECT_EQ(call.First, 32);
  EXPECT_EQ(call.Last, 127);
  EXPECT_EQ(call.Trim, 0);
  EXPECT_EQ(call.Option, 0);

  TScreenFixture g;
  TFixtureScreen& t = g.AddScreen("Screen1");
  g.AddTextWidget(t, "TDgrLabel", "Label1", _otLabel, "Tahoma", 10, 32, 64);
  g.AddTextWidget(t, "TDgrLabel", "Label2", _otLabel, "Tahoma", 10, 60, 127);
  g.AddTextWidget(t, "TDgrLabel", "Label3", _otLabel, "tahoma", 10, 32, 127);  // another font: the name's case
  g.Generator.CollectFonts(g.Generator.Fonts);
  ASSERT_EQ(g.Generator.Fonts.Count(), 2u);
  EXPECT_EQ(g.Fonts.Calls.size(), 3u);  // 32..64, then the merged 32..127, then tahoma
  EXPECT_EQ(g.Fonts.Calls[1].First, 32);
  EXPECT_EQ(g.Fonts.Calls[1].Last, 127);
  EXPECT_EQ(g.Generator.Fonts.Entries[0].Font.StartChar, 32);
  EXPECT_EQ(g.Generator.Fonts.Entries[0].Font.EndChar, 127);
  EXPECT_EQ(g.Generator.FindFontName(&t.Controls(2)[0]), "tahoma10_Regular");
}

TEST(ScreenFonts, SystemFontsStylesResourceScreenAndFT8xx) {
  TScreenFixture f;
  TFixtureScreen& s = f.AddScreen("Screen1");
  f.AddTextWidget(s, "TDgrLabel", "System1", _otLabel, "Arial", 12).SystemFont = true;
  auto& bold = f.AddTextWidget(s, "TDgrLabel", "Bold1", _otLabel, "Courier New", 9);
  bold.SetFontStyle((1 << qb::diagram::fsBold) | (1 << qb::diagram::fsItalic));
  TFixtureScreen resources;
  f.AddTextWidget(resources, "TDgrLabel", "Kept1", _otLabel, "Verdana", 8);
  f.Generator.ResourceScreen = &resources;
  f.Project.OnePixelSpaceWidth = true;
  f.Generator.CollectFonts(f.Generator.Fonts);
  // The system font is rendered, then its entry removed; a source name that
  // is no identifier is made one.
  EXPECT_EQ(f.Fonts.Calls.size(), 3u);
  ASSERT_EQ(f.Generator.Fonts.Count(), 2u);
  EXPECT_EQ(f.Generator.Fonts.Entries[0].Text, "Courier New,9,BoldItalic,Courier_New9_BoldItalic");
  EXPECT_EQ(f.Generator.Fonts.Entries[0].Lines[0], "const Courier_New9_BoldItalic as byte[3] = (");
  EXPECT_EQ(f.Generator.Fonts.Entries[1].Text, "Verdana,8,,Verdana8_Regular");
  EXPECT_EQ(f.Fonts.Calls[1].Style, 3);  // italic 1 + bold 2
  EXPECT_EQ(f.Fonts.Calls[1].Option, 1);

  TScreenFixture eve({"b", "FT800", "FT80x", "480x272"});
  TFixtureScreen& e = eve.AddScreen("Screen1");
  eve.AddTextWidget(e, "TDgrEveText", "Text1", _otEveText, "Tahoma", 10, 32, 127);
  eve.AddTextWidget(e, "TDgrEveText", "Text2", _otEveText, "Arial", 10, 0, 127);
  eve.Generator.CollectFonts(eve.Generator.Fonts);
  ASSERT_EQ(eve.Fonts.Calls.size(), 2u);
  EXPECT_TRUE(eve.Fonts.Calls[0].FT8xx);
  EXPECT_EQ(eve.Fonts.Calls[0].First, 31);
  EXPECT_EQ(eve.Fonts.Calls[0].Mode, 1);
  EXPECT_EQ(eve.Fonts.Calls[1].First, 0);
}

TEST(ScreenFonts, FailuresNameTheFontAndTheRestGoesOn) {
  TScreenFixture f;
  TFixtureScreen& s = f.AddScreen("Screen1");
  f.AddTextWidget(s, "TDgrLabel", "Label1", _otLabel, "Nofont", 10);
  f.Fonts.Result = 3;
  f.Fonts.Message = "Font not found";
  f.Generator.CollectFonts(f.Generator.Fonts);
  EXPECT_EQ(f.Generator.Fonts.Count(), 0u);
  ASSERT_EQ(f.Dialogs.Shown.size(), 1u);
  EXPECT_EQ(f.Dialogs.Shown[0].Content,
            "The font Nofont 10 (characters 32 to 127) could not be made: Font not found. The widgets that use it get "
            "no font table.");

  f.Fonts.Result = 0;
  f.Fonts.ShortText = true;
  f.Dialogs.Shown.clear();
  f.Generator.CollectFonts(f.Generator.Fonts);
  EXPECT_EQ(f.Generator.Fonts.Count(), 0u);
  ASSERT_EQ(f.Dialogs.Shown.size(), 1u);
  EXPECT_NE(f.Dialogs.Shown[0].Content.find("returned 3 lines"), std::string::npos);

  f.Fonts.ShortText = false;
  f.AddTextWidget(s, "TDgrLabel", "Label2", _otLabel, "Tahoma", 10);
  f.Generator.CollectFonts(f.Generator.Fonts);
  EXPECT_EQ(f.Generator.Fonts.Count(), 2u);
}

TEST(ScreenFonts, FontNamesOfTheDisplayLibrary) {
  TScreenFixture f;
  EXPECT_EQ(f.Generator.MapFontName("Tahoma10x11_Regular"), "Tahoma10x11_Regular");  // resources as code
  f.Board().ExtMem.ResourcesAsCode = false;
  EXPECT_EQ(f.Generator.MapFontName("Tahoma10x11_Regular"), "TFT_defaultFont");
  EXPECT_EQ(f.Generator.MapFontName("Tahoma10x11_Bold"), "Tahoma10x11_Bold");
  f.Board().Controller = "ILI9341_16bit";
  EXPECT_EQ(f.Generator.MapFontName("Tahoma10x11_Regular"), "TFT_16bit_defaultFont");
}

// The FT8xx graphics RAM holds the fonts of the text widgets and the
// pictures: the used types whose class has the text capability, and the
// picture types.
TEST(ScreenFonts, TypesThatNeedGraphicsRam) {
  TScreenFixture f({"b", "FT800", "FT80x", "480x272"});
  f.Generator.UsedTypes = {1, 7, 13, 36, 37, 38};
  // Buttons and FT8xx buttons answer the text capability; the box does
  // not, nor does a class not built yet.
  EXPECT_EQ(f.Generator.GRamObjectTypes(), (TObjTypeSet{1, 7, 36, 37, 38}));
  f.Generator.UsedTypes = {13};
  EXPECT_TRUE(f.Generator.GRamObjectTypes().Empty());
  // The label (5) answers it.
  f.Generator.UsedTypes = {5, 13};
  EXPECT_EQ(f.Generator.GRamObjectTypes(), (TObjTypeSet{5}));
}

TEST(ScreenFonts, LongLinesAreWrappedAfterAComma) {
  class TLongLines : public TStubFontEngine {
   public:
    int32_t FontEngineImport2(std::string& text, int32_t, const std::string&, int32_t, int32_t, int32_t, int32_t,
                              int32_t, int32_t, std::string&) override {
      std::string data;
      for (int i = 0; i < 100; ++i) data += "$" + std::to_string(10 + i % 90) + ",";
      text = "\r\n1\r\n2\r\n3\r\n\r\n'GLCD FontName : Wide\r\n6\r\n\r\nconst Wide as byte[100] = (\r\n" + data + "\r\n)\r\n";
      return 0;
    }
  };
  TLongLines engine;
  TScreenFixture f({}, olBasic, &engine);
  f.AddTextWidget(f.AddScreen("Screen1"), "TDgrLabel", "Label1", _otLabel);
  f.Generator.CollectFonts(f.Generator.Fonts);
  ASSERT_EQ(f.Generator.Fonts.Count(), 1u);
  const std::string& wrapped = f.Generator.Fonts.Entries[0].Lines[1];
  size_t from = 0, pieces = 0;
  for (size_t at; (at = wrapped.find("\r\n", from)) != std::string::npos; from = at + 2, ++pieces) {
    EXPECT_LE(at - from, 300u);
    EXPECT_EQ(wrapped[at - 1], ',');
    EXPECT_EQ(wrapped.substr(at + 2, 3), "   ");
  }
  EXPECT_EQ(pieces, 1u);  // 400 characters: two pieces
}

// ---- pictures ---------------------------------------------------------------------------

// A 2 x 1 24-bit BMP and a JPEG made from a PPM by cjpeg.
void WritePictures(const std::filesystem::path& dir) {
  qb::test::WriteAll(dir / "pics" / "a.bmp", TestBitmapBytes());
  qb::test::WriteAll(dir / "b.ppm", std::string("P6\n2 2\n255\n") + std::string(12, '\x80'));
  const auto run = qb::test::RunTool({"cjpeg", "-outfile", (dir / "b.jpg").string(), (dir / "b.ppm").string()});
  ASSERT_EQ(run.Code, 0) << run.Output;
  qb::test::WriteAll(dir / "c.png", "\x89PNG\r\n");
}

TEST(ScreenPictures, CollectedIdentifiersAndArrays) {
  const auto dir = qb::test::ScratchFolder("screenpics");
  WritePictures(dir);
  TScreenFixture f;
  f.Project.SetFileName((dir / "Demo.qbpav").string());
  TFixtureScreen& s = f.AddScreen("Screen1");
  TFixtureScreen& t = f.AddScreen("Screen2");
  f.AddImageWidget(s, "Image1", ".\\pics\\a.bmp");
  f.AddImageWidget(t, "Image2", "./pics/a.bmp");  // the same file under another spelling
  f.AddImageWidget(t, "Image3", (dir / "b.jpg").string());
  f.AddImageWidget(t, "Image4", (dir / "c.png").string());
  f.AddImageWidget(t, "Image5", (dir / "gone.bmp").string());
  f.Generator.FillUsedObjectTypes();
  f.Generator.CollectImages(&f.Generator.Images);
  const auto& items = f.Generator.Images.Items();
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0].Identifier, "a_bmp");
  EXPECT_EQ(items[1].Identifier, "a_bmp_1");  // another path spelling, the same name
  EXPECT_EQ(items[2].Identifier, "b_jpg");
  EXPECT_EQ(f.Generator.Images.GetImageName((dir / "B.JPG").string()), "b_jpg");  // any case
  EXPECT_EQ(f.Generator.Images.GetImageName("x.bmp"), "");

  TStringList lines;
  AddImageArrays(f.Context, &lines);
  EXPECT_TRUE(f.Context.BitmapPictureUsed);
  EXPECT_TRUE(f.Context.JpegPictureUsed);
  // The bitmap, read from the project's folder, twice; the JPEG's bytes.
  int heads = 0;
  for (const auto& l : lines) heads += l.rfind("const ", 0) == 0;
  EXPECT_EQ(heads, 5);
  EXPECT_EQ(lines[0].rfind("const a_bmp as ", 0), 0u) << lines[0];
  const std::string jpeg = qb::test::ReadAll(dir / "b.jpg");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "const b_jpg as byte[" + std::to_string(jpeg.size()) + "] = ("),
            lines.end());
  // The PNG and the missing file are reported by name; the records that
  // name them find the empty picture under their names.
  ASSERT_EQ(f.Dialogs.Shown.size(), 2u);
  EXPECT_NE(f.Dialogs.Shown[0].Content.find("c.png of Image4 is neither a BMP nor a JPEG file"), std::string::npos);
  EXPECT_NE(f.Dialogs.Shown[1].Content.find("gone.bmp of Image5 cannot be read"), std::string::npos);
  for (const char* name : {"c_png", "gone_bmp"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), "const " + std::string(name) + " as byte[6] = ("), lines.end())
        << name;

  TStringList sources;
  f.Generator.AddImageSources(sources);
  EXPECT_EQ(f.Generator.ImageHeads.size(), 5u);
  EXPECT_EQ(f.Generator.ImageHeads[0], lines[0]);
}

// A picture file that cannot be read: the copy the widget holds (the
// designer file keeps it) is written under the file's name, with a note;
// the placeholder of a new image is the designer's own picture, without
// one. The objects' picture type follows what was written.
TEST(ScreenPictures, UnreadablePicturesFallBackToTheDesignsCopy) {
  qb::test::InstallSourceWidgetResources();
  const auto dir = qb::test::ScratchFolder("heldpics");
  qb::test::WriteAll(dir / "a.bmp", TestBitmapBytes());
  TScreenFixture f;
  f.Project.SetFileName((dir / "Demo.qbpav").string());
  TFixtureScreen& s = f.AddScreen("Screen1");
  f.AddImageWidget(s, "Image1", (dir / "a.bmp").string());
  f.AddImageWidget(s, "Image2", (dir / "gone.bmp").string()).Picture = TestBitmapBytes();
  f.AddImageWidget(s, "Image3", "NO_IMAGE.BMP");
  // A new image holds the placeholder: no note for it either.
  f.AddImageWidget(s, "Image4", "NO_IMAGE.BMP").Picture = qb::widgets::ReadProgramResource("NO_IMAGE");
  f.Generator.FillUsedObjectTypes();
  f.Generator.CollectImages(&f.Generator.Images);
  TStringList lines;
  AddImageArrays(f.Context, &lines);
  auto array = [&](const std::string& name) {
    TStringList out;
    auto at = std::find_if(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.rfind("const " + name + " as ", 0) == 0; });
    for (; at != lines.end() && !out.empty() == (at->rfind("const ", 0) != 0); ++at) out.push_back(*at);
    return out;
  };
  const TStringList file = array("a_bmp"), held = array("gone_bmp"), placeholder = array("NO_IMAGE_BMP");
  ASSERT_GT(file.size(), 1u);
  EXPECT_EQ(TStringList(held.begin() + 1, held.end()), TStringList(file.begin() + 1, file.end()));
  // The placeholder's 32 x 32 pixels at 16 bits, after the six header bytes.
  ASSERT_FALSE(placeholder.empty());
  EXPECT_EQ(placeholder[0], "const NO_IMAGE_BMP as byte[" + std::to_string(6 + 32 * 32 * 2) + "] = (");
  ASSERT_EQ(f.Dialogs.Shown.size(), 1u);
  EXPECT_EQ(f.Dialogs.Shown[0].Kind, "ShowMessage");
  EXPECT_NE(f.Dialogs.Shown[0].Content.find("gone.bmp of Image2 cannot be read; the picture the design holds"),
            std::string::npos);
}

// An image widget without a picture names no_image_TFT_bmp in its record:
// the array exists, an empty picture of its header bytes.
TEST(ScreenPictures, ImageWithoutPictureGetsTheEmptyArray) {
  TScreenFixture f;
  f.AddImageWidget(f.AddScreen("Screen1"), "Image1", "");
  f.Generator.FillUsedObjectTypes();
  f.Generator.CollectImages(&f.Generator.Images);
  TStringList lines;
  AddImageArrays(f.Context, &lines);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "const no_image_TFT_bmp as byte[6] = (");
  // Type 0x00 0x10 (16 bits a pixel), height and width 0.
  std::string bytes;
  for (size_t i = 1; i < lines.size() && lines[i].rfind(")", 0) != 0; ++i)
    for (const char c : lines[i])
      if (c != ' ') bytes += c;
  EXPECT_EQ(bytes, "0x00,0x10,0x00,0x00,0x00,0x00");
  EXPECT_TRUE(f.Dialogs.Shown.empty());
}

TEST(ScreenPictures, WhichScreensArePicked) {
  TScreenFixture f;
  TFixtureScreen& s = f.AddScreen("Screen1");
  f.AddImageWidget(s, "Saver1", "s.bmp", "TDgrEveScreenSaver", _otEveScreenSaver);
  TFixtureScreen resources;
  f.AddImageWidget(resources, "Kept1", "k.bmp");
  f.Generator.ResourceScreen = &resources;
  f.Generator.FillUsedObjectTypes();
  f.Generator.CollectImages(&f.Generator.Images);
  EXPECT_EQ(f.Generator.Images.Count(), 1u);  // the screen saver; the collection only with external resources
  f.Project.ExternalResources = true;
  f.Generator.Images.Clear();
  f.Generator.CollectImages(&f.Generator.Images);
  EXPECT_EQ(f.Generator.Images.Count(), 2u);
  f.Generator.UsedTypes = {1};
  f.Generator.Images.Clear();
  f.Generator.CollectImages(&f.Generator.Images);
  EXPECT_EQ(f.Generator.Images.Count(), 1u);  // no picture type used on the screens
  f.Generator.CollectImages(nullptr);
}

// ---- the resource file and the board's code ----------------------------------------------------

TEST(ScreenResources, BinaryResourcesThroughTheBuilder) {
  TScreenFixture f;
  TFixtureScreen& s = f.AddScreen("Screen1");
  f.AddTextWidget(s, "TDgrLabel", "Label1", _otLabel);
  f.AddImageWidget(s, "Image1", "logo.bmp");
  f.Generator.FillUsedObjectTypes();
  // The generator base's own forms (the generic generator writes the
  // resources module of code resources itself).
  EXPECT_EQ(f.Generator.TCodeGeneratorAbstract::GenerateResources(), nullptr);  // resources as code
  EXPECT_EQ(f.Generator.TCodeGeneratorAbstract::GenerateResourcesHeader(), nullptr);

  f.Board().ExtMem.ResourcesAsCode = false;
  const std::string stream = f.Generator.BuildBinaryResource();
  EXPECT_EQ(stream, std::string("RSC\x01\x00\x00\x00", 7));
  EXPECT_EQ(f.Resources.Fonts, (std::vector<std::string>{"Tahoma,10,,Tahoma10_Regular"}));
  EXPECT_EQ(f.Resources.Images, (std::vector<std::string>{"logo_bmp"}));
  const auto module = f.Generator.TCodeGeneratorAbstract::GenerateResources();
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(*module, (TStringList{"module P_resources", "const Tahoma10_Regular as longword = 0"}));
  EXPECT_EQ(*f.Generator.TCodeGeneratorAbstract::GenerateResourcesHeader(), TStringList{"// header"});
  EXPECT_TRUE(f.Dialogs.Shown.empty());

  f.Resources.Failure = "the picture logo.bmp cannot be read";
  EXPECT_TRUE(f.Generator.TCodeGeneratorAbstract::GenerateResources()->empty());
  ASSERT_EQ(f.Dialogs.Shown.size(), 1u);
  EXPECT_EQ(f.Dialogs.Shown[0].Content, "The binary resource file cannot be built: the picture logo.bmp cannot be read");

  // Without a builder handed in the designer's TResource builds the file.
  TRecordingDialogs dialogs;
  TGenerationContext bare(olBasic, dialogs);
  TTestGenerator lone(bare);
  EXPECT_EQ(lone.BuildBinaryResource().substr(0, 7), std::string("RSC\x01\x00\x00\x00", 7));
  EXPECT_TRUE(dialogs.Shown.empty());
  // A maker that answers null: the file cannot be built, and the dialog says so.
  TRecordingDialogs none;
  TGenerationContext withoutBuilder(olBasic, none, {{}, nullptr, [] { return std::unique_ptr<IResourceBuilder>(); }, {}});
  TTestGenerator alone(withoutBuilder);
  alone.BuildBinaryResource();
  ASSERT_EQ(none.Shown.size(), 1u);
  EXPECT_EQ(none.Shown[0].Content, "The binary resource file cannot be built: no resource builder is installed.");
}

TEST(ScreenResources, ExternalMemoryAndMcuCode) {
  TScreenFixture f;
  TExtMem& mem = f.Board().ExtMem;
  mem.DeclarationCode = {"dim Ext_Data_Buffer as byte[512]", "const Name = \"%file_name\""};
  mem.InitialisationCode = {"Mmc_Open(\"%FILE_NAME\")"};
  mem.ReadCode = {"Result = @Ext_Data_Buffer ' %File_Name"};
  f.Board().McuInit = {"  DDRB = 0xFF"};
  f.Generator.BinaryResourceFile = "DEMO.RES";
  TStringList lines;
  f.Generator.AddExtMemDeclarations(&lines);
  f.Generator.AddExtMemInitCode(&lines);
  f.Generator.AddExtMemGetDataCode(&lines);
  EXPECT_TRUE(lines.empty());  // resources as code
  f.Generator.AddBoardInitMcuCode(&lines);
  EXPECT_EQ(lines, (TStringList{"", "  DDRB = 0xFF"}));

  mem.ResourcesAsCode = false;
  lines.clear();
  f.Generator.AddExtMemDeclarations(&lines);
  f.Generator.AddExtMemInitCode(&lines);
  f.Generator.AddExtMemGetDataCode(&lines);
  EXPECT_EQ(lines, (TStringList{"", "' Extern memory interface", "dim Ext_Data_Buffer as byte[512]",
                                "const Name = \"DEMO.RES\"", "' End of extern memory interface", "", "",
                                "Mmc_Open(\"DEMO.RES\")", "", "Result = @f16_sector.fSect ' DEMO.RES"}));
  mem.FileSystem = false;
  lines.clear();
  f.Generator.AddExtMemGetDataCode(&lines);
  EXPECT_EQ(lines, (TStringList{"", "Result = @Ext_Data_Buffer ' DEMO.RES"}));
  mem.ReadCode.clear();
  lines.clear();
  f.Generator.AddExtMemGetDataCode(&lines);
  f.Generator.AddExtMemInitCode(nullptr);
  EXPECT_TRUE(lines.empty());
}

}  // namespace
}  // namespace test_fonts_pictures
}  // namespace qb::generators::test
