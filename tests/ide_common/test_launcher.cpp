// The launcher: every target is checked against the kind its caller names
// before anything reaches the desktop.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "ide/common/dialogs.h"
#include "ide/common/launcher.h"
#include "devkit/scratch.h"

namespace qb::ide {
namespace test_launcher {
namespace {

namespace fs = std::filesystem;

// Runs TLauncher against scripted dialogs and an opener that records its calls, so nothing reaches
// the real desktop. Launch first checks the target against the kind the caller names; a mismatch
// is refused with an error box and the opener is not called. A local file that passes also needs a
// Yes from the user. The outcomes are kept apart: Refused by the check, Declined by the user,
// Failed by the desktop, or Opened.
TEST(Launcher, WebAddressesAreHttpOrHttpsOnly) {
  struct Case {
    const char* Target;
    bool Opened;
  } cases[] = {
      {"https://example.org/download", true},
      {"http://example.org", true},
      {"  HTTPS://example.org/a?b=c  ", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"/usr/bin/xterm", false},
      {"C:\\Windows\\notepad.exe", false},
      {"https://", false},
      {"ftp://example.org", false},
      {"", false},
  };
  for (const Case& c : cases) {
    // New dialogs and a new opener for each case let the counts below start from zero.
    TScriptedDialogs dialogs;
    TRecordingOpener opener;
    TLauncher launcher(dialogs, opener);
    TLaunchResult r = launcher.Launch(TLaunchKind::WebAddress, c.Target);
    EXPECT_EQ(r == TLaunchResult::Opened, c.Opened) << c.Target;
    if (c.Opened) {
      ASSERT_EQ(opener.Calls.size(), 1u);
      EXPECT_EQ(opener.Calls[0].Kind, TLaunchKind::WebAddress);
      // The opener gets the address without its outer blanks but otherwise as typed, so "HTTPS"
      // keeps its capitals.
      EXPECT_EQ(opener.Calls[0].Target, QString(c.Target).trimmed());
      EXPECT_TRUE(dialogs.Shown().empty());
    } else {
      EXPECT_TRUE(opener.Calls.empty()) << c.Target;
      ASSERT_EQ(dialogs.Shown().size(), 1u);
      EXPECT_EQ(dialogs.Shown()[0].Kind, "ShowError");  // the refusal is reported
    }
  }
}

// The check comes before the question: a refused file shows an error at once, and the user is not
// asked to confirm something that cannot be opened.
TEST(Launcher, LocalFilesAreDocumentsOpenedAfterAYes) {
  const fs::path dir = qb::test::ScratchFolder("launch");
  std::ofstream(dir / "readme.txt") << "hello";
  std::ofstream(dir / "run.sh") << "echo hi";
  std::ofstream(dir / "tool") << "binary";
  // Neither the name nor the content of "tool" marks it as a program; the execute bit is what must
  // get it refused.
  fs::permissions(dir / "tool", fs::perms::owner_exec, fs::perm_options::add);
  std::ofstream(dir / "app.desktop") << "[Desktop Entry]\nExec=xterm\n";
  // This file has no extension and is given no execute bit, so its "#!" line is what gives it
  // away.
  std::ofstream(dir / "notes") << "#!/bin/sh\nrm -rf ~\n";
  // The capitals check that the extension is compared without regard to case.
  std::ofstream(dir / "LAUNCH.DESKTOP") << "[Desktop Entry]\n";

  struct Case {
    fs::path Target;
    bool Allowed;
  } cases[] = {{dir / "readme.txt", true},   {dir / "run.sh", false},   {dir / "tool", false},
               {dir / "app.desktop", false}, {dir / "notes", false},    {dir / "LAUNCH.DESKTOP", false},
               {dir / "missing.txt", false}, {dir, false}};
  for (const Case& c : cases) {
    TScriptedDialogs dialogs;
    TRecordingOpener opener;
    TLauncher launcher(dialogs, opener);
    // The Yes must be queued before Launch, which asks for it while running. Refused targets get
    // no answer, since no question is expected.
    if (c.Allowed) dialogs.Answer(idYes);
    TLaunchResult r = launcher.Launch(TLaunchKind::LocalFile, QString::fromStdString(c.Target.string()));
    EXPECT_EQ(r, c.Allowed ? TLaunchResult::Opened : TLaunchResult::Refused) << c.Target;
    EXPECT_EQ(opener.Calls.size(), c.Allowed ? 1u : 0u) << c.Target;
    // One box appears either way, the question or the error. The ASSERT protects the index in the
    // next line.
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown()[0].Kind, c.Allowed ? "ConfirmYesNo" : "ShowError");
  }
  // The user says No: nothing opens.
  TScriptedDialogs dialogs;
  TRecordingOpener opener;
  TLauncher launcher(dialogs, opener);
  dialogs.Answer(idNo);
  EXPECT_EQ(launcher.Launch(TLaunchKind::LocalFile, QString::fromStdString((dir / "readme.txt").string())),
            TLaunchResult::Declined);
  EXPECT_TRUE(opener.Calls.empty());
  // The question shows the full path, so the user sees which file is about to open.
  EXPECT_EQ(dialogs.Shown()[0].Content, QString::fromStdString((dir / "readme.txt").string()));
}

// These launches share one opener and one dialog script, so their records add up; the single call
// is therefore checked before the next launch.
TEST(Launcher, FoldersAreShown) {
  const fs::path dir = qb::test::ScratchFolder("launchdir");
  std::ofstream(dir / "file.txt") << "x";
  TScriptedDialogs dialogs;
  TRecordingOpener opener;
  TLauncher launcher(dialogs, opener);
  EXPECT_EQ(launcher.Launch(TLaunchKind::Folder, QString::fromStdString(dir.string())), TLaunchResult::Opened);
  ASSERT_EQ(opener.Calls.size(), 1u);
  EXPECT_EQ(opener.Calls[0].Kind, TLaunchKind::Folder);
  EXPECT_EQ(opener.Calls[0].Target, QString::fromStdString(dir.string()));
  // An existing file is still refused here, because the kind asked for is a folder.
  EXPECT_EQ(launcher.Launch(TLaunchKind::Folder, QString::fromStdString((dir / "file.txt").string())),
            TLaunchResult::Refused);
  EXPECT_EQ(launcher.Launch(TLaunchKind::Folder, "/no/such/folder"), TLaunchResult::Refused);
  // The desktop has no handler: reported as a failure.
  opener.Succeeds = false;
  // The same folder opened above, so the check passes again and only the opener's answer turns the
  // result into Failed.
  EXPECT_EQ(launcher.Launch(TLaunchKind::Folder, QString::fromStdString(dir.string())), TLaunchResult::Failed);
  EXPECT_EQ(dialogs.Shown().back().Kind, "ShowError");
}

}  // namespace
}  // namespace test_launcher
}  // namespace qb::ide
