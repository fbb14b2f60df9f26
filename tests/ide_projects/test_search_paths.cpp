// The search-path lists as the Search Paths window shows them and reads them
// back: standard folders hidden, texts relative to the project folder, read
// back against the project folder whatever the current folder is.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "ide/projects/search_paths.h"
#include "projects_fixture.h"

namespace qb::test {
namespace test_search_paths {
namespace {

using namespace qb::ide;

TEST(SearchPaths, OnlyUserFoldersAreShownRelativeToTheProject) {
  const std::string project = "/work/p/proj/";
  const std::string compiler = "/opt/qb/";
  const TNameList paths = {project,       compiler + "Defs/", compiler + "Uses/LTE64KW/", project + "sub/",
                           "/work/p/lib/", "/work/p/proj/a/b/", "/other/x/"};
  const std::vector<TSearchPathEntry> expected = {
      {"./sub/", true}, {"../lib/", true}, {"./a/b/", true}, {"../../../other/x/", true}};
  EXPECT_EQ(SearchPathEntries(paths, project, compiler), expected);
}

TEST(SearchPaths, EntriesReadBackAgainstTheProjectFolderNotTheCurrentOne) {
  fs::path root = ScratchFolder("search_paths");
  fs::create_directories(root / "proj" / "sub");
  fs::create_directories(root / "elsewhere");
  const std::string project = Dir(root / "proj");
  char before[4096];
  ASSERT_NE(::getcwd(before, sizeof before), nullptr);
  ASSERT_EQ(::chdir((root / "elsewhere").c_str()), 0);
  TNameList paths = {project};
  ReadSearchPathEntries({{"./sub/", true}, {"../lib", true}, {"/abs/x/", false}, {"./SUB/", true}, {"", false}},
                        paths, project);
  EXPECT_EQ(paths, (TNameList{project, project + "sub/", Dir(root / "lib"), "/abs/x/"}));
  char after[4096];
  ASSERT_NE(::getcwd(after, sizeof after), nullptr);
  EXPECT_EQ(std::string(after), (root / "elsewhere").string());
  ASSERT_EQ(::chdir(before), 0);
  // Shown and read back, a list keeps its folders.
  TNameList again = {project};
  ReadSearchPathEntries(SearchPathEntries(paths, project, CompilerFolder()), again, project);
  EXPECT_EQ(again, paths);
}

}  // namespace
}  // namespace test_search_paths
}  // namespace qb::test
