// The C generator's main and events modules: the C frames, the header
// comment as a C comment, and the user's text carried over between the C
// markers.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/screen_codegen_ft8xx/c_fixture.h"

namespace qb::generators::test {
namespace test_c_modules {
namespace {

std::string Joined(const TStringList& lines) {
  std::string text;
  for (const auto& l : lines) text += "[" + l + "]\n";
  return text;
}

TEST(Ft8xxCModules, MainModule) {
  for (bool touch : {true, false}) {
    TFt8xxCFixture f;
    f.AddScreen("Home", true);
    f.Project.TouchPanelEnabled = touch;
    const auto main = f.C.GenerateMain();
    ASSERT_NE(main, nullptr);
    const TStringList& m = *main;
    ASSERT_GT(m.size(), 14u);
    EXPECT_EQ(m[0], "/*");
    EXPECT_EQ(m[1], " * Project name:");
    const auto close = std::find(m.begin(), m.end(), " */");
    ASSERT_NE(close, m.end()) << Joined(m);
    // No line of the comment keeps the BASIC comment token.
    for (auto it = m.begin(); it != close; ++it) EXPECT_NE(it->rfind('\'', 0), 0u) << *it;
    EXPECT_EQ(TStringList(close, m.end()),
              (TStringList{" */", "", "#include \"Demo_objects.h\"", "", "void main() {", "", "  InitPNRAStack();", "",
                           "  while (1) {", touch ? "    ProcessPNRAStack();" : "    //ProcessPNRAStack();", "  }", "",
                           "}"}));
  }
}

TEST(Ft8xxCModules, EventsModuleFreshAndCarriedOver) {
  TFt8xxCFixture f;
  f.AddScreen("Home", true);
  const TStringList names = {"ButtonClick", "BoxDown"};
  f.C.SetUsedHandlerNames(&names);
  const TStringList head = {"#include \"Demo_objects.h\"", "#include \"Demo_resources.h\"", "",
                            "//--------------------- User code ---------------------//"};
  const TStringList tail = {"//----------------- End of User code ------------------//", "", "// Event Handlers"};

  // No earlier text: an empty handler per used name.
  const auto fresh = f.C.GenerateEvents({});
  ASSERT_NE(fresh, nullptr);
  TStringList expected = head;
  expected.insert(expected.end(), tail.begin(), tail.end());
  for (const char* l : {"", "void ButtonClick() {", "", "}", "", "void BoxDown() {", "", "}"}) expected.push_back(l);
  EXPECT_EQ(*fresh, expected) << Joined(*fresh);

  // An earlier C text: its user code and handler bodies are kept as they
  // stand; the handlers' first "end." is not C and is dropped.
  const TStringList old = {"#include \"Demo_objects.h\"",
                           "//--------------------- User code ---------------------//",
                           "int counter = 0;",
                           "//----------------- End of User code ------------------//",
                           "// Event Handlers",
                           "",
                           "void ButtonClick() {",
                           "  counter++;",
                           "}"};
  const auto kept = f.C.GenerateEvents(old);
  ASSERT_NE(kept, nullptr);
  expected = head;
  expected.push_back("int counter = 0;");
  expected.insert(expected.end(), tail.begin(), tail.end());
  for (const char* l : {"", "void ButtonClick() {", "  counter++;", "}"}) expected.push_back(l);
  EXPECT_EQ(*kept, expected) << Joined(*kept);
  EXPECT_TRUE(f.Dialogs.Shown.empty()) << f.Shown();
}

}  // namespace
}  // namespace test_c_modules
}  // namespace qb::generators::test

namespace qb::generators::test {
namespace test_c_modules {
namespace {

bool HasRunOf(const TStringList& lines, const TStringList& run) {
  return std::search(lines.begin(), lines.end(), run.begin(), run.end()) != lines.end();
}

// The shared types on AVR (the "far" forms) and the record of a constant
// button: the type column as wide as "far const code char", pointers with
// their "*" on the name, no trailing "_" in names.
TEST(Ft8xxCModules, SharedTypesAndObjectRecords) {
  TFt8xxCFixture f;
  TatDiagram& home = f.AddScreen("Home", true);
  f.AddText(home, "B1", 2, "DejaVu Sans", 10);
  f.AddWidget(f.AddScreen("Second"), "Box1", 13);
  f.Fill();
  TStringList l;
  f.C.AddSharedTypes(l);
  EXPECT_EQ(TStringList(l.begin(), l.begin() + 4),
            (TStringList{"typedef unsigned long TPointer;", "", "typedef struct tagObjInfo {", "  TPointer Obj;"}));
  EXPECT_TRUE(HasRunOf(l, {"typedef const far struct tagCEvent {", "  TEvtAction Action;", "  TEvtSound  Sound;",
                           "} TCEvent;", "", "typedef struct tagEvent {", "  TEvtAction Action;",
                           "  TEvtSound  Sound;", "} TEvent;", "", "typedef const far struct tagCRect {",
                           "  int Left;"}))
      << Joined(l);
  const std::string W = "far const code char";  // 19 characters
  auto member = [&](const std::string& type, const std::string& name) {
    return "  " + type + std::string(W.size() - type.size(), ' ') + " " + name + ";";
  };
  const auto head = std::find(l.begin(), l.end(), "typedef far const code struct tagCButton {");
  ASSERT_NE(head, l.end()) << Joined(l);
  const auto end = std::find(head, l.end(), "} TCButton;");
  ASSERT_NE(end, l.end());
  const TStringList button(head + 1, end);
  for (const std::string& line :
       {member("unsigned int", "OwnerScreenID"), member("char", "Order"), member("int", "Left"),
        member("unsigned int", "Color"), member(W, "*Caption"), member(W, "*FontName"), member("long", "Source"),
        member("TTextAlign", "TextAlign"), member("TCEvent", "*OnClick")})
    EXPECT_NE(std::find(button.begin(), button.end(), line), button.end()) << line << "\n" << Joined(button);
  // The RAM box: its own record, the column as wide as "unsigned int",
  // events of the RAM type.
  EXPECT_TRUE(HasRunOf(l, {"typedef struct tagBox {", "  unsigned int OwnerScreenID;", "  char         Order;"}))
      << Joined(l);
  EXPECT_TRUE(HasRunOf(l, {"  TEvent       *OnPress;", "} TBox;", ""})) << Joined(l);
  for (const auto& line : l) EXPECT_EQ(line.find("_;"), std::string::npos) << line;
}

}  // namespace
}  // namespace test_c_modules
}  // namespace qb::generators::test
