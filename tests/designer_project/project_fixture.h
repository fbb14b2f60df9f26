// Shared pieces of the designer project tests: scratch files, a designer
// project on a hand-made board, Python's configparser as the reader of
// saved INI files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "designer/core/configure.h"
#include "designer/core/project_pnra.h"
#include "tests/support/run_tool.h"
#include "devkit/files.h"
#include "devkit/scratch.h"

namespace qb::designer::test {

using qb::test::ReadAll;
using qb::test::WriteAll;

// Lines joined with CR LF, each ended by one.
inline std::string CrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

// A designer project on an FT813 board made by hand (no configuration
// records), with a one-screen screens part; the project file is
// folder/Demo.qbpav and the project is active while the guard lives.
struct TDemoProject {
  explicit TDemoProject(const std::filesystem::path& folder) {
    project.SetFileName((folder / "Demo.qbpav").string());
    TBoard& board = *project.Board();
    board.Name = "FT813_800x480";
    board.Controller = "FT813";
    board.TPController = "FT81x";
    board.SetSize("800x480");
    board.McuInit = {"  ' the display bus ports are set up by the driver"};
    board.ExtMem.Name = "MMC";
    board.ExtMem.DeclarationCode = {"dim cs as sbit at PORTB.B0"};
    board.ExtMem.InitialisationCode = {"SPI1_Init()"};
    board.ExtMem.ReadCode = {"' read"};
    board.ExtMem.ResourcesAsCode = false;
    project.Compiler = "quorBasic Tavik for AVR";
    project.DesignerText = {"object Screen1: TOvDiagram", "  Left = 0", "end", "ScreenCount=1",
                            "ActiveScreen=Screen1"};
    project.DesignerFiles.Add(project.DesignerFileName);
    ActiveDesignerProject = &project;
  }
  ~TDemoProject() { ActiveDesignerProject = nullptr; }
  TProjectPNRA project;
};

// Key=value lines of one section as Python's configparser (no
// interpolation) reads the file, sorted by key; "ERROR ..." when it cannot.
inline std::string ConfigParserSection(const std::filesystem::path& file, const std::string& section) {
  const std::string script =
      "import configparser, sys\n"
      "c = configparser.ConfigParser(interpolation=None)\n"
      "c.optionxform = str\n"
      "try:\n"
      "    c.read(sys.argv[1], encoding='latin-1')\n"
      "    for k in sorted(c[sys.argv[2]]): print(k + '=' + c[sys.argv[2]][k])\n"
      "except Exception as e:\n"
      "    print('ERROR', e)\n";
  return qb::test::RunTool({"python3", "-c", script, file.string(), section}).Output;
}

}  // namespace qb::designer::test
