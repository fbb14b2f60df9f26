// The screens part of the designer file through the display controller:
// load, save, the trailer, the faults of a failed load and of a switch of
// the display controller, the text forms, and damaged files.
#include <sys/wait.h>

#include <cmath>

#include "designer/diagram/capabilities.h"
#include "designer/diagram/object_text.h"
#include "designer/workspace/screen_storage.h"
#include "workspace_test_util.h"

namespace qb::workspace::test {
namespace test_storage {
namespace {

// The first workspace lives in an inner block so that it is gone before the second is built. Both
// use the one control centre and the one active project pointer, and the destructor of a workspace
// releases every controller, so two overlapping workspaces would take each other apart.
TEST(ScreenStorage, TwoScreensLoadInOrderAndComeBackUnchanged) {
  std::vector<std::string> firstTexts, saved;
  {
    TWorkspace w;
    w.Load(Fixture("two_screens.pnra"));
    ASSERT_EQ(w.display->Model().ScreenNames(), (std::vector<std::string>{"Screen1", "Screen2"}));
    EXPECT_EQ(w.Controls(0), (std::vector<std::string>{"Label1", "Button1"}));
    EXPECT_EQ(w.Controls(1), (std::vector<std::string>{"Line1"}));
    EXPECT_EQ(w.display->DisplayForm().ScreensPager->tabText(1), "Screen2");
    // The active-screen line names Screen2 in other letter case.
    ASSERT_FALSE(w.spy->Named("set active screen").empty());
    // The command carries the page index as the value of its pointer, counted from 0, so 1 is the
    // second screen.
    EXPECT_EQ(w.spy->Named("set active screen").back().Pointer, 1);
    EXPECT_EQ(w.display->DisplayForm().ScreensPager->currentIndex(), 1);
    // Values the fixture states.
    auto* button = query<IOvBoundsProperty>(w.Diagram(0).FindControl("Button1"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetLeft(), 50);
    EXPECT_EQ(button->GetWidth(), 40);
    auto* line = query<IOvLinePointsProperty>(w.Diagram(1).FindControl("Line1"));
    EXPECT_EQ(line->GetSecondTop(), 40);
    EXPECT_EQ(w.Diagram(1).Color, 255);
    // The paper takes the board's size, which the text does not carry.
    EXPECT_EQ(w.Diagram(1).PageSettings.PaperWidth, 480);
    EXPECT_EQ(w.Diagram(1).PageSettings.PaperHeight, 272);
    EXPECT_TRUE(w.Diagram(0).StartScreen);
    EXPECT_EQ(w.Diagram(0).DControlNames, (std::vector<std::string>{"Label1", "Button1"}));
    EXPECT_EQ(w.spy->CountOf("refresh screen in inspector") >= 2, true);
    ASSERT_FALSE(w.spy->Named("get inspector screen combo list").empty());
    EXPECT_EQ(w.spy->Named("get inspector screen combo list").back().Lines,
              (std::vector<std::string>{"Screen1", "Screen2"}));
    // The diagrams are written as text here because they end with this block. The round trip below
    // is judged by these texts.
    for (int i = 0; i < 2; ++i) firstTexts.push_back(ScreenObjectText(w.Diagram(i)));
    saved = w.Save();
    // The trailer is the last two lines, the count and then the active screen. Without this check,
    // size() - 2 would wrap round to a huge index when fewer lines came back.
    ASSERT_GE(saved.size(), 2u);
    EXPECT_EQ(saved[saved.size() - 2], "ScreenCount=2");
    EXPECT_EQ(saved.back(), "ActiveScreen=Screen2");
  }
  const std::string file = TempPath("round.pnra");
  // The spy keeps the lines without their ends, and Joined puts the CR LF back before the text
  // goes to disk.
  WriteFile(file, TWorkspace::Joined(saved));
  TWorkspace again;
  again.Load(file);
  ASSERT_EQ(again.display->Model().Screens.size(), 2u);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(ScreenObjectText(again.Diagram(i)), firstTexts[size_t(i)]) << i;
  EXPECT_EQ(again.display->DisplayForm().ScreensPager->currentIndex(), 1);
}

TEST(ScreenStorage, ACountOfZeroLoadsNothingAndNamesNoActiveScreen) {
  TWorkspace w;
  const std::string file = TempPath("empty.pnra");
  // The file is a trailer alone, with no object before it and an empty name for the active screen.
  WriteFile(file, "ScreenCount=0\r\nActiveScreen=\r\n");
  w.Load(file);
  EXPECT_TRUE(w.display->Model().Screens.empty());
  ASSERT_EQ(w.spy->CountOf("set active screen"), 1u);
  // The index -1 stands for no screen. The command is still sent, exactly once.
  EXPECT_EQ(w.spy->Named("set active screen")[0].Pointer, -1);
}

TEST(ScreenStorage, AFailedLoadIsNeverHandedOverToBeSaved) {
  TWorkspace w;
  std::string text = ReadFile(Fixture("two_screens.pnra"));
  // The length 13 is that of "ScreenCount=2". With 3 in its place the loader goes on to a third
  // screen after the two in the file and meets the trailer where an object should begin.
  text.replace(text.find("ScreenCount=2"), 13, "ScreenCount=3");
  const std::string file = TempPath("toomany.pnra");
  WriteFile(file, text);
  try {
    w.Load(file);
    // FAIL returns from the test at once, so the checks after the try block run only when the load
    // has thrown.
    FAIL() << "the load should fail on the trailer";
  } catch (const EParserError& e) {
    EXPECT_NE(std::string(e.what()).find("'object' expected"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(w.display->LoadFailed());
  // The fault is kept in two places besides the exception: the flag of the display controller and
  // the text in the project.
  EXPECT_NE(w.project.DesignerLoadError.find("'object' expected"), std::string::npos) << w.project.DesignerLoadError;
  // The two screens read stay; no empty page is left for the third.
  EXPECT_EQ(w.display->Model().ScreenNames(), (std::vector<std::string>{"Screen1", "Screen2"}));
  EXPECT_EQ(w.display->DisplayForm().PageCount(), 2);
  // The file holds more than these two screens: no screens text is handed
  // over to be written in its place, and nobody is asked whether it may.
  EXPECT_TRUE(w.Save().empty());
  EXPECT_TRUE(w.dialogs.Shown().empty());
}

TEST(ScreenStorage, WidgetsOfAnotherControllerAreLeftOutWithAWarningAndTheFileLoads) {
  std::vector<std::string> saved;
  {
    // The workspace starts on FT800, so its constructor registers the blocks of that controller
    // and the EveButton can be placed. After the switch to ILI9341_16bit only the Label may reach
    // the saved text.
    TWorkspace w("480x272", "FT800");
    w.spy->SendObject("add screen", nullptr);
    w.Add(0, "TDgrLabel", "Label1");
    w.Add(0, "TDgrEveButton", "EveButton1");
    // The board gets the new name first, then the display controller is told the same controller
    // as an enum value. The two must agree, as one switch is being played through.
    w.project.Board()->Controller = "ILI9341_16bit";
    w.display->ControllerChanged(qb::designer::_ctILI9341_16bit);
    EXPECT_EQ(w.spy->CountOf("requrie tool controls"), 1u);
    EXPECT_EQ(w.spy->CountOf("update screens after controller change"), 1u);
    saved = w.Save();
    ASSERT_EQ(w.dialogs.Shown().size(), 1u);
    EXPECT_NE(w.dialogs.Shown()[0].Content.indexOf("EveButton1"), -1) << w.dialogs.Shown()[0].Content.toStdString();
    // indexOf gives -1 for a text that is not there, so the warning names the dropped widget and
    // leaves the kept one out.
    EXPECT_EQ(w.dialogs.Shown()[0].Content.indexOf("Label1"), -1);
  }
  const std::string file = TempPath("switched.pnra");
  WriteFile(file, TWorkspace::Joined(saved));
  // The second workspace uses the default controller, ILI9341_16bit, the one the screens were
  // switched to before the save.
  TWorkspace again;
  again.Load(file);
  ASSERT_EQ(again.display->Model().Screens.size(), 1u);
  EXPECT_EQ(again.Controls(0), (std::vector<std::string>{"Label1"}));
}

TEST(ScreenStorage, ApostrophesAndLongCaptionsTakeTheTextForms) {
  TWorkspace w;
  w.spy->SendObject("add screen", nullptr);
  auto* quote = query<IOvTextProperty>(&w.Add(0, "TDgrLabel", "Label1"));
  auto* longer = query<IOvTextProperty>(&w.Add(0, "TDgrLabel", "Label2"));
  quote->SetCaption("It's");
  // The letter changes exactly where the text should be cut, after 64 of the 100 characters. A cut
  // at any other place would put both letters into one piece, and the searches below would fail.
  const std::string hundred = std::string(64, 'a') + std::string(36, 'b');
  longer->SetCaption(hundred);
  const std::string text = ScreenObjectText(w.Diagram(0));
  // An apostrophe leaves the quotes and is written as its character number 39, so It's becomes
  // 'It' then #39 then 's'.
  EXPECT_NE(text.find("'It'#39's'"), std::string::npos) << text;
  // Two pieces, the first of 64 characters, joined by " +" at a line end.
  EXPECT_NE(text.find("'" + std::string(64, 'a') + "' +\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("'" + std::string(36, 'b') + "'"), std::string::npos);
  const std::string file = TempPath("texts.pnra");
  WriteFile(file, TWorkspace::Joined(w.Save()));
  TWorkspace again;
  again.Load(file);
  EXPECT_EQ(query<IOvTextProperty>(again.Diagram(0).FindControl("Label1"))->GetCaption(), "It's");
  EXPECT_EQ(query<IOvTextProperty>(again.Diagram(0).FindControl("Label2"))->GetCaption(), hundred);
}

TEST(ScreenStorage, DamagedFilesGiveAClearErrorAndNoCrash) {
  // Each of the 10000 objects opened has its own end, so the text is well formed and only its
  // depth is at fault. The reader must stop at a limit instead of recursing until the stack runs
  // out.
  const std::string nested = [] {
    std::string s;
    for (int i = 0; i < 10000; ++i) s += "object B" + std::to_string(i) + ": TDgrLabel\r\n";
    for (int i = 0; i < 10000; ++i) s += "end\r\n";
    return s;
  }();
  // The message is only a fragment to search for, so the loader may add details such as a position
  // around it.
  struct TCase {
    const char* name;
    std::string screens;
    const char* message;
  } cases[] = {
      {"truncated object", "object Screen1: TOvDiagram\r\n  object Label1: TDgrLabel\r\n    Left = 1\r\n", "'end' expected"},
      {"unterminated string", "object Screen1: TOvDiagram\r\n  OnUp = 'abc\r\nend\r\n", "Unterminated string"},
      {"deep nesting", "object Screen1: TOvDiagram\r\n" + nested + "end\r\n", "Nesting too deep"},
      {"odd hex count", "object Screen1: TOvDiagram\r\n  Data = {ABC}\r\nend\r\n", "Odd number of hexadecimal digits"},
      {"count no number", "", "'x' is not a valid integer value"},
  };
  for (const auto& c : cases) {
    TWorkspace w;
    const std::string file = TempPath("damaged.pnra");
    // Four cases get a count of 1, which matches their one object, so the fault lies in the object
    // text. The last has no object and puts its fault in the count itself.
    WriteFile(file, c.screens + (std::string(c.name) == "count no number" ? "ScreenCount=x\r\n" : "ScreenCount=1\r\n"));
    try {
      w.Load(file);
      // ADD_FAILURE records the fault and goes on, unlike FAIL, so one bad case does not hide the
      // ones after it.
      ADD_FAILURE() << c.name << ": no error";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
    }
    EXPECT_TRUE(w.display->LoadFailed()) << c.name;
  }
}

// ---- third-party check -----------------------------------------------------------

void SameValue(const TTextValue& a, const TTextValue& b, const std::string& where);

// Rows are compared by position, so a changed order counts as a difference. This function and
// SameValue call each other, because a collection value holds rows again. An ASSERT here leaves
// only this function, and the caller goes on comparing.
void SameRows(const std::vector<TTextRow>& a, const std::vector<TTextRow>& b, const std::string& where) {
  ASSERT_EQ(a.size(), b.size()) << where;
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].Name, b[i].Name) << where;
    SameValue(a[i].Value, b[i].Value, where + "." + a[i].Name);
  }
}

void SameValue(const TTextValue& a, const TTextValue& b, const std::string& where) {
  // Integer and Float count as one kind, so 480 on one side matches 480.0 on the other although
  // the kinds and the texts differ.
  const bool numA = a.Kind == TTextValue::Integer || a.Kind == TTextValue::Float;
  const bool numB = b.Kind == TTextValue::Integer || b.Kind == TTextValue::Float;
  if (numA && numB) {
    const double x = std::strtod(a.Text.c_str(), nullptr), y = std::strtod(b.Text.c_str(), nullptr);
    // The tolerance grows with the larger value: for 480 it is 4.8e-13. For two zeros it is 0, and
    // the difference of 0 still passes because the test is less or equal.
    EXPECT_LE(std::fabs(x - y), 1e-15 * std::max(std::fabs(x), std::fabs(y))) << where;
    return;
  }
  // From here on the kinds must be the same, as the branches below look at the kind of a alone and
  // read the matching field of both.
  ASSERT_EQ(a.Kind, b.Kind) << where;
  if (a.Kind == TTextValue::Set) {
    EXPECT_EQ(a.Members, b.Members) << where;
  }
  if (a.Kind == TTextValue::String || a.Kind == TTextValue::Ident || a.Kind == TTextValue::Binary) {
    EXPECT_EQ(a.Text, b.Text) << where;
  }
  if (a.Kind == TTextValue::Collection) {
    ASSERT_EQ(a.CollectionItems.size(), b.CollectionItems.size()) << where;
    for (size_t i = 0; i < a.CollectionItems.size(); ++i)
      SameRows(a.CollectionItems[i].Rows, b.CollectionItems[i].Rows, where);
  }
}

// Children are matched by position and compared recursively. The sizes are asserted first because
// the loop indexes b by the count of a.
void SameObject(const TTextObject& a, const TTextObject& b) {
  EXPECT_EQ(a.Name, b.Name);
  EXPECT_EQ(a.ClassName, b.ClassName);
  SameRows(a.Rows, b.Rows, a.Name);
  ASSERT_EQ(a.Children.size(), b.Children.size()) << a.Name;
  for (size_t i = 0; i < a.Children.size(); ++i) SameObject(a.Children[i], b.Children[i]);
}

// QB_FPC_ORACLE is set when the build is configured and names a program that reads one object text
// and writes it out again. Without it the test reports itself as skipped, not as passed.
TEST(ScreenStorage, FreePascalStreamingAcceptsEveryScreenTextOurSaveWrote) {
#ifndef QB_FPC_ORACLE
  GTEST_SKIP() << "fpc was not found when the build was configured";
#else
  TWorkspace w;
  w.Load(Fixture("two_screens.pnra"));
  w.spy->SendObject("add screen", nullptr);
  // The fixture fills the indexes 0 and 1, so the new screen is 2. Its caption of 105 characters
  // needs both special forms at once, the apostrophe and the split into pieces.
  query<IOvTextProperty>(&w.Add(2, "TDgrLabel", "Quote1"))->SetCaption("It's " + std::string(100, 'x'));
  // Every screen of the save, cut out of the lines it handed over.
  const std::vector<std::string> saved = w.Save();
  TScreenTextReader reader(TWorkspace::Joined(saved));
  for (int i = 0; i < 3; ++i) {
    // Each call to Next moves on to the following screen of the saved text, so the three calls
    // must come in order, one for each turn of the loop.
    const std::string ours = reader.Next();
    const std::string in = TempPath("oracle_in.txt"), out = TempPath("oracle_out.txt");
    WriteFile(in, ours);
    const std::string cmd = std::string(QB_FPC_ORACLE) + " '" + in + "' '" + out + "'";
    const int rc = std::system(cmd.c_str());
    // system returns a wait status and not the exit code. WEXITSTATUS means something only after
    // WIFEXITED has said that the program ended by itself.
    ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << "screen " << i << " refused:\n" << ours;
    // Both texts are parsed before they are compared, so a different layout or spelling of numbers
    // by Free Pascal does not count, but a lost or changed value does.
    SameObject(ParseObjectText(ReadFile(out)), ParseObjectText(ours));
  }
#endif
}

}  // namespace
}  // namespace test_storage
}  // namespace qb::workspace::test
