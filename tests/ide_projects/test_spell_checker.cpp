// The project's spell checker with the system's Hunspell dictionary: which
// words of a comment it marks, the accepted words and the ".dct" file, case
// sensitivity, a missing dictionary, and the project owning its checker.
#include "ide/projects/spell_checker.h"

#include "ide/projects/project.h"
#include "projects_fixture.h"
#include "tests/support/watchdog.h"

#include <sys/stat.h>

namespace qb::test {
namespace test_spell_checker {
namespace {

using ide::TSpellChecker;
using ide::TSpellMark;

std::shared_ptr<ide::ISpellEngine> English() {
  std::string error;
  std::shared_ptr<ide::ISpellEngine> engine =
      ide::OpenHunspellEngine(ide::SpellDictionaryFolders(""), ide::kSpellDictionary, error);
  EXPECT_NE(engine, nullptr) << error;
  return engine;
}

// The marked words of a text.
std::vector<std::string> Marked(const TSpellChecker& checker, const std::string& text) {
  std::vector<std::string> words;
  for (const TSpellMark& m : checker.Check(text)) words.push_back(text.substr(size_t(m.Start), size_t(m.Length)));
  return words;
}

using Words = std::vector<std::string>;

TEST(SpellChecker, MarksMisspeltWordsAndLeavesNamesAlone) {
  TSpellChecker checker(English());
  struct Case {
    const char* Text;
    Words Marked;
  } cases[] = {
      {"' the qick brown fox", {"qick"}},
      {"' Blink the LED on PORTB of the ATmega328P", {}},  // capitals only, a capital inside, digits
      {"' set my_counter and x2, then wiat", {"wiat"}},    // "_" and digits make names
      {"' don't stop; it's fine", {}},                     // apostrophes inside words
      {"'teh", {"teh"}},                                   // the comment mark is no part of the word
      {"\"Helo wrold\"", {"Helo", "wrold"}},
      {"' a b c", {}},           // single letters
      {"' go to xq", {"xq"}},    // two letters are a word
  };
  for (const Case& c : cases) EXPECT_EQ(Marked(checker, c.Text), c.Marked) << c.Text;
  // Offsets are those of the text.
  EXPECT_EQ(checker.Check("' the qick"), (std::vector<TSpellMark>{{6, 4}}));
}

TEST(SpellChecker, AcceptedWordsAndTheDictionaryFileFollowCaseSensitivity) {
  fs::path root = ScratchFolder("spell-dct");
  WriteAll(root / "p.dct", "blinkenrate\r\nUartSend\r\n\r\n");
  TSpellChecker checker(English());
  checker.SetSkipList({"frobnicate", "Gizmox"});
  checker.ReloadWords((root / "p.dct").string());
  EXPECT_EQ(checker.DictionaryWordCount(), 2u);
  EXPECT_EQ(Marked(checker, "' frobnicate the Gizmox, gizmox and blinkenrate; Paris, paris"), Words{});

  checker.SetCaseSensitive(true);
  EXPECT_EQ(Marked(checker, "' frobnicate the Gizmox, gizmox and blinkenrate; Paris, paris"),
            (Words{"gizmox", "paris"}));

  // A word file that cannot be read leaves the words as they were.
  checker.ReloadWords((root / "missing.dct").string());
  EXPECT_EQ(checker.DictionaryWordCount(), 2u);
  EXPECT_EQ(Marked(checker, "' Blinkenrate"), Words{"Blinkenrate"});
  checker.SetCaseSensitive(false);
  EXPECT_EQ(Marked(checker, "' Blinkenrate"), Words{});
}

TEST(SpellChecker, WithoutADictionaryNothingIsMarked) {
  fs::path root = ScratchFolder("spell-none");
  std::string error;
  EXPECT_EQ(ide::OpenHunspellEngine({Dir(root / "a"), Dir(root / "b")}, "en_US", error), nullptr);
  EXPECT_NE(error.find("en_US.aff"), std::string::npos) << error;
  EXPECT_NE(error.find(Dir(root / "b")), std::string::npos) << error;
  // An empty dictionary file is no dictionary.
  WriteAll(root / "c" / "xx_XX.aff", "SET UTF-8\n");
  WriteAll(root / "c" / "xx_XX.dic", "");
  EXPECT_EQ(ide::OpenHunspellEngine({Dir(root / "c")}, "xx_XX", error), nullptr);

  TSpellChecker checker;
  EXPECT_EQ(Marked(checker, "' qick wrold"), Words{});
  // A user's own dictionary comes before the system's.
  WriteAll(root / "d" / "dictionaries" / "xx_XX.aff", "SET UTF-8\n");
  WriteAll(root / "d" / "dictionaries" / "xx_XX.dic", "3\nhallo\nwelt\ngr\xC3\xBC\xC3\x9F\x65\n");
  auto own = ide::OpenHunspellEngine(ide::SpellDictionaryFolders(Dir(root / "d")), "xx_XX", error);
  ASSERT_NE(own, nullptr) << error;
  checker.SetEngine(std::move(own));
  EXPECT_EQ(Marked(checker, "' hallo welt, hello world"), (Words{"hello", "world"}));
  // Windows-1252 letters reach the engine as UTF-8.
  EXPECT_EQ(Marked(checker, "' gr\xFC\xDF\x65 gr\xFC\x65"), Words{"gr\xFC\x65"});
}

// Each dictionary file is read once, through the read helper, and Hunspell
// takes those very bytes: a dictionary found under other capitals knows its
// words as well as under its own name, and a FIFO in a dictionary's place
// is refused at once.
TEST(SpellChecker, HunspellTakesTheDictionaryThatWasRead) {
  fs::path root = ScratchFolder("spell-case");
  WriteAll(root / "a" / "XX_xx.AFF", "SET UTF-8\n");
  WriteAll(root / "a" / "Xx_Xx.Dic", "2\nhallo\nwelt\n");
  std::string error;
  auto engine = ide::OpenHunspellEngine({Dir(root / "a")}, "xx_XX", error);
  ASSERT_NE(engine, nullptr) << error;
  TSpellChecker checker(std::move(engine));
  EXPECT_EQ(Marked(checker, "' hallo welt, hello world"), (Words{"hello", "world"}));

  WriteAll(root / "b" / "xx_XX.dic", "2\nhallo\nwelt\n");
  ASSERT_EQ(::mkfifo((root / "b" / "xx_XX.aff").c_str(), 0644), 0);
  const TWatchdog watchdog("opening a dictionary whose .aff is a FIFO");
  EXPECT_EQ(ide::OpenHunspellEngine({Dir(root / "b")}, "xx_XX", error), nullptr);
}

// The window side's hold on an editor: told of every change, released when
// the checker goes or serves another editor.
struct TRecordingLink : TSpellChecker::IEditorLink {
  TRecordingLink(int& changes, bool& released) : Changes(changes), Released(released) {}
  ~TRecordingLink() override { Released = true; }
  bool Serves(const void* editor) const override { return editor == this; }
  void Changed() override { ++Changes; }
  int& Changes;
  bool& Released;
};

TEST(SpellChecker, TheEditorLinkFollowsChangesAndIsReleased) {
  int changes = 0;
  bool released = false;
  {
    TSpellChecker checker(English());
    auto link = std::make_unique<TRecordingLink>(changes, released);
    const void* editor = link.get();
    checker.SetEditorLink(std::move(link));
    EXPECT_TRUE(checker.Serves(editor));
    checker.SetSkipList({"word"});
    checker.SetCaseSensitive(true);
    EXPECT_GE(changes, 2);
    EXPECT_FALSE(released);
  }
  EXPECT_TRUE(released);
}

// The project owns its checker, gives it its folder and the words of its
// ".dct", and its identifier dictionary follows the checker's case rule.
TEST(SpellChecker, TheProjectOwnsItsCheckerAndHandsItsDictionary) {
  fs::path root = ScratchFolder("spell-project");
  ide::TIdeProject project;
  project.SetFileName(Dir(root) + "p.qbpav");
  WriteAll(root / "p.dct", "blinkenrate\r\n");
  auto checker = std::make_unique<TSpellChecker>(English());
  TSpellChecker* raw = checker.get();
  project.SetSpellChecker(std::move(checker));
  EXPECT_EQ(&project.SpellChecker(), raw);
  EXPECT_EQ(raw->Folder(), Dir(root));
  EXPECT_EQ(Marked(*raw, "' blinkenrate"), Words{});
  project.SetSpellChecker(nullptr);
  EXPECT_FALSE(project.SpellChecker().CaseSensitive());
}

}  // namespace
}  // namespace test_spell_checker
}  // namespace qb::test
