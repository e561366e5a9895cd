/*
 * Shows a WebKit script dialog as a modal GTK dialog and carries the answer back to the engine.
 * The constructor takes a reference on the engine's dialog and shows the window. The response
 * signal leads to Answer, which sets the confirmation or the prompt text, closes and unrefs the
 * engine dialog, destroys the window and then runs the closed callback. Answer clears m_dialog and
 * m_window first, so a second Answer does nothing and the destructor only acts for a dialog that
 * was never answered, closing it as a Cancel.
 */
#include "platform/browser/page_dialog.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <utility>

namespace kybrowser {
namespace {

// The text a page gives is shown as it is, never as markup; a long one
// scrolls within this height (pixels) so that the buttons stay on screen.
constexpr int kMostTextHeight = 400;

// The leave question falls back to a fixed question when the page gave no text.
const char* LeaveQuestion(const char* message) {
  return message && *message ? message
                             : "Leave this page? Changes you made on it may not be saved.";
}

}  // namespace

PageDialog::PageDialog(GtkWidget* view, WebKitScriptDialog* dialog, std::function<void()> closed)
    : m_dialog(webkit_script_dialog_ref(dialog)), m_closed(std::move(closed)) {
  GtkWidget* top = gtk_widget_get_toplevel(view);
  // Only a GtkWindow can be a transient parent; a view that is not in a window gives a dialog with
  // no parent and an empty title.
  GtkWindow* parent = GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
  const bool leave = type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM;
  const char* message = webkit_script_dialog_get_message(dialog);
  const char* title = parent ? gtk_window_get_title(parent) : nullptr;

  m_window = gtk_dialog_new();
  GtkWindow* window = GTK_WINDOW(m_window);
  gtk_window_set_title(window, title ? title : "");
  if (parent) gtk_window_set_transient_for(window, parent);
  gtk_window_set_modal(window, TRUE);
  gtk_window_set_destroy_with_parent(window, TRUE);
  gtk_window_set_position(window, GTK_WIN_POS_CENTER_ON_PARENT);
  gtk_window_set_resizable(window, FALSE);
  gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);

  GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(m_window));
  gtk_container_set_border_width(GTK_CONTAINER(content), 12);
  gtk_box_set_spacing(GTK_BOX(content), 12);
  // Only the leave question gets fallback text; any other type shows an empty label when the page
  // gave no message.
  GtkWidget* label = gtk_label_new(leave ? LeaveQuestion(message) : message ? message : "");
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 60);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_label_set_selectable(GTK_LABEL(label), TRUE);
  gtk_widget_set_can_focus(label, FALSE);  // the default button keeps the keyboard
  GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER,
                                 GTK_POLICY_AUTOMATIC);
  // Natural-size propagation lets short text size the dialog, while the maximum content height
  // caps long text so that the scroller takes over.
  gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(scroller), TRUE);
  gtk_scrolled_window_set_propagate_natural_width(GTK_SCROLLED_WINDOW(scroller), TRUE);
  gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(scroller), kMostTextHeight);
  gtk_container_add(GTK_CONTAINER(scroller), label);
  gtk_box_pack_start(GTK_BOX(content), scroller, TRUE, TRUE, 0);
  // Only a prompt has an entry, and activates-default makes Return in it press the default OK
  // button.
  if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
    m_entry = gtk_entry_new();
    const char* text = webkit_script_dialog_prompt_get_default_text(dialog);
    gtk_entry_set_text(GTK_ENTRY(m_entry), text ? text : "");
    gtk_entry_set_activates_default(GTK_ENTRY(m_entry), TRUE);
    gtk_box_pack_start(GTK_BOX(content), m_entry, FALSE, FALSE, 0);
  }

  // An alert has only OK; confirm, prompt and leave also get a Cancel or Stay button, added before
  // OK.
  if (type != WEBKIT_SCRIPT_DIALOG_ALERT) {
    gtk_dialog_add_button(GTK_DIALOG(m_window), leave ? "_Stay" : "_Cancel", GTK_RESPONSE_CANCEL);
  }
  GtkWidget* ok =
      gtk_dialog_add_button(GTK_DIALOG(m_window), leave ? "_Leave" : "_OK", GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(m_window), GTK_RESPONSE_OK);
  g_signal_connect(m_window, "response", G_CALLBACK(OnResponse), this);
  gtk_widget_show_all(m_window);
  // Focus goes to the prompt's entry when there is one, otherwise to OK, so that Return answers at
  // once.
  gtk_widget_grab_focus(m_entry ? m_entry : ok);
  gtk_window_present(window);
}

PageDialog::~PageDialog() {
  if (m_window) {
    // Handlers are disconnected first so that destroying the window cannot send a response back
    // into this half-destroyed object.
    g_signal_handlers_disconnect_by_data(m_window, this);
    gtk_widget_destroy(m_window);
  }
  if (m_dialog) {
    // Cancel (Stay); a prompt answers null without a text.
    const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(m_dialog);
    if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM ||
        type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
      webkit_script_dialog_confirm_set_confirmed(m_dialog, FALSE);
    }
    webkit_script_dialog_close(m_dialog);
    webkit_script_dialog_unref(m_dialog);
  }
}

void PageDialog::OnResponse(GtkWidget*, int response, PageDialog* self) {
  // Any response other than OK, including closing the window, answers as not accepted.
  self->Answer(response == GTK_RESPONSE_OK);
}

void PageDialog::Answer(bool accepted) {
  if (!m_dialog) return;
  // Taking the pointer out before anything else makes the answer happen only once, even if a
  // callback re-enters.
  WebKitScriptDialog* dialog = std::exchange(m_dialog, nullptr);
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(dialog, accepted);
      break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      // Cancel answers null: no text set.
      if (accepted)
        webkit_script_dialog_prompt_set_text(dialog, gtk_entry_get_text(GTK_ENTRY(m_entry)));
      break;
    default:
      break;
  }
  webkit_script_dialog_close(dialog);
  webkit_script_dialog_unref(dialog);
  // Disconnecting before the destroy keeps the window's teardown from calling OnResponse again.
  g_signal_handlers_disconnect_by_data(m_window, this);
  gtk_widget_destroy(std::exchange(m_window, nullptr));
  // May delete this: nothing of it is used after.
  const std::function<void()> closed = std::move(m_closed);
  if (closed) closed();
}

}  // namespace kybrowser
