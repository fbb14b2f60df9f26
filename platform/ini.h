// INI files with the behaviour of the classic profile functions: section and
// key names compare without regard to case, the first matching section and
// the first matching key in it win, values are raw 8-bit text without any
// escaping (surrounding whitespace is dropped, and one pair of matching quotes
// around a value is removed when it is read). Lines the reader does not
// understand, comments (";") and unknown sections and keys are kept, in their
// order, when the file is written again; lines are written with CR LF.
//
// Sections and keys are found through an index (section name -> its first
// section, key name -> its first line in that section), so reading or
// writing a key costs the same in a section of ten keys as in one of a
// hundred thousand.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/string_hash_map.h"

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
  // Writes the content to FileName() (the file found as a read finds it, or a
  // new one under that name as it is); false when the file cannot be written.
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
  // A list section: "Count" and the keys <prefix>0 .. <prefix><Count-1>.
  // The index and value (as ReadString gives it) of every such key present,
  // in index order, the first key of an index winning; "File01" is not
  // "File1". Only the keys present are visited, so a huge Count costs
  // nothing.
  std::vector<std::pair<int32_t, std::string>> ReadCountedEntries(std::string_view section,
                                                                  std::string_view prefix) const;
  // The same for a list whose count is kept elsewhere or whose first index
  // is not 0: the keys <prefix><first> .. <prefix><first + count - 1> that
  // are present, in index order.
  std::vector<std::pair<int32_t, std::string>> ReadIndexedKeys(std::string_view section, std::string_view prefix,
                                                               int32_t first, int32_t count) const;

  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;

  // Removes every section of that name with its lines.
  void EraseSection(std::string_view section);
  // Removes the first matching key of the first matching section.
  void DeleteKey(std::string_view section, std::string_view key);

  // How many times a key has been looked up by its name, in every INI of the
  // process: what the loaders' tests count to see that they visit only the
  // keys present.
  static uint64_t KeyLookups();

 private:
  struct TSection {
    std::string Header;              // the raw header line
    std::vector<std::string> Lines;  // the raw lines up to the next header
    TStringHashMap Keys;             // key name -> index in Lines of its first line
    void IndexKeys();
  };
  TSection* FindSection(std::string_view section);
  const TSection* FindSection(std::string_view section) const;
  // Index in the section's Lines of the first line of that key, or -1.
  int32_t FindKey(const TSection& section, std::string_view key) const;
  void IndexSections();

  std::string FFileName;
  std::vector<std::string> FPreamble;  // raw lines before the first header
  std::vector<TSection> FSections;     // in file order
  TStringHashMap FSectionIndex;        // section name -> index of its first section
};

}  // namespace qb::platform
