/*
 * Writes the declaration part of the driver module as text lines in BASIC, Pascal or C.
 * AddObjectDeclarations leads the work: for a screen it writes the forward arrays, the screen
 * record, the objects through AddObjectDeclaration and then the pointer arrays; the arrays of
 * screens and the section keyword follow. A constant object's head line is completed by the value
 * list of AddConstObjectInitializer, so nothing may come between the two. Screens, counts and
 * drawing orders come from the context's current generator, and array sizes taken from it have to
 * match the entries listed here.
 */
#include "designer/generators/object_declarations.h"

#include <algorithm>
#include <stdexcept>

#include "designer/core/board.h"
#include "designer/core/configure.h"
#include "designer/core/diagram_utils.h"
#include "designer/core/project_pnra.h"
#include "designer/diagram/capabilities.h"
#include "designer/generators/code_generator_abstract.h"
#include "designer/generators/code_generator_base.h"
#include "designer/generators/gen_utils.h"
#include "designer/generators/obj_types.h"
#include "designer/generators/object_initializers.h"
#include "designer/generators/screen_records.h"
#include "designer/generators/touch_startup.h"

namespace qb::generators {

using namespace qb::diagram;

namespace {

// The object types that have pointer arrays in the driver, in the order
// the declarations visit them (no polygons).
constexpr int kArrayTypes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 21, 22, 23};

// The widgets whose objects have a caption.
bool IsTextClass(const TCustomDiagramBlock& w) {
  // Derived classes match as well. Callers pair this test with a query for IOvTextProperty before
  // they build a C caption array, because CCaptionArray uses that interface without testing it.
  for (const char* c : {"TDgrLabel", "TDgrButton", "TDgrButtonRound", "TDgrCircleButton", "TDgrCheckBox",
                        "TDgrRadioButton", "TDgrProgressBar"})
    if (IsClassOrDerived(&w, c)) return true;
  return false;
}

// The widgets whose caption constant lives in code memory with the
// qualifier written after it.
bool HasQualifiedCaptionConstant(const TCustomDiagramBlock& w) {
  // A narrower list than IsTextClass: check box, radio button and progress bar are missing, and
  // AddConstObjectInitializer has no case for them either. CCaptionArray and
  // AddCExternDeclarations both ask this function, which keeps definition and extern line in step.
  for (const char* c : {"TDgrLabel", "TDgrButton", "TDgrButtonRound", "TDgrCircleButton"})
    if (IsClassOrDerived(&w, c)) return true;
  return false;
}

}  // namespace

void AddEventRoutineDeclarations(TGenerationContext& context, TStringList& lines, bool external) {
  // A null list means that there is nothing to declare, so no line is added in any language.
  const TStringList* names = context.CurrentGenerator("declarations written").UsedHandlerNames();
  if (names == nullptr) return;
  switch (context.Language()) {
    case olC:
      // The C objects header declares the handlers (AddCExternDeclarations).
      break;
    case olPascal:
      // For a handler named Start this gives "procedure Start(); external;", or "procedure
      // Start();" when external is false. The second semicolon belongs to the external directive.
      for (const std::string& name : *names) lines.push_back("procedure " + name + "();" + (external ? " external;" : ""));
      break;
    default:
      for (const std::string& name : *names)
        lines.push_back("sub procedure " + name + "()" + (external ? " external" : ""));
      break;
  }
}

namespace {

// The C caption array of an object: "[const [far ]]char Name_Caption[size] =
// literal;". The size holds the text and its terminating zero.
std::string CCaptionArray(TCustomDiagramBlock& object) {
  // The object must have IOvTextProperty, since the pointer is used below without a test.
  // AddObjectDeclaration checks this before it calls.
  auto* text = query<IOvTextProperty>(&object);
  const bool constant = IsStaticControl(&object);
  std::string qualifier;
  if (constant && HasQualifiedCaptionConstant(object)) qualifier = FarArchitecture() ? "const far " : "const ";
  // Constant captions lose their line breaks whatever the class is. A RAM caption keeps them when
  // KeepsCaptionLineBreaks says so, which matches the text that CaptionRoom measures.
  std::string stored = StoredCaption(object, !constant && KeepsCaptionLineBreaks(object));
  int64_t size = text->GetMaxLength();
  if (size <= 0) size = int64_t(qb::designer::MakeVerticalText(text->GetCaption(), false).size());
  if (IsClassOrDerived(&object, "TDgrProgressBar")) {
    auto* progress = query<IOvProgressProperty>(&object);
    // For a progress bar the widget's own maximum length is replaced: 5 characters, or 4 when the
    // percentage is shown. A stored "50%" stays "50%", a stored "Text" becomes "Tex%", and an
    // empty caption becomes "%".
    size = 5;
    if (progress != nullptr && progress->GetShowPercentage()) {
      // The percentage sign takes the caption's last place.
      if (!stored.empty()) stored.pop_back();
      stored += '%';
      size = 4;
    }
  }
  // The text wins over a maximum length that is too small, and one place is added for the
  // terminating zero. With a maximum of 10 and "Start" the array has max(10, 5) + 1 = 11 places;
  // with a maximum of 3 it has 6.
  size = std::max<int64_t>(size, int64_t(stored.size())) + 1;
  return qualifier + "char " + object.Name + "_Caption[" + std::to_string(size) + "] = " +
         QuoteStringLiteral(olC, stored) + ";";
}

// The record name of a declaration in C: after two blanks, padded.
std::string CTypeText(const std::string& recordName, bool constant) {
  return "  " + PadRight(recordName, constant ? 24 : 22);
}

}  // namespace

int32_t CaptionRoom(TCustomDiagramBlock& widget, bool constant) {
  auto* text = query<IOvTextProperty>(&widget);
  if (text == nullptr) return 0;
  int64_t room = text->GetMaxLength();
  // With no maximum length set, the caption itself gives the room: "Hello" needs 5. An empty
  // caption still gets 1 from the next step, so that no zero-length string is declared.
  if (room <= 0) room = int64_t(qb::designer::MakeVerticalText(text->GetCaption(), false).size());
  if (room <= 0) room = 1;
  // This step comes after the defaults so that it replaces them, and before the final comparison
  // so that a longer stored caption can still raise the 5.
  if (!constant && IsClassOrDerived(&widget, "TDgrProgressBar")) room = 5;
  const bool keep = !constant && KeepsCaptionLineBreaks(widget);
  // The text is measured in the form in which it will be stored, with the same choice about line
  // breaks, or the room could be shorter than the text. Unlike CCaptionArray, nothing is added
  // here for a terminating zero.
  room = std::max<int64_t>(room, int64_t(StoredCaption(widget, keep).size()));
  return int32_t(std::min<int64_t>(room, INT32_MAX));
}

void AddObjectDeclaration(TGenerationContext& context, TStringList& lines, TCustomDiagramBlock& object,
                          const std::string& screenName, int32_t order, const std::string& prefix) {
  const int type = ObjTypeOfControl(&object);
  // Types outside 1 to 23 have no record name to declare, and the function leaves the lines
  // untouched.
  if (type < 1 || type > 23) return;
  const uint8_t language = context.Language();
  const bool hasText = query<IOvTextProperty>(&object) != nullptr;
  // An empty prefix counts as blank too, because find_first_not_of finds nothing in it. Any
  // visible prefix turns a static object's declaration into a plain one without a value list.
  const bool blankPrefix = prefix.find_first_not_of(' ') == std::string::npos;
  const bool constant = IsStaticControl(&object) && blankPrefix;
  if (language == olC) {
    const std::string typeText = CTypeText(ObjTypeRecordName(type), constant);
    // The head ends with an equals sign, and AddConstObjectInitializer goes on with the bracketed
    // list on the following lines.
    if (constant) {
      lines.push_back(prefix + typeText + object.Name + " = ");
      AddConstObjectInitializer(context, lines, screenName, object, order);
    } else {
      lines.push_back(prefix + typeText + object.Name + ";");
    }
    // The caption array is a definition with a value, so it is written only with an entirely empty
    // prefix; a prefix of blanks is not enough. It follows the record here, whereas BASIC and
    // Pascal write a constant caption before it.
    if (prefix.empty() && hasText && IsTextClass(object)) lines.push_back(CCaptionArray(object));
    if (prefix.empty() && hasText) lines.emplace_back();
    return;
  }
  if (language == olPascal) {
    const std::string typeText = " : " + ObjTypeRecordName(type);
    if (constant) {
      // The caption constant has to come first, because the record's value list below takes its
      // address as "@" and the object's name with "_Caption".
      if (hasText && IsTextClass(object)) {
        const std::string literal = QuoteStringLiteral(olPascal, StoredCaption(object, false));
        lines.push_back("    const " + object.Name + "_Caption : string[" + std::to_string(CaptionRoom(object, true)) +
                        "] = " + literal + ";" +
                        (HasQualifiedCaptionConstant(object) ? (FarArchitecture() ? " code; far;" : " code;") : ""));
      }
      lines.push_back(prefix + "    const " + object.Name + typeText + " = ");
      AddConstObjectInitializer(context, lines, screenName, object, order);
    } else {
      lines.push_back(prefix + "var " + object.Name + typeText + ";");
      if (IsTextClass(object))
        lines.push_back("    " + object.Name + "_Caption : string[" + std::to_string(CaptionRoom(object, false)) +
                        "];");
    }
    if (prefix.empty() && hasText) lines.emplace_back();
    return;
  }
  const std::string typeText = " as " + ObjTypeRecordName(type);
  if (constant) {
    // The same order as in Pascal: caption constant, then record. A constant Label1 with the
    // caption "Hello" and no maximum length is given string[5] here, followed by the literal and
    // the code-memory qualifier.
    if (hasText && IsTextClass(object)) {
      const std::string literal = QuoteStringLiteral(olBasic, StoredCaption(object, false));
      lines.push_back("    const " + object.Name + "_Caption as string[" + std::to_string(CaptionRoom(object, true)) +
                      "] = " + literal +
                      (HasQualifiedCaptionConstant(object) ? (FarArchitecture() ? " code far" : " code") : ""));
    }
    lines.push_back(prefix + "    const " + object.Name + typeText + " = ");
    AddConstObjectInitializer(context, lines, screenName, object, order);
  } else {
    lines.push_back(prefix + "dim " + object.Name + typeText);
    if (IsTextClass(object))
      lines.push_back("    " + object.Name + "_Caption as string[" + std::to_string(CaptionRoom(object, false)) + "]");
  }
  if (prefix.empty() && hasText) lines.emplace_back();
}

namespace {

// The bracketed list of entries (the first comma of the last one removed)
// with the language's brackets and code-memory qualifier.
void AddAddressList(uint8_t language, TStringList& lines, TStringList entries) {
  // Stopping here keeps back() off an empty list and also leaves out the brackets.
  if (entries.empty()) return;
  std::string& last = entries.back();
  // Each entry must contain a comma, because erase would throw for a position that was not found.
  // The first comma is the separator: "@Label1," becomes "@Label1", and in a screen entry the
  // comment behind the comma stays.
  last.erase(last.find(','), 1);
  for (std::string& e : entries) e = "         " + PadTo22(e);
  AddBracketedList(language, lines, entries);
}

std::string AddressToken(uint8_t language) { return language == olC ? "&" : "@"; }

}  // namespace

void AddObjectAddressList(TGenerationContext& context, TStringList& lines, TatDiagram& screen, int type) {
  TStringList entries;
  for (size_t i = 0; i < screen.ControlCount(); ++i) {
    TCustomDiagramBlock* control = screen.Controls(i);
    // This write is the reason why the screen is not taken as const: asking for the list changes
    // the diagram. It stands before the type test and so reaches controls of other types too.
    control->DiagramFont = false;
    // Entries follow the order of the controls on the screen. Their number must equal
    // CountObjectsOfType for the type, which gave the size in the array head.
    if (ObjTypeOfControl(control) == type) entries.push_back(AddressToken(context.Language()) + control->Name + ",");
  }
  AddAddressList(context.Language(), lines, std::move(entries));
}

void AddScreenAddressList(TGenerationContext& context, TStringList& lines, bool isStatic) {
  const TCodeGeneratorAbstract& g = context.CurrentGenerator("declarations written");
  const uint8_t language = context.Language();
  const std::string comment = language == olBasic ? "'" : "//";
  // Entries keep the order of the generator's screen list, and their number must match the static
  // or dynamic count in the head. The comma is written before the comment; after it, it would be
  // part of the comment. Screen Main with number 2 gives "@Main", padding, a comma and
  // "MainScreenID = 2" as the comment.
  TStringList entries;
  if (g.Screens() != nullptr)
    for (const TatDiagram* s : *g.Screens())
      if (s != nullptr && ScreenIsStatic(s) == isStatic)
        entries.push_back("         " + PadTo22(AddressToken(language) + s->Name) + "," + comment + " " + "  " +
                          s->Name + "ScreenID = " + std::to_string(g.ScreenID(s)));
  AddAddressList(language, lines, std::move(entries));
}

void AddObjectDeclarations(TGenerationContext& context, TStringList& lines, const std::string& prefix) {
  const TCodeGeneratorAbstract& g = context.CurrentGenerator("declarations written");
  // An empty list that outlives the call stands in for a missing one, so the reference below stays
  // valid and the loops simply do nothing.
  static const TScreenList kNone;
  const TScreenList& screens = g.Screens() != nullptr ? *g.Screens() : kNone;
  const uint8_t language = context.Language();
  for (TatDiagram* screen : screens) {
    if (screen == nullptr) continue;
    // An array head normally ends with "=" because its elements follow. With a prefix no elements
    // are written, and the loop over the objects changes the ending to ";" except in Pascal.
    std::string terminator = "=";
    if (language != olC)
      for (int t : kArrayTypes)
        if (const int32_t n = g.CountObjectsOfType(screen, t); n > 0)
          lines.push_back(AddForwardObjectArray(ObjTypeArrayName(t), ObjTypeRecordName(t), n, screen->Name, language));
    lines.emplace_back();
    AddScreenDeclaration(context, lines, *screen, prefix);
    // One order number per control, read by the control's index below. AddInitializeObjects takes
    // its numbers from the same call, so constant and RAM objects share one sequence.
    const std::vector<int32_t> orders = g.DrawingOrders(screen);
    for (size_t i = 0; i < screen->ControlCount(); ++i) {
      AddObjectDeclaration(context, lines, *screen->Controls(i), screen->Name, orders[i], prefix);
      if (!prefix.empty() && language != olPascal) terminator = ";";
    }
    // The arrays come after the objects because their elements are the objects' addresses. A type
    // with no object on the screen gets no array at all.
    for (int t : kArrayTypes) {
      const int32_t n = g.CountObjectsOfType(screen, t);
      if (n <= 0) continue;
      lines.push_back(
          AddObjectArrayHead(ObjTypeArrayName(t), ObjTypeRecordName(t), n, screen->Name, terminator, language, prefix));
      if (prefix.empty()) AddObjectAddressList(context, lines, *screen, t);
    }
    lines.emplace_back();
  }
  // C ends here: the section keyword and the touch panel routines below are for BASIC and Pascal.
  if (language == olC) {
    // The C driver declares the screen arrays itself.
    if (g.HasStaticScreens()) lines.push_back(prefix + "  TOvScreen        CurrentOvScreen;");
    return;
  }
  if (language == olPascal) {
    // Everything in this block depends on a static screen. A project with dynamic screens alone
    // gets neither DScreens nor CurrentOvScreen, and one with static screens alone gets no
    // DScreens.
    if (g.HasStaticScreens()) {
      if (g.HasDynamicScreens()) {
        lines.push_back("const DScreens : array[" + std::to_string(g.DynamicScreenCount()) + "] of ^TScreen =");
        AddScreenAddressList(context, lines, false);
      }
      lines.push_back("const CScreens : array[" + std::to_string(g.StaticScreenCount()) + "] of ^TCScreen = ");
      AddScreenAddressList(context, lines, true);
      lines.emplace_back();
      lines.push_back("var CurrentOvScreen : TOvScreen;");
    }
    lines.push_back("implementation");
    lines.emplace_back();
    if (prefix.empty())
      if (auto* generic = dynamic_cast<TCodeGeneratorBase*>(context.Generator)) AddInitializeTouchPanel(*generic, lines);
    return;
  }
  // The same choice as in Pascal, with typed pointer arrays in place of arrays of "^TScreen" and
  // "^TCScreen".
  if (g.HasStaticScreens()) {
    if (g.HasDynamicScreens()) {
      lines.push_back("const DScreens as TScreenPtr[" + std::to_string(g.DynamicScreenCount()) + "] = ");
      AddScreenAddressList(context, lines, false);
    }
    lines.push_back("const CScreens as TCScreenPtr[" + std::to_string(g.StaticScreenCount()) + "] = ");
    AddScreenAddressList(context, lines, true);
    lines.emplace_back();
    lines.push_back("dim CurrentOvScreen as TOvScreen");
  }
  lines.push_back("implements");
  lines.emplace_back();
  // The touch panel's initialisation and the routines it calls follow the
  // declarations in the generic generator's driver.
  if (prefix.empty())
    if (auto* generic = dynamic_cast<TCodeGeneratorBase*>(context.Generator)) AddInitializeTouchPanel(*generic, lines);
}

// ---- the board's code blocks ---------------------------------------------------------------

void AddExtMemInterface(TGenerationContext& context, TStringList& lines) {
  const auto* board = TGenerationContext::Board();
  if (board == nullptr || !TGenerationContext::UseBinaryResources()) return;
  const std::string& file = context.CurrentGenerator("declarations written").BinaryResourceFile;
  const std::string comment = context.Language() == olBasic ? "'" : "//";
  lines.push_back(comment + " Extern memory interface");
  for (const std::string& line : board->ExtMem.DeclarationCode) lines.push_back(ReplaceAnyCase(line, "%FILE_NAME", file));
  lines.push_back(comment + " End of extern memory interface");
  lines.emplace_back();
}

void AddExtMemGetData(TGenerationContext& context, TStringList& lines) {
  const auto* board = TGenerationContext::Board();
  if (board == nullptr || !TGenerationContext::UseBinaryResources()) return;
  const std::string& file = context.CurrentGenerator("declarations written").BinaryResourceFile;
  // The empty line is written even when the board has no read routine, as no test of ReadCode
  // precedes it.
  lines.emplace_back();
  for (const std::string& line : board->ExtMem.ReadCode) lines.push_back(ReplaceAnyCase(line, "%FILE_NAME", file));
}

void AddExtMemInit(TGenerationContext& context, TStringList& lines) { context.CurrentGenerator("declarations written").AddExtMemInitCode(&lines); }

void AddTouchADCInitCode(TGenerationContext&, TStringList& lines) {
  const auto* project = TGenerationContext::Project();
  const auto* board = TGenerationContext::Board();
  // Project, board, touch configuration and initialisation code must all be there. The separating
  // empty line comes after these tests, so a missing part leaves no trace in the output.
  if (project == nullptr || board == nullptr || !project->TouchPanelEnabled) return;
  const auto* touch = board->GetTPDefaultConfig();
  if (touch == nullptr || touch->AdcInitCode.empty()) return;
  lines.emplace_back();
  lines.insert(lines.end(), touch->AdcInitCode.begin(), touch->AdcInitCode.end());
}

void AddMcuInitCode(TGenerationContext& context, TStringList& lines) { context.CurrentGenerator("declarations written").AddBoardInitMcuCode(&lines); }

void AddCExternDeclarations(TGenerationContext& context, TStringList& lines) {
  if (context.Language() != olC) return;
  const TCodeGeneratorAbstract& g = context.CurrentGenerator("declarations written");
  lines.push_back("/////////////////////////");
  lines.push_back("// Events Code Declarations");
  // The headings are written with or without handlers; a null list just leaves the section empty.
  if (const TStringList* names = g.UsedHandlerNames())
    for (const std::string& name : *names) lines.push_back("void " + name + "();");
  lines.push_back("/////////////////////////");
  lines.emplace_back();
  lines.push_back("/////////////////////////////////");
  lines.push_back("// Caption variables Declarations");
  if (g.Screens() != nullptr)
    for (TatDiagram* screen : *g.Screens()) {
      if (screen == nullptr) continue;
      for (size_t i = 0; i < screen->ControlCount(); ++i) {
        TCustomDiagramBlock* control = screen->Controls(i);
        // Only the objects that have a caption array declare it.
        if (query<IOvTextProperty>(control) == nullptr || !IsTextClass(*control)) continue;
        // The qualifiers must be those that CCaptionArray puts on the definition, since C rejects
        // an extern line that disagrees with it. The size is left open as "[]", so it is worked
        // out in one place only.
        const bool qualified = IsStaticControl(control) && HasQualifiedCaptionConstant(*control);
        const std::string qualifier = !qualified ? "extern char " : FarArchitecture() ? "extern const far char "
                                                                                     : "extern const char ";
        lines.push_back(qualifier + control->Name + "_Caption[];");
      }
    }
  lines.push_back("/////////////////////////////////");
  lines.emplace_back();
}

}  // namespace qb::generators
