/*
 * Writes the generated text that ties objects to their event handlers and that fetches an object
 * by its index. The two event functions read the same four handler names through the widget's
 * events capability and differ in form: rows of a constant initialiser or separate assignments.
 * AddObjectAccessor works from a type name instead of a widget and takes the language, the kind of
 * screens and the board from the context. Output is appended to the caller's list.
 */
#include "designer/generators/object_code.h"

#include <array>

#include "designer/core/board.h"
#include "designer/diagram/capabilities.h"
#include "designer/generators/code_generator_abstract.h"
#include "designer/generators/gen_utils.h"
#include "platform/text.h"

namespace qb::generators {

namespace {

// The order must match the one in Handlers, because both are read with the same index; swapping
// entries in one alone would attach handlers to the wrong events.
constexpr std::array<const char*, 4> kEventFields = {"OnUpPtr", "OnDownPtr", "OnClickPtr", "OnPressPtr"};

// The four handler names of a widget (empty without the events capability).
std::array<std::string, 4> Handlers(qb::diagram::IOvEventsProperty* events) {
  if (events == nullptr) return {};
  return {events->GetOnUp(), events->GetOnDown(), events->GetOnClick(), events->GetOnPress()};
}

}  // namespace

// A widget without the events capability still gets four rows of "0": the elements of an
// initialiser are positional, so none may be dropped. AddEventPointerAssignments can write nothing
// in that case, since assignments stand alone.
void AddConstEventPointers(TStringList& lines, qb::diagram::TCustomDiagramBlock& widget, uint8_t language) {
  const auto handlers = Handlers(qb::diagram::query<qb::diagram::IOvEventsProperty>(&widget));
  // C takes a routine's name as its address; the comment gap differs.
  const std::string address = language == olC ? "" : "@";
  const std::string comment = language == olBasic ? "'" : "//";
  const std::string gap = language == olC ? "   " : language == olPascal ? "    " : "  ";
  for (size_t i = 0; i < kEventFields.size(); ++i) {
    const std::string value = handlers[i].empty() ? "0" : address + handlers[i];
    // The last row has two spaces in place of the comma and space, which keeps its comment in the
    // same column as the others.
    const std::string separator = (i + 1 < kEventFields.size() ? ", " : "  ") + comment;
    lines.push_back("         " + PadTo22(value) + separator + gap + widget.Name + "." + kEventFields[i]);
  }
}

void AddEventPointerAssignments(TStringList& lines, qb::diagram::TCustomDiagramBlock& widget, uint8_t language) {
  auto* events = qb::diagram::query<qb::diagram::IOvEventsProperty>(&widget);
  if (events == nullptr) return;
  const auto handlers = Handlers(events);
  for (size_t i = 0; i < kEventFields.size(); ++i) {
    const std::string& handler = handlers[i];
    switch (language) {
      case olC:
        lines.push_back("  " + widget.Name + "." + PadRight(kEventFields[i], 16) + "= " +
                        (handler.empty() ? "0" : handler) + ";");
        break;
      case olPascal:
        lines.push_back("    " + widget.Name + "." + PadRight(kEventFields[i], 20) + ":= " +
                        (handler.empty() ? "0" : "@" + handler) + ";");
        break;
      // BASIC, and any language value other than C and Pascal, takes this form without a closing
      // semicolon.
      default:
        lines.push_back("  " + widget.Name + "." + PadRight(kEventFields[i], 20) + "= " +
                        (handler.empty() ? "0" : "@" + handler));
        break;
    }
  }
}

// The default names are "Get" + n and n + "s", so "Label" gives GetLabel and Labels. The branches
// below handle names whose accessor or plural is irregular; the array name must match the field of
// the generated screen record, or the generated code won't compile.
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
  // Without a generator the screens count as not static, and access goes through the CurrentScreen
  // pointer.
  const bool staticScreens = context.Generator != nullptr && context.Generator->HasStaticScreens();
  const uint8_t language = context.Language();
  const std::string screen = staticScreens       ? "CurrentOvScreen."
                             : language == olC   ? "CurrentScreen->"
                                                 : "CurrentScreen^.";
  const auto* board = TGenerationContext::Board();
  // Only dsPIC and AVR boards get the far qualifier; with no board the plain form is used. The C
  // macro declares no pointer and so doesn't use it.
  const bool far =
      board != nullptr && (board->Architecture == qb::designer::_arDsPIC || board->Architecture == qb::designer::_arAVR);
  const std::string qualifier = far ? " const code far " : " const code ";
  switch (language) {
    case olC:
      // A macro in place of the routine; a longer head is not padded.
      lines.push_back(PadRight("#define " + getter + "(index)", 38) + screen + array + "[index]");
      break;
    case olPascal:
      lines.push_back("function " + getter + " (index : byte) : ^T" + n + "; // static");
      lines.push_back("var objPtr : ^" + qualifier + "^T" + n + ";");
      lines.push_back("  begin");
      // The array holds pointers kept in code memory, so objPtr points to a pointer: adding index
      // selects the element, and the dereference on the next line yields the object's address.
      lines.push_back("    objPtr := " + screen + array + " + index;");
      lines.push_back("    Result := objPtr^;");
      lines.push_back("  end;");
      lines.emplace_back();
      break;
    default:
      lines.push_back("sub function " + getter + " (dim index as byte) as ^T" + n + " ' static");
      lines.push_back("dim objPtr as ^" + qualifier + "^T" + n);
      lines.push_back("  objPtr = " + screen + array + " + index");
      lines.push_back("  Result = objPtr^");
      lines.push_back("end sub");
      lines.emplace_back();
      break;
  }
}

}  // namespace qb::generators
