// The files a user hands a programmer by mistake in place of a program's
// Intel HEX file, each under a name ending in ".hex": an empty file, an end
// record alone, the raw flash image avr-objcopy makes of a program, the
// program's ELF file as avr-gcc links it, a text, and a HEX file with one
// byte beyond a flash of the size given. Every one of them is to be refused
// before anything reaches the chip or the board.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "run_tool.h"
#include "devkit/scratch.h"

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
  char record[64];
  const unsigned upper = flashBytes >> 16, low = flashBytes & 0xFFFF;
  std::snprintf(record, sizeof record, ":02000004%04X%02X\r\n:01%04X0055%02X\r\n", upper,
                (0x100 - ((2 + 4 + (upper >> 8) + (upper & 0xFF)) & 0xFF)) & 0xFF, low,
                (0x100 - ((1 + (low >> 8) + (low & 0xFF) + 0x55) & 0xFF)) & 0xFF);
  return {
      {"an empty file", write("empty.hex", "")},
      {"an end record alone", write("end-only.hex", ":00000001FF\r\n")},
      {"a raw flash image", write("image.hex", read(bin))},
      {"an ELF file", write("program.hex", read(elf))},
      {"a text", write("notes.hex", "Blink the LED on PB5 twice a second.\r\n")},
      {"a program larger than the flash", write("large.hex", ":0100000042BD\r\n" + std::string(record) + ":00000001FF\r\n")},
  };
}

}  // namespace qb::test
