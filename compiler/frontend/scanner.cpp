/*
 * Cuts BASIC text into raw tokens and feeds them to a parser that keeps a sliding window of four
 * token slots. Setting a text scans its first token; each later Scan starts where run_ stopped and
 * picks a routine by the first character, which sets tokenID_ and moves run_ on. tokenID_ and
 * mode_ carry state between scans: the first keeps a comment going, the second marks an assembler
 * block. Advance drops blanks, comments and directives, counts lines and columns, and delays their
 * events until the token after them reaches slot 1. Set the text before calling Restart.
 */
#include "compiler/frontend/scanner.h"

#include <array>
#include <cstring>

#include "platform/text.h"

namespace qb {

using namespace platform;

namespace {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
// NUL counts as a line end, so loops that run to the line end also stop at the end of the text.
inline bool IsLineEnd(char c) { return c == 0 || c == '\r' || c == '\n'; }
// Characters 1-9, 11, 12 and 14-32 form space runs.
inline bool IsSpaceChar(char ch) {
  unsigned char c = static_cast<unsigned char>(ch);
  // NUL must stay out, or SpaceProc would run past the end of the text. CR and LF stay out so that
  // line ends come as tokens of their own, which Advance counts.
  return c >= 1 && c <= 32 && c != 10 && c != 13;
}
inline char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

// Built on the first call and kept from then on.
const std::array<char, 256>& LowerTable() {
  static const std::array<char, 256> table = [] {
    std::array<char, 256> t{};
    for (int c = 0; c < 256; ++c)
      t[static_cast<size_t>(c)] =
          static_cast<char>(platform::AnsiLowerChar(static_cast<unsigned char>(c)));
    return t;
  }();
  return table;
}

// Keyword test of the raw scanner: same length, every letter equal after
// conversion to upper case.
inline bool SameWord(const char* text, size_t len, std::string_view lowerWord) {
  // Only the text is converted, so lowerWord must already be in lower case: "DIM" matches "dim",
  // but no text would match an entry "Dim".
  if (lowerWord.size() != len) return false;
  for (size_t i = 0; i < len; ++i)
    if (LowerAscii(text[i]) != lowerWord[i]) return false;
  return true;
}

}  // namespace

// Maps byte for byte, so out gets the length of text and offsets agree in both. The cast matters:
// a negative char would index outside the table.
void LowerCaseInto(std::string_view text, std::string& out) {
  const auto& lower = LowerTable();
  out.resize(text.size());
  for (size_t i = 0; i < text.size(); ++i) out[i] = lower[static_cast<unsigned char>(text[i])];
}

// --- TSynVBSyn --------------------------------------------------------------

TSynVBSyn::TSynVBSyn() {
  // The attribute is handed over to AddAttribute; the fields below only point to it.
  auto add = [this](const char* name, TFontStyles style) {
    return AddAttribute(std::make_unique<TSynHighlighterAttributes>(name, style));
  };
  directiveAttri_ = add("Preprocessor", fsItalic);
  commentAttri_ = add("Comment", fsItalic);
  httpAttri_ = add("Web link", fsItalic | fsUnderline);
  asmAttri_ = add("Assembler", fsBold);
  imgAttri_ = add("Image link", fsItalic | fsUnderline);
  acAttri_ = add("Active comment", fsItalic | fsUnderline);
  identifierAttri_ = add("Identifier", 0);
  keyAttri_ = add("Reserved Word", fsBold);
  binaryAttri_ = add("Binary", 0);
  numberAttri_ = add("Number", 0);
  floatAttri_ = add("Float", 0);
  spaceAttri_ = add("Space", 0);
  stringAttri_ = add("String", 0);
  symbolAttri_ = add("Symbol", 0);
  hexAttri_ = add("Hexadecimal", 0);
  labelAttri_ = add("Label", 0);
  SetDefaultFilter("BASIC Files (*.qbas)|*.qbas");
  text_.clear();
  tokenID_ = tkUnknown;
  mode_ = rsNormal;
}

TSynVBSyn::~TSynVBSyn() = default;

TSynHighlighterAttributes* TSynVBSyn::DefaultAttributes(int index) const {
  switch (index) {
    case SYN_ATTR_COMMENT: return commentAttri_;
    case SYN_ATTR_IDENTIFIER: return identifierAttri_;
    case SYN_ATTR_KEYWORD: return keyAttri_;
    case SYN_ATTR_STRING: return stringAttri_;
    case SYN_ATTR_WHITESPACE: return spaceAttri_;
    case SYN_ATTR_SYMBOL: return symbolAttri_;
    case SYN_ATTR_HEX: return hexAttri_;
    case SYN_ATTR_LABEL: return labelAttri_;
    case SYN_ATTR_WEBLINK: return httpAttri_;
    case SYN_ATTR_ASSEMBLER: return asmAttri_;
    case SYN_ATTR_IMAGELINK: return imgAttri_;
    case SYN_ATTR_ACTIVECOMMENT: return acAttri_;
    // An index without an attribute here gives null, so callers must test the result.
    default: return nullptr;
  }
}

std::string TSynVBSyn::SampleSource() const {
  return "' Blink a LED\r\n"
         "program blink\r\n"
         "dim i as byte\r\n"
         "main:\r\n"
         "  for i = 0 to 9\r\n"
         "    PORTB = %00000001 xor PORTB\r\n"
         "  next\r\n"
         "  asm\r\n"
         "    ldi r16, $FF ; all outputs\r\n"
         "  end asm\r\n"
         "end.\r\n";
}

std::string TSynVBSyn::LanguageTitle() const { return "BASIC"; }

TSynHighlighterAttributes* TSynVBSyn::AttributeOfKind(int kind) const {
  switch (kind) {
    case tkComment: return commentAttri_;
    case tkIdentifier:
    case tkUnknown: return identifierAttri_;
    case tkKey: return keyAttri_;
    case tkNumber: return numberAttri_;
    case tkHex: return hexAttri_;
    case tkSpace: return spaceAttri_;
    case tkString: return stringAttri_;
    case tkSymbol: return symbolAttri_;
    case tkLabel: return labelAttri_;
    case tkAsm: return asmAttri_;
    case tkFloat: return floatAttri_;
    case tkBinary: return binaryAttri_;
    case tkDirective: return directiveAttri_;
    case tkHttp: return httpAttri_;
    case tkImg: return imgAttri_;
    case tkAC: return acAttri_;
    // Reached by tkNull among others, so there is no attribute at the end of the text.
    default: return nullptr;
  }
}

TSynHighlighterAttributes* TSynVBSyn::TokenAttributes() const {
  return AttributeOfKind(EffectiveKind());
}

void TSynVBSyn::SetText(std::string_view text, int lineIndex) {
  text_.assign(text);
  lineIndex_ = lineIndex;
  Start();
}

void TSynVBSyn::TakeText(std::string&& text, int lineIndex) {
  text_ = std::move(text);
  lineIndex_ = lineIndex;
  Start();
}

// Resetting tokenID_ keeps a comment of the former text from continuing here. mode_ is not reset:
// an assembler block opened in one text goes on in the next, as line-by-line scanning needs.
void TSynVBSyn::Start() {
  run_ = 0;
  tokenPos_ = 0;
  tokenID_ = tkUnknown;
  Scan();
}

TtkTokenKind TSynVBSyn::LinkAt(size_t pos) const {
  const char* p = text_.c_str() + pos;
  // Each test stops at the first mismatch, so it never reads past the NUL.
  char c0 = LowerAscii(p[0]);
  if (c0 == 'h') {
    if (LowerAscii(p[1]) == 't' && LowerAscii(p[2]) == 't' && LowerAscii(p[3]) == 'p') {
      size_t i = 4;
      if (LowerAscii(p[i]) == 's') ++i;
      if (p[i] == ':' && p[i + 1] == '/' && p[i + 2] == '/') return tkHttp;
    }
  } else if (c0 == 'i') {
    if (LowerAscii(p[1]) == 'm' && LowerAscii(p[2]) == 'g' && p[3] == ':' && p[4] == '/' &&
        p[5] == '/')
      return tkImg;
  } else if (c0 == 'a') {
    if (LowerAscii(p[1]) == 'c' && p[2] == ':') return tkAC;
  }
  return tkUnknown;
}

// The link ends before a blank, quote, apostrophe or line end. Since none of these can begin a
// link, Scan need not look for another one right after it.
void TSynVBSyn::LinkProc(TtkTokenKind kind) {
  tokenID_ = kind;
  size_t p = run_;
  for (;;) {
    char c = At(p);
    if (c == ' ' || c == '\r' || c == '\n' || c == '\'' || c == '"' || c == 0) break;
    ++p;
  }
  run_ = p;
}

void TSynVBSyn::Scan() {
  asmKeyword_ = false;
  tokenPos_ = run_;
  blockMark_ = 0;
  if (tokenID_ == tkComment || tokenID_ == tkHttp || tokenID_ == tkImg || tokenID_ == tkAC) {
    // Within a comment line: a link, the line end, or one more comment character.
    if (tokenID_ == tkComment) {
      TtkTokenKind link = LinkAt(run_);
      if (link != tkUnknown) {
        LinkProc(link);
        return;
      }
    }
    if (!IsLineEnd(At(run_))) {
      tokenID_ = tkComment;
      ++run_;
      return;
    }
  }
  // Also reached at the end of a comment line; the line-end token made there ends the comment
  // state.
  Dispatch();
}

void TSynVBSyn::Dispatch() {
  unsigned char c = static_cast<unsigned char>(At(run_));
  switch (c) {
    case 0:
      // run_ stays put, so further scans at the end keep giving tkNull.
      tokenID_ = tkNull;
      return;
    case '\n':
      tokenID_ = tkSpace;
      ++run_;
      return;
    case '\r':
      tokenID_ = tkSpace;
      ++run_;
      // CR LF must be one token, as Advance counts one line for each token holding LF.
      if (At(run_) == '\n') ++run_;
      return;
    case '"':
      StringProc();
      return;
    case '#':
      // In assembler code "#" begins a number such as "#12", not a directive.
      if (mode_ == rsAsm) NumberProc();
      else DirectiveProc();
      return;
    case '$':
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9':
      NumberProc();
      return;
    case '%':
      BinaryProc();
      return;
    case ';':
      // Outside assembler code the semicolon falls through and is a plain symbol.
      if (mode_ == rsAsm) {
        AsmCommentProc();
        return;
      }
      [[fallthrough]];
    case '&': case '(': case ')': case '*': case '+': case ',': case '-': case '.':
    case '/': case ':': case '=': case '[': case ']': case '^': case '{': case '}':
      tokenID_ = tkSymbol;
      ++run_;
      return;
    case '\'':
      CommentProc();
      return;
    case '<':
      LowerProc();
      return;
    case '>':
      GreaterProc();
      return;
    default:
      break;
  }
  if (IsIdentStart(static_cast<char>(c))) {
    IdentProc();
  } else if (IsSpaceChar(static_cast<char>(c))) {
    SpaceProc();
  } else {
    // Windows-1252 has no lead bytes: every other character is one token.
    tokenID_ = tkUnknown;
    ++run_;
  }
}

void TSynVBSyn::SpaceProc() {
  tokenID_ = tkSpace;
  size_t p = run_ + 1;
  while (IsSpaceChar(At(p))) ++p;
  run_ = p;
}

void TSynVBSyn::StringProc() {
  tokenID_ = tkString;
  size_t p = run_;
  // Three quotes in a row open a string that starts with a quote: """a" is one token. An empty
  // string "" has no third quote and ends in the loop below.
  if (At(p + 1) == '"' && At(p + 2) == '"') p += 2;
  char c;
  do {
    ++p;
    c = At(p);
  } while (c != '"' && !IsLineEnd(c));
  // Takes the closing quote or, in an unterminated string, the CR or LF. Advance corrects its line
  // count when that is an LF.
  if (c != 0) ++p;
  run_ = p;
}

void TSynVBSyn::DirectiveProc() {
  tokenID_ = tkDirective;
  size_t p = run_;
  char c;
  do {
    ++p;
    c = At(p);
  } while (!IsLineEnd(c) && c != '\'' && c != '#');
  // A closing "#" or the line-end character joins the token; an apostrophe is left for the next
  // Scan to open a comment. With CR LF only the CR is taken, and the LF follows as a space token.
  if (c != 0 && c != '\'') ++p;
  run_ = p;
}

void TSynVBSyn::NumberProc() {
  char c = At(run_);
  size_t p = run_ + 1;
  if (c == '$') {
    tokenID_ = tkHex;
    while (IsHexDigit(At(p)) || At(p) == 'x' || At(p) == 'X') ++p;
    run_ = p;
    return;
  }
  if (c == '0') {
    char n = At(p);
    // Without a hex digit after the x, "0x" is not hexadecimal and the number ends after the 0.
    if ((n == 'x' || n == 'X') && IsHexDigit(At(p + 1))) {
      tokenID_ = tkHex;
      ++p;
      while (IsHexDigit(At(p)) || At(p) == 'x' || At(p) == 'X') ++p;
      run_ = p;
      return;
    }
    if ((n == 'b' || n == 'B') && (At(p + 1) == '0' || At(p + 1) == '1')) {
      // Binary written as 0b101 is reported as tkHex; tkBinary is kept for the "%" form.
      tokenID_ = tkHex;
      ++p;
      for (char d = At(p); d == '0' || d == '1' || d == 'b' || d == 'B'; d = At(p)) ++p;
      run_ = p;
      return;
    }
  }
  tokenID_ = tkNumber;
  for (;;) {
    char d = At(p);
    if (IsDigit(d)) {
      ++p;
    } else if (d == '.') {
      // Stopping before the first dot leaves "1" a tkNumber instead of a float.
      if (At(p + 1) == '.') break;  // 1..5: the range dots are symbols
      tokenID_ = tkFloat;
      ++p;
    } else if (d == 'E' || d == 'e') {
      tokenID_ = tkFloat;
      // A sign is accepted only directly after this letter: "1e-5" is one float, while "1-5" gives
      // three tokens.
      ++p;
    } else if ((d == '+' || d == '-') && tokenID_ == tkFloat &&
               (At(p - 1) == 'E' || At(p - 1) == 'e')) {
      ++p;
    } else {
      break;
    }
  }
  run_ = p;
}

void TSynVBSyn::BinaryProc() {
  tokenID_ = tkBinary;
  size_t p = run_ + 1;
  while (At(p) == '0' || At(p) == '1') ++p;
  run_ = p;
}

// Stopping before a link lets the next Scan find it, as tokenID_ is then tkComment.
void TSynVBSyn::CommentProc() {
  // From the current character to the line end or the start of a link.
  tokenID_ = tkComment;
  size_t p = run_ + 1;
  for (;;) {
    char c = At(p);
    if (IsLineEnd(c)) break;
    if ((c == 'h' || c == 'H' || c == 'i' || c == 'I' || c == 'a' || c == 'A') &&
        LinkAt(p) != tkUnknown)
      break;
    ++p;
  }
  run_ = p;
}

// Unlike CommentProc it does not look for links, so the whole rest of the line is one token.
void TSynVBSyn::AsmCommentProc() {
  tokenID_ = tkComment;
  size_t p = run_ + 1;
  while (!IsLineEnd(At(p))) ++p;
  run_ = p;
}

// Makes "<=", "<>" and "<<" single symbols.
void TSynVBSyn::LowerProc() {
  tokenID_ = tkSymbol;
  size_t p = run_ + 1;
  if (At(p) == '=' || At(p) == '>') ++p;
  if (At(p) == '<') ++p;
  run_ = p;
}

void TSynVBSyn::GreaterProc() {
  tokenID_ = tkSymbol;
  size_t p = run_ + 1;
  if (At(p) == '=') ++p;
  if (At(p) == '>') ++p;
  run_ = p;
}

// Looks the word up by the sum of its letter values, then compares it with the entries of that
// bucket. Different words can share a sum, so the comparison is what decides.
void TSynVBSyn::IdentProc() {
  const char* start = text_.c_str() + run_;
  size_t len = 0;
  int hash = 0;
  for (unsigned char c; CharTables.Ident[c = static_cast<unsigned char>(start[len])]; ++len)
    hash += CharTables.LetterValue[c];
  identLength_ = static_cast<int>(len);
  tokenID_ = tkIdentifier;
  // The sum grows with the word's length, and one past the last bucket cannot be a keyword.
  if (hash < KeywordBucketCount) {
    for (const TKeywordEntry& e : KeywordBucket(hash)) {
      if (!SameWord(start, len, e.Word)) continue;
      tokenID_ = e.Kind;
      blockMark_ = e.BlockMark;
      switch (e.Action) {
        case kaAsm: {
          asmKeyword_ = true;
          // In "end asm" the word "end" has already set rsNormal; without this look back over four
          // characters "asm" would open the block again.
          bool afterEnd = run_ >= 4 && LowerAscii(At(run_ - 4)) == 'e' &&
                          LowerAscii(At(run_ - 3)) == 'n' && LowerAscii(At(run_ - 2)) == 'd';
          if (!afterEnd) mode_ = rsAsm;
          break;
        }
        case kaEnd:
          mode_ = rsNormal;
          break;
        case kaRem:
          // The rest of the line is one comment that begins with the word.
          run_ += len - 1;
          CommentProc();
          return;
        case kaNone:
          break;
      }
      break;
    }
  }
  run_ += len;
  // Overrides the keyword kind too. The colon is not part of the label and comes next as a symbol.
  if (At(run_) == ':') tokenID_ = tkLabel;
}

// --- TBasicParser -----------------------------------------------------------

TBasicParser::TBasicParser() {
  for (auto& slot : slots_) slot = std::make_unique<TToken>();
}

TBasicParser::~TBasicParser() = default;

// Fills the window so that the first token is in slot 1, with the two after it in slots 2 and 3.
// Clearing pending_ drops events of the former text that were never raised.
void TBasicParser::Restart() {
  pending_.clear();
  for (auto& slot : slots_) *slot = TToken();
  serials_ = {};
  line_ = 1;
  column_ = 1;
  lineStart_ = true;
  // Setting the text has already scanned its first raw token; scanning again here would lose it.
  Advance(false);
  Advance(true);
  Advance(true);
}

// Collects the events found before one token under a single item, in source order. The item
// carries nextSerial_, the serial that Advance gives to that token at its end.
void TBasicParser::Queue(std::string_view text, int32_t line, int32_t column,
                         const TDirecEvent& event, bool& created) {
  if (!created) {
    pending_.push_back(TDirecInsertItem{nextSerial_, {}});
    created = true;
  }
  pending_.back().Items.push_back(TDirecInfo{std::string(text), line, column, event});
}

// Moves the window on by one token: shifts the slots, raises the events due, then reads a new
// token into slot 3. While handlers run, slots_[3] is null, so they may only look at slots 0 to 2.
void TBasicParser::Advance(bool scanFirst) {
  // The token leaving the window is reused for the new second next token.
  std::unique_ptr<TToken> token = std::move(slots_[0]);
  slots_[0] = std::move(slots_[1]);
  slots_[1] = std::move(slots_[2]);
  slots_[2] = std::move(slots_[3]);
  serials_[0] = serials_[1];
  serials_[1] = serials_[2];
  serials_[2] = serials_[3];

  if (scanFirst) Scan();

  // Tokens are read two ahead, so an event waits two more calls until its token reaches slot 1.
  // Serial 0 marks a slot that holds no token yet.
  if (!pending_.empty() && pending_.front().Token == serials_[1] && serials_[1] != 0) {
    TDirecInsertItem item = std::move(pending_.front());
    // Taken off the queue before the handlers run, so that the loop does not depend on what they
    // do to pending_.
    pending_.pop_front();
    for (const TDirecInfo& info : item.Items) {
      if (!info.Event) continue;
      info.Event(info.Text, info.Line, info.Column);
    }
  }

  // Skip blanks, line ends, comments and directives; the events they raise
  // belong to the token made below.
  bool created = false;
  for (;;) {
    TtkTokenKind kind = RawKind();
    if (kind != tkDirective && kind != tkSpace && kind != tkNull && kind != tkComment) break;
    std::string_view text = TokenView();
    switch (kind) {
      case tkSpace:
        if (text.find('\n') != std::string_view::npos) {
          ++line_;
          column_ = 1;
          lineStart_ = true;
        } else if (text.size() == 1 && text[0] == '\t') {
          // A run of exactly one tab moves the column by 9, from 1 to 10; other runs move it by
          // their length.
          column_ += 9;
        } else {
          column_ += static_cast<int32_t>(text.size());
        }
        break;
      case tkComment:
        // The preprocessor's marker comments frame included text. They are queued with column 0,
        // and other comments raise nothing.
        if (OnIncludedLine && (text.find(":ps:") != std::string_view::npos ||
                               text.find(":pe:") != std::string_view::npos))
          Queue(text, line_, 0, OnIncludedLine, created);
        column_ += static_cast<int32_t>(text.size());
        break;
      case tkDirective:
        if (onDirective) Queue(text, line_, column_, onDirective, created);
        column_ += static_cast<int32_t>(text.size());
        // With LF line ends the directive holds its line end: count it.
        if (!text.empty() && text.back() == '\n') {
          ++line_;
          column_ = 1;
          lineStart_ = true;
        }
        break;
      default:
        break;
    }
    Scan();
    // tkNull is among the skipped kinds, so without this exit the loop would never end. The end of
    // the text thus becomes a token as well.
    if (RawKind() == tkNull) break;
  }

  std::string_view text = TokenView();
  token->Text.assign(text);
  LowerCaseInto(text, token->LowText);
  // run_ is already past the token, so its length is taken off to get the start.
  token->Offset = RunPosition() - static_cast<int32_t>(text.size());
  token->Kind = EffectiveKind();
  token->BlockMark = BlockMark();
  token->Line = line_;
  token->Column = column_;
  // Blanks and comments do not clear lineStart_, so an indented token still counts as first on its
  // line.
  token->FirstOnLine = lineStart_;
  lineStart_ = false;
  column_ += static_cast<int32_t>(text.size());
  // An unterminated string in a text with LF line ends holds its line end.
  if (!text.empty() && text.back() == '\n') {
    // Done after the token took its line, so the string keeps the line it began on.
    ++line_;
    column_ = 1;
    lineStart_ = true;
  }
  slots_[3] = std::move(token);
  // Must come last: Queue used this same serial for the events found in this call.
  serials_[3] = nextSerial_++;
}

}  // namespace qb
