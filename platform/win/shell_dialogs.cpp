/*
 * Answers the shell's folder and file dialogs from a process-wide queue instead of showing them.
 * Each call first records its request as the last one, then takes the next queued answer; an empty
 * queue or a queued nullopt acts as a cancel. A chosen folder comes back as an ITEMIDLIST__ block
 * that SHGetPathFromIDListW reads and CoTaskMemFree releases with free(). A file answer is copied
 * into the caller's buffer only after it passes the drive rule, the buffer size check and, with
 * OFN_FILEMUSTEXIST, the check for an existing regular file. The kyplat functions fill or clear
 * the queue and read back the request.
 */
#include "platform/win/shell_dialogs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include "platform/sys/drives.h"
#include "platform/sys/regular_file.h"

// A chosen folder: its length, then its text and a NUL, in one malloc block
// so that CoTaskMemFree is free().
struct ITEMIDLIST__ {
  std::size_t length;
};

namespace {

// The text starts right after the length header, matching the block size that SHBrowseForFolderW
// allocates.
char16_t* ItemText(ITEMIDLIST__* item) { return reinterpret_cast<char16_t*>(item + 1); }

struct DialogState {
  std::mutex lock;
  std::deque<std::optional<std::u16string>> answers;
  std::optional<kyplat::DialogRequest> last;
};

DialogState& Dialogs() {
  static DialogState* state = new DialogState;
  return *state;
}

// Records what the dialog was asked and takes its answer.
std::optional<std::u16string> Ask(kyplat::DialogRequest request) {
  DialogState& s = Dialogs();
  std::lock_guard<std::mutex> guard(s.lock);
  // The request is recorded even when no answer is queued, so a cancelled dialog still shows what
  // it was asked.
  s.last = std::move(request);
  if (s.answers.empty()) return std::nullopt;
  std::optional<std::u16string> answer = std::move(s.answers.front());
  s.answers.pop_front();
  return answer;
}

std::u16string FilterText(LPCWSTR filter) {
  std::u16string text;
  if (!filter) return text;
  // The filter is NUL-terminated strings ending with an empty one, joined here with '|':
  // "Text\0*.txt\0\0" gives "Text|*.txt|".
  while (*filter) {
    const std::u16string part(filter);
    text += part + u"|";
    filter += part.size() + 1;
  }
  return text;
}

// A shell-namespace item ("::{...}"), nothing, or a path the drive rule
// refuses (a network share, for one) is no file-system path here.
bool IsFileSystemPath(std::u16string_view path) {
  // substr on a path shorter than two characters returns the path whole, so "" and ":" are not
  // taken for shell-namespace items.
  return path.substr(0, 2) != u"::" && kyplat::FullWindowsPath(path).has_value();
}

// A regular file inside its drive (not behind a link leading out).
bool IsExistingFile(const std::u16string& path) {
  return kyplat::RegularFile::OpenWindowsPath(path).IsOpen();
}

}  // namespace

PIDLIST_ABSOLUTE SHBrowseForFolderW(const BROWSEINFOW* info) {
  if (!info) return nullptr;
  kyplat::DialogRequest request;
  request.folder = true;
  request.title = info->lpszTitle ? info->lpszTitle : u"";
  request.flags = info->ulFlags;
  std::optional<std::u16string> answer = Ask(std::move(request));
  if (!answer) return nullptr;
  auto* item = static_cast<ITEMIDLIST__*>(
      std::malloc(sizeof(ITEMIDLIST__) + (answer->size() + 1) * sizeof(char16_t)));
  if (!item) return nullptr;
  item->length = answer->size();
  std::copy(answer->begin(), answer->end(), ItemText(item));
  ItemText(item)[answer->size()] = u'\0';
  if (info->pszDisplayName) {
    // The display name is the folder's own name.
    std::u16string name = *answer;
    while (name.size() > 1 && (name.back() == u'\\' || name.back() == u'/')) name.pop_back();
    const size_t cut = name.find_last_of(u"\\/");
    if (cut != std::u16string::npos) name.erase(0, cut + 1);
    // The name is cut to MAX_PATH - 1 characters so that it and its NUL fit a MAX_PATH buffer.
    name.resize(std::min<size_t>(name.size(), MAX_PATH - 1));
    std::copy(name.begin(), name.end(), info->pszDisplayName);
    info->pszDisplayName[name.size()] = u'\0';
  }
  return item;
}

BOOL SHGetPathFromIDListW(PIDLIST_ABSOLUTE item, LPWSTR path) {
  if (!path) return FALSE;
  path[0] = u'\0';
  if (!item) return FALSE;
  const std::u16string_view text(ItemText(item), item->length);
  // The folder's text is checked here, not when it was chosen: a shell-namespace item, a refused
  // path, or one needing more than MAX_PATH characters with its NUL answers FALSE and leaves path
  // empty.
  if (!IsFileSystemPath(text) || text.size() + 1 > MAX_PATH) return FALSE;
  std::copy(text.begin(), text.end(), path);
  path[text.size()] = u'\0';
  return TRUE;
}

void CoTaskMemFree(void* memory) { std::free(memory); }

BOOL GetOpenFileNameW(OPENFILENAMEW* info) {
  if (!info) return FALSE;
  kyplat::DialogRequest request;
  request.title = info->lpstrTitle ? info->lpstrTitle : u"";
  request.filter = FilterText(info->lpstrFilter);
  request.flags = info->Flags;
  std::optional<std::u16string> answer = Ask(std::move(request));
  if (!answer || !IsFileSystemPath(*answer) || !info->lpstrFile) return FALSE;
  // nMaxFile counts the NUL, so a 10-character answer needs at least 11. On any failure the buffer
  // is left untouched, but the queued answer has already been used up.
  if (answer->size() + 1 > info->nMaxFile) return FALSE;
  if ((info->Flags & OFN_FILEMUSTEXIST) && !IsExistingFile(*answer)) return FALSE;
  std::copy(answer->begin(), answer->end(), info->lpstrFile);
  info->lpstrFile[answer->size()] = u'\0';
  return TRUE;
}

namespace kyplat {

void QueueDialogAnswer(std::optional<std::u16string> path) {
  DialogState& s = Dialogs();
  std::lock_guard<std::mutex> guard(s.lock);
  s.answers.push_back(std::move(path));
}

void ClearDialogAnswers() {
  DialogState& s = Dialogs();
  std::lock_guard<std::mutex> guard(s.lock);
  s.answers.clear();
  // Clearing also forgets the last request, so LastDialogRequest answers nothing until the next
  // dialog.
  s.last.reset();
}

std::optional<DialogRequest> LastDialogRequest() {
  DialogState& s = Dialogs();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.last;
}

}  // namespace kyplat
