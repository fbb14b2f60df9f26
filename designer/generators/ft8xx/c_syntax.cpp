// The C rendering of the FT8xx BASIC emitters' lines: a small parser of the
// emitters' block structure ("if ... else ... end if", "while ... wend")
// and the tables that spell each piece in C.
#include "designer/generators/ft8xx/c_syntax.h"

#include <memory>
#include <regex>
#include <utility>
#include <vector>

namespace qb::generators::ft8xx {

using S = std::string;

namespace {

// ---- tables ---------------------------------------------------------------------------------------

// Whole statements that C writes with an operator of its own.
const std::pair<const char*, const char*> kStatements[] = {
    {"inc(offset)", "offset++;"},
    {"cntPos     = cntPos - (rect.Width+RECTSPACING)", "cntPos    -= rect.Width+RECTSPACING;"},
    {"rect.Left_ = rect.Left_ + rect.Width+RECTSPACING", "rect.Left += rect.Width+RECTSPACING;"},
    {"aScreenID = aScreenID xor 0x8000", "aScreenID ^= 0x8000;"},
    {"Result = 1", "return 1;"},
    {"Result = 0", "return 0;"},
    // The percent sign needs no escape in a C string.
    {"strcat(str, \"%\")", "strcat(str, \"%\");"},
};

// Local declarations whose C type column differs from the plain mapping.
const std::pair<const char*, const char*> kLocals[] = {
    {"dim drawOptions as longword", "unsigned long drawOptions;"},
    {"dim textWidth  as integer", "int textWidth;"},
    {"dim textHeight as integer", "int textHeight;"},
    {"dim textHeight as byte", "unsigned char textHeight;"},
    {"dim relPos as integer", "signed   int  relPos;"},
    {"dim cntPos as integer", "signed   int  cntPos;"},
    {"dim text   as TRect", "TRect         text;"},
    {"dim rect   as TRect", "TRect         rect;"},
    {"dim str    as char[10]", "unsigned char str[10];"},
    {"const RECTWIDTH   = 8", "const    char RECTWIDTH   = 8;"},
    {"const RECTSPACING = 2", "const    char RECTSPACING = 2;"},
};

// Record fields and locals whose BASIC name carries a "_" that C does not
// need; a padded name keeps its column.
const std::pair<const char*, const char*> kRenames[] = {
    {R"(\bStatic_ )", "Static  "},
    {R"(\bLeft_\b)", "Left"},
    {R"(\bformat_\b)", "format"},
};

// Operators and casts, in statements and tests alike.
const std::pair<const char*, const char*> kExpressions[] = {
    {R"(\^\.)", "->"},
    {R"(\b(\w+)Ptr\(TouchS\.ActObjInfo\.Obj\))", "($1 *)TouchS.ActObjInfo.Obj"},
    {R"(\blongint\()", "(long)("},
    {R"( div )", "/"},
    {R"( mod )", "%"},
    {R"(@str\b)", "str"},
    {R"(@(\w))", "&$1"},
};

// Operators of tests only.
const std::pair<const char*, const char*> kTests[] = {
    {R"(^([\w^.]+) = 0$)", "!$1"},
    {R"( = )", " == "},
    {R"( <> )", " != "},
    {R"(\) and \()", ") && ("},
};

// The blocks written with one statement per branch and no braces: by the
// test, or by the statement every branch holds.
const char* const kSingleTests[] = {R"(->Tag$)", R"(->FontHandle >= 16$)", R"(^relPos > 100$)",
                                    R"(->Pen_Width%2$)", R"(->Max == \w+->Min$)"};
const char* const kSingleStatements[] = {R"(_Canvas_BrushSingleColor\()", R"(_Canvas_BrushDualColor\()",
                                         R"(^drawOptions \|= )", R"(_Screen_TextPos(_Const)?\()"};
// Blocks whose alternative joins the closing brace, and animation guards,
// whose alternative (the routine's other result) follows the block.
const char* const kJoinedElse[] = {R"(->Show_Percentage$)"};
const char* const kGuards[] = {R"(EveAnimation == \(unsigned short\*\))"};

S Apply(S text, const std::pair<const char*, const char*>* table, size_t n) {
  for (size_t i = 0; i < n; ++i) text = std::regex_replace(text, std::regex(table[i].first), table[i].second);
  return text;
}
template <size_t N>
S Apply(const S& text, const std::pair<const char*, const char*> (&table)[N]) {
  return Apply(text, table, N);
}
template <size_t N>
bool Matches(const S& text, const char* const (&table)[N]) {
  for (const char* pattern : table)
    if (std::regex_search(text, std::regex(pattern))) return true;
  return false;
}

S Expression(const S& text) { return Apply(Apply(text, kRenames), kExpressions); }

S Trimmed(const S& line) {
  const size_t a = line.find_first_not_of(' ');
  if (a == S::npos) return {};
  const size_t b = line.find_last_not_of(' ');
  return line.substr(a, b - a + 1);
}
size_t LeadingBlanks(const S& line) {
  const size_t a = line.find_first_not_of(' ');
  return a == S::npos ? line.size() : a;
}
S BlanksOrNone(long n) { return S(size_t(n > 0 ? n : 0), ' '); }

// A routine head, a local or a routine end in C; empty when the line is
// none of these.
bool Declaration(const S& t, S& out) {
  static const std::regex head(R"(^sub procedure Draw(\w+)\(\s*dim (\w+) as (\w+)Ptr\)\s*$)");
  static const std::regex plainLocal(R"(^(\w+(, \w+)*) as (\w+)$)");
  static const std::regex typedLocal(R"(^dim (\w+) as (\w+)$)");
  std::smatch m;
  if (std::regex_match(t, m, head)) {
    out = "void Draw" + m[1].str() + "(" + m[3].str() + " *" + m[2].str() + ") {";
    return true;
  }
  if (t == "end sub") {
    out = "}";
    return true;
  }
  for (const auto& [basic, c] : kLocals)
    if (t == basic) {
      out = c;
      return true;
    }
  auto cType = [](const S& type) -> S {
    if (type == "byte") return "char";
    if (type == "word") return "unsigned int";
    return type;
  };
  if (std::regex_match(t, m, typedLocal) && m[2].str() == "word") {
    out = "unsigned int  " + m[1].str() + ";";
    return true;
  }
  if (std::regex_match(t, m, plainLocal)) {
    out = cType(m[3].str()) + " " + Expression(m[1].str()) + ";";
    return true;
  }
  return false;
}

// ---- the block structure ---------------------------------------------------------------------

struct TNode {
  enum { Line, If, While } Kind = Line;
  S Text;                                  // a line as written; the test's "if (" line; "while (...)"
  S Condition;                             // of a test, BASIC text
  S Else;                                  // the "else" line as written, empty without one
  S End;                                   // "end if" / "wend" line as written
  std::vector<std::unique_ptr<TNode>> Then, Alternative;
};
using TNodes = std::vector<std::unique_ptr<TNode>>;

bool IsIf(const S& t) { return (t.rfind("if (", 0) == 0 || t.rfind("if(", 0) == 0) && t.size() > 6 && t.substr(t.size() - 5) == " then"; }

// Parses lines from `i` until one of the stop words (trimmed) or the end;
// `i` then stands on the stop line.
TNodes Parse(const TStringList& lines, size_t& i, std::initializer_list<const char*> stops) {
  TNodes nodes;
  while (i < lines.size()) {
    const S t = Trimmed(lines[i]);
    for (const char* stop : stops)
      if (t == stop) return nodes;
    auto node = std::make_unique<TNode>();
    node->Text = lines[i];
    if (IsIf(t)) {
      node->Kind = TNode::If;
      const size_t open = t.find('(');
      node->Condition = t.substr(open + 1, t.size() - 5 - open - 2);
      ++i;
      node->Then = Parse(lines, i, {"else", "end if"});
      if (i < lines.size() && Trimmed(lines[i]) == "else") {
        node->Else = lines[i++];
        node->Alternative = Parse(lines, i, {"end if"});
      }
      if (i < lines.size()) node->End = lines[i];
    } else if (t.rfind("while ", 0) == 0) {
      node->Kind = TNode::While;
      ++i;
      node->Then = Parse(lines, i, {"wend"});
      if (i < lines.size()) node->End = lines[i];
    }
    ++i;
    nodes.push_back(std::move(node));
  }
  return nodes;
}

size_t StatementCount(const TNodes& nodes) {
  size_t n = 0;
  for (const auto& node : nodes)
    if (node->Kind != TNode::Line || !Trimmed(node->Text).empty()) ++n;
  return n;
}
// The one statement of a branch, in C; empty when the branch holds a block
// or more than one statement.
S OnlyStatement(const TNodes& nodes) {
  if (StatementCount(nodes) != 1) return {};
  for (const auto& node : nodes)
    if (!Trimmed(node->Text).empty()) return node->Kind == TNode::Line ? CStatement(Trimmed(node->Text)) : S();
  return {};
}
// The operand a test compares, for chains: the text before " = ".
S TestedOperand(const S& condition) {
  const size_t at = condition.find(" = ");
  return at == S::npos ? S() : condition.substr(0, at);
}

void Render(const TNodes& nodes, long shift, TStringList& out);

// A test at column `col`, opened by `keyword` ("if" or "else if").
void RenderIf(const TNode& node, long shift, const S& keyword, TStringList& out) {
  // The column of "end if" is the block's level; an "if" line may carry
  // blanks of its own.
  const long col = long(LeadingBlanks(node.End.empty() ? node.Text : node.End)) - shift;
  const S condition = CCondition(node.Condition);
  const S spelled = Trimmed(node.Text).rfind("if(", 0) == 0 && keyword == "if" ? "if(" : keyword + " (";
  const bool chain = node.Alternative.size() == 1 && node.Alternative[0]->Kind == TNode::If &&
                     !TestedOperand(node.Condition).empty() &&
                     TestedOperand(node.Alternative[0]->Condition) == TestedOperand(node.Condition);
  const S thenOnly = OnlyStatement(node.Then), elseOnly = node.Else.empty() ? S("-") : OnlyStatement(node.Alternative);
  bool single = !thenOnly.empty() && (node.Else.empty() || chain || !elseOnly.empty());
  if (single) {
    const bool byStatement = Matches(thenOnly, kSingleStatements) &&
                             (node.Else.empty() || chain || Matches(elseOnly, kSingleStatements));
    single = byStatement || Matches(condition, kSingleTests);
  }
  // A chain keeps the form of its first test throughout.
  if (single && chain) {
    const TNode& next = *node.Alternative[0];
    single = !OnlyStatement(next.Then).empty();
  }
  out.push_back(BlanksOrNone(col) + spelled + condition + (single ? ")" : ") {"));
  Render(node.Then, shift, out);
  const long nextShift = [&] {
    if (!chain) return shift;
    const TNode& next = *node.Alternative[0];
    return shift + long(LeadingBlanks(next.End.empty() ? next.Text : next.End)) - long(LeadingBlanks(node.Else));
  }();
  if (single) {
    if (node.Else.empty()) return;
    if (chain) return RenderIf(*node.Alternative[0], nextShift, "else if", out);
    out.push_back(BlanksOrNone(col) + Trimmed(node.Else) + (node.Else.back() == ' ' ? " " : ""));
    Render(node.Alternative, shift, out);
    return;
  }
  if (node.Else.empty()) {
    out.push_back(BlanksOrNone(col) + "}");
    return;
  }
  if (Matches(condition, kGuards)) {
    out.push_back(BlanksOrNone(col) + "}");
    Render(node.Alternative, shift + 2, out);
    return;
  }
  if (chain) {
    out.push_back(BlanksOrNone(col) + "}");
    return RenderIf(*node.Alternative[0], nextShift, "else if", out);
  }
  out.push_back(BlanksOrNone(col) + (Matches(condition, kJoinedElse) ? "} else {" : "}"));
  if (!Matches(condition, kJoinedElse)) out.push_back(BlanksOrNone(col) + "else {");
  Render(node.Alternative, shift, out);
  out.push_back(BlanksOrNone(col) + "}");
}

void Render(const TNodes& nodes, long shift, TStringList& out) {
  for (const auto& node : nodes) {
    const S t = Trimmed(node->Text);
    const long col = long(LeadingBlanks(node->Text)) - shift;
    switch (node->Kind) {
      case TNode::If:
        RenderIf(*node, shift, "if", out);
        break;
      case TNode::While:
        out.push_back(BlanksOrNone(col) + Expression(t) + " {");
        Render(node->Then, shift, out);
        out.push_back(BlanksOrNone(long(LeadingBlanks(node->End)) - shift) + "}");
        break;
      case TNode::Line: {
        if (t.empty()) {
          out.push_back(node->Text);
          break;
        }
        if (t == "dim") break;
        S declaration;
        out.push_back(BlanksOrNone(col) + (Declaration(t, declaration) ? declaration : CStatement(t)));
        break;
      }
    }
  }
}

}  // namespace

S CStatement(const S& statement) {
  for (const auto& [basic, c] : kStatements)
    if (statement == basic) return c;
  static const S kOr = "drawOptions = drawOptions or ";
  if (statement.rfind(kOr, 0) == 0) return "drawOptions |= " + Expression(statement.substr(kOr.size())) + ";";
  const S c = Expression(statement);
  const size_t last = c.find_last_not_of(' ');
  return last != S::npos && c[last] == ',' ? c : c + ";";
}

S CCondition(const S& condition) { return Apply(Expression(Apply(condition, kTests, 1)), kTests + 1, 3); }

TStringList RenderBasicAsC(const TStringList& basic) {
  size_t i = 0;
  const TNodes nodes = Parse(basic, i, {});
  TStringList out;
  Render(nodes, 0, out);
  return out;
}

}  // namespace qb::generators::ft8xx
