// The driver unit of the FT8xx Pascal generator and its run-time routines:
// the BASIC driver's lines rendered in Pascal.
#include "designer/generators/ft8xx/pascal_driver.h"

#include <algorithm>
#include <regex>

#include "designer/core/project_pnra.h"
#include "designer/generators/ft8xx/code_generator_ft800_pascal.h"
#include "designer/generators/ft8xx/ft8xx_types.h"
#include "designer/generators/ft8xx/pascal_text.h"
#include "designer/generators/gen_utils.h"
#include "platform/paths.h"

namespace qb::generators::ft8xx {

using S = std::string;

namespace {

using pascal_text::EndsWith;
using pascal_text::Lead;
using pascal_text::ReplaceAll;
using pascal_text::StartsWith;
using pascal_text::TrimLeft;
using pascal_text::TrimRight;

S Trim(const S& s) { return TrimRight(TrimLeft(s)); }
S Blanks(size_t n) { return S(n, ' '); }

// The position of a comment mark "'" outside string literals; npos when
// the line has none.
size_t CommentMark(const S& s) {
  // Each quote flips the state, so a doubled quote inside a literal flips it twice and leaves it
  // as it was. In x = "it's" ' note the first apostrophe is passed over and the second one is
  // returned.
  bool quoted = false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '"') quoted = !quoted;
    if (s[i] == '\'' && !quoted) return i;
  }
  return S::npos;
}

// A type of a BASIC declaration in Pascal: "T[N]" as "array[N] of T",
// "longword" and "float" as "dword" and "real", "^ ^T" as "^^T".
S MapType(S t) {
  t = Trim(t);
  // The element type is whatever stands before the first "[", and it goes through MapType again,
  // so "longword[4]" becomes "array[4] of dword".
  static const std::regex array(R"(^([^\[]+)\[(.*)\]$)");
  std::smatch m;
  if (std::regex_match(t, m, array)) return "array[" + m[2].str() + "] of " + MapType(m[1].str());
  // The renames compare the whole trimmed type. A pointer such as "^longword" matches neither of
  // them and keeps its name.
  if (t == "longword") return "dword";
  if (t == "float") return "real";
  ReplaceAll(t, "^ ^", "^^");
  return t;
}

// The code-memory qualifier of a Pascal declaration from BASIC's ("code
// far" → "code; far;").
S PascalQualifier(const S& basic) {
  S q = Trim(basic);
  ReplaceAll(q, " ", "; ");
  return q + ";";
}

// Shifts of the constant values.
S MapValue(S v) {
  ReplaceAll(v, " << ", " shl ");
  ReplaceAll(v, " >> ", " shr ");
  return v;
}

// Text fix-ups of a rendered statement line that the statement table
// leaves to the driver: the result and exit words, shifts, casts to the
// BASIC type names.
S FixStatement(S line) {
  // The indentation is set aside so that the anchored patterns below see the first word of the
  // statement, and it is put back on return.
  const size_t lead = Lead(line);
  S t = line.substr(lead);
  // Assignments to a dereferenced or indexed target, and the object
  // information's type field.
  static const std::regex assignment(R"(^([A-Za-z_][A-Za-z0-9_.^@()\[\]]*)( +)= )");
  // These lines keep "=" as a comparison. Without this test the assignment pattern could turn a
  // comparison into ":=". The word boundary keeps a variable such as "format" from being taken for
  // "for".
  static const std::regex test(R"(^(if|if\(|while|else|for|case|begin|end)\b)");
  // The blanks before "=" are captured and written back, so aligned columns survive: "x   = 5"
  // becomes "x   := 5". A line that already has ":=" does not match, because the pattern wants a
  // blank directly before the "=".
  if (!std::regex_search(t, test)) t = std::regex_replace(t, assignment, "$1$2:= ", std::regex_constants::format_first_only);
  static const std::regex typeField(R"(\^\.Type\b)");
  // The boundary at the end of the pattern keeps "^.Type_" from matching again, since the
  // underscore counts as a word character.
  t = std::regex_replace(t, typeField, "^.Type_");
  if (StartsWith(t, "result :=")) t[0] = 'R';
  // Taking the rest from position 4 keeps the semicolon if there is one: "exit;" gives "Exit;" and
  // "exit" gives "Exit".
  if (t == "exit;" || t == "exit") t = "Exit" + t.substr(4);
  t = MapValue(t);
  ReplaceAll(t, "longword(", "dword(");
  ReplaceAll(t, ".Clear_", ".Clear");
  ReplaceAll(t, ".Format_", ".Format");
  return Blanks(lead) + t;
}

// While also stands for the head of a "for" loop, and End covers "end if", "wend", "end select"
// and "next". Whatever fits no other kind is a Statement.
enum class TLine { Blank, Comment, If, While, Else, End, Select, Statement };

// Sorts a BASIC line by its first words, with indentation ignored. The order matters for "else
// if", which counts as Else here; Plain splits such a line and classifies the two halves again.
TLine ClassifyDriverLine(const S& line) {
  const S t = Trim(line);
  if (t.empty()) return TLine::Blank;
  if (t[0] == '\'' || StartsWith(t, "//")) return TLine::Comment;
  if (t == "else" || StartsWith(t, "else ")) return TLine::Else;
  if (t == "end if" || t == "wend" || StartsWith(t, "end select") || StartsWith(t, "next ")) return TLine::End;
  // A test written "if(" with one bracket is not recognised here. Plain first rewrites it as "if
  // (" and then asks for its kind once more.
  if (StartsWith(t, "if (") || StartsWith(t, "if((")) return TLine::If;
  if (StartsWith(t, "while (") || StartsWith(t, "for ")) return TLine::While;
  if (StartsWith(t, "select case ")) return TLine::Select;
  return TLine::Statement;
}

// A routine body: its selections written here, the stretches between them
// through the statement table, with the driver's comments, multi-line
// tests and counted loops.
class TBodyWriter {
 public:
  // Keeps a reference to the caller's list, which must outlive the writer. Lines are added at the
  // end of that list, and comments may be inserted shortly before it.
  explicit TBodyWriter(TPascalLines& out) : FOut(out) {}

  // Splits the lines into selections and the stretches between them. Plain lines are gathered
  // until a "select case" appears, written out, and then the selection is handed to Select, which
  // calls Block again for each arm. That recursion is what allows a selection inside an arm.
  void Block(const TPascalLines& basic, int level) {
    // The driver writes its selections at the top level of a routine
    // body (or of a selection's arm), never inside a test or a loop.
    TPascalLines plain;
    for (size_t i = 0; i < basic.size(); ++i) {
      if (ClassifyDriverLine(basic[i]) != TLine::Select) {
        plain.push_back(basic[i]);
        continue;
      }
      const size_t indent = Lead(basic[i]);
      // The closing line must have the same indentation as the head, so the "end select" of a
      // deeper selection is passed over. If none is found, the selection runs to the end of the
      // lines, which is why the slice below is clamped to the size.
      size_t end = i + 1;
      while (end < basic.size() && !(Lead(basic[end]) == indent && StartsWith(Trim(basic[end]), "end select"))) ++end;
      // The stretch before the selection has to be written first, as the output is in source
      // order.
      Plain(plain, level);
      plain.clear();
      Select(TPascalLines(basic.begin() + long(i), basic.begin() + long(std::min(end + 1, basic.size()))), level);
      // Leaves i on the "end select", and the loop's increment then steps past it.
      i = end;
    }
    Plain(plain, level);
  }

 private:
  // Takes the selection with its head as the first line and its closing line as the last. Labels
  // go one level in and arm bodies two levels in, each arm enclosed in "begin" and "end;".
  void Select(const TPascalLines& s, int level) {
    S head = Trim(s.front().substr(0, CommentMark(s.front()) == S::npos ? S::npos : CommentMark(s.front())));
    // Twelve is the length of "select case " with its final blank, so what remains is the
    // expression.
    head = Trim(head.substr(12));
    // An enclosing pair of brackets is dropped because the line below writes its own: "select case
    // (n)" ends up as "case (n) of" and not "case ((n)) of".
    if (head.size() > 1 && head.front() == '(' && head.back() == ')') head = head.substr(1, head.size() - 2);
    Line(level, FixStatement("case (" + PascalConditionText(head) + ") of"));
    // The first line after the head sets the column of the labels. Comments and "case " lines in
    // that column belong to the selection itself; other lines go into the arm.
    const size_t armIndent = s.size() > 1 ? Lead(s[1]) : 0;
    TPascalLines arm;
    bool open = false;
    // Ends the arm in progress, if there is one. It is called before a label, before a comment in
    // the label column and after the last line, so that an "end;" is written once for each
    // "begin".
    auto close = [&] {
      if (!open) return;
      Block(arm, level + 2);
      Line(level + 1, "end;");
      arm.clear();
      open = false;
    };
    // The bounds leave out the head at 0 and the closing line at the end, which is handled after
    // the loop.
    for (size_t i = 1; i + 1 < s.size(); ++i) {
      const S t = Trim(s[i]);
      // For an empty line t[0] reads as the null character, which std::string allows, so blank
      // lines fall through to the arm.
      if (Lead(s[i]) == armIndent && t[0] == '\'') {
        close();
        Line(level + 1, "//" + t.substr(1));
      } else if (Lead(s[i]) == armIndent && StartsWith(t, "case ")) {
        close();
        // Cuts the five characters of "case ", so "case 3" is written as "3: begin".
        Line(level + 1, t.substr(5) + ": begin");
        open = true;
      } else {
        arm.push_back(s[i]);
      }
    }
    close();
    // A comment on the closing line is kept: "end select ' kind" gives "end; // kind".
    const S& last = s.back();
    const size_t mark = CommentMark(last);
    Line(level, mark == S::npos ? "end;" : "end; //" + last.substr(mark + 1));
  }

  // Two blanks for each level.
  void Line(int level, const S& text) { FOut.push_back(Blanks(size_t(2 * level)) + text); }

  // Markers carried through the statement table: \x01 + n + \x06 a
  // comment line before the statement, \x02 + n + \x06 a comment-only
  // statement, \x03 + n + \x06 a comment at the end of the line, \x04 a
  // counted loop's head, \x05 a continuation line of a test.
  void Plain(const TPascalLines& basic, int level) {
    // Works in two passes. The first puts the BASIC lines into a shape the statement table can
    // take and replaces comments by numbered markers; the second reads the rendered lines, takes
    // the markers out and puts the comments where they belong. The markers have to come through
    // the rendering whole for this to work.
    if (basic.empty()) return;
    struct TComment {
      S Text;
      size_t Continuation;  // \x01: the lines of its statement before the marked one
    };
    std::vector<TComment> comments;
    // Stores the text and returns a marker holding its index, so the first comment gives the kind
    // character, "0" and \x06. The closing \x06 shows where the number ends when digits of the
    // line follow.
    auto marker = [&](char kind, const S& text, size_t continuation = 0) {
      comments.push_back({text, continuation});
      return S(1, kind) + std::to_string(comments.size() - 1) + "\x06";
    };
    // A comment waiting for the statement below it. Line is the index in basic of that statement's
    // last line, where the marker will be attached.
    struct TPending {
      size_t Line;
      S Text;
      size_t Continuation;
    };
    std::vector<TPending> pending;
    TPascalLines pre;
    for (size_t i = 0; i < basic.size(); ++i) {
      S line = basic[i];
      TLine kind = ClassifyDriverLine(line);
      // "if(" as "if ("; "else if" as an else holding the test, whose
      // "end if" the BASIC text already writes one level in.
      if (StartsWith(Trim(line), "else if")) {
        // At indentation 4, "else if (a) then" becomes "else" at 4 and "if (a) then" at 6; the
        // five characters cut are "else ".
        pre.push_back(Blanks(Lead(line)) + "else");
        line = Blanks(Lead(line) + 2) + Trim(line).substr(5);
      }
      // Cuts the three characters of "if(" and keeps the rest, so "if((a) or" becomes "if ((a)
      // or".
      if (StartsWith(Trim(line), "if(")) line = Blanks(Lead(line)) + "if (" + Trim(line).substr(3);
      kind = ClassifyDriverLine(line);
      if (kind == TLine::Comment) {
        // Comments written with the generator's own comment token stay.
        const S text = StartsWith(Trim(line), "//") ? Trim(line) : "//" + Trim(line).substr(1);
        // A comment right before a statement travels with it.
        size_t next = i + 1;
        while (next < basic.size() && ClassifyDriverLine(basic[next]) == TLine::Comment) ++next;
        // Only a statement takes the comment along. Before a blank line, a test, a loop or a
        // closing line, the comment is written as a line of its own.
        if (next < basic.size() && ClassifyDriverLine(basic[next]) == TLine::Statement) {
          size_t last = next;
          while (last + 1 < basic.size() && EndsWith(basic[last], ", ")) ++last;
          pending.push_back({last, text, last - next});
          continue;
        }
        // The marker passes through the rendering as if it were a statement, so it gets the
        // indentation of its surroundings.
        pre.push_back(Blanks(Lead(line)) + marker('\x02', text));
        continue;
      }
      // The trailing comment is cut off before the line is rendered, so its words cannot be taken
      // for code. An apostrophe inside a string literal does not count as a mark.
      const size_t mark = kind == TLine::Blank ? S::npos : CommentMark(line);
      S trailing;
      if (mark != S::npos) {
        trailing = "//" + line.substr(mark + 1);
        line = TrimRight(line.substr(0, mark));
      }
      if (kind == TLine::While && StartsWith(Trim(line), "for ")) {
        // "for i=1 to E" is carried as a while head.
        S head = Trim(line).substr(4);
        // Only the first "=" is the loop's assignment: "i=1 to n" becomes "i:=1 to n".
        const size_t eq = head.find('=');
        if (eq != S::npos) head = head.substr(0, eq) + ":=" + head.substr(eq + 1);
        // The literal is split after \x04 because "f" is a hexadecimal digit: written in one
        // piece, the escape would swallow it and yield another character.
        line = Blanks(Lead(line)) + "while (\x04" "for " + head + ")";
      } else if (kind == TLine::End && StartsWith(Trim(line), "next ")) {
        // The loop now starts with a while head, so its end must be that of a while loop too.
        line = Blanks(Lead(line)) + "wend";
      }
      if (kind == TLine::If && !EndsWith(line, " then")) {
        // A test over several lines: joined, split again after rendering.
        const size_t lead = Lead(line);
        // Moves i forward over the lines it joins, so the outer loop does not see them again. A
        // test that never reaches " then" is joined up to the last line.
        while (i + 1 < basic.size() && !EndsWith(TrimRight(line), " then")) {
          const S& more = basic[++i];
          // Stores the indentation relative to the test's head. With the head at 4 and this line
          // at 8, four blanks are kept, and the head's rendered indentation is added again at
          // output. A line further left than the head gets none.
          line += "\x05" + Blanks(Lead(more) > lead ? Lead(more) - lead : 0) + Trim(more);
        }
      }
      if (!trailing.empty()) {
        // The marker goes in front of " then" so that the line still ends with that word; the five
        // characters cut are its length with the blank.
        if (kind == TLine::If && EndsWith(line, " then"))
          line = line.substr(0, line.size() - 5) + marker('\x03', trailing) + " then";
        else
          line += marker('\x03', trailing);
      }
      // Several comments before one statement all wait for the same line, and their markers are
      // appended in source order.
      for (const TPending& p : pending)
        if (p.Line == i) line += marker('\x01', p.Text, p.Continuation);
      pre.push_back(line);
    }

    // Rendered into a list of its own, because the markers must be resolved before anything
    // reaches FOut.
    TPascalLines rendered;
    AppendPascalBlock(pre, level, ";", rendered);
    for (const S& line : rendered) {
      const size_t lead = Lead(line);
      std::vector<size_t> before;
      S trailingText, clean;
      bool commentOnly = false;
      // Copies the line without its markers and notes what they ask for. After a numbered marker,
      // k is set to the closing \x06, and the loop's increment goes on behind it.
      for (size_t k = 0; k < line.size(); ++k) {
        const char c = line[k];
        if (c == '\x01' || c == '\x02' || c == '\x03') {
          const size_t end = line.find('\x06', k);
          const size_t n = size_t(std::stoul(line.substr(k + 1, end - k - 1)));
          if (c == '\x01') before.push_back(n);
          if (c == '\x02') commentOnly = true;
          // Kinds \x02 and \x03 share one text slot; the flag tells a whole-line comment from one
          // at the end of a line.
          if (c != '\x01') trailingText = comments[n].Text;
          k = end;
          continue;
        }
        // This marker carries no number, so there is nothing further to skip.
        if (c == '\x04') continue;
        clean += c;
      }
      // The text around the marker is dropped, along with any terminator the rendering added to
      // it.
      if (commentOnly) {
        FOut.push_back(Blanks(lead) + trailingText);
        continue;
      }
      // The counted loop: "while (for i:=1 to E) do" is "for i:=1 to E do".
      if (const size_t at = clean.find("while (for "); at != S::npos && EndsWith(clean, ") do"))
        clean = clean.substr(0, at) + clean.substr(at + 7, clean.size() - at - 7 - 4) + " do";
      // Comments before the statement's first line, in their order.
      for (size_t n : before) {
        // The statement's earlier lines are already in FOut, so its first line lies that many
        // entries before the end. With 10 entries and a distance of 2 the first comment goes to 8;
        // the list then has 11, so the second goes to 9, after the first. The minimum keeps the
        // subtraction from going below zero.
        const size_t index = FOut.size() - std::min(FOut.size(), comments[n].Continuation);
        // The comment takes the indentation of the line it precedes. For a one-line statement that
        // line is not in FOut yet, so the current line's own is used.
        const size_t at = index < FOut.size() ? Lead(FOut[index]) : lead;
        FOut.insert(FOut.begin() + long(index), Blanks(at) + comments[n].Text);
      }
      // Added before the split below, so for a test over several lines the comment ends up behind
      // the last of them.
      if (!trailingText.empty()) clean += " " + trailingText;
      // The continuation lines of a test, under the test's indentation.
      size_t from = 0;
      bool first = true;
      for (;;) {
        const size_t cut = clean.find('\x05', from);
        const S part = clean.substr(from, cut == S::npos ? S::npos : cut - from);
        // The first part still has its indentation from the rendering. The later ones hold only
        // their relative blanks and need the lead added. The fix-ups run on each output line
        // separately.
        FOut.push_back(FixStatement(first ? part : Blanks(lead) + part));
        first = false;
        if (cut == S::npos) break;
        from = cut + 1;
      }
    }
  }

  TPascalLines& FOut;
};

// Tells whether a line still belongs to the declarations at the top of a routine.
// AppendPascalRoutines starts the body at the first line for which this is false, so a new kind of
// local declaration must be admitted here as well as in PascalRoutineLocals.
bool IsLocalLine(const S& line) {
  const S t = Trim(line);
  if (t.empty()) return true;
  if (t == "dim" || StartsWith(t, "dim ") || StartsWith(t, "typedef ") || StartsWith(t, "const ")) return true;
  if (t == "' counter variables" || t == "' pointer variables") return true;
  // Accepts "i, j as byte". Excluding "=" and brackets after "as" keeps statements from being
  // taken for declarations.
  static const std::regex bare(R"(^[A-Za-z_][A-Za-z0-9_, ]* +as +[^=()]+$)");
  return std::regex_match(t, bare);
}

// The routines whose plain locals share one "var" section.
bool GroupedLocals(const S& name) {
  static const char* const kNames[] = {"IsInsideObject",         "GetActiveObjectByXY",
                                       "GetActiveObjectByTag",   "OnEvent",
                                       "ProcessIntrinsicClickEffects", "Process_TP_Up",
                                       "ProcessPNRAStack",       "LoadCurrentScreenResToGRAM",
                                       "ClearDynObjSource",      "SetIdenticalImageSources",
                                       "SetIdenticalFontSources"};
  // Compares the full name, case included. A routine not in the list gets a "var" for each "dim"
  // line that declares a name.
  return std::any_of(std::begin(kNames), std::end(kNames), [&](const char* n) { return name == n; });
}

// Renders the local declarations line by line. With "dim i as byte" and "dim j as word", a grouped
// routine gives "var i: byte;" and then "j: word;" indented by four blanks, while another routine
// repeats "var".
TPascalLines PascalRoutineLocals(const TPascalLines& basic, const S& routine) {
  TPascalLines out;
  const bool grouped = GroupedLocals(routine);
  // groupOpen says that the next plain local may continue the current "var"; block says that names
  // without "dim" are members of a section opened by a bare "dim" or an object pointer; typeOpen
  // is set by the first typedef, after which later ones are aligned under it without the word
  // "type".
  bool groupOpen = false, block = false, typeOpen = false;
  static const std::regex dim(R"(^dim( +)([A-Za-z_][A-Za-z0-9_, ]*?)( *) as (.*)$)");
  static const std::regex bare(R"(^([A-Za-z_][A-Za-z0-9_, ]*?)( *) as (.*)$)");
  static const std::regex typed(R"(^const +([A-Za-z_][A-Za-z0-9_]*) +as +(.*?) = (.*)$)");
  static const std::regex untyped(R"(^const +([A-Za-z_][A-Za-z0-9_]*) += (.*)$)");
  static const std::regex typedefLine(R"(^typedef ([A-Za-z_][A-Za-z0-9_]*)( *) as (.*)$)");
  static const std::regex recordPointer(R"(^([A-Za-z_][A-Za-z0-9_]*)Ptr$)");
  static const std::regex objectPointer(R"(^p[A-Z].*$)");
  for (const S& line : basic) {
    const S t = Trim(line);
    std::smatch m;
    if (t.empty()) continue;
    if (t == "' counter variables" || t == "' pointer variables") {
      out.push_back("  //" + t.substr(1));
      continue;
    }
    if (t == "dim") {
      out.push_back("var");
      block = true;
      groupOpen = false;
      continue;
    }
    if (std::regex_match(t, m, typedefLine)) {
      out.push_back((typeOpen ? S("     ") : S("type ")) + m[1].str() + m[2].str() + " = " + MapType(m[3].str()) + ";");
      typeOpen = true;
      continue;
    }
    if (std::regex_match(t, m, typed)) {
      out.push_back("const " + m[1].str() + ": " + MapType(m[2].str()) + " = " + MapValue(m[3].str()) + ";");
      // A constant ends the "var" section, so the next plain local has to write the word again.
      groupOpen = false;
      continue;
    }
    if (std::regex_match(t, m, untyped)) {
      out.push_back("const " + m[1].str() + " = " + PascalConditionText(m[2].str()) + ";");
      groupOpen = false;
      continue;
    }
    if (std::regex_match(t, m, dim)) {
      const S name = m[2].str();
      S type = MapType(m[4].str());
      // Blanks after "as" beyond the one stay in the type column.
      const S typeLead = Blanks(Lead(m[4].str()));
      std::smatch r;
      // "ptrO" and "ptrCO" are named because the general pattern wants a capital right after the
      // "p". Other names count as object pointers only if their type ends in "Ptr" too.
      const bool pointer = name == "ptrO" || name == "ptrCO" ||
                           (std::regex_match(name, objectPointer) && std::regex_match(type, r, recordPointer));
      // Drops the "Ptr" ending and points to the record itself: "TObjInfoPtr" becomes "^TObjInfo".
      if (pointer && std::regex_match(type, r, recordPointer)) type = "^" + r[1].str();
      // Decides between a new "var" and a continuation line. Pointers and the two names listed
      // here start a new one even in a grouped routine.
      const bool fresh = !grouped || pointer || !groupOpen || name == "ptrPressRectC" || name == "ppEventC";
      out.push_back((fresh ? "var" + m[1].str() : S("    ")) + name + ":" + m[3].str() + " " + typeLead + type + ";");
      // A pointer closes the group, so a plain local after it begins with "var" again.
      groupOpen = grouped && !pointer;
      block = pointer;
      continue;
    }
    if (std::regex_match(t, m, bare)) {
      // A name under a "dim" line (or after the object pointers) is a
      // member of the "var" block; one after a plain local continues its
      // group.
      if (groupOpen && !block)
        out.push_back("    " + m[1].str() + ":" + m[2].str() + " " + MapType(m[3].str()) + ";");
      else
        out.push_back("  " + m[1].str() + m[2].str() + " : " + MapType(m[3].str()) + ";");
      continue;
    }
    // A line that fits none of the forms is passed on trimmed but otherwise unchanged.
    out.push_back(t);
  }
  return out;
}

}  // namespace

// Returns the routine's name, or an empty string when the line is not a routine head.
// AppendPascalRoutines relies on the empty result to recognise lines between routines. The head
// must start in the first column.
S BasicRoutineName(const S& basicLine) {
  static const std::regex head(R"(^sub +(procedure|function) +([A-Za-z_][A-Za-z0-9_]*)\()");
  std::smatch m;
  return std::regex_search(basicLine, m, head) ? m[2].str() : S();
}

// Turns "sub function F(dim a as word, dim b as ^byte) as byte" into "function F(a: word; b:
// ^byte): byte". No semicolon is added, so callers append their own. A line that is not a head
// comes back with just its trailing blanks removed.
S PascalRoutineHead(const S& basicHead) {
  static const std::regex head(R"(^sub (procedure|function)( +)([A-Za-z_][A-Za-z0-9_]*)\((.*)\)(.*)$)");
  std::smatch m;
  const S line = TrimRight(basicHead);
  if (!std::regex_match(line, m, head)) return line;
  static const std::regex separator(R"(,? *dim +)");
  S params;
  // This must stay a named string: the token iterator keeps positions inside it, and a temporary
  // would be gone before the loop starts.
  const S all = m[4].str();
  // The -1 asks for the text between the separators. The list begins with "dim", so the first
  // piece is empty and is skipped below. A comma without "dim" does not separate, so "dim x, y as
  // integer" stays together as "x, y: integer".
  std::sregex_token_iterator it(all.begin(), all.end(), separator, -1), end;
  for (; it != end; ++it) {
    const S piece = Trim(it->str());
    if (piece.empty()) continue;
    const size_t as = piece.rfind(" as ");
    const S p = as == S::npos ? piece : Trim(piece.substr(0, as)) + ": " + MapType(piece.substr(as + 4));
    params += (params.empty() ? "" : "; ") + p;
  }
  S result = m[1].str() + m[2].str() + m[3].str() + "(" + params + ")";
  const S rest = Trim(m[5].str());
  if (StartsWith(rest, "as ")) {
    // The spinner's drawing function keeps a blank before its colon.
    result += (StartsWith(m[3].str(), "DrawEveSpinner") ? " : " : ": ") + MapType(rest.substr(3));
  }
  return result;
}

// Tries the known forms from the special to the general, and the first match wins, so the order of
// the tests matters. The external flag affects routine heads alone; constants, tables and
// variables show it by their own " external" ending.
S PascalDeclarationLine(const S& basicLine, bool external) {
  const S t = TrimRight(basicLine);
  if (Trim(t).empty()) return S();
  // t is not empty here, so its first character can be read.
  if (t[0] == '\'') return t == "' End TFT module connections" ? S("// ~TFT module connections") : "//" + t.substr(1);
  std::smatch m;
  if (StartsWith(t, "sub ")) {
    S code = t;
    // The word is cut before the mapping, since the flag decides whether the Pascal line gets it;
    // nine is its length with the blank.
    if (EndsWith(code, " external")) code = code.substr(0, code.size() - 9);
    return PascalRoutineHead(code) + ";" + (external ? " external;" : "");
  }
  // Screen tables.
  static const std::regex tableHead(R"(^const (DScreens|CScreens) as +([A-Za-z_]+)\[([0-9]+)\] = \($)");
  static const std::regex tableExternal(R"(^const (DScreens|CScreens) as +([A-Za-z_]+)\[([0-9]+)\] (.*) external$)");
  static const std::regex tableElement(R"(^  (@[^ ]*)( *)' (.*)$)");
  static const std::regex tableEnd(R"(^\) (code.*)$)");
  if (std::regex_match(t, m, tableHead))
    return "const " + m[1].str() + ": array[" + m[3].str() + "] of " + m[2].str() + " = (";
  if (std::regex_match(t, m, tableExternal))
    return "const " + m[1].str() + ": array[" + m[3].str() + "] of " + m[2].str() + "; " + PascalQualifier(m[4].str()) +
           " external;";
  // Has to come before the rule for lines indented by two blanks, which would accept a table
  // element as well and leave out the "matching ID" text.
  if (std::regex_match(t, m, tableElement)) return "  " + m[1].str() + m[2].str() + "// matching ID: " + m[3].str();
  if (std::regex_match(t, m, tableEnd)) return "); " + PascalQualifier(m[1].str());
  if (t == "(") return t;
  if (t == ")") return ");";
  // A configuration value: the padded value, the comment.
  if (StartsWith(t, "  ")) {
    S v = t;
    const size_t mark = CommentMark(v);
    // Only the mark itself is exchanged, so the padding stays. GenerateDriver later looks for
    // endings such as "// ReadPtr" in these lines.
    if (mark != S::npos) v = v.substr(0, mark) + "//" + v.substr(mark + 1);
    return v;
  }
  // Screen IDs: the colon after the padded name.
  static const std::regex screenId(R"(^const ([A-Za-z_][A-Za-z0-9_]*ScreenID)( *) as word( = .*| external)$)");
  if (std::regex_match(t, m, screenId))
    return "const " + m[1].str() + m[2].str() + ": word" +
           (m[3].str() == " external" ? S("; external;") : m[3].str() + ";");
  static const std::regex record(R"(^const +([A-Za-z_][A-Za-z0-9_]*) as ([^ ]+) =$)");
  if (std::regex_match(t, m, record)) return "const " + m[1].str() + ": " + m[2].str() + " =";
  static const std::regex constExternal(R"(^const +([A-Za-z_][A-Za-z0-9_]*)( *) as (.*) external$)");
  if (std::regex_match(t, m, constExternal))
    return "const " + m[1].str() + ":" + m[2].str() + " " + MapType(m[3].str()) + "; external;";
  static const std::regex constTyped(R"(^const +([A-Za-z_][A-Za-z0-9_]*)( *) as ([^=]*?) = (.*)$)");
  if (std::regex_match(t, m, constTyped)) {
    S value = m[4].str(), comment;
    // The comment must move behind the semicolon, or it would swallow it: "const A as byte = 1 <<
    // 2 ' note" becomes "const A: byte = 1 shl 2; // note".
    const size_t mark = CommentMark(value);
    if (mark != S::npos) {
      comment = " //" + value.substr(mark + 1);
      value = TrimRight(value.substr(0, mark));
    }
    return "const " + m[1].str() + ":" + m[2].str() + " " + MapType(m[3].str()) + " = " + MapValue(value) + ";" +
           comment;
  }
  static const std::regex sbit(R"(^dim ([A-Za-z_][A-Za-z0-9_]*) as (sbit at .*)$)");
  if (std::regex_match(t, m, sbit)) return "var " + m[1].str() + ": " + m[2].str() + ";";
  // The type is matched as short as possible so that a final " external" falls into its own group:
  // "dim Flag as byte external" gives "var Flag: byte; external;".
  static const std::regex variable(R"(^dim ([A-Za-z_][A-Za-z0-9_]*)( *) as (.*?)( external)?$)");
  if (std::regex_match(t, m, variable)) {
    const S name = m[1].str();
    S type = MapType(m[3].str());
    S head = "var " + name + ":" + m[2].str() + " ";
    if (name == "CurrentScreen" && type == "TScreenPtr") type = "^TScreen";
    if (name == "ScreensEveAnimationTable") head = "var " + name + " : ";
    return head + type + ";" + (m[4].matched ? " external;" : "");
  }
  static const std::regex alias(R"(^typedef ([A-Za-z_][A-Za-z0-9_]*)( *) as (.*)$)");
  if (std::regex_match(t, m, alias)) return "type " + m[1].str() + m[2].str() + " = " + MapType(m[3].str()) + ";";
  return t;
}

// Walks through BASIC text holding any number of routines. Each is cut into head, locals and body,
// which go to different writers; what stands between routines is passed on with its comment marks
// changed.
void AppendPascalRoutines(const TPascalLines& basic, const TPascalRoutineHeads& heads, TPascalLines& out) {
  for (size_t i = 0; i < basic.size(); ++i) {
    const S& line = basic[i];
    const S name = BasicRoutineName(line);
    if (name.empty()) {
      const S t = Trim(line);
      if (t.empty())
        out.emplace_back();
      else if (t[0] == '\'')
        out.push_back(Blanks(Lead(line)) + "//" + t.substr(1));
      else
        out.push_back(line);
      continue;
    }
    // The search takes the first "end sub" at whatever indentation. The line itself is not copied,
    // as "end;" is written for it, and i is set to it below so that the walk goes on behind the
    // routine.
    size_t end = i + 1;
    while (end < basic.size() && Trim(basic[end]) != "end sub") ++end;
    size_t body = i + 1;
    while (body < end && IsLocalLine(basic[body])) ++body;
    // A head from the table replaces the mapped one completely and brings its own semicolon.
    const S* head = heads.Find(name);
    out.push_back(head != nullptr ? *head : PascalRoutineHead(line) + ";");
    for (const S& l : PascalRoutineLocals(TPascalLines(basic.begin() + long(i) + 1, basic.begin() + long(body)), name))
      out.push_back(l);
    out.push_back("begin");
    // The range may be empty, in which case "begin" and "end;" follow each other directly.
    TBodyWriter(out).Block(TPascalLines(basic.begin() + long(body), basic.begin() + long(end)), 1);
    out.push_back("end;");
    i = end;
  }
}

// ---- the driver unit ------------------------------------------------------------------------------

namespace {

// The searches' loops decrement their counter after the body: the BASIC
// "dec(i)" at the top of a "while (i)" loop moves before its "wend".
TPascalLines CounterAtLoopEnd(const TPascalLines& basic) {
  TPascalLines out;
  std::vector<std::pair<size_t, S>> open;  // indentation of the loop, its counter line
  for (size_t i = 0; i < basic.size(); ++i) {
    const S& line = basic[i];
    // Just this exact pair of lines is changed; a "while (i)" whose next line is something else is
    // copied as it stands.
    if (Trim(line) == "while (i)" && i + 1 < basic.size() && Trim(basic[i + 1]) == "dec(i)") {
      out.push_back(line);
      open.push_back({Lead(line), basic[i + 1]});
      ++i;
      continue;
    }
    // Comparing the indentation with the innermost open entry keeps the "wend" of another loop
    // nested in the body from taking the counter line.
    if (!open.empty() && Trim(line) == "wend" && Lead(line) == open.back().first) {
      out.push_back(open.back().second);
      open.pop_back();
    }
    out.push_back(line);
  }
  return out;
}

}  // namespace

// Builds the unit in m and the matching external declarations in side, which goes to a file of its
// own. The result is null if there is no project, the input check fails, the start-up code cannot
// be written or the side file cannot be saved; otherwise the caller owns the unit.
std::unique_ptr<TStringList> TCodeGeneratorFT800_Pascal::GenerateDriver() {
  const auto* project = TGenerationContext::Project();
  if (project == nullptr || !CheckGenerationInputs()) return nullptr;
  ScreenAccessToken = ScreenPrefix();
  const S& P = ProjectName;
  const S& chip = FTChipName;
  const S qp = CodeMemoryQualifier(olBasic);
  // Picks the form of the animation switches, by screen ID or by screen pointer. Projects with
  // both static and dynamic screens use the ID form, and so do projects with neither.
  const bool byId = HasStaticScreens() || !HasDynamicScreens();
  auto module = std::make_unique<TStringList>();
  TStringList& m = *module;
  TStringList side;
  m.insert(m.end(), {"unit " + P + "_driver;", "", "uses " + P + "_types, " + P + "_objects" + ", " + P + "_resources, " +
                     P + "_events_code;", ""});
  AddExtMemDeclarations(&m);
  {
    TStringList basic;
    AddModuleConnections(basic);
    for (const S& line : basic) m.push_back(PascalDeclarationLine(line, false));
    m.emplace_back();
  }

  // The heads whose Pascal text is not the plain mapping of BASIC's.
  const S enableById = "procedure EnableEveAnimation(aScreenID : dword; AEveAnimation : TBytePtr);";
  const S disableById = "procedure DisableEveAnimation(aScreenID : word);";
  const S disableByPointer = "procedure DisableEveAnimation(AScreen : ^TScreen);";
  const S enableByPointer = "procedure EnableEveAnimation(AScreen : ^TScreen; AEveAnimation : TBytePtr);";
  const S sketchConfig = "procedure GetEveSketchBmpCfg(AEveSketch : ^TEveSketch; xPos, yPos : ^integer; bmpCfg : ^T" +
                         chip + "BmpConfig);";
  const bool binary = project->UseBinaryResources();
  TPascalRoutineHeads heads;
  // Keyed by the BASIC routine name. The animation and sketch texts are used again for the
  // declarations below, so that a routine's declaration and its implementation agree.
  heads.Heads = {
      {"ProcessIntrinsicClickEffects", "procedure ProcessIntrinsicClickEffects(AObjInfo: TObjInfoPtr); "},
      {"DisableEveAnimation", byId ? disableById : disableByPointer},
      {"EnableEveAnimation", byId ? enableById : enableByPointer},
      {"GetEveSketchBmpCfg", sketchConfig},
      {"SetIdenticalFontSources", binary ? "procedure SetIdenticalFontSources(AFontName: TPointer; ASource: dword);"
                                         : "procedure SetIdenticalFontSources(AFontName: ^" + qp +
                                               " char; ASource: dword);"},
      {"SetIdenticalImageSources", binary ? "procedure SetIdenticalImageSources(APictureName: TPointer ; ASource: dword);"
                                          : "procedure SetIdenticalImageSources(APictureName: ^" + qp +
                                                " char; ASource: dword);"},
  };
  // The screen routines of the pointer form take the screen as "^TScreen".
  auto screenPointer = [](S& line) {
    // Applied to the declarations and again to the finished routines, since both take their
    // DrawScreen heads from the plain mapping.
    if (StartsWith(line, "procedure DrawScreen")) ReplaceAll(line, "aScreen: TScreenPtr", "aScreen: ^TScreen");
  };

  // The first pass fills the unit and the second repeats the same blocks as external declarations
  // for the side file, so a block added to the list reaches both.
  for (bool external : {false, true}) {
    TStringList& l = external ? side : m;
    // For blocks that write BASIC: their lines are collected and mapped one by one. The blocks
    // called with olPascal write straight into the target list.
    auto mapped = [&](const std::function<void(TStringList&)>& block) {
      TStringList basic;
      block(basic);
      for (const S& line : basic) l.push_back(PascalDeclarationLine(line, external));
    };
    const std::function<void()> blocks[] = {
        [&] { mapped([&](TStringList& b) { AddTextAlignConstants(b, external); }); },
        [&] { AddObjectTypeConstants(l, olPascal, external); },
        [&] { AddEventTypeConstants(l, olPascal, external); },
        [&] { mapped([&](TStringList& b) { AddSoundActionConstants(b, external); }); },
        [&] { mapped([&](TStringList& b) { AddResourceLoadingConstants(b, external); }); },
        [&] { mapped([&](TStringList& b) { AddDisplayEffectConstants(b, external); }); },
        [&] { AddStackFlagConstants(l, olPascal, external); },
        [&] {
          if (external) {
            mapped([&](TStringList& b) { AddConfigurationDeclarations(b); });
            return;
          }
          TStringList records;
          AddConfigurationRecords(records);
          // The audio record has no ReadPtr value, and its format value is
          // "Format".
          bool audio = false;
          for (const S& line : records) {
            S pascal = PascalDeclarationLine(line, false);
            // Each "const " line begins another record, so the flag is set or cleared there and
            // holds for the value lines that follow.
            if (StartsWith(pascal, "const ")) audio = StartsWith(pascal, "const PNRA_" + chip + "_CONFIG_AUDIO:");
            if (audio && EndsWith(pascal, "// ReadPtr")) continue;
            // Removes the last character, which turns "// Format_" into "// Format".
            if (audio && EndsWith(pascal, "// Format_")) pascal.pop_back();
            l.push_back(pascal);
          }
        }};
    for (const auto& block : blocks) {
      block();
      l.emplace_back();
    }
    l.emplace_back();
    // The search below starts here, so earlier declarations are left alone.
    const size_t from = l.size();
    mapped([&](TStringList& b) { AddScreenDeclarations(b, external); });
    // The animation switches: the ID form declares Enable before Disable.
    const S suffix = external ? " external;" : "";
    // The size of the list stands for "not found". It stays valid because the loop changes lines
    // without adding any.
    size_t disable = l.size(), enable = l.size();
    for (size_t i = from; i < l.size(); ++i) {
      screenPointer(l[i]);
      if (StartsWith(l[i], "procedure DisableEveAnimation(")) disable = i;
      if (StartsWith(l[i], "procedure EnableEveAnimation(")) enable = i;
      if (StartsWith(l[i], "procedure GetEveSketchBmpCfg(")) l[i] = sketchConfig + suffix;
    }
    if (disable < l.size() && enable < l.size()) {
      // Both lines are rewritten in a fixed order whichever came first. This relies on the two
      // declarations being neighbours, as the second is written at first + 1.
      const size_t first = std::min(disable, enable);
      l[first] = (byId ? enableById : disableByPointer) + suffix;
      l[first + 1] = (byId ? disableById : enableByPointer) + suffix;
    }
    l.emplace_back();
    l.emplace_back();
  }

  // The run-time routines, in the order of the BASIC driver.
  m.push_back("implementation");
  // Collected apart from m because the corrections near the end are meant for the routines alone
  // and must not touch the declarations.
  TStringList body;
  auto routines = [&](const std::function<void(TStringList&)>& block) {
    TStringList basic;
    block(basic);
    AppendPascalRoutines(basic, heads, body);
  };
  {
    // The hit test: its selection through the routine writer, then the
    // four tests of each press area as one chain.
    TStringList basic;
    AddIsInsideObject(basic);
    size_t select = 0;
    while (select < basic.size() && !StartsWith(Trim(basic[select]), "end select")) ++select;
    size_t end = select;
    while (end < basic.size() && Trim(basic[end]) != "end sub") ++end;
    if (end < basic.size()) {
      // The lines up to the first "end select" are closed with an "end sub" of their own, so that
      // AppendPascalRoutines sees a whole routine. Its final "end;" is then taken off again to
      // make room for the chain.
      TStringList head(basic.begin(), basic.begin() + long(select) + 1);
      head.push_back("end sub");
      AppendPascalRoutines(head, heads, body);
      body.pop_back();
      body.emplace_back();
      static const std::regex area(R"(^if \((ptrPress[A-Za-z]*)\) then$)");
      bool first = true;
      for (size_t i = select + 1; i < end; ++i) {
        std::smatch m;
        const S t = Trim(basic[i]);
        if (!std::regex_match(t, m, area)) continue;
        body.push_back((first ? "  if (" : "  else if (") + m[1].str() + ") then");
        body.push_back("  begin");
        // The four lines after the area's test become nested tests, indented by 4, 6, 8 and 10
        // blanks, with the assignment at 12 inside the innermost.
        for (size_t j = 1; j <= 4 && i + j < end; ++j)
          body.push_back(FixStatement(Blanks(2 + 2 * j) + PascalConditionText(basic[i + j])));
        body.push_back("            Result := 1;");
        // No semicolon here, because an "else" may follow and Pascal does not accept one before
        // it.
        body.push_back("  end");
        first = false;
      }
      body.push_back("end;");
    }
  }
  // The drawing routines of the used types: the plain frames of the
  // drawing unit, the driver's own frames for the animated and
  // coprocessor widgets.
  static const int kDrawOrder[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 21, 22, 23, 25,
                                   26, 27, 32, 30, 33, 31, 28, 29, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44};
  // The table's order is the order of the routines in the unit; types the project does not use are
  // skipped.
  for (int type : kDrawOrder) {
    if (!UsedTypes.Has(type)) continue;
    if (HasPlainDrawFrame(type)) {
      AddPascalDrawRoutine(body, type);
      continue;
    }
    routines([&](TStringList& b) {
      switch (type) {
        case 31: AddDrawEveScrollBar(b); break;
        case 32: AddDrawEveToggle(b); break;
        case 33: AddDrawEveSlider(b); break;
        case 34: AddDrawEveSpinner(b); break;
        case 35: AddDrawEveScreenSaver(b); break;
        case 36:
          AddGetEveSketchBmpCfg(b);
          AddDrawEveSketch(b);
          break;
        default: break;
      }
    });
  }
  SetIndentLevel(0);
  routines([&](TStringList& b) { AddSetCurrentOvScreenByIndex(b); });
  routines([&](TStringList& b) { AddEveAnimationRoutines(b); });
  routines([&](TStringList& b) { AddResourceLoading(b); });
  routines([&](TStringList& b) { AddDrawObject(b); });
  routines([&](TStringList& b) { AddDrawScreenO(b); });
  routines([&](TStringList& b) { AddDrawScreen(b); });
  routines([&](TStringList& b) {
    TStringList touch;
    AddTouchProcessing(touch);
    // The move must happen before the mapping, as it looks for the BASIC wording of the loops.
    const TStringList moved = CounterAtLoopEnd(touch);
    b.insert(b.end(), moved.begin(), moved.end());
  });
  // The objects' initialisers write Pascal themselves.
  AddPascalInitObjectsRoutine(body);
  SetIndentLevel(0);
  routines([&](TStringList& b) {
    AddBoardInitMcuCode(&b);
    AddExtMemGetDataCode(&b);
    AddExtMemInitCode(&b);
  });
  // Filled in by the block, because routines passes no result back. On failure the whole unit is
  // given up, including what was written so far.
  bool started = true;
  routines([&](TStringList& b) { started = AddInitPNRAStack(b); });
  if (!started) return nullptr;

  // What the Pascal routines write beyond the mapping: the casts of the
  // cleared records and the handler table, the searches' untyped pointers,
  // the calibration text's argument, the animation test, the hit test's
  // chain as the last statement.
  const S prefix = ScreenPrefix();
  // The routine the current line belongs to, updated at each head. Some of the replacements below
  // depend on it.
  S routine;
  for (size_t i = 0; i < body.size(); ++i) {
    S& line = body[i];
    if (StartsWith(line, "procedure ") || StartsWith(line, "function ")) {
      // "procedure OnEvent(AObj" is cut after the first blank and before the bracket, leaving
      // "OnEvent".
      routine = line.substr(line.find(' ') + 1);
      routine = Trim(routine.substr(0, routine.find('(')));
      screenPointer(line);
      continue;
    }
    const bool search = routine == "GetActiveObjectByTag" || routine == "GetActiveObjectByXY";
    // These replacements look for exact text, blanks included. A change in how the statement table
    // spaces or casts such a line would make them stop matching without any error.
    if (search) ReplaceAll(line, "memset(AObjInfo, 0, sizeof(TObjInfo));", "memset(TBytePtr(AObjInfo), 0, sizeof(TObjInfo));");
    if (routine == "GetActiveObjectByTag") ReplaceAll(line, ":= TBytePtr(" + prefix, ":= TPointer(" + prefix);
    ReplaceAll(line, "AObjInfo^.Obj   := TBytePtr(", "AObjInfo^.Obj   := TPointer(");
    if (routine == "OnEvent") ReplaceAll(line, ":= dword(@", ":= TPointer(@");
    if (routine == "Process_TP_Up")
      ReplaceAll(line, "memset(@TouchS.ActObjInfo, 0, sizeof(TObjInfo));",
                 "memset(TBytePtr(@TouchS.ActObjInfo), 0, sizeof(TObjInfo));");
    ReplaceAll(line, "memset(@CurrentOvScreen, 0, sizeof(CurrentOvScreen));",
               "memset(TBytePtr(@CurrentOvScreen), 0, sizeof(CurrentOvScreen));");
    ReplaceAll(line, "drawHandler := DrawHandlerTable[aObjType];", "drawHandler := TDrawHandler(DrawHandlerTable[aObjType]);");
    ReplaceAll(line, "_FONT_ROBOTO_SIZE_10, @calText", "_FONT_ROBOTO_SIZE_10,  @calText");
    ReplaceAll(line, "_FONT_ROBOTO_SIZE_8, @calText", "_FONT_ROBOTO_SIZE_8,  @calText");
    ReplaceAll(line, "if (animationPtr^ = TBytePtr(", "if(animationPtr^ = TBytePtr(");
    if ((routine == "DrawEveSpinner" || routine == "DrawEveScreenSaver") && line == "var animationPtr: ^TBytePtr;")
      line = "var animationPtr : ^TBytePtr;";
  }
  m.insert(m.end(), body.begin(), body.end());
  m.push_back("end.");

  // Without a name in the project, the file goes next to the project file, under the project's
  // name followed by "_driver.qbas".
  S fileName = project->DriverFileName;
  if (fileName.empty())
    fileName = platform::IncludeTrailingPathDelimiter(platform::ExtractFilePath(ProjectFile)) + P + "_driver.qbas";
  // Written last, so a failure in an earlier step leaves no side file from this run.
  if (!WriteSideFile(fileName, side)) return nullptr;
  return module;
}

}  // namespace qb::generators::ft8xx
