#include "designer/generators/object_code.h"

#include <array>

#include "designer/core/board.h"
#include "designer/diagram/capabilities.h"
#include "designer/generators/code_generator_abstract.h"
#include "designer/generators/gen_utils.h"
#include "platform/text.h"

namespace qb::generators {

namespace {

constexpr std::array<const char*, 4> kEventFields = {"OnUpPtr", "OnDownPtr", "OnClickPtr", "OnPressPtr"};

// The four handler names of a widget (empty without the events capability).
std::array<std::string, 4> Handlers(qb::diagram::IOvEventsProperty* events) {
  if (events == nullptr) return {};
  return {events->GetOnUp(), events->GetOnDown(), events->GetOnClick(), events->GetOnPress()};
}

}  // namespace

void AddConstEventPointers(TStringList& lines, qb::diagram::TCustomDiagramBlock& widget) {
  const auto handlers = Handlers(qb::diagram::query<qb::diagram::IOvEventsProperty>(&widget));
  for (size_t i = 0; i < kEventFields.size(); ++i) {
    const std::string value = handlers[i].empty() ? "0" : "@" + handlers[i];
    const char* separator = i + 1 < kEventFields.size() ? ", '" : "  '";
    lines.push_back("         " + PadTo22(value) + separator + "  " + widget.Name + "." + kEventFields[i]);
  }
}

void AddEventPointerAssignments(TStringList& lines, qb::diagram::TCustomDiagramBlock& widget) {
  auto* events = qb::diagram::query<qb::diagram::IOvEventsProperty>(&widget);
  if (events == nullptr) return;
  const auto handlers = Handlers(events);
  for (size_t i = 0; i < kEventFields.size(); ++i)
    lines.push_back("  " + widget.Name + "." + PadRight(kEventFields[i], 20) + "= " +
                    (handlers[i].empty() ? "0" : "@" + handlers[i]));
}

void AddObjectAccessor(TGenerationContext& context, TStringList& lines, const std::string& n) {
  std::string getter = "Get" + n, array = n + "s";
  if (platform::SameText(n, "Button_Round")) {
    getter = "GetRoundButton";
    array = "Buttons_Round";
  } else if (platform::SameText(n, "CButton_Round")) {
    getter = "GetCRoundButton";
    array = "CButtons_Round";
  } else if (platform::SameText(n, "Polygon") || platform::SameText(n, "CPolygon")) {
    // The screen records name the polygons' fields so.
    array = n + "es";
  } else if (const size_t at = n.find("Box"); at == 0 || at == 1 || at == 5) {
    array.clear();
    for (size_t i = 0; i < n.size();)
      if (n.compare(i, 3, "Box") == 0) {
        array += "Boxes";
        i += 3;
      } else {
        array += n[i++];
      }
  }
  const bool staticScreens = context.Generator != nullptr && context.Generator->HasStaticScreens();
  const std::string screen = staticScreens ? "CurrentOvScreen." : "CurrentScreen^.";
  const auto* board = TGenerationContext::Board();
  const bool far =
      board != nullptr && (board->Architecture == qb::designer::_arDsPIC || board->Architecture == qb::designer::_arAVR);
  const std::string qualifier = far ? " const code far " : " const code ";
  lines.push_back("sub function " + getter + " (dim index as byte) as ^T" + n + " ' static");
  lines.push_back("dim objPtr as ^" + qualifier + "^T" + n);
  lines.push_back("  objPtr = " + screen + array + " + index");
  lines.push_back("  Result = objPtr^");
  lines.push_back("end sub");
  lines.emplace_back();
}

}  // namespace qb::generators
