#include <gtest/gtest.h>

#include <filesystem>

#include "designer/workspace/history.h"
#include "tests/designer_history/history_test_util.h"

namespace test_history {

using namespace qb::designer;
using qb::test::Crlf;
using qb::test::ReadFile;
using qb::test::TTempFolder;
using qb::test::WriteFile;
namespace fs = std::filesystem;

namespace {

// A project folder with a history, a generator that writes the driver
// module, and the project's module taking merged files as the editor
// container does.
struct THistoryFixture {
  TTempFolder T;
  TDesignerHistory History;
  std::vector<std::string> Warnings, SavedFolders;

  THistoryFixture() {
    History.SetProject(T / "p.qbpav");
    History.Warning = [this](const std::string& w) { Warnings.push_back(w); };
    History.SaveEditorsToHistory = [this](const std::string& f) { SavedFolders.push_back(f); };
    History.LoadMergedFile = [this](const std::string& merged) {
      // p_driver.qbasmg reloads p_driver.qbas
      const std::string name = fs::path(merged).filename().string();
      fs::copy_file(merged, T / name.substr(0, name.size() - 2), fs::copy_options::overwrite_existing);
    };
  }
  std::string Driver() const { return T / "p_driver.qbas"; }
  // One generation writing the driver module.
  bool Generate(const std::vector<std::string>& driver) {
    History.PrepareHistory();
    WriteFile(Driver(), Crlf(driver));
    return History.MergeAfterGeneration(false, false);
  }
};

}  // namespace

TEST(DesignerHistory, SeedingOnlyWhenHistoryIsNew) {
  {
    THistoryFixture f;
    WriteFile(f.Driver(), "user\r\n");
    EXPECT_TRUE(f.History.PrepareHistory());
    EXPECT_EQ(ReadFile(f.T / "History/Modified/p_driver.qbas"), "user\r\n");
    // Without "Generated" no editor texts are asked for.
    EXPECT_TRUE(f.SavedFolders.empty());
  }
  {
    THistoryFixture f;
    WriteFile(f.Driver(), "user\r\n");
    fs::create_directories(f.T / "History");
    EXPECT_TRUE(f.History.PrepareHistory());
    EXPECT_FALSE(fs::exists(f.T / "History/Modified"));
  }
  {
    THistoryFixture f;
    WriteFile(f.Driver(), "user\r\n");
    fs::create_directories(f.T / "__HistoryBKP");
    EXPECT_TRUE(f.History.PrepareHistory());
    EXPECT_TRUE(fs::is_directory(f.T / "History"));
    EXPECT_FALSE(fs::exists(f.T / "History/Modified/p_driver.qbas"));
  }
}

TEST(DesignerHistory, UserLineSurvivesRegeneration) {
  THistoryFixture f;
  const std::vector<std::string> g1{"program p_driver", "sub procedure Init()", "  x = 1", "end sub", "end."};
  EXPECT_FALSE(f.Generate(g1));
  EXPECT_TRUE(f.History.Entries().empty());
  // The user inserts a line into the module.
  WriteFile(f.Driver(), Crlf({"program p_driver", "sub procedure Init()", "  x = 1", "  mine = 1", "end sub", "end."}));
  // The next generation changes another line.
  EXPECT_TRUE(f.Generate({"program p_driver", "sub procedure Init()", "  x = 2", "end sub", "end."}));
  EXPECT_TRUE(f.History.Entries().empty());
  EXPECT_EQ(ReadFile(f.Driver()),
            Crlf({"program p_driver", "sub procedure Init()", "  x = 2", "  mine = 1", "end sub", "end."}));
  EXPECT_EQ(f.SavedFolders.back(), f.T / "History/Generated/");
  EXPECT_EQ(ReadFile(f.T / "History/OldGenerated/p_driver.qbas"), Crlf(g1));
  // A changed line: an entry for the hand merge; the module holds the
  // generated line, the user's copy the user's.
  WriteFile(f.Driver(), Crlf({"program p_driver", "sub procedure Init()", "  x = 99", "  mine = 1", "end sub", "end."}));
  EXPECT_TRUE(f.Generate({"program p_driver", "sub procedure Init()", "  x = 3", "end sub", "end."}));
  ASSERT_EQ(f.History.Entries().size(), 1u);
  const auto& entry = *f.History.Entries()[0];
  EXPECT_EQ(entry.UserFile, f.T / "History/Modified/p_driver.qbas");
  EXPECT_EQ(entry.MergedFile, f.T / "History/Generated/p_driver.qbasmg");
  EXPECT_EQ(entry.Diff().Modifies(), 1);
  EXPECT_NE(ReadFile(f.Driver()).find("  x = 3\r\n"), std::string::npos);
  EXPECT_NE(ReadFile(entry.UserFile).find("  x = 99\r\n"), std::string::npos);
  EXPECT_TRUE(f.Warnings.empty());
}

TEST(DesignerHistory, FailedHistoryCopySkipsTheMerge) {
  THistoryFixture f;
  f.Generate({"program p_driver", "  x = 1", "end."});
  WriteFile(f.Driver(), Crlf({"program p_driver", "  x = 1", "  mine = 1", "end."}));
  // "Modified" cannot take the user's module: a folder stands in its way.
  fs::remove(f.T / "History/Modified/p_driver.qbas");
  fs::create_directories(f.T / "History/Modified/p_driver.qbas");
  fs::last_write_time(f.T / "History/Modified/p_driver.qbas", fs::file_time_type::clock::now() - std::chrono::hours(1));
  EXPECT_FALSE(f.History.PrepareHistory());
  WriteFile(f.Driver(), Crlf({"program p_driver", "  x = 2", "end."}));
  EXPECT_FALSE(f.History.MergeAfterGeneration(false, false));
  ASSERT_GE(f.Warnings.size(), 2u);
  EXPECT_NE(f.Warnings.front().find("p_driver.qbas"), std::string::npos);
  EXPECT_NE(f.Warnings.back().find("merge"), std::string::npos);
  EXPECT_FALSE(fs::exists(f.T / "History/Generated/p_driver.qbasmg"));
}

}  // namespace test_history
