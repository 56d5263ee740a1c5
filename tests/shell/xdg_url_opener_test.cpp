/*
 * Tests XdgUrlOpener against a PATH that holds only a shell script named xdg-open, which writes
 * its argument count and then each argument on its own line. The fixture swaps PATH in SetUp and
 * puts it back in TearDown, and it reads the record once the script has moved it into place. One
 * test checks that a URL full of shell metacharacters reaches the script as a single argument and
 * that the child is reaped. The other removes the script and checks the error text.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "linux/xdg_url_opener.h"

namespace zimo::linux_shell {
namespace {

namespace fs = std::filesystem;

// A PATH holding only a stand-in xdg-open that writes its argument count and arguments to a file.
class XdgUrlOpenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zimo-opener-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    out_ = dir_ / "args";
    std::ofstream script(dir_ / "xdg-open");
    // The script writes to a .tmp file and then moves it, so the args file appears whole and
    // wait_for_output never reads half of it. The fs::path is written in quotes.
    script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > " << out_ << ".tmp && /bin/mv " << out_
           << ".tmp " << out_ << "\n";
    script.close();
    chmod((dir_ / "xdg-open").c_str(), 0755);
    const char* path = getenv("PATH");
    saved_path_ = path ? path : "";
    setenv("PATH", dir_.c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", saved_path_.c_str(), 1);
    fs::remove_all(dir_);
  }

  std::string wait_for_output() {
    // Polls up to 200 times at 10 ms, about two seconds; if the file never appears, the read
    // returns empty and the comparison fails.
    for (int i = 0; i < 200 && !fs::exists(out_); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(out_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Children of this process that have not been reaped.
  static int zombies() {
    // Walks every thread's children list and counts the children whose state, the character two
    // places after the last ')' in their stat line, is Z. rfind is used because the command name
    // in parentheses may itself contain ')'.
    int count = 0;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
      std::ifstream children(task.path() / "children");
      int pid = 0;
      while (children >> pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        auto close = line.rfind(')');
        if (close != std::string::npos && line.substr(close + 2, 1) == "Z")
          ++count;
      }
    }
    return count;
  }

  fs::path dir_;
  fs::path out_;
  std::string saved_path_;
};

TEST_F(XdgUrlOpenerTest, PassesTheUrlAsItsOnlyArgumentWithoutAShell) {
  XdgUrlOpener opener;
  // A shell would expand or split each of $(), ;, backquotes, quotes and *. The expected "1\n" +
  // url shows exactly one argument, verbatim.
  const std::string url = "https://example.org/tx/0xab?x=1&y=$(id);touch 'q' `id` *";
  ASSERT_TRUE(opener.open(url).has_value());
  EXPECT_EQ(wait_for_output(), "1\n" + url + "\n");
  // Not waited for, but reaped.
  for (int i = 0; i < 200 && zombies() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(zombies(), 0);
}

TEST_F(XdgUrlOpenerTest, FailsWithTheSystemsTextWhenThereIsNoOpener) {
  fs::remove(dir_ / "xdg-open");
  XdgUrlOpener opener;
  auto r = opener.open("https://example.org/");
  ASSERT_FALSE(r.has_value());
  // This is the C library's message for a missing file, passed on unchanged.
  EXPECT_EQ(r.error(), "No such file or directory");
}

}  // namespace
}  // namespace zimo::linux_shell
