// The real CLIPBOARD selection on an X display, owned by another process as it would be by a
// browser or a terminal. scripts/test.d/26-display.sh runs it under Xvfb; without a display
// it skips, so it never touches a developer's clipboard.

#include "linux/gtk_pasteboard.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace zimo::linux_shell {
namespace {

// The child: owns the selection and sets whatever each line on `fd` says: a text, or "<image>".
[[noreturn]] void run_owner(int fd) {
  if (!gtk_init_check(nullptr, nullptr))
    _exit(3);
  GIOChannel* channel = g_io_channel_unix_new(fd);
  g_io_add_watch(
      channel, GIOCondition(G_IO_IN | G_IO_HUP),
      [](GIOChannel* ch, GIOCondition, gpointer) -> gboolean {
        gchar* line = nullptr;
        if (g_io_channel_read_line(ch, &line, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
          gtk_main_quit();
          return FALSE;
        }
        std::string text(line);
        g_free(line);
        text.pop_back();  // the line feed
        GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
        if (text == "<image>") {
          GdkPixbuf* pixel = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 1, 1);
          gtk_clipboard_set_image(clipboard, pixel);
          g_object_unref(pixel);
        } else {
          gtk_clipboard_set_text(clipboard, text.c_str(), -1);
        }
        return TRUE;
      },
      nullptr);
  gtk_main();
  _exit(0);
}

class OtherOwner {
 public:
  OtherOwner() {
    int fds[2];
    if (pipe(fds) != 0)
      return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[1]);
      run_owner(fds[0]);
    }
    close(fds[0]);
    fd_ = fds[1];
  }
  ~OtherOwner() {
    if (fd_ >= 0)
      close(fd_);
    if (pid_ > 0) {
      int status = 0;
      for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
        usleep(20'000);
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
  }
  OtherOwner(const OtherOwner&) = delete;
  OtherOwner& operator=(const OtherOwner&) = delete;

  void offer(const std::string& text) {
    std::string line = text + "\n";
    ASSERT_EQ(write(fd_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
};

// Runs the main loop (as the app's would between two polls) until `text()` gives `want`.
bool seen_within(GtkPasteboard& board, const std::optional<std::string>& want) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    if (board.text() == want)
      return true;
    usleep(10'000);
  }
  return false;
}

TEST(GtkPasteboard, FollowsAnotherOwnerWithoutWaitingInsideARead) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display)
    GTEST_SKIP() << "no X display";
  OtherOwner owner;  // forked before this process opens its own display
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  GtkPasteboard board;
  board.start();

  const std::string address = "0x52908400098527886E0F7030069857D2E4169EE7";
  owner.offer("hello");
  EXPECT_TRUE(seen_within(board, "hello"));
  // A read never runs the loop itself: the new text shows only once the loop has turned.
  owner.offer(address);
  usleep(200'000);
  EXPECT_EQ(board.text(), "hello");
  EXPECT_TRUE(seen_within(board, address));
  owner.offer("<image>");  // an owner with no text: nothing, not the address from before
  EXPECT_TRUE(seen_within(board, std::nullopt));
  owner.offer(" " + address + "\t");  // handed on as it stands; trimming is the reader's
  EXPECT_TRUE(seen_within(board, " " + address + "\t"));
}

}  // namespace
}  // namespace zimo::linux_shell
