/*
 * Writes the C sources of an FT8xx project by letting the BASIC emitters run and turning their
 * lines into C, so both languages follow the same conditions. InC is the usual path: a BASIC
 * routine fills a temporary list, RenderBasicAsC converts it, and the result is appended to the
 * caller's list. Record types and the events module are instead taken apart line by line, because
 * C lays them out differently. Flags such as HasStaticObjects and UsedTypes are shared with the
 * base class and must be settled before the type and screen emitters run.
 */
#include "designer/generators/ft8xx/code_generator_ft800_c.h"

#include <algorithm>
#include <regex>
#include <vector>

#include "designer/core/project_pnra.h"
#include "designer/generators/ft8xx/c_syntax.h"
#include "designer/generators/ft8xx/code_generator_ft800_pascal.h"
#include "designer/generators/ft8xx/ft8xx_types.h"
#include "designer/generators/gen_utils.h"

namespace qb::generators::ft8xx {

using S = std::string;

TCodeGeneratorFT800_C::TCodeGeneratorFT800_C(TGenerationContext& context) : TCodeGeneratorFT800_Basic(context) {
  AddressToken = "&";
  CommentToken = "//";
  OpenToken = "{";
  CloseToken = "};";
}

// The C and Pascal generators both derive from the BASIC one, so the caller works through the base
// pointer. It has to test for null before use, since a language outside these three gives no
// generator.
std::unique_ptr<TCodeGeneratorFT800_Basic> MakeFt8xxGenerator(TGenerationContext& context) {
  switch (context.Language()) {
    case olC:
      return std::make_unique<TCodeGeneratorFT800_C>(context);
    case olPascal:
      return std::make_unique<TCodeGeneratorFT800_Pascal>(context);
    case olBasic:
      return std::make_unique<TCodeGeneratorFT800_Basic>(context);
    default:
      return nullptr;
  }
}

TStringList TCodeGeneratorFT800_C::RenderBasicAsCLines(const TStringList& basic) { return RenderBasicAsC(basic); }

// The given text is copied, not changed. Names are not looked up in it, so the list must hold
// names without a function there; one already present would be defined twice. A C module has no
// closing line, so appending at the end is enough.
std::unique_ptr<TStringList> TCodeGeneratorFT800_C::AddMissingHandlers(const TStringList& eventsText,
                                                                       const TStringList& names) {
  auto result = std::make_unique<TStringList>(eventsText);
  for (const S& name : names) result->insert(result->end(), {"", "void " + name + "() {", "", "}"});
  return result;
}

// The text of the first BASIC line is dropped and replaced by the opening mark. The closing mark
// depends on the last BASIC line being empty, so a change to the BASIC header must keep that line.
// Only a leading apostrophe is cut: "' abc" becomes " abc".
void TCodeGeneratorFT800_C::AddHeaderComment(TStringList& lines) const {
  TStringList basic;
  TCodeGeneratorFT800_Basic::AddHeaderComment(basic);
  for (size_t i = 0; i < basic.size(); ++i) {
    const S& line = basic[i];
    if (i == 0)
      lines.push_back("/*");
    else if (i + 1 == basic.size() && line.empty())
      lines.insert(lines.end(), {" */", ""});
    else
      lines.push_back(!line.empty() && line[0] == '\'' ? line.substr(1) : line);
  }
}

// Without a project the result is an empty list, not a null pointer, unlike GenerateEvents, which
// passes on a null from its twin.
std::unique_ptr<TStringList> TCodeGeneratorFT800_C::GenerateMain() {
  auto lines = std::make_unique<TStringList>();
  const auto* project = TGenerationContext::Project();
  if (project == nullptr) return lines;
  TStringList& m = *lines;
  AddHeaderComment(m);
  m.insert(m.end(), {"#include \"" + ProjectName + "_objects.h\"", "", "void main() {", "", "  InitPNRAStack();", "",
                     "  while (1) {", project->TouchPanelEnabled ? "    ProcessPNRAStack();" : "    //ProcessPNRAStack();",
                     "  }", "", "}"});
  return lines;
}

std::unique_ptr<TStringList> TCodeGeneratorFT800_C::GenerateEvents(const TStringList& previousText) {
  // The twin reads the earlier text with the C markers and keeps what the
  // user wrote; its module is taken apart at its own (BASIC) marker lines.
  auto basic = TCodeGeneratorFT800_Basic::GenerateEvents(previousText);
  if (basic == nullptr) return nullptr;
  const TStringList& b = *basic;
  // A missing marker gives b.size(). Searches that start from an earlier hit then find nothing
  // either, so testing the end marker alone proves that both markers of a block exist, in order.
  auto find = [&](const char* line, size_t from) {
    for (size_t i = from; i < b.size(); ++i)
      if (b[i] == line) return i;
    return b.size();
  };
  const size_t userStart = find("'--------------------- User code ---------------------'", 0);
  const size_t userEnd = find("'----------------- End of User code ------------------'", userStart);
  const size_t handlers = find("' Event Handlers", userEnd);
  const size_t declStart = find("'-------------- User code declarations ---------------'", 0);
  const size_t declEnd = find("'-------------- End of User code declarations --------'", declStart);
  auto module = std::make_unique<TStringList>();
  TStringList& m = *module;
  m.insert(m.end(), {"#include \"" + ProjectName + "_objects.h\"", "#include \"" + ProjectName + "_resources.h\"", "",
                     "//--------------------- User code ---------------------//"});
  if (FContext.Language() != olC && declEnd < b.size())
    m.insert(m.end(), b.begin() + ptrdiff_t(declStart) + 1, b.begin() + ptrdiff_t(declEnd));
  // The +1 leaves out the BASIC opening marker and the half-open range leaves out the closing one,
  // because the C markers are written around the block here.
  if (userEnd < b.size()) m.insert(m.end(), b.begin() + ptrdiff_t(userStart) + 1, b.begin() + ptrdiff_t(userEnd));
  m.insert(m.end(), {"//----------------- End of User code ------------------//", "", "// Event Handlers"});
  // The handlers up to the twin's "end."; its empty handlers mean the
  // earlier text had none.
  TStringList text(b.begin() + ptrdiff_t(std::min(handlers + 1, b.size())), b.end());
  if (!text.empty() && text.back() == "end.") text.pop_back();
  // The twin's stubs are BASIC procedures and would not compile as C. They are generated again for
  // comparison: an exact match means nothing was kept from the user, so C stubs replace them. Any
  // difference, even one line, leaves the text as it is.
  TStringList basicStubs;
  TCodeGeneratorFT800_Basic::AddEmptyHandlers(basicStubs);
  if (text == basicStubs && UsedHandlerNames() != nullptr) {
    text.clear();
    for (const S& name : *UsedHandlerNames()) text.insert(text.end(), {"", "void " + name + "() {", "", "}"});
  }
  m.insert(m.end(), text.begin(), text.end());
  return module;
}

// The order of the output matters, as C needs a type before its use: TEvtSound precedes the event
// records, and those precede the object records that point to them.
void TCodeGeneratorFT800_C::AddSharedTypes(TStringList& l) {
  const S qualifier = CodeMemoryQualifier(olC);
  // Finding "far" at position 0 is a starts-with test on the qualifier; it decides whether the
  // constant records carry the far keyword as well.
  const bool far = qualifier.rfind("far", 0) == 0;
  const S constant = far ? "typedef const far struct tag" : "typedef const struct tag";
  l.insert(l.end(), {"typedef unsigned long TPointer;", "", "typedef struct tagObjInfo {",
                     HasStaticObjects || !HasDynamicObjects ? "  TPointer Obj;" : "  void     *Obj;",
                     "  char     Type;", "  char     Order;", "  char     Flags;", "", "  char     HitTag;",
                     "  int      HitX;", "  int      HitY;", "} TObjInfo;", "", "typedef struct tagTouchStat {",
                     "  char Pressed;", "", "  char Tag;", "  int  X;", "  int  Y;", "", "  TObjInfo ActObjInfo;",
                     "} TTouchStat;", "", "typedef void (*TDrawHandler)(TPointer aObj);", "",
                     "typedef void (*TEvtAction)();", "", "typedef struct tagEvtSound {", "  char SndAct;",
                     "  char Effect;", "  char Pitch;", "  char Volume;", "} TEvtSound;", ""});
  // One member list serves the constant and the RAM event record, so the two keep the same layout.
  // TEvtAction fills the ten columns exactly and TEvtSound gets one blank.
  const TStringList event = {"  " + PadRight("TEvtAction", 10) + " Action;", "  " + PadRight("TEvtSound", 10) + " Sound;"};
  l.push_back(constant + "CEvent {");
  l.insert(l.end(), event.begin(), event.end());
  l.insert(l.end(), {"} TCEvent;", "", "typedef struct tagEvent {"});
  l.insert(l.end(), event.begin(), event.end());
  l.insert(l.end(), {"} TEvent;", ""});
  if (TGenerationContext::Project() != nullptr) {
    const TStringList rect = {"  int Left;", "  int Top;", "  int Width;", "  int Height;"};
    l.push_back(constant + "CRect {");
    l.insert(l.end(), rect.begin(), rect.end());
    l.insert(l.end(), {"} TCRect;", "", "typedef struct tagRect {"});
    l.insert(l.end(), rect.begin(), rect.end());
    l.insert(l.end(), {"} TRect;", ""});
  }
  // The type numbers run from 0 to 47. A used type without a class name is skipped, as it has no
  // record to write.
  for (int t = 0; t < 48; ++t)
    if (UsedTypes.Has(t) && !ObjTypeClass(t).empty()) AddObjectRecordType(l, t);
}

// The BASIC record is generated first and its "dim" lines are parsed, so a member added or made
// conditional there appears here too. Lines that do not match, such as the record's head and end,
// are skipped.
void TCodeGeneratorFT800_C::AddObjectRecordType(TStringList& l, int type) {
  TStringList basic;
  // The namespace is spelled out because the member function of the same name hides the free one.
  ft8xx::AddObjectRecordType(*this, type, basic);
  if (basic.empty()) return;
  const S qualifier = CodeMemoryQualifier(olC), codeChar = qualifier + " char";
  const bool constant = IsStaticObjTypeByName(type);
  // The lazy type group leaves trailing blanks out of the match: "  dim Order   as byte " gives
  // "Order" and "byte".
  static const std::regex member(R"(^  dim (\w+)\s+as (.*?)\s*$)");
  struct TMember {
    S Type, Name;
  };
  std::vector<TMember> members;
  bool brushOrPen = false, text = false, picture = false;
  for (const S& line : basic) {
    std::smatch m;
    if (!std::regex_match(line, m, member)) continue;
    const S name = m[1].str(), basicType = m[2].str();
    // One trailing underscore is removed, so "X_" is written as "X". The pattern needs at least
    // one name character, which makes back() valid.
    S cName = name.back() == '_' ? name.substr(0, name.size() - 1) : name, cType;
    // The chain tests names before general types, and that order counts: a longint named Value
    // must become signed long before the longint branch makes it long, and Signed must become
    // unsigned char before the byte branch makes it char. For pointers the star goes with the
    // name, so that the type column stays aligned.
    if (name == "OwnerScreen") {
      cType = "TScreen", cName = "*" + name;
    } else if (name == "Picture_Name" || name == "FontName") {
      if (basicType == "TPointer")
        cType = "TPointer";
      else
        cType = codeChar, cName = "*" + name;
    } else if (name == "Caption" || name == "StateOFF_Caption" || name == "StateON_Caption") {
      cType = constant ? codeChar : "char", cName = "*" + name;
    } else if (name == "OnUp" || name == "OnDown" || name == "OnClick" || name == "OnPress") {
      cType = constant ? "TCEvent" : "TEvent", cName = "*" + name;
    } else if (name == "Value" && basicType == "longint") {
      cType = "signed long";
    } else if (name == "Signed") {
      cType = "unsigned char";
    } else if (basicType == "byte") {
      cType = "char";
    } else if (basicType == "integer") {
      cType = "int";
    } else if (basicType == "word") {
      cType = "unsigned int";
    } else if (basicType == "longint") {
      cType = "long";
    } else {
      cType = basicType;  // uintcolor_ft, TTextAlign, float, TPointer
    }
    brushOrPen |= name == "Color" || name == "Pen_Width";
    text |= name == "FontName";
    picture |= name == "Picture_Name";
    members.push_back({cType, cName});
  }
  // The column width follows from conditions, not from the types collected. Without static screens
  // it starts at 7, and a Color member raises it to 12, the length of "unsigned int"; with static
  // screens it is 12 from the start.
  size_t w = HasStaticScreens() ? 12 : 7;
  const auto widen = [&w](bool condition, const S& t) {
    if (condition) w = std::max(w, t.size());
  };
  const auto* project = TGenerationContext::Project();
  widen(constant, codeChar);
  widen(brushOrPen, "unsigned int");
  widen(text, project != nullptr && project->UseBinaryResources() ? S("TPointer") : codeChar);
  widen(picture, codeChar);
  widen(picture, "unsigned int");
  // The record name loses its first letter after "tag": a record TAbc gets the structure tag
  // tagAbc.
  const S record = ObjTypeRecordName(type);
  l.push_back((constant ? "typedef " + qualifier + " struct tag" : S("typedef struct tag")) + record.substr(1) + " {");
  for (const TMember& m : members) l.push_back("  " + PadRight(m.Type, int(w)) + " " + m.Name + ";");
  l.insert(l.end(), {"} " + record + ";", ""});
}

// The guards of the spinner and the screen saver call the BASIC version instead, because their
// lines still have to pass through the renderer.
S TCodeGeneratorFT800_C::ScreenPrefix() const { return HasStaticScreens() ? "CurrentOvScreen." : "CurrentScreen->"; }

void TCodeGeneratorFT800_C::AddScreenRecordFields(TStringList& l, const TObjTypeSet& types, bool currentScreen,
                                                  bool constantScreens) {
  // The minimum of 14 is the length of "unsigned short", the longest of the fixed member types.
  const int w = std::max(14, MaxRecordNameLength(types));
  const S qualifier = CodeMemoryQualifier(olC);
  auto member = [&](const S& type, const S& name) { l.push_back("  " + PadRight(type, w) + " " + name + ";"); };
  if (currentScreen) member("unsigned short", "Static");
  member(ColorTypeName() == "uintcolor_ft" ? "uintcolor_ft" : "unsigned int", "Color");
  member("unsigned int", "Width");
  member("unsigned int", "Height");
  member("unsigned short", "ObjectsCount");
  for (int t = 0; t < 48; ++t) {
    if (!types.Has(t) || ObjTypeArrayName(t).empty()) continue;
    const S array = ObjTypeArrayName(t);
    // Padding to w + 1 without a separate blank puts the name in the same column as member() does:
    // with w = 14 both start after 2 + 15 characters.
    l.push_back("  " + PadRight("unsigned short", w + 1) + array + "Count;");
    // The qualifier stands between the two stars, so it applies to the pointers held in the array,
    // not to the member that points to the array.
    l.push_back("  " + PadRight(ObjTypeRecordName(t), w + 1) + "*" + qualifier + " *" + array + ";");
  }
  member("unsigned long", "DynResStart");
  member("unsigned short", "Active");
  if (UsesEveAnimationTypes()) member("unsigned short", "**EveAnimation");
  member("unsigned short", "SniffObjectEvents");
  // The current screen keeps its events as plain TPointer values, so it takes no star; the other
  // two structures point to event records of their own memory kind.
  const S event = currentScreen ? "TPointer" : constantScreens ? "TCEvent" : "TEvent";
  const S marker = currentScreen ? " " : " *";
  for (const char* name : {"OnUp", "OnDown", "OnTagChange", "OnPress"})
    l.push_back("  " + PadRight(event, w) + marker + name + ";");
}

void TCodeGeneratorFT800_C::AddScreenCopyStatements(TStringList& l, bool constant) {
  InC(l, [&](TStringList& b) { TCodeGeneratorFT800_Basic::AddScreenCopyStatements(b, constant); });
}

void TCodeGeneratorFT800_C::AddObjectPointerDeclarations(TStringList& l, const TObjTypeSet& types,
                                                         bool withScreenSaver) {
  const int w = MaxRecordNameLength(types);
  const S qualifier = CodeMemoryQualifier(olC);
  for (int t = 1; t < 48; ++t) {
    if (!types.Has(t) || ObjTypeShortName(t).empty()) continue;
    // These types get no pointer here even when used, and type 35 gets one only on request.
    // Routines that walk them must not rely on a p variable from this list.
    if (t == 17 || t == 18 || t == 24 || t == 34 || (t == 35 && !withScreenSaver)) continue;
    l.push_back("  " + PadRight(ObjTypeRecordName(t), w) + " *p" + ObjTypeShortName(t) + ";");
  }
  // A 32-bit target needs just ptrO for both kinds of object. Elsewhere constant and RAM objects
  // get separate pointers, each declared only if such objects exist, because the constant one
  // carries the code memory qualifier.
  if (Is32BitArchitecture()) {
    l.push_back("  void *" + qualifier + " *ptrO;");
    return;
  }
  if (HasStaticObjects) l.push_back("  " + qualifier + " void *" + qualifier + " *ptrCO;");
  if (HasDynamicObjects) l.push_back("  void *" + qualifier + " *ptrO;");
}

// The BASIC guard is written here in the C form of the test: the animation
// the current screen's EveAnimation member points to is this object.
void TCodeGeneratorFT800_C::AddEveSpinnerBody(TStringList& l, const S& p, int type) {
  // The guard and the body go through one InC call, so the renderer sees the opening "then"
  // together with the lines it encloses. This method writes no "end if" of its own, unlike the
  // screen saver's.
  InC(l, [&](TStringList& b) {
    AddLine(&b, "if(*" + TCodeGeneratorFT800_Basic::ScreenPrefix() + "EveAnimation == (unsigned short*)" + p +
                    ") then");
    Indent();
    TCodeGeneratorFT800_Basic::AddEveSpinnerBody(b, p, type);
  });
}

void TCodeGeneratorFT800_C::AddEveScreenSaverBody(TStringList& l, const S& p, int type) {
  InC(l, [&](TStringList& b) {
    AddLine(&b, "if (*" + TCodeGeneratorFT800_Basic::ScreenPrefix() + "EveAnimation == (unsigned short*)" + p +
                    ") then");
    Indent();
    TCodeGeneratorFT800_Basic::AddEveScreenSaverBody(b, p, type);
    AddLine(&b, "end if");
  });
}

// The same .def list declares these methods in the header and defines them here, so a routine is
// added by one entry. The qualified base call is essential: an unqualified call would pick this
// class's own method and recurse without end.
#define QB_FT8XX_C_ROUTINE(name)                                                                   \
  void TCodeGeneratorFT800_C::name(TStringList& l, bool constant) {                               \
    InC(l, [&](TStringList& b) { TCodeGeneratorFT800_Basic::name(b, constant); });                \
  }
// The form for routines that have no constant variant.
#define QB_FT8XX_C_ROUTINE1(name) \
  void TCodeGeneratorFT800_C::name(TStringList& l) { InC(l, [&](TStringList& b) { TCodeGeneratorFT800_Basic::name(b); }); }
// The form for blocks drawn inside a routine, given the object's name in the generated code and
// its type.
#define QB_FT8XX_C_BLOCK(name)                                                                     \
  void TCodeGeneratorFT800_C::name(TStringList& l, const S& obj, int type) {                      \
    InC(l, [&](TStringList& b) { TCodeGeneratorFT800_Basic::name(b, obj, type); });               \
  }
#include "designer/generators/ft8xx/c_emitters.def"
#undef QB_FT8XX_C_ROUTINE
#undef QB_FT8XX_C_ROUTINE1
#undef QB_FT8XX_C_BLOCK

}  // namespace qb::generators::ft8xx
