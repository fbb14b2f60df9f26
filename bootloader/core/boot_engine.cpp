/*
 * Runs a board's session as a state machine: Disconnected, Identifying, Connected, Uploading and
 * back to Disconnected. Connect opens the port and Identify matches the board's ID to a device,
 * whose name picks the image class; Upload then answers the board's alternating prompts with the
 * image's bytes and the fillers. Identify and Wait poll the port and run the pump between reads,
 * so other methods can be entered while they are on the stack; these talk back through FState,
 * FRunning and the port being open. Errors in a session end in ResetAfterError, which closes the
 * port.
 */
#include "bootloader/core/boot_engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "platform/paths.h"

namespace qb::bootloader {

namespace {

// Folds ASCII letters alone, by adding 32 ('A' 65 becomes 'a' 97), so the result does not depend
// on the locale. The sizes are compared first because std::equal reads b as far as a goes.
bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
         });
}

// An existing name with the extension ".hex" in any letter case. A name
// that is no regular file (a FIFO, a device, a folder) counts too: its load
// refuses it, naming what it is.
bool IsHexFile(const std::string& path) {
  return !path.empty() && SameText(platform::ExtractFileExt(path), ".hex") &&
         (platform::FileExists(path) || platform::DirectoryExists(path));
}

std::string Centered(const std::string& text, const char* closing) {
  return "<p align=\"center\">" + text + closing;
}

}  // namespace

// One step of 7 covers two bytes, hence 3.5 a byte: 4 bytes give 14, 3 bytes give 10.5 and so 10,
// 5 bytes give 17.5 and so 18. The halves go to even under the default rounding mode, which
// nearbyint follows.
int ProgressMaximumFor(size_t length) {
  // x * 3.5 is a whole number or ends in .5: nearest, halves to even.
  return static_cast<int>(std::nearbyint(static_cast<double>(length) * 3.5));
}

TBootEngine::TBootEngine(platform::ISerialPort& port, IBootEvents& events) : FPort(port), FEvents(events) {
  FMcuList.push_back({Centered("Automatic selection", "</p>"), -1});
}

std::string TBootEngine::StatusText() const { return FHexPath.empty() ? kNoFilesOpened : ": " + FHexPath; }

// Where several names differ in case alone, the first in list order is taken. The device stays
// owned by Devices; null means no match.
THwDevice* TBootEngine::FindMcu(const std::string& name) const {
  if (THwDevice* exact = Devices.FindByMcuName(name)) return exact;
  for (const auto& device : Devices.PDevices)
    if (SameText(device->PMcu->PName, name)) return device.get();
  return nullptr;
}

std::unique_ptr<THexImage> TBootEngine::MakeImage(const THwDevice& device, TFamilyOrder order) {
  const std::string& mcu = device.PMcu->PName;
  auto has = [&](const char* word) { return mcu.find(word) != std::string::npos; };
  // Places of the words in the two orders; the highest place found wins.
  struct TFamily {
    bool Found;
    const char* Name;
    int ConnectPlace, ChoicePlace;
  };
  // A name can hold more than one word. With both "AT" and "CEC", Connect takes cec (4 over 3) but
  // a start-up or list choice takes avr (4 over 2). Within one order no two places are equal, so
  // the sequence of the rows does not matter. The search is case-sensitive.
  const TFamily families[] = {{has("MSP432"), "msp432", 1, 1},
                              {has("P16") || has("P18"), "pic", 2, 3},
                              {has("AT"), "avr", 3, 4},
                              {has("CEC"), "cec", 4, 2},
                              {has("STM"), "stm32", 5, 5}};
  const TFamily* chosen = nullptr;
  for (const TFamily& family : families) {
    if (!family.Found) continue;
    const int place = order == TFamilyOrder::Connect ? family.ConnectPlace : family.ChoicePlace;
    const int best = chosen == nullptr ? 0 : (order == TFamilyOrder::Connect ? chosen->ConnectPlace : chosen->ChoicePlace);
    if (place > best) chosen = &family;
  }
  if (chosen == nullptr) throw std::runtime_error("No HEX family for MCU " + mcu + ".");
  std::unique_ptr<THexImage> image = MakeHexImage(chosen->Name, device.PId, device.PMcu->PBlockSize);
  // Nothing the board's flash cannot hold is ever loaded, let alone sent.
  image->SetFlash(device.PMcu->PFlash, mcu);
  return image;
}

bool TBootEngine::IdListed(uint16_t id, const THwDevices& devices) {
  return std::any_of(devices.PDevices.begin(), devices.PDevices.end(),
                     [id](const auto& device) { return device->PId == id; });
}

void TBootEngine::SetState(TBootState state) {
  FState = state;
  FEvents.StateChanged();
}

void TBootEngine::Progress(int position, int maximum) {
  FProgress = position;
  FProgressMax = maximum;
  FEvents.ProgressChanged(position, maximum);
}

// Does nothing on a closed port, so the error path can call it at any stage. A failed close is
// reported, and the caller carries on.
void TBootEngine::ClosePort() {
  if (!FPort.Connected()) return;
  if (!FPort.Close()) History("Unable to close COM port: " + FPort.Settings().Port + ".");
}

// ---- start-up and port ------------------------------------------------------------

void TBootEngine::CommandLine(const std::string& programPath, const std::vector<std::string>& arguments) {
  if (arguments.empty()) return;
  const std::string mcu = arguments[0];
  const std::string path = arguments.size() > 1 ? arguments[1] : std::string();
  const std::string line = programPath + " | " + mcu + " | " + path;
  History(line);
  // Without an existing HEX file the MCU name is not even looked up, and no device is selected.
  if (!IsHexFile(path)) return;
  FHexPath = path;
  FEvents.StatusChanged();
  THwDevice* device = FindMcu(mcu);
  if (device == nullptr) {
    // The path waits for the board that identifies itself at Connect.
    History("Unknown MCU: " + mcu + ".");
    return;
  }
  SelectAndLoad(device, path);
}

void TBootEngine::SelectAndLoad(THwDevice* device, const std::string& path) {
  FHexPath = path;
  FEvents.StatusChanged();
  FSelectedDevice = device;
  // The MCU list shows the device chosen for the board, not "Automatic
  // selection": every board, that one selected, as after an identification.
  FMcuList.clear();
  for (size_t i = 0; i < Devices.PDevices.size(); ++i) {
    FMcuList.push_back({Centered(Devices.PDevices[i]->PName, "</P>"), static_cast<int>(i)});
    if (Devices.PDevices[i].get() == device) FMcuListIndex = static_cast<int>(i);
  }
  FEvents.McuListChanged();
  // Dropped before MakeImage, which can throw: the device just selected must not be left with the
  // previous device's image.
  FHexImage.reset();
  FHexImage = MakeImage(*device, TFamilyOrder::StartUpAndChoice);
  LoadImage(path, true);
}

void TBootEngine::CheckComPort() {
  try {
    const std::vector<std::string> ports = PortList ? PortList() : std::vector<std::string>{};
    std::string& name = FPort.Settings().Port;
    // A configured port that is present stays as it is. With "COM7" stored and only "COM3"
    // present, the history gets "Unknown COM port: COM7." and the setting becomes "COM3".
    if (std::find(ports.begin(), ports.end(), name) != ports.end()) return;
    if (!name.empty()) History("Unknown COM port: " + name + ".");
    if (ports.empty()) {
      name.clear();
      History("No COM ports available.");
    } else {
      name = ports.front();
      History("COM port set to: " + name + ".");
    }
  } catch (const std::exception& e) {
    ResetAfterError(&e);
  }
}

bool TBootEngine::SetupPortAllowed() {
  if (FPort.Connected() || Busy()) {
    History("Disconnect first.");
    return false;
  }
  return true;
}

void TBootEngine::SetupPortDone() {
  const std::string& name = FPort.Settings().Port;
  History(name.empty() ? "No COM ports available." : "Setup: Port " + name + ".");
}

// ---- connect and identification ----------------------------------------------------

void TBootEngine::Connect(const THwDevice* expected) {
  // One entry both connects and disconnects, depending on whether the port is open. During
  // identification the pump can call it again: the inner call closes the port, and the outer
  // Identify then sees that and returns. An upload must be ended through Stop instead, so that
  // state is turned away first.
  try {
    if (FState == TBootState::Uploading) return;
    FReceivedId = 0;
    if (FPort.Connected()) {
      // "Disconnect", also while the identification waits: its loop ends
      // when it finds the port closed.
      ClosePort();
      History("Disconnected.");
      SetState(TBootState::Disconnected);
      return;
    }
    if (!FPort.Open()) {
      const std::string& name = FPort.Settings().Port;
      History(name.empty() ? "No COM ports available." : "Unable to open COM port: " + name + ".");
      return;
    }
    FEvents.PortOpened();
    // Pairing starts from here, so a stale byte would shift every pair: 00 left over before 34 12
    // would read as 0x3400 instead of 0x1234.
    FPort.Purge();
    History("Waiting MCU response...");
    SetState(TBootState::Identifying);
    Identify(expected);
    // Identify normally sets the final state itself. Still Identifying here means that it returned
    // on a closed port without a nested Disconnect having set the state.
    if (FState == TBootState::Identifying) SetState(FPort.Connected() ? TBootState::Connected : TBootState::Disconnected);
  } catch (const std::exception& e) {
    ResetAfterError(&e);
  }
}

double TBootEngine::Seconds() const {
  if (Now) return Now();
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void TBootEngine::Identify(const THwDevice* expected) {
  // The ID's bytes pair by their position since the purge, low byte first,
  // however the reads split them; the ID is tested after each pair.
  FWaitCount = 0;
  const double start = Seconds();
  size_t received = 0;
  uint8_t low = 0;
  bool listed = false;
  while (FPort.Connected() && !listed) {
    uint8_t bytes[2];
    const size_t got = FPort.Read(bytes, 2);
    if (got > 0) FEvents.DataReceived();
    // received runs on across reads, while i starts again with each. If 34 arrives alone and 12
    // with the next read, 34 waits in low and the pair still gives 0x12 << 8 | 0x34 = 0x1234. An
    // unlisted pair is passed over and the next one tried.
    for (size_t i = 0; i < got && !listed; ++i, ++received) {
      if (received % 2 == 0) {
        low = bytes[i];
        continue;
      }
      FReceivedId = static_cast<uint16_t>(low | bytes[i] << 8);
      listed = IdListed(FReceivedId, Devices);
    }
    ++FWaitCount;
    PumpOnce();
    // Tested after the bytes, so an ID completed in the last permitted poll still counts.
    if (FWaitCount >= MaxWaitPolls || TimeUp(start)) break;
  }
  // A nested "Disconnect" closed the port and said so.
  if (!FPort.Connected()) return;
  if (!listed) {
    ClosePort();
    History("Disconnected.");
    SetState(TBootState::Disconnected);
    return;
  }
  // This check comes before the start command, so a board of the wrong kind is not told to begin.
  // The exception lands in Connect, which closes the port.
  if (expected != nullptr) {
    const bool matches = FReceivedId == expected->PId || (FReceivedId == kLegacyDeviceId && expected->PLegacy);
    if (!matches)
      throw std::runtime_error("Device ID " + std::to_string(FReceivedId) + " does not match " +
                               expected->PMcu->PName + ".");
  }
  History("Connected.");
  Send(kStartCommand);
  SetState(TBootState::Connected);
  // The command line has already loaded its image through SelectAndLoad; going on would replace
  // it.
  if (expected != nullptr) return;
  // This ID does not single out one board, so the user has to choose. The heading item shifts the
  // rows, which is why each item carries its own device index; ChooseMcu selects nothing for the
  // heading's -1.
  if (FReceivedId == kLegacyDeviceId) {
    FMcuList.clear();
    FMcuList.push_back({Centered("Select Device", "</p>"), -1});
    for (size_t i = 0; i < Devices.PDevices.size(); ++i) {
      const THwDevice& device = *Devices.PDevices[i];
      if (device.PId == kLegacyDeviceId && device.PLegacy)
        FMcuList.push_back({Centered(device.PName, "</p>"), static_cast<int>(i)});
    }
    FMcuListIndex = 0;
    FMcuListEnabled = true;
    FEvents.McuListChanged();
    return;
  }
  THwDevice* found = Devices.FindById(FReceivedId);
  if (found == nullptr) return;
  FMcuList.clear();
  for (size_t i = 0; i < Devices.PDevices.size(); ++i) {
    FMcuList.push_back({Centered(Devices.PDevices[i]->PName, "</P>"), static_cast<int>(i)});
    if (Devices.PDevices[i].get() == found) FMcuListIndex = static_cast<int>(i);
  }
  FEvents.McuListChanged();
  SelectDevice(found, TFamilyOrder::Connect);
}

void TBootEngine::SelectDevice(THwDevice* device, TFamilyOrder order) {
  FSelectedDevice = device;
  // A board without a family gets no image: an older image of another
  // family must not be uploaded to it.
  FHexImage.reset();
  FHexImage = MakeImage(*device, order);
  if (!FHexPath.empty()) LoadImage(FHexPath, true);
}

void TBootEngine::LoadImage(const std::string& path, bool reportMissing) {
  bool loaded = false;
  try {
    loaded = FHexImage->LoadFromFile(path);
  } catch (...) {
    // A file that fails its checks is not kept for the next image: every
    // Connect would fail on it again.
    FHexPath.clear();
    FEvents.StatusChanged();
    throw;
  }
  if (loaded)
    History("Opened: " + path);
  else if (reportMissing)
    History("File not found: " + path);
}

void TBootEngine::ChooseMcu(int itemIndex) {
  if (Busy() || itemIndex < 0 || itemIndex >= static_cast<int>(FMcuList.size())) return;
  FMcuListIndex = itemIndex;
  const int device = FMcuList[itemIndex].DeviceIndex;
  if (device < 0 || device >= static_cast<int>(Devices.PDevices.size())) return;
  // An error here is reported without a reset: the port stays open and another board can be
  // chosen.
  try {
    SelectDevice(Devices.PDevices[device].get(), TFamilyOrder::StartUpAndChoice);
  } catch (const std::exception& e) {
    History(std::string("Error: ") + e.what());
  }
}

// ---- HEX files --------------------------------------------------------------------

bool TBootEngine::CanOpenFile() {
  if (FHexImage == nullptr) {
    History("Select device first.");
    return false;
  }
  return true;
}

bool TBootEngine::OpenHexAllowed() {
  if (Busy()) return false;
  if (!FPort.Connected()) {
    History("Connect first.");
    return false;
  }
  // A connected board that shares its ID with others stays on the heading item, with index -1,
  // until the user has chosen.
  if (FMcuListIndex < 0 || FMcuListIndex >= static_cast<int>(FMcuList.size()) ||
      FMcuList[FMcuListIndex].DeviceIndex < 0) {
    History("Select device first.");
    return false;
  }
  return CanOpenFile();
}

void TBootEngine::OpenHexFile(const std::string& path) {
  if (Busy()) return;
  try {
    if (!IsHexFile(path)) {
      History("File not found: " + path);
      return;
    }
    if (!CanOpenFile()) return;
    FHexPath = path;
    FEvents.StatusChanged();
    LoadImage(path, true);
  } catch (const std::exception& e) {
    ResetAfterError(&e);
  }
}

bool TBootEngine::DropFiles(const std::vector<std::string>& paths) {
  if (!FPort.Connected()) return false;
  // Never while a loop reads the image or waits for the board.
  if (Busy()) return true;
  // The first usable HEX file is taken and the rest are ignored. The result is true even when none
  // is usable, since false stands for a closed port. Unlike OpenHexFile, load errors go on to the
  // caller.
  for (const std::string& path : paths) {
    if (!IsHexFile(path)) continue;
    if (!CanOpenFile()) return true;
    FHexPath = path;
    FEvents.StatusChanged();
    LoadImage(path, true);
    return true;
  }
  return true;
}

// ---- upload -----------------------------------------------------------------------

void TBootEngine::Stop() {
  // Clearing the flag is enough: Wait and the loops in Upload test it, and Upload itself closes
  // the port. For an identification, Connect finds the port open and so disconnects.
  if (FState == TBootState::Uploading) {
    FRunning = false;
    FEvents.StateChanged();
  } else if (FState == TBootState::Identifying) {
    Connect();
  }
}

void TBootEngine::StartOrStopUpload() {
  try {
    if (FState == TBootState::Identifying) return;
    // Both conditions are tested before returning, so the user sees both messages at once.
    bool failed = false;
    if (!FPort.Connected()) {
      History("Error: Connect first.");
      failed = true;
    }
    if (!ImageLoaded()) {
      History("Error: Load HEX file first.");
      failed = true;
    }
    if (failed) return;
    // A click while the upload runs asks it to stop, once.
    if (FState == TBootState::Uploading) {
      Stop();
      return;
    }
    Upload();
  } catch (const std::exception& e) {
    ResetAfterError(&e);
  }
}

void TBootEngine::Send(uint8_t byte) {
  FPort.Write(&byte, 1);
  FEvents.DataSent();
}

// Returns Stopped at once when FRunning is already false. On Timeout it has reported the error and
// reset the engine itself, so callers must just return and not close or report again.
TBootEngine::TWaitEnd TBootEngine::Wait(uint8_t prompt) {
  FWaitCount = 0;
  const double start = Seconds();
  while (FRunning) {
    uint8_t reply = 0;
    const bool got = FPort.Read(&reply, 1) == 1;
    if (got) FEvents.DataReceived();
    ++FWaitCount;
    PumpOnce();
    // Bytes other than the prompt are dropped.
    if (got && reply == prompt) return TWaitEnd::Prompt;
    if (FWaitCount >= MaxWaitPolls || TimeUp(start)) {
      History("Error: Timeout waiting for MCU.");
      ResetAfterError(nullptr);
      return TWaitEnd::Timeout;
    }
  }
  return TWaitEnd::Stopped;
}

void TBootEngine::Upload() {
  FCompleted = false;
  FRunning = true;
  SetState(TBootState::Uploading);
  // The image cannot change while the loop runs (opening and dropping wait
  // for the end), but the loop keeps its own copy all the same.
  const TArrayOfByte data = FHexImage->Data;
  const size_t length = data.size();
  Progress(0, ProgressMaximumFor(length));
  History("Uploading...");

  uint8_t expected = kEvenPrompt;
  size_t i = 0;
  // Each round sends two bytes, one for 'y' and one for 'x'. With 3 bytes the third answers 'y'
  // and the loop leaves with 'x' expected; with 4 the rounds come out even and 'y' stays expected.
  // The fillers must carry on from that prompt, or their first wait would drop the board's prompt
  // and time out.
  while (i < length && FRunning) {
    // A stop request ends a wait: its pending byte still goes out, and no
    // byte after it.
    TWaitEnd end = Wait(kEvenPrompt);
    if (end == TWaitEnd::Timeout) return;
    Send(data[i++]);
    if (i == length) {
      expected = kOddPrompt;
      break;
    }
    if (end == TWaitEnd::Stopped) break;
    end = Wait(kOddPrompt);
    if (end == TWaitEnd::Timeout) return;
    Progress(FProgress + kProgressStep, FProgressMax);
    Send(data[i++]);
  }

  History("Finishing...");
  Progress(0, FProgressMax);
  const uint16_t fillers = FHexImage->FillerCount(FSelectedDevice != nullptr ? FSelectedDevice->PMcu->PBlockSize : 0);
  // The bar starts afresh for the fillers, one step each: 10 fillers give a maximum of 70.
  Progress(0, fillers * kProgressStep);
  for (uint16_t n = 0; n < fillers && FRunning; ++n) {
    if (Wait(expected) == TWaitEnd::Timeout) return;
    Send(kFillerByte);
    expected = expected == kEvenPrompt ? kOddPrompt : kEvenPrompt;
    Progress(FProgress + kProgressStep, FProgressMax);
  }

  const std::string file = "\"" + FHexPath + "\"";
  // FRunning still set means that no stop was asked for, even during the last wait. Timeouts have
  // returned before this point.
  if (FRunning) {
    FCompleted = true;
    History("Completed successfully.");
    FEvents.UploadFinished("Uploading program has finished.", "Uploading program " + file + " has finished with success.");
  } else {
    FEvents.UploadFinished("Uploading program was aborted.", "Uploading program " + file + " was aborted.");
  }
  ClosePort();
  History("Disconnected.");
  Progress(0, FProgressMax);
  // Cleared before SetState, so that a view asking Running() in StateChanged sees the upload
  // ended.
  FRunning = false;
  SetState(TBootState::Disconnected);
}

// A null error means that the caller has already written its message, as Wait does for a timeout.
// The image, the HEX path and the selected device are kept, so the user can connect and try again.
void TBootEngine::ResetAfterError(const std::exception* error) {
  if (error != nullptr) History(std::string("Error: ") + error->what());
  ClosePort();
  History("Disconnected.");
  Progress(0, FProgressMax);
  FRunning = false;
  SetState(TBootState::Disconnected);
}

}  // namespace qb::bootloader
