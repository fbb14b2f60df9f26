/*
 * Writes the source text of the generated program's screens: the fields of the screen records, the
 * declaration and initialiser of each screen, the heads of the object pointer arrays, the event
 * handler section and the custom display routines. Text is appended to the caller's lines, except
 * for the array heads, which are returned as strings. The fields from AddScreenRecordFields and
 * the values from AddConstScreenInitializer must follow the same sequence of types, since the
 * initialiser is positional.
 */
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

// The comment signs at both ends are part of the marker, so a line must hold them too to count as
// a match.
const std::string kUserCodeMarker = "'--------------------- User code ---------------------'";
const std::string kPascalUserCodeMarker = "//--------------------- User code ---------------------//";

}  // namespace

// Record fields, initialiser labels and the array addresses in the initialiser take their names
// from here, so a change of spelling reaches all of them together.
std::string ScreenArrayName(int type) {
  if (type == qb::designer::_otPolygon) return "Polygones";
  if (type == qb::designer::_otStaticPolygon) return "CPolygones";
  return ObjTypeArrayName(type);
}

// Writes the pair of fields for one type, the count first and then a pointer to the screen's array
// of record pointers. The qualifier stands between the two pointer signs because the array itself
// lies in code memory; C, for instance, gets "* const code *Polygones;".
void AddScreenArrayFields(TGenerationContext& context, const std::string& arrayName, const std::string& recordName,
                          TStringList& lines) {
  const std::string qualifier = FarArchitecture() ? " const code far " : " const code ";
  switch (context.Language()) {
    case olC:
      lines.push_back("  " + PadRight("unsigned int", 23) + arrayName + "Count;");
      lines.push_back("  " + PadRight(recordName, 23) + "*" + qualifier + "*" + arrayName + ";");
      break;
    case olPascal:
      lines.push_back("  " + PadRight(arrayName + "Count", 27) + ": word;");
      lines.push_back("  " + PadRight(arrayName, 27) + ": ^" + qualifier + "^" + recordName + ";");
      break;
    default:
      lines.push_back("  dim " + PadRight(arrayName + "Count", 26) + "as word");
      lines.push_back("  dim " + PadRight(arrayName, 26) + "as ^" + qualifier + "^" + recordName);
      break;
  }
}

void AddScreenRecordFields(TGenerationContext& context, const TObjTypeSet& types, bool constantScreen,
                           TStringList& lines) {
  const uint8_t language = context.Language();
  for (const char* name : {"Color", "Width", "Height", "ObjectsCount"}) {
    switch (language) {
      case olC:
        lines.push_back("  " + PadRight("unsigned int", 23) + name + ";");
        break;
      case olPascal:
        lines.push_back("  " + PadRight(name, 27) + ": word;");
        break;
      default:
        lines.push_back("  dim " + PadRight(name, 26) + "as word");
        break;
    }
  }
  // Ascending type numbers fix the field order. For a constant screen the set must equal the
  // generator's UsedTypesStatic, which the initialiser walks in the same way.
  for (int t = 1; t <= 23; ++t)
    if (types.Has(t)) AddScreenArrayFields(context, ScreenArrayName(t), ObjTypeRecordName(t), lines);
  switch (language) {
    case olC:
      lines.push_back("};");
      break;
    case olPascal:
      // Only a constant screen's record is placed in code memory, so only its closing line carries
      // the qualifier. C closes both kinds alike.
      lines.push_back(!constantScreen ? "end;" : FarArchitecture() ? "end; code; far;" : "end; code;");
      break;
    default:
      lines.push_back(!constantScreen    ? "end structure"
                      : FarArchitecture() ? "end structure code far"
                                          : "end structure code");
      break;
  }
  lines.emplace_back();
}

// A constant screen gets its initialiser only without a prefix; with one, C and BASIC write a bare
// declaration. C puts the prefix in front of the line, BASIC puts it at the end, and Pascal
// ignores it.
void AddScreenDeclaration(TGenerationContext& context, TStringList& lines, const TatDiagram& screen,
                          const std::string& prefix) {
  const bool isStatic = ScreenIsStatic(&screen);
  if (context.Language() == olC) {
    if (!isStatic) {
      lines.push_back(prefix + "  TScreen                " + screen.Name + ";");
    } else if (!prefix.empty()) {
      lines.push_back(prefix + "  TCScreen                " + screen.Name + ";");
    } else {
      lines.push_back("  TCScreen                " + screen.Name + "=");
      AddConstScreenInitializer(context, lines, screen);
    }
    return;
  }
  if (context.Language() == olPascal) {
    if (!isStatic) {
      lines.push_back("var " + screen.Name + "           : TScreen;");
    } else {
      lines.push_back("const " + screen.Name + "           : TCScreen =");
      AddConstScreenInitializer(context, lines, screen);
    }
    return;
  }
  if (!isStatic) {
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
  const TCodeGeneratorAbstract& generator = context.CurrentGenerator("screen code written");
  const auto* board = TGenerationContext::Board();
  const uint8_t language = context.Language();
  const std::string comment = language == olBasic ? "'" : "//";
  // The address of the screen's pointer array; C takes the array itself.
  const std::string address = language == olC ? "" : "@";
  TStringList values;
  // Every value gets its comma before the trailing comment, because it is not yet known here which
  // value will be the last.
  auto value = [&](const std::string& v, const std::string& label) {
    values.push_back("         " + PadTo22(v) + "," + comment + "  " + screen.Name + label);
  };
  char colour[16];
  // At least four hex digits are written; even a full 32-bit value needs only 11 characters with
  // the terminator, which fits the buffer.
  std::snprintf(colour, sizeof colour, "0x%04X",
                unsigned(qb::designer::ColorToDisplayColor(uint32_t(ScreenColor(&screen)), false)));
  value(colour, ".Color");
  const int32_t large = board != nullptr ? board->GetDisplayWidth() : 0;
  const int32_t small = board != nullptr ? board->GetDisplayHeight() : 0;
  // The board's size is turned by the screen's orientation: a 320 by 240 board gives Width 320 and
  // Height 240 for orientation 1, otherwise 240 and 320. Without a board both are 0.
  const bool landscape = ScreenOrientation(&screen) == 1;
  value(std::to_string(landscape ? large : small), ".Width");
  value(std::to_string(landscape ? small : large), ".Height");
  value(std::to_string(generator.CountUsedObjectsOnScreen(&screen)), ".ObjectsCount");
  for (int t = 1; t <= 23; ++t) {
    // The set covers all constant screens, so a type missing from this one still writes its count
    // and pointer; skipping them would shift the later values onto the wrong fields.
    if (!generator.UsedTypesStatic.Has(t)) continue;
    const std::string array = ScreenArrayName(t);
    const int32_t count = generator.CountObjectsOfType(&screen, t);
    value(std::to_string(count), "." + array + "Count");
    std::string label = "." + array;
    // These special labels change only the comment behind the value, not the array name in the
    // address.
    if (t == qb::designer::_otCheckBox && count == 0) label = "._CheckBoxes";
    if (t == qb::designer::_otRadioButton || t == qb::designer::_otProgressBar) label = "._" + array;
    // A screen named Main with two polygons writes "2" and then "@Main_Polygones", or
    // "Main_Polygones" in C. With none it writes "0" twice.
    value(count < 1 ? "0" : address + screen.Name + "_" + array, label);
  }
  std::string& last = values.back();
  // The values themselves hold no comma, so the first one found is the separator. The list is
  // never empty, as the four fixed values are always there.
  last.erase(last.find(','), 1);
  AddBracketedList(language, lines, values);
  lines.emplace_back();
}

// The name, record and count must equal those given to AddObjectArrayHead, since both lines
// declare the same array.
std::string AddForwardObjectArray(const std::string& arrayName, const std::string& recordName, int count,
                                  const std::string& screenName, uint8_t language) {
  switch (language) {
    case olC:
      return {};
    case olPascal:
      return "const " + screenName + "_" + arrayName + "  : array[" + std::to_string(count) + "] of ^" + recordName +
             (FarArchitecture() ? "; code; far; forward;" : "; code; forward;");
    default:
      return "const " + screenName + "_" + arrayName + " as " + recordName + "Ptr[" + std::to_string(count) + "] " +
             (FarArchitecture() ? " code far forward" : " code forward");
  }
}

// The terminator decides what follows: the default "=" leaves the declaration open for an
// initialiser that the caller adds.
std::string AddObjectArrayHead(const std::string& arrayName, const std::string& recordName, int count,
                               const std::string& screenName, const std::string& terminator, uint8_t language,
                               const std::string& prefix) {
  switch (language) {
    case olC:
      return prefix + "  " + PadRight(recordName, 23) + "*" + (FarArchitecture() ? " const code far " : " const code ") +
             screenName + "_" + arrayName + "[" + std::to_string(count) + "]" + terminator;
    case olPascal:
      return "      const " + screenName + "_" + arrayName + "  : array[" + std::to_string(count) + "] of ^" +
             recordName + " " + terminator;
    default:
      return "      const " + screenName + "_" + arrayName + "  as " + recordName + "Ptr[" + std::to_string(count) +
             "] " + terminator;
  }
}

// Empty text counts as lacking the marker in BASIC and Pascal, which sends AddEventHandlersSection
// to the skeletons.
bool LacksUserCodeMarker(const TStringList& previousText, uint8_t language) {
  // The C events module keeps its handlers without a marker.
  if (language == olC) return false;
  const std::string marker = platform::LowerCase(language == olPascal ? kPascalUserCodeMarker : kUserCodeMarker);
  for (const std::string& line : previousText)
    if (platform::LowerCase(line).find(marker) != std::string::npos) return false;
  return true;
}

void AddHandlerSkeletons(TGenerationContext& context, TStringList& lines) {
  // A null list of names adds nothing.
  const TStringList* names = context.CurrentGenerator("screen code written").UsedHandlerNames();
  if (names == nullptr) return;
  for (const std::string& name : *names) {
    switch (context.Language()) {
      case olC:
        lines.insert(lines.end(), {"void " + name + "() {", "", "}"});
        break;
      case olPascal:
        lines.insert(lines.end(), {"procedure " + name + "();", "  begin", "", "  end;", ""});
        break;
      default:
        lines.insert(lines.end(), {"sub procedure " + name + "()", "", "end sub", ""});
        break;
    }
  }
}

void AddEventHandlersSection(TGenerationContext& context, TStringList& lines) {
  static const TStringList none;
  const TStringList& previous = context.PreviousEventsText != nullptr ? *context.PreviousEventsText : none;
  const std::string heading = context.Language() == olBasic ? "' Event Handlers" : "// Event Handlers";
  lines.push_back(heading);
  size_t start = 0;
  for (size_t i = 0; i < previous.size(); ++i)
    if (previous[i].find(heading) != std::string::npos) {
      // The first heading marks where the old section starts. Only the lines after it are copied,
      // because the new heading is already written and would otherwise be doubled with each
      // generation.
      start = i;
      break;
    }
  TStringList old;
  if (!LacksUserCodeMarker(previous, context.Language()) && start + 1 < previous.size())
    old.assign(previous.begin() + std::ptrdiff_t(start) + 1, previous.end());
  // Old text made of blank lines only counts as no handlers, so the skeletons are written instead
  // of it.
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
  // The order of the blocks is the order in the output; an empty block still leaves its blank
  // line.
  for (const auto* block : {&board->AdditionalCode, &board->SetIndex, &board->WriteCommand, &board->WriteData}) {
    lines.emplace_back();
    lines.insert(lines.end(), block->begin(), block->end());
  }
  lines.emplace_back();
}

}  // namespace qb::generators
