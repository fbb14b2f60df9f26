// The Pascal drawing routines as text: the statement terminator before
// "else", blocks and "else if" chains, the routine frames and locals, and
// the pieces the driver borrows. The expected lines are written out by
// hand from what Pascal output of each routine must hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "tests/screen_codegen_ft8xx/unit/pascal_fixture.h"

namespace qb::generators::test {
namespace test_pascal_drawing {
namespace {

using ft8xx::TCodeGeneratorFT800_Pascal;

std::string Joined(const TStringList& lines) {
  std::string text;
  for (const auto& l : lines) text += "[" + l + "]\n";
  return text;
}
std::string Pad(const std::string& s, int width) {
  return s.size() >= size_t(width) ? s : s + std::string(size_t(width) - s.size(), ' ');
}
std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}
std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? std::string() : TrimRight(s.substr(a));
}
// The lines from the one equal to `first` on, `count` of them.
TStringList Excerpt(const TStringList& lines, const std::string& first, size_t count) {
  auto at = std::find(lines.begin(), lines.end(), first);
  if (at == lines.end() || size_t(lines.end() - at) < count) return {};
  return TStringList(at, at + long(count));
}
// A routine from its "procedure" head to its closing "end;" at level 0.
TStringList Routine(const TStringList& lines, const std::string& head) {
  auto at = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(head, 0) == 0; });
  auto end = std::find(at, lines.end(), "end;");
  return at == lines.end() || end == lines.end() ? TStringList{} : TStringList(at, end + 1);
}

// Every type with a plain drawing frame on one screen (constant forms on
// a constant screen, RAM forms on a RAM screen).
struct TAllTypes {
  explicit TAllTypes(qb::designer::TArhitecture architecture = qb::designer::_arAVR) {
    f.Board().Architecture = architecture;
    auto& ram = f.AddScreen("Home");
    auto& constant = f.AddScreen("Second", true);
    for (int t = 1; t <= 44; ++t) {
      if (!TCodeGeneratorFT800_Pascal::HasPlainDrawFrame(t)) continue;
      f.AddWidget(IsStaticObjType(t) ? static_cast<TatDiagram&>(constant) : ram, "W" + std::to_string(t), t);
    }
    f.Generator.FillUsedObjectTypes();
    for (int t = 1; t <= 44; ++t)
      if (f.Generator.UsedTypes.Has(t)) f.Generator.AddPascalDrawRoutine(lines, t);
  }
  TFt8xxPascalFixture f;
  TStringList lines;
};

bool IsStatementLine(const std::string& t) {
  if (t.empty()) return false;
  static const std::regex notStatement(R"(^(if |if\(|else|begin$|end;?$|var |var$|const |procedure |while ))");
  return !std::regex_search(t, notStatement);
}

TEST(Ft8xxPascalDrawing, TerminatorOnlyWhereNoElseFollows) {
  // Every statement that an "else" or "else if" line follows has no ";",
  // every other one has it; a call spread over lines has it on its last
  // line. Checked over the drawing routine of every type.
  TAllTypes all;
  const TStringList& l = all.lines;
  ASSERT_GT(l.size(), 600u);
  int checked = 0, beforeElse = 0;
  for (size_t i = 0; i < l.size(); ++i) {
    const std::string t = Trim(l[i]);
    if (!IsStatementLine(t) || TrimRight(l[i]).back() == ',') continue;
    // The image's var block: "name : type;" lines.
    size_t next = i + 1;
    while (next < l.size() && Trim(l[next]).empty()) ++next;
    const bool elseFollows = next < l.size() && Trim(l[next]).rfind("else", 0) == 0;
    if (elseFollows) {
      ++beforeElse;
      EXPECT_NE(t.back(), ';') << "line " << i << ": " << l[i];
    } else {
      EXPECT_EQ(t.back(), ';') << "line " << i << ": " << l[i];
    }
    ++checked;
  }
  EXPECT_GT(checked, 400);
  EXPECT_GT(beforeElse, 60);
}

TEST(Ft8xxPascalDrawing, BeginEndBalancePerRoutine) {
  // Per routine, every "begin" has its "end" and no "end" comes first; the
  // routine ends "end;" at the left margin. Names: the BASIC generator's
  // routines of the same design, each with its Pascal twin.
  TAllTypes all;
  std::vector<std::string> pascalNames;
  int depth = 0;
  bool inRoutine = false;
  for (const std::string& line : all.lines) {
    const std::string t = Trim(line);
    if (line.rfind("procedure Draw", 0) == 0) {
      EXPECT_FALSE(inRoutine) << line;
      inRoutine = true;
      pascalNames.push_back(line.substr(10, line.find('(') - 10));
      continue;
    }
    if (t == "begin") ++depth;
    if (t == "end" || t == "end;") {
      --depth;
      ASSERT_GE(depth, 0) << line;
      if (depth == 0) {
        EXPECT_EQ(line, "end;");
        inRoutine = false;
      }
    }
  }
  EXPECT_EQ(depth, 0);
  EXPECT_FALSE(inRoutine);

  TStringList basic;
  all.f.Generator.AddDrawRoutines(basic);
  std::vector<std::string> basicNames;
  static const std::regex head(R"(^sub (procedure|function) (Draw[A-Za-z_]+)\()");
  for (const std::string& line : basic) {
    std::smatch m;
    if (!std::regex_search(line, m, head)) continue;
    const std::string name = m[2].str();
    // The spinner, screen saver and sketch carry the animation frame of
    // the driver.
    if (name == "DrawEveSpinner" || name == "DrawEveScreenSaver" || name == "DrawEveSketch") continue;
    basicNames.push_back(name);
  }
  std::sort(pascalNames.begin(), pascalNames.end());
  std::sort(basicNames.begin(), basicNames.end());
  EXPECT_EQ(pascalNames, basicNames);
  EXPECT_EQ(pascalNames.size(), 38u);
}

TEST(Ft8xxPascalDrawing, BlocksAndChains) {
  TAllTypes all;
  const TStringList& l = all.lines;
  // The font block: the system-font call without terminator before
  // "else".
  EXPECT_EQ(Excerpt(l, "    if (ALabel^.FontHandle >= 16) then", 4),
            (TStringList{"    if (ALabel^.FontHandle >= 16) then",
                         "      FT800_Canvas_FontSystem(ALabel^.FontHandle, ALabel^.Font_Color, ALabel^.Opacity)",
                         "    else",
                         "      FT800_Canvas_Font(ALabel^.FontHandle, ALabel^.FontName, ALabel^.Source, "
                         "ALabel^.Font_Color, ALabel^.Opacity);"}))
      << Joined(l);
  // The pressed look over the gradient test: two blocks side by side, the
  // first closed by a bare "end" before the "else". (Compared without
  // trailing blanks.)
  const std::string test = "    if ((PNRA_OT_BOX = TouchS.ActObjInfo.Type_) and (ABox = TBoxPtr(TouchS.ActObjInfo.Obj))) then";
  TStringList gradient = Excerpt(l, test, 14);
  for (auto& line : gradient) line = TrimRight(line);
  EXPECT_EQ(gradient,
            (TStringList{test, "    begin", "      if (ABox^.Gradient <> _FT800_BRUSH_GR_NONE) then",
                         "        FT800_Canvas_BrushGradient(_FT800_BRUSH_STYLE_SOLID, ABox^.Gradient, "
                         "ABox^.Press_Color, ABox^.Press_ColorTo, ABox^.Opacity)",
                         "      else",
                         "        FT800_Canvas_BrushSingleColor(_FT800_BRUSH_STYLE_SOLID, ABox^.Press_Color, ABox^.Opacity);",
                         "    end", "    else", "    begin", "      if (ABox^.Gradient <> _FT800_BRUSH_GR_NONE) then",
                         "        FT800_Canvas_BrushGradient(_FT800_BRUSH_STYLE_SOLID, ABox^.Gradient, ABox^.Color, "
                         "ABox^.ColorTo, ABox^.Opacity)",
                         "      else",
                         "        FT800_Canvas_BrushSingleColor(_FT800_BRUSH_STYLE_SOLID, ABox^.Color, ABox^.Opacity);",
                         "    end;"}))
      << Joined(l);
  // A pen call after the if/else block still ends in ";".
  const TStringList box = Routine(l, "procedure DrawBox(");
  EXPECT_NE(std::find(box.begin(), box.end(), "    FT800_Canvas_Pen(ABox^.Pen_Width, ABox^.Pen_Color, ABox^.Opacity);"),
            box.end())
      << Joined(box);
  // The EVE text's alignment chain: one level, "else if" lines, only the
  // last option line with ";".
  EXPECT_EQ(Excerpt(l, "    if (AEveText^.TextAlign = taCenter) then", 8),
            (TStringList{"    if (AEveText^.TextAlign = taCenter) then",
                         "      drawOptions := drawOptions or _FT800_CP_DRAW_OPT_CENTER",
                         "    else if (AEveText^.TextAlign = taCenterX) then",
                         "      drawOptions := drawOptions or _FT800_CP_DRAW_OPT_CENTERX",
                         "    else if (AEveText^.TextAlign = taCenterY) then",
                         "      drawOptions := drawOptions or _FT800_CP_DRAW_OPT_CENTERY",
                         "    else if (AEveText^.TextAlign = taRightX) then",
                         "      drawOptions := drawOptions or _FT800_CP_DRAW_OPT_RIGHTX;"}))
      << Joined(l);
  // The caption layout with "/" for " div ", and its indentation-only line.
  EXPECT_EQ(Excerpt(l, "    ", 5),
            (TStringList{"    ", "    textWidth  := FT800_Canvas_TextWidth(AButton^.Caption);",
                         "    textHeight := FT800_Canvas_TextHeight();", "    if (AButton^.TextAlign = taLeft) then",
                         "      FT800_Screen_TextPos(AButton^.Left+(AButton^.Pen_Width)+1, "
                         "AButton^.Top+(AButton^.Height-textHeight)/2, AButton^.Caption)"}))
      << Joined(l);
  // The EVE keys' touch option under the pressed-look test.
  EXPECT_EQ(Excerpt(l, "    if ((PNRA_OT_EVEKEYS = TouchS.ActObjInfo.Type_) and (AEveKeys = TEveKeysPtr(TouchS.ActObjInfo.Obj))) then", 2)
                .back(),
            "      drawOptions := drawOptions or TouchS.Tag;");
  // Three-line calls end in ";" after the ")" of their third line.
  EXPECT_EQ(Excerpt(l, "    FT800_Screen_ClockCP(AEveClock^.Left+AEveClock^.Radius, ", 3),
            (TStringList{"    FT800_Screen_ClockCP(AEveClock^.Left+AEveClock^.Radius, ",
                         "                       AEveClock^.Top+AEveClock^.Radius, ",
                         "                       AEveClock^.Radius);"}));
}

TEST(Ft8xxPascalDrawing, FramesAndLocals) {
  TAllTypes all;
  const TStringList& l = all.lines;
  // Head, locals in one column, no empty line before "begin", the Visible
  // test as a block.
  EXPECT_EQ(Excerpt(l, "procedure DrawCheckBox(ACheckBox: TCheckBoxPtr);", 11),
            (TStringList{"procedure DrawCheckBox(ACheckBox: TCheckBoxPtr);", "var textHeight:  byte;",
                         "var textLeft:    word;", "var textTop:     word;", "var rectLeft:    word;",
                         "var rectTop:     word;", "var checkOffset: word;", "begin", "  if (ACheckBox^.Visible) then",
                         "  begin",
                         "    if ((PNRA_OT_CHECKBOX = TouchS.ActObjInfo.Type_) and (ACheckBox = "
                         "TCheckBoxPtr(TouchS.ActObjInfo.Obj))) then"}))
      << Joined(l);
  EXPECT_EQ(Excerpt(l, "procedure DrawRadioButton(ARadioButton: TRadioButtonPtr);", 9),
            (TStringList{"procedure DrawRadioButton(ARadioButton: TRadioButtonPtr);", "var textHeight:   byte;",
                         "var textLeft:     word;", "var textTop:      word;", "var cCenterLeft:  word;",
                         "var cCenterTop:   word;", "var cOuterRadius: word;", "var cInnerRadius: word;", "begin"}));
  EXPECT_EQ(Excerpt(l, "procedure DrawProgressBar(AProgressBar: TProgressBarPtr);", 10),
            (TStringList{"procedure DrawProgressBar(AProgressBar: TProgressBarPtr);", "var relPos: integer;",
                         "var cntPos: integer;", "var offset: word;", "var text:   TRect;", "var rect:   TRect;",
                         "var str:    array[10] of char;", "const RECTWIDTH:   byte = 8;",
                         "const RECTSPACING: byte = 2;", "begin"}));
  EXPECT_EQ(Excerpt(l, "procedure DrawEveGauge(AEveGauge: TEveGaugePtr);", 3),
            (TStringList{"procedure DrawEveGauge(AEveGauge: TEveGaugePtr);", "var drawOptions: dword;", "begin"}));
  EXPECT_EQ(Excerpt(l, "procedure DrawButton(AButton: TButtonPtr);", 4),
            (TStringList{"procedure DrawButton(AButton: TButtonPtr);", "var textWidth:  integer;",
                         "var textHeight: integer;", "begin"}));
  // The routine starts after an empty line and closes its two blocks.
  const auto head = std::find(l.begin(), l.end(), "procedure DrawLine(ALine: TLinePtr);");
  ASSERT_NE(head, l.end());
  EXPECT_EQ(*(head - 1), "");
  EXPECT_EQ(*(head + 1), "begin");
  const TStringList line = Routine(l, "procedure DrawLine(");
  ASSERT_GE(line.size(), 3u);
  EXPECT_EQ(line[line.size() - 2], "  end;");
  // The image: one var block, an empty line, "@format" and "Left".
  EXPECT_EQ(Excerpt(l, "procedure DrawImage(AImage: TImagePtr);", 9),
            (TStringList{"procedure DrawImage(AImage: TImagePtr);", "var", "  bmpCfg : TFT800BmpConfig;",
                         "  currRect : TFT800Rect;", "  rotationCenter : TFT800Point;", "  format : byte;",
                         "  width, height : word;", "", "begin"}));
  const TStringList image = Routine(l, "procedure DrawImage(");
  for (const char* expected :
       {"    if (AImage^.Picture_Type <> _FT800_BITMAP_FORMAT_JPEG) then", "    begin",
        "      FT800_Canvas_BmpGetInfo(AImage^.Picture_Name, @format, @width, @height);",
        "      FT800_Canvas_BmpParamsToCfg(AImage^.Source, width, height, format, @bmpCfg);",
        "      FT800_Canvas_CurrRectGet(@currRect.Left, @currRect.Top, @currRect.Width, @currRect.Height);",
        "      FT800_Canvas_Transform_Set();", "    end;"})
    EXPECT_NE(std::find(image.begin(), image.end(), expected), image.end()) << expected << "\n" << Joined(image);
}

TEST(Ft8xxPascalDrawing, ProgressBarBody) {
  TAllTypes all;
  const TStringList bar = Routine(all.lines, "procedure DrawProgressBar(");
  std::vector<std::string> body;
  for (const auto& line : bar) body.push_back(TrimRight(line));
  const std::vector<std::string> smooth = {
      "      if (AProgressBar^.Smooth) then",
      "      begin",
      "        FT800_Screen_RectangleRound(rect.Left, rect.Top, rect.Left+rect.Width-1, rect.Top+rect.Height-1, 1);",
      "      end",
      "      else",
      "      begin",
      "        cntPos     := rect.Width;",
      "        rect.Width := RECTWIDTH;",
      "",
      "        while (cntPos > 0) do",
      "        begin",
      "          if (cntPos < rect.Width) then",
      "            rect.Width := cntPos;",
      "          FT800_Screen_RectangleRound(rect.Left, rect.Top, rect.Left+rect.Width-1, rect.Top+rect.Height-1, 1);",
      "          cntPos    := cntPos - (rect.Width+RECTSPACING);",
      "          rect.Left := rect.Left + (rect.Width+RECTSPACING);",
      "        end",
      "      end",
      "    end;"};
  auto at = std::search(body.begin(), body.end(), smooth.begin(), smooth.end());
  EXPECT_NE(at, body.end()) << Joined(bar);
  const std::vector<std::string> position = {
      "      if (AProgressBar^.Show_Percentage) then",
      "      begin",
      "        IntToStr(relPos, str);",
      "        strcat(str, '%');",
      "      end",
      "      else",
      "      begin",
      "        IntToStr(AProgressBar^.Position, str);",
      "      end;",
      "      Ltrim(str);",
      "",
      "      text.Width  := FT800_Canvas_TextWidth(@str);",
      "      text.Height := FT800_Canvas_TextHeight();",
      "      text.Top    := AProgressBar^.Top+(AProgressBar^.Height-text.Height)/2;",
      "      text.Left   := AProgressBar^.Left+(AProgressBar^.Width-text.Width)/2;",
      "      FT800_Screen_TextPos(text.Left, text.Top, @str);",
      "    end;"};
  EXPECT_NE(std::search(body.begin(), body.end(), position.begin(), position.end()), body.end()) << Joined(bar);
  for (const char* expected : {"      if (AProgressBar^.Pen_Width mod 2) then", "        Inc(offset);",
                               "    if (relPos > 100) then", "      relPos := 100;"})
    EXPECT_NE(std::find(body.begin(), body.end(), expected), body.end()) << expected;
}

TEST(Ft8xxPascalDrawing, PressedLookOn32BitArchitectures) {
  TAllTypes arm(qb::designer::_arARM);
  const TStringList button = Routine(arm.lines, "procedure DrawButtonRound(");
  EXPECT_NE(std::find(button.begin(), button.end(),
                      "    if (AButtonRound = TButton_RoundPtr(TouchS.ActObjInfo.Obj)) then"),
            button.end())
      << Joined(button);
}

TEST(Ft8xxPascalDrawing, ScreenCopyAndRecordFields) {
  TFt8xxPascalFixture f;
  auto& home = f.AddScreen("Home", true);
  f.AddWidget(home, "B1", 2);
  f.Generator.FillUsedObjectTypes();
  TStringList copy;
  f.Generator.AddPascalScreenCopyStatements(copy, true);
  // Width 17: "CButtons" + 5 is shorter.
  ASSERT_GE(copy.size(), 6u) << Joined(copy);
  EXPECT_EQ(TStringList(copy.begin(), copy.begin() + 4),
            (TStringList{"    aScreenID := aScreenID xor 0x8000;", "",
                         "    CurrentOvScreen.Static            := 1;",
                         "    CurrentOvScreen.Color             := CScreens[aScreenID]^.Color;"}));
  EXPECT_NE(std::find(copy.begin(), copy.end(), "    CurrentOvScreen.CButtons          := CScreens[aScreenID]^.CButtons;"),
            copy.end())
      << Joined(copy);
  EXPECT_EQ(copy.back(), "    CurrentOvScreen.OnPress           := CScreens[aScreenID]^.OnPress;");

  // Fields: names with their colons padded to 18, array fields to 19;
  // the ATmega2560's constants lie beyond 64 KB ("code far").
  TStringList fields;
  f.Generator.AddPascalScreenRecordFields(fields, f.Generator.UsedTypesStatic, 1);
  EXPECT_EQ(fields.front(), "  Color:             word;") << Joined(fields);
  for (const std::string& expected :
       {"  " + Pad("ObjectsCount:", 18) + " byte;", "  " + Pad("CButtonsCount:", 18) + " byte;",
        "  " + Pad("CButtons:", 19) + " ^code far ^TCButton;", "  " + Pad("DynResStart:", 18) + " dword;",
        std::string("  SniffObjectEvents: byte;"), "  " + Pad("OnUp:", 18) + " ^TCEvent;"})
    EXPECT_NE(std::find(fields.begin(), fields.end(), expected), fields.end()) << expected << "\n" << Joined(fields);
  TStringList overlay;
  f.Generator.AddPascalScreenRecordFields(overlay, f.Generator.UsedTypes, 0);
  EXPECT_EQ(overlay.front(), "  Static:            byte;");
  EXPECT_EQ(overlay.back(), "  OnPress:           TPointer;");
}

TEST(Ft8xxPascalDrawing, SingleBlocksAtTheCurrentLevel) {
  // A block run on its own keeps the generator's level; a call after an
  // if/else block ends in ";", and the level is left as it was.
  TFt8xxPascalFixture f;
  f.Board().Architecture = qb::designer::_arARM;
  TStringList l;
  f.Generator.SetIndentLevel(1);
  f.Generator.AddPascalBlock(l, [&](TStringList& t) { f.Generator.AddObjectBrushDual(t, "p", 31); });
  f.Generator.AddPascalBlock(l, [&](TStringList& t) { f.Generator.AddObjectPen(t, "p", 31); });
  f.Generator.AddPascalBlock(l, [&](TStringList& t) { f.Generator.AddObjectTag(t, "p", 31); });
  f.Generator.AddPascalBlock(l, [&](TStringList& t) { f.Generator.AddObjectFont(t, "p", 31); });
  f.Generator.AddPascalBlock(l, [&](TStringList& t) { f.Generator.AddObjectGauge(t, "p", 26); });
  EXPECT_EQ(f.Generator.IndentLevel, 1);
  // Compared without trailing blanks (the brush's "else ", the
  // continuation lines' ", ").
  for (std::string& line : l) line = TrimRight(line);
  EXPECT_EQ(l, (TStringList{"  if (p = TEveScrollbarPtr(TouchS.ActObjInfo.Obj)) then",
                            "    FT800_Canvas_BrushDualColor(_FT800_BRUSH_STYLE_SOLID, p^.Press_Color, p^.Color, p^.Opacity)",
                            "  else",
                            "    FT800_Canvas_BrushDualColor(_FT800_BRUSH_STYLE_SOLID, p^.Background_Color, p^.Color, "
                            "p^.Opacity);",
                            "  FT800_Canvas_Pen(p^.Pen_Width, p^.Pen_Color, p^.Opacity);",
                            "  if (p^.Tag) then",
                            "    FT800_Canvas_Tag(p^.Tag);",
                            "  if (p^.FontHandle >= 16) then",
                            "    FT800_Canvas_FontSystem(p^.FontHandle, p^.Font_Color, p^.Opacity)",
                            "  else",
                            "    FT800_Canvas_Font(p^.FontHandle, p^.FontName, p^.Source, p^.Font_Color, p^.Opacity);",
                            "  FT800_Screen_GaugeCP(p^.Left+p^.Radius,",
                            "                     p^.Top+p^.Radius,",
                            "                     p^.Radius);"}))
      << Joined(l);
}

TEST(Ft8xxPascalDrawing, ObjectPointerDeclarations) {
  // One column for the pointer names (longest short name "EveToggle"),
  // the pointer types written out; lines are omitted for lines (17) and
  // the screen saver unless asked for; both byte pointers on an 8-bit
  // device with constant and RAM objects.
  TFt8xxPascalFixture f;
  auto& home = f.AddScreen("Home", true);
  auto& two = f.AddScreen("Two");
  f.AddWidget(home, "B1", 2);
  f.AddWidget(two, "B2", 1);
  f.AddWidget(two, "T1", 32);
  f.AddWidget(two, "L1", 17);
  f.Generator.FillUsedObjectTypes();
  TStringList lines;
  f.Generator.AddPascalObjectPointerDeclarations(lines, f.Generator.UsedTypes, false);
  EXPECT_EQ(lines, (TStringList{"var pButton:    ^TButton;", "var pCButton:   ^TCButton;", "var pEveToggle: ^TEveToggle;",
                                "var ptrCO: ^code far ^code far byte;", "var ptrO: ^code far ^byte;"}))
      << Joined(lines);
}

TEST(Ft8xxPascalDrawing, ScreenRecordFieldsWidenWithLongArrayNames) {
  // "EveScrollBars"-like names longer than 12 characters widen the
  // columns to L + 6 and L + 7.
  TFt8xxPascalFixture f;
  auto& home = f.AddScreen("Home");
  f.AddWidget(home, "P1", 30);
  f.Generator.FillUsedObjectTypes();
  const std::string array = ObjTypeArrayName(30);
  ASSERT_GT(array.size(), 12u) << array;
  TStringList fields;
  f.Generator.AddPascalScreenRecordFields(fields, f.Generator.UsedTypesDynamic, 2);
  const size_t w = array.size() + 6;
  EXPECT_EQ(fields.front(), "  " + Pad("Color:", int(w)) + " word;") << Joined(fields);
  EXPECT_NE(std::find(fields.begin(), fields.end(), "  " + Pad(array + ":", int(w + 1)) + " ^code far ^TEveProgressBar;"),
            fields.end())
      << Joined(fields);
  EXPECT_EQ(fields.back(), "  " + Pad("OnPress:", int(w)) + " ^TEvent;");
}

}  // namespace
}  // namespace test_pascal_drawing
}  // namespace qb::generators::test
