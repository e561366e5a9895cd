// A camera named by a host name, on a network of the test's own whose name
// server never answers: the login says 103 once the camera had its five
// seconds, and a logout, a stop or the library's end during the look-up
// returns within a second.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/platform/daded/camera_test_support.h"
#include "tests/support/diag_log_file.h"
#include "tests/support/hostile_camera.h"
#include "tests/support/own_namespace.h"
#include "tests/support/temp_folder.h"

namespace {

using camera_test::CameraFrames;
using camera_test::OnFrame;
using camera_test::OnStatus;
using Clock = std::chrono::steady_clock;

constexpr const char* kName = "gate.camera.test";

// Inside the namespace: its name service is a port that takes queries and
// never answers.
std::string WithSilentNameServer(const TempFolder& folder, int* server) {
  const std::string conf =
      folder.Write("resolv.conf", "nameserver 127.0.0.1\noptions timeout:5 attempts:2\n").string();
  if (::mount(conf.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0)
    return "/etc/resolv.conf not replaced";
  *server = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(53);
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (*server < 0 || ::bind(*server, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0)
    return "no name server";
  return "";
}

std::string Profile(const std::string& address, const std::string& main, const std::string& sub) {
  return R"({"name":"cam","address":")" + address +
         R"(","port":554,"deviceInfo":{"ChannelNum":1},"rtsp":{"main":")" + main + R"(","sub":")" +
         sub + R"("}})";
}

// Fails with what went wrong when the call took a second or more.
std::string WithinASecond(const char* what, const std::function<void()>& call) {
  const auto before = Clock::now();
  call();
  const auto took = Clock::now() - before;
  if (took < std::chrono::seconds(1)) return "";
  return std::string(what) + " took " +
         std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()) +
         " ms; ";
}

std::string NamesNeverHold() {
  TempFolder folder;
  int server = -1;
  std::string failed = WithSilentNameServer(folder, &server);
  if (!failed.empty()) return failed;
  Json::Value config;
  config["paths"]["/ch1"]["do"] = "play";
  HostileCamera camera(config);
  if (camera.Port() == 0) return "no camera";
  const std::string at = "rtsp://{address}:" + std::to_string(camera.Port()) + "/ch1";
  const std::string named = "rtsp://" + std::string(kName) + ":" + std::to_string(camera.Port());
  DaDedTestReset();
  if (DaDedInit() == 0) return "no library";
  DiagLogFile log;
  char error[256] = {};
  if (!DaDedTestAddProfile(Profile(kName, at, at).c_str(), error, sizeof error)) return error;
  daded_test::LoginFields fields;
  fields.address = kName;
  fields.port = 554;
  fields.user = "admin";
  fields.password = "admin";

  // The login: 103 once the camera had its five seconds, and why.
  daded_test::Recorder r;
  const auto before = Clock::now();
  DaDedHandle login = daded_test::Login(&r, fields);
  if (!r.WaitStatuses(1) || r.Statuses()[0] != DADED_STATUS_UNREACHABLE) failed += "no 103; ";
  const auto took = Clock::now() - before;
  if (took < std::chrono::milliseconds(4500) || took > std::chrono::milliseconds(6500))
    failed += "103 after " +
              std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()) +
              " ms; ";
  DaDedConnectionStop(&login);
  if (TimesSaid(log.Text(), std::string("the name ") + kName + " was not looked up within 5 s") !=
      1)
    failed += "the log: " + log.Text();

  // A logout during the look-up.
  daded_test::Recorder waiting;
  login = daded_test::Login(&waiting, fields);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  failed += WithinASecond("the logout", [&] { DaDedConnectionStop(&login); });

  // A stream whose camera is named: its stop, and the library's end.
  if (!DaDedTestAddProfile(Profile("127.0.0.1", at, named + "/ch1").c_str(), error, sizeof error))
    return error;
  fields.address = "127.0.0.1";
  daded_test::Recorder plays;
  login = daded_test::Login(&plays, fields);
  if (!plays.WaitStatuses(1) || plays.Statuses()[0] != DADED_STATUS_LOGGED_IN)
    return failed + "no login by address";
  CameraFrames frames;
  DaDedPreviewStartInfo info{};
  info.streamType = 1;
  info.dataCallback = OnFrame;
  info.statusCallback = OnStatus;
  info.user = &frames;
  DaDedHandle stream = DaDedStartPreview(login, &info);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  failed += WithinASecond("the stream's stop", [&] { DaDedStopPreview(login, &stream); });
  DaDedStartPreview(login, &info);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  failed += WithinASecond("the library's end", [] { DaDedRelease(); });
  if (DaDedTestWaitThreads(0, 0) != 1) failed += "threads left; ";
  ::close(server);
  return failed;
}

TEST(CameraNamesTest, NothingWaitsOnANameThatIsNeverLookedUp) {
  const std::optional<std::string> failed = RunInOwnNamespace(true, NamesNeverHold, true);
  if (!failed) GTEST_SKIP() << "no network namespace of its own here";
  EXPECT_EQ(*failed, "");
}

}  // namespace
