#include "programmer/core/app/job.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>

#include "platform/user_folders.h"

namespace qb::programmer {

namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Everything up to and including a first double quote goes, and a second
// one with everything after it.
std::string Unquoted(std::string value) {
  std::size_t quote = value.find('"');
  if (quote == std::string::npos) return value;
  value.erase(0, quote + 1);
  quote = value.find('"');
  if (quote != std::string::npos) value.erase(quote);
  return value;
}

bool Exists(const std::string& name) {
  struct stat st {};
  return !name.empty() && ::stat(name.c_str(), &st) == 0;
}

bool IsFile(const std::string& name) {
  struct stat st {};
  return !name.empty() && ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// One to eight hexadecimal digits.
bool ReadHex(const std::string& digits, std::uint32_t& value) {
  if (digits.empty() || digits.size() > 8) return false;
  std::uint32_t v = 0;
  for (char c : digits) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    v = v << 4 | static_cast<std::uint32_t>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                                                                                        : std::toupper(c) - 'A' + 10);
  }
  value = v;
  return true;
}

bool EqualNoCase(const std::string& a, const std::string& b) { return Upper(a) == Upper(b); }

// The value with that many hexadecimal digits (at least one, at most eight).
std::string HexDigits(std::uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", std::clamp(digits, 1, 8), static_cast<unsigned>(value));
  return text;
}

}  // namespace

void ClearCmdRec(TCmdRec& rec) { rec = TCmdRec{}; }

TCmdRec ParseSwitches(const std::vector<std::string>& arguments) {
  TCmdRec rec;
  const std::string known = kSwitchList;
  for (const std::string& argument : arguments) {
    // An empty argument gives nothing to name.
    if (argument.empty()) continue;
    // A path given on its own (an existing file or folder) is no switch.
    if (argument.size() < 2 || (argument[0] != '-' && argument[0] != '/') || (argument[0] == '/' && Exists(argument))) {
      rec.Errors.push_back("Unknown argument specified: " + argument + ".\r\n" + known);
      continue;
    }
    const std::string token = argument.substr(1);
    const std::string name = Upper(token);
    if (name[0] == 'P' && name.size() >= 2) {
      rec.sMCU = Unquoted(token.substr(1));
    } else if (StartsWith(name, "FC")) {
      rec.sHEXC = Unquoted(token.substr(2));
      rec.bHEXcode = true;
      rec.bFCGiven = true;
    } else if (StartsWith(name, "FD")) {
      rec.sHEXD = Unquoted(token.substr(2));
      rec.bHEXdata = true;
    } else if (StartsWith(name, "LOCK") || StartsWith(name, "FUSE")) {
      // A value in any other form than -LOCK:0x<hex> or -FUSE:0x<hex> (a
      // "=" for the ":", a blank before the value, another name that begins
      // the same) is refused before anything is done.
      const bool fuse = name[0] == 'F';
      if (fuse) rec.bFUSEGiven = true;
      std::uint32_t value = 0;
      if (!StartsWith(name, fuse ? "FUSE:0X" : "LOCK:0X") || !ReadHex(token.substr(7), value)) {
        rec.Errors.push_back(std::string("Invalid ") + (fuse ? "FUSE" : "LOCK") + " value specified: " + argument +
                             ".\r\n" +
                             (fuse ? "A FUSE value is given as -FUSE:0x and two hexadecimal digits for each FUSE byte."
                                   : "A LOCK value is given as -LOCK:0x and two hexadecimal digits."));
      } else if (fuse && value == 0xFFFFFFFFu) {
        // -1 stands for no FUSE value: the switch is passed over.
      } else if (fuse) {
        rec.wFUSE = value;
        rec.bFUSE = true;
        rec.FuseDigits = static_cast<int>(token.size() - 7);
        rec.FuseText = token.substr(5);
      } else {
        // Every LOCK value is the lock byte, FFFFFFFF too: its digits are
        // counted like any other's.
        rec.wLOCK = value;
        rec.bLOCK = true;
        rec.LockDigits = static_cast<int>(token.size() - 7);
        rec.LockText = token.substr(5);
      }
    } else if (StartsWith(name, "LOG")) {
      rec.bLOG = true;
    } else if (name == "R") {
      rec.bREAD = true;
    } else if (name == "W") {
      rec.bWRITE = true;
    } else if (name == "V") {
      rec.bVERIFY = true;
    } else if (name == "E") {
      rec.bERASE = true;
    } else if (name == "O") {
      rec.bOptions = true;
    } else if (name == "Q") {
      rec.bQUIT = true;
    } else if (name == "TON" || name == "TOFF") {
      rec.bTimeBench = name == "TON";
    } else {
      rec.Errors.push_back("Unknown switch specified: " + argument + ".\r\n" + known);
    }
  }
  return rec;
}

std::string CommandLineText(const std::string& program, const std::vector<std::string>& arguments) {
  auto quoted = [](const std::string& a) {
    return a.empty() || a.find(' ') != std::string::npos ? "\"" + a + "\"" : a;
  };
  std::string text = quoted(program);
  for (const std::string& a : arguments) text += " " + quoted(a);
  return text;
}

// --- Message boxes -------------------------------------------------------------

int TJobPrompt::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  const bool question = (flags & 0x0F) == MB_YESNO;
  const bool error = (flags & 0xF0) == MB_ICONERROR;
  if (Unattended) {
    std::string entry = "\r\n" + caption + "\r\n" + text;
    // Nobody can answer: a question is answered No.
    if (question) entry += "\r\nNo (unattended job)";
    if (Log) Log->push_back(entry);
    if (question || error) {
      ++Failures;
      LastFailure = text;
    }
    return question ? IDNO : IDOK;
  }
  const int answer = shown_.MessageBox(text, caption, flags);
  if (error || (question && answer != IDYES)) {
    ++Failures;
    LastFailure = text;
  }
  return answer;
}

// --- The job ----------------------------------------------------------------------

TJob::TJob(TMainModel& model, TJobPrompt& prompt, std::string logFolder)
    : model_(model), prompt_(prompt), logFolder_(std::move(logFolder)) {}

void TJob::Fail(const std::string& text, const std::string& caption) {
  failed_ = true;
  model_.Link().MsgBoxOrLog(text, caption, MB_ICONERROR);
}

void TJob::Parse(const std::vector<std::string>& arguments, const std::string& asGiven) {
  ProgrammerLink& link = model_.Link();
  rec_ = ParseSwitches(arguments);
  unattended_ = rec_.bQUIT;
  failed_ = false;
  link.LogMode = rec_.bLOG || unattended_;
  link.JobLog = {asGiven, ""};
  echoed_ = link.JobLog.size();
  prompt_.Unattended = unattended_;
  prompt_.Log = &link.JobLog;
  TProgrammerState& state = model_.State();
  state.JobLockGiven = state.JobFuseGiven = state.StoredSettingsRestored = false;
  reloadQuiet_ = false;
  rec_.bActive = true;
  if (!rec_.Errors.empty()) {
    // A job with an argument it does not understand does nothing of what it
    // asks: it ends at its next step, before a device is selected or a file
    // loaded, let alone anything written.
    for (const std::string& error : rec_.Errors) Fail(error, "Attention!");
    EchoNew();
    return;
  }
  // FC reloads the stored settings for the next connection; FUSE keeps
  // them from being restored.
  if (rec_.bFCGiven) model_.ReloadFormStorage();
  if (rec_.bFUSEGiven) model_.State().ReloadStorageFlag = false;

  const auto& items = model_.DeviceItems();
  if (rec_.sMCU.empty()) {
    if (model_.DeviceIndex() >= 0 && model_.DeviceIndex() < static_cast<int>(items.size()))
      rec_.sMCU = items[static_cast<std::size_t>(model_.DeviceIndex())];
  } else {
    const auto at =
        std::find_if(items.begin(), items.end(), [&](const std::string& item) { return EqualNoCase(item, rec_.sMCU); });
    if (at != items.end()) {
      rec_.sMCU = *at;
    } else {
      // Nothing is programmed into a chip the job did not name.
      rec_.sMCU.clear();
      failed_ = true;
      link.MessageBox("Unknown MCU specified!", "Attention!", MB_ICONERROR);
    }
  }
  if (!rec_.bFCGiven && model_.Options.AutoHexReload && IsFile(model_.CODEFile())) {
    rec_.sHEXC = model_.CODEFile();
    rec_.bHEXcode = true;
    // A job given on a command line is about its own switches: the file the
    // window had open last is reloaded without its messages (a write of a
    // buffer that cannot be written is refused all the same).
    reloadQuiet_ = !arguments.empty();
  }
  model_.ClearDataFile();
  if (rec_.bWRITE && !rec_.bHEXcode && !rec_.bHEXdata) {
    rec_.bWRITE = false;
    Fail("Nothing to write: no CODE or DATA HEX file given.", "Error");
  }
  EchoNew();
}

bool TJob::StepFailed(std::size_t logBefore, int failuresBefore, Kind kind) const {
  if (prompt_.Failures > failuresBefore) return true;
  const auto& log = model_.Link().JobLog;
  for (std::size_t i = logBefore; i < log.size(); ++i) {
    const std::string& entry = log[i];
    if (StartsWith(entry, "\r\nError\r\n") || StartsWith(entry, "\r\nAttention!\r\n")) return true;
    if (kind == Kind::Load && StartsWith(entry, "\r\nWarning\r\n")) return true;
  }
  return false;
}

std::string TJob::FuseValueRefusal(TATForm& form, int digits) const {
  const int bytes = form.FuseBytes();
  const std::string given = "Invalid FUSE value specified: " + rec_.FuseText + ".\r\n";
  if (bytes == 0)
    return given + form.DeviceName() + " has no FUSE bits that can be programmed: the job gives none.";
  if (digits != 2 * bytes)
    return given + form.DeviceName() + " has " + std::to_string(bytes) + " FUSE byte" + (bytes == 1 ? "" : "s") +
           ": the value must have " + std::to_string(2 * bytes) + " hexadecimal digits, it has " +
           std::to_string(digits) + ".";
  return {};
}

bool TJob::LockValueToForm(TATForm& form, std::uint32_t value, int digits) {
  if (digits != 2) {
    Fail("Invalid LOCK value specified: " + rec_.LockText + ".\r\n" + form.DeviceName() +
             " has 1 LOCK byte: the value must have 2 hexadecimal digits, it has " + std::to_string(digits) + ".",
         "Error");
    return false;
  }
  // The stored settings that FC asks the next connection to restore are
  // restored now, so that they cannot take the place of the value asked for.
  form.RestorePendingStorage();
  const std::uint32_t before = form.LockBitsFromUI();
  form.LockBitsToUI(value);
  if (form.LockBitsMatch(value)) return true;
  const std::uint32_t built = form.LockBitsFromUI();
  form.LockBitsToUI(before);
  Fail("Can not program LOCK bits 0x" + HexDigits(value, 2) + " on " + form.DeviceName() +
           ".\r\nThe device form cannot set them as given: it would program 0x" + HexDigits(built & 0xFF, 2) + ".",
       "Error");
  return false;
}

bool TJob::FuseValueConfirmed(TATForm& form, std::uint32_t value) {
  // A programmed RSTDISBL or DWEN takes the reset pin, and with it serial
  // programming, away; an unprogrammed SPIEN locks serial programming out.
  std::string risks;
  auto add = [&](std::uint32_t mask, bool programmed, const char* what) {
    if (mask == 0 || ((value & mask) == 0) != programmed) return;
    risks += "\r\n- " + form.FuseBitNames(mask) + " " + what;
  };
  add(form.FuseBitsNamed("RSTDISBL"), true, "programmed: the RESET pin becomes an I/O pin");
  add(form.FuseBitsNamed("DWEN"), true, "programmed: the RESET pin serves debugWIRE");
  add(form.FuseBitsNamed("SPIEN"), false, "unprogrammed: serial programming is disabled");
  if (risks.empty()) return true;
  const std::string text = "The FUSE value 0x" + HexDigits(value, 2 * form.FuseBytes()) + " for " + form.DeviceName() +
                           " sets:" + risks +
                           "\r\nAfterwards this programmer cannot reach the chip any more.\r\nProgram these FUSE bits?";
  // Unattended, nobody can say Yes: the job is refused with the question logged.
  return model_.Link().MessageBox(text, "Warning !", MB_ICONWARNING | MB_YESNO) == IDYES;
}

bool TJob::Operation(TMainModel::TOperation operation) {
  ProgrammerLink& link = model_.Link();
  if (!model_.CurrentDeviceForm()) {
    Fail("No device selected.", "Error");
    return false;
  }
  link.ProcessMessages();
  if (link.Devices().empty() || link.SelectedDeviceIndex() < 0) {
    Fail("No programmer attached to the USB bus.", "Error");
    return false;
  }
  model_.RunOperation(operation);
  const TMainModel::TOperationResult& r = model_.LastResult;
  bool ok = !r.Raised && !link.DriverErrorFlag;
  if (operation == TMainModel::TOperation::Write) ok = ok && r.Written;
  if (operation == TMainModel::TOperation::Verify) {
    const TProgrammerState& s = model_.State();
    ok = ok && !r.Aborted && s.VerifyErrorsCODE == 0 && s.VerifyErrorsDATA == 0 && s.VerifyErrorsLOCK == 0 &&
         s.VerifyErrorsFUSE == 0;
  }
  return ok;
}

bool TJob::Step() {
  if (!rec_.bActive || stepRunning_) return false;
  stepRunning_ = true;
  const std::size_t logBefore = model_.Link().JobLog.size();
  const int failuresBefore = prompt_.Failures;
  Kind kind = Kind::Other;
  bool ok = true;
  if (failed_) {
    Finish();
  } else if (rec_.bOptions) {
    rec_.bOptions = false;
    // Nobody is there to close the dialog of an unattended job.
    if (!unattended_ && OnOptions) OnOptions();
  } else {
    model_.TimeBench = rec_.bTimeBench;
    TATForm* form = model_.CurrentDeviceForm();
    using Op = TMainModel::TOperation;
    if (!rec_.sMCU.empty()) {
      const auto& items = model_.DeviceItems();
      const auto at = std::find(items.begin(), items.end(), rec_.sMCU);
      rec_.sMCU.clear();
      if (at != items.end()) model_.SelectDevice(static_cast<int>(at - items.begin()));
      if (!model_.CurrentDeviceForm()) Fail("No device selected.", "Error");
    } else if (rec_.bHEXcode) {
      rec_.bHEXcode = false;
      kind = Kind::Load;
      if (!form) ok = (Fail("No device selected.", "Error"), false);
      else ok = model_.LoadJobHexFile(rec_.sHEXC, true, reloadQuiet_) || reloadQuiet_;
      if (reloadQuiet_) kind = Kind::Other;
      reloadQuiet_ = false;
      rec_.sHEXC.clear();
    } else if (rec_.bHEXdata) {
      rec_.bHEXdata = false;
      kind = Kind::Load;
      ok = form ? model_.LoadJobHexFile(rec_.sHEXD, false) : (Fail("No device selected.", "Error"), false);
      rec_.sHEXD.clear();
    } else if (rec_.bLOCK) {
      rec_.bLOCK = false;
      if (!form) Fail("No device selected.", "Error");
      else if (LockValueToForm(*form, rec_.wLOCK, rec_.LockDigits)) model_.State().JobLockGiven = true;
    } else if (rec_.bFUSE) {
      rec_.bFUSE = false;
      // The word goes to the chip as given, or the job ends here: a word the
      // form would program otherwise is never reported as programmed.
      std::string problem;
      if (!form) Fail("No device selected.", "Error");
      else if (!(problem = FuseValueRefusal(*form, rec_.FuseDigits)).empty()) Fail(problem, "Error");
      else if (!FuseValueConfirmed(*form, rec_.wFUSE)) failed_ = true;
      else if (!form->FuseBitsToUIExactly(rec_.wFUSE, problem)) Fail(problem, "Error");
      else model_.State().JobFuseGiven = true;
    } else if (rec_.bERASE) {
      rec_.bERASE = false;
      kind = Kind::Operation;
      ok = Operation(Op::Erase);
    } else if (rec_.bWRITE) {
      rec_.bWRITE = false;
      kind = Kind::Operation;
      ok = Operation(Op::Write);
    } else if (rec_.bVERIFY) {
      rec_.bVERIFY = false;
      kind = Kind::Operation;
      ok = Operation(Op::Verify);
    } else if (rec_.bREAD) {
      rec_.bREAD = false;
      kind = Kind::Operation;
      ok = Operation(Op::Read);
    } else {
      Finish();
    }
  }
  if (rec_.bActive && (!ok || StepFailed(logBefore, failuresBefore, kind))) failed_ = true;
  EchoNew();
  stepRunning_ = false;
  return rec_.bActive;
}

void TJob::Abandon() {
  if (!rec_.bActive) return;
  failed_ = true;
  Finish();
}

void TJob::EchoNew() {
  const auto& log = model_.Link().JobLog;
  for (; echoed_ < log.size(); ++echoed_)
    if (Echo) Echo(log[echoed_]);
}

void TJob::Finish() {
  ProgrammerLink& link = model_.Link();
  EchoNew();
  if (link.LogMode || unattended_) {
    // The job log: one CR LF line per entry; a failure to write is passed over.
    platform::ForceFolder(logFolder_);
    std::ofstream out(logFolder_ + kJobLogFileName, std::ios::binary | std::ios::trunc);
    for (const std::string& line : link.JobLog) out << line << "\r\n";
  }
  link.LogMode = false;
  model_.TimeBench = false;
  TProgrammerState& state = model_.State();
  state.JobLockGiven = state.JobFuseGiven = state.StoredSettingsRestored = false;
  prompt_.Unattended = false;
  rec_.bActive = false;
  const bool quit = rec_.bQUIT;
  rec_.bQUIT = false;
  if (OnEnded) OnEnded(ExitStatus(), quit);
}

}  // namespace qb::programmer
