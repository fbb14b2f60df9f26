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

const TCodeGeneratorAbstract& Current(const TGenerationContext& context) {
  if (context.Generator == nullptr) throw std::logic_error("declarations written without a current generator");
  return *context.Generator;
}

bool FarArchitecture() {
  const auto* board = TGenerationContext::Board();
  return board != nullptr && (board->Architecture == qb::designer::_arDsPIC || board->Architecture == qb::designer::_arAVR);
}

bool BinaryResources() {
  const auto* project = TGenerationContext::Project();
  return project != nullptr && project->UseBinaryResources();
}

// The object types that have pointer arrays in the driver, in the order
// the declarations visit them (no polygons).
constexpr int kArrayTypes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 21, 22, 23};

// The widgets whose objects have a caption.
bool IsTextClass(const TCustomDiagramBlock& w) {
  for (const char* c : {"TDgrLabel", "TDgrButton", "TDgrButtonRound", "TDgrCircleButton", "TDgrCheckBox",
                        "TDgrRadioButton", "TDgrProgressBar"})
    if (IsClassOrDerived(&w, c)) return true;
  return false;
}

// The widgets whose caption constant lives in code memory with the
// qualifier written after it.
bool HasQualifiedCaptionConstant(const TCustomDiagramBlock& w) {
  for (const char* c : {"TDgrLabel", "TDgrButton", "TDgrButtonRound", "TDgrCircleButton"})
    if (IsClassOrDerived(&w, c)) return true;
  return false;
}

}  // namespace

void AddEventRoutineDeclarations(TGenerationContext& context, TStringList& lines, bool external) {
  const TStringList* names = Current(context).UsedHandlerNames();
  if (names == nullptr) return;
  for (const std::string& name : *names) lines.push_back("sub procedure " + name + "()" + (external ? " external" : ""));
}

int32_t CaptionRoom(TCustomDiagramBlock& widget, bool constant) {
  auto* text = query<IOvTextProperty>(&widget);
  if (text == nullptr) return 0;
  int64_t room = text->GetMaxLength();
  if (room <= 0) room = int64_t(qb::designer::MakeVerticalText(text->GetCaption(), false).size());
  if (room <= 0) room = 1;
  if (!constant && IsClassOrDerived(&widget, "TDgrProgressBar")) room = 5;
  const bool keep = !constant && KeepsCaptionLineBreaks(widget);
  room = std::max<int64_t>(room, int64_t(StoredCaption(widget, keep).size()));
  return int32_t(std::min<int64_t>(room, INT32_MAX));
}

void AddObjectDeclaration(TGenerationContext& context, TStringList& lines, TCustomDiagramBlock& object,
                          const std::string& screenName, int32_t order, const std::string& prefix) {
  const int type = ObjTypeOfControl(&object);
  if (type < 1 || type > 23) return;
  const std::string typeText = " as " + ObjTypeRecordName(type);
  const bool hasText = query<IOvTextProperty>(&object) != nullptr;
  const bool blankPrefix = prefix.find_first_not_of(' ') == std::string::npos;
  if (IsStaticControl(&object) && blankPrefix) {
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

void AddObjectAddressList(TGenerationContext&, TStringList& lines, TatDiagram& screen, int type) {
  TStringList entries;
  for (size_t i = 0; i < screen.ControlCount(); ++i) {
    TCustomDiagramBlock* control = screen.Controls(i);
    control->DiagramFont = false;
    if (ObjTypeOfControl(control) == type) entries.push_back("@" + control->Name + ",");
  }
  if (entries.empty()) return;
  std::string& last = entries.back();
  last.erase(last.find(','), 1);
  lines.push_back("         (");
  for (const std::string& e : entries) lines.push_back("         " + PadTo22(e));
  lines.push_back(std::string("         )") + (FarArchitecture() ? " code far" : " code"));
}

void AddScreenAddressList(TGenerationContext& context, TStringList& lines, bool isStatic) {
  const TCodeGeneratorAbstract& g = Current(context);
  TStringList entries;
  if (g.Screens() != nullptr)
    for (const TatDiagram* s : *g.Screens())
      if (s != nullptr && ScreenIsStatic(s) == isStatic)
        entries.push_back("         " + PadTo22("@" + s->Name) + "," + "'" + " " + "  " + s->Name +
                          "ScreenID = " + std::to_string(g.ScreenID(s)));
  if (entries.empty()) return;
  std::string& last = entries.back();
  last.erase(last.find(','), 1);
  lines.push_back("         (");
  for (const std::string& e : entries) lines.push_back("         " + PadTo22(e));
  lines.push_back(std::string("         )") + (FarArchitecture() ? " code far" : " code"));
}

void AddObjectDeclarations(TGenerationContext& context, TStringList& lines, const std::string& prefix) {
  const TCodeGeneratorAbstract& g = Current(context);
  static const TScreenList kNone;
  const TScreenList& screens = g.Screens() != nullptr ? *g.Screens() : kNone;
  const std::string forward = FarArchitecture() ? " code far forward" : " code forward";
  for (TatDiagram* screen : screens) {
    if (screen == nullptr) continue;
    std::string terminator = "=";
    for (int t : kArrayTypes)
      if (const int32_t n = g.CountObjectsOfType(screen, t); n > 0)
        lines.push_back(AddForwardObjectArray(ObjTypeArrayName(t), ObjTypeRecordName(t), n, screen->Name));
    lines.emplace_back();
    AddScreenDeclaration(context, lines, *screen, prefix);
    for (size_t i = 0; i < screen->ControlCount(); ++i) {
      AddObjectDeclaration(context, lines, *screen->Controls(i), screen->Name, g.DrawingOrder(screen, i), prefix);
      if (!prefix.empty()) terminator = ";";
    }
    for (int t : kArrayTypes) {
      const int32_t n = g.CountObjectsOfType(screen, t);
      if (n <= 0) continue;
      lines.push_back(AddObjectArrayHead(ObjTypeArrayName(t), ObjTypeRecordName(t), n, screen->Name, terminator));
      if (prefix.empty()) AddObjectAddressList(context, lines, *screen, t);
    }
    lines.emplace_back();
  }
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
  if (board == nullptr || !BinaryResources()) return;
  const std::string& file = Current(context).BinaryResourceFile;
  lines.push_back("' Extern memory interface");
  for (const std::string& line : board->ExtMem.DeclarationCode) lines.push_back(ReplaceAnyCase(line, "%FILE_NAME", file));
  lines.push_back("' End of extern memory interface");
  lines.emplace_back();
}

void AddExtMemGetData(TGenerationContext& context, TStringList& lines) {
  const auto* board = TGenerationContext::Board();
  if (board == nullptr || !BinaryResources()) return;
  const std::string& file = Current(context).BinaryResourceFile;
  lines.emplace_back();
  for (const std::string& line : board->ExtMem.ReadCode) lines.push_back(ReplaceAnyCase(line, "%FILE_NAME", file));
}

void AddExtMemInit(TGenerationContext& context, TStringList& lines) { Current(context).AddExtMemInitCode(&lines); }

void AddTouchADCInitCode(TGenerationContext&, TStringList& lines) {
  const auto* project = TGenerationContext::Project();
  const auto* board = TGenerationContext::Board();
  if (project == nullptr || board == nullptr || !project->TouchPanelEnabled) return;
  const auto* touch = board->GetTPDefaultConfig();
  if (touch == nullptr || touch->AdcInitCode.empty()) return;
  lines.emplace_back();
  lines.insert(lines.end(), touch->AdcInitCode.begin(), touch->AdcInitCode.end());
}

void AddMcuInitCode(TGenerationContext& context, TStringList& lines) { Current(context).AddBoardInitMcuCode(&lines); }

}  // namespace qb::generators
