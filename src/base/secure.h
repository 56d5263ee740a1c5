#pragma once
// Buffers for keys, derived secrets, tokens and plaintexts: their bytes are overwritten with
// zeros when they are dropped, so a secret does not linger in freed memory.

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zimo {

template <class T>
struct ZeroingAllocator {
  using value_type = T;
  ZeroingAllocator() noexcept = default;
  template <class U>
  ZeroingAllocator(const ZeroingAllocator<U>&) noexcept {}  // NOLINT(google-explicit-constructor)
  T* allocate(std::size_t n) { return std::allocator<T>{}.allocate(n); }
  void deallocate(T* p, std::size_t n) noexcept {
    sodium_memzero(p, n * sizeof(T));
    std::allocator<T>{}.deallocate(p, n);
  }
  template <class U>
  bool operator==(const ZeroingAllocator<U>&) const noexcept {
    return true;
  }
};

// Heap bytes that zero themselves.
using SecretBytes = std::vector<std::uint8_t, ZeroingAllocator<std::uint8_t>>;

// Text that zeroes itself when dropped.
class SecretString {
 public:
  SecretString() = default;
  explicit SecretString(std::string_view s) : s_(s) {}
  SecretString(const SecretString&) = default;
  SecretString(SecretString&& o) noexcept : s_(std::move(o.s_)) { o.clear(); }
  SecretString& operator=(const SecretString& o) {
    if (this != &o) {
      clear();
      s_ = o.s_;
    }
    return *this;
  }
  SecretString& operator=(SecretString&& o) noexcept {
    if (this != &o) {
      clear();
      s_ = std::move(o.s_);
      o.clear();
    }
    return *this;
  }
  ~SecretString() { clear(); }

  // The pieces joined into one text, built in place: no intermediate text is left unwiped.
  static SecretString join(std::initializer_list<std::string_view> parts) {
    SecretString out;
    std::size_t size = 0;
    for (std::string_view part : parts)
      size += part.size();
    out.s_.reserve(size);
    for (std::string_view part : parts)
      out.s_.append(part);
    return out;
  }

  const std::string& str() const { return s_; }
  std::string_view view() const { return s_; }
  std::size_t size() const { return s_.size(); }
  bool empty() const { return s_.empty(); }
  bool operator==(const SecretString& o) const = default;

  // Overwrites the bytes (and the inline buffer) with zeros and empties the text.
  void clear() noexcept {
    if (s_.capacity() > 0) {
      s_.resize(s_.capacity());
      sodium_memzero(s_.data(), s_.size());
    }
    s_.clear();
  }

 private:
  // Built once from its text and never grown, so no buffer is given back unzeroed; `clear`
  // zeroes the whole capacity, the inline buffer of a short text included.
  std::string s_;
};

// Overwrites the whole buffer of a plain string with zeros (past its end too: a text shortened
// earlier may keep bytes there) and empties it. For the strings a library hands over that may
// have carried a secret: reply bodies, parsed messages.
inline void wipe_text(std::string& text) noexcept {
  text.resize(text.capacity());
  sodium_memzero(text.data(), text.size());
  text.clear();
}

// Appends to a plain string that may carry a secret (a reply body as it arrives): a buffer it
// outgrows is wiped before it is freed.
inline void append_wiping(std::string& text, std::string_view more) {
  if (more.size() > text.capacity() - text.size()) {
    std::string grown;
    grown.reserve(std::max(text.size() + more.size(), 2 * text.capacity()));
    grown.append(text);
    wipe_text(text);
    text = std::move(grown);
  }
  text.append(more);
}

// A fixed 32-byte key that zeroes itself.
struct Key32 {
  std::array<std::uint8_t, 32> bytes{};
  Key32() = default;
  Key32(const Key32&) = default;
  Key32& operator=(const Key32&) = default;
  ~Key32() { sodium_memzero(bytes.data(), bytes.size()); }
  const std::uint8_t* data() const { return bytes.data(); }
  std::uint8_t* data() { return bytes.data(); }
  static constexpr std::size_t size() { return 32; }
};

}  // namespace zimo
