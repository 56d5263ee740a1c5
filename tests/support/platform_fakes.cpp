/*
 * Implements the platform fakes: each records what it was asked, answers from fields a test sets
 * beforehand, and can be told to fail, with a mutex over the records that other threads may touch.
 * The clock never waits in real time: a sleep advances fake time at once unless `hold` parks it
 * until `wake`, and biometrics can hang until `cancel`.
 */
#include "platform_fakes.h"

#include "base/identity.h"

#include <future>
#include <stdexcept>

namespace zimo::test {

// With `hold` set this never returns on its own: each pass reads the epoch before asking `stop`,
// so a `wake` landing between that check and the wait still ends the wait, and only `stop`
// returning true leaves the loop.
bool FakeClock::sleep_for(std::chrono::milliseconds d, const std::function<bool()>& stop) {
  if (hold) {
    for (;;) {
      std::unique_lock<std::mutex> lock(mutex);
      const std::uint64_t seen = epoch;
      lock.unlock();
      if (stop && stop())
        return false;
      lock.lock();
      woken.wait(lock, [&] { return epoch != seen; });
    }
  }
  // Returns false when stopped before or after the sleep; true means the whole duration passed.
  if (stop && stop())
    return false;
  auto ms = static_cast<std::uint64_t>(d.count());
  {
    std::lock_guard<std::mutex> hold(mutex);
    slept.push_back(ms);
  }
  // Time moves by the whole duration at once: a 500 ms sleep records 500, advances 500 and then
  // calls `on_sleep(500)`.
  advance(ms);
  if (on_sleep)
    on_sleep(ms);
  return !(stop && stop());
}

void FakeClock::wake() {
  wakes.fetch_add(1);
  {
    std::lock_guard<std::mutex> lock(mutex);
    ++epoch;
  }
  woken.notify_all();
}

KeychainRead FakeKeychain::read(std::string_view service, std::string_view account) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (fail_reads)
    return std::unexpected(std::string(kReadError));
  auto it = items_.find({std::string(service), std::string(account)});
  // An absent item is a success holding no value, kept apart from the read error that `fail_reads`
  // gives.
  if (it == items_.end())
    return std::optional<SecretString>{};
  return std::optional<SecretString>{SecretString(it->second)};
}

std::expected<void, std::string> FakeKeychain::write(std::string_view service,
                                                     std::string_view account,
                                                     std::string_view secret) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (fail_writes)
    return std::unexpected(*fail_writes);
  // A global write failure wins over a per-account one; failed writes neither count nor change the
  // store.
  if (auto it = fail_writes_to.find(std::string(account)); it != fail_writes_to.end())
    return std::unexpected(it->second);
  ++writes;
  items_[{std::string(service), std::string(account)}] = std::string(secret);
  return {};
}

std::expected<void, std::string> FakeKeychain::remove(std::string_view service,
                                                      std::string_view account) {
  std::lock_guard<std::mutex> hold(mutex_);
  // Removes are counted even when they fail, and removing an absent item succeeds.
  ++removes;
  if (fail_removes)
    return std::unexpected(std::string(kRemoveError));
  items_.erase({std::string(service), std::string(account)});
  return {};
}

// Test helpers reaching the store under the bundle id directly, past the failure switches and
// counters.
std::optional<std::string> FakeKeychain::get(const std::string& account) {
  std::lock_guard<std::mutex> hold(mutex_);
  auto it = items_.find({std::string(kBundleId), account});
  if (it == items_.end())
    return std::nullopt;
  return it->second;
}

void FakeKeychain::put(const std::string& account, const std::string& value) {
  std::lock_guard<std::mutex> hold(mutex_);
  items_[{std::string(kBundleId), account}] = value;
}

TouchIdResult FakeBiometrics::prompt(const std::string& reason) {
  // Called before the mutex is taken, so the hook may use this fake itself.
  if (on_prompt)
    on_prompt();
  std::unique_lock<std::mutex> hold(mutex);
  reasons.push_back(reason);
  // A hanging prompt waits for the cancel count to change from its value on entry, so only a
  // cancel after this prompt began frees it, and the result is then Failed.
  if (hang) {
    const int seen = cancels;
    cancelled_.wait(hold, [&] { return cancels != seen; });
    return TouchIdResult::Failed;
  }
  // Queued answers are used in order; an empty queue means Failed.
  if (answers.empty())
    return TouchIdResult::Failed;
  TouchIdResult r = answers.front();
  answers.pop_front();
  return r;
}

void FakeBiometrics::cancel() {
  {
    std::lock_guard<std::mutex> hold(mutex);
    ++cancels;
  }
  cancelled_.notify_all();
}

bool FakeDialogs::confirm(const std::string& title, const std::string& message,
                          const std::string& ok_text, const std::string& cancel_text) {
  if (on_show)
    on_show();
  std::lock_guard<std::mutex> hold(mutex);
  messages.push_back(message);
  titles.push_back(title);
  // Button texts are stored joined with a bar, e.g. "Unlock|Cancel".
  buttons.push_back(ok_text + "|" + cancel_text);
  shown_.push_back(Shown{title, message, ok_text, cancel_text});
  return answer;
}

std::vector<FakeDialogs::Shown> FakeDialogs::shown() {
  std::lock_guard<std::mutex> hold(mutex);
  return shown_;
}

void FakeNotifier::notify(const std::string& title, const std::string& body) {
  std::lock_guard<std::mutex> hold(mutex_);
  shown_.emplace_back(title, body);
}

std::vector<std::pair<std::string, std::string>> FakeNotifier::shown() {
  std::lock_guard<std::mutex> hold(mutex_);
  return shown_;
}

std::expected<void, std::string> FakeUrlOpener::open(const std::string& url) {
  if (fail)
    return std::unexpected(*fail);
  opened.push_back(url);
  return {};
}

std::expected<void, std::string> FakeMenus::popup_at_pointer(std::string_view window,
                                                             const MenuModel& model) {
  if (fail)
    return std::unexpected(*fail);
  popups.emplace_back(std::string(window), model);
  return {};
}

std::expected<MenuItems, std::string> FakeMenus::build_tray(
    const TraySpec& spec, std::function<void(std::string_view id)> on_event) {
  // Counted before the failure check, so failed builds show in `tray_builds` too.
  ++tray_builds;
  if (fail_tray)
    return std::unexpected(*fail_tray);
  tray = spec;
  tray_handler = std::move(on_event);
  MenuItems items;
  for (const MenuEntry& entry : spec.menu) {
    // Separators get a null item so the returned list lines up index for index with `spec.menu`.
    auto item = entry.separator ? nullptr : std::make_shared<FakeMenuItem>();
    tray_items.push_back(item);
    items.push_back(item);
  }
  return items;
}

std::expected<void, std::string> FakeMenuItem::set_text(const std::string& text) {
  texts.push_back(text);  // recorded even when failing, to show the attempt
  if (fail)
    return std::unexpected(*fail);
  return {};
}

void FakeShell::emit(std::string_view event, const Json& payload) {
  std::lock_guard<std::mutex> hold(mutex_);
  events_.emplace_back(std::string(event), payload);
}

std::vector<std::pair<std::string, Json>> FakeShell::events() {
  std::lock_guard<std::mutex> hold(mutex_);
  return events_;
}

std::vector<Json> FakeShell::events_named(const std::string& name) {
  std::vector<Json> out;
  // Filters a copy, so the mutex is not held while matching.
  for (auto& [n, p] : events()) {
    if (n == name)
      out.push_back(p);
  }
  return out;
}

std::expected<void, std::string> FakeShell::show_main() {
  visible = true;
  return {};
}

std::expected<void, std::string> FakeShell::hide_main() {
  visible = false;
  return {};
}

std::expected<void, std::string> FakeShell::focus_main() {
  return {};
}

std::expected<void, std::string> FakeShell::set_window_size(double w, double h) {
  if (fail_size)
    return std::unexpected(*fail_size);
  width = w;
  height = h;
  return {};
}

std::expected<void, std::string> FakeShell::set_window_position(double nx, double ny) {
  if (fail_move)
    return std::unexpected(*fail_move);
  x = nx;
  y = ny;
  return {};
}

std::expected<void, std::string> FakeShell::set_ignore_cursor_events(bool ignore) {
  // Counted before the failure check, so failed calls show in `ignore_calls` too.
  ++ignore_calls;
  if (fail_ignore)
    return std::unexpected(*fail_ignore);
  ignoring = ignore;
  return {};
}

}  // namespace zimo::test
