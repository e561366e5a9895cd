// The scripts that build and run the system (scripts/run.sh and
// scripts/tessera.sh), as a person runs them: copied into a checkout of the
// test's own whose release folder holds what they start, with cmake and
// the package installer stood in for, so that what they build and how they
// start the programs can be read back without a build.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/temp_folder.h"
#include "tests/support/xvfb_server.h"

namespace {

namespace fs = std::filesystem;

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

void MakeExecutable(const fs::path& file) {
  fs::permissions(file, fs::perms::owner_exec, fs::perm_options::add);
}

// The processors the scripts may use, as nproc counts them.
std::string Processors() {
  std::string count;
  if (FILE* nproc = popen("nproc", "r")) {
    char line[32] = {};
    if (fgets(line, sizeof line, nproc)) count = std::string(line, std::strcspn(line, "\n"));
    pclose(nproc);
  }
  return count;
}

struct ScriptRun {
  int status = -1;
  std::string out;
  std::string err;
};

class RunScripts : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"run.sh", "tessera.sh", "common.sh"}) {
      fs::create_directories(m_root.Path() / "checkout/scripts");
      fs::copy_file(fs::path(KY_SOURCE_DIR) / "scripts" / name,
                    m_root.Path() / "checkout/scripts" / name);
    }
    MakeExecutable(m_root.Write("checkout/scripts/install-deps.sh", "#!/bin/sh\nexit 0\n"));
    // cmake notes where it ran and what it was asked.
    MakeExecutable(m_root.Write(
        "stubs/cmake", "#!/bin/sh\necho \"$PWD: $*\" >> " + Quoted(m_root / "cmake.log") + "\n"));
    fs::create_directories(m_root.Path() / "caller");
    for (const char* folder : {"home", "data", "tmp"})
      fs::create_directories(m_root.Path() / folder);
    Configured(true);
  }

  void Configured(bool configured) {
    const fs::path ninja = m_root.Path() / "checkout/build/release/build.ninja";
    if (configured) {
      m_root.Write("checkout/build/release/build.ninja", "");
    } else {
      fs::remove(ninja);
    }
  }

  // The page host and the control of this build in the release folder.
  void PlaceHost() {
    const fs::path built(KY_BIN_DIR);
    const fs::path bin = m_root.Path() / "checkout/build/release/bin";
    fs::create_directories(bin);
    for (const char* name : {"kyvideo-host", "KyVideo.so"}) PlaceFileAs(built / name, bin / name);
    fs::create_directory_symlink(built / "resources", bin / "resources");
  }

  // Runs the command in the caller's folder with a fresh environment: the
  // stand-ins first on the search path, then `path` (the test's own when
  // empty), and these assignments.
  ScriptRun Run(const std::string& command, const std::string& env = "",
                const std::string& path = "") {
    const std::string search = m_root / "stubs" + ":" + (path.empty() ? std::getenv("PATH") : path);
    const std::string line =
        "cd " + Quoted(m_root / "caller") + " && env -i HOME=" + Quoted(m_root / "home") +
        " XDG_DATA_HOME=" + Quoted(m_root / "data") + " TMPDIR=" + Quoted(m_root / "tmp") +
        " PATH=" + Quoted(search) + " " + env +
        " \"$(command -v timeout)\" -k 5 60 \"$(command -v bash)\" -c " + Quoted(command) + " > " +
        Quoted(m_root / "out") + " 2> " + Quoted(m_root / "err");
    ScriptRun run;
    const int status = std::system(line.c_str());
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = m_root.Read("out");
    run.err = m_root.Read("err");
    return run;
  }

  std::string Checkout() const { return (m_root.Path() / "checkout").string(); }

  TempFolder m_root;
};

// What run.sh builds: the release configuration (configured only once),
// only the host's targets, with KY_JOBS jobs when it is set; and the host
// then runs in the caller's folder, where a relative :shot lands (it once
// landed in the checkout).
TEST_F(RunScripts, RunBuildsTheReleaseHostAndStartsItWhereItWasRun) {
  PlaceHost();
  // All processors by default, as nproc counts them.
  const std::string jobs = Processors();
  ASSERT_FALSE(jobs.empty());
  const std::string build = Checkout() + ": --build --preset release -j ";
  const std::string targets = " --target kyvideo-host KyVideo DaDed VaVedi\n";
  struct Case {
    bool configured;
    const char* env;
    std::string log;
  };
  const Case cases[] = {
      {true, "KY_JOBS=3", build + "3" + targets},
      {true, "", build + jobs + targets},
      {false, "KY_JOBS=2", Checkout() + ": --preset release\n" + build + "2" + targets},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.env) + (c.configured ? " configured" : " new"));
    Configured(c.configured);
    fs::remove(m_root.Path() / "cmake.log");
    const ScriptRun run = Run(Checkout() + "/scripts/run.sh --register", c.env);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(m_root.Read("cmake.log"), c.log);
  }
  const ScriptRun run =
      Run("printf '{\"MainType\":91}\\n:shot pane.png\\n' | " + Checkout() + "/scripts/run.sh");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "{\"reply\":\"0\"}\n");
  EXPECT_TRUE(FileExists(m_root / "caller/pane.png"));
  EXPECT_FALSE(FileExists(m_root / "checkout/pane.png"));
}

// A KY_JOBS that is no positive number is said and refused before anything
// is built: cmake would take "abc" as a target and 0 as no limit at all.
TEST_F(RunScripts, AJobCountThatIsNoPositiveNumberIsRefused) {
  PlaceHost();
  for (const char* jobs : {"abc", "0", "-2", "2x"}) {
    SCOPED_TRACE(jobs);
    fs::remove(m_root.Path() / "cmake.log");
    const ScriptRun run = Run(Checkout() + "/scripts/run.sh --register", "KY_JOBS=" + Quoted(jobs));
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "run.sh: KY_JOBS=" + std::string(jobs) +
                           " is not a positive number of parallel jobs; set it to 1 or more, or "
                           "unset it for all " +
                           Processors() + " processors\n");
    EXPECT_FALSE(FileExists(m_root / "cmake.log"));
  }
}

// tessera.sh with stand-ins for Tessera and the page host of the release
// folder: which display Tessera gets, and what the script says.
class TesseraScript : public RunScripts {
 protected:
  void SetUp() override {
    RunScripts::SetUp();
    const std::string log = Quoted(m_root / "started.log");
    MakeExecutable(m_root.Write("checkout/build/release/bin/kyvideo-host",
                                "#!/bin/sh\necho \"host $*\" >> " + log + "\n"));
    // Tessera notes the display it got, and whether it was told that nobody
    // sees it (it then says so itself, once it accepted the page).
    MakeExecutable(m_root.Write(
        "checkout/build/release/bin/Tessera",
        "#!/bin/sh\necho \"Tessera on $DISPLAY${KY_UNSEEN_DISPLAY:+ unseen}: $*\" >> " + log +
            "\n"));
    // xvfb-run gives its program a display of its own.
    MakeExecutable(m_root.Write("stubs/xvfb-run",
                                "#!/bin/bash\n"
                                "while [[ $1 == -* ]]; do [[ $1 == -s ]] && shift; shift; done\n"
                                "DISPLAY=:xvfb exec \"$@\"\n"));
  }

  std::string Started() const { return m_root.Read("started.log"); }
  std::string Tessera() const { return Checkout() + "/scripts/tessera.sh"; }
};

TEST_F(TesseraScript, ADisplayThatAnswersIsUsed) {
  XvfbServer server;
  ASSERT_TRUE(server.Start());
  const std::string display = std::getenv("DISPLAY");
  const ScriptRun run = Run(Tessera() + " --shot p.png", "DISPLAY=" + display);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Started(), "host --register\nTessera on " + display + ": --shot p.png\n");
}

// A display left from an earlier login that no longer answers once failed
// without a word: now Tessera runs on an Xvfb display of its own, and that
// is said; Tessera is told that nobody sees its display, which it says
// itself once it accepted the page (TesseraProgram.AStopByKillEndsItQuietly).
TEST_F(TesseraScript, WithoutADisplayThatAnswersXvfbServesAndItIsSaid) {
  const std::string gone =
      "tessera.sh: the display :7913 does not answer: Tessera starts on an Xvfb display of its "
      "own\n";
  struct Case {
    const char* env;
    const char* args;
    bool saysGone;
  };
  const Case cases[] = {
      {"DISPLAY=:7913", "--shot p.png", true},
      {"DISPLAY=:7913", "", true},
      {"", "missing.html", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.env) + " " + c.args);
    fs::remove(m_root.Path() / "started.log");
    const ScriptRun run = Run(Tessera() + " " + c.args, c.env);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Started(), "host --register\nTessera on :xvfb unseen: " + std::string(c.args) + "\n");
    EXPECT_EQ(run.err, c.saysGone ? gone : "");
  }
}

// Without xvfb-run (and no display) the script names the package, where the
// shell once said only "exec: xvfb-run: not found".
TEST_F(TesseraScript, WithoutXvfbRunThePackageIsNamed) {
  fs::remove(m_root.Path() / "stubs/xvfb-run");
  // A search path of what the script runs before it looks for xvfb-run.
  for (const char* tool : {"bash", "dirname"}) {
    const std::string found = "/usr/bin/" + std::string(tool);
    const std::string target = FileExists(found) ? found : "/bin/" + std::string(tool);
    fs::create_directories(m_root.Path() / "tools");
    fs::create_symlink(target, m_root.Path() / "tools" / tool);
  }
  const ScriptRun run = Run(Tessera(), "KY_JOBS=1", m_root / "tools");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("xvfb-run is missing: install the Debian package xvfb"), std::string::npos)
      << run.err;
  EXPECT_EQ(Started(), "host --register\n");
}

}  // namespace
