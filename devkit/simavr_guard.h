// simavr for the tests and tools that run a program in it, kept inside its
// own memories when the program runs wild.
//
// A program that runs wild (a return through an overwritten stack, a jump
// into nowhere, a pointer gone astray) makes simavr read or write the
// process's memory past its buffers, and a fault there takes the whole test
// program down, hiding every test after the wild program:
// - simavr reports a data address past the RAM as a crash of the core but
//   still makes the access, up to 64 KB past its buffer of the RAM's size
//   (SimavrWidenData gives every 16-bit address room);
// - it fetches the next opcode, and reads (LPM, ELPM) or writes (SPM) the
//   flash at RAMPZ:Z, without a bound (an ELPM at 0xFFFFFF on a 256 KB
//   device faults at once): each step is looked at first (SimavrStep), and
//   one that would leave the flash is not taken.
// The run then ends with the reason, as one that crashed the core does.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" {
#include <sim_avr.h>
}

namespace qb::test {

// After avr_init: the data memory buffer replaced by one that holds every
// 16-bit address (and a little more, for a word read at the last); simavr
// frees it at avr_terminate as its own.
inline void SimavrWidenData(avr_t* avr) {
  constexpr size_t kRoom = 0x10000 + 0x100;
  auto* wide = static_cast<uint8_t*>(std::calloc(kRoom, 1));
  if (wide == nullptr) return;
  std::memcpy(wide, avr->data, size_t(avr->ramend) + 1);
  std::free(avr->data);
  avr->data = wide;
}

// Why simavr must not run the instruction at its program counter; empty
// when it may.
inline std::string SimavrStepLeavesFlash(const avr_t* avr) {
  const uint32_t flashBytes = avr->flashend + 1;
  char text[96];
  if (avr->pc + 1 >= flashBytes) {
    std::snprintf(text, sizeof text, "the program ran out of the flash (PC 0x%X)", static_cast<unsigned>(avr->pc));
    return text;
  }
  const uint16_t op = static_cast<uint16_t>(avr->flash[avr->pc] | avr->flash[avr->pc + 1] << 8);
  const bool lpm = op == 0x95C8 || (op & 0xFE0E) == 0x9004;   // LPM; LPM Rd,Z and Z+
  const bool elpm = op == 0x95D8 || (op & 0xFE0E) == 0x9006;  // ELPM; ELPM Rd,Z and Z+
  const bool spm = op == 0x95E8 || op == 0x95F8;              // SPM; SPM Z+
  if (!lpm && !elpm && !spm) return {};
  uint32_t z = static_cast<uint32_t>(avr->data[30] | avr->data[31] << 8);
  if (!lpm && avr->rampz != 0) z |= static_cast<uint32_t>(avr->data[avr->rampz]) << 16;
  if (z < flashBytes) return {};
  std::snprintf(text, sizeof text, "the program %s the flash past its end (Z 0x%X at PC 0x%X)",
                spm ? "writes" : "reads", static_cast<unsigned>(z), static_cast<unsigned>(avr->pc));
  return text;
}

// Runs one instruction; simavr's state after it (cpu_Crashed, with `why`
// set, when the step was not taken or the core crashed).
inline int SimavrStep(avr_t* avr, std::string& why) {
  why = SimavrStepLeavesFlash(avr);
  if (!why.empty()) return cpu_Crashed;
  const int state = avr_run(avr);
  if (state == cpu_Crashed) why = "simavr's core crashed (a data address outside the RAM, a bad jump)";
  if (state == cpu_Done) why = "simavr stopped";
  return state;
}

}  // namespace qb::test
