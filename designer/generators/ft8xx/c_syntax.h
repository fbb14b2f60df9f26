// The C rendering of the FT8xx BASIC emitters' text. The C generator runs
// the same emitters as the BASIC one and writes their lines in C: every
// statement gets its ";", the operators and field accesses their C
// spelling, and each "if ... end if" block one of three C forms, fixed per
// block by the tables of c_syntax.cpp:
//   - one statement per branch without braces (tags, fonts, single and
//     dual brushes, drawing options, caption calls, small guards);
//   - chains "else if" where an alternative tests the same operand again
//     (text alignments);
//   - braces for every other block.
// Routine heads, locals and routine ends become their C declarations.
#pragma once

#include <string>

#include "designer/generators/code_generator_abstract.h"

namespace qb::generators::ft8xx {

// The BASIC lines in C, line for line, the indentation kept (a chain's
// alternatives move out to the level of its first test). Lines the C text
// has no place for ("end if" of a block without braces, a bare "dim") are
// left out.
TStringList RenderBasicAsC(const TStringList& basic);

// One BASIC statement (trimmed, no block line) in C, with its ";" unless
// it continues on the next line.
std::string CStatement(const std::string& statement);

// A BASIC test condition (the text between "if (" and ") then") in C.
std::string CCondition(const std::string& condition);

}  // namespace qb::generators::ft8xx
