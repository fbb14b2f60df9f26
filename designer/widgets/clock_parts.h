// The FT8xx clock's own values and the capabilities over them, shared by the
// current clock and its legacy twin: the time (hour, minute and second keep
// the low 8 bits of what they are given, hour 300 is 44), the millisecond,
// and the switches of the hands, ticks, flat look and background. W is the
// clock class: W::ClockChanged() runs after every setter but the
// millisecond's (the current clock redraws, the legacy one does nothing).
#pragma once

#include <cstdint>
#include <vector>

#include "designer/widgets/widget_base.h"

namespace qb::widgets {

struct TClockValues {
  uint8_t Hour = 1, Minute = 15, Second = 30, MiliSecond = 0;
  bool HourMinuteVisible = true;
  bool SecondVisible = true;
  bool TicksVisible = true;
  bool Flat = false;
  bool NoBG = false;
};

template <class W>
class TClockParts : public IOvSecondVisibleProperty,
                    public IOvHourMinuteVisibleProperty,
                    public IOvClockTimeProperty,
                    public IOvNoBackgroundProperty,
                    public IOvTicksVisibleProperty,
                    public IOvFlatProperty {
 public:
  TClockValues Clock;

  bool GetSecondVisible() override { return Clock.SecondVisible; }
  void SetSecondVisible(bool v) override {
    Clock.SecondVisible = v;
    Changed();
  }
  bool GetHourMinuteVisible() override { return Clock.HourMinuteVisible; }
  void SetHourMinuteVisible(bool v) override {
    Clock.HourMinuteVisible = v;
    Changed();
  }
  int GetHour() override { return Clock.Hour; }
  int GetMinute() override { return Clock.Minute; }
  int GetSecond() override { return Clock.Second; }
  uint8_t GetMiliSecond() override { return Clock.MiliSecond; }
  void SetHour(int v) override {
    Clock.Hour = uint8_t(v);
    Changed();
  }
  void SetMinute(int v) override {
    Clock.Minute = uint8_t(v);
    Changed();
  }
  void SetSecond(int v) override {
    Clock.Second = uint8_t(v);
    Changed();
  }
  void SetMiliSecond(uint8_t v) override { Clock.MiliSecond = v; }
  bool GetNoBG() override { return Clock.NoBG; }
  void SetNoBG(bool v) override {
    Clock.NoBG = v;
    Changed();
  }
  bool GetTicksVisible() override { return Clock.TicksVisible; }
  void SetTicksVisible(bool v) override {
    Clock.TicksVisible = v;
    Changed();
  }
  bool GetFlat() override { return Clock.Flat; }
  void SetFlat(bool v) override {
    Clock.Flat = v;
    Changed();
  }

 private:
  void Changed() { static_cast<W&>(*this).ClockChanged(); }
};

// The rows of the time and the switches through the capability: the time
// under the names given (Hour, Minute, Second, MiliSecond or the older hh,
// mm, ss, ms), then HourMinuteVisible, SecondVisible, TicksVisible, Flat,
// NoBG.
template <class C>
void AppendClockRows(std::vector<TPropInfo>& r, const char* hour, const char* minute, const char* second,
                     const char* milli) {
  using P = TClockParts<C>;
  const std::pair<const char*, std::pair<int (P::*)(), void (P::*)(int)>> times[] = {
      {hour, {&P::GetHour, &P::SetHour}},
      {minute, {&P::GetMinute, &P::SetMinute}},
      {second, {&P::GetSecond, &P::SetSecond}}};
  for (const auto& [name, access] : times) {
    const auto get = access.first;
    const auto set = access.second;
    r.push_back(AccessorProp<C>(
        name, TPropKind::Integer, [get](C& c) { return TValue::OfInt((static_cast<P&>(c).*get)()); },
        [set](C& c, const TValue& v) { (static_cast<P&>(c).*set)(int(uint8_t(v.Int))); }));
  }
  r.push_back(AccessorProp<C>(
      milli, TPropKind::Integer, [](C& c) { return TValue::OfInt(c.GetMiliSecond()); },
      [](C& c, const TValue& v) { c.SetMiliSecond(uint8_t(v.Int)); }));
  const std::pair<const char*, std::pair<bool (P::*)(), void (P::*)(bool)>> flags[] = {
      {"HourMinuteVisible", {&P::GetHourMinuteVisible, &P::SetHourMinuteVisible}},
      {"SecondVisible", {&P::GetSecondVisible, &P::SetSecondVisible}},
      {"TicksVisible", {&P::GetTicksVisible, &P::SetTicksVisible}},
      {"Flat", {&P::GetFlat, &P::SetFlat}},
      {"NoBG", {&P::GetNoBG, &P::SetNoBG}}};
  for (const auto& [name, access] : flags) {
    const auto get = access.first;
    const auto set = access.second;
    r.push_back(AccessorProp<C>(
        name, TPropKind::Boolean, [get](C& c) { return BoolValue((static_cast<P&>(c).*get)()); },
        [set](C& c, const TValue& v) { (static_cast<P&>(c).*set)(v.Int != 0); }));
  }
}

// Paints a clock face over the block at the time and with the switches
// given, in the face colour given. With r = Width / 2 and the centre
// (cx, cy) of the block (not rounded), angles clockwise from twelve o'clock:
//  - the face: one disc over the block when flat, else a black disc half a
//    unit up and left, a white one half a unit down and right and the face
//    disc, without outline; NoBG leaves the face clear;
//  - the ticks, when shown: thirteen discs of radius r x 0.0390625 in the
//    pen colour on the circle of radius r x 0.78125 (the thirteenth on the
//    first);
//  - the hands in the pen colour from the centre to tips whose offsets are
//    taken to whole numbers (halves to even): the second hand (length
//    r x 0.78125, width r x 0.0234375) when SecondVisible, then when
//    HourMinuteVisible the minute hand (r x 0.5859375, r x 0.0703125) and
//    last the hour hand (r x 0.390625, r x 0.09375, at Hour x 30 +
//    Minute / 2 degrees), each with round caps of half its width at the
//    tip and the centre. With `handsNeedHourMinute` (the older clock) no
//    hand at all is drawn while HourMinuteVisible is off.
// Only Width scales ticks and hands. The pen and the transparency are the
// block's (the pen style only hides the face's outline, which is never
// drawn). A size that is no finite number paints nothing.
void PaintClockFace(const TCustomDiagramBlock& block, const TClockValues& clock, TColor face, TDrawContext& context,
                    bool handsNeedHourMinute);

}  // namespace qb::widgets
