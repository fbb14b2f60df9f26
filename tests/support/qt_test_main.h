// The main routine of a window test program: one QApplication on the
// offscreen platform for all tests of the program, then GoogleTest. The
// IDE's per-user folder points into the scratch folder, so no test writes
// into the user's own settings, and the IDE folder is the built compiler
// folder. Include in exactly one source.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "platform/user_folders.h"
#include "devkit/qt_lsan.h"
#include "devkit/scratch.h"

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (std::getenv("QB_IDE_CONFIG_DIR") == nullptr)
    ::setenv("QB_IDE_CONFIG_DIR", (qb::test::ProgramScratch() / "ide-config").c_str(), 1);
  // IDE code reads the IDE folder; in a test program that is the built
  // compiler folder.
  if (const char* compiler = std::getenv("QB_COMPILER_DIR")) qb::platform::SetIdeFolder(compiler);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
