// The compiler libraries a generated program needs, and the constant blocks
// the FT8xx generators share.
#include <algorithm>

#include "designer/core/board.h"
#include "designer/core/configure.h"
#include "designer/core/project_pnra.h"
#include "designer/generators/code_generator_abstract.h"
#include "designer/generators/gen_utils.h"
#include "platform/text.h"

namespace qb::generators {

namespace {

// Compares with regard to case, and an empty part counts as contained.
bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Despite the name, the P24EP devices are accepted as well.
bool IsDsPic33EPDevice(std::string_view device) {
  return Contains(device, "P24EP") || Contains(device, "P33EP") || Contains(device, "P33EV");
}

// Adds a name unless the list holds it already (without regard to case).
void AddUnique(TStringList& list, const std::string& name) {
  // The first spelling wins: a later name that differs only in case is dropped. This lets
  // RequiredLibraries add SPI from several branches without listing it twice.
  for (const std::string& n : list)
    if (platform::AnsiSameText(n, name)) return;
  list.push_back(name);
}

}  // namespace

// Condenses the design into a bit mask that RequiredLibraries turns into names. A bit stands for a
// need rather than for one library, and several conditions may set the same bit. Without a project
// or a board the mask is 0.
uint32_t TCodeGeneratorAbstract::LibraryFlags() const {
  const auto* project = TGenerationContext::Project();
  const qb::designer::TBoard* board = TGenerationContext::Board();
  if (project == nullptr || board == nullptr) return 0;
  uint32_t flags = 0;
  // The progress bar (type 23) needs both Conversions (0x20000) and the string library (0x10000).
  if (UsedTypes.Has(23)) flags |= 0x30000;
  const int d = board->GetControllerType();
  // Exactly one branch runs, and the 16-bit test comes first, so it wins over the controller type.
  // The combined values carry more than the display: 0x10108 is 0x10000 for strings, 0x100 for the
  // FT800 set and 0x8 for SPI.
  if (Uses16BitTFTLibrary())
    flags |= 0x80;
  else if (d == 17 || d == 18)
    flags |= 0x10108;
  else if (d == 19 || d == 20)
    flags |= 0x10208;
  else if (d == 21 || d == 22)
    flags |= 0x10408;
  else if (d == 23)
    flags |= 0x80000;
  else
    flags |= 0x40;
  const int t = board->GetTPControllerType();
  // Touch controller types 4 and 5 add nothing. Type 3 sets 0x40000 for TSC2006 together with 0x8
  // for SPI, type 2 sets the STMPE610 bit, and the remaining types use the ADC with
  // TFT_TouchPanel.
  if (project->TouchPanelEnabled && t != 4 && t != 5) flags |= t == 3 ? 0x40008 : t == 2 ? 0x2 : 0x1;
  if (HasStaticScreens()) flags |= 0x10000;
  // Off the FT8xx controllers, binary resources also bring in Conversions, the string library and
  // SPI, since 0x30008 is 0x20000 + 0x10000 + 0x8.
  if (project->UseBinaryResources()) {
    flags |= 0x20;
    if (!qb::designer::IsFT8xxController()) flags |= 0x30008;
  }
  if (Contains(project->DeviceName, "P24") || BoardNeedsPinSelect(board->Name)) flags |= 0x4000;
  return flags;
}

// Translates the flags into library names for the board's architecture and the device, then sorts
// them. The list is empty, never null, without a project or a board.
std::unique_ptr<TStringList> TCodeGeneratorAbstract::RequiredLibraries() const {
  auto libraries = std::make_unique<TStringList>();
  const uint32_t flags = LibraryFlags();
  const auto* project = TGenerationContext::Project();
  const qb::designer::TBoard* board = TGenerationContext::Board();
  if (project == nullptr || board == nullptr) return libraries;
  const int a = board->Architecture;
  const std::string& device = project->DeviceName;
  TStringList& l = *libraries;
  auto add = [&l](std::initializer_list<std::string> names) {
    for (const std::string& n : names) AddUnique(l, n);
  };
  if (flags & 0x20000) add({"Conversions"});
  // The string library has a different name in C than in BASIC and Pascal.
  if (flags & 0x10000) add({FContext.Language() == olC ? "C_String" : "String"});
  if (flags & 0x8) add({"SPI"});
  if (flags & 0x700) {
    // LibraryFlags sets at most one of the three bits in 0x700, so a mask without 0x100 and 0x200
    // must mean FT812. The prefix is then completed per architecture, as in "FT800_Defs_STM32".
    const std::string x = flags & 0x100 ? "FT800" : flags & 0x200 ? "FT810" : "FT812";
    if (IsDsPic33EPDevice(device)) add({x + "_EP", x + "_Defs_EP", x + "_Types_EP"});
    if (a == qb::designer::_arARM)
      add({x + "_Stellaris", x + "_Defs_Stellaris", x + "_Types_Stellaris"});
    else if (a == qb::designer::_arARM_ST)
      add({x + "_Defs_STM32", x + "_STM32", x + "_Types_STM32"});
    else if (a == qb::designer::_arAVR && IsLargeFlashDevice(device))
      add({x + "_GT", x + "_Defs_GT", x + "_Types_GT"});
    else if (a == qb::designer::_arAVR)
      add({x + "_LTE", x + "_Defs_LTE", x + "_Types_LTE"});
    else if (a == qb::designer::_arPIC32 && IsPic32MzDevice(device))
      add({x + "_MZ", x + "_Defs_MZ", x + "_Types_MZ"});
    else if (a == qb::designer::_arPIC32)
      add({x + "_MX", x + "_Defs_MX", x + "_Types_MX"});
    else
      add({x, x + "_Defs", x + "_Types"});
  }
  // Neither bit is set for the FT8xx controllers or for type 23, which bring their own libraries.
  if (flags & 0x40)
    add({"TFT", "TFT_Defs", "TFT_Fonts"});
  else if (flags & 0x80)
    add({"TFT_16bit", "TFT_16bit_Defs", "TFT_Fonts"});
  if (flags & 0x1) add({"ADC", "TFT_TouchPanel"});
  if (flags & 0x20) {
    add({"Mmc"});
    // The file system depends on the display: FT8xx designs get the FAT32 set and UART, the others
    // the FAT16 set.
    if (flags & 0x700) {
      add({"UART"});
      // Adds the four FAT32 names of one platform: fat("_MZ", "_MZ") gives FAT32_MZ,
      // FAT32_Defs_MZ, FAT32_Driver_MZ and FAT32_Types_MZ.
      auto fat = [&](const std::string& variant, const std::string& suffix) {
        add({"FAT32" + variant, "FAT32_Defs" + suffix, "FAT32_Driver" + suffix, "FAT32_Types" + suffix});
      };
      if (IsDsPic33EPDevice(device)) fat("_EP", "_EP");
      if (a == qb::designer::_arAVR)
        IsLargeFlashDevice(device) ? fat("_gt", "_gt") : fat("_lte", "_lte");
      else if (a == qb::designer::_arPIC32)
        IsPic32MzDevice(device) ? fat("_MZ", "_MZ") : fat("_MX", "_MX");
      else if (a == qb::designer::_arARM)
        fat("_Stellaris", "_Stellaris");
      else if (a == qb::designer::_arARM_ST)
        fat("_STM32", "_STM32"), add({"SDIO"});
      else if (a == qb::designer::_arFT90x)
        add({"SDHost"}), fat("", "");
      else
        fat("", "");
    } else {
      add({"Mmc_FAT16", "Mmc_FAT16_Config", "Mmc_FAT16_Defs", "C_Type"});
      if (a == qb::designer::_arARM_ST) add({"SDIO"});
      if (a == qb::designer::_arFT90x) add({"SDHost"});
    }
  }
  if (flags & 0x4000) add({"Peripheral_Pin_Select"});
  if (flags & 0x8) add({"SPI", "Port_Expander"});
  if (flags & 0x2) add({"STMPE610", "TWI", "I2C"});
  if (flags & 0x40000) add({"TSC2006", "SPI"});
  if (flags & 0x80000) add({"TFT_Internal", "UDMA", "EPI"});
  // Sorting last makes the result independent of the order of the branches above, so a new one may
  // go anywhere before this.
  std::stable_sort(l.begin(), l.end(),
                   [](const std::string& x, const std::string& y) { return platform::AnsiCompareText(x, y) < 0; });
  return libraries;
}

// ---- constant blocks --------------------------------------------------------------------------

void TCodeGeneratorAbstract::AddObjectTypeConstants(TStringList& lines, uint8_t language, bool external) const {
  // Type 0 (group blocks and other blocks without a type) has no constant:
  // its value would be -1, which no byte holds.
  TObjTypeSet types = UsedTypes;
  // With no type from 1 to 47 in use, the function returns before the heading, so no empty block
  // is written.
  bool any = false;
  for (int t = 1; t < 48; ++t) any = any || types.Has(t);
  if (!any) return;
  const std::string& c = CommentToken;
  // The width follows the longest short name among the used types, so bringing a longer-named type
  // into the design moves the value column of the whole block.
  const int w = MaxShortNameLength(types) + 8;
  lines.push_back(c + " Object type constants");
  lines.push_back(c + " Usage: PNRA stack internally");
  for (int t = 1; t < 48; ++t) {
    if (!types.Has(t)) continue;
    // Constants count from 0 while object types count from 1: type 1 gets 0 and type 23 gets 22.
    // AddDrawHandlerTable relies on the same shift.
    const std::string k = ObjTypeConstantName(t), value = std::to_string(t - 1);
    switch (language) {
      case olBasic:
        lines.push_back(external ? "const " + k + " as byte external" : "const " + PadRight(k, w) + " as byte = " + value);
        break;
      case olC:
        lines.push_back(external ? "extern const " + k + ";" : "const " + PadRight(k, w) + " = " + value + ";");
        break;
      case olPascal:
        // The colon belongs to the padded text, hence one column more than in the other languages.
        lines.push_back("const " + PadRight(k + ":", w + 1) + (external ? " byte; external;" : " byte = " + value + ";"));
        break;
      default:
        break;
    }
  }
  lines.push_back(c + " ~Object type constants");
}

namespace {

// Four named constants with their values, the names padded so that the
// values line up.
void AddNamedBlock(TStringList& lines, uint8_t language, bool external, const std::vector<std::string>& names,
                   const std::vector<std::string>& basicValues, const std::vector<std::string>& pascalValues) {
  // The widest name sets the column: PNRA_EVT_CLICK has 14 characters, so PNRA_EVT_UP with 11 gets
  // three blanks.
  size_t width = 0;
  for (const auto& n : names) width = std::max(width, n.size());
  // The value lists are read by the index of the name, so they need at least as many entries as
  // there are names unless the block is external. C shares the BASIC values; Pascal has its own
  // list because its shift operator is written differently.
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& n = names[i];
    switch (language) {
      case olBasic:
        lines.push_back("const " + PadRight(n, int(width)) + (external ? " as byte external" : " as byte = " + basicValues[i]));
        break;
      case olC:
        lines.push_back(external ? "extern const " + n + ";" : "const " + PadRight(n, int(width)) + " = " + basicValues[i] + ";");
        break;
      case olPascal:
        lines.push_back("const " + PadRight(n + ":", int(width) + 1) +
                        (external ? " byte; external;" : " byte = " + pascalValues[i] + ";"));
        break;
      default:
        break;
    }
  }
}

}  // namespace

void TCodeGeneratorAbstract::AddEventTypeConstants(TStringList& lines, uint8_t language, bool external) const {
  const std::string& c = CommentToken;
  lines.push_back(c + " Event type constants");
  lines.push_back(c + " Usage: OnEvent");
  // Plain numbers read the same in all languages, so one list serves for both value arguments.
  // Each value belongs to the name at the same position.
  const std::vector<std::string> values = {"0", "1", "2", "3"};
  AddNamedBlock(lines, language, external, {"PNRA_EVT_UP", "PNRA_EVT_DOWN", "PNRA_EVT_CLICK", "PNRA_EVT_PRESS"}, values,
                values);
  lines.push_back(c + " ~Event type constants");
}

void TCodeGeneratorAbstract::AddStackFlagConstants(TStringList& lines, uint8_t language, bool external) const {
  const std::string& c = CommentToken;
  lines.push_back(c + " Stack flags");
  lines.push_back(c + " Usage: internally used by PNRA stack");
  // Each flag is a separate bit, from 1 << 0 = 1 to 1 << 3 = 8, so flags can be combined in one
  // value.
  AddNamedBlock(lines, language, external,
                {"PNRA_INT_REPAINT_ON_DOWN", "PNRA_INT_REPAINT_ON_UP", "PNRA_INT_BRING_TO_FRONT",
                 "PNRA_INT_INTRINSIC_CLICK_EFF"},
                {"1 << 0", "1 << 1", "1 << 2", "1 << 3"}, {"1 shl 0", "1 shl 1", "1 shl 2", "1 shl 3"});
  lines.push_back(c + " ~Stack flags");
}

// Writes one entry per screen, in the order of ScreenList, so an entry's index is the screen's
// position. C gets a whole array with its initialiser, BASIC and Pascal get one assignment per
// element. An external table in BASIC or Pascal yields only the two comment lines and the blank
// one.
void TCodeGeneratorAbstract::AddAnimationTable(TStringList& lines, uint8_t language, bool external) const {
  const std::string& c = CommentToken;
  lines.push_back(c + " Table of animations");
  // A missing screen list counts as no screens, which also keeps the loops below from
  // dereferencing it.
  const size_t count = ScreenList != nullptr ? ScreenList->size() : 0;
  if (language == olC) {
    if (external) {
      lines.push_back("extern void *ScreensEveAnimationTable[" + std::to_string(count) + "];");
    } else {
      lines.push_back("void *ScreensEveAnimationTable[" + std::to_string(count) + "] = {");
      for (size_t i = 0; i < count; ++i) {
        const std::string a = FirstEnabledAnimationName((*ScreenList)[i]);
        // The name "0" stands for a screen with no animation to point to and is written without
        // the address operator. Every entry but the last takes a comma: with three screens,
        // entries 0 and 1.
        lines.push_back((a == "0" ? "  0" : "  &" + a) + (i + 1 < count ? "," : ""));
      }
      lines.push_back("};");
    }
  } else if ((language == olBasic || language == olPascal) && !external) {
    const std::string assign = language == olBasic ? "] = " : "] := ", end = language == olBasic ? "" : ";";
    for (size_t i = 0; i < count; ++i) {
      const std::string a = FirstEnabledAnimationName((*ScreenList)[i]);
      lines.push_back("  ScreensEveAnimationTable[" + std::to_string(i) + assign + (a == "0" ? a : "@" + a) + end);
    }
  }
  lines.push_back(c + " ~Table of animations");
  lines.emplace_back();
}

// The table always has 44 slots, whatever the design uses. Type t sits at index t - 1, which is
// the value of its object type constant, so unused types must keep their slot as 0 or the later
// handlers would move to wrong indexes.
void TCodeGeneratorAbstract::AddDrawHandlerTable(TStringList& lines, uint8_t language, bool external) const {
  const std::string& c = CommentToken;
  lines.push_back(c + " Table of object draw handlers");
  lines.push_back(c + " Use object type constants to access coresponding object draw handler");
  // The 6 covers the address sign, "Draw" and the comma: a six-letter name needs 1 + 4 + 6 + 1 =
  // 12 columns. The minimum of 16 holds when the used names are short.
  const int w = std::max(MaxShortNameLength(UsedTypes) + 6, 16);
  const std::string address = language == olC ? "&" : "@", comment = language == olBasic ? " ' " : " // ";
  // These declarations repeat the size 44 of the definition below, so the two have to change
  // together with the loop bound.
  if (external) {
    if (language == olBasic) lines.push_back("const DrawHandlerTable as TPointer[44] external");
    if (language == olC) lines.push_back("extern const TPointer DrawHandlerTable[44];");
    if (language == olPascal) lines.push_back("const DrawHandlerTable: array[44] of TPointer; external;");
  } else if (language == olBasic || language == olC || language == olPascal) {
    lines.push_back(language == olBasic ? "const DrawHandlerTable as TPointer[44] = ("
                    : language == olC   ? "const TPointer DrawHandlerTable[44] = {"
                                        : "const DrawHandlerTable: array[44] of TPointer = (");
    for (int t = 1; t <= 44; ++t) {
      // The comma goes inside the padded text, ahead of the trailing comment, where it would
      // otherwise be commented out. The last entry has none.
      const std::string s = ObjTypeShortName(t), separator = t < 44 ? "," : "";
      const bool used = UsedTypes.Has(t);
      lines.push_back("  " + PadRight((used ? address + "Draw" + s : std::string("0")) + separator, w) + comment + s +
                      (used ? " draw handler" : " draw handler not used"));
    }
    lines.push_back(language == olBasic ? ")" : language == olC ? "};" : ");");
  }
  lines.push_back(c + " ~Table of draw handler pointers");
}

}  // namespace qb::generators
