// The project's spell checker: it judges the words of the comments and
// strings of the project's sources. A word is right when the project
// accepts it (its identifiers and the built-in names the main window hands
// over, and the words of its identifier dictionary, the ".dct" file) or
// when the spelling engine knows it. The engine is Hunspell with a
// dictionary of the system or of the user; without one nothing is marked.
// Plain C++: the editor's painting plug-in draws the marks.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qb::ide {

// What the project needs of a spell checker: a case-sensitivity setting, a
// folder and a word file it reloads. The project works without one.
class ISpellChecker {
 public:
  virtual ~ISpellChecker() = default;
  virtual bool CaseSensitive() const = 0;
  virtual void SetFolder(const std::string& folder) = 0;
  virtual void ReloadWords(const std::string& wordFile) = 0;
};

// The spell checker of a project that has none: checks nothing.
class TNoSpellChecker final : public ISpellChecker {
 public:
  bool CaseSensitive() const override { return false; }
  void SetFolder(const std::string&) override {}
  void ReloadWords(const std::string&) override {}
};

// The engine that judges a single word, given in UTF-8.
class ISpellEngine {
 public:
  virtual ~ISpellEngine() = default;
  virtual bool Spell(const std::string& utf8Word) = 0;
};

// The dictionary name (language and country, "en_US") the IDE checks with.
inline constexpr const char* kSpellDictionary = "en_US";

// The folders a dictionary is looked for in, in this order: the user's own
// ("dictionaries/" of the IDE's per-user folder, which ends with "/"), then
// the system's Hunspell folder.
std::vector<std::string> SpellDictionaryFolders(const std::string& userFolder);

// Hunspell with "<name>.aff" and "<name>.dic" from the first folder that
// holds both (folders end with "/"). Null when none does; `error` then says
// which files were looked for and where.
std::unique_ptr<ISpellEngine> OpenHunspellEngine(const std::vector<std::string>& folders, const std::string& name,
                                                 std::string& error);

// A misspelt word of a checked text: its first byte (0-based) and length.
struct TSpellMark {
  int Start = 0;
  int Length = 0;
  bool operator==(const TSpellMark&) const = default;
};

class TSpellChecker final : public ISpellChecker {
 public:
  // The editor the checker serves, as the window side keeps it. Destroying
  // the link releases the editor (its marks go).
  class IEditorLink {
   public:
    virtual ~IEditorLink() = default;
    // True while the link serves that editor (and the editor still exists).
    virtual bool Serves(const void* editor) const = 0;
    // The judgement changed: the editor repaints its marks.
    virtual void Changed() = 0;
  };

  // Without an engine the checker marks nothing.
  explicit TSpellChecker(std::shared_ptr<ISpellEngine> engine = nullptr);
  ~TSpellChecker() override;
  TSpellChecker(const TSpellChecker&) = delete;
  TSpellChecker& operator=(const TSpellChecker&) = delete;

  void SetEngine(std::shared_ptr<ISpellEngine> engine);
  bool HasEngine() const { return FEngine != nullptr; }

  // --- what the project asks ---
  bool CaseSensitive() const override { return FCaseSensitive; }
  void SetCaseSensitive(bool on);
  void SetFolder(const std::string& folder) override { FFolder = folder; }
  const std::string& Folder() const { return FFolder; }
  // The identifier dictionary, one word a line; a file that cannot be read
  // leaves the words as they were.
  void ReloadWords(const std::string& wordFile) override;
  size_t DictionaryWordCount() const { return FDictionary.size(); }

  // The accepted words (the skip list), replaced as a whole.
  void SetSkipList(const std::vector<std::string>& words);
  const std::vector<std::string>& SkipList() const { return FSkipList; }
  // Lines after this buffer line (the module's end) are not checked; 0
  // checks every line.
  void SetLastCheckedLine(int line);
  int LastCheckedLine() const { return FLastCheckedLine; }

  // --- the judgement (texts are Windows-1252 bytes) ---
  // The highlighter attributes whose tokens are checked: comments and
  // strings (compared without regard to case).
  static bool ChecksAttribute(std::string_view attributeName);
  // True when the word is accepted or known to the engine; with case
  // sensitivity off the accepted words match in any case, and the engine
  // may also know the word in lower case or with a capital first letter.
  bool IsRight(std::string_view word) const;
  // The misspelt words of a text. A word is a run of letters with
  // apostrophes inside; runs that touch digits or "_" are names, and words
  // of one letter, in capitals only or with a capital inside ("ATmega",
  // "PORTB") are not checked. Nothing without an engine.
  std::vector<TSpellMark> Check(std::string_view text) const;

  // --- the editor it serves ---
  // The old link goes first (its editor released).
  void SetEditorLink(std::unique_ptr<IEditorLink> link);
  bool Serves(const void* editor) const { return FLink && FLink->Serves(editor); }
  bool Attached() const { return FLink != nullptr; }
  void DetachEditor();

 private:
  void Changed();
  std::string Key(std::string_view word) const;

  std::shared_ptr<ISpellEngine> FEngine;
  bool FCaseSensitive = false;
  std::string FFolder;
  std::vector<std::string> FSkipList;
  std::vector<std::string> FDictionaryLines;
  // Both lists by Key (lower case unless case-sensitive).
  std::unordered_set<std::string> FAccepted, FDictionary;
  int FLastCheckedLine = 0;
  mutable std::unordered_map<std::string, bool> FCache;
  std::unique_ptr<IEditorLink> FLink;
};

}  // namespace qb::ide
