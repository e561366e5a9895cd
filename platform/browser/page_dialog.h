// The dialogs a page opens itself (alert, confirm, prompt, and the question
// before leaving a page that asks for it) in a window of their own above
// the program's window, as the system browser shows them: above the
// controls' windows, which lie over the view, and taking the keyboard, so
// that Return answers OK (or Leave) and Esc answers Cancel (or Stay)
// whatever the program's window does with those keys. The page's script
// waits meanwhile; the rest of the program goes on.
#pragma once

#include <functional>

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitScriptDialog WebKitScriptDialog;

namespace kybrowser {

class PageDialog {
 public:
  // Shows the engine's dialog over the window that holds `view`, under
  // that window's title; `closed` runs once it was answered (the page has
  // the answer then).
  PageDialog(GtkWidget* view, WebKitScriptDialog* dialog, std::function<void()> closed);
  // Answers as Esc does when still open (the view or its page goes).
  ~PageDialog();
  PageDialog(const PageDialog&) = delete;
  PageDialog& operator=(const PageDialog&) = delete;

  // The toolkit window that shows it (a GtkWindow).
  GtkWidget* Window() const { return m_window; }
  // Answers it: accepted (OK, Leave) or not (Cancel, Stay, the window closed).
  void Answer(bool accepted);

 private:
  static void OnResponse(GtkWidget* window, int response, PageDialog* self);

  WebKitScriptDialog* m_dialog = nullptr;
  GtkWidget* m_window = nullptr;
  GtkWidget* m_entry = nullptr;  // a prompt's text
  std::function<void()> m_closed;
};

}  // namespace kybrowser
