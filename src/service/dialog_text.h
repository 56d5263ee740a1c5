#pragma once
// Text from the service or the chain as it may stand in a native confirmation dialog. The dialog
// lays its message out by the Unicode rules: a control or a line or paragraph separator starts a
// line of its own, and a bidirectional control or mark changes how what follows reads, so a field
// holding one could write lines the core never put there ("Token: …", "Size: …") or make one read
// as another. A field that is too long is cut, so that it cannot push the real lines out of sight
// or hold the main thread while the dialog lays it out. The templates' own line breaks are added
// around the fields, never taken from them.
//
// Threads: any; pure.

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

namespace zimo {

// Long enough for any token address (44 characters at most) and chain or ticker name.
inline constexpr std::size_t kDialogFieldChars = 64;
inline constexpr std::size_t kDialogUncut = std::numeric_limits<std::size_t>::max();

// Whether a cut field says so with "…" after what is kept.
enum class CutMark { Ellipsis, None };

// `text` without C0 and C1 controls (line feed and tab included), DEL, the line and paragraph
// separators U+2028 and U+2029, and the bidirectional embeddings, overrides, isolates and marks
// (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069); of what is left, the first
// `max_chars` scalar values. A byte that starts no well-formed sequence becomes U+FFFD.
std::string dialog_safe(std::string_view text, std::size_t max_chars = kDialogFieldChars,
                        CutMark mark = CutMark::Ellipsis);

}  // namespace zimo
