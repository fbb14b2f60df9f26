// Scratch projects, the fake tool and small helpers for the build tests.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ide/projects/project.h"
#include "devkit/files.h"
#include "devkit/scratch.h"

namespace qb::test {

namespace fs = std::filesystem;

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline std::string CompilerFolder() { return std::string(QB_COMPILER_DIR) + "/"; }

// A project in a scratch folder (or in a folder of that name inside one)
// with the given sources (name, text); the first is the main source.
struct TScratchProject {
  fs::path Root;
  ide::TIdeProject P;
  TScratchProject(const std::string& device, int32_t clockHz,
                  const std::vector<std::pair<std::string, std::string>>& sources, const std::string& name = "demo",
                  const std::string& folder = "") {
    Root = ScratchFolder("proj");
    if (!folder.empty()) {
      Root /= folder;
      fs::create_directories(Root);
    }
    P.CompilerFolder = CompilerFolder();
    P.SetFileName((Root / (name + ".qbpav")).string());
    P.SetDevice(device);
    P.SetClock(clockHz);
    P.InitSearchPaths();
    for (const auto& [file, text] : sources) {
      WriteAll(Root / file, text);
      P.AddFile((Root / file).string(), false, 0, 0);
    }
    P.SetModified(false);
  }
};

// Waits, processing events, until the file exists (a detached program
// writes it); false after the timeout.
inline bool WaitForFile(const fs::path& p, int ms = 120000) {
  QElapsedTimer t;
  t.start();
  while (!fs::exists(p)) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents();
    QThread::msleep(20);
  }
  return true;
}

// The fake tool's script: the pieces it prints, in order.
inline void WriteScript(const fs::path& p, const std::vector<std::string>& pieces) {
  std::string bytes;
  for (const auto& piece : pieces) {
    const uint32_t n = uint32_t(piece.size());
    for (int i = 0; i < 4; ++i) bytes += char((n >> (8 * i)) & 0xFF);
    bytes += piece;
  }
  WriteAll(p, bytes);
}

// One compiler message as qbavr writes it: fields, 0xFF, CR LF.
inline std::string Msg(const std::string& fields) { return fields + "\xFF\r\n"; }

}  // namespace qb::test
