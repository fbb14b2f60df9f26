// The EEPROM editor's image without a window: the bytes of the grid (sixteen
// to a row), the typed inputs and which cells they wrote last, the device's
// EEPROM range, the file state, the four file forms with their readers and
// writers, the checks and puts of the typed-input panel, and row texts.
// Messages and questions go through IEepromPrompts, so that a window shows
// them and tests script them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qb::ide::tools {

class IEepromPrompts {
 public:
  virtual ~IEepromPrompts() = default;
  virtual void Warning(const std::string& text) = 0;      // OK
  virtual void Information(const std::string& text) = 0;  // OK
  virtual void Error(const std::string& text) = 0;        // OK
  virtual bool YesNo(const std::string& text) = 0;        // true for Yes
  virtual bool OkCancel(const std::string& text) = 0;     // true for OK
  virtual bool AbortIgnore(const std::string& text) = 0;  // true for Ignore
};

// Type codes of typed inputs.
enum TEepromInputType : uint8_t {
  eitHex = 0,
  eitString = 1,
  eitDecSigned = 3,
  eitDecUnsigned = 4,
  eitFloatIeee = 6,
  eitFloatMchp = 7,
  eitHexString = 8,
};

struct TEepromInput {
  uint16_t Address = 0;
  uint16_t Length = 0;
  uint8_t InputType = 0;
  bool Hovered = false;
  bool Highlighted = false;
};

// The sizes the size box offers, index 0 to 13.
const std::vector<int>& EepromSizes();
// The index of a size among them, -1 when it is not offered.
int EepromSizeIndex(int64_t size);

// The device names of a definitions folder (".qlk" files), sorted without
// regard to case.
std::vector<std::string> DeviceNamesIn(const std::string& folder);

// What a device definition says about the EEPROM.
struct TDeviceEeprom {
  bool Found = false;  // the definition file exists
  bool Valid = false;  // it has an EEPROM element with two numbers
  int64_t MinAddr = 0;
  int64_t MaxAddr = -1;
  // -1 without a valid EEPROM element.
  int64_t Size() const { return Valid ? MaxAddr - MinAddr + 1 : -1; }
};
TDeviceEeprom ReadDeviceEeprom(const std::string& file);

class TEepromImage {
 public:
  explicit TEepromImage(IEepromPrompts& prompts);

  // ---- grid ----
  int Size() const { return static_cast<int>(FBytes.size()); }
  int Rows() const { return (Size() + 15) / 16; }
  // A new grid of `size` bytes, all 0xFF; the typed inputs are cleared.
  void Rebuild(int size);
  uint8_t Byte(int address) const { return FBytes[static_cast<size_t>(address)]; }
  std::string CellText(int address) const;
  // The character column of a data row (from 1), Windows-1252.
  std::string RowText(int row) const;
  // Writes the hexadecimal text with its last digit pair at the address and
  // the pairs before it at the following addresses; an odd first digit
  // replaces the low digit of the next cell. Past the last cell the rest is
  // dropped. With an input, every written cell refers to it.
  void WriteHexToGrid(int address, const std::string& text, TEepromInput* input);
  // Every cell := value; inputs and cell references stay.
  void Fill(uint8_t value);

  // ---- typed inputs ----
  const std::vector<std::unique_ptr<TEepromInput>>& Inputs() const { return FInputs; }
  TEepromInput* AddInput(int address, int length, bool highlighted, uint8_t type);
  void ClearInputs();
  // The input that wrote the cell last and still exists; null otherwise.
  TEepromInput* InputAt(int address) const;
  // The hint of an input (type name and value).
  std::string InputDescription(const TEepromInput& input) const;
  std::string InputToEedLine(const TEepromInput& input) const;

  // ---- device and file state ----
  std::string Device;              // "Custom" or a definition's name
  int64_t MinAddr = 0, MaxAddr = -1;
  int FileFlags = 7;               // bit 0 ".eed", 1 HEX, 2 text; 0 unsaved
  bool Interactive = true;
  std::string ProjectEepromFile;
  // Raised after a HEX file became the project's EEPROM file.
  std::function<void()> OnSetIHEXFile;
  // The HEX address of EEPROM address 0 for the device.
  int64_t BaseOffset() const;

  // ---- files (names are full paths) ----
  void LoadEedFileDispatcher(const std::string& file);
  void LoadEedFile(const std::string& file);
  void LoadLegacyEedFile(const std::string& file);
  void LoadTxtFile(const std::string& file);
  void LoadIntelHexFile(const std::string& file);
  // False when nothing was written (the reason was shown).
  bool SaveToEedFile(const std::string& file);
  bool SaveToTxtFile(const std::string& file);
  bool SaveToIntelHexFile(const std::string& file);

  // ---- typed input panel ----
  // The checks answer an empty text when the box is valid, else the status
  // error (": Invalid data input. ..." or ": Invalid address input. ...").
  std::string CheckAddress(const std::string& text) const;
  static std::string CheckDec(const std::string& text, bool isSigned, int bytes);
  static std::string CheckHex(const std::string& text, int bytes);
  static std::string CheckFloat(const std::string& text);
  static std::string CheckString(const std::string& text, bool hex);
  // Puts at the address (hexadecimal text, already checked); the status
  // text is returned (": " on success). With AutoInc the address text
  // advances by the number of bytes written.
  std::string PutDec(std::string& address, const std::string& value, bool isSigned, int bytes, bool autoInc);
  std::string PutHex(std::string& address, const std::string& value, int bytes, bool autoInc, bool withInput = true);
  std::string PutFloat(std::string& address, const std::string& value, bool microchip, bool autoInc);
  std::string PutString(std::string& address, const std::string& value, bool hex, bool autoInc);
  // The row editor's result for a data row (from 1): asks about too many or
  // too few symbols (fewer are padded with the fill text); false when the
  // user said No (the caller restores the cell).
  bool ApplyRowText(int row, const std::string& hex, int lengthState, const std::string& fillText);
  // Control names of a string input replaced by their characters; warns
  // about names it does not know.
  std::string ExpandControlNames(const std::string& text);

 private:
  std::string Put(std::string& address, const std::string& hex, int bytes, bool withInput, uint8_t type,
                  bool autoInc);
  bool WriteLines(const std::string& file, const std::vector<std::string>& lines);
  void AdoptHexFile(const std::string& file);
  std::vector<uint8_t> InputBytes(const TEepromInput& input, int count) const;
  bool ReadLines(const std::string& file, std::vector<std::string>& lines);

  IEepromPrompts& FPrompts;
  std::vector<uint8_t> FBytes;
  std::vector<TEepromInput*> FCellInput;
  std::vector<std::unique_ptr<TEepromInput>> FInputs;
};

}  // namespace qb::ide::tools
