// Every value of a board as text, for comparing boards in the tests.
#pragma once

#include <sstream>
#include <string>

#include "designer/core/board.h"

namespace qb::designer::test {

// Flattens the board into key=value lines in a fixed order, so that two boards can be compared as
// single strings and a mismatch shows the line that differs. No addresses go into the text: a
// record rebuilt with equal values gives the same dump.
inline std::string DumpBoard(const TBoard& board) {
  std::string out;
  // Both helpers append to out. An empty list writes no line at all, so a list that is empty and
  // one that was never set look alike.
  auto line = [&](const std::string& key, const std::string& value) { out += key + "=" + value + "\n"; };
  auto list = [&](const std::string& key, const TStringList& lines) {
    for (const auto& l : lines) line(key, l);
  };
  line("System", board.System ? "1" : "0");
  line("Name", board.Name);
  line("Controller", board.Controller);
  line("TPController", board.TPController);
  line("Size", board.Size + " " + std::to_string(board.Width) + " " + std::to_string(board.Height));
  line("Architecture", std::to_string(board.Architecture));
  line("DefaultDevice", board.DefaultDevice);
  line("DefaultClock", board.DefaultClock);
  line("Calibration", board.CalibrationPreset ? "1" : "0");
  line("Custom", board.CustomTFTRoutines ? "1" : "0");
  line("Locked", board.Locked ? "1" : "0");
  list("McuInit", board.McuInit);
  list("SetIndex", board.SetIndex);
  list("WriteCommand", board.WriteCommand);
  list("WriteData", board.WriteData);
  list("AdditionalCode", board.AdditionalCode);
  line("ExtMem", board.ExtMem.Name + (board.ExtMem.Selected ? " selected" : "") +
                     (board.ExtMem.ResourcesAsCode ? " code" : "") + (board.ExtMem.JpegToBmp ? " jpeg" : "") +
                     (board.ExtMem.FileSystem ? " fs" : ""));
  list("Decl", board.ExtMem.DeclarationCode);
  list("Init", board.ExtMem.InitialisationCode);
  list("Read", board.ExtMem.ReadCode);
  // The loop takes the addresses of the two holders; a board without a record gives "none" instead
  // of a call through null.
  for (const auto* config : {&board.DisplayConfig, &board.TouchConfig}) {
    if (!*config) {
      line("Record", "none");
      continue;
    }
    line("Record", (*config)->Kind());
    TStringList text;
    (*config)->WriteText(&text);
    list("  ", text);
    // The text forms leave out a few values; the XML form holds them all.
    pugi::xml_document document;
    (*config)->WriteXML(document.append_child("B"));
    std::ostringstream xml;
    // Raw format adds no indentation or line breaks, which keeps a record's XML on one line.
    document.save(xml, "", pugi::format_raw);
    line("  xml", xml.str());
  }
  // These last values belong to one kind of touch record each, so the line appears only if the
  // getter finds that kind.
  if (const auto* ft = board.GetTPFT800Config()) line("TouchEngineCode", std::to_string(ft->TouchEngineCode));
  if (const auto* def = board.GetTPDefaultConfig()) list("Adc", def->AdcInitCode);
  return out;
}

}  // namespace qb::designer::test
