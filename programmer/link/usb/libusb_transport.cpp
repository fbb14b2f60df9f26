// The mapping of the programmer's driver onto USB:
//
// | driver                        | USB                                             |
// |-------------------------------|-------------------------------------------------|
// | device interface              | a device whose vendor and product id are listed |
// | device path                   | "usb:<bus>:<address>"                           |
// | "PIPE04" / "PIPE05"           | bulk endpoints 0x04 (out) and 0x85 (in)         |
// | 0x803 string descriptor n     | USB string descriptor n (language 0x0409)       |
// | 0x80B / 0x80A                 | vendor control request 0x0B (out) / 0x0A (in)   |
// | 0x81B / 0x81A                 | vendor control request 0x1B (out) / 0x1A (in)   |
// | 0x804 transfer size           | kept here: the size of each bulk-in read        |
// | 0x805, 0x806                  | accepted, nothing sent                          |
// | 0x800 driver version          | this transport's version                        |
// | 0x808 time stamp              | the time the device was found                   |
// | arrival and removal           | a poll of the device list, once a second        |
//
// This mapping is our own choice; it has not been tried on a programmer.
#include "programmer/link/usb/libusb_transport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace qb::programmer::usb {

namespace {

constexpr std::uint8_t kEndpointOut = 0x04;
constexpr std::uint8_t kEndpointIn = 0x85;
constexpr std::uint8_t kVendorOut = 0x40;  // vendor request to the device, host to device
constexpr std::uint8_t kVendorIn = 0xC0;   // vendor request to the device, device to host
constexpr unsigned kControlTimeoutMs = 1000;
constexpr unsigned kBulkTimeoutMs = 1000;
constexpr int kErrorTimeout = -7;          // LIBUSB_ERROR_TIMEOUT
constexpr int kErrorNotSupported = -12;    // LIBUSB_ERROR_NOT_SUPPORTED
constexpr int kErrorNoDevice = -4;         // LIBUSB_ERROR_NO_DEVICE
constexpr int kErrorInvalidParam = -2;     // LIBUSB_ERROR_INVALID_PARAM

struct ControlMapping {
  std::uint32_t Code;
  std::uint8_t RequestType;
  std::uint8_t Request;
};
// The codes that become a control request; Ioctl answers the others it knows in its switch.
constexpr ControlMapping kControls[] = {
    {IOCTL_SYS_COMMAND, kVendorOut, 0x0B},
    {IOCTL_SYS_REPLY, kVendorIn, 0x0A},
    {IOCTL_PROG_COMMAND, kVendorOut, 0x1B},
    {IOCTL_PROG_REPLY, kVendorIn, 0x1A},
};

// Bus 1, address 7 gives "usb:001:007"; Open reads the two numbers back with sscanf.
std::string PathOf(const LibusbApi::DeviceRef& d) {
  char text[32];
  std::snprintf(text, sizeof text, "usb:%03u:%03u", d.Bus, d.Address);
  return text;
}

}  // namespace

LibusbTransport::LibusbTransport(LibusbApi& api, LinkClock& clock,
                                 std::vector<std::pair<std::uint16_t, std::uint16_t>> ids)
    : api_(api), clock_(clock), ids_(std::move(ids)) {}

// Lets go of devices whose handles were not closed. This calls the api, which must therefore
// outlive the transport.
LibusbTransport::~LibusbTransport() {
  for (auto& [path, d] : devices_)
    if (d.Usb) {
      api_.ReleaseInterface(d.Usb, 0);
      api_.Close(d.Usb);
    }
}

// Keeps the code as a positive number, -4 as 4, and returns false so that callers can end with
// `return Fail(rc)`. ErrorText turns the sign back.
bool LibusbTransport::Fail(int libusbError) {
  lastError_ = static_cast<std::uint32_t>(libusbError < 0 ? -libusbError : libusbError);
  return false;
}

std::vector<std::string> LibusbTransport::List() {
  std::vector<std::string> paths;
  std::vector<LibusbApi::DeviceRef> all;
  if (api_.ListDevices(all) < 0) return paths;
  for (const auto& d : all)
    if (std::find(ids_.begin(), ids_.end(), std::pair{d.Vendor, d.Product}) != ids_.end()) paths.push_back(PathOf(d));
  return paths;
}

// Starts libusb at the first call; a failed start is tried again at the next. Open needs the path
// to be in found_ when the device is not open yet, and Poll compares with found_, so this call has
// to come before both.
bool LibusbTransport::EnumerateInterfaces(std::vector<std::string>& paths) {
  paths.clear();
  if (!ready_) {
    const int rc = api_.Init();
    if (rc < 0) return Fail(rc);
    ready_ = true;
  }
  paths = List();
  std::map<std::string, double> found;
  // A path already known keeps the time it was found, a new one gets the present time, and one
  // that has gone is dropped with the old map.
  for (const std::string& p : paths) found[p] = found_.count(p) ? found_[p] : clock_.NowDays();
  found_ = std::move(found);
  return true;
}

// A device and its pipes share one libusb handle and one claimed interface; the kind (0 device, 1
// bulk-out, 2 bulk-in) tells their handles apart. The access mode is not used.
Handle LibusbTransport::Open(const std::string& path, Access) {
  int kind = 0;
  std::string device = path;
  if (path.ends_with(kPipeOutSuffix)) kind = 1;
  if (path.ends_with(kPipeInSuffix)) kind = 2;
  // Both suffixes have the same length, so one serves for cutting off either.
  if (kind) device = path.substr(0, path.size() - std::string(kPipeOutSuffix).size());
  // This adds an entry for a device that is not open yet. The failures below erase it again, so an
  // entry that outlasts this call has an open Usb and at least one user.
  Device& d = devices_[device];
  if (!d.Usb) {
    unsigned bus = 0, address = 0;
    if (!ready_ || std::sscanf(device.c_str(), "usb:%u:%u", &bus, &address) != 2 || !found_.count(device)) {
      devices_.erase(device);
      Fail(kErrorNoDevice);
      return kNoHandle;
    }
    void* usb = nullptr;
    int rc = api_.Open(static_cast<std::uint8_t>(bus), static_cast<std::uint8_t>(address), &usb);
    // A failed claim leaves its error in rc, so it takes the same way out as a failed open.
    if (rc == 0 && (rc = api_.ClaimInterface(usb, 0)) < 0) api_.Close(usb);
    if (rc < 0) {
      devices_.erase(device);
      Fail(rc);
      return kNoHandle;
    }
    d.Usb = usb;
    d.FoundDays = found_[device];
  }
  // A device handle and two pipe handles make Users 3; closing the third lets the device go.
  ++d.Users;
  handles_[next_] = {device, kind};
  return next_++;
}

// An unknown or already closed handle counts as closed. The device is looked up before the
// handle's entry is erased, because the path is stored in that entry.
bool LibusbTransport::Close(Handle handle) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return true;
  auto d = devices_.find(it->second.Path);
  handles_.erase(it);
  if (d != devices_.end() && --d->second.Users <= 0) {
    api_.ReleaseInterface(d->second.Usb, 0);
    api_.Close(d->second.Usb);
    devices_.erase(d);
  }
  return true;
}

// Gives the device only if the handle is of the asked kind, so a pipe handle cannot serve Ioctl,
// nor a device handle Read. at() finds the entry, because a device stays in devices_ as long as it
// has handles.
LibusbTransport::Device* LibusbTransport::Target(Handle handle, int kind) {
  auto it = handles_.find(handle);
  if (it == handles_.end() || it->second.Kind != kind) {
    Fail(kErrorInvalidParam);
    return nullptr;
  }
  return &devices_.at(it->second.Path);
}

bool LibusbTransport::Ioctl(Handle handle, std::uint32_t code, const std::uint8_t* in, std::uint32_t inLength,
                            std::uint8_t* out, std::uint32_t outLength, std::uint32_t& returned) {
  returned = 0;
  Device* d = Target(handle, 0);
  if (!d) return false;
  // Cuts the reply to the caller's buffer: 16 bytes for a buffer of 8 set `returned` to 8, and the
  // call still succeeds.
  auto put = [&](const std::uint8_t* bytes, std::uint32_t n) {
    returned = std::min(n, outLength);
    std::copy_n(bytes, returned, out);
    return true;
  };
  for (const ControlMapping& m : kControls) {
    if (m.Code != code) continue;
    std::vector<std::uint8_t> data;
    // The length field of a control request has 16 bits, hence the limit of 0xFFFF.
    if (m.RequestType == kVendorOut)
      data.assign(in, in + std::min<std::uint32_t>(inLength, 0xFFFF));
    else
      data.resize(std::min<std::uint32_t>(outLength, 0xFFFF));
    const int rc = api_.ControlTransfer(d->Usb, m.RequestType, m.Request, 0, 0, data.data(),
                                        static_cast<std::uint16_t>(data.size()), kControlTimeoutMs);
    if (rc < 0) return Fail(rc);
    // Here rc is the number of bytes received; a request to the device leaves `returned` at 0.
    if (m.RequestType == kVendorIn) return put(data.data(), static_cast<std::uint32_t>(rc));
    return true;
  }
  switch (code) {
    case IOCTL_DRIVER_VERSION: {
      const std::uint8_t v[4] = {kVersion & 0xFF, (kVersion >> 8) & 0xFF, (kVersion >> 16) & 0xFF, kVersion >> 24};
      return put(v, 4);
    }
    case IOCTL_STRING_DESCRIPTOR: {
      if (inLength < 4) return Fail(kErrorInvalidParam);
      std::uint8_t raw[256];
      const int rc = api_.StringDescriptor(d->Usb, in[0], 0x0409, raw, sizeof raw);
      if (rc < 0) return Fail(rc);
      // A descriptor begins with its length and type.
      const int n = std::min<int>(rc, raw[0]);
      // A length of 10 leaves 8 bytes of UTF-16 text after the two header bytes. Below 2 there is
      // no text, and the call succeeds with `returned` at 0.
      return n >= 2 ? put(raw + 2, static_cast<std::uint32_t>(n - 2)) : true;
    }
    case IOCTL_TRANSFER_SIZE:
      if (inLength < 4) return Fail(kErrorInvalidParam);
      // Least significant byte first: 00 02 00 00 is 512. The value stays with the device and
      // limits later reads on its bulk-in pipe.
      d->TransferSize = in[0] | in[1] << 8 | in[2] << 16 | static_cast<std::uint32_t>(in[3]) << 24;
      return true;
    case IOCTL_TIME_805:
    case IOCTL_TIME_806: return true;
    case IOCTL_STAMP: {
      using namespace std::chrono;
      // The time becomes eight 16-bit words, low byte first, the last one 0. For 25569.75 the
      // whole part gives 1970, 1, 1, and the fraction gives 64800000 ms, so hour 18.
      const double days = d->FoundDays;
      const auto day = sys_days{year{1899} / 12 / 30} + std::chrono::days(static_cast<long>(std::floor(days)));
      const year_month_day ymd{day};
      long ms = std::lround((days - std::floor(days)) * 86400000.0);
      const std::uint16_t words[8] = {static_cast<std::uint16_t>(static_cast<int>(ymd.year())),
                                      static_cast<std::uint16_t>(static_cast<unsigned>(ymd.month())),
                                      static_cast<std::uint16_t>(static_cast<unsigned>(ymd.day())),
                                      static_cast<std::uint16_t>(ms / 3600000),
                                      static_cast<std::uint16_t>(ms / 60000 % 60),
                                      static_cast<std::uint16_t>(ms / 1000 % 60),
                                      static_cast<std::uint16_t>(ms % 1000),
                                      0};
      std::uint8_t bytes[16];
      for (int i = 0; i < 8; ++i) {
        bytes[2 * i] = static_cast<std::uint8_t>(words[i]);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(words[i] >> 8);
      }
      return put(bytes, 16);
    }
    default: return Fail(kErrorNotSupported);
  }
}

bool LibusbTransport::Write(Handle pipe, const std::uint8_t* data, std::uint32_t length, std::uint32_t& written) {
  written = 0;
  Device* d = Target(pipe, 1);
  if (!d) return false;
  std::vector<std::uint8_t> copy(data, data + length);
  int done = 0;
  const int rc = api_.BulkTransfer(d->Usb, kEndpointOut, copy.data(), static_cast<int>(copy.size()), &done,
                                   kBulkTimeoutMs * 4);
  // Set whatever the result, so a failed transfer still reports the bytes that went out.
  written = static_cast<std::uint32_t>(std::max(done, 0));
  return rc < 0 ? Fail(rc) : true;
}

bool LibusbTransport::Read(Handle pipe, std::uint8_t* buffer, std::uint32_t length, std::uint32_t& read) {
  read = 0;
  Device* d = Target(pipe, 2);
  if (!d) return false;
  // With a TransferSize of 512, a read of 4096 bytes asks for 512; a size of 0 still asks for 1
  // byte.
  const std::uint32_t ask = std::min(length, std::max<std::uint32_t>(d->TransferSize, 1));
  int done = 0;
  const int rc = api_.BulkTransfer(d->Usb, kEndpointIn, buffer, static_cast<int>(ask), &done, kBulkTimeoutMs);
  read = static_cast<std::uint32_t>(std::clamp(done, 0, static_cast<int>(ask)));
  // A read that times out hands over what came; the caller's deadline decides.
  return rc < 0 && rc != kErrorTimeout ? Fail(rc) : true;
}

std::string LibusbTransport::ErrorText(std::uint32_t code) const {
  return api_.ErrorText(-static_cast<int>(code));
}

// Lists the devices at most once a second, and not before libusb has started. found_ is not
// changed here, so the handler is called again at each listing that differs until
// EnumerateInterfaces takes in the new state.
void LibusbTransport::Poll() {
  if (!ready_ || clock_.Now() - lastPoll_ < 1.0) return;
  lastPoll_ = clock_.Now();
  std::vector<std::string> now = List();
  std::vector<std::string> before;
  for (const auto& [p, t] : found_) before.push_back(p);
  // The map gives its paths in sorted order, so the fresh list must be sorted to compare equal.
  std::sort(now.begin(), now.end());
  if (now != before) NotifyDeviceChange();
}

}  // namespace qb::programmer::usb
