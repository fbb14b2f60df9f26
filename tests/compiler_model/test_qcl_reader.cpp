/*
 * Reads library and debug files back through TQclReader and checks what comes out. Most valid
 * input starts as a TUnitFixture that the writer turns into a TQCLFile image and saves in a
 * temporary folder, after which a fresh reader loads it into target lists or into its own Symbols.
 * A second fixture is written to a scratch image, because writing gives its symbols the record
 * numbers that the results are compared with. Symbols are compared as text, so a mismatch shows
 * which field differs. THandImage builds record sequences by hand for special and damaged cases,
 * and the last test loads truncated and randomly altered bytes. Target lists have to be set before
 * LoadSymbols, which otherwise returns 1.
 */
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "compiler/model/mcu_info.h"
#include "compiler/model/qcl_reader.h"
#include "compiler/model/symbol_utils.h"
#include "test_qcl_fixture.h"
#include "test_qcl_support.h"

namespace qb {
namespace test_qcl_reader {
namespace {

using qcltest::TTempDir;
using qcltest::TUnitFixture;

// The fields of a symbol that survive a library or debug file, with the
// type chain reduced to what the file describes.
std::string Describe(const TSymbol* s, bool withRoutineSize) {
  std::ostringstream o;
  o << s->Name << "|" << s->AsmName << "|k" << int(s->Kind) << "|t" << int(s->TypeCode) << "|a" << s->Address
    << "|" << s->Line << ":" << s->Column << "|" << s->SourceFile << "|sc" << int(s->StorageClass) << "|lk"
    << int(s->Linkage) << "|p" << s->Public << "|v" << s->Volatile << "|q" << int(s->Qualifier) << "|r" << s->ByRef
    << "|sp" << int(s->Space) << "/" << int(s->Distance) << "|rh" << s->RegisterHint;
  // A routine's size takes part only on request: the debug file comparison asks for it, the
  // library comparisons leave it out.
  if (s->Kind != skFunction || withRoutineSize) o << "|sz" << s->Size;
  if (s->Owner) o << "|owner " << s->Owner->Name;
  if (s->Kind == skConstant && s->IsSimpleType()) o << "|val " << s->IntValue();
  if (s->TypeCode == tcSBit) o << "|bit " << s->BitPos;
  if (s->ByRef && s->BaseType) o << "|ref t" << int(s->BaseType->TypeCode);
  // A pointer without a declaration or base type prints -1 as its target, so a lost target shows
  // up as a text difference instead of a null access.
  if (s->TypeCode == tcPointer) {
    const TSymbol* d = TypeDeclarationOf(s);
    o << "|target t" << (d && d->BaseType ? int(d->BaseType->TypeCode) : -1);
  }
  if (const TSymbol* a = ArrayTypeOf(s))
    o << "|[" << a->ArrayBounds->Low << ".." << a->ArrayBounds->High << "] of t" << int(a->BaseType->TypeCode);
  if (s->TypeCode == tcRecord) {
    const TSymbol* st = StructTypeOf(s);
    o << "|{";
    if (st)
      for (const TSymbol* m : *st->Members) o << m->Name << ":t" << int(m->TypeCode) << ":" << m->Size << ";";
    o << "}";
  }
  // Routine symbols need a Routine with Params and Locals, which are dereferenced without a check.
  // A missing result type prints 255, and locals of type tcNone are skipped so that they do not
  // count as a difference between the written and the read side.
  if (s->Kind == skFunction) {
    const TFuncContent& f = *s->Routine;
    o << "|vec " << f.Vector << "|va " << f.VectorAddress << "|regs " << f.UsedRegisters << "|ics "
      << int(f.InterruptSaving) << "|value " << s->IntValue() << "|result t"
      << int(ResultTypeOf(s) ? ResultTypeOf(s)->TypeCode : 255) << "|params";
    for (const TSymbol* p : *f.Params) o << " " << p->Name;
    o << "|locals";
    for (const TSymbol* l : *f.Locals)
      if (l->TypeCode != tcNone) o << " " << l->Name;
  }
  return o.str();
}

// Keeps the order of the list, so comparing two results also checks the number and the sequence of
// the symbols.
std::vector<std::string> DescribeAll(const TSymbolList& list, bool withRoutineSize) {
  std::vector<std::string> out;
  for (const TSymbol* s : list) out.push_back(Describe(s, withRoutineSize));
  return out;
}

// A constant without an element list gives an empty vector, so a comparison with expected values
// fails normally instead of dereferencing null.
std::vector<int64_t> ElementValues(const TSymbol* s) {
  std::vector<int64_t> v;
  if (s->Elements)
    for (const TSymbol* e : *s->Elements) v.push_back(e->IntValue());
  return v;
}

// Compares names exactly and returns the first match in list order, or nullptr. Several callers
// dereference the result directly, so a symbol missing there ends the test program instead of
// failing one expectation.
TSymbol* Find(const TSymbolList& list, const std::string& name) {
  for (TSymbol* s : list)
    if (s->Name == name) return s;
  return nullptr;
}

// A unit file written by the library writer.
std::string WriteUnitFile(const TTempDir& dir, const char* name = "unit.qcl") {
  // The fixture and its image are gone on return and only the file remains, so a test that
  // compares symbols builds a fixture of its own. EXPECT is used because ASSERT needs a function
  // returning void; after a failed save the path is still returned and the later load fails.
  TUnitFixture u;
  TQCLFile image;
  u.WriteUnit(image);
  const std::string path = dir.File(name);
  EXPECT_EQ(image.SaveToFile(path), 0);
  return path;
}

// Differs from the unit file in both steps: WriteDebug fills the image with the program's symbols
// and SaveDebugFile stores it, which is what LoadDebugFile accepts.
std::string WriteDebugFile(const TTempDir& dir) {
  TUnitFixture u;
  TQCLFile image;
  u.WriteDebug(image);
  const std::string path = dir.File("prog.dbg");
  EXPECT_EQ(image.SaveDebugFile(path), 0);
  return path;
}

// Messages posted by a reader.
struct TMessages {
  // Holds copies of the posted structures, so the entries do not depend on how long the reader
  // keeps its own.
  std::vector<TErrorStructure> Items;
  TMessageCallback Callback() {
    // The callback captures this, so the TMessages object has to stay in place and alive for as
    // long as a load may post to it.
    return [this](PErrorStructure e) { Items.push_back(*e); };
  }
};

TEST(QclReader, SignedMultiByteElementsOfStructuredConstantsRoundTrip) {
  for (const auto& [code, size] : {std::pair<uint8_t, int32_t>{tcInteger, 2}, {tcLongInt, 4}}) {
    SCOPED_TRACE(size);
    TTempDir dir;
    TUnitFixture u;
    // Three elements with bounds 0 to 2, so the array takes 6 bytes for integer and 12 for
    // longint.
    TSymbol* arrayType = u.Basic(tcArray, 3 * size, "TSigned");
    arrayType->ArrayBounds = std::make_unique<TArrayContent>(0, 2);
    arrayType->BaseType = u.Basic(code, size, size == 2 ? "integer" : "longint");
    TSymbol* values = u.Var("SIGNED", arrayType, scGlobal);
    values->SetKind(skConstant);
    values->Public = true;
    values->Qualifier = qfConst;
    values->Elements = std::make_unique<TSymbolList>();
    // Each value catches a different mistake in joining bytes. 200 is 0x00C8 in two bytes, and
    // extending the sign from its low byte would give -56. -256 is 0xFF00, whose low byte alone
    // would read as 0. -1 has every bit set and must not come back as 65535 or 4294967295.
    for (int64_t v : {200, -256, -1}) values->Elements->push_back(u.Literal(code, size, v));
    u.Globals.push_back(values);
    TQCLFile image;
    u.WriteUnit(image);
    const std::string path = dir.File("unit.qcl");
    ASSERT_EQ(image.SaveToFile(path), 0);

    TSymbolPool owned;
    TQclReader reader(&owned);
    TSymbolList symbols, externs;
    TSymbolContainer types;
    std::vector<std::string> strings;
    reader.SetTargetLists(&symbols, &externs, &types, &strings);
    ASSERT_EQ(reader.LoadComplete(path), 0);
    TSymbol* back = Find(symbols, "SIGNED");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(ElementValues(back), (std::vector<int64_t>{200, -256, -1}));
  }
}

TEST(QclReader, RoundTripForLinkAndComplete) {
  TTempDir dir;
  const std::string path = WriteUnitFile(dir);
  TUnitFixture expected;
  TQCLFile scratch;
  expected.WriteUnit(scratch);  // numbers the expected symbols the same way

  // Both loads read the same file and must agree on symbols, externs, types and calls. They differ
  // in the strings, which only LoadComplete delivers; the directives are checked for LoadForLink
  // alone.
  for (bool complete : {false, true}) {
    SCOPED_TRACE(complete ? "LoadComplete" : "LoadForLink");
    TSymbolPool owned;
    TQclReader reader(&owned);
    TSymbolList symbols, externs;
    TSymbolContainer types;
    std::vector<std::string> strings;
    reader.SetTargetLists(&symbols, &externs, &types, &strings);
    TMessages messages;
    reader.OnMessage = messages.Callback();
    ASSERT_EQ(complete ? reader.LoadComplete(path) : reader.LoadForLink(path), 0);
    EXPECT_EQ(reader.FormatErrorCount, 0);
    EXPECT_TRUE(messages.Items.empty());
    EXPECT_EQ(DescribeAll(symbols, false), DescribeAll(expected.Numbered, false));
    ASSERT_EQ(externs.size(), 1u);
    EXPECT_EQ(externs[0]->Name, "ext_fn");
    EXPECT_EQ(externs[0]->Linkage, lkExternal);
    EXPECT_EQ(types.Count(), 2);
    EXPECT_EQ(reader.SourceNames, (std::vector<std::string>{"unit.qbas"}));
    EXPECT_EQ(reader.LibraryFiles, (std::vector<std::string>{"system.qcl"}));
    // The expected index exists only because the second fixture was written to the scratch image
    // above.
    EXPECT_EQ(reader.Referenced, (std::vector<int32_t>{expected.Counter->Index}));
    EXPECT_EQ(strings.size(), complete ? 2u : 0u);
    if (!complete) {
      EXPECT_EQ(reader.Directives, (std::vector<std::pair<std::string, int32_t>>{{"isr", 0x20}}));
    }

    // Routines find their code records through the result-type record.
    for (size_t i = 0; i < 3; ++i) {
      TSymbol* r = Find(symbols, expected.Routines[i]->Name);
      ASSERT_NE(r, nullptr);
      // Each routine has two consecutive code records: routine 0 has records 0 and 1, routine 1
      // has 2 and 3, routine 2 has 4 and 5. The expectation depends on the order of
      // expected.Routines matching the order in the file.
      EXPECT_EQ(r->FirstRecord, static_cast<int32_t>(2 * i));
      EXPECT_EQ(r->LastRecord, static_cast<int32_t>(2 * i + 1));
    }
    // Calls come back as record numbers with their lines.
    TSymbol* main = Find(symbols, "main");
    ASSERT_EQ(main->Routine->Callees->size(), 2u);
    // A callee inside the file is named by its symbol number. An external one is named by the
    // complement of its extern position, so ~0 is position 0, the ext_fn checked above.
    EXPECT_EQ((*main->Routine->Callees)[0].RecordIndex, expected.Add->Index);
    EXPECT_EQ((*main->Routine->Callees)[1].RecordIndex, ~0);
    EXPECT_EQ(*main->Routine->CallLines, (std::vector<int32_t>{12, 13}));
    // Public structured constants are expanded into their elements.
    EXPECT_EQ(ElementValues(Find(symbols, "TABLE")), (std::vector<int64_t>{1, 2, 3, 4, 5}));
    TSymbol* crec = Find(symbols, "CREC");
    ASSERT_EQ(crec->Elements->size(), 3u);
    // CREC holds a byte, a pointer and a byte. The pointer element refers through BaseType to the
    // very counter symbol that was loaded, not to a copy, and keeps its own size of 2.
    EXPECT_EQ((*crec->Elements)[0]->IntValue(), 7);
    EXPECT_EQ((*crec->Elements)[1]->BaseType, Find(symbols, "counter"));
    EXPECT_EQ((*crec->Elements)[1]->Size, 2);
    EXPECT_EQ((*crec->Elements)[2]->IntValue(), 9);
    // The parameter of the public routine type belongs to it.
    TSymbol* proc = types.Find("TProc");
    ASSERT_NE(proc, nullptr);
    ASSERT_EQ(proc->Routine->Params->size(), 1u);
    EXPECT_EQ((*proc->Routine->Params)[0]->Name, "arg");
    EXPECT_EQ(proc->Kind, skType);
  }
}

// A record's line word holds lines up to 65,535; a symbol declared or a
// call made on a later line is written without a line (0), never with the
// line's low 16 bits, which would name another line.
TEST(QclReader, LinesPastTheLineWordAreWrittenAsNoLine) {
  // The values lie on both sides of the limit. 40000 would turn negative in a signed 16-bit word,
  // and 65535 is the last line that fits. Cut to 16 bits, 70002 would become 4466 and 131073 would
  // become 1, both believable but wrong lines.
  for (const int32_t line : {1, 40000, 65535, 65536, 70002, 131073}) {
    SCOPED_TRACE(line);
    const int32_t expected = line <= 65535 ? line : 0;
    TTempDir dir;
    TUnitFixture u;
    u.Counter->Line = line;
    u.Add->Line = line;
    u.Main->Routine->CallLines->assign({line, 13});
    TQCLFile image;
    u.WriteUnit(image);
    const std::string path = dir.File("unit.qcl");
    ASSERT_EQ(image.SaveToFile(path), 0);
    TSymbolPool owned;
    TQclReader reader(&owned);
    TSymbolList symbols, externs;
    TSymbolContainer types;
    std::vector<std::string> strings;
    reader.SetTargetLists(&symbols, &externs, &types, &strings);
    ASSERT_EQ(reader.LoadComplete(path), 0);
    EXPECT_EQ(Find(symbols, "counter")->Line, expected);
    EXPECT_EQ(Find(symbols, "add")->Line, expected);
    EXPECT_EQ(*Find(symbols, "main")->Routine->CallLines, (std::vector<int32_t>{expected, 13}));
  }
}

TEST(QclReader, RoundTripForSymbolsOfAUsedUnit) {
  TTempDir dir;
  const std::string path = WriteUnitFile(dir);
  TUnitFixture expected;
  TQCLFile scratch;
  expected.WriteUnit(scratch);

  TSymbolPool owned;
  TQclReader reader(&owned);
  TSymbolContainer vars, types, routines;
  EXPECT_EQ(reader.LoadSymbols(path, false), 1);  // no targets yet
  reader.SetSymbolLists(&vars, &types, &routines);
  ASSERT_EQ(reader.LoadSymbols(path, false), 0);
  EXPECT_EQ(DescribeAll(reader.Symbols, false), DescribeAll(expected.Numbered, false));
  std::vector<std::string> names;
  for (int32_t i = 0; i < vars.Count(); ++i) names.push_back(vars.Names(i));
  // The containers receive fewer symbols than reader.Symbols: flag, isr and main are read as well,
  // but flag is not among these names and add is the only routine filed. The order is that of the
  // file.
  EXPECT_EQ(names, (std::vector<std::string>{"counter", "LIMIT", "TABLE", "CREC"}));
  EXPECT_EQ(routines.Count(), 1);
  EXPECT_NE(routines.Find("add"), nullptr);
  EXPECT_NE(types.Find("TPoint"), nullptr);
  EXPECT_NE(types.Find("TProc"), nullptr);
  EXPECT_FALSE(vars.Find("counter")->CompletionText.empty());
  // Calls name their callees as symbols here.
  TSymbol* main = Find(reader.Symbols, "main");
  ASSERT_EQ(main->Routine->Callees->size(), 2u);
  // LoadForLink and LoadComplete leave record numbers in the callee entries; LoadSymbols resolves
  // them to symbol pointers, here to the same object that stands in reader.Symbols.
  EXPECT_EQ((*main->Routine->Callees)[0].Symbol, Find(reader.Symbols, "add"));
  EXPECT_EQ(main->Routine->StoredCalleeCount, 2);

  // A library build forgets the addresses of variables outside register space.
  ASSERT_EQ(reader.LoadSymbols(path, true), 0);
  EXPECT_EQ(Find(reader.Symbols, "counter")->Address, -1);
  EXPECT_EQ(Find(reader.Symbols, "flag")->Address, 0x10);
}

TEST(QclReader, RoundTripForTheDebugFile) {
  TTempDir dir;
  const std::string path = WriteDebugFile(dir);
  TUnitFixture expected;
  TQCLFile scratch;
  expected.WriteDebug(scratch);
  // Built after WriteDebug, because writing a program may move owners ahead of their members and
  // DescribeAll compares in order. Limit is left out since the writer skips symbols that have
  // neither an owner nor an address.
  TSymbolList written;
  for (TSymbol* s : expected.Program)
    if (s != expected.Limit) written.push_back(s);  // no owner, no address

  TSymbolPool owned;
  TQclReader reader(&owned);
  TSymbolList symbols;
  // A debug load works with the symbol list alone; the other targets may be null here.
  reader.SetTargetLists(&symbols, nullptr, nullptr, nullptr);
  ASSERT_EQ(reader.LoadDebugFile(path), 0);
  EXPECT_FALSE(reader.DebugMode);
  EXPECT_EQ(DescribeAll(symbols, true), DescribeAll(written, true));
  EXPECT_EQ(reader.Image->DebugLines.size(), 1u);
  EXPECT_EQ(reader.DeviceName, "");  // general information is read by ReadGeneralInfo
  EXPECT_EQ(reader.ReadGeneralInfo(path), 0);
  EXPECT_EQ(reader.DeviceName, "ATmega16");

  // A debug file is no library, and a library no debug file.
  EXPECT_EQ(reader.LoadForLink(path), 1);
  EXPECT_EQ(reader.LoadDebugFile(WriteUnitFile(dir)), 1);
  EXPECT_FALSE(reader.DebugMode);
}

// A hand-made library image for the reader's own cases.
struct THandImage {
  // The order of the Add calls is part of the format under test: details, result types and value
  // references belong to the record before them, so moving a call changes the meaning of the
  // image.
  TQCLFile Image;
  // The image owns the record. The returned pointer lets a caller set fields that have no
  // parameter, such as Extra, Size or Line, and stays usable as long as the image keeps the
  // record.
  TSymbolQCLStruct* Add(uint8_t kind, uint32_t flags = 0, uint8_t typeIndex = 0, int32_t data1 = 0,
                        int32_t data2 = 0, const char* name = "") {
    auto r = std::make_unique<TSymbolQCLStruct>();
    r->Kind = kind;
    r->Flags = flags;
    r->TypeIndex = typeIndex;
    r->Data1 = data1;
    r->Data2 = data2;
    r->Name = name;
    r->AsmName = name;
    TSymbolQCLStruct* raw = r.get();
    Image.AddSymbol(std::move(r));
    return raw;
  }
  void Value(uint8_t tag, std::vector<uint8_t> payload) {
    auto c = std::make_unique<TConstValQCLStruct>();
    c->Tag = tag;
    // A payload holds five bytes; longer input is cut off and shorter input leaves the remaining
    // bytes as the record initialised them.
    for (size_t i = 0; i < payload.size() && i < 5; ++i) c->Payload[i] = payload[i];
    Image.AddConstValue(std::move(c));
  }
  // A routine record with its information and result-type records.
  void Routine(const char* name, int32_t data2, int16_t vectorLow = -1, int16_t vectorHigh = -1) {
    // data2 holds either the owner or the vector: 0 and above is an owner's symbol number, -1
    // means neither, and lower values encode a vector as -2 minus its number, so -7 is vector 5.
    Add(qcl_kind::Routine, qcl_flag::Absolute, TypeIndexOf(tcRoutine), 0, data2, name);
    TSymbolQCLStruct* info = Add(qcl_kind::Follower);
    // The vector address is split into a low and a high word. 0x0A and 0 give address 0x0A, while
    // the default -1 in both gives -1, meaning no address.
    info->Extra = vectorLow;
    info->Line = vectorHigh;
    Add(qcl_kind::Type, 0, TypeIndexOf(tcVoid));
  }
  std::string Save(const TTempDir& dir, const char* name) {
    const std::string path = dir.File(name);
    EXPECT_EQ(Image.SaveToFile(path), 0);
    return path;
  }
};

TEST(QclReader, SignedConstantsAreSignExtended) {
  THandImage h;
  h.Add(qcl_kind::Constant, qcl_flag::Global | qcl_flag::Constant | qcl_flag::Public, TypeIndexOf(tcLongInt), -1,
        -1, "S");
  // The follower's Data1 is the position of the constant's first value record: 0 for S and,
  // further down, 1 for U.
  h.Add(qcl_kind::Follower, 0, 0, 0);
  h.Add(qcl_kind::Constant, qcl_flag::Global | qcl_flag::Constant, TypeIndexOf(tcLongWord), -1, -1, "U");
  h.Add(qcl_kind::Follower, 0, 0, 1);
  // Both constants get the same four bytes, so only the type decides the result: the longint S is
  // extended to -1 over all eight value bytes, the longword U stays 4294967295.
  h.Value(qcl_tag::Data, {0xFF, 0xFF, 0xFF, 0xFF});
  h.Value(qcl_tag::Data, {0xFF, 0xFF, 0xFF, 0xFF});
  TTempDir dir;
  TSymbolPool owned;
  TQclReader reader(&owned);
  ASSERT_EQ(reader.LoadComplete(h.Save(dir, "c.qcl")), 0);
  ASSERT_EQ(reader.Symbols.size(), 2u);
  EXPECT_EQ(reader.Symbols[0]->Value, (std::array<uint8_t, 8>{255, 255, 255, 255, 255, 255, 255, 255}));
  EXPECT_EQ(reader.Symbols[0]->IntValue(), -1);
  EXPECT_EQ(reader.Symbols[1]->IntValue(), 4294967295LL);
  EXPECT_EQ(reader.Symbols[0]->Qualifier, qfConst);
}

class TTestDevice : public TMcuInfoAbstract {
 public:
  explicit TTestDevice(std::vector<int64_t> vectors) {
    for (int64_t v : vectors) FInterruptVectors.push_back({"v", v});
  }
  // Reports success without reading anything; the vectors come from the constructor alone.
  bool LoadFromFile(const std::string&) override { return true; }
};

TEST(QclReader, RoutinesOnVectorsAndTheMainRoutine) {
  THandImage h;
  h.Routine("_helper", -1);
  h.Routine("_main", -1);
  h.Routine("_isr", -7, 0x0A, 0);
  h.Routine("_main", -1);  // a second "_main" is not taken again
  TTempDir dir;
  const std::string path = h.Save(dir, "v.qcl");
  TTestDevice device({0x0A});
  TSymbolPool owned;
  TQclReader reader(&owned);
  // The reader keeps a plain pointer, so the device has to outlive the loads that use it. Its
  // vector addresses are what a routine's VectorAddress is matched against.
  reader.Device = &device;
  ASSERT_EQ(reader.LoadForLink(path), 0);
  ASSERT_EQ(reader.Symbols.size(), 4u);
  TSymbol* isr = reader.Symbols[2];
  // Data2 of -7 is decoded as a vector number and must not be taken for an owner. The number comes
  // from the record, not from the device, whose only vector stands at position 0.
  EXPECT_EQ(isr->Routine->Vector, 5);
  EXPECT_EQ(isr->Owner, nullptr);
  EXPECT_EQ(isr->Routine->VectorAddress, 0x0A);
  EXPECT_EQ(reader.Symbols[0]->Routine->VectorAddress, -1);
  EXPECT_EQ(reader.EntryRoutines, (TSymbolList{reader.Symbols[1], isr}));

  // A "_main" that serves a vector is filed as a vector routine.
  THandImage h2;
  h2.Routine("_isr", -1, 0x02, 0);
  // Data2 is -1 and carries no vector number, so it is the address 0x0A, known to device2, that
  // makes this routine a vector routine.
  h2.Routine("_main", -1, 0x0A, 0);
  TTestDevice device2({0x02, 0x0A});
  reader.Device = &device2;
  ASSERT_EQ(reader.LoadForLink(h2.Save(dir, "w.qcl")), 0);
  ASSERT_EQ(reader.EntryRoutines.size(), 2u);
  EXPECT_EQ(reader.EntryRoutines[0]->AsmName, "_isr");
  EXPECT_EQ(reader.EntryRoutines[1]->AsmName, "_main");
  EXPECT_EQ(reader.EntryRoutines[1]->Routine->Vector, 0);
  EXPECT_FALSE(reader.MainTaken);
}

TEST(QclReader, GeneralInformationAndUsesRecords) {
  THandImage h;
  h.Image.AddGeneralInfo(std::make_unique<TGeneralInfoQcl>(3, 0, "zzz"));
  h.Image.AddGeneralInfo(std::make_unique<TGeneralInfoQcl>(4, 0x100, ""));
  h.Image.AddGeneralInfo(std::make_unique<TGeneralInfoQcl>(7, 0, ""));
  h.Image.AddGeneralInfo(std::make_unique<TGeneralInfoQcl>(5, 1, ""));
  h.Add(qcl_kind::SourceName, 0, 0, 0, 0, "u.qbas");
  h.Add(qcl_kind::LibraryFile, 0, 0, 0, 0, "a.qcl");
  // The repeated name must appear once in LibraryFiles, at its first position, so the result is
  // a.qcl and then b.qcl.
  h.Add(qcl_kind::LibraryFile, 0, 0, 0, 0, "a.qcl");
  h.Add(qcl_kind::LibraryFile, 0, 0, 0, 0, "b.qcl");
  // An ordinary symbol after the uses records, which must not turn up among the source or library
  // names.
  h.Add(qcl_kind::Variable, qcl_flag::Global, TypeIndexOf(tcByte), 0x60, -1, "x");
  TTempDir dir;
  const std::string path = h.Save(dir, "g.qcl");
  TSymbolPool owned;
  TQclReader reader(&owned);
  ASSERT_EQ(reader.ReadGeneralInfo(path), 0);
  // None of the texts above is a number that could set the clock, and the reader still reports
  // 8.0.
  EXPECT_EQ(reader.Clock, 8.0);
  EXPECT_FALSE(reader.ClockDependent);
  EXPECT_EQ(reader.OrgAll, 0x100);
  EXPECT_EQ(reader.HandlerTableSize, -1);
  EXPECT_TRUE(reader.ContextSavingDisabled);
  EXPECT_TRUE(reader.BuiltAsLibrary);

  // ReadFile only brings the records into the image; ReadUsesRecords then fills the two name lists
  // from them, so the order of these calls matters.
  ASSERT_EQ(reader.ReadFile(path, lmUsesHead), 0);
  EXPECT_TRUE(reader.BuiltAsLibrary);  // kept across a reset
  reader.ReadUsesRecords();
  EXPECT_EQ(reader.SourceNames, (std::vector<std::string>{"u.qbas"}));
  EXPECT_EQ(reader.LibraryFiles, (std::vector<std::string>{"a.qcl", "b.qcl"}));

  // A missing file is no damaged one: it is refused without a report.
  TMessages messages;
  reader.OnMessage = messages.Callback();
  EXPECT_EQ(reader.LoadForLink(dir.File("missing.qcl")), 1);
  EXPECT_EQ(reader.ReadGeneralInfo(dir.File("missing.qcl")), 1);
  EXPECT_TRUE(messages.Items.empty());
}

// Records that refer outside the file: each is reported once as a damaged
// file, counted, and makes the load fail; nothing is read outside memory.
TEST(QclReader, IndexesAndCountsFromTheFileAreChecked) {
  struct Case {
    const char* what;
    std::function<void(THandImage&)> build;
  };
  const Case cases[] = {
      {"owner beyond the symbols",
       [](THandImage& h) { h.Add(qcl_kind::Variable, qcl_flag::Local, TypeIndexOf(tcByte), -1, 5, "x"); }},
      {"extern owner beyond the externs",
       [](THandImage& h) {
         // ~3 stands for extern position 3, while this image has no externs at all.
         h.Add(qcl_kind::Variable, qcl_flag::Local | qcl_flag::ExternalOwner, TypeIndexOf(tcByte), -1, ~3, "x");
       }},
      {"source name beyond the table",
       [](THandImage& h) {
         h.Add(qcl_kind::SourceName, 0, 0, 0, 0, "u.qbas");
         // The only source name has position 0, so index 9 in Extra points past the table.
         h.Add(qcl_kind::Variable, qcl_flag::Global, TypeIndexOf(tcByte), -1, -1, "x")->Extra = 9;
       }},
      {"routine owner beyond the symbols", [](THandImage& h) { h.Routine("r", 40); }},
      {"callee beyond the symbols",
       [](THandImage& h) {
         h.Routine("r", -1);
         // The file has one symbol, number 0. The first record names a callee that does not exist,
         // the second a caller that does not exist, and the third an extern position that does not
         // exist. Three bad records in one file must still produce a single message.
         h.Add(qcl_kind::Call, 0, 0, 0, 77);
         h.Add(qcl_kind::Call, 0, 0, 12345, 0);
         h.Add(qcl_kind::TypeCall, 0, 0, ~9, 0);
       }},
      {"member list that is not there",
       [](THandImage& h) { h.Add(qcl_kind::Variable, qcl_flag::Global, TypeIndexOf(tcRecord), -1, -1, "x");
                           h.Add(qcl_kind::TypeDetail, 0, 0, 42); }},
      {"member count beyond the records",
       [](THandImage& h) {
         // Extra of a list head is its member count. -1 is negative or, taken as unsigned, far
         // more than the single member that follows, and must not drive the loop over members.
         h.Add(qcl_kind::MemberListHead, 0, 0, 1)->Extra = -1;
         h.Add(qcl_kind::NextMember);
         h.Add(qcl_kind::Type, 0, TypeIndexOf(tcByte));
       }},
      {"bit fields beyond the records",
       [](THandImage& h) {
         h.Add(qcl_kind::MemberListHead, 0, 0, 1)->Extra = 1;
         h.Add(qcl_kind::NextMember);
         h.Add(qcl_kind::Type, 0, TypeIndexOf(tcBitField))->Extra = 30000;
       }},
      {"routine type with more parameters than records",
       [](THandImage& h) { h.Add(qcl_kind::PublicType, qcl_flag::Public, TypeIndexOf(tcRoutine), ~0, 0, "T")->Extra = 500; }},
      {"type detail of a wrong kind",
       [](THandImage& h) {
         // An array's next record has to be the type detail with its bounds; here a call record
         // stands in its place.
         h.Add(qcl_kind::Variable, qcl_flag::Global, TypeIndexOf(tcArray), -1, -1, "x");
         h.Add(qcl_kind::Call);
       }},
      {"constant without its value record",
       [](THandImage& h) { h.Add(qcl_kind::Constant, qcl_flag::Global | qcl_flag::Constant, TypeIndexOf(tcByte), -1, -1, "c"); }},
      {"constant value beyond the value records",
       [](THandImage& h) {
         h.Add(qcl_kind::Constant, qcl_flag::Global | qcl_flag::Constant, TypeIndexOf(tcByte), -1, -1, "c");
         h.Add(qcl_kind::Follower, 0, 0, 3);
         h.Value(qcl_tag::Data, {1});
       }},
      {"address constant naming no symbol",
       [](THandImage& h) {
         h.Add(qcl_kind::Constant, qcl_flag::Global | qcl_flag::Constant | qcl_flag::Public,
               TypeIndexOf(tcArray), -1, -1, "c");
         h.Add(qcl_kind::TypeDetail, 0, 0, 0, 3);
         h.Add(qcl_kind::Type, 0, TypeIndexOf(tcPointer))->Size = 2;
         h.Add(qcl_kind::TypeDetail);
         h.Add(qcl_kind::Type, 0, TypeIndexOf(tcByte));
         h.Add(qcl_kind::Follower, 0, 0, 0);
         // Read low byte first, the payload is 0x2710, symbol number 10000, in a file with one
         // symbol.
         h.Value(qcl_tag::Address, {0x10, 0x27, 0, 0});
         h.Value(2, {});
       }},
      {"partial data record of a wrong count",
       [](THandImage& h) {
         h.Add(qcl_kind::Constant, qcl_flag::Global | qcl_flag::Constant | qcl_flag::Public,
               TypeIndexOf(tcArray), -1, -1, "c");
         h.Add(qcl_kind::TypeDetail, 0, 0, 0, 20);
         h.Add(qcl_kind::Type, 0, TypeIndexOf(tcByte))->Size = 1;
         h.Add(qcl_kind::Follower, 0, 0, 0);
         // The fourth payload byte of a partial record tells how many of the three bytes before it
         // are used, so 200 is impossible.
         h.Value(qcl_tag::Partial, {1, 2, 3, 200});
       }},
      {"huge array constant",
       [](THandImage& h) {
         h.Add(qcl_kind::Constant, qcl_flag::Global | qcl_flag::Constant | qcl_flag::Public,
               TypeIndexOf(tcArray), -1, -1, "c");
         // The bounds span 4294967296 elements, a count that overflows 32 bits. The element type
         // has an empty member list and uses up no values, so an expansion would not be stopped by
         // running out of value records; the size itself has to be checked.
         h.Add(qcl_kind::TypeDetail, 0, 0, INT32_MIN, INT32_MAX);
         h.Add(qcl_kind::Type, 0, TypeIndexOf(tcRecord));
         h.Add(qcl_kind::TypeDetail, 0, 0, 5);
         h.Add(qcl_kind::Follower, 0, 0, 0);
         h.Add(qcl_kind::MemberListHead, 0, 0, 5)->Extra = 0;
         h.Value(qcl_tag::Data, {1});
       }},
      {"pointer chain nested beyond any program",
       [](THandImage& h) {
         h.Add(qcl_kind::Variable, qcl_flag::Global, TypeIndexOf(tcPointer), -1, -1, "p");
         // Following 5000 nested pointer types by recursion could exhaust the stack, so the reader
         // has to give up at some depth and report the file as damaged.
         for (int i = 0; i < 5000; ++i) {
           h.Add(qcl_kind::TypeDetail);
           h.Add(qcl_kind::Type, 0, TypeIndexOf(tcPointer));
         }
       }},
  };
  TTempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    THandImage h;
    c.build(h);
    const std::string path = h.Save(dir, "bad.qcl");
    // Each of the three loads gets its own pool, reader and message list, so the error count and
    // the single expected message belong to that load alone.
    for (int op = 0; op < 3; ++op) {
      TSymbolPool owned;
      TQclReader reader(&owned);
      TSymbolContainer vars, types, routines;
      reader.SetSymbolLists(&vars, &types, &routines);
      TMessages messages;
      reader.OnMessage = messages.Callback();
      const int32_t result =
          op == 0 ? reader.LoadForLink(path) : op == 1 ? reader.LoadComplete(path) : reader.LoadSymbols(path, false);
      EXPECT_EQ(result, 1) << "operation " << op;
      EXPECT_GT(reader.FormatErrorCount, 0);
      ASSERT_EQ(messages.Items.size(), 1u);
      EXPECT_EQ(messages.Items[0].Number, kQclCorruptedMessage);
      EXPECT_EQ(messages.Items[0].Text, "Definition file for \"" + path + "\" is corrupted");
    }
  }
}

// Every prefix of a valid file and a few thousand randomly damaged copies
// load without a crash (the tests run under AddressSanitizer and
// UndefinedBehaviorSanitizer) and either succeed or count their errors.
TEST(QclReader, DamagedCopiesNeverCrash) {
  TTempDir dir;
  const std::string unit = qcltest::ReadFileBytes(WriteUnitFile(dir));
  const std::string debug = qcltest::ReadFileBytes(WriteDebugFile(dir));
  const std::string path = dir.File("fuzz.qcl");
  TTestDevice device({0x0A});

  int64_t failures = 0, errors = 0;
  enum { opLink, opComplete, opDebug, opSymbols, opCode, opGeneral };
  // Stores the bytes under one reused path and runs the given operations on a single new reader.
  // Both kinds of target lists are set, so an operation has its destinations whichever one is
  // chosen. Results are added to the totals instead of being checked one by one, since an altered
  // copy may still be valid.
  auto load = [&](const std::string& bytes, std::initializer_list<int> ops) {
    qcltest::WriteFileBytes(path, bytes);
    TSymbolPool owned;
    TQclReader reader(&owned);
    reader.Device = &device;
    TSymbolContainer vars, types, routines;
    reader.SetSymbolLists(&vars, &types, &routines);
    TSymbolList symbols, externs;
    TSymbolContainer outTypes;
    std::vector<std::string> strings;
    reader.SetTargetLists(&symbols, &externs, &outTypes, &strings);
    int32_t messages = 0;
    reader.OnMessage = [&messages](PErrorStructure) { ++messages; };
    for (int op : ops) {
      int32_t r = 0;
      switch (op) {
        case opLink: r = reader.LoadForLink(path); break;
        case opComplete: r = reader.LoadComplete(path); break;
        case opDebug: r = reader.LoadDebugFile(path); break;
        case opSymbols: r = reader.LoadSymbols(path, true); break;
        case opCode: r = reader.ReadFile(path, lmCode); break;
        default: r = reader.ReadGeneralInfo(path); break;
      }
      failures += r != 0;
      errors += reader.ErrorCount;
    }
    EXPECT_LE(messages, static_cast<int32_t>(ops.size()));  // at most one report per load
  };

  // Covers lengths from 0 up to one byte less than the whole file. Odd lengths go through the
  // complete load and even ones through the code load, which keeps the number of loads at one per
  // prefix; the debug file alternates in the same way.
  for (size_t n = 0; n < unit.size(); ++n) load(unit.substr(0, n), {n % 2 ? opComplete : opCode});
  for (size_t n = 0; n < debug.size(); ++n) load(debug.substr(0, n), {n % 2 ? opDebug : opGeneral});

  // The fixed seed makes mt19937 produce the same sequence on every run, so a failing copy can be
  // reproduced.
  std::mt19937 random(20240611u);
  for (int i = 0; i < 2000; ++i) {
    // One copy in four is a debug file; the other three remainders of i pick the link, complete
    // and symbol loads, giving 500 copies for each of the four operations.
    const bool isDebug = i % 4 == 0;
    std::string bytes = isDebug ? debug : unit;
    const int flips = 1 + static_cast<int>(random() % 4);
    for (int f = 0; f < flips; ++f) {
      const size_t at = random() % bytes.size();
      // Mixes three kinds of damage: an arbitrary byte, a single flipped bit that leaves a value
      // nearly right, and the extremes 0x00 and 0xFF that push counts and indexes to their limits.
      // A change may hit the same place twice or write the value already there.
      switch (random() % 3) {
        case 0: bytes[at] = static_cast<char>(random()); break;
        case 1: bytes[at] = static_cast<char>(bytes[at] ^ (1 << (random() % 8))); break;
        default: bytes[at] = static_cast<char>((random() % 2) ? 0xFF : 0x00); break;
      }
    }
    if (isDebug) load(bytes, {opDebug});
    else if (i % 4 == 1) load(bytes, {opLink});
    else if (i % 4 == 2) load(bytes, {opComplete});
    else load(bytes, {opSymbols});
  }
  // Shows that the damage really reached the reader's checks; without a single refused load the
  // loops above would prove little.
  EXPECT_GT(failures, 0);
  EXPECT_GT(errors + failures, 0);
}

}  // namespace
}  // namespace test_qcl_reader
}  // namespace qb
