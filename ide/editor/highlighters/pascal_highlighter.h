// The Pascal highlighter: ordinary Pascal words, the device and memory-space
// words of the microcontroller dialect, binary constants ("%"), labels, asm
// blocks, and web links, image links and active-comment markers inside brace
// comments, directives and "//" comments.
#pragma once

#include <cstdint>
#include <string>

#include "ide/editor/highlighters/line_highlighter.h"

namespace qb::ide {

// Pascal language versions, in order.
enum TLanguageVersion : uint8_t { lv1, lv2, lv3, lv4, lv5, lv6, lv7, lv8, lv2005 };

class TSynPasSyn : public TSynLineHighlighter {
 public:
  enum TTokenKind : int {
    tkAsm = 0,
    tkComment = 1,
    tkIdentifier = 2,
    tkKey = 3,
    tkNull = 4,  // end of the line
    tkNumber = 5,
    tkSpace = 6,
    tkString = 7,
    tkSymbol = 8,
    tkUnknown = 9,
    tkFloat = 10,
    tkHex = 11,
    tkBinary = 12,
    tkDirec = 13,
    tkChar = 14,
    tkLabel = 15,
    tkHttp = 16,
    tkImg = 17,
    tkAC = 18,
  };
  // Range states carried from line to line.
  enum TRangeState : int {
    rsAnsi = 1,        // "(*" comment
    rsAnsiAsm = 2,     // "(*" comment begun in an asm block
    rsAsm = 3,         // asm block
    rsBor = 4,         // "{" comment
    rsBorAsm = 5,      // "{" comment begun in an asm block
    rsProperty = 6,    // property declaration
    rsExports = 7,     // exports clause
    rsDirective = 8,   // "{$" directive
    rsDirectiveAsm = 9,
    rsUnknown = 10,    // plain
    rsSlashComment = 12,  // "//" comment continued after a link; never left at a line end
  };

  TSynPasSyn();

  // --- highlighter contract ---
  std::string SampleSource() const override;
  std::string LanguageTitle() const override { return "Object Pascal"; }
  void BeginLine(std::string_view text, int lineIndex) override;
  void NextToken() override;
  bool AtLineEnd() const override { return tokenID_ == tkNull; }
  int TokenKind() const override;
  int RangeState() const override { return range_; }
  // A value that is no range state of this highlighter is taken as plain.
  void SetRangeState(int value) override;
  void ResetRangeState() override { range_ = rsUnknown; }

  // Below lv3 the package words are off; changes notify the editors.
  TLanguageVersion LanguageVersion() const { return languageVersion_; }
  void SetLanguageVersion(TLanguageVersion value);
  bool PackageSource() const { return packageSource_; }
  void SetPackageSource(bool value);

  TSynHighlighterAttributes* AsmAttri() const { return asmAttri_; }
  TSynHighlighterAttributes* CommentAttri() const { return commentAttri_; }
  TSynHighlighterAttributes* HttpAttri() const { return httpAttri_; }
  TSynHighlighterAttributes* ImgAttri() const { return imgAttri_; }
  TSynHighlighterAttributes* ACAttri() const { return acAttri_; }
  TSynHighlighterAttributes* DirectiveAttri() const { return directiveAttri_; }
  TSynHighlighterAttributes* IdentifierAttri() const { return identifierAttri_; }
  TSynHighlighterAttributes* KeyAttri() const { return keyAttri_; }
  TSynHighlighterAttributes* NumberAttri() const { return numberAttri_; }
  TSynHighlighterAttributes* FloatAttri() const { return floatAttri_; }
  TSynHighlighterAttributes* HexAttri() const { return hexAttri_; }
  TSynHighlighterAttributes* BinaryAttri() const { return binaryAttri_; }
  TSynHighlighterAttributes* SpaceAttri() const { return spaceAttri_; }
  TSynHighlighterAttributes* StringAttri() const { return stringAttri_; }
  TSynHighlighterAttributes* CharAttri() const { return charAttri_; }
  TSynHighlighterAttributes* SymbolAttri() const { return symbolAttri_; }
  TSynHighlighterAttributes* LabelAttri() const { return labelAttri_; }

 private:
  void Dispatch();
  void BraceBody();
  void AnsiBody();
  void SlashCommentToken();
  void LinkToken(TSynLink link);
  void IdentProc();
  void NumberProc();
  void StringProc();
  bool KeywordActive(int condition) const;

  int range_ = rsUnknown;
  int savedRange_ = rsUnknown;  // the range in force where the "//" comment began
  bool asmStart_ = false;       // the current token is the word "asm"
  TLanguageVersion languageVersion_ = lv2005;
  bool packageSource_ = true;

  TSynHighlighterAttributes* asmAttri_;
  TSynHighlighterAttributes* commentAttri_;
  TSynHighlighterAttributes* httpAttri_;
  TSynHighlighterAttributes* imgAttri_;
  TSynHighlighterAttributes* acAttri_;
  TSynHighlighterAttributes* directiveAttri_;
  TSynHighlighterAttributes* identifierAttri_;
  TSynHighlighterAttributes* keyAttri_;
  TSynHighlighterAttributes* numberAttri_;
  TSynHighlighterAttributes* floatAttri_;
  TSynHighlighterAttributes* hexAttri_;
  TSynHighlighterAttributes* binaryAttri_;
  TSynHighlighterAttributes* spaceAttri_;
  TSynHighlighterAttributes* stringAttri_;
  TSynHighlighterAttributes* charAttri_;
  TSynHighlighterAttributes* symbolAttri_;
  TSynHighlighterAttributes* labelAttri_;
};

}  // namespace qb::ide
