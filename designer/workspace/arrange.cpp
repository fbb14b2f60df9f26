/*
 * Computes the align, resize, space and stick commands on plain numbers. Arrange picks a rule by
 * the command's name; the rule reads the items through Measure, derives a target and writes it
 * back through SetMeasure, so the differences between boxes, circles and lines stay in those two
 * functions. Items that are not movable still count towards the targets but are not written.
 * Results land in the caller's vector, and no state is kept between calls.
 */
#include "designer/workspace/arrange.h"

#include <algorithm>
#include <cstddef>

namespace qb::workspace {

// The inner switches return for each measure, so the final 0 is reached only by kind None. A line
// from X1 = 10 to X2 = 50 has Width 50, not 40, because the second point is read as a coordinate.
double Measure(const TMeasurable& item, TMeasure measure) {
  switch (item.Kind) {
    case TMeasureKind::Bounds:
    case TMeasureKind::Group:
      switch (measure) {
        case TMeasure::Left: return item.Left;
        case TMeasure::Top: return item.Top;
        case TMeasure::Width: return item.Width;
        case TMeasure::Height: return item.Height;
        case TMeasure::Right: return item.Left + item.Width;
        case TMeasure::Bottom: return item.Top + item.Height;
      }
      break;
    case TMeasureKind::Circle:
      switch (measure) {
        case TMeasure::Left: return item.Left;
        case TMeasure::Top: return item.Top;
        case TMeasure::Width:
        case TMeasure::Height: return 2 * item.Radius;
        case TMeasure::Right: return item.Left + 2 * item.Radius;
        case TMeasure::Bottom: return item.Top + 2 * item.Radius;
      }
      break;
    case TMeasureKind::Line:
      switch (measure) {
        case TMeasure::Left: return item.X1;
        case TMeasure::Top: return item.Y1;
        case TMeasure::Width:
        case TMeasure::Right: return item.X2;
        case TMeasure::Height:
        case TMeasure::Bottom: return item.Y2;
      }
      break;
    case TMeasureKind::None:
      break;
  }
  return 0;
}

// Right and Bottom of a box keep its size: with Left 10 and Width 30, setting Right to 100 puts
// Left at 70.
void SetMeasure(TMeasurable& item, TMeasure measure, double value) {
  switch (item.Kind) {
    case TMeasureKind::Bounds:
    case TMeasureKind::Group:
      switch (measure) {
        case TMeasure::Left: item.Left = value; break;
        case TMeasure::Top: item.Top = value; break;
        case TMeasure::Width: item.Width = value; break;
        case TMeasure::Height: item.Height = value; break;
        case TMeasure::Right: item.Left = value - item.Width; break;
        case TMeasure::Bottom: item.Top = value - item.Height; break;
      }
      break;
    case TMeasureKind::Circle:
      switch (measure) {
        case TMeasure::Left: item.Left = value; break;
        case TMeasure::Top: item.Top = value; break;
        case TMeasure::Width:
        // Left and Top stay, so the circle grows or shrinks towards the right and the bottom.
        // Width and Height share the radius, and the later of two writes wins.
        case TMeasure::Height: item.Radius = value / 2; break;
        case TMeasure::Right: item.Left = value - 2 * item.Radius; break;
        case TMeasure::Bottom: item.Top = value - 2 * item.Radius; break;
      }
      break;
    case TMeasureKind::Line:
      switch (measure) {
        // The second point is shifted first, while X1 still holds the old value. With X1 = 10 and
        // X2 = 50, setting Left to 30 gives X2 = 70 and then X1 = 30; in the other order the shift
        // would be 0.
        case TMeasure::Left: item.X2 += value - item.X1, item.X1 = value; break;
        case TMeasure::Top: item.Y2 += value - item.Y1, item.Y1 = value; break;
        case TMeasure::Width: item.X2 = value; break;
        case TMeasure::Height: item.Y2 = value; break;
        case TMeasure::Right: item.X1 += value - item.X2, item.X2 = value; break;
        case TMeasure::Bottom: item.Y1 += value - item.Y2, item.Y2 = value; break;
      }
      break;
    case TMeasureKind::None:
      break;
  }
}

namespace {

// These strings must match the ones compared in Arrange letter for letter, including "verical". A
// name present only here would pass IsArrangeCommand and then change nothing.
const std::string_view kCommands[] = {
    "align diagram controls left",        "align diagram controls right",
    "align diagram controls top",         "align diagram controls bottom",
    "align diagram horizontals centers",  "align diagram verical centers",
    "make diagram controls same width",   "make diagram controls same height",
    "make diagram controls same size",    "space diagram controls equivalent vertical",
    "space diagram controls equivalent horizontal", "stick diagram controls vertically",
    "stick diagram controls horizontally"};

// The flag lets the first item set the value; otherwise the starting 0 would win over 40 and 25.
// An item of kind None takes part with its 0, and an empty list gives 0.
double Smallest(const std::vector<TMeasurable>& items, TMeasure m) {
  double v = 0;
  bool any = false;
  for (const auto& it : items) {
    const double x = Measure(it, m);
    if (!any || x < v) v = x, any = true;
  }
  return v;
}

// The largest value, starting from 0.
double Largest(const std::vector<TMeasurable>& items, TMeasure m) {
  // Because of the start at 0, right edges of -20 and -5 give 0, not -5.
  double v = 0;
  for (const auto& it : items) v = std::max(v, Measure(it, m));
  return v;
}

// The target is passed by value and worked out before the loop, so moving one item does not shift
// the goal for the next.
void SetEach(std::vector<TMeasurable>& items, TMeasure m, double value) {
  for (auto& it : items)
    if (it.Movable) SetMeasure(it, m, value);
}

// The movable items ordered by the measure: for each position, while a
// later item has a smaller value, the first such item is exchanged with it.
std::vector<TMeasurable*> Ordered(std::vector<TMeasurable*> list, TMeasure m) {
  // Each exchange lowers the value at position i, so the inner loop ends. 3, 1, 2 becomes 1, 3, 2
  // and then 1, 2, 3. Equal values may change places: 2a, 2b, 1 ends as 1, 2b, 2a.
  for (size_t i = 0; i < list.size(); ++i) {
    for (;;) {
      size_t smaller = list.size();
      for (size_t j = i + 1; j < list.size(); ++j)
        if (Measure(*list[j], m) < Measure(*list[i], m)) {
          smaller = j;
          break;
        }
      if (smaller == list.size()) break;
      std::swap(list[i], list[smaller]);
    }
  }
  return list;
}

// The pointers lead into the caller's vector, which must not grow or shrink while they are in use.
std::vector<TMeasurable*> Movables(std::vector<TMeasurable>& items) {
  std::vector<TMeasurable*> out;
  for (auto& it : items)
    if (it.Movable) out.push_back(&it);
  return out;
}

// The first item stays and each later one starts where its already moved predecessor ends. Starts
// 0, 50, 90 with sizes 20, 10, 10 become 0, 20, 30, so gaps and overlaps both vanish.
void Stick(std::vector<TMeasurable>& items, TMeasure start, TMeasure end) {
  auto list = Ordered(Movables(items), start);
  for (size_t i = 1; i < list.size(); ++i) SetMeasure(*list[i], start, Measure(*list[i - 1], end));
}

void Space(std::vector<TMeasurable>& items, TMeasure start, TMeasure end, TMeasure size) {
  TMeasurable* first = nullptr;
  TMeasurable* last = nullptr;
  for (auto& it : items) {
    // The strict comparisons keep the earlier selected item when two edges are equal. Immovable
    // items can be the outer ones too.
    if (first == nullptr || Measure(it, start) < Measure(*first, start)) first = &it;
    if (last == nullptr || Measure(it, end) > Measure(*last, end)) last = &it;
  }
  if (first == nullptr || last == nullptr || first == last) return;
  // The room lies between the end of the first and the start of the last item. Outer items that
  // touch or overlap leave none, and nothing is moved.
  const double free = Measure(*last, start) - Measure(*first, end);
  if (!(free > 0)) return;
  std::vector<TMeasurable*> others;
  for (auto& it : items)
    if (it.Movable && &it != first && &it != last) others.push_back(&it);
  others = Ordered(others, start);
  double sum = 0;
  for (auto* it : others) sum += Measure(*it, size);
  // Members of a selected group are left out of the count. With fewer than two items remaining,
  // the division below would have no positive divisor.
  size_t n = 0;
  for (const auto& it : items)
    if (!it.InSelectedGroup) ++n;
  if (n < 2) return;
  // Example: first ends at 20, last starts at 100, two items of size 10 between. (80 - 20) / 3
  // gives a gap of 20, placing them at 40 and 70. If the sizes exceed the room, the gap is
  // negative and the items overlap evenly.
  const double gap = (free - sum) / double(n - 1);
  double edge = Measure(*first, end);
  for (auto* it : others) {
    SetMeasure(*it, start, edge + gap);
    edge = Measure(*it, end);
  }
}

}  // namespace

bool IsArrangeCommand(std::string_view command) {
  return std::find(std::begin(kCommands), std::end(kCommands), command) != std::end(kCommands);
}

bool Arrange(std::vector<TMeasurable>& items, std::string_view c) {
  using M = TMeasure;
  if (c == "align diagram controls left") {
    SetEach(items, M::Left, Smallest(items, M::Left));
  } else if (c == "align diagram controls right") {
    SetEach(items, M::Right, Largest(items, M::Right));
  } else if (c == "align diagram controls top") {
    SetEach(items, M::Top, Smallest(items, M::Top));
  } else if (c == "align diagram controls bottom") {
    SetEach(items, M::Bottom, Largest(items, M::Bottom));
  } else if (c == "align diagram horizontals centers") {
    // The middle is that of the whole span, not the mean of the centres: top 10 and bottom 50 give
    // 30, and an item of height 20 gets Top 20.
    const double top = Smallest(items, M::Top);
    const double mid = top + (Largest(items, M::Bottom) - top) / 2;
    for (auto& it : items)
      if (it.Movable) SetMeasure(it, M::Top, mid - Measure(it, M::Height) / 2);
  } else if (c == "align diagram verical centers") {
    // Same rule on the other axis: this command changes Left, the one before it changes Top.
    const double left = Smallest(items, M::Left);
    const double mid = left + (Largest(items, M::Right) - left) / 2;
    for (auto& it : items)
      if (it.Movable) SetMeasure(it, M::Left, mid - Measure(it, M::Width) / 2);
  } else if (c == "make diagram controls same width") {
    SetEach(items, M::Width, Largest(items, M::Width));
  } else if (c == "make diagram controls same height") {
    SetEach(items, M::Height, Largest(items, M::Height));
  } else if (c == "make diagram controls same size") {
    // Both maxima are read before anything is written, since setting a circle's width also changes
    // its height. With w = 60 and h = 40 a circle gets radius 30, then ends at 20.
    const double w = Largest(items, M::Width), h = Largest(items, M::Height);
    SetEach(items, M::Width, w);
    SetEach(items, M::Height, h);
  } else if (c == "space diagram controls equivalent horizontal") {
    Space(items, M::Left, M::Right, M::Width);
  } else if (c == "space diagram controls equivalent vertical") {
    Space(items, M::Top, M::Bottom, M::Height);
  } else if (c == "stick diagram controls horizontally") {
    Stick(items, M::Left, M::Right);
  } else if (c == "stick diagram controls vertically") {
    Stick(items, M::Top, M::Bottom);
  } else {
    return false;
  }
  return true;
}

}  // namespace qb::workspace
