#include <gtest/gtest.h>

#include "compiler/model/qcl_writer.h"
#include "compiler/model/symbol_utils.h"
#include "test_qcl_fixture.h"

namespace qb {
namespace test_qcl_writer {
namespace {

using qcltest::TUnitFixture;

std::vector<uint8_t> Kinds(const TQCLFile& image) {
  std::vector<uint8_t> kinds;
  for (const auto& r : image.Symbols) kinds.push_back(r->Kind);
  return kinds;
}

TEST(QclWriter, NumbersGlobalsThenRoutinesWithTheirParametersAndWrittenLocals) {
  TUnitFixture u;
  TQCLFile image;
  u.WriteUnit(image);
  for (size_t i = 0; i < u.Numbered.size(); ++i) EXPECT_EQ(u.Numbered[i]->Index, static_cast<int32_t>(i)) << u.Numbered[i]->Name;
  // The eliminated local shares its number with the next one and writes nothing.
  EXPECT_EQ(u.Dead->Index, u.Add->Index + 4);
  EXPECT_EQ(u.Tmp->Index, u.Add->Index + 3);
  // The routine after add skips add's two parameters and two written locals.
  EXPECT_EQ(u.Isr->Index, u.Add->Index + 5);
  // An external global keeps the complement of its extern position.
  EXPECT_EQ(u.ExtVar->Index, ~1);
  EXPECT_LT(u.Proc->Index, 0);
}

TEST(QclWriter, UnitWithoutGlobalsNumbersItsFirstRoutineZero) {
  TUnitFixture u;
  TQCLFile image;
  TQclWriter w;
  w.Image = &image;
  w.WriteSymbols({}, {}, {u.Add, u.Isr});
  EXPECT_EQ(u.Add->Index, 0);
  EXPECT_EQ(u.ParamA->Index, 1);
  EXPECT_EQ(image.Symbols[0]->Kind, qcl_kind::Routine);
  EXPECT_EQ(image.Symbols[1]->Kind, qcl_kind::Follower);
  // The record after the routine information is its result type, whose index
  // the routine keeps for the code generator.
  EXPECT_EQ(u.Add->FirstRecord, 2);
  EXPECT_EQ(image.Symbols[2]->TypeIndex, TypeIndexOf(tcInteger));
}

TEST(QclWriter, PacksConstantValues) {
  TUnitFixture u;
  TQCLFile image;
  TQclWriter w;
  w.Image = &image;
  w.WriteSymbols({}, {u.Counter, u.Table, u.Crec}, {});
  // The five-byte array: one full record and one with a single byte.
  const auto& c = image.Constants;
  ASSERT_GE(c.size(), 2u);
  EXPECT_EQ(c[0]->Tag, qcl_tag::Data);
  EXPECT_EQ(std::vector<uint8_t>(c[0]->Payload, c[0]->Payload + 5), (std::vector<uint8_t>{1, 2, 3, 4, 0}));
  EXPECT_EQ(c[1]->Tag, qcl_tag::Data);
  EXPECT_EQ(std::vector<uint8_t>(c[1]->Payload, c[1]->Payload + 5), (std::vector<uint8_t>{5, 0, 0, 0, 0}));
  // The record of a byte, a pointer to a global and a byte.
  ASSERT_EQ(c.size(), 6u);
  EXPECT_EQ(c[2]->Tag, qcl_tag::Partial);
  EXPECT_EQ(c[2]->Payload[0], 7);
  EXPECT_EQ(c[2]->Payload[3], 1);
  EXPECT_EQ(c[3]->Tag, qcl_tag::Address);
  EXPECT_EQ(c[3]->PayloadLong(), u.Counter->Index);
  EXPECT_EQ(c[4]->Tag, 2);  // the pointer's size
  EXPECT_EQ(c[4]->PayloadLong(), 0);
  EXPECT_EQ(c[5]->Tag, qcl_tag::Data);
  EXPECT_EQ(c[5]->Payload[0], 9);
  // Each constant is followed by a record naming its first value record.
  size_t followers = 0;
  for (const auto& r : image.Symbols) {
    if (r->Kind == qcl_kind::Follower) {
      EXPECT_EQ(r->Data1, followers++ == 0 ? 0 : 2);
    }
  }
  EXPECT_EQ(followers, 2u);
}

TEST(QclWriter, SharedMemberListIsWrittenOnceAtTheFront) {
  TUnitFixture u;
  TSymbol* other = u.Basic(tcRecord, 4, "TOther");
  other->Members = u.Point->Members;  // a second type over the same list
  TQCLFile image;
  TQclWriter w;
  w.Image = &image;
  w.WriteSymbols({u.Point, other}, {}, {});
  size_t heads = 0;
  std::vector<int32_t> ids;
  for (const auto& r : image.Symbols) {
    if (r->Kind == qcl_kind::MemberListHead) ++heads;
    if (r->Kind == qcl_kind::TypeDetail) ids.push_back(r->Data1);
  }
  EXPECT_EQ(heads, 1u);
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(ids[0], ids[1]);
  EXPECT_EQ(image.Symbols[0]->Kind, qcl_kind::MemberListHead);
  EXPECT_EQ(image.Symbols[0]->Extra, 2);
  EXPECT_EQ(Kinds(image), (std::vector<uint8_t>{2, 3, 8, 3, 8, 9, 10, 9, 10}));
}

TEST(QclWriter, MemberListWrittenInsideARoutineMovesItsRecordIndexes) {
  TUnitFixture u;
  TQCLFile image;
  TQclWriter w;
  w.Image = &image;
  w.WriteSymbols({}, {}, u.Routines);
  // main's local of a record type put a three-record block at the front; the
  // indexes every routine handed out must still name its result-type record.
  for (TSymbol* r : u.Routines) {
    const auto& rec = *image.Symbols[static_cast<size_t>(r->FirstRecord)];
    EXPECT_EQ(image.Symbols[static_cast<size_t>(r->FirstRecord) - 1]->Kind, qcl_kind::Follower) << r->Name;
    EXPECT_EQ(rec.TypeIndex, TypeIndexOf(RoutineOf(r)->BaseType->TypeCode)) << r->Name;
    EXPECT_EQ(r->LastRecord, r->FirstRecord);
  }
  EXPECT_EQ(image.Symbols[0]->Kind, qcl_kind::MemberListHead);
}

TEST(QclWriter, InsertUsesRecordsPutsSourcesThenLibrariesFirst) {
  TUnitFixture u;
  TQCLFile image;
  std::vector<std::string> sources{"unit.qbas", "b.qbas", "c.qbas"}, libs{"x.qcl", "y.qcl"};
  TQclWriter w;
  w.Image = &image;
  w.SourceNames = &sources;
  w.LibraryFiles = &libs;
  w.WriteSymbols({}, {}, u.Routines);
  std::vector<int32_t> first, last;
  for (TSymbol* r : u.Routines) {
    first.push_back(r->FirstRecord);
    last.push_back(r->LastRecord);
  }
  w.InsertUsesRecords();
  for (size_t i = 0; i < u.Routines.size(); ++i) {
    EXPECT_EQ(u.Routines[i]->FirstRecord, first[i] + 5);
    EXPECT_EQ(u.Routines[i]->LastRecord, last[i] + 5);
  }
  const std::vector<std::pair<uint8_t, std::string>> expected{
      {11, "unit.qbas"}, {11, "b.qbas"}, {11, "c.qbas"}, {12, "x.qcl"}, {12, "y.qcl"}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(image.Symbols[i]->Kind, expected[i].first);
    EXPECT_EQ(image.Symbols[i]->Name, expected[i].second);
  }
}

TEST(QclWriter, RoutineAndCallRecords) {
  TUnitFixture u;
  TQCLFile image;
  u.WriteUnit(image);
  const TSymbolQCLStruct* isr = nullptr;
  std::vector<const TSymbolQCLStruct*> calls, refs, directives, externs;
  for (size_t i = 0; i < image.Symbols.size(); ++i) {
    const auto* r = image.Symbols[i].get();
    if (r->Kind == qcl_kind::Routine && r->Name == "isr") isr = r;
    if (r->Kind == qcl_kind::Call) calls.push_back(r);
    if (r->Kind == qcl_kind::Referenced) refs.push_back(r);
    if (r->Kind == qcl_kind::Directive) directives.push_back(r);
  }
  ASSERT_NE(isr, nullptr);
  EXPECT_EQ(isr->Data2, -7);  // vector 5
  EXPECT_EQ(isr->Flags, qcl_flag::Absolute);
  const auto isrPos = std::find_if(image.Symbols.begin(), image.Symbols.end(),
                                   [&](const auto& r) { return r.get() == isr; });
  const auto& follower = **(isrPos + 1);
  EXPECT_EQ(follower.Data1, 0xF0000);
  EXPECT_EQ(follower.Data2, 0x12345678);
  EXPECT_EQ(follower.Extra, 0x0A);
  EXPECT_EQ(follower.Line, 0);
  EXPECT_EQ(follower.TypeIndex, 3);

  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0]->Data1, u.Main->Index);
  EXPECT_EQ(calls[0]->Data2, u.Add->Index);
  EXPECT_EQ(calls[0]->Extra, 12);
  EXPECT_EQ(calls[1]->Data2, ~0);
  ASSERT_EQ(refs.size(), 1u);
  EXPECT_EQ(refs[0]->Data2, u.Counter->Index);
  ASSERT_EQ(directives.size(), 1u);
  EXPECT_EQ(directives[0]->Name, "isr");
  EXPECT_EQ(directives[0]->Data1, 0x20);
  ASSERT_EQ(image.Externs.size(), 1u);
  EXPECT_EQ(image.Externs[0]->Name, "ext_fn");
  EXPECT_EQ(image.Externs[0]->SourceIndex, 0);  // unit.qbas
}

TEST(QclWriter, ProgramModeNumbersOnlyWrittenSymbolsAndPutsOwnersFirst) {
  TUnitFixture u;
  // A record member whose owner variable stands later in the list.
  TSymbol* member = u.Var("m", u.ByteT, scGlobal, 0x200);
  TSymbol* owner = u.Var("own", u.WordT, scGlobal, 0x200);
  member->Owner = owner;
  TSymbolList list{member, u.Limit, owner, u.Main, u.LoopI};
  TQCLFile image;
  TQclWriter w;
  w.Image = &image;
  w.WriteProgramSymbols(list);
  EXPECT_FALSE(w.ProgramMode);
  EXPECT_EQ(list[0], owner);
  EXPECT_EQ(list[1], member);
  // LIMIT (no owner, no address) is skipped and takes no number.
  EXPECT_EQ(owner->Index, 0);
  EXPECT_EQ(member->Index, 1);
  EXPECT_EQ(u.Main->Index, 2);
  EXPECT_EQ(u.LoopI->Index, 3);
  std::vector<std::string> names;
  for (const auto& r : image.Symbols)
    if (r->Kind == qcl_kind::Variable || r->Kind == qcl_kind::Routine || r->Kind == qcl_kind::Constant)
      names.push_back(r->Name);
  EXPECT_EQ(names, (std::vector<std::string>{"own", "m", "main", "i"}));
  // Routines carry their size in a debug file.
  for (const auto& r : image.Symbols) {
    if (r->Kind == qcl_kind::Routine) {
      EXPECT_EQ(r->Size, 20);
    }
  }
}

}  // namespace
}  // namespace test_qcl_writer
}  // namespace qb
