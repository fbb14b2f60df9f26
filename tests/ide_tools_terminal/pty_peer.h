// The other end of a serial line: the master side of a pseudo-terminal whose
// slave the program under test opens.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>

namespace qb::test {

// The other end of the line.
class TPeer {
 public:
  TPeer() {
    FMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (FMaster < 0 || ::grantpt(FMaster) != 0 || ::unlockpt(FMaster) != 0) throw std::runtime_error("no pty");
    FSlave = ::ptsname(FMaster);
  }
  ~TPeer() { Close(); }
  const std::string& Slave() const { return FSlave; }
  void Send(const std::string& bytes) { ASSERT_EQ(::write(FMaster, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  // Everything the terminal sent, once at least `count` bytes are there.
  std::string Receive(size_t count) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (FGot.size() < count && std::chrono::steady_clock::now() < give_up) {
      pollfd wait{FMaster, POLLIN, 0};
      if (::poll(&wait, 1, 100) <= 0) continue;
      char buf[4096];
      const ssize_t n = ::read(FMaster, buf, sizeof buf);
      if (n > 0) FGot.append(buf, size_t(n));
    }
    return FGot;
  }
  // What arrived without waiting for more.
  std::string Pending() {
    char buf[4096];
    for (ssize_t n; (n = ::read(FMaster, buf, sizeof buf)) > 0;) FGot.append(buf, size_t(n));
    return FGot;
  }
  void Close() {
    if (FMaster >= 0) ::close(FMaster);
    FMaster = -1;
  }

 private:
  int FMaster = -1;
  std::string FSlave, FGot;
};

}  // namespace qb::test
