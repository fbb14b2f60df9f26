// The value texts of the FT8xx initialisers and the event data they read.
#pragma once

#include <cstdint>
#include <string>

#include "designer/diagram/capabilities.h"
#include "designer/diagram/diagram.h"

namespace qb::generators::ft8xx {

// "0x" + the display colour (16-bit, or 24-bit on FT812 and FT813) in
// upper-case hexadecimal, at least four digits.
std::string HexColor(int64_t color);
// To the nearest integer, halves to the even one.
int64_t RoundEven(double value);
// A percentage as 0..255, the remainder dropped (50 gives 127).
std::string Percent255(int percent);
// The sound constants of an event: the action of "Play"/"Start"/"Stop",
// the effect of a tone ("#" as HASH, "*" as STAR) and the pitch ("#" as
// _HASH_); "0" for an empty tone or pitch.
std::string SoundAction(const std::string& sound);
std::string SoundEffect(const std::string& chip, const std::string& tone);
std::string SoundPitch(const std::string& chip, const std::string& pitch);
// "taLeft" ... ; empty for _taNoAlignmentObject.
std::string TextAlignName(qb::diagram::TTextAlignment align);

// The screen's events by name, and the index each has among the events a
// diagram block's actions are kept under; the events of an object.
inline constexpr const char* kScreenEvents[] = {"Up", "Down", "TagChange", "Press"};
inline constexpr int kScreenEventIndexes[] = {0, 1, 4, 3};
inline constexpr const char* kObjectEvents[] = {"Up", "Down", "Click", "Press"};

// One event: handler, sound, tone, pitch, volume (percent).
struct TEventData {
  std::string Handler, Sound = "None", Tone, Pitch;
  int Volume = 0;
};
// A screen's event "Up", "Down", "TagChange" or "Press" from its published
// On<event>, Sound<event>, Tone<event>, Pitch<event> and Volume<event>.
TEventData ScreenEvent(qb::diagram::TPersistent& screen, const char* event);
// An object's event 0 up, 1 down, 2 click, 3 press.
TEventData ObjectEvent(qb::diagram::TPersistent& object, int index);
// A published number of the screen; `absent` without it.
int64_t ScreenNumberProperty(const qb::diagram::TatDiagram& screen, const char* name, int64_t absent);

}  // namespace qb::generators::ft8xx
