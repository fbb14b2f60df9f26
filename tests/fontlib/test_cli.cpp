// The glyphforge command line: the text of the exports on standard output
// or in a file, substitution notes, usage errors; and the C table it writes
// compiles with gcc.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "fontlib/glyphforge.h"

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

TRun RunCli(const std::string& args) {
  const std::string dir = TempDir();
  const std::string out = dir + "/out.txt", err = dir + "/err.txt";
  const std::string cmd = "LSAN_OPTIONS=print_suppressions=0:suppressions='" + std::string(QB_TEST_DATA_DIR) + "/fontlib/lsan.supp' '" +
                          GF_CLI_FILE + "' " + args + " >'" + out + "' 2>'" + err + "'";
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
  EXPECT_NE(size.Err.find("glyphforge: Font too large"), std::string::npos) << size.Err;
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
