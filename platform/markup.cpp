/*
 * Escapes markup characters in one pass over the input, so the ampersands it writes are not
 * escaped again, but text that was escaped before gains a second level.
 */
#include "platform/markup.h"

namespace qb::platform {

std::string MarkupEscape(std::string_view text, TMarkupQuotes quotes) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'':
        if (quotes == TMarkupQuotes::Both)
          out += "&apos;";
        else
          out += c;
        break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace qb::platform
