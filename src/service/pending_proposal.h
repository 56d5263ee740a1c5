#pragma once
// A trade proposal that `chat` returned in this run, kept until confirmed or cancelled.

#include <string>

namespace zimo {

struct PendingProposal {
  std::string summary;
  std::string confirmText;
  bool needsOverride = false;
  bool viaBot = false;
};

}  // namespace zimo
