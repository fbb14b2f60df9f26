/*
 * Finds the foldable blocks of a source text by a light scan instead of a parse. LanguageOfFile
 * picks the language from the file extension, and FindFoldRegions runs the matching scanner and
 * sorts its result. Both scanners push each opener on a stack and, at a closer, look for its
 * partner there; a region is made only when the two stand on different lines. Openers that never
 * close yield nothing. AddBasicFoldDefinitions separately gives the editor the BASIC word pairs.
 */
#include "ide/editor/view/qbedit/demo_folds.h"

#include <algorithm>
#include <cctype>

namespace qb::ide::qbedit {

using editor::TFoldRegion;

namespace {

std::string Lower(std::string s) {
  // tolower is undefined for negative values, which a plain char can hold for bytes above 127.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Extension(const std::string& path) {
  size_t dot = path.rfind('.');
  size_t slash = path.find_last_of("/\\");
  // A dot before the last slash belongs to a directory: "dir.d/readme" has no extension, while
  // "dir/A.BAS" gives "bas".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return Lower(path.substr(dot + 1));
}

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Line and column count from 1. An opener is closed only by a closer of the same kind, and each
// scanner numbers its kinds for itself.
struct TOpen {
  int line;
  int column;
  int kind;
};

std::unique_ptr<TFoldRegion> MakeRegion(const TOpen& open, int endLine, int endColumn) {
  auto r = std::make_unique<TFoldRegion>();
  r->StartLine = open.line;
  r->StartColumn = open.column;
  r->EndLine = endLine;
  r->EndColumn = endColumn;
  return r;
}

// BASIC: the first two words of a line, outside strings and comments.
void BasicRegions(const editor::TSynEditStringList& lines, std::vector<std::unique_ptr<TFoldRegion>>& out) {
  // The index in this table is the kind, so its order must agree with kEnds and with the numbers
  // tested below, such as 1 for asm.
  static const char* const kOpen[] = {"if", "asm", "while", "do", "for", "sub", "structure", "select"};
  std::vector<TOpen> stack;
  bool inAsm = false;
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string& text = lines.Get(i);
    // Code part: up to a comment mark outside a string.
    std::string code;
    bool quoted = false;
    for (char c : text) {
      // A doubled quote inside a string toggles twice and so leaves the scan inside it. The flag
      // starts afresh on each line.
      if (c == '"') quoted = !quoted;
      if (!quoted && c == '\'') break;
      code += c;
    }
    std::vector<std::string> words;
    std::vector<int> columns;
    // Anything but a word or blank ends the search: "x = 1" yields only "x", and a line beginning
    // with another mark yields no words and is skipped.
    for (size_t k = 0; k < code.size() && words.size() < 2;) {
      if (IsWordChar(code[k])) {
        size_t e = k;
        while (e < code.size() && IsWordChar(code[e])) ++e;
        words.push_back(Lower(code.substr(k, e - k)));
        columns.push_back(static_cast<int>(k) + 1);
        k = e;
      } else if (code[k] == ' ' || code[k] == '\t') {
        ++k;
      } else {
        break;
      }
    }
    if (words.empty()) continue;
    std::string w0 = words[0], w1 = words.size() > 1 ? words[1] : std::string();
    int kind = -1;
    bool close = false;
    // A lone END is no closer. WHILE, DO and FOR close with words of their own, tested below.
    if (w0 == "end" && !w1.empty()) {
      static const char* const kEnds[] = {"if", "asm", "", "", "", "sub", "structure", "select"};
      for (int k = 0; k < 8; ++k)
        if (w1 == kEnds[k]) kind = k, close = true;
    } else if (w0 == "wend") {
      kind = 2, close = true;
    } else if (w0 == "loop") {
      kind = 3, close = true;
    } else if (w0 == "next") {
      kind = 4, close = true;
    } else if (!inAsm) {
      for (int k = 0; k < 8; ++k)
        if (w0 == kOpen[k]) kind = k;
      if (kind == 0) {
        // Only a multi-line IF: the code ends with THEN.
        std::string trimmed = Lower(code);
        while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.back()))) trimmed.pop_back();
        // "if a then b = 1" is left out because no END IF follows it. On the stack it would take
        // the END IF of an enclosing block.
        if (trimmed.size() < 4 || trimmed.compare(trimmed.size() - 4, 4, "then") != 0) kind = -1;
      }
    }
    if (kind < 0) continue;
    // Inside ASM only END ASM counts; an instruction named loop would otherwise close an outer DO.
    if (inAsm && !(close && kind == 1)) continue;
    if (!close) {
      stack.push_back({i + 1, columns[0], kind});
      if (kind == 1) inAsm = true;
      continue;
    }
    if (kind == 1) inAsm = false;
    for (int k = static_cast<int>(stack.size()) - 1; k >= 0; --k)
      if (stack[k].kind == kind) {
        if (i + 1 > stack[k].line) out.push_back(MakeRegion(stack[k], i + 1, columns[0]));
        stack.resize(k);
        break;
      }
  }
}

// C and Pascal: a character scanner that skips strings and comments.
void BlockRegions(const editor::TSynEditStringList& lines, bool pascal,
                  std::vector<std::unique_ptr<TFoldRegion>>& out) {
  // The stack and both comment flags live across lines, since blocks and comments do; strings end
  // with their line.
  std::vector<TOpen> stack;
  bool blockComment = false;  // /* */ or (* *)
  bool braceComment = false;  // Pascal { }
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string& t = lines.Get(i);
    size_t n = t.size();
    for (size_t k = 0; k < n;) {
      char c = t[k];
      // The zero at the end of a line keeps a two-character mark from matching across lines.
      char d = k + 1 < n ? t[k + 1] : '\0';
      if (blockComment) {
        if ((pascal ? c == '*' && d == ')' : c == '*' && d == '/'))
          blockComment = false, k += 2;
        else
          ++k;
        continue;
      }
      if (braceComment) {
        if (c == '}') braceComment = false;
        ++k;
        continue;
      }
      if (c == '/' && d == '/') break;
      if (!pascal && c == '/' && d == '*') {
        blockComment = true, k += 2;
        continue;
      }
      if (pascal && c == '(' && d == '*') {
        blockComment = true, k += 2;
        continue;
      }
      if (pascal && c == '{') {
        braceComment = true, ++k;
        continue;
      }
      if (c == '"' || c == '\'') {
        // In Pascal only the apostrophe delimits strings, so a double quote is passed over like
        // any other character.
        if (pascal && c == '"') {
          ++k;
          continue;
        }
        // In C a backslash takes the next character with it, so an escaped quote does not end the
        // string. A doubled Pascal apostrophe reads as two adjoining strings, which skips the same
        // text. Without a closing quote e reaches the end of the line, and the line is done.
        size_t e = k + 1;
        while (e < n && t[e] != c) e += (!pascal && t[e] == '\\') ? 2 : 1;
        k = e + 1;
        continue;
      }
      if (!pascal) {
        if (c == '{') stack.push_back({i + 1, static_cast<int>(k) + 1, 0});
        if (c == '}' && !stack.empty()) {
          // The opener is popped even when its partner is on the same line, or later braces would
          // pair with the wrong one.
          TOpen open = stack.back();
          stack.pop_back();
          if (i + 1 > open.line) out.push_back(MakeRegion(open, i + 1, static_cast<int>(k) + 1));
        }
        ++k;
        continue;
      }
      if (IsWordChar(c) && (k == 0 || !IsWordChar(t[k - 1]))) {
        size_t e = k;
        while (e < n && IsWordChar(t[e])) ++e;
        std::string w = Lower(t.substr(k, e - k));
        int column = static_cast<int>(k) + 1;
        // These words all close with END and share kind 0; REPEAT has kind 1 and closes with
        // UNTIL.
        if (w == "begin" || w == "case" || w == "record" || w == "try" || w == "asm") {
          stack.push_back({i + 1, column, 0});
        } else if (w == "repeat") {
          stack.push_back({i + 1, column, 1});
        } else if (w == "end" || w == "until") {
          int kind = w == "end" ? 0 : 1;
          // As in the BASIC scan, an END passes over an unclosed REPEAT and discards it.
          for (int s = static_cast<int>(stack.size()) - 1; s >= 0; --s)
            if (stack[s].kind == kind) {
              if (i + 1 > stack[s].line) out.push_back(MakeRegion(stack[s], i + 1, column));
              stack.resize(s);
              break;
            }
        }
        k = e;
        continue;
      }
      ++k;
    }
  }
}

}  // namespace

// The extension arrives in lower case, so the comparison ignores case; a path without one is
// Other.
TDemoLanguage LanguageOfFile(const std::string& path) {
  std::string ext = Extension(path);
  if (ext == "qbas" || ext == "bas" || ext == "pld" || ext == "inc") return TDemoLanguage::Basic;
  if (ext == "pas" || ext == "pp" || ext == "dpr" || ext == "lpr" || ext == "dpk") return TDemoLanguage::Pascal;
  if (ext == "c" || ext == "h" || ext == "cpp" || ext == "hpp" || ext == "cc" || ext == "cxx") return TDemoLanguage::C;
  return TDemoLanguage::Other;
}

std::vector<std::unique_ptr<TFoldRegion>> FindFoldRegions(const editor::TSynEditStringList& lines,
                                                          TDemoLanguage language) {
  std::vector<std::unique_ptr<TFoldRegion>> regions;
  switch (language) {
    case TDemoLanguage::Basic:
      BasicRegions(lines, regions);
      break;
    case TDemoLanguage::Pascal:
      BlockRegions(lines, true, regions);
      break;
    case TDemoLanguage::C:
      BlockRegions(lines, false, regions);
      break;
    case TDemoLanguage::Other:
      break;
  }
  // The scanners emit a region when it closes, so inner ones come first. Sorting by start puts 2
  // to 9 before 5 to 7, and for equal starts the longer region leads, so an outer region precedes
  // those inside it.
  std::stable_sort(regions.begin(), regions.end(), [](const auto& a, const auto& b) {
    return a->StartLine != b->StartLine ? a->StartLine < b->StartLine : a->EndLine > b->EndLine;
  });
  return regions;
}

void AddBasicFoldDefinitions(editor::TCustomSynEdit& editor) {
  // Clearing first keeps a repeated call from adding the pairs twice.
  editor.ClearFoldDefinitions();
  static const char* const kPairs[][2] = {{"if", "end if"},
                                          {"asm", "end asm"},
                                          {"while", "wend"},
                                          {"do", "loop until"},
                                          {"for", "next"},
                                          {"sub", "end sub"},
                                          {"structure", "end structure"},
                                          {"select", "end select"}};
  for (const auto& pair : kPairs) editor.AddFoldDefinition(pair[0], pair[1], 1);
}

}  // namespace qb::ide::qbedit
