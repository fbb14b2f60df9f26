// The HTML and XML highlighters: token tables written from their rules.
#include <gtest/gtest.h>

#include "ide/editor/highlighters/markup_highlighters.h"
#include "tests/ide_highlighters/highlighter_table.h"

namespace qb::test {
namespace test_markup {
namespace {

using ide::TSynHTMLSyn;
using ide::TSynMarkupSyn;
using ide::TSynXMLSyn;

// Kinds: 1 text, 2 space, 3 symbol, 4 element name, 5 attribute name,
// 6 attribute value, 7 comment, 8 entity, 9 CDATA. Ranges: 0 text,
// 1 comment, 3 inside a tag, 5 inside a double-quoted value, 7 CDATA.
constexpr int kReset = TTableCase::kReset;

// What both highlighters scan alike.
const std::vector<TTableCase>& CommonCases() {
  // Built on the first call and kept, since both test cases borrow it by reference. Offsets count
  // bytes, so each token starts where the one before it ends: the value "x>y" with its quotes
  // starts at 9 and is 5 bytes long, which puts the closing ">" of the tag at 14. Spaces are
  // tokens of their own in text and in tags, but stay part of a comment. An "&" that starts no
  // entity is plain text.
  static const std::vector<TTableCase> cases = {
      {"a quoted value holding \">\", and text after the closing tag",
       kReset,
       {{"<a title=\"x>y\">text</a> tail",
         {{3, 0, "<"}, {4, 1, "a"}, {2, 2, " "}, {5, 3, "title"}, {3, 8, "="},
          {6, 9, "\"x>y\""}, {3, 14, ">"}, {1, 15, "text"}, {3, 19, "</"}, {4, 21, "a"},
          {3, 22, ">"}, {2, 23, " "}, {1, 24, "tail"}},
         0}}},
      {"a comment over three lines",
       kReset,
       {{"x <!-- a", {{1, 0, "x"}, {2, 1, " "}, {7, 2, "<!-- a"}}, 1},
        {"  <b> &amp;", {{7, 0, "  <b> &amp;"}}, 1},
        {"c --> d", {{7, 0, "c -->"}, {2, 5, " "}, {1, 6, "d"}}, 0}}},
      {"entities",
       kReset,
       {{"a &amp; &#10; &#x1F; & b",
         {{1, 0, "a"}, {2, 1, " "}, {8, 2, "&amp;"}, {2, 7, " "}, {8, 8, "&#10;"}, {2, 13, " "},
          {8, 14, "&#x1F;"}, {2, 20, " "}, {1, 21, "&"}, {2, 22, " "}, {1, 23, "b"}},
         0}}},
      {"a tag and a value over lines",
       kReset,
       {{"<img src='a.png'",
         {{3, 0, "<"}, {4, 1, "img"}, {2, 4, " "}, {5, 5, "src"}, {3, 8, "="},
          {6, 9, "'a.png'"}},
         3},
        {"  alt=b >", {{2, 0, "  "}, {5, 2, "alt"}, {3, 5, "="}, {6, 6, "b"}, {2, 7, " "},
                       {3, 8, ">"}}, 0},
        {"<p title=\"a", {{3, 0, "<"}, {4, 1, "p"}, {2, 2, " "}, {5, 3, "title"}, {3, 8, "="},
                          {6, 9, "\"a"}}, 5},
        {"b\">", {{6, 0, "b\""}, {3, 2, ">"}}, 0},
        {"<!DOCTYPE html>",
         {{3, 0, "<!"}, {4, 2, "DOCTYPE"}, {2, 9, " "}, {5, 10, "html"}, {3, 14, ">"}},
         0}}},
  };
  return cases;
}

// HTML gets the shared cases only; anything added to them must hold for XML as well.
TEST(MarkupHighlighter, HtmlTokenTables) {
  ExpectTables([] { return std::make_unique<TSynHTMLSyn>(); }, CommonCases());
}

TEST(MarkupHighlighter, XmlTokenTables) {
  ExpectTables([] { return std::make_unique<TSynXMLSyn>(); }, CommonCases());
  // Inside a CDATA section "<" opens no tag, so "<![CDATA[a<b]]>" is a single token of 15 bytes
  // and the text "x" follows at 15. A section left open ends its line in range 7, and the next
  // line goes on as CDATA up to and including "]]>", after which "<e/>" is read as a tag again.
  ExpectTables([] { return std::make_unique<TSynXMLSyn>(); },
               {{"declaration and CDATA",
                 kReset,
                 {{"<?xml version=\"1.0\"?>",
                   {{3, 0, "<?"}, {4, 2, "xml"}, {2, 5, " "}, {5, 6, "version"}, {3, 13, "="},
                    {6, 14, "\"1.0\""}, {3, 19, "?>"}},
                   0},
                  {"<![CDATA[a<b]]>x", {{9, 0, "<![CDATA[a<b]]>"}, {1, 15, "x"}}, 0},
                  {"<![CDATA[ a", {{9, 0, "<![CDATA[ a"}}, 7},
                  {"b ]]> <e/>", {{9, 0, "b ]]>"}, {2, 5, " "}, {3, 6, "<"}, {4, 7, "e"},
                                  {3, 8, "/>"}}, 0}}}});
}

// Compares the two classes where they differ: names, title, filter and the CDATA attribute. Two
// lines scanned by the XML highlighter then tie token kinds to attributes.
TEST(MarkupHighlighter, AttributesAndAnswers) {
  TSynHTMLSyn html;
  TSynXMLSyn xml;
  std::vector<std::string> htmlNames, xmlNames;
  for (int i = 0; i < html.AttrCount(); ++i) htmlNames.push_back(html.Attribute(i)->Name());
  for (int i = 0; i < xml.AttrCount(); ++i) xmlNames.push_back(xml.Attribute(i)->Name());
  EXPECT_EQ(htmlNames, (std::vector<std::string>{"Attribute Name", "Attribute Value", "Comment",
                                                 "Element Name", "Entity", "Space", "Symbol",
                                                 "Text"}));
  // XML has the eight HTML names plus "CDATA", which sorts in at index 2 and moves the later ones
  // up by one. Code that works on both classes should therefore look attributes up by name, not by
  // index.
  EXPECT_EQ(xmlNames, (std::vector<std::string>{"Attribute Name", "Attribute Value", "CDATA",
                                                "Comment", "Element Name", "Entity", "Space",
                                                "Symbol", "Text"}));
  // The accessor can be called on the HTML highlighter too, but gives null there, so shared code
  // has to check it before use.
  EXPECT_EQ(html.CDataAttri(), nullptr);
  EXPECT_EQ(html.LanguageTitle(), "HTML");
  EXPECT_EQ(xml.LanguageTitle(), "XML");
  EXPECT_EQ(html.DefaultFilter(), "HTML Files (*.htm;*.html)|*.htm;*.html");
  EXPECT_EQ(xml.DefaultFilter(), "XML Files (*.xml;*.qlk)|*.xml;*.qlk");
  EXPECT_EQ(xml.DefaultAttributes(0), xml.CommentAttri());
  // The general index numbers are mapped onto markup: 2, the keyword index in the C and Pascal
  // highlighters, gives the element name, and 3, their string index, gives the attribute value.
  EXPECT_EQ(xml.DefaultAttributes(2), xml.ElementAttri());
  EXPECT_EQ(xml.DefaultAttributes(3), xml.AttributeValueAttri());
  EXPECT_EQ(xml.DefaultAttributes(6), nullptr);

  xml.BeginLine("<![CDATA[x]]>", 0);
  EXPECT_EQ(xml.TokenAttributes(), xml.CDataAttri());
  // No range reset is needed in between, because the CDATA section closed within its one token.
  // Had it stayed open, "&lt;" would be read as more CDATA instead of an entity.
  xml.BeginLine("&lt;", 0);
  EXPECT_EQ(xml.TokenAttributes(), xml.EntityAttri());
}

}  // namespace
}  // namespace test_markup
}  // namespace qb::test
