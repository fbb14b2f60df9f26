// The watch file (".wch") of a project: the watch tree written as XML and
// read back from the XML form or the two older forms (an INI section and a
// binary record list).
#pragma once

#include <string>

#include "ide/debugger-tools/core/watch_tree.h"

namespace qb::ide {

// The XML lines of the tree (CR LF): the root, one item per node depth
// first, "</item>" after the children of a node that has some.
std::string WatchFileText(TWatchTree& tree);
// Writes the file when the list is marked changed and clears the mark;
// false when the file could not be written (the mark stays).
bool SaveWatchFile(TWatchTree& tree, const std::string& fileName);
// Reads any of the three forms and adds the watches it names; a missing
// file changes nothing. False when the file could not be read completely
// (the watches read before the failure stay).
bool LoadWatchFile(TWatchTree& tree, const std::string& fileName);
// One top-level watch from a file record; nullptr when the variable list
// has no such name.
TWatchNode* AddWatchByName(TWatchTree& tree, const std::string& name, int32_t indexHint, int32_t format,
                           bool isSigned, bool expanded);

}  // namespace qb::ide
