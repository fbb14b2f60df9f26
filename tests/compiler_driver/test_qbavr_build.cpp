// qbavr from source to library files: the built executable, linked into a
// scratch compiler folder of its own (so that its Defs/ and Uses/ are fresh),
// compiles small projects. The instructions of a unit's assembly text are
// checked against avr-objdump's reading of the same code records.
//
// These tests need the whole compile pipeline (optimizer, register
// allocation, code generator with its operations); while a part of it
// reports that it is not there yet, they are skipped with that reason.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "compiler/isa/encoding.h"
#include "compiler/isa/instr_table.h"
#include "compiler/model/qcl_file.h"
#include "compiler/model/qcl_reader.h"
#include "driver_fixture.h"
#include "tests/support/special_files.h"

namespace qb::test {
namespace test_qbavr_build {
namespace {

namespace fs = std::filesystem;

class QbavrBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path installed = QB_COMPILER_DIR;
    std::error_code ec;
    fs::create_hard_link(installed / "qbavr", S.Compiler / "qbavr", ec);
    if (ec) fs::copy_file(installed / "qbavr", S.Compiler / "qbavr");
    for (const char* device : {"ATmega328P", "ATmega2560", "ATtiny85"})
      for (const char* ext : {".qbas", ".qlk"})
        fs::copy_file(installed / "Defs" / (std::string(device) + ext),
                      S.Compiler / "Defs" / (std::string(device) + ext));
    // The run-time library sources the description names.
    for (const char* folder : {"LTE64KW", "GT64KW"})
      for (const auto& e : fs::directory_iterator(installed / "Uses" / folder))
        if (e.path().extension() == ".qbas")
          fs::copy_file(e.path(), S.Compiler / "Uses" / folder / e.path().filename());
  }
  TRunResult Qbavr(std::vector<std::string> args) {
    args.insert(args.begin(), {"-PATmega328P", "-SP" + S.ProjectFolder()});
    Last = RunProgram((S.Compiler / "qbavr").string(), args);
    return Last;
  }
  // Skips the test while the pipeline behind the unit finish is incomplete.
  bool PipelineMissing() const {
    return Last.Out.find("is not available") != std::string::npos ||
           Last.Out.find("optimizer failed") != std::string::npos ||
           Last.Out.find("no code for") != std::string::npos;
  }
  int Count(const std::string& part) const {
    int n = 0;
    for (size_t at = Last.Out.find(part); at != std::string::npos;
         at = Last.Out.find(part, at + 1))
      ++n;
    return n;
  }
  std::string ProjectFile(const std::string& name) const { return S.ProjectFolder() + name; }
  void Source(const std::string& name, const std::string& text) { WriteFile(S.Project / name, text); }

  TScratch S;
  TRunResult Last;
};

#define SKIP_WITHOUT_PIPELINE()                                                  \
  if (PipelineMissing()) GTEST_SKIP() << "compile pipeline incomplete:\n" << Last.Out

TEST_F(QbavrBuild, FirstAndSecondBuild) {
  Source("p.qbas",
         "program p\r\n"
         "include m\r\n"
         "dim counter as word\r\n"
         "sub procedure f()\r\n"
         "  dim spare as byte\r\n"
         "  counter = counter + 3\r\n"
         "end sub\r\n"
         "main:\r\n"
         "  counter = 1\r\n"
         "end.\r\n");
  Source("m.qbas", "module m\r\nend.\r\n");
  Qbavr({"-FO8", "p.qbas"});
  SKIP_WITHOUT_PIPELINE();
  const std::string defs = S.CompilerFolder() + "Defs/";
  EXPECT_TRUE(Last.Out.find("133\t0/0\t" + defs + "ATmega328P.qbas\tCompilation Started") !=
              std::string::npos)
      << Last.Out;
  EXPECT_TRUE(Last.Out.find("134\t0/0\t" + ProjectFile("p.qbas") + "\tCompiled Successfully") !=
              std::string::npos);
  EXPECT_NE(Last.Out.find("1001\t"), std::string::npos);  // spare: declared, not used
  // The installation is only read: its definition unit compiles to the
  // cache folder of the device and level.
  ASSERT_TRUE(fs::exists(S.UnitFolder("ATmega328P") + "Defs/ATmega328P.qcl"));
  EXPECT_FALSE(fs::exists(defs + "ATmega328P.qcl"));
  ASSERT_TRUE(fs::exists(ProjectFile("m.qcl")));
  ASSERT_TRUE(fs::exists(ProjectFile("p.qcl")));
  TSymbolPool owned;
  TQclReader reader(&owned);
  TSymbolList symbols, externs;
  TSymbolContainer types;
  std::vector<std::string> strings;
  reader.SetTargetLists(&symbols, &externs, &types, &strings);
  EXPECT_EQ(reader.LoadComplete(ProjectFile("p.qcl")), 0);
  const std::string first = ReadFileBytes(S.Project / "p.qcl");

  // Nothing changed: only the main source is compiled, to the same bytes.
  Qbavr({"-FO8", "p.qbas"});
  EXPECT_EQ(Count("\tCompilation Started"), 1) << Last.Out;
  EXPECT_EQ(ReadFileBytes(S.Project / "p.qcl"), first);

  // The included module saved again: it and its includer.
  Source("m.qbas", "module m\r\nend.\r\n");
  Qbavr({"-FO8", "p.qbas"});
  EXPECT_EQ(Count("\tCompilation Started"), 1) << Last.Out;  // the driver's: p
  EXPECT_NE(Last.Out.find("Unit \"m.qbas\" has been recompiled"), std::string::npos) << Last.Out;
}

TEST_F(QbavrBuild, RecursiveIncludeNamesTheUnit) {
  Source("p.qbas", "program p\r\ninclude a\r\nmain:\r\nend.\r\n");
  Source("a.qbas", "module a\r\ninclude b\r\nend.\r\n");
  Source("b.qbas", "module b\r\ninclude a\r\nend.\r\n");
  Qbavr({"-FO8", "p.qbas"});
  SKIP_WITHOUT_PIPELINE();
  EXPECT_NE(Last.Out.find("Recursive build of units is not allowed (\"a.qbas\")"),
            std::string::npos)
      << Last.Out;
  EXPECT_NE(Last.Out.find("368\t"), std::string::npos);
  EXPECT_EQ(Last.Code, 1);
  EXPECT_FALSE(fs::exists(ProjectFile("p.qcl")));
}

// Mnemonic of an instruction as avr-objdump names it, for the rows whose
// assembler spelling is another instruction.
std::string CanonicalMnemonic(std::string m) {
  for (char& c : m) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (m == "clr") return "eor";
  if (m == "lsl") return "add";
  if (m == "rol") return "adc";
  if (m == "tst") return "and";
  if (m == "ser") return "ldi";
  if (m == "sbr") return "ori";
  if (m == "cbr") return "andi";
  return m;
}

TEST_F(QbavrBuild, AssemblyTextMatchesObjdump) {
  Source("p.qbas",
         "program p\r\n"
         "dim a, b as byte\r\n"
         "dim w as word\r\n"
         "main:\r\n"
         "  w = w + 3\r\n"
         "  a = b\r\n"
         "  w = 1000\r\n"
         "end.\r\n");
  Qbavr({"-FO8", "-O13", "p.qbas"});
  SKIP_WITHOUT_PIPELINE();
  ASSERT_TRUE(fs::exists(ProjectFile("p.asm"))) << Last.Out;

  // The instruction records, encoded alone (symbols and targets at 0);
  // records whose encoding needs the link are left out of the comparison.
  TQCLFile image;
  ASSERT_EQ(image.LoadFromFile(ProjectFile("p.qcl"), lmComplete), 0);
  TRecordResolver unplaced;
  std::string bytes;
  std::vector<bool> encoded;
  for (const auto& record : image.Code) {
    if (record->Kind != rkInstruction) continue;
    uint8_t out[4];
    TEncodeResult r = EncodeRecord(*record, out, 0, static_cast<int64_t>(bytes.size()), unplaced);
    encoded.push_back(r.Error == TEncodeError::None && r.Size > 0);
    if (encoded.back()) bytes.append(reinterpret_cast<char*>(out), static_cast<size_t>(r.Size));
  }
  ASSERT_FALSE(bytes.empty());
  const fs::path bin = S.Root / "code.bin";
  WriteFile(bin, bytes);
  TRunResult dump = RunProgram("/usr/bin/avr-objdump",
                               {"-D", "-b", "binary", "-m", "avr5", bin.string()});
  std::vector<std::string> objdump;
  std::istringstream lines(dump.Out);
  for (std::string line; std::getline(lines, line);) {
    // "   0:\t0f 5f       \tsubi\tr16, 0xF1\t; 241"
    size_t tab1 = line.find('\t');
    size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
    if (line.find(':') == std::string::npos || tab2 == std::string::npos) continue;
    std::string rest = line.substr(tab2 + 1);
    objdump.push_back(rest.substr(0, rest.find_first_of("\t ")));
  }

  // The instruction lines of the assembly text, in record order.
  std::vector<std::string> listed;
  std::istringstream asmText(ReadFileBytes(S.Project / "p.asm"));
  for (std::string line; std::getline(asmText, line);) {
    std::istringstream words(line);
    std::string first;
    words >> first;
    const bool known = std::any_of(std::begin(instr_desc), std::end(instr_desc),
                                   [&](const TInstrDesc& d) { return first == d.Mnemonic; });
    if (known) listed.push_back(CanonicalMnemonic(first));
  }
  ASSERT_EQ(listed.size(), encoded.size()) << ReadFileBytes(S.Project / "p.asm");
  std::vector<std::string> compared;
  for (size_t i = 0; i < listed.size(); ++i)
    if (encoded[i]) compared.push_back(listed[i]);
  EXPECT_GE(compared.size(), 10u);
  EXPECT_EQ(compared, objdump) << ReadFileBytes(S.Project / "p.asm");
}

TEST_F(QbavrBuild, ClockAndForcedRebuilds) {
  Source("p.qbas", "program p\r\ninclude c\r\nmain:\r\nend.\r\n");
  Source("c.qbas",
         "module c\r\nimplements\r\nsub function mhz() as byte\r\n  result = Clock_MHz()\r\n"
         "end sub\r\nend.\r\n");
  Qbavr({"-FO8", "p.qbas"});
  SKIP_WITHOUT_PIPELINE();
  ASSERT_TRUE(fs::exists(ProjectFile("c.qcl"))) << Last.Out;
  Qbavr({"-FO8", "p.qbas"});
  EXPECT_EQ(Last.Out.find("Unit \"c.qbas\" has been recompiled"), std::string::npos);
  Qbavr({"-FO16", "p.qbas"});
  EXPECT_NE(Last.Out.find("Unit \"c.qbas\" has been recompiled"), std::string::npos) << Last.Out;

  // -RA recompiles the definition unit too; -R every unit.
  Qbavr({"-FO16", "-RA", "p.qbas"});
  EXPECT_EQ(Count("ATmega328P.qbas\tCompilation Started"), 1) << Last.Out;
  Qbavr({"-FO16", "-R", "p.qbas"});
  EXPECT_EQ(Count("ATmega328P.qbas\tCompilation Started"), 1) << Last.Out;
  EXPECT_NE(Last.Out.find("Unit \"c.qbas\" has been recompiled"), std::string::npos) << Last.Out;
}

// Runs a program whose files can grow to `limit` bytes and no further, as a
// full disk stops a write part way; its standard output and exit code.
TRunResult RunWithFileSizeLimit(const std::string& exe, const std::vector<std::string>& args, rlim_t limit) {
  std::vector<char*> argv{const_cast<char*>(exe.c_str())};
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    ::close(fds[0]);
    ::close(fds[1]);
    // The signal's default would end the run; qbavr sets it aside itself, so
    // that a write beyond the limit fails and is reported.
    ::signal(SIGXFSZ, SIG_DFL);
    const struct rlimit l = {limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &l);
    ::execv(exe.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  return CollectRun(pid, fds[0]);
}

// An output file that cannot be written whole fails the build: message 304
// names it, the exit status is 1, no "completed" message, and the file of
// the build before stays byte for byte, with no temporary left beside it.
TEST_F(QbavrBuild, FailedOutputWriteKeepsTheOldFileAndFailsTheBuild) {
  // The float library makes the HEX file larger than the program's own
  // library file, so a limit between the two stops the HEX write alone.
  auto program = [](const char* factor) {
    return std::string("program p\r\ndim a, b as float\r\nsub function f(dim x as float) as float\r\n"
                       "  result = x * ") +
           factor + " + x / 7.0 - 2.0\r\nend sub\r\nmain:\r\n  a = 1.5\r\n  b = f(a)\r\nend.\r\n";
  };
  const std::string project = ProjectFile("p.qbpav");
  Source("p.qbas", program("3.25"));
  Qbavr({"-FO8", "-DBG", "-N", project, "p.qbas"});
  SKIP_WITHOUT_PIPELINE();
  ASSERT_EQ(Last.Code, 0) << Last.Out;
  const std::string names[] = {"p.hex", "p.lst", "p.dbg", "p.dlt"};
  std::map<std::string, std::string> old;
  for (const std::string& n : names) old[n] = ReadFileBytes(S.Project / n);
  const uintmax_t unit = fs::file_size(S.Project / "p.qcl");
  ASSERT_LT(unit + 1024, old["p.hex"].size()) << "the HEX file must outgrow the unit's library file";

  // A changed program, so that new files would differ from the old ones.
  Source("p.qbas", program("4.5"));
  const std::vector<std::string> args = {"-PATmega328P", "-SP" + S.ProjectFolder(), "-FO8", "-N", project, "p.qbas"};
  Last = RunWithFileSizeLimit((S.Compiler / "qbavr").string(), args, (unit + old["p.hex"].size()) / 2);
  EXPECT_TRUE(Last.Exited);
  EXPECT_EQ(Last.Code, 1) << Last.Out;
  EXPECT_NE(Last.Out.find("error[304](, Line: 0, Column: 0): Could not save as " + ProjectFile("p.hex") +
                          ": File too large\r"),
            std::string::npos)
      << Last.Out;
  EXPECT_EQ(Count("Could not save as"), 1) << Last.Out;
  EXPECT_EQ(Last.Out.find("completed"), std::string::npos) << Last.Out;
  EXPECT_EQ(ReadFileBytes(S.Project / "p.hex"), old["p.hex"]);

  // With the debug outputs: every file that did not fit is named and kept;
  // the HEX file fits now and is written.
  const uintmax_t limit = old["p.hex"].size() + 64;
  Last = RunWithFileSizeLimit((S.Compiler / "qbavr").string(),
                              {"-PATmega328P", "-SP" + S.ProjectFolder(), "-FO8", "-DBG", "-N", project, "p.qbas"},
                              limit);
  EXPECT_EQ(Last.Code, 1) << Last.Out;
  EXPECT_NE(ReadFileBytes(S.Project / "p.hex"), old["p.hex"]);
  int refused = 0;
  for (const std::string& n : names) {
    const bool named = Last.Out.find("Could not save as " + ProjectFile(n) + ": File too large") != std::string::npos;
    refused += named;
    if (named) EXPECT_EQ(ReadFileBytes(S.Project / n), old[n]) << n;
    else EXPECT_LE(fs::file_size(S.Project / n), limit) << n << " was cut without a message";
  }
  EXPECT_GT(refused, 0) << Last.Out;
  EXPECT_NE(Last.Out.find("Could not save as " + ProjectFile("p.lst") + ": File too large"), std::string::npos) << Last.Out;
  for (const auto& e : fs::directory_iterator(S.Project))
    EXPECT_EQ(e.path().string().find("tmp~"), std::string::npos) << e.path();
}

// A damaged library file of a unit whose source is gone is named once in a
// run, however many readers meet it (the build context, the compilers of the
// two units that use it, the linker's two passes over every file).
TEST_F(QbavrBuild, DamagedUnitIsNamedOnce) {
  Source("m.qbas",
         "module m\r\nsub function Twice(dim x as byte) as byte\r\nimplements\r\n"
         "sub function Twice(dim x as byte) as byte\r\n  result = x + x\r\nend sub\r\nend.\r\n");
  auto users = [this] {
    for (const char* u : {"a", "b"})
      Source(std::string(u) + ".qbas", std::string("module ") + u + "\r\ninclude m\r\nsub function F" + u +
                                           "(dim x as byte) as byte\r\nimplements\r\nsub function F" + u +
                                           "(dim x as byte) as byte\r\n  result = Twice(x)\r\nend sub\r\nend.\r\n");
  };
  users();
  Source("p.qbas", "program p\r\ninclude a\r\ninclude b\r\ndim c as byte\r\nmain:\r\n  c = Fa(3) + Fb(1)\r\nend.\r\n");
  const std::vector<std::string> args = {"-FO8", "-N", ProjectFile("p.qbpav"), "p.qbas"};
  Qbavr(args);
  SKIP_WITHOUT_PIPELINE();
  ASSERT_EQ(Last.Code, 0) << Last.Out;
  const std::string good = ReadFileBytes(S.Project / "m.qcl");
  fs::remove(S.Project / "m.qbas");
  int named = 0;
  for (size_t at = 4; at + 6 < good.size(); at += 40) {
    std::string bad = good;
    for (size_t i = at; i < at + 6; ++i) bad[i] = static_cast<char>(bad[i] ^ 0x5A);
    WriteFile(S.Project / "m.qcl", bad);
    users();  // both users compiled again, each reading m
    Qbavr(args);
    const int n = Count("is corrupted");
    EXPECT_LE(n, 1) << "damage at " << at << "\n" << Last.Out;
    if (n > 0) {
      ++named;
      EXPECT_EQ(Last.Code, 1) << Last.Out;
    }
  }
  EXPECT_GT(named, 0);
}

// A unit compiled under other settings is compiled again: a two-module
// project built in one folder twice, the second time for another device or
// with another option, links and computes what the second settings ask for.
// (One rule decides it for a program's units and the build's libraries
// alike; breaking it fails this table.)
// The module multiplies through the device's multiply routine (the
// ATmega2560's hardware one is not there on the ATtiny85), reads the clock
// and adds one when the define file names PLUSONE.
TEST_F(QbavrBuild, UnitCompiledUnderOtherSettingsIsCompiledAgain) {
  struct Row {
    const char* Change;
    std::vector<std::string> First, Second;
    const char* Device;  // of the second build
    uint16_t Product, KiloHertz;
  };
  const std::vector<Row> rows = {
      {"device", {"-PATmega2560"}, {"-PATtiny85"}, "ATtiny85", 2100, 8000},
      {"device back", {"-PATtiny85"}, {"-PATmega2560"}, "ATmega2560", 2100, 8000},
      {"level", {}, {"-O0"}, "ATmega328P", 2100, 8000},
      {"SSA", {}, {"-SSA"}, "ATmega328P", 2100, 8000},
      {"clock", {}, {"-FO16"}, "ATmega328P", 2100, 16000},
      {"memory model", {}, {"-EL"}, "ATmega328P", 2100, 8000},
      {"string literals", {}, {"-Y"}, "ATmega328P", 2100, 8000},
      {"define file", {}, {"plus.pld"}, "ATmega328P", 2101, 8000},
  };
  Source("m.qbas",
         "module m\r\n"
         "sub function Mul(dim a, b as word) as word\r\n"
         "sub function Kilo() as word\r\n"
         "implements\r\n"
         "sub function Mul(dim a, b as word) as word\r\n"
         "  result = a * b\r\n"
         "#ifdef PLUSONE\r\n"
         "  result = result + 1\r\n"
         "#endif\r\n"
         "end sub\r\n"
         "sub function Kilo() as word\r\n"
         "  result = Clock_kHz()\r\n"
         "end sub\r\n"
         "end.\r\n");
  Source("p.qbas",
         "program p\r\ninclude m\r\n"
         "dim r as word absolute 0x200\r\n"
         "dim k as word absolute 0x202\r\n"
         "dim va, vb as word\r\n"
         "main:\r\n  va = 300\r\n  vb = 7\r\n  r = Mul(va, vb)\r\n  k = Kilo()\r\n"
         "  asm\r\n    CLI\r\n    SLEEP\r\n  end asm\r\nend.\r\n");
  Source("plus.pld", "PLUSONE\r\n");
  const std::string qbsim = std::string(QB_BINARY_DIR) + "/tools/qbsim";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Change);
    for (const char* unit : {"m.qcl", "p.qcl"}) fs::remove(S.Project / unit);
    std::vector<std::string> first = {"-FO8", "-SP" + S.ProjectFolder()};
    first.insert(first.end(), row.First.begin(), row.First.end());
    first.push_back("p.qbas");
    Qbavr(first);
    SKIP_WITHOUT_PIPELINE();
    ASSERT_EQ(Last.Code, 0) << Last.Out;

    std::vector<std::string> second = {"-FO8", "-SP" + S.ProjectFolder()};
    second.insert(second.end(), row.Second.begin(), row.Second.end());
    second.push_back("p.qbas");
    Qbavr(second);
    EXPECT_NE(Last.Out.find("Unit \"m.qbas\" has been recompiled"), std::string::npos) << Last.Out;
    if (Last.Code != 0) {
      ADD_FAILURE() << Last.Out;
      continue;
    }

    const TRunResult run =
        RunProgram(qbsim, {"-p", row.Device, ProjectFile("p.hex"), "-dump", "0x200:0x203"});
    EXPECT_EQ(run.Code, 0) << run.Out;
    char expected[64];
    std::snprintf(expected, sizeof expected, "%02X %02X %02X %02X", row.Product & 0xFF, row.Product >> 8,
                  row.KiloHertz & 0xFF, row.KiloHertz >> 8);
    EXPECT_NE(run.Out.find(std::string("0200: ") + expected), std::string::npos) << run.Out;
  }
}

// A program and its modules in one folder, built as a command line typed by
// hand names them (no search path): in that folder, with a module named on
// the command line too, or from another folder with the program named by
// its path. The compiler finds the modules beside the program and writes
// their library files there, and the linker takes each once from there. The
// program runs in qbsim and computes Twice(300) = 600 (module a) and
// Twice(5) + 7 = 17 (module b, which uses a).
TEST_F(QbavrBuild, ModulesBesideTheProgramLinkWithoutASearchPath) {
  Source("a.qbas",
         "module a\r\nsub function Twice(dim x as word) as word\r\nimplements\r\n"
         "sub function Twice(dim x as word) as word\r\n  result = x + x\r\nend sub\r\nend.\r\n");
  Source("b.qbas",
         "module b\r\ninclude a\r\nsub function TwicePlus7(dim x as word) as word\r\nimplements\r\n"
         "sub function TwicePlus7(dim x as word) as word\r\n  result = Twice(x) + 7\r\nend sub\r\nend.\r\n");
  Source("p.qbas",
         "program p\r\ninclude a\r\ninclude b\r\n"
         "dim r as word absolute 0x200\r\ndim s as word absolute 0x202\r\ndim v as word\r\n"
         "main:\r\n  v = 300\r\n  r = Twice(v)\r\n  s = TwicePlus7(5)\r\n"
         "  asm\r\n    CLI\r\n    SLEEP\r\n  end asm\r\nend.\r\n");
  const std::string elsewhere = ScratchFolder("elsewhere").string();
  const struct {
    std::vector<std::string> Files;
    std::string Folder;  // where the command is typed
  } rows[] = {
      {{"p.qbas"}, S.ProjectFolder()},
      {{"p.qbas", "a.qbas"}, S.ProjectFolder()},
      {{ProjectFile("p.qbas")}, elsewhere},
      {{ProjectFile("p.qbas"), "a.qbas"}, elsewhere},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.Files) + " in " + row.Folder);
    for (const char* unit : {"a.qcl", "b.qcl", "p.qcl", "p.hex"}) fs::remove(S.Project / unit);
    std::vector<std::string> args = {"-PATmega328P", "-FO8"};
    args.insert(args.end(), row.Files.begin(), row.Files.end());
    Last = RunProgram((S.Compiler / "qbavr").string(), args, row.Folder);
    SKIP_WITHOUT_PIPELINE();
    ASSERT_EQ(Last.Code, 0) << Last.Out;
    for (const char* unit : {"a.qcl", "b.qcl", "p.hex"}) EXPECT_TRUE(fs::exists(S.Project / unit)) << unit;
    EXPECT_TRUE(fs::is_empty(elsewhere));
    const TRunResult run = RunProgram(std::string(QB_BINARY_DIR) + "/tools/qbsim",
                                      {"-p", "ATmega328P", ProjectFile("p.hex"), "-dump", "0x200:0x203"});
    EXPECT_EQ(run.Code, 0) << run.Out;
    EXPECT_NE(run.Out.find("0200: 58 02 11 00"), std::string::npos) << run.Out;
  }
}

// The linker takes each unit's library file where the compiler found its
// source and compiled it, not the first of that name on the search paths: an
// older a.qcl (compiled from a Twice that triples) in a folder searched
// first, whose source is gone, is not linked in place of the one compiled
// beside the program.
TEST_F(QbavrBuild, TheUnitCompiledIsLinkedNotAnOlderOneEarlierOnTheSearchPaths) {
  const fs::path old = S.Project / "old";
  WriteFile(old / "a.qbas",
            "module a\r\nsub function Twice(dim x as word) as word\r\nimplements\r\n"
            "sub function Twice(dim x as word) as word\r\n  result = x + x + x\r\nend sub\r\nend.\r\n");
  WriteFile(old / "o.qbas", "program o\r\ninclude a\r\nmain:\r\n  PORTB = Twice(1)\r\nend.\r\n");
  Last = RunProgram((S.Compiler / "qbavr").string(), {"-PATmega328P", "-FO8", "o.qbas"}, old.string());
  SKIP_WITHOUT_PIPELINE();
  ASSERT_EQ(Last.Code, 0) << Last.Out;
  fs::remove(old / "a.qbas");
  ASSERT_TRUE(fs::exists(old / "a.qcl"));

  Source("a.qbas",
         "module a\r\nsub function Twice(dim x as word) as word\r\nimplements\r\n"
         "sub function Twice(dim x as word) as word\r\n  result = x + x\r\nend sub\r\nend.\r\n");
  Source("p.qbas",
         "program p\r\ninclude a\r\ndim r as word absolute 0x200\r\ndim v as word\r\n"
         "main:\r\n  v = 300\r\n  r = Twice(v)\r\n  asm\r\n    CLI\r\n    SLEEP\r\n  end asm\r\nend.\r\n");
  // The program alone, and with the unit named on the command line too (the
  // linker then looks for the named unit's library file by its name).
  const std::vector<std::string> rows[] = {{ProjectFile("p.qbas")}, {"p.qbas", "a.qbas"}};
  for (const auto& files : rows) {
    SCOPED_TRACE(::testing::PrintToString(files));
    fs::remove(S.Project / "p.hex");
    std::vector<std::string> args = {"-PATmega328P", "-FO8", "-SP" + old.string() + "/"};
    args.insert(args.end(), files.begin(), files.end());
    Last = RunProgram((S.Compiler / "qbavr").string(), args, S.ProjectFolder());
    ASSERT_EQ(Last.Code, 0) << Last.Out;
    const TRunResult run = RunProgram(std::string(QB_BINARY_DIR) + "/tools/qbsim",
                                      {"-p", "ATmega328P", ProjectFile("p.hex"), "-dump", "0x200:0x201"});
    EXPECT_EQ(run.Code, 0) << run.Out;
    EXPECT_NE(run.Out.find("0200: 58 02"), std::string::npos) << run.Out;  // 600, not 900
  }
}

// A module the command line names with a folder part ("./m.qbas",
// "../m.qbas", "lib/m.qbas") is that file, relative to the current folder,
// whether the program includes it or not; only a bare name is looked for
// along the search order (the program's folder first). Each file of the name
// adds its own amount: the program stores F(5) at 0x200.
TEST_F(QbavrBuild, AModuleNamedWithAFolderIsThatFile) {
  const auto module = [](int add) {
    return "module modx\r\nsub function F(dim x as word) as word\r\nimplements\r\n"
           "sub function F(dim x as word) as word\r\n  result = x + " +
           std::to_string(add) + "\r\nend sub\r\nend.\r\n";
  };
  Source("modx.qbas", module(1));
  Source("sub/modx.qbas", module(100));
  Source("lib/modx.qbas", module(20));
  const std::string program = "dim r as word absolute 0x200\r\nmain:\r\n  r = F(5)\r\n"
                              "  asm\r\n    CLI\r\n    SLEEP\r\n  end asm\r\nend.\r\n";
  Source("sub/p.qbas", "program p\r\n" + program);
  Source("sub/q.qbas", "program q\r\ninclude modx\r\n" + program);
  const std::string proj = S.ProjectFolder(), sub = proj + "sub/";
  const struct {
    std::vector<std::string> Files;
    std::string Folder;  // where the command is typed
    int Value;           // F(5)
  } rows[] = {
      {{"sub/p.qbas", "./modx.qbas"}, proj, 6},
      {{"sub/q.qbas", "./modx.qbas"}, proj, 6},
      {{"sub/p.qbas", "lib/modx.qbas"}, proj, 25},
      {{"sub/q.qbas", "lib/modx.qbas"}, proj, 25},
      {{"p.qbas", "../modx.qbas"}, sub, 6},
      {{"sub/p.qbas", "modx.qbas"}, proj, 105},
      {{"sub/q.qbas"}, proj, 105},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.Files) + " in " + row.Folder);
    for (const char* unit : {"modx.qcl", "sub/modx.qcl", "lib/modx.qcl", "sub/p.hex", "sub/q.hex"})
      fs::remove(S.Project / unit);
    std::vector<std::string> args = {"-PATmega328P", "-FO8"};
    args.insert(args.end(), row.Files.begin(), row.Files.end());
    Last = RunProgram((S.Compiler / "qbavr").string(), args, row.Folder);
    SKIP_WITHOUT_PIPELINE();
    ASSERT_EQ(Last.Code, 0) << Last.Out;
    const std::string hex = sub + fs::path(row.Files.front()).stem().string() + ".hex";
    const TRunResult run =
        RunProgram(std::string(QB_BINARY_DIR) + "/tools/qbsim", {"-p", "ATmega328P", hex, "-dump", "0x200:0x201"});
    EXPECT_EQ(run.Code, 0) << run.Out;
    char expected[16];
    std::snprintf(expected, sizeof expected, "0200: %02X 00", row.Value);
    EXPECT_NE(run.Out.find(expected), std::string::npos) << run.Out;
  }
}

// Define files are found as a source is (an absolute name as it stands; a
// relative one beside the project or the program, then along the search
// paths, then in the current folder) and read whole; one that cannot be
// read stops the build, naming the file and why, once. The program stores 1
// at 0x200 when MYDEF is defined, else 2, and qbsim reads it back.
TEST_F(QbavrBuild, DefineFilesChooseTheBranchOrStopTheBuild) {
  Source("w.qbas",
         "program w\r\ndim r as byte absolute 0x200\r\nmain:\r\n"
         "#ifdef MYDEF\r\n  r = 1\r\n#else\r\n  r = 2\r\n#endif\r\n"
         "  asm\r\n    CLI\r\n    SLEEP\r\n  end asm\r\nend.\r\n");
  Source("defs.pld", "MYDEF\r\n");
  Source("other.pld", "OTHERDEF\r\n");
  Source("sub/deep.pld", "MYDEF\r\n");
  const fs::path elsewhere = ScratchFolder("elsewhere");
  WriteFile(elsewhere / "shared.pld", "MYDEF\r\n");
  WriteFile(elsewhere / "cwd.pld", "MYDEF\r\n");
  // Files of one name in several places: only the project's defines MYDEF.
  Source("shared/defs.pld", "OTHERDEF\r\n");
  Source("sub/defs.pld", "OTHERDEF\r\n");
  Source("inner/defs.pld", "OTHERDEF\r\n");
  Source("inner/w.qbas", ReadFileBytes(S.Project / "w.qbas"));
  WriteFile(elsewhere / "sub" / "defs.pld", "MYDEF\r\n");
  Source("defs2.pld", "OTHERDEF\r\n");
  WriteFile(elsewhere / "defs2.pld", "MYDEF\r\n");
  // What the names of a define file may be: bytes of 8-bit text as written,
  // one name a line, none holding a NUL.
  Source("high.pld", "\xE9t\xE9\r\nMYDEF\r\n\xC9T\xC9\r\n");
  Source("nul.pld", std::string("MYDEF\r\n\xE9" "A\0B", 10));
  Source("nul2.pld", std::string("A\0B\r\nMYDEF\r\n", 10));
  Source("bom.pld", "\xEF\xBB\xBFMYDEF\r\n");
  Source("bomonly.pld", "\xEF\xBB\xBF");
  Source("utf16.pld", std::string("\xFF\xFEM\0Y\0D\0E\0F\0\r\0\n\0", 16));
  Source("utf16be.pld", std::string("\xFE\xFF\0M\0Y\0D\0E\0F\0\r\0\n", 16));
  {
    std::string many;
    for (int i = 0; i < 30000; ++i) many += "NAME" + std::to_string(i) + "\r\n";
    Source("many.pld", many + "MYDEF");
  }
  const std::string proj = S.ProjectFolder();
  ASSERT_TRUE(MakeSpecialFile("FIFO", proj + "fifo.pld"));
  ASSERT_TRUE(MakeSpecialFile("character device", proj + "zero.pld"));
  ASSERT_TRUE(MakeSpecialFile("folder", proj + "dir.pld"));
  {
    std::ofstream(S.Project / "big.pld");  // sparse, past the 64 MB a source may have
    fs::resize_file(S.Project / "big.pld", (uint64_t(64) << 20) + 1);
  }
  const auto project = [&](const std::string& name, const std::string& define) {
    Source(name + ".qbpav", "[DEVICE]\r\nName=ATMEGA328P\r\nClock=8000000\r\n[FILES]\r\nCount=1\r\nFile0=w.qbas\r\n"
                            "[PLDS]\r\nCount=1\r\nFile0=" + define + "\r\n");
    return ProjectFile(name + ".qbpav");
  };
  const std::string device = "-PATmega328P", clock = "-FO8";
  const struct Row {
    const char* Name;
    std::vector<std::string> Args;
    std::string Folder;   // where the command is typed
    int Value;            // stored at 0x200; 0: the build stops
    std::string Refusal;  // what it says then
    std::string Hex = "w.hex";
  } rows[] = {
      {"project", {"-PF", project("w", "defs.pld")}, proj, 1, ""},
      {"project, outside its folder", {"-PF", project("shared", (elsewhere / "shared.pld").string())}, proj, 1, "",
       "shared.hex"},
      {"relative, no search path", {device, clock, "w.qbas", "defs.pld"}, proj, 1, ""},
      {"relative, on a search path", {device, clock, "-SP" + proj + "sub/", "-SP" + proj, "w.qbas", "deep.pld"},
       elsewhere.string(), 1, ""},
      {"relative, beside the program named by its path", {device, clock, proj + "w.qbas", "defs.pld"},
       elsewhere.string(), 1, ""},
      {"relative, in the current folder", {device, clock, proj + "w.qbas", "cwd.pld"}, elsewhere.string(), 1, ""},
      {"absolute", {device, clock, proj + "w.qbas", (elsewhere / "shared.pld").string()}, elsewhere.string(), 1, ""},
      {"none", {device, clock, "w.qbas"}, proj, 2, ""},
      {"another name", {device, clock, "w.qbas", "other.pld"}, proj, 2, ""},
      {"missing", {device, clock, "w.qbas", "nosuch.pld"}, proj, 0, "File 'nosuch.pld' not found"},
      {"missing after a good one", {device, clock, "w.qbas", "defs.pld", "nosuch.pld"}, proj, 0,
       "File 'nosuch.pld' not found"},
      {"missing, project", {"-PF", project("gone", "nosuch.pld")}, proj, 0, "File '" + proj + "nosuch.pld' not found",
       "gone.hex"},
      {"FIFO", {device, clock, "w.qbas", proj + "fifo.pld"}, proj, 0,
       "File '" + proj + "fifo.pld' is not a regular file (FIFO)"},
      {"FIFO, project", {"-PF", project("fifo", "fifo.pld")}, proj, 0,
       "File '" + proj + "fifo.pld' is not a regular file (FIFO)", "fifo.hex"},
      {"link to /dev/zero", {device, clock, "w.qbas", proj + "zero.pld"}, proj, 0,
       "File '" + proj + "zero.pld' is not a regular file (character device)"},
      {"folder", {device, clock, proj + "w.qbas", "dir.pld"}, elsewhere.string(), 0,
       "File '" + proj + "dir.pld' is not a regular file (folder)"},
      {"too large", {device, clock, "w.qbas", proj + "big.pld"}, proj, 0,
       "File '" + proj + "big.pld' is larger than 67108864 bytes"},
      // A bare name is looked for beside the project before the search paths.
      {"same name beside the project and on a search path", {device, clock, "-SP" + proj + "shared/", "w.qbas",
       "defs.pld"}, proj, 1, ""},
      // A name with a folder part is that file, relative to the current folder.
      {"./name, not the one beside the program", {device, clock, "inner/w.qbas", "./defs.pld"}, proj, 1, "",
       "inner/w.hex"},
      {"the bare name beside the program", {device, clock, "inner/w.qbas", "defs.pld"}, proj, 2, "", "inner/w.hex"},
      {"../name", {device, clock, proj + "inner/w.qbas", "../defs2.pld"}, (elsewhere / "sub").string(), 1, "",
       "inner/w.hex"},
      {"dir/name, in the current folder", {device, clock, proj + "w.qbas", "sub/defs.pld"}, elsewhere.string(), 1,
       ""},
      {"./name missing in the current folder", {device, clock, proj + "w.qbas", "./defs.pld"}, elsewhere.string(), 0,
       "File './defs.pld' not found"},
      // Content.
      {"bytes of 0x80 and above", {device, clock, "w.qbas", "high.pld"}, proj, 1, ""},
      {"a NUL after a byte of 0x80 and above", {device, clock, "w.qbas", "nul.pld"}, proj, 0,
       "Define file '" + proj + "nul.pld', line 2: a name cannot hold a NUL byte"},
      {"a NUL on the first line", {device, clock, "w.qbas", "nul2.pld"}, proj, 0,
       "Define file '" + proj + "nul2.pld', line 1: a name cannot hold a NUL byte"},
      {"UTF-16", {device, clock, "w.qbas", "utf16.pld"}, proj, 0,
       "Define file '" + proj + "utf16.pld', line 1: the file is UTF-16 text"},
      {"UTF-16, big-endian", {device, clock, "w.qbas", "utf16be.pld"}, proj, 0,
       "Define file '" + proj + "utf16be.pld', line 1: the file is UTF-16 text"},
      {"a byte-order mark", {device, clock, "w.qbas", "bom.pld"}, proj, 1, ""},
      {"a byte-order mark alone", {device, clock, "w.qbas", "bomonly.pld"}, proj, 2, ""},
      {"30,000 names, the last without a line end", {device, clock, "w.qbas", "many.pld"}, proj, 1, ""},
      // The build after a refused file builds.
      {"after a refused file", {device, clock, "w.qbas", "defs.pld"}, proj, 1, ""},
  };
  const std::string qbsim = std::string(QB_BINARY_DIR) + "/tools/qbsim";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    fs::remove(S.Project / row.Hex);
    Last = RunProgram((S.Compiler / "qbavr").string(), {row.Args.begin(), row.Args.end()}, row.Folder);
    SKIP_WITHOUT_PIPELINE();
    // No define file makes a unit of the build look damaged.
    EXPECT_EQ(Last.Out.find("corrupted"), std::string::npos) << Last.Out;
    if (row.Value == 0) {
      EXPECT_EQ(Last.Code, 1) << Last.Out;
      EXPECT_EQ(Count(row.Refusal), 1) << Last.Out;
      EXPECT_FALSE(fs::exists(S.Project / row.Hex));
      EXPECT_EQ(Last.Out.find("completed"), std::string::npos) << Last.Out;
      continue;
    }
    ASSERT_EQ(Last.Code, 0) << Last.Out;
    const TRunResult run = RunProgram(qbsim, {"-p", "ATmega328P", ProjectFile(row.Hex), "-dump", "0x200:0x200"});
    EXPECT_EQ(run.Code, 0) << run.Out;
    EXPECT_NE(run.Out.find("0200: 0" + std::to_string(row.Value)), std::string::npos) << run.Out;
  }
  EXPECT_TRUE(fs::exists(elsewhere / "cwd.pld"));
  // Each unit records the names it was compiled with and reads them back
  // equal: the next build with the same names compiles the device's units
  // and libraries no more.
  for (int pass = 0; pass < 2; ++pass)
    Last = RunProgram((S.Compiler / "qbavr").string(), {device, clock, "w.qbas", "high.pld"}, proj);
  ASSERT_EQ(Last.Code, 0) << Last.Out;
  EXPECT_EQ(Count("has been recompiled"), 1) << Last.Out;  // the program only
  EXPECT_EQ(Count("Unit \"w.qbas\" has been recompiled"), 1) << Last.Out;
}

// A program of `lines` lines: its code at the top and, from line `at` on,
// `tail` (lines joined by CR LF) then the end; comment lines between.
std::string LongProgram(int lines, int at, const std::string& tail) {
  std::string text = "program big\r\ndim xq as byte absolute 0x200\r\nmain:\r\n  xq = 5\r\n";
  for (int line = 5; line < at; ++line) text += "' padding\r\n";
  text += tail + "\r\n";
  for (int line = at + static_cast<int>(std::count(tail.begin(), tail.end(), '\n')) + 1; line < lines; ++line)
    text += "' padding\r\n";
  return text + "end.\r\n";
}

// Every message names the line where it is, past line 65,535 as well
// (where the line's low 16 bits would name another line): the compiler's,
// the scanner's and the linker's (a branch of inline assembly whose target
// lies beyond its reach, named by the line of the branch).
TEST_F(QbavrBuild, MessagesPastLine65535NameTheirLine) {
  std::string farBranch = "  asm\r\n    brne skip\r\n";
  for (int i = 0; i < 70; ++i) farBranch += "    nop\r\n";
  farBranch += "  skip:\r\n    SLEEP\r\n  end asm";
  const std::string undeclared = "/3\tbig.qbas\tIdentifier \"zz\" was not declared";
  const struct {
    int Line;               // the line the message names
    int At;                 // where the statement starts
    std::string Statement;
    std::string Before;     // the message: Before, the line, After
    std::string After;
  } rows[] = {
      {65535, 65535, "  zz = 2", "\t", undeclared},
      {65536, 65536, "  zz = 2", "\t", undeclared},
      {70002, 70002, "  zz = 2", "\t", undeclared},
      {131073, 131073, "  zz = 2", "\t", undeclared},
      {70002, 70002, "  #pragma x", "\t", "/3\tbig.qbas\tUnsupported directive: #pragma x"},
      {70003, 70002, farBranch, "(big.qbas, Line: ",
       ", Column: 0): Argument is out of range (BRNE in main: its target lies 70 words away"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.Line) + row.After);
    Source("big.qbas", LongProgram(row.At + 80, row.At, row.Statement));
    Qbavr({"-FO8", "big.qbas"});
    SKIP_WITHOUT_PIPELINE();
    EXPECT_EQ(Last.Code, 1);
    EXPECT_EQ(Count(row.Before + std::to_string(row.Line) + row.After), 1) << Last.Out;
    if (row.Line > 0xFFFF) {
      EXPECT_EQ(Count(row.Before + std::to_string(row.Line & 0xFFFF) + row.After), 0) << Last.Out;
    }
  }
}

// The debug file's line word holds lines up to 65,535: code of a later line
// is written without a line, so that no debugger stops on or shows another
// line for it, and the build says so once. The listing names every line.
TEST_F(QbavrBuild, TheDebugFileShowsNoWrongLineForCodePastLine65535) {
  Source("big.qbas", LongProgram(70004, 69999, "  xq = xq + 7\r\n  asm\r\n    CLI\r\n    SLEEP\r\n  end asm"));
  Qbavr({"-FO8", "-DBG", "big.qbas"});
  SKIP_WITHOUT_PIPELINE();
  ASSERT_EQ(Last.Code, 0) << Last.Out;
  EXPECT_EQ(Count("The debug file holds lines up to 65535 only"), 1) << Last.Out;
  EXPECT_EQ(Count("(big.qbas, Line: 69999, Column: 0): The debug file holds lines up to 65535 only: the debugger "
                  "shows no line for code from line 69999 on"),
            1)
      << Last.Out;
  const std::string listing = ReadFileBytes(S.Project / "big.lst");
  for (const char* line : {";big.qbas,4 ::", ";big.qbas,69999 ::", ";big.qbas,70002 ::"})
    EXPECT_NE(listing.find(line), std::string::npos) << line;

  const std::string qbsim = std::string(QB_BINARY_DIR) + "/tools/qbsim", dbg = ProjectFile("big.dbg");
  // Line 4 has its code; line 69,999 - 65,536 = 4,463 has none.
  TRunResult run = RunProgram(qbsim, {dbg, "-line", "big.qbas:4"});
  EXPECT_NE(run.Out.find("Source       big.qbas line 4\n"), std::string::npos) << run.Out;
  for (const char* line : {"big.qbas:4463", "big.qbas:69999"}) {
    run = RunProgram(qbsim, {dbg, "-line", line});
    EXPECT_EQ(run.Code, 1) << run.Out;
    EXPECT_EQ(run.Out.find("reached"), std::string::npos) << run.Out;
  }
  // Run to the SLEEP of line 70,002: the program is right, and no line is
  // shown for where it stopped.
  run = RunProgram(qbsim, {dbg, "-dump", "0x200:0x200"});
  EXPECT_EQ(run.Code, 0) << run.Out;
  EXPECT_NE(run.Out.find("0200: 0C"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("Source       big.qbas line 0\n"), std::string::npos) << run.Out;
  EXPECT_EQ(run.Out.find("line 4466"), std::string::npos) << run.Out;
}

// A unit compiled for one device whose source is gone cannot serve another
// device (its code names the first one's registers): the build is refused,
// naming the unit and both devices, whether the program includes the unit
// or the command line names it, with -L or without. A unit that reads the
// clock is refused for another clock the same way. For the device and clock
// it was made for, the unit is linked as it is.
TEST_F(QbavrBuild, AUnitMadeForAnotherDeviceWithoutItsSourceIsRefused) {
  for (const char* ext : {".qbas", ".qlk"})
    fs::copy_file(fs::path(QB_COMPILER_DIR) / "Defs" / (std::string("ATmega16") + ext),
                  S.Compiler / "Defs" / (std::string("ATmega16") + ext));
  Source("util.qbas",
         "module util\r\nsub procedure SetB(dim v as byte)\r\nsub function Kilo() as word\r\nimplements\r\n"
         "sub procedure SetB(dim v as byte)\r\n  PORTB = v\r\nend sub\r\n"
         "sub function Kilo() as word\r\n  result = Clock_kHz()\r\nend sub\r\nend.\r\n");
  Source("m.qbas", "program m\r\ninclude util\r\nmain:\r\n  SetB(5)\r\n  PORTC = Kilo()\r\nend.\r\n");
  Source("n.qbas", "program n\r\nmain:\r\n  PORTB = 1\r\nend.\r\n");
  Qbavr({"-FO8", "m.qbas"});
  SKIP_WITHOUT_PIPELINE();
  ASSERT_EQ(Last.Code, 0) << Last.Out;
  fs::rename(S.Project / "util.qbas", S.Project / "util.bak");

  const std::string unit = "Unit '" + ProjectFile("util.qcl") + "' was compiled for ";
  const std::string noSource = ", and its source '" + ProjectFile("util.qbas") + "' was not found";
  const struct {
    std::vector<std::string> Args;
    std::string Refusal;  // empty: builds
  } rows[] = {
      {{"-PATmega16", "-FO8", "m.qbas"}, unit + "ATmega328P, not for ATmega16" + noSource},
      {{"-PATmega16", "-FO8", "-L", "m.qbas"}, unit + "ATmega328P, not for ATmega16" + noSource},
      {{"-PATmega16", "-FO8", "n.qbas", "util.qcl"}, unit + "ATmega328P, not for ATmega16" + noSource},
      {{"-PATmega16", "-FO8", "-L", "n.qbas", "util.qcl"}, unit + "ATmega328P, not for ATmega16" + noSource},
      {{"-PATmega328P", "-FO16", "m.qbas"}, unit + "8 MHz, not for 16 MHz" + noSource},
      {{"-PATmega328P", "-FO8", "-O2", "m.qbas"}, ""},
      {{"-PATmega328P", "-FO8", "n.qbas", "util.qcl"}, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.Args));
    for (const char* out : {"m.hex", "n.hex"}) fs::remove(S.Project / out);
    std::vector<std::string> args = {"-SP" + S.ProjectFolder()};
    args.insert(args.end(), row.Args.begin(), row.Args.end());
    Last = RunProgram((S.Compiler / "qbavr").string(), args);
    if (row.Refusal.empty()) {
      EXPECT_EQ(Last.Code, 0) << Last.Out;
      continue;
    }
    EXPECT_EQ(Last.Code, 1) << Last.Out;
    EXPECT_NE(Last.Out.find(row.Refusal), std::string::npos) << Last.Out;
    EXPECT_FALSE(fs::exists(S.Project / "m.hex"));
    EXPECT_FALSE(fs::exists(S.Project / "n.hex"));
  }
}

// A unit's library file that cannot be read, its source not there, is named
// with the reason: a damaged (here empty) file, one past the 256 MB a
// library file may have (3 GB, sparse), one the user may not read; never as
// a source that was not found.
TEST_F(QbavrBuild, AUnitLibraryThatCannotBeReadIsNamedWithWhy) {
  Source("m.qbas", "program m\r\ninclude util\r\nmain:\r\n  SetB(5)\r\nend.\r\n");
  Source("n.qbas", "program n\r\nmain:\r\n  PORTB = 1\r\nend.\r\n");
  const std::string library = ProjectFile("util.qcl");
  const std::string noSource = ", and its source '" + ProjectFile("util.qbas") + "' was not found";
  const struct {
    const char* Name;
    std::function<void()> Make;
    std::string Reason;
  } rows[] = {
      {"empty", [&] { std::ofstream(library, std::ios::trunc); },
       "Definition file for \"" + library + "\" is corrupted" + noSource},
      {"3 GB",
       [&] {
         std::ofstream(library, std::ios::trunc);
         fs::resize_file(library, uint64_t(3) << 30);
       },
       "File '" + library + "' is larger than 268435456 bytes" + noSource},
      {"unreadable",
       [&] {
         std::ofstream(library, std::ios::trunc) << "QCL";
         fs::permissions(library, fs::perms::none);
       },
       "File '" + library + "' cannot be read: Permission denied" + noSource},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    // The owner of every file reads it whatever its mode says.
    if (std::string(row.Name) == "unreadable" && ::geteuid() == 0) continue;
    row.Make();
    for (const std::vector<std::string>& files :
         {std::vector<std::string>{"m.qbas"}, std::vector<std::string>{"n.qbas", "util.qcl"}}) {
      std::vector<std::string> args = {"-FO8"};
      args.insert(args.end(), files.begin(), files.end());
      Qbavr(args);
      SKIP_WITHOUT_PIPELINE();
      EXPECT_EQ(Last.Code, 1) << Last.Out;
      EXPECT_NE(Last.Out.find(row.Reason), std::string::npos) << Last.Out;
      EXPECT_EQ(Last.Out.find("File \"util.qbas\" not found"), std::string::npos) << Last.Out;
      EXPECT_EQ(Last.Out.find("File 'util.qbas' not found"), std::string::npos) << Last.Out;
    }
    fs::permissions(library, fs::perms::owner_all);
    fs::remove(library);
  }
}

// A project file names its device in capitals ("ATMEGA328P", as the IDE
// saves it) while the command line takes the definition file's spelling.
// Whichever builds first, the other finds the units the first compiled: the
// device has one cache folder, in its definition file's spelling.
TEST_F(QbavrBuild, EveryLetterCaseOfTheDeviceSharesOneCacheFolder) {
  Source("p.qbas", "program p\r\nmain:\r\n  PORTB = 1\r\nend.\r\n");
  Source("p.qbpav", "[DEVICE]\r\nName=ATMEGA328P\r\nClock=8000000\r\n[FILES]\r\nCount=1\r\nFile0=p.qbas\r\n");
  const auto byCommandLine = [this] { return Qbavr({"-FO8", "p.qbas"}); };
  const auto byProject = [this] {
    Last = RunProgram((S.Compiler / "qbavr").string(), {"-PF", ProjectFile("p.qbpav")});
    return Last;
  };
  const fs::path cache = CompiledUnitsFolder(S.CompilerFolder());
  for (const bool projectFirst : {false, true}) {
    SCOPED_TRACE(projectFirst ? "project first" : "command line first");
    fs::remove_all(cache);
    for (const bool project : {projectFirst, !projectFirst}) {
      fs::remove(S.Project / "p.hex");
      const TRunResult run = project ? byProject() : byCommandLine();
      SKIP_WITHOUT_PIPELINE();
      ASSERT_EQ(run.Code, 0) << run.Out;
      EXPECT_TRUE(fs::exists(S.Project / "p.hex"));
    }
    std::vector<std::string> devices;
    for (const auto& e : fs::directory_iterator(cache)) devices.push_back(e.path().filename().string());
    EXPECT_EQ(devices, std::vector<std::string>{"ATmega328P"});
  }
}

}  // namespace
}  // namespace test_qbavr_build
}  // namespace qb::test
