// INI files with the behaviour of the classic profile functions: section and
// key names compare without regard to case, the first matching section and
// the first matching key in it win, values are raw 8-bit text without any
// escaping (surrounding whitespace is dropped, and one pair of matching quotes
// around a value is removed when it is read). Lines the reader does not
// understand, comments (";") and unknown sections and keys are kept, in their
// order, when the file is written again; lines are written with CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qb::platform {

class TIniFile {
 public:
  TIniFile() = default;
  // Reads the file when it exists (found without regard to case); a missing
  // file gives an empty INI that UpdateFile creates.
  explicit TIniFile(std::string fileName);

  const std::string& FileName() const { return FFileName; }

  // Reads the named file, replacing the content. False when it cannot be read
  // (the content is then empty).
  bool LoadFromFile(const std::string& fileName);
  void LoadFromText(std::string_view text);
  // The whole file as it would be written.
  std::string Text() const;
  // Writes the content to FileName(); false when the file cannot be written.
  bool UpdateFile() const;

  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view defaultValue) const;
  // Decimal, or hexadecimal after "$", "x" or "0x"; the default when the value
  // is missing or not a whole number.
  int32_t ReadInteger(std::string_view section, std::string_view key,
                      int32_t defaultValue) const;
  // A value that reads as an integer other than 0 is true.
  bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;

  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int32_t value);
  void WriteBool(std::string_view section, std::string_view key, bool value);

  // Names of the sections in file order, each name once.
  std::vector<std::string> ReadSections() const;
  // Key names of the (first) section, in file order.
  std::vector<std::string> ReadSection(std::string_view section) const;
  // "key=value" lines of the (first) section, values as ReadString gives them.
  std::vector<std::string> ReadSectionValues(std::string_view section) const;

  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;

  // Removes every section of that name with its lines.
  void EraseSection(std::string_view section);
  // Removes the first matching key of the first matching section.
  void DeleteKey(std::string_view section, std::string_view key);

 private:
  struct TSpan {
    size_t Header;  // index of the section line
    size_t End;     // one past its last line
  };
  bool FindSection(std::string_view section, TSpan& span) const;
  bool FindKey(const TSpan& span, std::string_view key, size_t& line) const;

  std::string FFileName;
  std::vector<std::string> FLines;  // raw lines without line ends
};

}  // namespace qb::platform
