// A device's factory fuse bytes as avr-libc gives them (LFUSE_DEFAULT, or
// FUSE_DEFAULT for a device with one fuse byte, HFUSE_DEFAULT,
// EFUSE_DEFAULT), computed by avr-gcc itself: the macros go into constants
// of a small C file compiled to assembly, whose ".byte" lines are read back.
#pragma once

#include <cctype>
#include <cstdio>
#include <cstdlib>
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

// Where avr-libc puts a device's fuse bits: the bit name ("RSTDISBL") to
// the byte ("LOW", "HIGH", "EXTENDED") and the bit. The device's own io
// header (the one avr-gcc includes for it) is read in order: its
// FUSE_<name> (unsigned char)~_BV(n) lines, each group closed by the
// L/H/EFUSE_DEFAULT (or FUSE_DEFAULT) line of its byte.
inline std::map<std::string, std::pair<std::string, int>> AvrLibcFuseBits(const std::string& device) {
  std::map<std::string, std::pair<std::string, int>> bits;
  std::string mcu;
  for (char c : device) mcu += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::filesystem::path dir = ProgramScratch() / "avr-libc-fuses";
  std::filesystem::create_directories(dir);
  const std::filesystem::path source = dir / "io.c";
  if (!std::filesystem::exists(source)) {
    FILE* out = std::fopen(source.c_str(), "w");
    if (!out) return bits;
    std::fputs("#include <avr/io.h>\n", out);
    std::fclose(out);
  }
  const TToolRun deps = RunTool({"avr-gcc", "-mmcu=" + mcu, "-M", source.string()});
  if (deps.Code != 0) return bits;
  std::string header;
  for (size_t at = deps.Output.find("/avr/io"); at != std::string::npos; at = deps.Output.find("/avr/io", at + 1)) {
    size_t from = deps.Output.find_last_of(" \t\n", at) + 1, to = deps.Output.find_first_of(" \t\n\\", at);
    const std::string path = deps.Output.substr(from, to == std::string::npos ? std::string::npos : to - from);
    if (path.size() > 5 && path.substr(path.size() - 5) != "/io.h") header = path;
  }
  FILE* in = std::fopen(header.c_str(), "r");
  if (!in) return bits;
  std::map<std::string, int> group;
  char line[512];
  while (std::fgets(line, sizeof line, in)) {
    std::string text = line;
    const size_t define = text.find("#define");
    if (define == std::string::npos) continue;
    std::string rest = text.substr(define + 7);
    rest.erase(0, rest.find_first_not_of(" \t"));
    const std::string name = rest.substr(0, rest.find_first_of(" \t"));
    if (name.rfind("FUSE_", 0) == 0 && name != "FUSE_MEMORY_SIZE" && name != "FUSE_DEFAULT") {
      const size_t bv = rest.find("_BV(");
      if (bv != std::string::npos && rest.find('~') != std::string::npos && rest.find('~') < bv)
        group[name.substr(5)] = std::atoi(rest.c_str() + bv + 4);
    } else if (name == "LFUSE_DEFAULT" || name == "HFUSE_DEFAULT" || name == "EFUSE_DEFAULT" || name == "FUSE_DEFAULT") {
      const std::string byte = name[0] == 'H' ? "HIGH" : name[0] == 'E' ? "EXTENDED" : "LOW";
      for (const auto& [bit, number] : group) bits[bit] = {byte, number};
      group.clear();
    }
  }
  std::fclose(in);
  return bits;
}

}  // namespace qb::test
