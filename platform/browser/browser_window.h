// The system web-browser control of this platform: a child window of the
// window layer that shows a WebKitGTK view over its area. Its pages run their
// scripts in the engine's web process, where our extension lets them create
// in-process controls. It opens local pages only: a browser that hosts
// controls with full access to the machine must not run pages from the
// network.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/win/cwnd.h"

namespace kybrowser {

// The status that a failed navigation reports (the resource was not found).
constexpr DWORD INET_E_RESOURCE_NOT_FOUND = 0x800C0005u;
// The status of a URL that names no local file (other schemes are not opened).
constexpr DWORD INET_E_UNKNOWN_PROTOCOL = 0x800C000Du;
// The status of a page that did not load for another reason.
constexpr DWORD INET_E_DOWNLOAD_FAILURE = 0x800C0008u;

// What is left in the web process of the controls its pages created.
struct WebProcessState {
  std::uint32_t pid = 0;
  std::uint32_t controls = 0;       // controls held for pages
  std::uint32_t windows = 0;        // windows of the window layer
  std::uint32_t loadedServers = 0;  // control modules loaded
  // Threads without a name of their own (the engine names its threads):
  // those that controls and their libraries started.
  std::uint32_t threads = 0;
  // The controls' pictures on the display since the process started: the
  // changes of their windows (a window drawn), of them those that the
  // display has put on the screen, the parts of pictures put, the
  // processor time of putting them, and the real time from a window's
  // change to its being on the screen (all and the longest).
  std::uint64_t changes = 0;
  std::uint64_t shown = 0;
  std::uint64_t puts = 0;
  std::uint64_t presenterUs = 0;
  std::uint64_t latencyUs = 0;
  std::uint64_t latencyMaxUs = 0;
  // The bytes the images of the window layer's windows hold now: the
  // controls' windows hold pictures only while they show.
  std::uint64_t pictureBytes = 0;
  // Changes shown by latency: entry i counts those of i to i + 1 quarters of
  // a millisecond, the last entry also all longer ones.
  std::vector<std::uint64_t> latencyCounts;
};

class CBrowserWindow : public CWnd {
 public:
  CBrowserWindow();
  ~CBrowserWindow() override;

  // Shows the view in the engine's window of parent's top-level window
  // (a dialog's), or in a window of its own when that has none. FALSE when
  // there is no display to show it on.
  BOOL Create(HWND parent, const RECT& rect);

  // Starts loading the page. TRUE when the page exists and its load began;
  // otherwise the navigation error is kept (NavigateError) and an error page
  // is shown.
  BOOL Navigate(const std::u16string& url);
  // Runs the main loop until the current navigation ended (loaded or
  // failed) or timeoutMs passed; false on the timeout (generous: a first
  // page starts the engine's web process, slow on a busy machine).
  bool WaitForLoad(unsigned timeoutMs = 60000);

  const std::u16string& LocationURL() const { return m_url; }
  // The page's title, or its file name when it has none; empty after an error.
  const std::u16string& LocationName() const { return m_title; }
  // 0, or the status of the last navigation's failure.
  DWORD NavigateError() const { return m_error; }

  void SetHostFlags(DWORD flags);
  DWORD HostFlags() const { return m_hostFlags; }

  // Runs a script in the page and answers its value as JSON text (nullopt
  // when it threw or the page went away), waiting at most timeoutMs.
  std::optional<std::string> ExecScript(const std::string& script, unsigned timeoutMs = 20000);
  // The visible page as the display shows it, with the controls' windows
  // over it (empty on failure): read back from the display once the page
  // and its controls drew what they have.
  kyplat::Pixels Snapshot(unsigned timeoutMs = 20000);
  bool SnapshotToPng(const char* path, unsigned timeoutMs = 20000);
  // The visible page as the engine renders it, with the pictures the
  // controls drew composed where the display shows their windows (places,
  // stacking and clips), whatever lies over the view on the display; empty
  // on failure. What a picture of the program holds.
  kyplat::Pixels Picture(unsigned timeoutMs = 20000);
  bool PictureToPng(const char* path, unsigned timeoutMs = 20000);
  // Reloads the page.
  void Reload();
  // Hands a key of this thread to the page's process, whose keyboard hooks
  // see it as they see every key of the browser's thread.
  void ForwardKey(UINT virtualKey, bool down);
  // Whether an element of the page is full screen (requestFullscreen()).
  bool PageFullScreen() const;
  // Ends the page's full screen as the person's Esc does in browsers.
  void LeavePageFullScreen();
  // The engine's inspector (its developer tools: the page's elements,
  // console, scripts and loads) for the person at the program: off unless
  // allowed; allowed, the page's context menu offers it too.
  void AllowInspector(bool allowed);
  bool InspectorAllowed() const;
  // Opens it in a window of its own (when allowed).
  void ShowInspector();
  // Asks the page's process what is left of its controls.
  std::optional<WebProcessState> QueryWebProcess(unsigned timeoutMs = 20000);
  // Has the page's process collect its script heap whole now and hand the
  // memory freed back, as it does on its own some time later; for checks
  // of what a page leaves behind.
  void CollectWebProcessGarbage(unsigned timeoutMs = 20000);

  struct Engine;  // the view and its signals
  Engine* GetEngine() { return m_engine.get(); }
  // Where the view lies on the display: the window of the display that
  // holds it (an X window id; 0 when not shown on X11) and its place there.
  unsigned long DisplayWindow(RECT* view) const;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void FitView();
  // Runs the loop until the page drew two frames of its own (or a moment
  // passed, where it draws none): what it had drawn then has reached the view.
  void WaitForFrames(unsigned timeoutMs);

  std::unique_ptr<Engine> m_engine;
  std::u16string m_url;
  std::u16string m_title;
  DWORD m_error = 0;
  DWORD m_hostFlags = 0;
};

// A key as the display delivers it to a toolkit window (a GdkEvent of that
// GdkWindow; gdk_event_free frees it).
void* NewKeyEvent(void* gdkWindow, unsigned keyval, bool press);

// The virtual-key code of a GDK key value (0 for keys the system has none for).
UINT VirtualKeyOfKeyval(unsigned keyval);

// Hands the top-level engine window to the browser windows created inside
// hwnd, and takes it back (null).
void SetEngineHost(HWND hwnd, void* gtkWindow);
void* EngineHostOf(HWND hwnd);
// Starts the toolkit once, on X11 alone (the controls' windows are X
// windows; a Wayland desktop serves it through XWayland); false without an
// X11 display, with what is missing in `problem` ("no X11 display: ...").
bool EnsureToolkit(std::string* problem = nullptr);

}  // namespace kybrowser
