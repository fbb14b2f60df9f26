// The comment file: names, the thirteen lines, escaping, reading with its
// errors (and without external entities), and the markers in source lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ide/editor/page/comment_file.h"
#include "devkit/scratch.h"

namespace qb::ide::comments {
namespace test_comment_file {
namespace {

// The static local is filled on the first call, so the scratch folder is set up once per run and
// shared by the tests here. Each test therefore uses file names of its own, and missing.xml must
// never be created by any of them.
std::filesystem::path Folder() {
  static const std::filesystem::path folder = qb::test::ScratchFolder("comment_file");
  return folder;
}

// xmllint, a parser nobody here wrote, accepts the file.
bool XmlLintAccepts(const std::filesystem::path& file) {
  // The single quotes keep a path with spaces in one piece. Messages are thrown away, so only the
  // exit status counts, and a machine without xmllint gives false just like a malformed file.
  std::string command = "xmllint --noout --nonet '" + file.string() + "' 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

// A space becomes an underscore, and other characters that do not fit a name are dropped. A result
// that is empty or starts with a digit gets a leading underscore: "1 word" gives "1_word" and then
// "_1_word".
TEST(CommentFile, NamesKeepOnlyNameCharacters) {
  struct Case {
    const char* typed;
    const char* name;
  } cases[] = {
      {"1 word", "_1_word"}, {"%&!", "_"},       {"", "_"},           {"led blink", "led_blink"},
      {"Ab_9", "Ab_9"},      {"9", "_9"},        {"../x", "x"},       {"l\xe4mp", "lmp"},
  };
  for (const Case& c : cases) EXPECT_EQ(ActiveCommentName(c.typed), c.name) << c.typed;
}

// Unlike ActiveCommentName, which turns "../x" into "x", renaming refuses such input outright. An
// empty result together with a filled problem text is the refusal.
TEST(CommentFile, RenameRefusesNamesThatLeaveTheFolder) {
  std::string problem;
  for (const char* typed : {"../x", "a/b", "a\\b", "..", "x..y"}) {
    EXPECT_EQ(RenameTargetName(typed, problem), "") << typed;
    EXPECT_FALSE(problem.empty()) << typed;
  }
  // The problem text still holds the last refusal here, so this also shows that a successful call
  // clears it.
  EXPECT_EQ(RenameTargetName("new name", problem), "new_name");
  EXPECT_TRUE(problem.empty());
}

TEST(CommentFile, TheTemplateIsThirteenLinesOfValidXml) {
  TActiveComment c;
  c.Name = ActiveCommentName("1 word");
  std::vector<std::string> lines = CommentLines(c);
  const std::vector<std::string> expected = {
      "<_1_word>",          "\t<Attributes>",
      "\t\t<Url></Url>",    "\t\t<Image></Image>",
      "\t\t<File></File>",  "\t</Attributes>",
      "\t<Events>",         "\t\t<OnLeftClick>None</OnLeftClick>",
      "\t\t<OnRightClick>None</OnRightClick>", "\t\t<OnDblClick>None</OnDblClick>",
      "\t\t<OnMouseOver>None</OnMouseOver>",   "\t</Events>",
      "</_1_word>"};
  EXPECT_EQ(lines, expected);
  std::filesystem::path file = Folder() / "_1_word.xml";
  ASSERT_TRUE(WriteCommentFile(file.string(), JoinCommentLines(lines)));
  EXPECT_TRUE(XmlLintAccepts(file));
  // The name with ".part" added must not exist after a successful write.
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".part"));
  TCommentRead read = ReadActiveComment(file.string());
  ASSERT_TRUE(read.Ok) << read.Problem;
  EXPECT_EQ(read.Comment.Name, "_1_word");
  EXPECT_EQ(read.Comment.OnMouseOver, "None");
  EXPECT_EQ(SplitCommentLines(JoinCommentLines(lines)), lines);
}

TEST(CommentFile, ValuesAreEscapedOnWriteAndReadBackUnchanged) {
  TActiveComment c;
  c.Name = "web";
  // The value holds all five characters that XML has predefined entities for: ampersand, both
  // angle brackets, quote and apostrophe.
  c.Url = "https://example.org/find?a=1&b=<2>&c=\"3\"'";
  c.File = "notes & plans.txt";
  c.OnLeftClick = "OpenUrl";
  std::vector<std::string> lines = CommentLines(c);
  // The line constants count from 1 and the vector from 0, hence the minus one: Url stands on the
  // third line, index 2.
  EXPECT_EQ(lines[clUrl - 1], "\t\t<Url>https://example.org/find?a=1&amp;b=&lt;2&gt;&amp;c=&quot;3&quot;&apos;</Url>");
  EXPECT_EQ(ElementLine("File", c.File), lines[clFile - 1]);
  std::filesystem::path file = Folder() / "web.xml";
  ASSERT_TRUE(WriteCommentFile(file.string(), JoinCommentLines(lines)));
  EXPECT_TRUE(XmlLintAccepts(file));
  TCommentRead read = ReadActiveComment(file.string());
  ASSERT_TRUE(read.Ok) << read.Problem;
  EXPECT_EQ(read.Comment.Url, c.Url);
  EXPECT_EQ(read.Comment.File, c.File);
  EXPECT_EQ(read.Comment.OnLeftClick, "OpenUrl");
}

TEST(CommentFile, BadFilesAreRefusedWithTheReason) {
  struct Case {
    const char* text;
    const char* problem;  // part of the reason
  } cases[] = {
      {"<c><Attributes><Url>a</Uri></Attributes></c>", "well-formed"},
      {"<c><Attributes></c>", "well-formed"},
      {"", "root"},
      {"<!-- only a comment -->", "root"},
      {"<c><Events><OnLeftClick>RunProgram</OnLeftClick></Events></c>", "\"RunProgram\" in OnLeftClick"},
      {"<c><Events><OnDblClick>PreviewImage</OnDblClick></Events></c>", "OnDblClick"},
      {"<c><Events><OnMouseOver>OpenUrl</OnMouseOver></Events></c>", "OnMouseOver"},
  };
  // Each event has its own set of actions. OpenUrl is refused for OnMouseOver here, while other
  // tests read it back from OnLeftClick.
  for (const Case& c : cases) {
    TCommentRead read = ParseActiveComment(c.text);
    EXPECT_FALSE(read.Ok) << c.text;
    EXPECT_NE(read.Problem.find(c.problem), std::string::npos) << c.text << ": " << read.Problem;
  }
  // Groups found by name, in any order; empty events mean none.
  TCommentRead read = ParseActiveComment(
      "<x><Events><OnLeftClick/></Events><Attributes><File>a.txt</File></Attributes></x>");
  ASSERT_TRUE(read.Ok) << read.Problem;
  EXPECT_EQ(read.Comment.File, "a.txt");
  EXPECT_EQ(read.Comment.OnLeftClick, "");
  // A file that does not exist is reported through Ok, not by an exception.
  EXPECT_FALSE(ReadActiveComment((Folder() / "missing.xml").string()).Ok);
}

TEST(CommentFile, AnExternalEntityIsNeverLoaded) {
  std::filesystem::path secret = Folder() / "secret.txt";
  // The temporary stream is closed at the end of the statement, so the text is on disk before the
  // reader runs.
  std::ofstream(secret) << "TOPSECRET";
  std::filesystem::path file = Folder() / "xxe.xml";
  std::ofstream(file) << "<!DOCTYPE c [<!ENTITY xxe SYSTEM \"file://" << secret.string() << "\">]>\n"
                      << "<c><Attributes><Url>&xxe;</Url></Attributes>"
                         "<Events><OnLeftClick>OpenUrl</OnLeftClick></Events></c>\n";
  TCommentRead read = ReadActiveComment(file.string());
  ASSERT_TRUE(read.Ok) << read.Problem;
  EXPECT_EQ(read.Comment.Url.find("TOPSECRET"), std::string::npos);
  // The reference stays as literal text and the file still counts as readable, so the rest of the
  // comment is not lost.
  EXPECT_EQ(read.Comment.Url, "&xxe;");
}

TEST(CommentFile, MarkersInSourceLines) {
  EXPECT_EQ(MarkerText("led", false), " 'ac:led");
  EXPECT_EQ(MarkerText("led", true), " ac:led");
  struct Case {
    const char* line;
    const char* after;  // after RemoveMarker("led")
  } cases[] = {
      {"x = 1 'ac:led", "x = 1 "},
      {"' note //ac:led more", "' note  more"},
      {"y = 2 //ac:led 'ac:led", "y = 2  "},
      {"z = 3 'ac:ledbar", "z = 3 'ac:ledbar"},       // another comment's marker
      {"' ac:led is written here", "' ac:led is written here"},  // neither form
  };
  // RemoveMarker edits the line in place and returns true just when it changed something. In the
  // third case both forms go, and the two spaces that stood before them remain.
  for (const Case& c : cases) {
    std::string line = c.line;
    EXPECT_EQ(RemoveMarker(line, "led"), std::string(c.line) != c.after) << c.line;
    EXPECT_EQ(line, c.after) << c.line;
  }
  EXPECT_TRUE(HasMarker({"a", "b 'ac:led"}, "led"));
  EXPECT_FALSE(HasMarker({"b 'ac:ledbar"}, "led"));
  // The longer name comes first, so the search has to go on past "ac:ledbar" to reach the real
  // marker.
  std::string line = "x = 1 ' ac:ledbar ac:led rest";
  EXPECT_TRUE(RenameMarker(line, "led", "lamp"));
  EXPECT_EQ(line, "x = 1 ' ac:ledbar ac:lamp rest");
  // The first call left no marker for "led", so there is nothing to rename.
  EXPECT_FALSE(RenameMarker(line, "led", "lamp"));
}

}  // namespace
}  // namespace test_comment_file
}  // namespace qb::ide::comments
