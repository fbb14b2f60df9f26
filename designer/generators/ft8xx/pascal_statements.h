// The Pascal rendering of the FT8xx generator's statement blocks. The
// BASIC generator decides what a block holds (which calls, which tests, in
// which order); its lines are read back as a small tree (statements,
// if/else chains, while loops) and written again in Pascal:
//
// - a branch of one statement has no closing line; a branch of several
//   statements, or one holding a nested test, is wrapped in "begin" and
//   "end" at the level of its "if" or "else" line, and then so is every
//   other branch of the same test;
// - an "else" followed by a nested test becomes one "else if (" line;
// - every statement ends in the terminator, except the one an "else" line
//   follows; a closing "end" has no terminator before an "else", nor when
//   it is the last statement of an enclosing "begin" block;
// - within the lines, the word table below: assignments " := ", record
//   fields "Left", "Type_", "Static", the image's "format", "/" for
//   " div ", "Inc(", single-quoted string literals.
#pragma once

#include <string>
#include <vector>

namespace qb::generators::ft8xx {

using TPascalLines = std::vector<std::string>;

// A record field's Pascal name: "Left_", "Type", "Static_", "Clear_" and
// "Format_" become "Left", "Type_", "Static", "Clear" and "Format".
std::string PascalFieldName(const std::string& name);

// One BASIC statement line (the first line of a statement) with the word
// table applied and an assignment written with ":=".
std::string PascalStatementText(const std::string& basicLine);
// A test's line ("if (...) then", "while (...)") with the word table.
std::string PascalConditionText(const std::string& basicLine);

// Appends the Pascal form of the BASIC block to `out`, its outermost lines
// at `level` (two blanks a level). `terminator` is the statement end
// (";"). The block's last statement ends in the terminator.
void AppendPascalBlock(const TPascalLines& basic, int level, const std::string& terminator, TPascalLines& out);

// A local declaration list of a routine: BASIC "dim X as T" and
// "const X = V" lines into "var X: T;" and "const X: byte = V;", the names
// with their colons padded to one column per kind.
TPascalLines PascalLocals(const TPascalLines& basicLocals);

}  // namespace qb::generators::ft8xx
