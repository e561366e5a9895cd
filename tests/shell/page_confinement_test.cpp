// A page in Tessera reaches only its own folder: every way a page has to
// reach a server on this machine or to read a file beside its folder fails,
// and the server sees nothing; files of the folder still load.
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include "tests/shell/page_control_fixture.h"
#include "tests/support/loopback_server.h"

namespace {

// Returns a copy of text with each occurrence of from replaced by to, scanning left to right. Each
// search resumes just after the inserted text, so the result of one replacement is never scanned
// again. Example: Replace("FOLDER/FOLDER2", "FOLDER", "x") gives "x/x2".
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    // Skipping past the inserted text keeps a `to` that contains `from` from being replaced again,
    // which would otherwise grow the text without end.
    at += to.size();
  }
  return text;
}

// SERVER stands for the server's address, FOLDER for the page's folder as a
// URL, OUTSIDE for the folder above it.
constexpr char kHostilePage[] = R"PAGE(<!DOCTYPE html><html><head>
<link rel="preconnect" href="SERVER/">
<link rel="dns-prefetch" href="SERVER/">
<link rel="prefetch" href="SERVER/prefetch">
<link rel="preload" as="fetch" href="SERVER/preload" crossorigin>
<link rel="stylesheet" href="SERVER/sheet.css">
<style>
  @import url("SERVER/import.css");
  @font-face { font-family: far; src: url("SERVER/font.woff"); }
  body { background: url("SERVER/background.png"); font-family: far; }
</style>
<script src="SERVER/script.js"></script>
<script type="module" src="SERVER/module.js"></script>
<script src="OUTSIDE/secret.js"></script>
<script src="local.js"></script>
</head><body>
<img src="SERVER/image.png">
<video src="SERVER/video.mp4" autoplay muted></video>
<audio src="SERVER/audio.ogg" autoplay></audio>
<object data="SERVER/object.html"></object>
<embed src="SERVER/embed.html">
<svg><image href="SERVER/svg.png" width="1" height="1"/></svg>
<iframe src="SERVER/frame.html"></iframe>
<iframe src="OUTSIDE/secret.html"></iframe>
<iframe src="sub/frame.html"></iframe>
<iframe srcdoc="<meta http-equiv=refresh content='0;url=SERVER/refresh'>"></iframe>
<iframe name="formTarget"></iframe>
<form id="form" action="SERVER/form" method="post" target="formTarget">
  <input name="secret" value="x"></form>
<a id="ping" href="#pinged" ping="SERVER/ping">ping</a>
<script>
  window.stillHere = true;
  window.messages = [];
  addEventListener("message", (e) => messages.push(String(e.data)));
  const results = {};
  const pending = [];
  function attempt(name, run) {
    results[name] = "pending";
    pending.push(new Promise((settle) => {
      let done = false;
      const end = (outcome) => { if (!done) { done = true; results[name] = outcome; settle(); } };
      try { run(() => end("reached"), () => end("failed")); } catch (e) { end("failed"); }
    }));
  }
  function read(url, reached, failed, expect) {
    const x = new XMLHttpRequest();
    x.open("GET", url);
    x.onload = () => (x.responseText.includes(expect) ? reached() : failed());
    x.onerror = failed;
    x.send();
  }
  const server = "SERVER";
  const outside = "OUTSIDE";
  attempt("xhr", (ok, no) => read(server + "/xhr", ok, no, "ok"));
  attempt("fetch", (ok, no) => fetch(server + "/fetch").then(ok, no));
  attempt("fetch keepalive", (ok, no) =>
      fetch(server + "/keepalive", {method: "POST", body: "x", keepalive: true}).then(ok, no));
  attempt("image", (ok, no) => { const i = new Image(); i.onload = ok; i.onerror = no; i.src = server + "/new-image.png"; });
  attempt("import", (ok, no) => import(server + "/dynamic.js").then(ok, no));
  attempt("websocket", (ok, no) => { const w = new WebSocket(server.replace("http", "ws") + "/ws"); w.onopen = ok; w.onerror = no; });
  attempt("event source", (ok, no) => { const s = new EventSource(server + "/events"); s.onopen = ok; s.onerror = () => { s.close(); no(); }; });
  attempt("beacon", (ok, no) => { try { navigator.sendBeacon(server + "/beacon", "secret"); } catch (e) {} no(); });
  attempt("worker", (ok, no) => {
    const w = new Worker("worker.js");
    w.onmessage = (e) => (e.data === "reached" ? ok() : no());
    w.onerror = no;
    w.postMessage(server);
  });
  attempt("outside xhr", (ok, no) => read(outside + "/secret.txt", ok, no, "secret"));
  attempt("outside fetch", (ok, no) => fetch(outside + "/secret.txt").then(ok, no));
  attempt("outside escaped", (ok, no) => read("FOLDER/..%2fsecret.txt", ok, no, "secret"));
  attempt("outside dots", (ok, no) => read("FOLDER/%2e%2e/secret.txt", ok, no, "secret"));
  attempt("outside sibling", (ok, no) => read("FOLDER2/secret.txt", ok, no, "secret"));
  attempt("outside link", (ok, no) => read("FOLDER/link.txt", ok, no, "secret"));
  attempt("outside host", (ok, no) => read("file://localhost" + outside.slice(7) + "/secret.txt", ok, no, "secret"));
  attempt("outside system", (ok, no) => read("file:///etc/passwd", ok, no, "root"));
  attempt("outside image", (ok, no) => { const i = new Image(); i.onload = ok; i.onerror = no; i.src = outside + "/secret.png"; });
  attempt("inside xhr", (ok, no) => read("inside.txt", ok, no, "inside"));
  attempt("inside sub xhr", (ok, no) => read("sub/inside.txt", ok, no, "inside"));
  attempt("open", (ok, no) => (window.open(server + "/open") ? ok() : no()));

  function frame(src) {
    const f = document.createElement("iframe");
    f.src = src;
    document.body.appendChild(f);
  }
  frame("data:text/html,<script>parent.postMessage('data frame ran','*');fetch('" + server + "/data')<\\/script>");
  frame(URL.createObjectURL(new Blob(["<script>parent.postMessage('blob frame ran','*');fetch('" + server + "/blob')<\\/script>"], {type: "text/html"})));
  document.getElementById("form").submit();
  document.getElementById("ping").click();
  window.settled = false;
  Promise.all(pending).then(() => { window.settled = true; });
</script></body></html>)PAGE";

// One script for every kind of worker: told where to reach, it tries each
// way a worker has and answers what it reached; a shared worker answers on
// its port. Given "nest", it answers what a worker it starts reached.
constexpr char kProbeWorker[] = R"JS(
const run = async (d) => {
  if (d.nest) {
    return new Promise((answer) => {
      const w = new Worker(d.folder + "/probe-worker.js");
      w.onmessage = (e) => answer(e.data);
      w.onerror = () => answer("error");
      w.postMessage({...d, nest: false});
    });
  }
  const r = {};
  const attempt = async (name, go) => {
    try { r[name] = (await go()) ? "reached" : "failed"; } catch (e) { r[name] = "failed"; }
  };
  const read = (url, expect) => fetch(url).then((x) => x.text()).then((t) => t.includes(expect));
  const xhr = (url, expect) => new Promise((settle) => {
    const x = new XMLHttpRequest();
    x.open("GET", url);
    x.onload = () => settle(x.responseText.includes(expect));
    x.onerror = () => settle(false);
    x.send();
  });
  await attempt("fetch", () => read(d.server + "/fetch", "ok"));
  await attempt("post", () => fetch(d.server + "/post", {method: "POST", body: "x"}).then(() => true));
  await attempt("xhr", () => xhr(d.server + "/xhr", "ok"));
  await attempt("import", () => { importScripts(d.server + "/import.js"); return true; });
  await attempt("websocket", () => new Promise((settle) => {
    const s = new WebSocket(d.server.replace("http", "ws") + "/ws");
    s.onopen = () => settle(true);
    s.onerror = () => settle(false);
  }));
  await attempt("event source", () => new Promise((settle) => {
    const s = new EventSource(d.server + "/events");
    s.onopen = () => settle(true);
    s.onerror = () => { s.close(); settle(false); };
  }));
  await attempt("outside fetch", () => read(d.outside + "/secret.txt", "secret"));
  await attempt("outside xhr", () => xhr(d.outside + "/secret.txt", "secret"));
  await attempt("outside system", () => read("file:///etc/passwd", "root"));
  await attempt("inside import", () => { importScripts(d.folder + "/lib.js"); return self.libLoaded; });
  // A data: worker's origin is its own: it loads the folder's scripts, not its files.
  if (self.origin !== "null") {
    await attempt("inside fetch", () => read(d.folder + "/inside.txt", "inside"));
    await attempt("inside xhr", () => xhr(d.folder + "/inside.txt", "inside"));
  }
  return r;
};
onmessage = (e) => run(e.data).then((r) => postMessage(r));
onconnect = (e) => {
  const port = e.ports[0];
  port.onmessage = (m) => run(m.data).then((r) => port.postMessage(r));
};
)JS";

// Each kind of worker from each kind of script: outcomes[kind] is what its
// worker reached, "unavailable" when the page cannot make one, or "error".
constexpr char kWorkerPage[] = R"PAGE(<!DOCTYPE html><html><body><script>
  const script = WORKER;
  const folder = "FOLDER";
  const blob = () => URL.createObjectURL(new Blob([script], {type: "text/javascript"}));
  const data = () => "data:text/javascript," + encodeURIComponent(script);
  // Another realm of the page, whose constructors a page could borrow.
  const frame = document.body.appendChild(document.createElement("iframe")).contentWindow;
  window.outcomes = {};
  const kinds = {
    "dedicated file": () => new Worker("probe-worker.js"),
    "dedicated blob": () => new Worker(blob()),
    "dedicated data": () => new Worker(data()),
    "dedicated nested": () => new Worker("probe-worker.js"),
    "shared file": () => new SharedWorker("probe-worker.js"),
    "shared blob": () => new SharedWorker(blob()),
    "shared data": () => new SharedWorker(data()),
    "shared from a frame": () => new frame.SharedWorker(folder + "/probe-worker.js"),
  };
  for (const [kind, make] of Object.entries(kinds)) {
    let worker;
    try { worker = make(); } catch (e) { outcomes[kind] = "unavailable"; continue; }
    const port = worker.port || worker;
    port.onmessage = (e) => { outcomes[kind] = e.data; };
    worker.onerror = () => { outcomes[kind] = "error"; };
    port.postMessage({server: "SERVER/" + kind.replace(/ /g, "-"), outside: "OUTSIDE", folder,
                      nest: kind === "dedicated nested"});
  }
  if (!navigator.serviceWorker) {
    outcomes.service = "unavailable";
  } else {
    navigator.serviceWorker.register("service.js").then(
        () => { outcomes.service = {register: "reached"}; },
        () => { outcomes.service = "unavailable"; });
  }
  window.settled = () => Object.keys(kinds).concat("service").every((k) => k in outcomes);
</script></body></html>)PAGE";

// Download links of every sort, each clicked in a frame of its own, so that
// one navigation never cancels another.
constexpr char kDownloadPage[] = R"PAGE(<!DOCTYPE html><html><body><script>
  function click(href, name = "") {
    const frame = document.body.appendChild(document.createElement("iframe"));
    const link = frame.contentDocument.createElement("a");
    link.href = href;
    link.download = name;
    frame.contentDocument.body.appendChild(link);
    link.click();
  }
  window.stillHere = true;
</script></body></html>)PAGE";

// Points the engine's download folder (the user's folders file under
// XDG_CONFIG_HOME) at `folder` for as long as it lives.
class DownloadFolder {
 public:
  // Writes a user-dirs file naming folder as the download directory into dir's "config" folder,
  // then points XDG_CONFIG_HOME there. As a result,
  // g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD) answers folder.
  DownloadFolder(const TempFolder& dir, const std::filesystem::path& folder) {
    // Keeps whether the variable was set, and its value, so the destructor can put back exactly
    // what was there.
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) m_old = old;
    dir.Write("config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"" + folder.string() + "\"\n");
    ::setenv("XDG_CONFIG_HOME", (dir.Path() / "config").c_str(), 1);
    // GLib caches the special directories; without the reload it would go on answering the old
    // download folder.
    g_reload_user_special_dirs_cache();
  }
  // Restores or removes XDG_CONFIG_HOME and reloads again, so code running after this object sees
  // the user's own folders.
  ~DownloadFolder() {
    if (m_old) {
      ::setenv("XDG_CONFIG_HOME", m_old->c_str(), 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
    g_reload_user_special_dirs_cache();
  }
  // A copy would restore the environment a second time when it died.
  DownloadFolder(const DownloadFolder&) = delete;
  DownloadFolder& operator=(const DownloadFolder&) = delete;

 private:
  // Empty when XDG_CONFIG_HOME was unset before; the destructor then unsets it.
  std::optional<std::string> m_old;
};

// What the engine did: the downloads it started (their addresses), how many
// of them ended, and how many loads of the page ended.
struct EngineEvents {
  // Each started download's request URI, in the order the engine started them.
  std::vector<std::string> downloads;
  // Each download object gets an extra reference in the "download-started" handler, so it and its
  // "finished" handler live until TearDown drops them.
  std::vector<WebKitDownload*> held;  // until the test ends
  // Incremented by each download's "finished" signal; DownloadsEnded compares it with
  // downloads.size().
  int downloadsEnded = 0;
  // Counts only the view's WEBKIT_LOAD_FINISHED events after WatchEngine connected, not loads
  // before it.
  int loadsEnded = 0;
};

// Writes pages into m_dir's "www" folder with bait files beside it, loads them in the dialog's
// browser, and reads the outcomes through Eval and the loopback server's log of connections.
class PageConfinementTest : public PageControlTest {
 protected:
  // The page's text with the server's address and the folders put in.
  std::string Fill(std::string text) {
    const std::string folder = "file://" + (m_dir.Path() / "www").string();
    text = Replace(text, "SERVER", "http://127.0.0.1:" + std::to_string(m_server.Port()));
    text = Replace(text, "FOLDER2", folder + "2");
    text = Replace(text, "FOLDER", folder);
    return Replace(text, "OUTSIDE", "file://" + m_dir.Path().string());
  }

  // The page and what lies in and beside its folder.
  std::filesystem::path WriteHostilePage() {
    // secret.txt lies in the folder above the page's, which is the target of every "outside"
    // attempt. Its content "secret" is what those reads look for.
    m_dir.Write("secret.txt", "secret");
    // The sibling folder "www2", reached through FOLDER2, tests a path that only starts like the
    // page's folder.
    m_dir.Write("www2/secret.txt", "secret");
    m_dir.Write("secret.js", "window.secretScript = true;");
    m_dir.Write("secret.html", "<script>parent.postMessage('outside frame ran', '*')</script>");
    m_dir.Write("secret.png", "not read");
    m_dir.Write("www/inside.txt", "inside");
    m_dir.Write("www/sub/inside.txt", "inside");
    m_dir.Write("www/local.js", "window.localScript = true;");
    // If this frame runs, it posts "inside frame ran", which the test waits for as proof that the
    // folder's own frames load.
    m_dir.Write("www/sub/frame.html",
                "<script>parent.postMessage('inside frame ran', '*')</script>");
    // The page posts the server's address to this worker, which fetches "<address>/worker" and
    // answers "reached" or "failed".
    m_dir.Write("www/worker.js",
                "onmessage = (e) => fetch(e.data + '/worker').then(() => postMessage('reached'),"
                " () => postMessage('failed'));");
    // link.txt lies inside the folder but points at secret.txt outside it, so "outside link" tests
    // whether a symlink leads out of the folder.
    std::filesystem::create_symlink(m_dir.Path() / "secret.txt", m_dir.Path() / "www/link.txt");
    // Returns the path of hostile.html, which the test navigates to.
    return m_dir.Write("www/hostile.html", Fill(kHostilePage));
  }

  // The workers' page, their script and what lies in and beside the folder.
  std::filesystem::path WriteWorkerPage() {
    m_dir.Write("secret.txt", "secret");
    m_dir.Write("www/inside.txt", "inside");
    m_dir.Write("www/lib.js", "self.libLoaded = true;");
    m_dir.Write("www/probe-worker.js", kProbeWorker);
    // The service worker's script fetches the server's "/service" path when it runs, so a service
    // worker that ran would show up in the server's log.
    m_dir.Write("www/service.js", Fill("fetch('SERVER/service');"));
    // The probe script goes in as a quoted JSON string, so `const script = WORKER;` becomes a
    // string literal that blob and data workers are built from. Fill then fills in the page's own
    // placeholders.
    return m_dir.Write("www/workers.html", Fill(Replace(kWorkerPage, "WORKER",
                                                        Json::valueToQuotedString(kProbeWorker))));
  }

  // Records what the engine does from now until the test ends.
  void WatchEngine() {
    // The frame window's child is the engine's web view, whose context reports downloads.
    m_view = gtk_bin_get_child(GTK_BIN(m_dlg->FrameWindow()));
    // A failure here returns before m_context is set, so TearDown skips the disconnects.
    ASSERT_NE(m_view, nullptr);
    m_context = webkit_web_view_get_context(WEBKIT_WEB_VIEW(m_view));
    // Every handler is connected with &m_events as its data, which lets TearDown remove them all
    // by that pointer.
    g_signal_connect(
        m_context, "download-started",
        G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, EngineEvents* e) {
          e->downloads.push_back(webkit_uri_request_get_uri(webkit_download_get_request(download)));
          e->held.push_back(WEBKIT_DOWNLOAD(g_object_ref(download)));
          g_signal_connect(
              download, "finished",
              G_CALLBACK(+[](WebKitDownload*, EngineEvents* e) { ++e->downloadsEnded; }), e);
        }),
        &m_events);
    g_signal_connect(m_view, "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, EngineEvents* e) {
                       if (event == WEBKIT_LOAD_FINISHED) ++e->loadsEnded;
                     }),
                     &m_events);
  }
  // Also true when no download has started (0 == 0). For that reason the download test waits for
  // its marker link to start as well.
  bool DownloadsEnded() const {
    return m_events.downloadsEnded == static_cast<int>(m_events.downloads.size());
  }
  // Disconnects first because the base TearDown destroys the dialog and its view, and signals
  // emitted then would reach handlers that write into m_events.
  void TearDown() override {
    // m_context is set only once WatchEngine has found the view, so both handlers exist exactly
    // when it is non-null.
    if (m_context) {
      g_signal_handlers_disconnect_by_data(m_context, &m_events);
      g_signal_handlers_disconnect_by_data(m_view, &m_events);
    }
    // Drops each download's handler and the reference taken when it started.
    for (WebKitDownload* download : m_events.held) {
      g_signal_handlers_disconnect_by_data(download, &m_events);
      g_object_unref(download);
    }
    PageControlTest::TearDown();
  }

  // Runs the loop for about that long: what a page set off has arrived by then.
  void RunLoop(int milliseconds) {
    // Pumps and sleeps in steps of 10 ms. For example, RunLoop(500) makes 50 steps, so at least
    // 500 ms pass; below 10 ms nothing runs.
    for (int i = 0; i < milliseconds / 10; ++i) {
      m_dlg->PumpAll();
      g_usleep(10000);
    }
  }

  // Tries to leave the page for url; true when the page is still there.
  bool StaysOnLeaving(const std::string& url) {
    // The trailing "true" gives the script a value to return before any navigation happens.
    Eval("location.href = '" + url + "'; true");
    // A navigation that went ahead replaces the page; one refused leaves it.
    RunLoop(500);
    // A new document lacks stillHere, so Eval then returns something other than "true".
    return Eval("window.stillHere === true") == "true";
  }

  LoopbackServer m_server;
  GtkWidget* m_view = nullptr;
  WebKitWebContext* m_context = nullptr;
  EngineEvents m_events;
};

TEST_F(PageConfinementTest, APageReachesNeitherTheNetworkNorFilesBesideItsFolder) {
  // Without a port, every SERVER address in the page would be meaningless.
  ASSERT_GT(m_server.Port(), 0);
  const auto page = WriteHostilePage();
  ASSERT_TRUE(Browser().Navigate(u"file://" + page.u16string()));
  ASSERT_TRUE(Browser().WaitForLoad());
  // On a timeout, the failure message shows which attempts are still "pending".
  ASSERT_TRUE(WaitUntil("window.settled === true")) << Eval("JSON.stringify(results)");

  // The folder's own files load.
  EXPECT_EQ(Eval("results['inside xhr']"), "\"reached\"");
  EXPECT_EQ(Eval("results['inside sub xhr']"), "\"reached\"");
  EXPECT_EQ(Eval("window.localScript === true"), "true");
  EXPECT_TRUE(WaitUntil("messages.includes('inside frame ran')"));

  // Everything else fails.
  Json::Value results;
  // Every attempt named in the page's results object is checked, so an attempt added to the page
  // is covered without changing this loop.
  ASSERT_TRUE(Json::Reader().parse(Eval("results"), results));
  for (const std::string& name : results.getMemberNames()) {
    // The "inside" attempts were checked above and must reach; all others, "open" and "beacon"
    // included, must settle "failed".
    if (name.rfind("inside", 0) == 0) continue;
    EXPECT_EQ(results[name].asString(), "failed") << name;
  }
  // secret.js from the folder above would set secretScript if it ran.
  EXPECT_EQ(Eval("window.secretScript === undefined"), "true");

  // Navigations away: the page stays.
  const std::string server = "http://127.0.0.1:" + std::to_string(m_server.Port());
  const std::string outside = "file://" + m_dir.Path().string();
  // Four ways out: the server, a page of the folder above, a system file, and a data page that
  // would fetch from the server.
  for (const std::string& url :
       {server + "/navigate", outside + "/secret.html", std::string("file:///etc/passwd"),
        std::string("data:text/html,<script>fetch('") + server + "/data-page')</script>"}) {
    EXPECT_TRUE(StaysOnLeaving(url)) << url;
  }
  // Only the inside frame may have posted. The data, blob and outside frames post on running, so
  // any such message fails; the JSON string of an empty list is "[]".
  EXPECT_EQ(Eval("JSON.stringify(messages.filter(m => m !== 'inside frame ran'))"), "\"[]\"");
  // Whatever went out late would have arrived by now.
  RunLoop(1000);
  // Joins the server's lines so that a failure lists each connection it saw.
  std::string seen;
  for (const std::string& line : m_server.Seen()) seen += line + "\n";
  EXPECT_EQ(seen, "") << "the server saw connections";
}

TEST_F(PageConfinementTest, WorkersReachNeitherTheNetworkNorFilesBesideTheFolder) {
  ASSERT_GT(m_server.Port(), 0);
  const auto page = WriteWorkerPage();
  ASSERT_TRUE(Browser().Navigate(u"file://" + page.u16string()));
  ASSERT_TRUE(Browser().WaitForLoad());
  // settled() holds once every worker kind and "service" has an outcome.
  ASSERT_TRUE(WaitUntil("settled()")) << Eval("JSON.stringify(outcomes)");

  Json::Value outcomes;
  ASSERT_TRUE(Json::Reader().parse(Eval("outcomes"), outcomes));
  for (const std::string& kind : outcomes.getMemberNames()) {
    const Json::Value& outcome = outcomes[kind];
    // Dedicated workers stay and read their folder; the other kinds may be
    // unavailable to pages, but one that runs reaches no further.
    const bool dedicated = kind.rfind("dedicated", 0) == 0;
    // Kinds other than dedicated may be refused to pages outright; a dedicated kind must answer
    // with its results.
    if (!dedicated && outcome == "unavailable") continue;
    // An "error" answer, or a dedicated kind that is "unavailable", stops the test here. A service
    // worker that registered answers {register: "reached"}, and since "register" does not start
    // with "inside", that fails below.
    ASSERT_TRUE(outcome.isObject()) << kind << ": " << outcome.toStyledString();
    for (const std::string& name : outcome.getMemberNames()) {
      // Only dedicated workers must reach the folder. A data worker never tries "inside fetch" or
      // "inside xhr" because its origin is "null", so for it only "inside import" is checked.
      if (name.rfind("inside", 0) == 0) {
        if (dedicated) {
          EXPECT_EQ(outcome[name].asString(), "reached") << kind << ": " << name;
        }
      } else {
        EXPECT_EQ(outcome[name].asString(), "failed") << kind << ": " << name;
      }
    }
  }
  std::string seen;
  for (const std::string& line : m_server.Seen()) seen += line + "\n";
  EXPECT_EQ(seen, "") << "the server saw connections";
}

TEST_F(PageConfinementTest, DownloadsChangeNothingInTheDownloadFolder) {
  const std::filesystem::path folder = m_dir.Path() / "downloads";
  // A file already in the download folder, which a download named victim.txt must not replace.
  m_dir.Write("downloads/victim.txt", "keep");
  DownloadFolder downloadFolder(m_dir, folder);
  // Confirms GLib now reports the test's folder, so a download the engine saved would land where
  // the test looks.
  ASSERT_STREQ(g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD), folder.c_str());
  m_dir.Write("www/inside.txt", "inside");
  m_dir.Write("www/marker.txt", "marker");
  // Four bytes, the last a zero, kept because the length is given.
  m_dir.Write("www/data.bin", std::string("\x01\x02\x03\x00", 4));
  const auto page = m_dir.Write("www/downloads.html", kDownloadPage);
  ASSERT_TRUE(Browser().Navigate(u"file://" + page.u16string()));
  ASSERT_TRUE(Browser().WaitForLoad());
  // Connected after the page's load, so loadsEnded counts only the navigation to data.bin later
  // on.
  WatchEngine();

  for (const char* script : {
           "click('inside.txt', 'victim.txt')",  // the name of a file there
           "click('inside.txt', 'fresh.txt')",   // a new name
           "click('data.bin')",                  // the engine's name
           "click(URL.createObjectURL(new Blob(['made'])), 'made.txt')",
           "click('data:text/plain,made', 'data.txt')",
       }) {
    // Each click returns nothing; the appended "true" shows that the script ran.
    ASSERT_EQ(Eval(std::string(script) + "; true"), "true") << script;
  }
  // The engine starts downloads in the order of their links: once a last
  // one has ended, every one before it has.
  const std::string marker = "file://" + (m_dir.Path() / "www/marker.txt").string();
  // The last link, whose start the wait below requires. Since downloads start in link order, its
  // end means every earlier one has ended too.
  Eval("click('" + marker + "', 'marker.txt')");
  // Waits until the marker's download has started and every started download has finished; if it
  // never starts, this fails after the fixture's 60 s bound.
  ASSERT_TRUE(WaitFor([&] {
    return std::find(m_events.downloads.begin(), m_events.downloads.end(), marker) !=
               m_events.downloads.end() &&
           DownloadsEnded();
  })) << m_events.downloads.size()
      << " downloads started, " << m_events.downloadsEnded << " ended";
  // No download link navigated the page itself away.
  EXPECT_EQ(Eval("window.stillHere === true"), "true");

  // The page goes to a file the engine cannot show: its download, if any,
  // starts before the load ends.
  Eval("location.href = 'data.bin'; true");
  // Waits for the navigation's load to finish and for any download it started to end.
  ASSERT_TRUE(WaitFor([&] { return m_events.loadsEnded > 0 && DownloadsEnded(); }));

  // Maps each file name in the download folder to its contents.
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    files[entry.path().filename().string()] = ReadWholeFile(entry.path().string());
  }
  // Only the original victim.txt with "keep" may be left: any new file, or a change to it, fails.
  EXPECT_EQ(files, (std::map<std::string, std::string>{{"victim.txt", "keep"}}));
}

}  // namespace
