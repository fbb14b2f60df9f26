// The C highlighter: C and C++ words, the device and memory-space words of
// the microcontroller dialect, "0b" binary constants, preprocessor lines with
// continuation, asm statements and blocks, and web links, image links and
// active-comment markers inside comments.
#pragma once

#include <string>

#include "ide/editor/highlighters/line_highlighter.h"

namespace qb::ide {

class TSynCppSyn : public TSynLineHighlighter {
 public:
  enum TTokenKind : int {
    tkAsm = 0,
    tkComment = 1,
    tkDirective = 2,
    tkIdentifier = 3,
    tkKey = 4,
    tkNull = 5,  // end of the line
    tkNumber = 6,
    tkSpace = 7,
    tkString = 8,
    tkSymbol = 9,
    tkUnknown = 10,  // illegal character or malformed number
    tkChar = 11,
    tkFloat = 12,
    tkHex = 13,
    tkOctal = 14,
    tkBinary = 15,
    tkHttp = 16,
    tkImg = 17,
    tkAC = 18,
  };
  enum TRangeState : int {
    rsUnknown = 0,           // plain
    rsAnsiC = 1,             // "/*" comment
    rsAnsiCAsm = 2,          // "/*" comment begun in an asm statement
    rsAnsiCAsmBlock = 3,     // "/*" comment begun in an asm block
    rsAsm = 4,               // asm statement: to ";" or the end of the line
    rsAsmBlock = 5,          // asm block: from "{" after an asm word to "}"
    rsDirectiveComment = 7,  // "/*" comment begun in a preprocessor line
    rsMultiLineString = 10,  // string continued from the line before
    rsMultiLineDirective = 11,
    rsLinkComment = 12,      // "//" comment continued after a link
    rsMultiLineComment = 13, // "//" comment continued from the line before
  };

  TSynCppSyn();

  // --- highlighter contract ---
  std::string SampleSource() const override;
  std::string LanguageTitle() const override { return "C/C++"; }
  void BeginLine(std::string_view text, int lineIndex) override;
  void NextToken() override;
  bool AtLineEnd() const override { return tokenID_ == tkNull; }
  int TokenKind() const override;
  int RangeState() const override { return range_; }
  void SetRangeState(int value) override { range_ = value; }
  void ResetRangeState() override { range_ = rsUnknown; }

  TSynHighlighterAttributes* AsmAttri() const { return asmAttri_; }
  TSynHighlighterAttributes* CommentAttri() const { return commentAttri_; }
  TSynHighlighterAttributes* IdentifierAttri() const { return identifierAttri_; }
  TSynHighlighterAttributes* InvalidAttri() const { return invalidAttri_; }
  TSynHighlighterAttributes* KeyAttri() const { return keyAttri_; }
  TSynHighlighterAttributes* NumberAttri() const { return numberAttri_; }
  TSynHighlighterAttributes* CharAttri() const { return charAttri_; }
  TSynHighlighterAttributes* FloatAttri() const { return floatAttri_; }
  TSynHighlighterAttributes* HexAttri() const { return hexAttri_; }
  TSynHighlighterAttributes* OctalAttri() const { return octalAttri_; }
  TSynHighlighterAttributes* SpaceAttri() const { return spaceAttri_; }
  TSynHighlighterAttributes* StringAttri() const { return stringAttri_; }
  TSynHighlighterAttributes* SymbolAttri() const { return symbolAttri_; }
  TSynHighlighterAttributes* BinaryAttri() const { return binaryAttri_; }
  TSynHighlighterAttributes* DirecAttri() const { return direcAttri_; }
  TSynHighlighterAttributes* HttpAttri() const { return httpAttri_; }
  TSynHighlighterAttributes* ImgAttri() const { return imgAttri_; }
  TSynHighlighterAttributes* ACAttri() const { return acAttri_; }

 private:
  void Dispatch();
  void BlockCommentBody(bool links);
  void LineCommentBody();
  void LinkToken(TSynLink link);
  void DirectiveBody();
  void StringBody();
  void CharProc();
  void IdentProc();
  void NumberProc(bool atPoint);
  void SymbolProc(unsigned char c);
  bool FirstOnLine(size_t p) const;

  int range_ = rsUnknown;
  bool asmStart_ = false;        // the current token is an asm word or the "{" after it
  bool openingComment_ = false;  // a preprocessor line stopped before its "/*"

  TSynHighlighterAttributes* asmAttri_;
  TSynHighlighterAttributes* commentAttri_;
  TSynHighlighterAttributes* identifierAttri_;
  TSynHighlighterAttributes* invalidAttri_;
  TSynHighlighterAttributes* keyAttri_;
  TSynHighlighterAttributes* numberAttri_;
  TSynHighlighterAttributes* charAttri_;
  TSynHighlighterAttributes* floatAttri_;
  TSynHighlighterAttributes* hexAttri_;
  TSynHighlighterAttributes* octalAttri_;
  TSynHighlighterAttributes* spaceAttri_;
  TSynHighlighterAttributes* stringAttri_;
  TSynHighlighterAttributes* symbolAttri_;
  TSynHighlighterAttributes* binaryAttri_;
  TSynHighlighterAttributes* direcAttri_;
  TSynHighlighterAttributes* httpAttri_;
  TSynHighlighterAttributes* imgAttri_;
  TSynHighlighterAttributes* acAttri_;
};

}  // namespace qb::ide
