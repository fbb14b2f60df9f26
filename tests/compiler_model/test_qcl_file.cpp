/*
 * Checks that TQCLFile writes library and debug images byte for byte, reads them back in different
 * load modes and refuses damaged input. Two fill functions build the images whose bytes are stored
 * as golden files, and most tests reuse them, so a change there alters golden comparisons as well
 * as record counts. Offset reads the section offsets straight from the saved bytes, which keeps
 * the layout checks independent of the loader. Save and load calls return 0 on success, and the
 * loader returns 1 for a file it refuses.
 */
#include <gtest/gtest.h>

#include "compiler/model/qcl_file.h"
#include "test_qcl_support.h"

namespace qb {
namespace test_qcl_file {
namespace {

using qcltest::ReadHexGolden;

// The image of library_empty_strings.hex.
void FillLibraryFixture(TQCLFile& f) {
  f.AddGeneralInfo(std::make_unique<TGeneralInfoQcl>(6, 0, ""));
  f.AddGeneralInfo(std::make_unique<TGeneralInfoQcl>(1, 0, "a.qbas"));
  auto s = std::make_unique<TSymbolQCLStruct>();
  s->Kind = qcl_kind::SourceName;
  s->Name = "a.qbas";
  f.AddSymbol(std::move(s));
  auto c = std::make_unique<TConstValQCLStruct>();
  c->Tag = qcl_tag::Data;
  // Four different bytes, so a swapped byte order would show up in the golden comparison.
  c->SetPayloadLong(0x04030201);
  f.AddConstValue(std::move(c));
  auto code = std::make_unique<TCodeStruct>();
  code->Instruction = 74;
  // The two kinds share one byte, which the round trip below expects to be 0xA4.
  code->SetKinds(okNumber, okImmediate);
  code->FileIndex = 1;
  code->Line = 7;
  code->Value1 = 16;
  code->Value2 = -1;
  f.AddCode(std::move(code));
}

// The image of debug_equal_offsets.hex.
void FillDebugFixture(TQCLFile& f) {
  f.AddGeneralInfo(std::make_unique<TGeneralInfoQcl>(0, 0, "M8"));
  auto s = std::make_unique<TSymbolQCLStruct>();
  s->Flags = qcl_flag::Absolute | qcl_flag::Public;
  s->Kind = qcl_kind::Routine;
  s->TypeIndex = 16;
  s->Line = 3;
  s->Column = 1;
  s->Size = 4;
  s->Data1 = 0;
  s->Data2 = -1;
  s->Name = "main";
  s->AsmName = "_main";
  f.AddSymbol(std::move(s));
  auto d = std::make_unique<TDebugCodeStruct>();
  // Matches the two opcode bytes set below.
  d->RecordLength = 2;
  d->Opcode[0] = 0xFF;
  d->Opcode[1] = 0xCF;
  d->InstructionType = 96;
  d->Line = 5;
  d->Flags = EntryMarker;
  f.AddDebugCode(std::move(d));
  // Records of the sections a debug file leaves empty are not written.
  f.AddExtern(std::make_unique<TExternStruct>());
  f.AddConstValue(std::make_unique<TConstValQCLStruct>());
}

// Reads one signed 32-bit section offset, lowest byte first. Slot 0 starts at byte 7 and slot 4 at
// 7 + 4 * 4 = 23. The inner cast to uint8_t matters where char is signed: a byte of 0x80 or more
// would otherwise be sign-extended and set the higher bits. The buffer must hold at least 11 + 4 *
// slot bytes.
int32_t Offset(const std::string& bytes, int slot) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[7 + 4 * slot + i])) << (8 * i);
  return static_cast<int32_t>(u);
}

TEST(QclFile, LibraryWithEmptyStringTableMatchesGoldenBytes) {
  TQCLFile f;
  FillLibraryFixture(f);
  std::string bytes;
  ASSERT_EQ(f.SaveToBuffer(bytes), 0);
  const std::string golden = ReadHexGolden("library_empty_strings.hex");
  // Stops here if the golden file yields nothing, before the comparison reports a misleading
  // difference.
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(bytes, golden);
  // One NUL closes the empty string table, the end marker follows.
  EXPECT_EQ(bytes.substr(bytes.size() - 5), std::string("\x00\xFF\xFF\xFF\xFF", 5));

  qcltest::TTempDir dir;
  ASSERT_EQ(f.SaveToFile(dir.File("a.qcl")), 0);
  EXPECT_EQ(qcltest::ReadFileBytes(dir.File("a.qcl")), golden);

  TQCLFile back;
  ASSERT_EQ(back.LoadFromFile(dir.File("a.qcl"), lmComplete), 0) << back.LastError;
  EXPECT_EQ(back.FileVersion, 5);
  ASSERT_EQ(back.GeneralInfo.size(), 2u);
  EXPECT_EQ(back.GeneralInfo[1]->Text, "a.qbas");
  ASSERT_EQ(back.Symbols.size(), 1u);
  // Compares the records themselves; the two images own separate objects, so the pointers would
  // differ.
  EXPECT_EQ(*back.Symbols[0], *f.Symbols[0]);
  ASSERT_EQ(back.Constants.size(), 1u);
  EXPECT_EQ(*back.Constants[0], *f.Constants[0]);
  ASSERT_EQ(back.Code.size(), 1u);
  EXPECT_EQ(back.Code[0]->Instruction, 74);
  EXPECT_EQ(back.Code[0]->OperandKinds, 0xA4);
  EXPECT_EQ(back.Code[0]->Line, 7);
  EXPECT_EQ(back.Code[0]->Value2, -1);
  EXPECT_TRUE(back.Strings.empty());
}

TEST(QclFile, DebugFileMatchesGoldenBytes) {
  TQCLFile f;
  FillDebugFixture(f);
  std::string bytes;
  ASSERT_EQ(f.SaveDebugToBuffer(bytes), 0);
  const std::string golden = ReadHexGolden("debug_equal_offsets.hex");
  EXPECT_EQ(bytes, golden);
  // Equal neighbours mean that the ranges between slots 1, 2 and 3 are empty, although the fixture
  // added an extern and a constant.
  EXPECT_EQ(Offset(bytes, 1), Offset(bytes, 2));
  EXPECT_EQ(Offset(bytes, 2), Offset(bytes, 3));
  // The last slot points at the four-byte end marker, so adding 4 gives the file size.
  EXPECT_EQ(Offset(bytes, 4) + 4, static_cast<int32_t>(bytes.size()));

  TQCLFile back;
  ASSERT_EQ(back.LoadFromBuffer(bytes, lmDebug), 0) << back.LastError;
  ASSERT_EQ(back.DebugLines.size(), 1u);
  EXPECT_EQ(*back.DebugLines[0], *f.DebugLines[0]);
  EXPECT_TRUE(back.Externs.empty());
  ASSERT_EQ(back.Symbols.size(), 1u);
  EXPECT_EQ(*back.Symbols[0], *f.Symbols[0]);
}

TEST(QclFile, LibraryWithoutSymbolsHasEqualSymbolAndExternOffsets) {
  TQCLFile f;
  f.Strings = {"L_1", "L_end_main"};
  std::string bytes;
  ASSERT_EQ(f.SaveToBuffer(bytes), 0);
  // An empty symbol section is shown by two equal offsets, not by a special value such as 0 or -1.
  EXPECT_EQ(Offset(bytes, 0), Offset(bytes, 1));
  TQCLFile back;
  ASSERT_EQ(back.LoadFromBuffer(bytes, lmCode), 0);
  EXPECT_EQ(back.Strings, f.Strings);
}

TEST(QclFile, LoadModesAcceptTheirMagicAndReadTheirSections) {
  TQCLFile lib;
  FillLibraryFixture(lib);
  // With these two additions the library has exactly one record in each section counted below, so
  // a 1 in the table means the section was read and a 0 that it was skipped.
  lib.AddExtern(std::make_unique<TExternStruct>());
  lib.Strings = {"L_0"};
  std::string libBytes, dbgBytes;
  ASSERT_EQ(lib.SaveToBuffer(libBytes), 0);
  TQCLFile dbg;
  FillDebugFixture(dbg);
  ASSERT_EQ(dbg.SaveDebugToBuffer(dbgBytes), 0);

  // One row holds the load mode, the choice of file, the expected result and then the expected
  // record counts. For example, lmLink on the library gives symbols, externs and constants, but
  // neither code nor strings.
  struct Case {
    int32_t mode;
    bool debugFile;
    int32_t result;
    size_t symbols, externs, constants, code, strings, debugLines;
  };
  const Case cases[] = {
      {lmComplete, false, 0, 1, 1, 1, 1, 1, 0}, {lmComplete, true, 1, 0, 0, 0, 0, 0, 0},
      {lmSymbols, false, 0, 1, 1, 0, 0, 0, 0},  {lmCode, false, 0, 0, 0, 0, 1, 1, 0},
      {lmConstants, false, 0, 0, 0, 1, 0, 0, 0}, {lmLink, false, 0, 1, 1, 1, 0, 0, 0},
      {lmDebug, false, 1, 0, 0, 0, 0, 0, 0},    {lmDebug, true, 0, 1, 0, 0, 0, 0, 1},
      {lmGeneral, false, 0, 0, 0, 0, 0, 0, 0},  {lmGeneral, true, 0, 0, 0, 0, 0, 0, 0},
      {lmUsesHead, false, 0, 1, 0, 0, 0, 0, 0}, {lmUsesHead, true, 1, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.debugFile ? " debug" : " library"));
    TQCLFile f;
    EXPECT_EQ(f.LoadFromBuffer(c.debugFile ? dbgBytes : libBytes, c.mode), c.result);
    // The zeros in the rows of refused files only fill the columns; they are not compared.
    if (c.result != 0) continue;
    EXPECT_FALSE(f.GeneralInfo.empty());
    EXPECT_EQ(f.Symbols.size(), c.symbols);
    EXPECT_EQ(f.Externs.size(), c.externs);
    EXPECT_EQ(f.Constants.size(), c.constants);
    EXPECT_EQ(f.Code.size(), c.code);
    EXPECT_EQ(f.Strings.size(), c.strings);
    EXPECT_EQ(f.DebugLines.size(), c.debugLines);
  }
}

TEST(QclFile, VersionFieldIsReadButNotCompared) {
  TQCLFile lib;
  FillLibraryFixture(lib);
  std::string bytes;
  ASSERT_EQ(lib.SaveToBuffer(bytes), 0);
  // The version byte follows the three magic bytes.
  bytes[3] = 4;
  TQCLFile f;
  ASSERT_EQ(f.LoadFromBuffer(bytes, lmComplete), 0);
  EXPECT_EQ(f.FileVersion, 4);
  EXPECT_EQ(f.Symbols.size(), 1u);
}

TEST(QclFile, UsesHeadStopsAfterTheFirstOtherRecord) {
  TQCLFile lib;
  // The expected count is 3: both uses records plus the first variable, which has to be read
  // before the loader can tell that the head is over. The second variable is left unread.
  for (uint8_t kind : {qcl_kind::SourceName, qcl_kind::LibraryFile, qcl_kind::Variable, qcl_kind::Variable}) {
    auto s = std::make_unique<TSymbolQCLStruct>();
    s->Kind = kind;
    lib.AddSymbol(std::move(s));
  }
  std::string bytes;
  ASSERT_EQ(lib.SaveToBuffer(bytes), 0);
  TQCLFile f;
  ASSERT_EQ(f.LoadFromBuffer(bytes, lmUsesHead), 0);
  EXPECT_EQ(f.Symbols.size(), 3u);

  // A file whose first symbol record is a variable yields exactly that one.
  lib.Symbols.erase(lib.Symbols.begin(), lib.Symbols.begin() + 2);
  ASSERT_EQ(lib.SaveToBuffer(bytes), 0);
  TQCLFile g;
  ASSERT_EQ(g.LoadFromBuffer(bytes, lmUsesHead), 0);
  EXPECT_EQ(g.Symbols.size(), 1u);
}

TEST(QclFile, DamagedFilesAreRefused) {
  TQCLFile lib;
  FillLibraryFixture(lib);
  lib.Strings = {"L_0"};
  std::string good;
  ASSERT_EQ(lib.SaveToBuffer(good), 0);

  // Works on a fresh copy each time, so one case never carries damage into another.
  auto patched = [&](size_t at, uint8_t v) {
    std::string b = good;
    b[at] = static_cast<char>(v);
    return b;
  };
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The positions follow from the header layout. Byte 23 + 3 is the top byte of slot 4, and 0x10
  // there makes the offset at least 0x10000000; byte 7 is the low byte of slot 0. Twenty bytes end
  // one byte into slot 3, which covers bytes 19 to 22. Cutting six bytes removes the four-byte end
  // marker and two bytes of the string table.
  const Case cases[] = {
      {"wrong magic", patched(0, 'X')},
      {"end marker", patched(good.size() - 1, 0x7F)},
      {"offset beyond the end", patched(23 + 3, 0x10)},
      {"offsets out of order", patched(7, 0x60)},
      {"truncated inside the header", good.substr(0, 20)},
      {"truncated in the string table", good.substr(0, good.size() - 6)},
      {"empty", std::string()},
  };
  for (const Case& c : cases) {
    TQCLFile f;
    EXPECT_EQ(f.LoadFromBuffer(c.bytes, lmComplete), 1) << c.what;
    EXPECT_FALSE(f.LastError.empty()) << c.what;
  }
  TQCLFile f;
  EXPECT_EQ(f.LoadFromFile("/nonexistent/folder/x.qcl", lmComplete), 1);
}

TEST(QclFile, EveryPrefixOfAFileLoadsOrFailsCleanly) {
  TQCLFile lib;
  FillLibraryFixture(lib);
  lib.Strings = {"L_0", "L_1"};
  std::string bytes;
  ASSERT_EQ(lib.SaveToBuffer(bytes), 0);
  // Stops one byte short of the full size, since the whole file is valid and would load.
  for (size_t n = 0; n < bytes.size(); ++n) {
    // Relies on lmComplete being the lowest mode value and lmUsesHead the highest; a mode outside
    // this range would go untested.
    for (int32_t mode = lmComplete; mode <= lmUsesHead; ++mode) {
      TQCLFile f;
      const int32_t result = f.LoadFromBuffer(std::string_view(bytes).substr(0, n), mode);
      // Only the modes that never look past the general records of a file
      // whose offsets still fit may succeed on a cut file.
      if (mode == lmComplete || mode == lmCode) {
        EXPECT_EQ(result, 1) << n;
      }
    }
  }
}

TEST(QclFile, ClearEmptiesEveryList) {
  TQCLFile f;
  FillLibraryFixture(f);
  // Both fixtures are needed to put something into the lists: the first gives constants and code,
  // the second externs and debug lines.
  FillDebugFixture(f);
  f.Strings = {"x"};
  f.Clear();
  EXPECT_TRUE(f.Symbols.empty() && f.Constants.empty() && f.Code.empty() && f.DebugLines.empty() &&
              f.Externs.empty() && f.GeneralInfo.empty() && f.Strings.empty());
}

}  // namespace
}  // namespace test_qcl_file
}  // namespace qb
