#include "ide/projects/spell_checker.h"

#include <hunspell/hunspell.hxx>

#include <algorithm>

#include "platform/paths.h"
#include "platform/text.h"

namespace qb::ide {
namespace {

unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A letter of code page 1252: ASCII letters and every byte above 0x7F that
// has a case partner, and the sharp s.
bool IsLetter(unsigned char c) {
  if (c < 0x80) return IsAsciiLetter(c);
  return platform::AnsiUpperChar(c) != platform::AnsiLowerChar(c) || c == 0xDF;
}

bool IsUpper(unsigned char c) { return IsLetter(c) && platform::AnsiLowerChar(c) != c; }

bool IsNameChar(unsigned char c) { return IsLetter(c) || (c >= '0' && c <= '9') || c == '_'; }

// A word is checked when it has two letters or more and no capital but
// perhaps its first.
bool IsCheckedWord(std::string_view word) {
  int letters = 0;
  for (size_t i = 0; i < word.size(); ++i) {
    const unsigned char c = Byte(word[i]);
    if (!IsLetter(c)) continue;
    ++letters;
    if (i > 0 && IsUpper(c)) return false;
  }
  return letters >= 2;
}

class THunspellEngine final : public ISpellEngine {
 public:
  THunspellEngine(const std::string& aff, const std::string& dic) : FHunspell(aff.c_str(), dic.c_str()) {
    const std::string encoding = platform::UpperCase(FHunspell.get_dict_encoding());
    FUtf8 = encoding == "UTF-8" || encoding == "UTF8";
  }
  bool Spell(const std::string& utf8Word) override {
    // A dictionary in an 8-bit code page takes the word in Windows-1252,
    // which agrees with the Latin code pages on every letter.
    return FHunspell.spell(FUtf8 ? utf8Word : platform::Utf8ToCp1252(utf8Word));
  }

 private:
  Hunspell FHunspell;
  bool FUtf8 = true;
};

bool ReadableFile(const std::string& name) {
  std::string bytes;
  return platform::FileExists(name) && platform::ReadFileBytes(name, bytes) && !bytes.empty();
}

}  // namespace

std::vector<std::string> SpellDictionaryFolders(const std::string& userFolder) {
  std::vector<std::string> folders;
  if (!userFolder.empty()) folders.push_back(userFolder + "dictionaries/");
  folders.push_back("/usr/share/hunspell/");
  return folders;
}

std::unique_ptr<ISpellEngine> OpenHunspellEngine(const std::vector<std::string>& folders, const std::string& name,
                                                 std::string& error) {
  for (const std::string& folder : folders) {
    const std::string aff = folder + name + ".aff", dic = folder + name + ".dic";
    if (ReadableFile(aff) && ReadableFile(dic)) {
      error.clear();
      return std::make_unique<THunspellEngine>(aff, dic);
    }
  }
  std::string where;
  for (const std::string& folder : folders) where += (where.empty() ? "" : ", ") + folder;
  error = "The dictionary \"" + name + ".aff\" / \"" + name + ".dic\" was not found in " + where + ".";
  return nullptr;
}

// ---------------------------------------------------------------------------

TSpellChecker::TSpellChecker(std::shared_ptr<ISpellEngine> engine) : FEngine(std::move(engine)) {}

TSpellChecker::~TSpellChecker() { DetachEditor(); }

void TSpellChecker::SetEngine(std::shared_ptr<ISpellEngine> engine) {
  FEngine = std::move(engine);
  Changed();
}

std::string TSpellChecker::Key(std::string_view word) const {
  return FCaseSensitive ? std::string(word) : platform::AnsiLowerCase(word);
}

void TSpellChecker::SetCaseSensitive(bool on) {
  if (on == FCaseSensitive) return;
  FCaseSensitive = on;
  // The word sets are keyed by the case rule: they are made again.
  SetSkipList(std::vector<std::string>(FSkipList));
  FDictionary.clear();
  for (const std::string& line : FDictionaryLines) FDictionary.insert(Key(line));
  Changed();
}

void TSpellChecker::ReloadWords(const std::string& wordFile) {
  std::string bytes;
  if (!platform::ReadFileBytes(wordFile, bytes)) return;
  FDictionaryLines.clear();
  FDictionary.clear();
  for (const std::string& line : platform::SplitLines(bytes)) {
    std::string word = platform::Trim(line);
    if (word.empty()) continue;
    FDictionary.insert(Key(word));
    FDictionaryLines.push_back(std::move(word));
  }
  Changed();
}

void TSpellChecker::SetSkipList(const std::vector<std::string>& words) {
  FSkipList = words;
  FAccepted.clear();
  for (const std::string& w : FSkipList)
    if (!w.empty()) FAccepted.insert(Key(w));
  Changed();
}

void TSpellChecker::SetLastCheckedLine(int line) {
  line = std::max(line, 0);
  if (line == FLastCheckedLine) return;
  FLastCheckedLine = line;
  Changed();
}

bool TSpellChecker::ChecksAttribute(std::string_view attributeName) {
  return platform::SameText(attributeName, "Comment") || platform::SameText(attributeName, "String");
}

bool TSpellChecker::IsRight(std::string_view word) const {
  const std::string key = Key(word);
  if (FAccepted.count(key) || FDictionary.count(key)) return true;
  if (!FEngine) return true;
  const std::string asIs(word);
  if (auto found = FCache.find(asIs); found != FCache.end()) return found->second;
  bool right = FEngine->Spell(platform::Cp1252ToUtf8(asIs));
  if (!right && !FCaseSensitive) {
    std::string lower = platform::AnsiLowerCase(asIs);
    std::string capital = lower;
    capital[0] = static_cast<char>(platform::AnsiUpperChar(Byte(capital[0])));
    right = (lower != asIs && FEngine->Spell(platform::Cp1252ToUtf8(lower))) ||
            (capital != asIs && FEngine->Spell(platform::Cp1252ToUtf8(capital)));
  }
  // The cache stays small: the words of the comments on screen.
  if (FCache.size() > 20000) FCache.clear();
  FCache.emplace(asIs, right);
  return right;
}

std::vector<TSpellMark> TSpellChecker::Check(std::string_view text) const {
  std::vector<TSpellMark> marks;
  if (!FEngine) return marks;
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    if (!IsNameChar(Byte(text[i]))) {
      ++i;
      continue;
    }
    // A run of name characters, with apostrophes between letters.
    const size_t start = i;
    bool name = false;
    while (i < n) {
      const unsigned char c = Byte(text[i]);
      if (IsLetter(c)) {
        ++i;
      } else if (IsNameChar(c)) {
        name = true;
        ++i;
      } else if (c == '\'' && i + 1 < n && i > start && IsLetter(Byte(text[i - 1])) && IsLetter(Byte(text[i + 1]))) {
        ++i;
      } else {
        break;
      }
    }
    const std::string_view word = text.substr(start, i - start);
    if (!name && IsCheckedWord(word) && !IsRight(word))
      marks.push_back({static_cast<int>(start), static_cast<int>(word.size())});
  }
  return marks;
}

void TSpellChecker::SetEditorLink(std::unique_ptr<IEditorLink> link) {
  FLink.reset();
  FLink = std::move(link);
}

void TSpellChecker::DetachEditor() { FLink.reset(); }

void TSpellChecker::Changed() {
  FCache.clear();
  if (FLink) FLink->Changed();
}

}  // namespace qb::ide
