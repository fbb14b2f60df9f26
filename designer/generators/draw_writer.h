// The line writers of the driver's draw routines: the indenting writer with
// the display library's call names, and the statement writer that places
// one routine's statements and blocks in the output language. Shared by
// the draw routines, the progress bar routines and DrawScreen; not part of
// the generators' interface.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "designer/core/board.h"
#include "designer/core/configure.h"
#include "designer/core/project_pnra.h"
#include "designer/generators/code_generator_abstract.h"
#include "designer/generators/generation_context.h"
#include "designer/generators/language_tokens.h"

namespace qb::generators::draw {

using qb::designer::TBoard;

// Appends lines, each indented by a number of blanks.
class TWriter {
 public:
  TWriter(TGenerationContext& context, TStringList& lines)
      : P(context.DisplayPrefix),
        S(context.DisplaySuffix),
        Font(context.FontCallName),
        Len(context.CaptionLengthName.empty() ? "caption_length" : context.CaptionLengthName),
        Hgt(context.CaptionHeightName.empty() ? "caption_height" : context.CaptionHeightName),
        FLines(lines) {}
  void operator()(int indent, const std::string& text) { FLines.push_back(std::string(size_t(indent), ' ') + text); }
  void Blank() { FLines.emplace_back(); }
  std::string P, S, Font, Len, Hgt;
  // The line written last (for a Pascal statement that turns out to stand
  // before an "else").
  std::string& Last() {
    if (FLines.empty()) throw std::logic_error("no line written yet");
    return FLines.back();
  }

 private:
  TStringList& FLines;
};

// Where C and Pascal place a routine's blocks.
//   AtBasicIndent (the draw routines): Pascal keeps the BASIC indent and
//     writes begin/end at the indent of their test; C closes a block with
//     "}" on a line of its own before "else {" or "else if (...) {".
//   Nested (the progress bar routines, DrawScreen): Pascal doubles the
//     indent and puts begin/end two blanks further in than their head; C
//     writes "} else {" and "} else if (...) {" on one line.
enum class TLayout { AtBasicIndent, Nested };

// One routine in the output language. The emitter hands every piece in
// its BASIC form and at its BASIC indent, and the writer changes the
// tokens:
//   C:      "^." -> "->", "<>" -> "!=", " div " -> " / ", ")mod(" ->
//           ")%(", "@" -> "&", "longword(X)" -> "(unsigned long)X",
//           "Inc(x)"/"Dec(x)" -> "x++"/"x--"; in a test "=" -> "==",
//           " and " -> " && ", " or " -> " || ", and the test is wrapped
//           in parentheses; statements end with ";" and blocks open with
//           "{" and close with "}".
//   Pascal: ":=" for the assignment, " / " -> " div ", "longword(" ->
//           "dword(", statements end with ";" except before "else", tests
//           open begin/end blocks.
// Both name the records' left edge Left where BASIC says Left_.
class TRoutineWriter {
 public:
  TRoutineWriter(TGenerationContext& context, TStringList& lines, TLayout layout = TLayout::AtBasicIndent)
      : W(context, lines), L(context.Language()), FNested(layout == TLayout::Nested) {}

  uint8_t Language() const { return L; }
  bool Basic() const { return L == olBasic; }
  bool C() const { return L == olC; }
  bool Pascal() const { return L == olPascal; }

  // A line as it stands (heads and locals that differ by language).
  void Line(int indent, const std::string& text) { W(indent, text); }
  void Blank() { W.Blank(); }

  // An expression in the output language.
  std::string Expr(std::string text) const {
    if (L == olBasic) return text;
    Replace(text, "^.Left_", "^.Left");
    if (L == olC) {
      Replace(text, "^.", "->");
      Replace(text, "<>", "!=");
      Replace(text, " div ", " / ");
      Replace(text, ")mod(", ")%(");
      Replace(text, "@", "&");
      CLongwordCasts(text);
    } else {
      Replace(text, " / ", " div ");
      Replace(text, "longword(", "dword(");
    }
    return text;
  }
  // A test in the output language; C compares with "==", joins with "&&"
  // and "||", and wraps the test in parentheses when it has none.
  std::string Test(const std::string& text) const {
    std::string t = Expr(text);
    if (L == olC) {
      Replace(t, " = ", " == ");
      Replace(t, " and ", " && ");
      Replace(t, " or ", " || ");
      if (!Parenthesised(t)) t = "(" + t + ")";
    }
    return t;
  }

  // "sub procedure NAME(dim PARAMETER as ^RECORD)"; C "void NAME(RECORD
  // *PARAMETER) {"; Pascal "procedure NAME(PARAMETER : ^RECORD);".
  void Head(const std::string& routine, const std::string& parameter, const std::string& record) {
    if (L == olC) return W(0, "void " + routine + "(" + record + " *" + parameter + ") {");
    if (L == olPascal) return W(0, "procedure " + routine + "(" + parameter + " : ^" + record + ");");
    W(0, "sub procedure " + routine + "(dim " + parameter + " as ^" + record + ")");
  }
  // "dim NAMES as TYPE" of a BASIC type (word, integer).
  void Local(const std::string& names, const std::string& type) {
    if (L == olC) return W(2, (type == "word" ? "unsigned int " : type == "integer" ? "int " : type + " ") + names + ";");
    if (L == olPascal) return W(0, "var " + names + " : " + type + ";");
    W(0, "dim " + names + " as " + type);
  }
  // After the locals: Pascal's "  begin" of the routine's body.
  void Body() {
    if (L == olPascal) W(2, "begin");
  }
  void End() { W(0, L == olC ? "}" : L == olPascal ? "end;" : "end sub"); }

  // A statement on one line, or on several (each piece at its BASIC
  // indent; the statement's end follows the last). Continuation lines move
  // with their statement: by the doubled indent of the nested layout, and
  // by one column where ":=" stands for "=".
  void Statement(int indent, const std::string& text) { Statement({{indent, text}}); }
  void Statement(const std::vector<std::pair<int, std::string>>& pieces) {
    if (pieces.empty()) throw std::logic_error("a statement without text");
    int shift = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
      std::string text = Expr(pieces[i].second);
      if (i == 0) {
        shift = At(pieces[0].first) - pieces[0].first;
        if (L == olC) Step(text);
        if (L == olPascal && Assign(text)) shift += 1;
      }
      if (L != olBasic && i + 1 == pieces.size()) text += ";";
      W(i == 0 ? At(pieces[i].first) : pieces[i].first + shift, text);
    }
  }
  // The same statement written differently in each language (C and Pascal
  // as they stand).
  void Statement(int indent, const std::string& basic, const std::string& c, const std::string& pascal) {
    if (L == olBasic) return W(indent, basic);
    W(At(indent), (L == olC ? c : pascal) + ";");
  }
  // A statement with a comment after it, BASIC's "' ..." after `pad`
  // blanks: the statement's end comes before the padding.
  void Statement(int indent, const std::string& text, int pad, const std::string& comment) {
    if (L == olBasic) return W(indent, text + std::string(size_t(pad), ' ') + "' " + comment);
    std::string t = Expr(text);
    if (L == olC) Step(t);
    if (L == olPascal) Assign(t);
    W(At(indent), t + ";" + std::string(size_t(pad), ' ') + "// " + comment);
  }
  // A function's value: C returns it at once; BASIC and Pascal set the
  // result (BASIC through `basicWord`) and leave when `leave` is set.
  void Result(int indent, const std::string& basicWord, const std::string& value, bool leave) {
    if (L == olC) return W(At(indent), "return " + Expr(value) + ";");
    if (L == olBasic) W(indent, basicWord + " = " + value);
    else W(At(indent), "result := " + Expr(value) + ";");
    if (leave) Exit(indent);
  }
  void Exit(int indent) { W(At(indent), L == olC ? "return;" : L == olPascal ? "exit;" : "Exit"); }
  void Comment(int indent, const std::string& text) { W(At(indent), (L == olBasic ? "' " : "// ") + text); }
  // A caption measured by the display library: its size lands in the
  // caption-size variables (through their addresses on the internal
  // controller, where they are locals of the routine).
  void Measure(int indent, const std::string& call, const std::string& text, const std::string& x,
               const std::string& y) {
    if (TGenerationContext::InternalController()) {
      Statement(indent, W.Len + " = 0");
      Statement(indent, W.Hgt + " = 0");
      Statement(indent, W.P + call + "(" + text + ", @" + W.Len + ", @" + W.Hgt + ")");
    } else {
      Statement(indent, W.P + call + "(" + text + ", " + x + ", " + y + ")");
    }
  }

  // A test with its block: BASIC "if TEST then".
  void If(int indent, const std::string& test) { Open(indent, "if " + Test(test), " then"); }
  // `basic`: the BASIC line as it stands ("else" or "else ").
  void Else(int indent, const std::string& basic = "else") { ElseLine(indent, basic, ""); }
  // An "else" with a comment after it (BASIC pads it by `pad` blanks).
  void Else(int indent, int pad, const std::string& comment) {
    const std::string after(size_t(pad), ' ');
    ElseLine(indent, "else" + after + "' " + comment, after + "// " + comment);
  }
  // The block closed and the next test chained to it.
  void ElseIf(int indent, const std::string& test) {
    if (L == olBasic) return W(indent, "else if " + Test(test) + " then");
    if (L == olC) {
      if (FNested) return W(indent, "} else if " + Test(test) + " {");
      W(indent, "}");
      return W(indent, "else if " + Test(test) + " {");
    }
    W(BlockAt(indent), "end");
    W(At(indent), "else if " + Test(test) + " then");
    W(BlockAt(indent), "begin");
  }
  // The end of an if with its else-if branches: BASIC closes every branch
  // (`basicEnds` lines), C and Pascal the chain once.
  void EndIf(int indent, int basicEnds = 1) {
    if (L == olC) return W(indent, "}");
    if (L == olPascal) return W(BlockAt(indent), "end;");
    for (int k = 0; k < basicEnds; ++k) W(indent, "end if");
  }
  void While(int indent, const std::string& test) {
    if (L == olBasic) return W(indent, "while " + test);
    Open(indent, "while " + Test(test), " do");
  }
  void Wend(int indent) {
    if (L == olBasic) return W(indent, "wend");
    W(L == olC ? indent : BlockAt(indent), L == olC ? "}" : "end;");
  }

  // A chain of tests with one statement each. BASIC nests every "else if"
  // one level deeper and closes each level; C and Pascal write the tests
  // on one level without blocks or closing lines.
  void Chain(int indent, const std::vector<std::pair<std::string, std::string>>& branches) {
    for (size_t i = 0; i < branches.size(); ++i) {
      const int at = L == olBasic ? indent + 2 * int(i) : indent;
      const std::string head = (i == 0 ? "if " : "else if ") + Test(branches[i].first);
      if (L == olPascal && i > 0) DropStatementEnd();
      W(At(at), L == olC ? head : head + " then");
      Statement(at + 2, branches[i].second);
    }
    if (L == olBasic)
      for (size_t i = branches.size(); i-- > 0;) W(indent + 2 * int(i), "end if");
  }

  TWriter W;

 private:
  static void Replace(std::string& text, const std::string& what, const std::string& by) {
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += by.size()) text.replace(at, what.size(), by);
  }
  // "longword(X)" as C's "(unsigned long)(X)" (or "(unsigned long)X" for a
  // plain name).
  static void CLongwordCasts(std::string& text) {
    const std::string cast = "longword(";
    for (size_t at = 0; (at = text.find(cast, at)) != std::string::npos;) {
      size_t close = at + cast.size();
      for (int depth = 1; close < text.size(); ++close) {
        if (text[close] == '(') ++depth;
        if (text[close] == ')' && --depth == 0) break;
      }
      const std::string inner = text.substr(at + cast.size(), close - at - cast.size());
      const bool plain = inner.find_first_of(" +-*/()") == std::string::npos;
      const std::string by = "(unsigned long)" + (plain ? inner : "(" + inner + ")");
      text.replace(at, close + 1 - at, by);
      at += by.size();
    }
  }
  // "(...)" enclosing the whole text (after leading blanks).
  static bool Parenthesised(const std::string& text) {
    const size_t from = text.find_first_not_of(' ');
    if (from == std::string::npos) return false;
    const std::string t = text.substr(from);
    if (t.front() != '(' || t.back() != ')') return false;
    int depth = 0;
    for (size_t i = 0; i < t.size(); ++i) {
      depth += t[i] == '(' ? 1 : t[i] == ')' ? -1 : 0;
      if (depth == 0 && i + 1 < t.size()) return false;
    }
    return true;
  }
  // The line indent of a statement or head at a BASIC indent, and of the
  // begin/end of its block.
  int At(int indent) const { return FNested && L == olPascal ? 2 * indent : indent; }
  int BlockAt(int indent) const { return FNested && L == olPascal ? 2 * indent + 2 : indent; }
  // A block's head: C "HEAD {"; Pascal "HEAD then|do" and "begin".
  void Open(int indent, const std::string& head, const std::string& pascalWord) {
    if (L == olC) return W(indent, head + " {");
    W(At(indent), head + pascalWord);
    if (L == olPascal) W(BlockAt(indent), "begin");
  }
  // `basic`: the whole BASIC line; `comment`: what follows C's and
  // Pascal's "else".
  void ElseLine(int indent, const std::string& basic, const std::string& comment) {
    if (L == olBasic) return W(indent, basic);
    if (L == olC) {
      if (FNested) return W(indent, "} else {" + comment);
      W(indent, "}");
      return W(indent, "else {" + comment);
    }
    W(BlockAt(indent), "end");
    W(At(indent), "else" + comment);
    W(BlockAt(indent), "begin");
  }
  // C counts with "++" and "--" where BASIC calls Inc and Dec.
  static void Step(std::string& text) {
    if (text.rfind("Inc(", 0) == 0) text = text.substr(4, text.size() - 5) + "++";
    if (text.rfind("Dec(", 0) == 0) text = text.substr(4, text.size() - 5) + "--";
  }
  // Pascal assigns with ":=" (the first " = " of a statement that is not a
  // call); true when it did.
  bool Assign(std::string& text) const {
    const size_t at = text.find(" = ");
    if (at == std::string::npos || text.find('(') < at) return false;
    text.replace(at, 3, " := ");
    return true;
  }
  void DropStatementEnd() {
    std::string& last = W.Last();
    if (!last.empty() && last.back() == ';') last.pop_back();
  }
  uint8_t L;
  bool FNested;
};

}  // namespace qb::generators::draw
