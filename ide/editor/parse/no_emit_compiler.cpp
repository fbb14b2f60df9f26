#include "ide/editor/parse/no_emit_compiler.h"

namespace qb::ide::editor {

struct TNoEmitCompilerQPQB::TImpl {
  std::vector<qb::TSymbol*> NoLabels;
};

TParsedFoldRegion::TParsedFoldRegion(const TFoldRangeDefinition* definition, int32_t line,
                                     int32_t column) {
  Definition = definition;
  TFoldRegion::StartLine = line;
  TFoldRegion::StartColumn = column;
  qb::TBlockRegion::StartLine = line;
  qb::TBlockRegion::StartColumn = column;
}

TNoEmitCompilerQPQB::TNoEmitCompilerQPQB()
    : FImpl(std::make_unique<TImpl>()), FSymbolAliases(std::make_unique<qb::TMyHashedStringList>()) {}
TNoEmitCompilerQPQB::~TNoEmitCompilerQPQB() = default;

void TNoEmitCompilerQPQB::SetMcuInfo(qb::TMcuInfoAvr* mcuInfo) {
  if (mcuInfo != nullptr) TPascalCompilerAVR::SetMcuInfo(mcuInfo);
}
qb::TBlockRegion* TNoEmitCompilerQPQB::OnBlockOpen(int32_t, int32_t, int32_t) { return nullptr; }
void TNoEmitCompilerQPQB::OnBlockClose(qb::TBlockRegion*, int32_t, int32_t) {}
int32_t TNoEmitCompilerQPQB::ParseBlock() { return TPascalCompilerAVR::ParseBlock(); }
int32_t TNoEmitCompilerQPQB::ParseLabelDeclaration() {
  return TPascalCompilerAVR::ParseLabelDeclaration();
}
int32_t TNoEmitCompilerQPQB::CheckRedeclaration(qb::TSymbol* s, bool r) {
  return TPascalCompilerAVR::CheckRedeclaration(s, r);
}
void TNoEmitCompilerQPQB::CheckInterruptHandler(qb::TSymbol*) {}
qb::TSymbol* TNoEmitCompilerQPQB::ParseAtClause(bool b) { return TPascalCompilerAVR::ParseAtClause(b); }
int32_t TNoEmitCompilerQPQB::ParseInitializer(qb::TSymbol* s, qb::TSymbol* o, int32_t& n,
                                              qb::TSymbolList& v) {
  return TPascalCompilerAVR::ParseInitializer(s, o, n, v);
}
int64_t TNoEmitCompilerQPQB::ParseConstInteger(int32_t) { return TPascalCompilerAVR::ParseConstInteger(0); }
qb::TSymbol* TNoEmitCompilerQPQB::ParseConstant(int32_t) { return TPascalCompilerAVR::ParseConstant(0); }
qb::TSymbol* TNoEmitCompilerQPQB::AddressOf(qb::TSymbol* s, qb::TSymbol* t, uint8_t f) {
  return TPascalCompilerAVR::AddressOf(s, t, f);
}
qb::TSymbol* TNoEmitCompilerQPQB::FindBuiltinType(std::string_view n) {
  return TPascalCompilerAVR::FindBuiltinType(n);
}
qb::TSymbol* TNoEmitCompilerQPQB::FindSymbol(std::string_view n, const qb::TSymbol* e) {
  return TPascalCompilerAVR::FindSymbol(n, e);
}
void TNoEmitCompilerQPQB::CreateMainRoutine(bool m) { TPascalCompilerAVR::CreateMainRoutine(m); }
int32_t TNoEmitCompilerQPQB::Compile(bool) { return 1; }
int32_t TNoEmitCompilerQPQB::FinishUnit() { return 0; }
void TNoEmitCompilerQPQB::Reset() { TPascalCompilerAVR::Reset(); }
void TNoEmitCompilerQPQB::SetFoldDefinitions(const TFoldDefinitions* d) { FFoldDefinitions = d; }
void TNoEmitCompilerQPQB::SetSearchPaths(const std::vector<std::string>& p) { SearchPaths = p; }
void TNoEmitCompilerQPQB::SetPredefinedSymbols(const std::vector<std::string>&) {}
int32_t TNoEmitCompilerQPQB::Parse(const TParseSetup&) { return 1; }
std::vector<std::string> TNoEmitCompilerQPQB::UsedModuleNames() const { return {}; }
const std::vector<qb::TSymbol*>& TNoEmitCompilerQPQB::LabelsOf(const qb::TSymbol*) const {
  return FImpl->NoLabels;
}
int32_t TNoEmitCompilerQPQB::KeywordNumber(std::string_view) { return 0; }
bool TNoEmitCompilerQPQB::RecordFirstError(int32_t, const qb::TErrorStructure&, qb::TSymbol&) {
  return false;
}

}  // namespace qb::ide::editor
