// Loading project files whose list sections are large or claim to be: the
// 92-byte project with Count=1000000000 and one key File999999999, and
// projects whose FILES or OTHER_FILES section holds 10,000 to 40,000 keys
// (files that exist), loaded by the IDE's project loader; beside them the
// INI engine alone reading every key of a section by name. Reported in
// milliseconds; the time per key should stay the same as the sections
// grow. `bench_project_load [KEYS ...]` sets the section sizes (default
// 10000 20000 40000). Exits with 1 when a load fails or lists the wrong
// number of files.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "ide/projects/project.h"
#include "platform/ini.h"

namespace fs = std::filesystem;

namespace {

double Milliseconds(const std::chrono::steady_clock::time_point& from) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Loads a project and checks how many entries the list got.
bool Load(const fs::path& file, const char* what, size_t keys, int32_t expected, bool other) {
  qb::ide::TIdeProject project;
  const auto start = std::chrono::steady_clock::now();
  const bool ok = project.LoadFromFile(file.string());
  const double ms = Milliseconds(start);
  const int32_t got = other ? project.OtherFiles.Count() : project.Files.Count();
  std::printf("%-34s %7zu keys %10.1f ms %8.2f us a key\n", what, keys, ms, keys ? ms * 1000 / double(keys) : 0.0);
  if (!ok || got != expected) {
    std::printf("  wrong: loaded %d, %d entries instead of %d\n", ok, got, expected);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<size_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(size_t(std::strtoul(argv[i], nullptr, 10)));
  if (sizes.empty()) sizes = {10000, 20000, 40000};
  const fs::path dir = fs::temp_directory_path() / ("bench_project_load." + std::to_string(::getpid()));
  fs::create_directories(dir);
  bool ok = true;

  Write(dir / "main.qbas", "program main\r\nend.\r\n");
  Write(dir / "huge.qbpav",
        "[DEVICE]\r\nName=ATmega16\r\nClock=8000000\r\n[FILES]\r\nCount=1000000000\r\nFile999999999=main.qbas\r\n");
  ok = Load(dir / "huge.qbpav", "Count=1000000000, one key", 1, 1, false) && ok;

  for (const size_t n : sizes) {
    std::string files = "[DEVICE]\r\nName=ATmega16\r\n[FILES]\r\nCount=" + std::to_string(n) + "\r\n";
    std::string other = "[DEVICE]\r\nName=ATmega16\r\n[OTHER_FILES]\r\nCount=" + std::to_string(n) + "\r\n";
    for (size_t i = 0; i < n; ++i) {
      const std::string name = "u" + std::to_string(i) + ".qbas";
      if (!fs::exists(dir / name)) Write(dir / name, "unit u\r\nend.\r\n");
      files += "File" + std::to_string(i) + "=" + name + "\r\n";
      other += "File" + std::to_string(i) + "=" + name + "\r\n";
    }
    Write(dir / "files.qbpav", files);
    Write(dir / "other.qbpav", other);
    ok = Load(dir / "files.qbpav", "FILES (sources, resolved)", n, int32_t(n), false) && ok;
    ok = Load(dir / "other.qbpav", "OTHER_FILES", n, int32_t(n), true) && ok;

    qb::platform::TIniFile ini;
    const auto start = std::chrono::steady_clock::now();
    ini.LoadFromText(files);
    size_t found = 0;
    for (size_t i = 0; i < n; ++i) found += !ini.ReadString("files", "file" + std::to_string(i), "").empty();
    const double ms = Milliseconds(start);
    std::printf("%-34s %7zu keys %10.1f ms %8.2f us a key\n", "INI engine: parse, read every key", n, ms,
                ms * 1000 / double(n));
    if (found != n) {
      std::printf("  wrong: %zu keys found\n", found);
      ok = false;
    }
  }
  fs::remove_all(dir);
  return ok ? 0 : 1;
}
