// A camera named by a host name, on a network of the test's own: where its
// name server never answers, the login says 103 once the camera had its five
// seconds, a logout, a stop or the library's end during the look-up returns
// within a second, and the look-ups of one name are one; where the name has
// an IPv6 and an IPv4 address and the camera listens on IPv4 only, each
// address is tried in the resolver's order within the same five seconds.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <dirent.h>
#include <netdb.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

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

// A login to the camera by its name.
daded_test::LoginFields ByName() {
  daded_test::LoginFields fields;
  fields.address = kName;
  fields.port = 554;
  fields.user = "admin";
  fields.password = "admin";
  return fields;
}

// A library started anew with the profile of the camera named, its streams
// at `at`; empty, or what went wrong.
std::string StartWithNamedCamera(const std::string& at) {
  DaDedTestReset();
  if (DaDedInit() == 0) return "no library";
  char error[256] = {};
  if (!DaDedTestAddProfile(Profile(kName, at, at).c_str(), error, sizeof error)) return error;
  return "";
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
  if (failed = StartWithNamedCamera(at); !failed.empty()) return failed;
  DiagLogFile log;
  char error[256] = {};
  daded_test::LoginFields fields = ByName();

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

// The threads of this process.
int Threads() {
  int count = 0;
  if (DIR* tasks = ::opendir("/proc/self/task")) {
    while (const dirent* entry = ::readdir(tasks)) count += entry->d_name[0] != '.' ? 1 : 0;
    ::closedir(tasks);
  }
  return count;
}

// Many logins to one name whose look-up never ends, each stopped: they
// share one look-up, which is one thread, however many ask.
std::string OneLookUpAName() {
  TempFolder folder;
  int server = -1;
  std::string failed = WithSilentNameServer(folder, &server);
  if (!failed.empty()) return failed;
  if (failed = StartWithNamedCamera("rtsp://{address}:554/ch1"); !failed.empty()) return failed;
  const daded_test::LoginFields fields = ByName();
  const int before = Threads();
  constexpr int kLogins = 100;
  std::vector<daded_test::Recorder> recorders(kLogins);
  std::vector<DaDedHandle> logins;
  for (auto& r : recorders) logins.push_back(daded_test::Login(&r, fields));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (DaDedHandle& login : logins) DaDedConnectionStop(&login);
  if (DaDedTestWaitThreads(0, 0) != 1) failed += "threads of the library left; ";
  // The look-ups' threads outlive the stops (the name server never answers).
  const int after = Threads();
  if (after - before > 8)
    failed += std::to_string(after - before) + " threads more after " + std::to_string(kLogins) +
              " logins and stops; ";
  DaDedRelease();
  ::close(server);
  return failed;
}

// The name has ::1 and 127.0.0.1, the camera listens on 127.0.0.1 alone:
// [::1] refuses the connection, or takes none (a port whose queue is full);
// the login says 101 all the same, within the camera's five seconds, and
// the stream plays. A stop while [::1] takes its time returns at once.
std::string EveryAddressIsTried() {
  TempFolder folder;
  const std::string hosts =
      folder.Write("hosts", std::string("::1 ") + kName + "\n127.0.0.1 " + kName + "\n").string();
  if (::mount(hosts.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0)
    return "/etc/hosts not replaced";
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(kName, nullptr, &hints, &found) != 0 || !found) return "the name not found";
  const bool ipv6First = found->ai_family == AF_INET6 && found->ai_next;
  ::freeaddrinfo(found);
  if (!ipv6First) return "the resolver does not give ::1 first";
  Json::Value config;
  config["paths"]["/ch1"]["do"] = "play";
  HostileCamera camera(config);
  if (camera.Port() == 0) return "no camera";
  std::string failed =
      StartWithNamedCamera("rtsp://{address}:" + std::to_string(camera.Port()) + "/ch1");
  if (!failed.empty()) return failed;
  DiagLogFile log;
  const daded_test::LoginFields fields = ByName();
  // [::1] on the camera's port: nothing there, then a queue that is full.
  int full = -1;
  int waiting = -1;
  for (const bool listening : {false, true}) {
    if (listening) {
      full = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in6 six{};
      six.sin6_family = AF_INET6;
      six.sin6_port = htons(static_cast<std::uint16_t>(camera.Port()));
      six.sin6_addr = in6addr_loopback;
      waiting = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (full < 0 || ::bind(full, reinterpret_cast<sockaddr*>(&six), sizeof six) != 0 ||
          ::listen(full, 0) != 0 ||
          ::connect(waiting, reinterpret_cast<sockaddr*>(&six), sizeof six) != 0)
        return failed + "no full queue on [::1]";
    }
    const std::string which = listening ? "a full queue on [::1]: " : "nothing on [::1]: ";
    daded_test::Recorder r;
    const auto before = Clock::now();
    DaDedHandle login = daded_test::Login(&r, fields);
    if (!r.WaitStatuses(1) || r.Statuses()[0] != DADED_STATUS_LOGGED_IN)
      failed += which + "no 101; " + log.Text();
    if (Clock::now() - before > std::chrono::milliseconds(5500)) failed += which + "101 late; ";
    CameraFrames frames;
    DaDedPreviewStartInfo info{};
    info.dataCallback = OnFrame;
    info.statusCallback = OnStatus;
    info.user = &frames;
    DaDedHandle stream = DaDedStartPreview(login, &info);
    if (!frames.Wait([&] { return frames.frames.size() >= 2; }, std::chrono::seconds(10)))
      failed += which + "no frames; ";
    DaDedStopPreview(login, &stream);
    if (listening) {
      // A stop while [::1] keeps the connection waiting.
      CameraFrames stopped;
      info.user = &stopped;
      stream = DaDedStartPreview(login, &info);
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      failed +=
          WithinASecond("the stop during [::1]'s try", [&] { DaDedStopPreview(login, &stream); });
    }
    DaDedConnectionStop(&login);
  }
  ::close(waiting);
  ::close(full);
  DaDedRelease();
  if (DaDedTestWaitThreads(0, 0) != 1) failed += "threads left; ";
  return failed;
}

TEST(CameraNamesTest, EveryAddressOfANameIsTriedInTurn) {
  const std::optional<std::string> failed = RunInOwnNamespace(true, EveryAddressIsTried, true);
  if (!failed) GTEST_SKIP() << "no network namespace of its own here";
  EXPECT_EQ(*failed, "");
}

TEST(CameraNamesTest, LoginsToOneNameShareItsLookUp) {
  const std::optional<std::string> failed = RunInOwnNamespace(true, OneLookUpAName, true);
  if (!failed) GTEST_SKIP() << "no network namespace of its own here";
  EXPECT_EQ(*failed, "");
}

TEST(CameraNamesTest, NothingWaitsOnANameThatIsNeverLookedUp) {
  const std::optional<std::string> failed = RunInOwnNamespace(true, NamesNeverHold, true);
  if (!failed) GTEST_SKIP() << "no network namespace of its own here";
  EXPECT_EQ(*failed, "");
}

}  // namespace
