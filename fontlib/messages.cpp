/*
 * Builds message texts and passes reports and progress to the host's procedures, which sit in one
 * mutex-guarded record that the setters write and HostProcs copies out.
 */
#include "fontlib/messages.h"

#include <cstdarg>
#include <cstdio>

#include "fontlib/host_procs.h"

namespace glyphforge {

std::string Format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_list copy;
  va_copy(copy, args);
  // This pass measures the length. It reads a copy because vsnprintf uses up the argument list,
  // which the second pass needs again.
  const int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(out.data(), out.size() + 1, fmt, args);
  va_end(args);
  return out;
}

void ReportMessage(const std::string& message) {
  // With a copy in hand the lock is already released when the host's procedure runs, so that
  // procedure may itself set another one.
  const THostProcs procs = HostProcs();
  if (procs.Report) procs.Report(message.c_str(), procs.ReportData);
}

void ReportProgress(int32_t code) {
  const THostProcs procs = HostProcs();
  if (procs.Progress) procs.Progress(code, procs.ProgressData);
}

}  // namespace glyphforge

#include <mutex>

namespace glyphforge {
namespace {
std::mutex procsLock;
THostProcs procs;
}  // namespace

THostProcs HostProcs() {
  std::lock_guard<std::mutex> lock(procsLock);
  return procs;
}

void SetHostReport(GlyphForgeReportProc proc, void* data) {
  std::lock_guard<std::mutex> lock(procsLock);
  procs.Report = proc;
  procs.ReportData = data;
}

void SetHostProgress(GlyphForgeProgressProc proc, void* data) {
  std::lock_guard<std::mutex> lock(procsLock);
  procs.Progress = proc;
  procs.ProgressData = data;
}

}  // namespace glyphforge
