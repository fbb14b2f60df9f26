/*
 * Supplies the IDE's windows with helpers for text, files, paths and tree filtering; what they
 * work on comes in through their arguments. File routines turn a name into its on-disk form before
 * asking the system about it. A tree filter is first normalized, then tested as a plain substring,
 * as a wildcard that is rewritten into a regular expression, or directly as an expression. Those
 * expressions run through a small PCRE2 wrapper that compiles anew for each call and reports a bad
 * expression as no match. The header definition list at the end owns its items and hands out plain
 * pointers to them.
 */
#include "ide/common/ide_utils.h"

// PCRE2 needs the code unit width before its header is included; 8 makes the unsuffixed names work
// on bytes.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <pcre2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "compiler/model/symbol.h"
#include "platform/dos_time.h"
#include "platform/numparse.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb::ide {

using namespace qb::platform;

namespace {

// Both sides are folded to lower case, so the test ignores case. An empty sub is found in any
// text, which is why callers rule out empty filters first.
bool ContainsText(std::string_view text, std::string_view sub) {
  return AnsiLowerCase(text).find(AnsiLowerCase(sub)) != std::string::npos;
}

bool StartsText(std::string_view prefix, std::string_view text) { return AnsiStartsText(prefix, text); }

// A compiled case-insensitive expression over bytes.
class TRegex {
 public:
  // A bad expression does not throw: FCode stays null, no match data is made, and Search then
  // answers false.
  explicit TRegex(std::string_view expression) {
    int err = 0;
    PCRE2_SIZE offset = 0;
    FCode = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression.data()), expression.size(), PCRE2_CASELESS,
                          &err, &offset, nullptr);
    if (FCode) FMatch = pcre2_match_data_create_from_pattern(FCode, nullptr);
  }
  ~TRegex() {
    if (FMatch) pcre2_match_data_free(FMatch);
    if (FCode) pcre2_code_free(FCode);
  }
  // A copy would free the same two PCRE2 objects a second time.
  TRegex(const TRegex&) = delete;
  TRegex& operator=(const TRegex&) = delete;

  bool Valid() const { return FCode != nullptr && FMatch != nullptr; }
  // Searches from `start`; offset and length of the match.
  bool Search(std::string_view text, size_t start, size_t& at, size_t& length) const {
    if (!Valid() || start > text.size()) return false;
    // The whole text is passed with an offset instead of a cut-off tail, so "^" still means the
    // real start of the text when a search resumes further on.
    int rc = pcre2_match(FCode, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), start, 0, FMatch,
                         nullptr);
    // Negative codes cover both "no match" and matching errors. The match data was sized from the
    // pattern, so the offsets of the whole match always have room.
    if (rc < 0) return false;
    PCRE2_SIZE* ov = pcre2_get_ovector_pointer(FMatch);
    at = ov[0];
    // PCRE2 can report an end before the start when \K is used in a lookaround; the length is then
    // 0 instead of wrapping around.
    length = ov[1] > ov[0] ? ov[1] - ov[0] : 0;
    return true;
  }

 private:
  pcre2_code* FCode = nullptr;
  pcre2_match_data* FMatch = nullptr;
};

bool RegexFind(std::string_view expression, std::string_view text) {
  TRegex re(expression);
  size_t at = 0, len = 0;
  return re.Search(text, 0, at, len);
}

// Characters other than the star pass through unchanged, so expression operators in the pattern
// keep their meaning.
std::string ReplaceStars(std::string_view pattern) {
  std::string out;
  for (char c : pattern) {
    if (c == '*')
      out += kWildcardIdentifierClass;
    else
      out.push_back(c);
  }
  return out;
}

// Only the extension is lowercased, so the lists must be written in lower case. The empty
// extension is refused first because it would be found in every list.
bool ExtInList(std::string_view ext, std::string_view list) {
  if (ext.empty()) return false;
  return std::string_view(list).find(AnsiLowerCase(ext)) != std::string_view::npos;
}

// Gives folders one spelling with a closing slash so that they can be compared as whole strings. A
// path that normalizes to nothing becomes "/".
std::string WithSlash(std::string_view path) {
  std::string p = NormalizePath(path);
  if (p.empty() || p.back() != '/') p.push_back('/');
  return p;
}

}  // namespace

// ---- text routines --------------------------------------------------------

std::string RemoveSpaces(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out.push_back(c);
  return out;
}

int CountSubstring(std::string_view sub, std::string_view text) {
  if (sub.empty() || text.empty()) return 0;
  int n = 0;
  // The search resumes behind the whole hit, so overlapping hits are not counted: "aa" occurs once
  // in "aaa".
  for (size_t pos = text.find(sub); pos != std::string_view::npos; pos = text.find(sub, pos + sub.size())) ++n;
  return n;
}

// Markers may stand anywhere in a line, and the marker lines are not copied. The end marker is
// looked for only from the line after the start marker. Copying stops for good at the first end
// marker, or runs to the last line if there is none.
void CopyLinesBetweenMarkers(const TStringList& lines, std::string_view startMarker, std::string_view endMarker,
                             TStringList& dest) {
  bool copying = false;
  for (const std::string& line : lines) {
    if (!copying) {
      if (line.find(startMarker) != std::string::npos) copying = true;
      continue;
    }
    if (line.find(endMarker) != std::string::npos) return;
    dest.push_back(line);
  }
}

// Here a marker must be the whole line, without regard to case, and both must exist before
// anything is appended to dest.
bool ExtractMarkedSection(const TStringList& lines, std::string_view startLine, std::string_view endLine,
                          TStringList& dest) {
  // The line count stands for "not found yet", so the first occurrence of each marker is the one
  // kept.
  size_t start = lines.size(), end = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (start == lines.size() && AnsiSameText(lines[i], startLine)) start = i;
    if (end == lines.size() && AnsiSameText(lines[i], endLine)) end = i;
  }
  if (start == lines.size() || end == lines.size()) return false;
  for (size_t i = start + 1; i < end; ++i) dest.push_back(lines[i]);
  return true;
}

// Only the part after the last separator counts: "C:\proj\1wire" gives true, "C:\9\main" gives
// false.
bool NameStartsWithDigit(std::string_view text) {
  size_t cut = text.find_last_of("\\:/");
  std::string_view name = cut == std::string_view::npos ? text : text.substr(cut + 1);
  return !name.empty() && name.front() >= '0' && name.front() <= '9';
}

// Works byte by byte, so each byte beyond ASCII also becomes one "_". For example "2x-y" first
// gets a leading "_" and ends as "_2x_y".
std::string SanitizeIdentifier(std::string_view text) {
  if (text.empty()) return std::string();
  std::string out = NameStartsWithDigit(text) ? "_" + std::string(text) : std::string(text);
  for (char& c : out) {
    bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    if (!ok) c = '_';
  }
  return out;
}

// An empty name passes, so a caller that needs a name must test for that itself.
bool IsValidProjectName(std::string_view name) {
  if (name.empty()) return true;
  if (NameStartsWithDigit(name)) return false;
  return name.find_first_of(" \"*-/:<>?\\|") == std::string_view::npos;
}

bool IsValidAbsolutePath(std::string_view path) {
  // Upper case lets the drive letter be tested against A to Z alone; blanks around the path do not
  // count.
  std::string p = AnsiUpperCase(Trim(path));
  if (p.empty()) return false;
  size_t firstChecked;
  if (p.size() >= 2 && p[0] == '\\' && p[1] == '\\') {
    firstChecked = 3;
  } else if (p.size() >= 3 && p[0] >= 'A' && p[0] <= 'Z' && p[1] == ':' && p[2] == '\\') {
    firstChecked = 3;
  } else if (p[0] == '/') {
    // A path of this system: "/" separates, the other rules stay.
    for (size_t i = 1; i < p.size(); ++i) {
      // As a signed char, a byte above 127 would be negative and would be refused as a control
      // character.
      unsigned char c = static_cast<unsigned char>(p[i]);
      if (c < 32 || std::strchr("\"*:<>?", c) != nullptr) return false;
    }
    return true;
  } else {
    return false;
  }
  // Starting at index 3 steps over the drive's own colon, which the loop would refuse. "/" is
  // refused too, so "C:\a/b" fails.
  for (size_t i = firstChecked; i < p.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    if (c < 32 || std::strchr("\"*/:<>?", c) != nullptr) return false;
  }
  return true;
}

std::string StripTags(std::string_view text) {
  std::string result;
  std::string_view rest = text;
  // Each round keeps the text before a tag and drops everything through its ">", so "a<b>c" gives
  // "ac". A second "<" inside a tag goes with it.
  for (size_t lt = rest.find('<'); lt != std::string_view::npos; lt = rest.find('<')) {
    size_t gt = rest.find('>', lt);
    if (gt == std::string_view::npos) break;  // an open "<" is kept with the rest
    result.append(rest.substr(0, lt));
    rest.remove_prefix(gt + 1);
  }
  result.append(rest);
  return result;
}

// The digit count is held to 1 to 64, because shifting a 64-bit value by 64 or more is undefined.
// Bits above the count are dropped.
std::string IntToBinGrouped(uint64_t value, int64_t digits) {
  if (digits < 1) digits = 1;
  if (digits > 64) digits = 64;
  std::string bits(size_t(digits), '0');
  for (int64_t i = 0; i < digits; ++i)
    if ((value >> i) & 1) bits[size_t(digits - 1 - i)] = '1';
  std::string out;
  for (int64_t i = 0; i < digits; ++i) {
    // Groups of four are counted from the right, so a short group comes first: 37 in 6 digits
    // gives "10 0101".
    if (i > 0 && (digits - i) % 4 == 0) out.push_back(' ');
    out.push_back(bits[size_t(i)]);
  }
  return out;
}

// The width is a minimum: 7 at width 3 gives "007", while 1234 at width 3 stays whole.
std::string IntToStrZeroPad(int64_t number, int width) {
  std::string text = IntToStr(number);
  if (width > 0 && text.size() < size_t(width)) text.insert(0, size_t(width) - text.size(), '0');
  return text;
}

// The lowest byte is red and is written first, so 0x332211 gives "112233". The top byte is
// ignored.
std::string ColorToHexRGB(int32_t color) {
  uint32_t v = uint32_t(color);
  return IntToHex(int32_t(v & 0xFF), 2) + IntToHex(int32_t((v >> 8) & 0xFF), 2) +
         IntToHex(int32_t((v >> 16) & 0xFF), 2);
}

// ---- file routines --------------------------------------------------------

double GetFileWriteTime(const std::string& fileName) {
  struct stat st {};
  if (::stat(NameOnDisk(fileName).c_str(), &st) != 0) return 0;
  double seconds = double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9;
  // 86400 seconds make a day, and 25569 is the number of days from 30.12.1899 to 1.1.1970. Noon on
  // that day gives 25569.5.
  return seconds / 86400.0 + 25569.0;
}

int32_t GetFileDosTime(const std::string& fileName) {
  std::string name = NameOnDisk(fileName);
  struct stat st {};
  // A file that cannot be read has no age, as where the age is read by
  // opening the file; a FIFO is not opened, which would wait for a writer.
  if (::stat(name.c_str(), &st) != 0 || S_ISDIR(st.st_mode) || ::access(name.c_str(), R_OK) != 0) return -1;
  std::optional<int32_t> age = FileAge(name);
  return age ? *age : -1;
}

// On failure both outputs keep the values they had, so use them only after true.
bool GetFileStamp(const std::string& fileName, int64_t& modifiedNs, int64_t& size) {
  struct stat st {};
  if (::stat(NameOnDisk(fileName).c_str(), &st) != 0) return false;
  // The seconds are widened before multiplying, so the product is computed in 64 bits.
  modifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  size = int64_t(st.st_size);
  return true;
}

bool IsAsciiFile(const std::string& fileName) {
  const std::string name = NameOnDisk(fileName);
  std::string head;
  platform::TReadError why;
  if (!platform::ReadFileHead(name, head, 1000, &why))
    throw std::runtime_error(platform::ReadErrorText(why) + ".");
  // Bytes are read as unsigned for the bit test; an empty head has none to fail it and counts as
  // ASCII.
  for (unsigned char c : head)
    if (c & 0x80) return false;
  return true;
}

int ListFolderFiles(const std::string& folder, TStringList* list, std::string_view mask, int attributes) {
  // The folder is tested before the list, so a missing folder gives -2 even when the list is null.
  if (!DirectoryExists(folder)) return -2;
  if (list == nullptr) return -3;
  std::string dirName = ResolveFileName(folder);
  DIR* dir = ::opendir(dirName.c_str());
  if (dir == nullptr) return -4;
  std::string m = AnsiLowerCase(mask);
  // "*.*" is singled out because fnmatch would demand a dot in the name and miss files without an
  // extension.
  bool all = m.empty() || m == "*" || m == "*.*";
  int added = 0;
  errno = 0;
  while (dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (name[0] == '.' && !(attributes & faHidden)) continue;
    struct stat st {};
    if (::stat((IncludeTrailingPathDelimiter(dirName) + name).c_str(), &st) != 0) continue;
    // stat follows links, so a link to a folder is treated as a folder here.
    if (S_ISDIR(st.st_mode) && !(attributes & faDirectory)) continue;
    // fnmatch is called without flags and minds case, so the name is lowercased just as the mask
    // was.
    if (!all && ::fnmatch(m.c_str(), AnsiLowerCase(name).c_str(), 0) != 0) continue;
    list->push_back(name);
    ++added;
  }
  bool failed = errno != 0;
  ::closedir(dir);
  return failed ? -4 : added;
}

// The extension must include its dot: ".PNG" passes, "png" does not.
bool IsImageFileExt(std::string_view ext) {
  if (ext.empty()) return false;
  for (const char* e : {".jpg", ".jpeg", ".bmp", ".png", ".gif"})
    if (AnsiSameText(ext, e)) return true;
  return false;
}

// Both paths are cut into parts, the shared leading parts are dropped, each base part left over
// becomes "../", and the rest of the path follows. From "/a/b" to "/a/c/x.bas" the parts "" and
// "a" are shared, which gives "../c/x.bas". Only the base is normalized.
std::string ExtractRelativePath(std::string_view baseFolder, std::string_view path) {
  auto split = [](std::string_view p) {
    TStringList parts;
    std::string cur;
    for (char c : p) {
      if (c == '/' || c == '\\') {
        parts.push_back(cur);
        cur.clear();
      } else {
        cur.push_back(c);
      }
    }
    parts.push_back(cur);  // the name after the last delimiter (may be empty)
    return parts;
  };
  TStringList base = split(IncludeTrailingPathDelimiter(NormalizePath(baseFolder)));
  base.pop_back();  // empty name after the trailing delimiter
  TStringList dest = split(path);
  std::string name = dest.back();
  dest.pop_back();
  size_t common = 0;
  while (common < base.size() && common < dest.size() && AnsiSameText(base[common], dest[common])) ++common;
  // Two paths that start with "/" share at least the empty part before it. A bare file name has no
  // folder parts and so also comes back unchanged here.
  if (common == 0) return std::string(path);  // another root
  std::string out;
  for (size_t i = common; i < base.size(); ++i) out += "../";
  for (size_t i = common; i < dest.size(); ++i) out += dest[i] + "/";
  return out + name;
}

// The steps up are parts as well: "/a/c/x.bas" seen from "/a/b" gives "..", "c" and "x.bas". Empty
// parts from doubled separators are left out.
TStringList SplitRelativePath(std::string_view path, std::string_view baseFolder) {
  TStringList out;
  std::string rel = ExtractRelativePath(baseFolder, path), cur;
  for (char c : rel) {
    if (c == '/' || c == '\\') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// False when nothing remains, as for "/a/b/" against "/a/b". Without the closing slash "b" counts
// as a name, and the result is true.
bool HasRelativePath(std::string_view path, std::string_view baseFolder) {
  return !ExtractRelativePath(baseFolder, path).empty();
}

// ---- file kinds -------------------------------------------------------------

bool IsPascalSourceExt(std::string_view e) { return ExtInList(e, ".pas, .ppas, .dpas, .apas, .qpas"); }
bool IsBasicSourceExt(std::string_view e) { return ExtInList(e, ".bas, .pbas, .dbas, .abas, .qbas"); }
bool IsCSourceExt(std::string_view e) { return ExtInList(e, ".c, .h, .cpp"); }
bool IsDeviceDefExt(std::string_view e) { return ExtInList(e, ".qlk"); }
bool IsHtmlExt(std::string_view e) { return ExtInList(e, ".htm, .html"); }
bool IsListingExt(std::string_view e) { return ExtInList(e, ".lst"); }
bool IsAsmExt(std::string_view e) { return ExtInList(e, ".asm"); }

// ---- search paths -----------------------------------------------------------

bool IsCustomSearchPath(std::string_view path, std::string_view projectFolder, std::string_view compilerFolder) {
  static const char* const kStandard[] = {
      "Defs/",        "Uses/",        "Uses/P16/",    "Uses/P16_Enh/", "Uses/P18/",    "Uses/ATMEL/",
      "Uses/SILABS/", "Uses/LTE64KW/", "Uses/GT64KW/", "Uses/MCHP M0/", "Uses/NXP M0/", "Uses/TI M0/",
      "Uses/ST M0/",  "Uses/MCHP M3/", "Uses/NXP M3/", "Uses/TI M3/",   "Uses/ST M3/",  "Uses/MCHP M4/",
      "Uses/NXP M4/", "Uses/TI M4/",  "Uses/ST M4/",  "Uses/MCHP M7/", "Uses/NXP M7/", "Uses/TI M7/",
      "Uses/ST M7/"};
  std::string p = WithSlash(path);
  // An empty path arrives here as "/" and is not taken for a folder of the user's.
  if (p == "/" || p == "./") return false;
  if (p == WithSlash(projectFolder)) return false;
  // The standard names are appended without a separator in between, so this folder has to end in
  // one for them to match.
  std::string compiler = NormalizePath(compilerFolder);
  for (const char* s : kStandard)
    if (p == compiler + s) return false;
  return true;
}

// ---- tree filter rules -------------------------------------------------------

std::string NormalizeFilter(std::string_view filter) {
  // A lone backslash means no filter. A leading star gets a backslash in front, which
  // MatchWildcard reads as "anywhere in the text": "*led" becomes "\*led".
  if (filter == "\\") return std::string();
  if (!filter.empty() && filter.front() == '*') return "\\" + std::string(filter);
  return std::string(filter);
}

// Repeats of other characters stay: with "*" as the character, "aa**b" becomes "aa*b".
std::string CollapseRepeatedChar(std::string_view text, char c) {
  std::string out;
  for (char ch : text)
    if (!(ch == c && !out.empty() && out.back() == c)) out.push_back(ch);
  return out;
}

// A pattern that begins with "\*" may match anywhere, any other only from the start of the text. A
// pattern without a star never matches here; MatchFilterPlain handles those itself.
bool MatchWildcard(std::string_view text, std::string_view pattern) {
  if (pattern.empty() || pattern.find('*') == std::string_view::npos) return false;
  while (!pattern.empty() && pattern.front() == '*') pattern.remove_prefix(1);
  if (pattern.substr(0, 2) == "\\*") {
    pattern.remove_prefix(2);
    if (pattern.empty()) return true;
    if (pattern.find('*') == std::string_view::npos) return ContainsText(text, pattern);
    std::string collapsed = CollapseRepeatedChar(pattern, '*');
    // The expression is compiled only when the literal part before the first star occurs in the
    // text.
    if (!ContainsText(text, collapsed.substr(0, collapsed.find('*')))) return false;
    return RegexFind(ReplaceStars(collapsed), text);
  }
  size_t star = pattern.find('*');
  if (star == std::string_view::npos) return false;
  if (!StartsText(pattern.substr(0, star), text)) return false;
  // The end is not anchored, so more text may follow. With "led*on", "ledgreenon2" passes the
  // prefix test on "led" and then matches.
  return RegexFind("^" + ReplaceStars(CollapseRepeatedChar(pattern, '*')), text);
}

bool MatchFilterPlain(std::string_view filter, std::string_view text) {
  // Without a star the filter is a plain substring, and an empty one matches nothing.
  if (filter.find('*') == std::string_view::npos) {
    std::string f = NormalizeFilter(filter);
    return !f.empty() && ContainsText(text, f);
  }
  return MatchWildcard(AnsiLowerCase(text), AnsiLowerCase(Trim(NormalizeFilter(filter))));
}

bool MatchFilterRegex(std::string_view filter, std::string_view text) {
  std::string f = NormalizeFilter(filter);
  // An empty expression would match every text, so it is turned into no match. One that does not
  // compile also gives false.
  if (f.empty()) return false;
  return RegexFind(f, text);
}

std::string FilterMatchText(std::string_view text, int32_t tag) { return std::string(text) + IntToStr(tag); }

std::string HighlightPattern(std::string_view pattern) {
  if (pattern == "\\") return std::string();
  std::string p(pattern);
  if (!p.empty() && p.front() == '*') p = "\\." + p;
  size_t star = p.find('*');
  // A "." goes in front of the first star to make it "any characters": "led*on" becomes "led.*on".
  if (star != std::string::npos && star != 0) p.insert(star, ".");
  return p;
}

std::vector<std::pair<size_t, size_t>> FindAllMatches(std::string_view expression, std::string_view text) {
  std::vector<std::pair<size_t, size_t>> out;
  if (expression.empty()) return out;
  TRegex re(expression);
  size_t start = 0, at = 0, len = 0;
  while (start <= text.size() && re.Search(text, start, at, len)) {
    if (len > 0) out.emplace_back(at, len);
    // Without the extra step an empty match would be found at the same place forever. "a*" on "ba"
    // is empty at 0, gives offset 1 with length 1, is empty again at 2, and the loop ends.
    start = at + (len > 0 ? len : 1);  // an empty match moves on by one byte
  }
  return out;
}

// The kind is the text between the last "}" before the first "\color{-" and that marker; the
// declaration is what follows "\column{}". So "\color{red}Sub
// \color{-1}\column{}\style{+B}Wait\style{-B}(n)" gives "Sub Wait(n)". Without a column marker the
// whole text is taken as the declaration.
std::string SymbolHintText(std::string_view completionText) {
  static constexpr std::string_view kColorEnd = "\\color{-", kColumn = "\\column{}";
  std::string kind;
  size_t colorEnd = completionText.find(kColorEnd);
  if (colorEnd != std::string_view::npos) {
    size_t brace = completionText.rfind('}', colorEnd);
    if (brace != std::string_view::npos) kind = completionText.substr(brace + 1, colorEnd - brace - 1);
  }
  size_t column = completionText.find(kColumn);
  std::string decl(column == std::string_view::npos ? completionText
                                                      : completionText.substr(column + kColumn.size()));
  for (std::string_view tag : {std::string_view("\\style{+B}"), std::string_view("\\style{-B}")}) {
    // After an erase the search goes on from the same position, so a tag directly behind the
    // removed one is found too.
    for (size_t pos = decl.find(tag); pos != std::string::npos; pos = decl.find(tag, pos)) decl.erase(pos, tag.size());
  }
  return kind + decl;
}

// ---- comparators and constants ------------------------------------------------

int CompareSymbolsByName(const TSymbol* a, const TSymbol* b) { return AnsiCompareText(a->Name, b->Name); }
int CompareSymbolsByAsmName(const TSymbol* a, const TSymbol* b) {
  return AnsiCompareText(a->AsmName, b->AsmName);
}
int CompareSymbolsBySize(const TSymbol* a, const TSymbol* b) { return a->Size - b->Size; }

std::string GetProductTitle() { return "quorBasic Tavik for AVR"; }
int GetProductArchitecture() { return 3; }
int GetProductLanguage() { return 3; }
std::pair<int32_t, int32_t> GetTitleGradientColors() { return {0x9B5501, 0xD08100}; }

// ---- header definitions ----------------------------------------------------

THeaderDefInfo* THeaderDefInfoList::Add(std::unique_ptr<THeaderDefInfo> item) {
  // The list takes ownership. The returned pointer stays good while the list grows, since only the
  // owning pointers move, and it dies with Clear.
  FItems.push_back(std::move(item));
  return FItems.back().get();
}

void THeaderDefInfoList::Clear() {
  // Resetting one by one destroys the items from first to last, an order that clearing the
  // container alone does not promise.
  for (auto& item : FItems) item.reset();
  FItems.clear();
}

}  // namespace qb::ide
