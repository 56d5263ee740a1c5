/*
 * Reads the step-up replies: the challenge nonce to sign, the session token to keep, and the
 * session's end. Malformed input gives none or the capped end rather than an error.
 */
#include "service/wallet_step_up.h"

#include <algorithm>

#include "service/api.h"
#include "service/wallet_session.h"

namespace zimo {

std::optional<std::string> challenge_nonce(const Json& reply) {
  const Json* nonce = json_member(reply, "nonce");
  if (!nonce || !nonce->is_string())
    return std::nullopt;
  const auto& text = nonce->get_ref<const std::string&>();
  if (text.size() > kNonceMaxBytes)
    return std::nullopt;
  return text;
}

std::optional<SecretString> step_up_token(Json& reply) {
  if (!reply.is_object())
    return std::nullopt;
  auto found = reply.find("token");
  if (found == reply.end() || !found->is_string())
    return std::nullopt;
  // The reference is non-const so the reply's own copy can be wiped.
  auto& text = found->get_ref<std::string&>();
  std::optional<SecretString> token;
  if (text.size() == kStepUpTokenBytes && text.starts_with(kStepUpTokenPrefix))
    token = SecretString(text);
  // The text is wiped whether it was accepted or not, after any copy into the SecretString.
  wipe_text(text);
  return token;
}

std::uint64_t step_up_expiry(const Json& reply, std::uint64_t now) {
  // For example, now 1,000,000 gives a cap of 1,300,000.
  const std::uint64_t cap = now + kWalletSessionCapMs;
  const Json* given = json_member(reply, "expiresAt");
  // Only a whole, non-negative number counts; 1.5e12 or "1700000000000" leave the cap.
  if (!given || !given->is_number_unsigned())
    return cap;
  // Given 1,100,000, the session ends at 1,100,000, and given 2,000,000 it ends at the cap. A
  // value at or before now makes the session not live at once.
  return std::min(given->get<std::uint64_t>(), cap);
}

}  // namespace zimo
