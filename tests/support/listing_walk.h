// The listing checked against binutils: every instruction line of a listing
// (address column and code column on) must show the bytes that the HEX file
// holds at its address, as avr-objcopy reads the HEX file, and the
// instruction avr-objdump decodes there, in the mnemonic and the registers.
#pragma once

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace qb::test {

// What avr-objdump shows at one byte address.
struct TObjdumpRow {
  std::string Mnemonic;  // lower case
  std::string Operands;  // without the trailing comment
};

struct TListingWalk {
  int Checked = 0;                    // instruction lines compared
  std::vector<std::string> Problems;  // one text per disagreement
};

namespace listing_walk_detail {

inline std::string Run(const std::string& command, int& status) {
  std::string out;
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) {
    status = -1;
    return out;
  }
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  status = ::pclose(p);
  return out;
}

inline std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

inline std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

inline bool IsHex(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

// The register numbers named in an operand text, in order ("R24, R30" and
// "r24, r30" both give 24, 30).
inline std::vector<int> Registers(const std::string& operands) {
  std::vector<int> out;
  for (size_t i = 0; i < operands.size(); ++i) {
    const char c = operands[i];
    if ((c != 'r' && c != 'R') ||
        (i > 0 && (std::isalnum(static_cast<unsigned char>(operands[i - 1])) != 0 || operands[i - 1] == '_')) ||
        i + 1 >= operands.size() || std::isdigit(static_cast<unsigned char>(operands[i + 1])) == 0)
      continue;
    size_t end = i + 1;
    while (end < operands.size() && std::isdigit(static_cast<unsigned char>(operands[end])) != 0) ++end;
    if (end < operands.size() && (std::isalnum(static_cast<unsigned char>(operands[end])) != 0 || operands[end] == '_'))
      continue;
    out.push_back(std::stoi(operands.substr(i + 1, end - i - 1)));
    i = end;
  }
  return out;
}

}  // namespace listing_walk_detail

// The instruction the listing shows, in the form avr-objdump prints for the
// same code: the one-register forms the listing uses (CLR, LSL, ROL, TST)
// name their register twice, the branch and bit aliases become the names
// binutils uses, and a displacement of 0 (LDD R16, Y+0) is the plain form.
inline TObjdumpRow CanonicalInstruction(const std::string& mnemonic, const std::string& operands) {
  using namespace listing_walk_detail;
  static const std::map<std::string, std::string> twice{{"clr", "eor"}, {"lsl", "add"}, {"rol", "adc"}, {"tst", "and"}};
  static const std::map<std::string, std::string> alias{{"ser", "ldi"},  {"cbr", "andi"}, {"sbr", "ori"},
                                                        {"brsh", "brcc"}, {"brlo", "brcs"}};
  TObjdumpRow r{Lower(mnemonic), operands};
  if (const auto it = twice.find(r.Mnemonic); it != twice.end()) {
    r.Mnemonic = it->second;
    r.Operands = operands + ", " + operands;
  } else if (const auto a = alias.find(r.Mnemonic); a != alias.end()) {
    r.Mnemonic = a->second;
  }
  if (r.Mnemonic == "ldd" || r.Mnemonic == "std") {
    // "R16, Y+0" or "Y+0, R16"
    const size_t plus = operands.find('+');
    const std::string displacement =
        plus == std::string::npos ? std::string() : operands.substr(plus + 1, operands.find(',', plus) - plus - 1);
    if (displacement == "0") r.Mnemonic = r.Mnemonic == "ldd" ? "ld" : "st";
  }
  return r;
}

// avr-objdump's reading of a HEX file for the architecture (avr5, avr25,
// avr6, ...): byte address -> instruction.
inline std::map<int64_t, TObjdumpRow> ObjdumpRows(const std::string& hexFile, const std::string& architecture,
                                                  std::string& error) {
  using namespace listing_walk_detail;
  std::map<int64_t, TObjdumpRow> rows;
  int status = 0;
  const std::string dump = Run("avr-objdump -D -m " + architecture + " -b ihex " + Quote(hexFile), status);
  if (status != 0) {
    error = "avr-objdump failed: " + dump;
    return rows;
  }
  std::istringstream in(dump);
  for (std::string line; std::getline(in, line);) {
    // "  1a:\t0e 94 34 00 \tcall\t0x68\t; 0x68"
    const size_t colon = line.find(":\t");
    if (colon == std::string::npos) continue;
    std::string address = line.substr(0, colon);
    address.erase(0, address.find_first_not_of(' '));
    if (!IsHex(address)) continue;
    const size_t tab = line.find('\t', colon + 2);
    if (tab == std::string::npos) continue;
    std::string text = line.substr(tab + 1);
    text = text.substr(0, text.find(';'));
    const size_t split = text.find_first_of("\t ");
    TObjdumpRow row{Lower(text.substr(0, split)), split == std::string::npos ? std::string() : text.substr(split + 1)};
    rows[std::stoll(address, nullptr, 16)] = row;
  }
  if (rows.empty()) error = "avr-objdump decoded nothing: " + dump;
  return rows;
}

// The HEX file as a flat image from address 0, through avr-objcopy.
inline std::string BinaryImage(const std::string& hexFile, std::string& error) {
  using namespace listing_walk_detail;
  const std::string bin = hexFile + ".walk.bin";
  int status = 0;
  const std::string out = Run("avr-objcopy -I ihex -O binary " + Quote(hexFile) + " " + Quote(bin), status);
  if (status != 0) {
    error = "avr-objcopy failed: " + out;
    return {};
  }
  std::ifstream in(bin, std::ios::binary);
  std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  std::remove(bin.c_str());
  return image;
}

inline std::vector<std::string> ReadListingLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Walks the listing's instruction lines: "0x" + byte address + TAB + "0x" +
// the code bytes from the last to the first + blanks + TAB + mnemonic and
// operands. Constant data lines ("0x0201 ;_table+0") are not instructions.
inline TListingWalk WalkListing(const std::vector<std::string>& listing, const std::string& image,
                                const std::map<int64_t, TObjdumpRow>& rows) {
  using namespace listing_walk_detail;
  TListingWalk walk;
  for (const std::string& l : listing) {
    if (l.compare(0, 2, "0x") != 0) continue;
    const size_t tab = l.find('\t');
    if (tab == std::string::npos || !IsHex(l.substr(2, tab - 2)) || l.compare(tab + 1, 2, "0x") != 0) continue;
    const size_t codeEnd = l.find(' ', tab + 3);
    if (codeEnd == std::string::npos) continue;
    const std::string code = l.substr(tab + 3, codeEnd - tab - 3);
    const size_t textAt = l.find_first_not_of(' ', codeEnd);
    if (textAt == std::string::npos || l[textAt] == ';') continue;  // constant data
    if (l[textAt] != '\t' || (code.size() != 4 && code.size() != 8) || !IsHex(code)) {
      walk.Problems.push_back("not an instruction line: " + l);
      continue;
    }
    // Two blanks after a two-byte code, so that the texts line up.
    if (textAt - codeEnd != (code.size() == 4 ? 4u : 2u)) walk.Problems.push_back("code column misaligned: " + l);
    ++walk.Checked;
    const int64_t at = std::stoll(l.substr(2, tab - 2), nullptr, 16);
    const size_t bytes = code.size() / 2;
    bool same = static_cast<uint64_t>(at) + bytes <= image.size();
    for (size_t k = 0; same && k < bytes; ++k) {
      const auto b = static_cast<uint8_t>(std::stoi(code.substr(code.size() - 2 * (k + 1), 2), nullptr, 16));
      same = b == static_cast<uint8_t>(image[static_cast<size_t>(at) + k]);
    }
    if (!same) {
      walk.Problems.push_back("the HEX file holds other bytes: " + l);
      continue;
    }
    const std::string text = l.substr(textAt + 1);
    const size_t split = text.find_first_of("\t ");
    std::string operands = split == std::string::npos ? std::string() : text.substr(split);
    operands.erase(0, operands.find_first_not_of("\t "));
    const TObjdumpRow ours = CanonicalInstruction(text.substr(0, split), operands);
    const auto it = rows.find(at);
    if (it == rows.end()) {
      walk.Problems.push_back("avr-objdump shows no instruction at this address: " + l);
    } else if (ours.Mnemonic != it->second.Mnemonic) {
      walk.Problems.push_back("avr-objdump reads " + it->second.Mnemonic + " " + it->second.Operands + ": " + l);
    } else if (Registers(ours.Operands) != Registers(it->second.Operands)) {
      walk.Problems.push_back("avr-objdump names other registers (" + it->second.Operands + "): " + l);
    }
  }
  return walk;
}

// The whole check of a built program's listing.
inline TListingWalk WalkListingFiles(const std::string& hexFile, const std::string& listFile,
                                     const std::string& architecture) {
  TListingWalk walk;
  std::string error;
  const std::string image = BinaryImage(hexFile, error);
  const std::map<int64_t, TObjdumpRow> rows = error.empty() ? ObjdumpRows(hexFile, architecture, error)
                                                            : std::map<int64_t, TObjdumpRow>{};
  if (!error.empty()) {
    walk.Problems.push_back(error);
    return walk;
  }
  const std::vector<std::string> listing = ReadListingLines(listFile);
  if (listing.empty()) {
    walk.Problems.push_back("no listing in " + listFile);
    return walk;
  }
  return WalkListing(listing, image, rows);
}

}  // namespace qb::test
