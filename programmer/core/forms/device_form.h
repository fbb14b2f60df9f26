// The device-form engine: one TATForm for every row of the device table.
// It holds the form's controls (status and size labels, the lock and fuse
// editors) as a control model, connects to the programmer and the chip, and
// reads, verifies, programs and erases; the window only shows the controls.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "programmer/core/forms/at_form.h"
#include "programmer/core/forms/controls.h"
#include "programmer/core/forms/device_legacy.h"
#include "programmer/core/forms/device_specs.h"
#include "programmer/link/device_table.h"

namespace qb::programmer {

class TDeviceForm final : public TATForm {
 public:
  // Creates the form: its controls as the table describes them, then the
  // device's default fuse word and the lock hint (FormCreate).
  TDeviceForm(const TDeviceFormSpec& spec, TProgrammerState& state);
  // Saves the stored settings when the form was shown and not closed.
  ~TDeviceForm() override;

  const TDeviceFormSpec& Spec() const { return spec_; }
  std::string Caption() const { return "PIC " + spec_.Name; }

  // --- TATForm ---------------------------------------------------------
  void Show() override;
  void Close() override;
  const std::string& DeviceName() const override { return spec_.Name; }
  void ReadDevice() override;
  void VerifyDevice(int unused, bool& Aborted) override;
  bool ProgramDevice() override;
  void EraseDevice() override;
  void RecoverFromError() override;
  std::uint32_t LockBitsFromUI() override;
  std::uint32_t FuseBitsFromUI() override;
  void LockBitsToUI(std::uint32_t lock) override;
  void FuseBitsToUI(std::uint32_t fuses) override;
  void RestorePendingStorage() override;
  bool FuseBitsToUIExactly(std::uint32_t fuses, std::string& problem) override;
  int FuseBytes() const override {
    return spec_.Legacy && spec_.Legacy->Fuse == TLegacyFuse::None ? 0 : spec_.FuseBytes;
  }
  std::uint32_t FuseBitsNamed(std::string_view fuse) const override;
  std::string FuseBitNames(std::uint32_t mask) const override;
  bool LockBitsMatch(std::uint32_t lock) override;
  bool FuseBitsMatch(std::uint32_t fuses) override;
  void BufferEraseCODE() override;
  void BufferEraseDATA() override;
  void BufferRandomCODE() override;
  void BufferRandomDATA() override;
  std::uint32_t CODESize() const override { return spec_.CodeSize; }
  std::uint8_t* CODEBuffer() override { return state_.Buffers.CODEBuf.data(); }
  std::uint32_t DATASize() const override { return spec_.DataSize; }
  std::uint8_t* DATABuffer() override { return state_.Buffers.DATABuf.data(); }

  // --- The form's own steps ---------------------------------------------
  bool ConnectDevice();
  void DisconnectDevice();
  bool CheckAbort();
  // Erases the chip and writes the default fuses; with the preserve option
  // the EEPROM is read first and written back after. False when a step
  // failed or the user aborted before the erase.
  bool ChipErase();
  bool EnterProgrammingMode();
  bool ReadSignature();
  // The restored clock-source and boot-size positions converted by the
  // row's steps (after a reload of the settings file).
  void ConvertStoredPositions();
  // The program-wide state the form works on.
  TProgrammerState& State() { return state_; }

  // The lock, fuse and clock editors (the editor table's row).
  const TEditorSpec& Editor() const { return ed_; }
  // The bits of the row's fuse bytes (0xFF, 0xFFFF or 0xFFFFFF).
  std::uint32_t FuseBytesMask() const;
  // The fuse bits the device has, as avr-libc names them, when the form
  // writes its fuse bytes as avr-libc lays them out; 0 when that is not
  // known (the word is then built the way the editor table gives it).
  std::uint32_t KnownFuseBits() const { return knownFuses_; }
  // A fuse bit by its name ("CKOPT (high byte, bit 4)").
  std::string FuseBitName(int bit) const;

  // --- Handlers ----------------------------------------------------------
  // A click on or the focus entering lock list `i`: the hint shows its text.
  void LockListClick(std::size_t i);
  // The start-up texts of the SUT list follow the CKSEL selection; on the
  // ATmega8515, ATmega8535 and ATtiny26 forms the CKOPT and PLLCK boxes too.
  void ComboBox_CKSELClick();
  // The same, as the connection calls it after restoring stored settings.
  void UpdateClockControls() { ComboBox_CKSELClick(); }
  // ATmega8515, ATmega8535: the crystal entries follow the CKOPT box.
  void CheckBox_FuseCKOPTClick();
  // ATtiny15: the fourth clock-source text follows the brown-out choice.
  void ComboBox_BODClick();

  // --- Settings storage ----------------------------------------------------
  // The positions of the clock-source and boot-size lists that the row's
  // steps convert come in two keys: "ComboBox_CKSEL_ItemIndex" in the
  // development environment's order (the IDE writes it before a job) and
  // "ComboBox_CKSEL_FormIndex" in the form's own order (the form writes it,
  // and removes the environment's key it has taken over). Only a position
  // read from the environment's key is converted; the environment's key,
  // when present, is the newer one.
  void RestoreStorage();
  // Whether the last RestoreStorage took the position of that list from the
  // environment's key.
  bool RestoredItemIndex(const std::string& list) const;
  // Whether the row's steps convert the stored position of that list.
  bool ConvertedList(const std::string& list) const;
  void SaveStorage();

  // --- Controls ------------------------------------------------------------
  TLabel Label_DevStatus{"Label_DevStatus"};
  TLabel Label_DevType{"Label_DevType"};
  TLabel Label_CODEsize{"Label_CODEsize"};
  TLabel Label_DATAsize{"Label_DATAsize"};
  TLabel Label_LockHint{"Label_LockHint"};
  TGroupBox GroupBox_LOCK{"GroupBox_LOCK"};
  TGroupBox GroupBox_FUSE{"GroupBox_FUSE"};
  std::vector<std::unique_ptr<TComboBox>> LockLists;
  std::vector<std::unique_ptr<TCheckBox>> FuseBoxes;
  std::vector<std::unique_ptr<TComboBox>> FuseLists;
  TComboBox* ComboBox(std::string_view name);
  TCheckBox* CheckBox(std::string_view name);
  TControl* FindControl(std::string_view name);

 private:
  void Status(const char* text) { Label_DevStatus.SetCaption(text); }
  void SetGroupsEnabled(bool enabled);
  // Creates the editors' controls (part of the constructor).
  void CreateEditors();
  // Ends an operation whose step failed: disconnected, "Idle".
  void EndOperation();
  bool Batch(std::initializer_list<std::uint8_t> bytes, std::uint16_t count, std::uint16_t replyBytes,
             std::uint16_t instrBytes, std::uint16_t wait);
  bool Batch(const std::vector<std::uint8_t>& data, std::uint16_t count, std::uint16_t replyBytes,
             std::uint16_t instrBytes, std::uint16_t wait);
  void Command(std::initializer_list<std::uint8_t> bytes);
  // The fuse bytes of the row's fuse form: AC A0/A8/A4 00 byte.
  bool WriteFuseBytes(std::uint32_t fuses);
  // AC A0 00 low [, AC A8 00 high [, AC A4 00 extended]] for that many
  // bytes (three at most).
  static std::vector<std::uint8_t> FuseByteWrites(std::uint32_t fuses, int bytes);
  bool WriteLockByte(std::uint32_t lock);
  // In a job's log: which LOCK or FUSE bits the write programs and where
  // they came from (the job's value, the device form and its stored
  // settings, or the device's defaults).
  void LogWrittenBits(bool lock, std::uint32_t value, bool fromForm);
  bool StandardErase();
  bool ReentryErase();
  // A connection message on the row's route.
  void Message(const std::string& text, const char* caption, unsigned flags);
  std::uint8_t Reply(std::size_t i) const { return state_.Link.Prog().IspReply[i]; }

  const TDeviceFormSpec& spec_;
  const TEditorSpec& ed_;
  TProgrammerState& state_;
  bool restored_ = false, saved_ = false;
  // The fuse word the controls were last set from, and each fuse list's
  // selection and field code then: a list still at that selection writes
  // the field back as it was loaded (a code several codes share, or one no
  // item stands for, stays as it was).
  std::uint32_t loadedFuses_ = 0;
  std::vector<int> loadedIndex_;
  std::vector<std::uint32_t> loadedCode_;
  std::uint32_t knownFuses_ = 0;
  // The fuse bits avr-libc names where they sit in the form's word: those
  // of knownFuses_, and those of an older device whose instruction holds
  // them as avr-libc lays them out. A FUSE value is checked on these.
  std::uint32_t namedFuses_ = 0;
  const DeviceInfo* info_ = nullptr;  // the device table's entry (fuse bit names)
  // The lists whose position the last RestoreStorage read from the
  // environment's key.
  std::vector<std::string> environmentPositions_;

  // The older devices' own steps (device_form_legacy.cpp). The read and
  // verify steps return true when the operation has ended.
  bool LegacyReadLockFuse();
  bool LegacyVerifyLockFuse(bool& Aborted);
  bool LegacyErase();
  bool LegacyWriteFuse(std::uint32_t fuses);
  bool LegacyWriteLock(std::uint32_t lock);
  // Whether the row reads, verifies and writes its lock and fuse bits its
  // own way.
  bool LegacyLockFuse() const;
};

// The select routines, one registry by device name: creates the device's
// form, makes it the current form, shows it, names the device in the
// status bar, shows the progress bar and sets the device's write waits.
// False, with nothing changed, for a device without a table row.
bool ActivateDeviceForm(TProgrammerState& state, std::unique_ptr<TATForm>& current, std::string_view device);

// The text a Write shows when a fuse list has no selection.
inline constexpr const char* kFuseSelectionMissing =
    "Can not program FUSE bits.\r\nEvery FUSE list must have a selection.";

}  // namespace qb::programmer
