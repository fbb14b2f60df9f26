#include "designer/generators/screen_records.h"

#include <cstdio>
#include <stdexcept>

#include "designer/core/board.h"
#include "designer/core/image_convert.h"
#include "designer/generators/gen_utils.h"
#include "designer/generators/record_types.h"
#include "platform/text.h"

namespace qb::generators {

namespace {

bool FarArchitecture() {
  const auto* board = TGenerationContext::Board();
  return board != nullptr && (board->Architecture == qb::designer::_arDsPIC || board->Architecture == qb::designer::_arAVR);
}

const TCodeGeneratorAbstract& Current(const TGenerationContext& context) {
  if (context.Generator == nullptr) throw std::logic_error("screen code written without a current generator");
  return *context.Generator;
}

const std::string kUserCodeMarker = "'--------------------- User code ---------------------'";

}  // namespace

std::string ScreenArrayName(int type) {
  if (type == qb::designer::_otPolygon) return "Polygones";
  if (type == qb::designer::_otStaticPolygon) return "CPolygones";
  return ObjTypeArrayName(type);
}

void AddScreenArrayFields(TGenerationContext&, const std::string& arrayName, const std::string& recordName,
                          TStringList& lines) {
  const std::string qualifier = FarArchitecture() ? " const code far " : " const code ";
  lines.push_back("  dim " + PadRight(arrayName + "Count", 26) + "as word");
  lines.push_back("  dim " + PadRight(arrayName, 26) + "as ^" + qualifier + "^" + recordName);
}

void AddScreenRecordFields(TGenerationContext& context, const TObjTypeSet& types, bool constantScreen,
                           TStringList& lines) {
  for (const char* name : {"Color", "Width", "Height", "ObjectsCount"}) lines.push_back("  dim " + PadRight(name, 26) + "as word");
  for (int t = 1; t <= 23; ++t)
    if (types.Has(t)) AddScreenArrayFields(context, ScreenArrayName(t), ObjTypeRecordName(t), lines);
  lines.push_back(!constantScreen ? "end structure" : FarArchitecture() ? "end structure code far" : "end structure code");
  lines.emplace_back();
}

void AddScreenDeclaration(TGenerationContext& context, TStringList& lines, const TatDiagram& screen,
                          const std::string& prefix) {
  if (!ScreenIsStatic(&screen)) {
    lines.push_back("dim " + screen.Name + "           as TScreen" + prefix);
  } else if (!prefix.empty()) {
    lines.push_back("const " + screen.Name + "           as TCScreen" + (FarArchitecture() ? " code far " : " code ") +
                    prefix);
  } else {
    lines.push_back("const " + screen.Name + "           as TCScreen =");
    AddConstScreenInitializer(context, lines, screen);
  }
}

void AddConstScreenInitializer(TGenerationContext& context, TStringList& lines, const TatDiagram& screen) {
  const TCodeGeneratorAbstract& generator = Current(context);
  const auto* board = TGenerationContext::Board();
  TStringList values;
  auto value = [&](const std::string& v, const std::string& label) {
    values.push_back("         " + PadTo22(v) + ",'  " + screen.Name + label);
  };
  char colour[16];
  std::snprintf(colour, sizeof colour, "0x%04X",
                unsigned(qb::designer::ColorToDisplayColor(uint32_t(ScreenColor(&screen)), false)));
  value(colour, ".Color");
  const int32_t large = board != nullptr ? board->GetDisplayWidth() : 0;
  const int32_t small = board != nullptr ? board->GetDisplayHeight() : 0;
  const bool landscape = ScreenOrientation(&screen) == 1;
  value(std::to_string(landscape ? large : small), ".Width");
  value(std::to_string(landscape ? small : large), ".Height");
  value(std::to_string(generator.CountUsedObjectsOnScreen(&screen)), ".ObjectsCount");
  for (int t = 1; t <= 23; ++t) {
    if (!generator.UsedTypesStatic.Has(t)) continue;
    const std::string array = ScreenArrayName(t);
    const int32_t count = generator.CountObjectsOfType(&screen, t);
    value(std::to_string(count), "." + array + "Count");
    std::string label = "." + array;
    if (t == qb::designer::_otCheckBox && count == 0) label = "._CheckBoxes";
    if (t == qb::designer::_otRadioButton || t == qb::designer::_otProgressBar) label = "._" + array;
    value(count < 1 ? "0" : "@" + screen.Name + "_" + array, label);
  }
  std::string& last = values.back();
  last.erase(last.find(','), 1);
  lines.push_back("         (");
  lines.insert(lines.end(), values.begin(), values.end());
  lines.push_back(std::string("         )") + (FarArchitecture() ? " code far" : " code"));
  lines.emplace_back();
}

std::string AddForwardObjectArray(const std::string& arrayName, const std::string& recordName, int count,
                                  const std::string& screenName) {
  return "const " + screenName + "_" + arrayName + " as " + recordName + "Ptr[" + std::to_string(count) + "] " +
         (FarArchitecture() ? " code far forward" : " code forward");
}

std::string AddObjectArrayHead(const std::string& arrayName, const std::string& recordName, int count,
                               const std::string& screenName, const std::string& terminator) {
  return "      const " + screenName + "_" + arrayName + "  as " + recordName + "Ptr[" + std::to_string(count) + "] " +
         terminator;
}

bool LacksUserCodeMarker(const TStringList& previousText) {
  const std::string marker = platform::LowerCase(kUserCodeMarker);
  for (const std::string& line : previousText)
    if (platform::LowerCase(line).find(marker) != std::string::npos) return false;
  return true;
}

void AddHandlerSkeletons(TGenerationContext& context, TStringList& lines) {
  const TStringList* names = Current(context).UsedHandlerNames();
  if (names == nullptr) return;
  for (const std::string& name : *names) lines.insert(lines.end(), {"sub procedure " + name + "()", "", "end sub", ""});
}

void AddEventHandlersSection(TGenerationContext& context, TStringList& lines) {
  static const TStringList none;
  const TStringList& previous = context.PreviousEventsText != nullptr ? *context.PreviousEventsText : none;
  lines.push_back("' Event Handlers");
  size_t start = 0;
  for (size_t i = 0; i < previous.size(); ++i)
    if (previous[i].find("' Event Handlers") != std::string::npos) {
      start = i;
      break;
    }
  TStringList old;
  if (!LacksUserCodeMarker(previous) && start + 1 < previous.size())
    old.assign(previous.begin() + std::ptrdiff_t(start) + 1, previous.end());
  bool blank = true;
  for (const std::string& line : old)
    if (!platform::Trim(line).empty()) blank = false;
  if (!blank)
    lines.insert(lines.end(), old.begin(), old.end());
  else
    AddHandlerSkeletons(context, lines);
}

void AddCustomTFTRoutines(TStringList& lines) {
  const auto* board = TGenerationContext::Board();
  if (board == nullptr || !CustomTFTRoutinesEnabled()) return;
  for (const auto* block : {&board->AdditionalCode, &board->SetIndex, &board->WriteCommand, &board->WriteData}) {
    lines.emplace_back();
    lines.insert(lines.end(), block->begin(), block->end());
  }
  lines.emplace_back();
}

}  // namespace qb::generators
