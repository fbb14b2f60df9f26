// The build road's rules that need no window: the qbavr argument list made
// from the project and the Options, the cutting of the compiler's output into
// messages at the byte 0xFF, the fields and classes of a message, the content
// of the Messages window (every message, the rows the filters let through and
// the recorded text lines) and the programmer's and bootloader's arguments.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qb::ide {

class TIdeProject;

// Class of a message.
enum TIdeMessageKind : uint8_t {
  imkError = 0,
  imkWarning = 1,
  imkHint = 2,
  imkDiagnostics = 3,
  imkRamUsage = 4,
  imkRomUsage = 5,
  imkSummary = 6,
  imkOther = 7,
};

// One message of a build.
struct TIdeMessage {
  int32_t Code = 0;
  int32_t Line = 0;
  int32_t Column = 0;
  uint8_t Kind = imkOther;
  std::string FileName;
  std::string Text;
};

// The Options settings the build reads (the Output page and two others).
struct TBuildOptions {
  bool GenerateAsm = true;
  bool IncludeHexOpcodes = true;
  bool IncludeRomConstants = true;
  bool IncludeRomAddresses = true;
  bool GenerateList = true;
  bool IncludeDebugInfo = true;
  bool IncludeSourceLines = false;
  int32_t OptimizationLevel = 3;  // item index of "Optimization level:"
  bool GenerateCoff = false;
  bool LongHexFormat = false;
  bool EnableSsa = false;
  bool DynamicLinkStrings = true;
  bool BuildAllAsLibrary = true;
  bool AlwaysBuildAll = false;
  bool AlwaysShowMessages = false;  // "Build Messages" is "Always show on build"
  bool CloseWhenFinished = false;   // the programmer's "Close when finished"
};

// The boot settings of the Edit Project form and the main toolbar's device
// box, as the command line reads them.
struct TBootChoice {
  bool ProgrammerDevice = false;  // the programmer supports the device box's device
  bool BootComboVisible = false;
  std::string BootComboText;
  int32_t BootRadioIndex = 0;
  bool XmegaRadioVisible = false;
  int32_t XmegaRadioIndex = 0;
  std::string DeviceBoxText;
};

// The qbavr arguments (one piece each, never joined for a shell) and the
// line as the command-line message shows it.
struct TCommandLine {
  std::vector<std::string> Arguments;
  std::string Text;
  bool Empty() const { return Text.empty(); }
};

// The project's device as its definition file spells it ("ATmega328P" for
// "ATMEGA328P"), looked up without regard to case in the compiler folder's
// "Defs/" and the search paths; the project's own spelling when none is found.
std::string DeviceFileSpelling(const TIdeProject& project);

// Empty when there is no project. `packageUsesFolders` are only read for a
// library build.
TCommandLine BuildCommandLine(const TIdeProject* project, const TBuildOptions& options,
                              const TBootChoice& boot, bool library, bool rebuild, bool rebuildAll,
                              const std::vector<std::string>& packageUsesFolders = {});

// The settings a command line gives qbavr, as the words of its text (a
// quoted name is one word, quotes kept): every word but the choice of a
// rebuild ("-R", "-RA") or of a library build ("-L"), which build the same
// program again.
std::vector<std::string> BuildSettingWords(std::string_view commandText);
// The command line of the build a ".log" file's text records (its
// command-line row); empty when it holds none.
std::string LoggedCommandText(std::string_view logText);

// The clock in MHz in the shortest general form ("8", "7.3728").
std::string ClockText(int32_t hz);
// The digits that end the boot-size text before its first "words;"; empty
// when there are none.
std::string BootSizeOf(std::string_view comboText);

// The five fields of a message line: runs of eight blanks become a TAB,
// the text is trimmed, and runs of TABs separate the fields.
std::vector<std::string> SplitMessageFields(std::string_view line);

// The message a line describes (without the build's counting); false when
// the line is empty after trimming.
bool ParseBuildMessage(std::string_view line, TIdeMessage& message);

// Which rows the Messages window shows, by message number.
struct TMessageFilter {
  bool Hints = false, Warnings = false, Errors = false;
  bool Passes(int32_t code) const;
};

// What the Messages window's view needs to hear of its content.
class IMessageListObserver {
 public:
  virtual ~IMessageListObserver() = default;
  virtual void BeginAddRow(int32_t row) = 0;
  virtual void EndAddRow(int32_t row) = 0;
  virtual void BeginReset() = 0;
  virtual void EndReset() = 0;
};

// The content of the Messages window: it owns every message added since the
// last clear, keeps the rows that passed the filters and a text line for
// every message that got a row when it was added (what the ".log" holds).
class TMessageList {
 public:
  TMessageList();
  void SetObserver(IMessageListObserver* observer) { FObserver = observer; }

  // Takes the message; the new row's index, or -1 when the filters hide it.
  int32_t AddMessage(std::unique_ptr<TIdeMessage> message);
  void ClearMessages();
  // Rebuilds the rows from every message; the text lines stay.
  void ApplyFilter();
  void SetFilter(const TMessageFilter& filter);
  const TMessageFilter& Filter() const { return FFilter; }

  int32_t RowCount() const { return int32_t(FRows.size()); }
  const TIdeMessage& Row(int32_t row) const { return *FRows[size_t(row)]; }
  const std::vector<std::unique_ptr<TIdeMessage>>& Messages() const { return FMessages; }
  // Line 0 is the header.
  const std::vector<std::string>& Lines() const { return FLines; }

  // "Copy as text" of one row and "Copy all as text" of every row.
  std::string RowText(int32_t row) const;
  std::string AllRowsText() const;

  static std::string KindPrefix(uint8_t kind);

 private:
  std::vector<std::unique_ptr<TIdeMessage>> FMessages;
  std::vector<const TIdeMessage*> FRows;
  std::vector<std::string> FLines;
  TMessageFilter FFilter;
  IMessageListObserver* FObserver = nullptr;
};

// A build's reading of the compiler's output: cuts it at 0xFF, classifies
// each message, counts the errors and hands the messages to the list.
class TBuildMessages {
 public:
  explicit TBuildMessages(TMessageList& list) : FList(list) {}

  // The first error's row opens the Messages panel when it is hidden.
  std::function<void()> OnFirstError;

  // A build starts: no errors counted, failed until message 139.
  void StartBuild();
  void Feed(std::string_view piece);
  // The child ended: the last message without 0xFF and the closing line.
  void Finish(const std::string& shortProjectName, const std::string& timeText);
  void AddBuildMessage(std::string_view line);

  int32_t ErrorCount() const { return FErrorCount; }
  bool BuildFailed() const { return FBuildFailed; }
  int32_t FirstErrorIndex() const { return FFirstErrorIndex; }
  void ResetFirstError() { FFirstErrorIndex = -1; }
  const std::string& PendingText() const { return FCompilerLine; }

 private:
  TMessageList& FList;
  std::string FCompilerLine;
  int32_t FErrorCount = 0;
  bool FBuildFailed = false;
  int32_t FFirstErrorIndex = -1;
};

// The file a message names, for its double-click: an absolute name as it
// is, a relative one against the project folder, then through the search
// paths; empty without a project or when no such file exists.
std::string ResolveMessageFile(const TIdeProject* project, const std::string& fileName);

// The closing line's time: "dd mmm yyyy, hh:mm:ss" with English month names.
std::string BuildTimeText();

// The programmer's arguments: -w, -fC with the HEX file, -fD with the EEPROM
// file when the project uses it, -FUSE: with the fuse bytes to program when
// they are known (TConfigBits::ProgrammerFuseValue; the job refuses, naming
// the bits, what the device form cannot program as given), -Q when asked,
// -p with the device name without one trailing "A".
std::vector<std::string> ProgrammerArguments(const TIdeProject& project, bool closeWhenFinished,
                                             const std::string& fuseValue = {});
// The bootloader's arguments: the device name and the HEX file, or nothing
// without a project.
std::vector<std::string> BootloaderArguments(const TIdeProject* project);

}  // namespace qb::ide
