// The USB transport's mapping of the driver requests, with a recording
// libusb in place of the real one; and the tool.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <filesystem>
#include <iterator>

#include "link_fixture.h"
#include "programmer/link/usb/libusb_transport.h"
#include "devkit/scratch.h"

namespace qb::programmer::test {
namespace test_libusb_transport {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes the place of libusb: reads are answered from Reply and BulkIn, and each transfer is noted
// in Calls, so a test can compare the order and the bytes of what the transport sends.
class RecordingLibusb final : public usb::LibusbApi {
 public:
  struct Call {
    std::string What;
    std::uint8_t Type = 0, Request = 0;  // control: request type and request; bulk: endpoint in Type
    Bytes Data;
  };
  int Init() override { return 0; }
  // The list is copied from Present on each call, so a test unplugs a device by clearing Present.
  int ListDevices(std::vector<DeviceRef>& devices) override {
    devices = Present;
    return 0;
  }
  int Open(std::uint8_t, std::uint8_t, void** handle) override {
    *handle = this;
    ++Opens;
    return 0;
  }
  void Close(void*) override { ++Closes; }
  int ClaimInterface(void*, int) override { return 0; }
  void ReleaseInterface(void*, int) override {}
  // Builds a USB string descriptor: total length, type 3, then the text as UTF-16 with the low
  // byte first. Index 2 gives 21 characters, so 2 + 2 * 21 = 44 bytes; another index gives the
  // bare 2-byte header. A buffer that is too short gets -1 and stays untouched.
  int StringDescriptor(void*, std::uint8_t index, std::uint16_t, std::uint8_t* data, int length) override {
    const std::string text = index == 2 ? "USBQ7F Firmware v1.10" : "";
    const int n = 2 + 2 * static_cast<int>(text.size());
    if (n > length) return -1;
    data[0] = static_cast<std::uint8_t>(n);
    data[1] = 3;
    for (std::size_t i = 0; i < text.size(); ++i) {
      data[2 + 2 * i] = static_cast<std::uint8_t>(text[i]);
      data[3 + 2 * i] = 0;
    }
    return n;
  }
  int ControlTransfer(void*, std::uint8_t type, std::uint8_t request, std::uint16_t, std::uint16_t,
                      std::uint8_t* data, std::uint16_t length, unsigned) override {
    // Bit 7 of the request type marks a transfer to the host. data is then an output buffer, so
    // none of its bytes are recorded.
    Calls.push_back({"control", type, request, Bytes(data, data + (type & 0x80 ? 0 : length))});
    if (type & 0x80) {
      // The reply is cut to the room in the buffer, and the return value is the count really
      // copied, as with libusb.
      const std::size_t n = std::min<std::size_t>(length, Reply.size());
      std::copy_n(Reply.begin(), n, data);
      return static_cast<int>(n);
    }
    return length;
  }
  int BulkTransfer(void*, std::uint8_t endpoint, std::uint8_t* data, int length, int* transferred,
                   unsigned) override {
    Calls.push_back({"bulk", endpoint, 0, endpoint & 0x80 ? Bytes{} : Bytes(data, data + length)});
    if (endpoint & 0x80) {
      // BulkIn is not used up, so a second read gets the same bytes. A short reply shows in
      // transferred, not as an error.
      const int n = std::min<int>(length, static_cast<int>(BulkIn.size()));
      std::copy_n(BulkIn.begin(), n, data);
      *transferred = n;
      return 0;
    }
    *transferred = length;
    return 0;
  }
  std::string ErrorText(int code) override { return "libusb error " + std::to_string(code); }

  // The second entry has foreign ids and must not be listed. Bus 1 and address 7 of the first
  // become the path usb:001:007.
  std::vector<DeviceRef> Present{{1, 7, 0x16C0, 0x05DC}, {1, 8, 0x1234, 0x5678}};
  std::vector<Call> Calls;
  Bytes Reply{0}, BulkIn;
  int Opens = 0, Closes = 0;
};

// Members are destroyed in reverse order, so the link goes before the transport, and the transport
// before the api and clock it was built on. Keep this order when adding members.
struct UsbLink {
  FakeClock clock;
  FakeEventPump pump{clock};
  ScriptedPrompt prompt;
  RecordingLibusb api;
  std::unique_ptr<usb::LibusbTransport> transport;
  std::unique_ptr<ProgrammerLink> link;
  explicit UsbLink(std::vector<std::pair<std::uint16_t, std::uint16_t>> ids) {
    transport = std::make_unique<usb::LibusbTransport>(api, clock, std::move(ids));
    link = std::make_unique<ProgrammerLink>(*transport, clock, pump, prompt);
    link->ProcessMessages();
  }
};

TEST(LibusbTransport, OnlyProgrammersWithConfiguredIdsAreListed) {
  UsbLink none({});
  EXPECT_TRUE(none.link->Devices().empty());
  UsbLink one({{0x16C0, 0x05DC}});
  ASSERT_EQ(one.link->Devices().size(), 1u);
  EXPECT_EQ(one.link->Devices()[0].Path, "usb:001:007");
  EXPECT_EQ(one.link->Devices()[0].Description, "USBQ7F Firmware v1.10");
  EXPECT_EQ(one.link->DriverVersionText(), "WDM Internal Version: 1.00.00001");
  // Listing opens the device to read its strings; equal counts show that it was closed again.
  EXPECT_EQ(one.api.Opens, one.api.Closes);
  // A removal is noticed by the poll.
  one.api.Present.clear();
  // The poll goes by the clock, so time has to pass before the messages are processed.
  one.clock.Advance(2);
  one.link->ProcessMessages();
  EXPECT_TRUE(one.link->Devices().empty());
}

TEST(LibusbTransport, RecordsGoAsVendorRequestsAndBlocksToTheBulkEndpoint) {
  UsbLink u({{0x16C0, 0x05DC}});
  ASSERT_TRUE(u.link->OpenDevice());
  EXPECT_EQ(u.link->BlockSize, 512u);
  u.api.Calls.clear();
  u.api.Reply = {0x02, 0x05, 0x08, 0x0F};
  // The braces matter: std::string{16, 2} holds the two characters 16 and 2, while parentheses
  // would make sixteen characters of value 2. The 4 is the number of reply bytes.
  u.link->UsbCmdAdd(std::string{16, 2}, 4, 0);
  u.link->UsbCmdExecute();
  ASSERT_EQ(u.api.Calls.size(), 2u);
  EXPECT_EQ(u.api.Calls[0].What, "control");
  // 0x40 is a vendor request to the device, and 0xC0 below is the same with the direction bit set
  // for the reply.
  EXPECT_EQ(u.api.Calls[0].Type, 0x40);
  EXPECT_EQ(u.api.Calls[0].Request, 0x1B);
  EXPECT_EQ(u.api.Calls[0].Data, (Bytes{16, 2}));
  EXPECT_EQ(u.api.Calls[1].Type, 0xC0);
  EXPECT_EQ(u.api.Calls[1].Request, 0x1A);
  EXPECT_EQ(u.link->ProgrammerFirmwareVersion(), 0x0205080Fu);

  u.api.Calls.clear();
  u.api.Reply = {0};
  u.api.BulkIn = {0x53, 0x00};
  const std::uint8_t enable[4] = {0xAC, 0x53, 0x00, 0x00};
  ASSERT_TRUE(u.link->SendIspBatch(enable, 4, 1, 2, 4, 0));
  std::vector<std::string> seen;
  for (const auto& c : u.api.Calls) seen.push_back(c.What + ":" + std::to_string(c.Type) + ":" + std::to_string(c.Request));
  // In decimal, 27 is request 0x1B, 26 is 0x1A and 133 is endpoint 0x85. The order is header
  // record, data block, sum record, status, answer bytes.
  EXPECT_EQ(seen, (std::vector<std::string>{"control:64:27", "bulk:4:0", "control:64:27", "control:192:26", "bulk:133:0"}));
  EXPECT_EQ(u.api.Calls[1].Data.size(), 512u);
  EXPECT_EQ(Bytes(u.api.Calls[1].Data.begin(), u.api.Calls[1].Data.begin() + 4), (Bytes{0xAC, 0x53, 0, 0}));
  // The sum is 0xAC + 0x53 = 0x00FF, sent low byte first. The zero padding up to 512 adds nothing.
  EXPECT_EQ(u.api.Calls[2].Data, (Bytes{3, 1, 0xFF, 0x00}));
  EXPECT_EQ(u.link->Prog().IspReply[0], 0x53);

  // The system queue uses requests 0x0B and 0x0A.
  u.api.Calls.clear();
  u.api.Reply = {1};
  u.link->UsbSysCmdAdd(std::string{6}, 1, 0);
  u.link->UsbSysCmdExecute();
  ASSERT_EQ(u.api.Calls.size(), 2u);
  EXPECT_EQ(u.api.Calls[0].Request, 0x0B);
  EXPECT_EQ(u.api.Calls[1].Request, 0x0A);
  EXPECT_EQ(u.link->Sys().InfoPresent, 1);
  u.link->CloseDevice();
  EXPECT_EQ(u.api.Opens, u.api.Closes);
}

// Runs the tool; its exit code and what it printed.
std::pair<int, std::string> Tool(const std::string& args, const std::string& shellPrefix = "") {
  const std::string cmd = shellPrefix + std::string(QB_BINARY_DIR) + "/tools/qbprog-link " + args + " 2>&1";
  FILE* pipe = popen(cmd.c_str(), "r");
  std::string out;
  std::array<char, 256> buf{};
  while (pipe && fgets(buf.data(), buf.size(), pipe)) out += buf.data();
  const int status = pipe ? pclose(pipe) : -1;
  // A failed popen or a shell that did not exit normally gives -1, which no exit code equals.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(QbprogLink, WithoutProgrammerInfoFails) {
  const auto [code, out] = Tool("info");
  EXPECT_EQ(code, 1);
  EXPECT_NE(out.find("No programmer found."), std::string::npos) << out;
}

TEST(QbprogLink, EmulatedChipInfoSignatureAndMemories) {
  auto [code, out] = Tool("-emu ATmega328P info");
  EXPECT_EQ(code, 0) << out;
  EXPECT_NE(out.find(" HW:  Brancote prog - AVR   v02.07.10.01"), std::string::npos) << out;
  std::tie(code, out) = Tool("-emu ATmega328P sig");
  EXPECT_EQ(code, 0) << out;
  EXPECT_NE(out.find("Signature: 1E 95 0F  ATmega328P:"), std::string::npos) << out;

  const auto dir = qb::test::ScratchFolder("qbprog");
  const std::string d = dir.string();
  {
    // The end of this scope closes the streams, so the files are complete before the tool reads
    // them.
    std::ofstream f(dir / "code.bin", std::ios::binary);
    for (int i = 0; i < 5000; ++i) f.put(static_cast<char>(i * 13));
    std::ofstream e(dir / "data.bin", std::ios::binary);
    for (int i = 0; i < 1024; ++i) e.put(static_cast<char>(i));
    std::ofstream big(dir / "big.bin", std::ios::binary);
    big << std::string(2000, 'x');
  }
  for (const char* args : {"write-code code.bin", "write-data data.bin"}) {
    // The replace removes 0 characters after the blank, so it inserts the folder and a slash in
    // front of the file name.
    std::tie(code, out) = Tool("-emu ATmega328P " + std::string(args).replace(std::string(args).find(' ') + 1, 0, d + "/"));
    EXPECT_EQ(code, 0) << args << out;
    EXPECT_NE(out.find("OK."), std::string::npos) << out;
  }
  std::tie(code, out) = Tool("-emu ATmega328P write-data " + d + "/big.bin");
  EXPECT_EQ(code, 1);
  EXPECT_NE(out.find("holds 2000 bytes; the EEPROM of ATmega328P holds 1024."), std::string::npos) << out;
  std::tie(code, out) = Tool("-emu ATmega328P read-code " + d + "/read.bin");
  EXPECT_EQ(code, 0) << out;
  std::ifstream in(dir / "read.bin", std::ios::binary);
  const Bytes read{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(read, Bytes(32768, 0xFF));  // a fresh emulated chip
  std::tie(code, out) = Tool("-emu ATmega999 info");
  EXPECT_EQ(code, 1);
}

// A read whose image cannot be written whole (a file size limit of 1024
// bytes under a 32 KiB flash) fails and keeps the old file; nothing is left
// beside it.
TEST(QbprogLink, FailedWriteKeepsTheOldFile) {
  const auto dir = qb::test::ScratchFolder("qbprog-limit");
  const std::string target = (dir / "read.bin").string();
  const std::string old = "the image of yesterday";
  std::ofstream(target, std::ios::binary) << old;
  // XFSZ is ignored because the signal would otherwise kill the tool at the limit; now the write
  // fails with an error that the tool can report. The limit counts blocks of 512 bytes, so 2 means
  // 1024.
  auto [code, out] = Tool("-emu ATmega328P read-code '" + target + "'", "trap '' XFSZ; ulimit -f 2; ");
  EXPECT_EQ(code, 1);
  EXPECT_NE(out.find("Cannot write \"" + target + "\"."), std::string::npos) << out;
  std::ifstream kept(target, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), old);
  for (const auto& e : std::filesystem::directory_iterator(dir))
    EXPECT_EQ(e.path().filename(), "read.bin") << "left behind: " << e.path();

  // The same command without the limit succeeds, so the failure above came from the limit.
  std::tie(code, out) = Tool("-emu ATmega328P read-code '" + target + "'");
  EXPECT_EQ(code, 0) << out;
  EXPECT_EQ(std::filesystem::file_size(target), 32768u);
}

}  // namespace
}  // namespace test_libusb_transport
}  // namespace qb::programmer::test
