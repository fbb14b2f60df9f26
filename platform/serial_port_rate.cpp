// Any rate through termios2: kept apart from serial_port.cpp because the
// kernel's termios2 header cannot meet the C library's <termios.h>.
#include <asm/ioctls.h>
#include <asm/termbits.h>

#include <cstdint>

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept;

namespace qb::platform {

uint32_t TerminalBaudRate(int handle) {
  struct termios2 settings {};
  if (ioctl(handle, TCGETS2, &settings) != 0) return 0;
  return settings.c_ospeed;
}

bool SetTerminalBaudRate(int handle, uint32_t rate) {
  struct termios2 settings {};
  if (ioctl(handle, TCGETS2, &settings) != 0) return false;
  settings.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  settings.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  settings.c_ispeed = rate;
  settings.c_ospeed = rate;
  return ioctl(handle, TCSETS2, &settings) == 0;
}

}  // namespace qb::platform
