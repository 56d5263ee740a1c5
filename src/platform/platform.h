#pragma once
// Every platform service the core uses, passed in when the application is built. The Linux
// shell fills it with the real implementations; tests fill it with fakes.

#include "base/clock.h"
#include "platform/biometrics.h"
#include "platform/dialogs.h"
#include "platform/keychain.h"
#include "platform/menus.h"
#include "platform/notifier.h"
#include "platform/pasteboard.h"
#include "platform/screen_lock.h"
#include "platform/url_opener.h"
#include "platform/window_shell.h"

namespace zimo {

struct Platform {
  Keychain& keychain;
  Biometrics& biometrics;
  Dialogs& dialogs;
  Notifier& notifier;
  Pasteboard& pasteboard;
  ScreenLock& screen_lock;
  UrlOpener& url_opener;
  WindowShell& shell;
  Clock& clock;
  Menus& menus;
};

}  // namespace zimo
