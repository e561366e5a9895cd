// Win32-shaped window, message, timer, hook and synchronisation layer.
//
// The control is written against the Win32 vocabulary; on this machine these
// functions are our own. Semantics follow Windows where the system relies on
// them (see the comments); everything else is left out on purpose.
//
// Determinism: the clock behind GetTickCount, timers and message time stamps
// is either the real monotonic clock (the default, used by the page host) or a
// manual clock that tests advance (kyplat::UseManualClock). Message queues are
// per thread and are pumped explicitly by the host's loop or by tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/sys/win_types.h"

struct HWND__;
using HWND = HWND__*;  // opaque; stays a safe value to pass after destruction
struct HHOOK__;
using HHOOK = HHOOK__*;
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
struct HMENU__;
using HMENU = HMENU__*;
struct KernelObject;
using HANDLE = KernelObject*;  // events and threads

struct POINT {
  LONG x = 0;
  LONG y = 0;
};
struct SIZE {
  LONG cx = 0;
  LONG cy = 0;
};
struct RECT {
  LONG left = 0;
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;
};

struct MSG {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;
  POINT pt;
};

// ---- rectangles -----------------------------------------------------------
// As Win32 computes them. A rectangle holds the pixels from left to right
// and top to bottom, the right and bottom edges excluded; one whose right
// is not past its left, or its bottom past its top, is empty and holds none.
BOOL IsRectEmpty(const RECT* rect);  // TRUE for a null pointer too
// Equal edges (two empty rectangles at different places differ).
BOOL EqualRect(const RECT* a, const RECT* b);
BOOL PtInRect(const RECT* rect, POINT point);
BOOL SetRectEmpty(RECT* rect);
BOOL OffsetRect(RECT* rect, int dx, int dy);
// The pixels both hold; when none, *dest becomes (0, 0, 0, 0) and the
// answer FALSE.
BOOL IntersectRect(RECT* dest, const RECT* a, const RECT* b);
// The smallest rectangle holding both, an empty one counting as nothing;
// FALSE, with *dest (0, 0, 0, 0), when both are empty.
BOOL UnionRect(RECT* dest, const RECT* a, const RECT* b);
// `a` less `b` when the rest is a rectangle (b reaches across a, from one
// edge), otherwise `a`; FALSE when the result is empty. Rests of other
// shapes are a region's (kyplat::Region).
BOOL SubtractRect(RECT* dest, const RECT* a, const RECT* b);
// What a region is: GetClipBox and the region's operations answer these.
constexpr int ERROR = 0;
constexpr int NULLREGION = 1;     // no pixel
constexpr int SIMPLEREGION = 2;   // one rectangle
constexpr int COMPLEXREGION = 3;  // more

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);
using HOOKPROC = LRESULT (*)(int code, WPARAM, LPARAM);
using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID);

// ---- messages --------------------------------------------------------------
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
// wParam the window under the cursor, lParam (hit test, message).
constexpr UINT WM_SETCURSOR = 0x0020;
// lParam a DRAWITEMSTRUCT or a MEASUREITEMSTRUCT (owner-drawn menu items).
constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT WM_MEASUREITEM = 0x002C;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

// Key state of the mouse messages' wParam.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;

// ---- window styles and commands ------------------------------------------
constexpr DWORD WS_CHILD = 0x40000000u;
constexpr DWORD WS_VISIBLE = 0x10000000u;
constexpr DWORD WS_POPUP = 0x80000000u;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000u;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000u;

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

constexpr int GWLP_WNDPROC = -4;
constexpr int GWLP_USERDATA = -21;

constexpr int SIZE_RESTORED = 0;

constexpr int WH_KEYBOARD = 2;
constexpr int HC_ACTION = 0;
constexpr UINT VK_ESCAPE = 0x1B;

constexpr DWORD INFINITE = 0xFFFFFFFFu;
constexpr DWORD STILL_ACTIVE = 259;  // GetExitCodeThread of a running thread
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

constexpr LPARAM MAKELPARAM(WORD low, WORD high) {
  return static_cast<LPARAM>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}
constexpr WORD LOWORD(std::uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(std::uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }

// ---- window classes and windows ----------------------------------------------
struct WNDCLASSW {
  UINT style = 0;
  WNDPROC lpfnWndProc = nullptr;
  HINSTANCE hInstance = nullptr;
  LPCWSTR lpszClassName = nullptr;
};

// lpCreateParams of CreateWindowExW reaches WM_NCCREATE and WM_CREATE as the
// lParam, a pointer to this record.
struct CREATESTRUCTW {
  LPVOID lpCreateParams = nullptr;
  HWND hwndParent = nullptr;
  LONG cy = 0;
  LONG cx = 0;
  LONG y = 0;
  LONG x = 0;
  DWORD style = 0;
};

// Returns a non-zero atom; registering a class name twice fails (0).
WORD RegisterClassW(const WNDCLASSW* wc);
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE inst);

// Creates a window owned by the calling thread. Sends WM_NCCREATE (FALSE
// aborts creation), then WM_CREATE (-1 aborts), then WM_SIZE with the client
// size. Position and size are relative to the parent's client area. The
// parent must belong to the calling thread (cross-thread trees are not
// modelled), else creation fails.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE inst,
                     LPVOID param);
// Destroys children first (deepest first), sending WM_DESTROY and then
// WM_NCDESTROY to each; messages still queued for a destroyed window are
// discarded. Must run on the owning thread.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
HWND GetParent(HWND hwnd);
HWND SetParent(HWND child, HWND newParent);
// GA_ROOT: the top-level window the window lies in (the window itself when it
// has no parent); null for a handle that is not a window.
constexpr UINT GA_ROOT = 2;
HWND GetAncestor(HWND hwnd, UINT flags);
BOOL IsChild(HWND parent, HWND hwnd);
// Children in creation order (front to back is not modelled). Copies up to
// capacity handles and returns the number of children.
std::size_t GetChildWindows(HWND parent, HWND* out, std::size_t capacity);
BOOL GetClientRect(HWND hwnd, RECT* rect);  // (0,0,width,height)
BOOL GetWindowRect(HWND hwnd, RECT* rect);  // relative to the parent's client area
// Moves and resizes; sends WM_MOVE and (when the size changed) WM_SIZE with
// the client size in lParam. bRepaint invalidates the window.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL bRepaint);
// Returns whether the window was visible before; sends WM_SHOWWINDOW.
BOOL ShowWindow(HWND hwnd, int cmd);
// Visible when it and every ancestor carry WS_VISIBLE.
BOOL IsWindowVisible(HWND hwnd);
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId);
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The whole window is invalidated or validated (rect is not modelled). A
// visible window also becomes invalid when shown. WM_PAINT keeps coming until
// the window is validated: a procedure that handles WM_PAINT itself must
// validate, as on Windows.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL UpdateWindow(HWND hwnd);  // sends WM_PAINT now when the window is invalid
BOOL ValidateRect(HWND hwnd, const RECT* rect);

// ---- messages and queues ---------------------------------------------------------
// Posts to the queue of the window's owning thread, from any thread. Returns
// FALSE, and queues nothing, when the handle is not (or no longer) a window.
// A null handle posts a thread message to the calling thread, as on Windows.
BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// On the owning thread, calls the window procedure directly. From another
// thread, queues the message for the owner and waits; the owner handles it in
// its next GetMessage/PeekMessage, and a waiting sender keeps handling sends
// addressed to its own thread. Returns 0 for a handle that is not a window.
LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Order of retrieval: sent messages (handled inside the call, never
// returned), posted messages in posting order, WM_QUIT, WM_PAINT for an
// invalid window, due WM_TIMER. Filter: hwnd null = any window of the thread
// and thread messages; min/max 0/0 = any message.
BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);  // blocks; FALSE on WM_QUIT
BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageW(const MSG* msg);  // WM_TIMER with a TIMERPROC calls it
// Blocks until a message (posted, sent or timer) can be retrieved or ms pass
// on the layer's clock. Returns WAIT_OBJECT_0 for input, else WAIT_TIMEOUT.
DWORD MsgWaitForInput(DWORD ms);

// ---- timers ----------------------------------------------------------------------
// Window timers of the calling thread on the layer's clock. Setting an
// existing (window, id) replaces it. A timer that falls due several times
// before it is retrieved yields one WM_TIMER; retrieving it restarts the
// period. A window timer lives in the window owner's queue. As on Windows, an
// elapse below 10 ms counts as 10 ms, and with a null window the id is chosen
// by the layer (returned) unless it names an existing thread timer.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);
DWORD GetTickCount();
std::uint64_t GetTickCount64();
// Real sleep under the real clock; under the manual clock it advances the
// clock by ms instead (so a handler's fixed wait costs no test time).
void Sleep(DWORD ms);

// ---- hooks -------------------------------------------------------------------------
// WH_KEYBOARD only, per thread (threadId 0 = the calling thread). The newest
// hook is called first; it continues the chain with CallNextHookEx.
HHOOK SetWindowsHookExW(int idHook, HOOKPROC proc, HINSTANCE mod, DWORD threadId);
BOOL UnhookWindowsHookEx(HHOOK hook);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

// ---- threads and synchronisation -------------------------------------------------------
// Critical sections are recursive for their owning thread, as on Windows.
struct CRITICAL_SECTION {
  void* impl = nullptr;
};
void InitializeCriticalSection(CRITICAL_SECTION* cs);
BOOL InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION* cs, DWORD spinCount);
void DeleteCriticalSection(CRITICAL_SECTION* cs);
void EnterCriticalSection(CRITICAL_SECTION* cs);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs);
void LeaveCriticalSection(CRITICAL_SECTION* cs);

// Events (auto-reset when manualReset is FALSE: a wait that succeeds resets it).
HANDLE CreateEventW(void* security, BOOL manualReset, BOOL initialState, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
// Threads: the handle is signalled when the thread ends. Waits use the real
// clock whatever the clock mode (threads are real).
HANDLE CreateThread(void* security, std::size_t stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID param, DWORD flags, DWORD* threadId);
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);
DWORD WaitForSingleObject(HANDLE handle, DWORD ms);
BOOL CloseHandle(HANDLE handle);
DWORD GetCurrentThreadId();

// ---- controls that only tests and the host use -------------------------------------------
namespace kyplat {

// Switches the clock. The manual clock starts at 1000 ms and moves only by
// AdvanceClock (and Sleep on any thread).
void UseManualClock(bool manual);
bool IsManualClock();
void AdvanceClock(DWORD ms);

// Dispatches every message of the calling thread's queue that is ready now,
// including timers due at the call, until none is left. Returns the number
// dispatched. WM_QUIT stops it and stays pending (re-posted, as modal loops
// do), so the thread's outer loop still sees it.
std::size_t PumpUntilIdle();
// Runs the calling thread's loop for ms on the layer's clock: under the manual
// clock it advances the clock timer by timer and pumps after each step; under
// the real clock it waits for and dispatches messages until ms have passed.
// Stops early and returns false when WM_QUIT is retrieved (it stays pending).
bool PumpFor(DWORD ms);
// Delivers a key through the calling thread's keyboard hooks as Windows does
// (code HC_ACTION, wParam the virtual key, lParam bit 31 set on release and
// bit 30 set when the key was down before).
void SimulateKey(UINT virtualKey, bool down);
// For a thread whose loop is another event loop's (GLib's): a descriptor that
// becomes readable whenever the calling thread's queue may have something new
// (a post or send from any thread, a window to paint, a timer set, the clock
// moved). Made on first call and closed when the thread's queue ends; -1 when
// it cannot be made. The loop waits on it and on NextTimerDelay, then calls
// ClearQueueWakeFd and pumps while HasQueuedInput answers true.
int QueueWakeFd();
void ClearQueueWakeFd();
// Whether the calling thread has a message ready to retrieve now.
bool HasQueuedInput();
// Milliseconds until the calling thread's next timer falls due (0: due now),
// or -1 when it has none.
long NextTimerDelay();
// Changes with every window made, destroyed, reparented, moved, sized, shown
// or hidden, in any thread: a host that mirrors window trees elsewhere looks
// at them again only when it changed.
std::uint64_t WindowLayoutVersion();
// A part of a window tree's picture that one window shows (as if it clipped
// its children and the siblings above), in the client coordinates of the
// window that shows the tree.
struct WindowPart {
  HWND window = nullptr;
  RECT part{};
};
// What the shown windows of the tree under the top-level window `root` that
// wait to paint (invalid: moved, sized, shown or uncovered and not painted
// since) show of it, a rectangle an entry; nothing while `root` is hidden
// (none of it paints): a host that shows the tree's picture elsewhere
// leaves those parts until the windows are valid again (the drawing layer's
// paint hooks tell), rather than show parts not drawn yet.
std::vector<WindowPart> WindowsAwaitingPaint(HWND root);
// Number of live windows and hooks (leak checks in tests).
std::size_t WindowCount();
std::size_t HookCount();

}  // namespace kyplat
