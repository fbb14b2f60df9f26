/*
 * Converts a unit's records to and from a binary image, either a library file or a debug file. An
 * image holds a magic, a version, five section offsets, general information and then the sections,
 * with an end marker last. Saving walks the record lists through TByteWriter and fills in the
 * offsets as each section begins; loading checks the offsets first and then reads the sections the
 * mode asks for through TByteReader. One Fields function per record type serves both directions,
 * so the two cannot drift apart. Loaded records are appended to the same lists that the Add
 * methods fill and Clear empties.
 */
#include "compiler/model/qcl_file.h"

#include <concepts>
#include <cstring>
#include <limits>
#include <type_traits>

#include "compiler/model/file_limits.h"
#include "platform/paths.h"

namespace qb {

namespace {

// Appends little-endian values to a growing image.
class TByteWriter {
 public:
  // Keeps a reference, so the string must outlive the writer. Pos is the size of the whole string,
  // which equals a file offset only because the save methods clear it first.
  explicit TByteWriter(std::string& out) : Out(out) {}

  void U8(uint8_t v) { Out.push_back(static_cast<char>(v)); }
  void U16(uint16_t u) {
    U8(static_cast<uint8_t>(u & 0xFF));
    U8(static_cast<uint8_t>(u >> 8));
  }
  void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
  void U32(uint32_t u) {
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(u >> (8 * i)));
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  // The zero byte is the only length information, so text that contains one would be read back cut
  // short at that point.
  void Str(const std::string& s) {
    Out.append(s);
    U8(0);
  }
  void Raw(const char* text, size_t n) { Out.append(text, n); }
  size_t Pos() const { return Out.size(); }
  // Overwrites four bytes that were written earlier and never extends the image, so the slot must
  // already exist.
  void PatchI32(size_t at, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) Out[at + i] = static_cast<char>(static_cast<uint8_t>(u >> (8 * i)));
  }

 private:
  std::string& Out;
};

// Reads little-endian values from an image without ever leaving [pos, limit).
// Once a read fails the cursor stays failed.
class TByteReader {
 public:
  explicit TByteReader(std::string_view data) : Data(data), Limit(data.size()) {}

  bool Ok() const { return Good; }
  size_t Pos() const { return P; }
  // A position equal to the size is allowed, as an empty section may start at the very end.
  // Seeking does not revive a failed reader, and it ignores the current limit.
  void Seek(size_t pos) {
    if (pos > Data.size()) Good = false;
    else P = pos;
  }
  // Reads of records stay below this position (a section's end).
  void SetLimit(size_t limit) { Limit = limit < Data.size() ? limit : Data.size(); }

  uint8_t U8() {
    if (!Need(1)) return 0;
    return static_cast<uint8_t>(Data[P++]);
  }
  uint16_t U16() {
    if (!Need(2)) return 0;
    // The cast to uint8_t matters where char is signed: without it, a byte of 0x80 or more would
    // extend its sign and overwrite the high byte.
    const uint16_t u = static_cast<uint16_t>(static_cast<uint8_t>(Data[P]) |
                                             (static_cast<uint8_t>(Data[P + 1]) << 8));
    P += 2;
    return u;
  }
  int16_t I16() { return static_cast<int16_t>(U16()); }
  int32_t I32() {
    if (!Need(4)) return 0;
    uint32_t u = 0;
    // Assembled in an unsigned value so that the top byte can be shifted to bit 31 without signed
    // overflow.
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(static_cast<uint8_t>(Data[P + i])) << (8 * i);
    P += 4;
    return static_cast<int32_t>(u);
  }
  // The same reads into a record's field (the record field lists).
  void U8(uint8_t& v) { v = U8(); }
  void U16(uint16_t& v) { v = U16(); }
  void I16(int16_t& v) { v = I16(); }
  void U32(uint32_t& v) { v = static_cast<uint32_t>(I32()); }
  void I32(int32_t& v) { v = I32(); }
  void Str(std::string& v) { v = Str(); }

  // The terminator must lie before Limit, so a string cannot run on into the next section. A
  // failure also returns an empty string; callers tell it from a real empty one with Ok.
  std::string Str() {
    if (!Good) return {};
    const size_t end = Data.find('\0', P);
    if (end == std::string_view::npos || end >= Limit) {
      Good = false;
      return {};
    }
    std::string s(Data.substr(P, end - P));
    P = end + 1;
    return s;
  }

 private:
  // The test P > Limit has to precede the subtraction, which is unsigned and would wrap to a huge
  // count. Limit can fall behind the cursor when SetLimit is called.
  bool Need(size_t n) {
    if (!Good || P > Limit || Limit - P < n) {
      Good = false;
      return false;
    }
    return true;
  }

  std::string_view Data;
  size_t P = 0;
  size_t Limit;
  bool Good = true;
};

// The field list of each record, in file order, named once: the writer and
// the reader both walk it. A visitor has one member per field width (U8,
// U16, I16, U32, I32, Str); the record is const when it is written and
// filled in when it is read.
template <class R, class T>
concept RecordOf = std::same_as<std::remove_const_t<R>, T>;

// The constraint selects the overload by record type and accepts both const and non-const records.
// Order and width of the calls are the file format: changing either makes existing files
// unreadable.
template <class V, RecordOf<TGeneralInfoQcl> R>
void Fields(V& v, R& g) {
  v.U8(g.Kind);
  v.I32(g.Value);
  v.Str(g.Text);
}

// The fixed part takes 24 bytes, and the two terminators bring the smallest record to 26.
template <class V, RecordOf<TSymbolQCLStruct> R>
void Fields(V& v, R& s) {
  v.U32(s.Flags);
  v.U8(s.Kind);
  v.U8(s.TypeIndex);
  v.U8(s.RegisterHint);
  v.U8(s.SpaceDistance);
  v.I16(s.Extra);
  v.I16(s.Line);
  v.I16(s.Column);
  v.I16(s.Size);
  v.I32(s.Data1);
  v.I32(s.Data2);
  v.Str(s.Name);
  v.Str(s.AsmName);
}

template <class V, RecordOf<TExternStruct> R>
void Fields(V& v, R& e) {
  v.U8(e.TypeIndex);
  v.U8(e.Reserved);
  v.I16(e.Size);
  v.I16(e.SourceIndex);
  v.Str(e.Name);
  v.Str(e.AsmName);
}

template <class V, RecordOf<TConstValQCLStruct> R>
void Fields(V& v, R& c) {
  v.U8(c.Tag);
  for (auto& b : c.Payload) v.U8(b);
}

// Every record takes 19 bytes. A section of 38 bytes gives two records, while one of 40 fails on
// the third field of the third record.
template <class V, RecordOf<TCodeStruct> R>
void Fields(V& v, R& c) {
  v.U8(c.Instruction);
  v.U8(c.OperandKinds);
  v.U8(c.Kind);
  v.U16(c.FileIndex);
  v.U16(c.Line);
  v.U16(c.Offset1);
  v.U16(c.Offset2);
  v.I32(c.Value1);
  v.I32(c.Value2);
}

template <class V, RecordOf<TDebugCodeStruct> R>
void Fields(V& v, R& d) {
  v.U8(d.RecordLength);
  for (auto& b : d.Opcode) v.U8(b);
  v.U8(d.InstructionType);
  v.I16(d.FileIndex);
  v.I16(d.Line);
  v.I16(d.Flags);
}

template <class T>
void WriteRecord(TByteWriter& w, const T& record) {
  Fields(w, record);
}

// Fields that could not be read come back as zero or empty, so the record may be used only after
// the reader's Ok has been checked.
template <class T>
std::unique_ptr<T> ReadRecord(TByteReader& r) {
  auto record = std::make_unique<T>();
  Fields(r, *record);
  return record;
}

// Reads records of one section, [from, to), into list. Fails when a record
// does not end inside its section.
template <class T, class ReadFn>
bool ReadSection(TByteReader& r, size_t from, size_t to, std::vector<std::unique_ptr<T>>& list,
                 ReadFn read) {
  // Each section sets its own start and limit, so sections can be skipped. When from equals to,
  // the loop does not run and the section is simply empty.
  r.Seek(from);
  r.SetLimit(to);
  // Ends for certain, since each record type has at least one fixed byte and a read either
  // advances or fails. A successful section leaves the cursor exactly at its end.
  while (r.Ok() && r.Pos() < to) {
    auto rec = read(r);
    if (!r.Ok()) return false;
    list.push_back(std::move(rec));
  }
  return r.Ok();
}

constexpr size_t kOffsetSlot = 7;  // position of the first section offset

}  // namespace

// The first payload byte is the lowest: 04 03 02 01 gives 0x01020304. SetPayloadLong is the
// inverse and leaves payload bytes after the fourth as they are.
int32_t TConstValQCLStruct::PayloadLong() const {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(Payload[i]) << (8 * i);
  return static_cast<int32_t>(u);
}

void TConstValQCLStruct::SetPayloadLong(int32_t value) {
  const auto u = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) Payload[i] = static_cast<uint8_t>(u >> (8 * i));
}

TQCLFile::TQCLFile(int32_t version) : Version(version) {}

TQCLFile::~TQCLFile() { Clear(); }

// The Add methods take ownership and return the record's index in its list, which holds until
// Clear. The pointer must not be null, because saving dereferences every entry it writes.
int32_t TQCLFile::AddGeneralInfo(std::unique_ptr<TGeneralInfoQcl> record) {
  GeneralInfo.push_back(std::move(record));
  return static_cast<int32_t>(GeneralInfo.size() - 1);
}

int32_t TQCLFile::AddSymbol(std::unique_ptr<TSymbolQCLStruct> record) {
  Symbols.push_back(std::move(record));
  return static_cast<int32_t>(Symbols.size() - 1);
}

int32_t TQCLFile::AddExtern(std::unique_ptr<TExternStruct> record) {
  Externs.push_back(std::move(record));
  return static_cast<int32_t>(Externs.size() - 1);
}

int32_t TQCLFile::AddConstValue(std::unique_ptr<TConstValQCLStruct> record) {
  Constants.push_back(std::move(record));
  return static_cast<int32_t>(Constants.size() - 1);
}

int32_t TQCLFile::AddCode(std::unique_ptr<TCodeStruct> record) {
  Code.push_back(std::move(record));
  return static_cast<int32_t>(Code.size() - 1);
}

int32_t TQCLFile::AddDebugCode(std::unique_ptr<TDebugCodeStruct> record) {
  DebugLines.push_back(std::move(record));
  return static_cast<int32_t>(DebugLines.size() - 1);
}

// Empties the lists only; the versions and error fields keep their values.
void TQCLFile::Clear() {
  Symbols.clear();
  Constants.clear();
  Code.clear();
  DebugLines.clear();
  Externs.clear();
  GeneralInfo.clear();
  Strings.clear();
}

int32_t TQCLFile::SaveToBuffer(std::string& out) const {
  out.clear();
  TByteWriter w(out);
  w.Raw("QCL", 3);
  w.I32(Version);
  // Reserves the offsets, which are unknown until the sections are written. They fill bytes 7 to
  // 26, after 3 bytes of magic and 4 of version, so general information starts at 27.
  for (int i = 0; i < 5; ++i) w.I32(0);
  for (const auto& g : GeneralInfo) WriteRecord(w, *g);

  // Slot 0 lies at byte 7 and slot 4 at 23. A section has no stored length: it ends where the next
  // one starts, so the marks must follow the order of writing.
  auto mark = [&](int slot) { w.PatchI32(kOffsetSlot + 4 * slot, static_cast<int32_t>(w.Pos())); };
  mark(0);
  for (const auto& s : Symbols) WriteRecord(w, *s);
  mark(1);
  for (const auto& e : Externs) WriteRecord(w, *e);
  mark(2);
  for (const auto& c : Constants) WriteRecord(w, *c);
  mark(3);
  for (const auto& c : Code) WriteRecord(w, *c);
  mark(4);
  // An empty string ends the table on loading, so Strings must not contain one; the zero byte
  // after the loop is that terminator.
  for (const auto& s : Strings) w.Str(s);
  w.U8(0);
  w.I32(-1);
  // Offsets are 32-bit: an image that does not fit cannot be described.
  if (out.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    out.clear();
    return 1;
  }
  return 0;
}

// Uses the same header and slots as a library image, so one loader handles both.
int32_t TQCLFile::SaveDebugToBuffer(std::string& out) const {
  out.clear();
  TByteWriter w(out);
  w.Raw("QDG", 3);
  w.I32(Version);
  for (int i = 0; i < 5; ++i) w.I32(0);
  for (const auto& g : GeneralInfo) WriteRecord(w, *g);

  auto mark = [&](int slot) { w.PatchI32(kOffsetSlot + 4 * slot, static_cast<int32_t>(w.Pos())); };
  mark(0);
  for (const auto& s : Symbols) WriteRecord(w, *s);
  // The extern and constant-value sections of a debug file stay empty.
  mark(1);
  mark(2);
  mark(3);
  // The slot that holds code records in a library holds debug lines here. There is no string
  // table, so the last offset points straight at the end marker.
  for (const auto& d : DebugLines) WriteRecord(w, *d);
  mark(4);
  w.I32(-1);
  if (out.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    out.clear();
    return 1;
  }
  return 0;
}

namespace {

// Library and debug files are replaced whole: two builds of one library at the
// same time leave one complete file, and a failed write the old one.
int32_t WriteWholeFile(const std::string& path, const std::string& image) {
  return platform::WriteFileReplacing(path, image) ? 0 : 1;
}

}  // namespace

// The image is complete in memory before the file is touched, so one that is too large returns 1
// and leaves the file on disk alone.
int32_t TQCLFile::SaveToFile(const std::string& path) const {
  std::string image;
  if (SaveToBuffer(image) != 0) return 1;
  return WriteWholeFile(path, image);
}

int32_t TQCLFile::SaveDebugFile(const std::string& path) const {
  std::string image;
  if (SaveDebugToBuffer(image) != 0) return 1;
  return WriteWholeFile(path, image);
}

// Returns 0 on success and 1 on failure, with the reason in LastError; ReadError holds the detail
// when the file itself could not be read.
int32_t TQCLFile::LoadFromFile(const std::string& path, int32_t mode) {
  std::string data;
  if (!platform::ReadFileBytes(path, data, kLibraryFileLimit, &ReadError)) {
    LastError = platform::ReadErrorText(ReadError);
    return 1;
  }
  return LoadFromBuffer(data, mode);
}

// Appends to the lists without clearing them, and records read before a failure stay there. A
// caller that wants only this image's records calls Clear first.
int32_t TQCLFile::LoadFromBuffer(std::string_view data, int32_t mode) {
  LastError.clear();
  auto fail = [this](const char* why) {
    LastError = why;
    return 1;
  };
  if (mode < lmComplete || mode > lmUsesHead) return fail("unknown load mode");

  // Magic: "QCL" for a library file, "QDG" for a debug file; mode 6 takes both.
  if (data.size() < 3 || data[0] != 'Q') return fail("not a library or debug file");
  const bool isLibrary = data[1] == 'C' && data[2] == 'L';
  const bool isDebug = data[1] == 'D' && data[2] == 'G';
  const bool accepted = mode == lmGeneral ? (isLibrary || isDebug) : mode == lmDebug ? isDebug : isLibrary;
  if (!accepted) return fail("wrong file kind");

  TByteReader r(data);
  r.Seek(3);
  FileVersion = r.I32();
  int32_t offsets[5];
  for (int32_t& o : offsets) o = r.I32();
  // One check covers all six reads, because a failed reader stays failed.
  if (!r.Ok()) return fail("file ends inside the header");

  // The sections follow each other in their order and lie inside the file.
  int64_t previous = kQclHeaderSize;
  for (int32_t o : offsets) {
    // Equal offsets are fine and mean an empty section. A negative offset fails the first
    // comparison, so the unsigned cast sees only non-negative values.
    if (o < previous || static_cast<uint64_t>(o) > data.size()) return fail("bad section offset");
    previous = o;
  }
  const size_t symbolsAt = static_cast<size_t>(offsets[0]);
  const size_t externsAt = static_cast<size_t>(offsets[1]);
  const size_t constantsAt = static_cast<size_t>(offsets[2]);
  const size_t codeAt = static_cast<size_t>(offsets[3]);
  const size_t stringsAt = static_cast<size_t>(offsets[4]);

  // General information is read in every mode, and lmGeneral stops right after it without looking
  // at the other sections or the end marker.
  if (!ReadSection(r, kQclHeaderSize, symbolsAt, GeneralInfo, ReadRecord<TGeneralInfoQcl>))
    return fail("damaged general-information record");
  if (mode == lmGeneral) return 0;

  // The limit is widened first, because the last section read left it at its own end and the
  // marker lies behind that. The marker is read at the cursor, so this must directly follow the
  // last section.
  auto readEndMarker = [&]() {
    r.SetLimit(data.size());
    const int32_t marker = r.I32();
    return r.Ok() && marker == -1;
  };

  if (mode == lmUsesHead) {
    // Symbol records up to and including the first that is neither a
    // source-name nor a library record.
    r.Seek(symbolsAt);
    // The limit keeps a damaged symbol from reading into the extern section. What follows the
    // stopping record is not checked.
    r.SetLimit(externsAt);
    while (r.Ok() && r.Pos() < externsAt) {
      auto rec = ReadRecord<TSymbolQCLStruct>(r);
      if (!r.Ok()) return fail("damaged symbol record");
      const uint8_t kind = rec->Kind;
      Symbols.push_back(std::move(rec));
      if (kind != qcl_kind::SourceName && kind != qcl_kind::LibraryFile) break;
    }
    return 0;
  }

  // Externs always come along with the symbols. lmLink takes symbols, externs and constants but no
  // code, and lmDebug takes symbols and, further down, the debug lines.
  const bool readsSymbols = mode == lmComplete || mode == lmSymbols || mode == lmLink || mode == lmDebug;
  const bool readsConstants = mode == lmComplete || mode == lmConstants || mode == lmLink;
  const bool readsCode = mode == lmComplete || mode == lmCode;

  if (readsSymbols) {
    if (!ReadSection(r, symbolsAt, externsAt, Symbols, ReadRecord<TSymbolQCLStruct>))
      return fail("damaged symbol record");
    if (!ReadSection(r, externsAt, constantsAt, Externs, ReadRecord<TExternStruct>))
      return fail("damaged extern record");
  }
  if (readsConstants &&
      !ReadSection(r, constantsAt, codeAt, Constants, ReadRecord<TConstValQCLStruct>))
    return fail("damaged constant-value record");

  if (mode == lmDebug) {
    if (!ReadSection(r, codeAt, stringsAt, DebugLines, ReadRecord<TDebugCodeStruct>))
      return fail("damaged debug line record");
    if (!readEndMarker()) return fail("wrong end marker");
    return 0;
  }

  if (readsCode) {
    if (!ReadSection(r, codeAt, stringsAt, Code, ReadRecord<TCodeStruct>)) return fail("damaged code record");
    // The string table: strings up to the first empty one.
    r.Seek(stringsAt);
    r.SetLimit(data.size());
    // Each string uses up at least its terminator, so the loop ends at an empty string or fails at
    // the end of the data. Ok is tested before empty, since a failed read also returns an empty
    // string.
    for (;;) {
      std::string s = r.Str();
      if (!r.Ok()) return fail("damaged string table");
      if (s.empty()) break;
      Strings.push_back(std::move(s));
    }
    if (!readEndMarker()) return fail("wrong end marker");
  }
  // Modes that read neither code nor debug lines get here without the end marker being checked.
  return 0;
}

}  // namespace qb
