// The message a library call raises, for tests that expect a refusal.
#pragma once

#include <functional>
#include <string>

#include "fontlib/messages.h"

namespace glyphforge {

inline std::string Message(const std::function<void()>& f) {
  try {
    f();
  } catch (const EGlyphForge& e) {
    return e.what();
  }
  return "no exception";
}

}  // namespace glyphforge
