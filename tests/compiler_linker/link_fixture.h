// Small compiled units for the linker tests, written with the library-file
// writer the way the unit finish writes them: each fixture names its
// routines (with their code), calls, variables, constants and externs.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "compiler/avr/linker/linker.h"
#include "compiler/isa/instr_table.h"
#include "compiler/model/mcu_info.h"
#include "compiler/model/qcl_file.h"
#include "compiler/model/qcl_writer.h"
#include "compiler/model/symbol.h"
#include "compiler/model/symbol_utils.h"
#include "link_verify.h"

namespace qb::linktest {

// An operand of a fixture record; a symbol operand names the symbol, whose
// number is known once the unit's symbols are written.
struct TOp {
  uint8_t Kind = okNone;
  int32_t Value = 0;
  // When set, Write puts this symbol's Index into the record and ignores Value.
  TSymbol* Symbol = nullptr;
};
inline TOp R(int reg) { return {okNumber, reg, nullptr}; }
inline TOp K(int32_t value) { return {okImmediate, value, nullptr}; }
inline TOp N(int32_t value) { return {okNumber, value, nullptr}; }
inline TOp S(TSymbol* s, uint8_t kind = okSymbol) { return {kind, 0, s}; }
inline TOp L(int32_t label) { return {okLabel, label, nullptr}; }

// One code record of a routine. Kind, Instr and the operands are used as they stand, unless
// RawSignature is set: then Write keeps only Kind and spreads the 18 bytes of Raw over the
// record's other fields.
struct TRec {
  uint8_t Kind = rkInstruction;
  uint8_t Instr = 0;
  TOp A, B;
  bool RawSignature = false;
  std::array<uint8_t, 18> Raw{};
};
inline TRec I(uint8_t instr, TOp a = {}, TOp b = {}) { return {rkInstruction, instr, a, b}; }
// The label's number travels in operand A with kind okNone, so it ends up in Value1; it is the
// number NewLabel returned, which a jump repeats through L.
inline TRec Label(int32_t n) { return {rkLabel, 0, {okNone, n, nullptr}, {}}; }
inline TRec RefVar(TSymbol* s) { return {rkRefVariable, 0, S(s), {}}; }
inline TRec RefConst(TSymbol* s) { return {rkRefConstant, 0, S(s), {}}; }
// A call of a routine followed by its signature records.
inline std::vector<TRec> CallWithSignature(TSymbol* callee, const std::vector<uint8_t>& bytes) {
  std::vector<TRec> out{I(iCALL, S(callee))};
  // The header carries the byte count in its second operand, and data records of up to 18 bytes
  // follow. For 20 bytes: a header with 20, one full data record, and one with 2 bytes followed by
  // 16 zeros. An empty list leaves the header with 0 alone.
  TRec header{rkSignature, 0, {}, {okNone, static_cast<int32_t>(bytes.size()), nullptr}};
  out.push_back(header);
  for (size_t at = 0; at < bytes.size(); at += 18) {
    TRec data{rkSignature, 0, {}, {}};
    data.RawSignature = true;
    for (size_t k = 0; k < 18 && at + k < bytes.size(); ++k) data.Raw[k] = bytes[at + k];
    out.push_back(data);
  }
  return out;
}

// The stack-pointer set-up every main routine begins with.
inline std::vector<TRec> StackSetup() {
  return {I(iLDI, R(27), K(0)), I(iOUT, N(0x5D), R(27)), I(iLDI, R(27), K(0)), I(iOUT, N(0x5E), R(27))};
}

// One compiled unit.
class TUnit {
 public:
  explicit TUnit(std::string name) : Name(std::move(name)) {
    Byte = Type(tcByte, 1);
    Word = Type(tcWord, 2);
    Void = Type(tcVoid, 0);
  }

  std::string Name;  // base name without extension, e.g. "prog"
  TSymbolPool Pool;
  TSymbolList Globals, Routines, Externs, AddressTaken;
  // Routine appends to both lists at once. Write reads Code[i] for Routines[i], so a routine
  // pushed onto Routines alone would make it index past the end.
  std::vector<std::vector<TRec>> Code;  // parallel to Routines
  std::vector<std::pair<std::string, int32_t>> Directives;
  std::vector<std::string> Libraries;
  std::vector<std::string> Labels;
  std::vector<std::unique_ptr<TGeneralInfoQcl>> Extra;
  // Set it before adding symbols: Routine and Variable store the source name at the time of the
  // call, while Write asks for it again. A later change would leave symbols naming the old file
  // and the image naming the new one.
  std::string SourceName;  // defaults to Name + ".qbas"
  std::string Device = "ATmega328P";
  TSymbol *Byte, *Word, *Void;

  TSymbol* Type(uint8_t code, int32_t size) {
    TSymbol* t = Pool.NewSymbol();
    t->SetKind(skType);
    t->SetTypeCode(code);
    t->Size = size;
    t->IsTypeDecl = true;
    SetOperandClass(t);
    return t;
  }

  // Adds a routine that returns nothing. With the default address of -1 its linkage is left alone;
  // an address from 0 up, 0 included, makes it absolute.
  TSymbol* Routine(const std::string& name, std::vector<TRec> code, int32_t address = -1) {
    TSymbol* r = Pool.NewSymbol();
    r->SetKind(skFunction);
    r->SetTypeCode(tcRoutine);
    r->Name = name;
    r->AsmName = "_" + name;
    r->Routine = std::make_unique<TFuncContent>();
    r->BaseType = Void;
    r->Address = address;
    r->Public = true;
    r->SourceFile = SourceFile();
    r->Line = 10 + static_cast<int32_t>(Routines.size());
    if (address >= 0) r->Linkage = lkAbsolute;
    Routines.push_back(r);
    Code.push_back(std::move(code));
    return r;
  }
  TSymbol* Main(std::vector<TRec> body) {
    std::vector<TRec> code = StackSetup();
    code.insert(code.end(), body.begin(), body.end());
    // The body runs into an endless loop: a label is made and placed behind it, and the RJMP goes
    // to the label just added, whose number is the last index of Labels.
    code.push_back(Label(NewLabel("L_main_end")));
    code.push_back(I(iRJMP, L(static_cast<int32_t>(Labels.size() - 1))));
    TSymbol* m = Routine("main", code);
    m->AsmName = "_main";
    return m;
  }
  // An interrupt routine on a vector, with the code generator's save of Z.
  TSymbol* Interrupt(const std::string& name, int32_t vector, std::vector<TRec> body, uint32_t usedRegisters = 0) {
    std::vector<TRec> code{I(iPUSH, R(30)), I(iPUSH, R(31))};
    code.insert(code.end(), body.begin(), body.end());
    // Popped in the reverse of the push order; otherwise R30 and R31 would come back swapped.
    code.push_back(I(iPOP, R(31)));
    code.push_back(I(iPOP, R(30)));
    code.push_back(I(iRETI));
    TSymbol* r = Routine(name, code);
    r->Routine->VectorAddress = vector;
    r->Routine->UsedRegisters = usedRegisters;
    return r;
  }
  // Notes the callee for the call tree only; the call instruction is a separate record in the
  // caller's code. The caller needs the routine content that Routine and ExternRoutine create.
  void Calls(TSymbol* caller, TSymbol* callee) { caller->Routine->Callees->push_back(TCalleeRef(callee)); }

  TSymbol* Variable(const std::string& name, TSymbol* type, int32_t address = -1) {
    TSymbol* v = Pool.NewSymbol();
    v->SetKind(skVariable);
    v->Name = name;
    v->AsmName = "_" + name;
    v->SetTypeCode(type->TypeCode);
    SetOperandClass(v);
    v->Size = type->Size;
    v->BaseType = type;
    v->StorageClass = scGlobal;
    v->Address = address;
    v->Space = spData;
    v->Public = true;
    v->SourceFile = SourceFile();
    v->Line = 100 + static_cast<int32_t>(Globals.size());
    if (address >= 0) v->Linkage = lkAbsolute;
    Globals.push_back(v);
    return v;
  }
  TSymbol* ByteArray(const std::string& name, int32_t count, int32_t address = -1) {
    TSymbol* t = Type(tcArray, count);
    t->ArrayBounds = std::make_unique<TArrayContent>(0, count - 1);
    t->BaseType = Byte;
    TSymbol* v = Variable(name, t, address);
    v->IsTypeDecl = true;
    return v;
  }
  // A flash constant: an array of bytes.
  TSymbol* Bytes(const std::string& asmName, const std::vector<uint8_t>& bytes, int32_t address = -1) {
    TSymbol* t = Type(tcArray, static_cast<int32_t>(bytes.size()));
    t->ArrayBounds = std::make_unique<TArrayContent>(0, static_cast<int32_t>(bytes.size()) - 1);
    t->BaseType = Byte;
    // Built as a variable first and then turned into a constant in flash, so it also takes a place
    // in Globals. The assembler name is set again because Variable puts an underscore in front,
    // and names such as the "?ICS_" ones must stand as given.
    TSymbol* c = Variable(asmName, t, address);
    c->AsmName = asmName;
    c->SetKind(skConstant);
    c->Qualifier = qfConst;
    c->Space = spCode;
    c->IsTypeDecl = true;
    c->Elements = std::make_unique<TSymbolList>();
    for (uint8_t b : bytes) {
      TSymbol* l = Pool.NewSymbol();
      l->SetKind(skLiteral);
      l->SetTypeCode(tcByte);
      l->Size = 1;
      l->SetIntValue(b);
      c->Elements->push_back(l);
    }
    return c;
  }
  // A variable with an initial value: the variable and its flash image.
  TSymbol* Initialised(const std::string& name, const std::vector<uint8_t>& value, int32_t address = -1) {
    TSymbol* v = ByteArray(name, static_cast<int32_t>(value.size()), address);
    // The two are tied by name: variable x is "_x" and its image "?ICS_x", of equal size. The
    // address applies to the variable alone; the image is left without one.
    Bytes("?ICS_" + name, value);
    return v;
  }
  TSymbol* ExternRoutine(const std::string& name) {
    TSymbol* e = Pool.NewSymbol();
    e->SetKind(skFunction);
    e->SetTypeCode(tcRoutine);
    e->Name = name;
    e->AsmName = "_" + name;
    e->Routine = std::make_unique<TFuncContent>();
    e->Linkage = lkExternal;
    // Externs are numbered downwards from -1: the complement of 0 is -1, of 1 is -2. Routines and
    // variables share the one list, so their numbers do not collide. Write copies Index into the
    // code records before it calls WriteExterns.
    e->Index = ~static_cast<int32_t>(Externs.size());
    Externs.push_back(e);
    return e;
  }
  // The assembler name is taken as given, unlike in ExternRoutine, so a reference to Variable's x
  // must ask for "_x".
  TSymbol* ExternVariable(const std::string& asmName, TSymbol* type) {
    TSymbol* e = Pool.NewSymbol();
    e->SetKind(skVariable);
    e->Name = asmName;
    e->AsmName = asmName;
    e->SetTypeCode(type->TypeCode);
    e->Size = type->Size;
    e->Linkage = lkExternal;
    e->Index = ~static_cast<int32_t>(Externs.size());
    Externs.push_back(e);
    return e;
  }
  int32_t NewLabel(const std::string& text) {
    Labels.push_back(text);
    return static_cast<int32_t>(Labels.size() - 1);
  }
  std::string SourceFile() const { return SourceName.empty() ? Name + ".qbas" : SourceName; }

  // Writes the unit's library file into the folder; returns its path.
  std::string Write(const std::filesystem::path& folder) {
    TQCLFile image;
    image.FileName = Name + ".qcl";
    std::vector<std::string> sources{SourceFile()};
    TQclWriter w;
    w.Image = &image;
    w.SourceNames = &sources;
    w.LibraryFiles = &Libraries;
    // Must come before the code: the records below take their operands from Index, and the
    // routine's symbol records are found through FirstRecord and LastRecord.
    w.WriteSymbols({}, Globals, Routines);
    for (size_t i = 0; i < Routines.size(); ++i) {
      TSymbol* r = Routines[i];
      auto add = [&image](uint8_t kind) {
        auto c = std::make_unique<TCodeStruct>();
        c->Kind = kind;
        return image.AddCode(std::move(c));
      };
      const int32_t first = add(rkRoutineStart);
      image.Code.back()->SetKinds(okSymbol, okNone);
      image.Code.back()->Value1 = r->Index;
      add(rkStatementStart);
      int32_t line = 1;
      for (const TRec& rec : Code[i]) {
        auto c = std::make_unique<TCodeStruct>();
        c->Kind = rec.Kind;
        c->Instruction = rec.Instr;
        c->Line = static_cast<uint16_t>(line++);
        if (rec.RawSignature) {
          const auto& b = rec.Raw;
          // The 18 bytes fill two single bytes, four 16-bit fields and two 32-bit fields (2 + 8 +
          // 8), low byte first: bytes 2 and 3 of 0x34, 0x12 give a FileIndex of 0x1234.
          c->Instruction = b[0];
          c->OperandKinds = b[1];
          c->FileIndex = static_cast<uint16_t>(b[2] | b[3] << 8);
          c->Line = static_cast<uint16_t>(b[4] | b[5] << 8);
          c->Offset1 = static_cast<uint16_t>(b[6] | b[7] << 8);
          c->Offset2 = static_cast<uint16_t>(b[8] | b[9] << 8);
          c->Value1 = static_cast<int32_t>(b[10] | b[11] << 8 | b[12] << 16 | static_cast<uint32_t>(b[13]) << 24);
          c->Value2 = static_cast<int32_t>(b[14] | b[15] << 8 | b[16] << 16 | static_cast<uint32_t>(b[17]) << 24);
        } else {
          c->SetKinds(rec.A.Kind, rec.B.Kind);
          c->Value1 = rec.A.Symbol != nullptr ? rec.A.Symbol->Index : rec.A.Value;
          c->Value2 = rec.B.Symbol != nullptr ? rec.B.Symbol->Index : rec.B.Value;
        }
        image.AddCode(std::move(c));
      }
      const int32_t last = add(rkRoutineEnd);
      image.Code.back()->Value1 = r->Index;
      // The start record's number goes into the first symbol record of the routine and the end
      // record's number into the last, which ties the symbol to its stretch of code.
      image.Symbols[static_cast<size_t>(r->FirstRecord)]->Data1 = first;
      image.Symbols[static_cast<size_t>(r->LastRecord)]->Data2 = last;
    }
    image.Strings = Labels;
    w.WriteExterns(Externs);
    w.WriteCallTree(Routines, &Externs, &AddressTaken);
    w.WriteDirectives(Directives);
    w.InsertUsesRecords();
    image.AddGeneralInfo(std::make_unique<TGeneralInfoQcl>(0, 0, Device));
    image.AddGeneralInfo(std::make_unique<TGeneralInfoQcl>(1, 0, SourceFile()));
    for (auto& g : Extra) image.AddGeneralInfo(std::make_unique<TGeneralInfoQcl>(g->Kind, g->Value, g->Text));
    const std::string path = (folder / (Name + ".qcl")).string();
    EXPECT_EQ(image.SaveToFile(path), 0);
    return path;
  }
};

// The copy routine of the system library: copies R25:R24 bytes from flash at
// Z to RAM at X.
inline void AddCopyRoutine(TUnit& u) {
  // The label is added first because its number is needed twice, at the loop's head and in the
  // branch. The count in R25:R24 is lowered after each byte and tested at the end, so it must be
  // at least 1: from 0 it would step to 65535 and go on.
  const int32_t loop = u.NewLabel("L___CC2DW_loop");
  TSymbol* r = u.Routine("CC2DW", {Label(loop), I(iLPM_ZPlus, R(0)), I(iST_XPlus, R(0)), I(iSBIW, R(24), K(1)),
                                   I(iBRNE, L(loop)), I(iRET)});
  r->AsmName = "___CC2DW";
}

// A fresh folder with the device's description, removed at the end.
class TLinkFolder {
 public:
  TLinkFolder() {
    static int counter = 0;
    Path = std::filesystem::temp_directory_path() /
           ("qblink-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(Path);
  }
  ~TLinkFolder() {
    // With an error code the removal does not throw for a file-system error, which would end the
    // process from a destructor.
    std::error_code ec;
    std::filesystem::remove_all(Path, ec);
  }
  std::string File(const std::string& name) const { return (Path / name).string(); }
  std::filesystem::path Path;
};

// Messages a link posted.
struct TMessages {
  std::vector<TErrorStructure> All;
  int Count(int32_t number) const {
    int n = 0;
    for (const auto& m : All) n += m.Number == number ? 1 : 0;
    return n;
  }
  std::string Text() const {
    std::string s;
    for (const auto& m : All) s += std::to_string(m.Number) + " " + m.Text + "\n";
    return s;
  }
};

inline std::unique_ptr<TMcuInfoAvr> LoadDevice(const std::string& name) {
  auto mcu = std::make_unique<TMcuInfoAvr>();
  // EXPECT is used since ASSERT needs a function returning void; after a failed load the test is
  // marked failed and the object is still returned.
  EXPECT_TRUE(mcu->LoadFromFile(std::string(QB_COMPILER_DIR) + "/Defs/" + name + ".qlk")) << name;
  return mcu;
}

// One link: a device, a folder, the linker and what it posted.
class TLink {
 public:
  explicit TLink(const std::string& device = "ATmega328P") : Mcu(LoadDevice(device)) {
    Linker.SetMcuInfo(Mcu.get());
    // Errors and status messages land in the same list, so Count and Text see both. The handlers
    // hold this, so the object must stay where it was built.
    Linker.SetMessageHandler([this](PErrorStructure e) { Messages.All.push_back(*e); });
    Linker.SetStatusHandler([this](PErrorStructure e) { Messages.All.push_back(*e); });
    TLinkSettings settings;
    settings.ProjectName = "prog";
    settings.HexFile = Folder.File("prog.hex");
    const std::string folder = Folder.Path.string() + "/";
    settings.FindFile = [folder](const std::string& name) {
      std::error_code ec;
      return std::filesystem::exists(folder + name, ec) ? folder + name : std::string();
    };
    Linker.SetSettings(settings);
  }
  // Writes the units in the given order and links the files in that order. The linker is reset
  // each time, but Messages keeps what earlier runs posted.
  int32_t Run(std::vector<TUnit*> units) {
    std::vector<std::string> files;
    for (TUnit* u : units) files.push_back(u->Write(Folder.Path));
    Linker.Reset();
    const int32_t errors = Linker.Link(files);
    // Every program that links passes the image check.
    if (errors == 0)
      for (const std::string& problem : VerifyImage(Linker, *Mcu)) ADD_FAILURE() << problem;
    return errors;
  }
  bool HexWritten() const { return std::filesystem::exists(Folder.File("prog.hex")); }
  TSymbol* Placed(const std::string& asmName) const { return Linker.FindSymbol(asmName); }

  // Declared ahead of Linker, which is given a bare pointer to it: members are destroyed in
  // reverse order, so the device outlives the linker.
  std::unique_ptr<TMcuInfoAvr> Mcu;
  TLinkFolder Folder;
  TAvrLinker Linker;
  TMessages Messages;
};

// Runs a command and returns its standard output.
inline std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  ::pclose(p);
  return out;
}

// Turns on debug information with the given output option bits; the
// listing, debug file, map and report go into the link's folder.
inline void WithDebugOutputs(TLink& link, int32_t options = 255) {
  // SetSettings gets a fresh object, so the values of TLink's constructor are set here again. Call
  // it before Run.
  TLinkSettings settings;
  settings.ProjectName = "prog";
  settings.HexFile = link.Folder.File("prog.hex");
  settings.ListFile = link.Folder.File("prog.lst");
  settings.DebugFile = link.Folder.File("prog.dbg");
  settings.MapFile = link.Folder.File("prog.dlt");
  settings.ProjectFolder = link.Folder.Path.string() + "/";
  settings.SearchPaths = {settings.ProjectFolder};
  const std::string folder = settings.ProjectFolder;
  settings.FindFile = [folder](const std::string& name) {
    std::error_code ec;
    return std::filesystem::exists(folder + name, ec) ? folder + name : std::string();
  };
  link.Linker.SetSettings(settings);
  link.Linker.SetDebugInfo(true);
  link.Linker.SetOutputOptions(options);
}

// The lines of a text file written with CR LF line ends.
inline std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  // A line end at the close of the file yields no extra empty line, and a line ended by LF alone
  // is taken as well.
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace qb::linktest
