// Test doubles of the build services and a scratch installation for driver
// tests: a compiler folder with a device description and definition unit,
// and a project folder.
#pragma once

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <fstream>
#include <string>
#include <vector>

#include "compiler/driver/build_services.h"
#include "compiler/driver/builder.h"
#include "compiler/model/qcl_file.h"
#include "platform/console.h"
#include "platform/dos_time.h"
#include "devkit/scratch.h"

// Drives the console compiler without a real compiler, build context or linker, and starts real
// programs when a test needs one. FakeFactory gives the driver three fakes that write what they
// are told into one TServiceLog and take their failures from it, so a test sets the log, runs the
// driver, then reads the log back. TScratch supplies the folders on disk that the driver searches,
// and TConsoleCapture collects the text it prints. The log must outlive the factory and the
// services made from it, since all of them hold references to it.
extern "C" char** environ;

namespace qb::test {

struct TRunResult {
  std::string Out;
  bool Exited = false;
  int Code = -1;
};

// Reads a started child's standard output from `readEnd` to its end, then
// waits for the child: its output and exit code.
inline TRunResult CollectRun(pid_t pid, int readEnd) {
  // The defaults describe a child that gave no exit code: Exited false and Code -1.
  TRunResult r;
  char buf[4096];
  // The pipe is drained before the wait. A child with more output than the pipe holds would block
  // in its write and never exit if the wait came first. The loop ends at end of file and also on a
  // read error.
  for (ssize_t n; (n = ::read(readEnd, buf, sizeof buf)) > 0;) r.Out.append(buf, size_t(n));
  ::close(readEnd);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal has no exit code, so Exited stays false and Code is -1, which no
  // normal exit can give.
  r.Exited = WIFEXITED(status);
  r.Code = r.Exited ? WEXITSTATUS(status) : -1;
  return r;
}

// Runs a program with the arguments (in `folder` when one is given); its
// standard output and exit code.
inline TRunResult RunProgram(const std::string& exe, const std::vector<std::string>& args,
                             const std::string& folder = {}) {
  // The spawn call wants pointers to non-const characters but does not write through them, so the
  // cast on the program path is harmless. By convention the first argument is the program itself.
  std::vector<char*> argv{const_cast<char*>(exe.c_str())};
  // argv keeps pointers into these strings, so the copy is neither resized nor destroyed before
  // the spawn call.
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  // The argument array has no length of its own; the null pointer ends it.
  argv.push_back(nullptr);
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output becomes the pipe's write end. Standard error is not redirected, so
  // messages written there are missing from Out.
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  // posix_spawn takes the path as given, without a PATH search, and returns the error number
  // instead of setting errno.
  int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  TRunResult r;
  // Nothing was started, so there is no child to wait for. The read end is closed here because
  // CollectRun, which otherwise closes it, is not reached.
  if (rc != 0) {
    ::close(fds[0]);
    ADD_FAILURE() << "cannot start " << exe;
    return r;
  }
  // The parent's own write end is closed by now. Were it still open, the read loop would never see
  // end of file, even after the child had exited.
  return CollectRun(pid, fds[0]);
}

// The numbers of the error records (300 to 399) of qbavr's output, tab form
// and long form alike.
inline std::vector<int> ErrorNumbers(const std::string& out) {
  std::vector<int> numbers;
  size_t start = 0;
  while (start < out.size()) {
    // Tab records end in 0xFF followed by a line break, long ones in a line break alone, so both
    // bytes split the text. After a tab record the next piece is a lone carriage return, which the
    // stripping below reduces to an empty line.
    size_t end = out.find_first_of("\n\xFF", start);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line[0] == '\r' || line[0] == '\n')) line.erase(0, 1);
    std::string digits;
    // In "error[340](, Line: 0" the number starts after the six characters of "error[", which
    // gives "340". A warning does not match this prefix.
    if (line.rfind("error[", 0) == 0) {
      digits = line.substr(6, 3);
    } else if (line.size() > 4 && line[3] == '\t') {
      // A tab record such as "303\t4/2\t" has its number in the first three characters and a tab
      // right after it.
      digits = line.substr(0, 3);
    }
    // The casts matter because isdigit is undefined for negative values, which a plain char may
    // hold.
    if (digits.size() == 3 && std::isdigit(static_cast<unsigned char>(digits[0])) &&
        std::isdigit(static_cast<unsigned char>(digits[1])) && std::isdigit(static_cast<unsigned char>(digits[2]))) {
      const int n = std::stoi(digits);
      // Progress records have the same tab form, for example 133 for a started compilation; the
      // range drops them, and also the link failure 453.
      if (n >= 300 && n <= 399) numbers.push_back(n);
    }
  }
  return numbers;
}

// A snapshot of the settings in force when Compile was called, one for each call, so later setter
// calls do not alter it.
struct TCompileCall {
  std::string FileName;
  bool AsLibrary = false;
  bool DefinitionUnit = false;
  std::vector<std::string> Symbols;
  std::vector<std::string> SearchPaths;
  double Clock = 0;
  int32_t Level = 0;
  int32_t Bits = 0;
};

// What the fakes saw, shared by the three of them.
struct TServiceLog {
  // Compiler.
  bool Ssa = false;
  // Minus one means the driver never set the value, which tells a missing call apart from a call
  // with 0.
  int32_t MemoryModel = -1;
  bool DynamicStrings = true;
  int32_t Level = -1;
  int32_t Bits = -1;
  bool ProgressSet = false;
  bool Rebuild = false;
  std::vector<TCompileCall> Compiles;
  // Set by the test before the run. Above zero it also makes the fake post one message, if a
  // message callback is installed.
  int32_t CompileErrors = 0;  // error count every compile reports
  bool CompileThrows = false;  // every compile fails by an exception
  // Linker.
  bool LongHex = false;
  bool Debug = false;
  int32_t LinkBits = -1;
  // One entry for each Link call, holding the file names in the order they were passed.
  std::vector<std::vector<std::string>> Links;
  int32_t LinkErrors = 0;
  // Build context.
  std::vector<std::string> SystemLibraries, OtherLibraries;
  // What BuildLibraries returns; a test sets it above zero to make the library step fail.
  int32_t LibraryFailures = 0;
  int32_t BuildLibrariesCalls = 0;
};

// Settings arrive in two places: those of a single compile gather in FCall, while level, output
// bits, SSA and similar switches go straight to the log. Compile joins the two into one record.
class TFakeCompiler : public IUnitCompiler {
 public:
  explicit TFakeCompiler(TServiceLog& log) : L(log) {}
  // Clears symbols, search paths, clock and file name, so that one unit's settings do not run into
  // the next. The device name, the message callback and everything in the log stay as they are.
  void Reset() override { FCall = {}; }
  void SetDefinitionUnit(bool on) override { FCall.DefinitionUnit = on; }
  void SetMcuInfo(TMcuInfoAvr*) override {}
  void SetProjectInfo(TProjectInfo*) override {}
  void SetProcessor(IBuildContext*) override {}
  void SetUnitHeaderCache(TUnitHeaderCache*) override {}
  void SetOptimizationLevel(int32_t level) override { L.Level = level; }
  void SetOutputOptions(int32_t bits) override { L.Bits = bits; }
  void SetSsa(bool on) override { L.Ssa = on; }
  void SetMemoryModel(int32_t model) override { L.MemoryModel = model; }
  void SetDynamicStringLiterals(bool on) override { L.DynamicStrings = on; }
  void SetRebuildFlag(bool on) override { L.Rebuild = on; }
  void SetMessageHandler(TMessageCallback) override {}
  void SetMessageCallback(TMessageCallback cb) override { FMessages = std::move(cb); }
  void SetHintCallback(TMessageCallback) override {}
  // Keeps just whether a callback was given; progress is never reported through it.
  void SetProgressCallback(TProgressCallback cb) override { L.ProgressSet = bool(cb); }
  void SetSearchPaths(const std::vector<std::string>& paths) override { FCall.SearchPaths = paths; }
  void SetCompilerFolder(const std::string&) override {}
  void SetFileName(const std::string& name) override { FCall.FileName = name; }
  void SetErrorCount(int32_t) override {}
  void SetDeviceName(const std::string& name) override { FDevice = name; }
  // Appends in call order, so tests can compare the symbol list by position.
  void AddPredefinedSymbol(const std::string& name) override { FCall.Symbols.push_back(name); }
  void SetSource(const std::string&, int32_t) override {}
  void SetClock(double mhz) override { FCall.Clock = mhz; }
  int32_t Compile(bool asLibrary) override {
    FCall.AsLibrary = asLibrary;
    FCall.Level = L.Level;
    FCall.Bits = L.Bits;
    // The call is recorded before any failure is raised, so a compile that throws still shows up
    // in the log.
    L.Compiles.push_back(FCall);
    if (L.CompileThrows) throw std::runtime_error("symbol table exhausted");
    if (L.CompileErrors > 0 && FMessages)
      FMessages(std::make_unique<TErrorStructure>(303, ekError, 4, 2, FCall.FileName,
                                                  "Identifier \"x\" was not declared"));
    return L.CompileErrors;
  }
  int32_t ErrorCount() const override { return L.CompileErrors; }
  TUnitCodeSettings CodeSettings() const override {
    TUnitCodeSettings settings;
    settings.Device = FDevice;
    settings.Level = L.Level;
    settings.Ssa = L.Ssa;
    // The log's "never set" value of -1 is turned into model 0, so the settings text does not
    // carry the marker.
    settings.MemoryModel = L.MemoryModel < 0 ? 0 : L.MemoryModel;
    settings.DynamicStrings = L.DynamicStrings;
    settings.Defines = FCall.Symbols;
    return settings;
  }

 private:
  TServiceLog& L;
  TCompileCall FCall;
  std::string FDevice;
  TMessageCallback FMessages;
};

// Passes the library lists into the log and answers the library build from it. The three switches
// are plain storage, so the driver reads back what it set; building as a library starts out true.
class TFakeContext : public IBuildContext {
 public:
  explicit TFakeContext(TServiceLog& log) : L(log) {}
  void SetProjectInfo(TProjectInfo*) override {}
  void SetMcuInfo(TMcuInfoAvr*) override {}
  void SetCompilerFolder(const std::string&) override {}
  void SetDevice(const std::string&) override {}
  void SetCompileUnitCallback(TCompileUnitCallback) override {}
  void SetErrorPoster(TErrorPoster) override {}
  void SetMessageCallback(TMessageCallback) override {}
  void SetLibraryFiles(const std::vector<std::string>& system,
                       const std::vector<std::string>& other) override {
    // Each call replaces the lists, so the log shows the last ones given.
    L.SystemLibraries = system;
    L.OtherLibraries = other;
  }
  int32_t BuildLibraries() override {
    ++L.BuildLibrariesCalls;
    return L.LibraryFailures;
  }
  void SetUseDeviceLibraries(bool on) override { FUse = on; }
  bool UseDeviceLibraries() const override { return FUse; }
  void SetForceRebuild(bool on) override { FForce = on; }
  bool ForceRebuild() const override { return FForce; }
  void SetBuildAsLibrary(bool on) override { FAsLib = on; }
  bool BuildAsLibrary() const override { return FAsLib; }

 private:
  TServiceLog& L;
  bool FUse = false, FForce = false, FAsLib = true;
};

// Records the file lists and produces no output file. Success depends on LinkErrors alone,
// whatever files were passed.
class TFakeLinker : public ILinker {
 public:
  explicit TFakeLinker(TServiceLog& log) : L(log) {}
  void SetLongHex(bool on) override { L.LongHex = on; }
  void SetDebugInfo(bool on) override { L.Debug = on; }
  void SetOutputOptions(int32_t bits) override { L.LinkBits = bits; }
  void SetMessageCallback(TMessageCallback) override {}
  void SetSecondMessageCallback(TMessageCallback) override {}
  void SetProjectInfo(TProjectInfo*) override {}
  void SetMcuInfo(TMcuInfoAvr*) override {}
  void Reset() override {}
  void Link(const std::vector<std::string>& files) override { L.Links.push_back(files); }
  int32_t ErrorCount() const override { return L.LinkErrors; }

 private:
  TServiceLog& L;
};

// The lambda holds the log by reference and makes new fakes on each call, so several drivers in
// one test add to the same log. The reporter argument is ignored because none of the services is
// unavailable.
inline TBuildServicesFactory FakeFactory(TServiceLog& log) {
  return [&log](const TUnavailableReporter&) {
    TBuildServices s;
    s.Compiler = std::make_unique<TFakeCompiler>(log);
    s.Processor = std::make_unique<TFakeContext>(log);
    s.Linker = std::make_unique<TFakeLinker>(log);
    return s;
  };
}

// Captures console output while alive.
class TConsoleCapture {
 public:
  TConsoleCapture() {
    // The sink holds this object's address, so the capture must stay where it was built until its
    // destructor has run.
    platform::SetConsoleSink([this](std::string_view bytes) { Text.append(bytes); });
  }
  // Removes the sink instead of putting an earlier one back, so captures are not meant to be
  // nested.
  ~TConsoleCapture() { platform::SetConsoleSink(nullptr); }
  bool Has(std::string_view part) const { return Text.find(part) != std::string::npos; }
  std::string Text;
};

inline void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
  // Parent folders are made first because opening an output stream does not create them.
  std::filesystem::create_directories(p.parent_path());
  // Binary mode keeps the bytes as given, including the \r\n line ends in the test sources.
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
inline std::string ReadFileBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What a compiled unit records about itself in its general information.
struct TUnitRecord {
  std::string Device = "ATmega16";
  bool ClockDependent = false;
  std::string Clock = "8";
  bool BuiltAsLibrary = true;
  // The settings record (kind 11); none when empty, as an older file.
  std::string CodeSettings;
};

// The settings record the real driver gives a build for an ATmega device of
// at most 64K words at the default level.
inline std::string DriverCodeSettings(const std::string& device) {
  TUnitCodeSettings settings;
  settings.Device = device;
  // The order is part of the record and follows the driver's symbol list. The clock symbol that
  // the driver also defines is left out.
  settings.Defines = {device, "AVR", "ATMEGA", "LTE64KW", "__quorBasic_Tavik_for_AVR__",
                      "__quorBasic_Tavik_for_AVR_BUILD_700__"};
  return settings.RecordText();
}

// A library file that holds general information only (no symbols), as a
// compiled unit of that source would record it.
inline void WriteLibraryFile(const std::filesystem::path& qcl, const TUnitRecord& r = {}) {
  TQCLFile image;
  auto add = [&image](uint8_t kind, int32_t value, std::string text) {
    image.AddGeneralInfo(std::make_unique<TGeneralInfoQcl>(kind, value, std::move(text)));
  };
  std::filesystem::path source = qcl;
  // The source is taken to lie beside the library file under the same stem: Defs/ATmega16.qcl
  // names Defs/ATmega16.qbas.
  source.replace_extension(".qbas");
  add(6, 0, "");
  add(0, 0, r.Device);
  add(1, 0, source.filename().string());
  // The source's file time is stored, so a test that needs it recorded must write the source
  // first. Without a source the value is 0.
  add(2, platform::FileAge(source.string()).value_or(0), "");
  add(3, r.ClockDependent ? 1 : 0, r.ClockDependent ? r.Clock : "zzz");
  add(5, r.BuiltAsLibrary ? 1 : 0, "");
  if (!r.CodeSettings.empty()) add(kGeneralInfoCodeSettings, 0, r.CodeSettings);
  std::filesystem::create_directories(qcl.parent_path());
  // A fatal assertion in a helper leaves only the helper, so the calling test goes on after a
  // failed save.
  ASSERT_EQ(image.SaveToFile(qcl.string()), 0);
}

// A device description with the given library entries ("SYSTEM:file:alias"
// or "USER:file:alias") and flash end word address.
inline std::string DeviceDescription(const std::string& name,
                                     const std::vector<std::string>& libraries,
                                     long romMaxWord = 8191) {
  std::string libs;
  for (const auto& l : libraries) {
    // Each entry needs both colons. "USER:LibA:a" has them at 4 and 9, giving type "USER", file
    // "LibA" and alias "a"; a further colon would stay in the alias.
    size_t a = l.find(':'), b = l.find(':', a + 1);
    libs += "<LIB><TYPE>" + l.substr(0, a) + "</TYPE><FILE>" + l.substr(a + 1, b - a - 1) +
            "</FILE><ALIAS>" + l.substr(b + 1) + "</ALIAS></LIB>";
  }
  // The flash end is a word address, so the default 8191 means 8192 words or 16 KB. Names go in
  // without XML escaping and must not hold markup characters.
  return "<?xml version=\"1.0\"?><MCU><DEVICE_NAME>" + name +
         "</DEVICE_NAME><ROM><MIN_ADDR>0</MIN_ADDR><MAX_ADDR>" + std::to_string(romMaxWord) +
         "</MAX_ADDR></ROM><RAM><MIN_ADDR>$60</MIN_ADDR><MAX_ADDR>$45F</MAX_ADDR></RAM>"
         "<IO><MIN_ADDR>$20</MIN_ADDR><MAX_ADDR>$5F</MAX_ADDR></IO>"
         "<RX><MIN_ADDR>0</MIN_ADDR><MAX_ADDR>31</MAX_ADDR></RX>"
         "<IVT><V><ADDRESS>0</ADDRESS><DESC>RESET</DESC></V>"
         "<V><ADDRESS>2</ADDRESS><DESC>INT0</DESC></V></IVT>"
         "<INTERNAL><A>1, 2, 3</A><B>1, 2, 3</B><C>1</C><D>1, 2, 3, 4, 5, 6</D><E>1</E></INTERNAL>"
         "<LIBRARIES>" + libs + "</LIBRARIES></MCU>";
}

// A scratch compiler folder (Defs with one device) and project folder, with
// a cache folder of its own for the units compiled from the compiler
// folder's sources.
class TScratch {
 public:
  TScratch() {
    Root = qb::test::ScratchFolder("qbdrv");
    Compiler = Root / "qb";
    Project = Root / "proj";
    // The environment belongs to the whole test process, so the outer cache folder is remembered
    // for the destructor to put back.
    if (const char* cache = std::getenv("XDG_CACHE_HOME")) FOuterCache = cache;
    ::setenv("XDG_CACHE_HOME", (Root / "cache").c_str(), 1);
    std::filesystem::create_directories(Compiler / "Defs");
    std::filesystem::create_directories(Compiler / "Uses" / "LTE64KW");
    std::filesystem::create_directories(Compiler / "Uses" / "GT64KW");
    std::filesystem::create_directories(Project);
  }
  ~TScratch() {
    ::setenv("XDG_CACHE_HOME", FOuterCache.c_str(), 1);
    // With an error code the removal reports failure without throwing, which a destructor must not
    // do.
    std::error_code ec;
    std::filesystem::remove_all(Root, ec);
  }
  // Definition unit, description and (when compiled) its library file.
  void AddDevice(const std::string& name, const std::vector<std::string>& libraries = {},
                 bool compiled = true) {
    WriteFile(Compiler / "Defs" / (name + ".qbas"), "module " + name + "\r\nend.\r\n");
    WriteFile(Compiler / "Defs" / (name + ".qlk"), DeviceDescription(name, libraries));
    // The text "QCL" just makes the file exist, which is enough for runs with the fakes. Tests
    // with the real services pass compiled = false and write a proper file with WriteLibraryFile.
    if (compiled) WriteFile(UnitFolder(name) + "Defs/" + name + ".qcl", "QCL");
  }
  // The trailing slash is part of the result, so callers append file names directly.
  std::string CompilerFolder() const { return Compiler.string() + "/"; }
  std::string ProjectFolder() const { return Project.string() + "/"; }
  // Where the units compiled from the compiler folder's sources go for a
  // device and its code options ("O3", "O0", "O3-SSA").
  std::string UnitFolder(const std::string& device, const std::string& options = "O3") const {
    return CompiledUnitsFolder(CompilerFolder()) + device + "/" + options + "/";
  }

  std::filesystem::path Root, Compiler, Project;

 private:
  std::string FOuterCache;
};

}  // namespace qb::test
