// The editor table of the device forms: per device, the lock lists with
// their hint texts, the fuse check boxes and lists that turn into the fuse
// word and back, the clock-source list whose choice rewrites the start-up
// texts, and the control states kept in the settings file.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qb::programmer {

// A fuse check box: checked stands for a programmed fuse, a 0 bit.
struct TFuseBoxSpec {
  std::string Name;     // "CheckBox_FuseRSTDISBL"
  std::string Caption;  // "RSTDISBL"
  std::string Hint;
  int Bit = 0;          // in the fuse word
  bool Enabled = true;  // the SPI enable box cannot be changed
};

// A fuse list: the selected item gives a bit field of the fuse word, the
// index itself or, when reversed, the field's largest value minus it.
struct TFuseListSpec {
  std::string Name;  // "ComboBox_BOD"
  std::vector<std::string> Items;
  std::string Hint;
  int Low = 0, Width = 1;
  bool Reversed = false;
  int VisibleItems = 8;  // rows of the dropped-down list
  bool Wide = false;     // takes a whole row of the editor
};

// A lock list: item i writes Codes[i] into the field; Texts[i] explains it.
struct TLockListSpec {
  std::string Name;  // "ComboBox_LB"
  std::vector<std::string> Items;
  std::string Hint;
  int Low = 0;
  std::vector<std::uint8_t> Codes;
  std::vector<std::string> Texts;
};

// The start-up texts of the four SUT items for a CKSEL item; false when the
// CKSEL item has none.
using TStartupTexts = bool (*)(int cksel, std::array<std::string, 4>& texts);

struct TEditorSpec {
  std::string Device;  // "ATmega328P"
  // Fuse bits outside the editors, always 1, and the bits a verify compares.
  std::uint32_t FuseFixedOnes = 0, FuseUsedMask = 0;
  // Lock bits outside the lock lists, always 1.
  std::uint8_t LockFixedOnes = 0;
  std::vector<TLockListSpec> LockLists;  // the first is LB
  std::vector<TFuseBoxSpec> FuseBoxes;
  std::vector<TFuseListSpec> FuseLists;
  std::string SutList, CkselList;  // the lists the start-up texts join
  TStartupTexts StartupTexts = nullptr;
  // "Component.Property" in restore order.
  std::vector<std::string> StoredProperties;
};

// The editors of that device (exact name), or nullptr.
const TEditorSpec* FindEditorSpec(std::string_view device);

// Start-up texts of the ATmega48/88/168/328 family's clock selector.
bool StartupTexts_ATmega328P(int cksel, std::array<std::string, 4>& texts);

}  // namespace qb::programmer
