// The files a user hands a programmer by mistake in place of a program's
// Intel HEX file, each under a name ending in ".hex": an empty file, an end
// record alone, the raw flash image avr-objcopy makes of a program, the
// program's ELF file as avr-gcc links it, a text, a HEX file with one byte
// beyond a flash of the size given, and programs with data past the flash
// of their device, near and far. Every one of them is to be refused before
// anything reaches the chip or the board.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "devkit/scratch.h"
#include "tests/support/hex_records.h"
#include "tests/support/run_tool.h"

namespace qb::test {

struct TBadProgramFile {
  std::string Name;  // what it is, for the test's trace
  std::string Path;  // the file, named "*.hex"
};

inline std::vector<TBadProgramFile> BadProgramFiles(const std::filesystem::path& folder, std::uint32_t flashBytes) {
  std::filesystem::create_directories(folder);
  auto write = [&](const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = folder / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  };
  auto read = [](const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  };
  // A real program: its ELF file and its raw image, as the tools make them.
  const std::filesystem::path dir = ProgramScratch() / "bad-program-files";
  std::filesystem::create_directories(dir);
  const auto src = dir / "p.c", elf = dir / "p.elf", bin = dir / "p.bin";
  if (!std::filesystem::exists(bin)) {
    std::ofstream(src) << "#include <avr/io.h>\nint main(void) {\n  DDRB = 0xFF;\n  for (;;) PORTB ^= 1;\n}\n";
    RunTool({"avr-gcc", "-mmcu=atmega328p", "-Os", "-o", elf.string(), src.string()});
    RunTool({"avr-objcopy", "-O", "binary", elf.string(), bin.string()});
  }
  // One data byte at the first address past the flash.
  const std::string large = HexRecord(0, 0, {0x42}) + "\r\n" + Ela(static_cast<uint16_t>(flashBytes >> 16)) + "\r\n" +
                            HexRecord(0, static_cast<uint16_t>(flashBytes), {0x55}) + "\r\n" + kEof + "\r\n";
  return {
      {"an empty file", write("empty.hex", "")},
      {"an end record alone", write("end-only.hex", ":00000001FF\r\n")},
      {"a raw flash image", write("image.hex", read(bin))},
      {"an ELF file", write("program.hex", read(elf))},
      {"a text", write("notes.hex", "Blink the LED on PB5 twice a second.\r\n")},
      {"a program larger than the flash", write("large.hex", large)},
  };
}

// A one-byte program at address 0 with one more byte at `FirstPast`, the
// first address past the flash of `Device`, reached through an extended
// linear address record (type 04).
struct TPastFlashFile {
  std::string Name;
  std::string Path;
  std::string Device;
  std::uint32_t FlashBytes = 0;
  std::uint32_t FirstPast = 0;
};

inline std::vector<TPastFlashFile> PastTheFlashFiles(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  std::vector<TPastFlashFile> files = {
      {"one byte past the flash", "", "ATmega328P", 32768, 0x8000},
      {"a record at 0x100000", "", "ATmega328P", 32768, 0x100000},
      {"a record at 0x200000", "", "ATmega328P", 32768, 0x200000},
      {"an extended address past a 256 KB device", "", "ATmega2560", 262144, 0x40000},
  };
  for (TPastFlashFile& f : files) {
    char name[32];
    std::snprintf(name, sizeof name, "past-%X.hex", f.FirstPast);
    f.Path = (folder / name).string();
    std::ofstream(f.Path, std::ios::binary) << HexRecord(0, 0, {0x42}) << "\r\n"
                                           << Ela(static_cast<uint16_t>(f.FirstPast >> 16)) << "\r\n"
                                           << HexRecord(0, static_cast<uint16_t>(f.FirstPast), {0x55}) << "\r\n"
                                           << kEof << "\r\n";
  }
  return files;
}

// The data ranges srec_info reads in an Intel HEX file, each as
// {first, last} address; empty when it cannot read the file.
inline std::vector<std::pair<std::uint64_t, std::uint64_t>> SrecDataRanges(const std::string& path) {
  const TToolRun run = RunTool({"srec_info", path, "-intel"});
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
  if (run.Code != 0) return ranges;
  const std::size_t data = run.Output.find("Data:");
  if (data == std::string::npos) return ranges;
  std::istringstream in(run.Output.substr(data + 5));
  std::string first, dash, last;
  while (in >> first >> dash >> last && dash == "-")
    ranges.emplace_back(std::stoull(first, nullptr, 16), std::stoull(last, nullptr, 16));
  return ranges;
}

}  // namespace qb::test
