// The programmer's driver as the link sees it: the present programmers are
// listed by path; the device, its bulk-out pipe (path + "\\PIPE04") and its
// bulk-in pipe (path + "\\PIPE05") are opened as handles; control requests go
// by the driver's I/O control codes. Two implementations: the emulated
// programmer (emu/) and the USB transport (usb/).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qb::programmer {

using Handle = std::uintptr_t;
inline constexpr Handle kNoHandle = 0;
inline constexpr Handle kInvalidHandle = ~Handle(0);

enum class Access { Read, Write, ReadWrite };

// The driver's I/O control codes: device type 0x22, buffered, any access.
constexpr std::uint32_t MakeIoctlCode(std::uint32_t deviceType, std::uint32_t function, std::uint32_t method,
                                      std::uint32_t access) {
  return deviceType << 16 | access << 14 | function << 2 | method;
}
inline constexpr std::uint32_t IOCTL_DRIVER_VERSION = MakeIoctlCode(0x22, 0x800, 0, 0);  // 0x222000
inline constexpr std::uint32_t IOCTL_STRING_DESCRIPTOR = MakeIoctlCode(0x22, 0x803, 0, 0);
inline constexpr std::uint32_t IOCTL_TRANSFER_SIZE = MakeIoctlCode(0x22, 0x804, 0, 0);
inline constexpr std::uint32_t IOCTL_TIME_805 = MakeIoctlCode(0x22, 0x805, 0, 0);
inline constexpr std::uint32_t IOCTL_TIME_806 = MakeIoctlCode(0x22, 0x806, 0, 0);
inline constexpr std::uint32_t IOCTL_STAMP = MakeIoctlCode(0x22, 0x808, 0, 0);
inline constexpr std::uint32_t IOCTL_SYS_REPLY = MakeIoctlCode(0x22, 0x80A, 0, 0);
inline constexpr std::uint32_t IOCTL_SYS_COMMAND = MakeIoctlCode(0x22, 0x80B, 0, 0);
inline constexpr std::uint32_t IOCTL_PROG_REPLY = MakeIoctlCode(0x22, 0x81A, 0, 0);
inline constexpr std::uint32_t IOCTL_PROG_COMMAND = MakeIoctlCode(0x22, 0x81B, 0, 0);

inline constexpr const char* kPipeOutSuffix = "\\\\PIPE04";
inline constexpr const char* kPipeInSuffix = "\\\\PIPE05";

class UsbTransport {
 public:
  virtual ~UsbTransport() = default;
  // The paths of the present programmers; false when the system cannot list
  // them at all.
  virtual bool EnumerateInterfaces(std::vector<std::string>& paths) = 0;
  // A device path or a pipe path; kNoHandle when it cannot be opened.
  virtual Handle Open(const std::string& path, Access access) = 0;
  // False when closing failed (LastError tells why): the emulated chip of a
  // folder that cannot keep what a session wrote, say.
  virtual bool Close(Handle handle) = 0;
  virtual bool Ioctl(Handle handle, std::uint32_t code, const std::uint8_t* in, std::uint32_t inLength,
                     std::uint8_t* out, std::uint32_t outLength, std::uint32_t& returned) = 0;
  virtual bool Write(Handle pipe, const std::uint8_t* data, std::uint32_t length, std::uint32_t& written) = 0;
  virtual bool Read(Handle pipe, std::uint8_t* buffer, std::uint32_t length, std::uint32_t& read) = 0;
  // The error code of the last failed call (0: none) and its text.
  virtual std::uint32_t LastError() const = 0;
  virtual std::string ErrorText(std::uint32_t code) const = 0;
  // Delivers pending arrival and removal notices to the change handler.
  virtual void Poll() = 0;

  void SetDeviceChangeHandler(std::function<void()> handler) { change_ = std::move(handler); }

 protected:
  void NotifyDeviceChange() {
    if (change_) change_();
  }

 private:
  std::function<void()> change_;
};

}  // namespace qb::programmer
