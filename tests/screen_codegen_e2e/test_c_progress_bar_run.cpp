// The generated C progress bar routines compiled by avr-gcc for the
// ATmega2560 and run in simavr, against display routines that print what
// they are asked to draw over the serial port. Every expected value below
// is worked out by hand from the bar's geometry, not taken from a run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "designer/generators/draw_routines.h"
#include "designer/generators/gen_utils.h"
#include "designer/generators/language_tokens.h"
#include "designer/generators/record_types.h"
#include "devkit/scratch.h"
#include "devkit/screen_fixture.h"

namespace qb::generators::test {
namespace test_c_progress_bar_run {

using namespace qb::designer;

// The display, conversion and string routines the bar calls: each prints
// one line ("pen", "brush", "rect", "round", "text", and "split" when a
// colour is taken apart); text is measured as 8 pixels a character and 16
// high. The colours are split and joined as 5-6-5 bits.
const char* const kStubs = R"(#include <avr/io.h>
#include <avr/interrupt.h>
#include <avr/sleep.h>
#include <stdio.h>
#include <string.h>
#define code
#define far
#define FO_HORIZONTAL 0
typedef struct Screen TScreen;
typedef enum {_pbsClearSector, _pbsFillSector} TProgressBarSector;
unsigned int caption_length, caption_height;
static int put(char c, FILE *f) { (void)f; while (!(UCSR0A & (1 << UDRE0))); UDR0 = c; return 0; }
static FILE out = FDEV_SETUP_STREAM(put, NULL, _FDEV_SETUP_WRITE);
void TFT_Set_Pen(unsigned int color, unsigned char width) { printf("pen %u %u\n", color, width); }
void TFT_Set_Brush(unsigned char enabled, unsigned int color, unsigned char gradient, unsigned char orientation,
                   unsigned int from, unsigned int to) {
  (void)enabled; (void)gradient; (void)orientation;
  printf("brush %u %u %u\n", color, from, to);
}
void TFT_Rectangle(int x1, int y1, int x2, int y2) { printf("rect %d %d %d %d\n", x1, y1, x2, y2); }
void TFT_Rectangle_Round_Edges(int x1, int y1, int x2, int y2, unsigned int r) {
  printf("round %d %d %d %d %u\n", x1, y1, x2, y2, r);
}
void TFT_Set_Font(const char *font, unsigned int color, unsigned char orientation) {
  (void)font; (void)color; (void)orientation;
}
void TFT_Write_Text_Return_Pos(char *text, unsigned int x, unsigned int y) {
  (void)x; (void)y;
  caption_length = 8 * strlen(text);
  caption_height = 16;
}
void TFT_Write_Text(char *text, unsigned int x, unsigned int y) { printf("text %s %u %u\n", text, x, y); }
void TFT_Color16bitToRGB(unsigned int color, unsigned char *r, unsigned char *g, unsigned char *b) {
  printf("split\n");
  *r = (color >> 8) & 0xF8;
  *g = (color >> 3) & 0xFC;
  *b = (color << 3) & 0xF8;
}
unsigned int TFT_RGBToColor16bit(unsigned char r, unsigned char g, unsigned char b) {
  return ((unsigned int)(r & 0xF8) << 8) | ((unsigned int)(g & 0xFC) << 3) | (b >> 3);
}
void WordToStr(unsigned int n, char *s) { sprintf(s, "%5u", n); }
void Ltrim(char *s) { char *p = s; while (*p == ' ') ++p; memmove(s, p, strlen(p) + 1); }
)";

// The runs: each section starts with "== name"; the bar is 100 wide and
// 20 high at (10, 20) unless a run says otherwise.
const char* const kMain = R"(
static char caption[10];
static TProgressBar bar;
static void Reset(unsigned int min, unsigned int max, unsigned int position) {
  memset(&bar, 0, sizeof bar);
  bar.Left = 10; bar.Top = 20; bar.Width = 100; bar.Height = 20;
  bar.Min = min; bar.Max = max; bar.Position = position; bar.Prev_Position = position;
  bar.Visible = 1; bar.Smooth = 1; bar.Pen_Color = 4369; bar.Pen_Width = 1;
  bar.Color = 2016; bar.Background_Color = 0; bar.Gradient_Start_Color = 1; bar.Gradient_End_Color = 2;
  bar.Caption = caption; caption[0] = 0;
}
static void Section(const char *name) { printf("== %s\n", name); }
int main(void) {
  UCSR0B = 1 << TXEN0;
  stdout = &out;

  Section("percentage");
  Reset(0, 1000, 0);
  printf("%u %u %u %u\n", GetPBPercentage(&bar, 0), GetPBPercentage(&bar, 1000), GetPBPercentage(&bar, 700),
         GetPBPercentage(&bar, 999));
  Reset(10, 10, 10);
  printf("%u %u\n", GetPBPercentage(&bar, 10), GetPBPercentage(&bar, 11));
  Reset(100, 200, 100);
  printf("%u\n", GetPBPercentage(&bar, 50));
  Reset(0, 65535, 0);
  printf("%u %u\n", GetPBPercentage(&bar, 65535), GetPBPercentage(&bar, 32768));

  Section("gradient ends");
  printf("%u\n", GetColorFromGradientRange(0x1234, 0xABCD, 0, 100));
  printf("%u\n", GetColorFromGradientRange(0x1234, 0xABCD, 100, 100));
  printf("%u\n", GetColorFromGradientRange(0x1234, 0xABCD, 5, 0));
  Section("gradient between");
  printf("%u\n", GetColorFromGradientRange(0x0000, 0xFFFF, 50, 100));
  printf("%u\n", GetColorFromGradientRange(0xF800, 0x001F, 1, 3));

  Section("sector empty");
  Reset(0, 100, 0);
  bar.Smooth = 0;
  Update_Sector(&bar, 50, 50, _pbsFillSector);
  Section("sector fill");
  Update_Sector(&bar, 10, 60, _pbsFillSector);
  Section("sector clear");
  Update_Sector(&bar, 40, 60, _pbsClearSector);
  Section("sector fill at the end");
  bar.Width = 93;
  Update_Sector(&bar, 90, 200, _pbsFillSector);

  Section("update same");
  Reset(0, 100, 20);
  UpdatePBPosition(&bar);
  Section("update up, no text");
  bar.Position = 60;
  UpdatePBPosition(&bar);
  printf("prev %u\n", bar.Prev_Position);
  Section("update down, no text");
  bar.Position = 40;
  UpdatePBPosition(&bar);
  Section("update inside text");
  bar.Show_Position = 1; bar.Show_Percentage = 1;
  strcpy(caption, "40%");
  bar.Position = 50;
  UpdatePBPosition(&bar);
  Section("update raw position");
  bar.Show_Percentage = 0;
  bar.Position = 70;
  UpdatePBPosition(&bar);

  Section("draw 70");
  Reset(0, 1000, 700);
  bar.Show_Position = 1; bar.Show_Percentage = 1;
  bar.Prev_Position = 0;
  DrawProgressBar(&bar);
  printf("prev %u\n", bar.Prev_Position);
  Section("draw at min");
  Reset(0, 1000, 0);
  bar.Show_Position = 1; bar.Show_Percentage = 1;
  DrawProgressBar(&bar);
  Section("draw at max, rounded");
  Reset(0, 1000, 1000);
  bar.Show_Position = 1; bar.Show_Percentage = 1;
  bar.Rounded = 1; bar.Corner_Radius = 5;
  DrawProgressBar(&bar);
  Section("draw gaps");
  Reset(0, 1000, 640);
  bar.Smooth = 0;
  DrawProgressBar(&bar);
  Section("draw empty range");
  Reset(10, 10, 11);
  DrawProgressBar(&bar);
  Section("draw gradient");
  Reset(0, 100, 50);
  bar.Gradient = 1; bar.Gradient_Orientation = 1; bar.Gradient_Start_Color = 0; bar.Gradient_End_Color = 0xFFFF;
  DrawProgressBar(&bar);
  Section("draw hidden");
  Reset(0, 100, 50);
  bar.Visible = 0;
  bar.Prev_Position = 7;
  DrawProgressBar(&bar);
  printf("prev %u\n", bar.Prev_Position);
  Section("end");
  cli();
  sleep_cpu();
  for (;;) {}
}
)";

// A command's standard output and error together, and its exit status.
int RunCommand(const std::string& command, std::string& output) {
  output.clear();
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) return -1;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) output.append(buffer, n);
  return pclose(p);
}

// simavr prints each line the program sends as colour codes, the text and
// a full stop; the sections of the run by name.
std::map<std::string, std::vector<std::string>> Sections(const std::string& output) {
  std::map<std::string, std::vector<std::string>> out;
  std::vector<std::string>* current = nullptr;
  std::stringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    std::string text;
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\x1b') {
        i = line.find('m', i);
        if (i == std::string::npos) break;
        continue;
      }
      text += line[i];
    }
    if (text.empty() || text.back() != '.') continue;
    text.pop_back();
    if (text.rfind("== ", 0) == 0)
      current = &out[text.substr(3)];
    else if (current != nullptr)
      current->push_back(text);
  }
  return out;
}

}  // namespace test_c_progress_bar_run

using namespace test_c_progress_bar_run;

TEST(ScreenCProgressBarRun, RoutinesDrawWhatTheBarShows) {
  if (std::system("avr-gcc --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "avr-gcc is not installed";
  if (std::system("command -v simavr > /dev/null 2>&1") != 0) GTEST_SKIP() << "simavr is not installed";
  TScreenFixture f({}, olC);
  f.Add<TProgressBarStandIn>(f.AddScreen("Main", true), "P1");
  SetCaptionTokenNames(f.Context);
  f.Generator.FillUsedObjectTypes();
  TStringList lines;
  AddProgressBarRecordType(f.Context, lines, CoordinateTypeName(olC), false);
  AddProgressBarCompanionRoutines(f.Context, lines);
  AddProgressBarDrawRoutine(f.Context, lines);

  const auto dir = qb::test::ScratchFolder("cbar_run");
  {
    std::ofstream source(dir / "bar.c");
    source << kStubs;
    for (const std::string& l : lines) source << l << "\n";
    source << kMain;
  }
  std::string output;
  ASSERT_EQ(RunCommand("avr-gcc -mmcu=atmega2560 -std=gnu11 -Os -Werror=implicit-function-declaration -o " +
                    (dir / "bar.elf").string() + " " + (dir / "bar.c").string(),
                output),
            0)
      << output;
  ASSERT_EQ(RunCommand("timeout 60 simavr -m atmega2560 " + (dir / "bar.elf").string(), output), 0) << output;
  const auto run = Sections(output);
  ASSERT_EQ(run.count("end"), 1u) << output;

  using L = std::vector<std::string>;
  const std::map<std::string, L> expected = {
      // 0 at Min, 100 at Max, 70 at 700 of 1000, 99 just below Max; a bar
      // whose Max is its Min is empty at Min and full above it; below Min
      // counts as Min; the whole word range without overflow.
      {"percentage", {"0 100 70 99", "0 100", "0", "100 50"}},
      // The start colour at distance 0 and the end colour at the range,
      // both without being taken apart; a range of 0 gives the end colour.
      {"gradient ends", {"4660", "43981", "43981"}},
      // Black to white half way: red 124 -> 120, green 126 -> 124, blue
      // 124 -> 15 in 5 bits: 0x7BEF. Red to blue a third of the way, red
      // falling: 248 - 82 = 166 -> 160, blue 82 -> 10: 0xA00A.
      {"gradient between", {"split", "split", "31727", "split", "split", "40970"}},
      {"sector empty", {}},
      // From the left edge the band starts at Left + 1; the gaps lie at
      // band offsets 10..13, 23..26 and 36..39.
      {"sector fill",
       {"pen 0 0", "brush 2016 1 2", "rect 11 21 60 40", "pen 4369 1", "brush 0 0 0", "rect 20 20 23 40",
        "rect 33 20 36 40", "rect 46 20 49 40"}},
      // Clearing widens the band by one column and cuts no gaps.
      {"sector clear", {"pen 0 0", "brush 0 0 0", "rect 40 21 61 40"}},
      // The end moves to Left + Width - 1 = 102; the gap at column 101
      // is cut at the end of the band, 103.
      {"sector fill at the end",
       {"pen 0 0", "brush 2016 1 2", "rect 90 21 102 40", "pen 4369 1", "brush 0 0 0", "rect 98 20 103 40"}},
      {"update same", {}},
      // 20 -> 60 of 100 over 98 columns from 11: columns 30 to 69.
      {"update up, no text", {"pen 0 0", "brush 2016 1 2", "rect 30 21 69 40", "prev 60"}},
      // 60 -> 40: the band 50..69 cleared.
      {"update down, no text", {"pen 0 0", "brush 0 0 0", "rect 50 21 70 40"}},
      // 40 -> 50: band 50..60 inside the old text "40%" (48..72): fill
      // 48..50 and clear 60..72 around it, then "50%" centred.
      {"update inside text",
       {"pen 0 0", "brush 2016 1 2", "rect 50 21 60 40", "pen 0 0", "brush 2016 1 2", "rect 48 21 50 40", "pen 0 0",
        "brush 0 0 0", "rect 60 21 73 40", "text 50% 48 22"}},
      // 50 -> 70: band 60..79 covers the text's right part: fill 48..60;
      // the raw position as text.
      {"update raw position",
       {"pen 0 0", "brush 2016 1 2", "rect 60 21 79 40", "pen 0 0", "brush 2016 1 2", "rect 48 21 60 40",
        "text 70 52 22"}},
      {"draw 70",
       {"brush 0 0 0", "pen 4369 1", "rect 10 20 110 40", "brush 2016 1 2", "rect 10 20 80 40", "text 70% 48 22",
        "prev 700"}},
      {"draw at min", {"brush 0 0 0", "pen 4369 1", "rect 10 20 110 40", "text 0% 52 22"}},
      // The filled part spans the inner band 15..105.
      {"draw at max, rounded",
       {"brush 0 0 0", "pen 4369 1", "round 10 20 110 40 5", "brush 2016 1 2", "rect 15 20 105 40",
        "text 100% 44 22"}},
      // 64 % of 100: gaps at 20, 33, 46, 59, and the last one cut at the
      // end of the filled part, 74.
      {"draw gaps",
       {"brush 0 0 0", "pen 4369 1", "rect 10 20 110 40", "brush 2016 1 2", "rect 10 20 74 40", "brush 0 0 0",
        "rect 20 20 23 40", "rect 33 20 36 40", "rect 46 20 49 40", "rect 59 20 62 40", "rect 72 20 74 40"}},
      {"draw empty range", {"brush 0 0 0", "pen 4369 1", "rect 10 20 110 40", "brush 2016 1 2", "rect 10 20 110 40"}},
      // From black at 0 (taken as it is) to the colour at 50 of 100.
      {"draw gradient",
       {"brush 0 0 0", "pen 4369 1", "split", "split", "rect 10 20 110 40", "brush 2016 0 31727", "rect 10 20 60 40"}},
      {"draw hidden", {"prev 7"}},
  };
  for (const auto& [name, want] : expected) {
    const auto got = run.find(name);
    ASSERT_NE(got, run.end()) << name;
    EXPECT_EQ(got->second, want) << name;
  }
}

}  // namespace qb::generators::test
