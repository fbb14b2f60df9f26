/*
 * Answers the questions code generation asks of a design: which object types it uses, how its
 * screens and widgets are numbered, what the board's controller and architecture call for, and
 * whether code can be generated at all. SetScreens comes first, then FillUsedObjectTypes, because
 * the drawing orders and several type questions read the UsedTypes it fills. The board questions
 * go to TGenerationContext at each call instead of keeping a copy, so they follow the current
 * project. CheckGenerationInputs runs its checks in a fixed order and stops at the first that
 * fails.
 */
#include "designer/generators/code_generator_abstract.h"

#include <algorithm>
#include <cstdio>

#include "designer/core/board.h"
#include "designer/core/pnra_constants.h"
#include "designer/core/project_pnra.h"
#include "designer/diagram/capabilities.h"
#include "designer/generators/gen_utils.h"
#include "designer/generators/record_types.h"
#include "designer/widgets/widget_base.h"
#include "designer/widgets/widget_classes.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb::generators {

using qb::designer::TBoard;

namespace {

// The integer value of a published property of the screen; `absent` when
// the screen's class does not publish it.
int64_t ScreenProperty(const TatDiagram* screen, const char* name, int64_t absent) {
  if (screen == nullptr) return absent;
  const qb::diagram::TPropInfo* p = qb::diagram::FindProperty(screen->ClassInfo(), name);
  if (p == nullptr || !p->Get) return absent;
  return p->Get(*screen).Int;
}

// Without a board this is false, as is ArchitectureIn, so the predicates built on the two need no
// null check of their own.
bool ControllerIn(std::initializer_list<int> types) {
  const TBoard* board = TGenerationContext::Board();
  if (board == nullptr) return false;
  const int t = board->GetControllerType();
  for (int k : types)
    if (k == t) return true;
  return false;
}

bool ArchitectureIn(std::initializer_list<int> codes) {
  const TBoard* board = TGenerationContext::Board();
  if (board == nullptr) return false;
  for (int k : codes)
    if (k == board->Architecture) return true;
  return false;
}

}  // namespace

// A screen that is null or does not publish Static_ counts as dynamic, since the fallback is 0.
bool ScreenIsStatic(const TatDiagram* screen) { return ScreenProperty(screen, "Static_", 0) != 0; }
bool ScreenIsStartScreen(const TatDiagram* screen) { return ScreenProperty(screen, "StartScreen", 0) != 0; }
// 1 is landscape and the fallback; StartScreenIsPortrait takes 0 as portrait.
int ScreenOrientation(const TatDiagram* screen) { return int(ScreenProperty(screen, "Orientation", 1)); }
int32_t ScreenColor(const TatDiagram* screen) {
  // The null test cannot be left to ScreenProperty: its fallback argument reads screen->Color
  // before the call is made.
  if (screen == nullptr) return 0;
  return int32_t(ScreenProperty(screen, "Color", screen->Color));
}

void TInitElementBasicInfo::Clear() {
  List = nullptr;
  OwnerName.clear();
  Width = -1;
  ListForm = false;
  LinePrefix.clear();
}

TCodeGeneratorAbstract::TCodeGeneratorAbstract(TGenerationContext& context) : FContext(context) {}

TCodeGeneratorAbstract::~TCodeGeneratorAbstract() {
  // Only a generator that is still the registered one clears the pointer, so destroying an older
  // generator does not unregister a newer one.
  if (FContext.Generator == this) FContext.Generator = nullptr;
}

void TCodeGeneratorAbstract::SetProjectFile(const std::string& path) {
  ProjectFile = path;
  ProjectName = platform::ExtractFileBaseName(path);
}

// Each level is two spaces, so level 3 gives six. The width is computed in 64 bits because
// doubling a large level could overflow 32. A level of zero or less gives no indent, yet
// IndentLevel keeps the value as passed.
void TCodeGeneratorAbstract::SetIndentLevel(int32_t level) {
  IndentLevel = level;
  const int64_t width = 2 * int64_t(level);
  if (width <= 0) {
    IndentText.clear();
  } else if (int64_t(IndentText.size()) != width) {
    IndentText.assign(size_t(width), ' ');
  }
}

void TCodeGeneratorAbstract::AddLine(TStringList* lines, const std::string& text) const {
  if (lines != nullptr) lines->push_back(IndentText + text);
}

// Only the pointer is kept, so the list must live as long as this object uses it. The used types
// are not refreshed here; FillUsedObjectTypes has to run again for a new list.
void TCodeGeneratorAbstract::SetScreens(const TScreenList* screens) { ScreenList = screens; }

// Null entries count neither here nor in DynamicScreenCount, so the two sums give the number of
// real screens in the list.
int32_t TCodeGeneratorAbstract::StaticScreenCount() const {
  int32_t n = 0;
  if (ScreenList != nullptr)
    for (const TatDiagram* s : *ScreenList)
      if (s != nullptr && ScreenIsStatic(s)) ++n;
  return n;
}

int32_t TCodeGeneratorAbstract::DynamicScreenCount() const {
  int32_t n = 0;
  if (ScreenList != nullptr)
    for (const TatDiagram* s : *ScreenList)
      if (s != nullptr && !ScreenIsStatic(s)) ++n;
  return n;
}

// The controllers are grouped in pairs under one name, so FT801 gives "FT800" and FT813 gives
// "FT812". With no board or another controller, FTChipName keeps its earlier value.
void TCodeGeneratorAbstract::SetFTChipName() {
  const TBoard* board = TGenerationContext::Board();
  if (board == nullptr) return;
  switch (board->GetControllerType()) {
    case qb::designer::_ctFT800:
    case qb::designer::_ctFT801:
      FTChipName = "FT800";
      break;
    case qb::designer::_ctFT810:
    case qb::designer::_ctFT811:
      FTChipName = "FT810";
      break;
    case qb::designer::_ctFT812:
    case qb::designer::_ctFT813:
      FTChipName = "FT812";
      break;
    default:
      break;
  }
}

// Rebuilds the type sets and flags from scratch; without a screen list the previous results stay.
void TCodeGeneratorAbstract::FillUsedObjectTypes() {
  if (ScreenList == nullptr) return;
  UsedTypes.Clear();
  UsedTypesStatic.Clear();
  UsedTypesDynamic.Clear();
  HasStaticObjects = false;
  HasDynamicObjects = false;
  for (const TatDiagram* screen : *ScreenList) {
    if (screen == nullptr) continue;
    const bool staticScreen = ScreenIsStatic(screen);
    for (size_t i = 0; i < screen->ControlCount(); ++i) {
      TCustomDiagramBlock* control = screen->Controls(i);
      // Two different notions of static meet here. The flags follow the widget's own static
      // property, and a widget without that property counts as dynamic, while the per-screen sets
      // below follow the screen. A static widget on a dynamic screen therefore sets
      // HasStaticObjects but puts its type into UsedTypesDynamic.
      auto* choice = qb::diagram::query<qb::diagram::IOvStaticProperty>(control);
      if (choice != nullptr && choice->GetStatic())
        HasStaticObjects = true;
      else
        HasDynamicObjects = true;
      const int t = ObjTypeOfControl(control);
      // The loops that read these sets stop at 47, so a type from 48 up is left out of them,
      // though its widget has already set one of the flags.
      if (t < 48) {
        UsedTypes.Include(t);
        (staticScreen ? UsedTypesStatic : UsedTypesDynamic).Include(t);
      }
    }
  }
}

int32_t TCodeGeneratorAbstract::CountObjectsOfType(const TatDiagram* screen, int type) const {
  int32_t n = 0;
  if (screen != nullptr)
    for (size_t i = 0; i < screen->ControlCount(); ++i)
      if (ObjTypeOfControl(screen->Controls(i)) == type) ++n;
  return n;
}

// Adds up one scan of the screen for each used type. The loop begins at 1, so controls of type 0
// are not counted, in line with DrawingOrder.
int32_t TCodeGeneratorAbstract::CountUsedObjectsOnScreen(const TatDiagram* screen) const {
  int32_t n = 0;
  if (screen == nullptr) return 0;
  for (int t = 1; t < 48; ++t)
    if (UsedTypes.Has(t)) n += CountObjectsOfType(screen, t);
  return n;
}

// The order of a control is the number of controls before it whose type is used and not 0. For the
// types 1, 0, 3, all used, index 2 gives 1. An index past the end gives the screen's total, here
// 2.
int32_t TCodeGeneratorAbstract::DrawingOrder(const TatDiagram* screen, size_t index) const {
  int32_t n = 0;
  if (screen != nullptr)
    for (size_t i = 0; i < index && i < screen->ControlCount(); ++i) {
      const int t = ObjTypeOfControl(screen->Controls(i));
      if (t != 0 && UsedTypes.Has(t)) ++n;
    }
  return n;
}

// Gives the DrawingOrder of each control in one pass instead of one rescan per control. The
// running count is stored before the control itself is counted, so the types 1, 0, 3 give 0, 1, 1.
// Both methods must keep the same counting rule.
std::vector<int32_t> TCodeGeneratorAbstract::DrawingOrders(const TatDiagram* screen) const {
  std::vector<int32_t> orders;
  if (screen == nullptr) return orders;
  orders.reserve(screen->ControlCount());
  int32_t n = 0;
  for (size_t i = 0; i < screen->ControlCount(); ++i) {
    orders.push_back(n);
    const int t = ObjTypeOfControl(screen->Controls(i));
    if (t != 0 && UsedTypes.Has(t)) ++n;
  }
  return orders;
}

// Static and dynamic screens are numbered separately from 0, and bit 0x8000 marks a static one. In
// a list of dynamic, static, dynamic, static, the third screen gets 1 and the fourth 0x8001. A
// screen that is not in the list gets the count of its kind, without the bit.
int32_t TCodeGeneratorAbstract::ScreenID(const TatDiagram* screen) const {
  const bool kind = ScreenIsStatic(screen);
  int32_t n = 0;
  if (ScreenList != nullptr) {
    for (const TatDiagram* s : *ScreenList) {
      if (s == screen) return kind ? (n | 0x8000) : n;
      if (s != nullptr && ScreenIsStatic(s) == kind) ++n;
    }
  }
  return n;
}

// The first start screen in the list decides; a design without one counts as not portrait.
bool TCodeGeneratorAbstract::StartScreenIsPortrait() const {
  if (ScreenList == nullptr) return false;
  for (const TatDiagram* s : *ScreenList)
    if (s != nullptr && ScreenIsStartScreen(s)) return ScreenOrientation(s) == 0;
  return false;
}

// Appends each name with AddressToken before it and a comma after it, the last one included.
void TCodeGeneratorAbstract::AddObjectNamesOfType(TatDiagram* screen, TStringList& dest, int type) const {
  if (screen == nullptr) return;
  for (size_t i = 0; i < screen->ControlCount(); ++i) {
    TCustomDiagramBlock* control = screen->Controls(i);
    if (control->TextCells.Count() == 0) continue;
    // This changes the control itself, and does so before the type test: each control with text
    // cells loses DiagramFont, whatever type was asked for.
    control->DiagramFont = false;
    if (ObjTypeOfControl(control) == type) dest.push_back(AddressToken + control->Name + ",");
  }
}

// The list names the exceptions, so a new object type counts as pressable until it is added here.
bool TCodeGeneratorAbstract::HasPressArea(int type) {
  for (int t : {17, 18, 23, 24, 30, 34, 35})
    if (t == type) return false;
  return true;
}

bool TCodeGeneratorAbstract::AnyPressAreaType(const TObjTypeSet& set) {
  for (int t = 0; t < 48; ++t)
    if (set.Has(t) && HasPressArea(t)) return true;
  return false;
}

// Types 9 to 12 are the circle and circle button pairs of the table in RecordValues.
bool TCodeGeneratorAbstract::HasCircularPressArea(int type) { return (type >= 9 && type <= 12) || (type >= 25 && type <= 27); }

bool TCodeGeneratorAbstract::UsesEveAnimationTypes() const {
  return UsedTypes.Has(34) || UsedTypes.Has(35) || UsedTypes.Has(36);
}

// Labels, types 5 and 6, are not in this list, so a design whose only texts are labels gives
// false.
bool TCodeGeneratorAbstract::UsesCaptionObjectTypes() const {
  for (int t : {1, 2, 3, 4, 11, 12, 21, 22, 29, 38, 41, 42, 43, 44})
    if (UsedTypes.Has(t)) return true;
  return false;
}

bool TCodeGeneratorAbstract::Is16BitControllerType() { return ControllerIn({2, 3, 5, 7, 8, 10, 11, 15, 25}); }

// Besides the controller and architecture test, one board is recognised by its name alone.
// CanonicalTFTConnectionNames splits the data port in two when this is true, so a change here also
// changes which connections a board must list.
bool TCodeGeneratorAbstract::Uses16BitTFTLibrary() {
  const TBoard* board = TGenerationContext::Board();
  if (TGenerationContext::Project() == nullptr || board == nullptr) return false;
  return (Is16BitControllerType() && ArchitectureIn({1, 3, 6, 8})) || platform::SameText(board->Name, "quormedia_for_ATmega");
}

// Takes the same controllers as Uses16BitTFTLibrary but other architectures, so both can be true
// together only through the board name tested there.
bool TCodeGeneratorAbstract::Is16BitDsPicOrPic32Board() {
  return TGenerationContext::Project() != nullptr && Is16BitControllerType() && ArchitectureIn({2, 5});
}

bool TCodeGeneratorAbstract::Is32BitArchitecture() { return ArchitectureIn({5, 6, 7}); }

bool TCodeGeneratorAbstract::CheckGenerationInputs() const {
  IGeneratorDialogs& dialogs = FContext.Dialogs();
  const TBoard* board = TGenerationContext::Board();
  if (board == nullptr) {
    dialogs.ShowError("Code generation", "There is no designer project with a board to generate code for.", "");
    return false;
  }
  // Tries the size text on a scratch board, so that a malformed one is caught here without
  // touching the project's board.
  try {
    TBoard probe;
    probe.SetSize(board->Size);
  } catch (const qb::designer::EDesignerError&) {
    dialogs.ShowError("Edit Project -> PNRA Settings",
                      "SIZE value '" + board->Size +
                          "' is invalid: a display size is two numbers joined by \"x\". No code was generated.",
                      "Goto Edit Project -> PNRA Settings to correct this.");
    return false;
  }
  // CheckNames and CheckValueRanges walk ScreenList without testing it for null, so this has to
  // come before them.
  if (ScreenList == nullptr || ScreenList->empty()) {
    dialogs.ShowError("Code generation", "The design has no screens. No code was generated.",
                      "Add a screen to the design and generate the code again.");
    return false;
  }
  qb::widgets::RegisterWidgetClasses();
  for (const TatDiagram* screen : *ScreenList) {
    if (screen == nullptr) continue;
    for (size_t i = 0; i < screen->ControlCount(); ++i) {
      const TCustomDiagramBlock* control = screen->Controls(i);
      const auto* widget = dynamic_cast<const qb::widgets::TWidgetCommon*>(control);
      // Blocks that are no widgets pass, as do widgets whose object type is known.
      if (widget == nullptr || ObjTypeOfControl(control) != qb::designer::_otUnknown) continue;
      // These widgets are tolerated although their type is unknown; the name and range checks then
      // skip them by that type.
      if (control->StateMarker == 111 || qb::widgets::LegacyWidgetClasses().Find(control->ClassName())) continue;
      dialogs.ShowError("Code generation",
                        screen->Name + "." + control->Name + " is a " + control->ClassName() +
                            ", a widget the code generator does not know. No code was generated.",
                        "Delete the widget or put a widget of the tools palette in its place.");
      return false;
    }
  }
  // The chain stops at the first check that fails, so the user is not shown the later ones' errors
  // on top.
  return CheckNames() && CheckValueRanges() && CheckBoardConnections();
}

// The display size decides how wide a coordinate must be; CheckValueRanges holds Left, Top, Width
// and Height to this type. Without a board it is Word.
qb::designer::TValueType TCodeGeneratorAbstract::CoordinateValueType() const {
  const TBoard* board = TGenerationContext::Board();
  return board != nullptr ? qb::designer::CoordinateType(board->GetDisplayWidth(), board->GetDisplayHeight())
                          : qb::designer::TValueType::Word;
}

bool TCodeGeneratorAbstract::CheckValueRanges() const {
  IGeneratorDialogs& dialogs = FContext.Dialogs();
  const TBoard* board = TGenerationContext::Board();
  if (board != nullptr) {
    // Comes first because the coordinate type used further down is derived from this same size.
    if (const std::string why = qb::designer::DisplaySizeProblem(board->GetDisplayWidth(), board->GetDisplayHeight());
        !why.empty()) {
      dialogs.ShowError("Edit Project -> PNRA Settings",
                        "The board \"" + board->Name + "\" has the display size '" + board->Size + "': " + why +
                            ". No code was generated.",
                        "Goto Edit Project -> PNRA Settings to correct this.");
      return false;
    }
  }
  // The widgets of a screen are numbered in its records.
  const int32_t most = MaxWidgetsOnScreen();
  for (const TatDiagram* screen : *ScreenList) {
    if (screen == nullptr) continue;
    int32_t widgets = 0;
    for (size_t i = 0; i < screen->ControlCount(); ++i)
      if (ObjTypeOfControl(screen->Controls(i)) != qb::designer::_otUnknown) ++widgets;
    // Exactly `most` widgets are still accepted. Widgets of unknown type were not counted.
    if (widgets <= most) continue;
    dialogs.ShowError("Code generation",
                      "The screen " + screen->Name + " holds " + std::to_string(widgets) +
                          " widgets; the generated program numbers the widgets of a screen in a byte and takes at "
                          "most " + std::to_string(most) + ". No code was generated.",
                      "Move widgets of " + screen->Name + " to another screen and generate the code again.");
    return false;
  }
  const qb::designer::TValueType type = CoordinateValueType();
  for (const TatDiagram* screen : *ScreenList) {
    if (screen == nullptr) continue;
    for (size_t i = 0; i < screen->ControlCount(); ++i) {
      const TCustomDiagramBlock* control = screen->Controls(i);
      if (ObjTypeOfControl(control) == qb::designer::_otUnknown) continue;
      // Position and size are tested in the coordinate type, the values from RecordValues each in
      // the type of its record field. The first value that does not fit ends the check.
      std::vector<TRecordValue> values = {{"Left", control->Left, type},
                                          {"Top", control->Top, type},
                                          {"Width", control->Width, type},
                                          {"Height", control->Height, type}};
      for (TRecordValue& v : RecordValues(*control)) values.push_back(std::move(v));
      for (const TRecordValue& v : values) {
        const std::string why = qb::designer::ValueFitProblem(v.Value, v.Type);
        if (why.empty()) continue;
        dialogs.ShowError("Code generation",
                          screen->Name + "." + control->Name + ": " + v.Field + " " + why +
                              ", which the generated program keeps it in. No code was generated.",
                          "Correct the " + v.Field + " of " + control->Name +
                              " in the inspector and generate the code again.");
        return false;
      }
    }
  }
  // A widget the screen does not hold whole would be drawn off the display:
  // each is named on a line of its own.
  if (board != nullptr) {
    // The board's size is taken as landscape and swapped for other orientations: on a 320x240
    // board a portrait screen is 240 wide and 320 high. A widget may touch the edge, so Left 300
    // with Width 20 fits a width of 320, while Width 21 does not.
    const int32_t large = board->GetDisplayWidth(), small = board->GetDisplayHeight();
    // Unlike the checks above, this one gathers all offenders before reporting, so they can be
    // corrected in one go.
    std::string outside;
    for (const TatDiagram* screen : *ScreenList) {
      if (screen == nullptr) continue;
      const bool landscape = ScreenOrientation(screen) == 1;
      const double width = landscape ? large : small, height = landscape ? small : large;
      for (size_t i = 0; i < screen->ControlCount(); ++i) {
        const TCustomDiagramBlock* control = screen->Controls(i);
        if (ObjTypeOfControl(control) == qb::designer::_otUnknown) continue;
        if (control->Left >= 0 && control->Top >= 0 && control->Left + control->Width <= width &&
            control->Top + control->Height <= height)
          continue;
        // Holds only the numbers, and snprintf cuts anything beyond the buffer. The names, which
        // can be of any length, are joined as strings outside it.
        char line[160];
        std::snprintf(line, sizeof line, " (Left %g, Top %g, Width %g, Height %g on a screen of %gx%g)",
                      control->Left, control->Top, control->Width, control->Height, width, height);
        outside += "\n" + screen->Name + "." + control->Name + line;
      }
    }
    if (!outside.empty()) {
      dialogs.ShowError("Code generation",
                        "These widgets lie partly or wholly outside their screen, so the program would draw them off "
                        "the display. No code was generated." + outside,
                        "Move or resize them onto the screen in the designer and generate the code again.");
      return false;
    }
  }
  return true;
}

std::vector<TCodeGeneratorAbstract::TRecordValue> TCodeGeneratorAbstract::RecordValues(
    const TCustomDiagramBlock& control) const {
  using qb::designer::TValueType;
  std::vector<TRecordValue> values;
  // The generic object types 1 to 20 pair a RAM and a constant kind.
  const int type = ObjTypeOfControl(&control);
  // Indexed by (type - 1) / 2, so types 5 and 6 both give Label and 20 gives Polygon. The order of
  // this table must follow the numbering of the object types.
  static constexpr TRecordKind kPairs[] = {TRecordKind::Button,   TRecordKind::ButtonRound, TRecordKind::Label,
                                           TRecordKind::Image,    TRecordKind::Circle,      TRecordKind::CircleButton,
                                           TRecordKind::Box,      TRecordKind::BoxRound,    TRecordKind::Line,
                                           TRecordKind::Polygon};
  TRecordKind kind;
  if (type >= 1 && type <= 20) kind = kPairs[(type - 1) / 2];
  else if (type == 21) kind = TRecordKind::CheckBox;
  else if (type == 22) kind = TRecordKind::RadioButton;
  else if (type == 23) kind = TRecordKind::ProgressBar;
  else return values;
  const std::vector<TRecordField> fields = RecordFields(kind, olBasic);
  // Lets a value through only if the record has a field of that name kept in a byte or a word. A
  // property the record does not store is dropped here and never range-checked.
  auto add = [&](const char* field, double value) {
    for (const TRecordField& f : fields)
      if (std::string_view(f.Name) == field && (f.Kind == fkByte || f.Kind == fkWord))
        values.push_back({field, value, f.Kind == fkByte ? TValueType::Byte : TValueType::Word});
  };
  // The property queries take a non-const block, hence the cast; only getters are called on what
  // they return.
  auto* block = const_cast<TCustomDiagramBlock*>(&control);
  if (auto* pen = qb::diagram::query<qb::diagram::IOvPenProperty>(block)) add("Pen_Width", pen->GetPenWidth());
  else add("Pen_Width", control.Pen.Width);
  if (auto* corner = qb::diagram::query<qb::diagram::IOvCornerRadiusProperty>(block))
    add("Corner_Radius", corner->GetCornerRadius());
  if (auto* image = qb::diagram::query<qb::diagram::IOvImageProperties>(block))
    add("Picture_Ratio", image->GetPictureRatio());
  if (auto* progress = qb::diagram::query<qb::diagram::IOvProgressProperty>(block)) {
    add("Min", progress->GetMinPos());
    add("Max", progress->GetMaxPos());
    add("Position", progress->GetPosition());
  }
  return values;
}

// Works in two passes. The first records each screen and known widget and finds duplicates among
// them; the second tests the names themselves and the event handlers. Handlers must wait for the
// second pass, because one may clash with a widget on a later screen.
bool TCodeGeneratorAbstract::CheckNames() const {
  std::vector<std::string> taken;
  std::string unitName;
  const auto* project = TGenerationContext::Project();
  // The device's own names are tested only when the folder and device are known and the unit can
  // be read; otherwise `taken` stays empty and that test passes.
  if (!FContext.CompilerFolder().empty() && project != nullptr && !project->DeviceName.empty()) {
    unitName = project->DeviceName + ".qbas";
    std::string text;
    if (platform::ReadFileBytes(platform::IncludeTrailingPathDelimiter(FContext.CompilerFolder()) + "Defs/" + unitName,
                                text))
      taken = DefinitionUnitNames(text);
  }
  // The first name that cannot stand in the generated program, described.
  auto refuse = [&](const std::string& subject, const std::string& name) {
    std::string why;
    if (!IsBasicIdentifier(name)) {
      why = "which is no BASIC identifier (letters, digits and \"_\", not beginning with a digit)";
    } else if (qb::designer::EnumIndex(qb::designer::ReservedWordsBasic, name) ||
               qb::designer::EnumIndex(qb::designer::CommonReservedNames, name)) {
      why = "which is a reserved word of the generated program";
    } else if (std::find(taken.begin(), taken.end(), platform::UpperCase(name)) != taken.end()) {
      // The name is upper-cased before the search, so `taken` has to hold upper-cased names for
      // the match to work.
      why = "which the device's definition unit \"" + unitName + "\" declares already";
    } else {
      return false;
    }
    FContext.Dialogs().ShowError("Code generation",
                                 subject + " is named \"" + name + "\", " + why + ". No code was generated.",
                                 "Rename it in the designer and generate the code again.");
    return true;
  };
  // Every screen and every widget is declared once in the generated
  // program, under its name: two of the same name (letter case does not
  // tell BASIC names apart), or a handler of that name, cannot stand.
  std::vector<std::pair<std::string, std::string>> declared;  // upper-cased name, where
  // Returns true when the name is already taken, after showing the error. Keys are upper-cased, so
  // a screen "Main" and a widget "MAIN" clash.
  auto clash = [&](const std::string& name, const std::string& where, bool handler) {
    const std::string key = platform::UpperCase(name);
    for (const auto& [other, otherWhere] : declared)
      if (other == key) {
        FContext.Dialogs().ShowError(
            "Code generation",
            (handler ? "The handler \"" + name + "\" of " + where + " has the name of " + otherWhere
                     : where + " has the name of " + otherWhere) +
                ", so the generated program would declare \"" + name + "\" twice. No code was generated.",
            "Rename one of them in the designer and generate the code again.");
        return true;
      }
    // Handlers are compared but not recorded, so several widgets can share one handler.
    if (!handler) declared.emplace_back(key, where);
    return false;
  };
  for (const TatDiagram* screen : *ScreenList) {
    if (screen == nullptr) continue;
    if (clash(screen->Name, "the screen \"" + screen->Name + "\"", false)) return false;
    for (size_t i = 0; i < screen->ControlCount(); ++i) {
      const TCustomDiagramBlock* control = screen->Controls(i);
      if (ObjTypeOfControl(control) != qb::designer::_otUnknown &&
          clash(control->Name, screen->Name + "." + control->Name, false))
        return false;
    }
  }
  // The order must match the handlers array below, since one index k picks both the event's word
  // for the message and the handler's name.
  static const char* const kEvents[] = {"up", "down", "click", "press"};
  for (const TatDiagram* screen : *ScreenList) {
    if (screen == nullptr) continue;
    if (refuse("The screen \"" + screen->Name + "\"", screen->Name)) return false;
    for (size_t i = 0; i < screen->ControlCount(); ++i) {
      TCustomDiagramBlock* control = screen->Controls(i);
      if (ObjTypeOfControl(control) == qb::designer::_otUnknown) continue;
      const std::string where = screen->Name + "." + control->Name;
      if (refuse(where, control->Name)) return false;
      if (auto* events = qb::diagram::query<qb::diagram::IOvEventsProperty>(control)) {
        const std::string handlers[] = {events->GetOnUp(), events->GetOnDown(), events->GetOnClick(),
                                        events->GetOnPress()};
        for (size_t k = 0; k < 4; ++k)
          if (!handlers[k].empty() &&
              (refuse("The " + std::string(kEvents[k]) + " handler of " + where, handlers[k]) ||
               clash(handlers[k], where, true)))
            return false;
      }
    }
  }
  return true;
}

}  // namespace qb::generators
