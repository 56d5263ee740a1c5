#pragma once
// The reader of the alert stream's server-sent events: a small subset of the format. Blocks end
// at two line feeds; of each block only the lines "event: " and "data: " count, and only a block
// whose event line is exactly "event: alert" carries an alert.
//
// The body arrives in pieces cut wherever the network cut it, so the reader keeps raw bytes and
// decodes a block as UTF-8 only once it is whole: a character split across two pieces reads the
// same whatever the timing.
//
// Pure: no I/O, no clock, no locks. One reader per connection.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zimo {

// More bytes than this waiting without a complete block end the connection.
inline constexpr std::size_t kMaxSseBuffer = 262'144;

// What one piece of the body completed.
struct SseFeed {
  // The data of every alert block completed by the piece, in order (UTF-8, invalid sequences
  // replaced by U+FFFD).
  std::vector<std::string> alerts;
  // Complete blocks of any kind, alerts included.
  std::size_t blocks = 0;
  // The buffer went past `kMaxSseBuffer`: it was emptied and the connection should be dropped.
  bool overflow = false;
};

class SseReader {
 public:
  SseFeed feed(std::string_view piece);
  std::size_t buffered() const { return buffer_.size(); }

 private:
  std::string buffer_;
  std::size_t scan_ = 0;  // no block end begins before this offset of `buffer_`
};

// The data of one whole block (its bytes up to and including the two closing line feeds) when
// it is an alert; none for any other block.
std::optional<std::string> sse_alert_data(std::string_view block);

// `bytes` as UTF-8, each maximal invalid subsequence replaced by one U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace zimo
