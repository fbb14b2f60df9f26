// qbprog-link: checks the programmer and moves a chip's memories through the
// programmer link (see the usage text). With -emu it runs against the
// emulated programmer with an emulated chip of that device.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "compiler/model/file_limits.h"
#include "platform/paths.h"
#include "programmer/link/device_table.h"
#include "programmer/link/emu/emulator.h"
#include "programmer/link/link.h"
#ifdef QB_HAVE_LIBUSB
#include "programmer/link/usb/libusb_transport.h"
#endif

namespace {

using namespace qb::programmer;

// Printed by main for bad arguments, and thrown by Run as the text of a Failure for a command it
// does not know.
const char* const kUsage =
    "usage: qbprog-link [-emu DEVICE] [-usb VVVV:PPPP]... info|sig|read-code F|write-code F|read-data F|write-data F\n"
    "  -emu DEVICE    use the emulated programmer with an emulated chip of DEVICE (ATmega328P)\n"
    "  -usb VVVV:PPPP a USB programmer's vendor and product id (hexadecimal), as in the programmer's settings\n"
    "  files are binary images from address 0\n";

// Turns message box text into console text. The search restarts at the front after each
// replacement, so CR CR LF also shrinks to one LF. Leading line ends go last, once they are all
// plain LF.
std::string Plain(std::string text) {
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, "\n");
  while (!text.empty() && text.front() == '\n') text.erase(0, 1);
  return text;
}

// Stands in for the user: a yes/no question gets Yes, anything else OK, so a run never waits for
// input. An error box does not stop the run; it sets failed, which is never cleared and turns
// Run's result into 1.
class ConsolePrompt final : public Prompt {
 public:
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override {
    std::cerr << caption << ": " << Plain(text) << "\n";
    if (flags & MB_ICONERROR) failed = true;
    return (flags & MB_YESNO) ? IDYES : IDOK;
  }
  bool failed = false;
};

// Ends the run from any depth; main catches it, prints its text and returns 1.
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::vector<std::uint8_t> ReadFile(const std::string& name) {
  std::string bytes;
  qb::platform::TReadError unread;
  if (!qb::platform::ReadFileBytes(name, bytes, qb::kImageFileLimit, &unread))
    throw Failure(qb::platform::ReadErrorText(unread) + ".");
  return {bytes.begin(), bytes.end()};
}

// The image goes to a temporary beside the file and is renamed into place:
// a failed write (no room, a file size limit) keeps the old file.
void WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  // The view borrows the bytes without a copy. The explicit length keeps zero bytes from ending
  // the image early.
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!qb::platform::WriteFileReplacing(name, text)) throw Failure("Cannot write \"" + name + "\".");
}

// Pads with zeros to at least the given digits and never cuts: 300 with 4 digits gives 012C.
std::string Hex(std::uint32_t v, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, v);
  return text;
}

// Only the low byte counts, so callers can pass a shifted word unmasked. 6 gives 06, while 200
// keeps its three digits.
std::string Dec2(std::uint32_t byte) {
  char text[8];
  std::snprintf(text, sizeof text, "%02u", byte & 0xFF);
  return text;
}

// Brings the chip into programming mode and reads its signature.
const DeviceInfo& Connect(ProgrammerLink& link, const std::string& expected) {
  // The braces build a string of exactly these two byte values. They also refuse a narrowing int,
  // hence the cast of the divider on the next line.
  link.UsbCmdAdd(std::string{1, 1}, 1, 0);
  link.UsbCmdAdd(std::string{5, static_cast<char>(link.SpiClockDivider(32))}, 1, 0);
  link.UsbCmdExecute();
  // The AVR serial programming enable. A chip that is in step sends the 0x53 back while the third
  // byte goes out, and that echo is the proof of contact tested below.
  const std::uint8_t enable[4] = {0xAC, 0x53, 0x00, 0x00};
  bool echoed = false;
  // A failed transfer throws at once; only a missing echo is tried again, up to three times, with
  // a command to the programmer in between.
  for (int attempt = 0; attempt < 3 && !echoed; ++attempt) {
    if (!link.SendIspBatch(enable, 4, 1, 2, 4, 0)) throw Failure("USB Transfer error !");
    echoed = link.Prog().IspReply[0] == 0x53;
    if (!echoed) {
      link.UsbCmdAdd(std::string{6, 0}, 1, 0);
      link.UsbCmdExecute();
    }
  }
  if (!echoed) throw Failure("The chip does not answer the programming enable.");
  // Three AVR read-signature commands, for signature bytes 0, 1 and 2. They are printed from the
  // top three bytes of the word, so 0x1E950F in those bytes shows as 1E 95 0F.
  const std::uint8_t sig[12] = {0x30, 0, 0, 0, 0x30, 0, 1, 0, 0x30, 0, 2, 0};
  if (!link.SendIspBatch(sig, 12, 3, 1, 4, 0)) throw Failure("USB Transfer error !");
  const std::uint32_t word = link.Prog().SignatureWord;
  const std::string names = SignatureToDeviceNames(word);
  std::cout << "Signature: " << Hex(word >> 24, 2) << " " << Hex((word >> 16) & 0xFF, 2) << " "
            << Hex((word >> 8) & 0xFF, 2) << "  " << names << "\n";
  if (names == "?") throw Failure("Unknown device signature.");
  // Several devices can share a signature. Without an expected device the first name, up to its
  // colon, is taken.
  std::string name = names.substr(0, names.find(':'));
  if (!expected.empty()) {
    // The colon in the search marks the end of a name, so ATmega328 does not match an entry for
    // ATmega328P.
    if (names.find(expected + ":") == std::string::npos)
      throw Failure("The signature is not the one of " + expected + ".");
    name = expected;
  }
  const DeviceInfo* d = FindProgrammerDevice(name);
  if (!d || d->FlashBytes == 0) throw Failure("No memory data for " + name + ".");
  return *d;
}

void Disconnect(ProgrammerLink& link) {
  link.UsbCmdAdd(std::string{1, 2}, 1, 0);
  link.UsbCmdExecute();
}

// Stops at the first difference and names its address. The read buffer must be at least as long as
// the wanted one; Run sizes both to the whole memory.
void Verify(const std::vector<std::uint8_t>& wanted, const std::vector<std::uint8_t>& read, const char* memory) {
  for (std::size_t i = 0; i < wanted.size(); ++i)
    if (wanted[i] != read[i])
      throw Failure(std::string(memory) + " verification failed at 0x" + Hex(static_cast<std::uint32_t>(i), 4) + ".");
}

// Returns the exit code, or throws Failure. The programmer is found, opened and identified before
// the chip is touched; an empty expected accepts whatever known chip answers.
int Run(ProgrammerLink& link, ConsolePrompt& prompt, const std::string& command, const std::string& file,
        const std::string& expected) {
  link.ProcessMessages();
  if (link.Devices().empty()) throw Failure("No programmer found.");
  if (!link.OpenDevice()) throw Failure("The programmer cannot be opened.");
  // Declared only after the open succeeded, so each later return or throw closes the device.
  struct Closer {
    ProgrammerLink& l;
    ~Closer() { l.CloseDevice(); }
  } closer{link};
  if (!link.ProgrammerHasId(kProgrammerId)) throw Failure(std::string("[") + kProgrammerId + "] Not detected!");
  if (!link.CheckProgrammerFirmware(kProgrammerId, kLowestFirmware, 0xFFFFFFFF)) return 1;
  const std::uint32_t v = link.FirmwareVersion;
  // Answered before Connect, so it needs no chip. The version holds one part per byte, highest
  // first: 0x02000106 prints as v02.00.01.06.
  if (command == "info") {
    const TDevice& d = link.Devices()[static_cast<std::size_t>(link.SelectedDeviceIndex())];
    std::cout << d.Description << "\n" << link.DriverVersionText() << "\n"
              << " HW:  " << link.HardwareName << "   v" << Dec2(v >> 24) << "." << Dec2(v >> 16) << "."
              << Dec2(v >> 8) << "." << Dec2(v) << "\n";
    return prompt.failed || link.DriverErrorFlag ? 1 : 0;
  }
  const DeviceInfo& device = Connect(link, expected);
  link.CurrentCodeSize = device.FlashBytes;
  if (command == "read-code" || command == "read-data") {
    const bool code = command == "read-code";
    // 0xFF is the value of erased memory.
    std::vector<std::uint8_t> bytes(code ? device.FlashBytes : device.EepromBytes, 0xFF);
    code ? link.UsbReadCODE(static_cast<std::uint32_t>(bytes.size()), bytes)
         : link.UsbReadDATA(static_cast<std::uint32_t>(bytes.size()), bytes);
    // The results of the read calls are not used, so the flag is checked before the file is
    // replaced; an aborted read leaves an existing file alone.
    if (link.AbortFlag) throw Failure("Aborted.");
    WriteFile(file, bytes);
  } else if (command == "write-code" || command == "write-data") {
    const bool code = command == "write-code";
    const std::uint32_t size = code ? device.FlashBytes : device.EepromBytes;
    std::vector<std::uint8_t> image = ReadFile(file);
    if (image.size() > size)
      throw Failure("\"" + file + "\" holds " + std::to_string(image.size()) + " bytes; the " +
                    (code ? "flash" : "EEPROM") + " of " + device.Name + " holds " + std::to_string(size) + ".");
    // Fills up to the whole memory: a 100-byte image for a 1024-byte EEPROM also writes 924 bytes
    // of 0xFF, and the verification covers them too.
    image.resize(size, 0xFF);
    if (code) {
      // The AVR chip erase. Programming flash can only turn ones into zeros, so it must come
      // before the new code.
      const std::uint8_t erase[4] = {0xAC, 0x80, 0x00, 0x00};
      if (!link.SendIspBatch(erase, 4, 1, 1, 4, 10)) return 1;
      // UsbProgramCODE is given sizes only, so the image has to be in the link's buffer before the
      // call.
      link.CODEBuf = image;
      if (!link.UsbProgramCODE(size, static_cast<std::uint16_t>(device.PageBytes))) return 1;
    } else {
      link.DATABuf = image;
      if (!link.UsbProgramDATA(size)) return 1;
    }
    std::vector<std::uint8_t> back(size, 0xFF);
    code ? link.UsbReadCODE(size, back) : link.UsbReadDATA(size, back);
    Verify(image, back, code ? "CODE" : "DATA");
    std::cout << "OK.\n";
  } else if (command != "sig") {
    throw Failure(kUsage);
  }
  Disconnect(link);
  // Errors shown through the prompt or kept in the link's flags throw nothing, so they are
  // gathered here for the exit code.
  return prompt.failed || link.DriverErrorFlag || link.AbortFlag ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string emu, command, file;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> ids;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-emu" && i + 1 < args.size()) {
      emu = args[++i];
    } else if (args[i] == "-usb" && i + 1 < args.size()) {
      unsigned vid = 0, pid = 0;
      // Both numbers are read as hexadecimal and must fit 16 bits: 1234:ABCD is accepted, 10000:1
      // gets the usage text.
      if (std::sscanf(args[++i].c_str(), "%x:%x", &vid, &pid) != 2 || vid > 0xFFFF || pid > 0xFFFF) {
        std::cerr << kUsage;
        return 1;
      }
      ids.emplace_back(static_cast<std::uint16_t>(vid), static_cast<std::uint16_t>(pid));
    } else if (command.empty()) {
      command = args[i];
    } else if (file.empty()) {
      file = args[i];
    } else {
      // A third free argument empties the command, which leads to the usage text below.
      command.clear();
      break;
    }
  }
  const bool needsFile = command.starts_with("read-") || command.starts_with("write-");
  // True when a needed file is absent and also when an unneeded one is given, as in "sig x.bin".
  if (command.empty() || needsFile == file.empty()) {
    std::cerr << kUsage;
    return 1;
  }
  ConsolePrompt prompt;
  try {
    if (!emu.empty()) {
      const DeviceInfo* device = FindProgrammerDevice(emu);
      if (!device || device->FlashBytes == 0) {
        std::cerr << "No emulated chip for \"" << emu << "\".\n";
        return 1;
      }
      // The link is built on the objects declared before it, and reverse destruction takes it down
      // first; keep this order.
      FakeClock clock;
      FakeEventPump pump(clock);
      emu::EmulatedUsbBus bus(clock);
      bus.Attach(*device);
      ProgrammerLink link(bus, clock, pump, prompt);
      // The emulated device is also the expected one, so Connect checks its signature against that
      // name.
      return Run(link, prompt, command, file, emu);
    }
#ifdef QB_HAVE_LIBUSB
    SystemClock clock;
    // Nothing else runs in the tool: a wait only gives the processor away.
    struct Idle final : EventPump {
      void ProcessMessages() override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
    } pump;
    auto api = usb::MakeLibusbApi();
    usb::LibusbTransport transport(*api, clock, ids);
    ProgrammerLink link(transport, clock, pump, prompt);
    // No device is expected here, so the signature alone selects the memory sizes.
    return Run(link, prompt, command, file, {});
#else
    throw Failure("No programmer found.");
#endif
  } catch (const std::exception& e) {
    std::cerr << Plain(e.what()) << "\n";
    return 1;
  }
}
