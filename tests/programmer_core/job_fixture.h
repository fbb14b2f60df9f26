// A gcc-avr program as an Intel HEX file and its flash image (made once per
// test program; srec_cat fills the gaps), for the job tests.
#pragma once

#include <filesystem>
#include <string>

#include "tests/programmer_core/prog_fixture.h"
#include "tests/support/run_tool.h"
#include "devkit/scratch.h"

namespace qb::programmer::test {

struct TGccProgram {
  std::string Hex;    // the HEX file
  std::string Image;  // 32768 bytes: the flash after writing it
};

inline const TGccProgram& GccProgram() {
  static const TGccProgram program = [] {
    TGccProgram p;
    const std::filesystem::path dir = qb::test::ProgramScratch() / "gcc-program";
    std::filesystem::create_directories(dir);
    const auto src = dir / "p.c", elf = dir / "p.elf", hex = dir / "p.hex", bin = dir / "p.bin";
    WriteText(src,
              "#include <avr/io.h>\n"
              "const unsigned char table[300] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};\n"
              "int main(void) {\n  DDRB = 0xFF;\n  for (unsigned i = 0;; ++i) PORTB = table[i % sizeof table];\n}\n");
    if (qb::test::RunTool({"avr-gcc", "-mmcu=atmega328p", "-Os", "-o", elf.string(), src.string()}).Code != 0 ||
        qb::test::RunTool({"avr-objcopy", "-O", "ihex", "-R", ".eeprom", elf.string(), hex.string()}).Code != 0 ||
        qb::test::RunTool({"srec_cat", hex.string(), "-intel", "-fill", "0xFF", "0", "32768", "-o", bin.string(),
                           "-binary"})
                .Code != 0)
      return p;
    p.Hex = hex.string();
    p.Image = ReadText(bin);
    return p;
  }();
  return program;
}

}  // namespace qb::programmer::test
