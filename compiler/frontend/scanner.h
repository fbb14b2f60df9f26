// The BASIC scanner in two layers.
//
// TSynVBSyn scans raw tokens out of one text and classifies them; it is also
// the editor's highlighter for BASIC files. The whole text is scanned as one:
// line ends are ordinary characters (space tokens).
//
// TBasicParser turns raw tokens into TToken objects held in a window of four
// (previous, current, next, second next). It skips blanks, line ends, comments
// and directives, counts lines and columns, and queues the directives and
// include markers it skips as events that fire when the token behind them
// becomes the current token.
//
// Calling order: construct; assign onDirective and OnIncludedLine (optional);
// SetText(whole preprocessed source, 1); Restart(); then one Advance(true) per
// consumed token.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/frontend/keywords.h"
#include "platform/synhighlighter.h"

namespace qb {

using platform::TSynCustomHighlighter;
using platform::TSynHighlighterAttributes;

// Scanner modes (the range state of the BASIC highlighter).
enum TVBRangeState : int {
  rsNormal = 0,
  rsAsm = 1,  // inside an asm ... end asm block
};

// The raw scanner and BASIC highlighter.
class TSynVBSyn : public TSynCustomHighlighter {
 public:
  TSynVBSyn();
  ~TSynVBSyn() override;

  // --- highlighter contract ---
  // 0 comment, 1 identifier, 2 reserved word, 3 string, 4 space, 5 symbol,
  // 6 hexadecimal, 7 label, 9 web link, 10 assembler, 11 image link,
  // 12 active comment; null for any other index.
  TSynHighlighterAttributes* DefaultAttributes(int index) const override;
  std::string SampleSource() const override;
  std::string LanguageTitle() const override;
  // Same as SetText; the editor hands one line at a time.
  void BeginLine(std::string_view text, int lineIndex) override { SetText(text, lineIndex); }
  void NextToken() override { Scan(); }
  bool AtLineEnd() const override { return AtEnd(); }
  std::string TokenText() const override { return std::string(TokenView()); }
  int TokenStart() const override { return static_cast<int>(tokenPos_); }
  // The effective kind (what the token is drawn as).
  int TokenKind() const override { return EffectiveKind(); }
  TSynHighlighterAttributes* TokenAttributes() const override;
  int RangeState() const override { return GetMode(); }
  void SetRangeState(int value) override { SetMode(value); }
  void ResetRangeState() override { ResetMode(); }

  // --- the scanner ---
  // Takes (a copy of) the text, puts the run position to 0 and the raw kind to
  // tkUnknown, then scans the first raw token. The mode is kept. The line index
  // is kept for the editor only.
  void SetText(std::string_view text, int lineIndex);
  // The same, taking the text over without a copy.
  void TakeText(std::string&& text, int lineIndex);
  // Scans one raw token.
  void Scan();
  // True when the raw kind is tkNull (the end of the text).
  bool AtEnd() const { return tokenID_ == tkNull; }
  // The characters from the raw token's start to the run position.
  std::string_view TokenView() const {
    return std::string_view(text_.data() + tokenPos_, run_ - tokenPos_);
  }
  TtkTokenKind RawKind() const { return tokenID_; }
  // In assembler mode every raw kind but comment, end, space and directive is
  // reported as tkAsm, except for the keyword "asm" itself.
  TtkTokenKind EffectiveKind() const {
    if (mode_ == rsAsm && !asmKeyword_ && tokenID_ != tkComment && tokenID_ != tkNull &&
        tokenID_ != tkSpace && tokenID_ != tkDirective)
      return tkAsm;
    return tokenID_;
  }
  uint8_t BlockMark() const { return blockMark_; }
  int GetMode() const { return mode_; }
  void SetMode(int mode) { mode_ = mode == rsAsm ? rsAsm : rsNormal; }
  void ResetMode() { mode_ = rsNormal; }
  // 0-based index of the next character to scan.
  int RunPosition() const { return static_cast<int>(run_); }
  int LineIndex() const { return lineIndex_; }
  const std::string& Text() const { return text_; }

  // Display attributes by effective kind (null for tkNull).
  TSynHighlighterAttributes* AttributeOfKind(int kind) const;

  TSynHighlighterAttributes* DirectiveAttri() const { return directiveAttri_; }
  TSynHighlighterAttributes* CommentAttri() const { return commentAttri_; }
  TSynHighlighterAttributes* HttpAttri() const { return httpAttri_; }
  TSynHighlighterAttributes* AsmAttri() const { return asmAttri_; }
  TSynHighlighterAttributes* ImgAttri() const { return imgAttri_; }
  TSynHighlighterAttributes* ACAttri() const { return acAttri_; }
  TSynHighlighterAttributes* IdentifierAttri() const { return identifierAttri_; }
  TSynHighlighterAttributes* KeyAttri() const { return keyAttri_; }
  TSynHighlighterAttributes* BinaryAttri() const { return binaryAttri_; }
  TSynHighlighterAttributes* NumberAttri() const { return numberAttri_; }
  TSynHighlighterAttributes* FloatAttri() const { return floatAttri_; }
  TSynHighlighterAttributes* SpaceAttri() const { return spaceAttri_; }
  TSynHighlighterAttributes* StringAttri() const { return stringAttri_; }
  TSynHighlighterAttributes* SymbolAttri() const { return symbolAttri_; }
  TSynHighlighterAttributes* HexAttri() const { return hexAttri_; }
  TSynHighlighterAttributes* LabelAttri() const { return labelAttri_; }

 private:
  void Start();
  void Dispatch();
  void SpaceProc();
  void StringProc();
  void DirectiveProc();
  void NumberProc();
  void BinaryProc();
  void CommentProc();
  void AsmCommentProc();
  void IdentProc();
  void LowerProc();
  void GreaterProc();
  // Kind of the link starting at pos (tkHttp, tkImg, tkAC) or tkUnknown.
  TtkTokenKind LinkAt(size_t pos) const;
  void LinkProc(TtkTokenKind kind);
  char At(size_t pos) const { return text_[pos]; }

  std::string text_;  // always NUL-terminated (std::string keeps a NUL at size())
  size_t run_ = 0;
  size_t tokenPos_ = 0;
  TtkTokenKind tokenID_ = tkUnknown;
  uint8_t blockMark_ = 0;
  int mode_ = rsNormal;
  bool asmKeyword_ = false;
  int identLength_ = 0;
  int lineIndex_ = 0;

  TSynHighlighterAttributes* directiveAttri_ = nullptr;
  TSynHighlighterAttributes* commentAttri_ = nullptr;
  TSynHighlighterAttributes* httpAttri_ = nullptr;
  TSynHighlighterAttributes* asmAttri_ = nullptr;
  TSynHighlighterAttributes* imgAttri_ = nullptr;
  TSynHighlighterAttributes* acAttri_ = nullptr;
  TSynHighlighterAttributes* identifierAttri_ = nullptr;
  TSynHighlighterAttributes* keyAttri_ = nullptr;
  TSynHighlighterAttributes* binaryAttri_ = nullptr;
  TSynHighlighterAttributes* numberAttri_ = nullptr;
  TSynHighlighterAttributes* floatAttri_ = nullptr;
  TSynHighlighterAttributes* spaceAttri_ = nullptr;
  TSynHighlighterAttributes* stringAttri_ = nullptr;
  TSynHighlighterAttributes* symbolAttri_ = nullptr;
  TSynHighlighterAttributes* hexAttri_ = nullptr;
  TSynHighlighterAttributes* labelAttri_ = nullptr;
};

// One token of the window.
class TToken {
 public:
  std::string Text;     // as written
  std::string LowText;  // lower case; the compiler compares this one
  int32_t Offset = 0;   // 0-based offset of the first character in the text
  int32_t Line = 1;     // 1-based line of the first character
  int32_t Column = 1;   // column of the first character
  uint8_t Kind = tkUnknown;  // effective kind (TtkTokenKind)
  uint8_t BlockMark = 0;     // TBlockMark
  // True for the first token after a line end (and for the first token of the
  // text).
  bool FirstOnLine = false;

  bool IsString() const { return Kind == tkString; }
  bool IsIdentifier() const { return Kind == tkIdentifier; }
  bool IsKeyword() const { return Kind == tkKey; }
  bool IsInteger() const { return Kind == tkNumber || Kind == tkHex || Kind == tkBinary; }
  bool IsFloat() const { return Kind == tkFloat; }
  bool IsLabel() const { return Kind == tkLabel; }
  bool IsEnd() const { return Kind == tkNull; }
  // The token as messages name it: its text, or the end of the file.
  std::string MessageText() const { return IsEnd() ? std::string("end of file") : Text; }
};

// Receives a skipped directive or include marker: its text, its line and
// its column (0 for an include marker).
using TDirecEvent = std::function<void(const std::string& DirecText, int32_t ALineNumber, int32_t AColumn)>;

// One queued event.
struct TDirecInfo {
  std::string Text;
  int32_t Line = -1;
  int32_t Column = -1;
  TDirecEvent Event;
};

// The events queued in front of one token.
struct TDirecInsertItem {
  uint64_t Token = 0;  // serial number of the token the events belong to
  std::vector<TDirecInfo> Items;
};

// The token window over the raw scanner.
class TBasicParser : public TSynVBSyn {
 public:
  TBasicParser();
  ~TBasicParser() override;

  // Shifts the window by one token: the previous token goes, the next token
  // becomes current and a new second next token is made. With scanFirst the
  // raw scanner first moves past the token it stands on.
  void Advance(bool scanFirst);
  // Empties the pending events, puts line and column to 1 and fills the
  // window: the current token is then the first token of the text. Call once
  // after SetText; the scanner is not rewound.
  void Restart();

  TToken& PreviousToken() const { return *slots_[0]; }
  TToken& CurrentToken() const { return *slots_[1]; }
  TToken& LookaheadToken() const { return *slots_[2]; }        // the next token
  TToken& SecondLookaheadToken() const { return *slots_[3]; }  // the one after it

  // Running line and column of the raw scanner (of the next token to make).
  int32_t Line() const { return line_; }
  int32_t Column() const { return column_; }

  // A directive left in the text, with its line and column.
  TDirecEvent onDirective;
  // An include marker comment (":ps:" / ":pe:"), with its line.
  TDirecEvent OnIncludedLine;

 private:
  void Queue(std::string_view text, int32_t line, int32_t column, const TDirecEvent& event,
             bool& created);

  std::array<std::unique_ptr<TToken>, 4> slots_;
  std::array<uint64_t, 4> serials_{};
  uint64_t nextSerial_ = 1;
  int32_t line_ = 1;
  int32_t column_ = 1;
  bool lineStart_ = true;
  std::deque<TDirecInsertItem> pending_;
};

// Lower case of 8-bit text as the compiler compares names.
void LowerCaseInto(std::string_view text, std::string& out);

}  // namespace qb
