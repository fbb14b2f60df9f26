// A compiler bound to a device of the build's compiler folder: its
// description (.qlk) and the symbols of its generated definition unit, read
// line by line into a build context, so that register names, bits and
// constants resolve as they do in a build.
#pragma once

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/ir/mir_dump.h"
#include "compiler/model/mcu_info.h"
#include "compiler/model/symbol_utils.h"
#include "test_frame_support.h"

namespace qb::testing_support {

// Turns a device's definition unit into symbol lists and gives tests a compiler that resolves
// names against them. UseDevice loads the device description and the definitions, then hands c
// plain pointers to both, while the fixture keeps ownership. CompileProgram then runs a source
// text through c, and the remaining helpers read the instructions and messages it produced.
// UseDevice has to come before CompileProgram when a program depends on device names.
class DefinitionContext : public IBuildContextSymbols {
 public:
  // Load fills only symbols and registers; the other three lists stay empty. A variable or bit is
  // entered in both as the same object taken from pool, a constant in symbols alone.
  TMyHashedStringList symbols, routines, types, registers, modules;
  TSymbolPool pool;

  TMyHashedStringList* DeviceSymbols() override { return &symbols; }
  TMyHashedStringList* DeviceRoutines() override { return &routines; }
  TMyHashedStringList* DeviceTypes() override { return &types; }
  TMyHashedStringList* DeviceRegisters() override { return &registers; }
  TMyHashedStringList* LibraryModules() override { return &modules; }
  bool ForceRebuild() const override { return false; }
  bool BuildAsLibrary() const override { return false; }

  // Reads "dim R as byte|word absolute A rx|io|sfr volatile",
  // "dim B as sbit at R.n" and "const C = n" lines.
  bool Load(const std::string& device) {
    // A unit that can't be opened makes Load answer false. Lines starting with anything but const
    // or dim are skipped.
    std::ifstream in(std::string(QB_COMPILER_DIR) + "/Defs/" + device + ".qbas");
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::string w0, name, w2, type, w4;
      words >> w0 >> name;
      if (w0 == "const") {
        std::string eq, value;
        words >> eq >> value;
        TSymbol* s = NewSymbol(name, skConstant);
        int64_t v = 0;
        TryParseIntLiteral(value, v);
        // The value picks the type: 255 becomes a byte of size 1, 256 a word of size 2.
        s->SetTypeCode(v < 256 ? tcByte : tcWord);
        s->Size = v < 256 ? 1 : 2;
        s->SetIntValue(v);
        symbols.AddObject(name, s);
        continue;
      }
      if (w0 != "dim") continue;
      // w4 takes up "absolute" or "at", so that the next word read is the address or the register
      // and bit.
      words >> w2 >> type >> w4;
      TSymbol* s = NewSymbol(name, skVariable);
      if (type == "sbit") {
        std::string at;
        words >> at;
        // "R.5" splits at the dot into the owner R and bit position 5.
        const size_t dot = at.find('.');
        int32_t owner = symbols.IndexOf(at.substr(0, dot));
        s->SetTypeCode(tcSBit);
        s->OperandClass = ocSBit;
        s->BitWidth = 1;
        s->BitPos = std::stoi(at.substr(dot + 1));
        // A bit takes its address and space from its register, which must stand earlier in the
        // unit to be found. Otherwise the bit is still entered, but without an owner.
        if (owner >= 0) {
          TSymbol* r = static_cast<TSymbol*>(symbols.Objects(owner));
          s->Owner = r;
          s->Address = r->Address;
          s->Space = r->Space;
        }
      } else {
        std::string address, space;
        words >> address >> space;
        int64_t a = 0;
        TryParseIntLiteral(address, a);
        s->Address = static_cast<int32_t>(a);
        s->SetTypeCode(type == "word" ? tcWord : tcByte);
        s->OperandClass = type == "word" ? ocWord : ocByte;
        s->Size = type == "word" ? 2 : 1;
        // Every space other than rx and io is taken as sfr.
        s->Space = space == "rx" ? spRx : space == "io" ? spIo : spSfr;
        s->Linkage = lkAbsolute;
      }
      s->StorageClass = scGlobal;
      // Set for every dim line, whether or not it ends in "volatile", since that word isn't read.
      s->SetVolatile(true);
      symbols.AddObject(name, s);
      registers.AddObject(name, s);
    }
    return true;
  }

 private:
  TSymbol* NewSymbol(const std::string& name, uint8_t kind) {
    TSymbol* s = pool.NewSymbol();
    s->Name = name;
    s->AsmName = name;
    s->SetKind(kind);
    s->Signedness = sgUnsigned;
    return s;
  }
};

// A compiler that stops before code generation.
class BuiltinCompiler : public TPascalCompilerAVR {
 public:
  int32_t FinishUnit() override { return ErrorCount; }
};

class DeviceFixture : public CompilerFixture {
 protected:
  BuiltinCompiler c;
  std::unique_ptr<DefinitionContext> context;
  std::unique_ptr<TMcuInfoAvr> mcu;

  // Binds the compiler to a device at a clock (MHz).
  void UseDevice(const std::string& device, double clockMHz) {
    // Assigning the new context below destroys the previous one, so c has to let go of it first.
    c.SetProcessor(nullptr);
    mcu = std::make_unique<TMcuInfoAvr>();
    ASSERT_TRUE(mcu->LoadFromFile(std::string(QB_COMPILER_DIR) + "/Defs/" + device + ".qlk"));
    context = std::make_unique<DefinitionContext>();
    ASSERT_TRUE(context->Load(device));
    c.Reset();
    c.SetMcuInfo(mcu.get());
    c.SetDeviceName(device);
    // The device entries of the routine table are expected right after this call, with no further
    // Reset.
    c.SetProcessor(context.get());
    c.ClockMHz = clockMHz;
    Capture(c, true);
  }

  // Compiles a program; answers Compile's result.
  int32_t CompileProgram(const std::string& text) {
    // Keeps Find and MessageText to the messages of this compilation alone.
    messages.clear();
    c.Reset();
    c.SetFileName("prog.qbas");
    c.SetSource(text, 1);
    return c.Compile(false);
  }

  // A routine context for emitting into directly.
  TSymbol* EnterRoutine(const std::string& name = "f") {
    // Nothing is compiled here: the routine is entered in the list and made current by hand, so
    // that a test can emit into it.
    TSymbol* r = c.NewRoutineSymbol(name, "_" + name);
    c.Routines->AddObject(name, r);
    c.CurrentRoutine = r;
    c.InRoutine = 1;
    return r;
  }

  std::vector<TinstMIR*> AsmInstructions() const {
    std::vector<TinstMIR*> out;
    for (int32_t i = 0; i < c.Machine->Count(); ++i)
      if (c.Machine->Items(i)->Kind == ikAsm) out.push_back(c.Machine->Items(i));
    return out;
  }

  std::string Dump() const { return DumpMachine(*c.Machine, c.LabelList.get()); }

  std::string MessageText() const {
    std::string out;
    // One line for each message: number, source line and text, as in "305 5 ...".
    for (const Message& m : messages)
      out += std::to_string(m.Number) + " " + std::to_string(m.Line) + " " + m.Text + "\n";
    return out;
  }

  // Answers the first message with the number, or null. The pointer refers into messages, so it
  // holds only until the next CompileProgram clears them.
  const Message* Find(int32_t number) const {
    for (const Message& m : messages)
      if (m.Number == number) return &m;
    return nullptr;
  }
};

}  // namespace qb::testing_support
