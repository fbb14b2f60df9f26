// The link to the USB programmer: the list of attached programmers, opening
// and closing one, the two command queues that carry the protocol's records,
// and the programming transfers built on them (serial-programming batches,
// flash and EEPROM blocks, identity and firmware checks). One thread; every
// wait lets the program's events run through the event pump, so a key press
// or an unplugged programmer is seen in the middle of an operation.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "programmer/link/seams.h"
#include "programmer/link/transport.h"

namespace qb::programmer {

// A failed request of the programming queue; the device operation ends.
class EInvalidStartUser : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One attached programmer.
struct TDevice {
  std::string Path;
  std::string Description;
  std::uint32_t DriverVersion = 0;
  double Stamp = 0;  // days since 30.12.1899
  bool Selected = false;
};

// One queued record: sub-commands (code byte and arguments), the reply bytes
// it expects through the control interface and the bulk-in bytes it expects.
struct TUsbCmd {
  std::string Cmd;
  std::uint32_t EP2ReplyLen = 0;
  std::uint32_t EP3ReplyLen = 0;
};

inline constexpr std::size_t kQueueCapacity = 32768;
inline constexpr std::size_t kMaxCmdLength = 63;
inline constexpr std::size_t kBulkBufferSize = 512;

struct TUsbCmdQueue {
  std::uint32_t ByteCount = 0;
  std::array<std::uint8_t, 2048> Reply{};
  std::deque<TUsbCmd> Records;
};

// Results of the programming queue, each written only by its sub-command.
struct TProgResults {
  std::uint8_t BrownOutFlag = 0;     // 01
  std::uint8_t IspStatus = 0;        // 03
  std::array<std::uint8_t, 512> IspReply{};  // 03: the batch's answers
  std::uint32_t SignatureWord = 0;   // 03: IspReply[0..3], big-endian
  std::uint8_t Status5 = 0, Status6 = 0;
  std::uint8_t CodeWriteStatus = 0;  // 07
  std::array<std::uint8_t, 512> CodeReadData{};  // 08
  std::uint8_t DataWriteStatus = 0;  // 09
  std::array<std::uint8_t, 512> DataReadData{};  // 0A
  std::uint8_t Status11 = 0, Status12 = 0, Status14 = 0;
  std::array<std::uint8_t, 4> FirmwareBytes{};   // 10 02
  std::array<std::uint8_t, 28> HardwareNameBytes{};  // 10 01
};

// Results of the system queue.
struct TSysResults {
  std::uint32_t InfoPos = 0;
  std::array<std::uint8_t, 1024> InfoBlock{};
  std::uint8_t InfoPresent = 0;
};

// The message of a failed call into the driver.
inline constexpr const char* kDriverCallError = "Error in call to Device driver";

// The identity text the programmer stores and answers with.
inline constexpr const char* kProgrammerId = "Brancote prog - AVR";
inline constexpr std::uint32_t kLowestFirmware = 0x0205080F;

class ProgrammerLink {
 public:
  ProgrammerLink(UsbTransport& transport, LinkClock& clock, EventPump& pump, Prompt& prompt);
  ~ProgrammerLink();
  ProgrammerLink(const ProgrammerLink&) = delete;
  ProgrammerLink& operator=(const ProgrammerLink&) = delete;

  // --- Device list, opening and closing -------------------------------
  // Rebuilds the device list from the transport; the refresh follows at the
  // next ProcessMessages.
  void Enumerate();
  // Completes and sorts the list (the posted refresh).
  void Refresh();
  int SelectedDeviceIndex() const;
  // The user picks line `index` of the device list.
  void ListBox_DevicesClick(int index);
  const std::vector<TDevice>& Devices() const { return devices_; }
  std::vector<TDevice>& MutableDevices() { return devices_; }
  // "WDM Internal Version: 1.02.00003" of the selected programmer.
  std::string DriverVersionText() const;
  bool OpenDevice();
  void CloseDevice();
  bool IsOpen() const;
  const std::string& OpenPath() const { return openPath_; }
  // Runs the events for that long, or once when SettlePauses is off.
  void Pause(double seconds);
  // The pauses give a real programmer and its chip time to settle (after
  // the opening, at the disconnection, around the EEPROM copy of an erase);
  // the emulated programmer of a chip folder answers at once and needs none.
  bool SettlePauses = true;
  bool SetTransferSize(std::uint32_t length);
  bool SendCommand(std::uint32_t code);
  bool ReadReply(std::uint32_t code, std::uint32_t& count);
  void ReportDriverError(const std::string& message);
  void ParseInfoBlock(std::vector<std::string>& lines) const;
  static bool IsWow64() { return false; }
  int MsgBoxOrLog(const std::string& text, const std::string& caption, unsigned flags);
  // A message box that is shown in log mode as well.
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    return prompt_.MessageBox(text, caption, flags);
  }
  // Runs pending events: the event pump, the transport's device notices and
  // a posted refresh.
  void ProcessMessages();

  // --- Command queues ---------------------------------------------------
  void UsbCmdAdd(std::string_view cmd, std::uint32_t ep2, std::uint32_t ep3);
  void UsbSysCmdAdd(std::string_view cmd, std::uint32_t ep2, std::uint32_t ep3);
  void UsbCmdExecute();
  void UsbSysCmdExecute();
  bool UsbPipeWrite(const std::uint8_t* buffer, std::uint32_t& count);
  bool UsbPipeRead(std::uint8_t* buffer, std::uint32_t& expected);
  bool UsbSysPipeRead(std::uint8_t* buffer, std::uint32_t& expected);
  TUsbCmdQueue& ProgQueue() { return prog_; }
  TUsbCmdQueue& SysQueue() { return sys_; }
  TProgResults& Prog() { return progResults_; }
  TSysResults& Sys() { return sysResults_; }

  // --- Programming transfers ------------------------------------------
  bool SendIspBatch(const std::uint8_t* data, std::uint16_t length, std::uint16_t count, std::uint16_t replyBytes,
                    std::uint16_t instrBytes, std::uint16_t wait);
  void UsbReadCODE(std::uint32_t size, std::span<std::uint8_t> buffer);
  bool UsbProgramCODE(std::uint32_t size, std::uint16_t pageBytes);
  void UsbReadDATA(std::uint32_t size, std::span<std::uint8_t> buffer);
  bool UsbProgramDATA(std::uint32_t size);
  bool ProgrammerHasId(const std::string& id);
  bool CheckProgrammerFirmware(const std::string& id, std::uint32_t lowest, std::uint32_t highest);
  std::string ProgrammerNameText() const;
  std::uint32_t ProgrammerFirmwareVersion() const;
  std::uint8_t SpiClockDivider(std::uint32_t n) const;

  // --- Link state the main window and the device forms share ------------
  bool AbortFlag = false;
  bool DriverErrorFlag = false;
  bool LogMode = false;
  std::vector<std::string> JobLog;
  std::uint32_t ProgressPos = 0, ProgressMax = 0;
  // How far the last flash or EEPROM write went: the address after its last
  // block sent (or passed over as blank).
  std::uint32_t WrittenUpTo = 0;
  std::uint32_t BlockSize = 512;
  std::uint16_t CodeWriteWait = 0, DataWriteWait = 0;
  double TargetClockMHz = 8.0;
  std::string HardwareName;
  std::uint32_t FirmwareVersion = 0;
  // The current device form's CODE size; above 0x20000 bytes the flash
  // transfers use the extended address byte.
  std::uint32_t CurrentCodeSize = 0;
  // The CODE and DATA images the writes take their bytes from.
  std::span<const std::uint8_t> CODEBuf, DATABuf;
  // Called after every refresh of the device list (the dialog and the
  // status bar redraw), and when the progress position moves.
  std::function<void()> OnDevicesChanged;
  std::function<void()> OnProgress;
  // Told of every driver event: a programmer opened or closed (information)
  // and every reported failure (error) with the system's code and text.
  struct TDriverEvent {
    bool Error = false;
    std::string Text;
    std::uint32_t Code = 0;
    std::string SystemText;
  };
  std::function<void(const TDriverEvent&)> OnDriverEvent;

  static std::string FlashFailureText();

 private:
  bool ValidRecord(const TUsbCmd& record, bool system) const;
  void QueueAppend(TUsbCmdQueue& queue, std::string_view cmd, std::uint32_t ep2, std::uint32_t ep3);
  bool BulkRead(TUsbCmdQueue& queue, std::uint8_t* buffer, std::uint32_t& expected, double limit);
  std::uint8_t TakeResultByte(TUsbCmdQueue& queue, std::uint32_t ep2);
  void TakeResultBytes(TUsbCmdQueue& queue, std::uint32_t ep2, std::uint8_t* to, std::size_t n);
  void CommandFault(TUsbCmdQueue& queue);
  void SetProgress(std::uint32_t position);
  // Writes the transfer block and runs the command that takes it until the
  // status comes back 0; after five failed tries sets the abort flag, shows
  // `failure` and returns false.
  bool SendBlock(const std::function<void()>& queueCommand, const std::uint8_t& status, const std::string& failure);
  // Reads `size` bytes block by block: `queueRead` queues the record for
  // one block, whose bytes the run leaves in `data`.
  void ReadBlocks(std::uint32_t size, std::span<std::uint8_t> buffer,
                  const std::function<void(std::uint32_t address, std::uint32_t n)>& queueRead,
                  const std::array<std::uint8_t, 512>& data);
  void SendExtendedAddress(std::uint32_t address, int& last);
  // False when the transport could not close one of them.
  bool CloseHandles();

  UsbTransport& transport_;
  LinkClock& clock_;
  EventPump& pump_;
  Prompt& prompt_;
  std::vector<TDevice> devices_;
  bool refreshPending_ = false;
  std::string openPath_;
  Handle device_ = kNoHandle, pipeOut_ = kNoHandle, pipeIn_ = kNoHandle;
  TUsbCmdQueue prog_, sys_;
  TProgResults progResults_;
  TSysResults sysResults_;
  std::array<std::uint8_t, 512> transferBlock_{};
  std::uint32_t writeCount_ = 0;
};

}  // namespace qb::programmer
