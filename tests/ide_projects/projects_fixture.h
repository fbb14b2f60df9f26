// Scratch project folders, file helpers and a child-process runner for the
// project tests.
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "devkit/files.h"
#include "devkit/scratch.h"

namespace qb::test {

namespace fs = std::filesystem;

// The folder as the project code names folders: "/" at the end.
inline std::string Dir(const fs::path& p) { return p.string() + "/"; }

inline std::string CompilerFolder() { return std::string(QB_COMPILER_DIR) + "/"; }

inline std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs a shell command line; returns its output (stdout and stderr) and the
// exit code.
inline std::string RunCommand(const std::string& command, int& code) {
  std::string out;
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) {
    code = -1;
    return out;
  }
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  int status = ::pclose(p);
  code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

// A copy of a fixture folder under tests/ide_projects/data in a new scratch
// folder.
inline fs::path CopyFixture(const std::string& name) {
  fs::path to = ScratchFolder(name);
  fs::copy(fs::path(QB_TEST_DATA_DIR) / "ide_projects" / "data" / name, to,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  return to;
}

inline std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
  return s;
}

}  // namespace qb::test
