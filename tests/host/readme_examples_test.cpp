// The examples of README.md and of the documents in docs/ as a person runs
// them: every block that pipes into scripts/run.sh, pasted whole into a fresh
// bash in a checkout of the run's own, where the real scripts/run.sh builds
// (cmake and the package installer stood in for by ones that find everything
// built) and starts the page host placed in its release folder, with a home,
// data folder (so drives), registry and temporary folder of the run's own;
// the settings file beside the module is the run's own too. A block must run
// without a word on standard error, every host it starts must end with
// status 0, and it must print the lines of the block its document shows
// after it ("... prints:"). The blocks named here by a text only they hold
// are checked further against what their document says; every other block
// runs with the checks every block must pass.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/host_runner.h"
#include "tests/host/playback_script_support.h"
#include "tests/support/temp_folder.h"

extern char** environ;

namespace {

using namespace playback_script;
namespace fs = std::filesystem;

// A line that pipes into scripts/run.sh, maybe with assignments before it.
const std::regex kPipe(R"(\|\s*([A-Za-z_][A-Za-z0-9_]*=\S*\s+)*scripts/run\.sh\b)");
// A paragraph that introduces a block of what the command block before it
// prints ends so.
constexpr char kPrints[] = "prints:";

// A text that only one block holds, for each block a test checks further.
constexpr char kRepliesBlock[] = "{\"MainType\":611}";
constexpr char kDragBlock[] = ":drag 324 184 955 535";
constexpr char kMaskBlock[] = "\"ShelterMode\":0";
constexpr char kLoginBlock[] = "':until 0 101' | scripts/run.sh";
constexpr char kIpChannelBlock[] = "\"Page\":530";
constexpr char kDeviceLogBlock[] = "\"Page\":160608";
constexpr char kEmailBlock[] = "\"SubType\":301";
constexpr char kUpgradeBlock[] = "KYFW";
constexpr char kPlaybackBlock[] = "\"modeArr\":[18]";
constexpr char kGroupBlock[] = "\"SubType\":77";
constexpr char kLiveBlock[] = "}/live.png";
constexpr char kRecordBlock[] = "\"Record\":false,\"chArr\":[0,1]";
constexpr char kTourLiveBlock[] = "tour-live.png";
constexpr char kTourPlaybackBlock[] = "tour-playback.png";
constexpr char kTourCameraBlock[] = "camera-live.png";
constexpr char kCameraStreamsBlock[] = "MAIN=/live/ch1/main";
constexpr const char* kMarkers[] = {
    kRepliesBlock,   kDragBlock,         kMaskBlock,       kLoginBlock,
    kIpChannelBlock, kDeviceLogBlock,    kEmailBlock,      kUpgradeBlock,
    kPlaybackBlock,  kGroupBlock,        kLiveBlock,       kRecordBlock,
    kTourLiveBlock,  kTourPlaybackBlock, kTourCameraBlock, kCameraStreamsBlock};

// The README's length, in lines: a newcomer reads it in a few minutes.
constexpr size_t kReadmeLines = 250;

struct Example {
  std::string document;              // "README.md", "docs/host.md", ...
  int line = 0;                      // where the block starts
  std::string script;                // what is pasted
  std::vector<std::string> printed;  // the lines the document shows under it

  std::string Where() const { return document + " line " + std::to_string(line); }
};

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// README.md and every docs/*.md, by name, in a fixed order.
std::vector<std::string> Documents() {
  std::vector<std::string> names = {"README.md"};
  std::vector<std::string> docs;
  for (const auto& entry : fs::directory_iterator(fs::path(KY_SOURCE_DIR) / "docs")) {
    if (entry.path().extension() == ".md")
      docs.push_back("docs/" + entry.path().filename().string());
  }
  std::sort(docs.begin(), docs.end());
  names.insert(names.end(), docs.begin(), docs.end());
  return names;
}

std::vector<std::string> LinesOfFile(const std::string& document) {
  std::ifstream in(std::string(KY_SOURCE_DIR) + "/" + document);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The blocks of a document that pipe into scripts/run.sh, indented by four
// spaces after a blank line or fenced; each is pasted whole. A block that
// follows a paragraph ending in "prints:" right after such a block is what
// that one prints.
void AddExamplesOf(const std::string& document, std::vector<Example>* examples) {
  std::vector<std::string> block;
  int start = 0;
  bool printsNext = false;  // the paragraph after the last command block said "prints:"
  bool afterCommand = false;
  auto finish = [&] {
    while (!block.empty() && block.back().empty()) block.pop_back();
    if (block.empty()) return;
    const bool command = std::any_of(block.begin(), block.end(), [](const std::string& line) {
      return std::regex_search(line, kPipe);
    });
    if (command) {
      Example example;
      example.document = document;
      example.line = start;
      for (const std::string& line : block) example.script += line + "\n";
      examples->push_back(std::move(example));
    } else if (printsNext) {
      examples->back().printed = block;
    }
    afterCommand = command;
    printsNext = false;
    block.clear();
  };
  bool fenced = false;
  bool afterBlank = true;
  int number = 0;
  for (const std::string& line : LinesOfFile(document)) {
    ++number;
    const bool blank = line.find_first_not_of(' ') == std::string::npos;
    if (fenced) {
      if (StartsWith(line, "```")) {
        fenced = false;
        finish();
      } else {
        block.push_back(line);
      }
    } else if (StartsWith(line, "```")) {
      finish();
      fenced = true;
      start = number + 1;
    } else if (StartsWith(line, "    ") && (!block.empty() || afterBlank)) {
      if (block.empty()) start = number;
      block.push_back(line.substr(4));
    } else if (blank && !block.empty()) {
      block.push_back("");
    } else {
      finish();
      // Text: it introduces the output of the command block just before
      // only when it ends so.
      if (!blank) {
        const size_t n = std::strlen(kPrints);
        printsNext = afterCommand && line.size() >= n &&
                     line.compare(line.size() - n, std::string::npos, kPrints) == 0;
      }
    }
    afterBlank = blank;
  }
  finish();
}

std::vector<Example> DocumentExamples() {
  std::vector<Example> examples;
  for (const std::string& document : Documents()) AddExamplesOf(document, &examples);
  return examples;
}

int MarkersIn(const Example& example) {
  int named = 0;
  for (const char* marker : kMarkers) named += example.script.find(marker) != std::string::npos;
  return named;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The parsed texts of the lines of one kind ("reply" or "event").
std::vector<Json::Value> Of(const std::vector<Line>& lines, const std::string& kind) {
  std::vector<Json::Value> out;
  for (const Line& line : lines) {
    if (line.kind == kind) out.push_back(line.json);
  }
  return out;
}

std::vector<Json::Value> Events(const std::vector<Line>& lines, int mainType, int subType) {
  std::vector<Json::Value> out;
  for (const Json::Value& e : Of(lines, "event")) {
    if (e.isObject() && e["MainType"] == mainType && e["SubType"] == subType) out.push_back(e);
  }
  return out;
}

// The played times (SubType 83 replies) of a run, in seconds of the day.
std::vector<int> PlayedTimes(const std::vector<Line>& lines) {
  std::vector<int> seconds;
  for (const Line& line : lines) {
    if (line.kind == "reply" && line.json.isObject() && line.json["Data"].isObject() &&
        line.json["Data"]["Data"].isObject() && line.json["Data"]["Data"].isMember("chn"))
      seconds.push_back(PlayedSeconds(line));
  }
  return seconds;
}

// Each marker names one block, and no block two: a block a test checks
// further runs once, every other block once as well.
TEST(ReadmeExamples, EachMarkerNamesOneBlock) {
  const std::vector<Example> examples = DocumentExamples();
  ASSERT_FALSE(examples.empty());
  for (const Example& example : examples) {
    EXPECT_LE(MarkersIn(example), 1) << example.Where() << "\n" << example.script;
  }
  for (const char* marker : kMarkers) {
    EXPECT_EQ(
        std::count_if(examples.begin(), examples.end(),
                      [&](const Example& e) { return e.script.find(marker) != std::string::npos; }),
        1)
        << "blocks that pipe into scripts/run.sh and hold " << marker;
  }
}

// The README a newcomer reads in a few minutes, and the list of documents
// it ends with names each document of docs/, and only those.
TEST(ReadmeExamples, ReadmeIsShortAndListsEveryDocument) {
  const std::vector<std::string> lines = LinesOfFile("README.md");
  EXPECT_LE(lines.size(), kReadmeLines);
  std::set<std::string> listed;
  const std::regex item(R"(^- \[(docs/[^\]]+\.md)\]\((docs/[^)]+\.md)\): .+)");
  for (const std::string& line : lines) {
    std::smatch match;
    if (std::regex_match(line, match, item)) {
      EXPECT_EQ(match[1], match[2]) << line;
      listed.insert(match[1]);
    }
  }
  std::vector<std::string> documents = Documents();
  documents.erase(documents.begin());  // README.md itself
  EXPECT_EQ(listed, std::set<std::string>(documents.begin(), documents.end()));
}

// The index of docs/requests.md has a row for every request MainType the
// control routes (base/protocol.h), and each row links to a paragraph of
// the document that exists.
TEST(ReadmeExamples, RequestsIndexNamesEveryRequestAndItsParagraph) {
  std::set<std::string> routed;
  const std::regex request(R"(^\s*kReq\w+ = (\d+),)");
  for (const std::string& line : LinesOfFile("base/protocol.h")) {
    std::smatch match;
    if (std::regex_search(line, match, request)) routed.insert(match[1]);
  }
  ASSERT_GT(routed.size(), 30u);
  std::set<std::string> anchors, listed;
  std::vector<std::string> links;
  const std::regex row(R"(^\| ([0-9, ]+) \|.*\]\((#[^)]+)\))");
  for (const std::string& line : LinesOfFile("docs/requests.md")) {
    if (StartsWith(line, "## ")) {
      // The anchor a heading gets: lower case, punctuation dropped, blanks
      // as hyphens.
      std::string anchor = "#";
      for (char c : line.substr(3)) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-') {
          anchor += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (c == ' ') {
          anchor += '-';
        }
      }
      anchors.insert(anchor);
    }
    std::smatch match;
    if (!std::regex_search(line, match, row)) continue;
    links.push_back(match[2]);
    std::stringstream types(match[1]);
    for (std::string type; std::getline(types, type, ',');)
      listed.insert(type.substr(type.find_first_not_of(' ')));
  }
  EXPECT_EQ(listed, routed);
  for (const std::string& link : links) EXPECT_EQ(anchors.count(link), 1u) << link;
}

// What cmake says when it builds targets that are all built already, as in
// a checkout that ran scripts/run.sh before.
constexpr char kNothingToBuild[] =
    "[0/2] Re-checking globbed directories...\nninja: no work to do.\n";

// A checkout of its own for each block, where the real scripts/run.sh runs:
// cmake and the package installer stood in for by ones that find everything
// built, the host and the module in its release folder (the host noting its
// exit status), a home, a data folder and a temporary folder.
class BlockRun {
 public:
  BlockRun() {
    const fs::path scripts = m_root.Path() / "work/scripts";
    fs::create_directories(scripts);
    for (const char* name : {"run.sh", "common.sh"})
      fs::copy_file(fs::path(KY_SOURCE_DIR) / "scripts" / name, scripts / name);
    Executable(m_root.Write("work/scripts/install-deps.sh", "#!/bin/sh\nexit 0\n"));
    Executable(m_root.Write(
        "stubs/cmake", std::string("#!/bin/sh\nprintf '%s' ") + Quote(kNothingToBuild) + "\n"));
    const fs::path bin = m_root.Path() / "work/build/release/bin";
    m_root.Write("work/build/release/build.ninja", "");
    fs::create_directories(bin);
    // The host and the module in a folder of the run's own: the module's
    // settings file beside it is the run's own too. The host keeps its
    // name's place for a stand-in that notes its exit status.
    const fs::path built(KY_BIN_DIR);
    PlaceFileAs(built / "kyvideo-host", bin / "kyvideo-host.real");
    PlaceFileAs(built / "KyVideo.so", bin / "KyVideo.so");
    fs::create_directory_symlink(built / "resources", bin / "resources");
    std::string host = "#!/usr/bin/env bash\n";
    host += Quote(bin / "kyvideo-host.real") + " \"$@\"\n";
    host += "status=$?\necho \"$status\" >> " + Quote(m_root / "host-status") + "\n";
    host += "exit \"$status\"\n";
    Executable(m_root.Write("work/build/release/bin/kyvideo-host", host));
    for (const char* folder : {"home", "data", "tmp"})
      fs::create_directories(m_root.Path() / folder);
  }

  // Runs the block as pasted into a fresh bash, with these assignments
  // ("NAME=value ...") besides, and checks what every block must do.
  std::vector<Line> Run(const Example& example, const std::string& assignments = "") {
    m_root.Write("example.sh", example.script);
    // A new shell of this machine's user: nothing of the test's environment
    // but the search path, the time zone and the sanitizers' options.
    std::string env = "env -i HOME=" + Quote(m_root / "home") +
                      " XDG_DATA_HOME=" + Quote(m_root / "data") +
                      " TMPDIR=" + Quote(m_root / "tmp") + " " + assignments;
    for (char** entry = environ; *entry; ++entry) {
      const std::string assignment(*entry);
      const std::string name = assignment.substr(0, assignment.find('='));
      if (name == "PATH") {
        env += " " + Quote("PATH=" + m_root / "stubs" + ":" + assignment.substr(5));
      } else if (name == "TZ" || std::regex_match(name, std::regex("[A-Z]+SAN_OPTIONS"))) {
        env += " " + Quote(assignment);
      }
    }
    const std::string command = "cd " + Quote(m_root / "work") + " && " + env +
                                " timeout -k 10 120 bash " + Quote(m_root / "example.sh") + " > " +
                                Quote(m_root / "out") + " 2> " + Quote(m_root / "err");
    const int status = std::system(command.c_str());
    const std::string out = m_root.Read("out");
    SCOPED_TRACE(example.Where() + "\n" + example.script + "printed:\n" + out.substr(0, 4000));
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << "the shell's exit status";
    EXPECT_EQ(m_root.Read("err"), "");
    const std::vector<std::string> hosts = LinesOf(m_root.Read("host-status"));
    EXPECT_EQ(hosts, std::vector<std::string>(1, "0")) << "the exit status of each host";
    if (!example.printed.empty()) {
      EXPECT_EQ(LinesOf(out), example.printed);
    }
    // Every picture lands in the temporary folder.
    size_t shots = 0;
    for (size_t at = 0; (at = example.script.find(":shot ", at)) != std::string::npos; ++at)
      ++shots;
    size_t pictures = 0;
    for (const auto& entry : fs::directory_iterator(m_root.Path() / "tmp"))
      pictures += entry.path().extension() == ".png";
    EXPECT_EQ(pictures, shots);
    return ParseLines(out);
  }

  const fs::path& Root() const { return m_root.Path(); }
  // The settings file beside the module.
  std::string Settings() const { return m_root.Read("work/build/release/bin/KyUserCfg.ini"); }

 private:
  static void Executable(const fs::path& file) {
    fs::permissions(file, fs::perms::owner_exec, fs::perm_options::add);
  }

  TempFolder m_root;
};

// Every block no marker names, with the checks every block passes.
TEST(ReadmeExamples, EveryOtherBlockRuns) {
  for (const Example& example : DocumentExamples()) {
    if (MarkersIn(example) != 0) continue;
    BlockRun().Run(example);
  }
}

class ReadmeExample : public ::testing::Test {
 protected:
  // Runs the one block that holds the marker, with these assignments
  // ("NAME=value ...") besides.
  std::vector<Line> Run(const char* marker, const std::string& assignments = "") {
    std::vector<Example> found;
    for (Example& example : DocumentExamples()) {
      if (example.script.find(marker) != std::string::npos) found.push_back(std::move(example));
    }
    EXPECT_EQ(found.size(), 1u) << "blocks that pipe into scripts/run.sh and hold " << marker;
    if (found.size() != 1) return {};
    return m_run.Run(found[0], assignments);
  }

  std::string Picture(const std::string& name) const {
    return (m_run.Root() / "tmp" / name).string();
  }
  fs::path Data() const { return m_run.Root() / "data"; }

  BlockRun m_run;
};

TEST_F(ReadmeExample, RepliesOfTheHost) { Run(kRepliesBlock); }

TEST_F(ReadmeExample, DragSwapsTwoPanes) { Run(kDragBlock); }

TEST_F(ReadmeExample, PrivacyMaskDrawnWithADrag) {
  const std::vector<Json::Value> replies = Of(Run(kMaskBlock), "reply");
  ASSERT_FALSE(replies.empty());
  const Json::Value& masks = replies.back()["Data"]["VideoCoverArea"];
  ASSERT_EQ(masks.size(), 8u) << replies.back();
  Json::Value drawn;
  ASSERT_TRUE(
      Json::Reader().parse(R"({"CoverSwitch":1,"Select":0,"h":230,"w":281,"x":71,"y":58})", drawn));
  EXPECT_EQ(masks[0], drawn);
}

// A login that starts answers Code 1 with its DeviceID, then reports 101.
TEST_F(ReadmeExample, LoginToTheSimulatedDevice) {
  const std::vector<Line> lines = Run(kLoginBlock);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].text, "{\"Code\":1,\"Data\":{\"DeviceID\":1}}\n");
  const std::vector<Json::Value> logins = Events(lines, 0, 101);
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_TRUE(logins[0]["Data"]["LoginRsp"].isObject());
}

TEST_F(ReadmeExample, BindACameraToAnIpChannel) {
  const std::vector<Json::Value> gets = Events(Run(kIpChannelBlock), 5, 34);
  ASSERT_EQ(gets.size(), 4u);
  auto offered = [](const Json::Value& search) {
    std::vector<std::string> addresses;
    for (const Json::Value& c : search["Data"]["ParamData"])
      addresses.push_back(c["IPAddr"].asString());
    return std::count(addresses.begin(), addresses.end(), "192.168.1.67");
  };
  EXPECT_EQ(offered(gets[1]), 1);
  const Json::Value& bound = gets[2]["Data"]["ParamData"][7];
  EXPECT_EQ(bound["Enable"], 1);
  EXPECT_EQ(bound["sIPAddr"], "192.168.1.67");
  EXPECT_EQ(bound["IPChnStatus"], 1);
  EXPECT_EQ(bound["IpcName"], "Porch");
  EXPECT_EQ(offered(gets[3]), 0);
}

TEST_F(ReadmeExample, DeviceLogCountedByKind) { Run(kDeviceLogBlock); }

TEST_F(ReadmeExample, EmailTest) {
  const std::vector<Line> lines = Run(kEmailBlock);
  const std::vector<Json::Value> replies = Of(lines, "reply");
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[1], 1);
  const std::vector<Json::Value> answers = Events(lines, 7, 301);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0]["Data"]["RetMsg"],
            "Test e-mail sent to me@example.com through smtp.example.com");
  EXPECT_EQ(answers[0]["Data"]["RetVal"], 0);
}

TEST_F(ReadmeExample, UpgradeWithAFirmwareFile) {
  const std::vector<Line> lines = Run(kUpgradeBlock);
  const std::vector<Json::Value> replies = Of(lines, "reply");
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[1]["Code"], 0);
  std::vector<int> statuses;
  for (const Json::Value& e : Events(lines, 6, 0)) statuses.push_back(e["Data"]["status"].asInt());
  EXPECT_EQ(statuses,
            (std::vector<int>{390, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 391, 392, 393}));
}

// A picture of channels 0 to 3 played from 10:00:00 today: four cards of
// recorded frames within the first seconds.
void ExpectFourChannelsPlayedFromTen(const std::string& picture, const std::tm& today) {
  const std::vector<VaVediTestCard> cards = CardsOf(picture);
  ASSERT_EQ(cards.size(), 4u) << picture;
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(cards[i].recorded, 1) << i;
    EXPECT_EQ(cards[i].channel, i);
    EXPECT_GE(cards[i].recordedTimeMs, static_cast<uint64_t>(Ms(today, 10, 0, 0))) << i;
    EXPECT_LT(cards[i].recordedTimeMs, static_cast<uint64_t>(Ms(today, 10, 0, 10))) << i;
  }
}

// Today's recordings searched and played from 10:00:00, then pane 0 moved
// to 15:30:00 and pane 1 eight times as fast.
TEST_F(ReadmeExample, RecordedVideoOfToday) {
  const std::tm today = Today();
  const std::vector<Line> lines = Run(kPlaybackBlock);
  // The built-in device records on the last week but the day before yesterday.
  std::vector<int> days, found;
  for (int offset : {-6, -5, -4, -3, -1, 0}) {
    const std::tm day = Today(offset);
    if (day.tm_mon == today.tm_mon) days.push_back(day.tm_mday);
  }
  for (const Json::Value& e : Events(lines, 2, 14)) {
    EXPECT_EQ(e["Data"]["Year"], today.tm_year + 1900);
    EXPECT_EQ(e["Data"]["Month"], today.tm_mon + 1);
    found.push_back(e["Data"]["Day"].asInt());
  }
  EXPECT_EQ(found, days);
  const std::vector<Json::Value> daySearches = Events(lines, 2, 13);
  ASSERT_EQ(daySearches.size(), 1u);
  EXPECT_EQ(daySearches[0]["Data"].size(), 4u);

  ExpectFourChannelsPlayedFromTen(Picture("playback-1.png"), today);
  const std::vector<VaVediTestCard> second = CardsOf(Picture("playback-2.png"));
  ASSERT_EQ(second.size(), 4u);
  EXPECT_GE(second[0].recordedTimeMs, static_cast<uint64_t>(Ms(today, 15, 30, 0)));
  EXPECT_LT(second[0].recordedTimeMs, static_cast<uint64_t>(Ms(today, 15, 30, 10)));
  EXPECT_GE(second[1].recordedTimeMs, second[2].recordedTimeMs + 4000);
  // Pane 0 before and after the seek, then pane 1.
  const std::vector<int> played = PlayedTimes(lines);
  ASSERT_EQ(played.size(), 3u);
  EXPECT_GE(played[0], 10 * 3600);
  EXPECT_LT(played[0], 10 * 3600 + 10);
  EXPECT_GE(played[1], 15 * 3600 + 30 * 60);
  EXPECT_LT(played[1], 15 * 3600 + 30 * 60 + 10);
  EXPECT_GE(played[2], played[0] + 4);
}

// The four channels as one group from 09:00:00, moved to 12:00:00, then
// three segments downloaded into the folder the local settings name.
TEST_F(ReadmeExample, GroupPlayAndDownloads) {
  const std::vector<Line> lines = Run(kGroupBlock);
  const std::vector<int> played = PlayedTimes(lines);
  ASSERT_EQ(played.size(), 2u);
  EXPECT_GE(played[0], 9 * 3600);
  EXPECT_LT(played[0], 9 * 3600 + 10);
  EXPECT_GE(played[1], 12 * 3600);
  EXPECT_LT(played[1], 12 * 3600 + 10);

  // Each segment queued (102), started (103), then its percent up to 100.
  std::vector<std::vector<int>> statuses(3);
  for (const Json::Value& e : Events(lines, 2, 89)) {
    for (const Json::Value& s : e["Data"]) {
      const unsigned index = s["Index"].asUInt();
      if (index < statuses.size()) statuses[index].push_back(s["Status"].asInt());
    }
  }
  for (const std::vector<int>& s : statuses) {
    ASSERT_GE(s.size(), 3u);
    EXPECT_EQ(s[0], 102);
    EXPECT_EQ(s[1], 103);
    EXPECT_EQ(s.back(), 100);
  }
  std::map<std::string, double> durations;
  for (const auto& entry : fs::directory_iterator(Data() / "kyvideo/drives/d/Down/127.0.0.1")) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(std::regex_match(name, std::regex("CH0[124]_[0-9]{14}\\.avi"))) << name;
    durations[name.substr(0, 4)] = PlayerDuration(entry.path().string());
  }
  ASSERT_EQ(durations.size(), 3u);
  EXPECT_NEAR(durations["CH01"], 20, 1);
  EXPECT_NEAR(durations["CH02"], 10, 1);
  EXPECT_NEAR(durations["CH04"], 60, 1);
}

// Where a Windows path of drive C: or D: of a run lies.
std::string OnDrive(const fs::path& data, std::string windowsPath) {
  EXPECT_TRUE(windowsPath.rfind("C:\\", 0) == 0 || windowsPath.rfind("D:\\", 0) == 0)
      << windowsPath;
  const std::string drive(1, static_cast<char>(std::tolower(windowsPath[0])));
  std::replace(windowsPath.begin(), windowsPath.end(), '\\', '/');
  return (data / "kyvideo/drives" / drive /
          windowsPath.substr(std::min<size_t>(3, windowsPath.size())))
      .string();
}
std::string OnDriveD(const fs::path& data, const std::string& windowsPath) {
  EXPECT_EQ(windowsPath.rfind("D:\\", 0), 0u) << windowsPath;
  return OnDrive(data, windowsPath);
}

// The test camera of scripts/test-camera.sh, as a person starts it, on a
// free port (the script's 0), in a checkout of its own where the package
// installer is stood in for: the documents' camera blocks run against it.
// It ends when this ends (the script is killed, as its line says).
class TestCamera {
 public:
  TestCamera() {
    const fs::path checkout = m_root.Path() / "work";
    fs::create_directories(checkout / "scripts");
    fs::create_directories(checkout / "tests/support");
    fs::copy_file(fs::path(KY_SOURCE_DIR) / "scripts/test-camera.sh",
                  checkout / "scripts/test-camera.sh");
    fs::copy_file(fs::path(KY_SOURCE_DIR) / "tests/support/rtsp_camera.py",
                  checkout / "tests/support/rtsp_camera.py");
    const fs::path installer = m_root.Write("work/scripts/install-deps.sh", "#!/bin/sh\nexit 0\n");
    fs::permissions(installer, fs::perms::owner_exec, fs::perm_options::add);
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const std::string err = (m_root.Path() / "err").string();
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT, 0600);
    const std::string script = (checkout / "scripts/test-camera.sh").string();
    const char* argv[] = {"/bin/bash", script.c_str(), "0", nullptr};
    const int spawned =
        posix_spawn(&m_pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) m_pid = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (spawned == 0 && m_said.find('\n') == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      pollfd p{out[0], POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buffer[512];
      const ssize_t n = ::read(out[0], buffer, sizeof buffer);
      if (n <= 0) break;
      m_said.append(buffer, static_cast<size_t>(n));
    }
    ::close(out[0]);
    std::smatch port;
    if (std::regex_search(m_said, port, std::regex("RTSP_PORT=([0-9]+)\n$")))
      m_port = std::stoi(port[1]);
  }
  ~TestCamera() { Stop(); }
  TestCamera(const TestCamera&) = delete;
  TestCamera& operator=(const TestCamera&) = delete;

  void Stop() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
  }

  int Port() const { return m_port; }
  pid_t Pid() const { return m_pid; }
  const std::string& Said() const { return m_said; }
  std::string Err() const { return m_root.Read("err"); }
  // The assignments the camera blocks read.
  std::string At() const { return "CAMERA=127.0.0.1 RTSP_PORT=" + std::to_string(m_port); }

 private:
  TempFolder m_root;
  pid_t m_pid = -1;
  int m_port = 0;
  std::string m_said;
};

// Whether something accepts connections on that port of 127.0.0.1.
bool Listens(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected =
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// The one command a person without a camera runs: it says where its camera
// is, with the user name and password of the camera blocks, serves there,
// and ends with the process the line names.
TEST(ReadmeTestCamera, SaysWhereItServesUntilItIsKilled) {
  TestCamera camera;
  ASSERT_NE(camera.Port(), 0) << camera.Said() << camera.Err();
  const std::string at = "rtsp://127.0.0.1:" + std::to_string(camera.Port()) + "/live/ch1/";
  EXPECT_EQ(camera.Said(), "test-camera.sh: a test camera at " + at + "main (640 x 360) and " + at +
                               "sub (320 x 180), user admin, password camera-password, until it "
                               "is stopped (Ctrl+C, or kill " +
                               std::to_string(camera.Pid()) +
                               "); the README's camera block reaches it with " + camera.At() +
                               "\n");
  EXPECT_TRUE(Listens(camera.Port()));
  camera.Stop();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (Listens(camera.Port()) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(Listens(camera.Port())) << "the camera outlived the script";
  EXPECT_EQ(camera.Err(), "");
}

// Four live panes, a snapshot of pane 0 on the sub stream and one on the
// main stream, then the logout: each snapshot lands where its "Url" says,
// as large as the pane whichever stream it shows.
TEST_F(ReadmeExample, LiveChannelsSnapshotsAndTheMainStream) {
  const std::vector<Line> lines = Run(kLiveBlock);
  const std::vector<Json::Value> replies = Of(lines, "reply");
  // Settings, login, style, show, open, snapshot, stream, snapshot, logout.
  ASSERT_EQ(replies.size(), 9u);
  ASSERT_EQ(replies[4]["Data"].size(), 4u) << replies[4];
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(replies[4]["Data"][i]["Channel"], i);
    EXPECT_EQ(replies[4]["Data"][i]["Code"], 0);
  }
  std::vector<int> playing;
  for (const Json::Value& e : Events(lines, 1, 202))
    playing.push_back(e["Data"]["Channel"].asInt());
  EXPECT_EQ(playing.size(), 5u);  // pane 0 twice: again on the main stream
  for (int channel : {0, 1, 2, 3})
    EXPECT_NE(std::count(playing.begin(), playing.end(), channel), 0);
  EXPECT_EQ(replies[6], 0);
  for (size_t i : {5u, 7u}) {
    const Json::Value& snapshot = replies[i];
    ASSERT_EQ(snapshot["Code"], 0) << snapshot;
    const std::string url = snapshot["Data"][0]["Url"].asString();
    EXPECT_TRUE(std::regex_match(
        url, std::regex(R"(D:\\Cap\\Preview\\127\.0\.0\.1\\[0-9]{8}\\CH01[0-9]{6}(_1)?\.png)")))
        << url;
    EXPECT_EQ(snapshot["Path"], url.substr(0, url.rfind('\\') + 1));
    const kyplat::Pixels picture = ReadPngPixels(OnDriveD(Data(), url));
    EXPECT_EQ(picture.width, 626) << url;
    EXPECT_EQ(picture.height, 346) << url;
  }
  EXPECT_NE(replies[5]["Data"][0]["Url"], replies[7]["Data"][0]["Url"]);
  EXPECT_EQ(replies[8], 0);
}

// Two panes recorded as MP4 for three seconds: each pane says its
// recording began and ended, and each file the stop names plays.
TEST_F(ReadmeExample, LocalRecordingOfTwoPanes) {
  const std::vector<Line> lines = Run(kRecordBlock);
  std::vector<std::pair<int, int>> said;
  for (const Json::Value& e : Events(lines, 1, 50002))
    said.emplace_back(e["Data"]["Channel"].asInt(), e["Data"]["Record"].asInt());
  // Each file is told whole when its writer closed it: the ends come in
  // either order.
  ASSERT_EQ(said.size(), 4u);
  std::sort(said.begin() + 2, said.end());
  EXPECT_EQ(said, (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {0, 0}, {1, 0}}));
  const std::vector<Json::Value> replies = Of(lines, "reply");
  ASSERT_FALSE(replies.empty());
  const Json::Value& stop = replies.back();
  ASSERT_EQ(stop["Code"], 0) << stop;
  ASSERT_EQ(stop["Data"].size(), 2u) << stop;
  for (int pane = 0; pane < 2; ++pane) {
    const Json::Value& file = stop["Data"][pane];
    EXPECT_EQ(file["Channel"], pane);
    const std::string url = file["Url"].asString();
    const std::string name = "CH0" + std::to_string(pane + 1);
    EXPECT_TRUE(std::regex_match(url, std::regex(R"(D:\\Rec\\Preview\\127\.0\.0\.1\\[0-9]{8}\\)" +
                                                 name + R"([0-9]{6}\.mp4)")))
        << url;
    const double seconds = PlayerDuration(OnDriveD(Data(), url));
    EXPECT_GT(seconds, 1.5) << url;
    EXPECT_LT(seconds, 10) << url;
  }
}

// The README's tour: four live panes, a snapshot and a recording of pane 0,
// each file where its "Url" says; the folders set are kept beside the module
// for the next runs, in the file the client set-up made.
TEST_F(ReadmeExample, TourLiveSnapshotAndRecording) {
  const std::vector<Line> lines = Run(kTourLiveBlock);
  const std::vector<Json::Value> replies = Of(lines, "reply");
  // Set-up, settings, login, style, show, open, snapshot, start, stop.
  ASSERT_EQ(replies.size(), 9u);
  EXPECT_EQ(replies[0]["Code"], 0);
  const std::string snapshot = replies[6]["Data"][0]["Url"].asString();
  EXPECT_TRUE(std::regex_match(
      snapshot, std::regex(R"(D:\\Cap\\Preview\\127\.0\.0\.1\\[0-9]{8}\\CH01[0-9]{6}\.png)")))
      << replies[6];
  EXPECT_EQ(ReadPngPixels(OnDriveD(Data(), snapshot)).width, 626) << snapshot;
  const std::string settings = m_run.Settings();
  for (const char* kept : {"RecPath=D:\\Rec", "CapPath=D:\\Cap", "DownPath=D:\\Down"})
    EXPECT_NE(settings.find(kept), std::string::npos) << kept << " in\n" << settings;
  const Json::Value& stop = replies[8];
  ASSERT_EQ(stop["Code"], 0) << stop;
  const std::string recording = stop["Data"][0]["Url"].asString();
  EXPECT_TRUE(std::regex_match(
      recording, std::regex(R"(D:\\Rec\\Preview\\127\.0\.0\.1\\[0-9]{8}\\CH01[0-9]{6}\.mp4)")))
      << stop;
  const std::vector<Json::Value> told = Events(lines, 1, 50002);
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[1]["Data"]["Record"], 0);
  const double seconds = PlayerDuration(OnDriveD(Data(), recording));
  EXPECT_GT(seconds, 1.5) << recording;
  EXPECT_LT(seconds, 10) << recording;
}

// The README's tour: today's recordings played from 10:00:00, then twenty
// seconds of channel 0 downloaded as AVI.
TEST_F(ReadmeExample, TourPlaybackAndDownload) {
  const std::tm today = Today();
  const std::vector<Line> lines = Run(kTourPlaybackBlock);
  ASSERT_EQ(Events(lines, 2, 13).size(), 1u);
  ExpectFourChannelsPlayedFromTen(Picture("tour-playback.png"), today);
  std::vector<int> statuses;
  for (const Json::Value& e : Events(lines, 2, 89)) {
    for (const Json::Value& s : e["Data"]) statuses.push_back(s["Status"].asInt());
  }
  ASSERT_GE(statuses.size(), 3u);
  EXPECT_EQ(statuses[0], 102);
  EXPECT_EQ(statuses[1], 103);
  EXPECT_EQ(statuses.back(), 100);
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(Data() / "kyvideo/drives/d/Down/127.0.0.1"))
    files.push_back(entry.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(std::regex_match(files[0].filename().string(), std::regex("CH01_[0-9]{14}\\.avi")))
      << files[0];
  EXPECT_NEAR(PlayerDuration(files[0].string()), 20, 1);
}

// The README's camera of one's own: its profile written, the folders set,
// live video, a snapshot at the camera's size and three seconds recorded
// as MP4.
TEST_F(ReadmeExample, TourWithACameraOfYourOwn) {
  TestCamera camera;
  ASSERT_NE(camera.Port(), 0) << camera.Said() << camera.Err();
  const std::vector<Line> lines = Run(kTourCameraBlock, camera.At());
  const std::vector<Json::Value> replies = Of(lines, "reply");
  // Set-up, settings, login, style, show, open, snapshot, start, stop.
  ASSERT_EQ(replies.size(), 9u);
  EXPECT_EQ(Events(lines, 0, 101).size(), 1u);
  const std::string snapshot = replies[6]["Data"][0]["Url"].asString();
  EXPECT_EQ(ReadPngPixels(OnDriveD(Data(), snapshot)).width, 640) << replies[6];
  const Json::Value& stop = replies[8];
  ASSERT_EQ(stop["Code"], 0) << stop;
  const std::string recording = stop["Data"][0]["Url"].asString();
  EXPECT_TRUE(std::regex_search(recording, std::regex(R"(\.mp4$)"))) << stop;
  const double seconds = PlayerDuration(OnDriveD(Data(), recording));
  EXPECT_GT(seconds, 1.5) << recording;
  EXPECT_LT(seconds, 10) << recording;
}

// docs/devices.md's ready camera block: the client set up and the folders
// set as the README's blocks do, the pane on the sub stream, then on the
// main one, each snapshot in D: at its stream's size.
TEST_F(ReadmeExample, CameraOnItsSubThenItsMainStream) {
  TestCamera camera;
  ASSERT_NE(camera.Port(), 0) << camera.Said() << camera.Err();
  const std::vector<Json::Value> replies = Of(Run(kCameraStreamsBlock, camera.At()), "reply");
  // Set-up, settings, login, style, show, open, snapshot, stream, snapshot.
  ASSERT_EQ(replies.size(), 9u);
  EXPECT_EQ(replies[0]["Code"], 0);
  EXPECT_EQ(replies[1]["Code"], 0);
  std::vector<std::pair<int, int>> sizes;
  for (size_t i : {6u, 8u}) {
    ASSERT_EQ(replies[i]["Code"], 0) << replies[i];
    const kyplat::Pixels picture =
        ReadPngPixels(OnDriveD(Data(), replies[i]["Data"][0]["Url"].asString()));
    sizes.emplace_back(picture.width, picture.height);
  }
  EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{320, 180}, {640, 360}}));
}

}  // namespace
