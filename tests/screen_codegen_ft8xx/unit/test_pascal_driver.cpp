// The Pascal driver unit and its ".inc" as text: the unit's frame and
// constant blocks, the configuration records (the audio record with its
// seven values), the screen forms by ID and by pointer, the heads and
// locals of the run-time routines, and a structural check over three
// designs against the BASIC driver of the same design: every routine the
// BASIC driver defines has a Pascal twin, in the same order, and every
// routine's "begin"/"end" balance. The expected lines are written by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>

#include "designer/generators/ft8xx/code_generator_ft800_pascal.h"
#include "designer/generators/ft8xx/pascal_driver.h"
#include "tests/screen_codegen_ft8xx/ft8xx_fixture.h"

namespace qb::generators::test {
namespace test_pascal_driver {
namespace {

using ft8xx::TCodeGeneratorFT800_Pascal;

// The BASIC fixture's board, project and screens with the Pascal
// generator on them as well.
struct TDriverFixture : TFt8xxFixture {
  // The base is built first, so Dialogs and Fonts exist when PascalContext takes them. The clock
  // is a lambda that returns a constant string, which keeps generated text independent of the time
  // of the run.
  explicit TDriverFixture(const TFt8xxSpec& spec = {})
      : TFt8xxFixture(spec),
        PascalContext(olPascal, Dialogs, {[] { return std::string("01.02.2024 03:04:05"); }, &Fonts, {}, {}}),
        Pascal(PascalContext) {
    // The generator gets the address of the fixture's own Screens, so a design may be built after
    // the constructor has run, as the tests do.
    Pascal.SetScreens(&Screens);
    Pascal.SetProjectFile(ProjectFile().string());
  }
  // Call this after the design is complete, because FillUsedObjectTypes runs first and
  // GenerateDriver follows it on the same object. A null result records a failure together with
  // the dialog text and yields an empty list. The caller then goes on instead of dereferencing
  // null, so a test that indexes the result has to check it first.
  TStringList PascalDriver() {
    Pascal.FillUsedObjectTypes();
    auto d = Pascal.GenerateDriver();
    EXPECT_NE(d, nullptr) << Shown();
    return d ? *d : TStringList{};
  }
  // Runs the same two steps on the base fixture's BASIC generator, so both drivers come from one
  // design and can be compared routine by routine.
  TStringList BasicDriver() {
    Generator.FillUsedObjectTypes();
    auto d = Generator.GenerateDriver();
    EXPECT_NE(d, nullptr) << Shown();
    return d ? *d : TStringList{};
  }
  // The ".inc" as the last generation wrote it.
  TStringList Side() const {
    // Splits on CRLF pairs. For "a\r\n\r\nb" the finds stop at 1 and 3 and then fail, giving "a",
    // "" and "b". A CRLF at the very end adds no empty last line, and a lone "\n" would stay
    // inside its line and make exact comparisons fail.
    TStringList lines;
    std::string text = qb::test::ReadAll(Folder / "Demo_driver.inc");
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find("\r\n", at);
      // When no CRLF is left, end is npos and the length is far too large; substr clips it to the
      // end of the text, so an unterminated last line is still kept.
      lines.push_back(text.substr(at, end - at));
      at = end == std::string::npos ? text.size() : end + 2;
    }
    return lines;
  }
  // Must stay declared before Pascal: members are initialised in declaration order, and Pascal's
  // constructor takes this context.
  TGenerationContext PascalContext;
  TCodeGeneratorFT800_Pascal Pascal;
};

// The brackets make trailing spaces and empty lines visible in a failure message, which matters
// because the checks compare whole lines exactly.
std::string Joined(const TStringList& lines) {
  std::string text;
  for (const auto& l : lines) text += "[" + l + "]\n";
  return text;
}
// Compares the whole line, so indentation, alignment spaces and trailing spaces all count.
// Contains is the looser test for a part of a line.
bool Has(const TStringList& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}
bool Contains(const TStringList& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}
// Gives the first match, or lines.size() when there is none. Callers that index with the result
// have to check it against the size first.
size_t IndexOf(const TStringList& lines, const std::string& line) {
  return size_t(std::find(lines.begin(), lines.end(), line) - lines.begin());
}
// Text that already fills the width comes back unchanged, never cut. Pad("250,", 16) appends 12
// spaces, so the comma is part of the padded column.
std::string Pad(const std::string& s, size_t width) {
  return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}
// Strips spaces but not tabs. For "  end; " the first non-space is at 2 and the last at 5, so four
// characters, "end;", are taken. A line of spaces, or an empty one, gives an empty string before
// the subtraction could work on npos.
std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}
// The lines from the one equal to `first` on, `count` of them.
TStringList Excerpt(const TStringList& lines, const std::string& first, size_t count) {
  auto at = std::find(lines.begin(), lines.end(), first);
  // A missing first line, or fewer than count lines after it, gives an empty list. Compared with a
  // non-empty expectation that shows up as a failed check, not as a read past the end.
  if (at == lines.end() || size_t(lines.end() - at) < count) return {};
  return TStringList(at, at + long(count));
}
// A routine of the implementation from its head line (at the left
// margin, starting with `head`) to its closing "end;" at the left margin.
TStringList Routine(const TStringList& lines, const std::string& head) {
  // The search starts at the implementation keyword so that a declaration with the same head,
  // higher up in the unit, is not taken for the routine.
  auto impl = std::find(lines.begin(), lines.end(), "implementation");
  // rfind with position 0 can match only at the start of the line, which makes this a prefix test;
  // an indented call of the routine does not match.
  auto at = std::find_if(impl, lines.end(), [&](const std::string& l) { return l.rfind(head, 0) == 0; });
  // Inner blocks close with an indented "end;" and so differ from this string. If the keyword or
  // head was not found, at is already the end of the list, this search finds nothing either, and
  // the result is empty.
  auto end = std::find(at, lines.end(), "end;");
  return at == lines.end() || end == lines.end() ? TStringList{} : TStringList(at, end + 1);
}

// The routine names defined after the implementation keyword.
std::vector<std::string> DefinedNames(const TStringList& lines, const std::string& keyword, const std::regex& head) {
  std::vector<std::string> names;
  bool body = false;
  for (const auto& l : lines) {
    // Once the keyword has been seen the flag stays set. Names are then collected in file order
    // with repeats kept, so comparing two results checks order and number as well as the names.
    if (l == keyword) body = true;
    std::smatch m;
    if (body && std::regex_search(l, m, head)) names.push_back(m[1].str());
  }
  return names;
}

// The designs of the structural check.
void StaticButtons(TFt8xxFixture& f) {
  // The second argument makes this a constant screen, which switches the driver to selecting
  // screens by ID.
  auto& home = f.AddScreen("Home", true);
  f.AddWidget(home, "Button1", 2);
  f.AddWidget(home, "Button2", 2);
  f.AddWidget(home, "Label1", 6);
}
// Neither screen is constant, so the driver takes the form that passes screens by pointer;
// ScreenFormsByIdAndByPointer checks this by requiring that no "ScreenID" text remains.
void RamOnly(TFt8xxFixture& f) {
  auto& home = f.AddScreen("Home");
  auto& second = f.AddScreen("Second");
  f.AddWidget(home, "Button1", 1);
  f.AddWidget(home, "Circle1", 9);
  f.AddWidget(second, "Toggle1", 32);
  f.AddWidget(second, "Check1", 21);
}
// Every drawn type: the constant forms on a constant screen, the RAM
// forms (and the animated widgets) on a RAM screen.
void EveryType(TFt8xxFixture& f) {
  auto& home = f.AddScreen("Home", true);
  auto& second = f.AddScreen("Second");
  for (int t = 1; t <= 44; ++t) {
    // Three of the 44 type numbers are left out, which leaves 41 widgets.
    if (t == 19 || t == 20 || t == 24) continue;
    // The type number in the name keeps the names distinct, "W1" to "W44". The cast gives both
    // arms of the conditional the common type TatDiagram, so one call serves either screen.
    f.AddWidget(IsStaticObjType(t) ? static_cast<TatDiagram&>(home) : second, "W" + std::to_string(t), t);
  }
}

// Per routine of the implementation: "begin" and "case ... of" open,
// "end" closes; the balance never drops below zero inside the routine and
// is zero at its closing "end;".
void ExpectBalancedRoutines(const TStringList& lines, const std::string& design) {
  // Matches heads at the left margin only, so an indented line inside a body cannot start a new
  // routine.
  static const std::regex head(R"(^(procedure|function) )");
  bool body = false;
  int depth = 0;
  std::string routine;
  for (const auto& l : lines) {
    if (l == "implementation") body = true;
    if (!body) continue;
    if (std::regex_search(l, head)) {
      // The balance is judged when the next head arrives. Resetting it afterwards keeps one
      // unclosed routine from causing failures in those that follow. Before the first head the
      // depth is still 0, so the empty routine name is never reported.
      EXPECT_EQ(depth, 0) << design << ": " << routine << " is not closed";
      routine = l;
      depth = 0;
      continue;
    }
    const std::string t = Trim(l);
    // Besides a bare "begin" this accepts a case label that opens a block, such as
    // "PNRA_OT_BUTTON: begin". The size test comes first because size() - 6 would wrap around on a
    // shorter line.
    if (t == "begin" || (t.size() > 6 && t.compare(t.size() - 6, 6, " begin") == 0)) ++depth;
    // A "case (...) of" has no "begin" of its own but still needs an "end", so it counts as an
    // opening too.
    if (t.rfind("case (", 0) == 0 && t.size() > 3 && t.compare(t.size() - 3, 3, " of") == 0) ++depth;
    // A bare "end" is the form used before an "else", and the prefix test also accepts "end; //
    // end switch". The unit's final "end." matches neither, so it does not push the depth below
    // zero.
    if (t == "end" || t.rfind("end;", 0) == 0) {
      --depth;
      EXPECT_GE(depth, 0) << design << ": " << routine << " closes more than it opens at [" << l << "]";
    }
  }
  // No further head follows the last routine, so its balance has to be checked here.
  EXPECT_EQ(depth, 0) << design << ": " << routine;
}

TEST(Ft8xxPascalDriver, ThreeDesignsAgainstTheBasicDriver) {
  // The defaults let the first three designs name only their label and builder; the fourth
  // overrides both chip and architecture.
  struct TDesign {
    const char* Name;
    std::function<void(TFt8xxFixture&)> Build;
    std::string Chip = "FT800";
    bool Arm = false;
  };
  // The three designs on an FT800 with an 8-bit controller; every type
  // once more on an FT812 with a 32-bit one.
  const std::vector<TDesign> designs = {{"constant screen with buttons", StaticButtons},
                                        {"RAM screens only", RamOnly},
                                        {"every type", EveryType},
                                        {"every type, FT812, 32-bit", EveryType, "FT812", true}};
  // One or more spaces are allowed before the name because some heads are aligned, as in "function
  // DrawEveSpinner(". The name is group 1, which is the group DefinedNames collects.
  static const std::regex basicHead(R"(^sub +(?:procedure|function) +([A-Za-z_0-9]+)\()");
  static const std::regex pascalHead(R"(^(?:procedure|function) +([A-Za-z_0-9]+)\()");
  // Lines that only BASIC writes.
  static const std::regex basicOnly(
      R"(^\s*(sub |end sub|end if|wend|select case|end select|dim |typedef |implements$|'|next |case PNRA))");
  // BASIC field names, types, operators and quotes.
  static const std::regex basicWords(R"((Left_|Clear_|Static_|Format_|longword| as |<<|>>|"|\bdiv\b))");
  for (const TDesign& design : designs) {
    const std::string name = design.Name;
    TFt8xxSpec spec;
    spec.Chip = design.Chip;
    // Each design gets a new fixture, so screens and generator state do not carry over from one
    // pass to the next.
    TDriverFixture f(spec);
    // The architecture has to be set before the drivers are generated, since it changes the
    // pointer code they contain.
    if (design.Arm) f.Board().Architecture = qb::designer::_arARM;
    design.Build(f);
    const TStringList basic = f.BasicDriver();
    const TStringList pascal = f.PascalDriver();
    // Read straight after PascalDriver, because Side returns whatever the most recent generation
    // left on disk.
    const TStringList side = f.Side();
    // This has to be an assertion: front() and back() below are undefined on an empty list.
    ASSERT_FALSE(pascal.empty()) << name;
    EXPECT_EQ(pascal.front(), "unit Demo_driver;") << name;
    EXPECT_EQ(pascal.back(), "end.") << name;
    // Together with the check of the last line, a count of one proves that nothing follows the end
    // of the unit.
    EXPECT_EQ(std::count(pascal.begin(), pascal.end(), "end."), 1) << name;
    EXPECT_EQ(std::count(pascal.begin(), pascal.end(), "implementation"), 1) << name;

    // Every routine the BASIC driver defines has its Pascal twin, in the
    // same order; the declarations name the same routines.
    EXPECT_EQ(DefinedNames(pascal, "implementation", pascalHead), DefinedNames(basic, "implements", basicHead))
        << name;
    // Collects the names between two marker comments. They are sorted because the declaration
    // order may differ from the definition order, so this compares which routines are declared and
    // not their sequence.
    auto declared = [](const TStringList& lines, const std::string& open, const std::string& close,
                       const std::regex& head) {
      std::vector<std::string> names;
      const size_t from = IndexOf(lines, open), to = IndexOf(lines, close);
      // A missing opening marker sets from to lines.size(), so the loop does not run and the
      // result is empty. A missing closing marker lets the scan go on to the end of the list.
      for (size_t i = from; i < to && i < lines.size(); ++i) {
        std::smatch m;
        if (std::regex_search(lines[i], m, head)) names.push_back(m[1].str());
      }
      std::sort(names.begin(), names.end());
      return names;
    };
    const auto pascalDeclared = declared(pascal, "// Routine declarations", "// ~Routine declarations", pascalHead);
    // Without this, two lists that are both empty, for example after a change to the markers,
    // would compare as equal and hide the loss.
    EXPECT_FALSE(pascalDeclared.empty()) << name;
    EXPECT_EQ(pascalDeclared, declared(basic, "' Routine declarations", "' ~Routine declarations", basicHead)) << name;

    ExpectBalancedRoutines(pascal, name);

    // No BASIC construct is left, and no statement before an "else" ends
    // in ";".
    for (size_t i = 0; i < pascal.size(); ++i) {
      EXPECT_FALSE(std::regex_search(pascal[i], basicOnly)) << name << ": [" << pascal[i] << "]";
      // The comment is cut off first, since its wording may legitimately contain quotes or words
      // that the pattern rejects in code. Without a "//", find gives npos and the whole line is
      // kept.
      const std::string code = pascal[i].substr(0, pascal[i].find("//"));
      EXPECT_FALSE(std::regex_search(code, basicWords)) << name << ": [" << pascal[i] << "]";
      // In Pascal a ";" ends the if statement, which would leave the following "else" with nothing
      // to belong to. The prefix test covers "else if" as well.
      if (i + 1 < pascal.size() && Trim(pascal[i + 1]).rfind("else", 0) == 0) {
        EXPECT_NE(pascal[i].back(), ';') << name << ": [" << pascal[i] << "] before [" << pascal[i + 1] << "]";
      }
    }
    // The side file: declarations only, each external.
    ASSERT_FALSE(side.empty()) << name;
    for (const auto& l : side) {
      const std::string t = Trim(l);
      if (t.empty() || t.rfind("//", 0) == 0) continue;
      // " external;" is 10 characters long, so requiring more than 10 demands some declaration in
      // front of it and also keeps the subtraction from wrapping.
      EXPECT_TRUE(t.size() > 10 && t.compare(t.size() - 10, 10, " external;") == 0) << name << ": [" << l << "]";
    }
    // The declared lambda works unchanged on the side file, because the head pattern stops at the
    // opening parenthesis and ignores the trailing "external;".
    EXPECT_EQ(declared(side, "// Routine declarations", "// ~Routine declarations", pascalHead), pascalDeclared)
        << name;
  }
}

TEST(Ft8xxPascalDriver, FrameAndConstantBlocks) {
  TDriverFixture f;
  StaticButtons(f);
  const TStringList m = f.PascalDriver();
  const TStringList side = f.Side();
  // The count passed to Excerpt must equal the number of expected lines, here 14; change both
  // together when the head of the unit changes.
  EXPECT_EQ(Excerpt(m, "unit Demo_driver;", 14),
            (TStringList{"unit Demo_driver;", "", "uses Demo_types, Demo_objects, Demo_resources, Demo_events_code;", "",
                         "// TFT module connections", "var FT800_RST: sbit at PORTD.B0;",
                         "var FT800_CS: sbit at PORTD.B1;", "var FT800_RST_Direction: sbit at DDRD.B0;",
                         "var FT800_CS_Direction: sbit at DDRD.B1;", "// ~TFT module connections", "", "",
                         "// Text alignment", "// Usage: internally used by PNRA stack"}))
      << Joined(m);
  // The spaces after the colons are part of the expectation: they keep the types of a block
  // aligned. The shifts are written as "shl", the Pascal operator.
  for (const char* line :
       {"const taRightX:  TTextAlign = 6;", "const PNRA_LOAD_RES_NONE:    byte = 0x00; // do not load g-ram resources",
        "const PNRA_SNDACT_STOP: byte = 2;", "const PNRA_EVT_UP:    byte = 0;", "const PNRA_EVT_PRESS: byte = 3;",
        "const PNRA_INT_REPAINT_ON_DOWN:     byte = 1 shl 0;", "const PNRA_INT_INTRINSIC_CLICK_EFF: byte = 1 shl 3;",
        "const PNRA_OT_CBUTTON: byte = 1;", "// ~Text alignment", "// Default configuration parameters",
        "// ~Default configuration parameters"})
    EXPECT_TRUE(Has(m, line)) << line << "\n" << Joined(m);
  // The side file repeats the declarations without their values: "byte = 0;" in the unit becomes
  // "byte; external;" here, with the alignment kept.
  for (const char* line :
       {"const PNRA_DISPLAY_EFF_NONE:        byte; external;", "const PNRA_EVT_UP:    byte; external;",
        "const PNRA_INT_REPAINT_ON_DOWN:     byte; external;", "const PNRA_FT800_CONFIG_PWM: TFT800PWM; external;",
        "const PNRA_FT800_CONFIG_AUDIO: TFT800Audio; external;",
        "const PNRA_FT800_CONFIG_TOUCH: TFT800Touch; external;", "var TouchS: TTouchStat; external;"})
    EXPECT_TRUE(Has(side, line)) << line << "\n" << Joined(side);
  // A configuration record: the padded values, "//" comments, ");".
  EXPECT_EQ(Excerpt(m, "const PNRA_FT800_CONFIG_PWM: TFT800PWM =", 6),
            (TStringList{"const PNRA_FT800_CONFIG_PWM: TFT800PWM =", "(",
                         "  " + Pad("250,", 16) + " // Freq = PWM frequency - 14 bits",
                         "  " + Pad("128", 16) + " // Duty = PWM duty cycle, 0 to 128 is the range", ");", ""}))
      << Joined(m);
  // The unit ends with the implementation's routines and "end.", its
  // head with two empty lines after the routine declarations.
  const size_t impl = IndexOf(m, "implementation");
  // If the keyword were missing, impl would equal m.size() and the window below would run past the
  // end.
  ASSERT_LT(impl, m.size());
  // Takes six lines, three before the keyword and three from it on, which fixes the two empty
  // lines above it and the first routine below it.
  EXPECT_EQ(TStringList(m.begin() + long(impl) - 3, m.begin() + long(impl) + 3),
            (TStringList{"// ~Routine declarations", "", "", "implementation", "",
                         "function IsInsideObject(AObjInfo: TObjInfoPtr; X: word; Y: word): byte;"}));
}

// The audio record keeps its seven values (no ReadPtr; the format value is
// "Format"), against the BASIC record's eight.
TEST(Ft8xxPascalDriver, AudioRecordHasSevenValues) {
  TDriverFixture f;
  StaticButtons(f);
  const TStringList m = f.PascalDriver();
  // Builds one line of the record. The comma belongs to the padded value, so "0," gets 14 spaces
  // and the last value, "0" without a comma, gets 15; the comments line up either way.
  auto value = [](const std::string& v, const std::string& comment) { return "  " + Pad(v, 16) + " // " + comment; };
  EXPECT_EQ(Excerpt(m, "const PNRA_FT800_CONFIG_AUDIO: TFT800Audio =", 10),
            (TStringList{"const PNRA_FT800_CONFIG_AUDIO: TFT800Audio =", "(", value("0,", "Volume"),
                         value("0,", "StartAddress"), value("0,", "Length"), value("8000,", "Frequency"),
                         value("0,", "Format"), value("0,", "Loop = audio playback mode"), value("0", "Play"), ");"}))
      << Joined(m);
  const TStringList basic = f.BasicDriver();
  // The BASIC head line ends in a space, which the exact comparison needs.
  const size_t at = IndexOf(basic, "const PNRA_FT800_CONFIG_AUDIO as TFT800Audio = ");
  // Covers a missing head as well, since at would then be basic.size(). It must hold before the
  // fixed offsets are used.
  ASSERT_LT(at + 11, basic.size());
  // Counted from the head: the opening parenthesis is at 1, the eight values are at 2 to 9 and the
  // closing parenthesis is at 10. ReadPtr is the fourth value and so sits at 5.
  EXPECT_EQ(basic[at + 10], ")");
  EXPECT_NE(basic[at + 5].find("' ReadPtr"), std::string::npos);
}

// By ID with constant screens, by pointer with RAM screens only.
TEST(Ft8xxPascalDriver, ScreenFormsByIdAndByPointer) {
  {
    TDriverFixture f;
    // One constant screen next to a RAM screen is enough for the ID form. Each is the first entry
    // of its own table, yet their IDs differ: 32768 for Home in CScreens and 0 for MainMenu in
    // DScreens.
    auto& home = f.AddScreen("Home", true);
    auto& main = f.AddScreen("MainMenu");
    f.AddWidget(home, "Button1", 2);
    f.AddWidget(main, "Spinner1", 34);
    const TStringList m = f.PascalDriver();
    const TStringList side = f.Side();
    for (const char* line :
         {"const HomeScreenID    : word = 32768;", "const MainMenuScreenID: word = 0;",
          "const DScreens: array[1] of TScreenPtr = (", "  @MainMenu        // matching ID: MainMenuScreenID = 0",
          "const CScreens: array[1] of TCScreenPtr = (", "  @Home            // matching ID: HomeScreenID = 32768",
          "); code; far;", "var CurrentOvScreen: TOvScreen;", "var CurrentScreenID: word;", "var TouchS: TTouchStat;",
          "var ScreensEveAnimationTable : array[2] of TBytePtr;",
          "procedure DrawScreenO(aScreenID: word; aOptions: byte);", "procedure DrawScreen(aScreenID: word);",
          "function  DrawEveSpinner(AEveSpinner: TEveSpinnerPtr) : byte;"})
      EXPECT_TRUE(Has(m, line)) << line << "\n" << Joined(m);
    // The colon matters: without it the text would also match "CurrentScreenID", which this form
    // must contain.
    EXPECT_FALSE(Contains(m, "CurrentScreen:"));
    // Declarations: Enable before Disable; definitions: Disable first.
    const std::string enable = "procedure EnableEveAnimation(aScreenID : dword; AEveAnimation : TBytePtr);";
    const std::string disable = "procedure DisableEveAnimation(aScreenID : word);";
    const size_t impl = IndexOf(m, "implementation");
    // IndexOf finds the first occurrence, which is the declaration. If both lines were missing the
    // two sides would be size + 1 and size, so the check would still fail.
    EXPECT_EQ(IndexOf(m, enable) + 1, IndexOf(m, disable));
    // Starting at the implementation keyword skips the declarations and finds the definitions,
    // whose head lines are the same text.
    const auto secondEnable = std::find(m.begin() + long(impl), m.end(), enable) - m.begin();
    const auto secondDisable = std::find(m.begin() + long(impl), m.end(), disable) - m.begin();
    EXPECT_LT(secondDisable, secondEnable);
    // A missing definition of Enable would give m.size() and so pass the order check above; this
    // closes that gap.
    EXPECT_LT(size_t(secondEnable), m.size());
    // The storage words of a constant table stay in front of "external;", while its initial values
    // are left out.
    for (const char* line : {"const HomeScreenID    : word; external;", "const CScreens: array[1] of TCScreenPtr; code; far; external;",
                             "var CurrentScreenID: word; external;",
                             "procedure EnableEveAnimation(aScreenID : dword; AEveAnimation : TBytePtr); external;"})
      EXPECT_TRUE(Has(side, line)) << line << "\n" << Joined(side);
  }
  {
    TDriverFixture f;
    RamOnly(f);
    // Screens[0] is Home, the first screen RamOnly adds. The screen saver supplies the animated
    // widget whose routine is examined below.
    f.AddWidget(*f.Screens[0], "Saver1", 35);
    const TStringList m = f.PascalDriver();
    for (const char* line : {"var CurrentScreen: ^TScreen;", "procedure DrawScreenO(aScreen: ^TScreen; aOptions: byte);",
                             "procedure DrawScreen(aScreen: ^TScreen);"})
      EXPECT_TRUE(Has(m, line)) << line << "\n" << Joined(m);
    EXPECT_FALSE(Contains(m, "CurrentOvScreen:"));
    // The part is searched for without a prefix, so it rules out screen constants, parameters and
    // the current-ID variable alike.
    EXPECT_FALSE(Contains(m, "ScreenID"));
    const std::string disable = "procedure DisableEveAnimation(AScreen : ^TScreen);";
    const std::string enable = "procedure EnableEveAnimation(AScreen : ^TScreen; AEveAnimation : TBytePtr);";
    // In the pointer form Disable is declared directly before Enable, the reverse of the ID form
    // above.
    EXPECT_EQ(IndexOf(m, disable) + 1, IndexOf(m, enable)) << Joined(m);
    EXPECT_EQ(Excerpt(Routine(m, "procedure DrawEveScreenSaver("),
                      "procedure DrawEveScreenSaver(AEveScreenSaver: TEveScreenSaverPtr);", 5),
              (TStringList{"procedure DrawEveScreenSaver(AEveScreenSaver: TEveScreenSaverPtr);",
                           "var animationPtr : ^TBytePtr;", "begin", "  animationPtr := CurrentScreen^.EveAnimation;",
                           "  if(animationPtr^ = TBytePtr(AEveScreenSaver)) then"}))
        << Joined(m);
  }
}

// Heads, locals and the first statements of the run-time routines, and
// the places where Pascal writes more than the mapping.
TEST(Ft8xxPascalDriver, RoutineHeadsLocalsAndDifferences) {
  TDriverFixture f;
  // The design has both constant and RAM objects, so the routines contain both kinds of pointer
  // locals. Its constant screen also means the ID form is expected throughout.
  EveryType(f);
  const TStringList m = f.PascalDriver();
  // Per routine: lines that follow each other in it.
  const std::vector<std::pair<std::string, TStringList>> excerpts = {
      {"function GetActiveObjectByTag(",
       {"function GetActiveObjectByTag(ATag: byte; AObjInfo: TObjInfoPtr): byte;", "var i: byte;",
       "var pButton:         ^TButton;"}},
      {"function GetActiveObjectByXY(",
       {"function GetActiveObjectByXY(X: integer; Y: integer; AObjInfo: TObjInfoPtr): byte;", "var i: byte;",
       "    hiOrder: integer;", "var pButton:         ^TButton;"}},
      {"function GetActiveObjectByTag(",
       {"  // clear current object info", "  memset(TBytePtr(AObjInfo), 0, sizeof(TObjInfo));"}},
      {"function GetActiveObjectByTag(",
       {"  // Button", "  i    := CurrentOvScreen.ButtonsCount;",
       "  ptrO := CurrentOvScreen.Buttons+CurrentOvScreen.ButtonsCount-1;", "  while (i) do", "  begin",
       "    pButton := TButtonPtr(ptrO^);"}},
      {"function GetActiveObjectByTag(",
       {"        AObjInfo^.Obj   := TPointer(pButton);", "        AObjInfo^.Type_  := PNRA_OT_BUTTON;"}},
      {"function GetActiveObjectByTag(",
       {"        if ((pButton^.Press_Color <> pButton^.Color) or",
       "            ((pButton^.Gradient <> _FT800_BRUSH_GR_NONE) and",
       "             (pButton^.Press_ColorTo <> pButton^.ColorTo))) then"}},
      {"function GetActiveObjectByTag(",
       {"    Dec(ptrO);", "    Dec(i);", "  end;"}},
      {"function IsInsideObject(",
       {"function IsInsideObject(AObjInfo: TObjInfoPtr; X: word; Y: word): byte;", "var ptrPressRect:   TRectPtr;",
       "    ptrPressCircle: TRectPtr;", "var ptrPressRectC:   TCRectPtr;", "    ptrPressCircleC: TCRectPtr;", "begin"}},
      {"function IsInsideObject(",
       {"    // Button", "    PNRA_OT_BUTTON: begin",
       "      ptrPressRect := TRectPtr(TPointer(@TButtonPtr(AObjInfo^.Obj)^.Left));", "    end;"}},
      {"function IsInsideObject(",
       {"  if (ptrPressRect) then", "  begin", "    if (ptrPressRect^.Left <= X) then",
       "      if (ptrPressRect^.Top  <= Y) then", "        if (ptrPressRect^.Left+ptrPressRect^.Width-1 >= X) then",
       "          if (ptrPressRect^.Top+ptrPressRect^.Height-1 >= Y) then", "            Result := 1;", "  end",
       "  else if (ptrPressRectC) then", "  begin"}},
      {"procedure ProcessEvent(",
       {"procedure ProcessEvent(pEvent: ^TEvent);", "begin", "  if (pEvent) then", "  begin",
       "    if (pEvent^.Sound.SndAct = PNRA_SNDACT_PLAY) then",
       "      FT800_Sound_SetAndPlay(pEvent^.Sound.Effect, pEvent^.Sound.Pitch, pEvent^.Sound.Volume)",
       "    else if (pEvent^.Sound.SndAct = PNRA_SNDACT_STOP) then", "      FT800_Sound_Stop();"}},
      {"procedure OnEvent(",
       {"procedure OnEvent(AObjInfo: TObjInfoPtr; AEventType: byte);", "var ppEvent: ^^TEvent;",
       "    pEvent:   ^TEvent;", "var ppEventC: ^code far ^TCEvent;"}},
      {"procedure OnEvent(",
       {"    // Button", "    PNRA_OT_BUTTON: begin", "      ppEvent := (@TButtonPtr(AObjInfo^.Obj)^.OnUp);",
       "      ppEvent := ppEvent + AEventType;", "      pEvent  := ppEvent^;", "    end;"}},
      {"procedure ProcessIntrinsicClickEffects(",
       {"procedure ProcessIntrinsicClickEffects(AObjInfo: TObjInfoPtr); ", "var i: byte;", "    toggleStepVal: integer;",
       "const TOGGLE_STEP_CNT: byte = 15;", "begin"}},
      {"procedure ProcessIntrinsicClickEffects(",
       {"      for i:=1 to TOGGLE_STEP_CNT do", "      begin"}},
      {"procedure Process_TP_Up(",
       {"procedure Process_TP_Up();", "var isClick: byte;", "    actObj:  TObjInfo;", "begin"}},
      {"procedure Process_TP_Up(",
       {"  memset(TBytePtr(@TouchS.ActObjInfo), 0, sizeof(TObjInfo));"}},
      {"procedure ProcessPNRAStack(",
       {"procedure ProcessPNRAStack();", "var Tag, oldTag: byte;", "    X, Y: word;", "begin"}},
      {"procedure DrawScreenO(",
       {"procedure DrawScreenO(aScreenID: word; aOptions: byte);", "var cOrder, saveOrder: byte;",
       "var actObjOrder: integer;", "var pwmDuty: byte;", "  // counter variables", "var cntButton:         byte;"}},
      {"procedure DrawScreenO(",
       {"  // pointer variables", "var pButton:         ^code far ^TButton;"}},
      {"procedure DrawScreenO(",
       {"    memset(@TouchS.ActObjInfo, 0, sizeof(TObjInfo));"}},
      {"procedure DrawObject(",
       {"procedure DrawObject(aObj: TPointer; aObjType: byte);", "var drawHandler: TDrawHandler;", "begin",
       "  drawHandler := TDrawHandler(DrawHandlerTable[aObjType]);"}},
      {"procedure SetCurrentOvScreenByIndex(",
       {"procedure SetCurrentOvScreenByIndex(aScreenID: word);", "begin",
       "  memset(TBytePtr(@CurrentOvScreen), 0, sizeof(CurrentOvScreen));"}},
      {"procedure DrawEveScrollBar(",
       {"procedure DrawEveScrollBar(AEveScrollBar: TEveScrollbarPtr);", "var drawOptions: dword;", "begin",
       "  if (AEveScrollBar^.Visible) then", "  begin"}},
      {"function DrawEveSpinner(",
       {"function DrawEveSpinner(AEveSpinner: TEveSpinnerPtr) : byte;", "var animationPtr : ^TBytePtr;", "begin",
       "  animationPtr := CurrentOvScreen.EveAnimation;", "  if(animationPtr^ = TBytePtr(AEveSpinner)) then"}},
      {"procedure GetEveSketchBmpCfg(",
       {"procedure GetEveSketchBmpCfg(AEveSketch : ^TEveSketch; xPos, yPos : ^integer; bmpCfg : ^TFT800BmpConfig);",
       "var", "  tmpPenW : word;", "begin", "  tmpPenW := (AEveSketch^.Pen_Width/2) + 1;", "", "  if (xPos <> 0) then",
       "    xPos^ := AEveSketch^.Left + tmpPenW;"}},
      {"procedure DrawEveSketch(",
       {"procedure DrawEveSketch(AEveSketch: TEveSketchPtr);", "var", "  bmpCfg : TFT800BmpConfig;",
       "  sketchBmpX, sketchBmpY : integer;", "  animationPtr : ^TBytePtr;", "begin"}},
      {"procedure DrawEveSketch(",
       {"    else if (AEveSketch^.Pen_Width > 0) then", "    begin"}},
      {"procedure LoadCurrentScreenResToGRAM(",
       {"procedure LoadCurrentScreenResToGRAM(loadOptions: byte);", "var i: byte;", "    currSource: longint;",
       "    tmpDynResStart: dword;"}},
      {"procedure LoadCurrentScreenResToGRAM(",
       {"  bmpCfg     : TFT800BmpConfig;", "  eveSketchRawBmpSize : dword;", "begin"}},
      {"procedure InitObjects(",
       {"procedure InitObjects();", "begin", "// Table of animations", "  ScreensEveAnimationTable[0] := 0;"}},
      {"procedure InitPNRAStack(",
       {"procedure InitPNRAStack();", "type TFT800PWMPtr            = ^TFT800PWM;",
       "     TFT800GPIOPtr           = ^TFT800GPIO;"}},
      {"procedure InitPNRAStack(",
       {"var   cfgBuff: array[sizeof(TFT800Display)] of byte;", "const calText = 'Touch blinking point on the screen!';",
       "begin"}},
      {"procedure InitPNRAStack(",
       {"  FT800_Touch_Calibrate(_FT800_FONT_ROBOTO_SIZE_10,  @calText);"}},
      {"procedure InitPNRAStack(",
       {"  memset(@TouchS, 0, sizeof(TTouchStat));", "  memset(@CurrentOvScreen, 0, sizeof(TOvScreen));",
       "  CurrentScreenID := 0xFFFF;"}},
  };
  // A routine may appear several times in the table because its checked passages do not follow
  // each other directly. Each passage is compared as a block, so a line inserted in the middle of
  // one fails the check.
  for (const auto& [routine, e] : excerpts) {
    const TStringList r = Routine(m, routine);
    EXPECT_FALSE(r.empty()) << routine;
    // Excerpt starts at the first line equal to e.front(). The opening line of a new entry must
    // therefore be the first of its kind in the routine, or the comparison begins at the wrong
    // place.
    EXPECT_EQ(Excerpt(r, e.front(), e.size()), e) << Joined(r);
  }
  const TStringList onEvent = Routine(m, "procedure OnEvent(");
  // The next check indexes back from the end, so an empty or truncated routine has to stop the
  // test here.
  ASSERT_GT(onEvent.size(), 2u);
  // Index -2 from end() is the line before the closing "end;", so the event for constant objects
  // has to be processed as the last statement of the routine.
  EXPECT_EQ(onEvent.end()[-2], "    ProcessCEvent(pEventC);");
  EXPECT_TRUE(Has(m, "  end; // end switch"));
}

// Without the touch panel no search, event or touch routine is written;
// RAM objects alone declare only the RAM pointers.
TEST(Ft8xxPascalDriver, TouchOffAndRamObjectsOnly) {
  {
    TDriverFixture f;
    StaticButtons(f);
    // The flag has to be changed before the driver is generated, as the choice of routines is made
    // then.
    f.Project.TouchPanelEnabled = false;
    const TStringList m = f.PascalDriver();
    // The checks below look for absent text and would all succeed on an empty list, so an empty
    // driver must stop the test.
    ASSERT_FALSE(m.empty());
    for (const char* name :
         {"ProcessPNRAStack", "GetActiveObjectByTag", "GetActiveObjectByXY", "OnEvent(", "Process_TP_", "Calibrate"})
      EXPECT_FALSE(Contains(m, name)) << name;
    // Initialisation is still needed without touch; what must go from it is the calibration call,
    // which the "Calibrate" entry above covers.
    EXPECT_TRUE(Has(m, "procedure InitPNRAStack();"));
  }
  {
    TDriverFixture f;
    RamOnly(f);
    const TStringList m = f.PascalDriver();
    EXPECT_EQ(Excerpt(m, "function IsInsideObject(AObjInfo: TObjInfoPtr; X: word; Y: word): byte;", 4),
              (TStringList{"function IsInsideObject(AObjInfo: TObjInfoPtr; X: word; Y: word): byte;",
                           "var ptrPressRect:   TRectPtr;", "    ptrPressCircle: TRectPtr;", "begin"}));
    EXPECT_EQ(Excerpt(m, "procedure OnEvent(AObjInfo: TObjInfoPtr; AEventType: byte);", 4),
              (TStringList{"procedure OnEvent(AObjInfo: TObjInfoPtr; AEventType: byte);", "var ppEvent: ^^TEvent;",
                           "    pEvent:   ^TEvent;", "begin"}));
    // The whole unit is searched, so neither a declaration nor a use of the constant pointer may
    // remain.
    EXPECT_FALSE(Contains(m, "ptrPressRectC"));
    // The part "pEventC" also occurs within "ppEventC", so one search rules out both locals.
    EXPECT_FALSE(Contains(Routine(m, "procedure OnEvent("), "pEventC"));
    // The found object is stored untyped, as with constant objects.
    EXPECT_TRUE(Has(Routine(m, "function GetActiveObjectByTag("), "        AObjInfo^.Obj   := TPointer(pButton);"));
    // The statement is the same as in the tag search but sits deeper, at 14 spaces instead of 8,
    // and the exact match depends on that.
    EXPECT_TRUE(Has(Routine(m, "function GetActiveObjectByXY("), "              AObjInfo^.Obj   := TPointer(pButton);"));
  }
}

// On 32-bit architectures constant objects are reached through untyped
// pointers: the tag search's list pointer and found object, the event
// records' address, one pair of hit-test pointers.
TEST(Ft8xxPascalDriver, ConstantObjectsOn32BitArchitectures) {
  TDriverFixture f;
  f.Board().Architecture = qb::designer::_arARM;
  StaticButtons(f);
  // A RAM button beside the constant ones puts both forms into one driver, so the untyped casts
  // can be checked next to the unchanged RAM lines.
  f.AddWidget(f.AddScreen("Second"), "Button3", 1);
  const TStringList m = f.PascalDriver();
  const TStringList tag = Routine(m, "function GetActiveObjectByTag(");
  // Only the list of constant buttons gets the TPointer cast; the next check requires the RAM list
  // to keep its plain assignment.
  EXPECT_TRUE(Has(tag, "  ptrO := TPointer(CurrentOvScreen.CButtons+CurrentOvScreen.CButtonsCount-1);")) << Joined(tag);
  EXPECT_TRUE(Has(tag, "  ptrO := CurrentOvScreen.Buttons+CurrentOvScreen.ButtonsCount-1;")) << Joined(tag);
  EXPECT_TRUE(Has(tag, "        AObjInfo^.Obj   := TPointer(pCButton);")) << Joined(tag);
  const TStringList onEvent = Routine(m, "procedure OnEvent(");
  // The same split applies to the event records: the address of a constant object's OnUp passes
  // through TPointer, so ppEvent can serve both kinds.
  EXPECT_TRUE(Has(onEvent, "      ppEvent := TPointer(@TCButtonPtr(AObjInfo^.Obj)^.OnUp);")) << Joined(onEvent);
  EXPECT_TRUE(Has(onEvent, "      ppEvent := (@TButtonPtr(AObjInfo^.Obj)^.OnUp);")) << Joined(onEvent);
  EXPECT_EQ(Excerpt(m, "function IsInsideObject(AObjInfo: TObjInfoPtr; X: word; Y: word): byte;", 4),
            (TStringList{"function IsInsideObject(AObjInfo: TObjInfoPtr; X: word; Y: word): byte;",
                         "var ptrPressRect:   TRectPtr;", "    ptrPressCircle: TRectPtr;", "begin"}));
}

// A side file that cannot be written: the dialog names it, no unit.
TEST(Ft8xxPascalDriver, UnwritableSideFile) {
  TDriverFixture f;
  StaticButtons(f);
  // Creates a directory at the path of the side file, so it cannot be opened for writing whatever
  // rights the user has. The child "x" keeps it from being empty, so a plain remove would fail
  // too.
  std::filesystem::create_directories(f.Folder / "Demo_driver.inc" / "x");
  // The generator is called directly because PascalDriver would report the null result, which is
  // expected here, as a failure.
  f.Pascal.FillUsedObjectTypes();
  EXPECT_EQ(f.Pascal.GenerateDriver(), nullptr);
  EXPECT_NE(f.Shown().find("Demo_driver.inc cannot be written"), std::string::npos) << f.Shown();
}

// The line mapping of the unit's head, case by case.
TEST(Ft8xxPascalDriver, DeclarationLineMapping) {
  using ft8xx::PascalDeclarationLine;
  using ft8xx::PascalRoutineHead;
  // Each case holds the BASIC line, the external flag and the Pascal line. The colon goes right
  // after a constant's name and the spaces behind it stay: "ALL     as byte" becomes "ALL:
  // byte". An array size moves in front of its type, so "TScreenPtr[3]" becomes "array[3] of
  // TScreenPtr".
  const std::vector<std::tuple<std::string, bool, std::string>> cases = {
      {"' Text alignment", false, "// Text alignment"},
      {"' End TFT module connections", false, "// ~TFT module connections"},
      {"const PNRA_LOAD_RES_ALL     as byte = 0x03 ' load g-ram resources for all objects", false,
       "const PNRA_LOAD_RES_ALL:     byte = 0x03; // load g-ram resources for all objects"},
      {"const PNRA_LOAD_RES_ALL as byte external", true, "const PNRA_LOAD_RES_ALL: byte; external;"},
      {"const  PNRA_FT800_CONFIG_GPIO as TFT800GPIO external", true,
       "const PNRA_FT800_CONFIG_GPIO: TFT800GPIO; external;"},
      {"const DScreens as TScreenPtr[3] code far external", true,
       "const DScreens: array[3] of TScreenPtr; code; far; external;"},
      {") code far", false, "); code; far;"},
      {"dim ScreensEveAnimationTable as TBytePtr[4] external", true,
       "var ScreensEveAnimationTable : array[4] of TBytePtr; external;"},
      {"dim CurrentScreen as TScreenPtr", false, "var CurrentScreen: ^TScreen;"},
      {"sub function  DrawEveSpinner(dim AEveSpinner as TEveSpinnerPtr) as byte external", true,
       "function  DrawEveSpinner(AEveSpinner: TEveSpinnerPtr) : byte; external;"},
  };
  for (const auto& [basic, external, pascal] : cases) EXPECT_EQ(PascalDeclarationLine(basic, external), pascal) << basic;
  // A comma between two "dim" groups becomes ";", while the comma inside "xPos, yPos" stays, since
  // both names share one type.
  EXPECT_EQ(PascalRoutineHead("sub procedure GetEveSketchBmpCfg(dim A as ^TEveSketch, dim xPos, yPos as ^integer)"),
            "procedure GetEveSketchBmpCfg(A: ^TEveSketch; xPos, yPos: ^integer)");
  // Covers the renamed types, longword to dword and float to real, and the space after the opening
  // parenthesis, which is dropped.
  EXPECT_EQ(PascalRoutineHead("sub function F( dim X as longword) as float"), "function F(X: dword): real");
}

}  // namespace
}  // namespace test_pascal_driver
}  // namespace qb::generators::test
