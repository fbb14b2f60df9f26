/*
 * Turns the code records of a library file into one assembly listing. Export drives the run: the
 * reader loads the file into its image, the source files follow when source lines are wanted, and
 * each record that is kept goes through RecordText, which asks AsmOperandText for instruction
 * operands. Operand values are looked up in the symbol lists, in the image's string table or, for
 * bare numbers, by address. A lookup that finds nothing gives null or an empty text, so the
 * listing is still written, with a gap at that place.
 */
#include "compiler/model/asm_exporter.h"

#include "compiler/isa/instr_table.h"
#include "compiler/model/error_structure.h"
#include "compiler/model/file_limits.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace qb {

namespace {

// The lines of a source, each without its CR LF or LF.
bool ReadLines(const std::string& path, std::vector<std::string>& lines) {
  std::string bytes;
  if (!platform::ReadFileBytes(path, bytes, kSourceFileLimit, nullptr)) return false;
  // A last line without LF is kept, and an LF at the very end adds no empty line: "a\r\nb\n" gives
  // "a" and "b". An empty file gives no lines at all.
  for (size_t start = 0; start < bytes.size();) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return true;
}

std::string Num(int64_t v) { return std::to_string(v); }

// "$+n" for a forward distance, "$-n" for a backward one.
std::string Relative(int64_t v) { return v >= 0 ? "$+" + Num(v) : "$" + Num(v); }

}  // namespace

// The reader works on members of this object. They are declared before Reader in the class, so
// they exist before it is made and are destroyed after it; keep that order.
TQclExporter::TQclExporter() : Reader(std::make_unique<TQclReader>(&Owned)) {
  Reader->SetTargetLists(&Symbols, &Externs, &Types, &Strings);
}

TQclExporter::~TQclExporter() = default;

const TSymbol* TQclExporterAvr::SymbolOf(int32_t v) const {
  if (v >= 0) return static_cast<size_t>(v) < Symbols.size() ? Symbols[static_cast<size_t>(v)] : nullptr;
  // Extern indexes are stored as their bitwise complement, so that index 0 can be negative too: -1
  // selects Externs[0], -2 selects Externs[1].
  const int32_t e = ~v;
  return static_cast<size_t>(e) < Externs.size() ? Externs[static_cast<size_t>(e)] : nullptr;
}

std::string TQclExporterAvr::AsmNameOf(int32_t v) const {
  const TSymbol* s = SymbolOf(v);
  return s != nullptr ? s->AsmName : std::string();
}

std::string TQclExporterAvr::StringAt(int32_t v) const {
  const auto& table = Reader->Image->Strings;
  return v >= 0 && static_cast<size_t>(v) < table.size() ? table[static_cast<size_t>(v)] : std::string();
}

TSymbol* TQclExporterAvr::SymbolAtAddress(int64_t address) const {
  if (BuildContext == nullptr) return nullptr;
  for (int32_t i = 0; i < BuildContext->Count(); ++i) {
    TSymbol* s = BuildContext->Symbols(i);
    // A symbol without a size occupies nothing, so it must not lend its name to whatever lies at
    // the same address.
    if (s != nullptr && s->Address == address && s->Size != 0) return s;
  }
  for (TSymbol* s : Symbols)
    if (s->Address == address && s->Size != 0) return s;
  return nullptr;
}

std::string TQclExporterAvr::AsmOperandText(const TCodeStruct& record, int n) const {
  const uint8_t kind = record.OperandKind(n);
  const int32_t v = record.Value(n);
  const uint16_t o = record.Offset(n);
  const bool isLdi = record.Instruction == iLDI;
  switch (kind) {
    case okSymbol: {
      const TSymbol* s = SymbolOf(v);
      // LDI loads a single byte, so a variable or function stands for the low byte of its address.
      // Every other symbol operand prints name and offset, even an offset of 0 ("name+0").
      if (isLdi && s != nullptr && (s->Kind == skVariable || s->Kind == skFunction))
        return "lo_addr(" + s->AsmName + ")";
      return AsmNameOf(v) + "+" + Num(o);
    }
    case okExternConstByte:
      if (v >= 0) return {};
      return o != 0 ? AsmNameOf(v) + "+" + Num(o) : AsmNameOf(v);
    case okHigherRelative:
      return "higher_addr(" + Relative(v) + ")";
    case okNumber: {
      const TInstrDesc* desc = InstrAt(record.Instruction);
      // The same number can be a register, an address, a jump target or a constant; only the
      // operand class in the table row tells which. An index outside the table counts as ocNone
      // and prints the plain number.
      const uint8_t cls = desc == nullptr ? static_cast<uint8_t>(ocNone) : n == 0 ? desc->Class1 : desc->Class2;
      switch (cls) {
        case ocRegister:
          return "R" + Num(v);
        case ocAddress: {
          const TSymbol* s = SymbolAtAddress(v);
          if (s == nullptr) return Num(v);
          return isLdi ? "lo_addr(" + s->AsmName + ")" : s->AsmName;
        }
        case ocCode: {
          const TSymbol* s = SymbolAtAddress(v);
          // Code and data addresses overlap on AVR, so only a routine may name a jump target; a
          // variable found at the same number leaves the number as it is.
          return s != nullptr && s->TypeCode == tcRoutine ? s->AsmName : Num(v);
        }
        case ocImmediate: {
          const TSymbol* s = SymbolAtAddress(v);
          return isLdi && s != nullptr ? "lo_addr(" + s->AsmName + ")" : Num(v);
        }
        default:
          return Num(v);
      }
    }
    case okLoAddr:
      return "#lo_addr(" + AsmNameOf(v) + "+" + Num(o) + ")";
    case okHiAddr:
      return "hi_addr(" + AsmNameOf(v) + "+" + Num(o) + ")";
    case okHigherAddr:
      return "higher_addr(" + AsmNameOf(v) + "+" + Num(o) + ")";
    case okLabel:
      // Label operands index the image's string table, not the symbol lists.
      return StringAt(v);
    case okLabelHi:
      return "hi_addr(" + StringAt(v) + ")";
    case okImmediate:
      return Num(v);
    case okRelative:
      return Relative(v);
    case okBitPos:
      return "BitPos(" + AsmNameOf(v) + "+" + Num(o) + ")";
    case okBitMask:
      return "BitMask(" + AsmNameOf(v) + "+" + Num(o) + ")";
    case okLabelHigher:
      return "higher_addr(" + StringAt(v) + ")";
    case okHiRelative:
      return "hi_addr(" + Relative(v) + ")";
    default:
      return {};
  }
}

std::string TQclExporterAvr::RecordText(const TCodeStruct& record) const {
  switch (record.Kind) {
    case rkLabel:
      return StringAt(record.Value1) + ":";
    case rkRoutineEnd:
      return "; end of " + AsmNameOf(record.Value1);
    case rkSourceLine: {
      const int32_t file = record.Value1;
      const int32_t line = record.Value2;
      const auto& names = Reader->SourceNames;
      const std::string name =
          file >= 0 && static_cast<size_t>(file) < names.size() ? names[static_cast<size_t>(file)] : std::string();
      std::string text = ";" + name + "," + Num(line) + " :: \t\t";
      const std::vector<std::string>* lines =
          file >= 0 && static_cast<size_t>(file) < SourceFiles.size() ? &SourceFiles[static_cast<size_t>(file)]
                                                                      : nullptr;
      if (lines == nullptr || lines->empty()) return text;  // no source: only the head
      if (line < 1 || static_cast<size_t>(line) > lines->size()) return text + "unresolved line";
      return text + platform::Trim((*lines)[static_cast<size_t>(line) - 1]);
    }
    case rkRegister: {
      const TSymbol* s = SymbolOf(record.Value1);
      // In this record kind Instruction is a start or end flag, not a table row: x with Value2 16
      // and Instruction 0 gives "; x start address is: 16 (R16)".
      return "; " + (s != nullptr ? s->Name : std::string()) + (record.Instruction != 0 ? " end " : " start ") +
             "address is: " + Num(record.Value2) + " (R" + Num(record.Value2) + ")";
    }
    case rkRoutineStart:
    case rkAsmOperand:
    case rkStatementStart:
      return {};
    default: {
      const TInstrDesc* desc = InstrAt(record.Instruction);
      if (desc == nullptr) return "\t";
      // Without operands the template goes out as it stands, with no substitution.
      if (record.OperandKinds == 0) return std::string("\t") + desc->Format;
      return "\t" + FormatMessageText(desc->Format, {AsmOperandText(record, 0), AsmOperandText(record, 1)});
    }
  }
}

void TQclExporterAvr::LoadSourceFiles() {
  SourceFiles.clear();
  for (const std::string& name : Reader->SourceNames) {
    std::string found = FindFile ? FindFile(name) : std::string();
    if (!platform::RegularFileExists(found)) {
      found.clear();
      for (const std::string& folder : SearchPaths) {
        const std::string candidate = folder + name;
        if (platform::RegularFileExists(candidate)) {
          found = candidate;
          break;
        }
      }
    }
    std::vector<std::string> lines;
    if (!found.empty() && !ReadLines(found, lines)) lines.clear();
    // One entry is added per source name, empty when the file is missing or unreadable. Skipping
    // one would shift the later entries away from the file indexes that RecordText uses.
    SourceFiles.push_back(std::move(lines));
  }
}

int32_t TQclExporterAvr::Export(const std::string& path, bool withSource) {
  WithSource = withSource;
  // A library file that cannot be read gives an empty listing.
  Reader->LoadComplete(path);
  // This has to follow LoadComplete, because the source names come from the reader.
  if (withSource) LoadSourceFiles();

  std::string text;
  for (const auto& record : Reader->Image->Code) {
    const uint8_t kind = record->Kind;
    // These kinds leave no line at all, while a kept record whose text is empty still gives a
    // blank line.
    if (kind == rkSignature || kind == rkRefVariable || kind == rkRefConstant || kind == rkDeleted) continue;
    if (kind == rkSourceLine && !withSource) continue;
    text += RecordText(*record);
    text += "\r\n";
  }
  SourceFiles.clear();

  return platform::WriteFileReplacing(platform::ChangeFileExt(path, ".asm"), text) ? 0 : 1;
}

}  // namespace qb
