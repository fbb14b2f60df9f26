/*
 * Keeps code records a type whose bytes can be copied directly.
 */
#include "compiler/isa/code_struct.h"

#include <type_traits>

namespace qb {

static_assert(std::is_trivially_copyable_v<TCodeStruct>,
              "code records are copied and stored field by field");

}  // namespace qb
