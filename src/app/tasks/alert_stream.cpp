#include "app/tasks/alert_stream.h"

#include <fmt/format.h>

#include <algorithm>

#include "app/session/guards.h"
#include "app/session/session_events.h"
#include "service/api.h"
#include "service/sse_reader.h"

namespace zimo {

namespace {

using std::chrono::seconds;

constexpr std::uint64_t kLookbackMs = 300'000;
constexpr std::uint64_t kIdleAfterMs = 600'000;
std::string text_or(const Json& obj, const char* key, std::string_view fallback) {
  const Json* v = json_member(obj, key);
  return v && v->is_string() ? v->get<std::string>() : std::string(fallback);
}

// Called from a stream task: the visibility of the window belongs to the main thread.
bool main_window_hidden(WindowShell& shell) {
  return call_on_main(
      shell, [&shell] { return shell.main_window_exists() && !shell.main_window_visible(); });
}

// One stream task: its generation, its cursor and its back-off.
class StreamTask {
 public:
  StreamTask(App& app, std::uint64_t gen) : app_(app), core_(*app.core), gen_(gen) {
    const std::uint64_t now = app.now_ms();
    since_ = now > kLookbackMs ? now - kLookbackMs : 0;
  }

  void run() {
    while (!stale()) {
      if (core_.paused.load()) {
        sleep(kPausedStep);
        continue;
      }
      auto token = core_.vault_state.with([](LockState& s) { return clone_token(s); });
      if (!token)
        return;  // a later unlock or link starts a new task
      if (!connect(*token))
        return;
    }
  }

 private:
  bool stale() const { return core_.stream_gen.load() != gen_; }
  void sleep(seconds d) {
    (void)app_.runtime.sleep_for(d, [this] { return stale(); });
  }

  // The wait after a connection that did not work, and the next one doubled.
  void back_off() {
    emit_conn(app_, false, backoff_);
    sleep(seconds(backoff_));
    backoff_ = std::min(backoff_ * 2, kMaxBackoffS);
  }

  ServiceRequest request(SecretString token) {
    const bool calls = core_.prefs.with([](Prefs& p) { return p.calls; });
    const std::uint64_t now = app_.now_ms();
    const bool idle = core_.vault_state.with([&](LockState& s) {
      return !s.is_open() || (now > s.last_activity && now - s.last_activity >= kIdleAfterMs);
    });
    ServiceRequest req;
    req.method = "GET";
    req.path = alert_path(since_, calls, idle);
    req.token = std::move(token);
    req.headers.push_back(HttpHeader{"accept", SecretString("text/event-stream"), false});
    req.timeout = kStreamTimeout;
    return req;
  }

  // One connection and what follows it. False when the task is to end.
  bool connect(SecretString token) {
    HttpRequest http = service_http_request(*core_.client, request(std::move(token)));
    SseReader reader;
    bool opened = false;
    std::uint64_t opened_at = 0;
    std::size_t blocks = 0;
    auto open = [&] {
      opened = true;
      opened_at = app_.clock().uptime_ms();
      backoff_ = kFirstBackoffS;  // the service answers: earlier failures are behind us
      emit_conn(app_, true, 0);
    };
    http.on_open = [&](std::uint16_t) {
      open();
      return !stale();
    };
    http.on_body = [&](std::string_view piece) {
      if (stale())
        return false;
      SseFeed fed = reader.feed(piece);
      if (fed.overflow)
        return false;  // the buffer is gone: reconnect
      blocks += fed.blocks;
      for (const std::string& data : fed.alerts)
        handle_alert(data);
      return true;
    };
    http.cancelled = [this] { return stale(); };

    auto reply = core_.client->send(http);
    if (stale())
      return false;
    if (!reply) {
      back_off();
      return true;
    }
    if (reply->status >= 200 && reply->status <= 299) {
      if (!opened)
        open();
      // The connection ended (its 75 s, the service, a break or an over-long block). One that
      // delivered a block or ran for a while is followed at once; one that ended at once with
      // nothing would otherwise make a tight loop, so it waits quietly, on a doubling wait of
      // its own: the failure back-off starts over at every opening.
      if (blocks > 0 || app_.clock().uptime_ms() - opened_at >= kQuickEndMs) {
        quick_end_wait_ = kFirstBackoffS;
        return true;
      }
      sleep(seconds(quick_end_wait_));
      quick_end_wait_ = std::min(quick_end_wait_ * 2, kMaxBackoffS);
      return true;
    }
    ApiError error = judge_reply(*reply).error();
    if (error.kind == ApiError::Kind::Unauthorized) {
      unlink_rejected(app_, error.message);
      return false;
    }
    if (error.kind == ApiError::Kind::Http && error.status == 404) {
      sleep(kNoStreamWait);  // no stream for this device now: ask again later, quietly
      return true;
    }
    back_off();
    return true;
  }

  void handle_alert(const std::string& text) {
    auto data = parse_json_text(text);
    if (!data)
      return;
    if (const Json* at = json_member(*data, "at"); at && at->is_number_unsigned())
      since_ = std::max(since_, at->get<std::uint64_t>());
    deliver_alert(app_, *data);
  }

  App& app_;
  Core& core_;
  const std::uint64_t gen_;
  std::uint64_t since_ = 0;
  std::uint32_t backoff_ = kFirstBackoffS;
  std::uint32_t quick_end_wait_ = kFirstBackoffS;
};

}  // namespace

void start_alert_stream(App& app) {
  const std::uint64_t gen = app.core->stream_gen.fetch_add(1) + 1;
  app.clock().wake();  // an older task asleep in its back-off ends now
  app.runtime.spawn([&app, gen] { alert_stream(app, gen); });
}

void alert_stream(App& app, std::uint64_t gen) {
  StreamTask(app, gen).run();
}

void emit_conn(App& app, bool ok, std::uint32_t retry_s) {
  const bool was_ok = app.core->stream_ok.exchange(ok);
  if (ok && was_ok)
    return;
  app.shell().emit("conn", Json{{"ok", ok}, {"retryS", ok ? Json(nullptr) : Json(retry_s)}});
}

void deliver_alert(App& app, const Json& data) {
  const bool details = app.core->vault_state.with(
      [](LockState& s) { return s.vault && (s.unlocked || !s.vault->policy.hideDetails); });
  const Json payload = details ? data : redact_alert(data);
  WindowShell& shell = app.shell();
  if (main_window_hidden(shell))
    app.platform.notifier.notify(text_or(payload, "title", "Zimo"), text_or(payload, "body", ""));
  shell.emit("alert", payload);
}

}  // namespace zimo
