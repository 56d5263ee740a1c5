#include "linux/main_loop.h"

#include <glib.h>

#include <thread>

namespace zimo::linux_shell {

namespace {

// Static initialisation runs on the thread that later runs main() and the GTK loop.
const std::thread::id main_thread_id = std::this_thread::get_id();

// Main thread.
gboolean run_posted(gpointer data) {
  auto* fn = static_cast<std::function<void()>*>(data);
  (*fn)();
  return G_SOURCE_REMOVE;
}

// Main thread (or the posting thread when the context is freed first, which never happens).
void free_posted(gpointer data) {
  delete static_cast<std::function<void()>*>(data);
}

}  // namespace

void post_to_main(std::function<void()> fn) {
  g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, new std::function<void()>(std::move(fn)),
                  free_posted);
}

bool on_main_thread() {
  return std::this_thread::get_id() == main_thread_id;
}

}  // namespace zimo::linux_shell
