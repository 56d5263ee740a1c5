#pragma once
// The policy seal: HMAC-SHA256 under the data key over the exact bytes of `policy_to_json`,
// stored as base64. Only the data key makes a seal that checks out, so a good seal also proves
// that a key in hand (a quick key) is the record's data key.

#include <string>
#include <string_view>

#include "base/secure.h"
#include "lock/lock_state.h"

namespace zimo {

std::string policy_mac(const Key32& dek, const Policy& policy);

// False for a seal that is not canonical base64 of 32 bytes or does not match; the comparison
// takes the same time wherever the first difference is.
bool policy_mac_ok(const Key32& key, const Policy& policy, std::string_view mac);

}  // namespace zimo
