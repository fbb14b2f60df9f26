// Branwick, the programmer program: the main window over the programmer
// link. Its settings live in the per-user folder ($XDG_CONFIG_HOME/Branwick/),
// its registry values in the suite-wide registry file.
#include <QApplication>
#include <memory>

#include "platform/user_folders.h"
#include "programmer/core/main_model.h"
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
  void Close(qb::programmer::Handle) override {}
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

}  // namespace

int main(int argc, char** argv) {
  using namespace qb::programmer;
  QApplication app(argc, argv);
  SystemClock clock;
  ui::TQtEventPump pump;
  ui::TQtPrompt prompt;
  ui::TQtMainDialogs dialogs;
#ifdef QB_HAVE_LIBUSB
  // The programmers' vendor and product ids come with the programmer's
  // settings; until they are given, none is listed.
  auto api = usb::MakeLibusbApi();
  usb::LibusbTransport transport(*api, clock, {});
#else
  TNoTransport transport;
#endif
  ProgrammerLink link(transport, clock, pump, prompt);
  const std::string settingsFolder = qb::platform::UserConfigFolder("Branwick");
  TMainModel model(link, clock, dialogs, settingsFolder, qb::platform::SuiteRegistryFileName());
  model.RegisterProgram(QCoreApplication::applicationFilePath().toStdString());
  int result = 0;
  {
    ui::TForm_MAIN window(model);
    prompt.Owner = &window;
    dialogs.Owner = &window;
    window.show();
    result = app.exec();
  }
  return result;
}
