// Test fixture of the code generator: hand-built intermediate code, the
// generator, and a transcript of the generated
// records in which every instruction record is encoded with the project's
// encoder and disassembled by avr-objdump, so that a mismatch shows readable
// assembly and the encoding is checked by a tool nobody here wrote.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/avr/codegen/avr_codegen.h"
#include "compiler/ir/label_list.h"
#include "compiler/ir/mir.h"
#include "compiler/isa/encoding.h"
#include "compiler/isa/instr_table.h"
#include "compiler/model/mcu_info.h"
#include "compiler/model/symbol_utils.h"
#include "devkit/scratch.h"

namespace qb::test {

// Builds intermediate code by hand, runs the generator over it and reads the resulting records
// back as text. A test makes symbols with the factory methods, appends instructions to Code
// through Begin, Assign, Bind and End, calls Generate, then compares Transcript or Instructions
// with the expected lines. For the read-back, Render has Encode lay out word addresses and produce
// bytes, has Disassemble turn the bytes into text, and joins text and records by byte address.
// Symbols, labels and Code belong to the fixture and outlive a change of generator.
inline std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  ::pclose(p);
  return out;
}

// The static local runs the probe once per process, and later calls return the stored answer. Only
// an exit status of 0 counts as present.
inline bool HaveObjdump() {
  static const bool have = std::system("avr-objdump --version >/dev/null 2>&1") == 0;
  return have;
}

// Devices loaded once per test run.
inline TMcuInfoAvr* Device(const std::string& name) {
  // The map owns the devices until the program exits, so the returned raw pointer may outlive the
  // test that asked for it.
  static std::map<std::string, std::unique_ptr<TMcuInfoAvr>> devices;
  // Indexing inserts an empty slot for a new name, so the null check below is what tells a first
  // request from a repeated one.
  auto& slot = devices[name];
  if (!slot) {
    slot = std::make_unique<TMcuInfoAvr>();
    const std::string path = std::string(QB_COMPILER_DIR) + "/Defs/" + name + ".qlk";
    // A failed load is a non-fatal failure: the object stays in the map and is returned, and later
    // requests for the same name do not load again.
    if (!slot->LoadFromFile(path)) ADD_FAILURE() << "cannot load the device description " << path;
  }
  return slot.get();
}

class CodegenTest : public ::testing::Test {
 protected:
  // Declared before Gen because the generator keeps a raw pointer to it: members are destroyed in
  // reverse order, so the list outlives the generator.
  TLabelList Labels;
  std::unique_ptr<TAVRCodeGen> Gen;
  TSymbolPool Pool;
  std::vector<std::unique_ptr<TinstMIR>> Code;
  // Addresses the test's linker stand-in gives unplaced symbols, by index.
  std::map<int32_t, int32_t> Placed;
  // Shared by variables and routines, so an index names one symbol within a test; Placed and the
  // transcript's "ref", "bind" and "start" lines rely on that.
  int32_t NextIndex = 1;
  // Copied into each instruction by Add. Set it before appending; a later change does not touch
  // instructions already in Code.
  int32_t Line = 0;

  void SetUp() override { MakeGenerator("ATmega328P"); }

  // Replaces the generator, so Image() then shows the new one's records. Labels, Pool, Placed and
  // Code carry over: a test that generates a second routine must clear Code itself, or the old
  // instructions are generated again. An empty device name leaves McuInfo null.
  void MakeGenerator(const std::string& device) {
    Gen = std::make_unique<TAVRCodeGen>();
    Gen->LabelList = &Labels;
    Gen->McuInfo = device.empty() ? nullptr : Device(device);
    Gen->CreateRegisterSymbols();
  }

  // --- symbols ---
  TSymbol* NewVar(const std::string& name, int32_t size, uint8_t type) {
    TSymbol* s = Pool.NewSymbol();
    s->SetKind(skVariable);
    // With tcNone the size picks an unsigned type: 1 gives tcByte, 2 gives tcWord and any other
    // size tcLongWord. An explicit type wins, and Size is still taken from the argument.
    s->SetTypeCode(type != tcNone ? type : size == 1 ? tcByte : size == 2 ? tcWord : tcLongWord);
    SetOperandClass(s);
    // Fills in only what is still unspecified at this point; a signedness that is already set
    // stays.
    if (s->Signedness == sgUnspecified) s->Signedness = sgUnsigned;
    s->Size = size;
    s->Name = s->AsmName = name;
    s->Index = NextIndex++;
    s->StorageClass = scGlobal;
    return s;
  }
  // The address is the lowest register of the value: Reg(24, 2) stands for R24 and R25, low byte
  // first.
  TSymbol* Reg(int32_t reg, int32_t size, uint8_t type = tcNone) {
    TSymbol* s = NewVar("r" + std::to_string(reg), size, type);
    s->Address = reg;
    s->Space = spRx;
    return s;
  }
  // The address is fixed in the symbol itself, unlike Global, whose address is known only to
  // Placed.
  TSymbol* Ram(int32_t address, int32_t size, uint8_t type = tcNone) {
    TSymbol* s = NewVar("ram" + std::to_string(address), size, type);
    s->Address = address;
    s->Space = spData;
    return s;
  }
  TSymbol* Io(int32_t address, int32_t size = 1) {
    TSymbol* s = NewVar("io" + std::to_string(address), size, tcNone);
    s->Address = address;
    s->Space = spIo;
    return s;
  }
  // A global the linker places: at placedAt in the transcript.
  TSymbol* Global(const std::string& name, int32_t size, int32_t placedAt, uint8_t type = tcNone) {
    TSymbol* s = NewVar(name, size, type);
    s->Space = spData;
    // Resolver::SymbolAddress looks the address up here while encoding; the symbol's own Address
    // is not set.
    Placed[s->Index] = placedAt;
    return s;
  }
  TSymbol* Const(int64_t value) { return Gen->ConstantSymbol(value); }
  // The assembler name gets a leading underscore, so Routine("f") shows up as the label "_f:". The
  // TFuncContent must exist before Local or Param is called, since they append to its lists.
  TSymbol* Routine(const std::string& name) {
    TSymbol* r = Pool.NewSymbol();
    r->SetKind(skFunction);
    r->SetTypeCode(tcRoutine);
    r->Name = name;
    r->AsmName = "_" + name;
    r->Index = NextIndex++;
    r->Routine = std::make_unique<TFuncContent>();
    return r;
  }
  // Appends to the routine's parameter or local list in call order, and that order decides the
  // frame layout: a two-byte local followed by a one-byte local get offsets 0 and 2.
  TSymbol* FrameVar(TSymbol* routine, const std::string& name, int32_t size, uint8_t type, bool param) {
    TSymbol* s = NewVar(name, size, type);
    s->Owner = routine;
    s->Linkage = lkLocal;
    s->Space = spData;
    s->StorageClass = param ? scParameter : scLocal;
    (param ? *routine->Routine->Params : *routine->Routine->Locals).push_back(s);
    return s;
  }
  TSymbol* Local(TSymbol* routine, const std::string& name, int32_t size, uint8_t type = tcNone) {
    return FrameVar(routine, name, size, type, false);
  }
  TSymbol* Param(TSymbol* routine, const std::string& name, int32_t size, uint8_t type = tcNone) {
    return FrameVar(routine, name, size, type, true);
  }

  // --- intermediate instructions ---
  TinstMIR* Add(uint8_t kind) {
    auto i = std::make_unique<TinstMIR>();
    i->Kind = kind;
    i->Line = Line;
    Code.push_back(std::move(i));
    // The pointer refers to the heap object, not to the vector's element, so it stays valid while
    // Code grows and ends with Code.clear().
    return Code.back().get();
  }
  TinstMIR* Begin(TSymbol* r) {
    TinstMIR* i = Add(ikRoutineBegin);
    i->Src1 = r;
    return i;
  }
  TinstMIR* End(TSymbol* r) {
    TinstMIR* i = Add(ikRoutineEnd);
    i->Src1 = r;
    return i;
  }
  TinstMIR* Assign(TSymbol* d, TSymbol* s, uint8_t op = opCopy, TSymbol* s2 = nullptr) {
    TinstMIR* i = Add(ikAssign);
    i->Operator = op;
    i->Dest = d;
    i->Src1 = s;
    i->Src2 = s2;
    // The operation width follows the destination's type, not the sources'; without a destination
    // it is 0.
    i->Width = d != nullptr ? TypeIndexOf(d->TypeCode) : 0;
    return i;
  }
  TinstMIR* Bind(TSymbol* variable, TSymbol* reg, bool delayed) {
    TinstMIR* i = Add(ikVarLocation);
    i->Dest = variable;
    i->Src1 = reg;
    i->Tag = delayed ? 1 : 0;
    return i;
  }
  TinstMIR* Return() { return Add(ikReturn); }

  void Generate() { Gen->GenerateUnit(Code); }

  // --- the transcript ---
  TQCLFile& Image() { return *Gen->LibraryFile(); }

  // One line per record: instruction records as avr-objdump shows their
  // encoding (a jump to a label as "jmp <label name>" once objdump's target
  // is checked to be that label); other records by kind.
  std::vector<std::string> Transcript(size_t from = 0) { return Render(from, false); }
  // Only the instructions.
  std::vector<std::string> Instructions(size_t from = 0) { return Render(from, true); }

 protected:
  // Answers the encoder's questions about addresses from the test's own tables. Symbols and labels
  // that are not in the tables resolve to 0 instead of failing.
  class Resolver : public TRecordResolver {
   public:
    const CodegenTest* Owner = nullptr;
    // Word addresses by label number; Render doubles them to compare with objdump's byte
    // addresses.
    std::map<int32_t, int64_t> LabelWords;
    bool Xmega = false;
    bool IsXmega() const override { return Xmega; }
    int64_t SymbolAddress(int32_t symbol) const override {
      auto it = Owner->Placed.find(symbol);
      return it != Owner->Placed.end() ? it->second : 0;
    }
    int64_t LabelOffset(int32_t label) const override {
      auto it = LabelWords.find(label);
      return it != LabelWords.end() ? it->second : 0;
    }
  };

  std::string LabelName(int32_t label) const {
    // A number outside the list is shown as "?" and the number, so a bad label record appears in
    // the transcript instead of indexing out of range.
    return label >= 0 && label < Labels.Count() ? Labels.Strings(label) : "?" + std::to_string(label);
  }

  // The encoded program: the records from address 0 on.
  struct TProgram {
    std::vector<uint8_t> Bytes;
    std::vector<int64_t> Word;  // word address of every record
    Resolver Resolve;
  };

 protected:
  // Encodes every instruction record; label operands resolve to the label
  // records' positions.
  TProgram Encode() {
    TProgram program;
    const auto& code = Image().Code;
    program.Resolve.Owner = this;
    program.Resolve.Xmega = Gen->IsXmega();
    // One entry more than there are records: entry n + 1 is the address after record n, so the
    // last one is the program's length in words.
    program.Word.assign(code.size() + 1, 0);
    for (size_t n = 0; n < code.size(); ++n) {
      const TCodeStruct& r = *code[n];
      int64_t size = 0;
      if (r.Kind == rkInstruction) {
        const TInstrDesc* desc = InstrAt(r.Instruction);
        // Records other than instructions keep size 0, so a label has the address of the next
        // instruction.
        size = desc != nullptr && desc->IsTwoWords() ? 2 : 1;
      }
      // All labels are collected in this first pass because a forward jump, such as one to the
      // routine's end, needs its target before the label's record is reached.
      if (r.Kind == rkLabel) program.Resolve.LabelWords[r.Value1] = program.Word[n];
      program.Word[n + 1] = program.Word[n] + size;
    }
    for (size_t n = 0; n < code.size(); ++n) {
      const TCodeStruct& r = *code[n];
      if (r.Kind != rkInstruction) continue;
      uint8_t out[4] = {0, 0, 0, 0};
      // The encoder gets the record's byte address, twice the word address. The size it returns
      // has to match the one assumed in the first pass, or the later addresses no longer fit the
      // bytes.
      const TEncodeResult result = EncodeRecord(r, out, 0, program.Word[n] * 2, program.Resolve);
      EXPECT_EQ(result.Error, TEncodeError::None) << "record " << n << " does not encode";
      program.Bytes.insert(program.Bytes.end(), out, out + result.Size);
    }
    return program;
  }

 private:
  std::vector<std::string> Render(size_t from, bool onlyInstructions) {
    const auto& code = Image().Code;
    // The whole program is encoded even when only records after from are wanted, since addresses
    // and label targets count from the first record.
    TProgram program = Encode();
    const std::vector<int64_t>& word = program.Word;
    const Resolver& resolver = program.Resolve;
    const std::vector<uint8_t>& bytes = program.Bytes;
    std::map<int64_t, std::string> text = Disassemble(bytes);

    std::vector<std::string> lines;
    for (size_t n = from; n < code.size(); ++n) {
      const TCodeStruct& r = *code[n];
      if (r.Kind == rkInstruction) {
        std::string line = text.count(word[n] * 2) ? text[word[n] * 2] : "<not disassembled>";
        // The label's name replaces the number only if objdump shows the expected target. A label
        // at word 13 is byte 26, so "jmp 0x1a" becomes "jmp" and the name; on a mismatch the raw
        // address stays and the comparison in the test shows it.
        if (r.Kind1() == okLabel) {
          const std::string mnemonic = line.substr(0, line.find(' '));
          const int64_t target = resolver.LabelOffset(r.Value1) * 2;
          std::ostringstream expect;
          expect << mnemonic << " 0x" << std::hex << target;
          if (line == expect.str() || (target == 0 && line == mnemonic + " 0")) line = mnemonic + " " + LabelName(r.Value1);
        }
        lines.push_back(line);
        continue;
      }
      if (onlyInstructions) continue;
      switch (r.Kind) {
        case rkLabel: lines.push_back(LabelName(r.Value1) + ":"); break;
        case rkRoutineStart: lines.push_back("start " + std::to_string(r.Value1)); break;
        case rkRoutineEnd: lines.push_back("end " + std::to_string(r.Value1)); break;
        case rkStatementStart: lines.push_back("prologue end"); break;
        case rkSourceLine:
          lines.push_back("line " + std::to_string(r.Value1) + ":" + std::to_string(r.Value2));
          break;
        case rkRefVariable: lines.push_back("ref var " + std::to_string(r.Value1)); break;
        case rkRefConstant: lines.push_back("ref const " + std::to_string(r.Value1)); break;
        case rkRegister:
          lines.push_back("bind " + std::to_string(r.Value1) + " R" + std::to_string(r.Value2) +
                          (r.Instruction != 0 ? " delayed" : ""));
          break;
        default: lines.push_back("kind " + std::to_string(r.Kind)); break;
      }
    }
    return lines;
  }

  // avr-objdump's text per byte address: "mnemonic operands", comments
  // dropped, blanks after commas kept as objdump writes them.
  static std::map<int64_t, std::string> Disassemble(const std::vector<uint8_t>& bytes) {
    std::map<int64_t, std::string> out;
    // Returning before the tool check lets a transcript without instructions work where objdump is
    // not installed.
    if (bytes.empty()) return out;
    if (!HaveObjdump()) {
      ADD_FAILURE() << "avr-objdump is missing";
      return out;
    }
    const std::filesystem::path dir = qb::test::ScratchFolder("qb_codegen_");
    const std::string file = (dir / "code.bin").string();
    {
      // The enclosing block closes the stream, which flushes the bytes to disk before objdump
      // opens the file.
      std::ofstream f(file, std::ios::binary);
      f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // A raw binary names neither its format nor its processor, so both are given. -D is needed
    // because objdump treats the contents as data, which -d would skip.
    std::istringstream in(RunCommand("avr-objdump -D -b binary -m avr:6 '" + file + "'"));
    std::filesystem::remove_all(dir);
    std::string line;
    while (std::getline(in, line)) {
      // "   4:\t0e 94 00 00 \tcall\t0\t; 0x0"
      const size_t colon = line.find(":\t");
      // Skips the header and section lines, which have no colon followed by a tab.
      if (colon == std::string::npos) continue;
      char* end = nullptr;
      const int64_t address = std::strtoll(line.c_str(), &end, 16);
      // The hexadecimal number must run right up to the colon, otherwise the line is not a
      // disassembled instruction.
      if (end == nullptr || *end != ':') continue;
      std::vector<std::string> fields;
      // After the address the tab-separated fields are the hex bytes, the mnemonic, the operands
      // and the comment; the sample line above gives "call 0".
      std::stringstream ss(line.substr(colon + 2));
      std::string field;
      while (std::getline(ss, field, '\t')) fields.push_back(field);
      if (fields.size() < 2) continue;
      std::string text = fields[1];
      // An instruction without operands can have its comment in the third field; the semicolon
      // test keeps that out of the text.
      if (fields.size() >= 3 && !fields[2].empty() && fields[2][0] != ';') text += " " + fields[2];
      while (!text.empty() && text.back() == ' ') text.pop_back();
      out[address] = text;
    }
    return out;
  }
};

}  // namespace qb::test
