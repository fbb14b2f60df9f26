/*
 * Turns a project and its build options into the compiler's command line, and the compiler's
 * output into a filtered list of messages. The command line is built twice in step, as text to
 * show and as separate arguments to pass; that text can later be found in a log again and split
 * into words. For output the order of calls is StartBuild, Feed for the pieces as they come, then
 * Finish: Feed gathers bytes into messages, ParseBuildMessage sorts them by code, and TMessageList
 * stores them and tells its observer. The rest resolves file names in messages and makes the
 * arguments for the programmer and the bootloader.
 */
#include "ide/shell/build/build_core.h"

#include <ctime>

#include "ide/projects/project.h"
#include "platform/numparse.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb::ide {

namespace {

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

bool InRange(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

// The text trimmed of blanks and control characters at both ends.
std::string TrimControls(std::string_view text) {
  // Bytes are compared as unsigned: where char is signed, letters above 0x7F would otherwise count
  // as less than a blank and be cut off.
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  return std::string(text.substr(b, e - b));
}

// Text that is not a number gives 0, so a malformed field never stops a message from being parsed.
int32_t WholeNumber(const std::string& text) {
  int32_t v = 0;
  return platform::TryStrToInt(text, v) ? v : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// The command line

std::string DeviceFileSpelling(const TIdeProject& project) {
  // The compiler folder's "Defs/" first, then the project's search paths
  // (a package's devices).
  std::vector<std::string> folders{platform::IncludeTrailingPathDelimiter(project.CompilerFolder) + "Defs/"};
  for (const auto& folder : project.SearchPaths) folders.push_back(platform::IncludeTrailingPathDelimiter(folder));
  // The folder counts before the extension: a ".qlk" in an earlier folder wins over a ".qbas" in a
  // later one.
  for (const std::string& folder : folders)
    for (const char* ext : {".qbas", ".qlk"}) {
      const std::string found = platform::ResolveFileName(folder + project.DeviceName + ext);
      if (!found.empty()) return platform::ExtractFileBaseName(found);
    }
  // No definition file was found, so the project's own spelling has to do.
  return project.DeviceName;
}

// The division is done in double to keep the fraction: 7372800 Hz is 7.3728 MHz, not 7.
std::string ClockText(int32_t hz) { return platform::FloatToStr(double(hz) / 1000000.0); }

// Takes the digits that stand right before "words;": "Size 1024 words; start" gives "1024".
// Without "words;", or with no digit before it, the result is empty.
std::string BootSizeOf(std::string_view comboText) {
  std::string text = platform::Trim(comboText);
  size_t words = text.find("words;");
  if (words == std::string::npos) return {};
  std::string before = platform::Trim(text.substr(0, words));
  size_t start = before.size();
  while (start > 0 && before[start - 1] >= '0' && before[start - 1] <= '9') --start;
  return before.substr(start);
}

TCommandLine BuildCommandLine(const TIdeProject* project, const TBuildOptions& o, const TBootChoice& boot,
                              bool library, bool rebuild, bool rebuildAll,
                              const std::vector<std::string>& packageUsesFolders) {
  TCommandLine line;
  if (project == nullptr) return line;
  line.Text = "qbavr";
  // `shown` is the piece as the command-line message shows it; each
  // argument is passed to the child as it is, quotes left out.
  auto add = [&](const std::string& shown, std::vector<std::string> args) {
    // The blank goes before the piece, so the text starts "qbavr " with no blank at its end;
    // LoggedCommandText looks for just that start.
    line.Text += " " + shown;
    for (auto& a : args) line.Arguments.push_back(std::move(a));
  };
  auto flag = [&](const std::string& f) { add(f, {f}); };
  auto quotedFile = [&](const std::string& name) { add(Quoted(name), {name}); };

  flag("-MSF");
  flag("-DBG");
  // The device in the spelling of its definition file, so the definition
  // unit compiles to one ".qcl" whatever case the project file uses.
  flag("-p" + DeviceFileSpelling(*project));
  // The heap size is one piece in the shown text but two arguments for the child.
  if (project->UseHeap) {
    std::string heap = platform::IntToStr(project->DeviceModel().HeapSize);
    add("-HEAP " + heap, {"-HEAP", heap});
  }
  if (o.LongHexFormat) flag("-LHF");
  if (o.GenerateCoff) flag("-GC");
  if (o.DynamicLinkStrings) flag("-Y");
  if (o.BuildAllAsLibrary) flag("-DL");
  if (o.EnableSsa) flag("-SSA");
  if (rebuild) flag("-R");
  // A rebuild takes precedence over the library switch, so "-R" and "-L" are never passed
  // together; "-RA" is independent of both.
  if (library && !rebuild) flag("-L");
  if (rebuildAll) flag("-RA");
  // Seven digits of 0 or 1 in this fixed order, then the optimization level. With only GenerateAsm
  // and GenerateList on and level 2 the flag is "-O10001002"; a change of order would switch on
  // other outputs.
  std::string digits;
  for (bool on : {o.GenerateAsm, o.IncludeHexOpcodes, o.IncludeRomConstants, o.IncludeRomAddresses,
                  o.GenerateList, o.IncludeDebugInfo, o.IncludeSourceLines})
    digits += on ? '1' : '0';
  flag("-O" + digits + platform::IntToStr(o.OptimizationLevel));
  flag("-fo" + ClockText(project->Clock));
  // Boot settings are passed only while their controls are visible. The second branch is for a
  // device picked without a programmer, and recognises XMEGA in any letter case.
  if (boot.ProgrammerDevice && boot.BootComboVisible) {
    flag("-BOOTSZ" + BootSizeOf(boot.BootComboText));
    flag("-BOOTOP" + platform::IntToStr(boot.BootRadioIndex));
  } else if (!boot.ProgrammerDevice && platform::AnsiUpperCase(boot.DeviceBoxText).find("XMEGA") != std::string::npos &&
             boot.XmegaRadioVisible) {
    flag("-BOOTOP" + platform::IntToStr(boot.XmegaRadioIndex));
  }
  add("-N" + Quoted(project->FileName), {"-N" + project->FileName});
  for (const auto& folder : project->SearchPaths) add("-SP" + Quoted(folder), {"-SP" + folder});
  if (library)
    for (const auto& folder : packageUsesFolders) {
      // A folder that is already among the search paths was added by the loop above and is not
      // repeated; the comparison is exact, letter case included.
      bool listed = false;
      for (const auto& p : project->SearchPaths) listed = listed || p == folder;
      if (!listed) add("-SP" + Quoted(folder), {"-SP" + folder});
    }
  for (const auto& lib : project->DeviceModel().SystemLibraryFiles()) quotedFile(lib + ".qcl");
  // Library modules are named without their folder and with the extension ".qcl", unlike the
  // project's other files.
  for (const auto& module : project->LibraryModules)
    quotedFile(platform::ChangeFileExt(platform::ExtractFileName(module.first), ".qcl"));
  for (int32_t i = 0; i < project->Binaries.Count(); ++i) quotedFile(project->Binaries[i].Name);
  for (int32_t i = 0; i < project->Files.Count(); ++i) quotedFile(project->Files[i].Name);
  // A define file may lie outside the project's folders: named with its folder.
  for (int32_t i = 0; i < project->Defines.Count(); ++i) quotedFile(project->Defines[i].FullName());
  return line;
}

// Splits at blanks outside quotes and leaves the quotes in the words: qbavr -R -SP"my lib" gives
// qbavr and -SP"my lib". The switches that only choose the kind of build are dropped, so they make
// no difference between two results.
std::vector<std::string> BuildSettingWords(std::string_view commandText) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false;
  const auto end = [&] {
    if (!word.empty() && word != "-R" && word != "-RA" && word != "-L") words.push_back(word);
    word.clear();
  };
  for (char c : commandText) {
    if (c == '"') quoted = !quoted;
    if (c == ' ' && !quoted) end();
    else word += c;
  }
  // The last word has no blank after it to end it.
  end();
  return words;
}

// Returns the command line of the first matching row, or an empty text when the log has none.
std::string LoggedCommandText(std::string_view logText) {
  // The row is "0", "1", the command line and a blank, tab-separated.
  const std::string_view head = "0\t1\tqbavr ";
  for (size_t at = 0; at < logText.size();) {
    size_t next = logText.find('\n', at);
    if (next == std::string_view::npos) next = logText.size();
    std::string_view line = logText.substr(at, next - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.substr(0, head.size()) == head) {
      // Drops the "0", the "1" and their two tabs, four characters in all; the cut at the last tab
      // then removes the field after the command line.
      line.remove_prefix(4);
      const size_t tab = line.rfind('\t');
      return std::string(tab == std::string_view::npos ? line : line.substr(0, tab));
    }
    at = next + 1;
  }
  return std::string();
}

// ---------------------------------------------------------------------------
// Messages

std::vector<std::string> SplitMessageFields(std::string_view line) {
  // Eight blanks in a row count as a tab, and any run of tabs as one separator, so sixteen blanks
  // do not make an empty field. The result has five fields, the missing ones empty, and callers
  // may index them without a check.
  std::string text(line);
  const std::string eight(8, ' ');
  for (size_t at = 0; (at = text.find(eight, at)) != std::string::npos;) {
    text.replace(at, 8, "\t");
    ++at;
  }
  text = TrimControls(text);
  std::vector<std::string> fields(5);
  size_t pos = 0;
  for (size_t f = 0; f < fields.size() && pos <= text.size(); ++f) {
    if (f > 0) {
      if (pos >= text.size()) break;
      while (pos < text.size() && text[pos] == '\t') ++pos;  // one separator
    }
    size_t end = text.find('\t', pos);
    if (end == std::string::npos) end = text.size();
    fields[f] = text.substr(pos, end - pos);
    pos = end;
  }
  return fields;
}

bool ParseBuildMessage(std::string_view line, TIdeMessage& m) {
  if (platform::Trim(line).empty()) return false;
  std::vector<std::string> f = SplitMessageFields(line);
  const std::string& position = f[1];
  std::string lineText = position, columnText = "0";
  if (size_t slash = position.find('/'); slash != std::string::npos) {
    lineText = position.substr(0, slash);
    columnText = position.substr(slash + 1);
  }
  m = TIdeMessage{};
  m.Code = WholeNumber(f[0]);
  int32_t lineNo = WholeNumber(lineText), column = WholeNumber(columnText);
  m.Text = f[3].empty() ? f[2] : f[3];
  // Hints whose text begins "Warning:" are shown as warnings.
  if (m.Text.compare(0, 8, "Warning:") == 0) m.Code += 500;
  // The ranges are tested after the shift above: a hint 1200 that begins "Warning:" has become
  // 1700 and lands among the warnings. The filter reads the same shifted code.
  if (InRange(m.Code, 100, 299)) m.Kind = imkDiagnostics;
  else if (InRange(m.Code, 300, 999)) m.Kind = imkError;
  else if (InRange(m.Code, 1000, 1499)) m.Kind = imkHint;
  else if (InRange(m.Code, 1500, 1999)) m.Kind = imkWarning;
  // 102 is the closing line of a failed build, written by Finish. Its number lies in the
  // diagnostics range, so the kind is set after the ranges.
  if (m.Code == 102) m.Kind = imkError;
  // A message without a file has its text in the file field: the Unit
  // column stays empty rather than repeat the text.
  m.FileName = f[3].empty() ? std::string() : f[2];
  m.Line = lineNo;
  if (column > 0) m.Column = column;
  return true;
}

bool TMessageFilter::Passes(int32_t code) const {
  if (InRange(code, 300, 999)) return Errors;
  if (InRange(code, 1000, 1499)) return Hints;
  if (InRange(code, 1500, 1999)) return Warnings;
  return true;
}

// The first text line is the heading; ClearMessages keeps it by cutting the list to one line.
TMessageList::TMessageList() { FLines.push_back("Line\tMessageNo\tFile Name"); }

std::string TMessageList::KindPrefix(uint8_t kind) {
  switch (kind) {
    case imkError: return "error: ";
    case imkWarning: return "warning: ";
    case imkHint: return "hint: ";
    case imkDiagnostics: return "diagnostics: ";
    case imkRamUsage: return "Ram Usage: ";
    case imkRomUsage: return "Rom Usage: ";
    case imkSummary: return "summary: ";
    default: return "";
  }
}

// Returns the new row, or -1 when the filter hides the message. A hidden message is stored all the
// same, so that ApplyFilter can bring it back later.
int32_t TMessageList::AddMessage(std::unique_ptr<TIdeMessage> message) {
  const TIdeMessage* m = message.get();
  FMessages.push_back(std::move(message));
  if (!FFilter.Passes(m->Code)) return -1;
  const int32_t row = RowCount();
  // The observer is told before the row exists and again once it does; the row must be added
  // between the two calls.
  if (FObserver) FObserver->BeginAddRow(row);
  FRows.push_back(m);
  FLines.push_back(KindPrefix(m->Kind) + platform::IntToStr(m->Line) + "\t" + platform::IntToStr(m->Code) + "\t" +
                   m->Text + "\t" + m->FileName);
  if (FObserver) FObserver->EndAddRow(row);
  return row;
}

void TMessageList::ClearMessages() {
  if (FObserver) FObserver->BeginReset();
  FLines.resize(1);
  // The rows are plain pointers to messages that FMessages owns, so they go before the messages
  // do.
  FRows.clear();
  while (!FMessages.empty()) FMessages.pop_back();
  if (FObserver) FObserver->EndReset();
}

// Makes the rows anew from all stored messages, in their order of arrival. The text lines in
// FLines are not rebuilt.
void TMessageList::ApplyFilter() {
  if (FObserver) FObserver->BeginReset();
  FRows.clear();
  for (const auto& m : FMessages)
    if (FFilter.Passes(m->Code)) FRows.push_back(m.get());
  if (FObserver) FObserver->EndReset();
}

void TMessageList::SetFilter(const TMessageFilter& filter) {
  FFilter = filter;
  ApplyFilter();
}

std::string TMessageList::RowText(int32_t row) const {
  if (row < 0 || row >= RowCount()) return {};
  const TIdeMessage& m = Row(row);
  return platform::IntToStr(m.Line) + " " + platform::IntToStr(m.Code) + " " + m.Text + " " + m.FileName;
}

std::string TMessageList::AllRowsText() const {
  std::string all;
  for (int32_t r = 0; r < RowCount(); ++r) all += RowText(r) + "\r\n";
  return all;
}

// ---------------------------------------------------------------------------
// Reading the compiler's output

void TBuildMessages::StartBuild() {
  // A build counts as failed until a message with code 139 arrives, so a compiler that stops early
  // is not reported as a success.
  FErrorCount = 0;
  FBuildFailed = true;
  FCompilerLine.clear();
}

// A piece may end in the middle of a message: the bytes wait in FCompilerLine until a byte 0xFF
// closes it. Line breaks inside a message become blanks, and a zero byte ends the piece, with the
// rest of it ignored.
void TBuildMessages::Feed(std::string_view piece) {
  for (char c : piece) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b == 0) break;
    if (b == 0xFF) {
      std::string line = std::move(FCompilerLine);
      // A moved-from string has no certain content, so it is cleared before the next message is
      // gathered.
      FCompilerLine.clear();
      AddBuildMessage(line);
    } else if (b == 13 || b == 10) {
      FCompilerLine += ' ';
    } else {
      FCompilerLine += c;
    }
  }
}

void TBuildMessages::AddBuildMessage(std::string_view line) {
  auto m = std::make_unique<TIdeMessage>();
  if (!ParseBuildMessage(line, *m)) return;
  if (m->Code == 139) FBuildFailed = false;
  const bool error = InRange(m->Code, 300, 999);
  if (error) ++FErrorCount;
  // The callback runs before the message enters the list, while FFirstErrorIndex is still -1; the
  // index is set only after the row has been added.
  if (error && FFirstErrorIndex == -1 && OnFirstError) OnFirstError();
  FList.AddMessage(std::move(m));
  if (error && FFirstErrorIndex == -1) FFirstErrorIndex = FList.RowCount() - 1;
}

void TBuildMessages::Finish(const std::string& shortProjectName, const std::string& timeText) {
  // Output that ended without a closing 0xFF is still a message. It is read before the verdict
  // because it may be an error or the code 139.
  if (!FCompilerLine.empty()) {
    std::string line = std::move(FCompilerLine);
    FCompilerLine.clear();
    AddBuildMessage(line);
  }
  // Success needs both the code 139 and no errors. The single blank between the tabs holds the
  // place of the position field; without it the two tabs would be one separator and the project
  // name would slip into that field.
  if (FBuildFailed || FErrorCount > 0)
    AddBuildMessage("102\t \t" + shortProjectName + "\tFinished (with errors): " + timeText);
  else
    AddBuildMessage("103\t \t" + shortProjectName + "\tFinished successfully: " + timeText);
}

// Tries an absolute name as it is, otherwise the project's folder and then the search paths. The
// result is empty when no file is found, and also without a project, even for an absolute name.
// ProjectFolder is joined directly, so it must end with the delimiter.
std::string ResolveMessageFile(const TIdeProject* project, const std::string& fileName) {
  if (project == nullptr || platform::Trim(fileName).empty()) return {};
  const std::string name = platform::NormalizePath(fileName);
  if (platform::IsAbsolutePath(name)) return platform::FileExists(name) ? name : std::string();
  if (platform::FileExists(project->ProjectFolder + name)) return project->ProjectFolder + name;
  std::string found = name;
  return project->FindInSearchPaths(found, false) ? found : std::string();
}

std::string BuildTimeText() {
  // The month names are fixed here, so the text does not depend on the locale.
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%02d %s %04d, %02d:%02d:%02d", t.tm_mday, kMonths[t.tm_mon],
                t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
  return buffer;
}

// ---------------------------------------------------------------------------
// Other programs

std::vector<std::string> ProgrammerArguments(const TIdeProject& project, bool closeWhenFinished,
                                             const std::string& fuseValue) {
  std::vector<std::string> args{"-w", "-fC" + project.HexFile};
  if (project.UseEeprom) args.push_back("-fD" + project.IntelHexFile);
  if (!fuseValue.empty()) args.push_back("-FUSE:" + fuseValue);
  if (closeWhenFinished) args.push_back("-Q");
  std::string device = project.DeviceName;
  // One capital "A" at the end of the device name is dropped: "ATmega328PA" is passed as
  // "ATmega328P".
  if (!device.empty() && device.back() == 'A') device.pop_back();
  args.push_back("-p" + device);
  return args;
}

std::vector<std::string> BootloaderArguments(const TIdeProject* project) {
  if (project == nullptr) return {};
  // The hex file is named after the project file, not taken from HexFile as for the programmer.
  return {project->DeviceName, platform::ChangeFileExt(project->FileName, ".hex")};
}

}  // namespace qb::ide
