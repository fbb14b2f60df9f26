// Generated record types and string literals compiled by qbavr in the
// private test installation, the literals also run in qbsim; and the
// installation's stub libraries themselves.
#include <gtest/gtest.h>

#include <cstdio>

#include "designer/generators/gen_utils.h"
#include "designer/generators/record_types.h"
#include "devkit/scratch.h"
#include "tests/support/screen_build.h"
#include "devkit/screen_fixture.h"

namespace qb::generators::test {
namespace test_records_compile {
namespace {

using namespace qb::designer;
using qb::test::BuildScreenProject;
using qb::test::RunScreenProgram;
using qb::test::WriteAll;

std::string Lines(const TStringList& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  return text;
}

// The widget class of each type 1..23 and whether it has a constant form.
struct TKind {
  const char* Class;
  TObjTypes Ram, Constant;
};
const TKind kKinds[] = {
    {"TDgrButton", _otButton, _otStaticButton},
    {"TDgrButtonRound", _otButton_Round, _otStaticButton_Round},
    {"TDgrLabel", _otLabel, _otStaticLabel},
    {"TDgrImage", _otImage, _otStaticImage},
    {"TDgrCircle", _otCircle, _otStaticCircle},
    {"TDgrCircleButton", _otCircleButton, _otStaticCircleButton},
    {"TDgrBox", _otBox, _otStaticBox},
    {"TDgrBoxRound", _otBox_Round, _otStaticBox_Round},
    {"TDgrLine", _otLine, _otStaticLine},
    {"TDgrPolygon", _otPolygon, _otStaticPolygon},
    {"TDgrCheckBox", _otCheckBox, _otUnknown},
    {"TDgrRadioButton", _otRadioButton, _otUnknown},
    {"TDgrProgressBar", _otProgressBar, _otUnknown},
};

// For every used-type set of the table: the head of the objects module
// (module line, the event routine type, the byte pointer type), the record
// types and the module's end compile, with a program that declares a
// variable of every RAM record, a pointer to every constant record and
// touches a field of each.
TEST(ScreenRecordsCompile, EveryUsedTypeSetCompiles) {
  struct Case {
    const char* Name;
    const char* Size;
    const char* Device;
    std::vector<int> Ram, Constant;  // indexes into kKinds
  };
  const Case cases[] = {
      {"all RAM types", "320x240", "ATmega2560", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {}},
      {"all constant types", "320x240", "ATmega2560", {}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"check box, radio button, progress bar", "128x160", "ATmega1284P", {10, 11, 12}, {}},
      {"mixed on a small display", "128x160", "ATmega2560", {0, 8, 12}, {0, 3, 8}},
      {"mixed on a large display", "320x240", "ATmega1284P", {2, 5, 10}, {2, 7}},
  };
  const auto root = qb::test::ScratchFolder("records");
  int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    TScreenFixture f({"b", "ILI9341_8bit", "Default", k.Size, _arAVR, k.Device});
    TFixtureScreen& ram = f.AddScreen("Main");
    TFixtureScreen& constant = f.AddScreen("Fixed", true);
    int w = 0;
    for (int i : k.Ram) f.AddWidget(ram, kKinds[i].Class, "W" + std::to_string(++w), kKinds[i].Ram);
    for (int i : k.Constant)
      f.AddWidget(constant, kKinds[i].Class, "W" + std::to_string(++w), kKinds[i].Ram, kKinds[i].Constant, true);
    f.Generator.FillUsedObjectTypes();
    const auto records = RecordTypeLines(f.Context);
    ASSERT_TRUE(f.Dialogs.Shown.empty());

    TStringList module = {"module Demo_objects", "", "typedef TOnEventPtr as procedure()", "",
                          "typedef TBytePtr as ^byte", ""};
    module.insert(module.end(), records->begin(), records->end());
    module.insert(module.end(), {"implements", "", "end."});
    TStringList program = {"program Demo_main", "", "include Demo_objects", "", "dim b as byte"};
    TStringList body;
    int records_seen = 0;
    for (size_t i = 0; i < records->size(); ++i) {
      const std::string& line = (*records)[i];
      if (line.rfind("structure ", 0) != 0) continue;
      const std::string name = line.substr(10);
      const std::string v = "v" + std::to_string(++records_seen);
      const bool isConstant = name[1] == 'C' && name != "TCircle" && name != "TCircleButton" && name != "TCheckBox";
      if (isConstant) {
        program.push_back("dim " + v + " as ^" + name);
        body.push_back("  b = b + " + v + "^.Order");
      } else {
        program.push_back("dim " + v + " as " + name);
        body.push_back("  " + v + ".Order = b");
      }
    }
    ASSERT_GT(records_seen, 0);
    program.insert(program.end(), {"", "main:", "  b = 1"});
    program.insert(program.end(), body.begin(), body.end());
    program.push_back("end.");
    const auto dir = root / ("case" + std::to_string(++n));
    WriteAll(dir / "Demo_objects.qbas", Lines(module));
    WriteAll(dir / "Demo_main.qbas", Lines(program));
    const auto build = BuildScreenProject(dir, "Demo", k.Device, {"Demo_main.qbas", "Demo_objects.qbas"}, {});
    EXPECT_TRUE(build.Compiled()) << build.Errors();
    EXPECT_EQ(build.ExitCode, 0);
  }
}

// Captions quoted for BASIC are constant strings of code memory; copied
// into RAM they hold the caption's bytes, line breaks and quotes included.
TEST(ScreenRecordsCompile, QuotedCaptionsKeepTheirBytes) {
  const std::vector<std::string> captions = {"a\r\nb", "\"", "\"\"", "\r\n", "say \"hi\"", "it's", "\xE9t\xE9"};
  TStringList program = {"program captions", ""};
  for (size_t i = 0; i < captions.size(); ++i) {
    const std::string n = std::to_string(i);
    program.push_back("const Caption" + n + " as string[" + std::to_string(captions[i].size()) +
                      "] = " + QuoteStringLiteral(olBasic, captions[i]) + " code far");
    program.push_back("dim Copy" + n + " as string[12]");
  }
  program.insert(program.end(), {"", "main:"});
  for (size_t i = 0; i < captions.size(); ++i)
    program.push_back("  Copy" + std::to_string(i) + " = Caption" + std::to_string(i));
  program.insert(program.end(), {"  asm", "    CLI", "    SLEEP", "  end asm", "end."});
  const auto dir = qb::test::ScratchFolder("captions");
  WriteAll(dir / "captions.qbas", Lines(program));
  const auto build = BuildScreenProject(dir, "captions", "ATmega2560", {"captions.qbas"}, {});
  ASSERT_TRUE(build.Compiled()) << build.Errors();
  const auto globals = RunScreenProgram(build.DebugFile, 1000000);
  for (size_t i = 0; i < captions.size(); ++i) {
    std::string expected;
    for (const unsigned char c : captions[i] + '\0') {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02X ", c);
      expected += hex;
    }
    const std::string copy = globals.count("Copy" + std::to_string(i)) ? globals.at("Copy" + std::to_string(i)) : "";
    EXPECT_EQ(copy.substr(0, expected.size()), expected) << i;
  }
}

// The stub libraries log their calls and replay the touch samples; the
// run ends when the samples are used up.
TEST(ScreenRecordsCompile, StubLibrariesLogAndReplayTouches) {
  const TStringList program = {
      "program stubs",
      "",
      "const Caption as string[2] = \"ok\" code far",
      "dim px, py as word",
      "",
      "main:",
      "  StubTouchDown[0] = 1",
      "  StubTouchX[0] = 10",
      "  StubTouchY[0] = 20",
      "  StubTouchCount = 1",
      "  TFT_Init_ILI9341_8bit(320, 240)",
      "  TFT_Set_Pen(CL_WHITE, 2)",
      "  TFT_Write_Const_Text(@Caption, 3, 4)",
      "  while TRUE",
      "    if TP_TFT_Press_Detect() <> 0 then",
      "      TP_TFT_Get_Coordinates(@px, @py)",
      "    end if",
      "  wend",
      "end."};
  const auto dir = qb::test::ScratchFolder("stubs");
  WriteAll(dir / "stubs.qbas", Lines(program));
  const auto build = BuildScreenProject(dir, "stubs", "ATmega1284P", {"stubs.qbas"},
                                        {"StubLog", "TFT", "TFT_Defs", "TFT_TouchPanel"});
  ASSERT_TRUE(build.Compiled()) << build.Errors();
  const auto globals = RunScreenProgram(build.DebugFile, 1000000);
  ASSERT_FALSE(globals.empty()) << "the run did not stop";
  EXPECT_EQ(globals.at("StubLogCount"), "20");
  // Init 320 x 240, pen white width 2, "ok" at 3, 4, a touch at 10, 20,
  // then two polls without one.
  EXPECT_EQ(globals.at("StubLog").substr(0, 60), "2F 40 F0 10 FF 02 17 6F 6B 00 03 04 42 01 43 0A 14 42 00 42 ");
  EXPECT_EQ(globals.at("px"), "10");
  EXPECT_EQ(globals.at("TFT_DISP_WIDTH"), "320");
}

}  // namespace
}  // namespace test_records_compile
}  // namespace qb::generators::test
