// The files of the configuration bits: the project's ".cfg", the scheme
// form and the programmer's "MCU Settings.INI".
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <filesystem>
#include <pugixml.hpp>
#include <sstream>

#include "ide/projects/config_bits.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/user_folders.h"

namespace qb::ide {

using platform::AnsiSameText;
using platform::AnsiUpperCase;
using platform::FileExists;

namespace {

// Moves the fuse settings between the in-memory bytes and controls and the files around them. A
// load reads the XML, checks the device name and every byte entry, and then hands the values to
// ApplyStoredValue, which sets the bytes, derives the controls from them and ends in UpdateMemo. A
// save writes the bytes as they stand, so the controls must have been computed into them
// beforehand. For the programmer, one part finds its settings file and collects device names from
// the section names, another writes the shown check boxes there, and a third packs the fuse bytes
// into one hexadecimal number.
constexpr const char* kDeclaration = "<?xml version=\"1.0\"?>";

// A ".cfg" or scheme file through the one read helper: what is not a
// regular file is refused before it is read, and so is one far larger than
// any such file. `why` (when given) says what went wrong.
bool LoadXml(pugi::xml_document& doc, const std::string& fileName, std::string* why = nullptr) {
  std::string bytes;
  platform::TReadError error;
  // The limit is 16 MiB (16 shifted left by 20 bits).
  if (!platform::ReadFileBytes(fileName, bytes, uint64_t(16) << 20, &error)) {
    if (why) *why = platform::ReadErrorText(error);
    return false;
  }
  // load_buffer makes its own copy of the data, so the document stays valid after the local string
  // is gone.
  if (doc.load_buffer(bytes.data(), bytes.size())) return true;
  if (why) *why = "no XML";
  return false;
}

// "$" marks hexadecimal digits, anything else is decimal; false when the
// text is no number.
bool ParseStoredValue(std::string text, int32_t& value) {
  text = platform::Trim(text);
  int base = 10;
  if (!text.empty() && text.front() == '$') {
    base = 16;
    text.erase(0, 1);
  }
  // At most eight digits are taken after the marker, so the largest decimal, 99999999, still fits
  // into int32_t. "$D9" and "217" both give 217.
  if (text.empty() || text.size() > 8) return false;
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, base);
  // strtol stops at the first character it can't use, so anything left over means no number. It
  // would also accept a leading sign, which is why that is refused separately. The output is
  // written only after these checks; on failure the caller's value stays as it was.
  if (*end != '\0' || text.front() == '-' || text.front() == '+') return false;
  value = int32_t(v);
  return true;
}

}  // namespace

void TConfigBits::EnsureSchemeExtension(std::string& fileName) {
  if (platform::ExtractFileExt(fileName).empty()) fileName += ".cfgsch";
}

std::string TConfigBits::ReadConfigDeviceName(const std::string& cfgFile) {
  pugi::xml_document doc;
  // A missing file, an unreadable one and one without a DEVICE_NAME element all give an empty
  // string, so callers can't tell these cases apart. The name comes back in upper case, which is
  // what the comparisons with "SCHEME" and with the upper-cased current device rely on.
  if (!FileExists(cfgFile) || !LoadXml(doc, cfgFile)) return "";
  pugi::xml_node name = doc.document_element().child("DEVICE").child("DEVICE_NAME");
  return name ? AnsiUpperCase(name.text().as_string()) : "";
}

// ---------------------------------------------------------------------------
// The ".cfg"

bool TConfigBits::SaveConfigFile(std::string fileName, bool ask) {
  EnsureSchemeExtension(fileName);
  if (FileExists(fileName)) {
    std::string device = ReadConfigDeviceName(fileName);
    // A file in scheme form is not overwritten with settings in either case: with ask set the save
    // is refused with a message, otherwise it goes to SaveScheme.
    if (device == "SCHEME") {
      if (ask) {
        Report("Confing file can't be saved.",
               "Failed to save config file \"" + platform::ExtractFileName(fileName) + "\"",
               "File " + fileName + " can't be in SCHEME format.");
        return false;
      }
      SaveScheme(fileName);
      return true;
    }
    if (!AnsiSameText(device, MainDevice.empty() ? SelectedDevice : MainDevice)) {
      // A project save (ask set) leaves a ".cfg" of another device as it
      // is: its settings stay until the user picks a device in the dialog.
      if (ask) return true;
      // This has to run before WriteConfigFile, because the handler may change the device and the
      // byte values that are then written.
      if (OnDeviceMismatch) OnDeviceMismatch(ask);
    }
  }
  return WriteConfigFile(fileName);
}

// Takes each byte from the model, not from the check boxes and lists. A byte named LOW with value
// 0xD9 at index 0 becomes VALUE0/VAL with the text "LOW:$D9", the form ReadConfigValues splits at
// the colon.
bool TConfigBits::WriteConfigFile(const std::string& fileName) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("MCU_DEVICE_FLAGS");
  pugi::xml_node device = root.append_child("DEVICE");
  device.append_child("DEVICE_NAME").text().set(CurrentDevice.c_str());
  pugi::xml_node value = device.append_child("VALUE");
  value.append_child("COUNT").text().set(int(Bytes.size()));
  for (size_t i = 0; i < Bytes.size(); ++i) {
    char hex[8];
    // The mask keeps the number to two digits, so it fits the buffer and reads back as a byte.
    snprintf(hex, sizeof hex, "%02X", Bytes[i]->Value & 0xFF);
    value.append_child(("VALUE" + std::to_string(i)).c_str())
        .append_child("VAL")
        .text()
        .set((Bytes[i]->Name + ":$" + hex).c_str());
  }
  // BOOT is written only while one of the two groups is shown. When the element is absent,
  // ApplyStoredValue selects item 0 instead.
  if (RadioGroupBootLoader.Shown)
    root.append_child("BOOT").text().set(RadioGroupBootLoader.ItemIndex);
  else if (XMEGARadioGroupBootLoader.Shown)
    root.append_child("BOOT").text().set(XMEGARadioGroupBootLoader.ItemIndex);
  std::ostringstream out;
  doc.save(out, "  ", pugi::format_indent, pugi::encoding_utf8);
  std::string text = out.str();
  // The declaration line is put in front only if the serialized text does not already begin with
  // it, so it can't appear twice.
  if (text.compare(0, std::string(kDeclaration).size(), kDeclaration) != 0 ||
      text[std::string(kDeclaration).size()] != '\n')
    text = std::string(kDeclaration) + "\n" + text;
  if (!platform::WriteFileReplacing(fileName, text)) {
    Report("Saving settings failed.", "Failed to save settings to cfg file",
           "Error occured in attempt to save settings to file : " + fileName);
    return false;
  }
  return true;
}

void TConfigBits::ReadConfigValues(const std::string& fileName, bool ignoreDevice,
                                   const std::string* sourceXml) {
  // Without a loaded definition there are no bytes to compare or fill, so the controls stay
  // untouched.
  if (Bytes.empty()) return;
  auto corrupted = [&](const std::string& reason) {
    Report("Config file not found or corrupted.", "Failed to load config file",
           "Error occured in attempt to read file : " + fileName, reason);
  };
  pugi::xml_document doc;
  bool loaded = false;
  if (sourceXml) {
    loaded = true;
    if (!doc.load_buffer(sourceXml->data(), sourceXml->size())) return corrupted("no XML");
  } else if (fileName != "nil" && (FileExists(fileName) || !platform::NonRegularFileKind(fileName).empty())) {
    loaded = true;
    std::string why;
    if (!LoadXml(doc, fileName, &why)) return corrupted(why);
  }
  pugi::xml_node root = doc.document_element();
  pugi::xml_node device = root.child("DEVICE");
  pugi::xml_node name = device.child("DEVICE_NAME");
  // No source, or a file for another device, is not an error: the factory settings are applied
  // without a message. With ignoreDevice set the name is not compared, but the byte count and byte
  // names below still have to match.
  if (!loaded || (!ignoreDevice && (!name || CurrentDevice != name.text().as_string()))) {
    ApplyDefaults();
    return;
  }
  pugi::xml_node value = device.child("VALUE");
  int32_t count = -1;
  if (!ParseStoredValue(value.child("COUNT").text().as_string(), count)) return corrupted("no COUNT");
  // A file with a different number of bytes belongs to another layout; it is left unapplied
  // without a message.
  if (count != int32_t(Bytes.size())) return;
  // Everything is read before anything changes, so a damaged file leaves
  // the controls as they were.
  std::vector<int32_t> values;
  for (int32_t i = 0; i < count; ++i) {
    std::string val = value.child(("VALUE" + std::to_string(i)).c_str()).child("VAL").text().as_string();
    size_t colon = val.find(':');
    if (colon == std::string::npos) return;
    int32_t v = 0;
    // Entries are matched by position and name together: VALUE0 must name the first byte of the
    // definition, and so on. This keeps a value from landing in the wrong fuse byte.
    if (!AnsiSameText(val.substr(0, colon), Bytes[size_t(i)]->Name))
      return corrupted("VALUE" + std::to_string(i) + " names " + val.substr(0, colon) + ", not " +
                       Bytes[size_t(i)]->Name);
    if (!ParseStoredValue(val.substr(colon + 1), v) || v > 255)
      return corrupted("VALUE" + std::to_string(i) + " holds no byte: " + val);
    values.push_back(v);
  }
  pugi::xml_node boot = root.child("BOOT");
  int32_t bootIndex = 0;
  if (boot && !ParseStoredValue(boot.text().as_string(), bootIndex)) return corrupted("BOOT is no number");
  ApplyStoredValue(values, bootIndex, bool(boot));
}

// The order matters: the bytes are set first, since the boxes and lists are derived from them, and
// the clock list comes before the start-up list that depends on it. The vector must hold at least
// one value per byte, which ReadConfigValues ensures through its count check.
void TConfigBits::ApplyStoredValue(const std::vector<int32_t>& values, int32_t boot, bool hasBoot) {
  for (TRadioGroup* g : {&RadioGroupBootLoader, &XMEGARadioGroupBootLoader})
    if (g->Shown) g->ItemIndex = hasBoot ? boot : 0;
  for (size_t i = 0; i < Bytes.size(); ++i) Bytes[i]->Value = values[i];
  for (auto& cb : CheckBoxes) {
    const TFuseDesc* d = cb.Shown ? FindFuseDesc(cb.Caption) : nullptr;
    if (!d) continue;
    // A programmed fuse bit is 0, so a clear bit checks the box. With byte 0xD9 and mask 0x20 the
    // result is 0 and the box is checked; with 0xF9 it is 0x20 and the box is unchecked.
    cb.Checked = (d->Owner->Value & d->Mask) == 0;
    std::string c = AnsiUpperCase(cb.Caption);
    cb.Enabled = true;
    // These three boxes are fixed whatever the file holds. Serial programming needs SPIEN
    // programmed, while RSTDISBL and DWEN take the reset pin that it uses.
    if (cb.Caption == "SPIEN") {
      cb.Checked = true;
      cb.Enabled = false;
    } else if (c == "RSTDISBL" || c == "DWEN") {
      cb.Checked = false;
      cb.Enabled = false;
    }
  }
  for (TFuseListId id : {flBOD, flBOOT, flSTARTUP, flWDWPER, flWDPER, flBODACT, flBODPD}) {
    // While the clock list is shown, the start-up list is skipped here, because ClockChange
    // refills it further down and would discard a selection made now.
    if (!Lists[id].Shown || (id == flSTARTUP && Lists[flCLOCK].Shown)) continue;
    const TFuseDesc* d = ListDesc(id);
    if (!d) continue;
    for (size_t i = 0; i < d->Values.size(); ++i)
      if (d->Values[i].FirstValue == (d->Owner->Value & d->Mask)) {
        // Positions count every value; the list may leave some out.
        int32_t item = ItemOfPosition(id, int32_t(i));
        // A negative item means the list leaves this value out, so the selection is kept.
        if (item >= 0) Lists[id].ItemIndex = item;
        break;
      }
  }
  const TFuseDesc* clock = ClockDesc();
  if (clock && Lists[flCLOCK].Shown) {
    int32_t stored = clock->Owner->Value & clock->Mask;
    // The clock field is taken from the low FirstWidth bits and the start-up field from the bits
    // right above. With widths 4 and 2, mask 0x3F and byte 0x62, stored is 0x22, first is 2 and
    // second is 2.
    int32_t first = stored & ((1 << clock->FirstWidth) - 1);
    int32_t run = -1;
    size_t match = clock->Values.size();
    for (size_t i = 0; i < clock->Values.size(); ++i) {
      // The clock list has one item for each run of neighbouring values with the same FirstValue,
      // so runs are counted rather than values. For first values 0, 0, 0, 2, 2 a stored 2 matches
      // at position 3 but selects item 1.
      if (i == 0 || clock->Values[i].FirstValue != clock->Values[i - 1].FirstValue) ++run;
      if (clock->Values[i].FirstValue == first) {
        match = i;
        Lists[flCLOCK].ItemIndex = run;
        break;
      }
    }
    // Fills the start-up list for the clock just selected, so it must come after the clock's index
    // is set and before a start-up item is chosen.
    ClockChange();
    if (match < clock->Values.size() && Lists[flSTARTUP].Shown) {
      int32_t second = (stored >> clock->FirstWidth) & ((1 << clock->SecondWidth) - 1);
      for (size_t j = match; j < clock->Values.size(); ++j)
        if (clock->Values[j].SecondValue == second) {
          // The start-up items begin at the first value of the matched clock run, so the distance
          // from there is the item index.
          Lists[flSTARTUP].ItemIndex = int32_t(j - match);
          break;
        }
    }
  }
  // Computes the bytes again from the controls, so the fixed boxes above take precedence over the
  // bits that were stored.
  UpdateMemo();
}

void TConfigBits::LoadConfigOrScheme(std::string fileName) {
  EnsureSchemeExtension(fileName);
  // The extension is replaced whatever it was, so "blink" becomes "blink.cfgsch" and then
  // "blink.cfg".
  fileName = platform::ChangeFileExt(fileName, ".cfg");
  std::string device = FileExists(fileName) ? ReadConfigDeviceName(fileName) : "";
  if (device == "SCHEME")
    LoadScheme(fileName);
  else if (device != AnsiUpperCase(CurrentDevice) || device.empty())
    ApplyDefaults();
  else
    ReadConfigValues(fileName, false);
  UpdateMemo();
}

void TConfigBits::LoadScheme(std::string fileName) {
  EnsureSchemeExtension(fileName);
  // The defaults come first, so each early return below leaves factory settings rather than those
  // of the previous project.
  ApplyDefaults();
  pugi::xml_document doc;
  if (!FileExists(fileName) || !LoadXml(doc, fileName)) {
    Report("Scheme file not found or corrupted.", "Failed to load scheme file",
           "Error occured in attempt to read sheme from file : " + fileName);
    return;
  }
  pugi::xml_node device = doc.document_element().child("DEVICE");
  if (std::string(device.child("DEVICE_NAME").text().as_string()) != SelectedDevice) {
    Report("Bad format of scheme file.", "Failed to load scheme file",
           "Error occured in attempt to read sheme from file : " + fileName);
    return;
  }
  // Scheme settings are visited but carry nothing that is applied.
  pugi::xml_node settings = device.child("SETTINGS");
  int32_t count = settings.child("COUNT").text().as_int();
  // The bound of 1000 keeps a damaged COUNT from causing a very long loop.
  for (int32_t i = 0; i < count && i < 1000; ++i) {
    pugi::xml_node s = settings.child(("SETTING" + std::to_string(i)).c_str());
    (void)s.child("NAME");
    (void)s.child("DESCRIPTION");
  }
}

void TConfigBits::SaveScheme(const std::string&) {}

// ---------------------------------------------------------------------------
// The programmer

void TConfigBits::LoadProgrammerDevices(const platform::TSuiteRegistry& registry) {
  // All three results are cleared first, so a return at any later step leaves no entries from an
  // earlier call.
  ProgrammerDevices.clear();
  ProgrammerExePath.clear();
  ProgrammerSettingsFile.clear();
  std::string program = registry.ReadString(platform::kRegBrancoteKey, platform::kRegProgramPath);
  if (!program.empty() && FileExists(program)) ProgrammerExePath = platform::ResolveFileName(program);
  std::string folder = registry.ReadString(platform::kRegBrancoteKey, platform::kRegSettingsFolder);
  if (folder.empty()) return;
  ProgrammerSettingsFile = platform::IncludeTrailingPathDelimiter(platform::NormalizePath(folder)) +
                           "MCU Settings.INI";
  if (!FileExists(ProgrammerSettingsFile) && !ProgrammerExePath.empty()) {
    // A fresh set-up: the programmer has not run yet. The settings file its
    // installation brings beside the program takes the user's place, as the
    // programmer itself puts it there when it first starts.
    std::error_code error;
    // The canonical path follows symbolic links, so the data folder is derived from where the
    // program really lies. A failure is held in error and checked before anything is copied.
    const std::filesystem::path program = std::filesystem::canonical(ProgrammerExePath, error);
    std::string installed;
    const std::string shipped = platform::DataFolderOf(program.parent_path().string()) + "MCU Settings.INI";
    if (!error && platform::ReadFileBytes(shipped, installed) &&
        platform::ForceFolder(platform::IncludeTrailingPathDelimiter(platform::NormalizePath(folder))))
      platform::WriteFileReplacing(ProgrammerSettingsFile, installed);
  }
  if (!FileExists(ProgrammerSettingsFile)) return;
  ProgrammerSettingsFile = platform::ResolveFileName(ProgrammerSettingsFile);
  platform::TIniFile ini;
  if (!ini.LoadFromFile(ProgrammerSettingsFile)) return;
  for (const auto& section : ini.ReadSections()) {
    // Sections with a backslash in their name are not taken as devices. The others lose "Form_" in
    // any letter case and are listed once in upper case, so "Form_ATmega8" becomes "ATMEGA8".
    if (section.find('\\') != std::string::npos) continue;
    std::string name = section;
    size_t at = AnsiUpperCase(name).find("FORM_");
    if (at != std::string::npos) name.erase(at, 5);
    name = AnsiUpperCase(name);
    if (std::find(ProgrammerDevices.begin(), ProgrammerDevices.end(), name) == ProgrammerDevices.end())
      ProgrammerDevices.push_back(name);
  }
}

bool TConfigBits::IsProgrammerDevice(std::string_view name) const {
  auto listed = [&](std::string_view n) {
    return std::any_of(ProgrammerDevices.begin(), ProgrammerDevices.end(),
                       [&](const std::string& d) { return AnsiSameText(d, n); });
  };
  if (listed(name)) return true;
  // A part with a trailing A also counts as supported when the name without it is listed:
  // "ATmega8A" is accepted through "ATMEGA8". The empty check must come first, as back() needs a
  // character.
  return !name.empty() && (name.back() == 'A' || name.back() == 'a') &&
         listed(name.substr(0, name.size() - 1));
}

// Only the fuse boxes go to the form's section: each key names its fuse.
// The lists' positions do not, since each device form orders its lists its
// own way; the fuse bytes themselves travel with the job (ProgrammerFuseValue)
// and the form, when it saves its state after the job, stores its own
// positions for them.
void TConfigBits::WriteProgrammerSettings(const std::string& cfgFile, const std::string& iniFile) {
  if (!FileExists(cfgFile) || !FileExists(iniFile)) return;
  // The ".cfg" supplies only the device name here; the settings written come from the check boxes.
  std::string device = ReadConfigDeviceName(cfgFile);
  if (ProgrammerDevices.empty() || !IsProgrammerDevice(device)) return;
  if (!DefinitionLoaded) return;  // the dialog refreshes from the project first
  // The name is already in upper case, so testing for a capital A is enough. "ATMEGA8A" thus uses
  // the section "Form_ATMEGA8".
  if (!device.empty() && device.back() == 'A') device.pop_back();
  std::string section = "Form_" + device;
  platform::TIniFile ini;
  // The existing file is loaded first because the complete text is written back afterwards, not
  // just the changed section.
  if (!ini.LoadFromFile(platform::ResolveFileName(iniFile))) return;
  for (const auto& cb : CheckBoxes)
    if (cb.Shown)
      ini.WriteString(section, "CheckBox_Fuse" + cb.Caption + "_Checked", cb.Checked ? "True" : "False");
  platform::WriteFileReplacing(platform::ResolveFileName(iniFile), ini.Text());
}

std::string TConfigBits::ProgrammerFuseValue(const std::string& cfgFile) const {
  if (!DefinitionLoaded || Bytes.empty()) return "";
  std::vector<int32_t> values;
  // Starts from the model's bytes, which remain the answer unless the file supplies a full valid
  // set.
  for (const auto& b : Bytes) values.push_back(b->Value & 0xFF);
  // The file's own bytes when it was written for this device.
  pugi::xml_document doc;
  if (FileExists(cfgFile) && LoadXml(doc, cfgFile)) {
    pugi::xml_node device = doc.document_element().child("DEVICE");
    pugi::xml_node value = device.child("VALUE");
    int32_t count = -1;
    std::vector<int32_t> stored;
    if (AnsiSameText(device.child("DEVICE_NAME").text().as_string(), CurrentDevice) &&
        ParseStoredValue(value.child("COUNT").text().as_string(), count) && count == int32_t(Bytes.size())) {
      for (size_t i = 0; i < Bytes.size(); ++i) {
        std::string val = value.child(("VALUE" + std::to_string(i)).c_str()).child("VAL").text().as_string();
        size_t colon = val.find(':');
        int32_t v = 0;
        // One bad entry ends the loop and leaves the list short, so the file's bytes are used all
        // together or not at all, never mixed with the model's.
        if (colon == std::string::npos || !AnsiSameText(val.substr(0, colon), Bytes[i]->Name) ||
            !ParseStoredValue(val.substr(colon + 1), v) || v > 255)
          break;
        stored.push_back(v);
      }
      if (stored.size() == Bytes.size()) values = stored;
    }
  }
  // The position in this table decides the byte's place in the result: LOW at bit 0, HIGH at bit
  // 8, EXTENDED at bit 16. The order of the bytes in the definition therefore doesn't matter.
  static const char* const kPlaces[3] = {"LOW", "HIGH", "EXTENDED"};
  uint32_t word = 0;
  size_t used = 0;
  for (size_t i = 0; i < Bytes.size(); ++i) {
    const char* const* place = std::find_if(std::begin(kPlaces), std::end(kPlaces),
                                            [&](const char* p) { return AnsiSameText(Bytes[i]->Name, p); });
    if (place == std::end(kPlaces)) return "";
    const size_t at = size_t(place - std::begin(kPlaces));
    // Two bytes with the same name would be merged by the OR below, so a repeated place gives an
    // empty result.
    if (used & (size_t(1) << at)) return "";
    used |= size_t(1) << at;
    // LOW 0x62, HIGH 0xD9 and EXTENDED 0xFD add up to 0x62, 0xD900 and 0xFD0000, which is
    // 0xFDD962.
    word |= uint32_t(values[i]) << (8 * at);
  }
  // LOW only, LOW and HIGH, or all three: a byte left out would be 0.
  if (used != 1 && used != 3 && used != 7) return "";
  // Two digits per byte keep leading zeros, so HIGH 0x05 with LOW 0x62 gives "0x0562" and the
  // length still shows how many bytes are meant.
  const int digits = used == 7 ? 6 : used == 3 ? 4 : 2;
  char text[16];
  snprintf(text, sizeof text, "0x%0*X", digits, word);
  return text;
}

}  // namespace qb::ide
