#pragma once
// A trade proposal that `chat` returned in this run, kept until confirmed or cancelled.

#include <string>

namespace zimo {

struct PendingProposal {
  std::string summary;
  std::string confirmText;
  bool needsOverride = false;
  bool viaBot = false;
  // Decided once at intake from the side, so the dialog's text and its button never disagree.
  bool isBuy = false;

  bool operator==(const PendingProposal&) const = default;
};

}  // namespace zimo
