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

inline const TCodeGeneratorAbstract& Current(const TGenerationContext& context) {
  if (context.Generator == nullptr) throw std::logic_error("draw routines written without a current generator");
  return *context.Generator;
}

inline bool InternalController() {
  const TBoard* board = TGenerationContext::Board();
  return board != nullptr && board->GetControllerType() == qb::designer::_ctTIVA;
}

inline bool BinaryResources() {
  const auto* project = TGenerationContext::Project();
  return project != nullptr && project->UseBinaryResources();
}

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
  // The caption measured by the display library: its size lands in the
  // caption-size variables (through their addresses on the internal
  // controller, where they are locals of the routine).
  void Measure(int indent, const std::string& call, const std::string& text, const std::string& x,
               const std::string& y) {
    if (InternalController()) {
      (*this)(indent, Len + " = 0");
      (*this)(indent, Hgt + " = 0");
      (*this)(indent, P + call + "(" + text + ", @" + Len + ", @" + Hgt + ")");
    } else {
      (*this)(indent, P + call + "(" + text + ", " + x + ", " + y + ")");
    }
  }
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

// The statements and blocks of DrawScreen in the output language, placed
// by their BASIC indent: C keeps the indent, ends statements with ";",
// reads fields with "->", addresses with "&", and opens blocks with "{";
// Pascal doubles the indent, assigns with ":=", and puts begin/end blocks
// two blanks further in than their "if".
class TScreenWriter {
 public:
  TScreenWriter(uint8_t language, TWriter& w) : L(language), W(w) {}
  void Statement(int indent, std::string text) {
    if (L == olBasic) return W(indent, text);
    if (L == olC) {
      Replace(text, "^.", "->");
      Replace(text, "@", "&");
      if (text.rfind("Inc(", 0) == 0) text = text.substr(4, text.size() - 5) + "++";
      if (text.rfind("Dec(", 0) == 0) text = text.substr(4, text.size() - 5) + "--";
    } else if (const size_t at = text.find(" = "); at != std::string::npos) {
      text.replace(at, 3, " := ");
    }
    W(L == olPascal ? 2 * indent : indent, text + ";");
  }
  // A comment after a statement, as BASIC writes them ("' ..." after
  // padding): the statement's end comes before the padding.
  void StatementWithComment(int indent, const std::string& text, int pad, const std::string& comment) {
    if (L == olBasic) return W(indent, text + std::string(size_t(pad), ' ') + "' " + comment);
    W(L == olPascal ? 2 * indent : indent, text + ";" + std::string(size_t(pad), ' ') + "// " + comment);
  }
  void If(int indent, const std::string& basic, const std::string& c) {
    if (L == olC) return W(indent, "if " + c + " {");
    if (L == olPascal) {
      W(2 * indent, "if " + basic + " then");
      return W(2 * indent + 2, "begin");
    }
    W(indent, "if " + basic + " then");
  }
  void Else(int indent) {
    if (L == olC) return W(indent, "} else {");
    if (L == olPascal) {
      W(2 * indent + 2, "end");
      W(2 * indent, "else");
      return W(2 * indent + 2, "begin");
    }
    W(indent, "else");
  }
  void EndIf(int indent) { W(L == olPascal ? 2 * indent + 2 : indent, L == olC ? "}" : L == olPascal ? "end;" : "end if"); }

 private:
  static void Replace(std::string& text, const std::string& what, const std::string& by) {
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += by.size()) text.replace(at, what.size(), by);
  }
  uint8_t L;
  TWriter& W;
};

// One draw routine in the output language. The emitter hands every piece
// in its BASIC form and at its BASIC indent; C and Pascal keep the indent
// and change the tokens:
//   C:      "^." -> "->", "<>" -> "!=", "=" in a test -> "==", "div" ->
//           "/", "@" -> "&", statements end with ";", tests are wrapped in
//           parentheses and open "{" blocks closed by "}" ("else {" on its
//           own line).
//   Pascal: ":=" for the assignment, "/" -> "div", statements end with
//           ";" except before "else", tests open begin/end blocks at the
//           test's indent.
// Both name the records' left edge Left where BASIC says Left_.
class TRoutineWriter {
 public:
  TRoutineWriter(TGenerationContext& context, TStringList& lines) : W(context, lines), L(context.Language()) {}

  uint8_t Language() const { return L; }

  // An expression in the output language.
  std::string Expr(std::string text) const {
    if (L == olBasic) return text;
    Replace(text, "^.Left_", "^.Left");
    if (L == olC) {
      Replace(text, "^.", "->");
      Replace(text, "<>", "!=");
      Replace(text, " div ", " / ");
      Replace(text, "@", "&");
    } else {
      Replace(text, " / ", " div ");
    }
    return text;
  }
  // A test in the output language, "=" compared as "==" in C.
  std::string Test(const std::string& text) const {
    std::string t = Expr(text);
    if (L == olC) {
      Replace(t, " = ", " == ");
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

  // A statement on one line, or on several (each piece at its indent; the
  // statement's end follows the last).
  void Statement(int indent, const std::string& text) { Statement({{indent, text}}); }
  void Statement(const std::vector<std::pair<int, std::string>>& pieces) {
    for (size_t i = 0; i < pieces.size(); ++i) {
      std::string text = Expr(pieces[i].second);
      if (L != olBasic && i == 0) Assign(text);
      if (L != olBasic && i + 1 == pieces.size()) text += ";";
      W(pieces[i].first, text);
    }
  }
  void Comment(int indent, const std::string& text) { W(indent, (L == olBasic ? "' " : "// ") + text); }
  // A caption measured by the display library (TWriter::Measure).
  void Measure(int indent, const std::string& call, const std::string& text, const std::string& x,
               const std::string& y) {
    if (InternalController()) {
      Statement(indent, W.Len + " = 0");
      Statement(indent, W.Hgt + " = 0");
      Statement(indent, W.P + call + "(" + text + ", @" + W.Len + ", @" + W.Hgt + ")");
    } else {
      Statement(indent, W.P + call + "(" + text + ", " + x + ", " + y + ")");
    }
  }

  // A test with its block: BASIC "if TEST then".
  void If(int indent, const std::string& test) {
    if (L == olC) return W(indent, "if " + Test(test) + " {");
    W(indent, "if " + Test(test) + " then");
    if (L == olPascal) W(indent, "begin");
  }
  // `basic`: the BASIC line as it stands ("else" or "else ").
  void Else(int indent, const std::string& basic = "else") {
    if (L == olC) {
      W(indent, "}");
      return W(indent, "else {");
    }
    if (L == olPascal) {
      W(indent, "end");
      W(indent, "else");
      return W(indent, "begin");
    }
    W(indent, basic);
  }
  // C: the block closed and the next test chained to it ("} else if").
  void ElseIf(int indent, const std::string& test) {
    if (L != olC) throw std::logic_error("a chained test is written in C only");
    W(indent, "}");
    W(indent, "else if " + Test(test) + " {");
  }
  void EndIf(int indent) { W(indent, L == olC ? "}" : L == olPascal ? "end;" : "end if"); }

  // A chain of tests with one statement each. BASIC nests every "else if"
  // one level deeper and closes each level; C and Pascal write the tests
  // on one level without blocks or closing lines.
  void Chain(int indent, const std::vector<std::pair<std::string, std::string>>& branches) {
    for (size_t i = 0; i < branches.size(); ++i) {
      const int at = L == olBasic ? indent + 2 * int(i) : indent;
      const std::string head = (i == 0 ? "if " : "else if ") + Test(branches[i].first);
      if (L == olPascal && i > 0) DropStatementEnd();
      W(at, L == olC ? head : head + " then");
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
  // "(...)" enclosing the whole text.
  static bool Parenthesised(const std::string& t) {
    if (t.empty() || t.front() != '(' || t.back() != ')') return false;
    int depth = 0;
    for (size_t i = 0; i < t.size(); ++i) {
      depth += t[i] == '(' ? 1 : t[i] == ')' ? -1 : 0;
      if (depth == 0 && i + 1 < t.size()) return false;
    }
    return true;
  }
  // Pascal assigns with ":=" (the first " = " of a statement that is not a
  // call).
  void Assign(std::string& text) const {
    if (L != olPascal) return;
    const size_t at = text.find(" = ");
    if (at != std::string::npos && text.find('(') > at) text.replace(at, 3, " := ");
  }
  void DropStatementEnd() {
    std::string& last = W.Last();
    if (!last.empty() && last.back() == ';') last.pop_back();
  }
  uint8_t L;
};

}  // namespace qb::generators::draw
