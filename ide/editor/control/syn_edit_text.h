// Small text helpers the editor control's sources share (internal to the
// control: no other library includes this header).
#pragma once

#include <string>

namespace qb::ide::editor {

// The length of a line as the editor's int columns count it.
inline int Len(const std::string& s) { return static_cast<int>(s.size()); }

// A space or a tab: the characters that indent and separate words.
inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace qb::ide::editor
