// Capabilities that read and write only values of the pack's block (its pen,
// position and size), written once for every widget class that answers
// them, current or legacy. W is the widget class itself: it derives from the
// part and from a TWidget<...> (the pack's setters redraw through PackSet).
//
// A part whose values live in the widget's own storage takes them through W:
// TStaticPart asks W::StaticFlag() for the static switch.
#pragma once

#include "designer/widgets/widget_base.h"

namespace qb::widgets {

// The pen capability over the pack's pen.
template <class W>
class TPenPart : public IOvPenProperty {
 public:
  int GetPenWidth() override { return Self().Pen.Width; }
  TColor GetPenColor() override { return Self().Pen.Color; }
  void SetPenWidth(int v) override { Self().PackSet(Self().Pen.Width, v); }
  void SetPenColor(TColor v) override { Self().PackSet(Self().Pen.Color, v); }
  void SetPenStyle(TPenStyle v) override { Self().PackSet(Self().Pen.Style, v); }

 private:
  W& Self() { return static_cast<W&>(*this); }
};

// The bounds capability over the pack's position and size (doubles).
template <class W>
class TBoundsPart : public IOvBoundsProperty {
 public:
  double GetLeft() override { return Self().Left; }
  double GetTop() override { return Self().Top; }
  double GetWidth() override { return Self().Width; }
  double GetHeight() override { return Self().Height; }
  void SetLeft(double v) override { Self().PackSet(Self().Left, v); }
  void SetTop(double v) override { Self().PackSet(Self().Top, v); }
  void SetWidth(double v) override { Self().PackSet(Self().Width, v); }
  void SetHeight(double v) override { Self().PackSet(Self().Height, v); }

 private:
  W& Self() { return static_cast<W&>(*this); }
};

// The circle capability: the pack's Left and Top, and a radius that is not
// stored: Width / 2. Setting it makes Width, then Height, twice the value
// (no check: what the value gives goes to the pack's size).
template <class W>
class TCirclePart : public IOvCircleProperty {
 public:
  double GetLeft() override { return Self().Left; }
  double GetTop() override { return Self().Top; }
  double GetRadius() override { return Self().Width / 2; }
  void SetRadius(double v) override {
    Self().PackSet(Self().Width, 2 * v);
    Self().PackSet(Self().Height, Self().Width);
  }
  void SetLeft(double v) override { Self().PackSet(Self().Left, v); }
  void SetTop(double v) override { Self().PackSet(Self().Top, v); }

 private:
  W& Self() { return static_cast<W&>(*this); }
};

// The static capability over the widget's own switch; stores only.
template <class W>
class TStaticPart : public IOvStaticProperty {
 public:
  bool GetStatic() override { return Self().StaticFlag(); }
  void SetStatic(bool v) override { Self().StaticFlag() = v; }

 private:
  W& Self() { return static_cast<W&>(*this); }
};

// The Radius row of a class with the circle capability (a float, read and
// written through the capability).
template <class C>
TPropInfo RadiusProp() {
  TPropInfo p;
  p.Name = "Radius";
  p.Kind = TPropKind::Float;
  p.Get = [](const TPersistent& o) { return TValue::OfFloat(const_cast<C&>(static_cast<const C&>(o)).GetRadius()); };
  p.Set = [](TPersistent& o, const TValue& v) { static_cast<C&>(o).SetRadius(v.Float); };
  return p;
}

}  // namespace qb::widgets
