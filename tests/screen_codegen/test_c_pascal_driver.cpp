// The C and Pascal forms of the driver module's board connections, global
// variables and touch variables; the C block compiled with avr-gcc, its pin
// lines turned into external variables as the target compiler's "at" does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <unistd.h>

#include "designer/core/configure.h"
#include "designer/generators/board_connections.h"
#include "designer/generators/code_generator_base.h"
#include "designer/generators/draw_routines.h"
#include "designer/generators/language_tokens.h"
#include "designer/generators/object_code.h"
#include "designer/generators/record_types.h"
#include "designer/generators/screen_records.h"
#include "designer/generators/touch_processing.h"
#include "designer/generators/touch_startup.h"
#include "devkit/screen_fixture.h"

namespace qb::generators::test {
namespace test_c_pascal_driver {
namespace {

using namespace qb::designer;

// Compares whole lines, so indentation, spacing and the closing semicolon must all match. A line
// that only contains the wanted text does not count.
bool Has(const TStringList& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Gives the board eight touch pins as NAME=PORT.bit strings. The generator turns each into a
// declaration: DRIVEX_LEFT=PORTF.2 becomes "sbit DriveX_Left at PORTF.2;" in C. The expected lists
// follow the order used here, so reordering the pins changes them.
void Resistive(TBoard& b) {
  // The cast gives null if the factory returns another class for this kind, and the next line
  // would then dereference it.
  auto tp = std::dynamic_pointer_cast<TTP_Default_Configure>(TConfigureFactory::CreateConfig(nullptr, kKindTpDefault));
  tp->Pins = {"DRIVEX_LEFT=PORTF.2",        "DRIVEX_RIGHT=PORTF.4",        "DRIVEY_UP=PORTF.5",
              "DRIVEY_DOWN=PORTF.3",        "DRIVEX_LEFT_DIRECTION=DDRF.2", "DRIVEX_RIGHT_DIRECTION=DDRF.4",
              "DRIVEY_UP_DIRECTION=DDRF.5", "DRIVEY_DOWN_DIRECTION=DDRF.3"};
  // The threshold comes out as "const ADC_THRESHOLD = 900;" in both languages, so a new value here
  // needs the same change in both expectations.
  tp->READ_X_CH_NO = "13", tp->READ_Y_CH_NO = "12", tp->ADC_THRESHOLD = "900";
  tp->X_MIN = "120", tp->X_MAX = "930", tp->Y_MIN = "110", tp->Y_MAX = "920";
  b.TouchConfig = tp;
}

// Sets both shapes of display pin. A bare port such as PORTD is declared as a char, and a port
// with a bit such as PORTC.0 as an sbit.
void Display(TBoard& b) {
  auto tft =
      std::dynamic_pointer_cast<TTFT_Default_Connection>(TConfigureFactory::CreateConfig(nullptr, kKindTftDefault));
  tft->Pins = {"TFT_DataPort=PORTD", "TFT_RST=PORTC.0", "TFT_BLED=PORTC.1", "TFT_DataPort_Direction=DDRD"};
  b.DisplayConfig = tft;
}

// A resistive board with a screen holding a RAM and a constant button.
void Design(TScreenFixture& f) {
  Display(f.Board());
  Resistive(f.Board());
  TFixtureScreen& s = f.AddScreen("Home", false, true);
  f.AddButton(s, "Ok");
  f.AddButton(s, "Fixed", true);
  // Runs once the buttons exist, because the types in use are gathered from objects already on the
  // screens. Adding an object of a new type later means calling it again, as the touch test does
  // for its circle.
  f.Generator.FillUsedObjectTypes();
  f.Generator.SetDesignSize();
  f.Generator.SetLibraryCallNames();
}

// Checks the start of the C output line by line and the rest by presence only, then the Pascal
// output by presence. Each language gets its own fixture in its own scope, so no generator state
// carries over.
TEST(ScreenBoardConnectionsCPascal, ConnectionsAndGlobals) {
  {
    TScreenFixture f({}, olC);
    Design(f);
    // Called in the C cases before lines are generated. The Pascal cases leave it out, and their
    // lists name no caption variables.
    SetCaptionTokenNames(f.Context);
    TStringList lines;
    AddModuleConnections(f.Generator, lines);
    // The 21 lines are 6 for the display block, a blank, 10 for the touch block, a blank, and the
    // first 3 of the globals. Taking the minimum keeps the range valid when the output is shorter,
    // so the comparison fails instead of reading past the end.
    const TStringList head(lines.begin(), lines.begin() + std::min<size_t>(lines.size(), 21));
    EXPECT_EQ(head, (TStringList{"// TFT module connections", "char TFT_DataPort at PORTD;", "sbit TFT_RST at PORTC.0;",
                                 "sbit TFT_BLED at PORTC.1;", "char TFT_DataPort_Direction at DDRD;",
                                 "// End TFT module connections", "", "// Touch Panel module connections",
                                 "sbit DriveX_Left at PORTF.2;", "sbit DriveX_Right at PORTF.4;",
                                 "sbit DriveY_Up at PORTF.5;", "sbit DriveY_Down at PORTF.3;",
                                 "sbit DriveX_Left_Direction at DDRF.2;", "sbit DriveX_Right_Direction at DDRF.4;",
                                 "sbit DriveY_Up_Direction at DDRF.5;", "sbit DriveY_Down_Direction at DDRF.3;",
                                 "// End Touch Panel module connections", "", "// Global variables",
                                 "unsigned int Xcoord, Ycoord;", "const ADC_THRESHOLD = 900;"}));
    // These are looked up one at a time, so their order and the lines between them are left open.
    for (const char* line : {"char PenDown;", "typedef unsigned long TPointer;", "TPointer PressedObject;",
                             "int PressedObjectType;", "unsigned int caption_length, caption_height;",
                             "unsigned int display_width, display_height;", "int _object_count;",
                             "unsigned short object_pressed;", "TButton *local_button;", "TCButton *exec_cbutton;",
                             "int cbutton_order;"})
      EXPECT_TRUE(Has(lines, line)) << line;
    // Generating for a complete design must not raise a message to the user.
    EXPECT_TRUE(f.Dialogs.Shown.empty());
  }
  {
    TScreenFixture f({}, olPascal);
    Design(f);
    TStringList lines;
    AddModuleConnections(f.Generator, lines);
    // The two pin blocks are laid out differently in Pascal. Display pins share one var, with
    // later ones indented and two spaces before "at", while every touch pin repeats var and has a
    // single space.
    for (const char* line :
         {"// TFT module connections", "var TFT_DataPort : char  at PORTD;", "    TFT_RST : sbit  at PORTC.0;",
          "// End TFT module connections", "var DriveX_Left : sbit at PORTF.2;",
          "var DriveY_Down_Direction : sbit at DDRF.3;", "// Global variables", "var Xcoord, Ycoord : word;",
          "const ADC_THRESHOLD = 900;", "var PenDown : byte;", "type TPointer = dword;",
          "var PressedObject : TPointer;", "var PressedObjectType : integer;",
          "var display_width, display_height : word;", "var", "    _object_count : integer;",
          "    object_pressed : byte;", "    local_button : ^TButton;", "    exec_cbutton : ^TCButton;",
          "    cbutton_order : integer;"})
      EXPECT_TRUE(Has(lines, line)) << line;
    // No line may carry Basic declaration syntax. Searching backwards from position 0 can match
    // only at the start, so the first half is a prefix test for "dim", while " as " is refused
    // anywhere in the line.
    for (const auto& l : lines) EXPECT_TRUE(l.rfind("dim", 0) != 0 && l.find(" as ") == std::string::npos) << l;
  }
}

// The C connections, globals and touch variables of a design compile once
// every pin line becomes an external variable; nothing else is rewritten.
TEST(ScreenBoardConnectionsC, CompilesWithAvrGcc) {
  // A non-zero status means the compiler cannot be run, and the skip leaves the test body at once.
  if (std::system("avr-gcc --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "avr-gcc is not installed";
  TScreenFixture f({}, olC);
  Design(f);
  SetCaptionTokenNames(f.Context);
  TStringList lines;
  // Record types come first because the globals declare pointers such as "TButton *local_button;",
  // and C needs the type name before its use.
  AddObjectRecordTypes(f.Context, "unsigned int", lines);
  AddModuleConnections(f.Generator, lines);
  // The " at " part separates pins from ordinary globals: "sbit TFT_RST at PORTC.0;" matches and
  // yields TFT_RST, while "char PenDown;" does not and is copied unchanged.
  const std::regex pin(R"(^(sbit|char) (\w+) at .*;$)");
  // The two empty defines make the words code and far vanish wherever the generated text uses
  // them. The typedefs supply names the compiler must know before the generated lines begin.
  std::string source =
      "#define code\n#define far\ntypedef char TTextAlign;\ntypedef char TTextAlignVertical;\n"
      "typedef struct Screen TScreen;\n";
  int pins = 0;
  for (const auto& l : lines) {
    std::smatch m;
    if (std::regex_match(l, m, pin)) {
      source += "extern volatile unsigned char " + m[2].str() + ";\n";
      ++pins;
    } else {
      source += l + "\n";
    }
  }
  // Four display pins and eight touch pins. The count catches a pin that was dropped or written in
  // a form the pattern does not recognise.
  EXPECT_EQ(pins, 12);
  // The process id in the name keeps test processes running at the same time out of each other's
  // files.
  const auto dir = std::filesystem::temp_directory_path() / ("qb_c_pins_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the compiler opens it.
  std::ofstream(dir / "pins.c") << source;
  // With -c nothing is linked, so the external pin variables need no definition. Both output
  // streams go to the log, which is read back before the directory is removed.
  const std::string cmd = "avr-gcc -mmcu=atmega2560 -std=gnu11 -c " + (dir / "pins.c").string() + " -o " +
                          (dir / "pins.o").string() + " > " + (dir / "log.txt").string() + " 2>&1";
  const int rc = std::system(cmd.c_str());
  std::ifstream log(dir / "log.txt");
  const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  std::filesystem::remove_all(dir);
  EXPECT_EQ(rc, 0) << text << source;
}


// Get_Object and Check_TP: the Pascal text by its pieces; the C routines,
// with the records, accessors and touch variables they use, compile.
TEST(ScreenTouchCPascal, GetObjectAndCheckTP) {
  {
    TScreenFixture f({}, olPascal);
    Design(f);
    TStringList lines;
    AddGetObject(f.Context, lines, "CurrentScreen^.");
    AddCheckTP(f.Context, lines);
    // The loop bound is inclusive, hence counter - 1: two buttons give indexes 0 and 1, and none
    // gives 0 to -1, which runs no pass. Resetting _object_count to -1 before the order
    // comparisons lets a hit with order 0 win, since 0 > -1, while an order still at -1 does not.
    for (const char* line : {"procedure Get_Object( X : word; Y : word);", "var counter : integer;", "  begin",
                             "    button_order        := -1;", "    counter := CurrentScreen^.ButtonsCount;",
                             "    for _object_count := 0 to counter - 1 do",
                             "          if IsInsideObject(X, Y, local_button^.Left, local_button^.Top,",
                             "              exec_cbutton := local_cbutton;", "    _object_count := -1;",
                             "    if (cbutton_order >  _object_count ) then", "      _object_count := cbutton_order;",
                             "  end;", "procedure Check_TP();", "        if (TP_TFT_Get_Coordinates(@Xcoord, @Ycoord) = 0) then",
                             "    else if PenDown = 1 then", "        Process_TP_Up(Xcoord, Ycoord);"})
      EXPECT_TRUE(Has(lines, line)) << line;
  }
  // The skip comes after the Pascal checks, so those run even where the cross compiler is absent.
  if (std::system("avr-gcc --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "avr-gcc is not installed";
  TScreenFixture f({}, olC);
  Design(f);
  TFixtureScreen& s = f.AddScreen("Round");
  f.Add<TCircleStandIn>(s, "Circle1");
  // Repeated because the circle was added after Design had gathered the types; the records and
  // screen fields below depend on this set.
  f.Generator.FillUsedObjectTypes();
  SetCaptionTokenNames(f.Context);
  TStringList lines;
  AddObjectRecordTypes(f.Context, "unsigned int", lines);
  // Only the opening of the struct is written by hand. AddScreenRecordFields has to supply the
  // closing brace, as the next line added is already a separate declaration.
  lines.push_back("struct Screen {");
  AddScreenRecordFields(f.Context, f.Generator.UsedTypes, false, lines);
  lines.push_back("TScreen *CurrentScreen;");
  // Prototypes are enough for the routines that the touch code calls, because the result is
  // compiled but never linked.
  lines.push_back("char IsInsideObject(unsigned int X, unsigned int Y, unsigned int Left, unsigned int Top,"
                  " unsigned int Width, unsigned int Height);");
  lines.push_back("char TP_TFT_Press_Detect(void);");
  lines.push_back("char TP_TFT_Get_Coordinates(unsigned int *X, unsigned int *Y);");
  lines.push_back("void Process_TP_Press(unsigned int X, unsigned int Y);");
  lines.push_back("void Process_TP_Down(unsigned int X, unsigned int Y);");
  lines.push_back("void Process_TP_Up(unsigned int X, unsigned int Y);");
  for (const char* type : {"Button", "CButton", "Circle"}) AddObjectAccessor(f.Context, lines, type);
  AddModuleConnections(f.Generator, lines);
  // The prefix is the same Pascal-style text as in the Pascal case. The C source compiles only if
  // the generator rewrites "^." as C member access.
  AddGetObject(f.Context, lines, "CurrentScreen^.");
  AddCheckTP(f.Context, lines);
  const std::regex pin(R"(^(sbit|char) (\w+) at .*;$)");
  std::string source =
      "#define code\n#define far\ntypedef char TTextAlign;\ntypedef char TTextAlignVertical;\n"
      "typedef struct Screen TScreen;\n";
  for (const auto& l : lines) {
    std::smatch m;
    source += std::regex_match(l, m, pin) ? "extern volatile unsigned char " + m[2].str() + ";\n" : l + "\n";
  }
  // A circle is hit-tested by its bounding square, with twice the radius as both width and height:
  // radius 20 gives a 40 by 40 box.
  EXPECT_NE(source.find("(local_circle->Radius * 2), (local_circle->Radius * 2)) == 1) {"), std::string::npos);
  const auto dir = std::filesystem::temp_directory_path() / ("qb_c_touch_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "touch.c") << source;
  // An undeclared function could pass as a mere warning in this C mode. The flag makes it an
  // error, so each call in the touch code must have a declaration.
  const std::string cmd = "avr-gcc -mmcu=atmega2560 -std=gnu11 -Werror=implicit-function-declaration -c " +
                          (dir / "touch.c").string() + " -o " + (dir / "touch.o").string() + " > " +
                          (dir / "log.txt").string() + " 2>&1";
  const int rc = std::system(cmd.c_str());
  std::ifstream log(dir / "log.txt");
  const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  std::filesystem::remove_all(dir);
  EXPECT_EQ(rc, 0) << text << source;
}


// The calibration screens: statement ends, quotes, address marks, comment
// marks, head and tail by language.
TEST(ScreenCalibrationCPascal, BothForms) {
  {
    TScreenFixture f({}, olC);
    Design(f);
    TStringList lines;
    AddCalibrateRoutine(f.Generator, lines);
    // Guards the iterator arithmetic below: a failed ASSERT leaves the test before begin() + 6
    // could pass the end.
    ASSERT_GT(lines.size(), 6u);
    EXPECT_EQ(TStringList(lines.begin(), lines.begin() + 6),
              (TStringList{"", "void Calibrate() {", "  TFT_Fill_Screen(CL_BLACK);",
                           "  TFT_Set_Font(TFT_defaultFont, CL_WHITE, FO_HORIZONTAL);",
                           "  TFT_Write_Text(\"Touch points on the screen as they\", 45, 105);",
                           "  TFT_Write_Text(\"appear to calibrate touchscreen.\", 55, 135);"}));
    EXPECT_TRUE(Has(lines, "  Delay_ms(500);"));
    EXPECT_EQ(lines.back(), "}");
  }
  {
    TScreenFixture f({}, olPascal);
    Design(f);
    TStringList lines;
    AddResistiveCalibrateRoutine(f.Generator, lines);
    ASSERT_GT(lines.size(), 5u);
    // Compared with the C form, Pascal puts an address mark before the font name, uses single
    // quotes and indents the body one level deeper.
    EXPECT_EQ(TStringList(lines.begin(), lines.begin() + 5),
              (TStringList{"", "procedure Calibrate();", "  begin", "    TFT_Set_Pen(CL_WHITE, 3);",
                           "    TFT_Set_Font(@TFT_defaultFont, CL_WHITE, FO_HORIZONTAL);"}));
    EXPECT_TRUE(Has(lines, "    TFT_Write_Text('Touch selected corners for calibration', 50, 80);"));
    EXPECT_TRUE(Has(lines, "    TFT_Line(315, 1, 319, 1);"));
    // The gap is exactly 22 spaces, written as a count so that the padding before the trailing
    // comment is easy to check.
    EXPECT_TRUE(Has(lines, "    TP_TFT_Calibrate_Min();" + std::string(22, ' ') + "// Calibration of TP minimum"));
    EXPECT_TRUE(Has(lines, "    TFT_Write_Text('now here ', 15, 200);"));
    // The Pascal routine closes with "end;" and a blank line, whereas the C one above ends on its
    // brace.
    EXPECT_EQ(TStringList(lines.end() - 3, lines.end()), (TStringList{"    Delay_ms(500);", "  end;", ""}));
  }
}


// IsInsideObject and the accessors after it, in C and Pascal; the C routine
// runs on the host: a 1 x 1 object holds its one point, a 0-wide object
// none, and an object reaching the end of the word range holds its last
// column.
TEST(ScreenInsideTestCPascal, RoutineAndAccessors) {
  {
    TScreenFixture f({}, olPascal);
    Design(f);
    TStringList lines;
    AddInsideTestAndAccessors(f.Context, lines);
    ASSERT_GT(lines.size(), 10u);
    EXPECT_EQ(TStringList(lines.begin(), lines.begin() + 10),
              (TStringList{"", "function IsInsideObject (X, Y, Left, Top, Width, Height : word) : byte; // static",
                           "begin", "  if ( (Left<= X) and (X - Left < Width) and",
                           "       (Top <= Y)  and (Y - Top < Height) ) then", "    Result := 1", "  else",
                           "    Result := 0;", "end;", ""}));
    EXPECT_EQ(lines[10], "function GetButton (index : byte) : ^TButton; // static");
  }
  // Design is not called here, so no accessors follow and the text holds no record types that the
  // host compiler would lack.
  TScreenFixture f({}, olC);
  TStringList lines;
  AddInsideTestAndAccessors(f.Context, lines);  // no object type in use
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(TStringList(lines.end() - 3, lines.end()), (TStringList{"", "", ""}));
  std::string source = "#include <stdio.h>\n";
  for (const auto& l : lines) source += l + "\n";
  // Expected digits in order: 5 - 5 = 0 is below width 1, so 1; 6 - 5 = 1 is not, so 0; width 0
  // admits nothing, so 0; 65535 - 65530 = 5 is below 10, so 1. The last case is why the offset is
  // compared with the width: Left + Width would be 65540, which 16 bits hold as 4.
  source +=
      "int main(void) {\n"
      "  printf(\"%d%d%d%d\", IsInsideObject(5, 7, 5, 7, 1, 1), IsInsideObject(6, 7, 5, 7, 1, 1),\n"
      "         IsInsideObject(5, 7, 5, 7, 0, 1), IsInsideObject(65535, 0, 65530, 0, 10, 1));\n"
      "  return 0;\n}\n";
  const auto dir = std::filesystem::temp_directory_path() / ("qb_c_inside_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "inside.c") << source;
  // unsigned int is 16 bits on the target: the host build uses the same width.
  const std::string cmd = "cd " + dir.string() +
                          " && sed -i 's/unsigned int/unsigned short/g' inside.c && cc -std=gnu11 -o inside inside.c"
                          " > log.txt 2>&1 && ./inside > out.txt";
  // The steps are joined with &&, so a failed edit, compile or run gives a non-zero status, and
  // the test stops before reading a result that may not exist.
  ASSERT_EQ(std::system(cmd.c_str()), 0) << source;
  std::ifstream out(dir / "out.txt");
  std::string result;
  out >> result;
  std::filesystem::remove_all(dir);
  EXPECT_EQ(result, "1001");
}

}  // namespace
}  // namespace test_c_pascal_driver
}  // namespace qb::generators::test
