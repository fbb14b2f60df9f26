// The BASIC generator of boards with an FT8xx display controller (FT800,
// FT801, FT810, FT811, FT812, FT813): the module frames and file names, the
// main, types and resources modules with the resources ".inc", and the
// graphics-RAM layout that the later modules read.
//
// A generation runs the resources module first: it collects the fonts and
// pictures and lays every screen's static resources out in graphics RAM.
#pragma once

#include <memory>
#include <string>

#include "designer/generators/code_generator_abstract.h"
#include "designer/generators/ft8xx/gram_layout.h"

namespace qb::generators::ft8xx {

// The graphics RAM of the chips: 256 KB on FT800 and FT801, 1 MB on the
// FT81x.
uint32_t GRamSizeOfChip(const std::string& chipWord);

class TCodeGeneratorFT800_Basic : public TCodeGeneratorAbstract {
 public:
  // The base creation, then the chip word of the board's controller and
  // the BASIC tokens "@", "'", "(", ")".
  explicit TCodeGeneratorFT800_Basic(TGenerationContext& context);

  // ---- the virtual operations --------------------------------------------------------------
  // Every screen laid out in list order; NoGRamFonts true while no screen
  // uses a custom font. A screen whose static resources do not fit into
  // the chip's graphics RAM, and a custom font beyond the fourteenth of a
  // screen (handle 0), are reported through the dialogs by screen name.
  void ComputeGRamLayout() override;
  std::unique_ptr<TStringList> GenerateTypes() override;
  // Empty without an active designer project.
  std::unique_ptr<TStringList> GenerateMain() override;
  // Collects the pictures and fonts and computes the layout; with binary
  // resources the base's module (no ".inc"); else the module of font tables
  // and picture arrays, and its declarations written to the resources
  // ".inc" (CR LF). A side file that cannot be written is reported and no
  // module is returned.
  std::unique_ptr<TStringList> GenerateResources() override;

  // The modules of the objects, the driver and the events, the object
  // initialisers and the missing handlers are not generated for FT8xx
  // boards yet: each says so in the error dialog and delivers nothing.
  void AddObjectInitializer(TStringList& lines, const std::string& screenName, bool constant, int objectIndex,
                            TCustomDiagramBlock& object) override;
  std::unique_ptr<TStringList> AddMissingHandlers(const TStringList& eventsText, const TStringList& names) override;
  std::unique_ptr<TStringList> GenerateObjects() override;
  std::unique_ptr<TStringList> GenerateDriver() override;
  std::unique_ptr<TStringList> GenerateEvents(const TStringList& previousText) override;

  // ---- module parts -----------------------------------------------------------------------------
  // The chip's ROM font handle (16..31) of a text object with a system font.
  static int RomFontHandle(TCustomDiagramBlock* control);
  void AddHeaderComment(TStringList& lines) const;
  // The reset and chip-select pins of the board's FT8xx display record. A
  // pin whose value is missing (empty, or holding "TODO") is still written
  // as it stands, and the missing names are reported once in the error
  // dialog.
  void AddModuleConnections(TStringList& lines) const;
  // The font tables into the module, the first line of each into
  // `declarations`.
  void AddFontBlocks(TStringList& module, TStringList& declarations);

  // Writes a side file: the module file name with ".inc", CR LF lines.
  // False, after the error dialog naming the file, when it cannot be
  // written.
  bool WriteSideFile(const std::string& moduleFileName, const TStringList& lines) const;

  const TFT800GRamInfoList& GRamLayout() const { return *FLayout; }
  TInitElementBasicInfo InitInfo;
  bool NoGRamFonts = false;

 private:
  void ReportNotGenerated(const std::string& module) const;
  std::unique_ptr<TFT800GRamInfoList> FLayout;
};

}  // namespace qb::generators::ft8xx
