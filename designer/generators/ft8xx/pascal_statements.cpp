#include "designer/generators/ft8xx/pascal_statements.h"

#include <algorithm>
#include <cstddef>
#include <regex>

#include "designer/generators/ft8xx/pascal_text.h"
#include "designer/generators/gen_utils.h"
#include "designer/generators/generation_context.h"

namespace qb::generators::ft8xx {

using S = std::string;

namespace {

using pascal_text::EndsWith;
using pascal_text::Lead;
using pascal_text::ReplaceAll;
using pascal_text::StartsWith;
using pascal_text::TrimLeft;
using pascal_text::TrimRight;

// The record fields and locals whose Pascal names differ, and the
// operators: applied to every line of a statement or test.
S ApplyWordTable(S s) {
  ReplaceAll(s, ".Left_", ".Left");
  ReplaceAll(s, ".Static_", ".Static ");
  ReplaceAll(s, "format_", "format");
  ReplaceAll(s, " div ", "/");
  // "TouchS.ActObjInfo.Type" is "Type_" in the Pascal record.
  static const std::regex type(R"(ActObjInfo\.Type\b)");
  s = std::regex_replace(s, type, "ActObjInfo.Type_");
  // String literals in the Pascal quotes.
  S out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '"') {
      out += s[i];
      continue;
    }
    const size_t end = s.find('"', i + 1);
    if (end == S::npos) {
      out += s.substr(i);
      break;
    }
    out += QuoteStringLiteral(olPascal, std::string_view(s).substr(i + 1, end - i - 1));
    i = end;
  }
  return out;
}

// Lines whose Pascal text differs from the mapped BASIC text: the
// segmented progress bar's loop steps.
struct TLineQuirk {
  const char* Mapped;
  const char* Pascal;
};
constexpr TLineQuirk kLineQuirks[] = {
    {"cntPos     := cntPos - (rect.Width+RECTSPACING)", "cntPos    := cntPos - (rect.Width+RECTSPACING)"},
    {"rect.Left := rect.Left + rect.Width+RECTSPACING", "rect.Left := rect.Left + (rect.Width+RECTSPACING)"},
};

// ---- the block tree -----------------------------------------------------------------------------

enum class TKind { Blank, Statement, If, While };

struct TItem;
struct TBranch {
  S Head;  // the "if (...) then" or "else" line, left-trimmed
  std::vector<TItem> Items;
};
struct TItem {
  TKind Kind = TKind::Blank;
  S Text;                        // a blank line as it was (empty or blanks only)
  std::vector<S> Lines;          // a statement's lines, relative to its first
  std::vector<TBranch> Branches;  // if: the then branch, then an optional else
};

enum class TLineKind { Blank, Else, EndIf, Wend, If, While, Statement };

TLineKind Classify(const S& line) {
  const S t = TrimRight(TrimLeft(line));
  if (t.empty()) return TLineKind::Blank;
  if (t == "else") return TLineKind::Else;
  if (t == "end if") return TLineKind::EndIf;
  if (t == "wend") return TLineKind::Wend;
  if ((StartsWith(t, "if (") || StartsWith(t, "if((")) && EndsWith(t, " then")) return TLineKind::If;
  if (StartsWith(t, "while (")) return TLineKind::While;
  return TLineKind::Statement;
}

class TParser {
 public:
  explicit TParser(const TPascalLines& lines) : FLines(lines) {}

  // Items up to (not including) an "else", "end if" or "wend" line, or the
  // end of the block.
  std::vector<TItem> Items() {
    std::vector<TItem> items;
    while (FPos < FLines.size()) {
      const S& line = FLines[FPos];
      switch (Classify(line)) {
        case TLineKind::Else:
        case TLineKind::EndIf:
        case TLineKind::Wend:
          return items;
        case TLineKind::Blank:
          items.push_back({TKind::Blank, line, {}, {}});
          ++FPos;
          break;
        case TLineKind::If:
          items.push_back(If());
          break;
        case TLineKind::While: {
          TItem item{TKind::While, {}, {}, {}};
          item.Branches.push_back({TrimRight(TrimLeft(line)), {}});
          ++FPos;
          item.Branches[0].Items = Items();
          if (FPos < FLines.size() && Classify(FLines[FPos]) == TLineKind::Wend) ++FPos;
          items.push_back(std::move(item));
          break;
        }
        case TLineKind::Statement:
          items.push_back(Statement());
          break;
      }
    }
    return items;
  }

 private:
  TItem If() {
    TItem item{TKind::If, {}, {}, {}};
    item.Branches.push_back({TrimRight(TrimLeft(FLines[FPos])), {}});
    ++FPos;
    item.Branches[0].Items = Items();
    if (FPos < FLines.size() && Classify(FLines[FPos]) == TLineKind::Else) {
      item.Branches.push_back({TrimLeft(FLines[FPos]), {}});
      ++FPos;
      item.Branches[1].Items = Items();
    }
    if (FPos < FLines.size() && Classify(FLines[FPos]) == TLineKind::EndIf) ++FPos;
    return item;
  }

  // A statement, with the continuation lines of a call spread over
  // several lines (each but the last ends in ", ").
  TItem Statement() {
    TItem item{TKind::Statement, {}, {}, {}};
    const size_t lead = Lead(FLines[FPos]);
    for (;;) {
      const S& line = FLines[FPos++];
      item.Lines.push_back(line.substr(std::min(lead, Lead(line))));
      if (!EndsWith(line, ", ") || FPos >= FLines.size()) break;
    }
    return item;
  }

  const TPascalLines& FLines;
  size_t FPos = 0;
};

// ---- writing ---------------------------------------------------------------------------------

class TWriter {
 public:
  TWriter(const S& terminator, TPascalLines& out) : FTerminator(terminator), FOut(out) {}

  // `lastTerminated`: the last statement ends in the terminator (no
  // "else" follows the block); `inBlock`: the items stand inside a
  // "begin" block of their own.
  void Items(const std::vector<TItem>& items, int level, bool lastTerminated, bool inBlock) {
    size_t last = items.size();
    for (size_t i = items.size(); i-- > 0;)
      if (items[i].Kind != TKind::Blank) {
        last = i;
        break;
      }
    for (size_t i = 0; i < items.size(); ++i) {
      const TItem& item = items[i];
      const bool isLast = i == last;
      const S statementEnd = isLast && !lastTerminated ? S() : FTerminator;
      const S blockEnd = isLast && (!lastTerminated || inBlock) ? S() : FTerminator;
      switch (item.Kind) {
        case TKind::Blank:
          // A line holding only blanks stands for the block's indentation.
          FOut.push_back(item.Text.empty() ? S() : Indent(level));
          break;
        case TKind::Statement:
          Statement(item, level, statementEnd);
          break;
        case TKind::If:
          If(item, level, statementEnd, blockEnd);
          break;
        case TKind::While:
          Line(level, PascalConditionText(item.Branches[0].Head) + " do");
          Line(level, "begin");
          Items(item.Branches[0].Items, level + 1, true, true);
          Line(level, "end" + blockEnd);
          break;
      }
    }
  }

 private:
  static S Indent(int level) { return S(size_t(2 * std::max(level, 0)), ' '); }
  void Line(int level, const S& text) { FOut.push_back(Indent(level) + text); }

  void Statement(const TItem& item, int level, const S& end) {
    for (size_t i = 0; i < item.Lines.size(); ++i) {
      S text = i == 0 ? PascalStatementText(item.Lines[i]) : ApplyWordTable(item.Lines[i]);
      if (i + 1 == item.Lines.size()) text += end;
      Line(level, text);
    }
  }

  static bool SingleStatement(const std::vector<TItem>& items) {
    return items.size() == 1 && items[0].Kind == TKind::Statement;
  }

  void If(const TItem& item, int level, const S& statementEnd, const S& blockEnd) {
    // The alternatives of the chain: an else branch that holds nothing
    // but a nested test continues the chain on one "else if" line, unless
    // the first branch is a nested test as well (the two branches then
    // stand as blocks side by side, as the pressed look over the gradient
    // test).
    struct TAlternative {
      S Head;
      const std::vector<TItem>* Items;
    };
    std::vector<TAlternative> chain{{PascalConditionText(item.Branches[0].Head), &item.Branches[0].Items}};
    const TItem* current = &item;
    while (current->Branches.size() > 1) {
      const TBranch& otherwise = current->Branches[1];
      const std::vector<TItem>& first = current->Branches[0].Items;
      const bool sideBySide = first.size() == 1 && first[0].Kind == TKind::If;
      if (!sideBySide && otherwise.Items.size() == 1 && otherwise.Items[0].Kind == TKind::If) {
        current = &otherwise.Items[0];
        chain.push_back({"else " + PascalConditionText(current->Branches[0].Head), &current->Branches[0].Items});
        continue;
      }
      chain.push_back({otherwise.Head, &otherwise.Items});
      break;
    }
    // When one alternative needs a block, every alternative of the chain
    // is written as one.
    const bool blocks = std::any_of(chain.begin(), chain.end(),
                                    [](const TAlternative& a) { return !SingleStatement(*a.Items); });
    for (size_t k = 0; k < chain.size(); ++k) {
      const bool lastAlternative = k + 1 == chain.size();
      Line(level, chain[k].Head);
      if (!blocks) {
        Statement((*chain[k].Items)[0], level + 1, lastAlternative ? statementEnd : S());
        continue;
      }
      Line(level, "begin");
      Items(*chain[k].Items, level + 1, true, true);
      Line(level, lastAlternative ? "end" + blockEnd : "end");
    }
  }

  const S& FTerminator;
  TPascalLines& FOut;
};

}  // namespace

S PascalConditionText(const S& basicLine) { return ApplyWordTable(TrimRight(TrimLeft(basicLine))); }

S PascalStatementText(const S& basicLine) {
  S s = ApplyWordTable(basicLine);
  static const std::regex assignment(R"(^([A-Za-z_][A-Za-z0-9_.]*)( +)= )");
  s = std::regex_replace(s, assignment, "$1$2:= ", std::regex_constants::format_first_only);
  if (StartsWith(s, "inc(")) s[0] = 'I';
  if (StartsWith(s, "dec(")) s[0] = 'D';
  for (const TLineQuirk& q : kLineQuirks)
    if (s == q.Mapped) s = q.Pascal;
  return s;
}

void AppendPascalBlock(const TPascalLines& basic, int level, const S& terminator, TPascalLines& out) {
  TParser parser(basic);
  const std::vector<TItem> items = parser.Items();
  TWriter(terminator, out).Items(items, level, true, false);
}

TPascalLines PascalLocals(const TPascalLines& basicLocals) {
  struct TLocal {
    bool Constant;
    S Name, Value;
  };
  std::vector<TLocal> locals;
  size_t varWidth = 0, constWidth = 0;
  static const std::regex dim(R"(^dim ([A-Za-z_][A-Za-z0-9_]*) +as (.*)$)");
  static const std::regex constant(R"(^const ([A-Za-z_][A-Za-z0-9_]*) += (.*)$)");
  static const std::regex charArray(R"(^char\[([0-9]+)\]$)");
  for (const S& line : basicLocals) {
    const S t = TrimRight(TrimLeft(line));
    std::smatch m;
    if (std::regex_match(t, m, dim)) {
      S type = m[2].str();
      if (type == "longword") type = "dword";
      if (type == "float") type = "real";
      std::smatch a;
      if (std::regex_match(type, a, charArray)) type = "array[" + a[1].str() + "] of char";
      locals.push_back({false, m[1].str(), type});
      varWidth = std::max(varWidth, m[1].str().size() + 1);
    } else if (std::regex_match(t, m, constant)) {
      locals.push_back({true, m[1].str(), m[2].str()});
      constWidth = std::max(constWidth, m[1].str().size() + 1);
    }
  }
  TPascalLines out;
  for (const TLocal& l : locals) {
    if (l.Constant)
      out.push_back("const " + PadRight(l.Name + ":", int(constWidth)) + " byte = " + l.Value + ";");
    else
      out.push_back("var " + PadRight(l.Name + ":", int(varWidth)) + " " + l.Value + ";");
  }
  return out;
}

}  // namespace qb::generators::ft8xx
