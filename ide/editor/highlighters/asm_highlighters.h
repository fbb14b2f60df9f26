// The assembler highlighters, in two schemes.
//
// Bucket table (TSynAvrAsmSyn, TSyn8051AsmSyn): keywords from a fixed table of
// hash buckets; "{" and "/*" comments span lines (the range state). The AVR
// class colours ".asm" and ".lst" pages and tokenizes whole assembler files for
// the background parse: there a run of blanks takes the line breaks after it
// too, and a comment token may hold line breaks.
//
// Keyword list (TSynPicAsmSyn, TSynPic32AsmSyn, TSynArmAsmSyn, TSynFT900AsmSyn,
// TSyndsPicAsmSyn): keywords split out of one keyword text per class; symbols,
// "//" comments and "^" special comments; no state from line to line.
#pragma once

#include <string>
#include <string_view>

#include "ide/editor/highlighters/line_highlighter.h"

namespace qb::ide {

// What both schemes share: the line and the number scanner.
class TSynAsmHighlighter : public TSynLineHighlighter {
 public:
  bool AtLineEnd() const override { return tokenID_ == kNullKind; }
  int TokenKind() const override { return tokenID_; }

 protected:
  // The end-of-line kind in both schemes.
  static constexpr int kNullKind = 3;
  // "$", "#" or a digit, then ".", digits, "A".."F", "H", "a".."f", "h"; an
  // "x" after a "0" takes the hex digits that follow it.
  void SkipNumber();
};

class TSynBucketAsmSyn : public TSynAsmHighlighter {
 public:
  enum TTokenKind : int {
    tkComment = 0,
    tkIdentifier = 1,
    tkKey = 2,
    tkNull = 3,
    tkNumber = 4,
    tkSpace = 5,  // blanks, control characters, CR and LF
    tkString = 6,
  };
  enum TRangeState : int {
    rsUnknown = 0,
    rsBraceComment = 1,
    rsCComment = 2,
    rsString = 3,  // does not carry over: a line begun in it is scanned as plain
  };

  std::string SampleSource() const override;
  std::string LanguageTitle() const override { return "8051 Asm"; }
  void BeginLine(std::string_view text, int lineIndex) override;
  void NextToken() override;
  int RangeState() const override { return range_; }
  void SetRangeState(int value) override { range_ = value; }
  void ResetRangeState() override { range_ = rsUnknown; }

  TSynHighlighterAttributes* CommentAttri() const { return commentAttri_; }
  TSynHighlighterAttributes* IdentifierAttri() const { return identifierAttri_; }
  TSynHighlighterAttributes* KeyAttri() const { return keyAttri_; }
  TSynHighlighterAttributes* NumberAttri() const { return numberAttri_; }
  TSynHighlighterAttributes* SpaceAttri() const { return spaceAttri_; }
  TSynHighlighterAttributes* StringAttri() const { return stringAttri_; }
  TSynHighlighterAttributes* TestAttri() const { return testAttri_; }
  TSynHighlighterAttributes* LabelAttri() const { return labelAttri_; }

 protected:
  struct TScheme {
    const TSynKeywordBuckets* Keywords;
    bool LettersOnly;  // the keyword test looks at the leading letters and "_" only
    int TestKind;      // -1 when the class has no test kind
    int LabelKind;
    int OtherKind;
  };
  explicit TSynBucketAsmSyn(const TScheme& scheme);

 private:
  void Dispatch();
  void CommentBody();
  void IdentProc();

  TScheme scheme_;
  int range_ = rsUnknown;
  TSynHighlighterAttributes* commentAttri_;
  TSynHighlighterAttributes* identifierAttri_;
  TSynHighlighterAttributes* keyAttri_;
  TSynHighlighterAttributes* numberAttri_;
  TSynHighlighterAttributes* spaceAttri_;
  TSynHighlighterAttributes* stringAttri_;
  TSynHighlighterAttributes* testAttri_;
  TSynHighlighterAttributes* labelAttri_;
};

class TSynAvrAsmSyn : public TSynBucketAsmSyn {
 public:
  enum : int { tkLabel = 7, tkOther = 8 };
  TSynAvrAsmSyn();
};

class TSyn8051AsmSyn : public TSynBucketAsmSyn {
 public:
  enum : int { tkTest = 7, tkLabel = 8, tkOther = 9 };
  TSyn8051AsmSyn();
};

class TSynKeywordListAsmSyn : public TSynAsmHighlighter {
 public:
  enum TTokenKind : int {
    tkComment = 0,
    tkIdentifier = 1,  // also other characters
    tkKey = 2,
    tkNull = 3,
    tkNumber = 4,
    tkSpace = 5,
    tkString = 6,
    tkSymbol = 7,
    tkLabel = 8,
    tkSpecialComment = 9,
    tkUnknown = 10,
  };

  std::string LanguageTitle() const override { return "x86 Assembly"; }
  void BeginLine(std::string_view text, int lineIndex) override;
  void NextToken() override;
  // No state is carried from line to line.
  int RangeState() const override { return 0; }
  void SetRangeState(int) override {}
  void ResetRangeState() override {}

  TSynHighlighterAttributes* CommentAttri() const { return commentAttri_; }
  TSynHighlighterAttributes* SpecialCommentAttri() const { return specialCommentAttri_; }
  TSynHighlighterAttributes* IdentifierAttri() const { return identifierAttri_; }
  TSynHighlighterAttributes* KeyAttri() const { return keyAttri_; }
  TSynHighlighterAttributes* NumberAttri() const { return numberAttri_; }
  TSynHighlighterAttributes* SpaceAttri() const { return spaceAttri_; }
  TSynHighlighterAttributes* StringAttri() const { return stringAttri_; }
  TSynHighlighterAttributes* SymbolAttri() const { return symbolAttri_; }
  TSynHighlighterAttributes* LabelAttri() const { return labelAttri_; }

 protected:
  // The keyword text must outlive the highlighter (static text): its words
  // are the runs of word characters (IdentifierChars) in it.
  explicit TSynKeywordListAsmSyn(std::string_view keywordText);

 private:
  void Dispatch();
  void IdentProc();
  void StringProc(unsigned char quote);

  TSynKeywordBuckets keywords_;
  TSynHighlighterAttributes* commentAttri_;
  TSynHighlighterAttributes* specialCommentAttri_;
  TSynHighlighterAttributes* identifierAttri_;
  TSynHighlighterAttributes* keyAttri_;
  TSynHighlighterAttributes* numberAttri_;
  TSynHighlighterAttributes* spaceAttri_;
  TSynHighlighterAttributes* stringAttri_;
  TSynHighlighterAttributes* symbolAttri_;
  TSynHighlighterAttributes* labelAttri_;
};

class TSynPicAsmSyn : public TSynKeywordListAsmSyn {
 public:
  TSynPicAsmSyn();
};

class TSynPic32AsmSyn : public TSynKeywordListAsmSyn {
 public:
  TSynPic32AsmSyn();
};

class TSynArmAsmSyn : public TSynKeywordListAsmSyn {
 public:
  TSynArmAsmSyn();
};

class TSynFT900AsmSyn : public TSynKeywordListAsmSyn {
 public:
  TSynFT900AsmSyn();
};

class TSyndsPicAsmSyn : public TSynKeywordListAsmSyn {
 public:
  TSyndsPicAsmSyn();
};

}  // namespace qb::ide
