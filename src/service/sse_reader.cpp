#include "service/sse_reader.h"

#include <algorithm>

namespace zimo {

namespace {

constexpr std::string_view kBlockEnd = "\n\n";
constexpr std::string_view kEventPrefix = "event: ";
constexpr std::string_view kDataPrefix = "data: ";
constexpr std::string_view kAlertLine = "event: alert";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool in(unsigned char b, unsigned char lo, unsigned char hi) {
  return b >= lo && b <= hi;
}

// Length of the well-formed sequence at `i`, or, when there is none, minus the length of the
// longest prefix of one (at least 1): that prefix becomes a single U+FFFD.
std::ptrdiff_t sequence_at(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80)
    return 1;
  std::size_t need = 0;
  unsigned char lo = 0x80;  // the range of the second byte; later ones are always 80..BF
  unsigned char hi = 0xBF;
  if (in(b0, 0xC2, 0xDF)) {
    need = 1;
  } else if (in(b0, 0xE0, 0xEF)) {
    need = 2;
    if (b0 == 0xE0)
      lo = 0xA0;  // no overlong forms
    if (b0 == 0xED)
      hi = 0x9F;  // no surrogates
  } else if (in(b0, 0xF0, 0xF4)) {
    need = 3;
    if (b0 == 0xF0)
      lo = 0x90;
    if (b0 == 0xF4)
      hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return -1;
  }
  std::size_t k = 1;
  for (; k <= need && i + k < s.size(); ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if (k == 1 ? !in(b, lo, hi) : !in(b, 0x80, 0xBF))
      break;
  }
  if (k == need + 1)
    return static_cast<std::ptrdiff_t>(k);
  return -static_cast<std::ptrdiff_t>(k);
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const std::ptrdiff_t n = sequence_at(bytes, i);
    if (n > 0) {
      out.append(bytes.substr(i, static_cast<std::size_t>(n)));
      i += static_cast<std::size_t>(n);
    } else {
      out.append(kReplacement);
      i += static_cast<std::size_t>(-n);
    }
  }
  return out;
}

std::optional<std::string> sse_alert_data(std::string_view block) {
  const std::string text = utf8_lossy(block);
  const std::string_view all(text);
  bool alert = false;
  bool named = false;
  std::string data;
  std::size_t pos = 0;
  while (pos <= all.size()) {
    std::size_t nl = all.find('\n', pos);
    std::string_view line =
        all.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    // A carriage return goes with the line feed right after it; anywhere else it stays.
    if (nl != std::string_view::npos && line.ends_with('\r'))
      line.remove_suffix(1);
    if (line.starts_with(kEventPrefix)) {
      named = true;
      alert = line == kAlertLine;
    } else if (line.starts_with(kDataPrefix)) {
      data.append(line.substr(kDataPrefix.size()));
    }
    if (nl == std::string_view::npos)
      break;
    pos = nl + 1;
  }
  if (!named || !alert)
    return std::nullopt;
  return data;
}

SseFeed SseReader::feed(std::string_view piece) {
  SseFeed out;
  buffer_.append(piece);
  if (buffer_.size() > kMaxSseBuffer) {
    std::string().swap(buffer_);
    scan_ = 0;
    out.overflow = true;
    return out;
  }
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = buffer_.find(kBlockEnd, std::max(scan_, start));
    if (end == std::string::npos)
      break;
    const std::size_t next = end + kBlockEnd.size();
    ++out.blocks;
    if (auto data = sse_alert_data(std::string_view(buffer_).substr(start, next - start)))
      out.alerts.push_back(std::move(*data));
    start = next;
  }
  buffer_.erase(0, start);
  // No block end begins before the last byte; it may still pair with the next piece's first.
  scan_ = buffer_.empty() ? 0 : buffer_.size() - 1;
  return out;
}

}  // namespace zimo
