// The widget classes by name, and the road by which the import of an older
// designer project turns the legacy blocks of a scratch screen into current
// widgets.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "designer/diagram/diagram.h"
#include "designer/diagram/persistent.h"

namespace qb::widgets {

using namespace qb::diagram;

// The current widget classes and the legacy twins (named like their class
// with "Old" appended), each by its class name.
TClassRegistry& CurrentWidgetClasses();
TClassRegistry& LegacyWidgetClasses();

// Registers every widget class (current and legacy) with the two registries
// above and with the pack's class registry, through which screen texts are
// read, and installs the widgets' caption rules for measuring. Only the
// first call registers (later calls keep what the palette registration
// changed since). The audio block is not among them: no screen file may
// name it; the polygon is known by name only, never read from a screen.
void RegisterWidgetClasses();

// A widget class registered with `registry` and with the pack's class
// registry, by its class name.
template <class C>
void RegisterWidgetClass(TClassRegistry& registry) {
  const TClassRegistry::Factory make = [] { return std::make_unique<C>(); };
  registry.Register(C::StaticClassInfo().Name, make);
  ClassRegistry().Register(C::StaticClassInfo().Name, make);
}

// The legacy twins' part of RegisterWidgetClasses (legacy/legacy_classes.cpp).
void RegisterLegacyWidgetClasses();

// The conversion of an import: for every block of the scratch screen, in
// screen order, the class name is cut before its first "Old", a new block of
// that current class is made (its constructor takes the controller answer
// of this moment), takes the legacy block over by Assign and is put on the
// screen; a block whose class has no current twin is skipped. Afterwards,
// when the remembered display controller type is not an FT8xx one (17 to
// 22), a new block with the text capability gets SetSystemFont(false).
// Returns the class names of the skipped blocks. A failing Assign throws
// (EConvertError) and puts nothing more on the screen.
std::vector<std::string> ConvertLegacyBlocks(const TatDiagram& scratch, TatDiagram& screen,
                                             uint8_t rememberedControllerType);

}  // namespace qb::widgets
