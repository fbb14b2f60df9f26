/*
 * Carries out the device operations for whichever row of the device table it was built from. Read,
 * verify, program and erase share one frame: clear AbortFlag, run ConnectDevice, do the steps,
 * then call EndOperation. The longer ones call CheckAbort between steps; it disconnects just as
 * EndOperation does, so a path that took one must not take the other. Instructions for the chip go
 * out through Batch, commands for the programmer through Command, and both use the link in
 * TProgrammerState. Rows with Legacy set branch off to routines of their own for erase, fuses and
 * locks.
 */
#include "programmer/core/forms/device_form.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

#include "programmer/core/forms/device_legacy.h"
#include "programmer/link/device_table.h"

namespace qb::programmer {

namespace {

const char* const kBrownOutText =
    "Brown-out Reset occurred during last operation!\r\nPlease check power supply voltage.\r\n\r\nNote for systems "
    "supplied with USB power:\r\nBe aware that USB voltage with nominal value of 5V,\r\ncan drop significantly with "
    "higher supply current!";

constexpr std::uint32_t kFirmware2_7_10_0 = 0x02070A00;
constexpr std::uint32_t kFirmware2_8_11_9 = 0x02080B09;

// Bytes are appended one at a time because commands such as {6, 0} contain zeros, at which a
// string built from a C string would end.
std::string Cmd(std::initializer_list<std::uint8_t> bytes) {
  std::string s;
  for (std::uint8_t b : bytes) s += static_cast<char>(b);
  return s;
}


void FillRandom(std::uint8_t* data, std::uint32_t n) {
  std::mt19937 generator(static_cast<std::uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()));
  std::uniform_int_distribution<int> byte(0, 255);
  for (std::uint32_t i = 0; i < n; ++i) data[i] = static_cast<std::uint8_t>(byte(generator));
}

}  // namespace

TProgrammerState::TProgrammerState(ProgrammerLink& link, TMcuSettings& settings) : Link(link), Settings(settings) {
  Link.CODEBuf = Buffers.CODEBuf;
  Link.DATABuf = Buffers.DATABuf;
}

void TProgrammerState::SetStatusPanel(int panel, std::string text) {
  if (panel < 0 || panel > 2) return;
  StatusPanel[panel] = std::move(text);
  if (OnStatusChanged) OnStatusChanged();
}

void TProgrammerState::SetProgressVisible(bool visible) {
  ProgressVisible = visible;
  if (OnStatusChanged) OnStatusChanged();
}

std::string TProgrammerState::HardwareVersionText() const {
  std::string text = " HW:  " + Link.HardwareName + "   v";
  // From the highest byte down, each byte as a decimal number of at least two digits: 0x02070A01
  // becomes 02.07.10.01.
  for (int shift = 24; shift >= 0; shift -= 8) {
    const unsigned byte = (Link.FirmwareVersion >> shift) & 0xFF;
    text += (byte < 10 ? "0" : "") + std::to_string(byte);
    if (shift > 0) text += ".";
  }
  return text;
}

// --- Creation, showing, closing --------------------------------------------

TDeviceForm::TDeviceForm(const TDeviceFormSpec& spec, TProgrammerState& state) : spec_(spec), ed_(*spec.Editor), state_(state) {
  // avr-libc's names of the fuse bits describe the bytes the form writes
  // unless an older device packs its fuses into an instruction of its own.
  info_ = FindProgrammerDevice(spec_.Name);
  // Each named bit sets its place in the fuse word: bit 5 of byte 1 is 1 << 13. A legacy row with
  // NamedBits but another fuse layout gets namedFuses_ here but no knownFuses_ below.
  if (info_ && (!spec_.Legacy || spec_.Legacy->Fuse == TLegacyFuse::Bytes || spec_.Legacy->NamedBits))
    for (int byte = 0; byte < spec_.FuseBytes && byte < 3; ++byte)
      for (int bit = 0; bit < 8; ++bit)
        if (info_->FuseBitNames[static_cast<std::size_t>(byte)][static_cast<std::size_t>(bit)])
          namedFuses_ |= 1u << (8 * byte + bit);
  if (!spec_.Legacy || spec_.Legacy->Fuse == TLegacyFuse::Bytes) knownFuses_ = namedFuses_;
  Label_DevStatus.SetCaption("Idle");
  Label_DevType.SetCaption("Unknown");
  Label_CODEsize.SetCaption("0 K Words");
  Label_DATAsize.SetCaption("0 Bytes");
  GroupBox_LOCK.SetCaption("LOCK Bits:");
  GroupBox_FUSE.SetCaption("FUSE Bits");
  CreateEditors();
  FuseBitsToUI(spec_.DefaultFuse);
  if (!LockLists.empty()) LockListClick(0);
}

TDeviceForm::~TDeviceForm() {
  // A form that was built but never shown holds only defaults; without the restored_ test they
  // would overwrite the stored settings.
  if (restored_ && !saved_) SaveStorage();
}

void TDeviceForm::Show() {
  if (!restored_) {
    RestoreStorage();
    restored_ = true;
  }
  // operator[] adds a false entry for a new device, and the reference writes the final true back
  // into the map. While the entry is true, a rebuilt form of the same device keeps the loaded
  // buffers instead of erasing them.
  bool& shown = state_.DeviceShown[spec_.Name];
  if (shown) return;
  state_.Buffers.EraseAll();
  Label_CODEsize.SetCaption(std::to_string(spec_.CodeSize / 1024) + " K");
  Label_DATAsize.SetCaption(std::to_string(spec_.DataSize) + " Bytes");
  shown = true;
}

void TDeviceForm::Close() {
  SaveStorage();
  state_.DeviceShown[spec_.Name] = false;
}

TComboBox* TDeviceForm::ComboBox(std::string_view name) {
  for (auto* list : {&LockLists, &FuseLists})
    for (auto& c : *list)
      if (c->Name == name) return c.get();
  return nullptr;
}

TCheckBox* TDeviceForm::CheckBox(std::string_view name) {
  for (auto& c : FuseBoxes)
    if (c->Name == name) return c.get();
  return nullptr;
}

TControl* TDeviceForm::FindControl(std::string_view name) {
  if (TControl* c = ComboBox(name)) return c;
  if (TControl* c = CheckBox(name)) return c;
  for (TLabel* l : {&Label_DevStatus, &Label_DevType, &Label_CODEsize, &Label_DATAsize, &Label_LockHint,
                    static_cast<TLabel*>(&GroupBox_LOCK), static_cast<TLabel*>(&GroupBox_FUSE)})
    if (l->Name == name) return l;
  return nullptr;
}


// --- Buffers ---------------------------------------------------------------------

void TDeviceForm::BufferEraseCODE() { std::fill_n(state_.Buffers.CODEBuf.begin(), spec_.CodeSize, 0xFF); }
void TDeviceForm::BufferEraseDATA() { std::fill_n(state_.Buffers.DATABuf.begin(), spec_.DataSize, 0xFF); }
void TDeviceForm::BufferRandomCODE() { FillRandom(state_.Buffers.CODEBuf.data(), spec_.CodeSize); }
void TDeviceForm::BufferRandomDATA() { FillRandom(state_.Buffers.DATABuf.data(), spec_.DataSize); }

// --- Connection -------------------------------------------------------------------

void TDeviceForm::SetGroupsEnabled(bool enabled) {
  GroupBox_LOCK.SetEnabled(enabled);
  GroupBox_FUSE.SetEnabled(enabled);
}

bool TDeviceForm::Batch(std::initializer_list<std::uint8_t> bytes, std::uint16_t count, std::uint16_t replyBytes,
                        std::uint16_t instrBytes, std::uint16_t wait) {
  return Batch(std::vector<std::uint8_t>(bytes), count, replyBytes, instrBytes, wait);
}

// data holds count instructions of instrBytes each, and each returns replyBytes: the signature
// read passes 9 bytes as 3 instructions of 3 with 1 reply byte each. The bytes and the three
// numbers have to agree.
bool TDeviceForm::Batch(const std::vector<std::uint8_t>& data, std::uint16_t count, std::uint16_t replyBytes,
                        std::uint16_t instrBytes, std::uint16_t wait) {
  return state_.Link.SendIspBatch(data.data(), static_cast<std::uint16_t>(data.size()), count, replyBytes, instrBytes,
                                  wait);
}

// A programmer command with one reply byte, run at once.
void TDeviceForm::Command(std::initializer_list<std::uint8_t> bytes) {
  state_.Link.UsbCmdAdd(Cmd(bytes), 1, 0);
  state_.Link.UsbCmdExecute();
}

void TDeviceForm::Message(const std::string& text, const char* caption, unsigned flags) {
  if (spec_.Route == TMessageRoute::Box)
    state_.Link.MessageBox(text, caption, flags);
  else
    state_.MsgBoxOrLog(text, caption, flags);
}

// Only a position that was just read from the environment's key of the
// settings file is converted: a list the form does not store keeps its own
// position, and the form's own stored position is in its own order already;
// either would otherwise move on at every job.
void TDeviceForm::ConvertStoredPositions() {
  const auto& steps = spec_.PositionSteps;
  if (TComboBox* cksel = ComboBox("ComboBox_CKSEL"); cksel && RestoredItemIndex("ComboBox_CKSEL"))
    cksel->SetItemIndex(ConvertStoredPosition(steps, false, cksel->ItemIndex()));
  const bool reversed = std::any_of(steps.begin(), steps.end(),
                                    [](const TPositionStep& s) { return s.What == TPositionStep::BootszReversed; });
  if (TComboBox* bootsz = ComboBox("ComboBox_BOOTSZ"); bootsz && reversed && RestoredItemIndex("ComboBox_BOOTSZ"))
    bootsz->SetItemIndex(ConvertStoredPosition(steps, true, bootsz->ItemIndex()));
  // SetItemIndex runs no click handler, so rows that need it refresh the clock controls here,
  // after CKSEL has its final position.
  if (std::any_of(steps.begin(), steps.end(),
                  [](const TPositionStep& s) { return s.What == TPositionStep::StartupRefresh; }))
    UpdateClockControls();
}

// Clearing the flag makes this run once per request: a job can call it, put its own LOCK or FUSE
// value into the controls, and the call in ConnectDevice then returns at once instead of restoring
// over that value.
void TDeviceForm::RestorePendingStorage() {
  if (!state_.ReloadStorageFlag) return;
  RestoreStorage();
  ConvertStoredPositions();
  state_.ReloadStorageFlag = false;
  state_.StoredSettingsRestored = true;
}

// True means the link is open, the chip answers and the lock and fuse groups are disabled; the
// caller has to end with a disconnect. After false there is no connection left to close.
bool TDeviceForm::ConnectDevice() {
  ProgrammerLink& link = state_.Link;
  RestorePendingStorage();
  if (!link.OpenDevice()) return false;
  SetGroupsEnabled(false);
  // For failures before programming mode: queued commands are dropped so that they cannot go out
  // with a later run, and the link closes without the commands that DisconnectDevice sends.
  auto giveUp = [&] {
    link.ProgQueue().ByteCount = 0;
    link.ProgQueue().Records.clear();
    SetGroupsEnabled(true);
    link.CloseDevice();
    return false;
  };
  if (!link.ProgrammerHasId(kProgrammerId)) {
    Message(std::string("Device currently selected is not  [") + kProgrammerId + "] !", "Error", MB_ICONERROR);
    return giveUp();
  }
  if (!link.CheckProgrammerFirmware(kProgrammerId, kLowestFirmware, 0xFFFFFFFF)) return giveUp();
  state_.SetStatusPanel(2, state_.HardwareVersionText());
  const bool newFirmware = link.FirmwareVersion > kFirmware2_7_10_0;
  if (newFirmware) {
    Command({1, 4});
    if (link.Prog().BrownOutFlag == 1) Message(kBrownOutText, "Warning", MB_ICONWARNING);
  }
  link.UsbCmdAdd(Cmd({5, link.SpiClockDivider(spec_.SpiFactor)}), 1, 0);
  if (!spec_.ConnectExtraRecord.empty())
    link.UsbCmdAdd(std::string(spec_.ConnectExtraRecord.begin(), spec_.ConnectExtraRecord.end()), 1, 0);
  link.UsbCmdAdd(Cmd({4, newFirmware ? spec_.ModeByteNew : spec_.ModeByteOld}), 0, 0);
  link.UsbCmdAdd(Cmd({1, 1}), 1, 0);
  link.UsbCmdAdd(Cmd({0x0E, 0x14}), 1, 0);
  link.UsbCmdExecute();
  if (!EnterProgrammingMode()) {
    DisconnectDevice();
    Message("Can not synchronize device with programmer.", "Error", MB_ICONERROR);
    return false;
  }
  if (!ReadSignature()) {
    DisconnectDevice();
    Message("Can not read signature bytes.", "Error", MB_ICONERROR);
    return false;
  }
  const std::string names = SignatureToDeviceNames(link.Prog().SignatureWord);
  // Each name ends with a colon and is compared whole, so ATmega328 in the list does not pass for
  // ATmega328P. A last piece without a colon is ignored.
  for (std::size_t from = 0; from < names.size();) {
    const std::size_t colon = names.find(':', from);
    if (colon == std::string::npos) break;
    if (names.compare(from, colon - from, spec_.Name) == 0) {
      Label_DevType.SetCaption(spec_.Name);
      return true;
    }
    from = colon + 1;
  }
  Label_DevType.SetCaption("Unknown");
  // Always a question, in log mode too; a job without a user answers No.
  if (link.MessageBox("Device detected [" + names + "] is not " + spec_.Name + "\r\nContinue anyway ?", "Warning !",
                      MB_ICONWARNING | MB_YESNO) == IDYES)
    return true;
  DisconnectDevice();
  return false;
}

// Sends the first two bytes of the AVR Programming Enable instruction and reads the other two; a
// synchronized chip echoes 0x53 in the third byte, which is Reply(0). Gives up after 32 tries, or
// at once when a batch fails.
bool TDeviceForm::EnterProgrammingMode() {
  // Between two tries the chip is reset (06 00; 05 00 for the small devices).
  // Newer firmware on the stepping devices also gets a rising step value
  // after the ninth unanswered try, and once more after the loop.
  const std::uint8_t reset = spec_.Enable == TEnableVariant::B ? 5 : 6;
  const bool stepping = spec_.Enable == TEnableVariant::C && state_.Link.FirmwareVersion > kFirmware2_8_11_9;
  std::uint16_t value = 0;
  bool echoed = false;
  for (int tries = 0; tries < 32; ++tries) {
    if (!Batch({0xAC, 0x53}, 1, 2, 2, 0)) break;
    if (Reply(0) == 0x53) {
      echoed = true;
      break;
    }
    Command({reset, 0});
    if (stepping && tries >= 8) {
      // The ninth try, index 8, gives 128, sent as 0x80, 0x00; the last, index 31, gives 496, sent
      // as 0xF0, 0x01.
      value = static_cast<std::uint16_t>(tries * 16);
      Command({0x0C, static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)});
    }
  }
  // This step also runs after an echo: if the last unanswered try gave 144, 160 is sent here. A
  // chip that answered within nine tries leaves value at 0 and gets none.
  if (value != 0) {
    value = static_cast<std::uint16_t>(value + 16);
    Command({0x0C, static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)});
  }
  return echoed;
}

// The third byte of each instruction is the signature address, 0 to 2; an ATmega328P answers 1E,
// 95, 0F.
bool TDeviceForm::ReadSignature() { return Batch({0x30, 0, 0, 0x30, 0, 1, 0x30, 0, 2}, 3, 1, 3, 0); }

void TDeviceForm::DisconnectDevice() {
  SetGroupsEnabled(true);
  Command({1, 2});
  state_.Link.Pause(0.2);
  if (spec_.ResetAtDisconnect) {
    Command({6, 1});
    state_.Link.Pause(0.2);
  }
  state_.Link.CloseDevice();
}

// After true the link is already closed and the caller has to return without EndOperation. A
// failed batch raises the same flag as an abort by the user, so this check catches both.
bool TDeviceForm::CheckAbort() {
  if (!state_.Link.AbortFlag) return false;
  state_.Link.AbortFlag = false;
  DisconnectDevice();
  Status("Idle");
  return true;
}

void TDeviceForm::EndOperation() {
  state_.Link.AbortFlag = false;
  DisconnectDevice();
  Status("Idle");
}

// Builds one write instruction per fuse byte, low byte first: 0xFFD962 with 3 bytes gives AC A0 00
// 62, AC A8 00 D9, AC A4 00 FF. A count outside 0 to 3 is clamped, and 0 gives an empty batch.
std::vector<std::uint8_t> TDeviceForm::FuseByteWrites(std::uint32_t fuses, int bytes) {
  static constexpr std::uint8_t kCommand[3] = {0xA0, 0xA8, 0xA4};
  const std::size_t n = static_cast<std::size_t>(std::clamp(bytes, 0, 3));
  // Sized once and filled in place: at most three instructions of four bytes.
  std::vector<std::uint8_t> data(4 * n);
  for (std::size_t i = 0; i < n; ++i) {
    data[4 * i] = 0xAC;
    data[4 * i + 1] = kCommand[i];
    data[4 * i + 2] = 0x00;
    data[4 * i + 3] = static_cast<std::uint8_t>(fuses >> (8 * i));
  }
  return data;
}

bool TDeviceForm::WriteFuseBytes(std::uint32_t f) {
  if (spec_.Legacy) return LegacyWriteFuse(f);
  const std::vector<std::uint8_t> data = FuseByteWrites(f, spec_.FuseBytes);
  return Batch(data, static_cast<std::uint16_t>(data.size() / 4), 0, 4, spec_.FuseWait());
}

bool TDeviceForm::WriteLockByte(std::uint32_t lock) {
  if (spec_.Legacy) return LegacyWriteLock(lock);
  // The OR leaves only bits 1 and 2 of the lock value open, and they travel in the second byte:
  // 0x02 is sent as AC FB 00 00.
  if (spec_.Lock == TLockStep::LockInSecondByte)
    return Batch({0xAC, static_cast<std::uint8_t>((lock | 0xF9) & 0xFF), 0x00, 0x00}, 1, 0, 4, spec_.LockWait());
  return Batch({0xAC, 0xE0, 0x00, static_cast<std::uint8_t>(lock)}, 1, 0, 4, spec_.LockWait());
}

// A chip erase leaves AVR fuses alone, so the default word is written explicitly. A write with
// WriteFUSE off therefore ends with the default fuses, not with those the chip had before.
bool TDeviceForm::StandardErase() {
  if (spec_.Legacy) return LegacyErase();
  if (!Batch({0xAC, 0x80, 0x00, 0x00}, 1, 0, 4, 0)) return false;
  Command({0x0E, 0x14});
  return WriteFuseBytes(spec_.DefaultFuse);
}

// The small devices leave programming mode at the erase: word 0 is
// written, the chip erased again and reset, and programming mode entered
// anew before the default fuse byte goes in.
bool TDeviceForm::ReentryErase() {
  if (spec_.Legacy) return LegacyErase();
  if (!Batch({0xAC, 0x80, 0x00, 0x00}, 1, 0, 4, 0)) return false;
  Command({0x0E, 0x32});
  bool ok = Batch({0x40, 0x00, 0x00, 0xFF, 0x48, 0x00, 0x00, 0xFF}, 2, 0, 4, 8);
  // Batch stands left of && so that the second erase runs even when the word write failed; ok
  // still carries that failure to the end.
  ok = Batch({0xAC, 0x80, 0x00, 0x00}, 1, 0, 4, 0) && ok;
  Command({0x0E, 0x32});
  Command({0x06, 0x00});
  if (!EnterProgrammingMode()) return false;
  return WriteFuseBytes(spec_.DefaultFuse) && ok;
}

bool TDeviceForm::ChipErase() {
  ProgrammerLink& link = state_.Link;
  if (state_.PreserveDATA) {
    // The copy replaces what DATABuf held, so a DATA write later in the same operation writes the
    // chip's own EEPROM content again.
    link.UsbReadDATA(spec_.DataSize, state_.Buffers.DATABuf);
    // An abort here would erase the chip with a partial copy of its EEPROM:
    // the operation ends before the erase.
    if (link.AbortFlag) return false;
    link.Pause(0.25);
  }
  bool ok = spec_.Erase == TEraseForm::Reentry ? ReentryErase() : StandardErase();
  if (state_.PreserveDATA) {
    // The copy goes back whatever became of the erase: a failed batch has
    // set the abort flag, which would stop the write after its first piece
    // and lose the rest of the EEPROM. The flag is set again afterwards.
    const bool aborted = link.AbortFlag;
    link.AbortFlag = false;
    if (!link.UsbProgramDATA(spec_.DataSize)) ok = false;
    // Either abort counts: the one saved above and a new one during the write back.
    link.AbortFlag = link.AbortFlag || aborted;
    link.Pause(0.25);
  }
  return ok;
}

// --- Operations ---------------------------------------------------------------------

namespace {

// Joins reply bytes low byte first: 62, D9, FF become 0xFFD962. from skips replies of other
// instructions, such as the lock byte at 0 in ReadDevice.
std::uint32_t FuseWord(const std::array<std::uint8_t, 512>& reply, std::size_t from, int bytes) {
  std::uint32_t word = 0;
  for (int i = 0; i < bytes; ++i) word |= static_cast<std::uint32_t>(reply[from + static_cast<std::size_t>(i)]) << (8 * i);
  return word;
}

// The fuse read instructions, low byte first: 50 00 00, 58 08 00, 50 08 00.
std::vector<std::uint8_t> FuseReads(int bytes) {
  static constexpr std::uint8_t kReads[3][3] = {{0x50, 0, 0}, {0x58, 8, 0}, {0x50, 8, 0}};
  std::vector<std::uint8_t> data;
  for (int i = 0; i < bytes; ++i) data.insert(data.end(), kReads[i], kReads[i] + 3);
  return data;
}

}  // namespace

// Reads straight into the program's buffers, so an abort part way can leave them with a mix of new
// and old bytes.
void TDeviceForm::ReadDevice() {
  ProgrammerLink& link = state_.Link;
  link.AbortFlag = false;
  if (!ConnectDevice()) return;
  Status("Reading CODE");
  link.UsbReadCODE(spec_.CodeSize, state_.Buffers.CODEBuf);
  if (CheckAbort()) return;
  Status("Reading DATA");
  link.UsbReadDATA(spec_.DataSize, state_.Buffers.DATABuf);
  if (CheckAbort()) return;
  // A failed batch leaves the controls as they are.
  const int n = spec_.FuseBytes;
  if (LegacyLockFuse()) {
    if (LegacyReadLockFuse()) return;
  } else if (n == 1) {
    Status("Reading LOCK bits");
    if (Batch({0x58, 0, 0}, 1, 1, 3, 0)) LockBitsToUI(Reply(0));
    if (CheckAbort()) return;
    Status("Reading FUSE bits");
    if (Batch({0x50, 0, 0}, 1, 1, 3, 0)) FuseBitsToUI(Reply(0));
  } else {
    Status("Reading LOCK & FUSE bits");
    std::vector<std::uint8_t> data = {0x58, 0, 0};
    const std::vector<std::uint8_t> fuses = FuseReads(n);
    data.insert(data.end(), fuses.begin(), fuses.end());
    // One batch of n + 1 instructions: with 3 fuse bytes that is 12 bytes sent and 4 replies, the
    // lock byte at 0 and the fuses from 1.
    if (Batch(data, static_cast<std::uint16_t>(n + 1), 1, 3, 0)) {
      LockBitsToUI(Reply(0));
      FuseBitsToUI(FuseWord(link.Prog().IspReply, 1, n));
    }
  }
  EndOperation();
}

// Reads into separate buffers, so the contents to compare against survive. CODE and DATA count
// differing bytes, LOCK and FUSE are 0 or 1; an abort clears the counters set so far, as a partial
// read would show false differences.
void TDeviceForm::VerifyDevice(int, bool& Aborted) {
  ProgrammerLink& link = state_.Link;
  TProgrammerState& s = state_;
  s.VerifyErrorsCODE = s.VerifyErrorsDATA = s.VerifyErrorsLOCK = s.VerifyErrorsFUSE = 0;
  Aborted = false;
  link.AbortFlag = false;
  if (!ConnectDevice()) {
    // Nothing was compared: the verification counts as aborted.
    Aborted = true;
    return;
  }
  auto differences = [](const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, std::uint32_t n) {
    std::int32_t count = 0;
    for (std::uint32_t i = 0; i < n; ++i) count += a[i] != b[i];
    return count;
  };
  const bool separate = spec_.FuseBytes == 1;
  if (s.VerifyCODE) {
    Status("Verifying CODE");
    link.UsbReadCODE(spec_.CodeSize, s.Buffers.CODEReadBuf);
    s.VerifyErrorsCODE = differences(s.Buffers.CODEReadBuf, s.Buffers.CODEBuf, spec_.CodeSize);
    if (CheckAbort()) {
      s.VerifyErrorsCODE = 0;
      Aborted = true;
      return;
    }
  }
  if (s.VerifyDATA) {
    Status("Verifying DATA");
    link.UsbReadDATA(spec_.DataSize, s.Buffers.DATAReadBuf);
    s.VerifyErrorsDATA = differences(s.Buffers.DATAReadBuf, s.Buffers.DATABuf, spec_.DataSize);
    if (CheckAbort()) {
      s.VerifyErrorsCODE = s.VerifyErrorsDATA = 0;
      Aborted = true;
      return;
    }
  }
  const bool own = LegacyLockFuse();
  if (own && LegacyVerifyLockFuse(Aborted)) return;
  if (s.VerifyLOCK && !own) {
    Status(separate ? "Reading LOCK bits" : "Verifying LOCK bits");
    // The result needs no test: a failed batch sets AbortFlag, and the check below then discards a
    // comparison with an old reply.
    Batch({0x58, 0, 0}, 1, 1, 3, 0);
    if (!LockBitsMatch(Reply(0))) s.VerifyErrorsLOCK = 1;
    if (CheckAbort()) {
      s.VerifyErrorsCODE = s.VerifyErrorsDATA = s.VerifyErrorsLOCK = 0;
      Aborted = true;
      return;
    }
  }
  if (s.VerifyFUSE && !own) {
    Status(separate ? "Reading FUSE bits" : "Verifying FUSE bits");
    Batch(FuseReads(spec_.FuseBytes), static_cast<std::uint16_t>(spec_.FuseBytes), 1, 3, 0);
    if (!FuseBitsMatch(FuseWord(link.Prog().IspReply, 0, spec_.FuseBytes))) s.VerifyErrorsFUSE = 1;
    if (CheckAbort()) {
      s.VerifyErrorsCODE = s.VerifyErrorsDATA = s.VerifyErrorsLOCK = s.VerifyErrorsFUSE = 0;
      Aborted = true;
      return;
    }
  }
  EndOperation();
}

void TDeviceForm::LogWrittenBits(bool lock, std::uint32_t value, bool fromForm) {
  ProgrammerLink& link = state_.Link;
  if (!link.LogMode) return;
  const char* bits = lock ? "LOCK" : "FUSE";
  char hex[16];
  // Two hex digits for each byte: a lock value prints as 0xDE, three fuse bytes as 0xFFD962. max
  // keeps two digits for a row with no fuse bytes.
  std::snprintf(hex, sizeof hex, "0x%0*X", lock ? 2 : 2 * std::max(spec_.FuseBytes, 1),
                static_cast<unsigned>(lock ? value & 0xFF : value));
  std::string source;
  const std::string form = "the device form of " + spec_.Name;
  const std::string stored =
      "its settings in \"" + state_.Settings.FileName() + "\", section [Form_" + spec_.Name + "]";
  const std::string none = std::string(", as the job gave no -") + bits + " value";
  // The order matters: a job value wins over everything, and the default is named before the
  // stored settings because without editors no setting reaches the fuse word.
  if (lock ? state_.JobLockGiven : state_.JobFuseGiven)
    source = std::string("the job's -") + bits + " value";
  else if (!fromForm)
    source = "the device's default FUSE bits (its form has no FUSE editors)" + none;
  else if (state_.StoredSettingsRestored)
    source = form + " (" + stored + ")" + none;
  else
    source = form + " (" + stored + ", or as changed in the window)" + none;
  // Which bits the chip gets, and where they came from.
  link.JobLog.push_back(std::string("\r\n") + bits + " bits written: " + hex + ", from " + source + ".");
}

// The lock byte is written last because lock modes can block further programming of the memories
// and fuses; the erase comes first because it also clears the old lock bits.
bool TDeviceForm::ProgramDevice() {
  ProgrammerLink& link = state_.Link;
  link.AbortFlag = false;
  if (!ConnectDevice()) return false;
  if (!ChipErase()) {
    EndOperation();
    return false;
  }
  // An abort leaves a chip half written: the job says where it stopped.
  auto cutShort = [&](const std::string& where) {
    if (!CheckAbort()) return false;
    if (link.LogMode) link.JobLog.push_back("\r\nWrite cut short " + where + ".");
    return true;
  };
  auto at = [&](const char* memory, std::uint32_t address) {
    char text[48];
    std::snprintf(text, sizeof text, "at %s address 0x%05X", memory, static_cast<unsigned>(address));
    return std::string(text);
  };
  if (state_.WriteCODE) {
    Status("Programming CODE");
    link.UsbProgramCODE(spec_.CodeSize, spec_.PageBytes());
  }
  // The log names the last step that ran: with WrittenUpTo at 0x80 the text is "at CODE address
  // 0x00080"; with CODE switched off the abort came before the DATA.
  if (cutShort(state_.WriteCODE ? at("CODE", link.WrittenUpTo) : "before the DATA")) return false;
  if (state_.WriteDATA) {
    Status("Programming DATA");
    link.UsbProgramDATA(spec_.DataSize);
  }
  if (cutShort(state_.WriteDATA ? at("DATA", link.WrittenUpTo) : "before the FUSE bits")) return false;
  bool ok = true;
  // Devices without fuse bits have no fuse step.
  const bool fuseStep = !spec_.Legacy || spec_.Legacy->Fuse != TLegacyFuse::None;
  if (state_.WriteFUSE && fuseStep) {
    Status(spec_.LongWriteTexts ? "Programming FUSE bits" : "Prog. FUSE bits");
    // An index of -1 stands for no field value, so no fuse word is built; the lock step below
    // still runs and the operation returns false.
    const bool complete = std::none_of(FuseLists.begin(), FuseLists.end(),
                                       [](const auto& list) { return list->ItemIndex() < 0; });
    if (!complete) {
      state_.MsgBoxOrLog(kFuseSelectionMissing, "Error", MB_ICONERROR);
      ok = false;
    } else {
      // A form without fuse editors keeps the device's default fuses.
      const bool editors = !FuseBoxes.empty() || !FuseLists.empty();
      const std::uint32_t fuses = editors ? FuseBitsFromUI() : spec_.DefaultFuse;
      LogWrittenBits(false, fuses, editors);
      ok = WriteFuseBytes(fuses);
    }
  }
  if (cutShort("before the LOCK bits")) return false;
  if (state_.WriteLOCK) {
    Status(spec_.LongWriteTexts ? "Programming LOCK bits" : "Prog. LOCK bits");
    // The lock byte comes last: an Escape during its batch is dropped with
    // the end of the operation, while a batch that failed fails the write.
    const std::uint32_t lock = LockBitsFromUI();
    LogWrittenBits(true, lock, true);
    if (!WriteLockByte(lock)) ok = false;
  }
  EndOperation();
  return ok;
}

void TDeviceForm::EraseDevice() {
  state_.Link.AbortFlag = false;
  if (!ConnectDevice()) return;
  Status("Erasing...");
  ChipErase();
  EndOperation();
}

// Sends no commands, unlike DisconnectDevice: it only frees the controls and closes the link.
void TDeviceForm::RecoverFromError() {
  SetGroupsEnabled(true);
  state_.Link.Pause(0.2);
  state_.Link.CloseDevice();
}

// --- Select routines -------------------------------------------------------------------

bool ActivateDeviceForm(TProgrammerState& state, std::unique_ptr<TATForm>& current, std::string_view device) {
  const TDeviceFormSpec* spec = FindDeviceFormSpec(device);
  // An unknown device leaves the current form and the link settings untouched.
  if (!spec) return false;
  // The assignment destroys the old form, whose destructor may still save its settings, before
  // Show restores them into the new one.
  current = std::make_unique<TDeviceForm>(*spec, state);
  state.Link.CurrentCodeSize = spec->CodeSize;
  current->Show();
  state.SetStatusPanel(0, " Device: " + state.DeviceListText);
  state.SetProgressVisible(true);
  state.Link.CodeWriteWait = spec->CodeWriteWait;
  state.Link.DataWriteWait = spec->DataWriteWait;
  return true;
}

}  // namespace qb::programmer
