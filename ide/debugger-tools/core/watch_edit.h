// The rules of the Edit Value dialog: the value's text in each of the five
// representations and the reading of a typed text back into a value.
#pragma once

#include <cstdint>
#include <string>

#include "ide/debugger-tools/core/watch_tree.h"

namespace qb::ide {

// The text the edit field shows for the value in the representation
// (0 Dec, 1 Hex, 2 Bin, 3 Float, 4 Char); "{...}" for arrays, records and
// unions. Values of 8 bytes show 16 hexadecimal or 64 binary digits.
std::string EditWatchText(const TWatchClass& entry, int32_t representation, int64_t value, bool signedBox);
// The edit field's length limit for the entry (more than 39 characters
// where 64 binary digits must fit; a string's size for a string).
int32_t EditWatchMaxLength(const TWatchClass& entry);
// OK: true when the text was accepted (value set, or kept for a text equal
// to shownText, "nan", "inf", "-inf" and structured values); false with the
// dialog's error texts. displaySigned is the dialog's "Signed" box: a
// decimal number fits when the variable's type or the shown sign holds it.
bool ReadEditWatchText(const TWatchClass& entry, int32_t representation, const std::string& text,
                       const std::string& shownText, bool displaySigned, int64_t& value, TWatchError& error);

}  // namespace qb::ide
