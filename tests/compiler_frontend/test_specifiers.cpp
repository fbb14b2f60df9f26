/*
 * Checks how specifier keywords before a declaration are gathered into one TSpecifiers record, and
 * how the directives after a routine's name set its address, vector and interrupt saving. Source
 * text is turned into tokens for a compiler whose messages are captured, then one parsing or
 * setter method runs and the record, the messages and the place where parsing stopped are
 * compared. Conflicting specifiers give message 377. The message list is shared by the rows of a
 * table, so each row clears it before it runs.
 */
#include "compiler/model/symbol_utils.h"
#include "test_frame_support.h"

namespace qb {
namespace test_specifiers {
namespace {

// The low twelve bits set, so that none of the keywords in these tests is refused by the mask.
constexpr uint16_t kAll = 0xFFF;

class SpecifierTest : public testing_support::CompilerFixture {
 protected:
  TPascalCompilerAVR c;
  // Capturing must be in place before any parsing, or the messages could not be counted.
  void SetUp() override { Capture(c); }

  // Parses the specifiers at the start of text (without look-ahead).
  TSpecifiers Parse(const std::string& text, uint16_t allowed = kAll,
                    std::string* stop = nullptr) {
    Tokens(c, text);
    TSpecifiers s;
    std::string stopText;
    c.ParseDeclarationSpecifiers(s, allowed, false, stopText);
    // The stop word is the first word not taken as a specifier. It is handed out only when the
    // caller asks for it.
    if (stop != nullptr) *stop = stopText;
    return s;
  }
};

TEST_F(SpecifierTest, KeywordTable) {
  struct Row {
    const char* text;
    uint8_t qualifier, distance, space, linkage;
    bool inconsistent;
  };
  // In a conflict the earlier keyword wins and one message is given: "sfr far" stays near, while
  // "far sfr" stays far but still takes the sfr space. The words sfr and io combine to io in
  // either order, without a message.
  const Row rows[] = {
      {"const x", qfConst, dsDefault, spCode, lkNone, false},
      {"Volatile CONST x", qfConstVolatile, dsDefault, spCode, lkNone, false},
      {"code x", qfConst, dsDefault, spCode, lkNone, false},
      {"data sfr x", qfNone, dsNear, spSfr, lkNone, false},
      {"rx x", qfNone, dsNear, spRx, lkNone, false},
      {"sfr io x", qfNone, dsNear, spIo, lkNone, false},
      {"io sfr x", qfNone, dsNear, spIo, lkNone, false},
      {"io x", qfNone, dsNear, spIo, lkNone, false},
      {"far x", qfNone, dsFar, spDefault, lkNone, false},
      {"register x", qfNone, dsDefault, spDefault, lkRegister, false},
      {"external x", qfNone, dsDefault, spDefault, lkExternal, false},
      {"const data x", qfConst, dsDefault, spCode, lkNone, true},
      {"sfr far x", qfNone, dsNear, spSfr, lkNone, true},
      {"rx far x", qfNone, dsNear, spRx, lkNone, true},
      {"far sfr x", qfNone, dsFar, spSfr, lkNone, true},
      {"register external x", qfNone, dsDefault, spDefault, lkRegister, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    messages.clear();
    // Each row needs its own compiler, because an error already reported ends a later list after
    // its first keyword.
    TPascalCompilerAVR fresh;
    Capture(fresh);
    Tokens(fresh, row.text);
    TSpecifiers s;
    std::string stop;
    fresh.ParseDeclarationSpecifiers(s, kAll, false, stop);
    EXPECT_EQ(s.Group.Qualifier, row.qualifier);
    EXPECT_EQ(s.Group.Distance, row.distance);
    EXPECT_EQ(s.Group.Space, row.space);
    EXPECT_EQ(s.Group.Linkage, row.linkage);
    EXPECT_EQ(CountOf(377), row.inconsistent ? 1 : 0);
    // After a conflict the place where parsing stops is not checked.
    if (!row.inconsistent) {
      EXPECT_EQ(stop, "x");
    }
  }
}

TEST_F(SpecifierTest, AKeywordOutsideTheMaskIsReportedButApplied) {
  // The mask leaves out forward, yet the keyword still takes effect: the flag is set and the
  // linkage becomes external.
  TSpecifiers s = Parse("forward x", kQualifierSpecifiers | kSpaceSpecifiers);
  EXPECT_EQ(CountOf(377), 1);
  EXPECT_EQ(messages[0].Text, "Inconsistent type");
  EXPECT_EQ(s.Forward, 1);
  EXPECT_EQ(s.Group.Linkage, lkExternal);
}

TEST_F(SpecifierTest, AnEarlierErrorEndsTheListAfterTheFirstKeyword) {
  // The error is raised before parsing. The first keyword, volatile, is still applied; data is
  // only returned as the stop word, so the space keeps its default.
  c.Error(ceGeneral, TSourcePosition{}, "earlier");
  std::string stop;
  TSpecifiers s = Parse("volatile data x", kAll, &stop);
  EXPECT_EQ(s.Group.Qualifier, qfVolatile);
  EXPECT_EQ(s.Group.Space, spDefault);
  EXPECT_EQ(stop, "data");
}

TEST_F(SpecifierTest, LookaheadLeavesConstForTheNextSection) {
  // In look-ahead mode parsing starts from x, the token before the specifiers, and stop is the
  // last token consumed instead of the first one refused. So near is current and const is still
  // unread.
  Tokens(c, "x volatile near const y");
  TSpecifiers s;
  std::string stop;
  c.ParseDeclarationSpecifiers(s, kAll, true, stop);
  EXPECT_EQ(s.Group.Qualifier, qfVolatile);
  EXPECT_EQ(s.Group.Distance, dsNear);
  EXPECT_EQ(stop, "near");
  EXPECT_EQ(c.Parser->LookaheadToken().LowText, "const");
  EXPECT_TRUE(messages.empty());

  // Nothing to consume: the current token stays.
  Tokens(c, "x y");
  c.ParseDeclarationSpecifiers(s, kAll, true, stop);
  EXPECT_EQ(stop, "x");
}

TEST_F(SpecifierTest, SetSpaceSpecifier) {
  // A row gives the group before the call, the space code to apply, and the group and message
  // count expected afterwards.
  struct Row {
    uint8_t code, spaceBefore, distanceBefore;
    bool override;
    uint8_t space, distance;
    bool inconsistent;
  };
  // With override the new space replaces the old one and the distance becomes near. Without it a
  // space already set stays, silently between data and sfr but with a message for the other pairs.
  // A far distance is kept with a message, and the unknown code 9 changes nothing.
  const Row rows[] = {
      {spSfr, spData, 0, false, spData, 0, false},
      {spSfr, spData, 0, true, spSfr, dsNear, false},
      {spSfr, spDefault, dsFar, false, spSfr, dsFar, true},
      {spSfr, spCode, 0, false, spCode, 0, true},
      {spRx, spSfr, 0, false, spSfr, 0, false},
      {spRx, spSfr, 0, true, spRx, dsNear, false},
      {spIo, spSfr, 0, true, spIo, dsNear, false},
      {spIo, spData, 0, false, spData, 0, true},
      {spData, spSfr, 0, false, spSfr, 0, false},
      {spData, spIo, 0, false, spIo, 0, true},
      {spCode, spData, 0, false, spData, 0, true},
      {9, spData, 0, false, spData, 0, false},
  };
  for (const Row& row : rows) {
    // The trace number joins code and earlier space; rows that differ only in override share it.
    SCOPED_TRACE(static_cast<int>(row.code) * 100 + row.spaceBefore);
    messages.clear();
    TDeclSpecifiers g;
    g.Space = row.spaceBefore;
    g.Distance = row.distanceBefore;
    c.SetSpaceSpecifier(row.code, g, row.override);
    EXPECT_EQ(g.Space, row.space);
    EXPECT_EQ(g.Distance, row.distance);
    EXPECT_EQ(CountOf(377), row.inconsistent ? 1 : 0);
  }

  // Code space makes the group const in every case.
  TDeclSpecifiers g;
  // The const is added to the volatile already there, not put in its place.
  g.Qualifier = qfVolatile;
  c.SetSpaceSpecifier(spCode, g, false);
  EXPECT_EQ(g.Space, spCode);
  EXPECT_EQ(g.Qualifier, qfConstVolatile);
}

TEST_F(SpecifierTest, SetDistanceSpecifier) {
  // Repeating the same distance is silent. A different one is reported and the first is kept.
  TDeclSpecifiers g;
  c.SetDistanceSpecifier(dsFar, g);
  EXPECT_EQ(g.Distance, dsFar);
  c.SetDistanceSpecifier(dsFar, g);
  EXPECT_TRUE(messages.empty());
  c.SetDistanceSpecifier(dsNear, g);
  EXPECT_EQ(g.Distance, dsFar);
  EXPECT_EQ(CountOf(377), 1);
}

// Reads constants as single number tokens (with an optional "-"), in place
// of the expression parser.
class DirectiveCompiler : public TPascalCompilerAVR {
 public:
  // A missing constant becomes -1.
  int64_t ParseConstInteger(int32_t) override {
    TSymbol* k = ParseConstant(0);
    return k != nullptr ? SymbolIntValue(k) : -1;
  }
  TSymbol* ParseConstant(int32_t) override {
    // The current token on entry is the directive's keyword, so the parser must advance before
    // reading. A negative number takes two tokens: the sign, then the digits.
    NextToken();
    bool negative = CurrentTokenText() == "-";
    if (negative) NextToken();
    int64_t v = SymbolIntValue(IntLiteralFromText(CurrentTokenText()));
    return NewIntLiteral(negative ? -v : v);
  }
};

TEST_F(SpecifierTest, RoutineDirectives) {
  struct Row {
    const char* text;
    int32_t address;
    int64_t vector;
    uint8_t saving;
    int32_t result;
    const char* error;
  };
  // Unset values are -1 for address and vector and 0 for saving. "org $100 iv 18" sets address 256
  // and vector 18 in one run, "org -1" leaves the same address as no org, and "ics 2" is refused
  // with result 1 and saving still 0.
  const Row rows[] = {
      {"f org $100 iv 18 x", 0x100, 18, 0, 0, nullptr},
      {"f ics 3 x", -1, -1, 3, 0, nullptr},
      {"f ics 2 x", -1, -1, 0, 1, "Argument is out of range \"2\""},
      {"f org -1 x", -1, -1, 0, 0, nullptr},
      {"f x", -1, -1, 0, 0, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    messages.clear();
    DirectiveCompiler d;
    Capture(d);
    Tokens(d, row.text);
    TSymbol* routine = d.NewRoutineSymbol("f", "_f");
    EXPECT_EQ(d.ParseRoutineDirectives(routine), row.result);
    EXPECT_EQ(routine->Address, row.address);
    EXPECT_EQ(routine->Routine->VectorAddress, row.vector);
    EXPECT_EQ(routine->Routine->InterruptSaving, row.saving);
    if (row.error != nullptr) {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0].Number, 305);
      EXPECT_EQ(messages[0].Text, row.error);
    } else {
      EXPECT_TRUE(messages.empty());
      // Parsing ends with x still unread, so the next parser step finds it.
      EXPECT_EQ(d.Parser->LookaheadToken().LowText, "x");
    }
  }
}

}  // namespace
}  // namespace test_specifiers
}  // namespace qb
