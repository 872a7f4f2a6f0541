#pragma once

// Every allocation through operator new in the program that links CountedAllocations.cpp, counted:
// for the checks that a search answered from its last results allocates nothing.

namespace catalog_testing {

[[nodiscard]] long CountedAllocations() noexcept;

} // namespace catalog_testing
