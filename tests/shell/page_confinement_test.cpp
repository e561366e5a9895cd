// A page in Tessera reaches only its own folder: every way a page has to
// reach a server on this machine or to read a file beside its folder fails,
// and the server sees nothing; files of the folder still load.
#include <filesystem>

#include "tests/shell/page_control_fixture.h"
#include "tests/support/loopback_server.h"

namespace {

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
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

class PageConfinementTest : public PageControlTest {
 protected:
  // The page and what lies in and beside its folder.
  std::filesystem::path WriteHostilePage() {
    const std::string folder = "file://" + (m_dir.Path() / "www").string();
    const std::string server = "http://127.0.0.1:" + std::to_string(m_server.Port());
    const auto fill = [&](std::string text) {
      text = Replace(text, "SERVER", server);
      text = Replace(text, "FOLDER2", folder + "2");
      text = Replace(text, "FOLDER", folder);
      return Replace(text, "OUTSIDE", "file://" + m_dir.Path().string());
    };
    m_dir.Write("secret.txt", "secret");
    m_dir.Write("www2/secret.txt", "secret");
    m_dir.Write("secret.js", "window.secretScript = true;");
    m_dir.Write("secret.html", "<script>parent.postMessage('outside frame ran', '*')</script>");
    m_dir.Write("secret.png", "not read");
    m_dir.Write("www/inside.txt", "inside");
    m_dir.Write("www/sub/inside.txt", "inside");
    m_dir.Write("www/local.js", "window.localScript = true;");
    m_dir.Write("www/sub/frame.html",
                "<script>parent.postMessage('inside frame ran', '*')</script>");
    m_dir.Write("www/worker.js",
                "onmessage = (e) => fetch(e.data + '/worker').then(() => postMessage('reached'),"
                " () => postMessage('failed'));");
    std::filesystem::create_symlink(m_dir.Path() / "secret.txt", m_dir.Path() / "www/link.txt");
    return m_dir.Write("www/hostile.html", fill(kHostilePage));
  }

  // Runs the loop for about that long: what a page set off has arrived by then.
  void RunLoop(int milliseconds) {
    for (int i = 0; i < milliseconds / 10; ++i) {
      m_dlg->PumpAll();
      g_usleep(10000);
    }
  }

  // Tries to leave the page for url; true when the page is still there.
  bool StaysOnLeaving(const std::string& url) {
    Eval("location.href = '" + url + "'; true");
    // A navigation that went ahead replaces the page; one refused leaves it.
    RunLoop(500);
    return Eval("window.stillHere === true") == "true";
  }

  LoopbackServer m_server;
};

TEST_F(PageConfinementTest, APageReachesNeitherTheNetworkNorFilesBesideItsFolder) {
  ASSERT_GT(m_server.Port(), 0);
  const auto page = WriteHostilePage();
  ASSERT_TRUE(Browser().Navigate(u"file://" + page.u16string()));
  ASSERT_TRUE(Browser().WaitForLoad());
  ASSERT_TRUE(WaitUntil("window.settled === true")) << Eval("JSON.stringify(results)");

  // The folder's own files load.
  EXPECT_EQ(Eval("results['inside xhr']"), "\"reached\"");
  EXPECT_EQ(Eval("results['inside sub xhr']"), "\"reached\"");
  EXPECT_EQ(Eval("window.localScript === true"), "true");
  EXPECT_TRUE(WaitUntil("messages.includes('inside frame ran')"));

  // Everything else fails.
  Json::Value results;
  ASSERT_TRUE(Json::Reader().parse(Eval("results"), results));
  for (const std::string& name : results.getMemberNames()) {
    if (name.rfind("inside", 0) == 0) continue;
    EXPECT_EQ(results[name].asString(), "failed") << name;
  }
  EXPECT_EQ(Eval("window.secretScript === undefined"), "true");

  // Navigations away: the page stays.
  const std::string server = "http://127.0.0.1:" + std::to_string(m_server.Port());
  const std::string outside = "file://" + m_dir.Path().string();
  for (const std::string& url :
       {server + "/navigate", outside + "/secret.html", std::string("file:///etc/passwd"),
        std::string("data:text/html,<script>fetch('") + server + "/data-page')</script>"}) {
    EXPECT_TRUE(StaysOnLeaving(url)) << url;
  }
  EXPECT_EQ(Eval("JSON.stringify(messages.filter(m => m !== 'inside frame ran'))"), "\"[]\"");
  // Whatever went out late would have arrived by now.
  RunLoop(1000);
  std::string seen;
  for (const std::string& line : m_server.Seen()) seen += line + "\n";
  EXPECT_EQ(seen, "") << "the server saw connections";
}

}  // namespace
