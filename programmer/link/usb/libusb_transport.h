// The programmer's driver over libusb-1.0. The libusb calls sit behind the
// thin seam LibusbApi (libusb_api.cpp holds the real one; the tests a
// recording fake). How the driver's pipes and control codes map onto USB is
// fixed in the table of libusb_transport.cpp.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "programmer/link/seams.h"
#include "programmer/link/transport.h"

namespace qb::programmer::usb {

class LibusbApi {
 public:
  struct DeviceRef {
    std::uint8_t Bus = 0, Address = 0;
    std::uint16_t Vendor = 0, Product = 0;
  };
  virtual ~LibusbApi() = default;
  // 0 or a negative libusb error code, as libusb answers.
  virtual int Init() = 0;
  virtual int ListDevices(std::vector<DeviceRef>& devices) = 0;
  virtual int Open(std::uint8_t bus, std::uint8_t address, void** handle) = 0;
  virtual void Close(void* handle) = 0;
  virtual int ClaimInterface(void* handle, int number) = 0;
  virtual void ReleaseInterface(void* handle, int number) = 0;
  // The raw string descriptor (length, type, UTF-16 text); its length or an error.
  virtual int StringDescriptor(void* handle, std::uint8_t index, std::uint16_t language, std::uint8_t* data,
                               int length) = 0;
  virtual int ControlTransfer(void* handle, std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                              std::uint16_t index, std::uint8_t* data, std::uint16_t length,
                              unsigned timeoutMs) = 0;
  virtual int BulkTransfer(void* handle, std::uint8_t endpoint, std::uint8_t* data, int length, int* transferred,
                           unsigned timeoutMs) = 0;
  virtual std::string ErrorText(int code) = 0;
};

// The real libusb-1.0 (only where the build found libusb).
std::unique_ptr<LibusbApi> MakeLibusbApi();

class LibusbTransport final : public UsbTransport {
 public:
  // Programmers are the devices with one of these vendor and product ids
  // (from the programmer's settings; none built in).
  LibusbTransport(LibusbApi& api, LinkClock& clock, std::vector<std::pair<std::uint16_t, std::uint16_t>> ids);
  ~LibusbTransport() override;

  bool EnumerateInterfaces(std::vector<std::string>& paths) override;
  Handle Open(const std::string& path, Access access) override;
  bool Close(Handle handle) override;
  bool Ioctl(Handle handle, std::uint32_t code, const std::uint8_t* in, std::uint32_t inLength, std::uint8_t* out,
             std::uint32_t outLength, std::uint32_t& returned) override;
  bool Write(Handle pipe, const std::uint8_t* data, std::uint32_t length, std::uint32_t& written) override;
  bool Read(Handle pipe, std::uint8_t* buffer, std::uint32_t length, std::uint32_t& read) override;
  std::uint32_t LastError() const override { return lastError_; }
  std::string ErrorText(std::uint32_t code) const override;
  void Poll() override;

  // The transport's own version, answered for the driver version request.
  static constexpr std::uint32_t kVersion = 0x01000001;

 private:
  struct Device {
    void* Usb = nullptr;
    int Users = 0;
    std::uint32_t TransferSize = 32;
    double FoundDays = 0;
  };
  struct Opened {
    std::string Path;
    int Kind;  // 0 device, 1 bulk-out pipe, 2 bulk-in pipe
  };
  bool Fail(int libusbError);
  Device* Target(Handle handle, int kind);
  std::vector<std::string> List();

  LibusbApi& api_;
  LinkClock& clock_;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> ids_;
  bool ready_ = false;
  std::map<std::string, Device> devices_;  // by path
  std::map<Handle, Opened> handles_;
  std::map<std::string, double> found_;  // the time each present device was found
  Handle next_ = 0x100;
  std::uint32_t lastError_ = 0;
  double lastPoll_ = -1e9;
};

}  // namespace qb::programmer::usb
