// A plain-text listing of a device form's editors: the lock lists with their
// items, codes and hints, the fuse boxes, the fuse lists with their items,
// fields and codings, the clock-source list and the start-up texts each
// clock source shows, and the stored control states. qbprog-forms prints
// it for every device; a test compares it with a listing kept in the tests.
#pragma once

#include <string>

#include "programmer/core/forms/editor_specs.h"

namespace qb::programmer {

std::string EditorListing(const TEditorSpec& spec);

}  // namespace qb::programmer
