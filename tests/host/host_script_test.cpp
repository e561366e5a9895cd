// Runs the page host as a person or a script would and compares its output.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <json/json.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <cstdlib>

#include "tests/host/host_runner.h"
#include "tests/support/played_video.h"
#include "tests/support/temp_folder.h"

namespace {

// A run of the host with what it said on standard error.
struct HostScriptRun {
  std::string out;
  std::string err;
  int status = -1;
};

// env: environment assignments ("NAME=value ..."); registry: what the
// registry file holds before the run.
HostScriptRun RunHostScriptWith(const std::string& script, const std::string& args = "",
                                const std::string& env = "",
                                const std::string* registry = nullptr) {
  // Tests of this file run in parallel processes: one script file each.
  std::string input = ::testing::TempDir() + "host_script_XXXXXX";
  int fd = mkstemp(input.data());
  if (fd < 0) return {};
  close(fd);
  std::ofstream(input) << script;
  if (registry) std::ofstream(input + ".registry.json") << *registry;
  // A registry of the test's own: the host registers the module there.
  const std::string command = env + " KYVIDEO_REGISTRY=" + input + ".registry.json " +
                              std::string(KY_BIN_DIR) + "/kyvideo-host " + args + " < " + input +
                              " 2>" + input + ".err";
  HostScriptRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    unlink(input.c_str());
    return run;
  }
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.out.append(buffer.data(), n);
  int status = pclose(pipe);
  std::ifstream err(input + ".err", std::ios::binary);
  run.err.assign(std::istreambuf_iterator<char>(err), {});
  unlink((input + ".err").c_str());
  unlink(input.c_str());
  unlink((input + ".registry.json").c_str());
  unlink((input + ".registry.json.lock").c_str());
  unlink((input + ".registry.json.damaged").c_str());
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(HostScript, RepliesNullRepliesAndEscEvent) {
  HostScriptRun run = RunHostScriptWith(
      "{\"MainType\":91}\n"
      "{\"MainType\":611}\n"
      "{\"MainType\":1\n"
      "\n"
      ":key esc\n"
      ":until 15 50003 2000\n"
      ":size 640 480\n"
      "{\"MainType\":3,\"Data\":{\"IP\":\"\u00e9\"}}\n");
  EXPECT_EQ(run.out,
            "{\"reply\":\"0\"}\n"
            "{\"reply\":\"-1\"}\n"
            "{\"reply\":null}\n"
            "{\"event\":\"{\\\"MainType\\\":15,\\\"SubType\\\":50003}\\n\"}\n"
            "{\"event\":\"{\\\"MainType\\\":15,\\\"SubType\\\":50003}\\n\"}\n"
            "{\"reply\":\"{\\\"Code\\\":1,\\\"Data\\\":\\\"null\\\"}\\n\"}\n");
  EXPECT_EQ(run.status, 0);
}

// The reader of the host's output left before the host wrote: its writes
// fail, and it still reads its script to the end and exits by itself.
TEST(HostScript, AReaderThatLeftEndsNothing) {
  TempFolder folder;
  const std::string input = folder.Write("script", "{\"MainType\":91}\n{\"MainType\":91}\n");
  const std::string registry = "KYVIDEO_REGISTRY=" + folder / "registry.json";
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  close(out[0]);  // nobody reads
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // As a shell starts it: the signal's default action, whatever ours is.
    signal(SIGPIPE, SIG_DFL);
    const int in = open(input.c_str(), O_RDONLY);
    const int null = open("/dev/null", O_WRONLY);
    if (in < 0 || null < 0 || dup2(in, 0) < 0 || dup2(out[1], 1) < 0 || dup2(null, 2) < 0)
      _exit(99);
    putenv(const_cast<char*>(registry.c_str()));
    const std::string host = std::string(KY_BIN_DIR) + "/kyvideo-host";
    execl(host.c_str(), host.c_str(), static_cast<char*>(nullptr));
    _exit(98);
  }
  close(out[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_FALSE(WIFSIGNALED(status)) << "signal " << WTERMSIG(status);
  EXPECT_TRUE(WIFEXITED(status));
}

TEST(HostScript, UntilTimesOutAndSetsTheStatus) {
  HostScriptRun run = RunHostScriptWith(":until 0 101 50\n:bogus\n:wait x\n{\"MainType\":91}\n");
  EXPECT_EQ(run.out, "{\"timeout\":\"0 101\"}\n{\"reply\":\"0\"}\n");
  EXPECT_EQ(run.status, 1);
}

TEST(HostScript, QuitEndsTheScript) {
  HostScriptRun run = RunHostScriptWith("{\"MainType\":91}\n:quit\n{\"MainType\":91}\n");
  EXPECT_EQ(run.out, "{\"reply\":\"0\"}\n");
  EXPECT_EQ(run.status, 0);
}

TEST(HostScript, PrettyPrintsIndentedJson) {
  HostScriptRun run = RunHostScriptWith("{\"MainType\":1}\n{\"MainType\":1\n", "--pretty");
  EXPECT_NE(run.out.find("reply: {\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"Code\" : 1"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("reply: null"), std::string::npos) << run.out;
}

}  // namespace

namespace {

TEST(HostScript, LoginToTheSimulatedDevice) {
  HostScriptRun run = RunHostScriptWith(
      "{\"MainType\":3,\"Data\":{\"IP\":\"127.0.0.1\",\"Port\":9000,\"UserName\":\"admin\","
      "\"Password\":\"admin123\",\"Lan\":1}}\n"
      ":until 0 101\n"
      ":until 3 610\n"
      "{\"MainType\":3,\"Data\":{\"IP\":\"127.0.0.1\",\"Port\":9000,\"UserName\":\"admin\","
      "\"Password\":\"wrong\",\"Lan\":1}}\n"
      ":until 0 104\n"
      "{\"MainType\":46,\"Data\":{\"ID\":1}}\n");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(
      run.out.rfind("{\"reply\":\"{\\\"Code\\\":1,\\\"Data\\\":{\\\"DeviceID\\\":1}}\\n\"}\n", 0),
      0u)
      << run.out;
  EXPECT_NE(run.out.find("\\\"DeviceName\\\":\\\"KySim NVR\\\""), std::string::npos);
  EXPECT_NE(run.out.find("\\\"EncodePWD\\\":\\\""), std::string::npos);
  EXPECT_NE(run.out.find("{\"event\":\"{\\\"MainType\\\":0,\\\"SubType\\\":104}\\n\"}"),
            std::string::npos);
  EXPECT_NE(run.out.find("{\"reply\":\"0\"}"), std::string::npos);  // the logout
  EXPECT_EQ(run.out.find("timeout"), std::string::npos);
}

}  // namespace

namespace {

// A line the host cannot use is said and ends the run with status 1, and
// the rest of the script still runs; so does a shot of a control without
// area, which writes no file (it once left an empty one).
TEST(HostScript, LinesTheHostCannotCarryOutSetTheStatus) {
  const std::string png =
      ::testing::TempDir() + "host_no_shot_" + std::to_string(getpid()) + ".png";
  const std::string missing = ::testing::TempDir() + "host_no_folder_" + std::to_string(getpid());
  struct Case {
    std::string line;
    std::string said;
  };
  const Case cases[] = {
      {":bogus", "cannot use the line: :bogus"},
      {":wait x", "cannot use the line: :wait x"},
      {":size 10", "cannot use the line: :size 10"},
      {":click 1", "cannot use the line: :click 1"},
      {":size 0 0\n:shot " + png, "nothing written to " + png + ": the control is 0 x 0"},
      {":shot " + missing + "/pane.png",
       "cannot write " + missing + "/pane.png: folder " + missing + " does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    HostScriptRun run = RunHostScriptWith(c.line + "\n{\"MainType\":91}\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "{\"reply\":\"0\"}\n");
    EXPECT_NE(run.err.find("kyvideo-host: " + c.said + "\n"), std::string::npos) << run.err;
  }
  EXPECT_FALSE(std::ifstream(png).good());
}

TEST(HostScript, ShotWritesThePngOfTheControl) {
  const std::string png = ::testing::TempDir() + "host_shot_" + std::to_string(getpid()) + ".png";
  HostScriptRun run = RunHostScriptWith(":size 320 200\n:shot " + png + "\n");
  EXPECT_EQ(run.status, 0);
  std::ifstream file(png, std::ios::binary);
  ASSERT_TRUE(file.good());
  char header[24] = {};
  file.read(header, sizeof(header));
  EXPECT_EQ(std::string(header + 1, 3), "PNG");
  auto be32 = [&](int at) {
    const auto* b = reinterpret_cast<const unsigned char*>(header + at);
    return (b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
  };
  EXPECT_EQ(be32(16), 320);  // width and height of the IHDR chunk
  EXPECT_EQ(be32(20), 200);
  unlink(png.c_str());
}

}  // namespace

namespace {

TEST(HostScript, ParameterGetAndSetAnswerAsEvents) {
  HostScriptRun run = RunHostScriptWith(
      "{\"MainType\":3,\"Data\":{\"IP\":\"127.0.0.1\",\"Port\":9000,\"UserName\":\"admin\","
      "\"Password\":\"admin123\",\"Lan\":1}}\n"
      ":until 0 101\n"
      "{\"MainType\":33,\"Data\":{\"Page\":573,\"Type\":0,\"SubType\":1000}}\n"
      ":until 5 34\n"
      "{\"MainType\":33,\"Data\":{\"Page\":573,\"Type\":1,\"SubType\":2000,\"Param\":\"[]\"}}\n"
      ":until 5 35\n"
      "{\"MainType\":33,\"Data\":{\"Type\":0,\"SubType\":1000}}\n");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out.find("timeout"), std::string::npos) << run.out;
  // Both requests were queued ("0"), the one without "Page" refused ("-1").
  size_t queued = 0;
  for (size_t at = 0; (at = run.out.find("{\"reply\":\"0\"}", at)) != std::string::npos; ++at)
    ++queued;
  EXPECT_EQ(queued, 2u);
  EXPECT_NE(run.out.find("{\"reply\":\"-1\"}"), std::string::npos);
  EXPECT_NE(run.out.find("\\\"MainType\\\":5,\\\"SubType\\\":34"), std::string::npos);
  EXPECT_NE(run.out.find("\\\"MainType\\\":5,\\\"SubType\\\":35"), std::string::npos);
}

}  // namespace

namespace {

// An alarm page read, changed and read back, and a bad set refused, through
// the page host against the default simulated device.
TEST(HostScript, AlarmPageSetIsReadBackAndABadSetChangesNothing) {
  const std::string login =
      "{\"MainType\":3,\"Data\":{\"IP\":\"127.0.0.1\",\"Port\":9000,\"UserName\":\"admin\","
      "\"Password\":\"admin123\",\"Lan\":1}}\n:until 0 101\n";
  const std::string get =
      "{\"MainType\":33,\"Data\":{\"Page\":861,\"Type\":0,\"SubType\":1000}}\n"
      ":until 5 34\n";
  auto set = [](const std::string& param) {
    return "{\"MainType\":33,\"Data\":{\"Page\":861,\"Type\":1,\"SubType\":2000,\"Param\":" +
           param + "}}\n:until 5 35\n";
  };
  HostScriptRun run = RunHostScriptWith(login + get + set("[{\"SoundIntensity\":77}]") + get +
                                        set("[{\"SoundIntensity\":\"loud\"}]") + get);
  EXPECT_EQ(run.status, 0) << run.out;
  std::vector<std::string> gets, sets;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("\\\"SubType\\\":34") != std::string::npos) gets.push_back(line);
    if (line.find("\\\"SubType\\\":35") != std::string::npos) sets.push_back(line);
  }
  ASSERT_EQ(gets.size(), 3u) << run.out;
  ASSERT_EQ(sets.size(), 2u) << run.out;
  EXPECT_NE(gets[0].find("\\\"SoundIntensity\\\":50"), std::string::npos);
  EXPECT_NE(sets[0].find("\\\"result\\\":1"), std::string::npos);
  EXPECT_NE(gets[1].find("\\\"SoundIntensity\\\":77"), std::string::npos);
  EXPECT_NE(sets[1].find("\\\"result\\\":0"), std::string::npos);  // refused
  EXPECT_NE(gets[2].find("\\\"SoundIntensity\\\":77"), std::string::npos);
}

}  // namespace

namespace {

// The events the host printed, parsed, in order.
std::vector<Json::Value> EventsOf(const std::string& out) {
  std::vector<Json::Value> events;
  std::istringstream lines(out);
  Json::Reader reader;
  for (std::string line; std::getline(lines, line);) {
    Json::Value printed, event;
    if (!reader.parse(line, printed) || !printed.isObject() || !printed["event"].isString())
      continue;
    if (reader.parse(printed["event"].asString(), event)) events.push_back(event);
  }
  return events;
}

std::vector<Json::Value> Of(const std::vector<Json::Value>& events, int mainType, int subType) {
  std::vector<Json::Value> out;
  for (const Json::Value& e : events) {
    if (e["MainType"].asInt() == mainType && e["SubType"].asInt() == subType) out.push_back(e);
  }
  return out;
}

// List the IP channels, search the recorder's network, bind a camera found
// there to a free channel, and see the list and the search change.
TEST(HostScript, BindAFoundCameraToAnIpChannel) {
  const std::string get =
      "{\"MainType\":33,\"Data\":{\"Page\":530,\"Type\":0,\"SubType\":1000}}\n"
      ":until 5 34\n";
  const std::string search =
      "{\"MainType\":33,\"Data\":{\"Page\":530,\"Type\":0,\"SubType\":1100}}\n:until 5 34\n";
  const std::string bind =
      "{\"MainType\":33,\"Data\":{\"Page\":530,\"Type\":1,\"SubType\":2000,\"Param\":{\"type\":0,"
      "\"data\":[{\"boundchannel\":7,\"ip\":\"192.168.1.67\",\"port\":80,\"protocol\":1,"
      "\"username\":\"admin\",\"password\":\"admin123\"}]}}}\n:until 5 35\n";
  HostScriptRun run = RunHostScriptWith(kLogin + get + search + bind + get + search);
  EXPECT_EQ(run.status, 0) << run.out;
  const std::vector<Json::Value> gets = Of(EventsOf(run.out), 5, 34);
  ASSERT_EQ(gets.size(), 4u) << run.out;
  auto addresses = [](const Json::Value& found) {
    std::vector<std::string> out;
    for (const Json::Value& c : found["Data"]["ParamData"]) out.push_back(c["IPAddr"].asString());
    return out;
  };
  const Json::Value before = gets[0]["Data"]["ParamData"][7];
  EXPECT_EQ(before["Enable"].asInt(), 0);
  EXPECT_EQ(addresses(gets[1]),
            (std::vector<std::string>{"192.168.1.65", "192.168.1.66", "192.168.1.67",
                                      "192.168.1.68", "192.168.1.101"}));
  const std::vector<Json::Value> sets = Of(EventsOf(run.out), 5, 35);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0]["Data"]["ParamData"]["result"].asInt(), 1);
  const Json::Value after = gets[2]["Data"]["ParamData"][7];
  EXPECT_EQ(after["Enable"].asInt(), 1);
  EXPECT_EQ(after["sIPAddr"].asString(), "192.168.1.67");
  EXPECT_EQ(after["IP3"].asInt(), 67);
  EXPECT_EQ(after["IPChnStatus"].asInt(), 1);
  EXPECT_EQ(after["IpcName"].asString(), "Porch");
  EXPECT_EQ(addresses(gets[3]), (std::vector<std::string>{"192.168.1.65", "192.168.1.66",
                                                          "192.168.1.68", "192.168.1.101"}));
}

// The device log of one day, counted by kind.
TEST(HostScript, DeviceLogOfADayByKind) {
  HostScriptRun run = RunHostScriptWith(
      kLogin +
      "{\"MainType\":33,\"Data\":{\"Page\":160608,\"Type\":0,\"SubType\":900,\"Param\":"
      "{\"year1\":2024,\"month1\":3,\"day1\":4,\"year2\":2024,\"month2\":3,\"day2\":4,"
      "\"hour2\":23,\"minute2\":59,\"second2\":59,\"MainType\":255}}}\n:until 5 34\n");
  EXPECT_EQ(run.status, 0) << run.out;
  const std::vector<Json::Value> gets = Of(EventsOf(run.out), 5, 34);
  ASSERT_EQ(gets.size(), 1u) << run.out;
  std::map<int, int> byKind;
  for (const Json::Value& e : gets[0]["Data"]["ParamData"]["logArr"])
    ++byKind[e["MainType"].asInt()];
  EXPECT_EQ(byKind, (std::map<int, int>{{1, 2}, {2, 1}, {5, 1}, {6, 1}, {7, 1}}));
}

TEST(HostScript, EmailTestAnswersAsAMainType7Event) {
  HostScriptRun run =
      RunHostScriptWith(kLogin +
                        "{\"MainType\":41,\"SubType\":301,\"Data\":{\"ID\":1,\"RemoteTestData\":"
                        "{\"SMTP\":\"smtp.example.com\",\"RecvEmail\":\"me@example.com\"}}}\n"
                        ":until 7 301\n");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("{\"reply\":\"1\"}"), std::string::npos) << run.out;
  const std::vector<Json::Value> answers = Of(EventsOf(run.out), 7, 301);
  ASSERT_EQ(answers.size(), 1u) << run.out;
  EXPECT_EQ(answers[0]["Data"]["RetVal"].asInt(), 0);
  EXPECT_EQ(answers[0]["Data"]["RetMsg"].asString(),
            "Test e-mail sent to me@example.com through smtp.example.com");
}

TEST(HostScript, UpgradeWithAFileReportsToTheEnd) {
  // The firmware file in drive D:.
  TempFolder drive;
  drive.Write("fw.sw", "KYFW V9.3.0\n" + std::string(88, 'x'));
  std::string script = kLogin +
                       "{\"MainType\":36,\"SubType\":38,\"Data\":{\"ID\":1,\"FilePath\":"
                       "\"D:\\\\fw.sw\",\"Filetype\":0}}\n";
  for (int i = 0; i < 14; ++i) script += ":until 6 0\n";
  HostScriptRun run =
      RunHostScriptWith(script, "", "KYVIDEO_DRIVES='D:=fixed:" + drive.Path().string() + "'");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("{\"reply\":\"{\\\"Code\\\":0}\\n\"}"), std::string::npos) << run.out;
  std::vector<int> statuses;
  for (const Json::Value& e : Of(EventsOf(run.out), 6, 0)) {
    EXPECT_EQ(e["Data"]["upgradetype"].asInt(), 0);
    statuses.push_back(e["Data"]["status"].asInt());
  }
  EXPECT_EQ(statuses,
            (std::vector<int>{390, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 391, 392, 393}));
}

// The recordings a release (MainType 4) and the host's exit end are whole
// files, though the page's thread waits for no writer: the writers finish
// after the release, and the end of the process waits for them.
TEST(HostScript, RecordingsThatAReleaseAndTheExitEndAreWhole) {
  TempFolder drive;
  const std::string script =
      "{\"MainType\":18,\"SubType\":21,\"Data\":{\"RecPath\":\"D:\\\\Rec\",\"CapPath\":"
      "\"D:\\\\Cap\",\"PlayBackDownloadPath\":\"D:\\\\Down\",\"RecFileType\":2,"
      "\"SwitchTime\":0}}\n" +
      kLogin +
      "{\"MainType\":62,\"SubType\":69,\"Data\":{\"Preview\":{\"showMode\":1,"
      "\"videoNums\":4,\"ChannelNum\":4,\"StreamType\":0}}}\n"
      "{\"MainType\":32,\"SubType\":1}\n"
      "{\"MainType\":5,\"SubType\":6,\"Data\":{\"ID\":1,\"chnArr\":[0,1]}}\n"
      "{\"MainType\":5,\"SubType\":10,\"Data\":{\"Record\":true,\"chArr\":[0,1]}}\n"
      ":wait 1000\n"
      "{\"MainType\":5,\"SubType\":10,\"Data\":{\"Record\":false,\"chArr\":[0]}}\n"
      "{\"MainType\":4,\"Data\":{\"ID\":1}}\n"
      ":quit\n";
  HostScriptRun run =
      RunHostScriptWith(script, "", "KYVIDEO_DRIVES='D:=fixed:" + drive.Path().string() + "'");
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(drive.Path()))
    if (entry.path().extension() == ".avi") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  ASSERT_EQ(files.size(), 2u) << run.out;
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    const std::optional<video_reader::PlayedVideo> video = video_reader::Play(file.string());
    ASSERT_TRUE(video);
    // About a second of the main stream, and the file's header says as
    // long: it was closed as a whole file (one cut short does not play).
    EXPECT_GE(video->cards.size(), 2u);
    EXPECT_GT(video->seconds, 0.5);
    EXPECT_LT(video->seconds, 3.0);
  }
}

// A damaged registry file stops neither the host nor the control: it goes
// aside and the host registers the module in a fresh one.
// One nested deeper than the JSON reader's limit once stopped every start
// with "cannot register".
TEST(HostScript, StartsOnADamagedRegistryFile) {
  const std::string damaged[] = {"{\"HKEY_CLASSES_ROOT\": {\"keys\"", "garbage",
                                 std::string(1001, '[') + std::string(1001, ']')};
  for (const std::string& text : damaged) {
    SCOPED_TRACE(text.substr(0, 40));
    HostScriptRun run = RunHostScriptWith("{\"MainType\":91}\n", "", "", &text);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "{\"reply\":\"0\"}\n");
    EXPECT_NE(run.err.find("was damaged; moved to"), std::string::npos) << run.err;
  }
}

// The replies of a run, in order, as the control's texts.
std::vector<std::string> Replies(const std::string& out) {
  std::vector<std::string> replies;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("{\"reply\":", 0) != 0) continue;
    replies.push_back(line);
  }
  return replies;
}

// Pane 0 dragged onto pane 3 of a 2 x 2 page on the 1280 x 720 host: the
// grid reports them swapped.
TEST(HostScript, DragThroughTheHostSwapsTwoPanes) {
  HostScriptRun run = RunHostScriptWith(
      "{\"MainType\":62,\"SubType\":69,\"Data\":{\"Preview\":{\"bDragable\":true,\"showMode\":1}}"
      "}"
      "\n{\"MainType\":32,\"SubType\":1}\n"
      ":drag 324 184 955 535\n"
      "{\"MainType\":5,\"SubType\":74}\n");
  EXPECT_EQ(run.status, 0) << run.out;
  const std::vector<std::string> replies = Replies(run.out);
  ASSERT_EQ(replies.size(), 3u) << run.out;
  EXPECT_EQ(replies[2], "{\"reply\":\"{\\\"Code\\\":0,\\\"Data\\\":[3,1,2,0,4,5,6,7]}\\n\"}")
      << run.out;
}

// A click on the time bar's rows: 100 pixels into the strip of 1220 (two
// hours per 101.67 pixels) is 1:58:1, in row 1.
TEST(HostScript, ClickOnTheTimeBarFiresItsEvent) {
  HostScriptRun run = RunHostScriptWith(
      "{\"MainType\":90,\"SubType\":92,\"Data\":{}}\n"
      ":click 130 200\n"
      ":until 12 50000 2000\n");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("{\"event\":\"{\\\"Data\\\":{\\\"chn\\\":1,\\\"time\\\":\\\"1:58:1\\\"},"
                         "\\\"MainType\\\":12,\\\"SubType\\\":50000}\\n\"}"),
            std::string::npos)
      << run.out;
}

// A rubber band dragged over the motion editor's live video becomes its
// first rectangle, in reference units of 704 x 576.
TEST(HostScript, DragOnTheMotionEditorChangesItsRule) {
  HostScriptRun run = RunHostScriptWith(
      std::string(kLogin) +
      "{\"MainType\":62,\"SubType\":69,\"Data\":{\"Paramvideo\":{\"videoNums\":"
      "4}}}\n"
      "{\"MainType\":32,\"SubType\":6}\n"
      "{\"MainType\":85,\"SubType\":6,\"Data\":{\"Channel\":0,\"StreamType\":1,"
      "\"ID\":1}}\n"
      "{\"MainType\":85,\"SubType\":86,\"Data\":{\"Channel\":0}}\n"
      "{\"MainType\":85,\"SubType\":35,\"Data\":{\"PageType\":6,\"MotionMode\":0}}"
      "\n{\"MainType\":85,\"SubType\":34,\"Data\":{\"PageType\":6}}\n"
      ":drag 128 72 640 360\n"
      "{\"MainType\":85,\"SubType\":34,\"Data\":{\"PageType\":6}}\n");
  EXPECT_EQ(run.status, 0) << run.out;
  const std::vector<std::string> replies = Replies(run.out);
  ASSERT_EQ(replies.size(), 8u) << run.out;
  const std::string empty = "{\\\"h\\\":0,\\\"Select\\\":0,\\\"w\\\":0,\\\"x\\\":0,\\\"y\\\":0}";
  EXPECT_NE(replies[6].find("\\\"MotionNum\\\":[0,0,0,0]"), std::string::npos) << replies[6];
  EXPECT_NE(replies[7].find("\\\"MotionNum\\\":[1,0,0,0]"), std::string::npos) << replies[7];
  EXPECT_NE(replies[7].find("\\\"Rect\\\":[{\\\"Select\\\":0,\\\"h\\\":230,\\\"w\\\":281,"
                            "\\\"x\\\":71,\\\"y\\\":58},"),
            std::string::npos)
      << replies[7];
}

// A right click on a pane asks the page for its menu; the page's answer
// shows it and ":menu 4" picks its fourth entry, "MainStream". Keys the
// system does not handle and lines the host cannot use change nothing.
TEST(HostScript, RightClickMenuAndKeys) {
  HostScriptRun run =
      RunHostScriptWith(std::string(kLogin) +
                        "{\"MainType\":62,\"SubType\":69,\"Data\":{\"Preview\":{\"showMode\":1}}}\n"
                        "{\"MainType\":32,\"SubType\":1}\n"
                        "{\"MainType\":5,\"SubType\":6,\"Data\":{\"ID\":1,\"chnArr\":[0]}}\n"
                        ":rclick 324 184\n"
                        ":until 1 50005\n"
                        ":menu 4\n"
                        "{\"MainType\":5,\"SubType\":50005,\"Data\":{\"Channel\":0,"
                        "\"Mainstream\":1,\"Substream\":1}}\n"
                        ":until 1 8\n"
                        ":key enter\n:key f13\n:click 99999 5\n:drag 1 2 3\n:menu x\n"
                        "{\"MainType\":91}\n");
  EXPECT_EQ(run.status, 1) << run.out;  // for the lines it could not use
  EXPECT_NE(run.out.find("\\\"Data\\\":{\\\"All\\\":0,\\\"Channel\\\":0,\\\"stream\\\":0},"
                         "\\\"MainType\\\":1,\\\"SubType\\\":8"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(Replies(run.out).back(), "{\"reply\":\"0\"}");
}

// What went wrong is said on standard error in words, with what to check,
// while the page's answers stay the protocol's: a wrong port, a wrong
// password, an unknown MainType, broken JSON, local settings without their
// keys, a login whose port is a text, a snapshot whose folder cannot be
// made.
TEST(HostScript, WhatWentWrongIsSaidOnStandardError) {
  TempFolder drive;
  drive.Write("Cap", "a file where the folder should be");
  auto login = [](const char* port, const char* password) {
    return std::string("{\"MainType\":3,\"Data\":{\"IP\":\"127.0.0.1\",\"Port\":") + port +
           ",\"UserName\":\"admin\",\"Password\":\"" + password + "\",\"Lan\":1}}\n";
  };
  const std::string script =
      login("9001", "admin123") + ":until 0 103\n" + login("9000", "wrong") + ":until 0 104\n" +
      "{\"MainType\":611}\n{\"MainType\":1\n"
      "{\"MainType\":18,\"SubType\":21,\"Data\":{\"CapPath\":\"D:\\\\Cap\"}}\n" +
      login("\"9000\"", "admin123") +
      "{\"MainType\":18,\"SubType\":21,\"Data\":{\"RecPath\":\"D:\\\\Rec\",\"CapPath\":"
      "\"D:\\\\Cap\",\"PlayBackDownloadPath\":\"D:\\\\Down\",\"RecFileType\":2,"
      "\"SwitchTime\":0,\"CapFileType\":1}}\n" +
      kLogin +
      "{\"MainType\":62,\"SubType\":69,\"Data\":{\"Preview\":{\"showMode\":1}}}\n"
      "{\"MainType\":32,\"SubType\":1}\n"
      "{\"MainType\":5,\"SubType\":6,\"Data\":{\"ID\":3,\"chnArr\":[0]}}\n:until 1 202\n:wait "
      "1000\n"
      "{\"MainType\":5,\"SubType\":9,\"Data\":{\"chArr\":[0]}}\n";
  const HostScriptRun run =
      RunHostScriptWith(script, "", "KYVIDEO_DRIVES='D:=fixed:" + drive.Path().string() + "'");
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  const std::vector<std::string> replies = Replies(run.out);
  ASSERT_EQ(replies.size(), 12u) << run.out;
  EXPECT_EQ(replies[2], "{\"reply\":\"-1\"}");
  EXPECT_EQ(replies[3], "{\"reply\":null}");
  EXPECT_EQ(replies[4], "{\"reply\":\"{\\\"Code\\\":3,\\\"Data\\\":\\\"null\\\"}\\n\"}");
  EXPECT_EQ(replies[5], "{\"reply\":\"{\\\"Code\\\":1,\\\"Data\\\":\\\"null\\\"}\\n\"}");
  EXPECT_EQ(
      replies[11],
      "{\"reply\":\"{\\\"Code\\\":0,\\\"Data\\\":[{\\\"Code\\\":3}],\\\"Path\\\":\\\"\\\"}\\n\"}");
  std::vector<std::string> said;
  std::istringstream err(run.err);
  for (std::string line; std::getline(err, line);) said.push_back(line);
  ASSERT_EQ(said.size(), 7u) << run.err;
  EXPECT_EQ(said[0], "kyvideo-host: login to 127.0.0.1:9001: no device answers there (103)");
  EXPECT_EQ(said[1],
            "kyvideo-host: login to 127.0.0.1:9000 as admin: user name or password refused (104)");
  EXPECT_EQ(said[2], "kyvideo-host: no such request: MainType 611");
  EXPECT_EQ(
      said[3],
      "kyvideo-host: request is not JSON: Missing ',' or '}' in object declaration at the end "
      "of the text (character 14)");
  EXPECT_EQ(
      said[4],
      "kyvideo-host: MainType 18 SubType 21 refused (Code 3): \"RecPath\" is missing (a text); it "
      "needs all five keys: \"RecPath\", \"CapPath\" and \"PlayBackDownloadPath\" (folders), "
      "\"RecFileType\" and \"SwitchTime\" (whole numbers)");
  EXPECT_EQ(said[5],
            "kyvideo-host: MainType 3 refused (Code 1): \"Port\" is a text, not a whole number "
            "from 0 to 65535");
  // The file, the folder and why.
  const std::string suffix = ": " + drive.Path().string() + "/Cap is not a folder";
  ASSERT_GT(said[6].size(), suffix.size());
  EXPECT_EQ(said[6].substr(said[6].size() - suffix.size()), suffix) << said[6];
  EXPECT_TRUE(std::regex_match(
      said[6].substr(0, said[6].size() - suffix.size()),
      std::regex(R"(kyvideo-host: snapshot of pane 0 not written: )"
                 R"(D:\\Cap\\Preview\\127\.0\.0\.1\\[0-9]{8}\\CH01[0-9]{6}\.png)")))
      << said[6];
}

}  // namespace
