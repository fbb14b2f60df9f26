// Branwick, the programmer program: the main window over the programmer
// link. Its settings live in the per-user folder ($XDG_CONFIG_HOME/Branwick/),
// its registry values in the suite-wide registry file.
//
// One instance runs per user: a later start hands its argument list over
// the socket $XDG_RUNTIME_DIR/Branwick (owner-only) to the running one,
// waits for the job's end and exits with its status. Every command line is
// a job; one with the quit switch runs unattended and ends the program with
// 0 only when every requested step succeeded. Without a display the program
// runs on Qt's offscreen platform. QB_PROGRAMMER_EMULATOR=<folder> makes the
// emulated programmer of that folder the attached programmer.
#include <sys/stat.h>

#include <QApplication>
#include <QFile>
#include <QLocalSocket>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/qt/single_instance.h"
#include "platform/user_folders.h"
#include "programmer/core/app/job.h"
#include "programmer/core/app/main_model.h"
#include "programmer/link/emu/folder_emulator.h"
#include "programmer/link/link.h"
#include "programmer/ui/main_window.h"
#include "programmer/ui/qt_services.h"
#ifdef QB_HAVE_LIBUSB
#include "programmer/link/usb/libusb_transport.h"
#endif

namespace {

// Without libusb no programmer is ever listed.
class TNoTransport final : public qb::programmer::UsbTransport {
 public:
  bool EnumerateInterfaces(std::vector<std::string>& paths) override {
    paths.clear();
    return true;
  }
  qb::programmer::Handle Open(const std::string&, qb::programmer::Access) override { return qb::programmer::kNoHandle; }
  bool Close(qb::programmer::Handle) override { return true; }
  bool Ioctl(qb::programmer::Handle, std::uint32_t, const std::uint8_t*, std::uint32_t, std::uint8_t*, std::uint32_t,
             std::uint32_t& returned) override {
    returned = 0;
    return false;
  }
  bool Write(qb::programmer::Handle, const std::uint8_t*, std::uint32_t, std::uint32_t& written) override {
    written = 0;
    return false;
  }
  bool Read(qb::programmer::Handle, std::uint8_t*, std::uint32_t, std::uint32_t& read) override {
    read = 0;
    return false;
  }
  std::uint32_t LastError() const override { return 0; }
  std::string ErrorText(std::uint32_t) const override { return {}; }
  void Poll() override {}
};

// The tag of a job hand-over, and the largest argument list it carries.
constexpr std::uint32_t kJobTag = 0x4A4F4221;
constexpr int kMaxHandOver = 1024;

bool Set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

bool InstanceAnswers(const QString& socketPath) {
  QLocalSocket probe;
  probe.connectToServer(socketPath);
  const bool connected = probe.waitForConnected(1000);
  probe.abort();
  return connected;
}

std::vector<std::string> DecodeArguments(const QByteArray& data) {
  std::vector<std::string> arguments;
  int at = 0;
  while (at < data.size()) {
    const int end = data.indexOf('\0', at);
    if (end < 0 || end == at) break;
    arguments.emplace_back(data.constData() + at, static_cast<std::size_t>(end - at));
    at = end + 1;
  }
  return arguments;
}

// A job-log entry on standard error: its line breaks as the system's.
void Echo(const std::string& entry) {
  std::string text;
  for (std::size_t i = 0; i < entry.size(); ++i) {
    if (entry[i] == '\r' && i + 1 < entry.size() && entry[i + 1] == '\n') continue;
    text += entry[i];
  }
  while (!text.empty() && text.front() == '\n') text.erase(text.begin());
  std::fprintf(stderr, "Branwick: %s\n", text.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  using namespace qb::programmer;
  // Without a display the windows go to Qt's offscreen platform.
  if (!Set("QT_QPA_PLATFORM") && !Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const std::string asGiven = CommandLineText(argv[0], arguments);

  // A running instance takes the job; this start waits for its status.
  QString socketPath;
  if (Set("XDG_RUNTIME_DIR"))
    socketPath = qb::platform::InstanceSocketPath(QFile::decodeName(std::getenv("XDG_RUNTIME_DIR")),
                                                 QStringLiteral("Branwick"));
  if (!socketPath.isEmpty() && InstanceAnswers(socketPath)) {
    QStringList all;
    for (int i = 0; i < argc; ++i) all << QFile::decodeName(argv[i]);
    const QByteArray payload = qb::platform::EncodeArgumentList(all);
    if (payload.size() > kMaxHandOver) {
      std::fprintf(stderr,
                   "Branwick: the command line is too long to hand over to the running program "
                   "(%d bytes, at most %d).\n",
                   static_cast<int>(payload.size()), kMaxHandOver);
      return 1;
    }
    std::int32_t status = 1;
    constexpr int kJobTimeMs = 6 * 3600 * 1000;
    if (!qb::platform::SendInstanceRequest(socketPath, qb::platform::EncodeRequest(qb::platform::kMsgCopyData, kJobTag, payload),
                                           status, kJobTimeMs)) {
      std::fprintf(stderr, "Branwick: the running program did not finish the job.\n");
      return 1;
    }
    return status == 0 ? 0 : 1;
  }

  // Qt's own options are not taken from the command line.
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  ui::SetApplicationNames();

  qb::platform::TSingleInstanceServer server;
  if (!socketPath.isEmpty()) {
    if (server.Listen(socketPath))
      ::chmod(QFile::encodeName(socketPath).constData(), S_IRWXU);  // only the user may hand a job over
    else
      std::fprintf(stderr, "Branwick: the single-instance socket %s could not be opened\n",
                   socketPath.toLocal8Bit().constData());
  }

  SystemClock clock;
  ui::TQtEventPump pump;
  ui::TQtPrompt shown;
  TJobPrompt prompt(shown);
  ui::TQtMainDialogs dialogs;
  std::unique_ptr<UsbTransport> transport;
  if (Set("QB_PROGRAMMER_EMULATOR")) {
    std::string error;
    transport = emu::TFolderEmulator::Open(std::getenv("QB_PROGRAMMER_EMULATOR"), clock, error);
    if (!transport) {
      std::fprintf(stderr, "Branwick: %s\n", error.c_str());
      return 1;
    }
  }
#ifdef QB_HAVE_LIBUSB
  // The programmers' vendor and product ids come with the programmer's
  // settings; until they are given, none is listed.
  auto usbApi = usb::MakeLibusbApi();
  if (!transport) transport = std::make_unique<usb::LibusbTransport>(*usbApi, clock, std::vector<std::pair<std::uint16_t, std::uint16_t>>{});
#endif
  if (!transport) transport = std::make_unique<TNoTransport>();
  ProgrammerLink link(*transport, clock, pump, prompt);
  // An emulated chip folder answers at once: no settling pauses.
  link.SettlePauses = !Set("QB_PROGRAMMER_EMULATOR");
  const std::string settingsFolder = qb::platform::UserConfigFolder("Branwick");
  TMainModel model(link, clock, dialogs, settingsFolder, qb::platform::SuiteRegistryFileName());
  model.RegisterProgram(QCoreApplication::applicationFilePath().toStdString());
  int status = 0;
  {
    ui::TForm_MAIN window(model);
    shown.Owner = &window;
    dialogs.Owner = &window;
    window.SetJobPrompt(&prompt, settingsFolder);
    window.JobEcho = Echo;
    window.OnQuitJob = [&](int jobStatus) {
      status = jobStatus;
      QTimer::singleShot(0, &window, [&] {
        window.close();
        QCoreApplication::exit(status);
      });
    };
    server.OnCopyDataDeferred = [&](std::uint32_t tag, const QByteArray& data, std::function<void(std::int32_t)> reply) {
      if (tag != kJobTag || data.size() > kMaxHandOver) {
        reply(1);
        return;
      }
      std::vector<std::string> received = DecodeArguments(data);
      if (received.empty()) {
        reply(1);
        return;
      }
      const std::string program = received.front();
      received.erase(received.begin());
      window.InstanceCommand(received, CommandLineText(program, received), [reply](int jobStatus) { reply(jobStatus); });
    };
    window.show();
    // Every start is a job, also one without switches. The program's exit
    // status tells whether that job did all it was asked, also when the
    // window stayed open after it (the IDE marks a project programmed by it).
    int startJob = 0;
    prompt.LastFailure.clear();
    window.RunJob(arguments, asGiven, [&](int jobStatus) {
      startJob = jobStatus;
      // Shown in a box to the user, the reason goes to whoever started the
      // program too (an unattended job has echoed it already).
      if (jobStatus != 0 && !window.JobUnattended() && !prompt.LastFailure.empty()) Echo("\r\n" + prompt.LastFailure);
    });
    const int result = app.exec();
    if (status == 0) status = result;
    if (status == 0) status = startJob;
    // A job the closing of the window cut short has failed.
    if (window.ClosedJobStatus() > 0) status = window.ClosedJobStatus();
    server.OnCopyDataDeferred = nullptr;
    shown.Owner = nullptr;
    dialogs.Owner = nullptr;
  }
  return status;
}
