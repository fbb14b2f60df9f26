// The C generator's drawing routines and the pieces other C modules take
// from it: tokens, missing-handler stubs, screen structure members, the
// screen switch's statements, object-pointer declarations, and the draw
// routines' frames and bodies in C. The expected lines are written from
// the C forms the generator must produce; avr-gcc compiles the routines of
// every widget type.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <set>

#include "designer/generators/ft8xx/code_generator_ft800_pascal.h"
#include "tests/screen_codegen_ft8xx/c_fixture.h"

namespace qb::generators::test {
namespace test_c_drawing_routines {
namespace {

using ft8xx::TCodeGeneratorFT800_C;

// Joins the lines for failure messages. The brackets show blank lines and trailing spaces, which
// the tests compare exactly: a line of two spaces prints as "[  ]" and an empty one as "[]".
std::string Joined(const TStringList& lines) {
  std::string text;
  for (const auto& l : lines) text += "[" + l + "]\n";
  return text;
}
// Looks for the run as neighbouring lines in the same order, each equal to the last space. A line
// that the generator puts in between makes the match fail, while lines before and after the run
// are free. An empty run matches any list that is not empty, so callers must pass at least one
// line.
bool HasRun(const TStringList& lines, const TStringList& run) {
  return std::search(lines.begin(), lines.end(), run.begin(), run.end()) != lines.end();
}

// Every draw routine of the C generator, by the object type it draws.
using TRoutine = std::function<void(TCodeGeneratorFT800_C&, TStringList&)>;
// The table that EveryRoutineIsC walks. The int is the object type whose names are expected in the
// routine's header, the function a call that appends the routine to a list. A routine added here
// also changes the count that the test checks at its end. Types 34 and 35 are not in the table;
// AnimationGuards checks their bodies.
std::vector<std::pair<int, TRoutine>> AllRoutines() {
  using G = TCodeGeneratorFT800_C;
  std::vector<std::pair<int, TRoutine>> r;
  // Adds two entries for a routine that draws both forms of an object: the RAM type with false and
  // the next number, the constant type, with true. So pair(1, ...) gives types 1 and 2. The member
  // pointer is captured by value because the stored function outlives this call.
  auto pair = [&](int ram, void (G::*m)(TStringList&, bool)) {
    r.push_back({ram, [m](G& g, TStringList& l) { (g.*m)(l, false); }});
    r.push_back({ram + 1, [m](G& g, TStringList& l) { (g.*m)(l, true); }});
  };
  // For routines that take the constant flag but are listed here for one type only; the flag is
  // then false.
  auto one = [&](int type, void (G::*m)(TStringList&, bool)) {
    r.push_back({type, [m](G& g, TStringList& l) { (g.*m)(l, false); }});
  };
  pair(1, &G::AddDrawButton);
  pair(3, &G::AddDrawButtonRound);
  pair(5, &G::AddDrawLabel);
  pair(7, &G::AddDrawImage);
  pair(9, &G::AddDrawCircle);
  pair(11, &G::AddDrawCircleButton);
  pair(13, &G::AddDrawBox);
  pair(15, &G::AddDrawBoxRound);
  pair(17, &G::AddDrawLine);
  // These three take no constant flag, so their member pointers do not fit the helpers above and
  // they are wrapped by hand.
  r.push_back({21, [](G& g, TStringList& l) { g.AddDrawCheckBox(l); }});
  r.push_back({22, [](G& g, TStringList& l) { g.AddDrawRadioButton(l); }});
  r.push_back({23, [](G& g, TStringList& l) { g.AddDrawProgressBar(l); }});
  one(25, &G::AddDrawEveClock);
  one(26, &G::AddDrawEveGauge);
  one(27, &G::AddDrawEveDial);
  pair(28, &G::AddDrawEveKeys);
  one(30, &G::AddDrawEveProgressBar);
  pair(37, &G::AddDrawEveButton);
  pair(39, &G::AddDrawEveGradient);
  pair(41, &G::AddDrawEveText);
  pair(43, &G::AddDrawEveNumber);
  return r;
}

TEST(Ft8xxC, TokensAndMissingHandlerStubs) {
  // The fixture holds the C generator as C beside the BASIC one as Generator, so both sets of
  // tokens can be read in one test.
  TFt8xxCFixture f;
  EXPECT_EQ(std::vector<std::string>({f.C.AddressToken, f.C.CommentToken, f.C.OpenToken, f.C.CloseToken}),
            (std::vector<std::string>{"&", "//", "{", "};"}));
  // The BASIC generator keeps its own tokens although a C generator exists in the same fixture.
  EXPECT_EQ(std::vector<std::string>({f.Generator.AddressToken, f.Generator.CommentToken, f.Generator.OpenToken,
                                      f.Generator.CloseToken}),
            (std::vector<std::string>{"@", "'", "(", ")"}));

  // The stubs follow the last line in the order of the names, whatever the
  // text holds.
  const TStringList text = {"#include \"Demo_objects.h\"", "", "void Other() {", "}", "end."};
  // Each stub is four lines: an empty line, the header, an empty body line and the brace. Five
  // lines of text and two names therefore give 13 lines. The closing "end." gets no special
  // treatment, and the stubs come after it.
  const auto two = f.C.AddMissingHandlers(text, {"ButtonClick", "BoxDown"});
  TStringList expected = text;
  for (const char* line : {"", "void ButtonClick() {", "", "}", "", "void BoxDown() {", "", "}"})
    expected.push_back(line);
  EXPECT_EQ(*two, expected);
  // Without names the text comes back unchanged, with no empty line added at its end.
  EXPECT_EQ(*f.C.AddMissingHandlers(text, {}), text);
  // The empty line before a stub belongs to the stub, so it is there even when no text comes
  // before it.
  EXPECT_EQ(*f.C.AddMissingHandlers({}, {"A"}), (TStringList{"", "void A() {", "", "}"}));
}

// The output-language byte chooses the generator.
TEST(Ft8xxC, GeneratorByLanguageByte) {
  TFt8xxCFixture f;
  // The contexts share the fixture's dialogs and differ in the language, so the language is what
  // decides which generator is made.
  TGenerationContext basic(olBasic, f.Dialogs), pascal(olPascal, f.Dialogs);
  const auto c = ft8xx::MakeFt8xxGenerator(f.CContext);
  const auto b = ft8xx::MakeFt8xxGenerator(basic);
  // Both pointers are dereferenced below, so the test has to stop here if either is null.
  ASSERT_NE(c, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(dynamic_cast<TCodeGeneratorFT800_C*>(c.get()), nullptr);
  EXPECT_EQ(dynamic_cast<TCodeGeneratorFT800_C*>(b.get()), nullptr);
  EXPECT_EQ(c->AddressToken, "&");
  EXPECT_EQ(b->AddressToken, "@");
  const auto p = ft8xx::MakeFt8xxGenerator(pascal);
  // A dynamic_cast of a null pointer is null too, so this one check covers both a missing
  // generator and one of the wrong class.
  EXPECT_NE(dynamic_cast<ft8xx::TCodeGeneratorFT800_Pascal*>(p.get()), nullptr);
  // For the value 0 the factory gives back null instead of falling back to one of the languages,
  // so a caller has to check the result before using it.
  TGenerationContext none(static_cast<TOutputLanguage>(0), f.Dialogs);
  EXPECT_EQ(ft8xx::MakeFt8xxGenerator(none), nullptr);
}

// Checks the member lines as text, with their order and column widths. The first flag selects the
// form that begins with Static and has TPointer events, as in the first call; with it false, the
// second flag chooses between the constant and the RAM form.
TEST(Ft8xxC, ScreenStructureMembers) {
  TFt8xxCFixture f;
  TObjTypeSet small;
  small.Include(14);  // TCBox
  TStringList current;
  f.C.AddScreenRecordFields(current, small, true, false);
  const std::string box = ObjTypeArrayName(14);
  // The type column is as wide as its longest entry, here "unsigned short" with 14 characters. The
  // shorter "unsigned int" and "TCBox" are padded to that width, so one long type name moves every
  // line.
  EXPECT_EQ(current, (TStringList{"  unsigned short Static;",
                                  "  unsigned int   Color;",
                                  "  unsigned int   Width;",
                                  "  unsigned int   Height;",
                                  "  unsigned short ObjectsCount;",
                                  "  unsigned short " + box + "Count;",
                                  "  TCBox          *far const code *" + box + ";",
                                  "  unsigned long  DynResStart;",
                                  "  unsigned short Active;",
                                  "  unsigned short SniffObjectEvents;",
                                  "  TPointer       OnUp;",
                                  "  TPointer       OnDown;",
                                  "  TPointer       OnTagChange;",
                                  "  TPointer       OnPress;"}))
      << Joined(current);

  // TEveProgressBar (15 characters) widens the type column to 15, the
  // count and pointer lines to 16; constant screens take TCEvent, RAM
  // screens TEvent, both as pointers.
  TObjTypeSet wide = small;
  // The set now holds types 14 and 30, so the lines of type 30 are looked for as a run among
  // others and not as the whole list.
  wide.Include(30);
  TStringList constant, ram;
  f.C.AddScreenRecordFields(constant, wide, false, true);
  f.C.AddScreenRecordFields(ram, wide, false, false);
  // Color comes first here: the Static member of the first form is absent when the first flag is
  // false.
  EXPECT_EQ(constant[0], "  unsigned int    Color;");
  EXPECT_TRUE(HasRun(constant, {"  unsigned short  " + ObjTypeArrayName(30) + "Count;",
                                "  TEveProgressBar *far const code *" + ObjTypeArrayName(30) + ";"}))
      << Joined(constant);
  EXPECT_EQ(constant.back(), "  TCEvent         *OnPress;");
  EXPECT_EQ(ram.back(), "  TEvent          *OnPress;");
}

// The constant screen holds a widget of type 14 and the RAM screen one of type 13, so each copy
// has an object array of its own to name. The widgets are placed before Fill is called, as in the
// other tests.
TEST(Ft8xxC, ScreenSwitchStatementsAndPointerDeclarations) {
  TFt8xxCFixture f;
  TatDiagram& home = f.AddScreen("Home", true);
  TatDiagram& second = f.AddScreen("Second");
  f.AddWidget(home, "B1", 14);
  f.AddWidget(second, "B2", 13);
  f.Fill();
  TStringList constant, ram;
  // The constant form starts by flipping the top bit of the screen number, since the number then
  // serves as an index: 0x8002 becomes 2 for CScreens. The statement toggles the bit, so it must
  // run once and before the first use of the index. The RAM form has no such line and starts with
  // Static.
  f.C.AddScreenCopyStatements(constant, true);
  f.C.AddScreenCopyStatements(ram, false);
  // Field names padded to 17 (longer array names widen the column).
  const int w = std::max(17, int(ObjTypeArrayName(14).size()) + 5);
  // Pads a field name to the column. The width allows for an array name with the five letters of
  // "Count" behind it. A name longer than w would make the unsigned subtraction wrap round, so w
  // must cover each name passed in.
  auto pad = [&](std::string s) { return s + std::string(size_t(w) - s.size(), ' '); };
  // The range of four lines taken below is valid only if the list has at least that many.
  ASSERT_GE(constant.size(), 4u);
  EXPECT_EQ(TStringList(constant.begin(), constant.begin() + 4),
            (TStringList{"    aScreenID ^= 0x8000;", "", "    CurrentOvScreen." + pad("Static") + " = 1;",
                         "    CurrentOvScreen." + pad("Color") + " = CScreens[aScreenID]->Color;"}))
      << Joined(constant);
  EXPECT_EQ(constant.back(), "    CurrentOvScreen." + pad("OnPress") + " = CScreens[aScreenID]->OnPress;");
  EXPECT_EQ(ram[0], "    CurrentOvScreen." + pad("Static") + " = 0;") << Joined(ram);
  EXPECT_TRUE(HasRun(ram, {"    CurrentOvScreen." + pad(ObjTypeArrayName(13)) + " = DScreens[aScreenID]->" +
                               ObjTypeArrayName(13) + ";"}))
      << Joined(ram);

  // Pointer declarations: record types padded to the longest, ptrCO with
  // the qualifier twice on AVR; "const code" elsewhere.
  TObjTypeSet types;
  // Type 13 is a RAM type and 14 its constant partner, so the two declarations differ in length
  // and show the padding: "TBox" gets one more space than "TCBox".
  types.Include(13);
  types.Include(14);
  types.Include(17);  // lines are never walked
  TStringList decl;
  f.C.AddObjectPointerDeclarations(decl, types, false);
  EXPECT_EQ(decl, (TStringList{"  TBox  *pBox;", "  TCBox *pCBox;", "  far const code void *far const code *ptrCO;",
                               "  void *far const code *ptrO;"}))
      << Joined(decl);
  // The architecture is changed after the fixture is built, and the next call must already follow
  // it. The list is emptied first so that the size checked below counts the lines of this call
  // alone.
  f.Board().Architecture = qb::designer::_arARM;
  decl.clear();
  f.C.AddObjectPointerDeclarations(decl, types, false);
  // With one address space a single ptrO is enough. Together with the two record pointers that
  // makes three lines, where AVR has four.
  EXPECT_EQ(decl.back(), "  void *const code *ptrO;") << Joined(decl);
  EXPECT_EQ(decl.size(), 3u) << "one byte pointer on 32-bit architectures";
}

// The constant button on AVR, line by line: the gradient brush in braces,
// the tag and font without, the caption chain, the routine's two closing
// braces.
TEST(Ft8xxC, ConstantButtonRoutine) {
  TFt8xxCFixture f;
  f.AddWidget(f.AddScreen("Home", true), "B1", 2);
  f.Fill();
  TStringList l;
  f.C.AddDrawButton(l, true);
  // Short names for the parts that recur in the expected text. The pointer prefix, type constant
  // and brush names are spliced in, so what remains visible below is the shape of the routine.
  const std::string P = "ACButton->", K = ObjTypeConstantName(2), G = "_FT800_BRUSH_GR_NONE",
                    SOLID = "_FT800_BRUSH_STYLE_SOLID";
  // The end of all three text calls, since alignment changes only the horizontal position. It
  // centres the caption vertically: with Top 10, Height 40 and a text height of 16 the text starts
  // at 10 + 24 / 2 = 22.
  const std::string y = P + "Top+(" + P + "Height-textHeight)/2, " + P + "Caption);";
  // On AVR the pressed test compares the object type as well as the pointer. Flash and RAM are
  // separate address spaces there, so a constant object and a RAM object can have the same
  // address. Pressed or not and gradient or not give four brush calls. The blank line after the
  // locals holds two spaces and the one before the caption four, while the others are empty; the
  // comparison is exact.
  const TStringList expected = {
      "",
      "void DrawCButton(TCButton *ACButton) {",
      "  int textWidth;",
      "  int textHeight;",
      "  ",
      "  if (ACButton->Visible) {",
      "    if ((" + K + " == TouchS.ActObjInfo.Type) && (ACButton == (TCButton *)TouchS.ActObjInfo.Obj)) {",
      "      if (" + P + "Gradient != " + G + ") {",
      "        FT800_Canvas_BrushGradient(" + SOLID + ", " + P + "Gradient, " + P + "Press_Color, " + P +
          "Press_ColorTo, " + P + "Opacity);",
      "      }",
      "      else {",
      "        FT800_Canvas_BrushSingleColor(" + SOLID + ", " + P + "Press_Color, " + P + "Opacity);",
      "      }",
      "    }",
      "    else {",
      "      if (" + P + "Gradient != " + G + ") {",
      "        FT800_Canvas_BrushGradient(" + SOLID + ", " + P + "Gradient, " + P + "Color, " + P + "ColorTo, " + P +
          "Opacity);",
      "      }",
      "      else {",
      "        FT800_Canvas_BrushSingleColor(" + SOLID + ", " + P + "Color, " + P + "Opacity);",
      "      }",
      "    }",
      "",
      "    FT800_Canvas_Pen(" + P + "Pen_Width, " + P + "Pen_Color, " + P + "Opacity);",
      "",
      "    if (ACButton->Tag)",
      "      FT800_Canvas_Tag(ACButton->Tag);",
      "",
      "    FT800_Screen_Box(" + P + "Left, " + P + "Top, " + P + "Left+" + P + "Width-1, " + P + "Top+" + P +
          "Height-1);",
      "    if (ACButton->FontHandle >= 16)",
      "      FT800_Canvas_FontSystem(" + P + "FontHandle, " + P + "Font_Color, " + P + "Opacity);",
      "    else",
      "      FT800_Canvas_Font(" + P + "FontHandle, " + P + "FontName, " + P + "Source, " + P + "Font_Color, " + P +
          "Opacity);",
      "    ",
      "    textWidth  = FT800_Canvas_TextWidth_Const(ACButton->Caption);",
      "    textHeight = FT800_Canvas_TextHeight();",
      "    if (ACButton->TextAlign == taLeft)",
      "      FT800_Screen_TextPos_Const(" + P + "Left+(" + P + "Pen_Width)+1, " + y,
      "    else if (ACButton->TextAlign == taCenter)",
      "      FT800_Screen_TextPos_Const(" + P + "Left+(" + P + "Width-textWidth)/2, " + y,
      "    else if (ACButton->TextAlign == taRight)",
      "      FT800_Screen_TextPos_Const(" + P + "Left+" + P + "Width-textWidth-1, " + y,
      "  }",
      "}"};
  EXPECT_EQ(l, expected) << Joined(l);
}

// Every routine of every type: no BASIC syntax is left, each ends in two
// closing braces one level apart, the braces balance, and the locals are
// the C declarations.
TEST(Ft8xxC, EveryRoutineIsC) {
  TFt8xxCFixture f;
  // One constant button is enough for the whole loop: the routines are called directly and need no
  // widget of their own type on a screen.
  TatDiagram& home = f.AddScreen("Home", true);
  f.AddWidget(home, "B1", 2);
  f.Fill();
  size_t routines = 0;
  for (const auto& [type, routine] : AllRoutines()) {
    TStringList l;
    routine(f.C, l);
    ++routines;
    // The checks below read the second line and the last two, so a shorter list must stop the
    // test.
    ASSERT_GE(l.size(), 4u) << type;
    // Calling rfind with position 0 tests for a prefix. For type 2 the line must begin with "void
    // DrawCButton(TCButton *ACButton) {".
    EXPECT_EQ(l[1].rfind("void Draw" + ObjTypeShortName(type) + "(" + ObjTypeRecordName(type) + " *A" +
                             ObjTypeShortName(type) + ") {",
                         0),
              0u)
        << l[1];
    EXPECT_EQ(TStringList(l.end() - 2, l.end()), (TStringList{"  }", "}"})) << type;
    long depth = 0;
    for (const auto& line : l) {
      // Pieces of BASIC and Pascal syntax that a template could carry over into C. The spaces in
      // entries such as " mod " and " then" keep them from matching inside longer names.
      for (const char* residue : {"^.", " then", "end if", " div ", " mod ", "@", "end sub", "wend", "dim ", "Left_",
                                  " <> ", " and (", "longint", "inc(", "Result"})
        EXPECT_EQ(line.find(residue), std::string::npos) << type << ": " << line;
      // The depth is compared after a whole line, so "} else {" counts as no change. A negative
      // depth means that a block was closed before it was opened, which the final sum alone would
      // not show.
      for (char c : line) depth += c == '{' ? 1 : c == '}' ? -1 : 0;
      EXPECT_GE(depth, 0) << type << ": " << line;
      // Statements end in ";" (or continue on the next line); block lines
      // end in ")", "{", "}" or "else".
      static const std::regex ends(R"((;|,|\{|\}|\)|else ?)$)");
      // Lines of nothing but spaces, such as the one after the locals, have no ending to check.
      if (line.find_first_not_of(' ') != std::string::npos) {
        EXPECT_TRUE(std::regex_search(line, ends)) << type << ": [" << line << "]";
      }
    }
    EXPECT_EQ(depth, 0) << type;
  }
  // 14 pairs give 28 entries and the 7 single routines make 35. The count guards against a table
  // that has lost entries, with which the loop would still pass.
  EXPECT_EQ(routines, 35u);
}

// The chip is an FT810 here, so the record types in the image's locals must carry that name, as in
// TFT810BmpConfig, where the other tests expect FT800.
TEST(Ft8xxC, LocalsOfTheRoutines) {
  TFt8xxSpec spec;
  spec.Chip = "FT810";
  TFt8xxCFixture f(spec);
  f.AddWidget(f.AddScreen("Home"), "B1", 1);
  f.Fill();
  TStringList check, radio, bar, image, clock;
  f.C.AddDrawCheckBox(check);
  f.C.AddDrawRadioButton(radio);
  f.C.AddDrawProgressBar(bar);
  f.C.AddDrawImage(image, false);
  f.C.AddDrawEveClock(clock, false);
  // Each routine pads its types to its own longest one, and the run ends with the line of two
  // spaces that separates locals from statements.
  EXPECT_TRUE(HasRun(check, {"  unsigned char textHeight;", "  unsigned int  textLeft;", "  unsigned int  textTop;",
                             "  unsigned int  rectLeft;", "  unsigned int  rectTop;", "  unsigned int  checkOffset;",
                             "  "}))
      << Joined(check);
  EXPECT_TRUE(HasRun(radio, {"  unsigned int  cCenterLeft;", "  unsigned int  cCenterTop;",
                             "  unsigned int  cOuterRadius;", "  unsigned int  cInnerRadius;", "  "}))
      << Joined(radio);
  // relPos and cntPos are signed because the body tests them against 0 and lets cntPos run below
  // it. The text buffer holds ten characters including the final zero.
  EXPECT_TRUE(HasRun(bar, {"void DrawProgressBar(TProgressBar *AProgressBar) {", "  signed   int  relPos;",
                           "  signed   int  cntPos;", "  unsigned int  offset;", "  TRect         text;",
                           "  TRect         rect;", "  unsigned char str[10];", "  const    char RECTWIDTH   = 8;",
                           "  const    char RECTSPACING = 2;", "  "}))
      << Joined(bar);
  // The image: no line of its own before the locals, and an empty line
  // after them.
  EXPECT_EQ(TStringList(image.begin() + 1, image.begin() + 9),
            (TStringList{"void DrawImage(TImage *AImage) {", "  TFT810BmpConfig bmpCfg;", "  TFT810Rect currRect;",
                         "  TFT810Point rotationCenter;", "  char format;", "  unsigned int width, height;", "",
                         "  if (AImage->Visible) {"}))
      << Joined(image);
  EXPECT_EQ(clock[2], "  unsigned long drawOptions;");
  // Tests that a field is zero; a call over three lines ends in ");".
  for (const char* line : {"    if (!AEveClock->TicksVisible)", "    if (!AEveClock->HandsVisible)",
                           "    if (!AEveClock->SecsVisible)"})
    EXPECT_NE(std::find(clock.begin(), clock.end(), line), clock.end()) << line << "\n" << Joined(clock);
  // The search leaves out the chip's prefix, so it finds the call whatever chip the fixture uses.
  const auto call = std::find_if(clock.begin(), clock.end(),
                                 [](const std::string& s) { return s.find("_Screen_ClockCP(") != std::string::npos; });
  // At least two lines must follow the start of the call, because its third line is read next.
  ASSERT_LT(call + 2, clock.end());
  EXPECT_EQ(call[2].substr(call[2].size() - 2), ");");
}

// The bodies with lines of their own: the image's transform, the progress
// bar's blocks, the segment loop and the percentage text.
TEST(Ft8xxC, ImageAndProgressBarBodies) {
  TFt8xxCFixture f;
  f.AddWidget(f.AddScreen("Home"), "B1", 1);
  f.Fill();
  TStringList image, bar;
  f.C.AddDrawImage(image, false);
  f.C.AddDrawProgressBar(bar);
  const std::string P = "AImage->";
  // The bitmap is set up twice: first with the picture's own size, then, after the rotation and
  // scaling, with the size read back from the current rectangle. Reading it back before
  // Transform_Set would miss the change. The scales are multiplied by 65536, so 1.5 is passed as
  // 98304. The last calls put back the identity transform and the integer pixel format, so that
  // the next object is not drawn with this image's settings. JPEG pictures skip the whole block.
  EXPECT_TRUE(HasRun(
      image,
      {"    if (AImage->Tag)", "      FT800_Canvas_Tag(AImage->Tag);", "",
       "    if (AImage->Picture_Type != _FT800_BITMAP_FORMAT_JPEG) {",
       "      FT800_Canvas_BmpGetInfo(" + P + "Picture_Name, &format, &width, &height);",
       "      FT800_Canvas_BmpParamsToCfg(" + P + "Source, width, height, format, &bmpCfg);",
       "      FT800_Canvas_Bitmap(0, &bmpCfg, " + P + "Blend_Color, " + P + "Opacity);",
       "      FT800_Canvas_PixelFormat12p4();",
       "      FT800_Canvas_CurrRectSet(FT800_Canvas_IntTo12p4(" + P + "Left), FT800_Canvas_IntTo12p4(" + P +
           "Top), FT800_Canvas_IntTo12p4(width), FT800_Canvas_IntTo12p4(height));",
       "      FT800_Canvas_Transform_Identity();",
       "      rotationCenter.X = FT800_Canvas_IntTo12p4(" + P + "RotationCenterLeft);",
       "      rotationCenter.Y = FT800_Canvas_IntTo12p4(" + P + "RotationCenterTop);",
       "      FT800_Canvas_Transform_RotateAndScale(" + P + "RotationAngle, &rotationCenter, " + P +
           "ScaleX * 65536, " + P + "ScaleY * 65536);",
       "      FT800_Canvas_Transform_Set();",
       "      FT800_Canvas_CurrRectGet(&currRect.Left, &currRect.Top, &currRect.Width, &currRect.Height);", "",
       "      bmpCfg.Size.Width  = FT800_Canvas_12p4ToInt(currRect.Width);",
       "      bmpCfg.Size.Height = FT800_Canvas_12p4ToInt(currRect.Height);",
       "      FT800_Canvas_Bitmap(0, &bmpCfg, " + P + "Blend_Color, " + P + "Opacity);",
       "      FT800_Screen_Bitmap(currRect.Left, currRect.Top);", "      FT800_Canvas_Transform_Identity();",
       "      FT800_Canvas_Transform_Set();", "      FT800_Canvas_PixelFormatInt();", "    }", "  }", "}"}))
      << Joined(image);

  // The position becomes a percentage first: 30 between 10 and 50 gives 20 * 100 / 40 = 50. The
  // difference is cast to long before the multiplication, since int has 16 bits on AVR and 400 *
  // 100 would not fit. Results over 100 are cut to 100, and the bar is drawn only above 0.
  const std::string B = "AProgressBar->";
  // The same statement serves the smooth bar and every segment; only rect and the indentation
  // differ.
  const std::string bar1 = "FT800_Screen_RectangleRound(rect.Left, rect.Top, rect.Left+rect.Width-1, "
                           "rect.Top+rect.Height-1, 1);";
  // An empty range gives 0 per cent instead of a division by 0.
  EXPECT_TRUE(HasRun(bar, {"    if (" + B + "Max == " + B + "Min)", "      relPos = 0;", "    else",
                           "      relPos = ((long)(" + B + "Position-" + B + "Min)*100)/(" + B + "Max-" + B + "Min);",
                           "    if (relPos > 100)", "      relPos = 100;", "    if (relPos > 0) {"}))
      << Joined(bar);
  // The offset is half the pen width rounded up: 3 gives 2. At 50 per cent, Width 200,
  // Corner_Radius 5 and offset 2 give a bar of 50 * 186 / 100 = 93. In the segment loop a bar of
  // 25 draws 8, 8 and 5: cntPos goes 25, 15, 5 and then -2, which ends the loop. The last segment
  // is cut to what is left, so the bar never passes its end.
  EXPECT_TRUE(HasRun(bar, {"      offset = " + B + "Pen_Width/2;", "      if (" + B + "Pen_Width%2)",
                           "        offset++;", "", "      rect.Left   = " + B + "Left+" + B + "Corner_Radius+offset;",
                           "      rect.Top    = " + B + "Top+offset;",
                           "      rect.Height = " + B + "Height-2*offset;", "",
                           "      rect.Width  = (long)(relPos*(" + B + "Width-2*(" + B + "Corner_Radius+offset)))/100;",
                           "", "      if (" + B + "Smooth) {", "        " + bar1, "      }", "      else {",
                           "        cntPos     = rect.Width;", "        rect.Width = RECTWIDTH;", "",
                           "        while (cntPos > 0) {", "          if (cntPos < rect.Width) {",
                           "            rect.Width = cntPos;", "          }", "          " + bar1,
                           "          cntPos    -= rect.Width+RECTSPACING;",
                           "          rect.Left += rect.Width+RECTSPACING;", "        }", "      }", "    }"}))
      << Joined(bar);
  // The text is the percentage with its sign or the plain position. Ltrim comes before the
  // measuring, because leading blanks would count in the width and push the text off centre. With
  // Width 200 and a text 30 wide the text starts 85 to the right of Left.
  EXPECT_TRUE(HasRun(bar, {"      if (" + B + "Show_Percentage) {", "        IntToStr(relPos, str);",
                           "        strcat(str, \"%\");", "      } else {", "        IntToStr(" + B + "Position, str);",
                           "      }", "      Ltrim(str);", "", "      text.Width  = FT800_Canvas_TextWidth(str);",
                           "      text.Height = FT800_Canvas_TextHeight();",
                           "      text.Top    = " + B + "Top+(" + B + "Height-text.Height)/2;",
                           "      text.Left   = " + B + "Left+(" + B + "Width-text.Width)/2;",
                           "      FT800_Screen_TextPos(text.Left, text.Top, str);", "    }", "  }", "}"}))
      << Joined(bar);
}

// Check box alignment in braces with "else if"; drawing options of the
// EVE text as a chain without braces; pressed look in the short form on
// 32-bit architectures.
TEST(Ft8xxC, ChainsAndPressedLook) {
  TFt8xxCFixture f;
  f.AddWidget(f.AddScreen("Home"), "B1", 1);
  f.Fill();
  TStringList check, text;
  f.C.AddDrawCheckBox(check);
  f.C.AddDrawEveText(text, false);
  const std::string C = "ACheckBox->";
  // The box is a square with the widget's height as its side. With Left 10, Height 20 and Width
  // 100, left alignment puts the box at 10 and the text at 34, with a gap of 4; right alignment
  // puts the text at 10 and the box at 90.
  EXPECT_TRUE(HasRun(check, {"    if (" + C + "TextAlign == taLeft) {", "      textLeft = " + C + "Left+" + C + "Height+4;",
                             "      rectLeft = " + C + "Left;", "    }", "    else if (" + C + "TextAlign == taRight) {",
                             "      textLeft = " + C + "Left;",
                             "      rectLeft = " + C + "Left+" + C + "Width-" + C + "Height;", "    }", "    else {"}))
      << Joined(check);
  EXPECT_TRUE(HasRun(check, {"    if (" + C + "Checked) {"})) << Joined(check);
  const std::string T = "AEveText->";
  // Each alignment adds its own flag to drawOptions. The call follows directly on the last branch,
  // with no final else, so any other alignment leaves the options as they were.
  EXPECT_TRUE(HasRun(text, {"    if (" + T + "TextAlign == taCenter)", "      drawOptions |= _FT800_CP_DRAW_OPT_CENTER;",
                            "    else if (" + T + "TextAlign == taCenterX)",
                            "      drawOptions |= _FT800_CP_DRAW_OPT_CENTERX;",
                            "    else if (" + T + "TextAlign == taCenterY)",
                            "      drawOptions |= _FT800_CP_DRAW_OPT_CENTERY;",
                            "    else if (" + T + "TextAlign == taRightX)",
                            "      drawOptions |= _FT800_CP_DRAW_OPT_RIGHTX;",
                            "    FT800_Canvas_CPGraphics_DrawingOptions(drawOptions);"}))
      << Joined(text);

  // The board is changed between two calls on the same generator; the next routine must come out
  // in the 32-bit form.
  f.Board().Architecture = qb::designer::_arARM;
  TStringList circle;
  f.C.AddDrawCircle(circle, false);
  // With one address space the pointer alone identifies the pressed object, so the type comparison
  // of the AVR form is dropped. The "else " line keeps a trailing space, which is why the pattern
  // in EveryRoutineIsC allows one.
  EXPECT_TRUE(HasRun(circle, {"    if (ACircle == (TCircle *)TouchS.ActObjInfo.Obj)",
                              "      FT800_Canvas_BrushSingleColor(_FT800_BRUSH_STYLE_SOLID, ACircle->Press_Color, "
                              "ACircle->Opacity);",
                              "    else ",
                              "      FT800_Canvas_BrushSingleColor(_FT800_BRUSH_STYLE_SOLID, ACircle->Color, "
                              "ACircle->Opacity);",
                              ""}))
      << Joined(circle);
}

// The animation guards: the spinner returns 1 after drawing and 0 when it
// is not the screen's running animation; the screen saver draws inside its
// guard.
TEST(Ft8xxC, AnimationGuards) {
  TFt8xxCFixture f;
  TatDiagram& ram = f.AddScreen("Second");
  f.AddWidget(ram, "S1", 34);
  f.Fill();
  TStringList spinner, saver;
  // The two methods give bodies without a header, so the test sets the level that a routine's
  // frame would have: level 1 is two spaces.
  f.C.SetIndentLevel(1);
  f.C.AddEveSpinnerBody(spinner, "AEveSpinner", 34);
  // Each body must leave the indent level as it found it. The second call relies on this, as the
  // level is not set again before it.
  EXPECT_EQ(f.C.IndentLevel, 1);
  f.C.AddEveScreenSaverBody(saver, "AEveScreenSaver", 35);
  EXPECT_EQ(f.C.IndentLevel, 1);
  // Both ways through the spinner return a value: 1 from inside the guard, and 0 when the guard
  // fails. The Tag test has no braces and covers only the line below it.
  EXPECT_EQ(spinner, (TStringList{"  if(*CurrentScreen->EveAnimation == (unsigned short*)AEveSpinner) {",
                                  "    if (AEveSpinner->Tag)",
                                  "      FT800_Canvas_Tag(AEveSpinner->Tag);",
                                  "",
                                  "    FT800_Canvas_BrushSingleColor(_FT800_BRUSH_STYLE_SOLID, AEveSpinner->Color, 255);",
                                  "",
                                  "    FT800_Canvas_CPGraphics_Spinner(AEveSpinner->Style, AEveSpinner->Scale);",
                                  "    FT800_Screen_SpinnerCP(AEveSpinner->Left, AEveSpinner->Top);",
                                  "    return 1;",
                                  "  }",
                                  "  return 0;"}))
      << Joined(spinner);
  EXPECT_EQ(saver.front(), "  if (*CurrentScreen->EveAnimation == (unsigned short*)AEveScreenSaver) {");
  // The saver's body ends with the brace of its guard and, unlike the spinner's, returns nothing
  // after it.
  EXPECT_EQ(saver.back(), "  }") << Joined(saver);
  EXPECT_TRUE(HasRun(saver, {"    if (AEveScreenSaver->Picture_Type != _FT800_BITMAP_FORMAT_JPEG) {"})) << Joined(saver);
}

}  // namespace
}  // namespace test_c_drawing_routines
}  // namespace qb::generators::test
