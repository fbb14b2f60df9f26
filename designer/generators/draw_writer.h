// The line writers of the driver's draw routines: the indenting writer with
// the display library's call names, and the statement writer that places
// one routine's statements and blocks in the output language. Shared by
// the draw routines, the progress bar routines and DrawScreen; not part of
// the generators' interface.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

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

}  // namespace qb::generators::draw
