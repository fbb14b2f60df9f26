// The fixture designs generated through the generate commands (the fonts
// from glyphforge, the driver in the tests' frame), built by qbavr in the
// private test installation; the mixed design run in qbsim draws its start
// screen.
#include <gtest/gtest.h>

#include <sstream>

#include "designer/generators/font_engine.h"
#include "tests/support/files.h"
#include "tests/support/scratch.h"
#include "tests/support/screen_build.h"
#include "tests/support/screen_generation.h"

namespace qb::generators::test {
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

// Generates the design (twice when `handlerBody` is given: the second time
// with that body written into the events page under GoClick)
// and builds the modules.
TGenerated GenerateAndBuild(const TFixtureDesign& design, const std::filesystem::path& dir,
                            const std::string& handlerBody = {}) {
  std::filesystem::create_directories(dir);
  InstallDriverFrame();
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
  TCodeGenerator_B::DriverAssembler = nullptr;
  std::vector<std::string> sources;
  for (const char* command : {"generate main file", "generate objects file", "generate resource file",
                              "generate driver file", "generate events file"}) {
    const TStringList& text = rig.Module(command);
    EXPECT_FALSE(text.empty()) << command;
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

TEST(ScreenGeneratedProjects, EveryFixtureBuilds) {
  const auto root = qb::test::ScratchFolder("generated");
  for (const TFixtureDesign& design : FixtureDesigns()) {
    SCOPED_TRACE(design.Name);
    const auto built = GenerateAndBuild(design, root / design.Name);
    EXPECT_TRUE(built.Build.Compiled()) << built.Build.Errors();
  }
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

// The log of the stub display library after a run of the mixed design
// whose first poll does `firstPoll`; the click handler of "Go" in the
// events module reads `handlerBody`.
std::string MixedRunLog(const std::string& folder, const TStringList& firstPoll, const std::string& handlerBody) {
  const auto dir = qb::test::ScratchFolder(folder);
  FrameFirstPoll() = firstPoll;
  const auto built = GenerateAndBuild(FixtureDesigns()[1], dir, handlerBody);
  FrameFirstPoll().clear();
  EXPECT_TRUE(built.Build.Compiled()) << built.Build.Errors();
  if (!built.Build.Compiled()) return {};
  const auto globals = qb::test::RunScreenProgram(built.Build.DebugFile, 3000000);
  EXPECT_TRUE(globals.count("StubLog")) << "the program did not stop";
  return globals.count("StubLog") ? LoggedBytes(globals) : std::string();
}

bool Logged(const std::string& log, const std::string& text) { return log.find(text + '\0') != std::string::npos; }

TEST(ScreenGeneratedProjects, MixedDesignDrawsItsStartScreenThenTheTappedOne) {
  // Start_TP draws the start screen; the first poll stops the program.
  const std::string start = MixedRunLog("mixedstart", {}, "");
  EXPECT_TRUE(Logged(start, "Go"));
  EXPECT_TRUE(Logged(start, "Title"));
  EXPECT_FALSE(Logged(start, "Back"));
  // The first poll empties the log and taps "Go": its click handler, which
  // the user wrote into the events page before a regeneration, draws the
  // second screen.
  const std::string tapped = MixedRunLog(
      "mixedtap", {"    if Go.OnClickPtr <> 0 then", "      Go.OnClickPtr^()", "    end if"},
      "  DrawScreen(SecondScreenID)");
  EXPECT_TRUE(Logged(tapped, "Back")) << tapped.size();
  EXPECT_LT(tapped.find(std::string("Go") + '\0'), tapped.find(std::string("Back") + '\0'));
}

}  // namespace
}  // namespace qb::generators::test

#ifdef QB_SCREENGEN
namespace qb::generators::test {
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
}  // namespace qb::generators::test
#endif
