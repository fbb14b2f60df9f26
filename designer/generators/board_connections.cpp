#include "designer/generators/board_connections.h"

#include "designer/core/board.h"
#include "designer/core/configure.h"
#include "designer/core/project_pnra.h"
#include "designer/generators/code_generator_base.h"
#include "designer/generators/gen_utils.h"
#include "designer/generators/language_tokens.h"
#include "designer/generators/touch_processing.h"
#include "platform/text.h"

namespace qb::generators {

namespace {

// Empty, or a placeholder the board file was left with.
bool IsMissing(std::string_view value) {
  return value.empty() || platform::UpperCase(value).find("TODO") != std::string::npos;
}

// An entry without "=" is all name: find gives npos and substr then takes the whole string, while
// EntryValue gives an empty value, which IsMissing reports.
std::string EntryName(const std::string& entry) { return entry.substr(0, entry.find('=')); }

std::string EntryValue(const std::string& entry) {
  const size_t eq = entry.find('=');
  return eq == std::string::npos ? std::string() : entry.substr(eq + 1);
}

// AddModuleConnections and CheckBoardFields both walk this table, so the drive pins declared and
// the drive pins checked stay the same.
constexpr std::string_view kDriveNames[] = {"DriveX_Left", "DriveX_Right", "DriveY_Up", "DriveY_Down"};

// On these two architectures the touch pins get no "_Direction" lines, and CheckDisplayConnections
// does not ask for the display's.
bool HasDirectionPins(const qb::designer::TBoard& board) {
  return board.Architecture != qb::designer::_arARM_ST && board.Architecture != qb::designer::_arFT90x;
}

}  // namespace

namespace {

// The canonical display connection names without the display prefix, in
// the order the driver declares them.
TStringList CanonicalTFTConnectionNames() {
  // A 16-bit bus gives 16 names (two port halves, six pins and a direction for each), otherwise
  // there are 14. The direction names are listed whatever the architecture;
  // CheckDisplayConnections skips them where they do not apply.
  const bool wide = TCodeGeneratorAbstract::Uses16BitTFTLibrary();
  TStringList names;
  if (wide)
    names = {"DataPort_Lo", "DataPort_Hi"};
  else
    names = {"DataPort"};
  for (const char* n : {"RST", "BLED", "RS", "CS", "RD", "WR"}) names.emplace_back(n);
  if (wide)
    names.insert(names.end(), {"DataPort_Lo_Direction", "DataPort_Hi_Direction"});
  else
    names.emplace_back("DataPort_Direction");
  for (const char* n : {"RST_Direction", "BLED_Direction", "RS_Direction", "CS_Direction", "RD_Direction",
                        "WR_Direction"})
    names.emplace_back(n);
  return names;
}

}  // namespace

TStringList OrderTFTConnections(const TStringList& connections) {
  // The outer loop over the canonical names sets the order and the inner one picks the entry; a
  // name without an entry leaves no gap. Prefix aside, the entries CS, RST, FOO, cs come out as
  // RST, CS.
  const std::string p = DisplayRoutinePrefix();
  TStringList ordered;
  for (const std::string& name : CanonicalTFTConnectionNames())
    for (const std::string& entry : connections)
      if (platform::AnsiSameText(EntryName(entry), p + name)) {
        ordered.push_back(entry);
        break;
      }
  return ordered;
}

void TBoardFieldCheck::AddUndeclaredBoardField(std::string_view name) {
  // Six names A to F give "A, B, C, D, E, ", a line break and "F", with OnLine back at 1. An empty
  // Names marks the first call.
  if (Names.empty()) {
    Names = std::string(name);
    OnLine = 1;
  } else if (OnLine < 5) {
    Names += ", " + std::string(name);
    ++OnLine;
  } else {
    Names += ", \n" + std::string(name);
    OnLine = 1;
  }
  Missing = true;
}

void AddSbitDeclaration(TStringList& lines, std::string name, const std::string& value, uint8_t language) {
  if (language == olC) {
    lines.push_back("sbit " + name + " at " + value + ";");
    return;
  }
  if (const size_t at = name.find(" at"); at != std::string::npos) name.erase(at, 3);
  if (language == olPascal)
    lines.push_back("var " + name + " : sbit at " + value + ";");
  else
    lines.push_back("dim " + name + " as sbit at " + value);
}

void AddModuleConnections(TCodeGeneratorBase& g, TStringList& lines) {
  TBoardFieldCheck check;
  qb::designer::TBoard* board = g.Board;
  const uint8_t touchCode = g.TouchControllerCode();
  const uint8_t language = g.Context().Language();
  const std::string comment = language == olBasic ? "'" : "//";
  if (board != nullptr && board->GetControllerType() != qb::designer::_ctTIVA) {
    lines.emplace_back(comment + " TFT module connections");
    if (auto* connection = board->GetTFTConnection()) {
      // The board keeps the order the driver declares; names outside the
      // list have no place in the driver and leave the board too.
      connection->Pins = OrderTFTConnections(connection->Pins);
      // Pascal and Basic open the block with one var or dim on the first entry and indent the
      // others under it; C repeats the type on each line and does not need the flag.
      bool first = true;
      for (const std::string& entry : connection->Pins) {
        const std::string name = EntryName(entry);
        const std::string value = EntryValue(entry);
        // A missing value does not stop the block: its line is still written below, and the name
        // waits in `check` for the dialog at the end.
        if (IsMissing(value)) check.AddUndeclaredBoardField(name);
        std::string type;
        // Names containing PORT, such as DataPort_Direction, take the width of a whole port; the
        // others are single bits. An entry P_RST=V becomes "sbit P_RST at V;" in C. The type
        // carries its trailing space for that form.
        if (platform::UpperCase(name).find("PORT") == std::string::npos)
          type = "sbit ";
        else if (TCodeGeneratorAbstract::Is16BitDsPicOrPic32Board() || IsSTM32Board())
          type = language == olC ? "unsigned int " : "word ";
        else
          type = "char ";
        switch (language) {
          case olC:
            lines.push_back(type + name + " at " + value + ";");
            break;
          case olPascal:
            lines.push_back((first ? "var " : "    ") + name + " : " + type + " at " + value + ";");
            break;
          default:
            lines.push_back((first ? "dim " : "    ") + name + " as " + type + " at " + value);
            break;
        }
        first = false;
      }
    } else {
      // A board without a display connection list names none of the pins
      // the draw routines drive.
      check.AddUndeclaredBoardField("TFT module connections");
    }
    lines.emplace_back(comment + " End TFT module connections");
  }
  lines.emplace_back();
  // Touch code 2 gets no touch panel block; a code other than 1, 2 or 3 gets the two comment lines
  // with nothing between them.
  if (touchCode != 2) lines.emplace_back(comment + " Touch Panel module connections");
  if (touchCode == 1) {
    for (std::string_view n : kDriveNames)
      AddSbitDeclaration(lines, std::string(n), g.TouchConnectionValue(n), language);
    if (board != nullptr && HasDirectionPins(*board))
      for (std::string_view n : kDriveNames) {
        const std::string name = std::string(n) + "_Direction";
        AddSbitDeclaration(lines, name, g.TouchConnectionValue(name), language);
      }
  } else if (touchCode == 3) {
    const auto* tsc = board != nullptr ? board->GetTSC2006Config() : nullptr;
    for (const char* n : {"TSC2006_CS", "TSC2006_CS_DIRECTION", "TSC2006_RST", "TSC2006_RST_DIRECTION"})
      AddSbitDeclaration(lines, n, tsc != nullptr ? tsc->Value(n) : std::string(), language);
  }
  if (touchCode != 2) lines.emplace_back(comment + " End Touch Panel module connections");
  lines.emplace_back();
  lines.emplace_back(comment + " Global variables");
  const auto* tp = board != nullptr ? board->GetTPDefaultConfig() : nullptr;
  const std::string threshold = "const ADC_THRESHOLD = " + (tp != nullptr ? tp->ADC_THRESHOLD : std::string());
  // The plain pointer is used only when the design has dynamic objects and no static ones. With
  // both kinds, or with no objects, PressedObject is declared as the integer type TPointer, so
  // both flags must be set before this call.
  const bool wide = g.HasStaticObjects || !g.HasDynamicObjects;
  switch (language) {
    case olC:
      lines.emplace_back("unsigned int Xcoord, Ycoord;");
      if (touchCode == 1) lines.push_back(threshold + ";");
      lines.emplace_back("char PenDown;");
      if (wide) {
        lines.emplace_back("typedef unsigned long TPointer;");
        lines.emplace_back("TPointer PressedObject;");
      } else {
        lines.emplace_back("void *PressedObject;");
      }
      lines.emplace_back("int PressedObjectType;");
      if (board == nullptr || board->GetControllerType() != qb::designer::_ctTIVA)
        lines.push_back("unsigned int " + g.Context().CaptionLengthName + ", " + g.Context().CaptionHeightName + ";");
      lines.emplace_back("unsigned int display_width, display_height;");
      break;
    case olPascal:
      lines.emplace_back("var Xcoord, Ycoord : word;");
      if (touchCode == 1) lines.push_back(threshold + ";");
      lines.emplace_back("var PenDown : byte;");
      if (wide) {
        lines.emplace_back("type TPointer = dword;");
        lines.emplace_back("var PressedObject : TPointer;");
      } else {
        lines.emplace_back("var PressedObject : TBytePtr;");
      }
      lines.emplace_back("var PressedObjectType : integer;");
      lines.emplace_back("var display_width, display_height : word;");
      break;
    default:
      lines.emplace_back("dim Xcoord, Ycoord as word");
      if (touchCode == 1) lines.push_back(threshold);
      lines.emplace_back("dim PenDown as byte");
      if (wide) {
        lines.emplace_back("typedef TPointer as longword");
        lines.emplace_back("dim PressedObject as TPointer");
      } else {
        lines.emplace_back("dim PressedObject as TBytePtr");
      }
      lines.emplace_back("dim PressedObjectType as integer");
      lines.emplace_back("dim display_width, display_height as word");
      break;
  }
  lines.emplace_back();
  AddTouchVariables(g.Context(), lines);
  lines.emplace_back();
  // Has to follow the display block: CheckBoardFields shows the dialog, and `check` must hold the
  // display's gaps by then.
  CheckBoardFields(g, check);
}

bool CheckDisplayConnections(const TCodeGeneratorBase& g) {
  const qb::designer::TBoard* board = g.Board;
  if (board == nullptr || board->GetControllerType() == qb::designer::_ctTIVA) return true;
  const auto* connection = board->GetTFTConnection();
  const std::string p = DisplayRoutinePrefix();
  TBoardFieldCheck lacking;
  // Only names are tested: an entry with an empty value passes here and is reported later by
  // AddModuleConnections. With an 8-bit port, a board without direction registers must list 7
  // names, other boards 14.
  for (const std::string& name : CanonicalTFTConnectionNames()) {
    if (!HasDirectionPins(*board) && name.find("_Direction") != std::string::npos) continue;
    bool listed = false;
    if (connection != nullptr)
      for (const std::string& entry : connection->Pins) listed = listed || platform::AnsiSameText(EntryName(entry), p + name);
    if (!listed) lacking.AddUndeclaredBoardField(p + name);
  }
  if (!lacking.Missing) return true;
  g.Context().Dialogs().ShowError(
      "Board definition",
      "The board \"" + board->Name + "\" " +
          (connection == nullptr || connection->Pins.empty() ? std::string("has no display connection list")
                                                             : "does not connect " + lacking.Names) +
          ", so the driver would use pins that nothing declares. No code was generated.",
      "Goto Edit Project -> PNRA Settings to name the display's port and pins.");
  return false;
}

void CheckBoardFields(TCodeGeneratorBase& g, TBoardFieldCheck& check) {
  const qb::designer::TBoard* board = g.Board;
  // When this does not hold, the panel's fields are not looked at, but names gathered before the
  // call are still reported below.
  if (board != nullptr && g.TouchControllerCode() == 1 && g.Project != nullptr && g.Project->TouchPanelEnabled) {
    for (std::string_view n : kDriveNames)
      if (IsMissing(g.TouchConnectionValue(n))) check.AddUndeclaredBoardField(n);
    if (HasDirectionPins(*board))
      for (std::string_view n : kDriveNames) {
        const std::string name = std::string(n) + "_Direction";
        if (IsMissing(g.TouchConnectionValue(name))) check.AddUndeclaredBoardField(name);
      }
    const auto* tp = board->GetTPDefaultConfig();
    // Reads one field through a member pointer; without touch defaults each field reads as empty
    // and so counts as missing.
    auto value = [&](std::string qb::designer::TTP_Default_Configure::*field) {
      return tp != nullptr ? tp->*field : std::string();
    };
    using C = qb::designer::TTP_Default_Configure;
    if (IsMissing(value(&C::READ_X_CH_NO))) check.AddUndeclaredBoardField("READ_X_CH_NO");
    if (IsMissing(value(&C::READ_Y_CH_NO))) check.AddUndeclaredBoardField("READ_Y_CH_NO");
    if (IsMissing(value(&C::ADC_THRESHOLD))) check.AddUndeclaredBoardField("ADC_THRESHOLD");
    // The four limits matter only with a calibration preset. The dialog spells them differently
    // from the fields, X_MIN as XMin.
    if (board->GetCalibrationPreset()) {
      if (IsMissing(value(&C::X_MIN))) check.AddUndeclaredBoardField("XMin");
      if (IsMissing(value(&C::X_MAX))) check.AddUndeclaredBoardField("XMax");
      if (IsMissing(value(&C::Y_MIN))) check.AddUndeclaredBoardField("YMin");
      if (IsMissing(value(&C::Y_MAX))) check.AddUndeclaredBoardField("YMax");
    }
  }
  if (check.Missing)
    g.Context().Dialogs().ShowError("Some of the board fields are not declared",
                                    check.Names + ". As a result your code might not work properly",
                                    "Goto Edit Project -> PNRA Settings to correct this.");
}

}  // namespace qb::generators
