// Command-line jobs: the switches of a command line become a job record,
// and the job runs as a chain of steps in a fixed order (options dialog,
// device, CODE file, DATA file, lock value, fuse value, erase, write,
// verify, read, end), one step per call so the windows stay alive between
// steps. A job with the quit switch is unattended: no message box is
// shown, every message goes to the job log (and to the echo, standard
// error), a question is answered No, and the job ends with an exit status
// that is 0 only when every requested step succeeded.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "programmer/core/app/main_model.h"
#include "programmer/link/seams.h"

namespace qb::programmer {

struct TCmdRec {
  bool bActive = false;
  std::string sMCU;
  std::string sHEXC;
  std::string sHEXD;
  bool bHEXcode = false;
  bool bHEXdata = false;
  std::uint32_t wLOCK = 0;
  std::uint32_t wFUSE = 0;
  bool bLOCK = false;
  bool bFUSE = false;
  bool bREAD = false;
  bool bWRITE = false;
  bool bVERIFY = false;
  bool bERASE = false;
  bool bTimeBench = false;
  bool bOptions = false;
  bool bQUIT = false;
  // The LOG switch: messages go to the job log.
  bool bLOG = false;
  // The switches FC and FUSE were given (FUSE keeps the stored settings
  // from being restored).
  bool bFCGiven = false;
  bool bFUSEGiven = false;
  // The hexadecimal digits the FUSE and LOCK values were given with: two
  // for each of the device's fuse bytes, two for its lock byte, or the job
  // is refused.
  int FuseDigits = 0;
  int LockDigits = 0;
  // The LOCK and FUSE values as given ("0x3C"): their refusals name them.
  std::string LockText, FuseText;
  // Arguments that are no switch of the program, and switches whose value
  // has another form than theirs, each a message naming the argument.
  std::vector<std::string> Errors;
};

// The switches, as a refusal of an argument lists them (two short lines:
// a message box breaks none of them).
inline constexpr const char* kSwitchList =
    "The switches are -P<device>, -FC<file>, -FD<file>,\r\n"
    "-LOCK:0x<hex>, -FUSE:0x<hex>, -E, -W, -V, -R, -O, -LOG, -TON and -Q.";

void ClearCmdRec(TCmdRec& rec);

// The switches of an argument list (the program path not included): a
// switch starts with "-" or "/", its name is matched without regard to case
// and its value keeps its case; double quotes around a value are removed.
// An argument that is no switch, a switch the program does not have, and a
// LOCK or FUSE switch whose value has another form than "-LOCK:0x<hex>"
// each add a message naming it to Errors: the job then does nothing.
TCmdRec ParseSwitches(const std::vector<std::string>& arguments);

// The command line as given: the program and its arguments separated by
// blanks, an argument with a blank in double quotes.
std::string CommandLineText(const std::string& program, const std::vector<std::string>& arguments);

// Message boxes of a job. Unattended, nothing is shown: the message goes to
// the job log and the echo, and a question is answered No. Either way,
// error messages and refused questions are counted as failures.
class TJobPrompt final : public Prompt {
 public:
  explicit TJobPrompt(Prompt& shown) : shown_(shown) {}
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;

  bool Unattended = false;
  // The job log (the link's) that unattended messages go to.
  std::vector<std::string>* Log = nullptr;
  int Failures = 0;
  // The text of the last error shown or question refused (the reason a job
  // failed, for whoever started it).
  std::string LastFailure;

 private:
  Prompt& shown_;
};

// The name of the job log file in the programmer's per-user folder.
inline constexpr const char* kJobLogFileName = "Branwick.ERR";

class TJob {
 public:
  TJob(TMainModel& model, TJobPrompt& prompt, std::string logFolder);

  // Starts a job from the program's arguments (program path not included).
  // `asGiven` is the command line as the job log stores it.
  void Parse(const std::vector<std::string>& arguments, const std::string& asGiven);
  // Runs the next step. False when the job has ended (or none is active).
  bool Step();
  // Ends an active job that cannot go on (the program is closing): it has
  // failed, and ends as every job does (job log, OnEnded).
  void Abandon();
  bool Active() const { return rec_.bActive; }
  bool Unattended() const { return unattended_; }
  bool Failed() const { return failed_; }
  // 0 when every requested step succeeded, else 1 (valid once ended).
  int ExitStatus() const { return failed_ ? 1 : 0; }
  const TCmdRec& Record() const { return rec_; }

  // Opens the options dialog (the O switch; not in an unattended job).
  std::function<void()> OnOptions;
  // Every job-log entry added while the job runs, as it is added
  // (unattended jobs: standard error).
  std::function<void(const std::string&)> Echo;
  // The job has ended: its exit status and whether it asked to quit.
  std::function<void(int status, bool quit)> OnEnded;

 private:
  enum class Kind { Load, Operation, Other };
  void Fail(const std::string& text, const std::string& caption);
  bool StepFailed(std::size_t logBefore, int failuresBefore, Kind kind) const;
  bool Operation(TMainModel::TOperation operation);
  // Why the job's FUSE value cannot go to the device (empty: it can): the
  // device has no fuse bits to program, or the value does not give exactly
  // its fuse bytes.
  std::string FuseValueRefusal(TATForm& form, int digits) const;
  // Puts the job's LOCK value into the device form; false, with the job
  // failed and the form's lock as it was, when the value does not give
  // exactly the device's lock byte or the form cannot hold it as given.
  bool LockValueToForm(TATForm& form, std::uint32_t value, int digits);
  // A value that would lock serial programming out is written only when the
  // user says Yes; an unattended job says No.
  bool FuseValueConfirmed(TATForm& form, std::uint32_t value);
  void Finish();
  void EchoNew();

  TMainModel& model_;
  TJobPrompt& prompt_;
  std::string logFolder_;
  TCmdRec rec_;
  bool unattended_ = false, failed_ = false, stepRunning_ = false;
  // The CODE file is the window's last one, reloaded without messages.
  bool reloadQuiet_ = false;
  std::size_t echoed_ = 0;
};

}  // namespace qb::programmer
