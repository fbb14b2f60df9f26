// Escaping text for XML and HTML output.
#pragma once

#include <string>
#include <string_view>

namespace qb::platform {

// Which quote characters become entity references besides "&", "<" and ">".
enum class TMarkupQuotes {
  // '"' only: HTML text and attribute values quoted with '"' (HTML 4 has
  // no "&apos;").
  Double,
  // '"' and '\'' (as "&apos;"): XML text and attribute values quoted with
  // either character.
  Both,
};

// The text with "&", "<", ">" and the chosen quotes as entity references;
// every other byte (8-bit text included) stays as it is.
std::string MarkupEscape(std::string_view text, TMarkupQuotes quotes);

}  // namespace qb::platform
