/*
 * Scans markup one line at a time with a small state machine. The range says what is expected next
 * (text, an element name, attributes, a value, or the rest of a comment, quoted value or CDATA
 * section), and the token functions both read and set it. The range is kept from one line to the
 * next, so a construct left open goes on there. One scanner serves HTML and XML, and the only
 * difference in scanning is whether the CDATA attribute exists.
 */
#include "ide/editor/highlighters/markup_highlighters.h"

namespace qb::ide {

namespace {

// Characters of element, attribute and entity names.
bool IsNameChar(unsigned char c) {
  return SynIsIdentChar(c) || c == '-' || c == '.' || c == ':' || c >= 128;
}

// The single "&" makes both registrations run; "&&" would skip the second when the first answers
// false.
const bool kMarkupRegistered =
    platform::RegisterPlaceableHighlighter("TSynHTMLSyn", "HTML",
                                           [] { return std::make_unique<TSynHTMLSyn>(); }) &
    platform::RegisterPlaceableHighlighter("TSynXMLSyn", "XML",
                                           [] { return std::make_unique<TSynXMLSyn>(); });

}  // namespace

TSynMarkupSyn::TSynMarkupSyn(bool cdata) {
  (void)kMarkupRegistered;
  commentAttri_ = NewAttribute("Comment", fsItalic);
  elementAttri_ = NewAttribute("Element Name", fsBold);
  attributeNameAttri_ = NewAttribute("Attribute Name");
  attributeValueAttri_ = NewAttribute("Attribute Value");
  entityAttri_ = NewAttribute("Entity");
  textAttri_ = NewAttribute("Text");
  spaceAttri_ = NewAttribute("Space");
  symbolAttri_ = NewAttribute("Symbol");
  // Being non-null also serves as the switch that turns on CDATA scanning and the rsCData range.
  if (cdata) cdataAttri_ = NewAttribute("CDATA");
  ServeDefaults({{platform::SYN_ATTR_COMMENT, commentAttri_},
                 {platform::SYN_ATTR_IDENTIFIER, attributeNameAttri_},
                 {platform::SYN_ATTR_KEYWORD, elementAttri_},
                 {platform::SYN_ATTR_STRING, attributeValueAttri_},
                 {platform::SYN_ATTR_WHITESPACE, spaceAttri_},
                 {platform::SYN_ATTR_SYMBOL, symbolAttri_}});
  // The order must follow the numbers of TTokenKind, since the kind is used as the index.
  SetKindAttributes({nullptr, textAttri_, spaceAttri_, symbolAttri_, elementAttri_,
                     attributeNameAttri_, attributeValueAttri_, commentAttri_, entityAttri_,
                     cdataAttri_});
}

TSynHTMLSyn::TSynHTMLSyn() : TSynMarkupSyn(false) {
  SetDefaultFilter("HTML Files (*.htm;*.html)|*.htm;*.html");
}

TSynXMLSyn::TSynXMLSyn() : TSynMarkupSyn(true) {
  SetDefaultFilter("XML Files (*.xml;*.qlk)|*.xml;*.qlk");
}

void TSynMarkupSyn::SetRangeState(int value) {
  const bool known = value >= rsText && value <= rsCData && (value != rsCData || cdataAttri_);
  range_ = known ? value : rsText;
}

// The range is not touched here: it must hold the state at the end of the line before, or be
// reset, before the call. The first token is already scanned on return.
void TSynMarkupSyn::BeginLine(std::string_view text, int lineIndex) {
  TakeLine(text, lineIndex);
  NextToken();
}

bool TSynMarkupSyn::StartsWith(std::string_view text) const {
  for (size_t i = 0; i < text.size(); ++i)
    if (End(run_ + i) || At(run_ + i) != static_cast<unsigned char>(text[i])) return false;
  return true;
}

// When the line ends before the closing mark, the range stays as it is and the next line goes on
// with the same body.
void TSynMarkupSyn::BodyUntil(std::string_view closing) {
  while (!LineEndAt(run_)) {
    if (StartsWith(closing)) {
      run_ += closing.size();
      range_ = rsText;
      return;
    }
    ++run_;
  }
}

// A closing quote leads back into the tag, not to text, because more attributes may follow.
// Without one the quoted range lasts into the next line.
void TSynMarkupSyn::QuotedBody(unsigned char quote) {
  while (!LineEndAt(run_)) {
    if (At(run_++) == quote) {
      range_ = rsTag;
      return;
    }
  }
}

// The order of the tests matters. Line ends come first, so they are never part of a body; open
// bodies come before blanks, so spaces inside a comment or quoted value stay in its token.
void TSynMarkupSyn::NextToken() {
  tokenPos_ = run_;
  if (LineEndToken(tkNull, tkSpace)) return;
  switch (range_) {
    case rsComment:
      tokenID_ = tkComment;
      BodyUntil("-->");
      return;
    case rsCData:
      tokenID_ = tkCData;
      BodyUntil("]]>");
      return;
    case rsDoubleQuoted:
    case rsSingleQuoted:
      tokenID_ = tkAttributeValue;
      QuotedBody(range_ == rsDoubleQuoted ? '"' : '\'');
      return;
    default:
      break;
  }
  if (SynIsBlank(At(run_))) {
    tokenID_ = tkSpace;
    SkipBlanks();
    // A blank ends the wait for an element name, so in "< a" the "a" is coloured as an attribute
    // name. The rsValue range outlives blanks, so "a = b" still finds its value.
    if (range_ == rsTagName) range_ = rsTag;
    return;
  }
  switch (range_) {
    case rsTagName:
    case rsTag:
      TagToken();
      return;
    case rsValue:
      ValueToken();
      return;
    default:
      TextToken();
      return;
  }
}

void TSynMarkupSyn::TextToken() {
  // Needed because TagToken also comes here, with a tag still open.
  range_ = rsText;
  const unsigned char c = At(run_);
  if (c == '<') {
    if (StartsWith("<!--")) {
      tokenID_ = tkComment;
      // The range is set before the body is scanned, since BodyUntil puts it back to text when it
      // finds the closing mark on this line.
      range_ = rsComment;
      run_ += 4;
      BodyUntil("-->");
    } else if (cdataAttri_ && StartsWith("<![CDATA[")) {
      tokenID_ = tkCData;
      range_ = rsCData;
      run_ += 9;
      BodyUntil("]]>");
    } else {
      tokenID_ = tkSymbol;
      range_ = rsTagName;
      const unsigned char next = At(run_ + 1);
      run_ += next == '/' || next == '?' || next == '!' ? 2 : 1;
    }
    return;
  }
  if (c == '&') {
    // "&name;", "&#123;" or "&#x1F;"; the ";" may be missing.
    size_t p = run_ + 1;
    if (At(p) == '#') {
      ++p;
      if ((At(p) == 'x' || At(p) == 'X') && SynIsHexDigit(At(p + 1))) {
        ++p;
        while (SynIsHexDigit(At(p))) ++p;
      } else {
        while (SynIsDigit(At(p))) ++p;
      }
    } else {
      while (IsNameChar(At(p))) ++p;
    }
    // Something must follow the "&" or "&#": for "&;" the character before p is the "&" itself, so
    // the "&" becomes text.
    if (SynIsIdentChar(At(p - 1))) {
      tokenID_ = tkEntity;
      run_ = At(p) == ';' ? p + 1 : p;
      return;
    }
  }
  tokenID_ = tkText;
  // The first character is taken unseen, so that a lone "&" still moves the scan forward.
  ++run_;
  while (!LineEndAt(run_) && !SynIsBlank(At(run_)) && At(run_) != '<' && At(run_) != '&')
    ++run_;
}

void TSynMarkupSyn::TagToken() {
  const unsigned char c = At(run_);
  const unsigned char next = At(run_ + 1);
  tokenID_ = tkSymbol;
  if (c == '>') {
    range_ = rsText;
    ++run_;
  } else if ((c == '/' || c == '?') && next == '>') {
    range_ = rsText;
    run_ += 2;
  } else if (c == '<') {
    // The tag before was never closed; a new one starts.
    TextToken();
  } else if (c == '=') {
    range_ = rsValue;
    ++run_;
  } else if (c == '"' || c == '\'') {
    range_ = c == '"' ? rsDoubleQuoted : rsSingleQuoted;
    tokenID_ = tkAttributeValue;
    ++run_;
    QuotedBody(c);
  } else if (IsNameChar(c)) {
    // Only the first name after the opening mark is the element: in "<a href" the "a" is
    // tkElement, the range becomes rsTag, and "href" is tkAttributeName.
    tokenID_ = range_ == rsTagName ? tkElement : tkAttributeName;
    range_ = rsTag;
    while (IsNameChar(At(run_))) ++run_;
  } else {
    ++run_;
  }
}

void TSynMarkupSyn::ValueToken() {
  const unsigned char c = At(run_);
  // Quotes and tag marks are handled as in a tag; in "a=>" the value is missing and the ">" closes
  // the tag.
  if (c == '"' || c == '\'' || c == '>' || c == '<') {
    range_ = rsTag;
    TagToken();
    return;
  }
  // An unquoted value runs to a blank or the end of the tag.
  tokenID_ = tkAttributeValue;
  range_ = rsTag;
  while (!LineEndAt(run_) && !SynIsBlank(At(run_)) && At(run_) != '>') ++run_;
}

}  // namespace qb::ide
