// The external tools in the main window's Tools menu: a tool set up in the
// Options appears there under its name (an ampersand shown as it is), starts
// from there, and leaves the menu when its program is cleared.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <filesystem>

#include "ide/common/dialogs.h"
#include "ide/common/launcher.h"
#include "ide/shell/build/options_dialog.h"
#include "ide/shell/main_window.h"
#include "devkit/scratch.h"

namespace qb::ide {
namespace test_tools_menu {
namespace {

namespace fs = std::filesystem;

// The Tools menu's visible items that stand for external tools.
QList<QAction*> ToolEntries(TfrmMain& main) {
  QList<QAction*> items;
  for (QAction* menu : main.menuBar()->actions())
    if (menu->menu() && menu->text() == "Tools")
      for (QAction* a : menu->menu()->actions())
        if (a->isVisible() && !a->isSeparator() && main.AllTools().contains(a)) items << a;
  return items;
}
QStringList ToolItems(TfrmMain& main) {
  QStringList texts;
  for (QAction* a : ToolEntries(main)) texts << a->text();
  return texts;
}

TEST(ToolsMenu, AToolSetUpInTheOptionsIsListedAndStartsFromThere) {
  const fs::path ide = test::ScratchFolder("menu-ide"), config = test::ScratchFolder("menu-cfg");
  TScriptedDialogs dialogs;
  TRecordingOpener opener;
  TMainWindowSetup setup;
  setup.IdeFolder = ide.string() + "/";
  setup.ConfigFolder = config.string() + "/";
  setup.Dialogs = &dialogs;
  setup.Opener = &opener;
  TfrmMain main(setup);
  main.show();
  QApplication::processEvents();
  EXPECT_EQ(ToolItems(main), QStringList());

  auto options = [&](const QString& name, const QString& program) {
    main.ExecOptionsDialog = [&, name, program](TfrmOptions& o) {
      o.SelectItem("Tool1");
      o.SelectToolItem(1);
      o.ToolNameEdit()->setText(name);
      o.ToolFileEdit()->setText(program);
      return int(QDialog::Accepted);
    };
    main.Action("actShowOptions")->trigger();
  };
  options("Flash & Verify", QB_RECORD_ARGS);
  ASSERT_EQ(ToolItems(main), QStringList({"Flash && Verify"}));
  QString started;
  main.ToolStarter = [&](const QString& program, const QStringList&, QString&) {
    started = program;
    return true;
  };
  ToolEntries(main).front()->trigger();
  EXPECT_EQ(started, QB_RECORD_ARGS);

  options("Flash & Verify", "");
  EXPECT_EQ(ToolItems(main), QStringList());
  main.close();
}

}  // namespace
}  // namespace test_tools_menu
}  // namespace qb::ide
