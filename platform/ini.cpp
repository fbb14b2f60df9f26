/*
 * Keeps an INI as raw lines grouped by section and parses a line again each time it is needed, so
 * lines that nobody changes keep their spelling and order. Loading splits the text into a preamble
 * and sections and fills two indexes on the way: section name to section, and key name to line.
 * Reads and writes go through FindSection and then FindKey to reach a line. The indexes hold
 * positions, so code that moves sections or key lines must rebuild the index concerned. Changes
 * stay in memory until UpdateFile is called.
 */
#include "platform/ini.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>

#include "platform/numparse.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb::platform {

namespace {

bool SameName(std::string_view a, std::string_view b) { return AnsiSameText(a, b); }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The section name of a header line "[name]", or false.
bool ParseHeader(std::string_view line, std::string_view& name) {
  line = TrimBlanks(line);
  if (line.empty() || line.front() != '[') return false;
  // The first "]" ends the name and the rest of the line is ignored: "[ Main ] x" gives "Main".
  // The name is a view into the line and lives no longer than it does.
  size_t close = line.find(']');
  if (close == std::string_view::npos) return false;
  name = TrimBlanks(line.substr(1, close - 1));
  return true;
}

// Key and raw value of a key line; false for blank and comment lines. A line
// without "=" is a key without value.
bool ParseKeyLine(std::string_view line, std::string_view& key, std::string_view& value) {
  line = TrimBlanks(line);
  if (line.empty() || line.front() == ';') return false;
  // Only the first "=" splits the line: "a = b=c" gives key "a" and value "b=c".
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) {
    key = line;
    value = {};
  } else {
    key = TrimBlanks(line.substr(0, eq));
    value = TrimBlanks(line.substr(eq + 1));
  }
  return true;
}

std::string_view StripQuotes(std::string_view v) {
  // The length check keeps a lone quote from serving as both ends of a pair. A value whose two
  // ends differ is left as it is.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

// The value of a key line as ReadString gives it.
std::string_view LineValue(std::string_view line) {
  std::string_view k, v;
  ParseKeyLine(line, k, v);
  return StripQuotes(v);
}

// Relaxed order is enough, as the count guards no other data.
std::atomic<uint64_t> keyLookups{0};

}  // namespace

uint64_t TIniFile::KeyLookups() { return keyLookups.load(std::memory_order_relaxed); }

void TIniFile::TSection::IndexKeys() {
  Keys.Clear();
  for (size_t i = 0; i < Lines.size(); ++i) {
    std::string_view k, v;
    // The Has test keeps the first line of a repeated key, the same choice LoadFromText makes.
    if (ParseKeyLine(Lines[i], k, v) && !Keys.Has(k)) Keys.SetValue(k, int32_t(i));
  }
}

// Needed after sections have moved within FSections; the first section of a name wins, as it does
// on loading.
void TIniFile::IndexSections() {
  FSectionIndex.Clear();
  for (size_t i = 0; i < FSections.size(); ++i) {
    std::string_view name;
    ParseHeader(FSections[i].Header, name);
    if (!FSectionIndex.Has(name)) FSectionIndex.SetValue(name, int32_t(i));
  }
}

TIniFile::TIniFile(std::string fileName) {
  std::string name = std::move(fileName);
  LoadFromFile(name);
  // LoadFromFile replaces the name with the path the read reported; the constructor puts back the
  // name the caller gave.
  FFileName = std::move(name);
}

bool TIniFile::LoadFromFile(const std::string& fileName) {
  FFileName = fileName;
  // Emptied before the read, so a failed one leaves no old content behind, only the requested
  // name.
  LoadFromText({});
  std::string real;
  std::string text;
  if (!ReadFileBytes(fileName, text, &real)) return false;
  FFileName = real;
  LoadFromText(text);
  return true;
}

void TIniFile::LoadFromText(std::string_view text) {
  FPreamble.clear();
  FSections.clear();
  FSectionIndex.Clear();
  size_t start = 0;
  // Text that ends in a line break yields no extra empty line, because start has then reached the
  // size.
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    size_t end = nl == std::string_view::npos ? text.size() : nl;
    std::string_view line = text.substr(start, end - start);
    // Text() adds CR LF to each line, so a CR kept here would be doubled on writing.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view name;
    if (ParseHeader(line, name)) {
      // The size before the append is the position the new section will get. A later section of
      // the same name is stored and written back, but name lookups do not reach it.
      if (!FSectionIndex.Has(name)) FSectionIndex.SetValue(name, int32_t(FSections.size()));
      FSections.emplace_back();
      FSections.back().Header = line;
    } else if (FSections.empty()) {
      // Key lines before the first header are kept for writing but belong to no section, so no
      // read finds them.
      FPreamble.emplace_back(line);
    } else {
      TSection& section = FSections.back();
      std::string_view k, v;
      if (ParseKeyLine(line, k, v) && !section.Keys.Has(k)) section.Keys.SetValue(k, int32_t(section.Lines.size()));
      section.Lines.emplace_back(line);
    }
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
}

std::string TIniFile::Text() const {
  std::string out;
  auto add = [&](const std::string& line) {
    out += line;
    out += "\r\n";
  };
  for (const auto& line : FPreamble) add(line);
  for (const auto& section : FSections) {
    add(section.Header);
    for (const auto& line : section.Lines) add(line);
  }
  return out;
}

bool TIniFile::UpdateFile() const {
  if (FFileName.empty()) return false;
  // The file found as a read finds it; a new one is made under the name as
  // given ("\\" being a letter of a name, as Linux has it).
  std::string target = ResolveFileName(FFileName);
  if (target.empty()) target = FFileName;
  // Written beside the file and moved into place, so a failed write leaves
  // the old file whole.
  return WriteFileReplacing(target, Text());
}

// The result points into FSections and is good only until a section is added or erased.
const TIniFile::TSection* TIniFile::FindSection(std::string_view section) const {
  const int32_t* at = FSectionIndex.FindPtr(section);
  return at ? &FSections[size_t(*at)] : nullptr;
}

TIniFile::TSection* TIniFile::FindSection(std::string_view section) {
  const int32_t* at = FSectionIndex.FindPtr(section);
  return at ? &FSections[size_t(*at)] : nullptr;
}

int32_t TIniFile::FindKey(const TSection& section, std::string_view key) const {
  // Counted before the search, so misses count as well.
  keyLookups.fetch_add(1, std::memory_order_relaxed);
  const int32_t* at = section.Keys.FindPtr(key);
  return at ? *at : -1;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
  const TSection* s = FindSection(section);
  const int32_t line = s ? FindKey(*s, key) : -1;
  // The default is for a missing section or key only; a key that is present without a value gives
  // an empty string.
  if (line < 0) return std::string(defaultValue);
  return std::string(LineValue(s->Lines[size_t(line)]));
}

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key,
                              int32_t defaultValue) const {
  // ReadString has already removed a pair of quotes, so a quoted 12 still reads as 12.
  std::string text = ReadString(section, key, "");
  int32_t value;
  if (TryStrToInt(text, value)) return value;
  return defaultValue;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
  // The default travels as 1 or 0 and comes back through the same test; a word such as "yes" is
  // not a number and gives the default.
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view key,
                           std::string_view value) {
  TSection* s = FindSection(section);
  if (!s) {
    FSections.emplace_back();
    s = &FSections.back();
    s->Header = "[" + std::string(section) + "]";
    // The name is read back from the header line just built, so the index holds it in the form
    // that loading the same text would give.
    std::string_view name;
    ParseHeader(s->Header, name);
    if (!FSectionIndex.Has(name)) FSectionIndex.SetValue(name, int32_t(FSections.size() - 1));
  }
  const int32_t line = FindKey(*s, key);
  if (line >= 0) {
    std::string_view k, v;
    ParseKeyLine(s->Lines[size_t(line)], k, v);
    // The key keeps the spelling it has in the file, while blanks around "=" and old quotes are
    // dropped. The new string is complete before it replaces the line that k points into.
    s->Lines[size_t(line)] = std::string(k) + "=" + std::string(value);
    return;
  }
  // After the last non-blank line of the section. Only blank lines, which
  // hold no key, move down, so the key index stays as it is.
  size_t at = s->Lines.size();
  while (at > 0 && TrimBlanks(s->Lines[at - 1]).empty()) --at;
  // With the lines "a=1", "b=2" and a blank one, at is 2: the new key follows "b=2" and the blank
  // line still stands before the next header.
  s->Lines.insert(s->Lines.begin() + long(at), std::string(key) + "=" + std::string(value));
  s->Keys.SetValue(key, int32_t(at));
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

std::vector<std::string> TIniFile::ReadSections() const {
  // Used as a set: only the presence of a name matters, the stored 0 is never read.
  std::vector<std::string> names;
  TStringHashMap seen;
  for (const auto& section : FSections) {
    std::string_view name;
    ParseHeader(section.Header, name);
    if (seen.Has(name)) continue;
    seen.SetValue(name, 0);
    names.emplace_back(name);
  }
  return names;
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
  std::vector<std::string> keys;
  const TSection* s = FindSection(section);
  if (!s) return keys;
  for (const auto& line : s->Lines) {
    std::string_view k, v;
    // A repeated key is listed each time it occurs, although reading it by name gives only the
    // first.
    if (ParseKeyLine(line, k, v)) keys.emplace_back(k);
  }
  return keys;
}

std::vector<std::string> TIniFile::ReadSectionValues(std::string_view section) const {
  std::vector<std::string> values;
  const TSection* s = FindSection(section);
  if (!s) return values;
  for (const auto& line : s->Lines) {
    std::string_view k, v;
    // A line without "=" comes out as "key=", so each entry can be split at its first "=".
    if (ParseKeyLine(line, k, v)) values.push_back(std::string(k) + "=" + std::string(StripQuotes(v)));
  }
  return values;
}

std::vector<std::pair<int32_t, std::string>> TIniFile::ReadCountedEntries(std::string_view section,
                                                                          std::string_view prefix) const {
  // "Count" is looked up in the same section; when it is missing the count is 0 and the result is
  // empty.
  return ReadIndexedKeys(section, prefix, 0, ReadInteger(section, "Count", 0));
}

std::vector<std::pair<int32_t, std::string>> TIniFile::ReadIndexedKeys(std::string_view section,
                                                                      std::string_view prefix, int32_t first,
                                                                      int32_t count) const {
  std::vector<std::pair<int32_t, std::string>> found;
  const TSection* s = FindSection(section);
  if (!s || count <= 0) return found;
  // Widened before adding, since first + count may exceed what int32_t holds.
  const int64_t end = int64_t(first) + count;
  // Each key line once: the index of a key that names an index in the range
  // and is the first line of its name.
  for (size_t i = 0; i < s->Lines.size(); ++i) {
    std::string_view key, value;
    // A key no longer than the prefix has no digits after it; dropping it here means digits is
    // never empty below.
    if (!ParseKeyLine(s->Lines[i], key, value) || key.size() <= prefix.size() ||
        !SameName(key.substr(0, prefix.size()), prefix))
      continue;
    std::string_view digits = key.substr(prefix.size());
    // Refusing leading zeros leaves one spelling for each index, and ten digits at most keep the
    // sum below well within int64_t.
    if (digits.size() > 10 || (digits.size() > 1 && digits.front() == '0') ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    int64_t index = 0;
    for (char c : digits) index = index * 10 + (c - '0');
    if (index < first || index >= end || s->Keys.Find(key) != std::optional<int32_t>(int32_t(i))) continue;
    found.emplace_back(int32_t(index), std::string(StripQuotes(value)));
  }
  // Key names are unique by now, and so are the indexes.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return found;
}

bool TIniFile::SectionExists(std::string_view section) const { return FindSection(section) != nullptr; }

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
  const TSection* s = FindSection(section);
  // A key without a value still exists.
  return s && FindKey(*s, key) >= 0;
}

void TIniFile::EraseSection(std::string_view section) {
  const size_t before = FSections.size();
  // Compares every header instead of using the index, which knows only the first section of a
  // name; otherwise a second one would take its place in later reads.
  FSections.erase(std::remove_if(FSections.begin(), FSections.end(),
                                 [&](const TSection& s) {
                                   std::string_view name;
                                   ParseHeader(s.Header, name);
                                   return SameName(name, section);
                                 }),
                  FSections.end());
  // Sections behind an erased one have moved up. Their own Keys stay valid, because each section
  // moves together with its lines.
  if (FSections.size() != before) IndexSections();
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
  TSection* s = FindSection(section);
  const int32_t line = s ? FindKey(*s, key) : -1;
  if (line < 0) return;
  s->Lines.erase(s->Lines.begin() + line);
  s->IndexKeys();  // the lines below moved up, and a second key of that name may now come first
}

}  // namespace qb::platform
