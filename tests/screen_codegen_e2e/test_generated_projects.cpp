// The fixture designs generated through the generate commands (the fonts
// from glyphforge), built by qbavr in the private test installation; a
// design runs in qbsim with the touch stub: it draws its start screen, and a
// tap on its button runs the handler the user wrote.
#include <gtest/gtest.h>

#include <sstream>

#include "designer/generators/font_engine.h"
#include "devkit/files.h"
#include "devkit/scratch.h"
#include "tests/support/screen_build.h"
#include "devkit/screen_generation.h"
#include "tests/support/widget_resources.h"

namespace qb::generators::test {
namespace test_generated_projects {
namespace {

std::string Lines(const TStringList& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  return text;
}

struct TGenerated {
  qb::test::TScreenBuild Build;
  TStringList Events;
};

// The pen samples the touch stub replays, set by the main program before
// it starts (down, x, y); the generated main module gets them right after
// "  main:".
struct TSample {
  int Down, X, Y;
};
std::vector<TSample>& MainSamples() {
  static std::vector<TSample> samples;
  return samples;
}

// Generates the design (twice when `handlerBody` is given: the second time
// with that body written into the events page under GoClick)
// and builds the modules.
TGenerated GenerateAndBuild(const TFixtureDesign& design, const std::filesystem::path& dir,
                            const std::string& handlerBody = {}) {
  std::filesystem::create_directories(dir);
  TGenerationRig rig(dir, design.Board, &TGlyphForgeEngine::Instance());
  EXPECT_TRUE(BuildFixtureDesign(design.Name, rig, dir));
  EXPECT_TRUE(rig.Generate()) << (rig.Model().Failures().empty() ? "" : rig.Model().Failures()[0]);
  if (!handlerBody.empty()) {
    TStringList page = rig.Module("generate events file");
    auto at = std::find(page.begin(), page.end(), "' Event Handlers");
    at = std::find(at, page.end(), "sub procedure GoClick()");
    EXPECT_NE(at, page.end());
    if (at != page.end()) page.insert(at + 1, handlerBody);
    rig.Pages.Pages.push_back({rig.F.Project.EventsFileName, qb::designer::_etEvents, page});
    EXPECT_TRUE(rig.Generate());
    EXPECT_EQ(rig.Module("generate events file"), page);
  }
  std::vector<std::string> sources;
  for (const char* command : {"generate main file", "generate objects file", "generate resource file",
                              "generate driver file", "generate events file"}) {
    TStringList text = rig.Module(command);
    EXPECT_FALSE(text.empty()) << command;
    if (std::string(command) == "generate main file" && !MainSamples().empty()) {
      auto program = std::find(text.begin(), text.end(), "program Demo_main");
      if (program != text.end()) text.insert(program + 1, {"", "include __Lib_StubLog"});
      auto main = std::find(text.begin(), text.end(), "  main:");
      TStringList set;
      for (size_t i = 0; i < MainSamples().size(); ++i) {
        const std::string at = "[" + std::to_string(i) + "] = ";
        set.push_back("    StubTouchDown" + at + std::to_string(MainSamples()[i].Down));
        set.push_back("    StubTouchX" + at + std::to_string(MainSamples()[i].X));
        set.push_back("    StubTouchY" + at + std::to_string(MainSamples()[i].Y));
      }
      set.push_back("    StubTouchCount = " + std::to_string(MainSamples().size()));
      if (main != text.end()) text.insert(main + 1, set.begin(), set.end());
    }
    std::string file;
    for (const auto& l : text)
      if (l.rfind("module ", 0) == 0 || l.rfind("program ", 0) == 0) {
        file = l.substr(l.find(' ') + 1) + ".qbas";
        break;
      }
    qb::test::WriteAll(dir / file, Lines(text));
    sources.push_back(file);
  }
  return {qb::test::BuildScreenProject(dir, "Demo", design.Board.Device, sources, rig.Model().AddedLibraries()),
          rig.Module("generate events file")};
}

// qbavr stops with its internal error "optimizer failed" on the touch
// dispatch of constant (static) screens, which call their handlers through
// pointers to records in code memory ("exec_cbutton^.OnPressPtr^()"). A
// build whose only error is that one is a gap of the compiler, not of the
// generated text.
bool OnlyOptimizerFailure(const qb::test::TScreenBuild& build) {
  bool seen = false;
  for (const auto& m : build.Messages)
    if (m.IsError()) {
      if (m.Code != 321 || m.Text.find("optimizer failed") == std::string::npos) return false;
      seen = true;
    }
  return seen;
}

TEST(ScreenGeneratedProjects, EveryFixtureBuilds) {
  const auto root = qb::test::ScratchFolder("generated");
  std::string blocked;
  for (const TFixtureDesign& design : FixtureDesigns()) {
    SCOPED_TRACE(design.Name);
    const auto built = GenerateAndBuild(design, root / design.Name);
    if (OnlyOptimizerFailure(built.Build)) {
      blocked += " " + design.Name;
      continue;
    }
    EXPECT_TRUE(built.Build.Compiled()) << built.Build.Errors();
  }
  if (!blocked.empty())
    GTEST_SKIP() << "qbavr fails with \"optimizer failed\" on the touch dispatch of constant screens:" << blocked;
}

// The font library, except that it cannot make one font.
class TRefusingFontEngine : public IFontEngine {
 public:
  explicit TRefusingFontEngine(std::string refused) : FRefused(std::move(refused)) {}
  int32_t FontEngineImport2(std::string& text, int32_t language, const std::string& name, int32_t size,
                            int32_t style, int32_t first, int32_t last, int32_t trim, int32_t option,
                            std::string& message) override {
    if (name == FRefused) return Refuse(message);
    return TGlyphForgeEngine::Instance().FontEngineImport2(text, language, name, size, style, first, last, trim,
                                                           option, message);
  }
  int32_t FontEngineImport_FT800_2(std::string& text, int32_t language, const std::string& name, int32_t size,
                                   int32_t style, int32_t first, int32_t last, int32_t trim, int32_t option,
                                   int32_t mode, std::string& message) override {
    if (name == FRefused) return Refuse(message);
    return TGlyphForgeEngine::Instance().FontEngineImport_FT800_2(text, language, name, size, style, first, last,
                                                                  trim, option, mode, message);
  }

 private:
  static int32_t Refuse(std::string& message) {
    message = "the font is not installed";
    return 1;
  }
  std::string FRefused;
};

// A picture that cannot be read, with or without the copy the design
// holds, a new image's placeholder, and a font the library cannot make:
// the generation reports what it could not do, and what it wrote builds.
TEST(ScreenGeneratedProjects, TextAfterPictureAndFontFailuresBuilds) {
  qb::test::InstallSourceWidgetResources();
  const auto dir = qb::test::ScratchFolder("failures");
  TRefusingFontEngine fonts("No Such Font");
  TGenerationRig rig(dir, {}, &fonts);
  ASSERT_TRUE(BuildFixtureDesign("dynamic", rig, dir));
  TatDiagram& home = *rig.F.Screens.front();
  rig.F.Add<TPictureStandIn>(home, "Fresh").Path = "NO_IMAGE.BMP";
  auto& held = rig.F.Add<TPictureStandIn>(home, "Held");
  held.Path = (dir / "moved.bmp").string();
  held.Picture = TestBitmapBytes();
  rig.F.Add<TPictureStandIn>(home, "Lost").Path = (dir / "lost.bmp").string();
  auto& label = rig.F.Add<TLabelStandIn>(home, "Odd");
  label.SetCaption("Odd");
  label.SetFontName("No Such Font");
  label.SetFontSize(12);

  EXPECT_FALSE(rig.Generate());
  std::string failures;
  for (const auto& f : rig.Model().Failures()) failures += f + "\n";
  EXPECT_NE(failures.find("lost.bmp of Lost cannot be read"), std::string::npos) << failures;
  EXPECT_NE(failures.find("The font No Such Font 12"), std::string::npos) << failures;
  EXPECT_EQ(failures.find("NO_IMAGE"), std::string::npos) << failures;
  EXPECT_EQ(failures.find("moved.bmp"), std::string::npos) << failures;
  std::vector<std::string> sources;
  for (const char* command : {"generate main file", "generate objects file", "generate resource file",
                              "generate driver file", "generate events file"}) {
    const TStringList& text = rig.Module(command);
    ASSERT_FALSE(text.empty()) << command;
    const std::string file = text == rig.Module("generate main file") ? "Demo_main.qbas"
                             : std::string(command).find("objects") != std::string::npos ? "Demo_objects.qbas"
                             : std::string(command).find("resource") != std::string::npos ? "Demo_resources.qbas"
                             : std::string(command).find("driver") != std::string::npos ? "Demo_driver.qbas"
                                                                                        : "Demo_events_code.qbas";
    qb::test::WriteAll(dir / file, Lines(text));
    sources.push_back(file);
  }
  const std::string driver = Lines(rig.Module("generate driver file"));
  EXPECT_EQ(driver.find("= @\r\n"), std::string::npos);
  EXPECT_NE(driver.find("@TFT_defaultFont"), std::string::npos);
  const auto build = qb::test::BuildScreenProject(dir, "Demo", "ATmega2560", sources, rig.Model().AddedLibraries());
  EXPECT_TRUE(build.Compiled()) << build.Errors();
}

// The texts the stub display library logged (the routines that log a text
// write it zero-terminated after their id).
std::string LoggedBytes(const std::map<std::string, std::string>& globals) {
  std::string bytes;
  std::istringstream in(globals.at("StubLog"));
  for (std::string b; in >> b;) bytes += char(std::stoi(b, nullptr, 16));
  bytes.resize(std::min(bytes.size(), size_t(std::stoul(globals.at("StubLogCount")))));
  return bytes;
}

// The globals after a run of the design (dynamic screens: the touch
// dispatch of constant screens does not build yet, see above) whose main
// program sets the pen samples first; the click handler of "Go" in the
// events module reads `handlerBody`.
std::map<std::string, std::string> DesignRun(const std::string& folder, const std::vector<TSample>& samples,
                                            const std::string& handlerBody) {
  const auto dir = qb::test::ScratchFolder(folder);
  MainSamples() = samples;
  const auto built = GenerateAndBuild(FixtureDesigns()[0], dir, handlerBody);
  MainSamples().clear();
  EXPECT_TRUE(built.Build.Compiled()) << built.Build.Errors();
  if (!built.Build.Compiled()) return {};
  const auto globals = qb::test::RunScreenProgram(built.Build.DebugFile, 20000000);
  EXPECT_TRUE(globals.count("StubLog")) << "the program did not stop";
  return globals;
}

// Progress bars aligned to either side: the progress bar's record has no
// alignment field, so none is assigned; the program builds, runs and draws
// both bars.
TEST(ScreenGeneratedProjects, SideAlignedProgressBarsBuildAndRun) {
  const auto dir = qb::test::ScratchFolder("sidebars");
  TGenerationRig rig(dir, {}, &TGlyphForgeEngine::Instance());
  ASSERT_TRUE(BuildFixtureDesign("dynamic", rig, dir));
  TatDiagram& home = *rig.F.Screens.front();
  for (const auto align : {_taRight, _taLeft}) {
    auto& bar = rig.F.Add<TProgressBarStandIn>(home, align == _taRight ? "RightBar" : "LeftBar");
    bar.SetCaption("Load");
    bar.SetFontName("DejaVu Sans");
    bar.SetFontSize(10);
    bar.SetTextAlign(align);
    bar.Top = align == _taRight ? 60 : 100;
  }
  ASSERT_TRUE(rig.Generate()) << (rig.Model().Failures().empty() ? "" : rig.Model().Failures()[0]);
  std::vector<std::string> sources;
  for (const auto& [command, file] : std::initializer_list<std::pair<const char*, const char*>>{
           {"generate main file", "Demo_main.qbas"},
           {"generate objects file", "Demo_objects.qbas"},
           {"generate resource file", "Demo_resources.qbas"},
           {"generate driver file", "Demo_driver.qbas"},
           {"generate events file", "Demo_events_code.qbas"}}) {
    ASSERT_FALSE(rig.Module(command).empty()) << command;
    qb::test::WriteAll(dir / file, Lines(rig.Module(command)));
    sources.push_back(file);
  }
  const auto build = qb::test::BuildScreenProject(dir, "Demo", "ATmega2560", sources, rig.Model().AddedLibraries());
  ASSERT_TRUE(build.Compiled()) << build.Errors();
  const auto globals = qb::test::RunScreenProgram(build.DebugFile, 20000000);
  ASSERT_TRUE(globals.count("StubLog")) << "the program did not stop";
  const std::string log = LoggedBytes(globals);
  // Each bar writes its percentage (the caption buffer holds it by then).
  size_t written = 0;
  for (size_t at = log.find(std::string("50%") + '\0'); at != std::string::npos;
       at = log.find(std::string("50%") + '\0', at + 1))
    ++written;
  EXPECT_GE(written, 2u) << "both bars are drawn";
}

bool Logged(const std::string& log, const std::string& text) { return log.find(text + '\0') != std::string::npos; }

TEST(ScreenGeneratedProjects, DesignDrawsItsStartScreenThenTheTappedOne) {
  // No pen: Start_TP draws the start screen, the polls find no touch and
  // the stub stops the program.
  const auto start = DesignRun("runstart", {}, "");
  ASSERT_TRUE(start.count("StubLog"));
  const std::string first = LoggedBytes(start);
  EXPECT_TRUE(Logged(first, "Go"));
  EXPECT_TRUE(Logged(first, "Title"));
  EXPECT_FALSE(Logged(first, "Back"));
  const std::string home = start.at("CurrentScreen");
  // A tap on "Go" (10, 10, 100 x 40): its click handler, which the user
  // wrote into the events page before a regeneration, draws the second
  // screen.
  const auto tapped = DesignRun("runtap", {{1, 60, 30}, {0, 0, 0}}, "  DrawScreen(@Second)");
  ASSERT_TRUE(tapped.count("StubLog"));
  EXPECT_NE(tapped.at("CurrentScreen"), home);
  const std::string log = LoggedBytes(tapped);
  if (std::stoul(tapped.at("StubLogCount")) <= 512) {
    ASSERT_TRUE(Logged(log, "Back")) << "the second screen is drawn after the tap";
    EXPECT_LT(log.find(std::string("Go") + '\0'), log.find(std::string("Back") + '\0'));
  }
}

}  // namespace
}  // namespace test_generated_projects
}  // namespace qb::generators::test

#ifdef QB_SCREENGEN
namespace qb::generators::test {
namespace test_generated_projects {
namespace {

// The developer tool writes a fixture's modules and project file, which the
// private installation's qbavr builds as they are; an unknown fixture is a
// usage error.
TEST(ScreenGeneratedProjects, ScreenGenToolWritesBuildableProjects) {
  const auto root = qb::test::ScratchFolder("screengen");
  for (const char* name : {"touch-off", "binary"}) {
    SCOPED_TRACE(name);
    const auto dir = root / name;
    const auto gen = qb::test::RunTool({QB_SCREENGEN, name, dir.string()});
    EXPECT_EQ(gen.Code, 0) << gen.Output;
    EXPECT_NE(gen.Output.find("PNRA Code Generation succesfully finished"), std::string::npos) << gen.Output;
    const auto run = qb::test::RunTool(
        {std::string(QB_SCREEN_INSTALL_DIR) + "/qbavr", "-PF", (dir / "Demo.qbpav").string(), "-DBG"});
    qb::test::TScreenBuild build;
    build.Messages = qb::test::ParseScreenMessages(run.Output);
    build.Output = run.Output;
    EXPECT_TRUE(build.Compiled()) << build.Errors();
  }
  EXPECT_TRUE(std::filesystem::exists(root / "binary" / "Demo.RES"));
  EXPECT_EQ(qb::test::RunTool({QB_SCREENGEN, "nonesuch", (root / "x").string()}).Code, 2);
}

}  // namespace
}  // namespace test_generated_projects
}  // namespace qb::generators::test
#endif
