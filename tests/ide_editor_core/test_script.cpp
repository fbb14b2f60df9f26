#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "command_support.h"

namespace qb::ide::editor::testing {
namespace test_script {
namespace {

// A small script language for driving the editor as a user's keys do:
//   type <text>        every character as ecChar
//   key <Mods+Key>     a key through the keystroke list (Ctrl, Shift, Alt)
//   cmd <name>         a command by its name
void RunScript(TCustomSynEdit& ed, const std::string& script) {
  static const std::map<std::string, int> keys = {
      {"Left", VK_LEFT},   {"Right", VK_RIGHT}, {"Up", VK_UP},         {"Down", VK_DOWN},
      {"Home", VK_HOME},   {"End", VK_END},     {"Return", VK_RETURN}, {"Back", VK_BACK},
      {"Delete", VK_DELETE}, {"Tab", VK_TAB},
  };
  static const std::map<std::string, TSynEditorCommand> commands = {
      {"ecUpperCaseBlock", ecUpperCaseBlock},
      {"ecLowerCaseBlock", ecLowerCaseBlock},
      {"ecToggleCaseBlock", ecToggleCaseBlock},
      {"ecTitleCase", ecTitleCase},
  };
  std::istringstream in(script);
  std::string line;
  while (std::getline(in, line)) {
    size_t space = line.find(' ');
    std::string verb = line.substr(0, space);
    std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (verb == "type") {
      TypeText(ed, rest);
    } else if (verb == "key") {
      TShiftState shift = 0;
      size_t plus;
      while ((plus = rest.find('+')) != std::string::npos) {
        std::string mod = rest.substr(0, plus);
        shift |= mod == "Ctrl" ? ssCtrl : mod == "Shift" ? ssShift : ssAlt;
        rest = rest.substr(plus + 1);
      }
      auto k = keys.find(rest);
      int code = k != keys.end() ? k->second : rest[0];
      ASSERT_NE(Press(ed, code, shift), ecNone) << line;
    } else if (verb == "cmd") {
      auto c = commands.find(rest);
      ASSERT_NE(c, commands.end()) << line;
      Send(ed, c->second);
    } else if (!verb.empty()) {
      FAIL() << "unknown script line: " << line;
    }
  }
}

TEST(EditorScript, TypingMovingSelectingIndentingAndUndo) {
  EditorFixture f;
  f.ed.Lines().SetText("");
  RunScript(f.ed,
            "type dim count as byte\n"
            "key Return\n"
            "type   count = 1\n"
            "key Return\n"        // the new line takes the indent
            "type print count\n"  // "  print count", caret after it
            "key Ctrl+Left\n"     // to "count"
            "key Ctrl+Left\n"     // to "print"
            "key Ctrl+Shift+Right\n"
            "cmd ecUpperCaseBlock\n"  // "print " -> "PRINT ", still selected
            "key Home\n"
            "key Up\n"
            "key Up\n"
            "key Right\n"
            "key Right\n"
            "key Right\n"
            "key Right\n"
            "key Ctrl+Shift+C\n"  // column mode
            "key Shift+Right\n"
            "key Shift+Right\n"
            "key Shift+Right\n"
            "key Shift+Right\n"
            "key Shift+Right\n"
            "key Shift+Down\n"
            "key Shift+Down\n"    // columns 5..9 of rows 1..3
            "cmd ecLowerCaseBlock\n"
            "key Ctrl+Shift+N\n"  // normal mode: (5,1) to (10,3)
            "key Ctrl+Shift+I\n"  // every line two blanks in
            "key Ctrl+Shift+L\n"  // line mode: lines 1..3
            "cmd ecToggleCaseBlock\n"
            "key Ctrl+Shift+N\n"
            "key Down\n"          // no row below: the selection collapses
            "key Ctrl+Y\n"        // the last line is emptied
            "key Ctrl+Z\n"
            "key Ctrl+Z\n"        // the case toggle undone, its selection back
  );
  EXPECT_EQ(f.ed.GetText(), "  dim count as byte\r\n    count = 1\r\n    PRint count");
  EXPECT_EQ(f.ed.GetBlockBegin(), (TBufferCoord{7, 1}));
  EXPECT_EQ(f.ed.GetBlockEnd(), (TBufferCoord{12, 3}));
  EXPECT_EQ(f.ed.GetCaretXY(), (TBufferCoord{12, 3}));
  RunScript(f.ed, "key Ctrl+Shift+Z\n");
  EXPECT_EQ(f.ed.GetText(), "  DIM COUNT AS BYTE\r\n    COUNT = 1\r\n    prINT COUNT");
  EXPECT_EQ(f.ed.GetCaretXY(), (TBufferCoord{16, 3}));
  EXPECT_FALSE(f.ed.HasSelection());
  EXPECT_EQ(f.ed.SelectionMode(), smNormal);
  // Everything undone gives the empty text back; everything redone the
  // same text again.
  while (f.ed.CanUndo()) f.ed.Undo();
  EXPECT_EQ(f.ed.GetText(), "");
  while (f.ed.CanRedo()) f.ed.Redo();
  EXPECT_EQ(f.ed.GetText(), "  DIM COUNT AS BYTE\r\n    COUNT = 1\r\n");
}

// A column block grows from its anchor whichever key starts it: the rows
// first (a block no column wide), the columns first, or upwards.
TEST(EditorScript, ColumnBlocksKeepTheirAnchorWhicheverWayTheyStart) {
  struct Case {
    const char* name;
    TBufferCoord caret;
    const char* keys;
  };
  const Case cases[] = {
      {"rows first", {2, 1}, "key Shift+Down\nkey Shift+Down\nkey Shift+Right\nkey Shift+Right\n"},
      {"columns first", {2, 1}, "key Shift+Right\nkey Shift+Right\nkey Shift+Down\nkey Shift+Down\n"},
      {"upwards, rows first", {2, 3}, "key Shift+Up\nkey Shift+Up\nkey Shift+Right\nkey Shift+Right\n"},
      {"from the right end", {4, 1}, "key Shift+Down\nkey Shift+Down\nkey Shift+Left\nkey Shift+Left\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorFixture f;
    f.ed.Lines().SetText("abcdef\r\nghijkl\r\nmnopqr");
    f.ed.SetCaretXY(c.caret);
    RunScript(f.ed, std::string("key Ctrl+Shift+C\n") + c.keys + "key Delete\n");
    EXPECT_EQ(f.ed.GetText(), "adef\r\ngjkl\r\nmpqr");
    f.ed.Undo();
    EXPECT_EQ(f.ed.GetText(), "abcdef\r\nghijkl\r\nmnopqr");
  }
}

}  // namespace
}  // namespace test_script
}  // namespace qb::ide::editor::testing
