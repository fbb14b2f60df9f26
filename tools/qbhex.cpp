// qbhex: the byte image the bootloader would upload for an Intel HEX file.
//   qbhex avr|pic|stm32|msp432|cec FILE.hex [OUT.bin]
// Prints the image length and writes the image to OUT.bin; a file that
// fails its checks prints the reader's message and exits with 1.
#include <cstdio>
#include <exception>
#include <string>

#include "bootloader/core/hex_image.h"
#include "platform/paths.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: qbhex avr|pic|stm32|msp432|cec FILE.hex [OUT.bin]\n");
    return 2;
  }
  auto image = qb::bootloader::MakeHexImage(argv[1]);
  if (!image) {
    std::fprintf(stderr, "qbhex: unknown family '%s' (avr, pic, stm32, msp432 or cec)\n", argv[1]);
    return 2;
  }
  try {
    if (!image->LoadFromFile(argv[2])) {
      std::fprintf(stderr, "File not found: %s\n", argv[2]);
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  std::printf("%zu\n", image->Data.size());
  if (argc == 4) {
    const std::string bytes(image->Data.begin(), image->Data.end());
    if (!qb::platform::WriteFileReplacing(argv[3], bytes)) {
      std::fprintf(stderr, "qbhex: cannot write '%s'\n", argv[3]);
      return 1;
    }
  }
  return 0;
}
