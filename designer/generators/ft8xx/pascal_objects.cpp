// The Pascal objects unit of the FT8xx generator and the Pascal
// initialisers. The decisions (which screens, objects, arrays and events,
// their sizes, values and the field order) are the BASIC generator's; the
// declarations are written here in Pascal with their aligned columns, and
// the initialiser lines the BASIC generator builds are read back and
// written again in Pascal.
#include <algorithm>
#include <regex>

#include "designer/core/project_pnra.h"
#include "designer/diagram/tft_utils.h"
#include "designer/generators/ft8xx/code_generator_ft800_pascal.h"
#include "designer/generators/ft8xx/ft8xx_types.h"
#include "designer/generators/ft8xx/screen_objects.h"
#include "designer/generators/ft8xx/init_values.h"
#include "designer/generators/ft8xx/pascal_statements.h"
#include "designer/generators/gen_utils.h"
#include "platform/paths.h"

namespace qb::generators::ft8xx {

using namespace qb::diagram;
using S = std::string;

namespace {

// A count wider than `width` is not cut: with width 3, 7 gives "007" and 1200 stays "1200".
S ZeroPadCount(size_t value, size_t width) {
  S text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

// The record field at the end of a dotted name in its Pascal spelling.
S PascalDottedName(const S& name) {
  // Splitting at the last dot leaves the object part untouched and sends just the field part
  // through PascalFieldName. A name without a dot is no record field and comes back as it is.
  const size_t dot = name.rfind('.');
  if (dot == S::npos) return name;
  return name.substr(0, dot + 1) + PascalFieldName(name.substr(dot + 1));
}

// The position of the comment of a BASIC list element, "  " + Pad(value +
// ",", W) + " ' " + comment; npos for another line.
size_t ListCommentAt(const S& line) {
  // The search starts behind the two leading blanks, so the quote that opens a comment line ("  '
  // text") is not taken for an element's comment. Such a line can still match further on when its
  // text holds " ' ", so callers must test for comment lines themselves.
  if (line.rfind("  ", 0) != 0) return S::npos;
  return line.find(" ' ", 2);
}

}  // namespace

// ---- initialisers -------------------------------------------------------------------------------

TStringList TCodeGeneratorFT800_Pascal::PascalInitializerLines(const TStringList& basic, bool listForm, size_t width,
                                                               const std::function<S(const S&)>& literal) const {
  // Group 1 is the name, group 2 the padding after it without the one blank that belongs to " = ",
  // and group 3 the rest of the line. As the name holds no blanks, the first " = " splits the line
  // and a later one stays in the value.
  static const std::regex assignment(R"(^  (\S+?)( *) = (.*)$)");
  TStringList out;
  for (const S& line : basic) {
    // Outside list form the marker is not searched for, so an assignment whose value contains " '
    // " is not split there.
    const size_t comment = listForm ? ListCommentAt(line) : S::npos;
    if (line.rfind("  ' ", 0) == 0) {
      // The block's comment line.
      out.push_back("  // " + line.substr(4));
    } else if (comment != S::npos) {
      // The value loses its padding but keeps its comma. For "  0x5AEB,    ' Screen1.Color" the
      // marker is at 12, so ten characters are taken and trimmed to "0x5AEB,".
      S value = line.substr(2, comment - 2);
      while (!value.empty() && value.back() == ' ') value.pop_back();
      // The last element has a blank in place of its comma.
      const size_t w = std::max(width, comment - 2);
      // An element that was already wider than the common column keeps its own width, since
      // `comment - 2` is the column this line had. The offset of 3 skips the marker " ' " before
      // the name is converted.
      out.push_back("  " + PadRight(value, int(w)) + " // " + PascalDottedName(line.substr(comment + 3)));
    } else if (std::smatch m; std::regex_match(line, m, assignment)) {
      // The callback may replace the BASIC value by name. An empty result means no replacement,
      // and then group 3 is written unchanged.
      const S name = m[1].str();
      const S value = literal ? literal(name) : S();
      // The padding is measured with the BASIC name, not the Pascal one. A field whose Pascal
      // spelling is shorter is therefore filled up, and ":=" stays in the column that "=" had.
      out.push_back("  " + PadRight(PascalDottedName(name), int(name.size() + m[2].str().size())) + " := " +
                    (value.empty() ? m[3].str() : value) + FTerminator);
    } else {
      // "(" and ")" around an event's sound, empty lines.
      out.push_back(line);
    }
  }
  return out;
}

namespace {

// The value column of a BASIC initialiser list: the narrowest padding of
// its elements (an element wider than the column is not padded).
size_t BasicListWidth(const TStringList& basic) {
  // npos stands for "no element seen yet", so that the first element sets the minimum. Without
  // elements the result is 0, which leaves the width to the callers' own minimums.
  size_t width = S::npos;
  // The minimum finds the real column because a wide element pushes its comment to the right:
  // columns of 10, 10 and 14 give 10.
  for (const S& line : basic)
    if (const size_t at = ListCommentAt(line); at != S::npos && line.rfind("  ' ", 0) != 0) width = std::min(width, at - 2);
  return width == S::npos ? 0 : width;
}

}  // namespace

// Builds the BASIC lines first, then works out the value column, and translates last. The base
// routine is called by its qualified name, as an unqualified call would enter this method again.
void TCodeGeneratorFT800_Pascal::AddObjectInitializer(TStringList& lines, const S& screenName, bool constant,
                                                      int objectIndex, TCustomDiagramBlock& object) {
  TStringList basic;
  TCodeGeneratorFT800_Basic::AddObjectInitializer(basic, screenName, constant, objectIndex, object);
  const S n = object.Name;
  const int type = ObjTypeOfControl(&object);
  const S className(ObjTypeClass(type));
  auto* text = query<IOvTextProperty>(&object);
  auto* toggle = query<IOvToggleProperty>(&object);
  size_t width = 0;
  if (constant) {
    // The caption references are counted with their "@".
    width = BasicListWidth(basic);
    // The OFF caption stands for both captions of a toggle because its name is one character
    // longer than the ON name. The added 1 is the comma: for "Button1", "@Button1_Caption" has 16
    // characters and the column needs 17.
    if (text != nullptr && className == "TDgrEveToggle")
      width = std::max(width, ("@" + n + "_StateOFF_Caption").size() + 1);
    else if (text != nullptr && className != "TDgrEveNumber")
      width = std::max(width, ("@" + n + "_Caption").size() + 1);
  }
  // The captions a RAM object gets at run time, as Pascal literals.
  auto literal = [&](const S& name) -> S {
    // The match is on the whole name, so dotted record fields fall through to the empty result and
    // keep their BASIC value. An object without the toggle or text property gets the literal of an
    // empty string.
    if (name == n + "_StateOFF_Caption")
      return QuoteStringLiteral(olPascal, toggle != nullptr ? toggle->GetStateOffCaption() : S());
    if (name == n + "_StateON_Caption")
      return QuoteStringLiteral(olPascal, toggle != nullptr ? toggle->GetStateOnCaption() : S());
    if (name == n + "_Caption") return QuoteStringLiteral(olPascal, text != nullptr ? text->GetCaption() : S());
    return {};
  };
  // `constant` also selects the list form: constant records are value lists with the names in
  // comments, RAM records are assignments. The width matters for the first and the literals for
  // the second.
  const TStringList pascal = PascalInitializerLines(basic, constant, width, literal);
  lines.insert(lines.end(), pascal.begin(), pascal.end());
}

void TCodeGeneratorFT800_Pascal::AddPascalScreenRecordInitializer(TStringList& lines, TatDiagram* screen,
                                                                  bool constant) {
  // No screen adds nothing to `lines`.
  if (screen == nullptr) return;
  TStringList basic;
  AddScreenRecordInitializer(basic, screen, constant);
  size_t width = 0;
  if (constant) {
    // The arrays' addresses are counted with "@" + screen + "_" and their
    // comma.
    const TObjTypeSet& set = ScreenIsStatic(screen) ? UsedTypesStatic : UsedTypesDynamic;
    // The 3 counts "@", "_" and the comma. For "Screen1" and a longest array name of 10 characters
    // the column is at least 7 + 3 + 10 = 20. The type set must match the screen's kind, static or
    // dynamic, or the longest name would come from the wrong set.
    width = std::max(BasicListWidth(basic), screen->Name.size() + 3 + size_t(MaxArrayNameLength(set)));
  }
  const TStringList pascal = PascalInitializerLines(basic, constant, width, nullptr);
  lines.insert(lines.end(), pascal.begin(), pascal.end());
}

void TCodeGeneratorFT800_Pascal::AddPascalEventInitializer(TStringList& lines, const S& name, bool constant,
                                                           int volume, const S& pitch, const S& tone,
                                                           const S& sound, const S& handler) {
  TStringList basic;
  AddEventInitializer(basic, name, constant, volume, pitch, tone, sound, handler);
  // Width 0 adds no minimum, so every element keeps the column the BASIC generator gave it.
  const TStringList pascal = PascalInitializerLines(basic, constant, 0, nullptr);
  lines.insert(lines.end(), pascal.begin(), pascal.end());
}

// Takes the body out of the BASIC routine and puts a Pascal head and end around it. Lines before
// the BASIC head are dropped. If the head is missing, `body` ends up past the end and the loops
// below copy nothing.
void TCodeGeneratorFT800_Pascal::AddPascalInitObjectsRoutine(TStringList& lines) {
  // The BASIC routine decides which records are set and in which order;
  // its object lines are already Pascal (AddObjectInitializer above).
  TStringList basic;
  AddInitObjectsRoutine(basic);
  size_t body = 0;
  while (body < basic.size() && basic[body] != "sub procedure InitObjects()") ++body;
  ++body;
  // The animation table, written in Pascal below.
  if (body < basic.size() && basic[body] == CommentToken + " Table of animations") {
    while (body < basic.size() && basic[body] != CommentToken + " ~Table of animations") ++body;
    // Skips the closing marker and the one line after it. The result may lie past the end, which
    // the tests below allow for.
    body += 2;
  }
  size_t end = basic.size();
  if (end > body && basic[end - 1] == "end sub") --end;
  lines.emplace_back();
  lines.push_back("procedure InitObjects();");
  lines.push_back("begin");
  // The table goes right behind "begin", the same place it has in the BASIC routine, ahead of the
  // record assignments.
  if (UsesEveAnimationTypes()) AddAnimationTable(lines, olPascal, false);
  for (size_t i = body; i < end; ++i) {
    const S& line = basic[i];
    // The base routine reaches this class's AddObjectInitializer, so object lines arrive with " :=
    // " and are copied. The remaining lines are still BASIC and are translated one at a time,
    // which works because an assignment needs no width shared with its neighbours.
    if (line.find(" := ") != S::npos || line.empty()) {
      lines.push_back(line);
    } else {
      const TStringList pascal = PascalInitializerLines({line}, false, 0, nullptr);
      lines.insert(lines.end(), pascal.begin(), pascal.end());
    }
  }
  lines.push_back("end;");
}

// ---- declarations -------------------------------------------------------------------------------

void TCodeGeneratorFT800_Pascal::AddPascalObjectLists(TStringList& lines, TatDiagram* screen, bool definitions,
                                                      bool external) {
  // Writes a screen's object lists either as declarations (`definitions` false) or as filled
  // arrays. Both forms leave out types without elements, so a declared list and its definition
  // always match.
  const TObjTypeSet types = ScreenObjectTypes(screen);
  const S q = CodeMemoryQualifier(olPascal);
  size_t w1 = 0, w2 = 0;
  // A first pass over the same types sets the columns. Empty lists are skipped here too, otherwise
  // a long name that is never written would widen them.
  for (int t = 1; t < 48; ++t) {
    if (!types.Has(t) || ScreenListElements(screen, t).empty()) continue;
    w1 = std::max(w1, (screen->Name + "_" + ObjTypeArrayName(t) + ":").size());
    // "array[", three digits, "] of " and "Ptr" make 17 characters around the record name, and one
    // more column is added.
    w2 = std::max(w2, ObjTypeRecordName(t).size() + 18);
  }
  for (int t = 1; t < 48; ++t) {
    if (!types.Has(t)) continue;
    const std::vector<TCustomDiagramBlock*> elements = ScreenListElements(screen, t);
    if (elements.empty()) continue;
    const S name = PadRight(screen->Name + "_" + ObjTypeArrayName(t) + ":", int(w1));
    const S type = "array[" + ZeroPadCount(elements.size(), 3) + "] of " + ObjTypeRecordName(t) + "Ptr";
    if (!definitions) {
      lines.push_back("const " + name + " " + PadRight(type + ";", int(w2) + 1) + " " + q +
                      (external ? " external;" : " forward;"));
      continue;
    }
    lines.emplace_back();
    lines.push_back("const " + name + " " + PadRight(type, int(w2)) + " = (");
    // The last element gets a blank in place of the comma, so its line is padded to the same
    // width.
    for (size_t i = 0; i < elements.size(); ++i)
      lines.push_back("  " + PadRight("@" + elements[i]->Name + (i + 1 < elements.size() ? "," : " "), 22));
    lines.push_back("); " + q);
  }
}

// Writes the records of those of the four events that have an action. The two widths are in and
// out parameters: an event can widen them, and the caller pads its own record with the result.
void TCodeGeneratorFT800_Pascal::AddPascalEventDeclarations(TStringList& lines, TPersistent* owner,
                                                            const S& ownerName, bool constant, bool screen,
                                                            size_t& nameWidth, size_t& typeWidth, bool external) {
  const S k = constant ? "const" : "var  ";
  const S type = constant ? "TCEvent" : "TEvent";
  for (int i = 0; i < 4; ++i) {
    // The position in the name table and the event's index differ for screens: "TagChange" is
    // third in the table but has index 4. Objects use the position itself.
    const int index = screen ? kScreenEventIndexes[i] : i;
    if (!HasEventAction(owner, index, screen)) continue;
    const S eventName = S("On") + (screen ? kScreenEvents[i] : kObjectEvents[i]);
    const TEventData e = screen ? ScreenEvent(*owner, kScreenEvents[i]) : ObjectEvent(*owner, i);
    const S name = ownerName + "_" + eventName;
    nameWidth = std::max(nameWidth, name.size() + 1);
    typeWidth = std::max(typeWidth, type.size() + 1);
    // Only a constant in the unit itself carries its values here. A RAM event is declared without
    // them, and an external line never has any. `typeWidth` counts a semicolon, so the definition,
    // which has none there, pads to one less.
    if (constant && !external) {
      lines.push_back("const " + PadRight(name + ":", int(nameWidth)) + " " + PadRight(type, int(typeWidth) - 1) +
                      " = (");
      AddPascalEventInitializer(lines, name, true, e.Volume, e.Pitch, e.Tone, e.Sound, e.Handler);
      lines.push_back(");");
    } else {
      lines.push_back(k + " " + PadRight(name + ":", int(nameWidth)) + " " + PadRight(type + ";", int(typeWidth)) +
                      (external ? " external;" : ""));
    }
  }
}

void TCodeGeneratorFT800_Pascal::AddPascalScreenDeclaration(TStringList& lines, TatDiagram* screen, bool external) {
  const bool constant = ScreenIsStatic(screen);
  const S type = constant ? "TCScreen" : "TScreen";
  const S name = screen->Name;
  // The columns hold the name with its colon and the type with its
  // semicolon; the event records widen them.
  size_t nameWidth = name.size() + 1, typeWidth = type.size() + 1;
  lines.emplace_back();
  // Events come before the screen record because they may widen its columns. "Screen1:" takes 8,
  // but "Screen1_OnTagChange:" takes 20, and the record line is then padded to 20.
  AddPascalEventDeclarations(lines, screen, name, constant, true, nameWidth, typeWidth, external);
  if (constant && !external) {
    lines.push_back("const " + PadRight(name + ":", int(nameWidth)) + " " + PadRight(type, int(typeWidth) - 1) +
                    " = (");
    AddPascalScreenRecordInitializer(lines, screen, true);
    lines.push_back(");");
  } else {
    lines.push_back((constant ? S("const") : S("var  ")) + " " + PadRight(name + ":", int(nameWidth)) + " " +
                    PadRight(type + ";", int(typeWidth)) + (external ? " external;" : ""));
  }
  lines.emplace_back();
}

void TCodeGeneratorFT800_Pascal::AddPascalObjectDeclaration(TStringList& lines, TCustomDiagramBlock* object,
                                                            bool external, int objectIndex, TatDiagram* screen) {
  const int type = ObjTypeOfControl(object);
  const S className(ObjTypeClass(type));
  const S n = object->Name;
  const bool constant = IsStaticControl(object);
  const S q = CodeMemoryQualifier(olPascal);
  const S record = ObjTypeRecordName(type);
  auto* text = query<IOvTextProperty>(object);
  auto* toggle = query<IOvToggleProperty>(object);
  // A number object has the text property but no caption storage, so it is excluded by class.
  const bool hasCaption = text != nullptr && className != "TDgrEveNumber";
  const bool isToggle = className == "TDgrEveToggle";

  // The captions and the sizes of their storage, as the BASIC generator
  // chooses them.
  struct TCaption {
    S Suffix, Text;
    size_t Size;
  };
  std::vector<TCaption> captions;
  if (hasCaption) {
    if (isToggle) {
      const S off = toggle != nullptr ? toggle->GetStateOffCaption() : S();
      const S on = toggle != nullptr ? toggle->GetStateOnCaption() : S();
      captions.push_back({"_StateOFF_Caption", off, off.size() + 1});
      captions.push_back({"_StateON_Caption", on, on.size() + 1});
    } else {
      const S caption = text->GetCaption();
      // An empty caption counts as one character, so its storage is not sized from zero.
      size_t k = caption.empty() ? 1 : caption.size();
      if (className == "TDgrProgressBar") {
        auto* progress = query<IOvProgressProperty>(object);
        // A progress bar is sized for its largest position in digits, at least 4: a maximum of 100
        // gives 4, one of 100000 gives 6.
        k = std::max<size_t>(4, std::to_string(progress != nullptr ? progress->GetMaxPos() : 0).size());
      }
      // A negative maximum length counts as 0, and 0 means the size follows the text. Caption "OK"
      // without a maximum gives string[3], with a maximum of 20 string[21].
      size_t m = size_t(std::max(0, text->GetMaxLength()));
      if (m == 0) m = k;
      captions.push_back({"_Caption", caption, m + 1});
    }
  }
  // The object's two columns: the name with its colon, the type with its
  // semicolon.
  size_t nameWidth = (n + (hasCaption ? (isToggle ? "_StateOFF_Caption:" : "_Caption:") : ":")).size();
  // The toggle's OFF suffix is the longer of its two, so it fits both names. The type column
  // starts from the record name, grows to the widest "string[n]" and then takes one more for the
  // semicolon.
  size_t typeWidth = record.size();
  for (const TCaption& c : captions) typeWidth = std::max(typeWidth, ("string[" + std::to_string(c.Size) + "]").size());
  ++typeWidth;
  const S k = constant ? "const " : "var   ";

  lines.emplace_back();
  for (const TCaption& c : captions) {
    const S storage = "string[" + std::to_string(c.Size) + "]";
    const S name = PadRight(n + c.Suffix + ":", int(nameWidth));
    // A constant caption gets its text here. One in RAM is declared without it, and
    // AddObjectInitializer supplies the text as an assignment.
    if (constant && !external)
      lines.push_back("const " + name + " " + PadRight(storage, int(typeWidth) - 1) + " = " +
                      QuoteStringLiteral(olPascal, c.Text) + "; " + q);
    else
      lines.push_back(k + name + " " + PadRight(storage + ";", int(typeWidth)) + (constant ? " " + q : S()) +
                      (external ? " external;" : ""));
  }
  // The events may widen the columns after the captions are written, so the caption lines can be
  // narrower than the record line below.
  if (query<IOvEventsProperty>(object) != nullptr)
    AddPascalEventDeclarations(lines, object, n, constant, false, nameWidth, typeWidth, external);
  const S name = PadRight(n + ":", int(nameWidth));
  if (constant && !external) {
    lines.push_back("const " + name + " " + PadRight(record, int(typeWidth) - 1) + " = (");
    AddObjectInitializer(lines, screen->Name, true, objectIndex, *object);
    lines.push_back("); " + q);
  } else {
    lines.push_back(k + name + " " + PadRight(record + ";", int(typeWidth)) + (constant ? " " + q : S()) +
                    (external ? " external;" : ""));
  }
}

// Runs once for the unit and once for the side file, so both walk the same screens and objects in
// the same order. Within a screen the list declarations come first, then the screen, its objects
// and the lists again.
void TCodeGeneratorFT800_Pascal::AddPascalObjectsDeclarations(TStringList& lines, bool external) {
  const TScreenList* screens = Screens();
  if (screens != nullptr)
    for (TatDiagram* screen : *screens) {
      if (screen == nullptr) continue;
      const size_t before = lines.size();
      lines.emplace_back();
      AddPascalObjectLists(lines, screen, false, external);
      // No object lists: no empty line for them.
      if (lines.size() == before + 1) lines.pop_back();
      AddPascalScreenDeclaration(lines, screen, external);
      // The orders are indexed by the control's position on the screen. Skipped controls still
      // advance `i`, so a separate counter of written objects would pick the wrong entry.
      const std::vector<int32_t> orders = DrawingOrders(screen);
      for (size_t i = 0; i < screen->ControlCount(); ++i) {
        TCustomDiagramBlock* control = screen->Controls(i);
        if (IsGroupBlockByName(control)) continue;
        if (control->StateMarker != 1111 && ObjTypeOfControl(control) != 0)
          AddPascalObjectDeclaration(lines, control, external, orders[i], screen);
      }
      // In the unit the filled lists stand after the objects because their elements are the
      // objects' addresses, which must be declared by then.
      const size_t lists = lines.size();
      if (external)
        AddPascalObjectLists(lines, screen, false, true);
      else
        AddPascalObjectLists(lines, screen, true, false);
      if (lines.size() > lists) lines.emplace_back();
    }
  if (external) {
    lines.emplace_back();
    // With static screens the current screen is a TOvScreen value plus an ID, otherwise a single
    // pointer. The side file has to declare the matching set.
    if (HasStaticScreens()) {
      lines.push_back("var CurrentOvScreen: TOvScreen; external;");
      lines.push_back("var CurrentScreenID: word; external;");
    } else {
      lines.push_back("var CurrentScreen: TScreenPtr; external;");
    }
    lines.emplace_back();
  }
}

std::unique_ptr<TStringList> TCodeGeneratorFT800_Pascal::GenerateObjects() {
  // Screen and object names become the program's names: the generation's
  // checks refuse those that cannot be.
  if (!CheckGenerationInputs()) return nullptr;
  const S& p = ProjectName;
  auto module = std::make_unique<TStringList>();
  TStringList& m = *module;
  TStringList side;
  m.insert(m.end(), {"unit " + p + "_objects;", "", "uses " + p + "_types, " + p + "_resources, " + p + "_events_code;",
                     "", "{$I " + p + "_driver.inc}", ""});
  // The same declarations are produced twice from the same data, as definitions for the unit and
  // as external lines for the side file. A change to one form needs its counterpart in the other.
  AddPascalObjectsDeclarations(m, false);
  AddPascalObjectsDeclarations(side, true);
  AddDrawnTypesHandlerTable(m, olPascal, false);
  AddDrawnTypesHandlerTable(side, olPascal, true);
  m.insert(m.end(), {"", "implementation", "", "end."});
  // The side file is written before the unit is handed back, so a failed write yields null and no
  // unit without its external declarations.
  if (!WriteSideFile(ObjectsSideFileName(), side)) return nullptr;
  return module;
}

}  // namespace qb::generators::ft8xx
