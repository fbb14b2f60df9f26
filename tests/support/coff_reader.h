// An AVR COFF debug object read back for tests, independently of the writer:
// ReadCoff parses a whole file's bytes into its parts, following the
// positions the file itself gives (as a debugger would), and CheckCoff lists
// everything that is wrong with a file: the fixed header values, the order and
// names of the sections, every file position and count, the line-number
// entries, the symbol entries and their auxiliary records, and the string
// table. A damaged or truncated file gives problems, never a crash.
//
// The file, all values little-endian:
//   file header (20 bytes), optional header (28 bytes), section headers
//   (40 bytes each), the raw data of every section in section order, the
//   line-number entries (6 bytes each) of every section in section order, the
//   symbol table (18-byte entries, each followed by its auxiliary records),
//   the string table (a 32-bit length that counts itself, then zero-terminated
//   texts; the first text has offset 4).
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qb::test {

inline constexpr uint16_t kCoffMagic = 0x0A12;
inline constexpr uint16_t kCoffOptMagic = 0x09CC;
inline constexpr uint16_t kCoffOptHeaderSize = 28;
inline constexpr uint16_t kCoffFlags = 0x00F7;
inline constexpr uint32_t kCoffFileHeaderSize = 20;
inline constexpr uint32_t kCoffSectionHeaderSize = 40;
inline constexpr uint32_t kCoffLineSize = 6;
inline constexpr uint32_t kCoffSymbolSize = 18;
inline constexpr uint32_t kCoffDataFlags = 0x80;
inline constexpr uint32_t kCoffCodeFlags = 0x20;

// Storage classes of the entries.
inline constexpr uint8_t kCoffClassAuto = 1;        // routine local
inline constexpr uint8_t kCoffClassExternal = 3;    // variable or routine
inline constexpr uint8_t kCoffClassMember = 8;      // record member
inline constexpr uint8_t kCoffClassArgument = 9;    // routine parameter
inline constexpr uint8_t kCoffClassRecordTag = 10;  // "__tag_" of a record
inline constexpr uint8_t kCoffClassUnionMember = 11;
inline constexpr uint8_t kCoffClassUnionTag = 12;   // "__tag_" of a union
inline constexpr uint8_t kCoffClassBlock = 101;     // ".bf", ".ef"
inline constexpr uint8_t kCoffClassEndOfStruct = 102;
inline constexpr uint8_t kCoffClassFile = 103;

using TCoffAux = std::array<uint8_t, 18>;

struct TCoffLine {
  uint32_t Position = 0;  // file position of the entry
  uint32_t Value = 0;     // byte address, or a routine's symbol index when Line is 0
  uint16_t Line = 0;
  bool IsStart() const { return Line == 0; }
};

struct TCoffSection {
  std::string Name;  // up to the first zero byte of the 8-byte field
  std::array<uint8_t, 8> RawName{};
  uint32_t PhysAddr = 0, VirtAddr = 0, Size = 0, RawDataPos = 0, RelocPos = 0, LinePos = 0;
  uint16_t RelocCount = 0, LineCount = 0;
  uint32_t Flags = 0;
  std::vector<uint8_t> Data;     // Size bytes from RawDataPos (when they are in the file)
  std::vector<TCoffLine> Lines;  // LineCount entries from LinePos (as far as they are in the file)
  bool IsEmpty() const {
    return RawName == std::array<uint8_t, 8>{} && PhysAddr == 0 && Size == 0 && Flags == 0;
  }
};

struct TCoffSymbol {
  uint32_t Index = 0;  // position in the symbol table, counting auxiliary records
  std::array<uint8_t, 8> RawName{};
  bool LongName = false;    // the name is in the string table
  uint32_t NameOffset = 0;  // its offset there
  std::string Name;         // inline or from the string table ("" when the offset is bad)
  uint32_t Value = 0;
  int16_t Section = 0;
  uint16_t Type = 0;
  uint8_t StorageClass = 0;
  uint8_t AuxCount = 0;
  std::vector<TCoffAux> Aux;  // the records that follow (fewer when the table ends early)

  uint16_t BaseType() const { return Type & 0x0F; }
  // Derivations (1 pointer, 2 routine, 3 array) in 2-bit fields from bit 4
  // up, the one nearest to the base type lowest: the nearest one, and the
  // outermost one (what the symbol itself is); 0 for none.
  int Derivation() const { return (Type >> 4) & 3; }
  int OuterDerivation() const {
    for (int shift = 14; shift >= 4; shift -= 2)
      if ((Type >> shift) & 3) return (Type >> shift) & 3;
    return 0;
  }
  bool HasDerivation(int d) const {
    for (int shift = 4; shift <= 14; shift += 2)
      if (((Type >> shift) & 3) == d) return true;
    return false;
  }
  // A routine's entry; a pointer to a routine (0x10) is none.
  bool IsRoutine() const { return StorageClass == kCoffClassExternal && HasDerivation(2); }
};

struct TCoffString {
  uint32_t Offset = 0;
  std::string Text;
};

struct TCoffFile {
  // File header.
  uint16_t Magic = 0, SectionCount = 0;
  uint32_t TimeStamp = 0, SymbolTablePos = 0, SymbolCount = 0;
  uint16_t OptHeaderSize = 0, Flags = 0;
  // Optional header.
  bool HasOptHeader = false;
  uint16_t OptMagic = 0, OptVersion = 0;
  std::array<uint32_t, 6> OptFields{};  // text, data, bss size, entry, text start, data start

  std::vector<TCoffSection> Sections;
  std::vector<TCoffSymbol> Symbols;  // entries in file order, auxiliary records attached
  bool HasStringTable = false;
  uint32_t StringTablePos = 0;
  uint32_t StringTableSize = 0;  // the length field
  std::vector<TCoffString> Strings;
  uint64_t FileSize = 0;
  // What made reading stop short or skip a part (truncation, positions outside
  // the file); CheckCoff adds everything else.
  std::vector<std::string> Problems;

  // The entry at a symbol index; nullptr for an auxiliary record or an index outside.
  const TCoffSymbol* EntryAt(uint32_t index) const {
    for (const auto& s : Symbols)
      if (s.Index == index) return &s;
    return nullptr;
  }
  // The first entry of a name.
  const TCoffSymbol* Find(const std::string& name) const {
    for (const auto& s : Symbols)
      if (s.Name == name) return &s;
    return nullptr;
  }
  const TCoffSection* FindSection(const std::string& name) const {
    for (const auto& s : Sections)
      if (s.Name == name) return &s;
    return nullptr;
  }
  // The text that starts at an offset of the string table; false when no text starts there.
  bool StringAt(uint32_t offset, std::string& text) const {
    for (const auto& s : Strings)
      if (s.Offset == offset) {
        text = s.Text;
        return true;
      }
    return false;
  }
};

inline uint16_t CoffU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t CoffU32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline uint16_t CoffAuxU16(const TCoffAux& a, size_t at) { return CoffU16(a.data() + at); }
inline uint32_t CoffAuxU32(const TCoffAux& a, size_t at) { return CoffU32(a.data() + at); }

// The path that the auxiliary records of a ".file" entry hold: 14 characters
// in each, up to the first zero byte.
inline std::string CoffFilePath(const TCoffSymbol& s) {
  std::string path;
  for (const auto& a : s.Aux)
    for (size_t i = 0; i < 14; ++i) path.push_back(static_cast<char>(a[i]));
  return path.substr(0, path.find('\0'));
}

namespace coff_detail {

template <class... A>
std::string Format(const char* fmt, A... args) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

inline std::string NameOf(const std::array<uint8_t, 8>& raw) {
  std::string n;
  for (uint8_t c : raw) {
    if (c == 0) break;
    n.push_back(static_cast<char>(c));
  }
  return n;
}

// Whether [pos, pos + len) lies inside a file of `size` bytes.
inline bool Inside(uint64_t pos, uint64_t len, uint64_t size) { return pos <= size && len <= size - pos; }

}  // namespace coff_detail

inline TCoffFile ReadCoff(const std::vector<uint8_t>& b) {
  using coff_detail::Format;
  using coff_detail::Inside;
  TCoffFile f;
  f.FileSize = b.size();
  const uint8_t* p = b.data();
  if (b.size() < kCoffFileHeaderSize) {
    f.Problems.push_back(
        Format("file of %zu bytes is shorter than the file header (20 bytes)", b.size()));
    return f;
  }
  f.Magic = CoffU16(p);
  f.SectionCount = CoffU16(p + 2);
  f.TimeStamp = CoffU32(p + 4);
  f.SymbolTablePos = CoffU32(p + 8);
  f.SymbolCount = CoffU32(p + 12);
  f.OptHeaderSize = CoffU16(p + 16);
  f.Flags = CoffU16(p + 18);

  if (Inside(20, kCoffOptHeaderSize, b.size())) {
    f.HasOptHeader = true;
    f.OptMagic = CoffU16(p + 20);
    f.OptVersion = CoffU16(p + 22);
    for (size_t i = 0; i < 6; ++i) f.OptFields[i] = CoffU32(p + 24 + 4 * i);
  } else {
    f.Problems.push_back("optional header runs past the end of the file");
  }

  const uint64_t sectionsAt = kCoffFileHeaderSize + uint64_t{f.OptHeaderSize};
  for (uint32_t i = 0; i < f.SectionCount; ++i) {
    const uint64_t at = sectionsAt + uint64_t{i} * kCoffSectionHeaderSize;
    if (!Inside(at, kCoffSectionHeaderSize, b.size())) {
      f.Problems.push_back(Format("section header %u of %u runs past the end of the file", i,
                                  static_cast<unsigned>(f.SectionCount)));
      break;
    }
    const uint8_t* h = p + at;
    TCoffSection s;
    std::copy(h, h + 8, s.RawName.begin());
    s.Name = coff_detail::NameOf(s.RawName);
    s.PhysAddr = CoffU32(h + 8);
    s.VirtAddr = CoffU32(h + 12);
    s.Size = CoffU32(h + 16);
    s.RawDataPos = CoffU32(h + 20);
    s.RelocPos = CoffU32(h + 24);
    s.LinePos = CoffU32(h + 28);
    s.RelocCount = CoffU16(h + 32);
    s.LineCount = CoffU16(h + 34);
    s.Flags = CoffU32(h + 36);
    if (s.Size > 0) {
      if (Inside(s.RawDataPos, s.Size, b.size()))
        s.Data.assign(p + s.RawDataPos, p + s.RawDataPos + s.Size);
      else
        f.Problems.push_back(Format("section %u (%s): raw data of %u bytes at %u runs past the "
                                    "end of the file",
                                    i, s.Name.c_str(), s.Size, s.RawDataPos));
    }
    for (uint32_t k = 0; k < s.LineCount; ++k) {
      const uint64_t e = uint64_t{s.LinePos} + uint64_t{k} * kCoffLineSize;
      if (!Inside(e, kCoffLineSize, b.size())) {
        f.Problems.push_back(Format("section %u (%s): line-number entry %u of %u at %llu runs "
                                    "past the end of the file",
                                    i, s.Name.c_str(), k, static_cast<unsigned>(s.LineCount),
                                    static_cast<unsigned long long>(e)));
        break;
      }
      s.Lines.push_back({static_cast<uint32_t>(e), CoffU32(p + e), CoffU16(p + e + 4)});
    }
    f.Sections.push_back(std::move(s));
  }

  // Symbol table.
  const uint64_t symbolEnd =
      uint64_t{f.SymbolTablePos} + uint64_t{f.SymbolCount} * kCoffSymbolSize;
  bool symbolsWhole = Inside(f.SymbolTablePos, symbolEnd - f.SymbolTablePos, b.size());
  if (!symbolsWhole)
    f.Problems.push_back(Format("symbol table of %u records at %u runs past the end of the file",
                                f.SymbolCount, f.SymbolTablePos));
  for (uint32_t i = 0; i < f.SymbolCount;) {
    const uint64_t at = uint64_t{f.SymbolTablePos} + uint64_t{i} * kCoffSymbolSize;
    if (!Inside(at, kCoffSymbolSize, b.size())) break;
    const uint8_t* e = p + at;
    TCoffSymbol s;
    s.Index = i;
    std::copy(e, e + 8, s.RawName.begin());
    s.LongName = CoffU32(e) == 0;
    if (s.LongName) s.NameOffset = CoffU32(e + 4);
    else s.Name = coff_detail::NameOf(s.RawName);
    s.Value = CoffU32(e + 8);
    s.Section = static_cast<int16_t>(CoffU16(e + 12));
    s.Type = CoffU16(e + 14);
    s.StorageClass = e[16];
    s.AuxCount = e[17];
    ++i;
    for (uint32_t k = 0; k < s.AuxCount; ++k, ++i) {
      const uint64_t a = uint64_t{f.SymbolTablePos} + uint64_t{i} * kCoffSymbolSize;
      if (i >= f.SymbolCount) {
        f.Problems.push_back(Format("symbol %u: its %u auxiliary records run past the symbol "
                                    "table's %u records",
                                    s.Index, static_cast<unsigned>(s.AuxCount), f.SymbolCount));
        break;
      }
      if (!Inside(a, kCoffSymbolSize, b.size())) break;
      TCoffAux aux;
      std::copy(p + a, p + a + kCoffSymbolSize, aux.begin());
      s.Aux.push_back(aux);
    }
    f.Symbols.push_back(std::move(s));
  }

  // String table, right after the symbol table.
  if (symbolsWhole) {
    f.StringTablePos = static_cast<uint32_t>(symbolEnd);
    if (!Inside(symbolEnd, 4, b.size())) {
      f.Problems.push_back(Format("string table at %llu: its length field runs past the end of "
                                  "the file",
                                  static_cast<unsigned long long>(symbolEnd)));
    } else {
      f.HasStringTable = true;
      f.StringTableSize = CoffU32(p + symbolEnd);
      uint64_t end = symbolEnd + f.StringTableSize;
      if (f.StringTableSize < 4) {
        f.Problems.push_back(
            Format("string table: length %u is less than its own 4 bytes", f.StringTableSize));
        end = symbolEnd + 4;
      } else if (end > b.size()) {
        f.Problems.push_back(Format("string table: length %u runs past the end of the file",
                                    f.StringTableSize));
        end = b.size();
      }
      uint64_t at = symbolEnd + 4;
      while (at < end) {
        uint64_t z = at;
        while (z < end && p[z] != 0) ++z;
        TCoffString s;
        s.Offset = static_cast<uint32_t>(at - symbolEnd);
        s.Text.assign(reinterpret_cast<const char*>(p + at), z - at);
        if (z == end)
          f.Problems.push_back(Format("string table: the text at offset %u is not zero-terminated",
                                      s.Offset));
        f.Strings.push_back(std::move(s));
        at = z + 1;
      }
    }
  }
  for (auto& s : f.Symbols)
    if (s.LongName && !f.StringAt(s.NameOffset, s.Name)) s.Name.clear();
  return f;
}

// Everything wrong with a file; empty for a sound one.
inline std::vector<std::string> CheckCoff(const std::vector<uint8_t>& bytes) {
  using coff_detail::Format;
  const TCoffFile f = ReadCoff(bytes);
  std::vector<std::string> problems = f.Problems;
  auto problem = [&](const std::string& text) { problems.push_back(text); };
  if (bytes.size() < kCoffFileHeaderSize) return problems;

  // Fixed values.
  if (f.Magic != kCoffMagic) problem(Format("file header: magic 0x%04X, expected 0x0A12", f.Magic));
  if (f.OptHeaderSize != kCoffOptHeaderSize)
    problem(Format("file header: optional header size %u, expected 28",
                   static_cast<unsigned>(f.OptHeaderSize)));
  if (f.Flags != kCoffFlags) problem(Format("file header: flags 0x%04X, expected 0x00F7", f.Flags));
  if (f.HasOptHeader) {
    if (f.OptMagic != kCoffOptMagic)
      problem(Format("optional header: magic 0x%04X, expected 0x09CC", f.OptMagic));
    if (f.OptVersion != 3)
      problem(Format("optional header: version stamp %u, expected 3",
                     static_cast<unsigned>(f.OptVersion)));
    static const char* const kFields[] = {"text size",   "data size",  "bss size",
                                          "entry point", "text start", "data start"};
    for (size_t i = 0; i < 6; ++i)
      if (f.OptFields[i] != 0)
        problem(Format("optional header: %s is %u, expected 0", kFields[i], f.OptFields[i]));
  }

  // Sections: data sections ".data0", ".data1", ... (or one empty section),
  // then ".text0", then ".next1", ".next2", ..., numbered in decimal digits
  // (".data10" follows ".data9").
  int dataCount = 0, codeCount = 0;
  int text0 = -1;
  for (size_t i = 0; i < f.Sections.size(); ++i) {
    const TCoffSection& s = f.Sections[i];
    const auto at = static_cast<unsigned>(i);
    const char* name = s.Name.c_str();
    if (i == 0 && s.IsEmpty()) {
      ++dataCount;
    } else if (s.Flags == kCoffDataFlags && codeCount == 0) {
      const std::string want = ".data" + std::to_string(dataCount);
      if (s.Name != want)
        problem(Format("section %u: name \"%s\", expected \"%s\"", at, name, want.c_str()));
      ++dataCount;
      if (s.Size == 0) problem(Format("section %u (%s): data section of size 0", at, name));
      if (s.PhysAddr % 2 != 0)
        problem(Format("section %u (%s): physical address 0x%X of a data section is odd", at, name,
                       s.PhysAddr));
      for (uint8_t c : s.Data)
        if (c != 0) {
          problem(Format("section %u (%s): raw data of a data section is not all zero", at, name));
          break;
        }
      if (s.LineCount != 0)
        problem(Format("section %u (%s): data section has %u line-number entries", at, name,
                       static_cast<unsigned>(s.LineCount)));
    } else if (s.Flags == kCoffCodeFlags) {
      const std::string want = (codeCount == 0 ? ".text" : ".next") + std::to_string(codeCount);
      if (s.Name != want)
        problem(Format("section %u: name \"%s\", expected \"%s\"", at, name, want.c_str()));
      if (codeCount == 0) {
        text0 = static_cast<int>(i);
        if (s.PhysAddr != 0)
          problem(Format("section %u (%s): physical address 0x%X, expected 0", at, name,
                         s.PhysAddr));
      } else {
        const TCoffSection& prev = f.Sections[i - 1];
        if (uint64_t{s.PhysAddr} <= uint64_t{prev.PhysAddr} + prev.Size)
          problem(Format("section %u (%s): starts at 0x%X, not after a gap behind %s (0x%X..0x%X)",
                         at, name, s.PhysAddr, prev.Name.c_str(), prev.PhysAddr,
                         prev.PhysAddr + prev.Size));
      }
      ++codeCount;
      if (s.Size % 2 != 0 || s.PhysAddr % 2 != 0)
        problem(Format("section %u (%s): code of %u bytes at 0x%X is not whole words", at, name,
                       s.Size, s.PhysAddr));
    } else {
      problem(Format("section %u (%s): flags 0x%X, expected %s", at, name, s.Flags,
                     codeCount == 0 ? "0x80 or 0x20" : "0x20"));
    }
    if (s.VirtAddr != 0 || s.RelocPos != 0 || s.RelocCount != 0)
      problem(Format("section %u (%s): virtual address, relocation position and count must be 0",
                     at, name));
    bool zeroFilled = true;
    for (size_t k = s.Name.size(); k < 8; ++k) zeroFilled = zeroFilled && s.RawName[k] == 0;
    if (!zeroFilled) problem(Format("section %u (%s): name field is not zero-filled", at, name));
  }
  if (f.Sections.size() == f.SectionCount && text0 < 0)
    problem("sections: there is no \".text0\"");

  // File positions: raw data, then line numbers, then the symbol table and
  // the string table, each in section order and without a gap.
  uint64_t pos = kCoffFileHeaderSize + uint64_t{f.OptHeaderSize} +
                 uint64_t{f.SectionCount} * kCoffSectionHeaderSize;
  for (size_t i = 0; i < f.Sections.size(); ++i) {
    const TCoffSection& s = f.Sections[i];
    if (s.Size == 0) {
      if (s.RawDataPos != 0 && s.RawDataPos != pos)
        problem(Format("section %u (%s): raw data position %u of an empty section, expected 0 "
                       "or %llu",
                       static_cast<unsigned>(i), s.Name.c_str(), s.RawDataPos,
                       static_cast<unsigned long long>(pos)));
      continue;
    }
    if (s.RawDataPos != pos)
      problem(Format("section %u (%s): raw data position %u, expected %llu",
                     static_cast<unsigned>(i), s.Name.c_str(), s.RawDataPos,
                     static_cast<unsigned long long>(pos)));
    pos += s.Size;
  }
  for (size_t i = 0; i < f.Sections.size(); ++i) {
    const TCoffSection& s = f.Sections[i];
    if (s.LineCount == 0) {
      if (s.LinePos != 0)
        problem(Format("section %u (%s): line-number position %u without entries, expected 0",
                       static_cast<unsigned>(i), s.Name.c_str(), s.LinePos));
      continue;
    }
    if (s.LinePos != pos)
      problem(Format("section %u (%s): line-number position %u, expected %llu",
                     static_cast<unsigned>(i), s.Name.c_str(), s.LinePos,
                     static_cast<unsigned long long>(pos)));
    pos += uint64_t{s.LineCount} * kCoffLineSize;
  }
  if (f.SymbolTablePos != pos)
    problem(Format("file header: symbol table position %u, expected %llu", f.SymbolTablePos,
                   static_cast<unsigned long long>(pos)));
  if (f.HasStringTable && f.StringTableSize >= 4 &&
      uint64_t{f.StringTablePos} + f.StringTableSize < bytes.size())
    problem(Format("%llu bytes follow the string table",
                   static_cast<unsigned long long>(bytes.size() - f.StringTablePos -
                                                   f.StringTableSize)));

  std::set<std::string> strings;
  for (const auto& s : f.Strings) strings.insert(s.Text);

  // Symbol entries.
  std::set<uint32_t> tags, files;
  for (const auto& s : f.Symbols) {
    if (s.StorageClass == kCoffClassRecordTag || s.StorageClass == kCoffClassUnionTag)
      tags.insert(s.Index);
    if (s.StorageClass == kCoffClassFile) files.insert(s.Index);
  }
  auto tagSize = [&](uint32_t index) -> int {
    const TCoffSymbol* t = f.EntryAt(index);
    if (!t || !tags.count(index) || t->Aux.empty()) return -1;
    return CoffAuxU16(t->Aux[0], 6);
  };
  std::vector<const TCoffSymbol*> openBlocks;
  for (const auto& s : f.Symbols) {
    const auto at = static_cast<unsigned>(s.Index);
    if (s.LongName) {
      std::string text;
      if (s.NameOffset < 4 || (f.HasStringTable && s.NameOffset >= f.StringTableSize))
        problem(Format("symbol %u: name offset %u lies outside the string table", at,
                       s.NameOffset));
      else if (f.HasStringTable && !f.StringAt(s.NameOffset, text))
        problem(Format("symbol %u: name offset %u is not the start of a text", at, s.NameOffset));
      else if (f.HasStringTable && text.size() < 8)
        problem(Format("symbol %u: name \"%s\" of %zu characters belongs inline", at, text.c_str(),
                       text.size()));
    } else {
      if (s.Name.empty())
        problem(Format("symbol %u: empty name", at));
      else if (s.Name.size() > 7)
        problem(Format("symbol %u: inline name \"%s\" of 8 characters has no terminating zero", at,
                       s.Name.c_str()));
      for (size_t k = s.Name.size(); k < 8; ++k)
        if (s.RawName[k] != 0) {
          problem(Format("symbol %u (%s): name field is not zero-filled", at, s.Name.c_str()));
          break;
        }
    }
    const char* name = s.Name.c_str();
    auto expectPlace = [&](uint8_t storage, int section) {
      if (s.StorageClass != storage || s.Section != section)
        problem(Format("symbol %u (%s): storage class %u section %d, expected %u section %d", at,
                       name, static_cast<unsigned>(s.StorageClass), static_cast<int>(s.Section),
                       static_cast<unsigned>(storage), section));
    };
    auto expectAux = [&](unsigned n) {
      if (s.AuxCount != n)
        problem(Format("symbol %u (%s): %u auxiliary records, expected %u", at, name,
                       static_cast<unsigned>(s.AuxCount), n));
    };
    if (!s.LongName && s.Name == ".file") {
      expectPlace(kCoffClassFile, -2);
      if (s.Value != 0 || s.Type != 0)
        problem(Format("symbol %u (.file): value %u type %u, expected 0 and 0", at, s.Value,
                       static_cast<unsigned>(s.Type)));
      if (s.AuxCount > 0 && s.Aux.size() == s.AuxCount) {
        const std::string path = CoffFilePath(s);
        // length / 14 rounded to nearest, halves to even, plus one.
        const size_t q = path.size() / 14, r = path.size() % 14;
        const size_t rounded = r > 7 || (r == 7 && q % 2 == 1) ? q + 1 : q;
        expectAux(static_cast<unsigned>(rounded + 1));
        bool zeroAfter = true;
        for (size_t k = path.size(); k < 14 * s.Aux.size(); ++k)
          zeroAfter = zeroAfter && s.Aux[k / 14][k % 14] == 0;
        for (const auto& a : s.Aux)
          for (size_t k = 14; k < 18; ++k) zeroAfter = zeroAfter && a[k] == 0;
        if (!zeroAfter)
          problem(Format("symbol %u (.file): auxiliary records are not zero-filled after the path",
                         at));
        if (!path.empty() && f.HasStringTable && !strings.count(path))
          problem(Format("symbol %u (.file): path \"%s\" is not in the string table", at,
                         path.c_str()));
      }
    } else if (s.StorageClass == kCoffClassRecordTag || s.StorageClass == kCoffClassUnionTag) {
      const bool record = s.StorageClass == kCoffClassRecordTag;
      if (s.Name.size() != 7 || s.Name.compare(0, 6, "__tag_") != 0)
        problem(Format("symbol %u (%s): a tag is named \"__tag_\" and one character", at, name));
      if (s.Section != -2 || s.Value != 0 || s.Type != (record ? 8 : 9))
        problem(Format("symbol %u (%s): tag with section %d value %u type %u", at, name,
                       static_cast<int>(s.Section), s.Value, static_cast<unsigned>(s.Type)));
      if (s.AuxCount == 0) problem(Format("symbol %u (%s): tag without its record", at, name));
    } else if (!s.LongName && s.Name == ".eos") {
      expectPlace(kCoffClassEndOfStruct, -1);
      if (s.AuxCount == 0) {
        problem(Format("symbol %u (.eos): no auxiliary record", at));
      } else if (!s.Aux.empty()) {
        const uint32_t tag = CoffAuxU32(s.Aux[0], 0);
        const int size = tagSize(tag);
        if (size < 0)
          problem(Format("symbol %u (.eos): tag index %u is not a tag entry", at, tag));
        else if (CoffAuxU16(s.Aux[0], 6) != size || s.Value != static_cast<uint32_t>(size))
          problem(Format("symbol %u (.eos): size %u and value %u, the tag's size is %d", at,
                         static_cast<unsigned>(CoffAuxU16(s.Aux[0], 6)), s.Value, size));
      }
    } else if (!s.LongName && (s.Name == ".bf" || s.Name == ".ef")) {
      const bool begin = s.Name == ".bf";
      expectPlace(kCoffClassBlock, begin ? -2 : 0);
      expectAux(1);
      if (begin) {
        const TCoffSymbol* routine = &s == &f.Symbols.front() ? nullptr : &s - 1;
        if (!routine || !routine->IsRoutine() || routine->Value != s.Value)
          problem(Format("symbol %u (.bf): does not follow its routine's entry", at));
        openBlocks.push_back(&s);
      } else if (openBlocks.empty() || openBlocks.back()->Value != s.Value) {
        problem(Format("symbol %u (.ef): no open \".bf\" of value %u", at, s.Value));
      } else {
        openBlocks.pop_back();
      }
    } else if (s.IsRoutine()) {
      expectAux(1);
      const TCoffSymbol* next = &s == &f.Symbols.back() ? nullptr : &s + 1;
      if (!next || next->Name != ".bf")
        problem(Format("symbol %u (%s): routine entry not followed by \".bf\"", at, name));
      if (!s.Aux.empty()) {
        // The line-number position: 0 for a routine at address 0 or in a
        // file without line entries, else the first entry of its first
        // instruction's byte address.
        const uint32_t linePos = CoffAuxU32(s.Aux[0], 8);
        uint32_t want = 0;
        bool anyLines = false, found = false;
        for (const auto& sec : f.Sections)
          for (const auto& l : sec.Lines) {
            anyLines = true;
            if (!found && !l.IsStart() && l.Value == uint64_t{s.Value} * 2) {
              want = l.Position;
              found = true;
            }
          }
        if (s.Value != 0 && anyLines && !found)
          problem(Format("symbol %u (%s): no line-number entry at its byte address 0x%X", at, name,
                         s.Value * 2));
        else if (linePos != (s.Value == 0 || !anyLines ? 0 : want))
          problem(Format("symbol %u (%s): line-number position %u, expected %u", at, name, linePos,
                         s.Value == 0 || !anyLines ? 0 : want));
      }
    } else {
      // Plain entries: the storage class fixes the section number.
      switch (s.StorageClass) {
        case kCoffClassMember: expectPlace(kCoffClassMember, 0); break;
        case kCoffClassUnionMember:
        case kCoffClassArgument:
        case kCoffClassAuto: expectPlace(s.StorageClass, -1); break;
        case kCoffClassExternal: break;  // below
        case 0:
          if (s.Section != 0) expectPlace(0, 0);
          break;
        default:
          problem(Format("symbol %u (%s): unexpected storage class %u", at, name,
                         static_cast<unsigned>(s.StorageClass)));
      }
      // Auxiliary records that refer to other entries.
      if (!s.Aux.empty()) {
        const bool structure = s.BaseType() == 8 || s.BaseType() == 9;
        const uint32_t ref = CoffAuxU32(s.Aux[0], 0);
        if (s.OuterDerivation() == 3) {
          if (structure ? !tags.count(ref) : !files.count(ref))
            problem(Format("symbol %u (%s): array record refers to %u, which is no %s entry", at,
                           name, ref, structure ? "tag" : ".file"));
        } else if (s.OuterDerivation() == 0 && structure) {
          if (!tags.count(ref))
            problem(Format("symbol %u (%s): refers to %u, which is no tag entry", at, name, ref));
        }
      }
    }
    // Entries of storage class 3 carry the number of the section that holds
    // their value, counted from 0; the last section is never tried; an entry
    // that none holds keeps 0 (or -1 below an array).
    if (s.StorageClass == kCoffClassExternal && f.Sections.size() == f.SectionCount) {
      int holder = -1;
      for (size_t k = 0; k + 1 < f.Sections.size(); ++k) {
        const TCoffSection& sec = f.Sections[k];
        if (sec.Size > 0 && s.Value >= sec.PhysAddr && s.Value - sec.PhysAddr < sec.Size)
          holder = static_cast<int>(k);
      }
      if (holder >= 0 ? s.Section != holder : s.Section != 0 && s.Section != -1)
        problem(Format("symbol %u (%s): section number %d, expected %s", at, name,
                       static_cast<int>(s.Section),
                       holder >= 0 ? std::to_string(holder).c_str() : "0 or -1"));
    }
  }
  for (const TCoffSymbol* b : openBlocks)
    problem(Format("symbol %u (.bf): no \".ef\" closes it", static_cast<unsigned>(b->Index)));

  // Line-number entries: each section's list starts with a routine's start
  // entry (the routine's symbol index, line 0), followed by the entry of the
  // routine's first instruction; other entries hold byte addresses of the
  // section in ascending order.
  for (size_t i = 0; i < f.Sections.size(); ++i) {
    const TCoffSection& s = f.Sections[i];
    const auto at = static_cast<unsigned>(i);
    const char* name = s.Name.c_str();
    int64_t lastAddress = -1;
    for (size_t k = 0; k < s.Lines.size(); ++k) {
      const TCoffLine& l = s.Lines[k];
      if (l.IsStart()) {
        const TCoffSymbol* r = f.EntryAt(l.Value);
        if (!r || !r->IsRoutine()) {
          problem(Format("section %u (%s): line entry %zu: symbol index %u is no routine entry",
                         at, name, k, l.Value));
          continue;
        }
        if (k + 1 >= s.Lines.size() || s.Lines[k + 1].IsStart() ||
            s.Lines[k + 1].Value != uint64_t{r->Value} * 2)
          problem(Format("section %u (%s): line entry %zu: routine %s at byte 0x%X is not "
                         "followed by the entry of that address",
                         at, name, k, r->Name.c_str(), r->Value * 2));
        continue;
      }
      if (k == 0)
        problem(Format("section %u (%s): line entries do not begin with a routine's start entry",
                       at, name));
      if (l.Value % 2 != 0 || l.Value < s.PhysAddr || l.Value - s.PhysAddr >= s.Size)
        problem(Format("section %u (%s): line entry %zu: address 0x%X lies outside the section's "
                       "code",
                       at, name, k, l.Value));
      if (static_cast<int64_t>(l.Value) <= lastAddress)
        problem(Format("section %u (%s): line entry %zu: address 0x%X does not ascend", at, name,
                       k, l.Value));
      lastAddress = l.Value;
    }
  }
  return problems;
}

}  // namespace qb::test
