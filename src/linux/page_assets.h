#pragma once
// The built page, embedded at build time (the definition is generated from dist/).

#include "app/app_context.h"

namespace zimo::linux_shell {

const AssetTable& page_assets();

}  // namespace zimo::linux_shell
