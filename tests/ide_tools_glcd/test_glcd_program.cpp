// A generated array pasted into a program: qbavr compiles the BASIC text
// of a KS0108 picture and of the Nokia-type picture, and the program, run in
// the simulator, reads back the same bytes (an order-sensitive checksum on
// PORTB).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "ide/debugger-tools/core/glcd_bitmap.h"
#include "devkit/files.h"
#include "devkit/scratch.h"

namespace qb::ide::tools::testing {
namespace test_glcd_program {
namespace {

namespace fs = std::filesystem;

// Runs a command line and returns its output with the error text merged in, or an empty string if
// no process starts. The test below uses it twice: first to compile a BASIC program built around
// two generated arrays, then to simulate the resulting hex file. The program folds both arrays
// into one byte, and the test repeats that sum in C++ from the source bytes and compares the two.
std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

TEST(GlcdProgram, GeneratedBasicArraysCompileAndHoldTheirBytes) {
  const fs::path dir = qb::test::ScratchFolder("glcdprog");
  // Four rows short of the display, yet the array must still have 128 * 8 = 1024 bytes, since the
  // BASIC loop reads mypic[0] to mypic[1023].
  TPixelMatrix pixels(60, std::vector<uint8_t>(128));
  for (size_t y = 0; y < 60; ++y)
    for (size_t x = 0; x < 128; ++x) pixels[y][x] = (x * x + 3 * y) % 7 < 3;
  const TByteRows pages = Ks0108Bytes(pixels, false);
  TNokiaPicture nokia;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 84; ++x) nokia.SetPixel(x, y, (x + y * y) % 5 == 1);

  std::string program = "program glcdpic\r\n\r\n";
  program += GlcdFileText(TGlcdLanguage::Basic, "my pic.bmp", "KS0108 128x64", "mypic", pages);
  program += nokia.FileText(TGlcdLanguage::Basic, "nokia_bmp", 84, 48);
  program +=
      "\r\ndim i as word\r\ndim s as byte\r\n\r\nmain:\r\n  s = 0\r\n  for i = 0 to 1023\r\n"
      "    s = s * 3 + mypic[i]\r\n  next i\r\n  for i = 0 to 503\r\n    s = s * 5 + nokia_bmp[i]\r\n"
      "  next i\r\n  PORTB = s\r\nend.\r\n";
  qb::test::WriteAll(dir / "glcdpic.qbas", program);
  const std::string build = Shell("cd '" + dir.string() + "' && '" + QB_COMPILER_DIR + "/qbavr' -PATmega328P glcdpic.qbas");
  ASSERT_TRUE(fs::exists(dir / "glcdpic.hex")) << build;

  uint8_t expect = 0;
  for (const auto& page : pages)
    for (uint8_t b : page) expect = uint8_t(expect * 3 + b);
  for (uint8_t b : nokia.Bytes()) expect = uint8_t(expect * 5 + b);
  const std::string run =
      Shell(std::string(QB_BINARY_DIR) + "/tools/qbsim -p ATmega328P -n 5000000 -dump 0x25 '" +
          (dir / "glcdpic.hex").string() + "'");
  const size_t at = run.find("0020:");
  ASSERT_NE(at, std::string::npos) << run;
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02X", expect);
  // PORTB is data address 0x25, the sixth column of row 0020: five blank columns of three
  // characters plus one separating blank make the 16 spaces.
  EXPECT_EQ(run.substr(at, 5 + 16 + 2), std::string("0020:                ") + hex) << run;
}

}  // namespace
}  // namespace test_glcd_program
}  // namespace qb::ide::tools::testing
