// Operands beyond the reach of LDD (frame offsets above 63) in arithmetic and
// comparisons, and conditions on members of a bit field, executed in the
// project's simulator (and in simavr every seventh run) against the host's
// results. The frame pointer Y is set to 0x100 and the frame variables are
// written to RAM above it.
#include <random>

#include "tests/compiler_codegen/exec_fixture.h"

namespace qb::test {
namespace test_codegen_ops_far {
namespace {

constexpr int kFrame = 0x100;

uint32_t MaskOf(int size) { return size == 4 ? 0xFFFFFFFFu : (1u << (8 * size)) - 1; }

int64_t Signed(uint32_t v, int size) {
  if (size == 1) return static_cast<int8_t>(v);
  if (size == 2) return static_cast<int16_t>(v);
  return static_cast<int32_t>(v);
}

class FarExec : public ExecTest {
 protected:
  TSymbol* Frame = nullptr;
  void SetUp() override {
    ExecTest::SetUp();
    Frame = Routine("f");
  }
  // A local of the routine at a fixed frame offset.
  TSymbol* At(int32_t offset, int32_t size, uint8_t type) {
    TSymbol* s = Local(Frame, "v" + std::to_string(offset), size, type);
    s->FrameOffset = offset;
    return s;
  }
  // Y and the bytes of a frame variable as data writes.
  static void Put(std::vector<std::pair<int, int>>& data, int32_t offset, uint32_t value, int size) {
    for (int k = 0; k < size; ++k) data.emplace_back(kFrame + offset + k, (value >> (8 * k)) & 0xFF);
  }
  // Y at the frame and SP at the top of the ATmega328P's RAM (a far read
  // keeps the status register on the stack).
  static std::vector<std::pair<int, int>> WithY() {
    return {{28, kFrame & 0xFF}, {29, kFrame >> 8}, {0x5D, 0xFF}, {0x5E, 0x08}};
  }
  // The first instruction of a program: the same status flags in both
  // simulators whatever the run before left (a far read passes them through
  // R30).
  void SameFlags() { Gen->Emit2(iSUB, TAVRCodeGen::RegOperand(27), TAVRCodeGen::RegOperand(27)); }
};

struct TWidth {
  int Size;
  int Width;
  uint8_t Type;
};
const TWidth kFarWidths[] = {{1, wiByte, tcByte},      {2, wiWord, tcWord},       {4, wiLongWord, tcLongWord},
                             {1, wiShort, tcShort},    {2, wiInteger, tcInteger}, {4, wiLongInt, tcLongInt}};

// Add, subtract and the logic operations with one or both sources far from
// Y (and one of them just inside the reach), the destination in a register
// above or below R16. A far byte read inside the carry chain must keep the
// carry: multi-byte sums and differences show it.
TEST_F(FarExec, ArithmeticWithFarSources) {
  struct Placement {
    int32_t A, B;  // frame offsets; -1: a register (R8 for A, R20 for B)
    int D;         // destination register
  } placements[] = {{100, -1, 16}, {-1, 200, 16}, {70, 300, 4}, {60, 64, 16}, {-1, 62, 10}};
  std::mt19937 random(63);
  for (const TWidth& w : kFarWidths) {
    const uint32_t mask = MaskOf(w.Size);
    for (const TBinaryOperation& o : kAddSubtractLogic) {
      for (const Placement& p : placements) {
        const size_t from = Image().Code.size();
        SameFlags();
        TSymbol* a = p.A < 0 ? Reg(8, w.Size, w.Type) : At(p.A, w.Size, w.Type);
        TSymbol* b = p.B < 0 ? Reg(20, w.Size, w.Type) : At(p.B, w.Size, w.Type);
        Apply(o.Op, Reg(p.D, w.Size, w.Type), a, b, w.Width);
        Break();
        TMachine m(Encode(from));
        for (int t = 0; t < 60; ++t) {
          const uint32_t x = (t == 0 ? mask : t == 1 ? 1 : random()) & mask;
          const uint32_t y = (t == 0 ? 1 : t == 1 ? mask : random()) & mask;
          auto data = WithY();
          if (p.A < 0) {
            for (auto& v : Bytes(8, x, w.Size)) data.push_back(v);
          } else {
            Put(data, p.A, x, w.Size);
          }
          if (p.B < 0) {
            for (auto& v : Bytes(20, y, w.Size)) data.push_back(v);
          } else {
            Put(data, p.B, y, w.Size);
          }
          ASSERT_TRUE(m.Run(data));
          ASSERT_EQ(m.Value(p.D, w.Size), o.F(x, y) & mask)
              << "op " << int(o.Op) << " width " << w.Width << " A " << p.A << " B " << p.B << ": " << x << ", " << y;
          ASSERT_EQ(m.Value(28, 2), static_cast<uint32_t>(kFrame)) << "Y moved";
        }
      }
    }
  }
}

// Every relation, as a value and as a jump, with far operands on either
// side; the signed widths compare in signed order.
TEST_F(FarExec, ComparisonsWithFarOperands) {
  const uint8_t relations[] = {opEqual, opNotEqual, opLess, opGreater, opLessEqual, opGreaterEqual};
  auto holds = [](uint8_t r, int64_t x, int64_t y) {
    switch (r) {
      case opEqual: return x == y;
      case opNotEqual: return x != y;
      case opLess: return x < y;
      case opGreater: return x > y;
      case opLessEqual: return x <= y;
      default: return x >= y;
    }
  };
  std::mt19937 random(64);
  for (const TWidth& w : kFarWidths) {
    const bool isSigned = IsSignedTypeCode(w.Type);
    const uint32_t mask = MaskOf(w.Size);
    for (const uint8_t relation : relations) {
      for (const bool asIf : {false, true}) {
        for (const bool bothFar : {false, true}) {
          const size_t from = Image().Code.size();
          SameFlags();
          TSymbol* a = At(120, w.Size, w.Type);
          TSymbol* b = bothFar ? At(250, w.Size, w.Type) : Reg(20, w.Size, w.Type);
          if (asIf) {
            const int32_t target = Labels.NewLabel();
            TinstMIR* i = Instr(ikCondJump, relation, nullptr, a, b, w.Width);
            i->Target = target;
            Gen->GenIf(*i);
            Gen->Emit2(iLDI, TAVRCodeGen::RegOperand(16), TAVRCodeGen::ImmOperand(0));
            Break();
            Gen->PlaceLabel(target);
            Gen->Emit2(iLDI, TAVRCodeGen::RegOperand(16), TAVRCodeGen::ImmOperand(0xFF));
          } else {
            Apply(relation, Reg(16, 1), a, b, w.Width);
          }
          Break();
          TMachine m(Encode(from));
          for (int t = 0; t < 50; ++t) {
            const uint32_t x = random() & mask;
            uint32_t y = random() & mask;
            if (t % 5 == 0) y = x;
            if (t % 5 == 1) y = x ^ 1;
            auto data = WithY();
            Put(data, 120, x, w.Size);
            if (bothFar) {
              Put(data, 250, y, w.Size);
            } else {
              for (auto& v : Bytes(20, y, w.Size)) data.push_back(v);
            }
            ASSERT_TRUE(m.Run(data));
            const int64_t hx = isSigned ? Signed(x, w.Size) : x, hy = isSigned ? Signed(y, w.Size) : y;
            ASSERT_EQ(m.R(16), holds(relation, hx, hy) ? 0xFF : 0)
                << "relation " << int(relation) << " width " << w.Width << (asIf ? " if" : " value")
                << (bothFar ? " both far" : "") << ": " << x << ", " << y;
          }
        }
      }
    }
  }
}

// "if member" and "if not member" on members of a bit field: one bit, three
// bits inside a byte and five bits across two bytes; held in a register, in
// RAM, in the I/O space and far in the frame. Every value of the bytes
// around the member is tried.
TEST_F(FarExec, ConditionsOnBitFieldMembers) {
  struct Member {
    int Pos, Width;
  } members[] = {{0, 1}, {5, 1}, {7, 1}, {2, 3}, {6, 5}};
  enum Where { kRegister, kRam, kIo, kFar };
  // General-purpose I/O registers of the ATmega328P: GPIOR0 (data 0x3E) in
  // reach of SBIC and SBIS, GPIOR1 and GPIOR2 (0x4A, 0x4B) for two bytes.
  auto IoAddress = [](int size) { return size == 1 ? 0x3E : 0x4A; };
  for (const Member& f : members) {
    const int size = (f.Pos & 7) + f.Width > 8 ? 2 : 1;
    const uint32_t mask = ((1u << f.Width) - 1) << f.Pos;
    for (const Where where : {kRegister, kRam, kIo, kFar}) {
      for (const uint8_t op : {opCopy, opNot}) {
        TSymbol* member = where == kRegister ? Reg(20, size)
                          : where == kRam    ? Ram(0x180, size)
                          : where == kIo     ? Io(IoAddress(size), size)
                                             : At(90, size, tcNone);
        member->OperandClass = ocField;
        member->BitPos = f.Pos;
        member->BitWidth = f.Width;
        const size_t from = Image().Code.size();
        SameFlags();
        const int32_t target = Labels.NewLabel();
        TinstMIR* i = Instr(ikCondJump, op, nullptr, member, nullptr, size == 1 ? wiByte : wiWord);
        i->Target = target;
        Gen->GenIf(*i);
        Gen->Emit2(iLDI, TAVRCodeGen::RegOperand(16), TAVRCodeGen::ImmOperand(0));
        Break();
        Gen->PlaceLabel(target);
        Gen->Emit2(iLDI, TAVRCodeGen::RegOperand(16), TAVRCodeGen::ImmOperand(0xFF));
        Break();
        TMachine m(Encode(from));
        const int base = where == kRegister ? 20 : where == kRam ? 0x180 : where == kIo ? IoAddress(size) : kFrame + 90;
        for (uint32_t v = 0; v < (size == 1 ? 256u : 65536u); v += size == 1 ? 1 : 37) {
          auto data = WithY();
          for (int k = 0; k < size; ++k) data.emplace_back(base + k, (v >> (8 * k)) & 0xFF);
          ASSERT_TRUE(m.Run(data));
          const bool set = (v & mask) != 0;
          ASSERT_EQ(m.R(16), (op == opCopy ? set : !set) ? 0xFF : 0)
              << "member at " << f.Pos << " width " << f.Width << " where " << where
              << (op == opNot ? " not" : "") << " value " << v;
        }
      }
    }
  }
}

// The value "not member": 1 when every bit of the member is clear, else 0,
// for the members and places above; the result in a register apart, in the
// member's own register and in RAM.
TEST_F(FarExec, LogicalNotOfBitFieldMembers) {
  struct Member {
    int Pos, Width;
  } members[] = {{0, 1}, {5, 1}, {7, 1}, {2, 3}, {0, 8}, {6, 5}, {3, 13}};
  enum Where { kRegister, kRam, kIo, kFar };
  auto IoAddress = [](int size) { return size == 1 ? 0x3E : 0x4A; };
  for (const Member& f : members) {
    const int size = (f.Pos & 7) + f.Width > 8 ? 2 : 1;
    const uint32_t mask = ((1u << f.Width) - 1) << f.Pos;
    for (const Where where : {kRegister, kRam, kIo, kFar}) {
      for (const int result : {16, 20, 0x190}) {
        if (result == 20 && where != kRegister) continue;
        TSymbol* member = where == kRegister ? Reg(20, size)
                          : where == kRam    ? Ram(0x180, size)
                          : where == kIo     ? Io(IoAddress(size), size)
                                             : At(90, size, tcNone);
        member->OperandClass = ocField;
        member->BitPos = f.Pos;
        member->BitWidth = f.Width;
        SCOPED_TRACE("member at " + std::to_string(f.Pos) + " width " + std::to_string(f.Width) + " where " +
                     std::to_string(where) + " into " + std::to_string(result));
        const size_t from = Image().Code.size();
        SameFlags();
        Apply(opNot, result < 32 ? Reg(result, 1, tcByte) : Ram(result, 1, tcByte), member, nullptr, wiByte);
        Break();
        TMachine m(Encode(from));
        const int base = where == kRegister ? 20 : where == kRam ? 0x180 : where == kIo ? IoAddress(size) : kFrame + 90;
        for (uint32_t v = 0; v < (size == 1 ? 256u : 65536u); v += size == 1 ? 1 : 37) {
          auto data = WithY();
          data.emplace_back(result, 0x5A);
          for (int k = 0; k < size; ++k) data.emplace_back(base + k, (v >> (8 * k)) & 0xFF);
          ASSERT_TRUE(m.Run(data));
          const int got = result < 32 ? m.R(result) : m.Sim.ReadData(result) & 0xFF;
          ASSERT_EQ(got, (v & mask) == 0 ? 1 : 0) << "member at " << f.Pos << " width " << f.Width << " where "
                                                  << where << " into " << result << " value " << v;
        }
      }
    }
  }
}

}  // namespace
}  // namespace test_codegen_ops_far
}  // namespace qb::test
