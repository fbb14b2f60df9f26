// Object text: the component text that stores screens. Reading goes from
// text to a tree of objects, rows and values (ParseObjectText) and from the
// tree to registered objects (ReadComponent); writing goes the other way.
// Screen files come from other users: nesting, text and binary lengths are
// bounded and every error names its line.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "designer/diagram/persistent.h"

namespace qb::diagram {

// A malformed object text: the message ends with " on line N".
class EParserError : public std::runtime_error {
 public:
  EParserError(const std::string& what, int line)
      : std::runtime_error(what + " on line " + std::to_string(line)), Line(line) {}
  int Line;
};

struct TTextRow;

struct TTextItem {
  std::vector<TTextRow> Rows;
};

struct TTextValue {
  enum TKind { Integer, Float, String, Ident, Set, Binary, List, Collection } Kind = Integer;
  std::string Text;                 // number token, string bytes, identifier, binary bytes
  std::vector<std::string> Members; // Set
  std::vector<TTextValue> Items;    // List
  std::vector<TTextItem> CollectionItems;
  int Line = 0;
};

struct TTextRow {
  std::string Name;
  TTextValue Value;
  int Line = 0;
};

struct TTextObject {
  std::string Name;
  std::string ClassName;
  std::vector<TTextRow> Rows;
  std::vector<TTextObject> Children;
  int Line = 0;
};

struct TObjectTextLimits {
  int MaxDepth = 64;                          // nested objects, lists and collections together
  size_t MaxTextLength = 1u << 20;            // one text value, in bytes
  size_t MaxBinaryLength = 64u << 20;         // one binary value, in bytes
};

TTextObject ParseObjectText(const std::string& text, const TObjectTextLimits& limits = {});
// For texts holding several objects back to back (the screens of a designer
// file): reads the object at pos (line: the line pos stands on) and moves
// both past its "end"; what follows is not looked at.
TTextObject ParseObjectTextAt(const std::string& text, size_t& pos, int& line, const TObjectTextLimits& limits = {});
// Writes the tree; lineBreak is "\r\n" for the screen files, "\n" elsewhere.
std::string WriteObjectText(const TTextObject& object, const std::string& lineBreak = "\r\n");

// Floating-point value in fixed notation with 18 digits after the point,
// correctly rounded from the double's exact value; "NAN", "INF" and "-INF"
// for the values that are no finite number (the reader takes them back).
std::string FormatFloat18(double value);

// Objects <-> tree. ReadComponent makes the objects through the registry
// ("Class X not found on line N"); rows that no published property takes are
// kept on the object and written back.
std::unique_ptr<TComponent> ReadComponent(const TTextObject& tree, const TClassRegistry& registry);
TTextObject ComponentToText(TComponent& component);

std::unique_ptr<TComponent> ObjectTextToComponent(const std::string& text, const TClassRegistry& registry);
std::string ComponentToObjectText(TComponent& component, const std::string& lineBreak = "\r\n");

}  // namespace qb::diagram
