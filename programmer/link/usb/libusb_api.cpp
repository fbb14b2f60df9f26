// The real libusb-1.0 behind the transport's seam.
#include <libusb.h>

#include "programmer/link/usb/libusb_transport.h"

namespace qb::programmer::usb {

namespace {

// Owns one libusb context. Device handles cross this interface as void* and are cast back in each
// call; they must be closed before this object goes, since its destructor ends the context they
// belong to.
class RealLibusb final : public LibusbApi {
 public:
  ~RealLibusb() override {
    if (context_) libusb_exit(context_);
  }
  // A second call keeps the context it has; another libusb_init would overwrite the pointer, and
  // the first context would never be freed.
  int Init() override { return context_ ? 0 : libusb_init(&context_); }
  int ListDevices(std::vector<DeviceRef>& devices) override {
    libusb_device** list = nullptr;
    const ssize_t n = libusb_get_device_list(context_, &list);
    if (n < 0) return static_cast<int>(n);
    for (ssize_t i = 0; i < n; ++i) {
      libusb_device_descriptor desc{};
      // A device whose descriptor cannot be read is left out; the others are still listed.
      if (libusb_get_device_descriptor(list[i], &desc) < 0) continue;
      devices.push_back({libusb_get_bus_number(list[i]), libusb_get_device_address(list[i]), desc.idVendor,
                         desc.idProduct});
    }
    // The 1 drops the list's reference to each device. Only numbers were copied out, so nothing
    // points to them afterwards.
    libusb_free_device_list(list, 1);
    return 0;
  }
  // Looks the device up afresh, as ListDevices hands out numbers and no libusb pointers. *handle
  // is set only when 0 is returned; a device that has gone since gives LIBUSB_ERROR_NO_DEVICE.
  int Open(std::uint8_t bus, std::uint8_t address, void** handle) override {
    libusb_device** list = nullptr;
    const ssize_t n = libusb_get_device_list(context_, &list);
    if (n < 0) return static_cast<int>(n);
    int rc = LIBUSB_ERROR_NO_DEVICE;
    for (ssize_t i = 0; i < n; ++i)
      if (libusb_get_bus_number(list[i]) == bus && libusb_get_device_address(list[i]) == address) {
        libusb_device_handle* h = nullptr;
        rc = libusb_open(list[i], &h);
        if (rc == 0) *handle = h;
        break;
      }
    // An opened handle holds its own reference to the device, so the list can go.
    libusb_free_device_list(list, 1);
    return rc;
  }
  void Close(void* handle) override { libusb_close(static_cast<libusb_device_handle*>(handle)); }
  int ClaimInterface(void* handle, int number) override {
    return libusb_claim_interface(static_cast<libusb_device_handle*>(handle), number);
  }
  void ReleaseInterface(void* handle, int number) override {
    libusb_release_interface(static_cast<libusb_device_handle*>(handle), number);
  }
  int StringDescriptor(void* handle, std::uint8_t index, std::uint16_t language, std::uint8_t* data,
                       int length) override {
    return libusb_get_string_descriptor(static_cast<libusb_device_handle*>(handle), index, language, data, length);
  }
  int ControlTransfer(void* handle, std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                      std::uint16_t index, std::uint8_t* data, std::uint16_t length, unsigned timeoutMs) override {
    return libusb_control_transfer(static_cast<libusb_device_handle*>(handle), requestType, request, value, index,
                                   data, length, timeoutMs);
  }
  int BulkTransfer(void* handle, std::uint8_t endpoint, std::uint8_t* data, int length, int* transferred,
                   unsigned timeoutMs) override {
    // `transferred` can be above 0 even when the result is a timeout.
    return libusb_bulk_transfer(static_cast<libusb_device_handle*>(handle), endpoint, data, length, transferred,
                                timeoutMs);
  }
  std::string ErrorText(int code) override { return libusb_strerror(code); }

 private:
  libusb_context* context_ = nullptr;
};

}  // namespace

std::unique_ptr<LibusbApi> MakeLibusbApi() { return std::make_unique<RealLibusb>(); }

}  // namespace qb::programmer::usb
