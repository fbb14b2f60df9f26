// pnra-tool props and text, run as a user does.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <sys/wait.h>

#include "pack_test_util.h"

namespace test_pnra_tool_pack {
namespace {

struct TRun {
  int Status;
  std::string Out;
};

// Runs the tool through the shell and returns its exit code with stdout and stderr merged into one
// text, so a test can compare an error message the same way as normal output. The arguments go
// into the command line as given, so a caller quotes any path that may contain spaces.
TRun RunTool(const std::string& args) {
  const std::string cmd = std::string("'") + QB_PNRA_TOOL + "' " + args + " 2>&1";
  TRun r{0, ""};
  FILE* p = popen(cmd.c_str(), "r");
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.Out.append(buf.data(), n);
  // The pipe is read to its end before pclose waits, so a tool that prints more than a pipe holds
  // does not stall.
  const int rc = pclose(p);
  r.Status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return r;
}

TEST(PnraToolPack, TextWritesTheFixtureBack) {
  const std::string file = std::string(QB_TEST_DATA_DIR) + "/designer_pack/fixtures/blocks.txt";
  const TRun r = RunTool("text '" + file + "'");
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Out, qb::diagram::test::Fixture("blocks.txt"));
  const TRun missing = RunTool("text /nonexistent/screen.txt");
  EXPECT_EQ(missing.Status, 1);
  EXPECT_EQ(missing.Out, "Cannot open file \"/nonexistent/screen.txt\"\n");
}

TEST(PnraToolPack, PropsListsPublishedPropertiesInOrder) {
  const TRun r = RunTool("props TTextBlock");
  EXPECT_EQ(r.Status, 0);
  // Searching from position 0 with rfind makes this a prefix check: Tag must open the listing.
  EXPECT_EQ(r.Out.rfind("Tag\tInteger\tdefault 0\nRestrictions\tSet TBlockRestrictions\nLeft\tFloat\n", 0), 0u) << r.Out;
  // The leading line break ties the match to a line start.
  EXPECT_NE(r.Out.find("\nPen\tClass\nPen.Color\tInteger\nPen.Width\tInteger\nPen.Style\tEnumeration TPenStyle\n"),
            std::string::npos);
  EXPECT_LT(r.Out.find("\nLayerName\t"), r.Out.find("\nStrings\tClass\n"));
  EXPECT_NE(r.Out.find("\nStrings.Strings\tStringList\n"), std::string::npos);
  const TRun bad = RunTool("props TDgrPolygon");
  EXPECT_EQ(bad.Status, 1);
  EXPECT_EQ(bad.Out, "Class TDgrPolygon not found\n");
}

}  // namespace
}  // namespace test_pnra_tool_pack
