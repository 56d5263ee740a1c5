#pragma once
// The public root certificates built into the binary (generated from the Mozilla set at build
// time). The only authorities the HTTPS client trusts outside of tests.

#include <cstddef>
#include <string_view>

namespace zimo {

// The certificates as PEM text.
std::string_view builtin_roots();
std::size_t builtin_root_count();

}  // namespace zimo
