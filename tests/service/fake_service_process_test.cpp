// The fake service as a process, driven through its control API the way end-to-end tests do.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "service/api.h"

namespace zimo {
namespace {

// Starts zimo-fake-service with `args` and reads its origin from its first line.
class FakeServiceProcess {
 public:
  // Running the binary through sh with exec makes the forked pid the service itself, so the
  // destructor's SIGTERM reaches it directly. The constructor blocks until the first output line
  // arrives. origin stays empty if no line comes or the line does not start with "listening ".
  explicit FakeServiceProcess(const std::string& args) {
    std::string cmd = std::string("exec ") + ZIMO_FAKE_SERVICE_BIN + " " + args;
    int out[2];
    if (::pipe(out) != 0)
      throw std::runtime_error("pipe");
    pid_ = ::fork();
    // In the child, stdout becomes the pipe's write end. Exit code 127 is the shell convention for
    // a command that could not be run.
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      ::close(out[1]);
      ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    FILE* f = ::fdopen(out[0], "r");
    char line[256] = {0};
    if (f && std::fgets(line, sizeof line, f)) {
      std::string s(line);
      // substr(10, last - 9) keeps everything after "listening " through the last character before
      // the line ending. For "listening ab\n", the last kept index is 11 and the count is 2.
      if (s.starts_with("listening "))
        origin_ = s.substr(10, s.find_last_not_of("\r\n") - 9);
    }
    if (f)
      std::fclose(f);
  }
  // Sending SIGTERM and then waiting reaps the child, so the service does not outlive the object.
  ~FakeServiceProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, &status_, 0);
    }
  }
  const std::string& origin() const { return origin_; }

 private:
  pid_t pid_ = -1;
  int status_ = 0;
  std::string origin_;
};

// Sends control calls through the same client as the API calls, and adds a content-type header
// when there is a JSON body. A transport failure or a non-200 status returns null. The body is
// parsed without throwing.
Json control(HttpClient& client, const std::string& method, const std::string& path,
             const Json& body = nullptr) {
  HttpRequest req;
  req.method = method;
  req.url = client.origin() + path;
  if (!body.is_null()) {
    req.body = to_compact(body);
    req.headers.push_back(HttpHeader{"content-type", SecretString("application/json"), false});
  }
  auto reply = client.send(req);
  if (!reply || reply->status != 200)
    return nullptr;
  return Json::parse(reply->body, nullptr, false);
}

TEST(FakeServiceProcess, ScriptsRecordsAndServesTls) {
  // The temp directory name includes the pid, so concurrent test processes do not share a ca.pem.
  // The directory is removed only after the process object has been destroyed.
  auto dir = std::filesystem::temp_directory_path() / ("zimo-fake-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto ca_file = dir / "ca.pem";
  {
    // With --tls, the service writes only its authority certificate, and the client below trusts
    // exactly that certificate.
    FakeServiceProcess proc("--tls --ca-out " + ca_file.string());
    ASSERT_TRUE(proc.origin().starts_with("https://127.0.0.1:")) << proc.origin();
    std::stringstream ca;
    ca << std::ifstream(ca_file).rdbuf();
    EXPECT_EQ(ca.str().find("PRIVATE KEY"), std::string::npos);
    auto client = HttpClient::create(proc.origin(), HttpClientTestOptions{ca.str(), {}}).value();

    Json script = {
        {"path", "/api/desktop/scan"}, {"status", 400}, {"json", {{"error", "unknown chain"}}}};
    // The script answers the first scan with its 400 and error text; the second scan then gets the
    // default fake card.
    EXPECT_EQ(control(*client, "POST", "/_control/script", script)["ok"], true);
    SecretString token("zdt" + std::string(43, 'e'));
    auto refused = post_json(*client, token, "/api/desktop/scan", Json{{"chain", "x"}});
    EXPECT_EQ(refused, ApiResult(std::unexpected(ApiError::http("unknown chain", 400))));
    auto fine = post_json(*client, token, "/api/desktop/scan", Json{{"chain", "base"}});
    ASSERT_TRUE(fine.has_value());
    EXPECT_EQ((*fine)["card"]["symbol"], "FAKE");

    // The request record holds both scans in order, with the body, the bearer header and the TLS
    // flag.
    Json recorded = control(*client, "GET", "/_control/requests");
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0]["path"], "/api/desktop/scan");
    EXPECT_EQ(recorded[0]["body"], R"({"chain":"x"})");
    EXPECT_EQ(recorded[0]["headers"]["authorization"], "Bearer " + token.str());
    EXPECT_EQ(recorded[1]["tls"], true);
    // The reset's reply is ignored; the emptied record that follows shows the reset took effect.
    control(*client, "POST", "/_control/reset", Json::object());
    EXPECT_EQ(control(*client, "GET", "/_control/requests").size(), 0u);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zimo
