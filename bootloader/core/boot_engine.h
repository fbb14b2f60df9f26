// What quorBootloader does with a board, without any window: connect and
// have the board identify itself, pick its device and image, open HEX
// files, upload, stop, and the common error and reset path. Every step
// reports itself as history lines; the window and the command line show
// them.
//
// The wire protocol: after a purge the board sends its 16-bit ID, low byte
// first; the program answers a listed ID with "r". From then on the board
// sends 'y' and receives a byte, sends 'x' and receives a byte, and so on for
// every byte of the image and then FillerCount bytes 0xFF, the prompts
// alternating throughout.
//
// Every wait is a polling loop bounded by MaxWaitPolls polls and by
// MaxWaitSeconds, whichever comes first, that runs the pump callback once per
// poll: the window passes its event loop, so it stays responsive, and a click
// on "Disconnect" or "Stop uploading" arrives as a nested call that only sets
// a flag or closes the port. The time bound is what the polls take where
// each is a bare non-waiting read; a pump that sleeps or paints makes the
// polls slower, not the wait longer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bootloader/core/hex_image.h"
#include "bootloader/core/hw_devices.h"
#include "platform/serial_port.h"

namespace qb::bootloader {

inline constexpr int32_t kMaxWaitPolls = 0x190000;
// 0x190000 polls of a bare non-waiting read of the port take about 3 s
// (bench_bootloader: about 1.8 microseconds a poll on a pseudo-terminal).
inline constexpr double kMaxWaitSeconds = 3.0;
inline constexpr uint8_t kStartCommand = 'r';
inline constexpr uint8_t kEvenPrompt = 'y';
inline constexpr uint8_t kOddPrompt = 'x';
inline constexpr uint8_t kFillerByte = 0xFF;
inline constexpr int kProgressStep = 7;
inline constexpr const char* kNoFilesOpened = ": No files opened.";

enum class TBootState { Disconnected, Identifying, Connected, Uploading };

// The order in which the family words are tried; the last word found wins.
enum class TFamilyOrder { Connect, StartUpAndChoice };

// One item of the MCU list: its HTML text and the index in Devices of the
// board it selects (-1 for the first item, which selects nothing).
struct TMcuListItem {
  std::string Html;
  int DeviceIndex = -1;
};

// What the engine tells its view. Every call comes from inside an engine
// operation, on the caller's thread.
class IBootEvents {
 public:
  virtual ~IBootEvents() = default;
  virtual void History(const std::string& line) = 0;
  // The state, the running flag or the port changed: buttons and lamps.
  virtual void StateChanged() {}
  virtual void McuListChanged() {}
  virtual void StatusChanged() {}
  virtual void ProgressChanged(int /*position*/, int /*maximum*/) {}
  // A byte came in / went out (the Rx and Tx lamps).
  virtual void DataReceived() {}
  virtual void DataSent() {}
  // The port has just been opened, before the purge.
  virtual void PortOpened() {}
  // The final task dialog of an upload ("Reset MCU."), shown before the
  // port is closed.
  virtual void UploadFinished(const std::string& /*content*/, const std::string& /*expanded*/) {}
};

class TBootEngine {
 public:
  TBootEngine(platform::ISerialPort& port, IBootEvents& events);

  THwDevices Devices;
  // Polls per wait; tests lower it.
  int32_t MaxWaitPolls = kMaxWaitPolls;
  // Seconds per wait (0: no bound in time), measured by Now.
  double MaxWaitSeconds = kMaxWaitSeconds;
  // Seconds since an arbitrary start, never going back (a steady clock).
  std::function<double()> Now;
  // Run once per poll of every wait.
  std::function<void()> Pump;
  // The system's serial ports, sorted.
  std::function<std::vector<std::string>()> PortList = platform::SystemSerialPorts;

  platform::ISerialPort& Port() { return FPort; }
  TBootState State() const { return FState; }
  bool Running() const { return FRunning; }
  // Busy: identifying or uploading, i.e. inside a polling loop.
  bool Busy() const { return FState == TBootState::Identifying || FState == TBootState::Uploading; }
  uint16_t ReceivedId() const { return FReceivedId; }
  int32_t WaitCount() const { return FWaitCount; }

  THwDevice* SelectedDevice() const { return FSelectedDevice; }
  THexImage* HexImage() const { return FHexImage.get(); }
  // The HEX file the user chose last; every new image is loaded from it.
  const std::string& HexPath() const { return FHexPath; }
  // ": " + the HEX path, or ": No files opened.".
  std::string StatusText() const;
  bool ImageLoaded() const { return FHexImage && FHexImage->Loaded(); }
  // True after the last upload ended with "Completed successfully.".
  bool Completed() const { return FCompleted; }

  const std::vector<TMcuListItem>& McuList() const { return FMcuList; }
  int McuListIndex() const { return FMcuListIndex; }
  bool McuListEnabled() const { return FMcuListEnabled; }

  // The device with this MCU name: exact first, then without regard to case.
  THwDevice* FindMcu(const std::string& name) const;
  // The image class for a board's MCU name, bounded by the board's flash;
  // throws when the name holds no family word.
  static std::unique_ptr<THexImage> MakeImage(const THwDevice& device, TFamilyOrder order);
  // Is `id` the PId of some device of `devices`?
  static bool IdListed(uint16_t id, const THwDevices& devices);

  // The command line of the window: [MCU name [HEX file]]; a board found by
  // its MCU name is selected and shown in the MCU list. Throws what the
  // load throws (the window shows it in the error box).
  void CommandLine(const std::string& programPath, const std::vector<std::string>& arguments);
  // Selects `device`, makes its image (start-up order) and loads it from
  // `path`, which becomes the HEX path. Throws what the load throws.
  void SelectAndLoad(THwDevice* device, const std::string& path);
  // Puts the configured port among the system's ports.
  void CheckComPort();

  // "Connect" / "Waiting... Disconnect" / "Disconnect". With `expected`
  // (the command line's upload), the ID must be that board's and no list is
  // made.
  void Connect(const THwDevice* expected = nullptr);
  // "Change Settings": false (and "Disconnect first.") while the port is open.
  bool SetupPortAllowed();
  // After the set-up dialog: "Setup: Port <name>." or "No COM ports available.".
  void SetupPortDone();
  // A choice in the MCU list.
  void ChooseMcu(int itemIndex);
  // "Browse for HEX", before the open dialog: false with "Connect first." or
  // "Select device first.".
  bool OpenHexAllowed();
  // The file chosen in the open dialog.
  void OpenHexFile(const std::string& path);
  // Files dropped on the window: false when the port is closed (the window
  // then asks to connect first). Throws what the load throws.
  bool DropFiles(const std::vector<std::string>& paths);
  // "Begin uploading" / "Stop uploading".
  void StartOrStopUpload();
  // Ends what is running: a stop request during an upload, the end of the
  // wait during identification.
  void Stop();
  // The common error and reset path.
  void ResetAfterError(const std::exception* error);

 private:
  enum class TWaitEnd { Prompt, Stopped, Timeout };

  void SetState(TBootState state);
  void History(const std::string& line) { FEvents.History(line); }
  void ClosePort();
  void Identify(const THwDevice* expected);
  // Makes the image for `device` and loads it from the HEX path when there is one.
  void SelectDevice(THwDevice* device, TFamilyOrder order);
  void LoadImage(const std::string& path, bool reportMissing);
  bool CanOpenFile();
  void Upload();
  TWaitEnd Wait(uint8_t prompt);
  void Send(uint8_t byte);
  void Progress(int position, int maximum);
  void PumpOnce() {
    if (Pump) Pump();
  }
  double Seconds() const;
  // Whether the wait that began at `start` has lasted its time.
  bool TimeUp(double start) const { return MaxWaitSeconds > 0 && Seconds() - start >= MaxWaitSeconds; }

  platform::ISerialPort& FPort;
  IBootEvents& FEvents;
  TBootState FState = TBootState::Disconnected;
  bool FRunning = false;
  bool FCompleted = false;
  uint16_t FReceivedId = 0;
  int32_t FWaitCount = 0;
  THwDevice* FSelectedDevice = nullptr;
  std::unique_ptr<THexImage> FHexImage;
  std::string FHexPath;
  std::vector<TMcuListItem> FMcuList;
  int FMcuListIndex = 0;
  bool FMcuListEnabled = false;
  int FProgress = 0;
  int FProgressMax = 0;
};

// Round half to even of x * 3.5 for the progress bar's maximum.
int ProgressMaximumFor(size_t length);

}  // namespace qb::bootloader
