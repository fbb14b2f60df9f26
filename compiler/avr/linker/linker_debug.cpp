// The debug file: the program's symbols, its general figures and one record
// per written instruction with its source position, in the library-file
// format with the debug magic; and the disassembly map beside it.
#include "compiler/avr/linker/linker.h"
#include "compiler/model/mcu_info.h"
#include "compiler/model/qcl_file.h"
#include "compiler/model/qcl_writer.h"
#include "platform/paths.h"

namespace qb {

void TAvrLinker::NoteFigures() {
  FMcu->SelectSpace(msRX);
  int32_t free = 0;
  for (int64_t a = 0; a < 32; ++a)
    if (FMcu->IsAddressFree(a)) ++free;
  FUsedRegisters = 32 - free;
  FMcu->SelectSpace(msRAM);
  FStaticRam = FMcu->UsedCount() - (FHeapArray != nullptr ? FHeapBytes : 0);
}

void TAvrLinker::WriteDebugInfo() {
  if (!FDebug || !FDebugImage) return;
  TQCLFile& image = *FDebugImage;
  auto info = [&image](uint8_t kind, int64_t value, const std::string& text = {}) {
    image.AddGeneralInfo(std::make_unique<TGeneralInfoQcl>(kind, static_cast<int32_t>(value), text));
  };
  info(0, 0, FMcu->DeviceName());
  info(64, FChunks.UsedBytes);
  info(65, FStaticRam);
  info(67, FStackSize);
  info(66, FUsedRegisters);
  if (FHeapArray != nullptr) info(91, FHeapBytes);
  if (FMcu->BootOption == 0 && FMcu->BootSize >= 0) info(90, int64_t{FMcu->BootSize} * 2);

  std::vector<std::string> sourceNames;
  for (const std::string& n : FSourceNames) sourceNames.push_back(platform::ChangeFileExt(n, ".qbas"));
  std::vector<std::string> libraries;
  TQclWriter writer;
  writer.Image = &image;
  writer.SourceNames = &sourceNames;
  writer.LibraryFiles = &libraries;
  // Code behind the handler table is shown where it really lies.
  if (FMcu->RomEnd() > 0xFFFF && FHandlerTable->Size > 0)
    for (const TSymbolList& group : FCallGroups)
      for (TSymbol* r : group) r->Address = EffectiveAddress(r);
  TSymbolList symbols;
  for (int32_t i = 0; i < FPublic.Count(); ++i)
    if (TSymbol* s = FPublic.Items(i); s != nullptr) symbols.push_back(s);
  writer.WriteProgramSymbols(symbols);
  writer.InsertUsesRecords();
  if (image.SaveDebugFile(FSettings.DebugFile) != 0) PostNotSaved(FSettings.DebugFile);
  FDebugImage.reset();
  if (!FSettings.MapFile.empty() && !FDisAssm.Save(FSettings.MapFile)) PostNotSaved(FSettings.MapFile);
  FDisAssm.Clear();
}

}  // namespace qb
