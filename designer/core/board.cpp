/*
 * Moves a board definition between its XML file and memory. LoadFromXML fills a second board, and
 * TakeOver swaps it in once nothing can fail any more; SaveToXML builds a document apart from the
 * board's own and writes it as one text. The two controller names steer the rest: CreateConfigs
 * derives the classes of the display and touch records from them, so the names must be settled
 * before it runs and before the records read their parts of the file. Locked, which a load leaves
 * set, stops CreateConfigs from throwing away records that were read.
 */
#include "designer/core/board.h"

#include <sstream>

#include "platform/numparse.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb::designer {

namespace {

// Both texts are upper-cased first, so "FT90x" also finds "FT90X".
bool Contains(std::string_view text, std::string_view part) {
  return platform::AnsiUpperCase(text).find(platform::AnsiUpperCase(part)) != std::string::npos;
}

// A code block element into a list: the list keeps its lines when the
// element is missing.
void ReadCodeBlock(const pugi::xml_node& parent, const char* name, TStringList& list) {
  if (const pugi::xml_node block = parent.child(name)) ReadLanguageCodeBlock(block, &list);
}

void WriteCodeBlock(pugi::xml_node parent, std::string_view name, const TStringList& lines) {
  pugi::xml_node block;
  XmlAddTextChild(parent, name, "", &block);
  WriteLanguageCodeBlock(block, lines);
}

// Lets digits through and nothing else: a sign, a blank inside or a hex prefix is refused here,
// and so is an empty text.
bool IsDecimal(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// A required element's text; throws naming the file and the element.
std::string Required(const pugi::xml_node& root, const char* name, const std::string& fileName) {
  const pugi::xml_node element = root.child(name);
  if (!element)
    throw EDesignerError("Cannot load '" + fileName + "': the board file has no " + name + " element.");
  return XmlNodeText(element);
}

}  // namespace

TBoard::TBoard() : FDocument(std::make_unique<pugi::xml_document>()) {}
TBoard::~TBoard() = default;

TCompatibleController TBoard::GetControllerType(std::string_view name) const {
  return ControllerTypeFromName(name.empty() ? std::string_view(Controller) : name);
}

// This getter and the ones below cast the record held to one class and give null for another class
// or for no record. The board keeps the record, so a pointer got here must not be used after
// CreateConfigs or a load has replaced it.
TTFT_Default_Connection* TBoard::GetTFTConnection() const {
  return dynamic_cast<TTFT_Default_Connection*>(DisplayConfig.get());
}
TTFTParameters_FT800* TBoard::GetFT800Parameters() const {
  return dynamic_cast<TTFTParameters_FT800*>(DisplayConfig.get());
}
TTFTParameters_TIVA* TBoard::GetTIVAParameters() const {
  return dynamic_cast<TTFTParameters_TIVA*>(DisplayConfig.get());
}
TTP_Default_Configure* TBoard::GetTPDefaultConfig() const {
  return dynamic_cast<TTP_Default_Configure*>(TouchConfig.get());
}
TTP_FT800_Configure* TBoard::GetTPFT800Config() const {
  return dynamic_cast<TTP_FT800_Configure*>(TouchConfig.get());
}
TTP_STMPE610_Configure* TBoard::GetSTMPE610Config() const {
  return dynamic_cast<TTP_STMPE610_Configure*>(TouchConfig.get());
}
TTP_TSC2006* TBoard::GetTSC2006Config() const { return dynamic_cast<TTP_TSC2006*>(TouchConfig.get()); }

void TBoard::SetSize(std::string_view text) {
  // Two decimal numbers joined by "x"; anything else is refused and the
  // size stays as it was.
  const size_t x = text.find('x');
  // Without an "x" both halves stay empty and IsDecimal refuses them. With two, as in "320x240x2",
  // the second half is "240x2" and fails as well.
  const std::string a = x == std::string_view::npos ? std::string() : platform::Trim(text.substr(0, x));
  const std::string b = x == std::string_view::npos ? std::string() : platform::Trim(text.substr(x + 1));
  int32_t first = 0, second = 0;
  if (!IsDecimal(a) || !IsDecimal(b) || !platform::TryStrToInt(a, first) || !platform::TryStrToInt(b, second))
    throw EDesignerError("'" + std::string(text) + "' is not a display size (two numbers joined by \"x\")");
  // Reached after the checks, so a throw leaves the three fields alone. Size keeps the text as
  // written while the numbers are put in order: "240x320" gives Width 320 and Height 240.
  Size = text;
  Width = std::max(first, second);
  Height = std::min(first, second);
}

void TBoard::SetArchitecture(std::string_view titleText, std::string_view defaultDevice) {
  // The order decides: "DSPIC" and "PIC32" also contain "PIC", so they are tested before it, and
  // the ARM case that needs "STM" in the device name comes before plain ARM.
  if (Contains(titleText, "DSPIC"))
    Architecture = _arDsPIC;
  else if (Contains(titleText, "PIC32"))
    Architecture = _arPIC32;
  else if (Contains(titleText, "PIC"))
    Architecture = _arPIC;
  else if (Contains(titleText, "AVR"))
    Architecture = _arAVR;
  else if (Contains(titleText, "8051"))
    Architecture = _ar8051;
  else if (Contains(titleText, "FT90x"))
    Architecture = _arFT90x;
  else if (Contains(titleText, "ARM") && Contains(defaultDevice, "STM"))
    Architecture = _arARM_ST;
  else if (Contains(titleText, "ARM"))
    Architecture = _arARM;
  else
    Architecture = _arUnknown;
}

void TBoard::SetConnectionValue(std::string_view name, std::string_view value, bool append, TStringList* list) {
  if (name.empty() || list == nullptr) return;
  const std::string entry = std::string(name) + "=" + std::string(value);
  // Without append the first entry of that name gets the new value, and a name not found is added
  // at the end. With append the entry is added even if the name is there already.
  if (!append && !list->empty()) {
    for (auto& existing : *list) {
      const size_t eq = existing.find('=');
      // Case is ignored and the list's own spelling stays: "CS=RB0" set with "cs" and "RB1"
      // becomes "CS=RB1". An entry without "=" is compared whole, since eq is then npos, and gains
      // one.
      if (platform::AnsiSameText(std::string_view(existing).substr(0, eq), name)) {
        existing = existing.substr(0, eq) + "=" + std::string(value);
        return;
      }
    }
  }
  list->push_back(entry);
}

// LoadFromXML and TakeOver both carry values across with this method, so a new data field has to
// be added here or a load loses it. The controller names are copied but the records are not; until
// CreateConfigs or TakeOver supplies them, the records may not fit the names.
void TBoard::Assign(const TBoard& source) {
  if (&source == this) return;
  Name = source.Name;
  Controller = source.Controller;
  TPController = source.TPController;
  Size = source.Size;
  Width = source.Width;
  Height = source.Height;
  Architecture = source.Architecture;
  DefaultDevice = source.DefaultDevice;
  DefaultClock = source.DefaultClock;
  CalibrationPreset = source.CalibrationPreset;
  McuInit = source.McuInit;
  SetIndex = source.SetIndex;
  WriteCommand = source.WriteCommand;
  WriteData = source.WriteData;
  AdditionalCode = source.AdditionalCode;
  CustomTFTRoutines = source.CustomTFTRoutines;
  ExtMem.Assign(source.ExtMem);
}

void TBoard::CreateConfigs(bool doDisplay, bool doTouch) {
  if (Locked) return;
  if (doDisplay) {
    const int type = GetControllerType();
    std::string_view kind = kKindTftDefault;
    if (type >= _ctFT800 && type <= _ctFT813)
      kind = kKindTftFT800;
    else if (type == _ctTIVA)
      kind = kKindTftTiva;
    DisplayConfig.reset();
    DisplayConfig = TConfigureFactory::CreateConfig(FDocument.get(), kind);
  }
  if (doTouch) {
    const uint8_t code = GetTPControllerType();
    std::string_view kind = kKindTpDefault;
    // Codes 4 and 5 share one class for the two FT8xx touch engines; codes not listed, 1 among
    // them, get the default record.
    if (code == 2)
      kind = kKindTpStmpe610;
    else if (code == 3)
      kind = kKindTpTsc2006;
    else if (code == 4 || code == 5)
      kind = kKindTpFT800;
    TouchConfig.reset();
    TouchConfig = TConfigureFactory::CreateConfig(FDocument.get(), kind);
    // The shared class picks its fields by this code when it reads and writes, so it must be
    // stored before ReadXML runs.
    if (auto* ft800 = GetTPFT800Config()) ft800->TouchEngineCode = code;
  }
}

void TBoard::TakeOver(TBoard& loaded) {
  // The records keep a plain pointer to their document. Moving the unique_ptr leaves the document
  // at the same address, so the records taken over below still point to a live one.
  FDocument = std::move(loaded.FDocument);
  loaded.FDocument = std::make_unique<pugi::xml_document>();
  System = loaded.System;
  Assign(loaded);
  DisplayConfig = std::move(loaded.DisplayConfig);
  TouchConfig = std::move(loaded.TouchConfig);
  Locked = loaded.Locked;
}

void TBoard::LoadFromXML(const std::string& fileName, std::string_view productTitle) {
  if (fileName.empty()) return;
  const std::string name = platform::ExtractFileBaseName(platform::NormalizePath(fileName));
  // "Custom" is the fixed first entry of the board lists, the board the
  // user sets up by hand; it has no board file and must never be read from
  // one (a check on the whole path passed would never see the name).
  if (platform::AnsiSameText(name, "Custom"))
    throw EDesignerError("Cannot load '" + fileName +
                         "': \"Custom\" names the board set up by hand, not a board file.");

  // Everything is read into a second board, which takes the earlier values
  // first; only a load that succeeds replaces this board's values.
  TBoard loaded;
  loaded.System = System;
  loaded.Assign(*this);
  const pugi::xml_node root = LoadXmlFile(*loaded.FDocument, fileName);
  loaded.Name = name;
  if (const pugi::xml_node type = root.child("BOARD_TYPE"))
    loaded.System = platform::AnsiSameText(XmlNodeText(type), "SYSTEM");
  // A missing CONTROLLER keeps the earlier board's name, carried over by Assign, whereas a missing
  // TPCONTROLLER below falls back to "DEFAULT".
  if (const pugi::xml_node controller = root.child("CONTROLLER")) loaded.Controller = XmlNodeText(controller);
  if (const pugi::xml_node touch = root.child("TPCONTROLLER"))
    loaded.TPController = XmlNodeText(touch);
  else
    loaded.TPController = "DEFAULT";
  // This has to be settled before CreateConfigs, which would give code 1 the default record.
  if (loaded.GetTPControllerType() == 1) {
    // An FT8xx display picks its own touch engine.
    switch (loaded.GetControllerType()) {
      // The grouping goes by touch engine and not by chip number: the resistive FT800, FT810 and
      // FT812 get "FT80x", the capacitive FT801, FT811 and FT813 get "FT81x".
      case _ctFT800:
      case _ctFT810:
      case _ctFT812:
        loaded.TPController = "FT80x";
        break;
      case _ctFT801:
      case _ctFT811:
      case _ctFT813:
        loaded.TPController = "FT81x";
        break;
      default:
        break;
    }
  }
  // SIZE, DEFAULT_DEVICE and DEFAULT_CLOCK are required: a board without
  // them cannot be laid out or built for.
  const std::string size = Required(root, "SIZE", fileName);
  try {
    loaded.SetSize(size);
  } catch (const EDesignerError& e) {
    throw EDesignerError("Cannot load '" + fileName + "': SIZE " + e.what() + ".");
  }
  loaded.DefaultDevice = Required(root, "DEFAULT_DEVICE", fileName);
  loaded.DefaultClock = Required(root, "DEFAULT_CLOCK", fileName);
  // Needs DefaultDevice, where "STM" tells one kind of ARM board from the other. The ARHITECTURE
  // element that SaveToXML writes is not consulted.
  loaded.SetArchitecture(productTitle, loaded.DefaultDevice);

  // CreateConfigs does nothing on a locked board. The lock goes on again straight after, and
  // TakeOver carries it to this board.
  loaded.Locked = false;
  loaded.CreateConfigs(true, true);
  loaded.Locked = true;
  // The records must exist before this point; false tells them that root is a board file and not a
  // controller definition.
  if (loaded.DisplayConfig) loaded.DisplayConfig->ReadXML(root, false);
  if (loaded.TouchConfig) loaded.TouchConfig->ReadXML(root, false);

  if (const pugi::xml_node calibration = root.child("CALIBRATION"))
    loaded.CalibrationPreset = platform::AnsiSameText(XmlNodeText(calibration), "PRESET");
  // Assign brought the earlier board's value along, so it is cleared for a file without the
  // element. SaveToXML omits the element for the FT8xx and TIVA types.
  loaded.CustomTFTRoutines = false;
  if (const pugi::xml_node custom = root.child("CUSTOM_TFT_ROUTINES")) {
    try {
      loaded.CustomTFTRoutines = StrToBoolChecked(XmlNodeText(custom));
    } catch (const EDesignerError& e) {
      throw EDesignerError("Cannot load '" + fileName + "': CUSTOM_TFT_ROUTINES " + e.what() + ".");
    }
  }
  ReadCodeBlock(root, "MCU_INIT", loaded.McuInit);
  ReadCodeBlock(root, "SET_INDEX", loaded.SetIndex);
  ReadCodeBlock(root, "WRITE_COMMAND", loaded.WriteCommand);
  ReadCodeBlock(root, "WRITE_DATA", loaded.WriteData);
  ReadCodeBlock(root, "ADDITIONAL_CODE", loaded.AdditionalCode);
  if (const pugi::xml_node extMem = root.child("EXT_MEM")) {
    for (const pugi::xml_node memory : extMem.children()) {
      // Nodes such as text are passed over. With several memory elements the later ones overwrite
      // the earlier, since there is one ExtMem.
      if (memory.type() != pugi::node_element) continue;
      loaded.ExtMem.Name = platform::Utf8ToCp1252(memory.name());
      if (const pugi::xml_attribute selected = memory.attribute("SELECTED")) {
        try {
          loaded.ExtMem.Selected = StrToBoolChecked(platform::Utf8ToCp1252(selected.value()));
        } catch (const EDesignerError& e) {
          throw EDesignerError("Cannot load '" + fileName + "': EXT_MEM/" + loaded.ExtMem.Name + " SELECTED " +
                               e.what() + ".");
        }
      }
      ReadCodeBlock(memory, "DECL", loaded.ExtMem.DeclarationCode);
      ReadCodeBlock(memory, "INIT", loaded.ExtMem.InitialisationCode);
      ReadCodeBlock(memory, "READ", loaded.ExtMem.ReadCode);
    }
  }
  // Whatever can refuse the file lies behind this line, so an exception before it leaves the board
  // as it was.
  TakeOver(loaded);
}

void TBoard::SaveToXML(const std::string& fileName) {
  if (!IsXmlElementName(Name))
    throw EDesignerError("Cannot save '" + fileName + "': the board name '" + Name +
                         "' cannot name the root element of a board file.");
  std::string clock = "0";  // an unassigned clock
  if (!platform::Trim(DefaultClock).empty()) {
    try {
      clock = platform::IntToStr(StrToIntChecked(DefaultClock));
    } catch (const EDesignerError& e) {
      throw EDesignerError("Cannot save '" + fileName + "': DEFAULT_CLOCK " + e.what() + ".");
    }
  }
  // The file is built in a document of its own, so that a name that cannot
  // be written leaves neither the file nor the board half changed.
  pugi::xml_document document;
  pugi::xml_node root = document.append_child(platform::Cp1252ToUtf8(Name).c_str());
  try {
    XmlAddTextChild(root, "BOARD_TYPE", System ? "SYSTEM" : "USER");
    XmlAddTextChild(root, "CONTROLLER", Controller);
    XmlAddTextChild(root, "TPCONTROLLER", TPController);
    XmlAddTextChild(root, "SIZE", Size);
    const std::string_view arch = EnumName(Architecture);
    // Drops the three-character prefix, so _arPIC32 is written as "PIC32". The element's spelling
    // is part of the file format.
    XmlAddTextChild(root, "ARHITECTURE", arch.size() > 3 ? arch.substr(3) : arch);
    XmlAddTextChild(root, "DEFAULT_DEVICE", DefaultDevice);
    XmlAddTextChild(root, "DEFAULT_CLOCK", clock);
    if (DisplayConfig) DisplayConfig->WriteXML(root);
    if (TouchConfig) TouchConfig->WriteXML(root);
    WriteCodeBlock(root, "MCU_INIT", McuInit);
    const int type = GetControllerType();
    // For types from _ctFT800 to _ctTIVA these five elements are left out, even when the lists
    // hold lines.
    if (type < _ctFT800 || type > _ctTIVA) {
      XmlAddTextChild(root, "CUSTOM_TFT_ROUTINES", BoolToStr(CustomTFTRoutines));
      WriteCodeBlock(root, "SET_INDEX", SetIndex);
      WriteCodeBlock(root, "WRITE_COMMAND", WriteCommand);
      WriteCodeBlock(root, "WRITE_DATA", WriteData);
      WriteCodeBlock(root, "ADDITIONAL_CODE", AdditionalCode);
    }
    pugi::xml_node extMem;
    XmlAddTextChild(root, "EXT_MEM", "", &extMem);
    pugi::xml_node mmc = extMem.append_child("MMC");
    mmc.append_attribute("SELECTED").set_value("True");
    WriteCodeBlock(mmc, "DECL", ExtMem.DeclarationCode);
    WriteCodeBlock(mmc, "INIT", ExtMem.InitialisationCode);
    WriteCodeBlock(mmc, "READ", ExtMem.ReadCode);
    XmlAddTextChild(root, "CALIBRATION", CalibrationPreset ? "PRESET" : "MANUAL");
  } catch (const EDesignerError& e) {
    throw EDesignerError("Cannot save '" + fileName + "': " + e.what() + ".");
  }
  std::ostringstream text;
  document.save(text, "  ", pugi::format_default, pugi::encoding_utf8);
  if (!platform::WriteFileReplacing(platform::NormalizePath(fileName), text.str()))
    throw EDesignerError("Cannot save '" + fileName + "': the file cannot be written.");
}

}  // namespace qb::designer
