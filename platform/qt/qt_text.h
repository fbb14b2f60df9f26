// The Qt boundary of 8-bit text: cores keep Windows-1252 bytes in
// std::string, windows show QString. Both directions go through the one
// code-page table of platform/text.h, so every byte 0x00-0xFF survives the
// way to QString and back.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace qb::platform {

QString AnsiToQString(std::string_view text);
// Characters the code page cannot hold become `replacement`.
std::string QStringToAnsi(const QString& text, char replacement = '?');

}  // namespace qb::platform
