#include "platform/ini.h"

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
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

}  // namespace

TIniFile::TIniFile(std::string fileName) {
  std::string name = std::move(fileName);
  LoadFromFile(name);
  FFileName = std::move(name);
}

bool TIniFile::LoadFromFile(const std::string& fileName) {
  FFileName = fileName;
  FLines.clear();
  std::string real;
  std::string text;
  if (!ReadFileBytes(fileName, text, &real)) return false;
  FFileName = real;
  LoadFromText(text);
  return true;
}

void TIniFile::LoadFromText(std::string_view text) {
  FLines.clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    size_t end = nl == std::string_view::npos ? text.size() : nl;
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    FLines.emplace_back(line);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
}

std::string TIniFile::Text() const {
  std::string out;
  for (const auto& line : FLines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

bool TIniFile::UpdateFile() const {
  if (FFileName.empty()) return false;
  std::string target = ResolveFileName(FFileName);
  if (target.empty()) target = NormalizePath(FFileName);
  // Written beside the file and moved into place, so a failed write leaves
  // the old file whole.
  return WriteFileReplacing(target, Text());
}

bool TIniFile::FindSection(std::string_view section, TSpan& span) const {
  for (size_t i = 0; i < FLines.size(); ++i) {
    std::string_view name;
    if (!ParseHeader(FLines[i], name) || !SameName(name, section)) continue;
    size_t end = i + 1;
    std::string_view dummy;
    while (end < FLines.size() && !ParseHeader(FLines[end], dummy)) ++end;
    span = {i, end};
    return true;
  }
  return false;
}

bool TIniFile::FindKey(const TSpan& span, std::string_view key, size_t& line) const {
  for (size_t i = span.Header + 1; i < span.End; ++i) {
    std::string_view k, v;
    if (ParseKeyLine(FLines[i], k, v) && SameName(k, key)) {
      line = i;
      return true;
    }
  }
  return false;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
  TSpan span;
  size_t line;
  if (!FindSection(section, span) || !FindKey(span, key, line)) return std::string(defaultValue);
  std::string_view k, v;
  ParseKeyLine(FLines[line], k, v);
  return std::string(StripQuotes(v));
}

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key,
                              int32_t defaultValue) const {
  std::string text = ReadString(section, key, "");
  int32_t value;
  if (TryStrToInt(text, value)) return value;
  return defaultValue;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view key,
                           std::string_view value) {
  TSpan span;
  if (!FindSection(section, span)) {
    FLines.push_back("[" + std::string(section) + "]");
    FLines.push_back(std::string(key) + "=" + std::string(value));
    return;
  }
  size_t line;
  if (FindKey(span, key, line)) {
    std::string_view k, v;
    ParseKeyLine(FLines[line], k, v);
    FLines[line] = std::string(k) + "=" + std::string(value);
    return;
  }
  // After the last non-blank line of the section.
  size_t at = span.End;
  while (at > span.Header + 1 && TrimBlanks(FLines[at - 1]).empty()) --at;
  FLines.insert(FLines.begin() + at, std::string(key) + "=" + std::string(value));
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

std::vector<std::string> TIniFile::ReadSections() const {
  std::vector<std::string> names;
  for (const auto& line : FLines) {
    std::string_view name;
    if (!ParseHeader(line, name)) continue;
    bool seen = false;
    for (const auto& n : names) seen = seen || SameName(n, name);
    if (!seen) names.emplace_back(name);
  }
  return names;
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
  std::vector<std::string> keys;
  TSpan span;
  if (!FindSection(section, span)) return keys;
  for (size_t i = span.Header + 1; i < span.End; ++i) {
    std::string_view k, v;
    if (ParseKeyLine(FLines[i], k, v)) keys.emplace_back(k);
  }
  return keys;
}

std::vector<std::string> TIniFile::ReadSectionValues(std::string_view section) const {
  std::vector<std::string> values;
  TSpan span;
  if (!FindSection(section, span)) return values;
  for (size_t i = span.Header + 1; i < span.End; ++i) {
    std::string_view k, v;
    if (ParseKeyLine(FLines[i], k, v))
      values.push_back(std::string(k) + "=" + std::string(StripQuotes(v)));
  }
  return values;
}

bool TIniFile::SectionExists(std::string_view section) const {
  TSpan span;
  return FindSection(section, span);
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
  TSpan span;
  size_t line;
  return FindSection(section, span) && FindKey(span, key, line);
}

void TIniFile::EraseSection(std::string_view section) {
  TSpan span;
  while (FindSection(section, span))
    FLines.erase(FLines.begin() + span.Header, FLines.begin() + span.End);
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
  TSpan span;
  size_t line;
  if (FindSection(section, span) && FindKey(span, key, line)) FLines.erase(FLines.begin() + line);
}

}  // namespace qb::platform
