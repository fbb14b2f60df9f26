// The main window offscreen on scratch project folders, with the compiler
// folder's device descriptions; every dialog and file dialog is scripted.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QTreeView>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <pugixml.hpp>

#include "ide/common/basic_node_data.h"
#include "ide/common/dialogs.h"
#include "ide/common/file_names.h"
#include "ide/common/launcher.h"
#include "ide/common/tree_model.h"
#include "ide/editor/page/editor_page.h"
#include "ide/projects/project_manager.h"
#include "ide/shell/build/messages_window.h"
#include "ide/shell/editor_state.h"
#include "ide/shell/file_dialogs.h"
#include "ide/shell/main_window.h"
#include "devkit/files.h"
#include "devkit/scratch.h"

namespace qb::ide {

namespace fs = std::filesystem;

class ShellFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    FConfig = test::ScratchFolder("cfg");
    FRoot = test::ScratchFolder("projects");
    FStartFolder = CurrentFolder();
  }
  void TearDown() override {
    // No step of the IDE moves the process's current folder.
    EXPECT_EQ(CurrentFolder(), FStartFolder);
    if (!FMain) return;
    for (const auto& e : FMain->FOpenEditors) e.Page->SrcEditor->SetModified(false);
    TProjectGroup& g = FMain->FProjectManager->Group();
    for (int32_t i = 0; i < g.Count(); ++i) g.At(i)->SetModified(false);
    g.GroupModified = false;
    FMain->close();
    FMain.reset();
  }

  static std::string CurrentFolder() {
    char buffer[4096];
    return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
  }

  TfrmMain& Start() {
    TMainWindowSetup setup;
    setup.IdeFolder = std::string(QB_COMPILER_DIR) + "/";
    setup.ConfigFolder = FConfig.string() + "/";
    setup.Dialogs = &Dialogs;
    setup.ChoiceDialog = &Dialogs;
    setup.FileDialogs = &FileDialogs;
    setup.Opener = &Opener;
    setup.TaskDialog = &Dialogs;
    FMain = std::make_unique<TfrmMain>(setup);
    FMain->FCurrentFolder = QString::fromStdString(FRoot.string());
    FMain->resize(1200, 800);
    FMain->show();
    QApplication::processEvents();
    return *FMain;
  }

  // A project "<name>/<name>.qbpav" with its sources on disk (names may
  // hold a subfolder).
  QString Project(const std::string& name, const std::vector<std::string>& sources) {
    std::string text = "[DEVICE]\r\nName=ATmega328P\r\nClock=8000000\r\n[FILES]\r\nCount=" +
                       std::to_string(sources.size()) + "\r\n";
    for (size_t i = 0; i < sources.size(); ++i) {
      text += "File" + std::to_string(i) + "=" + sources[i] + "\r\n";
      test::WriteAll(FRoot / name / sources[i], "module " + fs::path(sources[i]).stem().string() + "\r\nend.\r\n");
    }
    test::WriteAll(FRoot / name / (name + ".qbpav"), text);
    return QString::fromStdString((FRoot / name / (name + ".qbpav")).string());
  }

  TfrmProjectManager& Manager() { return *FMain->FProjectManager; }
  QTreeView* Tree() { return Manager().Tree(); }
  // The node of a project's folder node or file by caption (depth first).
  QModelIndex Node(const QString& text, QModelIndex parent = QModelIndex()) {
    QAbstractItemModel* m = Tree()->model();
    for (int r = 0; r < m->rowCount(parent); ++r) {
      QModelIndex i = m->index(r, 0, parent);
      if (const TBasicNodeData* d = NodeDataOf(i); d && QString::fromStdString(d->Text) == text) return i;
      if (QModelIndex below = Node(text, i); below.isValid()) return below;
    }
    return QModelIndex();
  }
  QString Caption(const QModelIndex& i) const {
    const TBasicNodeData* d = NodeDataOf(i);
    return d ? QString::fromStdString(d->Text) : QString();
  }
  int Shown(const QString& instruction) const {
    int n = 0;
    for (const TShownDialog& d : Dialogs.Shown()) n += d.Instruction == instruction;
    return n;
  }
  editor::TfrmEditor* Page(const std::string& file) { return FMain->FindEditorByFileName(QPath(file)); }
  // The page in front with the caret at the line and column.
  void Caret(editor::TfrmEditor* page, int line, int column = 1) {
    FMain->ActivateEditor(QPath(page->FileName), false);
    page->SrcEditor->SetCaretXY({column, page->SrcEditor->LineToRow(line)});
  }
  // The action as the window's poll leaves it, triggered.
  void Trigger(const char* action) {
    if (FMain->EditTools()) FMain->EditTools()->UpdateActions();
    FMain->UpdateDebugActions();
    FMain->UpdatePageActions();
    QAction* a = FMain->Action(action);
    ASSERT_TRUE(a->isEnabled()) << action;
    a->trigger();
    QApplication::processEvents();
  }
  // Each record of an XML side file as "<a>@<b>", sorted (pugixml reads
  // it).
  static std::vector<std::string> XmlTexts(const std::string& file, const char* record, const char* a, const char* b) {
    std::vector<std::string> rows;
    pugi::xml_document doc;
    if (!doc.load_file(file.c_str())) return {"<unreadable>"};
    for (pugi::xml_node n : doc.first_child().children(record))
      rows.push_back(std::string(n.child_value(a)) + "@" + n.child_value(b));
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  // The Messages window's texts, one a line.
  std::string MessagesText() {
    std::string text;
    for (const auto& m : FMain->FBuildStatus->Messages().Messages()) text += m->Text + "\n";
    return text;
  }

  fs::path FConfig, FRoot;
  std::string FStartFolder;
  TScriptedDialogs Dialogs;
  TScriptedFileDialogs FileDialogs;
  TRecordingOpener Opener;
  std::unique_ptr<TfrmMain> FMain;
};

}  // namespace qb::ide
