// The rules of the build road that need no window: the qbavr arguments, the
// message fields and classes, the cutting of the output at 0xFF, the
// Messages window's content and the programmer's arguments.
#include "ide/shell/build/build_core.h"

#include "build_fixture.h"
#include "platform/numparse.h"

namespace qb::test {
namespace test_build_core {
namespace {

using namespace qb::ide;
using Args = std::vector<std::string>;

TEST(BuildCommandLine, ArgumentsStandInTheOrderOfTheTable) {
  TScratchProject s("ATMEGA328P", 20000000, {{"main.qbas", "x"}, {"a\" -R b.qbas", "y"}});
  s.P.SetUseHeap(true);
  WriteAll(s.Root / "lib/x.qcl", "");
  s.P.AddFile((s.Root / "lib/x.qcl").string(), false, 0, 0);
  WriteAll(s.Root / "d.pld", "");
  s.P.AddFile((s.Root / "d.pld").string(), false, 0, 0);
  s.P.LibraryModules = {{"/libs/uart.qbas", 0}, {"/libs/lcd.qbas", 1}};
  ASSERT_TRUE(s.P.DeviceModelLoaded());
  TBootChoice boot;
  boot.ProgrammerDevice = true;
  boot.BootComboVisible = true;
  boot.BootComboText = " 512 words; 0x3E00 ";
  boot.BootRadioIndex = 1;

  TCommandLine line = BuildCommandLine(&s.P, TBuildOptions{}, boot, false, false, false);
  const std::string heap = platform::IntToStr(s.P.DeviceModel().HeapSize);
  // The device as its definition file spells it, not as the device list.
  Args expected = {"-MSF", "-DBG", "-pATmega328P", "-HEAP", heap, "-Y", "-DL", "-O11111103", "-fo20",
                   "-BOOTSZ512", "-BOOTOP1", "-N" + s.P.FileName};
  std::string text = "qbavr -MSF -DBG -pATmega328P -HEAP " + heap + " -Y -DL -O11111103 -fo20 -BOOTSZ512 -BOOTOP1 -N\"" +
                     s.P.FileName + "\"";
  for (const auto& folder : s.P.SearchPaths) {
    expected.push_back("-SP" + folder);
    text += " -SP\"" + folder + "\"";
  }
  for (const auto& lib : s.P.DeviceModel().SystemLibraryFiles()) {
    expected.push_back(lib + ".qcl");
    text += " \"" + lib + ".qcl\"";
  }
  // Modules, binaries, sources (main first), defines; names without folder
  // but those of the define files.
  for (const std::string& name :
       {std::string("uart.qcl"), std::string("lcd.qcl"), std::string("x.qcl"), std::string("main.qbas"),
        std::string("a\" -R b.qbas"), (s.Root / "d.pld").string()}) {
    expected.push_back(name);
    text += " \"" + name + "\"";
  }
  EXPECT_EQ(line.Arguments, expected);
  EXPECT_EQ(line.Text, text);
  EXPECT_TRUE(BuildCommandLine(nullptr, TBuildOptions{}, boot, false, false, false).Empty());
}

TEST(BuildCommandLine, TheDeviceIsSpelledAsItsDefinitionFile) {
  TScratchProject s("ATMEGA328P", 8000000, {{"m.qbas", ""}});
  const struct {
    const char* Project;
    const char* Passed;
  } cases[] = {{"ATMEGA328P", "ATmega328P"}, {"atmega16a", "ATmega16A"}, {"ATmega328P", "ATmega328P"},
               {"NOSUCHDEVICE", "NOSUCHDEVICE"}};
  for (const auto& c : cases) {
    s.P.DeviceName = c.Project;
    EXPECT_EQ(DeviceFileSpelling(s.P), c.Passed);
    const Args a = BuildCommandLine(&s.P, TBuildOptions{}, TBootChoice{}, false, false, false).Arguments;
    ASSERT_GT(a.size(), 2u);
    EXPECT_EQ(a[2], std::string("-p") + c.Passed);
  }
}

TEST(BuildCommandLine, SwitchesFollowTheOptionsAndTheBuildKind) {
  TScratchProject s("ATMEGA16", 8000000, {{"m.qbas", ""}});
  auto args = [&](const TBuildOptions& o, const TBootChoice& b, bool lib, bool rebuild, bool all,
                  const Args& uses = {}) {
    Args a = BuildCommandLine(&s.P, o, b, lib, rebuild, all, uses).Arguments;
    // Only the switches before -N matter here, and the -SP ones.
    Args out;
    for (const auto& x : a)
      if (x.rfind("-N", 0) != 0 && x[0] == '-' && x != "-MSF" && x != "-DBG" && x != "-pATmega16") out.push_back(x);
    return out;
  };
  const std::vector<std::string> paths(s.P.SearchPaths.begin(), s.P.SearchPaths.end());
  Args sp;
  for (const auto& p : paths) sp.push_back("-SP" + p);
  auto with = [&](Args a, const Args& tail) {
    a.insert(a.end(), tail.begin(), tail.end());
    return a;
  };

  TBuildOptions all;
  all.LongHexFormat = all.GenerateCoff = all.EnableSsa = true;
  all.IncludeSourceLines = true;
  all.GenerateAsm = false;
  all.OptimizationLevel = 0;
  EXPECT_EQ(args(all, {}, false, false, false),
            with({"-LHF", "-GC", "-Y", "-DL", "-SSA", "-O01111110", "-fo8"}, sp));
  TBuildOptions none;
  none.DynamicLinkStrings = none.BuildAllAsLibrary = false;
  EXPECT_EQ(args(none, {}, true, true, true), with({"-R", "-RA", "-O11111103", "-fo8"}, sp));
  // A library build adds the packages' folders that are not search paths.
  Args uses = {paths.front(), "/pkg/uses/"};
  EXPECT_EQ(args(none, {}, true, false, false, uses), with(with({"-L", "-O11111103", "-fo8"}, sp), {"-SP/pkg/uses/"}));
  EXPECT_EQ(args(none, {}, false, false, false, uses), with({"-O11111103", "-fo8"}, sp));

  // Boot options: the programmer's device with its boot-size box, or an
  // XMEGA device in the device box with its own boot group.
  TBootChoice hidden;
  hidden.ProgrammerDevice = true;
  hidden.BootComboText = "512 words;";
  EXPECT_EQ(args(none, hidden, false, false, false), with({"-O11111103", "-fo8"}, sp));
  TBootChoice noWords = hidden;
  noWords.BootComboVisible = true;
  noWords.BootComboText = "512";
  EXPECT_EQ(args(none, noWords, false, false, false), with({"-O11111103", "-fo8", "-BOOTSZ", "-BOOTOP0"}, sp));
  TBootChoice xmega;
  xmega.DeviceBoxText = "atxmega128a1";
  xmega.XmegaRadioVisible = true;
  xmega.XmegaRadioIndex = 2;
  EXPECT_EQ(args(none, xmega, false, false, false), with({"-O11111103", "-fo8", "-BOOTOP2"}, sp));
  xmega.XmegaRadioVisible = false;
  EXPECT_EQ(args(none, xmega, false, false, false), with({"-O11111103", "-fo8"}, sp));
}

TEST(BuildCommandLine, ClockAndBootSizeTexts) {
  const std::pair<int32_t, const char*> clocks[] = {
      {20000000, "20"}, {14745600, "14.7456"}, {8000000, "8"}, {7372800, "7.3728"}, {32768, "0.032768"}};
  for (const auto& [hz, text] : clocks) EXPECT_EQ(ClockText(hz), text) << hz;
  const std::pair<const char*, const char*> sizes[] = {
      {"512 words; 0x7E00", "512"}, {"  Boot 1024words; x", "1024"}, {"512", ""},
      {"abc words; 512", ""},       {"256 words; 128 words;", "256"}, {"", ""}};
  for (const auto& [combo, size] : sizes) EXPECT_EQ(BootSizeOf(combo), size) << combo;
}

TEST(BuildMessages, FieldsPositionsAndKinds) {
  struct Case {
    std::string Line;
    int32_t Code, Line_, Column;
    uint8_t Kind;
    const char *File, *Text;
  } cases[] = {
      {"132\t45", 132, 45, 0, imkDiagnostics, "", ""},
      {"301\t12/5\tmain.qbas\tSyntax error", 301, 12, 5, imkError, "main.qbas", "Syntax error"},
      {"301\t12\tmain.qbas\tx", 301, 12, 0, imkError, "main.qbas", "x"},
      {"301\t12/0\tmain.qbas\tx", 301, 12, 0, imkError, "main.qbas", "x"},
      {"1001\t3\tf.qbas\tWarning: unused", 1501, 3, 0, imkWarning, "f.qbas", "Warning: unused"},
      {"600\t3\tf.qbas\tWarning: kept", 1100, 3, 0, imkHint, "f.qbas", "Warning: kept"},
      {"1000\t2\tf.qbas\tnote", 1000, 2, 0, imkHint, "f.qbas", "note"},
      {"1999\t0\tf\tw", 1999, 0, 0, imkWarning, "f", "w"},
      {"2000\t0\tf\tw", 2000, 0, 0, imkOther, "f", "w"},
      {"299\t0\tf\ti", 299, 0, 0, imkDiagnostics, "f", "i"},
      {"999\t0\tf\te", 999, 0, 0, imkError, "f", "e"},
      {"102\t \tp.qbpav\tFinished (with errors): x", 102, 0, 0, imkError, "p.qbpav", "Finished (with errors): x"},
      {"1\t0\t \tqbavr -MSF", 1, 0, 0, imkOther, " ", "qbavr -MSF"},
      // Two TABs in a row count as one separator: the fields shift left.
      {"301\t\t7\tf.qbas\ttext", 301, 7, 0, imkError, "f.qbas", "text"},
      // Eight blanks stand for a TAB; the text is trimmed first.
      {"  301        4/2        g.qbas        bad  ", 301, 4, 2, imkError, "g.qbas", "bad"},
      // Without a text field the file field is the text, and no file: a
      // message without a file (its empty field run into one separator)
      // shows its text once.
      {"140\t0\tonly text", 140, 0, 0, imkDiagnostics, "", "only text"},
      {"453\t0\t\tUnsuccessful linking 'p'", 453, 0, 0, imkError, "", "Unsuccessful linking 'p'"},
      {"340\t0\t\tFile 'x.qcl' not found", 340, 0, 0, imkError, "", "File 'x.qcl' not found"},
      {"abc\tx\ty\tz", 0, 0, 0, imkOther, "y", "z"},
  };
  for (const auto& c : cases) {
    TIdeMessage m;
    ASSERT_TRUE(ParseBuildMessage(c.Line, m)) << c.Line;
    EXPECT_EQ(m.Code, c.Code) << c.Line;
    EXPECT_EQ(m.Line, c.Line_) << c.Line;
    EXPECT_EQ(m.Column, c.Column) << c.Line;
    EXPECT_EQ(int(m.Kind), int(c.Kind)) << c.Line;
    EXPECT_EQ(m.FileName, c.File) << c.Line;
    EXPECT_EQ(m.Text, c.Text) << c.Line;
  }
  TIdeMessage m;
  EXPECT_FALSE(ParseBuildMessage("  \r\n ", m));
}

TEST(BuildMessages, OutputIsCutAtFFAndCounted) {
  TMessageList list;
  list.SetFilter({true, true, true});
  TBuildMessages reader(list);
  int opened = 0;
  reader.OnFirstError = [&] { ++opened; };
  reader.StartBuild();
  // A piece ending inside a message keeps the text for the next piece.
  reader.Feed("132\t10\xFF\r\n301\t3/");
  EXPECT_EQ(list.RowCount(), 1);
  EXPECT_EQ(reader.PendingText(), "  301\t3/");
  reader.Feed("7\tm.qbas\tbad\xFF\r\n102\t \tx\ty\xFF\r\n301\t4\tm.qbas\tagain\xFF");
  // A NUL ends the piece.
  reader.Feed(std::string("1001\t1\tm.qbas\th\xFF\r\n", 17) + std::string(1, '\0') + "301\t9\tm\tlost\xFF");
  ASSERT_EQ(list.RowCount(), 5);
  EXPECT_EQ(list.Row(1).Line, 3);
  EXPECT_EQ(list.Row(1).Column, 7);
  EXPECT_EQ(reader.ErrorCount(), 2);  // 102 is an error row but not counted
  EXPECT_EQ(reader.FirstErrorIndex(), 1);
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(reader.BuildFailed());
  reader.Feed("139\t0\t \tdone\xFF\r\n140\t0\t \tno end mark");
  EXPECT_FALSE(reader.BuildFailed());
  reader.Finish("demo.qbpav", "01 Jan 2026, 10:00:00");
  ASSERT_EQ(list.RowCount(), 8);
  EXPECT_EQ(list.Row(6).Code, 140);  // the last message without 0xFF is shown
  EXPECT_EQ(list.Row(6).Text, "no end mark");
  // Errors were reported: the closing line says so.
  EXPECT_EQ(list.Row(7).Code, 102);
  EXPECT_EQ(list.Row(7).FileName, "demo.qbpav");
  EXPECT_EQ(list.Row(7).Text, "Finished (with errors): 01 Jan 2026, 10:00:00");

  // Success needs 139 and no error.
  reader.StartBuild();
  reader.Feed("139\t0\t \tok\xFF");
  reader.Finish("demo.qbpav", "T");
  EXPECT_EQ(list.Row(list.RowCount() - 1).Code, 103);
  EXPECT_EQ(list.Row(list.RowCount() - 1).Text, "Finished successfully: T");
  reader.StartBuild();
  reader.Finish("demo.qbpav", "T");  // no 139 at all
  EXPECT_EQ(list.Row(list.RowCount() - 1).Code, 102);
}

TEST(MessageList, FiltersRowsAndTextLines) {
  TMessageList list;
  TBuildMessages reader(list);
  list.SetFilter({false, true, true});
  for (const char* line : {"1\t0\t \tqbavr -MSF", "1000\t4\tm.qbas\thint", "1500\t5\tm.qbas\twarn",
                           "301\t6/2\tm.qbas\terr", "2500\t0\tx\tother", "102\t \tp.qbpav\tFinished (with errors): t",
                           "120\t0\t \tram", "4\t0\t \tsummary?"})
    reader.AddBuildMessage(line);
  EXPECT_EQ(list.Messages().size(), 8u);
  ASSERT_EQ(list.RowCount(), 7);  // the hint got no row
  const std::vector<std::string> lines = {"Line\tMessageNo\tFile Name",
                                          "0\t1\tqbavr -MSF\t ",
                                          "warning: 5\t1500\twarn\tm.qbas",
                                          "error: 6\t301\terr\tm.qbas",
                                          "0\t2500\tother\tx",
                                          "error: 0\t102\tFinished (with errors): t\tp.qbpav",
                                          "diagnostics: 0\t120\tram\t ",
                                          "0\t4\tsummary?\t "};
  EXPECT_EQ(list.Lines(), lines);
  // Checking "Hints" later shows the row but records no line.
  list.SetFilter({true, true, false});
  ASSERT_EQ(list.RowCount(), 7);
  EXPECT_EQ(list.Row(1).Code, 1000);
  EXPECT_EQ(list.Row(3).Code, 2500);  // the error is hidden now
  EXPECT_EQ(list.Lines(), lines);
  EXPECT_EQ(list.RowText(1), "4 1000 hint m.qbas");
  EXPECT_EQ(list.RowText(99), "");
  list.SetFilter({false, false, false});
  EXPECT_EQ(list.AllRowsText(),
            "0 1 qbavr -MSF  \r\n0 2500 other x\r\n0 102 Finished (with errors): t p.qbpav\r\n0 120 ram  \r\n"
            "0 4 summary?  \r\n");
  list.ClearMessages();
  EXPECT_EQ(list.RowCount(), 0);
  EXPECT_TRUE(list.Messages().empty());
  EXPECT_EQ(list.Lines(), std::vector<std::string>{"Line\tMessageNo\tFile Name"});
  // Every kind has its prefix.
  const char* prefixes[] = {"error: ", "warning: ", "hint: ", "diagnostics: ", "Ram Usage: ", "Rom Usage: ",
                            "summary: ", ""};
  for (uint8_t k = 0; k < 8; ++k) EXPECT_EQ(TMessageList::KindPrefix(k), prefixes[k]);
}

TEST(MessageList, DoubleClickResolvesTheFileThroughTheProject) {
  TScratchProject s("ATMEGA16", 8000000, {{"demo.qbas", ""}});
  const std::string dir = s.Root.string() + "/";
  EXPECT_EQ(ResolveMessageFile(&s.P, "demo.qbas"), dir + "demo.qbas");
  EXPECT_EQ(ResolveMessageFile(&s.P, dir + "demo.qbas"), dir + "demo.qbas");
  // The device's definition unit lies in a search path (the Defs folder).
  EXPECT_EQ(fs::path(ResolveMessageFile(&s.P, "ATMEGA16.qbas")).parent_path(),
            fs::path(CompilerFolder() + "Defs"));
  EXPECT_EQ(ResolveMessageFile(&s.P, " "), "");  // the command-line row
  EXPECT_EQ(ResolveMessageFile(&s.P, "missing.qbas"), "");
  EXPECT_EQ(ResolveMessageFile(nullptr, "demo.qbas"), "");
}

TEST(OtherPrograms, ProgrammerAndBootloaderArguments) {
  TScratchProject s("ATMEGA16A", 8000000, {{"m.qbas", ""}}, "prog");
  const std::string hex = s.P.HexFile;
  EXPECT_EQ(ProgrammerArguments(s.P, false), (Args{"-w", "-fC" + hex, "-pATMEGA16"}));
  s.P.SetUseEeprom(true);
  EXPECT_EQ(ProgrammerArguments(s.P, true), (Args{"-w", "-fC" + hex, "-fD" + s.P.IntelHexFile, "-Q", "-pATMEGA16"}));
  EXPECT_EQ(ProgrammerArguments(s.P, true, "0xD9E1"),
            (Args{"-w", "-fC" + hex, "-fD" + s.P.IntelHexFile, "-FUSE:0xD9E1", "-Q", "-pATMEGA16"}));
  s.P.DeviceName = "XAA";  // only one trailing "A" goes
  EXPECT_EQ(ProgrammerArguments(s.P, false).back(), "-pXA");
  s.P.DeviceName = "ATMEGA16A";
  EXPECT_EQ(BootloaderArguments(&s.P), (Args{"ATMEGA16A", hex}));
  EXPECT_TRUE(BootloaderArguments(nullptr).empty());
}

}  // namespace
}  // namespace test_build_core
}  // namespace qb::test
