// The Pascal generator's frame, its drawing routines and the modules it
// writes in Pascal.
#include "designer/generators/ft8xx/code_generator_ft800_pascal.h"

#include <algorithm>
#include <cctype>
#include <regex>

#include "designer/core/project_pnra.h"
#include "designer/generators/ft8xx/ft8xx_types.h"
#include "designer/generators/ft8xx/pascal_statements.h"
#include "designer/generators/gen_utils.h"

namespace qb::generators::ft8xx {

using S = std::string;

namespace {

// Markers and keywords are compared through this, so indentation added by the user does not hide
// them. Just blanks and tabs are cut; a line made only of those becomes empty.
S TrimmedBlanksTabs(const S& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == S::npos) return {};
  const size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

// The parameter is an unsigned char because std::tolower is undefined for negative values, which a
// plain char above 127 may have.
S Lower(S s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

// The line before which code is added to a unit: its first "end." line
// (any case), else its last line.
size_t EndDotLine(const TStringList& lines) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (Lower(TrimmedBlanksTabs(lines[i])) == "end.") return i;
  // The empty case is tested first, as size() - 1 would wrap around to a huge index.
  return lines.empty() ? 0 : lines.size() - 1;
}

// The markers of the kept parts of an events unit.
constexpr const char* kPascalUserCode = "//--------------------- User code ---------------------//";
// These texts are both searched for in the earlier unit and written to the new one. Changing one
// would make Between miss it in units already saved, and the user's lines there would not be
// carried over.
constexpr const char* kPascalUserCodeEnd = "//----------------- End of User code ------------------//";
constexpr const char* kPascalDeclarations = "//-------------- User code declarations ---------------//";
constexpr const char* kPascalDeclarationsEnd = "//-------------- End of User code declarations --------//";
constexpr const char* kPascalHandlers = "// Event Handlers";

// The lines strictly between the marker lines; empty when either is
// missing.
TStringList Between(const TStringList& text, const char* open, const char* close) {
  TStringList kept;
  size_t i = 0;
  while (i < text.size() && TrimmedBlanksTabs(text[i]) != open) ++i;
  size_t j = i + 1;
  while (j < text.size() && TrimmedBlanksTabs(text[j]) != close) ++j;
  if (i >= text.size() || j >= text.size()) return kept;
  kept.assign(text.begin() + long(i) + 1, text.begin() + long(j));
  return kept;
}

}  // namespace

TCodeGeneratorFT800_Pascal::TCodeGeneratorFT800_Pascal(TGenerationContext& context)
    : TCodeGeneratorFT800_Basic(context) {
  AddressToken = "@";
  CommentToken = "//";
  OpenToken = "(";
  CloseToken = ");";
  // Handed to AppendPascalBlock by the methods below as the end of a Pascal statement.
  FTerminator = ";";
}

// ---- drawing ------------------------------------------------------------------------------------

void TCodeGeneratorFT800_Pascal::AddPascalBlock(TStringList& l, const std::function<void(TStringList&)>& basicBlock) {
  // The BASIC block may leave the shared indent level changed. It is put back before the
  // conversion, so that the lines are placed at the caller's level and later emitters start from
  // it.
  const int level = IndentLevel;
  TStringList basic;
  basicBlock(basic);
  SetIndentLevel(level);
  AppendPascalBlock(basic, level, FTerminator, l);
}

// Types 34 to 36 are left out because AddBasicDrawRoutine has no case for them, so there would be
// no BASIC routine to convert.
bool TCodeGeneratorFT800_Pascal::HasPlainDrawFrame(int type) {
  return HasDrawRoutine(type) && type != 34 && type != 35 && type != 36;
}

// Up to type 18, both numbers of a pair share a routine and the constant flag tells them apart.
// Later pairs compare the number itself: 41 calls AddDrawEveText with false, 42 with true. An
// unlisted type writes nothing.
void TCodeGeneratorFT800_Pascal::AddBasicDrawRoutine(TStringList& l, int type) {
  const bool constant = IsStaticObjType(type);
  switch (type) {
    case 1: case 2: AddDrawButton(l, constant); break;
    case 3: case 4: AddDrawButtonRound(l, constant); break;
    case 5: case 6: AddDrawLabel(l, constant); break;
    case 7: case 8: AddDrawImage(l, constant); break;
    case 9: case 10: AddDrawCircle(l, constant); break;
    case 11: case 12: AddDrawCircleButton(l, constant); break;
    case 13: case 14: AddDrawBox(l, constant); break;
    case 15: case 16: AddDrawBoxRound(l, constant); break;
    case 17: case 18: AddDrawLine(l, constant); break;
    case 21: AddDrawCheckBox(l); break;
    case 22: AddDrawRadioButton(l); break;
    case 23: AddDrawProgressBar(l); break;
    case 25: AddDrawEveClock(l, false); break;
    case 26: AddDrawEveGauge(l, false); break;
    case 27: AddDrawEveDial(l, false); break;
    case 28: case 29: AddDrawEveKeys(l, type == 29); break;
    case 30: AddDrawEveProgressBar(l, false); break;
    case 31: AddDrawEveScrollBar(l); break;
    case 32: AddDrawEveToggle(l); break;
    case 33: AddDrawEveSlider(l); break;
    case 37: case 38: AddDrawEveButton(l, type == 38); break;
    case 39: case 40: AddDrawEveGradient(l, type == 40); break;
    case 41: case 42: AddDrawEveText(l, type == 42); break;
    case 43: case 44: AddDrawEveNumber(l, type == 44); break;
    default: break;
  }
}

// Converts a routine by cutting the BASIC one into head, locals and body, then building the Pascal
// frame anew around the last two. It relies on the exact shape of the BASIC output, so a changed
// Visible test there must be changed here as well.
void TCodeGeneratorFT800_Pascal::AddPascalDrawRoutine(TStringList& l, int type) {
  if (!HasPlainDrawFrame(type)) return;
  TStringList basic;
  AddBasicDrawRoutine(basic, type);
  const S p = DrawParameterName(type);
  // Serves twice: as the line to find in the BASIC text and as the test written in the Pascal
  // frame.
  const S visible = "if (" + p + "^.Visible) then";
  // The BASIC routine: its head, the locals, the Visible test around the
  // body, "end sub".
  size_t head = 0;
  while (head < basic.size() && basic[head].rfind("sub ", 0) != 0) ++head;
  size_t test = head + 1;
  while (test < basic.size() && TrimmedBlanksTabs(basic[test]) != visible) ++test;
  size_t close = basic.size();
  while (close > test + 1 && TrimmedBlanksTabs(basic[close - 1]) != "end if") --close;
  // Nothing has been added to the output yet, so a routine of another shape leaves no half-written
  // procedure behind.
  if (head >= basic.size() || test >= basic.size() || close <= test + 1) return;
  const TStringList locals(basic.begin() + long(head) + 1, basic.begin() + long(test));
  const TStringList body(basic.begin() + long(test) + 1, basic.begin() + long(close) - 1);

  // Drops whatever level the BASIC emitter left; the frame's own lines carry their blanks as
  // literal text.
  SetIndentLevel(0);
  l.emplace_back();
  l.push_back("procedure Draw" + ObjTypeShortName(type) + "(" + p + ": " + ObjTypeRecordName(type) + "Ptr);");
  // Locals come in two forms: a lone "dim" followed by declarations, which becomes one var block,
  // or single declarations, which PascalLocals converts.
  const bool varBlock = !locals.empty() && TrimmedBlanksTabs(locals.front()) == "dim";
  if (varBlock) {
    // The image's locals: one "var" block, an empty line after it.
    l.push_back("var");
    // The name part must end in a non-blank right before " as ", so "a, b as word" splits into "a,
    // b" and "word". Lines that do not fit are left out.
    static const std::regex local(R"(^(.*[^ ]) as (.*)$)");
    for (size_t i = 1; i < locals.size(); ++i) {
      std::smatch m;
      const S t = TrimmedBlanksTabs(locals[i]);
      if (!std::regex_match(t, m, local)) continue;
      l.push_back("  " + PascalStatementText(m[1].str()) + " : " + m[2].str() + ";");
    }
    l.emplace_back();
  } else {
    for (const S& line : PascalLocals(locals)) l.push_back(line);
  }
  l.push_back("begin");
  l.push_back("  " + visible);
  l.push_back("  begin");
  // Level 2 places the body inside the two nested begin lines written above.
  AppendPascalBlock(body, 2, FTerminator, l);
  l.push_back("  end;");
  l.push_back("end;");
}

// ---- pieces other modules borrow -----------------------------------------------------------------

void TCodeGeneratorFT800_Pascal::AddPascalScreenCopyStatements(TStringList& lines, bool constant) {
  // The BASIC statements are collected apart and converted at level 2, whatever the generator's
  // current level is.
  TStringList basic;
  AddScreenCopyStatements(basic, constant);
  AppendPascalBlock(basic, 2, FTerminator, lines);
}

void TCodeGeneratorFT800_Pascal::AddPascalScreenRecordFields(TStringList& lines, const TObjTypeSet& types,
                                                             int kind) const {
  TStringList basic;
  AddScreenRecordFields(*this, types, kind, basic);
  // "  dim " + Pad(F, W) + " as " + T becomes "  " + Pad(F + ":", W + 1)
  // + " " + T + ";": the colon stands inside the padded column.
  static const std::regex field(R"(^  (dim )?([A-Za-z_][A-Za-z0-9_]*)( *) as (.*)$)");
  for (const S& line : basic) {
    std::smatch m;
    if (!std::regex_match(line, m, field)) {
      // Lines that are not fields pass through unchanged, so text the pattern does not know is
      // kept rather than lost.
      lines.push_back(line);
      continue;
    }
    S name = m[2].str();
    // Measured before the renaming below, so the type column stays in place when the name gets
    // shorter. "Width" followed by three padding blanks gives 5 + 3 + 1 = 9, and "Width:" is
    // padded to 9.
    const size_t width = name.size() + m[3].str().size() + 1;
    if (name == "Static_") name = "Static";
    S type = m[4].str();
    // The Pascal unit uses dword for this type; other type names are taken over as they are.
    if (type == "longword") type = "dword";
    lines.push_back("  " + PadRight(name + ":", int(width)) + " " + type + ";");
  }
}

void TCodeGeneratorFT800_Pascal::AddPascalObjectPointerDeclarations(TStringList& lines, const TObjTypeSet& types,
                                                                    bool withScreenSaver) {
  TStringList basic;
  AddObjectPointerDeclarations(basic, types, withScreenSaver);
  static const std::regex local(R"(^  dim ([A-Za-z_][A-Za-z0-9_]*)( *) as (.*)$)");
  static const std::regex recordPointer(R"(^([A-Za-z_][A-Za-z0-9_]*)Ptr$)");
  for (const S& line : basic) {
    std::smatch m, r;
    // Unlike the record fields, lines that are not declarations are dropped here.
    if (!std::regex_match(line, m, local)) continue;
    S type = m[3].str();
    // A pointer type name is written out as a pointer to its record: "  dim pBox   as TBoxPtr"
    // becomes "var pBox:   ^TBox;". Types without the Ptr ending stay as they are.
    if (std::regex_match(type, r, recordPointer)) type = "^" + r[1].str();
    lines.push_back("var " + PadRight(m[1].str() + ":", int(m[1].str().size() + m[2].str().size() + 1)) + " " + type +
                    ";");
  }
}

// ---- modules --------------------------------------------------------------------------------------

void TCodeGeneratorFT800_Pascal::AddPascalHeaderComment(TStringList& lines) const {
  // The BASIC comment lines without their comment mark, in a "{* ... *}"
  // block.
  TStringList basic;
  // Empty BASIC lines are skipped, which also makes front() valid below. The first line left only
  // marks where the block opens; its own text is not copied.
  AddHeaderComment(basic);
  bool first = true;
  for (const S& line : basic) {
    if (line.empty()) continue;
    if (first) {
      lines.push_back("{*");
      first = false;
      continue;
    }
    lines.push_back(line.front() == '\'' ? line.substr(1) : line);
  }
  lines.push_back(" *}");
  lines.emplace_back();
}

std::unique_ptr<TStringList> TCodeGeneratorFT800_Pascal::GenerateMain() {
  auto lines = std::make_unique<TStringList>();
  const auto* project = TGenerationContext::Project();
  if (project == nullptr) return lines;
  TStringList& m = *lines;
  AddPascalHeaderComment(m);
  // With the touch panel off the call is written as a comment, so the generated program starts up
  // and then stays in an empty loop.
  m.insert(m.end(), {"program " + ProjectName + "_main;", "", "begin", "", "  InitPNRAStack();", "",
                     "  while (True) do", "  begin",
                     project->TouchPanelEnabled ? "    ProcessPNRAStack();" : "    //ProcessPNRAStack();", "  end;",
                     "", "end."});
  return lines;
}

std::unique_ptr<TStringList> TCodeGeneratorFT800_Pascal::AddMissingHandlers(const TStringList& eventsText,
                                                                            const TStringList& names) {
  auto lines = std::make_unique<TStringList>(eventsText);
  // The position is taken once from the unchanged text. As each handler adds four lines, at + 4 *
  // i keeps the names in list order and ahead of the closing line: with "end." at 20, two handlers
  // go in at 20 and 24 and "end." moves to 28.
  const size_t at = EndDotLine(eventsText);
  for (size_t i = 0; i < names.size(); ++i) {
    const long index = long(std::min(at + 4 * i, lines->size()));
    lines->insert(lines->begin() + index, {"", "procedure " + names[i] + "();", "  begin", "  end;"});
  }
  return lines;
}

// Builds the whole unit anew and carries over three parts of the earlier text: the declarations,
// the user code and the handlers. A block whose markers are missing comes out empty between fresh
// markers, so an empty earlier text gives a complete new unit.
std::unique_ptr<TStringList> TCodeGeneratorFT800_Pascal::GenerateEvents(const TStringList& previousText) {
  const TStringList declarations = Between(previousText, kPascalDeclarations, kPascalDeclarationsEnd);
  const TStringList userCode = Between(previousText, kPascalUserCode, kPascalUserCodeEnd);
  // The handlers: everything after the "// Event Handlers" line, its
  // first "end." line dropped.
  TStringList handlers;
  bool found = false;
  for (size_t i = 0; i < previousText.size(); ++i) {
    if (TrimmedBlanksTabs(previousText[i]) != kPascalHandlers) continue;
    handlers.assign(previousText.begin() + long(i) + 1, previousText.end());
    found = true;
    break;
  }
  if (found) {
    // The closing line is written again at the end of this method, so the old one must go, or the
    // unit would be closed twice. Text after it is kept and ends up before the new closing line.
    for (size_t i = 0; i < handlers.size(); ++i)
      if (Lower(TrimmedBlanksTabs(handlers[i])) == "end.") {
        handlers.erase(handlers.begin() + long(i));
        break;
      }
  }
  const TStringList none;
  // A missing list of used names counts as an empty one, which lets both loops below run without a
  // test.
  const TStringList& used = UsedHandlerNames() != nullptr ? *UsedHandlerNames() : none;
  const S& p = ProjectName;

  auto lines = std::make_unique<TStringList>();
  TStringList& e = *lines;
  e.insert(e.end(), {"unit " + p + "_events_code;", "", "uses " + p + "_types, " + p + "_resources;", "",
                     "{$I " + p + "_driver.inc}", "{$I " + p + "_objects.inc}", ""});
  // The interface part declares each used handler, whether its body is kept from the earlier text
  // or written as a stub.
  for (const S& name : used) e.push_back("procedure " + name + "();");
  e.emplace_back();
  e.push_back(kPascalDeclarations);
  e.insert(e.end(), declarations.begin(), declarations.end());
  e.push_back(kPascalDeclarationsEnd);
  e.emplace_back();
  e.push_back("implementation");
  e.push_back(kPascalUserCode);
  e.insert(e.end(), userCode.begin(), userCode.end());
  e.push_back(kPascalUserCodeEnd);
  e.emplace_back();
  e.push_back(kPascalHandlers);
  // Any kept line, even an empty one, suppresses the stubs. A name that came into use since then
  // gets its body through AddMissingHandlers, not here.
  if (!handlers.empty()) {
    e.insert(e.end(), handlers.begin(), handlers.end());
  } else {
    for (const S& name : used) e.insert(e.end(), {"", "procedure " + name + "();", "begin", "end;"});
  }
  e.push_back("end.");
  return lines;
}

}  // namespace qb::generators::ft8xx
