// Sources and includes that are not regular files (a character device, a
// FIFO, a folder, a socket) are refused by the real qbavr before it reads
// them, with one message that names the file and what it is; a read of such
// a file would never end (a FIFO nobody writes) or fill the memory (a
// device without end).
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "driver_fixture.h"
#include "tests/support/run_tool.h"

namespace qb::test {
namespace test_special_files {
namespace {

namespace fs = std::filesystem;

struct TSpecialFile {
  const char* Kind;  // as the message names it
  std::function<bool(const fs::path&)> Make;
};

bool MakeSocket(const fs::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string name = path.string();
  if (name.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

const TSpecialFile kFiles[] = {
    {"character device", [](const fs::path& p) { return ::symlink("/dev/zero", p.c_str()) == 0; }},
    {"FIFO", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0600) == 0; }},
    {"folder", [](const fs::path& p) { return fs::create_directory(p); }},
    {"socket", MakeSocket},
};

// qbavr in the folder; a run that does not end within a minute is ended and
// fails the case.
TToolRun Qbavr(const fs::path& folder, const std::string& source) {
  return RunTool({"timeout", "60", std::string(QB_COMPILER_DIR) + "/qbavr", "-PATmega328P", "-FO8",
                  "-N", (folder / "p.qbpav").string(), "-SP" + folder.string() + "/", source});
}

void ExpectOneError(const TToolRun& run, const std::string& text) {
  EXPECT_EQ(run.Code, 1) << run.Output;
  EXPECT_NE(run.Output.find(text), std::string::npos) << text << "\n" << run.Output;
  EXPECT_EQ(ErrorNumbers(run.Output).size(), 1u) << run.Output;
}

TEST(SpecialFiles, AreRefusedAsSourceIncludeAndModule) {
  for (const TSpecialFile& file : kFiles) {
    SCOPED_TRACE(file.Kind);
    const fs::path folder = ScratchFolder("special");
    ASSERT_TRUE(file.Make(folder / "x.qbas"));
    const std::string kind = std::string("(") + file.Kind + ")";

    // The main source.
    ExpectOneError(Qbavr(folder, (folder / "x.qbas").string()),
                   "): File '" + (folder / "x.qbas").string() + "' is not a regular file " + kind);

    // A file the preprocessor includes.
    std::ofstream(folder / "inc.qbas", std::ios::binary) << "program inc\n#include \"x.qbas\"\nmain:\nend.\n";
    ExpectOneError(Qbavr(folder, "inc.qbas"), "\tPreprocessor Error: \"(Line: 2): Cannot open file \"" +
                                                  (folder / "x.qbas").string() + "\". Not a regular file " +
                                                  kind + "\"");

    // A module the program includes; a folder is no module file.
    std::ofstream(folder / "uses.qbas", std::ios::binary) << "program uses\ninclude \"x\"\nmain:\nend.\n";
    const TToolRun uses = Qbavr(folder, "uses.qbas");
    if (std::string(file.Kind) == "folder")
      ExpectOneError(uses, "\tFile \"x.qbas\" not found");
    else
      ExpectOneError(uses, "x.qbas\" is not a regular file " + kind);
  }
}

// An output that cannot be written is named with the system's reason; here
// a folder stands where the HEX file goes.
TEST(SpecialFiles, AnOutputThatCannotBeWrittenNamesTheReason) {
  const fs::path folder = ScratchFolder("output");
  std::ofstream(folder / "p.qbas", std::ios::binary) << "program p\nmain:\nend.\n";
  fs::create_directory(folder / "p.hex");
  ExpectOneError(Qbavr(folder, "p.qbas"),
                 "): Could not save as " + (folder / "p.hex").string() + ": Is a directory\r");
}

}  // namespace
}  // namespace test_special_files
}  // namespace qb::test
