// Files a user names that are not regular files (a FIFO nobody writes, a
// link to /dev/zero, a folder, a socket) are refused by the real qbavr and
// qbsim before they read them, with one message that names the file and what
// it is, exit code 1 and nothing written; a read of such a file would never
// end (the FIFO) or fill the memory (the device).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "driver_fixture.h"
#include "tests/support/run_tool.h"
#include "tests/support/special_files.h"

namespace qb::test {
namespace test_special_files {
namespace {

namespace fs = std::filesystem;

void Write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// Every file below the folder (its path and size), to see that a run wrote
// nothing.
std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    std::error_code ec;
    files.push_back(e.path().string() + " " + std::to_string(e.is_regular_file(ec) ? fs::file_size(e.path(), ec) : 0));
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> Qbavr(const fs::path& folder, std::vector<std::string> files) {
  std::vector<std::string> args = {std::string(QB_COMPILER_DIR) + "/qbavr", "-PATmega328P", "-FO8", "-N",
                                   (folder / "p.qbpav").string(), "-SP" + folder.string() + "/"};
  args.insert(args.end(), files.begin(), files.end());
  return args;
}

const std::string kQbsim = std::string(QB_BINARY_DIR) + "/tools/qbsim";
const std::string kProgram = "program p\nmain:\nend.\n";

struct TReader {
  std::string Name;
  std::string File;                // the name the special file gets in the folder
  std::vector<std::string> Inputs;  // name, text: what else the run reads
  // The command line, given the folder and the special file's path.
  std::function<std::vector<std::string>(const fs::path& folder, const std::string& special)> Args;
  // qbavr's error numbers: the refusal and the build's summary after it.
  std::vector<int> Errors;
  // What qbsim's line says before the refusal, given the special file's path.
  std::function<std::string(const std::string& special)> Lead = [](const std::string&) { return std::string(); };
};

const std::vector<TReader> kReaders = {
    {"main source", "x.qbas", {}, [](const fs::path& f, const std::string& x) { return Qbavr(f, {x}); }, {304}},
    {"included file", "x.qbas", {"inc.qbas", "program inc\n#include \"x.qbas\"\nmain:\nend.\n"},
     [](const fs::path& f, const std::string&) { return Qbavr(f, {"inc.qbas"}); }, {332}},
    {"module", "x.qbas", {"uses.qbas", "program uses\ninclude \"x\"\nmain:\nend.\n"},
     [](const fs::path& f, const std::string&) { return Qbavr(f, {"uses.qbas"}); }, {373}},
    {"library file", "x.qcl", {"p.qbas", kProgram},
     [](const fs::path& f, const std::string& x) { return Qbavr(f, {"p.qbas", x}); }, {304}},
    {"define file", "x.pld", {"p.qbas", kProgram},
     [](const fs::path& f, const std::string&) { return Qbavr(f, {"p.qbas", "x.pld"}); }, {304}},
    {"project file", "x.qbpav", {},
     [](const fs::path&, const std::string& x) {
       return std::vector<std::string>{std::string(QB_COMPILER_DIR) + "/qbavr", "-PF", x};
     },
     {304}},
    {"qbsim HEX file", "x.hex", {},
     [](const fs::path&, const std::string& x) { return std::vector<std::string>{kQbsim, "-p", "ATmega328P", x}; }, {}},
    {"qbsim debug file", "x.dbg", {},
     [](const fs::path&, const std::string& x) { return std::vector<std::string>{kQbsim, x}; }, {}},
    {"qbsim debug file of a device", "x.dbg", {},
     [](const fs::path&, const std::string& x) { return std::vector<std::string>{kQbsim, "-p", "ATmega328P", x}; }, {}},
    {"qbsim device description", "ATmega328P.qlk", {"p.hex", ":00000001FF\n"},
     [](const fs::path& f, const std::string&) {
       return std::vector<std::string>{kQbsim, "-defs", f.string(), "-p", "ATmega328P", (f / "p.hex").string()};
     },
     {},
     [](const std::string& x) { return "Cannot load the device description \"" + x + "\": "; }},
};

TEST(SpecialFiles, AreRefusedAtOnceNamingTheFileAndWhatItIs) {
  for (const TReader& reader : kReaders) {
    int ran = 0;
    for (const std::string kind : {"FIFO", "character device", "folder", "socket"}) {
      SCOPED_TRACE(reader.Name + ", " + kind);
      const fs::path folder = ScratchFolder("special");
      const std::string special = (folder / reader.File).string();
      if (!MakeSpecialFile(kind, special)) continue;  // a socket's name may be too long here
      ++ran;
      for (size_t i = 0; i + 1 < reader.Inputs.size(); i += 2) Write(folder / reader.Inputs[i], reader.Inputs[i + 1]);
      // A folder never stands for a module: the module is not found.
      const bool moduleFolder = reader.Name == "module" && kind == "folder";
      const std::string message = moduleFolder ? "\tFile \"x.qbas\" not found"
                                                : "File '" + special + "' is not a regular file (" + kind + ")";
      const std::vector<std::string> before = Listing(folder);
      std::vector<std::string> args = reader.Args(folder, special);
      args.insert(args.begin(), {"timeout", "60"});  // a run that hangs is ended and fails
      const TToolRun run = RunTool(args);
      EXPECT_EQ(run.Code, 1) << run.Output;
      EXPECT_NE(run.Output.find(message), std::string::npos) << message << "\n" << run.Output;
      // One message: qbavr's numbered, qbsim's alone on its line.
      if (reader.Errors.empty()) {
        EXPECT_EQ(run.Output, "qbsim: " + reader.Lead(special) + message + "\n");
      } else {
        EXPECT_EQ(ErrorNumbers(run.Output), moduleFolder ? std::vector<int>{307} : reader.Errors) << run.Output;
      }
      EXPECT_EQ(Listing(folder), before);
      fs::remove_all(folder);
    }
    EXPECT_GE(ran, 2) << reader.Name;
  }
}

// An output that cannot be written is named with the system's reason; here
// a folder stands where the HEX file goes.
TEST(SpecialFiles, AnOutputThatCannotBeWrittenNamesTheReason) {
  const fs::path folder = ScratchFolder("output");
  std::ofstream(folder / "p.qbas", std::ios::binary) << "program p\nmain:\nend.\n";
  fs::create_directory(folder / "p.hex");
  const TToolRun run = RunTool(Qbavr(folder, {"p.qbas"}));
  EXPECT_EQ(run.Code, 1) << run.Output;
  EXPECT_NE(run.Output.find("): Could not save as " + (folder / "p.hex").string() + ": Is a directory\r"),
            std::string::npos)
      << run.Output;
  EXPECT_EQ(ErrorNumbers(run.Output).size(), 1u) << run.Output;
}

}  // namespace
}  // namespace test_special_files
}  // namespace qb::test
