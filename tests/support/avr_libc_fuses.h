// A device's factory fuse bytes as avr-libc gives them (LFUSE_DEFAULT, or
// FUSE_DEFAULT for a device with one fuse byte, HFUSE_DEFAULT,
// EFUSE_DEFAULT), computed by avr-gcc itself: the macros go into constants
// of a small C file compiled to assembly, whose ".byte" lines are read back.
#pragma once

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "run_tool.h"
#include "devkit/scratch.h"

namespace qb::test {

// Byte name ("LOW", "HIGH", "EXTENDED") to value; empty when avr-gcc does
// not know the device or gives no default.
inline std::map<std::string, int> AvrLibcFuseDefaults(const std::string& device) {
  std::map<std::string, int> bytes;
  std::string mcu;
  for (char c : device) mcu += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::filesystem::path dir = ProgramScratch() / "avr-libc-fuses";
  std::filesystem::create_directories(dir);
  const std::filesystem::path source = dir / "defaults.c";
  if (!std::filesystem::exists(source)) {
    FILE* out = std::fopen(source.c_str(), "w");
    if (!out) return bytes;
    std::fputs(
        "#include <avr/io.h>\n"
        "#if defined(LFUSE_DEFAULT)\nconst unsigned char qb_LOW = LFUSE_DEFAULT;\n"
        "#elif defined(FUSE_DEFAULT)\nconst unsigned char qb_LOW = FUSE_DEFAULT;\n#endif\n"
        "#ifdef HFUSE_DEFAULT\nconst unsigned char qb_HIGH = HFUSE_DEFAULT;\n#endif\n"
        "#ifdef EFUSE_DEFAULT\nconst unsigned char qb_EXTENDED = EFUSE_DEFAULT;\n#endif\n",
        out);
    std::fclose(out);
  }
  const TToolRun run = RunTool({"avr-gcc", "-mmcu=" + mcu, "-S", "-o", "-", source.string()});
  if (run.Code != 0) return bytes;
  for (const char* name : {"LOW", "HIGH", "EXTENDED"}) {
    const std::string label = std::string("qb_") + name + ":";
    size_t at = run.Output.find(label);
    if (at == std::string::npos) continue;
    at = run.Output.find(".byte", at);
    if (at == std::string::npos) continue;
    bytes[name] = std::stoi(run.Output.substr(at + 5), nullptr, 0) & 0xFF;
  }
  return bytes;
}

}  // namespace qb::test
