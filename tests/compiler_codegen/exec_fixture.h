// Execution of generated code: the records a test generated are encoded with
// the project's encoder (labels resolved among themselves), closed by BREAK
// and run in the project's simulator from given register and data values.
// Where simavr is installed, every seventh run is repeated in simavr and the
// registers and the data written must agree.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "compiler/isa/encoding.h"
#include "compiler/sim/avr_simulator.h"
#include "compiler/sim/intel_hex.h"
#include "compiler/sim/sim_device.h"
#include "tests/compiler_codegen/ops_fixture.h"

#if defined(QB_HAVE_SIMAVR)
extern "C" {
#include <sim_avr.h>
}
#endif

namespace qb::test {

// Add, subtract and the logic operations with their results on the host.
struct TBinaryOperation {
  uint8_t Op;
  uint32_t (*F)(uint32_t, uint32_t);
};
inline const TBinaryOperation kAddSubtractLogic[] = {
    {opAdd, [](uint32_t a, uint32_t b) { return a + b; }},
    {opSub, [](uint32_t a, uint32_t b) { return a - b; }},
    {opAnd, [](uint32_t a, uint32_t b) { return a & b; }},
    {opOr, [](uint32_t a, uint32_t b) { return a | b; }},
    {opXor, [](uint32_t a, uint32_t b) { return a ^ b; }}};

class ExecTest : public OpsTest {
 protected:
  // A program made of the records from a record index on.
  struct TProgram {
    std::vector<uint8_t> Bytes;
    std::set<int64_t> Stops;  // word addresses of the BREAKs
  };

  // D := a op b through the operation table, without a transcript.
  void Apply(uint8_t op, TSymbol* d, TSymbol* a, TSymbol* b, int width) {
    TinstMIR* i = Instr(ikAssign, op, d, a, b, width);
    (Gen.get()->*(Gen->OperationTable[op]))(*i);
  }

  // Appends BREAK; a label placed with Stop() before it is a second exit.
  void Break() { Gen->Emit0(iBREAK); }

  TProgram Encode(size_t from) {
    class Resolver : public TRecordResolver {
     public:
      std::map<int32_t, int64_t> LabelWords;
      int64_t LabelOffset(int32_t label) const override {
        auto it = LabelWords.find(label);
        return it != LabelWords.end() ? it->second : 0;
      }
    } resolver;
    const auto& code = Image().Code;
    std::vector<int64_t> word(code.size() + 1, 0);
    for (size_t n = from; n < code.size(); ++n) {
      const TCodeStruct& r = *code[n];
      if (r.Kind == rkLabel) resolver.LabelWords[r.Value1] = word[n];
      word[n + 1] = word[n] + (r.Kind == rkInstruction ? InstructionWords(r.Instruction) : 0);
    }
    TProgram p;
    for (size_t n = from; n < code.size(); ++n) {
      const TCodeStruct& r = *code[n];
      if (r.Kind != rkInstruction) continue;
      if (r.Instruction == iBREAK) p.Stops.insert(word[n]);
      uint8_t out[4] = {0, 0, 0, 0};
      const TEncodeResult result = EncodeRecord(r, out, 0, word[n] * 2, resolver);
      EXPECT_EQ(result.Error, TEncodeError::None) << "record " << n << " does not encode";
      p.Bytes.insert(p.Bytes.end(), out, out + result.Size);
    }
    return p;
  }

  // A simulator holding the program (and simavr holding it too).
  struct TMachine {
    TAVRSimulator Sim;
    std::set<int64_t> Stops;
    int Runs = 0;
#if defined(QB_HAVE_SIMAVR)
    avr_t* Avr = nullptr;
#endif
    explicit TMachine(const TProgram& p) : Sim(*FindBuiltinSimDevice("ATmega328P")), Stops(p.Stops) {
      THexImage image;
      image.Bytes = p.Bytes;
      image.Present.assign(p.Bytes.size(), 1);
      Sim.LoadFlashImage(image);
#if defined(QB_HAVE_SIMAVR)
      Avr = avr_make_mcu_by_name("atmega328p");
      if (Avr != nullptr) {
        avr_init(Avr);
        std::vector<uint8_t> code = p.Bytes;
        avr_loadcode(Avr, code.data(), static_cast<uint32_t>(code.size()), 0);
      }
#endif
    }
    ~TMachine() {
#if defined(QB_HAVE_SIMAVR)
      if (Avr != nullptr) {
        avr_terminate(Avr);
        std::free(Avr);
      }
#endif
    }
    TMachine(const TMachine&) = delete;
    TMachine& operator=(const TMachine&) = delete;

    // Runs from address 0 after the data writes (registers are data
    // addresses 0-31); false when no BREAK was reached.
    bool Run(std::initializer_list<std::pair<int, int>> data, int budget = 2000) {
      return Run(std::vector<std::pair<int, int>>(data), budget);
    }
    bool Run(const std::vector<std::pair<int, int>>& data, int budget = 2000) {
      for (auto [a, v] : data) Sim.WriteData(a, v);
      Sim.SetPC(0);
      bool stopped = false;
      for (int n = 0; n < budget && !stopped; ++n) {
        if (Stops.count(Sim.ProgramCounter)) {
          stopped = true;
        } else if (Sim.Step() != 0) {
          return false;
        }
      }
      if (stopped && Runs++ % 7 == 0) CompareWithSimavr(data, budget);
      return stopped;
    }
    void CompareWithSimavr(const std::vector<std::pair<int, int>>& data, int budget) {
#if defined(QB_HAVE_SIMAVR)
      if (Avr == nullptr) return;
      for (int a = 0; a < 32; ++a) Avr->data[a] = 0;
      for (auto [a, v] : data) Avr->data[a] = static_cast<uint8_t>(v);
      Avr->pc = 0;
      int n = 0;
      while (n++ < budget && !Stops.count(static_cast<int64_t>(Avr->pc / 2))) avr_run(Avr);
      ASSERT_TRUE(Stops.count(static_cast<int64_t>(Avr->pc / 2))) << "simavr did not reach a BREAK";
      for (int r = 0; r < 32; ++r) ASSERT_EQ(Avr->data[r], Sim.Register(r)) << "R" << r << " in simavr";
      for (auto [a, v] : data) ASSERT_EQ(Avr->data[a], Sim.ReadData(a) & 0xFF) << "data " << a << " in simavr";
#else
      (void)data;
      (void)budget;
#endif
    }
    int R(int n) const { return Sim.Register(n); }
    uint32_t Value(int reg, int size) const {
      uint32_t v = 0;
      for (int k = size - 1; k >= 0; --k) v = v << 8 | Sim.Register(reg + k);
      return v;
    }
    int Data(int address) { return Sim.ReadData(address) & 0xFF; }
  };

  // Register writes for a value of size bytes from register reg on.
  static std::vector<std::pair<int, int>> Bytes(int reg, uint32_t value, int size) {
    std::vector<std::pair<int, int>> out;
    for (int k = 0; k < size; ++k) out.emplace_back(reg + k, (value >> (8 * k)) & 0xFF);
    return out;
  }
};

}  // namespace qb::test
