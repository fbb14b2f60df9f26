// What the program suite reads beside a built program: the listing's symbol
// list (where the linker put each global), the disassembly map (which word
// addresses hold instructions), and the checks over the image built on them.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/model/mcu_info.h"
#include "compiler/sim/intel_hex.h"
#include "tests/support/code_verify.h"
#include "tests/support/program_run.h"

namespace qb::test {

struct TPlaced {
  int64_t Address = -1;
  int64_t Size = 0;
};

// Reads the symbol list at the end of a listing: "0x" + address, the size in
// brackets, the assembler name. Routines, variables and constants share one
// map (their assembler names do not clash).
inline std::map<std::string, TPlaced> ReadListingSymbols(const std::string& listFile) {
  std::map<std::string, TPlaced> out;
  std::ifstream in(listFile, std::ios::binary);
  std::string line;
  bool inList = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "Symbol List:") inList = true;
    if (!inList || line.rfind("0x", 0) != 0) continue;
    std::istringstream s(line);
    std::string address, size, name;
    s >> address >> size >> name;
    if (name.empty() || size.size() < 3) continue;
    TPlaced p;
    p.Address = std::stoll(address, nullptr, 16);
    p.Size = std::stoll(size.substr(1, size.size() - 2));
    out[name] = p;
  }
  return out;
}

// The disassembly map: pairs of 32-bit little-endian (word address, listing
// line), one per instruction word.
inline std::vector<std::pair<int64_t, int64_t>> ReadDisassemblyMap(const std::string& mapFile) {
  std::vector<std::pair<int64_t, int64_t>> out;
  std::ifstream in(mapFile, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto u32 = [&bytes](size_t at) {
    return static_cast<int64_t>(static_cast<int32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                                     static_cast<uint32_t>(bytes[at + 3]) << 24));
  };
  for (size_t at = 0; at + 8 <= bytes.size(); at += 8) out.emplace_back(u32(at), u32(at + 4));
  return out;
}

// The runs of consecutive word addresses that hold instructions.
inline std::vector<TCodeRange> CodeRangesOf(const std::vector<std::pair<int64_t, int64_t>>& map) {
  std::vector<int64_t> words;
  for (const auto& [word, line] : map)
    if (line >= 0) words.push_back(word);
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  std::vector<TCodeRange> ranges;
  for (int64_t w : words) {
    if (!ranges.empty() && ranges.back().Start + ranges.back().Words == w) {
      ++ranges.back().Words;
    } else {
      ranges.push_back({"code from word " + std::to_string(w), w, 1});
    }
  }
  return ranges;
}

inline std::unique_ptr<TMcuInfoAvr> LoadDeviceDescription(const std::string& device) {
  auto mcu = std::make_unique<TMcuInfoAvr>();
  if (!mcu->LoadFromFile(std::string(QB_COMPILER_DIR) + "/Defs/" + device + ".qlk")) return nullptr;
  return mcu;
}

// The image verifier over a program built with -DBG: every instruction the
// disassembly map names is one the device has, and no relative target lies
// outside the flash.
inline std::vector<std::string> VerifyBuiltImage(const TBuiltProgram& b, const std::string& name) {
  const std::unique_ptr<TMcuInfoAvr> mcu = LoadDeviceDescription(b.Device);
  if (!mcu) return {"no device description for " + b.Device};
  THexImage image;
  const std::string error = LoadIntelHexFile(b.HexFile, image);
  if (!error.empty()) return {error};
  const auto ranges = CodeRangesOf(ReadDisassemblyMap(b.Folder + name + ".dlt"));
  if (ranges.empty()) return {"the disassembly map names no code"};
  return VerifyCode(image.Bytes, ranges, *mcu);
}

// binutils' reading of the image for a core without MOVW, LPM Rd,Z, MUL and
// JMP/CALL: the mnemonic avr-objdump gives every code word must be one such a
// core has. avr-objdump decodes every instruction whatever the -m, so the
// check is over its mnemonics (and LPM's operands).
inline std::vector<std::string> CheckWithObjdumpAvr2(const TBuiltProgram& b, const std::string& name) {
  std::string dump;
  if (RunShell("avr-objdump -m avr2 -D -b ihex " + ShellQuote(b.HexFile), dump) != 0) return {"avr-objdump failed: " + dump};
  std::map<int64_t, std::string> text;  // byte address -> mnemonic and operands
  std::istringstream in(dump);
  std::string line;
  while (std::getline(in, line)) {
    const size_t colon = line.find(":\t");
    if (colon == std::string::npos) continue;
    const std::string address = line.substr(0, colon);
    if (address.find_first_not_of(" 0123456789abcdef") != std::string::npos || address.find_first_not_of(' ') == std::string::npos)
      continue;
    const size_t tab = line.find('\t', colon + 2);
    if (tab == std::string::npos) continue;
    text[std::stoll(address, nullptr, 16)] = line.substr(tab + 1);
  }
  static const char* const kLacking[] = {"movw", "mul",   "muls",  "mulsu", "fmul", "fmuls", "fmulsu", "jmp",
                                         "call", "eijmp", "eicall", "elpm", "spm",  "break", "des",   "xch",
                                         "las",  "lac",   "lat"};
  std::vector<std::string> problems;
  const auto ranges = CodeRangesOf(ReadDisassemblyMap(b.Folder + name + ".dlt"));
  if (ranges.empty()) problems.push_back("the disassembly map names no code");
  for (const TCodeRange& r : ranges)
    for (int64_t w = r.Start; w < r.Start + r.Words; ++w) {
      const auto it = text.find(2 * w);
      if (it == text.end()) continue;  // the second word of a two-word instruction
      std::istringstream s(it->second);
      std::string mnemonic, operands;
      s >> mnemonic;
      std::getline(s, operands);
      bool bad = mnemonic == "lpm" && operands.find_first_not_of(" \t") != std::string::npos;
      for (const char* m : kLacking) bad = bad || mnemonic == m;
      if (bad || mnemonic.rfind(".word", 0) == 0 || mnemonic == "(bad)")
        problems.push_back("word " + std::to_string(w) + ": " + it->second);
    }
  return problems;
}

}  // namespace qb::test
