// A build road over a scratch project, a Messages window and recording
// host callbacks; the fake tool stands in for qbavr.
#pragma once

#include <QCheckBox>
#include <QString>
#include <cstdlib>

#include "build_fixture.h"
#include "ide/shell/build/build_road.h"
#include "ide/shell/build/messages_window.h"
#include "ide/common/dialogs.h"

namespace qb::test {

// Answers the dialogs without opening one and logs the errors, infos and yes/no questions in call
// order. AskWarning and AskYesNoCancel give fixed answers and leave no entry in Calls.
struct TRecordingDialogs : ide::IDialogs {
  std::vector<std::string> Calls;
  int Answer = ide::idNo;
  void ShowError(const QString& i, const QString& c, const QString&) override {
    Calls.push_back("error: " + i.toStdString() + " | " + c.toStdString());
  }
  void ShowInfo(const QString& i, const QString& c, const QString&) override {
    Calls.push_back("info: " + i.toStdString() + " | " + c.toStdString());
  }
  int ConfirmYesNo(const QString& i, const QString&, const QString&) override {
    Calls.push_back("confirm: " + i.toStdString());
    return Answer;
  }
  int AskWarning(const QString&, const QString&, const QString&) override { return ide::idNo; }
  int AskYesNoCancel(const QString&, const QString&, const QString&) override { return ide::idCancel; }
};

// Road is declared after Status and S, which it works on, so it is destroyed before them. The
// callbacks capture this, so the fixture must stay where it was built.
struct TRoadFixture {
  TScratchProject S;
  ide::TfrmBuildStatus Status;
  int SaveResult = 0;
  int SaveCalls = 0;
  std::vector<std::string> Errors;
  std::vector<const ide::TIdeMessage*> Opened;
  std::vector<int> Opens;  // line, column pairs of opened messages
  ide::TBuildOptions Options;
  std::unique_ptr<ide::TBuildRoad> Road;
  fs::path Record, Script;

  explicit TRoadFixture(const std::string& device = "ATMEGA328P",
                        const std::vector<std::pair<std::string, std::string>>& sources = {{"demo.qbas", "x"}},
                        const std::string& folder = "")
      : S(device, 16000000, sources, "demo", folder) {
    // With a box unchecked, messages of that kind would get no row, and row counts and Last()
    // would miss them.
    for (QCheckBox* box : {Status.chbxHints(), Status.chbxWarnings(), Status.chbxErrors()}) box->setChecked(true);
    Status.OnOpenMessage = [this](const ide::TIdeMessage& m) {
      Opens.push_back(m.Line);
      Opens.push_back(m.Column);
    };
    ide::TBuildHost host;
    // SaveResult and Options are read at each call, so a test may change them after construction.
    host.SaveModifiedProjectSources = [this] {
      ++SaveCalls;
      return SaveResult;
    };
    host.Options = [this] { return Options; };
    host.ShowError = [this](const std::string& i, const std::string& c, const std::string&) {
      Errors.push_back(i + " | " + c);
    };
    Road = std::make_unique<ide::TBuildRoad>(Status, host);
    Road->SetProject(&S.P);
    Road->SetCompilerPath(QB_FAKE_TOOL);
    // Only the paths are chosen here: the fake tool creates the record, and a test writes the
    // script. The tool finds both through the environment it inherits, which is shared by the
    // whole process, so two fixtures must not live at once.
    Record = S.Root / "record.txt";
    Script = S.Root / "script.bin";
    ::setenv("QB_FAKE_RECORD", Record.c_str(), 1);
    ::setenv("QB_FAKE_SCRIPT", Script.c_str(), 1);
    ::unsetenv("QB_FAKE_COPY");
  }
  ~TRoadFixture() {
    ::unsetenv("QB_FAKE_RECORD");
    ::unsetenv("QB_FAKE_SCRIPT");
  }
  ide::TMessageList& List() { return Status.Messages(); }
  // Needs at least one visible row; on an empty list the index would be -1.
  const ide::TIdeMessage& Last() { return List().Row(List().RowCount() - 1); }
};

}  // namespace qb::test
