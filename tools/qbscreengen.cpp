// qbscreengen FIXTURE OUTDIR: generates the modules of a named fixture
// design of the screen code generator tests through the generate commands
// (the editor controller and model, the fonts from glyphforge), and writes
// them with a compiler project file Demo.qbpav into OUTDIR, ready for
// "qbavr -PF OUTDIR/Demo.qbpav". The build messages and every dialog the
// generation showed go to standard error. Exit code 0 when the generation
// succeeded, 1 when it failed, 2 for a wrong call.
#include <filesystem>
#include <iostream>
#include <string>

#include "designer/generators/font_engine.h"
#include "platform/paths.h"
#include "devkit/files.h"
// fontconfig keeps allocations for the life of the process once glyphforge
// asked it for a face; a sanitizer build does not count them as leaks.
#include "devkit/qt_lsan.h"
#include "devkit/screen_generation.h"

using namespace qb::generators;
using namespace qb::generators::test;

namespace {

int Usage() {
  std::cerr << "usage: qbscreengen FIXTURE OUTDIR\nfixtures:";
  for (const auto& d : FixtureDesigns()) std::cerr << " " << d.Name;
  std::cerr << "\n";
  return 2;
}

std::string Text(const TStringList& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Usage();
  const std::string name = argv[1];
  const std::filesystem::path out = std::filesystem::absolute(argv[2]);
  const TFixtureDesign* design = nullptr;
  const auto designs = FixtureDesigns();
  for (const auto& d : designs)
    if (d.Name == name) design = &d;
  if (design == nullptr) return Usage();
  std::error_code error;
  std::filesystem::create_directories(out, error);
  if (error) {
    std::cerr << "qbscreengen: the folder " << out.string() << " cannot be made: " << error.message() << "\n";
    return 1;
  }

  TGenerationRig rig(out, design->Board, &TGlyphForgeEngine::Instance());
  rig.F.Project.Compiler = "quorBasic Tavik for AVR";
  BuildFixtureDesign(name, rig, out);
  const bool generated = rig.Generate();
  for (const auto& m : rig.Messages) std::cerr << m << "\n";
  for (const auto& d : rig.F.Dialogs.Shown)
    std::cerr << d.Kind << ": " << d.Instruction << (d.Instruction.empty() ? "" : ": ") << d.Content << "\n";

  const std::pair<const char*, const std::string*> modules[] = {
      {"generate main file", &rig.F.Project.MainFileName},
      {"generate objects file", &rig.F.Project.ObjectsFileName},
      {"generate resource file", &rig.F.Project.ResourcesFileName},
      {"generate driver file", &rig.F.Project.DriverFileName},
      {"generate events file", &rig.F.Project.EventsFileName}};
  std::string project = "[DEVICE]\r\nName=" + design->Board.Device + "\r\nClock=" +
                        std::to_string(design->Board.Clock) + "\r\n[FILES]\r\nCount=5\r\n";
  int n = 0;
  for (const auto& [command, file] : modules) {
    const TStringList& text = rig.Module(command);
    if (!text.empty() && !qb::platform::WriteFileReplacing(*file, Text(text))) {
      std::cerr << "qbscreengen: " << *file << " cannot be written\n";
      return 1;
    }
    project += "File" + std::to_string(n++) + "=" + qb::platform::ExtractFileName(*file) + "\r\n";
  }
  const TStringList& libraries = rig.Model().AddedLibraries();
  project += "[Useses]\r\nCount=" + std::to_string(libraries.size()) + "\r\n";
  for (size_t i = 0; i < libraries.size(); ++i) project += "File" + std::to_string(i) + "=" + libraries[i] + "\r\n";
  if (!qb::platform::WriteFileReplacing(rig.F.Project.FileName, project)) {
    std::cerr << "qbscreengen: " << rig.F.Project.FileName << " cannot be written\n";
    return 1;
  }
  return generated ? 0 : 1;
}
