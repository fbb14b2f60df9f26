// The terminal window offscreen, its peer a pseudo-terminal: the user's
// connect, receive, log, send and the error paths, read from the window.
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <chrono>
#include <gtest/gtest.h>

#include <QLayout>
#include <thread>

#include "ide/common/dialogs.h"
#include "ide/debugger-tools/terminal_window.h"
#include "platform/ini.h"
#include "tests/ide_tools_terminal/pty_peer.h"
#include "devkit/files.h"
#include "devkit/scratch.h"

namespace qb::ide::tools::testing {
namespace test_terminal_window {
namespace {

struct TTerminalWindow : ::testing::Test {
  test::TPeer Peer;
  TScriptedDialogs Dialogs;
  TfrmTerminal Form{&Dialogs};

  void SetUp() override {
    Form.Terminal().SetClock([] { return std::string("12:34:56"); });
    Form.PortCombo->setEditText(QString::fromStdString(Peer.Slave()));
    Form.BaudCombo->setCurrentText("115200 bps");
  }
  // Runs the drain timer's work until `done` holds (the reader hands the
  // bytes over whenever they are through the pty).
  template <class F>
  bool DrainUntil(F done) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      Form.HandleSendRecv();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  QString Messages() const { return Form.MsgMemo->toPlainText(); }
};

TEST_F(TTerminalWindow, ConnectsReceivesHexWithTimeAndLogs) {
  const auto log = test::ScratchFolder("utermui") / "board.log";
  Form.DataFormatGrp->button(1)->click();  // HEX
  Form.AddTimeRcvCB->setChecked(true);
  Form.LogFileEdit->setText(QString::fromStdString(log.string()));
  Form.AppendToLogCheckbox->setChecked(false);
  Form.ConnectBtn->click();
  EXPECT_FALSE(Form.ConnectBtn->isEnabled());
  EXPECT_TRUE(Form.DisconnectBtn->isEnabled());
  EXPECT_FALSE(Form.BaudCombo->isEnabled());
  EXPECT_TRUE(Messages().contains("Connected to " + QString::fromStdString(Peer.Slave())));
  ASSERT_TRUE(Form.LogToFileBtn->isEnabled());
  Form.LogToFileBtn->click();
  EXPECT_EQ(Form.LogToFileBtn->text(), "Stop Logging");
  Peer.Send("A\r\nB");
  ASSERT_TRUE(DrainUntil([&] { return Form.RcvMemo->toPlainText().endsWith("0x42 "); }));
  EXPECT_EQ(Form.RcvMemo->toPlainText(), "12:34:56 0x41 \n0x42 ");
  // The view follows the list as it grows, line by line.
  Peer.Send("C\r\n");
  ASSERT_TRUE(DrainUntil([&] { return Form.Terminal().RecvLines.size() == 3; }));
  EXPECT_EQ(Form.RcvMemo->toPlainText(), "12:34:56 0x41 \n0x42 0x43 \n");
  Form.LogToFileBtn->click();
  EXPECT_EQ(test::ReadAll(log), "12:34:56 0x41 \r\n0x42 0x43 \r\n");
  // Sending shows in the send display in the same format.
  Form.SendEdit->setText("hi");
  Form.SendBtn->click();
  EXPECT_EQ(Peer.Receive(2), "hi");
  ASSERT_TRUE(DrainUntil([&] { return !Form.SendMemo->toPlainText().isEmpty(); }));
  EXPECT_EQ(Form.SendMemo->toPlainText(), "0x68 0x69 ");
  Form.DisconnectBtn->click();
  EXPECT_TRUE(Form.ConnectBtn->isEnabled());
  EXPECT_TRUE(Messages().contains("Disconnected from "));
}

// Files in a folder whose name holds letters beyond ASCII (and beyond the
// 8-bit code page): the log is written there, a file there is sent, and
// both names come back with the settings.
TEST_F(TTerminalWindow, LogAndSendFilesInAFolderBeyondAscii) {
  const auto dir = test::ScratchFolder("utermui") / "Log \xC3\xA4\xC3\xB6\xC3\xBC \xD0\xB6";  // "äöü", "ж"
  std::filesystem::create_directories(dir);
  const auto log = dir / "board.log", send = dir / "send.txt";
  test::WriteAll(send, "ok");
  Form.LogFileEdit->setText(QString::fromUtf8(log.c_str()));
  Form.SendFileEdit->setText(QString::fromUtf8(send.c_str()));
  Form.AppendToLogCheckbox->setChecked(false);
  Form.ConnectBtn->click();
  ASSERT_TRUE(Form.LogToFileBtn->isEnabled());
  ASSERT_TRUE(Form.SendFromFileBtn->isEnabled());
  Form.LogToFileBtn->click();
  Peer.Send("A\r\n");
  ASSERT_TRUE(DrainUntil([&] { return Form.RcvMemo->toPlainText().startsWith("A"); }));
  Form.LogToFileBtn->click();
  EXPECT_EQ(test::ReadAll(log).substr(0, 1), "A");
  Form.SendFromFileBtn->click();
  EXPECT_EQ(Peer.Receive(2), "ok");
  EXPECT_FALSE(Messages().contains("cannot be read"));
  Form.DisconnectBtn->click();

  platform::TIniFile ini;
  Form.SaveSettings(ini);
  TfrmTerminal again(&Dialogs);
  again.LoadSettings(ini);
  EXPECT_EQ(again.LogFileEdit->text(), QString::fromUtf8(log.c_str()));
  EXPECT_EQ(again.SendFileEdit->text(), QString::fromUtf8(send.c_str()));
}

TEST_F(TTerminalWindow, AsciiViewBreaksAtCrCrLfAndHidesOtherCrs) {
  Form.NewLineRadioGroup->button(1)->click();  // LF
  Form.ConnectBtn->click();
  Peer.Send("A\r\nB\rC");
  ASSERT_TRUE(DrainUntil([&] { return Form.RcvMemo->toPlainText().endsWith("C"); }));
  EXPECT_EQ(Form.RcvMemo->toPlainText(), "A\nBC");
  EXPECT_EQ(Form.Terminal().RecvLines[1], "B\r\rC");
}

TEST_F(TTerminalWindow, PortErrorsLeaveTheSettingsEnabled) {
  Form.PortCombo->setEditText("");
  Form.ConnectBtn->click();
  EXPECT_TRUE(Dialogs.Shown().empty());
  EXPECT_TRUE(Messages().isEmpty());
  for (bool autoConnect : {false, true}) {
    Dialogs.Clear();
    Form.MsgMemo->clear();
    Form.PortCombo->setEditText("/dev/qb-missing-port");
    if (autoConnect) {
      Form.AutoConnectCB->setChecked(true);
      Form.show();
      Form.hide();
    } else {
      Form.ConnectBtn->click();
    }
    ASSERT_EQ(Dialogs.Shown().size(), 1u) << autoConnect;
    EXPECT_EQ(Dialogs.Shown()[0].Instruction, "Port Error");
    EXPECT_EQ(Dialogs.Shown()[0].Content, "Communication port could not be opened.");
    EXPECT_EQ(Dialogs.Shown()[0].ExpandedText, "Communication port '/dev/qb-missing-port' could not be opened.");
    EXPECT_TRUE(Messages().startsWith("Communication port '/dev/qb-missing-port' could not be opened.\nError: "));
    EXPECT_TRUE(Form.ConnectBtn->isEnabled());
    EXPECT_FALSE(Form.DisconnectBtn->isEnabled());
    EXPECT_TRUE(Form.BaudCombo->isEnabled());
  }
}

TEST_F(TTerminalWindow, HangUpDisconnectsAndKeepsTheDisplay) {
  Form.ConnectBtn->click();
  Peer.Send("last words\r\n");
  ASSERT_TRUE(DrainUntil([&] { return Form.Terminal().RecvLines.size() == 2; }));
  Peer.Close();
  ASSERT_TRUE(DrainUntil([&] { return Form.ConnectBtn->isEnabled(); }));
  EXPECT_TRUE(Messages().contains("Error: Connection lost on " + QString::fromStdString(Peer.Slave()) + "."))
      << Messages().toStdString();
  EXPECT_FALSE(Form.DisconnectBtn->isEnabled());
  EXPECT_EQ(Form.RcvMemo->toPlainText(), "last words\n");
}

TEST_F(TTerminalWindow, HardwareFlowHidesTheLineTogglesAndSendsNothing) {
  Form.FlowControlCB->setCurrentText("Hardware");
  EXPECT_TRUE(Form.DtrBtn->isHidden());
  EXPECT_TRUE(Form.RtsBtn->isHidden());
  Form.ConnectBtn->click();
  Form.SendEdit->setText("x");
  Form.SendBtn->click();
  Form.DisconnectBtn->click();
  EXPECT_EQ(Peer.Pending(), "");
  Form.FlowControlCB->setCurrentText("None");
  EXPECT_FALSE(Form.DtrBtn->isHidden());
}

// Wide, three low columns; narrow, the choices under the port settings.
// The least width is the narrow one, so a narrow panel re-arranges instead
// of cutting the controls; the least height follows the arrangement.
TEST(TerminalLayout, ColumnsFollowTheWidth) {
  TScriptedDialogs dialogs;
  QWidget host;  // as in its panel, a child that its host sizes
  host.resize(1600, 700);
  TfrmTerminal& form = *new TfrmTerminal(&dialogs, &host);
  host.show();
  const QSize wide = form.layout()->minimumSize();
  form.resize(wide.width() + 20, 600);
  QApplication::processEvents();
  EXPECT_TRUE(form.WideLayout());
  const int wideHeight = form.minimumSizeHint().height();
  EXPECT_LT(wideHeight, 420);
  form.resize(wide.width() - 100, 600);
  QApplication::processEvents();
  EXPECT_FALSE(form.WideLayout());
  EXPECT_GT(form.minimumSizeHint().height(), wideHeight);
  EXPECT_LE(form.minimumSizeHint().width(), 900) << "it opens floating 880 wide";
  EXPECT_GE(form.width(), form.layout()->minimumSize().width());
}

}  // namespace
}  // namespace test_terminal_window
}  // namespace qb::ide::tools::testing
