// Process_TP_Press, Process_TP_Down and Process_TP_Up in C and Pascal, read
// against lines written by hand from the syntax table of the dispatch.
#include <gtest/gtest.h>

#include <algorithm>

#include "designer/generators/touch_processing.h"
#include "tests/support/screen_fixture.h"

namespace qb::generators::test {
namespace {

using namespace qb::designer;

bool Has(const TStringList& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(ScreenDispatchCPascal, PressRoutineOfOneButton) {
  {
    TScreenFixture f({}, olC);
    f.AddButton(f.AddScreen("Main"), "B1");
    f.Generator.FillUsedObjectTypes();
    TStringList lines;
    AddProcessTPPress(f.Context, lines);
    EXPECT_EQ(lines, (TStringList{"",
                                  "void Process_TP_Press(unsigned int X, unsigned int Y) {",
                                  "",
                                  "  exec_button         = 0;",
                                  "",
                                  "  Get_Object(X, Y);",
                                  "",
                                  "  if (_object_count != -1) {",
                                  "    if (_object_count == button_order) {",
                                  "      if (exec_button->Active != 0) {",
                                  "        if (exec_button->OnPressPtr != 0) {",
                                  "          exec_button->OnPressPtr();",
                                  "          return;",
                                  "        }",
                                  "      }",
                                  "    }",
                                  "",
                                  "  }",
                                  "}",
                                  ""}));
  }
  {
    TScreenFixture f({}, olPascal);
    f.AddButton(f.AddScreen("Main"), "B1");
    f.Generator.FillUsedObjectTypes();
    TStringList lines;
    AddProcessTPPress(f.Context, lines);
    EXPECT_EQ(lines, (TStringList{"",
                                  "procedure Process_TP_Press( X : word; Y : word); // static",
                                  "  begin",
                                  "",
                                  "    exec_button         := 0;",
                                  "",
                                  "    Get_Object(X, Y);",
                                  "",
                                  "    if (_object_count <> -1) then",
                                  "      begin",
                                  "        if (_object_count = button_order) then",
                                  "          begin",
                                  "            if (exec_button^.Active <> 0) then",
                                  "              begin",
                                  "                if (exec_button^.OnPressPtr <> 0) then",
                                  "                  begin",
                                  "                    exec_button^.OnPressPtr^();",
                                  "                    exit;",
                                  "                  end;",
                                  "              end;",
                                  "          end;",
                                  "",
                                  "      end;",
                                  "  end;",
                                  ""}));
  }
}

// Down records the pressed object through the pointer cast of the table;
// Up selects the release case, toggles a check box and sets a radio button.
TEST(ScreenDispatchCPascal, DownAndUpPieces) {
  for (const uint8_t language : {olC, olPascal}) {
    SCOPED_TRACE(int(language));
    const bool c = language == olC;
    TScreenFixture f({}, language);
    TFixtureScreen& s = f.AddScreen("Main");
    f.AddButton(s, "B1");
    f.Add<TCheckBoxStandIn>(s, "Check1");
    f.Add<TRadioButtonStandIn>(s, "Radio1");
    f.Generator.FillUsedObjectTypes();
    TStringList down, up;
    AddProcessTPDown(f.Context, down);
    AddProcessTPUp(f.Context, up);
    // Only dynamic objects: the pointer cast is TBytePtr, "(void *)" in C.
    EXPECT_TRUE(Has(down, c ? "        PressedObject = (void *)exec_button;"
                            : "                PressedObject := TBytePtr(exec_button);"));
    EXPECT_TRUE(Has(down, c ? "        PressedObjectType = 0;" : "                PressedObjectType := 0;"));
    EXPECT_TRUE(Has(down, c ? "          object_pressed = 1;" : "                    object_pressed := 1;"));
    EXPECT_TRUE(Has(down, c ? "          exec_button->OnDownPtr();" : "                    exec_button^.OnDownPtr^();"));
    if (c) {
      EXPECT_EQ(up[0], "void Process_TP_Up(unsigned int X, unsigned int Y) {");
      EXPECT_EQ(up[2], "  switch (PressedObjectType) {");
      EXPECT_TRUE(Has(up, "    case 0: {"));
      EXPECT_TRUE(Has(up, "        exec_button = (TButton*)PressedObject;"));
      EXPECT_TRUE(Has(up, "        if ((exec_button->PressColEnabled != 0) && (exec_button->OwnerScreen == CurrentScreen)) {"));
      EXPECT_TRUE(Has(up, "        exec_checkbox = (TCheckBox*)PressedObject;"));
      EXPECT_TRUE(Has(up, "      break;"));
      const TStringList toggle = {"          if (exec_checkbox->Checked != 0)", "            exec_checkbox->Checked = 0;",
                                  "          else", "            exec_checkbox->Checked = 1;",
                                  "          DrawCheckBox(exec_checkbox);"};
      EXPECT_NE(std::search(up.begin(), up.end(), toggle.begin(), toggle.end()), up.end());
      EXPECT_TRUE(Has(up, "          if (exec_radio_button->Checked == 0) {"));
      EXPECT_TRUE(Has(up, "            exec_radio_button->Checked = 1;"));
      EXPECT_TRUE(Has(up, "          exec_button->OnUpPtr();"));
      EXPECT_TRUE(Has(up, "            exec_button->OnClickPtr();"));
      EXPECT_EQ(TStringList(up.end() - 4, up.end()),
                (TStringList{"  PressedObject = 0;", "  PressedObjectType = -1;", "}", ""}));
    } else {
      EXPECT_EQ(up[0], "procedure Process_TP_Up( X : word; Y : word); // static");
      EXPECT_EQ(up[3], "    case PressedObjectType of");
      EXPECT_TRUE(Has(up, "      0 : begin"));
      EXPECT_TRUE(Has(up, "              exec_button := ^TButton(PressedObject);"));
      EXPECT_TRUE(Has(up, "              exec_checkbox := ^TCheckBox(PressedObject);"));
      const TStringList toggle = {"                    if exec_checkbox^.Checked <> 0 then",
                                  "                      exec_checkbox^.Checked := 0", "                    else",
                                  "                      exec_checkbox^.Checked := 1;"};
      EXPECT_NE(std::search(up.begin(), up.end(), toggle.begin(), toggle.end()), up.end());
      EXPECT_TRUE(Has(up, "                    exec_button^.OnUpPtr();"));
      EXPECT_TRUE(Has(up, "                        exec_button^.OnClickPtr^();"));
      EXPECT_EQ(TStringList(up.end() - 4, up.end()),
                (TStringList{"    PressedObject := 0;", "    PressedObjectType := -1;", "  end;", ""}));
      // Every block that begins ends.
      long depth = 0;
      for (const std::string& l : up) {
        const std::string t = platform::Trim(l);
        if (t == "begin" || t.size() > 6 && t.compare(t.size() - 6, 6, " begin") == 0 ||
            t == "case PressedObjectType of")
          ++depth;
        if (t == "end;") --depth;
      }
      EXPECT_EQ(depth, 0);
    }
  }
}

}  // namespace
}  // namespace qb::generators::test
