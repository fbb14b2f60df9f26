// Two small highlighters for markup, so that HTML pages (".htm", ".html"),
// the XML of device descriptions (".qlk") and of the active comments read
// well: they colour tags (the "<", "</", "<?", "<!", ">", "/>" and "?>"
// marks and the element name), attribute names and their values (quoted
// values may hold ">" and span lines), "<!-- -->" comments over any number
// of lines, entities ("&amp;", "&#10;", "&#x1F;") and the text between tags.
// The XML highlighter also knows "<![CDATA[ ... ]]>" sections. Nothing is
// checked: any text scans.
#pragma once

#include <string>

#include "ide/editor/highlighters/line_highlighter.h"

namespace qb::ide {

class TSynMarkupSyn : public TSynLineHighlighter {
 public:
  enum TTokenKind : int {
    tkNull = 0,  // end of the line
    tkText = 1,
    tkSpace = 2,
    tkSymbol = 3,  // tag marks and "="
    tkElement = 4,
    tkAttributeName = 5,
    tkAttributeValue = 6,
    tkComment = 7,
    tkEntity = 8,
    tkCData = 9,
  };
  enum TRangeState : int {
    rsText = 0,
    rsComment = 1,
    rsTagName = 2,   // after "<": the element name comes
    rsTag = 3,       // inside a tag, among the attributes
    rsValue = 4,     // after "=": the value comes
    rsDoubleQuoted = 5,
    rsSingleQuoted = 6,
    rsCData = 7,
  };

  void BeginLine(std::string_view text, int lineIndex) override;
  void NextToken() override;
  bool AtLineEnd() const override { return tokenID_ == tkNull; }
  int TokenKind() const override { return tokenID_; }
  int RangeState() const override { return range_; }
  // A value that is no range state of this highlighter is taken as text.
  void SetRangeState(int value) override;
  void ResetRangeState() override { range_ = rsText; }

  TSynHighlighterAttributes* TextAttri() const { return textAttri_; }
  TSynHighlighterAttributes* SpaceAttri() const { return spaceAttri_; }
  TSynHighlighterAttributes* SymbolAttri() const { return symbolAttri_; }
  TSynHighlighterAttributes* ElementAttri() const { return elementAttri_; }
  TSynHighlighterAttributes* AttributeNameAttri() const { return attributeNameAttri_; }
  TSynHighlighterAttributes* AttributeValueAttri() const { return attributeValueAttri_; }
  TSynHighlighterAttributes* CommentAttri() const { return commentAttri_; }
  TSynHighlighterAttributes* EntityAttri() const { return entityAttri_; }
  // Null in the HTML highlighter.
  TSynHighlighterAttributes* CDataAttri() const { return cdataAttri_; }

 protected:
  explicit TSynMarkupSyn(bool cdata);

 private:
  void TextToken();
  void TagToken();
  void ValueToken();
  void QuotedBody(unsigned char quote);
  // Takes everything up to and including the closing mark, or to the line end.
  void BodyUntil(std::string_view closing);
  bool StartsWith(std::string_view text) const;

  int range_ = rsText;
  TSynHighlighterAttributes* textAttri_;
  TSynHighlighterAttributes* spaceAttri_;
  TSynHighlighterAttributes* symbolAttri_;
  TSynHighlighterAttributes* elementAttri_;
  TSynHighlighterAttributes* attributeNameAttri_;
  TSynHighlighterAttributes* attributeValueAttri_;
  TSynHighlighterAttributes* commentAttri_;
  TSynHighlighterAttributes* entityAttri_;
  TSynHighlighterAttributes* cdataAttri_ = nullptr;
};

class TSynHTMLSyn : public TSynMarkupSyn {
 public:
  TSynHTMLSyn();
  std::string LanguageTitle() const override { return "HTML"; }
};

class TSynXMLSyn : public TSynMarkupSyn {
 public:
  TSynXMLSyn();
  std::string LanguageTitle() const override { return "XML"; }
};

}  // namespace qb::ide
