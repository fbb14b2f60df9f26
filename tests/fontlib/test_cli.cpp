// The glyphforge command line: the text of the exports on standard output
// or in a file, substitution notes, usage errors; and the C table it writes
// compiles with gcc.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fontlib/glyphforge.h"

namespace test_cli {

namespace {

struct TRun {
  int Status = -1;
  std::string Out;
  std::string Err;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string TempDir() {
  // One folder per test process: ctest runs the tests side by side.
  const std::string dir = std::string(QB_BINARY_DIR) + "/tests/fontlib_tmp/" + std::to_string(getpid());
  std::system(("mkdir -p '" + dir + "'").c_str());
  return dir;
}

// `shell` comes first on the command line: limits and variables for the run.
TRun RunCli(const std::string& args, const std::string& shell = "") {
  const std::string dir = TempDir();
  const std::string out = dir + "/out.txt", err = dir + "/err.txt";
  const std::string cmd = shell + "LSAN_OPTIONS=print_suppressions=0:suppressions='" + std::string(QB_TEST_DATA_DIR) +
                          "/fontlib/lsan.supp' '" + GF_CLI_FILE + "' " + args + " >'" + out + "' 2>'" + err + "'";
  TRun r;
  const int status = std::system(cmd.c_str());
  r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.Out = Slurp(out);
  r.Err = Slurp(err);
  return r;
}

std::string Import2(int language, const char* face, int size, int style, int first, int last, int trim, int ops) {
  char* text = nullptr;
  EXPECT_EQ(FontEngineImport2(&text, language, face, size, style, first, last, trim, ops), 0);
  std::string s = text ? text : "";
  std::free(text);
  return s;
}

}  // namespace

TEST(Cli, PrintsTheExportsText) {
  const TRun basic = RunCli("'DejaVu Sans' 12 --first 65 --last 70");
  EXPECT_EQ(basic.Status, 0) << basic.Err;
  EXPECT_EQ(basic.Out, Import2(0, "DejaVu Sans", 12, 0, 65, 70, 0, 0));
  EXPECT_EQ(basic.Err, "");
  const TRun all = RunCli("'DejaVu Sans' 10 --style 2 --first 48 --last 57 --trim --one-pixel-space --lang pascal");
  EXPECT_EQ(all.Status, 0) << all.Err;
  EXPECT_EQ(all.Out, Import2(1, "DejaVu Sans", 10, 2, 48, 57, 1, 1));
  char* text = nullptr;
  ASSERT_EQ(FontEngineImport_FT800_2(&text, 2, "DejaVu Sans", 12, 0, 65, 67, 0, 0, 1), 0);
  const TRun ft = RunCli("'DejaVu Sans' 12 --first 65 --last 67 --lang c --ft8xx --mode 1");
  EXPECT_EQ(ft.Status, 0) << ft.Err;
  EXPECT_EQ(ft.Out, text);
  std::free(text);
}

TEST(Cli, CTableCompilesWithGcc) {
  const std::string dir = TempDir();
  const std::string src = dir + "/dejavu.c";
  const TRun r = RunCli("'DejaVu Sans' 12 --first 65 --last 70 --lang c -o '" + src + "'");
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, "");
  EXPECT_EQ(Slurp(src), Import2(2, "DejaVu Sans", 12, 0, 65, 70, 0, 0));
  const std::string cmd = "gcc -c -std=c11 -Wall -Wextra -pedantic -Werror -o '" + dir + "/dejavu.o' '" + src +
                          "' >'" + dir + "/gcc.txt' 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << Slurp(dir + "/gcc.txt");
}

// A table that cannot be written whole (here at a file size limit, as on a
// full disk) fails with status 1 and leaves the old file as it was, with no
// temporary beside it; so does a folder that does not exist.
TEST(Cli, FailedWriteKeepsTheOldFile) {
  const std::string dir = TempDir() + "/limited";
  std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str());
  const std::string target = dir + "/out.c";
  const std::string old = "// the table of yesterday\n";
  std::ofstream(target, std::ios::binary) << old;
  const std::string args = "'DejaVu Sans' 12 --lang c -o '" + target + "'";
  const TRun full = RunCli(args, "trap '' XFSZ; ulimit -f 2; ");  // 1024 bytes at most
  EXPECT_EQ(full.Status, 1);
  EXPECT_EQ(full.Err.rfind("glyphforge: cannot write \"" + target + "\"", 0), 0u) << full.Err;
  EXPECT_EQ(Slurp(target), old);
  for (const auto& e : std::filesystem::directory_iterator(dir))
    EXPECT_EQ(e.path().filename(), "out.c") << "left behind: " << e.path();

  const TRun written = RunCli(args);  // without the limit the same table is written
  ASSERT_EQ(written.Status, 0) << written.Err;
  EXPECT_GT(Slurp(target).size(), 1024u);
  EXPECT_EQ(Slurp(target), Import2(2, "DejaVu Sans", 12, 0, 32, 126, 0, 0));

  const TRun nowhere = RunCli("'DejaVu Sans' 12 -o '" + dir + "/no/such/folder/out.c'");
  EXPECT_EQ(nowhere.Status, 1);
  EXPECT_EQ(nowhere.Err, "glyphforge: cannot write \"" + dir + "/no/such/folder/out.c\": No such file or directory\n");
}

// A font file whose line height is damaged (the Windows ascent and descent
// of its OS/2 table read as 65535 units, as one byte inserted into the file
// can make them) would give cells of about 1000 pixels: the run is refused
// with a message naming the font and the size, and -o leaves the old file.
TEST(Cli, DamagedFontIsRefused) {
  const std::string dir = TempDir() + "/damaged";
  std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "/fonts'").c_str());
  std::string font = Slurp("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  ASSERT_GT(font.size(), 1000u);
  auto u16 = [&](size_t at) { return unsigned(uint8_t(font[at])) << 8 | uint8_t(font[at + 1]); };
  auto u32 = [&](size_t at) { return size_t(u16(at)) << 16 | u16(at + 2); };
  size_t os2 = 0, head = 0;
  for (unsigned i = 0; i < u16(4); ++i) {
    const std::string tag = font.substr(12 + 16 * i, 4);
    if (tag == "OS/2") os2 = u32(12 + 16 * i + 8);
    if (tag == "head") head = u32(12 + 16 * i + 8);
  }
  ASSERT_NE(os2, 0u);
  ASSERT_NE(head, 0u);
  for (size_t at : {os2 + 74, os2 + 75, os2 + 76, os2 + 77}) font[at] = '\xFF';  // usWinAscent, usWinDescent
  std::ofstream(dir + "/fonts/Damaged.ttf", std::ios::binary) << font;
  std::ofstream(dir + "/fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig><dir>" << dir << "/fonts</dir><cachedir>"
                                     << dir << "/cache</cachedir></fontconfig>\n";
  const std::string target = dir + "/out.c";
  std::ofstream(target, std::ios::binary) << "old";

  const TRun r = RunCli("'DejaVu Sans' 12 --first 65 --last 70 -o '" + target + "'",
                        "FONTCONFIG_FILE='" + dir + "/fonts.conf' ");
  EXPECT_EQ(r.Status, 1);
  // 12 points are 16 pixels: 65535 units of the em square above and below
  // the base line, rounded up.
  const unsigned upem = u16(head + 18);
  const unsigned half = (65535u * 16 + upem - 1) / upem;
  int w = 0, h = 0, n = 0;
  ASSERT_EQ(std::sscanf(r.Err.c_str(), "glyphforge: Character cell of %d x %d pixels%n", &w, &h, &n), 2) << r.Err;
  EXPECT_EQ(h, int(2 * half));
  EXPECT_EQ(r.Err.substr(size_t(n)), " of font \"DejaVu Sans\" at 12 points is larger than any display (800 x 480) in "
                                    "call to TGLCDFont.BuildChars\n");
  EXPECT_EQ(Slurp(target), "old");
}

TEST(Cli, SubstitutionNoteAndReports) {
  const TRun r = RunCli("'No Such Font Qzx' 12 --first 65 --last 66");
  EXPECT_EQ(r.Status, 0);
  EXPECT_NE(r.Err.find("glyphforge: font \"No Such Font Qzx\" is not installed; \""), std::string::npos) << r.Err;
  EXPECT_NE(r.Out.find("Code for char num 66"), std::string::npos);
  const TRun blank = RunCli("'DejaVu Sans' 12 --first 32 --last 32 --trim");
  EXPECT_EQ(blank.Status, 0);
  EXPECT_EQ(blank.Err, "glyphforge: Cannot delete more columns\nglyphforge: Cannot delete more lines\n");
  const TRun size = RunCli("'DejaVu Sans' 1638 --first 32 --last 126");
  EXPECT_EQ(size.Status, 1);
  EXPECT_NE(size.Err.find("glyphforge: Character cell of "), std::string::npos) << size.Err;
}

TEST(Cli, WrongArgumentsGiveUsageAndStatus2) {
  for (const char* args : {"", "'DejaVu Sans'", "'DejaVu Sans' 0", "'DejaVu Sans' 5000", "'DejaVu Sans' twelve",
                           "'DejaVu Sans' 12 --lang cobol", "'DejaVu Sans' 12 --first 70 --last 65",
                           "'DejaVu Sans' 12 --first 65536", "'DejaVu Sans' 12 --bogus", "'DejaVu Sans' 12 extra",
                           "'DejaVu Sans' 12 --mode 1", "'DejaVu Sans' 12 -o", "'DejaVu Sans' 12 --style"}) {
    const TRun r = RunCli(args);
    EXPECT_EQ(r.Status, 2) << args;
    EXPECT_NE(r.Err.find("usage: glyphforge FACE SIZE"), std::string::npos) << args;
    EXPECT_EQ(r.Out, "") << args;
  }
}

}  // namespace test_cli
