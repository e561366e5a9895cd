// Window classes and the window tree.
#include "platform/win/state.h"

#include "platform/win/input.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

using namespace kyplat::detail;

namespace {

// Marks a window invalid and wakes its owner so WM_PAINT gets generated.
void MarkDirtyLocked(const Window& w) {
  // A window whose thread has no queue is left unmarked. The dirty set holds each key once, so
  // repeated invalidations before a paint collapse into a single pending paint.
  if (Queue* queue = FindQueueLocked(w.threadId)) {
    queue->dirty.insert(KeyOf(w.hwnd));
    NotifyLocked(*queue);
  }
}

// What one paint of the window covers: a window without WS_CLIPCHILDREN
// paints over its children, so they are invalid with it.
void InvalidateLocked(const Window& w) {
  MarkDirtyLocked(w);
  // With WS_CLIPCHILDREN the parent's paint leaves its children's areas alone, so they stay valid
  // and the recursion stops for this subtree. Each visible child without the flag passes the
  // invalidation on to its own children.
  if (w.style & WS_CLIPCHILDREN) return;
  for (HWND child : w.children)
    if (Window* c = FindWindowLocked(child); c && (c->style & WS_VISIBLE)) InvalidateLocked(*c);
}

// The window and every visible window inside it: all of it shows anew.
void InvalidateAllLocked(const Window& w) {
  // Unlike InvalidateLocked, this ignores WS_CLIPCHILDREN. A window that is shown, moved or
  // reparented has nothing valid left anywhere in its subtree.
  MarkDirtyLocked(w);
  for (HWND child : w.children)
    if (Window* c = FindWindowLocked(child); c && (c->style & WS_VISIBLE)) InvalidateAllLocked(*c);
}

RECT BoxOf(const Window& w) { return RECT{w.x, w.y, w.x + w.width, w.y + w.height}; }

// What a child window shows of its tree (with its children, less the
// windows above it), less `stays` (in its parent's pixels).
WindowLeft ShownPartLocked(const Window& w, const RECT* stays) {
  // A top-level window gets an empty WindowLeft, with no parent and an empty part.
  if (!FindWindowLocked(w.parent)) return {};  // a top-level window's picture is its client area
  WindowLeft left;
  left.parent = w.parent;
  POINT origin{};
  // Its own children are never cut, since they leave with it, and siblings above it are always
  // cut. `origin` receives the window's top-left in the root's client pixels, the same pixels as
  // `part`.
  left.part = ShownRegionLocked(w, Cut::kNever, Cut::kAlways, &origin, &left.root);
  if (stays) {
    RECT kept = *stays;
    // `stays` is in parent pixels, and origin minus w's position is the parent's origin in root
    // pixels. Example: w at (10,10) in a parent at (5,5) gives origin (15,15), so stays
    // {12,12,40,40} becomes {17,17,45,45}.
    OffsetRect(&kept, origin.x - w.x, origin.y - w.y);
    left.part.Subtract(kept);
  }
  return left;
}

// A visible child leaves its place in its parent (hidden, moved, destroyed):
// what it covered there is painted again, by the parent and by the siblings
// it lay over, and what it showed there (less `stays`, what it still
// covers) is answered for the leave hooks, which take it out of the tree's
// picture. Windows keep no picture of what another window covers.
WindowLeft ExposeLocked(const Window& w, const RECT* stays = nullptr) {
  Window* parent = FindWindowLocked(w.parent);
  // Children destroyed along with their parent report nothing. DestroyTree marks the parent as
  // destroying before it reaches them, and the parent's own expose covers their area.
  if (!parent || parent->destroying) return {};
  WindowLeft left = ShownPartLocked(w, stays);
  // A window that is not visible repaints nothing, but its computed part is still returned.
  if (!IsVisibleLocked(w.hwnd)) return left;
  InvalidateLocked(*parent);
  const RECT box = BoxOf(w);
  for (HWND sibling : parent->children) {
    // `children` runs bottom to top: creation and SetParent append, and ShownRegionLocked treats
    // later entries as above. Only entries before w can lie under it.
    if (sibling == w.hwnd) break;  // those above it were not covered
    Window* s = FindWindowLocked(sibling);
    if (!s || !(s->style & WS_VISIBLE)) continue;
    const RECT under = BoxOf(*s);
    RECT meet;
    // Any overlap invalidates the whole sibling subtree, not just the overlap, because
    // invalidation is kept per window rather than per rectangle.
    if (IntersectRect(&meet, &box, &under)) InvalidateAllLocked(*s);
  }
  return left;
}

// Destroys a window after its children, deepest first. Without sendDestroy
// only WM_NCDESTROY is sent (creation refused by WM_NCCREATE).
void DestroyTree(HWND hwnd, bool sendDestroy) {
  State& s = GlobalState();
  {
    Lock lock(s.mutex);
    // The destroying flag is set first. It makes CreateWindowExW and SetParent refuse this window
    // as a parent, makes DestroyWindow refuse a second call, and lets the loop below skip children
    // already on their way out.
    if (Window* w = FindWindowLocked(hwnd)) w->destroying = true;
  }
  // The child list is looked up again under the lock on every pass. Handlers run while the lock is
  // released, during the recursive sends, and may add or remove children.
  for (;;) {
    HWND child = nullptr;
    {
      Lock lock(s.mutex);
      Window* w = FindWindowLocked(hwnd);
      if (!w) break;
      for (HWND c : w->children) {
        Window* cw = FindWindowLocked(c);
        if (cw && !cw->destroying) {
          child = c;
          break;
        }
      }
    }
    if (!child) break;
    // The recursion runs outside the lock because it sends messages. Its depth equals the depth of
    // the subtree.
    DestroyTree(child, true);
  }
  // Both messages go out only after every child is gone, so children receive theirs before the
  // parent does.
  if (sendDestroy) SendMessageW(hwnd, WM_DESTROY, 0, 0);
  SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
  WindowLeft left;
  {
    Lock lock(s.mutex);
    // The expose is computed before the erase because it needs the window's position and parent
    // links.
    if (Window* w = FindWindowLocked(hwnd)) left = ExposeLocked(*w);
    EraseWindowLocked(hwnd);
  }
  // What is kept of it goes first (its paints under way end): what it
  // leaves is then painted whole.
  RunWindowDestroyHooks({hwnd});
  // Hooks run after the lock is released.
  RunWindowLeaveHooks(left);
}

// A negative size becomes 0, so a width of -5 is stored as 0.
LONG ClampSize(int v) { return std::max(v, 0); }

bool Cuts(Cut cut, DWORD style, DWORD flag) {
  // kAlways always cuts and kAsStyled cuts only when the style carries `flag`. Any other value
  // never cuts.
  return cut == Cut::kAlways || (cut == Cut::kAsStyled && (style & flag));
}

}  // namespace

kyplat::Region kyplat::detail::ShownRegionLocked(const Window& w, Cut children, Cut siblings,
                                                 POINT* origin, HWND* root) {
  // The region starts as the client rectangle in the window's own pixels, minus each visible
  // child's box when children are cut.
  kyplat::Region shown(RECT{0, 0, w.width, w.height});
  if (Cuts(children, w.style, WS_CLIPCHILDREN)) {
    for (HWND child : w.children) {
      const Window* c = FindWindowLocked(child);
      if (c && (c->style & WS_VISIBLE)) shown.Subtract(BoxOf(*c));
    }
  }
  POINT at{0, 0};
  const Window* cur = &w;
  // Each step up moves the region into the parent's pixels and clips it to the parent's client
  // area. Example: a 100x50 window at (10,20) in an 80x80 parent becomes {10,20,110,70}, clipped
  // to {10,20,80,70}.
  while (Window* parent = FindWindowLocked(cur->parent)) {
    // A hidden window anywhere on the way up empties the region. The walk still continues so that
    // origin and root are filled in.
    if (!(cur->style & WS_VISIBLE)) shown = kyplat::Region();
    shown.Offset(cur->x, cur->y);
    at.x += cur->x;
    at.y += cur->y;
    shown.Intersect(RECT{0, 0, parent->width, parent->height});
    if (Cuts(siblings, cur->style, WS_CLIPSIBLINGS)) {
      const auto self = std::find(parent->children.begin(), parent->children.end(), cur->hwnd);
      // If the window is missing from its parent's list, the loop starts at the end and cuts
      // nothing. It also stops early once the region is empty.
      for (auto it = self == parent->children.end() ? self : self + 1;
           it != parent->children.end() && !shown.IsEmpty(); ++it) {
        const Window* above = FindWindowLocked(*it);
        if (above && (above->style & WS_VISIBLE)) shown.Subtract(BoxOf(*above));
      }
    }
    cur = parent;
  }
  if (origin) *origin = at;
  // The root's own position is never added, so results are in the root's client pixels.
  if (root) *root = cur->hwnd;
  return shown;
}

WORD RegisterClassW(const WNDCLASSW* wc) {
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return 0;
  State& s = GlobalState();
  Lock lock(s.mutex);
  // Classes are keyed by name. A duplicate name returns 0 and leaves the existing class untouched.
  auto [it, added] = s.classes.try_emplace(wc->lpszClassName);
  if (!added) return 0;
  it->second = WindowClass{s.nextAtom++, wc->lpfnWndProc, wc->style};
  return it->second.atom;
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
  if (!className) return FALSE;
  State& s = GlobalState();
  Lock lock(s.mutex);
  auto it = s.classes.find(className);
  if (it == s.classes.end()) return FALSE;
  const WORD atom = it->second.atom;
  // A class cannot be removed while any window of it still exists.
  if (std::any_of(s.windows.begin(), s.windows.end(),
                  [atom](const auto& w) { return w.second.atom == atom; }))
    return FALSE;
  s.classes.erase(it);
  return TRUE;
}

HWND CreateWindowExW(DWORD, LPCWSTR className, LPCWSTR, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU, HINSTANCE, LPVOID param) {
  if (!className) return nullptr;
  Queue& self = CurrentQueue();
  State& s = GlobalState();
  HWND hwnd = nullptr;
  {
    Lock lock(s.mutex);
    auto cls = s.classes.find(className);
    if (cls == s.classes.end()) return nullptr;
    Window* p = parent ? FindWindowLocked(parent) : nullptr;
    // A parent must exist, belong to the calling thread and not be under destruction. A null
    // parent makes a top-level window.
    if (parent && (!p || p->threadId != self.threadId || p->destroying)) return nullptr;
    hwnd = reinterpret_cast<HWND>(s.nextWindow++);
    // Appended last, the new window lies on top of its siblings.
    if (p) p->children.push_back(hwnd);
    Window w;
    w.hwnd = hwnd;
    w.threadId = self.threadId;
    w.atom = cls->second.atom;
    w.proc = cls->second.proc;
    w.parent = parent;
    w.x = x;
    w.y = y;
    w.width = ClampSize(width);
    w.height = ClampSize(height);
    w.style = style;
    w.raised = s.nextRaise++;  // a new window lies on top
    // The caller is the owning thread, so it is marked dirty directly without being woken.
    if (style & WS_VISIBLE) self.dirty.insert(KeyOf(hwnd));
    // The window is stored before any message is sent, so WM_NCCREATE and WM_CREATE handlers can
    // already use the handle.
    s.windows.emplace(KeyOf(hwnd), std::move(w));
    ++s.layoutVersion;
  }
  CREATESTRUCTW cs;
  cs.lpCreateParams = param;
  cs.hwndParent = parent;
  cs.cx = ClampSize(width);
  cs.cy = ClampSize(height);
  cs.x = x;
  cs.y = y;
  cs.style = style;
  const auto csParam = reinterpret_cast<LPARAM>(&cs);
  // A zero from WM_NCCREATE refuses creation: WM_DESTROY is skipped and only WM_NCDESTROY is sent.
  // DefWindowProcW answers TRUE here.
  if (!SendMessageW(hwnd, WM_NCCREATE, 0, csParam)) {
    DestroyTree(hwnd, false);
    return nullptr;
  }
  // A result of -1 from WM_CREATE triggers a full destroy, including WM_DESTROY.
  if (SendMessageW(hwnd, WM_CREATE, 0, csParam) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  RECT client;
  if (!GetClientRect(hwnd, &client)) return nullptr;  // a handler destroyed it
  SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED,
               MAKELPARAM(static_cast<WORD>(client.right), static_cast<WORD>(client.bottom)));
  return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hwnd) {
  Queue& self = CurrentQueue();
  {
    State& s = GlobalState();
    Lock lock(s.mutex);
    Window* w = FindWindowLocked(hwnd);
    // Only the owning thread may destroy a window, and a call made while the window is already
    // being destroyed fails.
    if (!w || w->threadId != self.threadId || w->destroying) return FALSE;
  }
  DestroyTree(hwnd, true);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  State& s = GlobalState();
  Lock lock(s.mutex);
  return FindWindowLocked(hwnd) != nullptr;
}

HWND GetParent(HWND hwnd) {
  State& s = GlobalState();
  Lock lock(s.mutex);
  Window* w = FindWindowLocked(hwnd);
  return w ? w->parent : nullptr;
}

HWND SetParent(HWND child, HWND newParent) {
  State& s = GlobalState();
  WindowLeft left;
  HWND old = nullptr;
  {
    Lock lock(s.mutex);
    Window* w = FindWindowLocked(child);
    if (!w || w->destroying) return nullptr;
    Window* p = newParent ? FindWindowLocked(newParent) : nullptr;
    // Refusal cases: a missing parent, a parent being destroyed, a parent on another thread, and
    // cycles, where the window would become its own ancestor. A null newParent makes the window
    // top-level.
    if (newParent && (!p || p->destroying || p->threadId != w->threadId || newParent == child ||
                      IsDescendantLocked(child, newParent)))
      return nullptr;
    old = w->parent;
    // The expose happens before unlinking because ExposeLocked reads w->parent to find the old
    // place.
    left = ExposeLocked(*w);
    if (Window* o = FindWindowLocked(old)) std::erase(o->children, child);
    // The window goes on top of its new siblings.
    if (p) p->children.push_back(child);
    w->parent = newParent;
    ++s.layoutVersion;
    // Shown in another place (another tree, maybe): painted there anew.
    if (IsVisibleLocked(child)) InvalidateAllLocked(*w);
  }
  RunWindowLeaveHooks(left);
  return old;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  State& s = GlobalState();
  Lock lock(s.mutex);
  Window* w = FindWindowLocked(hwnd);
  // Only GA_ROOT is handled, and any other flag returns null.
  if (!w || flags != GA_ROOT) return nullptr;
  while (Window* parent = FindWindowLocked(w->parent)) w = parent;
  return w->hwnd;
}

BOOL IsChild(HWND parent, HWND hwnd) {
  State& s = GlobalState();
  Lock lock(s.mutex);
  // A null parent answers FALSE.
  return parent && IsDescendantLocked(parent, hwnd);
}

std::size_t GetChildWindows(HWND parent, HWND* out, std::size_t capacity) {
  State& s = GlobalState();
  Lock lock(s.mutex);
  Window* w = FindWindowLocked(parent);
  if (!w) return 0;
  // The full count is returned so callers can size a buffer. Example: with 5 children and capacity
  // 3, three handles are copied and 5 is returned.
  const std::size_t n = std::min(capacity, w->children.size());
  if (out) std::copy_n(w->children.begin(), n, out);
  return w->children.size();
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  State& s = GlobalState();
  Lock lock(s.mutex);
  Window* w = FindWindowLocked(hwnd);
  if (!w || !rect) return FALSE;
  *rect = RECT{0, 0, w->width, w->height};
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  State& s = GlobalState();
  Lock lock(s.mutex);
  Window* w = FindWindowLocked(hwnd);
  if (!w || !rect) return FALSE;
  *rect = RECT{w->x, w->y, w->x + w->width, w->y + w->height};
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  bool resized = false;
  WindowLeft left;
  {
    State& s = GlobalState();
    Lock lock(s.mutex);
    Window* w = FindWindowLocked(hwnd);
    if (!w) return FALSE;
    // The comparison uses clamped sizes, so asking for -3 on a window already 0 wide does not
    // count as a resize.
    resized = w->width != ClampSize(width) || w->height != ClampSize(height);
    const bool moved = w->x != x || w->y != y || resized;
    if (moved) ++s.layoutVersion;
    // What it no longer covers shows nothing of it. Without bRepaint
    // nothing is repainted, the parent's uncovered part neither, as on
    // Windows: the caller repaints what it must.
    const RECT stays{x, y, x + ClampSize(width), y + ClampSize(height)};
    // The part is computed before the new position is stored, because both helpers read the old
    // one.
    if (moved) left = repaint ? ExposeLocked(*w, &stays) : ShownPartLocked(*w, &stays);
    w->x = x;
    w->y = y;
    w->width = ClampSize(width);
    w->height = ClampSize(height);
    // With repaint set, the whole subtree is invalidated even when nothing moved.
    if (repaint) InvalidateAllLocked(*w);
  }
  RunWindowLeaveHooks(left);
  // WM_MOVE is sent on every call. WM_SIZE is sent only when the size changed.
  SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
  if (resized)
    SendMessageW(
        hwnd, WM_SIZE, SIZE_RESTORED,
        MAKELPARAM(static_cast<WORD>(ClampSize(width)), static_cast<WORD>(ClampSize(height))));
  return TRUE;
}

BOOL ShowWindow(HWND hwnd, int cmd) {
  // Every command except SW_HIDE shows the window.
  const bool show = cmd != SW_HIDE;
  State& s = GlobalState();
  bool was = false;
  {
    Lock lock(s.mutex);
    Window* w = FindWindowLocked(hwnd);
    if (!w) return FALSE;
    was = (w->style & WS_VISIBLE) != 0;
    // When nothing changes, the call returns the current state without sending any message.
    if (was == show) return was;
  }
  // WM_SHOWWINDOW is sent before the style changes and outside the lock. The window is then looked
  // up again because the handler may destroy it.
  SendMessageW(hwnd, WM_SHOWWINDOW, show, 0);
  WindowLeft left;
  {
    Lock lock(s.mutex);
    if (Window* w = FindWindowLocked(hwnd)) {
      if (show) {
        w->style |= WS_VISIBLE;
        InvalidateAllLocked(*w);
      } else {
        // The expose runs while the window is still visible, because ExposeLocked repaints only
        // for visible windows.
        left = ExposeLocked(*w);
        w->style &= ~WS_VISIBLE;
      }
      ++s.layoutVersion;
    }
  }
  RunWindowLeaveHooks(left);
  return was;
}

BOOL IsWindowVisible(HWND hwnd) {
  State& s = GlobalState();
  Lock lock(s.mutex);
  return IsVisibleLocked(hwnd);
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
  State& s = GlobalState();
  Lock lock(s.mutex);
  Window* w = FindWindowLocked(hwnd);
  if (!w) return 0;
  // Every window reports the current process.
  if (processId) *processId = static_cast<DWORD>(getpid());
  return w->threadId;
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
  State& s = GlobalState();
  Lock lock(s.mutex);
  Window* w = FindWindowLocked(hwnd);
  if (!w) return 0;
  // GWLP_USERDATA and GWLP_WNDPROC are the only indices handled; others read as 0.
  if (index == GWLP_USERDATA) return w->userData;
  if (index == GWLP_WNDPROC) return reinterpret_cast<LONG_PTR>(w->proc);
  return 0;
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  State& s = GlobalState();
  Lock lock(s.mutex);
  Window* w = FindWindowLocked(hwnd);
  if (!w) return 0;
  LONG_PTR old = 0;
  if (index == GWLP_USERDATA) {
    old = w->userData;
    w->userData = value;
  } else if (index == GWLP_WNDPROC && value) {
    old = reinterpret_cast<LONG_PTR>(w->proc);
    w->proc = reinterpret_cast<WNDPROC>(value);
  }
  return old;
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A null procedure answers 0.
  return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SETCURSOR: {
      // The parent decides first; otherwise the class cursor, the arrow here.
      const HWND parent = GetParent(hwnd);
      // The parent's DefWindowProcW asks its own parent in turn, so the topmost ancestor gets the
      // first say.
      if (parent && SendMessageW(parent, msg, wParam, lParam)) return TRUE;
      if (LOWORD(static_cast<std::uintptr_t>(lParam)) == HTCLIENT)
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
      return FALSE;
    }
    case WM_NCCREATE:
      return TRUE;
    case WM_PAINT:
      // Clearing the pending mark takes the window off WindowsAwaitingPaint's list.
      ValidateRect(hwnd, nullptr);
      return 0;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    default:
      return 0;
  }
}

BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL) {
  State& s = GlobalState();
  Lock lock(s.mutex);
  Window* w = FindWindowLocked(hwnd);
  if (!w) return FALSE;
  // The rectangle is ignored: the whole window, and its visible children unless WS_CLIPCHILDREN is
  // set, becomes invalid.
  InvalidateLocked(*w);
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT*) { return Validate(hwnd, true); }

BOOL kyplat::detail::Validate(HWND hwnd, bool tell) {
  bool waited = false;
  {
    State& s = GlobalState();
    Lock lock(s.mutex);
    Window* w = FindWindowLocked(hwnd);
    if (!w) return FALSE;
    if (Queue* queue = FindQueueLocked(w->threadId)) waited = queue->dirty.erase(KeyOf(hwnd)) > 0;
  }
  // Valid hooks run only when a paint was actually pending and `tell` is set.
  if (waited && tell) RunWindowValidHooks(hwnd);
  return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
  bool paint = false;
  {
    State& s = GlobalState();
    Lock lock(s.mutex);
    Window* w = FindWindowLocked(hwnd);
    if (!w) return FALSE;
    Queue* queue = FindQueueLocked(w->threadId);
    // WM_PAINT is sent synchronously, and only for a window that is both pending and visible.
    paint = queue && queue->dirty.count(KeyOf(hwnd)) && IsVisibleLocked(hwnd);
  }
  if (paint) SendMessageW(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

// Read without the lock. In this file the value is bumped by creation, reparenting, moves and
// visibility changes.
std::uint64_t kyplat::WindowLayoutVersion() { return GlobalState().layoutVersion.load(); }

std::vector<kyplat::WindowPart> kyplat::WindowsAwaitingPaint(HWND root) {
  std::vector<WindowPart> parts;
  State& s = GlobalState();
  Lock lock(s.mutex);
  const Window* top = FindWindowLocked(root);
  // Only a visible top-level window is accepted as the root.
  if (!top || FindWindowLocked(top->parent) || !IsVisibleLocked(root)) return parts;
  // The traversal is depth-first with an explicit stack. Children are pushed bottom to top, so the
  // topmost child is handled first.
  std::vector<const Window*> shown{top};
  while (!shown.empty()) {
    const Window* w = shown.back();
    shown.pop_back();
    if (Queue* queue = FindQueueLocked(w->threadId); queue && queue->dirty.count(KeyOf(w->hwnd))) {
      // Both children and siblings are always cut, so each rectangle is what the window itself
      // shows, in root pixels.
      ShownRegionLocked(*w, Cut::kAlways, Cut::kAlways).ForEach([&](const RECT& r) {
        parts.push_back(WindowPart{w->hwnd, r});
      });
    }
    for (HWND child : w->children) {
      const Window* c = FindWindowLocked(child);
      if (c && (c->style & WS_VISIBLE)) shown.push_back(c);
    }
  }
  return parts;
}

std::size_t kyplat::WindowCount() {
  State& s = GlobalState();
  Lock lock(s.mutex);
  return s.windows.size();
}
