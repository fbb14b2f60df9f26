// The project explorer's walk on scratch folder trees, checked against
// find(1).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <sstream>

#include "ide/projects/project_explorer_scan.h"
#include "projects_fixture.h"

namespace qb::test {
namespace test_explorer_scan {
namespace {

using namespace qb::ide;

void Flatten(const TFolderDesc& folder, std::vector<std::string>& files) {
  for (const auto& sub : folder.SubFolders) Flatten(*sub, files);
  for (const TFileItem& f : folder.Files) files.push_back(f.Path);
}

std::vector<std::string> Find(const fs::path& root) {
  int code = 0;
  std::istringstream out(RunCommand("find " + Quote(root.string()) + " -iname '*.qbpav'", code));
  std::vector<std::string> lines;
  for (std::string line; std::getline(out, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

TEST(ExplorerScan, ListsWhatFindListsAndOnlyFoldersWithProjectsBelow) {
  fs::path root = ScratchFolder("explorer");
  WriteAll(root / "a" / "b" / "c" / "deep.qbpav", "x");
  WriteAll(root / "a" / "empty" / "notes.txt", "x");
  WriteAll(root / "top.QBPAV", "x");
  WriteAll(root / "m" / "two.qbpav", "x");
  WriteAll(root / "m" / "One.qbpav", "x");
  WriteAll(root / "m" / "one.qbas", "x");
  fs::create_directories(root / "other" / "none");
  // A link back up would never end; links to folders are not entered.
  fs::create_directory_symlink(root, root / "m" / "loop");

  std::unique_ptr<TExplorerScan> scan = ScanForProjects(root.string(), nullptr);
  std::vector<std::string> listed;
  Flatten(scan->Root, listed);
  std::vector<std::string> found = Find(root);
  std::sort(listed.begin(), listed.end());
  std::sort(found.begin(), found.end());
  EXPECT_EQ(listed, found);
  ASSERT_EQ(found.size(), 4u);

  // Only "a" and "m" below the root, "a" holds b/c only; names in order
  // without regard to case.
  ASSERT_EQ(scan->Root.SubFolders.size(), 2u);
  const TFolderDesc& a = *scan->Root.SubFolders[0];
  EXPECT_EQ(a.Name, "a");
  ASSERT_EQ(a.SubFolders.size(), 1u);
  EXPECT_EQ(a.SubFolders[0]->Name, "b");
  ASSERT_EQ(a.SubFolders[0]->SubFolders.size(), 1u);
  EXPECT_EQ(a.SubFolders[0]->SubFolders[0]->Files.size(), 1u);
  const TFolderDesc& m = *scan->Root.SubFolders[1];
  ASSERT_EQ(m.Files.size(), 2u);
  EXPECT_EQ(m.Files[0].Name, "One.qbpav");
  EXPECT_EQ(m.Files[1].Name, "two.qbpav");
  ASSERT_EQ(scan->Root.Files.size(), 1u);
  EXPECT_EQ(scan->Root.Files[0].Kind, kExplorerProjectKind);

  EXPECT_EQ(CollectProjectFiles((root / "a").string()),
            std::vector<std::string>({(root / "a" / "b" / "c" / "deep.qbpav").string()}));
  // A missing folder is an empty result; a stop request ends the walk.
  EXPECT_TRUE(ScanForProjects((root / "missing").string(), nullptr)->Root.SubFolders.empty());
  std::atomic<bool> stop{true};
  EXPECT_TRUE(ScanForProjects(root.string(), &stop)->Stopped);
}

}  // namespace
}  // namespace test_explorer_scan
}  // namespace qb::test
