/*
 * Carries a device programmer's main window logic apart from any drawing: it picks the device
 * form, runs read, verify, write and erase through it, and keeps track of the HEX files loaded
 * into the CODE and DATA buffers. FormCreate comes first, then FirstActivation, which builds the
 * device list and selects the restored device; until a form exists, operations and file loads
 * return at once. Forms, loads and saves share the buffers in state_, while deviceIndex_ holds the
 * wanted device and storedIndex_ the one last activated. Changes are reported through callbacks,
 * and choices persist as list positions and file names in the suite registry.
 */
#include "programmer/core/app/main_model.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "platform/paths.h"
#include "programmer/core/forms/device_form.h"

namespace qb::programmer {

// The registry stores the position in this table, not the clock, so inserting or reordering
// entries changes what a saved choice means. Text and MHz of an entry must agree, since the text
// is for the list and the number goes to the link.
const std::array<TClockEntry, 16> kClockEntries = {{{" 1.0", 1.0},
                                                    {" 2.0", 2.0},
                                                    {" 4.0", 4.0},
                                                    {" 6.0", 6.0},
                                                    {" 8.0", 8.0},
                                                    {" 10.0", 10.0},
                                                    {" 11.0592", 11.0592},
                                                    {" 12.0", 12.0},
                                                    {" 16.0", 16.0},
                                                    {" 20.0", 20.0},
                                                    {" 24.0", 24.0},
                                                    {" 25.0", 25.0},
                                                    {" 27.0", 27.0},
                                                    {" 30.0", 30.0},
                                                    {" 32.0", 32.0},
                                                    {" 33.0", 33.0}}};

// The list is built once, on the first call, and the same object is returned from then on, so
// callers may hold the reference.
const std::vector<std::string>& ProgrammerDeviceList() {
  static const std::vector<std::string> list = [] {
    std::vector<std::string> names;
    // The names are split at white space, so each literal that is followed by another must end in
    // a space; without it the last name of one line and the first of the next would merge into
    // one.
    std::istringstream in(
        "AT90S1200 AT90S2313 AT90S2323 AT90S2343 AT90S4433 AT90S8515 AT90S8535 AT90PWM2 AT90PWM2B AT90PWM3 "
        "AT90PWM3B AT90PWM216 AT90PWM316 AT90USB646 AT90USB647 AT90USB1286 AT90USB1287 AT90CAN32 AT90CAN64 "
        "AT90CAN128 ATmega8 ATmega16 ATmega32 ATmega48 ATmega48P ATmega48PB ATmega64 ATmega88 ATmega88P "
        "ATmega88PB ATmega103 ATmega128 ATmega161 ATmega162 ATmega163 ATmega164P ATmega165 ATmega165P ATmega168 "
        "ATmega168P ATmega168PB ATmega169 ATmega169P ATmega323 ATmega324 ATmega324P ATmega324PB ATmega325 "
        "ATmega325P ATmega328 ATmega328P ATmega328PB ATmega329 ATmega329P ATmega32U4 ATmega640 ATmega644 "
        "ATmega644P ATmega645 ATmega649 ATmega1280 ATmega1281 ATmega1284 ATmega1284P ATmega2560 ATmega2561 "
        "ATmega3250 ATmega3250P ATmega3290 ATmega3290P ATmega6450 ATmega6490 ATmega8515 ATmega8535 ATtiny12 "
        "ATtiny13 ATtiny15 ATtiny24 ATtiny25 ATtiny26 ATtiny44 ATtiny45 ATtiny84 ATtiny85 ATtiny87 ATtiny167 "
        "ATtiny261 ATtiny441 ATtiny461 ATtiny828 ATtiny841 ATtiny861 ATtiny1634 ATtiny2313 ATtiny4313");
    for (std::string name; in >> name;) names.push_back(name);
    return names;
  }();
  return list;
}

namespace {

// Keeps the trailing slash: "/work/a.hex" gives "/work/", and a bare "a.hex" gives an empty
// folder.
std::string FolderOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// Accepts a text only when the number reaches to its end: "12" gives 12, while "12x" and an empty
// text return false and leave value untouched.
bool ParseInt(const std::string& text, int& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (*end != 0) return false;
  value = static_cast<int>(v);
  return true;
}

}  // namespace

// state_ is built from settings_, and members are initialised in the order the class declares
// them, so settings_ must stay declared ahead of state_.
TMainModel::TMainModel(ProgrammerLink& link, LinkClock& clock, IMainDialogs& dialogs, const std::string& settingsFolder,
                       const std::string& registryFile)
    : link_(link),
      clock_(clock),
      dialogs_(dialogs),
      settings_(settingsFolder),
      registry_(registryFile),
      settingsFolder_(settingsFolder),
      state_(std::make_unique<TProgrammerState>(link, settings_)) {
  UpdateCaption();
}

// OnFormClosing comes while the form still exists, so a listener can let go of it. After FormClose
// current_ is already empty and the callback is not repeated here.
TMainModel::~TMainModel() {
  // The form saves its settings when it goes.
  if (current_ && OnFormClosing) OnFormClosing();
  current_.reset();
}

// The version is part of the key, so window values saved under one program version are not read by
// another. RegisterProgram writes to the key above it, without the version.
std::string TMainModel::RegistryKey() const { return std::string(platform::kRegBrancoteKey) + "\\" + kProgramVersion; }

std::string InstallationMcuSettingsText() {
  platform::TIniFile ini;
  for (const std::string& device : ProgrammerDeviceList())
    if (FindDeviceFormSpec(device)) ini.WriteInteger("Form_" + device, "FormVersion", 0);
  return ini.Text();
}

// The seed text holds a section for each listed device that has a form.
void TMainModel::RegisterProgram(const std::string& programPath) {
  registry_.WriteString(platform::kRegBrancoteKey, platform::kRegProgramPath, programPath);
  registry_.WriteString(platform::kRegBrancoteKey, platform::kRegSettingsFolder, settingsFolder_);
  settings_.SeedIfMissing(InstallationMcuSettingsText());
}

// The device list is still empty here, so LoadRegistrySettings cannot accept a device index yet;
// the clock, the histories and the window positions are already restored.
void TMainModel::FormCreate() {
  WindowPositions.fill(0);
  codeFile_.clear();
  dataFile_.clear();
  LoadRegistrySettings();
}

void TMainModel::FirstActivation() {
  // firstActivation_ also serves as the sign that no close is pending: CloseQuery and FormClose
  // clear it, and RunOperation looks at it when it ends.
  if (firstActivation_) return;
  deviceItems_.clear();
  // Only the devices with a device form are offered.
  for (const std::string& name : ProgrammerDeviceList())
    if (FindDeviceFormSpec(name)) deviceItems_.push_back(name);
  // The fallback is set before the registry is read, because a missing or out-of-range stored
  // index leaves deviceIndex_ as it is. The first device is then selected, or none (-1) when the
  // list is empty.
  if (deviceIndex_ < 0 || deviceIndex_ >= static_cast<int>(deviceItems_.size()))
    deviceIndex_ = deviceItems_.empty() ? -1 : 0;
  // This second read is the one that can restore the device, as the index is checked against the
  // list just filled.
  LoadRegistrySettings();
  UpdateCaption();
  BuildHistoryMenus();
  firstActivation_ = true;
  Notify();
  // The job's first step selects the restored device.
  ComboBox_MPUSelect();
}

// --- Device and clock --------------------------------------------------------------

void TMainModel::SelectDevice(int index) {
  // An index outside the list is ignored and the present device stays selected.
  if (index < 0 || index >= static_cast<int>(deviceItems_.size())) return;
  deviceIndex_ = index;
  ComboBox_MPUSelect();
}

void TMainModel::ComboBox_MPUSelect() {
  // Choosing the active device again keeps its form and whatever it holds. ReactivateDeviceForm
  // resets storedIndex_ to get past this check.
  if (deviceIndex_ == storedIndex_) return;
  if (current_) {
    // The order matters: listeners hear of the closing while the form is alive, then it is closed,
    // then freed. The new form is made only after that, so two never exist together.
    if (OnFormClosing) OnFormClosing();
    current_->Close();
    current_.reset();
  }
  link_.ProcessMessages();
  // From here both indexes agree, so a repeated call for this device returns at the top.
  storedIndex_ = deviceIndex_;
  state_->SetProgressVisible(false);
  // With index -1 no form is made and current_ stays empty; OnFormChanged is still called so that
  // listeners learn of it.
  if (deviceIndex_ >= 0 && deviceIndex_ < static_cast<int>(deviceItems_.size())) {
    state_->DeviceListText = deviceItems_[static_cast<std::size_t>(deviceIndex_)];
    ActivateDeviceForm(*state_, current_, state_->DeviceListText);
  }
  if (OnFormChanged) OnFormChanged();
  Notify();
}

void TMainModel::ReactivateDeviceForm() {
  // These devices' forms stay as they are.
  static const char* const kKept[] = {"ATtiny828",   "ATtiny441",   "ATtiny841",   "ATtiny4313", "ATtiny1634",
                                      "ATtiny167",   "ATtiny87",    "ATmega328PB", "ATmega324PB", "ATmega32U4",
                                      "ATmega168PB", "ATmega88PB",  "ATmega48PB",  "ATmega328",  "ATmega1284P",
                                      "ATmega1284",  "ATmega324"};
  // The form belongs to storedIndex_, so the name is looked up with that index and not with
  // deviceIndex_.
  if (!current_ || storedIndex_ < 0 || storedIndex_ >= static_cast<int>(deviceItems_.size())) return;
  const std::string& name = deviceItems_[static_cast<std::size_t>(storedIndex_)];
  for (const char* kept : kKept)
    if (name == kept) return;
  // The old form goes first (one device form at a time); the new one must
  // not take the buffers' content with it.
  TMemoryBuffers& b = state_->Buffers;
  // These must be copies, not references: b is the live buffer object, and selecting the device
  // again may change what it holds.
  const std::vector<std::uint8_t> code = b.CODEBuf, data = b.DATABuf;
  deviceIndex_ = storedIndex_;
  // With both indexes equal ComboBox_MPUSelect would return at once. The value -1 makes them
  // differ, so the same device goes through the full close and create path.
  storedIndex_ = -1;
  ComboBox_MPUSelect();
  // std::copy does not enlarge its target, so this relies on the buffers being at least as long
  // after the new form is made as they were before.
  std::copy(code.begin(), code.end(), b.CODEBuf.begin());
  std::copy(data.begin(), data.end(), b.DATABuf.begin());
  Notify();
}

void TMainModel::ComboBox_MPUclkSelect(int index) {
  // Valid positions are 0 to 15. Position 6, for example, sets the link's target clock to 11.0592
  // MHz; the choice reaches the registry with the next SaveRegistrySettings.
  if (index < 0 || index >= static_cast<int>(kClockEntries.size())) return;
  clockIndex_ = index;
  link_.TargetClockMHz = kClockEntries[static_cast<std::size_t>(index)].MHz;
  Notify();
}

// --- Operations -------------------------------------------------------------------------

std::string TMainModel::WriteRefusal() const {
  // An empty text means "no objection", so the missing form has to be caught by the caller, as
  // RunOperation does before it asks.
  if (!current_) return {};
  const TMemoryBuffers& b = state_->Buffers;
  const std::size_t codeSize = current_->CODESize(), dataSize = current_->DATASize();
  // The chip takes only its own size of a buffer: the rest would be lost
  // without a word.
  const auto exceeds = [](bool code, const std::vector<std::uint8_t>& buffer, std::size_t size,
                          const std::string& file) -> std::string {
    // The search starts at the device's size, the first address that no longer fits. With 8192
    // bytes of memory, addresses 0 to 8191 pass and data at 8192 is reported; a negative result
    // means there is nothing beyond the end.
    const std::int64_t first = FirstDataAddress(buffer, size);
    if (first < 0) return {};
    return ExceedsSizeText(code, static_cast<std::uint32_t>(size), static_cast<std::uint64_t>(first)) +
           (file.empty() ? "" : "\r\nFile: " + file);
  };
  // Only a buffer chosen for writing is checked, so surplus data in the other one does not block
  // the write. CODE comes first, and its message hides a DATA problem until it is solved.
  if (Options.WriteCODE)
    if (std::string text = exceeds(true, b.CODEBuf, codeSize, codeFile_); !text.empty()) return text;
  if (Options.WriteDATA)
    if (std::string text = exceeds(false, b.DATABuf, dataSize, dataFile_); !text.empty()) return text;
  // A write erases the chip first: with nothing in the buffers it writes it
  // would leave an erased chip behind and report a success.
  const auto blank = [](const std::vector<std::uint8_t>& buffer, std::size_t to) {
    // Data that starts at or after the device's end counts as blank too, since none of it would
    // reach the chip.
    const std::int64_t first = FirstDataAddress(buffer, 0);
    return first < 0 || first >= static_cast<std::int64_t>(to);
  };
  // DATA counts only when the device has such memory. For a device without it the message below
  // names CODE alone, even with both options on.
  const bool code = Options.WriteCODE, data = Options.WriteDATA && dataSize > 0;
  // Refuses only when every buffer that would be written is blank. An empty CODE buffer with one
  // byte in DATA passes if both are chosen, and a write of just LOCK or FUSE passes because
  // neither buffer is involved.
  if ((code || data) && (!code || blank(b.CODEBuf, codeSize)) && (!data || blank(b.DATABuf, dataSize)))
    return std::string("Nothing to write: the ") + (code && data ? "CODE and DATA buffers are" : code ? "CODE buffer is" : "DATA buffer is") +
           " empty.";
  return {};
}

void TMainModel::RunOperation(TOperation operation) {
  // running_ keeps a second operation from starting inside the first, should another request come
  // in before it has ended.
  if (!current_ || running_) return;
  if (operation == TOperation::Write) {
    // Refused before the chip is touched.
    if (const std::string refusal = WriteRefusal(); !refusal.empty()) {
      // Cleared so that a caller looking at LastResult after a refusal does not see the previous
      // operation's outcome.
      LastResult = {};
      link_.MsgBoxOrLog(refusal, "Error", MB_ICONERROR);
      Notify();
      return;
    }
  }
  TProgrammerState& s = *state_;
  TATForm* form = current_.get();
  // The flag must start clear, as it is read after the operation to decide whether a write or a
  // verification may count as a success.
  link_.DriverErrorFlag = false;
  done_ = false;
  running_ = true;
  // The window is told before the work starts, so it can disable its controls for the whole
  // operation.
  controlsEnabled_ = false;
  Notify();
  if (operation != TOperation::Erase) s.SetStatusPanel(1, kPressEscText);
  s.SetStatusPanel(2, "");
  // The options are copied into the state here, so changing Options later does not alter the flags
  // of an operation under way. Just the flags for the chosen operation are set; the others keep
  // their earlier values.
  if (operation == TOperation::Verify) {
    s.VerifyCODE = Options.VerifyCODE;
    s.VerifyDATA = Options.VerifyDATA;
    s.VerifyLOCK = Options.VerifyLOCK;
    s.VerifyFUSE = Options.VerifyFUSE;
  } else if (operation == TOperation::Write) {
    s.WriteCODE = Options.WriteCODE;
    s.WriteDATA = Options.WriteDATA;
    s.WriteLOCK = Options.WriteLOCK;
    s.WriteFUSE = Options.WriteFUSE;
    s.PreserveDATA = Options.PreserveDATA;
  } else if (operation == TOperation::Erase) {
    s.PreserveDATA = Options.PreserveDATA;
  }
  const double start = clock_.Now();
  // Starts as true so that a verification that throws before setting it counts as aborted.
  // Otherwise the untouched error counts could be reported as a success.
  bool aborted = true;
  bool written = false;
  LastResult = {};
  try {
    switch (operation) {
      case TOperation::Read: form->ReadDevice(); break;
      case TOperation::Verify: form->VerifyDevice(0, aborted); break;
      case TOperation::Write: written = form->ProgramDevice(); break;
      case TOperation::Erase: form->EraseDevice(); break;
    }
  } catch (const std::exception&) {
    // The exception ends here and is kept as a flag only. Control then goes on to the closing
    // steps below, which enable the controls again and clear running_.
    LastResult.Raised = true;
    form->RecoverFromError();
  }
  // A write whose session ended in a driver error (the emulated chip could
  // not be saved, say) has not finished.
  if (link_.DriverErrorFlag) written = false;
  LastResult.Written = written;
  // Aborted has a meaning for Verify alone; for the other operations the local variable keeps its
  // initial true and must not be passed on.
  LastResult.Aborted = operation == TOperation::Verify && aborted;
  if (operation == TOperation::Write && written && link_.LogMode) link_.JobLog.push_back("\r\nOK.\r\nWrite Finished!");
  // Erase is not timed, so after it ElapsedText still gives the time of the last read, verify or
  // write.
  if (operation != TOperation::Erase) {
    elapsed_ = clock_.Now() - start;
    if (TimeBench) {
      const char* caption =
          operation == TOperation::Read ? "Read Time" : operation == TOperation::Verify ? "Verify Time" : "Write Time";
      link_.MsgBoxOrLog(ElapsedText(), caption, MB_ICONINFORMATION);
    }
  }
  if (operation == TOperation::Verify && !aborted) {
    // Success needs all four counts at zero. If they are but the driver reported an error, no
    // success message appears, because the comparison cannot be relied on then.
    if (s.VerifyErrorsCODE == 0 && s.VerifyErrorsDATA == 0 && s.VerifyErrorsLOCK == 0 && s.VerifyErrorsFUSE == 0) {
      const std::string text = "\r\nThere is no differences.\r\nVerification SUCCESS!";
      if (!link_.DriverErrorFlag) {
        if (link_.LogMode) link_.JobLog.push_back(text);
        else link_.MessageBox(text, "Information", MB_ICONINFORMATION | MB_OK);
      }
    } else {
      // In log mode the report goes to the job log and no message box holds up the job.
      const std::string text = "\tDifferences found !\t\r\n\r\n- CODE: " + std::to_string(s.VerifyErrorsCODE) +
                               " Error(s)\r\n- DATA: " + std::to_string(s.VerifyErrorsDATA) +
                               " Error(s)\r\n- LOCK bits: " + std::to_string(s.VerifyErrorsLOCK) +
                               " Error(s)\r\n- FUSE bits: " + std::to_string(s.VerifyErrorsFUSE) + " Error(s)";
      if (link_.LogMode) link_.JobLog.push_back(text);
      else link_.MessageBox(text, "Error", MB_ICONERROR | MB_OK);
    }
  }
  if (operation != TOperation::Erase) s.SetStatusPanel(1, "");
  // The running state is cleared before Notify, so that listeners already find the controls
  // enabled and the operation done.
  running_ = false;
  controlsEnabled_ = true;
  BuildHistoryMenus();
  done_ = true;
  // The request made by ReloadFormStorage lasts for one operation at most.
  s.ReloadStorageFlag = false;
  Notify();
  // A close the user confirmed during the operation goes ahead now.
  if (!firstActivation_ && OnQuit) OnQuit();
}

std::string TimeBenchText(double seconds) {
  // Adding 0.5 rounds to the nearest millisecond, and negative times become zero. 125.4 s is
  // 125400 ms: 2 minutes, 5 seconds and 400 ms, shown as "02:05.400". Minutes are not carried into
  // hours, so 3600 s gives "60:00.000".
  const long ms = seconds <= 0 ? 0 : static_cast<long>(seconds * 1000.0 + 0.5);
  char text[40];
  // Milliseconds take three digits: 3.05 s is "00:03.050".
  std::snprintf(text, sizeof text, "%.2ld:%.2ld.%.3ld", ms / 60000, (ms / 1000) % 60, ms % 1000);
  return text;
}

std::string TMainModel::ElapsedText() const { return TimeBenchText(elapsed_); }

// --- HEX files -------------------------------------------------------------------------------

THexIo TMainModel::HexIo() {
  // The result points into state_ and its callbacks capture this, so it may be used only while the
  // model lives. Without a form both sizes are 0.
  THexIo io;
  io.Buffers = &state_->Buffers;
  io.CodeSize = current_ ? current_->CODESize() : 0;
  io.DataSize = current_ ? current_->DATASize() : 0;
  io.Message = [this](const std::string& text, const std::string& caption, unsigned flags) {
    return link_.MsgBoxOrLog(text, caption, flags);
  };
  io.Progress = [this](std::uint32_t max, std::uint32_t pos) {
    link_.ProgressMax = max;
    link_.ProgressPos = pos;
    if (link_.OnProgress) link_.OnProgress();
  };
  return io;
}

// Moves name to the front without leaving a duplicate. The name must not be a reference into
// history itself, since the shift moves the entries before it is assigned.
void TMainModel::PushHistory(std::array<std::string, kHistorySize>& history, const std::string& name) {
  auto at = std::find(history.begin(), history.end(), name);
  // For a new name the last slot is taken and the oldest entry drops out. For a known one just the
  // entries ahead of it move: pushing c onto a, b, c gives c, a, b. If it is already in front,
  // nothing moves.
  if (at == history.end()) at = history.end() - 1;
  std::move_backward(history.begin(), at, at + 1);
  history[0] = name;
}

bool TMainModel::LoadInto(const std::string& name, bool code) {
  // Exactly one of the last two arguments is true, so a file goes into either CODE or DATA.
  return LoadHexFile(HexIo(), name, Options.ClearBuffersBeforeLoad, code, !code);
}

void TMainModel::LoadHexFiles(const std::string& codeName, const std::string& dataName) {
  if (!current_) return;
  // CODE is loaded before DATA, and each is handled on its own: a refused CODE file does not stop
  // the DATA file. An empty name skips that buffer.
  for (bool code : {true, false}) {
    const std::string& name = code ? codeName : dataName;
    if (name.empty()) continue;
    std::string& file = code ? codeFile_ : dataFile_;
    const std::string previous = file;
    // The name is set before loading so that the caption texts already show it while the load
    // reports progress or asks something.
    file = name;
    UpdateCaption();
    // A refused file leaves the buffer as it was: the panel names the
    // buffer's file again, and the refused one goes into no history.
    if (LoadInto(name, code)) {
      PushHistory(code ? codeHistory_ : dataHistory_, name);
      SaveRegistrySettings();
    } else {
      file = previous;
    }
    UpdateCaption();
    BuildHistoryMenus();
  }
  Notify();
}

bool TMainModel::LoadJobHexFile(const std::string& name, bool code, bool quiet) {
  if (!current_) return false;
  THexIo io = HexIo();
  bool complained = false;
  // The original callback is copied before it is replaced; the wrapper would otherwise call
  // itself.
  const auto show = io.Message;
  io.Message = [&](const std::string& text, const std::string& caption, unsigned flags) {
    complained = true;
    // A quiet load answers each message with IDOK, as if the user had confirmed it, and still
    // counts it as a complaint.
    return quiet ? IDOK : show(text, caption, flags);
  };
  const bool loaded = LoadHexFile(io, name, Options.ClearBuffersBeforeLoad, code, !code);
  if (loaded) {
    (code ? codeFile_ : dataFile_) = name;
    lastFolder_ = FolderOf(name);
    PushHistory(code ? codeHistory_ : dataHistory_, name);
    SaveRegistrySettings();
    UpdateCaption();
    BuildHistoryMenus();
  }
  Notify();
  // A file loaded with a warning has become the current file and entered the history, yet the job
  // gets false.
  return loaded && !complained;
}

void TMainModel::ClearDataFile() {
  // Just the name goes; the DATA buffer and the DATA history keep their content.
  dataFile_.clear();
  RefreshFileInfo();
  Notify();
}

void TMainModel::LoadCodeClick() {
  if (!current_) return;
  const std::string name = dialogs_.OpenHexFile("Load CODE HEX File", lastFolder_);
  // The name keeps its case: file names on this system are case-sensitive.
  // A name that is no regular file is refused by the load, naming it.
  if (!name.empty()) LoadHexFiles(name, "");
}

void TMainModel::LoadDataClick() {
  if (!current_) return;
  const std::string name = dialogs_.OpenHexFile("Load DATA HEX File", lastFolder_);
  if (!name.empty()) LoadHexFiles("", name);
}

void TMainModel::SaveCodeClick() {
  if (!current_) return;
  const std::string name = dialogs_.SaveHexFile("Save CODE HEX File", lastFolder_);
  // The size and the flag for DATA are zero and false, so only the CODE memory is written out. The
  // current file name does not change.
  if (!name.empty()) SaveHexFile(HexIo(), name, current_->CODESize(), 0, true, false);
}

void TMainModel::SaveDataClick() {
  if (!current_) return;
  const std::string name = dialogs_.SaveHexFile("Save DATA HEX File", lastFolder_);
  if (!name.empty()) SaveHexFile(HexIo(), name, 0, current_->DATASize(), false, true);
}

void TMainModel::ReloadClick() {
  if (!current_) return;
  for (bool code : {true, false}) {
    std::string& file = code ? codeFile_ : dataFile_;
    // A file gone is forgotten; one that is no regular file is refused.
    if (platform::FileExists(file) || platform::DirectoryExists(file)) {
      lastFolder_ = FolderOf(file);
      LoadInto(file, code);
    } else {
      // The name is dropped from the panel while the history entry stays, so it can be chosen
      // again once the file is back.
      file.clear();
      UpdateCaption();
    }
  }
  Notify();
}

void TMainModel::CodeHistoryClick(int n) {
  if (n < 1 || n > kHistorySize || codeHistory_[static_cast<std::size_t>(n - 1)].empty()) return;
  // The name must be taken before the swap, because afterwards this slot holds the former front
  // entry.
  codeFile_ = codeHistory_[static_cast<std::size_t>(n - 1)];
  // Swaps instead of shifting: choosing entry 3 of a, b, c gives c, b, a, where PushHistory would
  // give c, a, b.
  std::swap(codeHistory_[0], codeHistory_[static_cast<std::size_t>(n - 1)]);
  SaveRegistrySettings();
  UpdateCaption();
  BuildHistoryMenus();
  // This reloads the current DATA file as well, not just the CODE file chosen.
  ReloadClick();
}

// Works as CodeHistoryClick with the roles exchanged; here too both current files are loaded
// again.
void TMainModel::DataHistoryClick(int n) {
  if (n < 1 || n > kHistorySize || dataHistory_[static_cast<std::size_t>(n - 1)].empty()) return;
  dataFile_ = dataHistory_[static_cast<std::size_t>(n - 1)];
  std::swap(dataHistory_[0], dataHistory_[static_cast<std::size_t>(n - 1)]);
  SaveRegistrySettings();
  UpdateCaption();
  BuildHistoryMenus();
  ReloadClick();
}

// The file name is cleared with the entries, matching LoadRegistrySettings, which takes it from
// entry 1. The CODE buffer itself is not erased.
void TMainModel::ClearCodeHistory() {
  codeHistory_.fill("");
  codeFile_.clear();
  SaveRegistrySettings();
  UpdateCaption();
  BuildHistoryMenus();
  Notify();
}

void TMainModel::ClearDataHistory() {
  dataHistory_.fill("");
  dataFile_.clear();
  SaveRegistrySettings();
  UpdateCaption();
  BuildHistoryMenus();
  Notify();
}

std::string TMainModel::HistoryMenuText(bool code, int n) const {
  if (n < 1 || n > kHistorySize) return {};
  const std::string& entry = (code ? codeHistory_ : dataHistory_)[static_cast<std::size_t>(n - 1)];
  if (entry.empty()) return {};
  // The ampersand marks the access key. Entry 10 uses 0 as its key, because "&10" would clash with
  // the 1 of the first entry.
  return (n == 10 ? std::string("1&0") : "&" + std::to_string(n)) + " - " + entry;
}

void TMainModel::BuildHistoryMenus() {
  auto any = [](const auto& h) { return std::any_of(h.begin(), h.end(), [](const auto& e) { return !e.empty(); }); };
  // Reload depends on the history having an entry, not on a file being loaded at the moment.
  codeReloadEnabled_ = any(codeHistory_);
  dataReloadEnabled_ = any(dataHistory_);
  Notify();
}

// --- Buffer menu ---------------------------------------------------------------------------------

void TMainModel::BufferEraseAll() {
  if (!current_) return;
  current_->BufferEraseCODE();
  current_->BufferEraseDATA();
  // The buffers no longer match a file, so the names go; the histories stay and the files can be
  // chosen again.
  codeFile_.clear();
  dataFile_.clear();
  RefreshFileInfo();
  Notify();
}

void TMainModel::BufferEraseCODE() {
  if (!current_) return;
  current_->BufferEraseCODE();
  codeFile_.clear();
  RefreshFileInfo();
  Notify();
}

void TMainModel::BufferEraseDATA() {
  if (!current_) return;
  current_->BufferEraseDATA();
  dataFile_.clear();
  RefreshFileInfo();
  Notify();
}

void TMainModel::BufferRandomizeAll() {
  if (!current_) return;
  current_->BufferRandomCODE();
  current_->BufferRandomDATA();
  // The word stands in for a file name in the panels. It is not put into the histories, so it is
  // not saved, and a later ReloadClick that finds no file of that name clears it.
  codeFile_ = dataFile_ = "Randomize";
  RefreshFileInfo();
  Notify();
}

void TMainModel::BufferRandomizeCODE() {
  if (!current_) return;
  current_->BufferRandomCODE();
  codeFile_ = "Randomize";
  RefreshFileInfo();
  Notify();
}

void TMainModel::BufferRandomizeDATA() {
  if (!current_) return;
  current_->BufferRandomDATA();
  dataFile_ = "Randomize";
  RefreshFileInfo();
  Notify();
}

// --- Caption ---------------------------------------------------------------------------------------

void TMainModel::UpdateCaption() {
  // Only composes the texts; a caller that wants the window to show them must also call Notify.
  caption_ = std::string("Orventa - Branwick  [ v") + kProgramVersion + " ]";
  codePanel_ = " CODE HEX File: " + codeFile_;
  dataPanel_ = " DATA HEX File: " + dataFile_;
}

// --- Closing -----------------------------------------------------------------------------------------

bool TMainModel::CloseQuery() {
  // With the link closed nothing is in progress on the device, and the window may close without a
  // question.
  if (!link_.IsOpen()) return true;
  if (link_.MessageBox("Program have open handles to Device!\r\nTerminate anyway?", "Attention!",
                       MB_YESNO | MB_ICONWARNING) == IDYES) {
    // Clearing the flag is the message to RunOperation, which calls OnQuit at its end. The answer
    // is still false after Yes, because the operation first has to notice AbortFlag and finish.
    firstActivation_ = false;
    link_.AbortFlag = true;
  }
  return false;
}

void TMainModel::FormClose() {
  // Saved first, while the device index, the clock and the histories are as the user left them.
  SaveRegistrySettings();
  link_.AbortFlag = true;
  firstActivation_ = false;
  if (current_) {
    if (OnFormClosing) OnFormClosing();
    current_->Close();
    current_.reset();
  }
}

void TMainModel::ReloadFormStorage() {
  settings_.Reload();
  state_->ReloadStorageFlag = true;
}

// --- Registry ---------------------------------------------------------------------------------------------

void TMainModel::LoadRegistrySettings() {
  const std::string key = RegistryKey();
  auto readInt = [&](const char* name, int& value) {
    int v = 0;
    // A missing or malformed value returns false and leaves the caller's variable alone.
    if (!ParseInt(registry_.ReadString(key, name), v)) return false;
    value = v;
    return true;
  };
  int index = 0;
  // The index counts positions in the filtered deviceItems_, not in ProgrammerDeviceList, so
  // giving a further device a form can shift saved choices.
  if (readInt("AT Index", index) && index >= 0 && index < static_cast<int>(deviceItems_.size()))
    deviceIndex_ = index;
  // The restored clock entry sets the target clock as well.
  if (readInt("AT SPI Clk", index) && index >= 0 && index < static_cast<int>(kClockEntries.size())) {
    clockIndex_ = index;
    link_.TargetClockMHz = kClockEntries[static_cast<std::size_t>(index)].MHz;
  }
  for (int n = 1; n <= kHistorySize; ++n) {
    // Registry names count from 1 and the array from 0: "LastFile C1" is slot 0, the most recent
    // file.
    codeHistory_[static_cast<std::size_t>(n - 1)] = registry_.ReadString(key, "LastFile C" + std::to_string(n));
    dataHistory_[static_cast<std::size_t>(n - 1)] = registry_.ReadString(key, "LastFile D" + std::to_string(n));
  }
  const char* positions[6] = {"WindowPos Left", "WindowPos Top", "WindowPos CODE Left", "WindowPos CODE Top",
                              "WindowPos BOOT Left", "WindowPos BOOT Top"};
  for (std::size_t i = 0; i < 6; ++i) {
    int v = 0;
    // A position that cannot be read becomes 0 and does not keep its earlier value.
    WindowPositions[i] = readInt(positions[i], v) ? v : 0;
  }
  // Only the names are restored; the files are not loaded into the buffers here.
  codeFile_ = codeHistory_[0];
  dataFile_ = dataHistory_[0];
  UpdateCaption();
}

void TMainModel::SaveRegistrySettings() {
  // Every value through the suite registry; failures are ignored.
  const std::string key = RegistryKey();
  // Without a selection -1 is written, which the range check in LoadRegistrySettings turns down on
  // the next start.
  registry_.WriteString(key, "AT Index", std::to_string(deviceIndex_));
  registry_.WriteString(key, "AT SPI Clk", std::to_string(clockIndex_));
  for (int n = 1; n <= kHistorySize; ++n) {
    registry_.WriteString(key, "LastFile C" + std::to_string(n), codeHistory_[static_cast<std::size_t>(n - 1)]);
    registry_.WriteString(key, "LastFile D" + std::to_string(n), dataHistory_[static_cast<std::size_t>(n - 1)]);
  }
  // Names and order must match the list in LoadRegistrySettings, since the slot in WindowPositions
  // is all that ties a value to its name.
  const char* positions[6] = {"WindowPos Left", "WindowPos Top", "WindowPos CODE Left", "WindowPos CODE Top",
                              "WindowPos BOOT Left", "WindowPos BOOT Top"};
  for (std::size_t i = 0; i < 6; ++i) registry_.WriteString(key, positions[i], std::to_string(WindowPositions[i]));
}

}  // namespace qb::programmer
