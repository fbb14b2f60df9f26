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

TGenerated GenerateAndBuild(const TFixtureDesign& design, const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  InstallDriverFrame();
  TGenerationRig rig(dir, design.Board, &TGlyphForgeEngine::Instance());
  EXPECT_TRUE(BuildFixtureDesign(design.Name, rig, dir));
  EXPECT_TRUE(rig.Generate()) << (rig.Model().Failures().empty() ? "" : rig.Model().Failures()[0]);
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

TEST(ScreenGeneratedProjects, MixedDesignDrawsItsStartScreen) {
  const auto dir = qb::test::ScratchFolder("mixedrun");
  const auto designs = FixtureDesigns();
  const auto built = GenerateAndBuild(designs[1], dir);
  ASSERT_TRUE(built.Build.Compiled()) << built.Build.Errors();
  // Start_TP draws the start screen, the first poll stops the program.
  const auto globals = qb::test::RunScreenProgram(built.Build.DebugFile, 3000000);
  ASSERT_TRUE(globals.count("StubLog")) << "the program did not stop";
  const std::string log = LoggedBytes(globals);
  EXPECT_NE(log.find(std::string("Go") + '\0'), std::string::npos);
  EXPECT_NE(log.find(std::string("Title") + '\0'), std::string::npos);
  EXPECT_EQ(log.find(std::string("Back") + '\0'), std::string::npos) << "the second screen is not drawn";
}

}  // namespace
}  // namespace qb::generators::test
