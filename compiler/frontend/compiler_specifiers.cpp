// Declaration specifiers ("data", "rx", "code", "sfr", "io", "near", "far",
// "const", "volatile", "external", "register", "forward") and the routine
// directives "org", "iv" and "ics" of the AVR compiler.
#include "compiler/frontend/compiler_avr.h"
#include "compiler/frontend/scanner.h"
#include "compiler/model/symbol_utils.h"

namespace qb {

namespace {

// The order of the words is a rule: WordIndex returns a position in this list, which is used both
// as a TSpecifierWord and as an index into kSpecifierBits. Exactly one blank must stand between
// two words, because the position is found by counting blanks.
constexpr std::string_view kSpecifierWords =
    "const volatile data rx code sfr external register io near far forward";
constexpr std::string_view kDirectiveWords = "org iv ics";

// The values must follow the order of kSpecifierWords, as TDirectiveWord must follow
// kDirectiveWords. A word added in one place has to be added at the same position in the others.
enum TSpecifierWord : int {
  swConst, swVolatile, swData, swRx, swCode, swSfr,
  swExternal, swRegister, swIo, swNear, swFar, swForward,
};
enum TDirectiveWord : int { dwOrg, dwIv, dwIcs };

// The mask bit of each specifier word, in list order.
constexpr uint16_t kSpecifierBits[] = {sbConst,    sbVolatile, sbData, sbRx,   sbCode, sbSfr,
                                       sbExternal, sbRegister, sbIo,   sbNear, sbFar,  sbForward};

// The index of the word of the list that a keyword token's text selects, or
// -1. The text is found in the list and must end at a blank or at the end of
// the list; the word it ends in is the one selected.
int WordIndex(const TToken& token, std::string_view list) {
  if (token.Kind != tkKey || token.LowText.empty()) return -1;
  size_t at = list.find(token.LowText);
  if (at == std::string_view::npos) return -1;
  size_t end = at + token.LowText.size();
  // A mere beginning of a word is refused here: "dat" is found at 15, but the character at 18 is
  // "a", not a blank.
  if (end != list.size() && list[end] != ' ') return -1;
  int index = 0;
  // The blanks before the match give the index. For "rx" the match starts at 20 with three blanks
  // before it, so the result is 3, which is swRx.
  for (size_t i = 0; i < at; ++i)
    if (list[i] == ' ') ++index;
  return index;
}

}  // namespace

// ---------------------------------------------------------------------------

void TPascalCompilerAVR::ParseDeclarationSpecifiers(TSpecifiers& specifiers, uint16_t allowed,
                                                    bool lookahead, std::string& stopText) {
  // The group is changed in place, so whatever it holds on entry takes part in the conflict checks
  // below.
  TDeclSpecifiers& g = specifiers.Group;
  auto inconsistent = [this] { Error(ceInconsistentType, CurrentPosition(), "Inconsistent type"); };
  // Near unless already far, which conflicts.
  auto nearDistance = [&] {
    if (g.Distance == dsFar) inconsistent();
    else g.Distance = dsNear;
  };
  // "const" and "volatile" combine to qfConstVolatile in either order, and a repeated "const"
  // changes nothing.
  auto constQualifier = [&] {
    if (g.Qualifier == qfNone) g.Qualifier = qfConst;
    else if (g.Qualifier == qfVolatile) g.Qualifier = qfConstVolatile;
  };
  auto externalLinkage = [&] {
    if (g.Linkage == lkNone) g.Linkage = lkExternal;
    else if (g.Linkage != lkExternal) inconsistent();
  };

  // The word the examined token selects; in lookahead mode the next token is
  // examined and consumed unless it is "const", which ends the list.
  auto examine = [&]() -> int {
    if (!lookahead) return WordIndex(Parser->CurrentToken(), kSpecifierWords);
    int word = WordIndex(Parser->LookaheadToken(), kSpecifierWords);
    // "const" is left unread in lookahead mode, so the caller still finds it as the next token.
    if (word < 0 || word == swConst) return -1;
    NextToken();
    return word;
  };

  for (int word = examine(); word >= 0;) {
    // A word outside the allowed mask is reported but still applied below; the error check at the
    // end of the pass then stops the list.
    if ((allowed & kSpecifierBits[word]) == 0) inconsistent();
    switch (word) {
      case swConst:
        constQualifier();
        // With ConstantsInCode, "const" also selects the code space, so together with "data" it
        // conflicts in either order.
        if (ConstantsInCode) {
          if (g.Space == spDefault) g.Space = spCode;
          else if (g.Space != spCode) inconsistent();
        }
        break;
      case swVolatile:
        if (g.Qualifier == qfNone) g.Qualifier = qfVolatile;
        else if (g.Qualifier == qfConst) g.Qualifier = qfConstVolatile;
        break;
      case swData:
        // "data" after "sfr" is accepted and leaves the narrower spSfr in place.
        if (g.Space == spDefault) g.Space = spData;
        else if (g.Space != spData && g.Space != spSfr) inconsistent();
        break;
      case swRx:
        // "rx" may narrow "sfr" but not "data". The space is set before the distance is checked,
        // so "far rx" reports the conflict with spRx already stored.
        if (g.Space == spDefault || g.Space == spSfr) {
          g.Space = spRx;
          nearDistance();
        } else if (g.Space != spRx) {
          inconsistent();
        }
        break;
      case swCode:
        if (g.Space == spDefault) g.Space = spCode;
        else if (g.Space != spCode) inconsistent();
        // Code space implies "const", even when the space itself has just been reported as a
        // conflict.
        constQualifier();
        break;
      case swSfr:
        // "sfr" narrows "data" and changes nothing after "rx" or "io", so "sfr rx" and "rx sfr"
        // both end as spRx.
        if (g.Space == spDefault || g.Space == spData) {
          g.Space = spSfr;
          nearDistance();
        } else if (g.Space != spSfr && g.Space != spIo && g.Space != spRx) {
          inconsistent();
        }
        break;
      case swExternal:
        externalLinkage();
        break;
      case swRegister:
        if (g.Linkage == lkNone) g.Linkage = lkRegister;
        else if (g.Linkage != lkRegister) inconsistent();
        break;
      case swIo:
        if (g.Space == spDefault || g.Space == spSfr) {
          g.Space = spIo;
          nearDistance();
        } else if (g.Space != spIo) {
          inconsistent();
        }
        break;
      case swNear:
        // After "rx", "sfr" or "io" the distance is already near, so a further "near" passes while
        // "far" is a conflict.
        if (g.Distance == dsDefault) g.Distance = dsNear;
        else if (g.Distance != dsNear) inconsistent();
        break;
      case swFar:
        if (g.Distance == dsDefault) g.Distance = dsFar;
        else if (g.Distance != dsFar) inconsistent();
        break;
      case swForward:
        specifiers.Forward = 1;
        // A forward declaration counts as external linkage and therefore conflicts with
        // "register".
        externalLinkage();
        break;
    }
    if (lookahead) {
      word = examine();
    } else {
      // In plain mode the word just handled is still the current token and must be passed before
      // the next one is examined. In lookahead mode examine has already consumed it.
      NextToken();
      word = examine();
    }
    // The total count is tested, so an error from before this call also ends the list after one
    // word.
    if (ErrorCount > 0) break;
  }
  // In plain mode this is the token that ended the list. In lookahead mode it is the last
  // specifier consumed, or the token that was current on entry when there was none.
  stopText = Parser->CurrentToken().LowText;
}

// Applies a space given as a value instead of a word, with conflict rules close to those of
// ParseDeclarationSpecifiers. With override, rx and io may replace sfr, and sfr may replace data;
// without it those pairs keep the space they have and report nothing. The result is 1 only when
// this call added an error.
int32_t TPascalCompilerAVR::SetSpaceSpecifier(uint8_t space, TDeclSpecifiers& group,
                                              bool override) {
  const int32_t errorsBefore = ErrorCount;
  auto inconsistent = [this] { Error(ceInconsistentType, CurrentPosition(), "Inconsistent type"); };
  auto place = [&](uint8_t target, bool withDistance) {
    group.Space = target;
    if (!withDistance) return;
    if (group.Distance == dsFar) inconsistent();
    else group.Distance = dsNear;
  };
  switch (space) {
    case spRx:
      if (group.Space == spDefault || (group.Space == spSfr && override)) place(spRx, true);
      else if (group.Space != spSfr && group.Space != spRx) inconsistent();
      break;
    case spSfr:
      if (group.Space == spDefault || (group.Space == spData && override)) place(spSfr, true);
      else if (group.Space != spData && group.Space != spRx && group.Space != spSfr &&
               group.Space != spIo)
        inconsistent();
      break;
    case spData:
      if (group.Space == spDefault) place(spData, false);
      else if (group.Space != spData && group.Space != spSfr) inconsistent();
      break;
    case spIo:
      if (group.Space == spDefault || (group.Space == spSfr && override)) place(spIo, true);
      else if (group.Space != spSfr && group.Space != spIo) inconsistent();
      break;
    case spCode:
      if (group.Space == spDefault) group.Space = spCode;
      else if (group.Space != spCode) inconsistent();
      // The const qualifier is added even if the space conflicted just before.
      if (group.Qualifier == qfNone) group.Qualifier = qfConst;
      else if (group.Qualifier == qfVolatile) group.Qualifier = qfConstVolatile;
      break;
    default:
      break;
  }
  return ErrorCount > errorsBefore ? 1 : 0;
}

void TPascalCompilerAVR::SetDistanceSpecifier(uint8_t distance, TDeclSpecifiers& group) {
  // Other values, such as dsDefault, leave the group alone. On a conflict the distance already set
  // stays.
  if (distance != dsNear && distance != dsFar) return;
  if (group.Distance == dsDefault) group.Distance = distance;
  else if (group.Distance != distance)
    Error(ceInconsistentType, CurrentPosition(), "Inconsistent type");
}

// ---------------------------------------------------------------------------

int32_t TPascalCompilerAVR::ParseRoutineDirectives(TSymbol* routine) {
  return Guarded<int32_t>("ParseRoutineDirectives", 1, [&]() -> int32_t {
    TSymbol* holder = RoutineOf(routine);
    // Without a routine content the "iv" and "ics" directives are still read, but their values are
    // stored nowhere.
    TFuncContent* content = holder != nullptr ? holder->Routine.get() : nullptr;
    for (int word = WordIndex(Parser->LookaheadToken(), kDirectiveWords); word >= 0;
         word = WordIndex(Parser->LookaheadToken(), kDirectiveWords)) {
      NextToken();
      if (word == dwOrg) {
        int64_t address = ParseConstInteger(0);
        // A negative address is not stored, so the routine keeps the one it had.
        if (address >= 0 && routine != nullptr) routine->Address = static_cast<int32_t>(address);
      } else {
        TSymbol* constant = ParseConstant(0);
        // A missing constant becomes -1, which the test for non-negative values below then drops.
        int64_t value = constant != nullptr ? SymbolIntValue(constant) : -1;
        if (constant != nullptr && value >= 0 && content != nullptr) {
          if (word == dwIv) {
            content->VectorAddress = value;
          } else if (value == 0 || value == 3 || constant->AsmName.rfind("?fake", 0) == 0) {
            // Reached with 0 or 3, or with another non-negative value when the constant's AsmName
            // starts with "?fake". Other values are reported as out of range, whereas "iv" takes
            // each non-negative value.
            content->InterruptSaving = static_cast<uint8_t>(value);
          } else {
            Error(ceOutOfRange, CurrentPosition(), std::to_string(value));
          }
        }
      }
      if (ErrorCount > 0) return 1;
    }
    return 0;
  });
}

}  // namespace qb
