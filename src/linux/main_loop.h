#pragma once
// The one documented way onto the main thread: a closure queued as an idle source of the default
// main context. Posts made before the loop runs wait for it.

#include <functional>

namespace zimo::linux_shell {

// Runs `fn` on the main thread, soon, at default priority so redraws cannot starve it. Any
// thread.
void post_to_main(std::function<void()> fn);

// Whether the caller is the process's main thread, the one that runs the GTK main loop.
bool on_main_thread();

}  // namespace zimo::linux_shell
