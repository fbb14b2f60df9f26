#include "compiler/model/qcl_file.h"

#include <cstring>
#include <fstream>
#include <limits>

#include "platform/paths.h"

namespace qb {

namespace {

// Appends little-endian values to a growing image.
class TByteWriter {
 public:
  explicit TByteWriter(std::string& out) : Out(out) {}

  void U8(uint8_t v) { Out.push_back(static_cast<char>(v)); }
  void U16(uint16_t u) {
    U8(static_cast<uint8_t>(u & 0xFF));
    U8(static_cast<uint8_t>(u >> 8));
  }
  void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
  void I32(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(u >> (8 * i)));
  }
  void Str(const std::string& s) {
    Out.append(s);
    U8(0);
  }
  void Raw(const char* text, size_t n) { Out.append(text, n); }
  size_t Pos() const { return Out.size(); }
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
    const uint16_t u = static_cast<uint16_t>(static_cast<uint8_t>(Data[P]) |
                                             (static_cast<uint8_t>(Data[P + 1]) << 8));
    P += 2;
    return u;
  }
  int16_t I16() { return static_cast<int16_t>(U16()); }
  int32_t I32() {
    if (!Need(4)) return 0;
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(static_cast<uint8_t>(Data[P + i])) << (8 * i);
    P += 4;
    return static_cast<int32_t>(u);
  }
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

void WriteGeneral(TByteWriter& w, const TGeneralInfoQcl& r) {
  w.U8(r.Kind);
  w.I32(r.Value);
  w.Str(r.Text);
}

void WriteSymbol(TByteWriter& w, const TSymbolQCLStruct& r) {
  w.I32(static_cast<int32_t>(r.Flags));
  w.U8(r.Kind);
  w.U8(r.TypeIndex);
  w.U8(r.RegisterHint);
  w.U8(r.SpaceDistance);
  w.I16(r.Extra);
  w.I16(r.Line);
  w.I16(r.Column);
  w.I16(r.Size);
  w.I32(r.Data1);
  w.I32(r.Data2);
  w.Str(r.Name);
  w.Str(r.AsmName);
}

void WriteExtern(TByteWriter& w, const TExternStruct& r) {
  w.U8(r.TypeIndex);
  w.U8(r.Reserved);
  w.I16(r.Size);
  w.I16(r.SourceIndex);
  w.Str(r.Name);
  w.Str(r.AsmName);
}

void WriteConst(TByteWriter& w, const TConstValQCLStruct& r) {
  w.U8(r.Tag);
  for (uint8_t b : r.Payload) w.U8(b);
}

void WriteCode(TByteWriter& w, const TCodeStruct& r) {
  w.U8(r.Instruction);
  w.U8(r.OperandKinds);
  w.U8(r.Kind);
  w.U16(r.FileIndex);
  w.U16(r.Line);
  w.U16(r.Offset1);
  w.U16(r.Offset2);
  w.I32(r.Value1);
  w.I32(r.Value2);
}

void WriteDebugLine(TByteWriter& w, const TDebugCodeStruct& r) {
  w.U8(r.RecordLength);
  for (uint8_t b : r.Opcode) w.U8(b);
  w.U8(r.InstructionType);
  w.I16(r.FileIndex);
  w.I16(r.Line);
  w.I16(r.Flags);
}

std::unique_ptr<TGeneralInfoQcl> ReadGeneral(TByteReader& r) {
  auto g = std::make_unique<TGeneralInfoQcl>();
  g->Kind = r.U8();
  g->Value = r.I32();
  g->Text = r.Str();
  return g;
}

std::unique_ptr<TSymbolQCLStruct> ReadSymbol(TByteReader& r) {
  auto s = std::make_unique<TSymbolQCLStruct>();
  s->Flags = static_cast<uint32_t>(r.I32());
  s->Kind = r.U8();
  s->TypeIndex = r.U8();
  s->RegisterHint = r.U8();
  s->SpaceDistance = r.U8();
  s->Extra = r.I16();
  s->Line = r.I16();
  s->Column = r.I16();
  s->Size = r.I16();
  s->Data1 = r.I32();
  s->Data2 = r.I32();
  s->Name = r.Str();
  s->AsmName = r.Str();
  return s;
}

std::unique_ptr<TExternStruct> ReadExtern(TByteReader& r) {
  auto e = std::make_unique<TExternStruct>();
  e->TypeIndex = r.U8();
  e->Reserved = r.U8();
  e->Size = r.I16();
  e->SourceIndex = r.I16();
  e->Name = r.Str();
  e->AsmName = r.Str();
  return e;
}

std::unique_ptr<TConstValQCLStruct> ReadConst(TByteReader& r) {
  auto c = std::make_unique<TConstValQCLStruct>();
  c->Tag = r.U8();
  for (uint8_t& b : c->Payload) b = r.U8();
  return c;
}

std::unique_ptr<TCodeStruct> ReadCode(TByteReader& r) {
  auto c = std::make_unique<TCodeStruct>();
  c->Instruction = r.U8();
  c->OperandKinds = r.U8();
  c->Kind = r.U8();
  c->FileIndex = r.U16();
  c->Line = r.U16();
  c->Offset1 = r.U16();
  c->Offset2 = r.U16();
  c->Value1 = r.I32();
  c->Value2 = r.I32();
  return c;
}

std::unique_ptr<TDebugCodeStruct> ReadDebugLine(TByteReader& r) {
  auto d = std::make_unique<TDebugCodeStruct>();
  d->RecordLength = r.U8();
  for (uint8_t& b : d->Opcode) b = r.U8();
  d->InstructionType = r.U8();
  d->FileIndex = r.I16();
  d->Line = r.I16();
  d->Flags = r.I16();
  return d;
}

// Reads records of one section, [from, to), into list. Fails when a record
// does not end inside its section.
template <class T, class ReadFn>
bool ReadSection(TByteReader& r, size_t from, size_t to, std::vector<std::unique_ptr<T>>& list,
                 ReadFn read) {
  r.Seek(from);
  r.SetLimit(to);
  while (r.Ok() && r.Pos() < to) {
    auto rec = read(r);
    if (!r.Ok()) return false;
    list.push_back(std::move(rec));
  }
  return r.Ok();
}

constexpr size_t kOffsetSlot = 7;  // position of the first section offset

}  // namespace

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
  for (int i = 0; i < 5; ++i) w.I32(0);
  for (const auto& g : GeneralInfo) WriteGeneral(w, *g);

  auto mark = [&](int slot) { w.PatchI32(kOffsetSlot + 4 * slot, static_cast<int32_t>(w.Pos())); };
  mark(0);
  for (const auto& s : Symbols) WriteSymbol(w, *s);
  mark(1);
  for (const auto& e : Externs) WriteExtern(w, *e);
  mark(2);
  for (const auto& c : Constants) WriteConst(w, *c);
  mark(3);
  for (const auto& c : Code) WriteCode(w, *c);
  mark(4);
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

int32_t TQCLFile::SaveDebugToBuffer(std::string& out) const {
  out.clear();
  TByteWriter w(out);
  w.Raw("QDG", 3);
  w.I32(Version);
  for (int i = 0; i < 5; ++i) w.I32(0);
  for (const auto& g : GeneralInfo) WriteGeneral(w, *g);

  auto mark = [&](int slot) { w.PatchI32(kOffsetSlot + 4 * slot, static_cast<int32_t>(w.Pos())); };
  mark(0);
  for (const auto& s : Symbols) WriteSymbol(w, *s);
  // The extern and constant-value sections of a debug file stay empty.
  mark(1);
  mark(2);
  mark(3);
  for (const auto& d : DebugLines) WriteDebugLine(w, *d);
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

int32_t TQCLFile::LoadFromFile(const std::string& path, int32_t mode) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    LastError = "cannot open the file";
    return 1;
  }
  std::string data;
  f.seekg(0, std::ios::end);
  const std::streamoff size = f.tellg();
  f.seekg(0, std::ios::beg);
  if (size > 0) {
    data.resize(static_cast<size_t>(size));
    f.read(data.data(), size);
  }
  if (!f) {
    LastError = "cannot read the file";
    return 1;
  }
  return LoadFromBuffer(data, mode);
}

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
  if (!r.Ok()) return fail("file ends inside the header");

  // The sections follow each other in their order and lie inside the file.
  int64_t previous = kQclHeaderSize;
  for (int32_t o : offsets) {
    if (o < previous || static_cast<uint64_t>(o) > data.size()) return fail("bad section offset");
    previous = o;
  }
  const size_t symbolsAt = static_cast<size_t>(offsets[0]);
  const size_t externsAt = static_cast<size_t>(offsets[1]);
  const size_t constantsAt = static_cast<size_t>(offsets[2]);
  const size_t codeAt = static_cast<size_t>(offsets[3]);
  const size_t stringsAt = static_cast<size_t>(offsets[4]);

  if (!ReadSection(r, kQclHeaderSize, symbolsAt, GeneralInfo, ReadGeneral))
    return fail("damaged general-information record");
  if (mode == lmGeneral) return 0;

  auto readEndMarker = [&]() {
    r.SetLimit(data.size());
    const int32_t marker = r.I32();
    return r.Ok() && marker == -1;
  };

  if (mode == lmUsesHead) {
    // Symbol records up to and including the first that is neither a
    // source-name nor a library record.
    r.Seek(symbolsAt);
    r.SetLimit(externsAt);
    while (r.Ok() && r.Pos() < externsAt) {
      auto rec = ReadSymbol(r);
      if (!r.Ok()) return fail("damaged symbol record");
      const uint8_t kind = rec->Kind;
      Symbols.push_back(std::move(rec));
      if (kind != qcl_kind::SourceName && kind != qcl_kind::LibraryFile) break;
    }
    return 0;
  }

  const bool readsSymbols = mode == lmComplete || mode == lmSymbols || mode == lmLink || mode == lmDebug;
  const bool readsConstants = mode == lmComplete || mode == lmConstants || mode == lmLink;
  const bool readsCode = mode == lmComplete || mode == lmCode;

  if (readsSymbols) {
    if (!ReadSection(r, symbolsAt, externsAt, Symbols, ReadSymbol)) return fail("damaged symbol record");
    if (!ReadSection(r, externsAt, constantsAt, Externs, ReadExtern)) return fail("damaged extern record");
  }
  if (readsConstants &&
      !ReadSection(r, constantsAt, codeAt, Constants, ReadConst))
    return fail("damaged constant-value record");

  if (mode == lmDebug) {
    if (!ReadSection(r, codeAt, stringsAt, DebugLines, ReadDebugLine))
      return fail("damaged debug line record");
    if (!readEndMarker()) return fail("wrong end marker");
    return 0;
  }

  if (readsCode) {
    if (!ReadSection(r, codeAt, stringsAt, Code, ReadCode)) return fail("damaged code record");
    // The string table: strings up to the first empty one.
    r.Seek(stringsAt);
    r.SetLimit(data.size());
    for (;;) {
      std::string s = r.Str();
      if (!r.Ok()) return fail("damaged string table");
      if (s.empty()) break;
      Strings.push_back(std::move(s));
    }
    if (!readEndMarker()) return fail("wrong end marker");
  }
  return 0;
}

}  // namespace qb
