/*
 * Splits C and C++ text into coloured tokens. BeginLine takes a line and scans its first token at
 * once, so the range has to be set before it; each NextToken call then scans one more token from
 * run_ and leaves its kind in tokenID_. The shared state is range_: it tells NextToken which
 * comment, string, directive or asm text is still open, also across line breaks. With nothing to
 * resume, NextToken hands over to Dispatch, which picks a scanner by the character at run_.
 * TokenKind reports the result and recolours most tokens inside asm text.
 */
#include "ide/editor/highlighters/c_highlighter.h"

namespace qb::ide {

namespace {

// Standard words mixed with compiler and microcontroller extensions such as "__fastcall" and
// "sbit". The order has no meaning, since each word is filed under its WordHash sum.
constexpr const char* kCppKeywords[] = {
    "__asm", "__automated", "__cdecl", "__classid", "__closure", "__declspec", "__dispid",
    "__except", "__export", "__fastcall", "__finally", "__import", "__inline", "__int16",
    "__int32", "__int64", "__int8", "__pascal", "__property", "__published", "__rtti",
    "__stdcall", "__thread", "__try", "_asm", "_cdecl", "_export", "_fastcall", "_import",
    "_pascal", "_stdcall", "absolute", "asm", "at", "auto", "bit", "bool", "break", "case",
    "catch", "cdecl", "char", "class", "code", "const", "const_cast", "continue", "data",
    "default", "delete", "do", "double", "dynamic_cast", "else", "enum", "explicit", "extern",
    "false", "far", "float", "for", "friend", "goto", "ics", "if", "ilevel", "inline", "int",
    "io", "iv", "long", "mutable", "namespace", "near", "operator", "org", "pascal", "private",
    "protected", "public", "register", "reinterpret_cast", "return", "rx", "sbit", "sfr",
    "short", "signed", "sizeof", "static", "static_cast", "struct", "switch", "template",
    "this", "throw", "true", "try", "typedef", "typeid", "typename", "union", "unsigned",
    "using", "virtual", "void", "volatile", "while",
};

// One more than the largest sum in the list: "reinterpret_cast" adds up to 206, the last index of
// 207 buckets. Check this size when adding a long keyword. WordHash does not reduce its sum, so
// long identifiers reach Find with larger values.
constexpr size_t kCppBuckets = 207;
// Data of the words that open an asm statement.
constexpr int kAsmWord = 1;

// "A".."Z" count 1..26, "a".."z" 2..27, digits and "_" nothing.
size_t WordHash(std::string_view word) {
  // "asm" gives 2 + 20 + 14 = 36, and so do "_asm" and "__asm", because "_" adds nothing. Words
  // with equal sums share a bucket, so the sum alone does not identify a word.
  size_t hash = 0;
  for (char ch : word) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 'A' && c <= 'Z') hash += c - 'A' + 1;
    else if (c >= 'a' && c <= 'z') hash += c - 'a' + 2;
  }
  return hash;
}

const TSynKeywordBuckets& CppKeywords() {
  // Built on the first call and then shared by all highlighters of this class. The stored words
  // can point into kCppKeywords because string literals live as long as the program.
  static const TSynKeywordBuckets table = [] {
    TSynKeywordBuckets t(kCppBuckets);
    for (std::string_view word : kCppKeywords) {
      // The mark travels with the entry, so IdentProc can tell an asm opener from other keywords
      // without comparing the text again.
      bool asmWord = word == "asm" || word == "_asm" || word == "__asm";
      t.Add(WordHash(word), word, asmWord ? kAsmWord : 0);
    }
    return t;
  }();
  return table;
}

// The two- and three-character operators.
bool IsTwoCharSymbol(unsigned char c, unsigned char next) {
  // Covers pairs only. Dispatch tests "<<=" and ">>=" before it asks here, and handles "/=", "..."
  // and the comment openers itself.
  switch (c) {
    case '!': case '%': case '*': case '^': case '=': return next == '=';
    case '&': return next == '&' || next == '=';
    case '+': return next == '+' || next == '=';
    case '-': return next == '-' || next == '=' || next == '>';
    case ':': return next == ':';
    case '<': return next == '<' || next == '=';
    case '>': return next == '>' || next == '=';
    case '|': return next == '|' || next == '=';
    default: return false;
  }
}

// Runs during static initialization, so the class is registered without an explicit call; the
// constructor mentions the variable as well.
const bool kCppRegistered = platform::RegisterPlaceableHighlighter(
    "TSynCppSyn", "C/C++", [] { return std::make_unique<TSynCppSyn>(); });

}  // namespace

TSynCppSyn::TSynCppSyn() {
  (void)kCppRegistered;
  // The attributes have to exist before ServeDefaults and SetKindAttributes below, which are
  // handed these pointers.
  asmAttri_ = NewAttribute("Assembler");
  commentAttri_ = NewAttribute("Comment", fsItalic);
  identifierAttri_ = NewAttribute("Identifier");
  invalidAttri_ = NewAttribute("Illegal Char");
  keyAttri_ = NewAttribute("Reserved Word", fsBold);
  numberAttri_ = NewAttribute("Number");
  charAttri_ = NewAttribute("Character");
  floatAttri_ = NewAttribute("Float");
  hexAttri_ = NewAttribute("Hexadecimal");
  octalAttri_ = NewAttribute("Octal");
  spaceAttri_ = NewAttribute("Space", 0, platform::clWindow);
  stringAttri_ = NewAttribute("String");
  symbolAttri_ = NewAttribute("Symbol");
  binaryAttri_ = NewAttribute("Binary");
  direcAttri_ = NewAttribute("Preprocessor");
  httpAttri_ = NewAttribute("Web link", fsItalic | fsUnderline);
  imgAttri_ = NewAttribute("Image link", fsItalic | fsUnderline);
  acAttri_ = NewAttribute("Active comment", fsItalic | fsUnderline);
  SetDefaultFilter("C/C++ Files (*.c;*.cpp;*.h;*.hpp)|*.c;*.cpp;*.h;*.hpp");
  ServeDefaults({{platform::SYN_ATTR_COMMENT, commentAttri_},
                 {platform::SYN_ATTR_IDENTIFIER, identifierAttri_},
                 {platform::SYN_ATTR_KEYWORD, keyAttri_},
                 {platform::SYN_ATTR_STRING, stringAttri_},
                 {platform::SYN_ATTR_WHITESPACE, spaceAttri_},
                 {platform::SYN_ATTR_SYMBOL, symbolAttri_},
                 {platform::SYN_ATTR_WEBLINK, httpAttri_},
                 {platform::SYN_ATTR_IMAGELINK, imgAttri_},
                 {platform::SYN_ATTR_ACTIVECOMMENT, acAttri_}});
  // By kind: asm, comment, directive, identifier, keyword, end, integer,
  // space, string, symbol, illegal, character, real, hex, octal, binary, links.
  SetKindAttributes({asmAttri_, commentAttri_, direcAttri_, identifierAttri_, keyAttri_, nullptr,
                     numberAttri_, spaceAttri_, stringAttri_, symbolAttri_, invalidAttri_,
                     charAttri_, floatAttri_, hexAttri_, octalAttri_, binaryAttri_, httpAttri_,
                     imgAttri_, acAttri_});
}

// Shows hex (0x1F), octal (017) and plain (10UL) numbers. The 0b1010 is part of a directive and so
// takes the preprocessor colour, not the binary one.
std::string TSynCppSyn::SampleSource() const {
  return "/* Syntax highlighting, see http://example.org/c */\r\n"
         "#include <avr/io.h>\r\n"
         "#define MASK 0b1010\r\n"
         "int main(void)\r\n"
         "{\r\n"
         "  unsigned long n = 0x1F + 017 + 10UL; // numbers\r\n"
         "  char c = '\\n';\r\n"
         "  asm { nop }\r\n"
         "  return 0;\r\n"
         "}\r\n";
}

// Inside asm text, words, numbers, strings and symbols all count as asm; comments, blanks, links
// and the end keep their own kind. asmStart_ exempts the opening word and its "{", which are
// scanned when range_ is already an asm range. The closing ";" or "}" needs no exemption, as
// Dispatch has left the range by then.
int TSynCppSyn::TokenKind() const {
  if ((range_ == rsAsm || range_ == rsAsmBlock) && !asmStart_ && tokenID_ != tkComment &&
      tokenID_ != tkNull && tokenID_ != tkSpace && tokenID_ != tkHttp && tokenID_ != tkImg &&
      tokenID_ != tkAC)
    return tkAsm;
  return tokenID_;
}

void TSynCppSyn::BeginLine(std::string_view text, int lineIndex) {
  TakeLine(text, lineIndex);
  openingComment_ = false;
  // An asm statement ends with its line; a continued string, preprocessor
  // line or line comment ends at an empty line.
  if (range_ == rsAsm) range_ = rsUnknown;
  // On an empty line NextToken would return at the line end with the range untouched, and the
  // continuation would leak into the line after it.
  if (text.empty() && (range_ == rsMultiLineString || range_ == rsMultiLineDirective ||
                       range_ == rsMultiLineComment))
    range_ = rsUnknown;
  NextToken();
}

void TSynCppSyn::NextToken() {
  asmStart_ = false;
  tokenPos_ = run_;
  switch (range_) {
    // These states test for the line end first and return without resetting range_, so the next
    // line can resume them. The default branch would clear the state.
    case rsAnsiC:
    case rsAnsiCAsm:
    case rsAnsiCAsmBlock:
    case rsDirectiveComment:
    case rsMultiLineString:
    case rsMultiLineDirective:
    case rsMultiLineComment:
      // The construct goes on after a line break.
      if (LineEndToken(tkNull, tkSpace)) return;
      break;
    case rsLinkComment:
      // A "//" comment split by links ends with its line, so the range is cleared before Dispatch
      // produces the line end token.
      if (!LineEndAt(run_)) break;
      range_ = rsUnknown;
      Dispatch();
      return;
    case rsAsm:
    case rsAsmBlock:
      Dispatch();
      return;
    default:
      range_ = rsUnknown;
      Dispatch();
      return;
  }
  switch (range_) {
    case rsMultiLineString:
      tokenID_ = tkString;
      StringBody();
      return;
    case rsMultiLineDirective:
      // Cleared before the tests so that a "//" comment scanned by Dispatch starts from the plain
      // range; the other two paths set the range they need.
      range_ = rsUnknown;
      if (At(run_) == '/' && At(run_ + 1) == '/') {
        Dispatch();
        return;
      }
      if (At(run_) == '/' && At(run_ + 1) == '*') {
        range_ = rsDirectiveComment;
        openingComment_ = true;
        break;
      }
      tokenID_ = tkDirective;
      DirectiveBody();
      return;
    case rsMultiLineComment:
      // Comment text from the start of the line, as after "//".
      range_ = rsUnknown;
      if (LinkAt(run_) != TSynLink::None) {
        range_ = rsLinkComment;
        break;
      }
      tokenID_ = tkComment;
      // The first character is known not to start a link. Stepping over it also guarantees that
      // LineCommentBody can look at the character before run_.
      ++run_;
      LineCommentBody();
      return;
    default:
      break;
  }
  if (openingComment_) {
    // The "/*" after a preprocessor line's directive text.
    openingComment_ = false;
    tokenID_ = tkComment;
    run_ += 2;
    BlockCommentBody(true);
    return;
  }
  if (TSynLink link = LinkAt(run_); link != TSynLink::None) {
    LinkToken(link);
    return;
  }
  tokenID_ = tkComment;
  if (range_ == rsLinkComment) {
    // No link starts here, as tested above, so one character can be taken; the token is never
    // empty and scanning moves on.
    ++run_;
    range_ = SkipToLinkOrLineEnd() ? rsLinkComment : rsUnknown;
  } else {
    BlockCommentBody(true);
  }
}

// The rest of a block comment: up to and including "*/" or to the end of the
// line; with links, up to a link start after the token's first character.
void TSynCppSyn::BlockCommentBody(bool links) {
  while (!LineEndAt(run_)) {
    if (At(run_) == '*' && At(run_ + 1) == '/') {
      run_ += 2;
      switch (range_) {
        case rsAnsiCAsm: range_ = rsAsm; break;
        case rsAnsiCAsmBlock: range_ = rsAsmBlock; break;
        case rsDirectiveComment:
          // More text after the comment is directive text again.
          range_ = LineEndAt(run_) ? rsUnknown : rsMultiLineDirective;
          break;
        default: range_ = rsUnknown; break;
      }
      return;
    }
    // A link at the token's own start must not stop the scan, or the token would be empty.
    // Otherwise the token ends here, and the next NextToken call makes the link a token of its
    // own.
    if (links && run_ > tokenPos_ && LinkAt(run_) != TSynLink::None) return;
    ++run_;
  }
}

// The rest of a "//" comment begun in the plain range: it ends before a link
// (range 12); a backslash at the very end continues it on the next line.
void TSynCppSyn::LineCommentBody() {
  if (SkipToLinkOrLineEnd()) {
    range_ = rsLinkComment;
    return;
  }
  // Reads the character before run_, so callers must have taken at least one character of the
  // comment first.
  if (At(run_ - 1) == '\\') range_ = rsMultiLineComment;
}

void TSynCppSyn::LinkToken(TSynLink link) {
  tokenID_ = link == TSynLink::Web ? tkHttp : link == TSynLink::Image ? tkImg : tkAC;
  SkipLink();
  // A block comment keeps its range here, since it may go on after the line; a line comment
  // cannot.
  if (range_ == rsLinkComment && LineEndAt(run_)) range_ = rsUnknown;
}

// Directive text from the run position: up to "//" or "/*", a backslash that
// ends the line (continued), or the end of the line.
void TSynCppSyn::DirectiveBody() {
  // The plain range is the result unless a comment or a final backslash is met below. Callers have
  // taken the "#" or ruled out a comment opener at run_, so the token is not empty.
  range_ = rsUnknown;
  while (!LineEndAt(run_)) {
    const unsigned char c = At(run_);
    if (c == '/' && At(run_ + 1) == '/') return;
    if (c == '/' && At(run_ + 1) == '*') {
      range_ = rsDirectiveComment;
      openingComment_ = true;
      return;
    }
    ++run_;
    // Tested after the step, so the backslash belongs to this token. A blank after the backslash
    // means no continuation.
    if (c == '\\' && LineEndAt(run_)) {
      range_ = rsMultiLineDirective;
      return;
    }
  }
}

// String text from the run position up to and including the closing double
// quote; a backslash that ends the line continues the string. A continued
// string ends in the plain range; a string in asm text keeps the asm range.
void TSynCppSyn::StringBody() {
  if (range_ == rsMultiLineString) range_ = rsUnknown;
  while (!LineEndAt(run_)) {
    const unsigned char c = At(run_);
    if (c == '"') {
      ++run_;
      return;
    }
    if (c == '\\') {
      if (LineEndAt(run_ + 1)) {
        ++run_;
        range_ = rsMultiLineString;
        return;
      }
      // Pairs are taken whole: in "a\\" the second backslash does not escape the closing quote,
      // while in "a\"b" the inner quote does not end the string.
      if (At(run_ + 1) == '"' || At(run_ + 1) == '\\') {
        run_ += 2;
        continue;
      }
    }
    ++run_;
  }
}

void TSynCppSyn::CharProc() {
  tokenID_ = tkChar;
  ++run_;
  // An unclosed literal stops at the line end and sets no range, so the next line is scanned
  // afresh. In '\'' the backslash and quote are taken together and the last quote closes it.
  while (!LineEndAt(run_)) {
    const unsigned char c = At(run_);
    if (c == '\'') {
      ++run_;
      return;
    }
    if (c == '\\' && (At(run_ + 1) == '\'' || At(run_ + 1) == '\\')) run_ += 2;
    else ++run_;
  }
}

// True when only blanks stand between the start of the line and p.
bool TSynCppSyn::FirstOnLine(size_t p) const {
  while (p > 0 && SynIsBlank(At(p - 1))) --p;
  // The text may hold several lines, so a line break before the blanks counts as a line start too.
  return p == 0 || At(p - 1) == '\r' || At(p - 1) == '\n';
}

// Scans one token with no open comment, string or directive. The kind is preset to symbol, and the
// branches change it where needed.
void TSynCppSyn::Dispatch() {
  if (LineEndToken(tkNull, tkSpace)) {
    if (tokenID_ == tkSpace && range_ == rsAsm) range_ = rsUnknown;  // a line break ends it
    return;
  }
  const unsigned char c = At(run_);
  const unsigned char next = At(run_ + 1);
  const bool inAsm = range_ == rsAsm || range_ == rsAsmBlock;
  tokenID_ = tkSymbol;
  switch (c) {
    case '.':
      if (next == '.' && At(run_ + 2) == '.') {
        run_ += 3;
      } else if (SynIsDigit(next)) {
        NumberProc(true);
      } else {
        ++run_;
      }
      return;
    case '"':
      tokenID_ = tkString;
      ++run_;
      StringBody();
      return;
    case '\'':
      CharProc();
      return;
    case '#':
      ++run_;
      // A "#" after other text on the line, or anywhere in asm text, takes just one character; in
      // asm text TokenKind then reports it as asm.
      if (!inAsm && FirstOnLine(tokenPos_)) {
        tokenID_ = tkDirective;
        DirectiveBody();
      } else {
        tokenID_ = tkUnknown;
      }
      return;
    case '/':
      if (next == '*') {
        range_ = range_ == rsAsm ? rsAnsiCAsm : range_ == rsAsmBlock ? rsAnsiCAsmBlock : rsAnsiC;
        tokenID_ = tkComment;
        run_ += 2;
        BlockCommentBody(false);
      } else if (next == '/') {
        tokenID_ = tkComment;
        run_ += 2;
        // LineCommentBody may overwrite range_ with a comment state, which would lose an open asm
        // block, so here the comment is simply skipped to the line end.
        if (inAsm) SkipToLineEnd();
        else LineCommentBody();
      } else {
        run_ += next == '=' ? 2 : 1;
      }
      return;
    case '{':
      ++run_;
      // Turns the one-line asm statement into a block, which outlives the line. Braces are not
      // counted: the first "}" ends the block.
      if (range_ == rsAsm) {
        range_ = rsAsmBlock;
        asmStart_ = true;
      }
      return;
    case '}':
      ++run_;
      if (range_ == rsAsmBlock) range_ = rsUnknown;
      return;
    case ';':
      ++run_;
      if (range_ == rsAsm) range_ = rsUnknown;
      return;
    case '(': case ')': case ',': case '?': case '[': case ']': case '~':
      ++run_;
      return;
    case '!': case '%': case '&': case '*': case '+': case '-': case ':': case '<': case '=':
    case '>': case '^': case '|':
      if ((c == '<' || c == '>') && next == c && At(run_ + 2) == '=') run_ += 3;
      else run_ += IsTwoCharSymbol(c, next) ? 2 : 1;
      return;
    default:
      break;
  }
  if (ScanBlankWordOrNumber(tkSpace, [this] { IdentProc(); }, [this] { NumberProc(false); }))
    return;
  // "@", "$", backslash, "`", byte 127, the bytes above and a NUL byte.
  tokenID_ = tkUnknown;
  // Taking the character is what keeps the scan moving; an untouched run_ would yield the same
  // position for ever.
  ++run_;
}

void TSynCppSyn::IdentProc() {
  SkipIdentChars();
  const std::string_view word(line_.data() + tokenPos_, run_ - tokenPos_);
  tokenID_ = tkIdentifier;
  // The hash must come from the same WordHash that filled the table, or the search would look in
  // the wrong bucket.
  if (const TSynKeywordBuckets::TEntry* entry = CppKeywords().Find(WordHash(word), word, false)) {
    tokenID_ = tkKey;
    if (entry->Data == kAsmWord) {
      // From here on the text is asm until ";" or the line end, unless a "{" makes it a block.
      range_ = rsAsm;
      asmStart_ = true;
    }
  }
}

// A number from its first digit, or from a point followed by a digit. The
// number's first character s is that digit, or the character before the
// point (none at the start of the line); the tests on s look at it.
void TSynCppSyn::NumberProc(bool atPoint) {
  tokenID_ = tkNumber;
  const bool hasS = !atPoint || run_ > 0;
  // At the start of the text run_ - 1 wraps around, which is why hasS guards the uses of s.
  const size_t s = atPoint ? run_ - 1 : run_;  // only read when hasS
  if (!atPoint) ++run_;
  const size_t from = hasS ? s : run_;
  auto sIsZero = [&] { return hasS && At(s) == '0'; };
  auto second = [&] { return hasS && run_ == s + 1; };
  // True when a character of that letter (either case) occurs from s up to
  // the character before the scan position.
  auto seen = [&](unsigned char letter) {
    // Looks back over the characters already taken to catch a repeated letter: in "1e5e3" the
    // second "e" makes the number malformed.
    for (size_t p = from; p < run_; ++p)
      if (SynLower(At(p)) == letter) return true;
    return false;
  };
  // Cleared where the kind is already settled, so the letter test after the loop does not apply.
  bool finalTest = true;
  for (bool scanning = true; scanning;) {
    const unsigned char c = At(run_);
    const unsigned char next = At(run_ + 1);
    const unsigned char prev = At(run_ - 1);
    const bool hex = tokenID_ == tkHex;
    switch (c) {
      case '.':
        // Two points are no decimal point: "1..2" ends the number after "1".
        if (next == '.') {
          scanning = false;
        } else if (hex) {
          tokenID_ = tkUnknown;
          finalTest = scanning = false;
        } else {
          tokenID_ = tkFloat;
          ++run_;
        }
        break;
      case '+':
      case '-':
        finalTest = scanning = false;
        // A sign belongs to the number only after a real's exponent letter. "1.5e+3" is one token,
        // while "0x1E+3" ends before the "+", because its kind is hex and not float.
        if (tokenID_ != tkFloat || SynLower(prev) != 'e') break;
        ++run_;
        if (next == '+' || next == '-' || SynIsDigit(next)) finalTest = scanning = true;
        else tokenID_ = tkUnknown;
        break;
      case '0': case '1':
        // A digit straight after a leading "0" makes the number octal: "017" turns octal at the
        // "1" and stays so at the "7".
        if (second() && sIsZero()) tokenID_ = tkOctal;
        ++run_;
        break;
      case '2': case '3': case '4': case '5': case '6': case '7':
        if (second() && sIsZero()) tokenID_ = tkOctal;
        else if (tokenID_ == tkBinary) tokenID_ = tkUnknown;
        ++run_;
        break;
      case '8': case '9':
        // "08" is malformed as octal, but the verdict is not final: in "08.5" the point changes
        // the kind to float.
        if (sIsZero() && !hex && tokenID_ != tkFloat) tokenID_ = tkUnknown;
        ++run_;
        break;
      case 'A': case 'C': case 'D': case 'a': case 'c': case 'd':
        if (hex) ++run_;
        else scanning = false;
        break;
      case 'B': case 'b':
        if (hex) {
          ++run_;
        } else if (second() && sIsZero() && (next == '0' || next == '1')) {
          tokenID_ = tkBinary;
          ++run_;
        } else {
          scanning = false;
        }
        break;
      case 'E': case 'e':
        if (hex) {
          ++run_;
        } else if (!SynIsDigit(prev)) {
          scanning = false;
        } else if (seen('e')) {
          tokenID_ = tkUnknown;
          // An exponent needs a sign or digit after it: "2e3" is a float, while "2e" stops before
          // the "e" and fails the letter test at the end.
          finalTest = scanning = false;
        } else if (next == '+' || next == '-' || SynIsDigit(next)) {
          tokenID_ = tkFloat;
          ++run_;
        } else {
          scanning = false;
        }
        break;
      case 'F': case 'f':
        if (hex) {
          ++run_;
        } else if (seen('f')) {
          tokenID_ = tkUnknown;
          finalTest = scanning = false;
        } else if (tokenID_ == tkFloat && SynLower(prev) == 'l') {
          scanning = false;
        } else {
          tokenID_ = tkFloat;
          ++run_;
        }
        break;
      case 'L': case 'l':
        if (seen('l')) {
          tokenID_ = tkUnknown;
          finalTest = scanning = false;
        } else if (tokenID_ == tkFloat && SynLower(prev) == 'f') {
          scanning = false;
        } else {
          ++run_;
        }
        break;
      case 'U': case 'u':
        if (tokenID_ == tkFloat) {
          scanning = false;
        } else if (seen('u')) {
          tokenID_ = tkUnknown;
          finalTest = scanning = false;
        } else {
          ++run_;
        }
        break;
      case 'X': case 'x':
        scanning = false;
        // In "0x1F" the "x" follows the leading "0" and precedes a hex digit, so scanning goes on
        // as hex and "F" counts as a digit, not as a float suffix.
        if (second() && sIsZero() && SynIsHexDigit(next)) {
          tokenID_ = tkHex;
          ++run_;
          scanning = true;
        } else if (!SynIsIdentChar(next) && hasS && SynLower(At(s + 1)) == 'x') {
          // For "0x;" the "x" is taken into the malformed token, so it does not turn up as an
          // identifier.
          ++run_;
          tokenID_ = tkUnknown;
        }
        break;
      case 'j':
        ++run_;
        break;
      default:
        scanning = false;
        break;
    }
  }
  // A number that runs into a letter is malformed.
  if (finalTest && (SynIsLetter(At(run_)) || At(run_) == '_')) tokenID_ = tkUnknown;
}

}  // namespace qb::ide
