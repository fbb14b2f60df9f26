/*
 * Scans Object Pascal lines into tokens, with a range that tells what is open: a comment, a
 * directive, an asm block, a property or an exports clause. NextToken first continues an open
 * comment or directive and otherwise hands over to Dispatch, which picks a scan by the first
 * character. Words are looked up in a hashed keyword table; a hit may depend on the language
 * version, the package flag or the range, and may itself change the range. Comment ranges come in
 * a plain and an asm form, so that the asm block resumes after the comment. TokenKind finally
 * recolours what stands inside asm.
 */
#include "ide/editor/highlighters/pascal_highlighter.h"

#include <array>

namespace qb::ide {

namespace {

// When a keyword is one (a keyword whose condition fails is an identifier).
enum TKeyCondition : int {
  // Has no case of its own in KeywordActive and falls to the default there, which answers true.
  kcAlways,
  kcLv2,
  kcLv3,
  kcLv4,
  kcLv6,
  kcLv8,
  // Depends on the package flag alone; SetPackageSource and SetLanguageVersion see to it that the
  // flag goes with lv3 or later.
  kcPackage,
  // Holds while the range is rsProperty: from the word "property" up to the next ";" or another
  // change of range.
  kcProperty,
  kcPropertyLv3,
  kcPropertyLv4,
  kcPropertyOrExports,
  kcExports,
};
// What a keyword does to the range.
enum TKeyEffect : int { keNone, keAsm, keEnd, keProperty, keExports };

// One row of the keyword table. The bucket entries carry the row number as their data, which leads
// IdentProc back to the condition and effect.
struct TPasKeyword {
  const char* Word;
  TKeyCondition Condition;
  TKeyEffect Effect;
};

// The spelling's case does not matter, as the lookup ignores it, and the order of rows is free
// while no word occurs twice. Words should be letters alone, because IdentProc compares just the
// leading letters and at most one character more.
constexpr TPasKeyword kPasKeywords[] = {
    {"Absolute", kcAlways, keNone},       {"Abstract", kcAlways, keNone},
    {"Aligned", kcAlways, keNone},        {"And", kcAlways, keNone},
    {"Array", kcAlways, keNone},          {"As", kcAlways, keNone},
    {"Asm", kcAlways, keAsm},             {"Assembler", kcAlways, keNone},
    {"at", kcAlways, keNone},             {"Atomic", kcAlways, keNone},
    {"Automated", kcLv3, keNone},         {"bdata", kcAlways, keNone},
    {"Begin", kcAlways, keNone},          {"Case", kcAlways, keNone},
    {"Ccm", kcAlways, keNone},            {"Cdecl", kcLv2, keNone},
    {"Class", kcAlways, keNone},          {"code", kcAlways, keNone},
    {"compact", kcAlways, keNone},        {"Const", kcAlways, keNone},
    {"Constructor", kcAlways, keNone},    {"contains", kcPackage, keNone},
    {"data", kcAlways, keNone},           {"Default", kcAlways, keNone},
    {"deprecated", kcLv6, keNone},        {"Destructor", kcAlways, keNone},
    {"Dispid", kcLv3, keNone},            {"Dispinterface", kcLv3, keNone},
    {"Div", kcAlways, keNone},            {"dma", kcAlways, keNone},
    {"Do", kcAlways, keNone},             {"Downto", kcAlways, keNone},
    {"Dynamic", kcAlways, keNone},        {"Else", kcAlways, keNone},
    {"End", kcAlways, keEnd},             {"Except", kcAlways, keNone},
    {"Export", kcAlways, keNone},         {"Exports", kcAlways, keExports},
    {"External", kcAlways, keNone},       {"Far", kcAlways, keNone},
    {"File", kcAlways, keNone},           {"Final", kcLv8, keNone},
    {"Finalization", kcLv2, keNone},      {"Finally", kcAlways, keNone},
    {"For", kcAlways, keNone},            {"Forward", kcAlways, keNone},
    {"Function", kcAlways, keNone},       {"Goto", kcAlways, keNone},
    {"Helper", kcLv8, keNone},            {"ics", kcAlways, keNone},
    {"idata", kcAlways, keNone},          {"If", kcAlways, keNone},
    {"ilevel", kcAlways, keNone},         {"Implementation", kcAlways, keNone},
    {"Implements", kcPropertyLv4, keNone}, {"In", kcAlways, keNone},
    {"Index", kcPropertyOrExports, keNone}, {"Inherited", kcAlways, keNone},
    {"Initialization", kcAlways, keNone}, {"Inline", kcAlways, keNone},
    {"Interface", kcAlways, keNone},      {"io", kcAlways, keNone},
    {"Is", kcAlways, keNone},             {"iv", kcAlways, keNone},
    {"Label", kcAlways, keNone},          {"large", kcAlways, keNone},
    {"ldm", kcAlways, keNone},            {"Library", kcAlways, keNone},
    {"Message", kcAlways, keNone},        {"Mod", kcAlways, keNone},
    {"name", kcExports, keNone},          {"Near", kcAlways, keNone},
    {"Nodefault", kcProperty, keNone},    {"Not", kcAlways, keNone},
    {"Object", kcAlways, keNone},         {"Of", kcAlways, keNone},
    {"on", kcAlways, keNone},             {"Operator", kcLv8, keNone},
    {"Or", kcAlways, keNone},             {"org", kcAlways, keNone},
    {"Out", kcAlways, keNone},            {"overload", kcLv4, keNone},
    {"Override", kcAlways, keNone},       {"package", kcPackage, keNone},
    {"Packed", kcAlways, keNone},         {"Pascal", kcAlways, keNone},
    {"pdata", kcAlways, keNone},          {"platform", kcLv6, keNone},
    {"Private", kcAlways, keNone},        {"Procedure", kcAlways, keNone},
    {"Program", kcAlways, keNone},        {"Property", kcAlways, keProperty},
    {"Protected", kcAlways, keNone},      {"psvmem", kcAlways, keNone},
    {"Public", kcAlways, keNone},         {"Published", kcAlways, keNone},
    {"Raise", kcAlways, keNone},          {"Read", kcProperty, keNone},
    {"Readonly", kcPropertyLv3, keNone},  {"Record", kcAlways, keNone},
    {"Register", kcAlways, keNone},       {"Reintroduce", kcLv4, keNone},
    {"Repeat", kcAlways, keNone},         {"requires", kcPackage, keNone},
    {"Resourcestring", kcLv3, keNone},    {"rx", kcAlways, keNone},
    {"Safecall", kcLv3, keNone},          {"Sealed", kcLv8, keNone},
    {"Set", kcAlways, keNone},            {"sfr", kcAlways, keNone},
    {"Shl", kcAlways, keNone},            {"Shr", kcAlways, keNone},
    {"small", kcAlways, keNone},          {"Stdcall", kcLv2, keNone},
    {"Stored", kcProperty, keNone},       {"String", kcAlways, keNone},
    {"Stringresource", kcLv3, keNone},    {"Then", kcAlways, keNone},
    {"Threadvar", kcLv3, keNone},         {"To", kcAlways, keNone},
    {"Try", kcAlways, keNone},            {"Type", kcAlways, keNone},
    {"Unit", kcAlways, keNone},           {"Until", kcAlways, keNone},
    {"Uses", kcAlways, keNone},           {"Var", kcAlways, keNone},
    {"Virtual", kcAlways, keNone},        {"Volatile", kcAlways, keNone},
    {"While", kcAlways, keNone},          {"With", kcAlways, keNone},
    {"Write", kcProperty, keNone},        {"Writeonly", kcPropertyLv3, keNone},
    {"xdata", kcAlways, keNone},          {"Xor", kcAlways, keNone},
    {"ydata", kcAlways, keNone},
};

// Must be above the largest hash, or Add drops the word. The largest now is 191, for
// "Resourcestring" and its anagram "Stringresource", so a longer keyword may need more buckets.
constexpr size_t kPasBuckets = 192;

// The hash of a word: the sum of the alphabet positions of its leading
// letters (A or a = 1 ... Z or z = 26).
size_t LetterHash(std::string_view word) {
  size_t hash = 0;
  for (char ch : word) {
    unsigned char c = static_cast<unsigned char>(ch);
    // Stopping here keeps a trailing digit or "_" out of the sum: "End" gives 5 + 14 + 4 = 23, and
    // so does "end1", which the length test in Find then rejects.
    if (!SynIsLetter(c)) break;
    hash += SynLower(c) - 'a' + 1;
  }
  return hash;
}

// The table is filled on the first call and shared by all instances. It keeps views of the words,
// which is fine because they are string literals.
const TSynKeywordBuckets& PasKeywords() {
  static const TSynKeywordBuckets table = [] {
    TSynKeywordBuckets t(kPasBuckets);
    for (size_t i = 0; i < std::size(kPasKeywords); ++i)
      t.Add(LetterHash(kPasKeywords[i].Word), kPasKeywords[i].Word, static_cast<int>(i));
    return t;
  }();
  return table;
}

const bool kPasRegistered = platform::RegisterPlaceableHighlighter(
    "TSynPasSyn", "Object Pascal", [] { return std::make_unique<TSynPasSyn>(); });

}  // namespace

TSynPasSyn::TSynPasSyn() {
  (void)kPasRegistered;
  asmAttri_ = NewAttribute("Assembler");
  commentAttri_ = NewAttribute("Comment", fsItalic);
  httpAttri_ = NewAttribute("Web link", fsItalic | fsUnderline);
  imgAttri_ = NewAttribute("Image link", fsItalic | fsUnderline);
  acAttri_ = NewAttribute("Active comment", fsItalic | fsUnderline);
  directiveAttri_ = NewAttribute("Preprocessor", fsItalic);
  identifierAttri_ = NewAttribute("Identifier");
  keyAttri_ = NewAttribute("Reserved Word", fsBold);
  numberAttri_ = NewAttribute("Number");
  floatAttri_ = NewAttribute("Float");
  hexAttri_ = NewAttribute("Hexadecimal");
  binaryAttri_ = NewAttribute("Binary");
  spaceAttri_ = NewAttribute("Space");
  stringAttri_ = NewAttribute("String");
  charAttri_ = NewAttribute("Character");
  symbolAttri_ = NewAttribute("Symbol");
  labelAttri_ = NewAttribute("Label");
  SetDefaultFilter(
      "Pascal Files (*.pas;*.pp;*.dpr;*.dpk;*.inc)|*.pas;*.pp;*.dpr;*.dpk;*.inc");
  ServeDefaults({{platform::SYN_ATTR_COMMENT, commentAttri_},
                 {platform::SYN_ATTR_IDENTIFIER, identifierAttri_},
                 {platform::SYN_ATTR_KEYWORD, keyAttri_},
                 {platform::SYN_ATTR_STRING, stringAttri_},
                 {platform::SYN_ATTR_WHITESPACE, spaceAttri_},
                 {platform::SYN_ATTR_SYMBOL, symbolAttri_},
                 {platform::SYN_ATTR_LABEL, labelAttri_},
                 {platform::SYN_ATTR_WEBLINK, httpAttri_},
                 {platform::SYN_ATTR_IMAGELINK, imgAttri_},
                 {platform::SYN_ATTR_ACTIVECOMMENT, acAttri_}});
  // By kind: asm, comment, identifier, keyword, end, integer, space, string,
  // symbol, unknown, real, hex, binary, directive, character, label, links.
  SetKindAttributes({asmAttri_, commentAttri_, identifierAttri_, keyAttri_, nullptr,
                     numberAttri_, spaceAttri_, stringAttri_, symbolAttri_, symbolAttri_,
                     floatAttri_, hexAttri_, binaryAttri_, directiveAttri_, charAttri_,
                     labelAttri_, httpAttri_, imgAttri_, acAttri_});
}

// Shows a web link, binary, hexadecimal and real numbers, a line comment, a string with character
// codes, an asm block and a label. The line breaks count: "done:" is a label only because its
// colon ends the line.
std::string TSynPasSyn::SampleSource() const {
  return "{ Syntax highlighting, see http://example.org/pascal }\r\n"
         "program Sample;\r\n"
         "var\r\n"
         "  Count: Integer;\r\n"
         "  Mask: Byte = %1010;\r\n"
         "begin\r\n"
         "  Count := $1F + 1.5e3; // a line comment\r\n"
         "  Write('Text'#13#10);\r\n"
         "  asm\r\n"
         "    nop\r\n"
         "  end;\r\n"
         "done:\r\n"
         "end.\r\n";
}

// Relies on rsAnsi and rsUnknown being the first and last range values; anything outside them is
// taken as plain.
void TSynPasSyn::SetRangeState(int value) {
  range_ = value >= rsAnsi && value <= rsUnknown ? value : rsUnknown;
}

void TSynPasSyn::SetLanguageVersion(TLanguageVersion value) {
  if (value == languageVersion_) return;
  languageVersion_ = value;
  // Package source goes only with lv3 or later, so an older version switches it off.
  // SetPackageSource keeps the same rule from the other side.
  if (languageVersion_ < lv3 && packageSource_) packageSource_ = false;
  DefHighlightChange();
}

void TSynPasSyn::SetPackageSource(bool value) {
  if (value == packageSource_) return;
  packageSource_ = value;
  // Raises the version instead of refusing the flag. Both fields are settled before the change is
  // announced.
  if (packageSource_ && languageVersion_ < lv3) languageVersion_ = lv3;
  DefHighlightChange();
}

// Inside an asm block, words, numbers, strings and symbols are all reported as tkAsm. The word
// "asm" keeps its keyword kind through asmStart_, as the range has already changed when it is
// asked for; "end" keeps its own because it has already left the range.
int TSynPasSyn::TokenKind() const {
  if (range_ == rsAsm && !asmStart_ && tokenID_ != tkComment && tokenID_ != tkNull &&
      tokenID_ != tkSpace && tokenID_ != tkDirec)
    return tkAsm;
  return tokenID_;
}

// The range is taken as it stands, so the state of the line before must be in place first. The
// first token is scanned at once.
void TSynPasSyn::BeginLine(std::string_view text, int lineIndex) {
  TakeLine(text, lineIndex);
  NextToken();
}

void TSynPasSyn::NextToken() {
  // The mark holds for one token only, so what follows the word "asm" is recoloured.
  asmStart_ = false;
  tokenPos_ = run_;
  switch (range_) {
    case rsBor:
    case rsBorAsm:
    case rsDirective:
    case rsDirectiveAsm: {
      // Dispatch makes the token for a line break or the end; the range stays, so the comment goes
      // on in the next line.
      if (LineEndAt(run_)) break;
      TSynLink link = LinkAt(run_);
      // Links must be taken before the body: BraceBody stops in front of a link without moving, so
      // calling it here would give an empty token again and again.
      if (link != TSynLink::None) {
        LinkToken(link);
        return;
      }
      tokenID_ = range_ == rsDirective || range_ == rsDirectiveAsm ? tkDirec : tkComment;
      BraceBody();
      return;
    }
    case rsAnsi:
    case rsAnsiAsm:
      if (LineEndAt(run_)) break;
      tokenID_ = tkComment;
      AnsiBody();
      return;
    case rsSlashComment: {
      if (LineEndAt(run_)) {
        // Reached when a web link was the last thing on the line: LinkToken leaves the comment
        // range in force, so the earlier range comes back here.
        range_ = savedRange_;
        break;
      }
      TSynLink link = LinkAt(run_);
      if (link != TSynLink::None) {
        LinkToken(link);
        return;
      }
      // This character is known to be neither a line end nor a link start, so it can be passed
      // before the search goes on.
      ++run_;
      SlashCommentToken();
      return;
    }
    default:
      break;
  }
  Dispatch();
}

// The rest of a brace comment or directive: up to and including "}", up to a
// link start, or to the end of the line.
void TSynPasSyn::BraceBody() {
  while (!LineEndAt(run_)) {
    if (At(run_) == '}') {
      ++run_;
      // The form of the range tells where the comment began; the asm forms go back to rsAsm.
      range_ = range_ == rsBorAsm || range_ == rsDirectiveAsm ? rsAsm : rsUnknown;
      return;
    }
    if (LinkAt(run_) != TSynLink::None) return;
    ++run_;
  }
}

// The rest of a paren comment: up to and including "*)" or to the end of the
// line. Links are not looked for here.
void TSynPasSyn::AnsiBody() {
  while (!LineEndAt(run_)) {
    if (At(run_) == '*' && At(run_ + 1) == ')') {
      run_ += 2;
      range_ = range_ == rsAnsiAsm ? rsAsm : rsUnknown;
      return;
    }
    ++run_;
  }
}

// A comment token of a "//" comment from the run position on: up to the next
// link start, or to the end of the line, where the range in force before the
// comment comes back.
void TSynPasSyn::SlashCommentToken() {
  tokenID_ = tkComment;
  if (!SkipToLinkOrLineEnd()) range_ = savedRange_;
}

void TSynPasSyn::LinkToken(TSynLink link) {
  // The comment range normally stays in force during a link, so the text after it is scanned as
  // comment again.
  tokenID_ = link == TSynLink::Web ? tkHttp : link == TSynLink::Image ? tkImg : tkAC;
  SkipLink();
  // An image link or marker that ends a "//" comment leaves the plain range.
  if (range_ == rsSlashComment && link != TSynLink::Web && LineEndAt(run_)) range_ = rsUnknown;
}

// Scans a token outside comments. The line end is tested first, the characters with a meaning of
// their own next, then blanks, words and numbers, and what remains is a single character.
void TSynPasSyn::Dispatch() {
  if (LineEndToken(tkNull, tkSpace)) return;
  const unsigned char c = At(run_);
  const unsigned char next = At(run_ + 1);
  // Preset for the cases below that only move the run position.
  tokenID_ = tkSymbol;
  switch (c) {
    case '$':
      tokenID_ = tkHex;
      ++run_;
      SkipHexDigits();
      return;
    // Only 0 and 1 are taken, so "%102" gives "%10" and then the number "2".
    case '%':
      tokenID_ = tkBinary;
      ++run_;
      while (At(run_) == '0' || At(run_) == '1') ++run_;
      return;
    // Each "#" starts a token of its own: "#13#10" gives two. The "$" is accepted for hexadecimal
    // codes such as "#$0D".
    case '#':
      tokenID_ = tkChar;
      ++run_;
      while (At(run_) == '$' || SynIsHexDigit(At(run_))) ++run_;
      return;
    case '\'':
      StringProc();
      return;
    case '{':
      // The range is chosen before the body is scanned, because BraceBody reads it at the "}" to
      // decide what to return to.
      if (next == '$') {
        range_ = range_ == rsAsm ? rsDirectiveAsm : rsDirective;
        tokenID_ = tkDirec;
      } else {
        range_ = range_ == rsAsm ? rsBorAsm : rsBor;
        tokenID_ = tkComment;
      }
      // Only the brace is passed, so "{}" closes at once, and a link right after the brace leaves
      // the brace as a token by itself.
      ++run_;
      BraceBody();
      return;
    case '(':
      if (next == '*') {
        range_ = range_ == rsAsm ? rsAnsiAsm : rsAnsi;
        tokenID_ = tkComment;
        // Both characters are passed, so the star of "(*)" cannot also serve as the start of the
        // closing mark.
        run_ += 2;
        AnsiBody();
        return;
      }
      run_ += next == '.' ? 2 : 1;
      return;
    case '/':
      // Below lv2 the two slashes are scanned as two symbols.
      if (next == '/' && languageVersion_ >= lv2) {
        // Saved before it is overwritten. SlashCommentToken restores it at the end of the line, so
        // a comment inside an asm block does not end the block.
        savedRange_ = range_;
        range_ = rsSlashComment;
        run_ += 2;
        SlashCommentToken();
        return;
      }
      ++run_;
      return;
    case ':':
    case '>':
      run_ += next == '=' ? 2 : 1;
      return;
    case '<':
      run_ += next == '=' || next == '>' ? 2 : 1;
      return;
    case '.':
      // Takes ".." and ".)" as one symbol; ".)" is the partner of the "(." taken above.
      run_ += next == ')' || next == '.' ? 2 : 1;
      return;
    case '@':
      run_ += next == '@' ? 2 : 1;
      return;
    case ';':
      // Ends the clause, so words such as "read", "index" and "name" are identifiers again.
      if (range_ == rsProperty || range_ == rsExports) range_ = rsUnknown;
      ++run_;
      return;
    // A NUL byte inside the line, not its end, which LineEndToken has already dealt with.
    case 0:
    case '|':
      tokenID_ = tkUnknown;
      ++run_;
      return;
    default:
      break;
  }
  if (ScanBlankWordOrNumber(tkSpace, [this] { IdentProc(); }, [this] { NumberProc(); })) return;
  // Letters, digits, blanks and the cases above are gone by now; bytes from 127 up count as
  // unknown and the rest as symbols.
  tokenID_ = c >= 127 ? tkUnknown : tkSymbol;
  ++run_;
}

// Tests the range as it was before the word itself takes effect. So "name" is a keyword in an
// exports clause and an identifier elsewhere, and "implements" needs both a property and lv4.
bool TSynPasSyn::KeywordActive(int condition) const {
  const bool property = range_ == rsProperty;
  switch (condition) {
    case kcLv2: return languageVersion_ >= lv2;
    case kcLv3: return languageVersion_ >= lv3;
    case kcLv4: return languageVersion_ >= lv4;
    case kcLv6: return languageVersion_ >= lv6;
    case kcLv8: return languageVersion_ >= lv8;
    case kcPackage: return packageSource_;
    case kcProperty: return property;
    case kcPropertyLv3: return property && languageVersion_ >= lv3;
    case kcPropertyLv4: return property && languageVersion_ >= lv4;
    case kcPropertyOrExports: return property || range_ == rsExports;
    case kcExports: return range_ == rsExports;
    default: return true;
  }
}

void TSynPasSyn::IdentProc() {
  // The keyword test looks at the leading letters; one more character takes
  // part when a digit or "_" follows them, so such a word never matches.
  size_t p = run_;
  while (SynIsLetter(At(p))) ++p;
  size_t compareLength = p - run_;
  // In "End_1" the word compared is "End_": its hash is 23 like that of "End", but four characters
  // do not equal three, so it stays an identifier.
  if (SynIsDigit(At(p)) || At(p) == '_') ++compareLength;
  const std::string_view word(line_.data() + run_, compareLength);
  tokenID_ = tkIdentifier;
  const size_t hash = LetterHash(word);
  if (const TSynKeywordBuckets::TEntry* entry = PasKeywords().Find(hash, word, true)) {
    const TPasKeyword& keyword = kPasKeywords[entry->Data];
    // When the condition fails, the effect is skipped as well, and the word stays an identifier.
    if (KeywordActive(keyword.Condition)) {
      tokenID_ = tkKey;
      // The effects also apply inside an asm block, which is how its "end" gets back to the plain
      // range.
      switch (keyword.Effect) {
        case keAsm:
          range_ = rsAsm;
          asmStart_ = true;
          break;
        case keEnd: range_ = rsUnknown; break;
        case keProperty: range_ = rsProperty; break;
        case keExports: range_ = rsExports; break;
        default: break;
      }
    }
  }
  // Takes the digits, underscores and later letters that the keyword test left out, so the token
  // covers the whole word.
  SkipIdentChars();
  // A word with a colon at the very end of the line is a label.
  if (At(run_) == ':' && LineEndAt(run_ + 1)) {
    // The colon becomes part of the label token, and a keyword in this place is recoloured too. In
    // "x := 1" or "x: Byte" the colon is scanned later as a symbol.
    ++run_;
    tokenID_ = tkLabel;
  }
}

// Starts as an integer and changes kind as it goes: in "1.5e3" the point makes it a float, and the
// exponent and its digits stay in the same token.
void TSynPasSyn::NumberProc() {
  tokenID_ = tkNumber;
  ++run_;
  for (;;) {
    const unsigned char c = At(run_);
    if (SynIsDigit(c)) {
      ++run_;
    } else if (c == '+' || c == '-') {
      // A sign belongs to the number only right after the exponent letter: "1e-3" is one token,
      // while "1+2" stops before the "+".
      if (tokenID_ != tkFloat || SynLower(At(run_ - 1)) != 'e') return;
      ++run_;
    } else if (c == '.') {
      if (At(run_ + 1) == '.') return;  // a range such as 1..9
      tokenID_ = tkFloat;
      ++run_;
    } else if (c == 'E' || c == 'e') {
      tokenID_ = tkFloat;
      ++run_;
    } else if (c == 'X' || c == 'x') {
      // For "0x1F" the character before the "x" is the "0" just taken, so the whole is
      // hexadecimal; in "5x" the number ends before the "x".
      if (SkipZeroXHex()) tokenID_ = tkHex;
      return;
    } else {
      return;
    }
  }
}

// A string without a closing quote ends with the line, and the range is not changed, so the next
// line starts outside it.
void TSynPasSyn::StringProc() {
  tokenID_ = tkString;
  ++run_;
  while (!LineEndAt(run_)) {
    if (At(run_) == '\'') {
      // In 'it''s' the first inner quote is followed by another, so both are passed and the scan
      // goes on; the last quote has none after it and closes the string.
      if (At(run_ + 1) != '\'') {
        ++run_;
        return;
      }
      ++run_;  // a doubled quote stays in the string
    }
    ++run_;
  }
}

}  // namespace qb::ide
