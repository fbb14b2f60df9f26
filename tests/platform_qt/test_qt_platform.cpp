// The Qt stand-ins: 8-bit text at the Qt boundary, colour values, form
// storage over the INI engine, the single-instance server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QStringDecoder>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QEventLoop>
#include <QWidget>

#include <optional>

#include "platform/qt/colors.h"
#include "platform/qt/form_storage.h"
#include "platform/qt/qt_file_names.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/single_instance.h"
#include "platform/paths.h"
#include "platform/synhighlighter.h"
#include "tests/support/long_names.h"
#include "tests/support/signal_emissions.h"

#include <sys/stat.h>

namespace qb::platform {
namespace test_qt_platform {
namespace {

// A handler of a handed-over request may ask the user first (a nested event
// loop); the sender may give up meanwhile and its connection be deleted. The
// answer is then dropped: nothing touches the deleted connection.
TEST(SingleInstance, SenderGoneWhileTheHandlerAsksDropsTheAnswer) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  TSingleInstanceServer server;
  ASSERT_TRUE(server.Listen(QDir(folder.path()).filePath("instance")));
  auto* sender = new QLocalSocket;
  int calls = 0;
  server.OnCopyData = [&](uint32_t, const QByteArray& data) {
    ++calls;
    EXPECT_EQ(ArgumentList(data), QStringList{"one.qbas"});
    // The sender goes away while the question is open; the nested loop runs
    // until the server has dropped the connection.
    sender->abort();
    for (int i = 0; i < 100000 && !server.findChildren<QLocalSocket*>().isEmpty(); ++i) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(server.findChildren<QLocalSocket*>().isEmpty());
    return 1;
  };
  sender->connectToServer(server.SocketPath());
  ASSERT_TRUE(sender->waitForConnected(30000));
  sender->write(EncodeRequest(kMsgCopyData, 7, EncodeArgumentList({"one.qbas"})));
  ASSERT_TRUE(sender->waitForBytesWritten(30000));
  for (int i = 0; i < 100000 && calls == 0; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(calls, 1);
  QCoreApplication::processEvents();
  delete sender;
}

// The handler runs from the event loop, not from a signal of the socket it
// answers: a question it asks (a nested event loop) may see the sender go
// away and the socket deleted, and the socket's own code, were it still
// on the way out of its signal, would go on with a deleted socket.
TEST(SingleInstance, TheHandlerRunsOutsideTheSocketsSignals) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  TSingleInstanceServer server;
  ASSERT_TRUE(server.Listen(QDir(folder.path()).filePath("instance")));
  auto* sender = new QLocalSocket;
  int calls = 0;
  bool insideSocketSignal = true;
  server.OnCopyData = [&](uint32_t, const QByteArray&) {
    ++calls;
    insideSocketSignal = test::TEmissionWatch::SocketEmitting();
    // The question: the sender gives up while it is open, and its loop
    // runs until the server has let the connection go.
    sender->abort();
    QEventLoop question;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (server.findChildren<QLocalSocket*>().isEmpty()) question.quit();
    });
    poll.start(1);
    QTimer::singleShot(30000, &question, &QEventLoop::quit);  // a watchdog only
    question.exec();
    EXPECT_TRUE(server.findChildren<QLocalSocket*>().isEmpty());
    return 1;
  };
  std::optional<test::TEmissionWatch> watch(std::in_place);
  sender->connectToServer(server.SocketPath());
  ASSERT_TRUE(sender->waitForConnected(30000));
  sender->write(EncodeRequest(kMsgCopyData, 7, EncodeArgumentList({"one.qbas"})));
  ASSERT_TRUE(sender->waitForBytesWritten(30000));
  for (int i = 0; i < 100000 && calls == 0; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  QCoreApplication::processEvents();
  watch.reset();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(insideSocketSignal);
  delete sender;
}

// The running IDE takes a hand-over at once, whatever it is doing: the
// sender has its answer while a modal window is up, and the hand-overs and
// restores follow in the order they came once the window is gone. Names
// travel as their bytes.
TEST(SingleInstance, HandOversAreAnsweredAtOnceAndActedOnWhenNoModalWindowIsUp) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  TSingleInstanceServer server;
  ASSERT_TRUE(server.Listen(QDir(folder.path()).filePath("instance")));
  THandOverQueue queue(server);
  QStringList acted;
  queue.OnHandOver = [&](const QByteArray& data) { acted.append(ArgumentList(data).join("|")); };
  queue.OnRestore = [&] { acted.append("restore"); };
  QWidget box;
  box.setWindowModality(Qt::ApplicationModal);
  box.show();
  ASSERT_EQ(QApplication::activeModalWidget(), &box);
  const QString latin = FileNameToQString("/tmp/caf\xE9.qbas");
  auto send = [&](const QByteArray& request) {
    QLocalSocket sender;
    sender.connectToServer(server.SocketPath());
    EXPECT_TRUE(sender.waitForConnected(30000));
    sender.write(request);
    QByteArray answer;
    for (int i = 0; i < 100000 && answer.size() < 4; ++i) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      answer += sender.readAll();
    }
    return answer;
  };
  const QByteArray one("\1\0\0\0", 4);
  EXPECT_EQ(send(EncodeRequest(kMsgCopyData, kHandOverTag, EncodeArgumentList({latin, "b.qbas"}))), one);
  EXPECT_EQ(send(EncodeRequest(kMsgRestore, 0, {})), one);
  EXPECT_EQ(send(EncodeRequest(kMsgCopyData, kHandOverTag, EncodeArgumentList({"c.qbas"}))), one);
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_TRUE(acted.isEmpty());
  EXPECT_EQ(queue.Pending(), 3);
  box.close();
  for (int i = 0; i < 100000 && queue.Pending() > 0; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(acted, (QStringList{latin + "|b.qbas", "restore", "c.qbas"}));
  EXPECT_EQ(QStringToFileName(acted[0].section('|', 0, 0)), "/tmp/caf\xE9.qbas");
}

// Names as the file system holds them, looked up by their bytes, where Qt's
// own lookup finds nothing.
TEST(QtFileNames, KindsAreLookedUpByTheNamesBytes) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string base = QStringToFileName(folder.path()) + "/";
  const std::string file = base + "caf\xE9.qbas", sub = base + "d\xFF";
  ASSERT_TRUE(WriteFileReplacing(file, "x"));
  ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo((base + "f\xFE").c_str(), 0644), 0);
  EXPECT_EQ(FileNameKind(FileNameToQString(file)), TFileNameKind::RegularFile);
  EXPECT_EQ(FileNameKind(FileNameToQString(sub)), TFileNameKind::Folder);
  EXPECT_EQ(FileNameKind(FileNameToQString(base + "f\xFE")), TFileNameKind::Other);
  EXPECT_EQ(FileNameKind(FileNameToQString(base + "gone\xE9")), TFileNameKind::None);
  EXPECT_EQ(FileNameKind(QString()), TFileNameKind::None);
  EXPECT_TRUE(FileNameExists(FileNameToQString(base + "f\xFE")));
  EXPECT_FALSE(FileNameExists(FileNameToQString(sub)));
}

// Why a name given on a command line opens nothing, in the read helper's
// words: taken exactly as given ("back\slash.qbas" is not
// "back/slash.qbas"), a name the system cannot look up said so, a file that
// is there (also a FIFO, whose reader says why) no problem.
TEST(QtFileNames, ANameThatOpensNothingSaysWhy) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string base = QStringToFileName(folder.path()) + "/";
  ASSERT_EQ(::mkdir((base + "back").c_str(), 0755), 0);
  ASSERT_TRUE(WriteFileReplacing(base + "back/slash.qbas", "x"));
  ASSERT_TRUE(WriteFileReplacing(base + "caf\xE9.qbas", "x"));
  ASSERT_EQ(::mkfifo((base + "pipe.qbas").c_str(), 0644), 0);
  const std::string deep = qb::test::MakeOverLongFile(folder.path().toStdString(), "x.qbas", "x");
  ASSERT_FALSE(deep.empty());
  const std::string longPart = base + std::string(300, 'n') + ".qbas";
  const std::pair<std::string, std::string> cases[] = {
      {base + "caf\xE9.qbas", ""},
      {base + "pipe.qbas", ""},
      {base + "back/slash.qbas", ""},
      {base + "back\\slash.qbas", "File '" + base + "back\\slash.qbas' does not exist"},
      {base + "missing.qbpav", "File '" + base + "missing.qbpav' does not exist"},
      {base + "back", "File '" + base + "back' is not a regular file (folder)"},
      {base + "back/slash.qbas/x", "File '" + base + "back/slash.qbas/x' does not exist"},
      {longPart, "File '" + longPart + "' cannot be read: File name too long"},
      {deep, "File '" + deep + "' cannot be read: File name too long"},
      {"", "File '' does not exist"},
  };
  for (const auto& [name, problem] : cases)
    EXPECT_EQ(FileNameProblem(FileNameToQString(name)), FileNameToQString(problem)) << name.size();
  qb::test::RemoveOverLongFile(folder.path().toStdString());
}

TEST(QtText, EveryByteSurvivesTheWayThroughQString) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(char(b));
  const QString q = AnsiToQString(all);
  ASSERT_EQ(q.size(), 256);
  EXPECT_EQ(QStringToAnsi(q), all);
  // The code page's own characters, not Latin-1: 0x80 is the euro sign,
  // 0x9F capital Y with diaeresis; the undefined 0x81 keeps its C1 value.
  EXPECT_EQ(q[0x80], QChar(0x20AC));
  EXPECT_EQ(q[0x9F], QChar(0x0178));
  EXPECT_EQ(q[0x81], QChar(0x0081));
  EXPECT_EQ(q[0xE9], QChar(0x00E9));
  // Characters the code page lacks become the replacement byte, a
  // character outside the basic plane counts once.
  EXPECT_EQ(QStringToAnsi(QString::fromUtf8("a\xE2\x82\xAC\xE2\x88\x9E\xF0\x9F\x98\x80z")), "a\x80??z");
  EXPECT_EQ(QStringToAnsi(QString::fromUtf8("\xE2\x88\x9E"), '_'), "_");
}

// A file name is bytes: UTF-8 shows as its letters (as Qt decodes it), any
// other byte as a stand-in, and every name comes back byte for byte,
// whether it is UTF-8, another code page or broken UTF-8.
TEST(QtFileNames, EveryNameComesBackByteForByte) {
  const std::string names[] = {
      "plain.qbas",
      "/home/u/Proj \xC3\xA4\xC3\xB6\xC3\xBC/a.qbas",  // UTF-8 letters
      "\xE2\x82\xAC \xF0\x9F\x98\x80.qbas",          // three and four bytes
      "/tmp/caf\xE9 \xFF.qbas",                         // Latin-1
      "\xC0\x80 \xED\xA0\x80 \xE2\x82 \xF5\x80\x80\x80 \x80",  // long form, surrogate, cut, out of range, stray
      "\xF0\x9F\x98\x80\xB2\xED\xB2\x80",             // a pair, then bytes that would read as its low half
  };
  for (const std::string& name : names) {
    const QString shown = FileNameToQString(name);
    EXPECT_EQ(QStringToFileName(shown), name) << name;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(QByteArrayView(name.data(), qsizetype(name.size())));
    if (!utf8.hasError()) {
      EXPECT_EQ(shown, decoded) << name;
    }
  }
  // What a user types reaches the file system as UTF-8.
  EXPECT_EQ(QStringToFileName(QString::fromUtf8("Proj \xC3\xA4")), "Proj \xC3\xA4");
  // Latin-1 letters still show their ASCII neighbours.
  EXPECT_TRUE(FileNameToQString("/tmp/caf\xE9.qbas").startsWith("/tmp/caf"));
  EXPECT_TRUE(FileNameToQString("/tmp/caf\xE9.qbas").endsWith(".qbas"));
}

TEST(QtColors, ValuesMapToQColor) {
  QPalette pal;
  pal.setColor(QPalette::Active, QPalette::Button, QColor(1, 2, 3));
  pal.setColor(QPalette::Active, QPalette::Text, QColor(4, 5, 6));
  pal.setColor(QPalette::Active, QPalette::Base, QColor(7, 8, 9));
  pal.setColor(QPalette::Disabled, QPalette::Text, QColor(10, 11, 12));
  struct Case {
    TColor Value;
    QColor Expected;
  } cases[] = {
      {clSilver, QColor(192, 192, 192)}, {clNavy, QColor(0, 0, 128)},     {clRed, QColor(255, 0, 0)},
      {0x00123456, QColor(0x56, 0x34, 0x12)}, {clMoneyGreen, QColor(192, 220, 192)},
      {clBtnFace, QColor(1, 2, 3)},      {clWindowText, QColor(4, 5, 6)}, {clWindow, QColor(7, 8, 9)},
      {clGrayText, QColor(10, 11, 12)},  {clNone, QColor()},              {clDefault, QColor()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Value);
    EXPECT_EQ(ColorToQColor(c.Value, pal), c.Expected);
  }
  EXPECT_EQ(QColorToColor(QColor(0x56, 0x34, 0x12)), 0x00123456);
  EXPECT_EQ(QColorToColor(QColor()), clNone);
  TColor c = 0;
  EXPECT_TRUE(StringToColor("clMedGray", c));
  EXPECT_EQ(c, clMedGray);
  EXPECT_TRUE(StringToColor("$00C0DCC0", c));
  EXPECT_EQ(c, clMoneyGreen);
  EXPECT_TRUE(StringToColor("clbtnface", c));
  EXPECT_EQ(c, clBtnFace);
  EXPECT_FALSE(StringToColor("clNoSuch", c));
  // Colour-scheme files hold system colours as negative numbers.
  EXPECT_TRUE(StringToColor("-16777211", c));
  EXPECT_EQ(c, clWindow);
  // A highlighter's colour is the value the Qt boundary takes.
  TSynHighlighterAttributes space("Space");
  space.SetForeground(clWindow);
  EXPECT_EQ(ColorToQColor(space.Foreground(), pal), QColor(7, 8, 9));
}

TEST(QtFormStorage, KeysAreComponentUnderscoreProperty) {
  TIniFile ini;
  ini.LoadFromText("[frmOptions2]\r\nold=1\r\n[Other]\r\nx=y\r\n");
  TFormStorage storage(ini, "frmOptions2");
  storage.WriteBool("cb_auto_updates", "Checked", true);
  storage.WriteBool("chbStartPage", "Checked", false);
  storage.WriteInteger("rgDebugLayout", "ItemIndex", 1);
  EXPECT_EQ(ini.ReadString("frmOptions2", "cb_auto_updates_Checked", ""), "True");
  EXPECT_EQ(ini.ReadString("frmOptions2", "chbStartPage_Checked", ""), "False");
  EXPECT_EQ(ini.ReadString("frmOptions2", "rgDebugLayout_ItemIndex", ""), "1");
  EXPECT_TRUE(storage.ReadBool("cb_auto_updates", "Checked", false));
  EXPECT_FALSE(storage.ReadBool("chbStartPage", "Checked", true));
  EXPECT_TRUE(storage.ReadBool("missing", "Checked", true));
  ini.WriteString("frmOptions2", "a_Checked", "true");
  ini.WriteString("frmOptions2", "b_Checked", "0");
  ini.WriteString("frmOptions2", "c_Checked", "maybe");
  EXPECT_TRUE(storage.ReadBool("a", "Checked", false));
  EXPECT_FALSE(storage.ReadBool("b", "Checked", true));
  EXPECT_TRUE(storage.ReadBool("c", "Checked", true));
  EXPECT_EQ(ini.ReadString("Other", "x", ""), "y");

  // Widget properties round-trip through the same keys.
  QWidget form;
  auto* box = new QCheckBox(&form);
  box->setObjectName("chbLastProject");
  auto* edit = new QLineEdit(&form);
  edit->setObjectName("edName");
  auto* combo = new QComboBox(&form);
  combo->setObjectName("ComboBox1");
  combo->addItems({"a", "b", "c"});
  box->setChecked(true);
  edit->setText(QString::fromUtf8("caf\xC3\xA9"));
  combo->setCurrentIndex(2);
  const QStringList props = {"chbLastProject.checked", "edName.text", "ComboBox1.currentIndex"};
  storage.StoreProperties(&form, props);
  EXPECT_EQ(ini.ReadString("frmOptions2", "chbLastProject_checked", ""), "True");
  EXPECT_EQ(ini.ReadString("frmOptions2", "edName_text", ""), "caf\xE9");
  box->setChecked(false);
  edit->clear();
  combo->setCurrentIndex(0);
  storage.RestoreProperties(&form, props);
  EXPECT_TRUE(box->isChecked());
  EXPECT_EQ(edit->text(), QString::fromUtf8("caf\xC3\xA9"));
  EXPECT_EQ(combo->currentIndex(), 2);
}

}  // namespace
}  // namespace test_qt_platform
}  // namespace qb::platform
