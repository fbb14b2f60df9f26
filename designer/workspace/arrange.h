// The display window's measures and arrangement rules as plain functions
// over a small list of measurable items, so that they run (and are tested)
// without a window. Each item stands for one selected control: its kind
// says which capability measures it (bounds, circle, line points, group
// block; none reads 0 and is never changed).
#pragma once

#include <string_view>
#include <vector>

namespace qb::workspace {

enum class TMeasureKind { None, Bounds, Circle, Line, Group };
enum class TMeasure { Left, Top, Width, Height, Right, Bottom };

struct TMeasurable {
  TMeasureKind Kind = TMeasureKind::None;
  // Bounds and group: Left, Top, Width, Height. Circle: Left, Top, Radius.
  // Line: the two points (X1, Y1) and (X2, Y2).
  double Left = 0, Top = 0, Width = 0, Height = 0, Radius = 0;
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  // False for a member of a selected group: measured, never moved.
  bool Movable = true;
  // True when this item is itself a selected group block's member (counted
  // out of N of the equal spacing).
  bool InSelectedGroup = false;
};

// The measure as the display window reads it. A line's Width and Right are
// its second point's X, its Height and Bottom its second point's Y.
double Measure(const TMeasurable& item, TMeasure measure);
// Writes one measure: Left/Top move (a line as a whole), Width/Height size
// (a circle's radius is half the value; a line's second point takes it),
// Right/Bottom move so that the edge lands on the value (a line: its second
// point goes there and the first follows).
void SetMeasure(TMeasurable& item, TMeasure measure, double value);

// Runs one arrangement command ("align diagram controls left" ... "stick
// diagram controls horizontally") over the items in selection order. False
// for a name that is no arrangement command; true otherwise, whether or not
// anything moved.
bool Arrange(std::vector<TMeasurable>& items, std::string_view command);

// Whether the name is one of the thirteen arrangement commands.
bool IsArrangeCommand(std::string_view command);

}  // namespace qb::workspace
