#pragma once
// `change_secret` {oldSecret, newSecret}: a new PIN or passphrase for the stored login. Task.
// Sends no "lock" event.

#include "app/dispatcher.h"

namespace zimo {

Reply change_secret(App& app, const Call& call);

}  // namespace zimo
