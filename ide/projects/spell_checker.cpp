#include "ide/projects/spell_checker.h"

#include <hunspell/hunspell.hxx>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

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

// A file's bytes as a file of memory, open for as long as it lives: Hunspell
// opens files by name only, and is handed "/proc/self/fd/N" of this one, so
// it reads the very bytes that were checked and read once, never a file
// swapped in meanwhile (a FIFO would hold it for good).
class TMemoryFile {
 public:
  explicit TMemoryFile(const std::string& bytes) : FFd(::memfd_create("qb-dictionary", MFD_CLOEXEC)) {
    if (FFd >= 0 && platform::WriteAllBytes(FFd, bytes)) return;
    FError = errno;
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
  }
  ~TMemoryFile() {
    if (FFd >= 0) ::close(FFd);
  }
  TMemoryFile(const TMemoryFile&) = delete;
  TMemoryFile& operator=(const TMemoryFile&) = delete;
  bool Ok() const { return FFd >= 0; }
  // Why it could not be made.
  int Error() const { return FError; }
  std::string Name() const { return "/proc/self/fd/" + std::to_string(FFd); }

 private:
  int FFd;
  int FError = 0;
};

class THunspellEngine final : public ISpellEngine {
 public:
  THunspellEngine(const TMemoryFile& aff, const TMemoryFile& dic) : FHunspell(aff.Name().c_str(), dic.Name().c_str()) {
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

// The most a dictionary file may hold (the largest of the system's are a
// few megabytes).
constexpr uint64_t kDictionaryLimit = uint64_t(64) << 20;

// A dictionary file read once through the read helper; false when it is not
// there, cannot be read or is empty (no dictionary).
bool ReadDictionaryFile(const std::string& name, std::string& bytes) {
  return platform::ReadFileBytes(name, bytes, kDictionaryLimit, nullptr) && !bytes.empty();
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
    std::string aff, dic;
    if (!ReadDictionaryFile(folder + name + ".aff", aff) || !ReadDictionaryFile(folder + name + ".dic", dic)) continue;
    const TMemoryFile affFile(aff), dicFile(dic);
    if (!affFile.Ok() || !dicFile.Ok()) {
      error = "The dictionary \"" + folder + name + ".dic\" cannot be loaded: " +
              std::strerror(affFile.Ok() ? dicFile.Error() : affFile.Error()) + ".";
      return nullptr;
    }
    // Hunspell has read both files when it is made; they close then.
    error.clear();
    return std::make_unique<THunspellEngine>(affFile, dicFile);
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
