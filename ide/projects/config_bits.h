// The device configuration bits (fuse bytes) of a project: the model read
// from the FUSE element of the device description (".qlk"), the state of the
// controls the Edit Project dialog shows for it (which are shown, checked,
// enabled, what the lists hold and select), the project's ".cfg" file that
// keeps the settings, and "MCU Settings.INI", through which the settings
// reach the programmer program. A checked box means a programmed bit (0).
// Plain C++: the dialog binds its widgets to this state.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
class xml_node;
}

namespace qb::platform {
class TSuiteRegistry;
}

namespace qb::ide {

struct TFuseByte;

// One selectable setting of a description.
struct TValText {
  int32_t FirstValue = 0;   // first field's bits, in place
  int32_t SecondValue = 0;  // second field's bits, shifted like the first
  std::string Text;
  std::string SecondText;
};

// A group of settings with one MASK: a single bit (a check box) or a field
// (a list), or a clock field with its start-up field.
struct TFuseDesc {
  TFuseByte* Owner = nullptr;
  std::string FirstName, SecondName;
  uint8_t FirstWidth = 0, SecondWidth = 0;
  std::string FirstHint, SecondHint;
  int32_t Mask = 0;
  int32_t Default = 0;  // factory value of the governed bits, in place
  std::vector<TValText> Values;
};

struct TFuseByte {
  std::string Name;
  int32_t Value = 255;
  std::vector<std::unique_ptr<TFuseDesc>> Descriptions;
};

// The texts of an error dialog.
struct TConfigMessage {
  std::string Instruction, Content, Details;
  std::string Reason;  // what exactly was wrong, when known
};

// The hint of the CKOPT box while the clock source keeps it off.
inline constexpr const char* kCkoptWithInternalRc =
    "CKOPT must stay unprogrammed with the internal RC oscillator.";

struct TFuseCheckBox {
  bool Shown = false, Checked = false, Enabled = true;
  std::string Caption, Hint;
};

struct TFuseList {
  bool Shown = false;
  std::vector<std::string> Items;
  // The position, in the description's full value list, of each item.
  std::vector<int32_t> ValuePositions;
  int32_t ItemIndex = -1;
  std::string Text() const {
    return ItemIndex >= 0 && ItemIndex < int32_t(Items.size()) ? Items[size_t(ItemIndex)] : "";
  }
};

struct TRadioGroup {
  bool Shown = false;
  int32_t ItemIndex = 0;
  std::vector<std::string> Items;
};

enum TFuseListId : int32_t {
  flBOD, flBOOT, flSTARTUP, flCLOCK, flWDWPER, flWDPER, flBODACT, flBODPD, flCount
};

class TConfigBits {
 public:
  static constexpr int32_t kCheckBoxCount = 12;

  TConfigBits();
  ~TConfigBits();

  // --- the fuse model -------------------------------------------------------
  // Rebuilds the model and the controls from a ".qlk" file; false (and a
  // message) when the file is missing or cannot be read.
  bool LoadDeviceDefinition(const std::string& fileName);
  // The same over a text (fileName only names it in messages).
  bool LoadDeviceDefinitionText(std::string_view xml, const std::string& fileName);
  // The first description whose first name is the name (case-sensitive).
  TFuseDesc* FindFuseDesc(std::string_view name) const;
  static int32_t BitsToValue(std::string_view digits, int32_t mask);
  // Factory settings into the controls (nothing when no project is open).
  void ApplyDefaults();
  // The controls into the byte values and the memo (after the rules that
  // tie one control to another).
  void ComputeConfigWords();
  // ComputeConfigWords and the dialog's changed flag.
  void UpdateMemo();
  // The clock list's selection changed: refills the start-up list.
  void ClockChange();
  // Sets a list's item index and runs its change handler.
  void SelectItem(TFuseListId list, int32_t index);
  void SetChecked(int32_t box, bool checked);

  // --- configuration files ------------------------------------------------
  // The project's ".cfg": false when refused (a file in scheme form with
  // ask set) or not written.
  bool SaveConfigFile(std::string fileName, bool ask);
  bool WriteConfigFile(const std::string& fileName);
  // "nil" as file name reads sourceXml (or nothing).
  void ReadConfigValues(const std::string& fileName, bool ignoreDevice,
                        const std::string* sourceXml = nullptr);
  void LoadConfigOrScheme(std::string fileName);
  void LoadScheme(std::string fileName);
  // Scheme files carry no settings: nothing is written.
  void SaveScheme(const std::string& fileName);
  static void EnsureSchemeExtension(std::string& fileName);
  static std::string ReadConfigDeviceName(const std::string& cfgFile);

  // --- the programmer -----------------------------------------------------
  // Reads the programmer's path and settings folder from the suite registry
  // and fills the programmer device list from "MCU Settings.INI".
  void LoadProgrammerDevices(const platform::TSuiteRegistry& registry);
  bool IsProgrammerDevice(std::string_view name) const;
  // The fuse boxes of the dialog into the device's section of the
  // programmer's settings file.
  void WriteProgrammerSettings(const std::string& cfgFile, const std::string& iniFile);
  // The fuse bytes a programming job is to put on the chip, as the value of
  // the programmer's FUSE option ("0xFDD962": LOW, HIGH and EXTENDED from
  // the low end): the ".cfg" file's bytes when it was written for the
  // loaded device, else the bytes the controls stand for (a project without
  // settings of its own shows the factory defaults). Empty when the device
  // has no fuse bytes or names them otherwise.
  std::string ProgrammerFuseValue(const std::string& cfgFile) const;

  // --- state the dialog shows and the callers read ---------------------------
  std::vector<std::unique_ptr<TFuseByte>> Bytes;
  std::array<TFuseCheckBox, kCheckBoxCount> CheckBoxes;
  std::array<TFuseList, flCount> Lists;
  TRadioGroup RadioGroupBootLoader, XMEGARadioGroupBootLoader;
  std::vector<std::string> MemoConfigWord;
  std::string CurrentDevice;   // DEVICE_NAME of the loaded definition
  std::string SelectedDevice;  // the dialog's device list text
  // The main window's device list text, against which a ".cfg" about to be
  // written is checked (the selection when empty).
  std::string MainDevice;
  bool DefinitionLoaded = false;
  bool ProjectOpen = true;
  bool ChangedFlag = false;
  // Errors in the order they arose; the dialog shows and clears them.
  std::vector<TConfigMessage> Messages;
  // Programmer: the list of devices it supports (upper case), its program
  // and its settings file ("" when unknown).
  std::vector<std::string> ProgrammerDevices;
  std::string ProgrammerExePath;
  std::string ProgrammerSettingsFile;
  // Called by SaveConfigFile (ask clear) when the ".cfg" names another
  // device than the main window's, before the file is written: the dialog
  // brings itself in step with the main window and takes the stored
  // values. With ask set such a file is left untouched.
  std::function<void(bool ask)> OnDeviceMismatch;

 private:
  std::unique_ptr<TFuseByte> ParseFuseByte(const pugi::xml_node& element);
  void LocateFieldBits(TFuseDesc& desc, const pugi::xml_node& element,
                       const std::string& secondName, const std::string& firstName);
  void FillControls();
  void FillList(TFuseListId id, const TFuseDesc& desc, bool leaveOutReserved);
  void ApplyStoredValue(const std::vector<int32_t>& values, int32_t boot, bool hasBoot);
  int32_t ItemOfPosition(TFuseListId id, int32_t position) const;
  const TFuseDesc* ListDesc(TFuseListId id) const;
  // The description of the clock list (CKSEL, or a field such as CKSEL_SUT
  // that fills it).
  const TFuseDesc* ClockDesc() const;
  void Report(std::string instruction, std::string content, std::string details,
              std::string reason = {});
  // The CKOPT box follows the clock source (off with the internal RC
  // oscillator).
  void ApplyClockRules();

  int32_t FLastClockIndex = -1;
  // The description each list was filled from (FillList), so that reading
  // and writing a list use the values it shows: a start-up field named
  // SUT_CKSEL fills the start-up list as SUT does.
  std::array<const TFuseDesc*, flCount> FListDescs{};
  std::string FDefinitionFile;  // the ".qlk" last loaded, for messages
};

}  // namespace qb::ide
