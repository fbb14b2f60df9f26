// The touch half and the start-up of the driver module, and the module's
// order: board connections and the board-field check, the touch routines,
// the calibration screen, the controller configuration routines,
// InitializeTouchPanel and Start_TP. Expected lines are written by hand
// from the rules; that the text builds and runs is checked by
// tests/screen_codegen_e2e/test_touch_run.cpp.
#include <gtest/gtest.h>

#include <algorithm>

#include "designer/core/configure.h"
#include "designer/core/pnra_constants.h"
#include "designer/generators/board_connections.h"
#include "designer/generators/touch_processing.h"
#include "designer/generators/touch_startup.h"
#include "devkit/screen_fixture.h"

namespace qb::generators::test {
namespace test_touch_driver {
namespace {

using namespace qb::designer;

// The comparison is on the whole line, so leading blanks, double blanks and a trailing blank all
// count. "dim TFT_RST as sbit  at " matches only with its last blank, which is how the tests below
// see that an empty pin value was written.
bool Has(const TStringList& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The index of the first line starting with `head` at or after `from`;
// -1 when there is none.
long Find(const TStringList& lines, const std::string& head, long from = 0) {
  // A negative `from` is raised to 0, so a search can continue from `at + 1` with `at` still -1. A
  // start past the end skips the loop and gives -1. The prefix test with rfind at position 0 looks
  // at the start of the line only, so `head` must include the indentation.
  for (size_t i = size_t(std::max(0L, from)); i < lines.size(); ++i)
    if (lines[i].rfind(head, 0) == 0) return long(i);
  return -1;
}

// Gives the board a complete resistive setup. The order of the pins matters to the callers: the
// four drive pins come first and their four directions last, so one test erases the first two
// entries and another cuts the list to four. The board and the caller share one object, so a
// change made through the returned pointer is seen by the next generation.
std::shared_ptr<TTP_Default_Configure> Resistive(TBoard& b) {
  auto tp = std::dynamic_pointer_cast<TTP_Default_Configure>(TConfigureFactory::CreateConfig(nullptr, kKindTpDefault));
  tp->Pins = {"DRIVEX_LEFT=PORTF.2",        "DRIVEX_RIGHT=PORTF.4",        "DRIVEY_UP=PORTF.5",
              "DRIVEY_DOWN=PORTF.3",        "DRIVEX_LEFT_DIRECTION=DDRF.2", "DRIVEX_RIGHT_DIRECTION=DDRF.4",
              "DRIVEY_UP_DIRECTION=DDRF.5", "DRIVEY_DOWN_DIRECTION=DDRF.3"};
  // The fields hold text, not numbers. The channels 13 and 12 come back in the TP_TFT_Init line
  // and 900 in the ADC_THRESHOLD constant, so changing them here means changing those expected
  // lines.
  tp->READ_X_CH_NO = "13", tp->READ_Y_CH_NO = "12", tp->ADC_THRESHOLD = "900";
  // The limits come back as the arguments of TP_TFT_Set_Calibration_Consts in the order X_MIN,
  // X_MAX, Y_MIN, Y_MAX. All four differ, so a swapped pair would show.
  tp->X_MIN = "120", tp->X_MAX = "930", tp->Y_MIN = "110", tp->Y_MAX = "920";
  b.TouchConfig = tp;
  return tp;
}

// The returned object is the one the board holds. A test can therefore read Pins after a
// generation and see what the generator did to the list.
std::shared_ptr<TTFT_Default_Connection> Display(TBoard& b, TStringList pins) {
  auto tft = std::dynamic_pointer_cast<TTFT_Default_Connection>(TConfigureFactory::CreateConfig(nullptr, kKindTftDefault));
  tft->Pins = std::move(pins);
  b.DisplayConfig = tft;
  return tft;
}

// Fills the fields by name with values that generate without any dialog. No interrupt trigger is
// among them, which the second half of StmpeConfiguration depends on. Tests that need another
// value set it on the returned object, which the board shares.
std::shared_ptr<TTP_STMPE610_Configure> Stmpe(TBoard& b) {
  auto s = std::dynamic_pointer_cast<TTP_STMPE610_Configure>(TConfigureFactory::CreateConfig(nullptr, kKindTpStmpe610));
  // The list type is spelled out because nested braces alone have no type that a range-for could
  // deduce.
  for (const auto& [k, v] : std::initializer_list<std::pair<const char*, const char*>>{
           {"ADC_VOLT_REF", "internal"}, {"ADC_RESOLUTION", "12 bit"}, {"ADC_SAMPLE_TIME", "80"},
           {"AVERAGE_SAMPLE_CTRL", "4 samples"}, {"ADC_CLOCK", "6.5 MHz"}, {"TOUCH_DETECT_DELAY", "500 us"},
           {"TP_SETTLING_TIME", "500 us"}, {"TRACKING_INDEX", "8"}, {"TP_I2C_ADDRESS", "0x82"},
           {"FIFO_THRESHOLD_SIZE", "1"}, {"TP_IDRIVE", "50 mA"}, {"TP_THRESHOLD", "6"}, {"ENABLE_INTERRUPTS", "false"},
           {"INTERRUPT_POLARITY", "active low"}, {"INTERRUPT_TYPE", "edge"}, {"XMIN", "200"}, {"XMAX", "3800"},
           {"YMIN", "210"}, {"YMAX", "3700"}, {"ROTATION", "0"}})
    s->SetValue(k, v);
  b.TouchConfig = s;
  return s;
}

// Only the touch controller and the panel size are set; everything else keeps the defaults of
// TBoardSpec. The default size is the one behind the 320 and 240 in the expected lines.
TBoardSpec WithTouch(const std::string& controller, const std::string& size = "320x240") {
  TBoardSpec spec;
  spec.TouchController = controller;
  spec.Size = size;
  return spec;
}

// A start screen of the orientation (0 portrait) with one button.
void StartScreen(TScreenFixture& f, int orientation = 1) {
  // The third argument marks the start screen. The three generator calls follow the adding of the
  // button, because the used types are gathered from the objects present at that moment; called
  // earlier, they would not know of the button and no exec_button would be declared.
  TFixtureScreen& s = f.AddScreen("Home", false, true, orientation);
  f.AddButton(s, "Ok").OnClick = "OkClick";
  f.Generator.FillUsedObjectTypes();
  f.Generator.SetDesignSize();
  f.Generator.SetLibraryCallNames();
}

// ---- board connections --------------------------------------------------------------------

// The display connections are declared in their fixed order, whatever the
// board lists first; an entry of another name leaves the declarations and
// the board. Ports get "char " (two blanks before "at"), pins "sbit ".
TEST(ScreenTouchDriver, ConnectionsInTheirOrder) {
  TScreenFixture f;
  // Each entry tests one rule. TFT_RST comes first here but second in the output, TFT_Extra is an
  // unknown name, tft_dataport is matched without regard to case and keeps its spelling, and of
  // the two TFT_RST entries the first, PORTC.0, wins over PORTA.7.
  auto tft = Display(f.Board(), {"TFT_RST=PORTC.0", "TFT_Extra=PORTE", "tft_dataport=PORTD", "TFT_BLED=PORTC.1",
                                 "TFT_DataPort_Direction=DDRD", "TFT_RST_Direction=DDRC.0", "TFT_RST=PORTA.7"});
  Resistive(f.Board());
  StartScreen(f);
  TStringList lines;
  AddModuleConnections(f.Generator, lines);
  // Seven lines are the opening comment, five declarations and the closing comment. Seven entries
  // went in; the unknown name and the repeated TFT_RST are gone.
  const TStringList head(lines.begin(), lines.begin() + 7);
  EXPECT_EQ(head, (TStringList{"' TFT module connections", "dim tft_dataport as char  at PORTD",
                               "    TFT_RST as sbit  at PORTC.0", "    TFT_BLED as sbit  at PORTC.1",
                               "    TFT_DataPort_Direction as char  at DDRD", "    TFT_RST_Direction as sbit  at DDRC.0",
                               "' End TFT module connections"}));
  // Generating also rewrites the board's own list: sorted, without the unknown name and without
  // the second TFT_RST.
  EXPECT_EQ(tft->Pins, (TStringList{"tft_dataport=PORTD", "TFT_RST=PORTC.0", "TFT_BLED=PORTC.1",
                                    "TFT_DataPort_Direction=DDRD", "TFT_RST_Direction=DDRC.0"}));
  // The touch pins, the globals and the touch variables follow.
  EXPECT_TRUE(Has(lines, "dim DriveX_Left as sbit at PORTF.2"));
  // The configuration spells this pin DRIVEY_DOWN_DIRECTION; the declaration uses the driver's own
  // mixed-case name.
  EXPECT_TRUE(Has(lines, "dim DriveY_Down_Direction as sbit at DDRF.3"));
  EXPECT_TRUE(Has(lines, "const ADC_THRESHOLD = 900"));
  EXPECT_TRUE(Has(lines, "dim PressedObject as TBytePtr"));  // RAM objects only
  EXPECT_TRUE(Has(lines, "    exec_button as ^TButton"));
  EXPECT_TRUE(f.Dialogs.Shown.empty());
  // A second generation keeps the order.
  lines.clear();
  // The board's list is already sorted and reduced by the first run, so this run starts from other
  // input and must still give the same seven lines.
  AddModuleConnections(f.Generator, lines);
  EXPECT_EQ(TStringList(lines.begin(), lines.begin() + 7), head);
}

// Per touch controller: the touch block's comments and pin lines.
TEST(ScreenTouchDriver, TouchPinsPerController) {
  {
    // This controller's settings hold an I2C address and no drive pins, so neither the comment
    // pair nor any drive pin line may appear.
    TScreenFixture f(WithTouch("STMPE610"));
    Stmpe(f.Board());
    StartScreen(f);
    TStringList lines;
    AddModuleConnections(f.Generator, lines);
    EXPECT_FALSE(Has(lines, "' Touch Panel module connections"));
    EXPECT_EQ(Find(lines, "dim Drive"), -1);
  }
  {
    TScreenFixture f(WithTouch("TSC2006"));
    auto tsc = std::dynamic_pointer_cast<TTP_TSC2006>(TConfigureFactory::CreateConfig(nullptr, kKindTpTsc2006));
    // Two of the four pins are set. The other two are still declared, with nothing after "at ", so
    // the number and order of the lines do not depend on what the board fills in.
    tsc->SetValue("TSC2006_CS", "PORTB.0");
    tsc->SetValue("TSC2006_RST_DIRECTION", "DDRB.5");
    f.Board().TouchConfig = tsc;
    StartScreen(f);
    TStringList lines;
    AddModuleConnections(f.Generator, lines);
    const long at = Find(lines, "' Touch Panel module connections");
    // The index is used for iterator arithmetic below, so a search without a result has to end the
    // test here.
    ASSERT_GE(at, 0);
    EXPECT_EQ(TStringList(lines.begin() + at + 1, lines.begin() + at + 6),
              (TStringList{"dim TSC2006_CS as sbit at PORTB.0", "dim TSC2006_CS_DIRECTION as sbit at ",
                           "dim TSC2006_RST as sbit at ", "dim TSC2006_RST_DIRECTION as sbit at DDRB.5",
                           "' End Touch Panel module connections"}));
  }
  {
    // ARM with an STM device: no drive direction pins, none reported.
    TBoardSpec spec;
    spec.Architecture = _arARM_ST;
    TScreenFixture f(spec);
    auto tp = Resistive(f.Board());
    // Keeps the four drive pins and drops the four directions. With this architecture their
    // absence must give neither a declaration nor a dialog.
    tp->Pins.resize(4);
    // A display list is needed here because a board without one is reported, and the check for no
    // dialogs would then fail for an unrelated reason.
    Display(f.Board(), {"TFT_RST=GPIOE_ODR.B8"});
    StartScreen(f);
    TStringList lines;
    AddModuleConnections(f.Generator, lines);
    EXPECT_EQ(Find(lines, "dim DriveX_Left_Direction"), -1);
    EXPECT_TRUE(f.Dialogs.Shown.empty());
  }
  {
    // The internal controller: no display block, the blank line stays.
    TBoardSpec spec;
    // No display configuration is set and none is needed: with this controller the block is left
    // out altogether, including its two comment lines, so the touch block starts at index 1.
    spec.Controller = "TIVA";
    TScreenFixture f(spec);
    Resistive(f.Board());
    StartScreen(f);
    TStringList lines;
    AddModuleConnections(f.Generator, lines);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "' Touch Panel module connections");
  }
}

// Seven missing fields: one dialog, five names on the first line, two on
// the second; the values are still written. Without touch only the
// display connections are reported.
TEST(ScreenTouchDriver, MissingBoardFieldsReportedOnce) {
  // Both rounds use the same faulty board. Only the touch switch differs, so the shorter message
  // of the second round shows that the touch fields are ignored, not that they are filled in.
  for (const bool touch : {true, false}) {
    SCOPED_TRACE(touch);
    TScreenFixture f;
    f.Project.TouchPanelEnabled = touch;
    f.Board().SetCalibrationPreset(true);
    Display(f.Board(), {"TFT_CS=todo", "TFT_RST=", "TFT_RS=PORTC.2"});
    auto tp = Resistive(f.Board());
    tp->Pins.erase(tp->Pins.begin(), tp->Pins.begin() + 2);  // DriveX_Left, DriveX_Right
    tp->READ_X_CH_NO = "", tp->ADC_THRESHOLD = "ToDo", tp->X_MIN = "";
    StartScreen(f);
    TStringList driver;
    f.Generator.AddDriverModule(driver);
    // The whole module is generated, with connections, touch settings and start-up, and the
    // findings of all of them must end in a single dialog. The ASSERT also protects the access to
    // the first entry.
    ASSERT_EQ(f.Dialogs.Shown.size(), 1u);
    const auto& shown = f.Dialogs.Shown[0];
    EXPECT_EQ(shown.Kind, "ShowError");
    EXPECT_EQ(shown.Instruction, "Some of the board fields are not declared");
    EXPECT_EQ(shown.Detail, "Goto Edit Project -> PNRA Settings to correct this.");
    // The line break comes after the fifth name and its comma: TFT_RST, TFT_CS, DriveX_Left,
    // DriveX_Right and READ_X_CH_NO, then ADC_THRESHOLD and XMin. With two names there is no
    // break.
    if (touch)
      EXPECT_EQ(shown.Content,
                "TFT_RST, TFT_CS, DriveX_Left, DriveX_Right, READ_X_CH_NO, \nADC_THRESHOLD, XMin. As a result your "
                "code might not work properly");
    else
      EXPECT_EQ(shown.Content, "TFT_RST, TFT_CS. As a result your code might not work properly");
    // Reporting a field does not change the output. The empty pin leaves a trailing blank, and the
    // threshold below is written just as it was typed.
    EXPECT_TRUE(Has(driver, "dim TFT_RST as sbit  at "));
    EXPECT_TRUE(Has(driver, "const ADC_THRESHOLD = ToDo"));
  }
}

// A board without a display connection list is reported, not passed over.
TEST(ScreenTouchDriver, BoardWithoutConnectionList) {
  // Display is not called, so the board has no connection list. Touch is switched off to keep the
  // touch fields out of the message.
  TScreenFixture f;
  f.Project.TouchPanelEnabled = false;
  StartScreen(f);
  TStringList lines;
  AddModuleConnections(f.Generator, lines);
  ASSERT_EQ(f.Dialogs.Shown.size(), 1u);
  // With no list there are no single pins to name, so the title of the whole block takes their
  // place in the usual sentence.
  EXPECT_EQ(f.Dialogs.Shown[0].Content, "TFT module connections. As a result your code might not work properly");
  EXPECT_EQ(TStringList(lines.begin(), lines.begin() + 2),
            (TStringList{"' TFT module connections", "' End TFT module connections"}));
}

// ---- touch routines --------------------------------------------------------------------------

// Get_Object of a design without touchable types; the search block of one
// type; the maximum with its two blanks.
TEST(ScreenTouchDriver, GetObject) {
  TScreenFixture f;
  // The screen has no objects, so no search block and no maximum are written. The routine still
  // declares its counter and sets _object_count to -1, the value that stands for no hit.
  f.AddScreen("Home", false, true);
  f.Generator.FillUsedObjectTypes();
  TStringList lines;
  AddGetObject(f.Context, lines, "CurrentScreen^.");
  EXPECT_EQ(lines, (TStringList{"", "sub procedure Get_Object(dim X as word, dim Y as word)", "dim counter as integer",
                                "  _object_count = -1", "end sub", ""}));

  TScreenFixture g;
  TFixtureScreen& s = g.AddScreen("Home", true, true);
  // The last argument selects the constant form of the object, which gives the names their extra
  // C: CCircleButton, ccircle_button_order. The expected text has no block for the plain form,
  // since no such object is on the screen.
  g.Add<TCircleButtonStandIn>(s, "Round1", true);
  g.Generator.FillUsedObjectTypes();
  lines.clear();
  // The third argument is put in front of the object count, so the same routine text can read from
  // CurrentScreen^. or from CurrentOvScreen. without other changes.
  AddGetObject(g.Context, lines, "CurrentOvScreen.");
  // A circle has only a radius, so Radius * 2 is passed as both width and height. The generated
  // loop does not stop at a hit: if the objects at index 0 and 2 both contain the point, the one
  // at 2 stays. Then _object_count starts at -1 and takes a larger order: with a hit of order 4 it
  // becomes 4, without a hit -1 > -1 is false and it remains -1.
  EXPECT_EQ(lines, (TStringList{"", "sub procedure Get_Object(dim X as word, dim Y as word)", "dim counter as integer",
                                "  ccircle_button_order = -1",
                                "  '  CCircle Buttons",
                                "  counter = CurrentOvScreen.CCircleButtonsCount",
                                "  for _object_count = 0 to counter - 1",
                                "    local_ccircle_button = GetCCircleButton(_object_count)",
                                "    if (local_ccircle_button^.Active <> 0) then",
                                "      if IsInsideObject(X, Y, local_ccircle_button^.Left_, local_ccircle_button^.Top,",
                                "                        local_ccircle_button^.Radius * 2, local_ccircle_button^.Radius "
                                "* 2) = 1 then",
                                "        ccircle_button_order = local_ccircle_button^.Order",
                                "        exec_ccircle_button = local_ccircle_button",
                                "      end if",
                                "    end if",
                                "  next _object_count",
                                "",
                                "  _object_count = -1",
                                "  if (ccircle_button_order >  _object_count ) then",
                                "    _object_count = ccircle_button_order",
                                "  end if",
                                "end sub",
                                ""}));
}

// The library calls of Check_TP per touch controller.
TEST(ScreenTouchDriver, CheckTPNamesTheControllersRoutines) {
  const struct {
    const char* Controller;
    const char* Detect;
    const char* Read;
  } cases[] = {{"Default", "  if (TP_TFT_Press_Detect()) then", "    if (TP_TFT_Get_Coordinates(@Xcoord, @Ycoord) = 0) then"},
               {"STMPE610", "  if (STMPE610_PressDetect()) then",
                "    if (STMPE610_GetLastCoordinates(@Xcoord, @Ycoord) = 0) then"},
               {"TSC2006", "  if (TSC2006_PressDetect()) then",
                "    if (TSC2006_GetCoordinates(@Xcoord, @Ycoord) = 0) then"}};
  // Check_TP depends on the controller only in the two library calls. No screen is added, since
  // the routine is written from the context alone.
  for (const auto& k : cases) {
    TScreenFixture f(WithTouch(k.Controller));
    TStringList lines;
    AddCheckTP(f.Context, lines);
    // The checks below use fixed indexes up to 13, so the length is settled first. An extra line
    // in the routine shifts them all.
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines[1], k.Detect);
    EXPECT_EQ(lines[2], k.Read);
    // These three calls are the same for each controller. Their indentation is part of the check:
    // Process_TP_Down sits one level deeper than Process_TP_Press.
    EXPECT_EQ(lines[4], "      Process_TP_Press(Xcoord, Ycoord)");
    EXPECT_EQ(lines[7], "        Process_TP_Down(Xcoord, Ycoord)");
    EXPECT_EQ(lines[13], "      Process_TP_Up(Xcoord, Ycoord)");
  }
}

// Labels and images only: no selection in Process_TP_Up, their exec
// variables cleared with the widths 20 and 21; the down block records the
// type number without a repaint.
TEST(ScreenTouchDriver, LabelsAndImagesHaveNoReleaseCase) {
  TScreenFixture f;
  TFixtureScreen& s = f.AddScreen("Home", false, true);
  f.Add<TLabelStandIn>(s, "Label1");
  // The second label is of the constant form, so both exec_label and exec_clabel are in use and
  // two different paddings can be checked.
  f.Add<TLabelStandIn>(s, "Label2", true);
  f.Generator.FillUsedObjectTypes();
  TStringList up, down;
  AddProcessTPUp(f.Context, up);
  AddProcessTPDown(f.Context, down);
  // Labels have no release action here, so the selection is left out completely; it must not be
  // written with no cases in it.
  EXPECT_EQ(Find(up, "  select case"), -1);
  // The name is padded before the equals sign: exec_label has 10 characters plus 10 blanks, which
  // makes 20, and exec_clabel has 11 plus 10, which makes 21.
  EXPECT_TRUE(Has(up, "  exec_label          = 0"));
  EXPECT_TRUE(Has(up, "  exec_clabel          = 0"));
  EXPECT_EQ(Find(down, "        if (exec_label^.PressColEnabled"), -1);
  EXPECT_TRUE(Has(down, "        PressedObjectType = 10"));
  EXPECT_TRUE(Has(down, "        PressedObject = TPointer(exec_clabel)"));
}

// ---- calibration -----------------------------------------------------------------------------

// The instruction texts of the touch-controller form; the corner order of
// the two controllers; the STMPE610 clears its FIFO before every corner.
TEST(ScreenTouchDriver, ControllerCalibrationScreen) {
  // The text is cut in two lines. In both orientations the second stands 10 to the right of and 30
  // below the first: 45, 105 gives 55, 135 and 5, 145 gives 15, 175.
  const struct {
    const char* Controller;
    int Orientation;
    const char* First;
    const char* Second;
  } texts[] = {{"STMPE610", 1, "\", 45, 105)", "\", 55, 135)"}, {"STMPE610", 0, "\", 5, 145)", "\", 15, 175)"}};
  for (const auto& k : texts) {
    TScreenFixture f(WithTouch(k.Controller));
    StartScreen(f, k.Orientation);
    TStringList lines;
    AddCalibrateRoutine(f.Generator, lines);
    EXPECT_TRUE(Has(lines, std::string("  TFT_Write_Text(\"Touch points on the screen as they") + k.First));
    EXPECT_TRUE(Has(lines, std::string("  TFT_Write_Text(\"appear to calibrate touchscreen.") + k.Second));
  }
  // Reduces the routine to the path of its corners. The prefix "  TFT_Circle(" is 13 characters
  // long, so substr(13) leaves the arguments. Circles drawn again at the same place directly after
  // each other count once, while a return to an earlier corner would be listed again.
  auto circles = [](const TStringList& lines) {
    TStringList c;
    for (const auto& l : lines)
      if (l.rfind("  TFT_Circle(", 0) == 0 && (c.empty() || c.back() != l.substr(13))) c.push_back(l.substr(13));
    return c;
  };
  TScreenFixture s(WithTouch("STMPE610"));
  StartScreen(s);
  TStringList lines;
  AddCalibrateRoutine(s.Generator, lines);
  // This controller goes down the left side first and ends at the top right. The TSC2006 below
  // goes along the top first, so the two paths differ in the second and fourth corner.
  EXPECT_EQ(circles(lines), (TStringList{"0, 0, 3)", "0, TFT_DISP_HEIGHT-1, 3)", "TFT_DISP_WIDTH-1, TFT_DISP_HEIGHT-1, 3)",
                                         "TFT_DISP_WIDTH-1, 0, 3)"}));
  // One clearing for each of the four corners. A missing one would lower the count even if the
  // order of the corners were still right.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "  STMPE610_ClearInterruptFlagsAndFIFO()"), 4);
  EXPECT_TRUE(Has(lines, "  STMPE610_CalibratePoint(STMPE610_THIRD_CORNER)"));
  // The routine starts after one line and is followed by one more, so its last statement, the
  // delay, is the third line from the end.
  EXPECT_EQ(lines[1], "sub procedure Calibrate()");
  EXPECT_EQ(lines[lines.size() - 2], "end sub");
  EXPECT_EQ(lines[lines.size() - 3], "  Delay_ms(500)");

  TScreenFixture t(WithTouch("TSC2006"));
  StartScreen(t);
  // The list is used again; without clearing it the corners and STMPE610 calls of the first
  // controller would be counted for this one.
  lines.clear();
  AddCalibrateRoutine(t.Generator, lines);
  EXPECT_EQ(circles(lines), (TStringList{"0, 0, 3)", "TFT_DISP_WIDTH-1, 0, 3)", "TFT_DISP_WIDTH-1, TFT_DISP_HEIGHT-1, 3)",
                                         "0, TFT_DISP_HEIGHT-1, 3)"}));
  EXPECT_EQ(Find(lines, "  STMPE610_"), -1);
  EXPECT_TRUE(Has(lines, "  TSC2006_CalibratePoint(_TSC2006_DISP_XMAX_0)"));
}

// The resistive form on its four paths: the instruction and label
// positions, "now here " with its blank on three paths, and the order of
// the minimum and maximum calls (swapped on the maximum-first board).
TEST(ScreenTouchDriver, ResistiveCalibrationScreen) {
  // One name stands for the whole group of special boards; "Generic" in the table is a name that
  // takes the other path.
  const std::string special(SpecialBoardNames[0]);
  const struct {
    std::string Board;
    int Orientation;
    std::string Instruction, FirstLabel, SecondLabel;
    bool LabelFirst;
  } cases[] = {
      {special, 0, "\", 1, 120)", "\"first here\", 20, 290)", "\"now here \", 160, 15)", true},
      {special, 1, "\", 50, 80)", "\"first here\", 210, 220)", "\"now here \", 20, 5)", true},
      {"Generic", 0, "\", 1, 160)", "\"first here\", 160, 290)", "\"now here\", 20, 5)", false},
      {"Generic", 1, "\", 50, 80)", "\"first here\", 230, 20)", "\"now here \", 15, 200)", false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Board + std::to_string(k.Orientation));
    TBoardSpec spec;
    spec.Name = k.Board;
    TScreenFixture f(spec);
    StartScreen(f, k.Orientation);
    TStringList lines;
    AddResistiveCalibrateRoutine(f.Generator, lines);
    EXPECT_TRUE(Has(lines, "  TFT_Write_Text(\"Touch selected corners for calibration" + k.Instruction));
    // The first label is written twice at the same position, so the count is checked as well as
    // the text.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "  TFT_Write_Text(" + k.FirstLabel), 2);
    const long second = Find(lines, "  TFT_Write_Text(" + k.SecondLabel);
    ASSERT_GE(second, 0);
    // LabelFirst tells on which side of the label the neighbouring TFT_Line call stands: directly
    // after it on the special boards, directly before it on the others. The order of the two calls
    // is part of the expected text.
    EXPECT_EQ(lines[size_t(second + (k.LabelFirst ? 1 : -1))].rfind("  TFT_Line(", 0), 0u);
    const long min = Find(lines, "  TP_TFT_Calibrate_Min()"), max = Find(lines, "  TP_TFT_Calibrate_Max()");
    EXPECT_LT(min, max);
    // Each call has 24 characters with its indentation. With 22 blanks the comment of the minimum
    // starts after column 46, with 23 that of the maximum after column 47, so the two comments are
    // not aligned.
    EXPECT_EQ(lines[size_t(min)], "  TP_TFT_Calibrate_Min()" + std::string(22, ' ') + "' Calibration of TP minimum");
    EXPECT_EQ(lines[size_t(max)], "  TP_TFT_Calibrate_Max()" + std::string(23, ' ') + "' Calibration of TP maximum");
  }
  TBoardSpec spec;
  // On this board the two calls change places. The padding goes with the call and not with its
  // position: the minimum still has 22 blanks although it now comes second.
  spec.Name = kMaximumFirstBoardName;
  TScreenFixture f(spec);
  StartScreen(f);
  TStringList lines;
  AddResistiveCalibrateRoutine(f.Generator, lines);
  EXPECT_LT(Find(lines, "  TP_TFT_Calibrate_Max()"), Find(lines, "  TP_TFT_Calibrate_Min()"));
  EXPECT_TRUE(Has(lines, "  TP_TFT_Calibrate_Min()" + std::string(22, ' ') + "' Calibration of TP minimum"));
}

// ---- configuration routines and start-up -----------------------------------------------------

// STMPE610_Config: a function, the built-in delay where the wait is, the
// interrupt sources "0" when interrupts are on but no trigger is set.
TEST(ScreenTouchDriver, StmpeConfiguration) {
  TScreenFixture f(WithTouch("STMPE610"));
  // The pointer is kept because the same configuration is changed further down for a second
  // generation.
  auto s = Stmpe(f.Board());
  StartScreen(f);
  TStringList lines;
  AddSTMPE610Config(f.Generator, lines);
  // There are two blanks before "as byte". The result matters: Start_TP compares it with
  // STMPE610_OK before it goes on.
  EXPECT_EQ(lines[1], "sub function STMPE610_Config()  as byte");
  EXPECT_TRUE(Has(lines, "  Delay_ms(10) Delay_ms(10)"));
  EXPECT_EQ(Find(lines, "  Delay_10ms"), -1);
  // Derived from the board's address text 0x82; the generated code uses the library's constant and
  // not the number.
  EXPECT_TRUE(Has(lines, "  STMPE610_SetI2CAddress(STMPE610_I2C_ADDR0)"));
  EXPECT_TRUE(Has(lines, "  STMPE610_SetSize(320,240)"));
  // Interrupts are off in this setup, so the single stop constant is written and the polarity and
  // type set on the board do not show up.
  EXPECT_TRUE(Has(lines, "  STMPE610_ConfigureInterrupt(STMPE610_INT_STOP_ALL)"));
  // The tracking index 8 becomes the TRACK8 part.
  EXPECT_TRUE(Has(lines, "  STMPE610_TSControl(STMPE610_TSC_CTRL_TRACK8 or STMPE610_TSC_CTRL_ACQU_XYZ or "
                         "STMPE610_TSC_CTRL_ENABLE)"));
  EXPECT_TRUE(Has(lines, "  Result = STMPE610_OK"));
  EXPECT_TRUE(f.Dialogs.Shown.empty());
  // The board holds this same object, so the next generation sees the new value without another
  // assignment.
  s->SetValue("ENABLE_INTERRUPTS", "true");
  lines.clear();
  AddSTMPE610Config(f.Generator, lines);
  EXPECT_TRUE(Has(lines, "  STMPE610_EnableInterrupt(0, STMPE610_ENABLE)"));
}

// TSC2006_Config: a procedure; both pin forms give the pin's number.
TEST(ScreenTouchDriver, TscConfiguration) {
  TScreenFixture f(WithTouch("TSC2006"));
  auto tsc = std::dynamic_pointer_cast<TTP_TSC2006>(TConfigureFactory::CreateConfig(nullptr, kKindTpTsc2006));
  // The two pins use the two notations the generator has to split at the dot. GPIO_PORTA.B5 gives
  // the port @GPIO_PORTA and mask 5, with the letter B dropped; PORTB.0 gives @PORTB and mask 0.
  tsc->SetValue("TSC2006_CS", "GPIO_PORTA.B5");
  tsc->SetValue("TSC2006_RST", "PORTB.0");
  tsc->SetValue("ADC_RESOLUTION", "12 bit");
  f.Board().TouchConfig = tsc;
  StartScreen(f);
  TStringList lines;
  AddTSC2006Config(f.Generator, lines);
  // The heading keeps a trailing blank and an empty line follows it. Both belong to the expected
  // text, so trimming the output would break this check.
  EXPECT_EQ(TStringList(lines.begin(), lines.begin() + 5),
            (TStringList{"", "sub procedure TSC2006_Config() ", "", "  GPIO_Digital_Output(@GPIO_PORTA, _GPIO_PINMASK_5)",
                         "  GPIO_Digital_Output(@PORTB, _GPIO_PINMASK_0)"}));
  EXPECT_TRUE(Has(lines, "  TSC2006_WriteCB1(_TSC2006_CB1_RES_12_BIT or _TSC2006_CB1_STOP or  _TSC2006_CB1_SWRST)"));
  EXPECT_TRUE(Has(lines, "  TSC2006_SetDisplaySize(320, 240)"));
}

// TFTIntern_Config: ping-pong adds the restart flag, the DMA flag and the
// second frame buffer; the offset gets "0x" unless it has it; a 480x272
// panel's buffer is 261120 bytes, in portrait too.
TEST(ScreenTouchDriver, InternalControllerConfiguration) {
  // Three settings change together. The first round has ping-pong on, an offset without prefix and
  // landscape; the second has it off, an offset with a prefix and portrait.
  for (const auto& [pingPong, offset, orientation] :
       {std::tuple{"true", "1000", 1}, std::tuple{"false", "0X1000", 0}}) {
    TBoardSpec spec;
    spec.Controller = "TIVA";
    spec.Size = "480x272";
    spec.Architecture = _arARM;
    TScreenFixture f(spec);
    auto tiva =
        std::dynamic_pointer_cast<TTFTParameters_TIVA>(TConfigureFactory::CreateConfig(nullptr, kKindTftTiva));
    tiva->SetValue("DMA_PING_PONG_TRANSFER", pingPong);
    tiva->SetValue("MEMORY_SPACE_OFFSET", offset);
    tiva->SetValue("MAPPED_MEMORY_SPACE", "0x10000000");
    f.Board().DisplayConfig = tiva;
    StartScreen(f, orientation);
    TStringList lines;
    AddTFTInternConfig(f.Generator, lines);
    const bool on = std::string(pingPong) == "true";
    // The offset 1000 becomes 0x1000, while 0X1000 is kept with its capital X and gets no second
    // prefix. The size is 480 * 272 * 2 = 261120, two bytes for a pixel.
    const std::string buffer = std::string("^longword(0x10000000+") + (on ? "0x1000" : "0X1000") + "),261120)";
    EXPECT_TRUE(Has(lines, "  TFTIntern_RasterFrameBufferSet(0, " + buffer));
    // The second buffer, when there is one, gets the same address and size as the first; only its
    // index differs.
    EXPECT_EQ(Has(lines, "  TFTIntern_RasterFrameBufferSet(1, " + buffer), on);
    EXPECT_EQ(Find(lines, "  TFTIntern_ModeSet(_TFT_INTERN_MODE_RASTER or _TFT_INTERN_MODE_AUTO_UFLOW_RESTART") >= 0,
              on);
    // Width and height describe the panel, not the design: the portrait round must not exchange
    // them.
    EXPECT_TRUE(Has(lines, "  Timings.displayWidth  = 480"));
    EXPECT_TRUE(Has(lines, "  Timings.displayHeight = 272"));
    EXPECT_TRUE(Has(lines, "  TFTIntern_SetDisplaySize(480, 272)"));
  }
}

// Start_TP's calibration part: the STMPE610 rotation turned for a portrait
// design, an unreadable rotation or calibration value reported and written
// as a number.
TEST(ScreenTouchDriver, PresetCalibrationConstants) {
  // In landscape the rotation is written as it is. In portrait it moves back one step in a circle
  // of four: 0 becomes 3 and 2 becomes 1. An unreadable value counts as 0 before that step, so
  // "abc" gives 3 in portrait and 0 in landscape.
  const struct {
    const char* Rotation;
    int Orientation;
    const char* Line;
    size_t Dialogs;
  } cases[] = {{"0", 0, "  TPConstsStruct.Rotate = 3", 0},
               {"0", 1, "  TPConstsStruct.Rotate = 0", 0},
               {"2", 0, "  TPConstsStruct.Rotate = 1", 0},
               {"abc", 0, "  TPConstsStruct.Rotate = 3", 1},
               {"abc", 1, "  TPConstsStruct.Rotate = 0", 1}};
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.Rotation) + std::to_string(k.Orientation));
    TScreenFixture f(WithTouch("STMPE610"));
    // With the preset on, Start_TP writes the stored constants into the program; the cases below
    // check this for both kinds of controller.
    f.Board().SetCalibrationPreset(true);
    Stmpe(f.Board())->SetValue("ROTATION", k.Rotation);
    StartScreen(f, k.Orientation);
    TStringList lines;
    AddStartTP(f.Generator, lines);
    EXPECT_TRUE(Has(lines, k.Line));
    EXPECT_TRUE(Has(lines, "dim TPConstsStruct as TTPConstants"));
    EXPECT_TRUE(Has(lines, "  STMPE610_SetCalibrationConsts(@TPConstsStruct)"));
    // The number of dialogs is settled before the first one is read, which is possible only in the
    // two "abc" cases.
    ASSERT_EQ(f.Dialogs.Shown.size(), k.Dialogs);
    if (k.Dialogs > 0) {
      EXPECT_EQ(f.Dialogs.Shown[0].Content, "ROTATION value is invalid. As a result your code might not work properly");
    }
  }
  TScreenFixture f;
  f.Board().SetCalibrationPreset(true);
  // Only the second limit is spoilt. It is written as 0, while 120, 110 and 920 keep their places.
  Resistive(f.Board())->X_MAX = "abc";
  StartScreen(f);
  TStringList lines;
  AddStartTP(f.Generator, lines);
  EXPECT_TRUE(Has(lines, "  TP_TFT_Set_Calibration_Consts(120, 0, 110, 920)    ' Set calibration constants"));
  ASSERT_EQ(f.Dialogs.Shown.size(), 1u);
  EXPECT_EQ(f.Dialogs.Shown[0].Content, "X_MAX value is invalid. As a result your code might not work properly");
}

// InitializeTouchPanel: Init_ADC only when the board's ADC block has the
// routine; without touch the panel is still initialised and Start_TP
// still calls it, without calibration.
TEST(ScreenTouchDriver, InitializeTouchPanelAndStartTP) {
  // The second row has a routine named InitADC, without the underscore, and so gives no call. The
  // last row has the right routine but no touch panel, which also suppresses the call.
  const struct {
    bool Touch;
    TStringList Adc;
    bool InitAdc;
  } cases[] = {{true, {}, false},
               {true, {"sub procedure InitADC()", " 'Place your code here", "end sub"}, false},
               {true, {"sub procedure Init_ADC()", "  ADC_Init()", "end sub"}, true},
               {false, {"sub procedure Init_ADC()", "  ADC_Init()", "end sub"}, false}};
  for (const auto& k : cases) {
    TScreenFixture f;
    f.Project.TouchPanelEnabled = k.Touch;
    Resistive(f.Board())->AdcInitCode = k.Adc;
    StartScreen(f);
    TStringList lines;
    AddInitializeTouchPanel(f.Generator, lines);
    EXPECT_EQ(Has(lines, "  Init_ADC()"), k.InitAdc);
    EXPECT_EQ(Has(lines, "sub procedure Calibrate()"), k.Touch);
    // The arguments are the panel size and then the X and Y channels from Resistive, followed by
    // 34 blanks before the comment.
    EXPECT_EQ(Has(lines, "  TP_TFT_Init(320, 240, 13, 12)" + std::string(34, ' ') + "' Initialize touch panel"), k.Touch);
    const long head = Find(lines, "sub procedure InitializeTouchPanel() ' static");
    ASSERT_GE(head, 0);
    // The search starts at the heading because Calibrate, written before it when touch is on, has
    // an "end sub" of its own.
    const long end = Find(lines, "end sub", head);
    // The last five lines are the same in all four cases: even without touch the press state is
    // reset, with -1 for no pressed type.
    EXPECT_EQ(TStringList(lines.begin() + end - 4, lines.begin() + end + 1),
              (TStringList{"", "  PenDown = 0", "  PressedObject = 0", "  PressedObjectType = -1", "end sub"}));
    lines.clear();
    AddStartTP(f.Generator, lines);
    EXPECT_TRUE(Has(lines, "  InitializeTouchPanel()"));
    // The calibration preset is not switched on in this test, so with touch the program calls the
    // interactive routine.
    EXPECT_EQ(Has(lines, "  Calibrate()"), k.Touch);
    EXPECT_TRUE(Has(lines, "  DrawScreen(@Home)"));
    EXPECT_EQ(lines.back(), "end.");
  }
}

// Start_TP draws the start screen; a design where no screen is marked
// starts with its first screen, and the user is told which one, once.
TEST(ScreenTouchDriver, StartTPDrawsTheStartScreenOrTheFirstOne) {
  const struct {
    int Marked;  // the marked screen's index; -1: none
    const char* Drawn;
    bool Told;
  } cases[] = {{1, "Second", false}, {0, "First", false}, {-1, "First", true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Marked);
    TScreenFixture f;
    Resistive(f.Board());
    // The button names B0 and B1 differ, and with Marked at -1 the comparison is false for both
    // screens, so neither becomes the start screen.
    for (int i = 0; i < 2; ++i) f.AddButton(f.AddScreen(i == 0 ? "First" : "Second", false, i == k.Marked), "B" + std::to_string(i));
    f.Generator.FillUsedObjectTypes();
    f.Generator.SetDesignSize();
    TStringList lines;
    AddStartTP(f.Generator, lines);
    // All draw calls are collected and compared as a whole list, so a second call would fail the
    // test just as a wrong one would.
    std::vector<std::string> draws;
    for (const std::string& line : lines)
      if (line.find("DrawScreen(") != std::string::npos) draws.push_back(line);
    EXPECT_EQ(draws, std::vector<std::string>{"  DrawScreen(@" + std::string(k.Drawn) + ")"});
    // The display size has to come from the same screen that is drawn, also when the first screen
    // is only the fallback.
    EXPECT_TRUE(Has(lines, "  display_width = " + std::string(k.Drawn) + ".Width"));
    ASSERT_EQ(f.Dialogs.Shown.size(), k.Told ? 1u : 0u);
    if (k.Told) {
      EXPECT_NE(f.Dialogs.Shown[0].Content.find("The program starts with the first screen, First."), std::string::npos)
          << f.Dialogs.Shown[0].Content;
      // A notice: the program is complete, it draws a screen.
      EXPECT_EQ(f.Dialogs.Shown[0].Kind, "ShowMessage");
    }
  }
}

// ---- the driver module -----------------------------------------------------------------------

// Every section in its place, for a design and board that have them all.
TEST(ScreenTouchDriver, DriverModuleOrder) {
  TScreenFixture f(WithTouch("STMPE610"));
  // The board is filled until each optional part has content: controller, connections, MCU and
  // external memory code. A part without content could be left out and its place would go
  // unchecked.
  Stmpe(f.Board());
  Display(f.Board(), {"TFT_DataPort=PORTD", "TFT_BLED=PORTC.1"});
  f.Board().McuInit = {"sub procedure Init_MCU()", "end sub"};
  f.Board().ExtMem.ResourcesAsCode = false;
  f.Board().ExtMem.DeclarationCode = {"' the card's pins"};
  f.Board().ExtMem.InitialisationCode = {"sub procedure Init_Ext_Mem()", "end sub"};
  f.Board().ExtMem.ReadCode = {"sub function TFT_Get_Data(dim offset as longword) as ^byte", "end sub"};
  // The module name and both includes are built from the file name without its folder and
  // extension: Demo gives Demo_driver, Demo_objects and Demo_resources.
  f.Generator.SetProjectFile("/work/demo/Demo.qbpav");
  const TStringList handlers = {"OkClick"};
  // The generator is handed the address of the list, so the list is a named local that lives until
  // the test ends.
  f.Generator.SetUsedHandlerNames(&handlers);
  TFixtureScreen& s = f.AddScreen("Home", true, true);
  // The constant form of the button leads to DrawCButton and TCButton. No plain button is in the
  // design, which the last check of the test uses.
  f.AddButton(s, "Ok", true).OnClick = "OkClick";
  f.Add<TProgressBarStandIn>(s, "Bar");
  f.Generator.FillUsedObjectTypes();
  TStringList lines;
  f.Generator.AddDriverModule(lines);
  // Several routines are listed twice: once as a declaration before "implements" and once as a
  // body after it. The entries are prefixes, so arguments are given only where they matter. This
  // start screen is drawn by a number, where the plain screens of the other tests are drawn by
  // address.
  const char* const heads[] = {"module Demo_driver",
                               "include Demo_objects",
                               "include Demo_resources",
                               "' External Declarations",
                               "sub procedure OkClick() external",
                               "'/////////////////////////",
                               "sub procedure DrawScreen(dim aScreenID as word)",
                               "sub procedure Process_TP_Press(dim X as word, dim Y as word)",
                               "sub procedure Check_TP()",
                               "sub procedure Start_TP()",
                               "sub procedure DrawCButton(dim Abutton as ^TCButton)",
                               "sub procedure DrawProgressBar(dim AProgressBar as ^TProgressBar)",
                               "sub procedure UpdatePBPosition(dim AProgressBar as ^TProgressBar)",
                               "' Extern memory interface",
                               "' TFT module connections",
                               "' Global variables",
                               "dim CurrentScreenID as word",
                               "const Home ",
                               "implements",
                               "sub function TFT_Get_Data",
                               "sub procedure InitializeTouchPanel() ' static",
                               "sub procedure InitializeObjects()",
                               "sub function IsInsideObject",
                               "sub procedure DrawCButton(",
                               "sub procedure DrawProgressBar(",
                               "sub procedure SetCurrentOvScreenByIndex",
                               "sub procedure DrawScreen(",
                               "sub procedure Get_Object(",
                               "sub procedure Process_TP_Press(",
                               "sub procedure Process_TP_Up(",
                               "sub procedure Process_TP_Down(",
                               "sub procedure Check_TP()",
                               "sub procedure Init_MCU()",
                               "sub procedure Init_Ext_Mem()",
                               "sub function STMPE610_Config()  as byte",
                               "sub procedure Start_TP() ",
                               "  Init_MCU()",
                               "  Init_Ext_Mem()",
                               "  InitializeTouchPanel()",
                               "  if (STMPE610_Config() = STMPE610_OK) then",
                               "  InitializeObjects()",
                               "  DrawScreen(32768)",
                               "end."};
  // Each search starts one line after the last hit, so a repeated heading cannot be satisfied by
  // its earlier occurrence. When a heading is not found, `at` stays where it was and the rest of
  // the list is still checked from there.
  long at = -1;
  for (const char* head : heads) {
    const long next = Find(lines, head, at + 1);
    EXPECT_GT(next, at) << head;
    if (next > at) at = next;
  }
  EXPECT_EQ(lines.back(), "end.");
  EXPECT_EQ(Find(lines, "sub procedure DrawButton("), -1);
}

// Without touch the driver has no touch routines but keeps their
// variables; a touch controller the driver cannot read is reported and
// written the same way.
TEST(ScreenTouchDriver, DriverModuleWithoutTouch) {
  // The two rounds reach the same output for different reasons: with "Default" touch is switched
  // off, with "FT80x" it is on but the controller is not supported.
  for (const std::string controller : {"Default", "FT80x"}) {
    SCOPED_TRACE(controller);
    TScreenFixture f(WithTouch(controller));
    // The display list keeps the report about a board without connections out of the dialog count
    // below.
    Display(f.Board(), {"TFT_DataPort=PORTD"});
    const bool unsupported = controller == "FT80x";
    f.Project.TouchPanelEnabled = unsupported;
    if (!unsupported) Resistive(f.Board());
    StartScreen(f);
    TStringList lines;
    f.Generator.AddDriverModule(lines);
    for (const char* routine : {"sub procedure Get_Object(", "sub procedure Process_TP_", "sub procedure Check_TP()"})
      EXPECT_EQ(Find(lines, routine), -1) << routine;
    // The variables stay although none of the touch routines is written, so other generated code
    // that names them still finds a declaration.
    EXPECT_TRUE(Has(lines, "    _object_count as integer"));
    EXPECT_TRUE(Has(lines, "    exec_button as ^TButton"));
    EXPECT_EQ(Find(lines, "  Calibrate()"), -1);
    // Switching touch off is a normal choice and stays silent; only the unsupported controller
    // gives a dialog, and just one for the whole module.
    ASSERT_EQ(f.Dialogs.Shown.size(), unsupported ? 1u : 0u);
    if (unsupported) {
      EXPECT_EQ(f.Dialogs.Shown[0].Instruction, "Unsupported touch controller");
      EXPECT_EQ(Find(lines, "  TP_TFT_Init("), -1);
    }
  }
}

}  // namespace
}  // namespace test_touch_driver
}  // namespace qb::generators::test
