/*
 * Turns components into an indented object text and back, with a tree of TTextObject between the
 * two. Reading parses the text into the tree, then creates each object by its class name and
 * applies its rows as properties. Writing collects the rows of the published properties into a
 * tree and prints it. Values at their defaults are mostly left out, so the reader depends on
 * constructors to supply them. Rows that match no settable property are kept on the object and
 * written again after the known ones. Bad input ends in an EParserError that carries a line
 * number.
 */
#include "designer/diagram/object_text.h"

#include "designer/diagram/blocks.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <strings.h>

namespace qb::diagram {

namespace {

constexpr size_t kLineLength = 64;     // characters of text per piece
constexpr size_t kBytesPerLine = 32;   // bytes of binary data per line

bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// "NAN", "INF" or "-INF" (any letter case, an optional sign): the forms a
// value that is not a finite number is written in.
bool NonFinite(const std::string& text, double& out) {
  // The sign is stepped over and exactly three letters must remain: "+nan" has size 4 = 1 + 3 and
  // passes, "INFO" does not.
  size_t at = text.empty() || (text[0] != '-' && text[0] != '+') ? 0 : 1;
  if (text.size() != at + 3) return false;
  if (strcasecmp(text.c_str() + at, "NAN") == 0) {
    out = std::numeric_limits<double>::quiet_NaN();
    return true;
  }
  if (strcasecmp(text.c_str() + at, "INF") != 0) return false;
  out = text[0] == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A recursive descent parser: each method starts at Pos, takes its own piece and leaves Pos behind
// it. Line grows wherever a line feed is passed, in blanks and inside binary data. The text and
// the limits are held by reference and must outlive the parser.
class Parser {
 public:
  Parser(const std::string& text, const TObjectTextLimits& limits) : S(text), Limits(limits) {}

  TTextObject Root() {
    SkipBlanks();
    TTextObject root = Object(1);
    SkipBlanks();
    if (Pos < S.size()) Fail("Text after the last end");
    return root;
  }

  // One object from Pos on; Pos and Line then stand after its "end".
  TTextObject Next(size_t& pos, int& line) {
    Pos = pos, Line = line;
    SkipBlanks();
    TTextObject obj = Object(1);
    // The caller's position is written only after success, so it is unchanged when parsing throws.
    // Blanks after the "end" are left for the next call, which skips them itself.
    pos = Pos, line = Line;
    return obj;
  }

 private:
  const std::string& S;
  const TObjectTextLimits& Limits;
  size_t Pos = 0;
  int Line = 1;

  [[noreturn]] void Fail(const std::string& what) const { throw EParserError(what, Line); }

  void SkipBlanks() {
    while (Pos < S.size()) {
      const char c = S[Pos];
      // Only the line feed counts, so a CR LF pair is one line.
      if (c == '\n') ++Line;
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') ++Pos;
      else break;
    }
  }

  bool AtEnd() { SkipBlanks(); return Pos >= S.size(); }
  // Looking ahead also moves Pos past blanks. '\0' reports the end of the text, so callers can
  // compare without a bounds check.
  char Peek() { SkipBlanks(); return Pos < S.size() ? S[Pos] : '\0'; }

  void Expect(char c) {
    if (Peek() != c) Fail(std::string("'") + c + "' expected");
    ++Pos;
  }

  // An identifier, with dots for property paths.
  std::string Identifier() {
    SkipBlanks();
    if (Pos >= S.size() || !IsIdentStart(S[Pos])) Fail("Identifier expected");
    const size_t start = Pos;
    // A dot belongs to the name only when another name follows it: "Pen.Color" is one identifier,
    // while "Pen." stops before the dot.
    while (Pos < S.size() && (IsIdentChar(S[Pos]) || (S[Pos] == '.' && Pos + 1 < S.size() && IsIdentStart(S[Pos + 1]))))
      ++Pos;
    return S.substr(start, Pos - start);
  }

  void CheckDepth(int depth) {
    // Bounds the recursion, and with it the stack. The root is level 1; child objects, lists and
    // collections each add a level.
    if (depth > Limits.MaxDepth) Fail("Nesting too deep (more than " + std::to_string(Limits.MaxDepth) + " levels)");
  }

  TTextObject Object(int depth) {
    CheckDepth(depth);
    TTextObject obj;
    obj.Line = Line;
    const std::string word = Identifier();
    // All three words open an object, but the tree does not keep which one was read; the writer
    // prints "object".
    if (strcasecmp(word.c_str(), "object") != 0 && strcasecmp(word.c_str(), "inherited") != 0 &&
        strcasecmp(word.c_str(), "inline") != 0)
      Fail("'object' expected");
    // Taken again now that Identifier has skipped the blanks, so it is the line of the keyword
    // itself.
    obj.Line = Line;
    std::string first = Identifier();
    // The first word is a name only when a colon follows: "object A: TB" has both, "object TB" has
    // just the class.
    if (Peek() == ':') {
      ++Pos;
      obj.Name = first;
      obj.ClassName = Identifier();
    } else {
      obj.ClassName = first;
    }
    if (Peek() == '[') {  // a child position of a framed form
      ++Pos;
      // The position is checked for form and dropped; children keep the order of the text.
      Number();
      Expect(']');
    }
    for (;;) {
      if (AtEnd()) Fail("'end' expected");
      // Remembered because a nested object has to read its own keyword again from the start.
      const size_t save = Pos;
      const int saveLine = Line;
      const std::string word = Identifier();
      if (strcasecmp(word.c_str(), "end") == 0) return obj;
      if (strcasecmp(word.c_str(), "object") == 0 || strcasecmp(word.c_str(), "inherited") == 0 ||
          strcasecmp(word.c_str(), "inline") == 0) {
        Pos = save, Line = saveLine;
        obj.Children.push_back(Object(depth + 1));
        continue;
      }
      // Rows must come before the children, so after the first child only another object or "end"
      // may follow.
      if (!obj.Children.empty()) Fail("'end' expected");
      obj.Rows.push_back(Row(word, depth));
    }
  }

  TTextRow Row(const std::string& name, int depth) {
    TTextRow row;
    row.Name = name;
    row.Line = Line;
    Expect('=');
    row.Value = Value(depth);
    return row;
  }

  // Returns the number as it was written, such as "-12", "$FF" or "1.5e-3". Conversion waits until
  // the property's kind is known.
  std::string Number() {
    SkipBlanks();
    const size_t start = Pos;
    if (Pos < S.size() && (S[Pos] == '-' || S[Pos] == '+')) ++Pos;
    if (Pos < S.size() && S[Pos] == '$') {
      ++Pos;
      const size_t digits = Pos;
      while (Pos < S.size() && HexValue(S[Pos]) >= 0) ++Pos;
      if (Pos == digits) Fail("Number expected");
      return S.substr(start, Pos - start);
    }
    const size_t digits = Pos;
    while (Pos < S.size() && IsDigit(S[Pos])) ++Pos;
    if (Pos < S.size() && S[Pos] == '.') {
      ++Pos;
      while (Pos < S.size() && IsDigit(S[Pos])) ++Pos;
    }
    if (Pos == digits) Fail("Number expected");
    if (Pos < S.size() && (S[Pos] == 'e' || S[Pos] == 'E')) {
      ++Pos;
      if (Pos < S.size() && (S[Pos] == '-' || S[Pos] == '+')) ++Pos;
      const size_t exp = Pos;
      while (Pos < S.size() && IsDigit(S[Pos])) ++Pos;
      // An exponent needs digits of its own, so "1e" and "1e+" are refused.
      if (Pos == exp) Fail("Number expected");
    }
    return S.substr(start, Pos - start);
  }

  // Pieces in apostrophes and #codes, joined directly or by "+".
  std::string Text() {
    // Collects the decoded bytes over all pieces: 'It''s'#13#10 + 'x' gives It's, a carriage
    // return, a line feed and x.
    std::string out;
    for (;;) {
      SkipBlanks();
      bool any = false;
      while (Pos < S.size() && (S[Pos] == '\'' || S[Pos] == '#')) {
        any = true;
        if (S[Pos] == '\'') {
          ++Pos;
          for (;;) {
            // A quoted piece may not cross a line end; longer texts are continued with "+".
            if (Pos >= S.size() || S[Pos] == '\n' || S[Pos] == '\r') Fail("Unterminated string");
            if (S[Pos] == '\'') {
              // Two apostrophes in a row stand for one inside the text; a single one closes the
              // piece.
              if (Pos + 1 < S.size() && S[Pos + 1] == '\'') {
                out += '\'';
                Pos += 2;
                continue;
              }
              ++Pos;
              break;
            }
            out += S[Pos++];
          }
        } else {
          ++Pos;
          long code = 0;
          // Counts the digits taken, eight at the most; none at all is an error.
          size_t n = 0;
          if (Pos < S.size() && S[Pos] == '$') {
            ++Pos;
            while (Pos < S.size() && HexValue(S[Pos]) >= 0 && n < 8) code = code * 16 + HexValue(S[Pos++]), ++n;
          } else {
            while (Pos < S.size() && IsDigit(S[Pos]) && n < 8) code = code * 10 + (S[Pos++] - '0'), ++n;
          }
          if (n == 0) Fail("Character code expected");
          // Each code becomes one byte of the string, so 255 is the highest that fits.
          if (code > 255) Fail("Character code " + std::to_string(code) + " does not fit in 8-bit text");
          out += char(code);
        }
        // The length runs on across "+" joins, so the limit holds for the whole text and not for
        // one piece.
        if (out.size() > Limits.MaxTextLength) Fail("Text longer than " + std::to_string(Limits.MaxTextLength) + " bytes");
      }
      if (!any) Fail("String expected");
      // Blanks without a "+" end the text, which is what keeps neighbouring strings in a list
      // apart.
      if (Peek() != '+') return out;
      ++Pos;
    }
  }

  std::string Binary() {
    ++Pos;  // {
    std::string out;
    // The first digit of a byte waits here, -1 meaning none. It survives blanks and line ends, so
    // a pair may be split between lines.
    int high = -1;
    for (;;) {
      if (Pos >= S.size()) Fail("Unterminated binary value");
      const char c = S[Pos++];
      if (c == '}') break;
      if (c == '\n') ++Line;
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
      const int v = HexValue(c);
      if (v < 0) Fail("Invalid binary value");
      if (high < 0) {
        high = v;
      } else {
        // For "4A" the waiting 4 and the new 10 give 4 * 16 + 10 = 74.
        out += char(high * 16 + v);
        high = -1;
        if (out.size() > Limits.MaxBinaryLength)
          Fail("Binary value longer than " + std::to_string(Limits.MaxBinaryLength) + " bytes");
      }
    }
    if (high >= 0) Fail("Odd number of hexadecimal digits in binary value");
    return out;
  }

  // The first character decides the kind of value. Lists and collection items come back here for
  // their contents, one level deeper.
  TTextValue Value(int depth) {
    TTextValue v;
    const char c = Peek();
    // Read after Peek has skipped blanks, so errors name the line where the value starts and not
    // the line of its property.
    v.Line = Line;
    if (c == '\'' || c == '#') {
      v.Kind = TTextValue::String;
      v.Text = Text();
    } else if (c == '[') {
      v.Kind = TTextValue::Set;
      ++Pos;
      // "[]" is a valid empty set, but a comma must be followed by another name.
      if (Peek() != ']') {
        for (;;) {
          v.Members.push_back(Identifier());
          if (Peek() == ',') {
            ++Pos;
            continue;
          }
          break;
        }
      }
      Expect(']');
    } else if (c == '(') {
      CheckDepth(depth + 1);
      v.Kind = TTextValue::List;
      ++Pos;
      while (Peek() != ')') {
        // At the end of the text Peek gives '\0', which is not the bracket, so the loop has to
        // test for the end itself.
        if (AtEnd()) Fail("')' expected");
        v.Items.push_back(Value(depth + 1));
      }
      ++Pos;
    } else if (c == '<') {
      CheckDepth(depth + 1);
      v.Kind = TTextValue::Collection;
      ++Pos;
      while (Peek() != '>') {
        if (AtEnd()) Fail("'>' expected");
        if (strcasecmp(Identifier().c_str(), "item") != 0) Fail("'item' expected");
        if (Peek() == '[') {
          ++Pos;
          // The item's number is dropped; items are numbered by their order in the text.
          Number();
          Expect(']');
        }
        TTextItem item;
        for (;;) {
          if (AtEnd()) Fail("'end' expected");
          const std::string word = Identifier();
          if (strcasecmp(word.c_str(), "end") == 0) break;
          item.Rows.push_back(Row(word, depth + 1));
        }
        v.CollectionItems.push_back(std::move(item));
      }
      ++Pos;
    } else if (c == '{') {
      v.Kind = TTextValue::Binary;
      v.Text = Binary();
    } else if (double d; (c == '-' || c == '+') && Pos + 4 <= S.size() && NonFinite(S.substr(Pos, 4), d) &&
                         (Pos + 4 == S.size() || !IsIdentChar(S[Pos + 4]))) {
      // Tested ahead of plain numbers, which also start with a sign but would fail for want of
      // digits. "-INFO" is not taken, as the next character continues the word. Unsigned INF and
      // NAN become identifiers below, and ParseFloat accepts them in that form too.
      v.Kind = TTextValue::Float;  // "-INF"
      v.Text = S.substr(Pos, 4);
      Pos += 4;
    } else if (IsDigit(c) || c == '-' || c == '+' || c == '$') {
      v.Text = Number();
      // E is also a hexadecimal digit, so "$1E" must be kept from counting as a float with an
      // exponent.
      v.Kind = v.Text.find_first_of(".eE") != std::string::npos && v.Text.find('$') == std::string::npos
                   ? TTextValue::Float
                   : TTextValue::Integer;
    } else if (IsIdentStart(c)) {
      v.Kind = TTextValue::Ident;
      v.Text = Identifier();
    } else if (c == '\0') {
      Fail("Value expected at the end of the text");
    } else {
      Fail(std::string("Invalid value starting with '") + c + "'");
    }
    return v;
  }
};

// Prints a tree by appending to Out. Nesting counts levels of two spaces, and text that continues
// a value on a new line is indented deeper than its row.
class Writer {
 public:
  explicit Writer(const std::string& lineBreak) : Break(lineBreak) {}
  std::string Out;

  void Object(const TTextObject& obj, int nesting) {
    Indent(nesting);
    Out += "object ";
    if (!obj.Name.empty()) {
      Out += obj.Name;
      Out += ": ";
    }
    Out += obj.ClassName;
    Out += Break;
    // Rows go before children because the parser refuses a row after the first child.
    for (const auto& row : obj.Rows) Row(row, nesting + 1);
    for (const auto& child : obj.Children) Object(child, nesting + 1);
    Indent(nesting);
    Out += "end";
    Out += Break;
  }

 private:
  std::string Break;

  void Indent(int nesting) { Out.append(size_t(nesting) * 2, ' '); }
  void NewLine(int nesting) {
    Out += Break;
    Indent(nesting);
  }

  void Row(const TTextRow& row, int nesting) {
    Indent(nesting);
    Out += row.Name;
    Out += " = ";
    Value(row.Value, nesting);
    Out += Break;
  }

  void Text(const std::string& w, int nesting) {
    const size_t l = w.size();
    if (l == 0) {
      Out += "''";
      return;
    }
    ++nesting;
    // A text of more than 64 bytes starts on a line of its own, below the property's name.
    if (l > kLineLength) NewLine(nesting);
    // i is the next byte to write and k the first byte on the current output line, so i - k counts
    // text bytes, not the quotes or codes printed. 100 letters come out as a piece of 64, " +",
    // and a piece of 36 on the next line.
    size_t i = 0, k = 0;
    do {
      bool lineBreak = false;
      // Unsigned, so that bytes above 127 compare as greater than a space and stay inside the
      // quotes.
      const unsigned char ch = static_cast<unsigned char>(w[i]);
      if (ch >= ' ' && ch != '\'') {
        const size_t j = i;
        do {
          ++i;
        } while (i < l && static_cast<unsigned char>(w[i]) >= ' ' && w[i] != '\'' && i - k < kLineLength);
        if (i - k >= kLineLength) lineBreak = true;
        Out += '\'';
        Out.append(w, j, i - j);
        Out += '\'';
      } else {
        // Control characters and the apostrophe are written as codes: It's becomes 'It'#39's'.
        Out += '#' + std::to_string(ch);
        ++i;
        if (i - k >= kLineLength) lineBreak = true;
      }
      // No "+" after the last piece, since the reader expects another piece behind it.
      if (lineBreak && i < l) {
        Out += " +";
        NewLine(nesting);
        k = i;
      }
    } while (i < l);
  }

  void Value(const TTextValue& v, int nesting) {
    switch (v.Kind) {
      case TTextValue::Integer:
      case TTextValue::Float:
      case TTextValue::Ident:
        Out += v.Text;
        break;
      case TTextValue::String:
        Text(v.Text, nesting);
        break;
      case TTextValue::Set:
        Out += '[';
        for (size_t i = 0; i < v.Members.size(); ++i) Out += (i ? ", " : "") + v.Members[i];
        Out += ']';
        break;
      case TTextValue::Binary: {
        static const char hex[] = "0123456789ABCDEF";
        Out += '{';
        // 31 bytes stay on the property's line; from 32 on the digits start on a new line, with 32
        // bytes to each.
        const bool multiLine = v.Text.size() >= kBytesPerLine;
        for (size_t i = 0; i < v.Text.size(); i += kBytesPerLine) {
          if (multiLine) NewLine(nesting + 1);
          for (size_t j = i; j < v.Text.size() && j < i + kBytesPerLine; ++j) {
            const unsigned char b = static_cast<unsigned char>(v.Text[j]);
            Out += hex[b >> 4];
            Out += hex[b & 15];
          }
        }
        Out += '}';
        break;
      }
      case TTextValue::List:
        Out += '(';
        for (const auto& item : v.Items) {
          NewLine(nesting + 1);
          Value(item, nesting + 1);
        }
        Out += ')';
        break;
      case TTextValue::Collection:
        Out += '<';
        for (const auto& item : v.CollectionItems) {
          // The item stands one level below the property and its rows two; the closing ">" follows
          // the last "end" on the same line.
          NewLine(nesting + 1);
          Out += "item" + Break;
          for (const auto& row : item.Rows) Row(row, nesting + 2);
          Indent(nesting + 1);
          Out += "end";
        }
        Out += '>';
        break;
    }
  }
};

// ---- objects <-> tree --------------------------------------------------------

TTextValue Scalar(TTextValue::TKind kind, std::string text) {
  TTextValue v;
  v.Kind = kind;
  v.Text = std::move(text);
  return v;
}

void ObjectRows(TPersistent& obj, const std::string& prefix, std::vector<TTextRow>& rows,
                TPersistent* defaults = nullptr);

// Objects of each class as their constructors make them, made once per
// write: a zero a constructor does not give is written, so that it reads
// back as zero.
class TConstructed {
 public:
  TPersistent* Of(const TComponent& component) {
    // Blocks only (a screen holds others), and never while a constructor
    // runs: one that writes an object text itself must not come back here.
    static thread_local bool making = false;
    if (making || !component.Children.empty() || dynamic_cast<const TCustomDiagramBlock*>(&component) == nullptr)
      return nullptr;
    const std::string name = component.ClassName();
    // The entry is made even if nothing can be created, so an unknown or failing class is tried
    // once and then answers null. The map owns the samples, and the pointers given out live as
    // long as it does.
    auto [at, fresh] = FMade.try_emplace(name);
    if (fresh && ClassRegistry().Find(name)) {
      making = true;
      try {
        at->second = ClassRegistry().Create(name);
      } catch (const std::exception&) {
        at->second.reset();
      }
      making = false;
      // Only an object of the very class answers for it.
      if (at->second && &at->second->ClassInfo() != &component.ClassInfo()) at->second.reset();
    }
    return at->second.get();
  }

 private:
  std::map<std::string, std::unique_ptr<TComponent>> FMade;
};

void CollectionValue(TCollection& coll, TTextValue& v) {
  v.Kind = TTextValue::Collection;
  for (auto& item : coll.Items) {
    TTextItem t;
    // Items start a fresh prefix and get no constructed sample to compare with, so their zero
    // floats are left out.
    ObjectRows(*item, "", t.Rows);
    v.CollectionItems.push_back(std::move(t));
  }
}

// The rows of an object's published properties, by the omission rules.
void ObjectRows(TPersistent& obj, const std::string& prefix, std::vector<TTextRow>& rows, TPersistent* defaults) {
  for (const TPropInfo* p : AllProperties(obj.ClassInfo())) {
    if (!p->Stored) continue;
    const std::string name = prefix + p->Name;
    // A sub-object gets no row of its own. Its properties are written into the same list under a
    // dotted prefix, so "Pen." and "Color" make "Pen.Color", which ResolvePath follows again on
    // reading.
    if (p->Kind == TPropKind::Object) {
      if (p->Object) {
        TPersistent& part = *p->Object(obj);
        TPersistent* partDefaults = defaults != nullptr ? p->Object(*defaults) : nullptr;
        // The getters are made for one class, so a sample part of a different class cannot be
        // compared and is dropped.
        if (partDefaults != nullptr && &partDefaults->ClassInfo() != &part.ClassInfo()) partDefaults = nullptr;
        ObjectRows(part, name + ".", rows, partDefaults);
      }
      continue;
    }
    TTextRow row;
    row.Name = name;
    if (p->Kind == TPropKind::Collection) {
      CollectionValue(*p->Items(obj), row.Value);
      // A collection is written even when it is empty, as "<>", and reading that clears whatever
      // the constructor put there.
      rows.push_back(std::move(row));
      continue;
    }
    // A property without a setter could not be applied when the text is read, so it is not
    // written.
    if (!p->Set || !p->Get) continue;
    const TValue v = p->Get(obj);
    TTextValue& out = row.Value;
    switch (p->Kind) {
      case TPropKind::Integer:
        if (p->HasDefault && v.Int == p->Default) continue;
        // A value with a known name is written as that name, any other as a plain number; the
        // reader takes both.
        if (const std::string* n = p->Idents ? p->Idents->NameOf(v.Int) : nullptr) out = Scalar(TTextValue::Ident, *n);
        else out = Scalar(TTextValue::Integer, std::to_string(v.Int));
        break;
      case TPropKind::Int64:
        if (v.Int == 0) continue;
        out = Scalar(TTextValue::Integer, std::to_string(v.Int));
        break;
      case TPropKind::Boolean:
        if (p->HasDefault && v.Int == p->Default) continue;
        out = Scalar(TTextValue::Ident, v.Int ? "True" : "False");
        break;
      case TPropKind::Enum:
        if (p->HasDefault && v.Int == p->Default) continue;
        out = Scalar(TTextValue::Ident, EnumToString(*p->Enum, v.Int));
        break;
      case TPropKind::Set:
        if (p->HasDefault && v.Int == p->Default) continue;
        out.Kind = TTextValue::Set;
        // Bit i stands for the i-th name, so 5 gives the first and the third. The value has 64
        // bits, and a shift beyond them would be undefined.
        for (size_t i = 0; i < p->Enum->Names.size() && i < 64; ++i)
          if (v.Int & (int64_t(1) << i)) out.Members.push_back(p->Enum->Names[i]);
        break;
      case TPropKind::Float:
        // Zero is left out only if the constructed sample has zero too, or if there is no sample.
        // Where the constructor sets 10, a missing row would read back as 10 and the zero would be
        // lost.
        if (v.Float == 0 && (defaults == nullptr || p->Get(*defaults).Float == 0)) continue;
        out = Scalar(TTextValue::Float, FormatFloat18(v.Float));
        break;
      case TPropKind::String:
        if (v.Str.empty()) continue;
        out = Scalar(TTextValue::String, v.Str);
        break;
      case TPropKind::Binary:
        if (v.Str.empty()) continue;
        out = Scalar(TTextValue::Binary, v.Str);
        break;
      case TPropKind::StringList:
        if (v.Strings.empty()) continue;
        out.Kind = TTextValue::List;
        for (const auto& s : v.Strings) out.Items.push_back(Scalar(TTextValue::String, s));
        break;
      case TPropKind::FloatList:
        if (v.Floats.empty()) continue;
        out.Kind = TTextValue::List;
        for (double d : v.Floats) out.Items.push_back(Scalar(TTextValue::Float, FormatFloat18(d)));
        break;
      case TPropKind::Object:
      case TPropKind::Collection:
        break;
    }
    rows.push_back(std::move(row));
  }
  // Rows that were not understood go last, in the order they were read, with the names they had.
  for (const auto& u : obj.UnknownRows) rows.push_back({prefix + u.Name, *u.Value, 0});
}

[[noreturn]] void BadValue(const TTextRow& row) {
  // The value's own line is preferred; 0 means it has none, and then the row's line is used.
  throw EParserError("Invalid property value for " + row.Name, row.Value.Line ? row.Value.Line : row.Line);
}

bool ParseInteger(const std::string& text, int64_t& out) {
  errno = 0;
  char* end = nullptr;
  const bool hex = text.find('$') != std::string::npos;
  std::string t = text;
  bool negative = false;
  // The sign is taken off so that the size can be checked as an unsigned number.
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) negative = t[0] == '-', t.erase(0, 1);
  if (hex) t.erase(0, 1);
  const unsigned long long u = strtoull(t.c_str(), &end, hex ? 16 : 10);
  // errno reports more than 64 bits, and *end a character that is no digit.
  if (errno || *end || t.empty()) return false;
  if (hex && !negative && u <= 0xFFFFFFFFull) {  // a hexadecimal 32-bit pattern
    // Up to 32 bits the top bit is the sign: "$FFFFFFFF" gives -1 and "$7FFFFFFF" gives
    // 2147483647. Larger values go on to the 64-bit check.
    out = u > 0x7FFFFFFFull ? int64_t(int32_t(uint32_t(u))) : int64_t(u);
    return true;
  }
  // The negative side reaches one further: 9223372036854775808 is accepted only with a minus.
  if (u > (negative ? 0x8000000000000000ull : 0x7FFFFFFFFFFFFFFFull)) return false;
  out = negative ? int64_t(0 - u) : int64_t(u);
  return true;
}

bool ParseFloat(const TTextValue& v, double& out) {
  // Identifiers are let in for INF and NAN alone; any other word is refused on the next line.
  if ((v.Kind == TTextValue::Float || v.Kind == TTextValue::Ident) && NonFinite(v.Text, out)) return true;
  if (v.Kind != TTextValue::Float && v.Kind != TTextValue::Integer) return false;
  if (v.Text.find('$') != std::string::npos) {
    int64_t i;
    if (!ParseInteger(v.Text, i)) return false;
    out = double(i);
    return true;
  }
  char* end = nullptr;
  out = strtod(v.Text.c_str(), &end);
  // The whole text must be used up, and a number too large for a double, such as 1e999, is refused
  // because it turns into infinity.
  return *end == '\0' && std::isfinite(out);
}

void ApplyRows(TPersistent& obj, const std::vector<TTextRow>& rows);

void ApplyRow(TPersistent& obj, const TTextRow& row) {
  TPersistent* target = nullptr;
  const TPropInfo* p = nullptr;
  try {
    std::tie(target, p) = ResolvePath(obj, row.Name);
  } catch (const EDiagramError&) {
    // A path that leads nowhere is no error; the row is kept as unknown below.
    p = nullptr;
  }
  if (!p || (!p->Set && p->Kind != TPropKind::Collection)) {  // kept as read, written back on save
    obj.UnknownRows.push_back({row.Name, std::make_shared<TTextValue>(row.Value)});
    return;
  }
  const TTextValue& v = row.Value;
  // Filled in completely before the setter runs, so a bad row throws without having changed its
  // property.
  TValue value;
  switch (p->Kind) {
    case TPropKind::Integer:
    case TPropKind::Int64: {
      if (v.Kind == TTextValue::Ident) {
        if (!p->Idents || !p->Idents->ValueOf(v.Text, value.Int)) BadValue(row);
      } else if (v.Kind == TTextValue::Float && p->ReadsWholeFloats) {
        double d;
        // "12.0" is taken as 12 while "12.5" is refused. The range is tested before the cast,
        // which would be undefined for a double out of range, and NaN fails because it does not
        // equal itself.
        if (!ParseFloat(v, d) || d != std::trunc(d) || d < INT32_MIN || d > INT32_MAX) BadValue(row);
        value.Int = int64_t(d);
      } else if (v.Kind != TTextValue::Integer || !ParseInteger(v.Text, value.Int)) {
        BadValue(row);
      }
      // Int64 properties skip this test and keep the full range.
      if (p->Kind == TPropKind::Integer && (value.Int < INT32_MIN || value.Int > INT32_MAX)) BadValue(row);
      break;
    }
    case TPropKind::Boolean:
      // True and False count in any letter case; an integer also works, with any value but zero
      // meaning true.
      if (v.Kind == TTextValue::Ident && strcasecmp(v.Text.c_str(), "True") == 0) value.Int = 1;
      else if (v.Kind == TTextValue::Ident && strcasecmp(v.Text.c_str(), "False") == 0) value.Int = 0;
      else if (v.Kind == TTextValue::Integer && ParseInteger(v.Text, value.Int)) value.Int = value.Int != 0;
      else BadValue(row);
      break;
    case TPropKind::Enum:
      if (v.Kind != TTextValue::Ident || (value.Int = p->Enum->Find(v.Text)) < 0) BadValue(row);
      break;
    case TPropKind::Set:
      if (v.Kind != TTextValue::Set) BadValue(row);
      for (const auto& m : v.Members) {
        const int i = p->Enum->Find(m);
        if (i < 0) BadValue(row);
        // Names are joined by OR, so their order and repeats make no difference.
        value.Int |= int64_t(1) << i;
      }
      break;
    case TPropKind::Float:
      if (!ParseFloat(v, value.Float)) BadValue(row);
      break;
    case TPropKind::String:
      if (v.Kind != TTextValue::String) BadValue(row);
      value.Str = v.Text;
      break;
    case TPropKind::Binary:
      if (v.Kind != TTextValue::Binary) BadValue(row);
      value.Str = v.Text;
      break;
    case TPropKind::StringList:
      if (v.Kind != TTextValue::List) BadValue(row);
      for (const auto& item : v.Items) {
        // One item of the wrong kind refuses the whole list.
        if (item.Kind != TTextValue::String) BadValue(row);
        value.Strings.push_back(item.Text);
      }
      break;
    case TPropKind::FloatList:
      if (v.Kind != TTextValue::List) BadValue(row);
      for (const auto& item : v.Items) {
        double d;
        if (!ParseFloat(item, d)) BadValue(row);
        value.Floats.push_back(d);
      }
      break;
    case TPropKind::Collection: {
      if (v.Kind != TTextValue::Collection) BadValue(row);
      TCollection& coll = *p->Items(*target);
      // The items read replace those a constructor may have made, rather than adding to them.
      coll.Clear();
      for (const auto& item : v.CollectionItems) ApplyRows(coll.Add(), item.Rows);
      // The items were filled in place, so there is no value to hand to a setter.
      return;
    }
    case TPropKind::Object:
      // A sub-object cannot be assigned as a whole; only its parts can, through dotted names.
      BadValue(row);
  }
  p->Set(*target, value);
}

void ApplyRows(TPersistent& obj, const std::vector<TTextRow>& rows) {
  // Rows apply in text order, so when a property is named twice its setter runs twice and the
  // later value comes last.
  for (const auto& row : rows) ApplyRow(obj, row);
}

}  // namespace

TTextObject ParseObjectText(const std::string& text, const TObjectTextLimits& limits) {
  return Parser(text, limits).Root();
}

TTextObject ParseObjectTextAt(const std::string& text, size_t& pos, int& line, const TObjectTextLimits& limits) {
  return Parser(text, limits).Next(pos, line);
}

std::string WriteObjectText(const TTextObject& object, const std::string& lineBreak) {
  Writer w(lineBreak);
  w.Object(object, 0);
  return w.Out;
}

std::string FormatFloat18(double value) {
  // A value that is no finite number gets a form the reader takes back.
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  // printf rounds from the exact binary value, so every double comes back
  // bit for bit from its text (18 digits after the point are more than a
  // double holds for values of 0.001 and above).
  // The longest finite double takes 309 digits, a sign, the point and 18
  // decimals.
  char buffer[336];
  // The longest case needs 309 + 1 + 1 + 18 characters and the closing zero, 330 in all, which
  // fits the buffer.
  std::snprintf(buffer, sizeof buffer, "%.18f", value);
  return buffer;
}

std::unique_ptr<TComponent> ReadComponent(const TTextObject& tree, const TClassRegistry& registry) {
  std::unique_ptr<TComponent> obj;
  try {
    obj = registry.Create(tree.ClassName);
  } catch (const EDiagramError& e) {
    // The registry knows nothing of the text, so its error is thrown again with the line of the
    // object.
    throw EParserError(e.what(), tree.Line);
  }
  obj->Name = tree.Name;
  // The object's own properties are set before its children are created and attached.
  ApplyRows(*obj, tree.Rows);
  for (const auto& child : tree.Children) obj->Children.push_back(ReadComponent(child, registry));
  return obj;
}

namespace {

TTextObject ComponentToText(TComponent& component, TConstructed& constructed) {
  TTextObject t;
  t.Name = component.Name;
  t.ClassName = component.ClassName();
  // Room for a row per property (those of sub-objects come on top).
  t.Rows.reserve(AllProperties(component.ClassInfo()).size() * 2);
  // The sample is looked up by the component's class, so zeros that differ from the constructor's
  // values are written.
  ObjectRows(component, "", t.Rows, constructed.Of(component));
  t.Children.reserve(component.Children.size());
  for (auto& child : component.Children) t.Children.push_back(ComponentToText(*child, constructed));
  return t;
}

}  // namespace

TTextObject ComponentToText(TComponent& component) {
  // One cache serves the whole tree and ends with this call, so a hundred blocks of one class need
  // a single sample.
  TConstructed constructed;
  return ComponentToText(component, constructed);
}

std::unique_ptr<TComponent> ObjectTextToComponent(const std::string& text, const TClassRegistry& registry) {
  // The first error in the text or in a property ends the read by an exception; no half-filled
  // component is returned.
  return ReadComponent(ParseObjectText(text), registry);
}

std::string ComponentToObjectText(TComponent& component, const std::string& lineBreak) {
  return WriteObjectText(ComponentToText(component), lineBreak);
}

}  // namespace qb::diagram
