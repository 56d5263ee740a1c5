/*
 * Removes characters that could break or reorder a dialog's lines from a field and keeps at most a
 * given number of the remaining scalar values, optionally marking the cut.
 */
#include "service/dialog_text.h"

#include "base/utf8.h"

namespace zimo {

namespace {

constexpr std::string_view kEllipsis = "\u2026";

bool unsafe_in_dialog(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string dialog_safe(std::string_view text, std::size_t max_chars, CutMark mark) {
  std::string out;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = next_scalar(text, i);
    // Removed scalars never count toward `kept`, so a limit counts only what the dialog will show.
    if (unsafe_in_dialog(c))
      continue;
    // Reached only when one more safe scalar follows the limit: with max 3, "abcd" gives "abc…",
    // while "abc" and "abc\n" give "abc" with no mark.
    if (kept == max_chars) {
      if (mark == CutMark::Ellipsis)
        out += kEllipsis;
      break;
    }
    append_utf8(out, c);
    ++kept;
  }
  return out;
}

}  // namespace zimo
