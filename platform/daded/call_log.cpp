/*
 * Logs each library call as a shared entry in a process-wide log, and lets the test control count
 * and look up calls and plan failures for them. A LoggedCall gathers arguments, buffers and
 * strings into its entry. Begin hands the entry to CallLog::Commit, which uses up one planned
 * failure for that function and stores the entry only while keeping is on. Finish then writes the
 * result into the same shared entry.
 */
#include "platform/daded/call_log.h"

#include <algorithm>

namespace daded_standin {
namespace {

// What an entry holds besides its fixed part, roughly as the heap has it.
std::size_t Footprint(const CallEntry& e) {
  // Capacities rather than sizes are counted; for example, three args in a vector of capacity 4
  // add 32 bytes.
  std::size_t bytes = sizeof e + 64 + e.function.capacity() + e.args.capacity() * sizeof(e.args[0]);
  if (e.record) bytes += e.record->capacity();
  for (const auto& x : e.extras) bytes += sizeof x + x.capacity();
  for (const auto& t : e.texts) bytes += sizeof t + (t ? t->capacity() : 0);
  return bytes;
}

}  // namespace

CallLog& CallLog::Get() {
  // Never destroyed: threads of the library may still log during exit.
  static CallLog* log = new CallLog;
  return *log;
}

bool CallLog::Commit(std::shared_ptr<CallEntry> entry) {
  std::lock_guard lock(mu_);
  bool fail = false;
  // A planned failure is used up whether or not the entry is kept, so it also counts before the
  // first Clear or Reset.
  if (auto it = failures_.find(entry->function); it != failures_.end() && it->second > 0) {
    --it->second;
    fail = true;
  }
  if (keep_.load()) {
    const std::size_t bytes = Footprint(*entry);
    entries_.Add(std::move(entry), bytes);
  }
  return fail;
}

// Locked because Find copies result out of this same shared entry.
void CallLog::SetResult(CallEntry& entry, std::int64_t result) {
  std::lock_guard lock(mu_);
  entry.result = result;
}

void CallLog::PlanFailure(const std::string& function, int count) {
  std::lock_guard lock(mu_);
  // Plans add up: planning 1 twice makes the next two calls of that function fail.
  failures_[function] += count;
}

int CallLog::Count(const char* function) {
  std::lock_guard lock(mu_);
  int n = 0;
  entries_.ForEach([&](const std::shared_ptr<CallEntry>& e) {
    // A null name counts every kept entry.
    n += (function == nullptr || e->function == function) ? 1 : 0;
  });
  return n;
}

bool CallLog::Find(const char* function, int index, DaDedTestCall* out) {
  if (out == nullptr) return false;
  std::lock_guard lock(mu_);
  std::vector<std::shared_ptr<CallEntry>> matches;
  entries_.ForEach([&](const std::shared_ptr<CallEntry>& e) {
    if (function == nullptr || e->function == function) matches.push_back(e);
  });
  // Negative indexes count back from the newest match: -1 with 5 matches becomes 4.
  if (index < 0) index += static_cast<int>(matches.size());
  if (index < 0 || index >= static_cast<int>(matches.size())) return false;
  const std::shared_ptr<CallEntry>& found = matches[static_cast<std::size_t>(index)];
  entries_.Lend(found);  // the pointers handed out stay valid until a clear
  const CallEntry& e = *found;
  *out = DaDedTestCall{};
  out->sequence = e.sequence;
  out->function = e.function.c_str();
  // Only up to 4 arguments, extras and texts reach the output; the rest are left out.
  out->argCount = static_cast<int>(std::min<std::size_t>(e.args.size(), 4));
  for (int i = 0; i < out->argCount; ++i) out->args[i] = e.args[static_cast<std::size_t>(i)];
  out->result = e.result;
  if (e.record) {
    out->record = e.record->data();
    out->recordSize = static_cast<unsigned>(e.record->size());
  }
  out->extraCount = static_cast<int>(std::min<std::size_t>(e.extras.size(), 4));
  for (int i = 0; i < out->extraCount; ++i) {
    out->extra[i] = e.extras[static_cast<std::size_t>(i)].data();
    out->extraSize[i] = static_cast<unsigned>(e.extras[static_cast<std::size_t>(i)].size());
  }
  out->textCount = static_cast<int>(std::min<std::size_t>(e.texts.size(), 4));
  for (int i = 0; i < out->textCount; ++i) {
    const auto& t = e.texts[static_cast<std::size_t>(i)];
    out->text[i] = t ? t->c_str() : nullptr;
  }
  return true;
}

void CallLog::Clear() {
  std::lock_guard lock(mu_);
  entries_.Clear();
  // Clearing also switches keeping on, so calls are logged from the test control's first Clear.
  keep_ = true;
}

void CallLog::Reset() {
  std::lock_guard lock(mu_);
  entries_.Clear();
  failures_.clear();
  keep_ = true;
}

LoggedCall::LoggedCall(const char* function) : entry_(std::make_shared<CallEntry>()) {
  // The number is drawn at construction, so it orders calls by when they were set up, not when
  // they were committed.
  entry_->sequence = CallLog::Get().NextSequence();
  entry_->function = function;
}

LoggedCall& LoggedCall::Arg(std::int64_t value) {
  if (!committed_) entry_->args.push_back(value);
  return *this;
}

LoggedCall& LoggedCall::Record(const void* data, std::size_t size) {
  if (!committed_ && data != nullptr) {
    const auto* b = static_cast<const std::uint8_t*>(data);
    // A second Record replaces the first.
    entry_->record.emplace(b, b + size);
  }
  return *this;
}

LoggedCall& LoggedCall::Extra(const void* data, std::size_t size) {
  if (!committed_ && data != nullptr) {
    const auto* b = static_cast<const std::uint8_t*>(data);
    entry_->extras.emplace_back(b, b + size);
  }
  return *this;
}

LoggedCall& LoggedCall::Text(const char* text) {
  if (!committed_) {
    entry_->texts.push_back(text ? std::optional<std::string>(text) : std::nullopt);
  }
  return *this;
}

bool LoggedCall::Begin() {
  // A repeated Begin answers success without consulting planned failures again.
  if (committed_) return true;
  committed_ = true;
  return !CallLog::Get().Commit(entry_);
}

void LoggedCall::Finish(std::int64_t result) {
  // Finish without Begin still logs the call but drops a planned failure's answer.
  if (!committed_) Begin();
  CallLog::Get().SetResult(*entry_, result);
}

}  // namespace daded_standin
