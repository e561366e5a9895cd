// The Tessera program itself, run from a folder of the test's own with the
// screenshot mode: its title file, registry value, picture and libraries.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/activation.h"
#include "platform/com/registry.h"
#include "platform/gdi/wingdi.h"
#include "shell/browser_emulation.h"
#include "tests/support/temp_folder.h"
#include "tests/support/xvfb_display.h"
#include "tests/support/xvfb_server.h"

namespace tessera_program {
namespace {

const bool g_display = UseXvfbDisplay();

// Runs the command through the shell; answers its exit status.
int RunCommand(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quote(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// A page whose control shows its live grid in a 320 x 180 box at the top
// left, in the "Preview" style given.
std::string GridPage(const std::string& style) {
  return "<html><body style=\"margin:0\"><object id=\"ocx\" "
         "classid=\"clsid:6B1E52A0-8C3D-4E71-A45F-219C7D30E801\" width=\"320\" "
         "height=\"180\"></object><script>"
         "ocx.SendMsgToPlugin(JSON.stringify({MainType: 62, SubType: 69, Data: {Preview: " +
         style +
         "}}));"
         "ocx.SendMsgToPlugin(JSON.stringify({MainType: 32, SubType: 1}));"
         "</script></body></html>";
}

// The control registered in the registry file of the folder, which a
// Tessera started with KYVIDEO_REGISTRY naming it reads.
void RegisterControlIn(const TempFolder& dir) {
  kycom::SetRegistryFile((dir.Path() / "registry.json").string());
  ASSERT_EQ(kycom::RegisterServerLibrary(KY_BIN_DIR "/KyVideo.so"), S_OK);
  kycom::SetRegistryFile("");
}

TEST(TesseraProgram, ScreenshotRunWritesTitleRegistryAndPicture) {
  TempFolder dir;
  const auto exe = dir.Path() / "Tessera";
  std::filesystem::copy_file(std::filesystem::path(KY_BIN_DIR) / "Tessera", exe);
  // A real engine shows the body, not the title: the page says its title there too.
  dir.Write("www/login.html",
            "<html><title>Web Client Login</title><body style=\"margin:16px\">"
            "<h1 style=\"margin:0;font:bold 24px sans-serif;line-height:32px\">Web Client Login"
            "</h1></body></html>");
  std::filesystem::create_directories(dir.Path() / "cfg");
  const auto shot = dir.Path() / "shot.png";
  const auto log = dir.Path() / "loader.log";
  // The copy finds the platform library in the build folder; the loader's
  // log lists every library that the run loaded, dynamically loaded ones too.
  const std::string command = "cd / && KYVIDEO_REGISTRY=" + Quote(dir.Path() / "registry.json") +
                              " LD_LIBRARY_PATH=" + Quote(KY_BIN_DIR) + " LD_DEBUG=files " +
                              Quote(exe) + " --shot " + Quote(shot) + " 2>" + Quote(log);
  ASSERT_EQ(RunCommand(command), 0) << dir.Read("loader.log").substr(0, 2000);

  EXPECT_EQ(dir.Read("cfg/execfg.ini"), "[MAIN]\r\nWindowText=Client\r\n");

  kycom::SetRegistryFile((dir.Path() / "registry.json").string());
  DWORD mode = 0;
  EXPECT_EQ(
      kycom::RegGetDword(HKEY_LOCAL_MACHINE, kybrowser::kBrowserEmulationKey, u"Tessera", &mode),
      ERROR_SUCCESS);
  EXPECT_EQ(mode, 11001u);
  kycom::SetRegistryFile("");

  HBITMAP picture = kyplat::LoadImagePng(shot.c_str());
  ASSERT_NE(picture, nullptr);
  BITMAP info;
  ASSERT_GT(::GetObjectW(picture, sizeof info, &info), 0);
  EXPECT_EQ(info.bmWidth, 1920);
  EXPECT_EQ(info.bmHeight, 1080);
  HDC dc = ::CreateCompatibleDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, picture);
  int dark = 0;
  for (int y = 16; y < 48; ++y) {
    for (int x = 16; x < 400; ++x) {
      const COLORREF c = ::GetPixel(dc, x, y);
      if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 128) ++dark;
    }
  }
  EXPECT_GT(dark, 50);
  EXPECT_EQ(::GetPixel(dc, 960, 600), RGB(255, 255, 255));
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  ::DeleteObject(picture);

  const std::string loaded = dir.Read("loader.log");
  EXPECT_NE(loaded.find("libkyplatform.so"), std::string::npos);  // the log is real
  for (const char* library : {"KyVideo", "DaDed", "VaVedi"}) {
    EXPECT_EQ(loaded.find(library), std::string::npos) << library;
  }
}

// The picture holds the control's windows as the display shows them over the
// page: the grid the page's control shows lies in its object's box.
TEST(TesseraProgram, ScreenshotShowsTheControlsWindowInItsBox) {
  TempFolder dir;
  const auto exe = dir.Path() / "Tessera";
  std::filesystem::copy_file(std::filesystem::path(KY_BIN_DIR) / "Tessera", exe);
  // The engine loads the web process extension from beside the program.
  std::filesystem::create_directory_symlink(std::filesystem::path(KY_BIN_DIR) / "webext",
                                            dir.Path() / "webext");
  dir.Write("www/login.html", GridPage("{showMode: 0, wndBgColor: {r: 20, g: 180, b: 60}}"));
  RegisterControlIn(dir);
  const auto shot = dir.Path() / "shot.png";
  const std::string command = "cd / && KYVIDEO_REGISTRY=" + Quote(dir.Path() / "registry.json") +
                              " LD_LIBRARY_PATH=" + Quote(KY_BIN_DIR) + " " + Quote(exe) +
                              " --shot " + Quote(shot) + " 2>/dev/null";
  ASSERT_EQ(RunCommand(command), 0);

  HBITMAP picture = kyplat::LoadImagePng(shot.c_str());
  ASSERT_NE(picture, nullptr);
  HDC dc = ::CreateCompatibleDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, picture);
  int inside = 0;
  int outside = 0;
  for (int y = 0; y < 400; y += 2) {
    for (int x = 0; x < 600; x += 2) {
      if (::GetPixel(dc, x, y) != RGB(20, 180, 60)) continue;
      ++(x < 320 && y < 180 ? inside : outside);
    }
  }
  EXPECT_GT(inside, 500);
  EXPECT_EQ(outside, 0);
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  ::DeleteObject(picture);
}

// Without an X11 display (none named, one where no server answers, a
// Wayland session alone) Tessera says on one line what is missing and what
// to do, and fails, the screenshot mode too, having made nothing.
TEST(TesseraProgram, WithoutADisplaySaysSoAndFails) {
  TempFolder dir;
  struct Case {
    const char* name;
    const char* environment;  // for env(1), after DISPLAY is unset
    const char* says;
    bool shot;
  };
  const Case cases[] = {
      {"no DISPLAY", "", "Tessera: no X11 display: DISPLAY is not set; ", false},
      {"no server", "DISPLAY=:64999", "Tessera: no X11 display answers at DISPLAY=:64999; ", true},
      {"Wayland alone", "WAYLAND_DISPLAY=wayland-64999 XDG_RUNTIME_DIR=" KY_BIN_DIR,
       "Tessera: no X11 display: DISPLAY is not set; ", true},
  };
  for (const Case& c : cases) {
    const auto png = dir.Path() / "shot.png";
    const std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY ") + c.environment +
                                " '" KY_BIN_DIR "/Tessera'" +
                                (c.shot ? " --shot " + Quote(png) : "") + " 2>" +
                                Quote(dir.Path() / "err") + " </dev/null";
    EXPECT_EQ(RunCommand(command), 1) << c.name;
    const std::string said = dir.Read("err");
    EXPECT_EQ(said.rfind(c.says, 0), 0u) << c.name << ": " << said;
    EXPECT_NE(said.find("xvfb-run -a Tessera\n"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_FALSE(std::filesystem::exists(png)) << c.name;
  }
}

TEST(TesseraProgram, RejectsUnknownArguments) {
  EXPECT_EQ(RunCommand("'" KY_BIN_DIR "/Tessera' --bogus 2>/dev/null"), 2);
}

// A page named on the command line, by a path relative to where Tessera
// runs, opens in place of the start page.
TEST(TesseraProgram, OpensThePageItIsGiven) {
  TempFolder dir;
  dir.Write("mine/index.html", "<html><body style=\"background:rgb(20,180,60)\"></body></html>");
  const auto shot = dir.Path() / "shot.png";
  const std::string command =
      "cd " + Quote(dir.Path()) + " && KYVIDEO_REGISTRY=" + Quote(dir.Path() / "registry.json") +
      " '" KY_BIN_DIR "/Tessera' --shot shot.png mine/index.html 2>/dev/null";
  ASSERT_EQ(RunCommand(command), 0);
  HBITMAP picture = kyplat::LoadImagePng(shot.c_str());
  ASSERT_NE(picture, nullptr);
  HDC dc = ::CreateCompatibleDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, picture);
  EXPECT_EQ(::GetPixel(dc, 960, 600), RGB(20, 180, 60));
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  ::DeleteObject(picture);
}

// A page that is not a local file Tessera can read is refused before
// anything starts, with its reason on one line: also where scripts/tessera.sh
// started it on a display nobody sees, which it would say once it runs.
TEST(TesseraProgram, RefusesAPageItCannotOpen) {
  TempFolder dir;
  dir.Write("folder/index.html", "<html></html>");
  const struct {
    const char* arguments;
    const char* says;
  } cases[] = {
      {"missing.html", "Tessera: missing.html: No such file or directory\n"},
      {"folder", "Tessera: folder: a folder, not a page: name the page's file in it\n"},
      {"https://example.com/",
       "Tessera: https://example.com/: not a local page: Tessera opens "
       "files of this machine only, named by a path or a file: URL\n"},
      {"file:index.html",
       "Tessera: file:index.html: a file: URL names a full path of this "
       "machine (file:///folder/page.html)\n"},
      {"folder/index.html folder/index.html",
       "usage: Tessera [--shot FILE] [--inspector] [PAGE]\n"},
  };
  for (const auto& c : cases) {
    const std::string command = "cd " + Quote(dir.Path()) +
                                " && KY_UNSEEN_DISPLAY=1 '" KY_BIN_DIR "/Tessera' " + c.arguments +
                                " 2>err </dev/null";
    EXPECT_EQ(RunCommand(command), 2) << c.arguments;
    EXPECT_EQ(dir.Read("err"), c.says) << c.arguments;
  }
}

// Starts Tessera on `page` in `dir` (whose registry holds the control),
// with `env` before it; `err` reads its standard error (and its page's
// processes'). A negative id when it could not start.
pid_t StartTessera(const TempFolder& dir, const std::string& env, const std::string& page,
                   int* err) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return -1;
  const std::string command = "cd " + Quote(dir.Path()) +
                              " && KYVIDEO_REGISTRY=" + Quote(dir.Path() / "registry.json") + " " +
                              env + " exec '" KY_BIN_DIR "/Tessera' " + page;
  const pid_t tessera = ::fork();
  if (tessera == 0) {
    ::dup2(pipeEnds[1], 2);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  if (tessera < 0) {
    ::close(pipeEnds[0]);
    return -1;
  }
  *err = pipeEnds[0];
  return tessera;
}

// Whether a window of that name shows on the display DISPLAY names.
bool DisplayShows(const std::string& name) {
  FILE* tree = popen("xwininfo -root -tree 2>/dev/null", "r");
  if (!tree) return false;
  bool found = false;
  char line[512];
  while (fgets(line, sizeof line, tree)) found = found || std::strstr(line, name.c_str());
  pclose(tree);
  return found;
}

// Tessera started by scripts/tessera.sh on a display of its own says so, and
// how to stop it; stopped so (kill PID) it closes its window as its close
// button does and ends with status 0; the display of its own going after
// it, as xvfb-run stops it then, is no fault the page's process reports
// ("the presenter lost its display connection" it once said).
TEST(TesseraProgram, AStopByKillEndsItQuietly) {
  const char* shared = std::getenv("DISPLAY");
  const std::string before = shared ? shared : "";
  XvfbServer server;
  ASSERT_TRUE(server.Start());
  const std::string display = std::getenv("DISPLAY");
  TempFolder dir;
  dir.Write("page.html", GridPage("{showMode: 0}"));
  RegisterControlIn(dir);
  int err = -1;
  const pid_t tessera = StartTessera(dir, "KY_UNSEEN_DISPLAY=1", "page.html", &err);
  ASSERT_GE(tessera, 0);
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!DisplayShows("KyVideo control") && std::chrono::steady_clock::now() < bound)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(DisplayShows("KyVideo control"));
  ::kill(tessera, SIGTERM);
  int status = -1;
  while (::waitpid(tessera, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < bound)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  server.Stop();
  // All it and its page's processes said, once the last of them ended.
  std::string said;
  pollfd reader{err, POLLIN, 0};
  char chunk[4096];
  while (std::chrono::steady_clock::now() < bound && ::poll(&reader, 1, 1000) >= 0) {
    if ((reader.revents & (POLLIN | POLLHUP)) == 0) continue;
    const ssize_t n = ::read(err, chunk, sizeof chunk);
    if (n <= 0) break;
    said.append(chunk, static_cast<size_t>(n));
  }
  ::close(err);
  ::setenv("DISPLAY", before.c_str(), 1);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(said.find("lost its display connection"), std::string::npos) << said;
  EXPECT_EQ(said.find("Tessera runs on the Xvfb display " + display +
                      ", which no screen shows, until it is stopped (Ctrl+C, or kill " +
                      std::to_string(tessera) + ")"),
            0u)
      << said;
}

// A page's faults are said where its author looks, on standard error and
// in the log: its uncaught errors (a misspelt method), its console's
// warnings and errors (not its other lines), with the file of the folder
// and the line; and each load refused to it (a script, a frame, a picture,
// a fetch) with what and why, once each.
TEST(TesseraProgram, APagesErrorsAndRefusedLoadsAreSaidOnStandardErrorAndInTheLog) {
  TempFolder dir;
  dir.Write("other/lib.js", "var x = 1;\n");
  dir.Write("other/frame.html", "<html></html>\n");
  dir.Write("other/data.json", "{}\n");
  dir.Write("www/js/app.js", "function start() {\n  missing();\n}\nstart();\n");
  dir.Write("www/index.html", R"(<!DOCTYPE html>
<title>errors</title>
<object id="ocx" classid="clsid:6B1E52A0-8C3D-4E71-A45F-219C7D30E801" width="320" height="180"></object>
<script src="../other/lib.js"></script>
<iframe src="../other/frame.html"></iframe>
<img src="../other/pic.png">
<script src="js/app.js"></script>
<script>
  console.warn("watch out");
  console.error("bad \u001b[31mred");
  console.log("just a log line");
  fetch("../other/data.json").catch(() => {});
  ocx.SendMsgToPlugn("{}");
</script>
)");
  RegisterControlIn(dir);
  const std::string folder = dir.Path().string();
  const std::string refused = "page: index.html: refused to load file://" + folder + "/other/";
  const std::string why = ": outside the page's folder " + folder + "/www\n";
  const std::vector<std::string> said = {
      "page: index.html:13: error: TypeError: ocx.SendMsgToPlugn is not a function.",
      "page: index.html:9: warning: watch out\n",
      "page: index.html:10: error: bad ?[31mred\n",
      "page: js/app.js:2: error: ReferenceError: Can't find variable: missing\n",
      refused + "lib.js" + why,
      refused + "frame.html" + why,
      refused + "pic.png" + why,
      refused + "data.json" + why,
      "page: index.html:12: error: Fetch API cannot load file://" + folder + "/other/data.json",
  };
  int err = -1;
  const pid_t tessera =
      StartTessera(dir, "KYVIDEO_LOG=" + Quote(dir.Path() / "ky.log"), "www/index.html", &err);
  ASSERT_GE(tessera, 0);
  std::string text;
  const auto all = [&] {
    return std::all_of(said.begin(), said.end(), [&](const std::string& line) {
      return text.find(line) != std::string::npos;
    });
  };
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  pollfd reader{err, POLLIN, 0};
  char chunk[4096];
  while (!all() && std::chrono::steady_clock::now() < bound) {
    if (::poll(&reader, 1, 100) <= 0 || (reader.revents & (POLLIN | POLLHUP)) == 0) continue;
    const ssize_t n = ::read(err, chunk, sizeof chunk);
    if (n <= 0) break;
    text.append(chunk, static_cast<size_t>(n));
  }
  ::kill(tessera, SIGTERM);
  int status = -1;
  ::waitpid(tessera, &status, 0);
  ::close(err);
  for (const std::string& line : said) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\nin:\n" << text;
  }
  EXPECT_EQ(text.find("just a log line"), std::string::npos);
  // Each refused load once (the engine asks for a picture twice).
  const std::string picture = refused + "pic.png";
  EXPECT_EQ(text.find(picture), text.rfind(picture));
  // The log holds the same lines, at their levels.
  const std::string log = dir.Read("ky.log");
  EXPECT_NE(log.find(" E page: index.html:13: error: TypeError: ocx.SendMsgToPlugn"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(" W page: index.html:9: warning: watch out"), std::string::npos) << log;
  EXPECT_NE(log.find(" E page: index.html: refused to load file://" + folder + "/other/lib.js"),
            std::string::npos)
      << log;
}

}  // namespace
}  // namespace tessera_program
