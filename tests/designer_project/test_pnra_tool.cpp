// pnra-tool's info and image commands, run as a child process.
#include <gtest/gtest.h>

#include "tests/designer_project/project_fixture.h"

namespace qb::designer::test {
namespace test_pnra_tool {
namespace {

namespace fs = std::filesystem;
using qb::test::RunTool;

// Puts line breaks round both texts so that only a whole line counts: "Version: 7" is not found in
// "Version: 70" or in an indented line. The break put before the output lets its first line match.
// The last line matches only when the output ends with a line break.
bool HasLine(const std::string& output, const std::string& line) {
  return ("\n" + output).find("\n" + line + "\n") != std::string::npos;
}

TEST(PnraTool, InfoPrintsWhatTheBlockGives) {
  const auto run = RunTool(
      {QB_PNRA_TOOL, "info", (fs::path(QB_TEST_DATA_DIR) / "designer_project" / "fixtures" / "ft813_project.pnra").string()});
  ASSERT_EQ(run.Code, 0) << run.Output;
  for (const char* line : {"Version: 7", "Board: FT813_800x480", "Compiler: quorBasic Tavik for AVR",
                           "TPController: FT81x", "Calibration: Manual", "Dimensions: 800x480", "Architecture: _arAVR",
                           "CustomTFTRoutines: False", "ResourceFormat: BINARY", "McuInit:",
                           "  dim cs as sbit at PORTB.B0", "DisplayConfig: TFT FT800 config",
                           "TouchConfig: TP FT800 Config"})
    EXPECT_TRUE(HasLine(run.Output, line)) << line << "\n" << run.Output;

  // "VERSION = x" is no number, so the tool has to fail with exit code 1 and name the file in its
  // message.
  const fs::path folder = qb::test::ScratchFolder("toolinfo");
  WriteAll(folder / "Old.pnra", CrLf({"PROJECT_INFO_START", "VERSION = x", "PROJECT_INFO_END"}));
  const auto bad = RunTool({QB_PNRA_TOOL, "info", (folder / "Old.pnra").string()});
  EXPECT_EQ(bad.Code, 1);
  EXPECT_NE(bad.Output.find("Old.pnra"), std::string::npos) << bad.Output;
}

TEST(PnraTool, ImagePrintsThePixelOrStreamArray) {
  // The PPM below is 11 bytes of header and 3 * 2 * 3 = 18 bytes of colour, 29 together. The
  // length is passed because the zero bytes would otherwise end the string early.
  const fs::path folder = qb::test::ScratchFolder("toolimage");
  // A 3 x 2 picture: red, green, blue over white.
  WriteAll(folder / "in.ppm", std::string("P6 3 2 255\n\xFF\0\0\0\xFF\0\0\0\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 29));
  ASSERT_EQ(RunTool({"convert", (folder / "in.ppm").string(), "-type", "TrueColor", "BMP3:" + (folder / "p.bmp").string()}).Code, 0);
  const std::string file = (folder / "p.bmp").string();

  auto run = RunTool({QB_PNRA_TOOL, "image", file, "--name", "pic"});
  ASSERT_EQ(run.Code, 0) << run.Output;
  // The 18 bytes are 6 of header and 2 for each of the 6 pixels. Numbers have their low byte
  // first: the width 3 is 0x03,0x00, and red, 0xF800 in 5-6-5 bits, is 0x00,0xF8.
  EXPECT_EQ(run.Output,
            "const pic as byte[18] = (\n0x00,0x10,\n0x02,0x00,\n0x03,0x00,\n"
            "0x00,0xF8,0xE0,0x07,0x1F,0x00,0xFF,0xFF,0xFF,0xFF,0xFF,0xFF\n) code far\n\n");

  // Naming a board changes the header: its first line ends in 0x07 here, where the run without a
  // board gave 0x10.
  run = RunTool({QB_PNRA_TOOL, "-C", QB_COMPILER_DIR, "image", file, "--name", "pic", "--board", "FT813_800x480"});
  ASSERT_EQ(run.Code, 0) << run.Output;
  EXPECT_TRUE(HasLine(run.Output, "0x00,0x07,")) << run.Output;

  // With --stream the array is as long as the BMP file itself, not as long as the converted
  // pixels.
  run = RunTool({QB_PNRA_TOOL, "image", file, "--name", "raw", "--stream"});
  ASSERT_EQ(run.Code, 0) << run.Output;
  EXPECT_EQ(run.Output.substr(0, run.Output.find('\n')),
            "const raw as byte[" + std::to_string(fs::file_size(file)) + "] = (");

  // An unknown board and a damaged picture both give exit code 1, while leaving out --name gives
  // 2.
  EXPECT_EQ(RunTool({QB_PNRA_TOOL, "-C", QB_COMPILER_DIR, "image", file, "--name", "p", "--board", "NoSuchBoard"}).Code, 1);
  WriteAll(folder / "bad.bmp", "BM");
  run = RunTool({QB_PNRA_TOOL, "image", (folder / "bad.bmp").string(), "--name", "p"});
  EXPECT_EQ(run.Code, 1);
  EXPECT_NE(run.Output.find("bad.bmp"), std::string::npos) << run.Output;
  EXPECT_EQ(RunTool({QB_PNRA_TOOL, "image", file}).Code, 2);
}

}  // namespace
}  // namespace test_pnra_tool
}  // namespace qb::designer::test
