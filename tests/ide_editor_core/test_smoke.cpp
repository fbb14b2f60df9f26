/*
 * Loads text with a CRLF break and expects two lines.
 */
#include <gtest/gtest.h>

#include "ide/editor/control/syn_edit.h"

using namespace qb::ide::editor;

TEST(EditorCoreSmoke, LoadsText) {
  TCustomSynEdit ed;
  ed.Lines().SetText("a\r\nb");
  EXPECT_EQ(ed.Lines().Count(), 2);
}
