#include "platform/daded/call_log.h"

#include <algorithm>

namespace daded_standin {

CallLog& CallLog::Get() {
  // Never destroyed: threads of the library may still log during exit.
  static CallLog* log = new CallLog;
  return *log;
}

bool CallLog::Commit(std::shared_ptr<CallEntry> entry) {
  std::lock_guard lock(mu_);
  bool fail = false;
  if (auto it = failures_.find(entry->function); it != failures_.end() && it->second > 0) {
    --it->second;
    fail = true;
  }
  if (keep_.load()) entries_.push_back(std::move(entry));
  return fail;
}

void CallLog::SetResult(CallEntry& entry, std::int64_t result) {
  std::lock_guard lock(mu_);
  entry.result = result;
}

void CallLog::PlanFailure(const std::string& function, int count) {
  std::lock_guard lock(mu_);
  failures_[function] += count;
}

int CallLog::Count(const char* function) {
  std::lock_guard lock(mu_);
  int n = 0;
  for (const auto& e : entries_) n += (function == nullptr || e->function == function) ? 1 : 0;
  return n;
}

bool CallLog::Find(const char* function, int index, DaDedTestCall* out) {
  if (out == nullptr) return false;
  std::lock_guard lock(mu_);
  std::vector<const CallEntry*> matches;
  for (const auto& e : entries_) {
    if (function == nullptr || e->function == function) matches.push_back(e.get());
  }
  if (index < 0) index += static_cast<int>(matches.size());
  if (index < 0 || index >= static_cast<int>(matches.size())) return false;
  const CallEntry& e = *matches[static_cast<std::size_t>(index)];
  *out = DaDedTestCall{};
  out->sequence = e.sequence;
  out->function = e.function.c_str();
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
  entries_.clear();
  keep_ = true;
}

void CallLog::Reset() {
  std::lock_guard lock(mu_);
  entries_.clear();
  failures_.clear();
  keep_ = true;
}

LoggedCall::LoggedCall(const char* function) : entry_(std::make_shared<CallEntry>()) {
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
  if (committed_) return true;
  committed_ = true;
  return !CallLog::Get().Commit(entry_);
}

void LoggedCall::Finish(std::int64_t result) {
  if (!committed_) Begin();
  CallLog::Get().SetResult(*entry_, result);
}

}  // namespace daded_standin
