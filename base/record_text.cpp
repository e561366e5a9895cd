/*
 * Writes a record as JSON text straight from its field table, byte for byte what FieldsToJson
 * followed by Json::FastWriter would give. Each table gets a plan, built once and cached: its
 * gettable keys sorted as the writer orders them, grouped into runs of equal keys, each run's
 * quoted key written ahead of time. AppendObject walks the runs, picks for each key the last field
 * the get would write, merges in the caller's extra integer members by the tree's order and
 * precedence, and formats each value. Tables with custom hooks, and calls with more than four
 * extras, build the tree and write it instead.
 */
#include "base/record_text.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <vector>

#include "base/le_bytes.h"
#include "platform/sys/diag_log.h"

// FastWriter is the library's older interface, marked deprecated in some
// jsoncpp releases; the pages' answers are its text.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <json/writer.h>

namespace {

// jsoncpp orders an object's keys bytewise, a shorter key first on a tie.
bool KeyLess(std::string_view a, std::string_view b) {
  // Only the common prefix is compared, so "ch" and "chn" tie there and the length decides that
  // "ch" sorts first.
  const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  return c != 0 ? c < 0 : a.size() < b.size();
}

// One key a table's get may write: a field, or one kind of a schedule field.
struct Slot {
  std::string_view key;
  // Index into table.fields; a schedule field's kinds all share it.
  uint32_t field = 0;
  int kind = -1;  // schedule kind, or -1
};

// The slots of one key, with the key already written as `"key":`.
struct KeyRun {
  std::string_view key;
  // Built once in MakePlan, so each write appends the quoted key and colon without checking the
  // key's characters again.
  std::string written;
  // Half-open range [begin, end) of this key's slots in TablePlan::slots.
  uint32_t begin = 0;
  uint32_t end = 0;
};

struct TablePlan {
  bool viaTree = false;     // custom hooks somewhere: the tree writes it
  std::vector<Slot> slots;  // in key order, equal keys in table order
  std::vector<KeyRun> runs;
};

void AppendString(std::string& out, std::string_view text);

// Recurses into nested object tables, so a custom hook at any depth sends the whole outer table
// through the tree.
bool TextNeedsTree(const RecordTable& table) {
  for (uint32_t i = 0; i < table.fieldCount; ++i) {
    const FieldDesc& f = table.fields[i];
    if (f.kind == FieldKind::kCustom) return true;
    if (f.kind == FieldKind::kObject && TextNeedsTree(*f.sub)) return true;
  }
  return false;
}

std::unique_ptr<TablePlan> MakePlan(const RecordTable& table) {
  auto plan = std::make_unique<TablePlan>();
  plan->viaTree = TextNeedsTree(table);
  for (uint32_t i = 0; i < table.fieldCount; ++i) {
    const FieldDesc& f = table.fields[i];
    // A get never writes set-only fields, so they get no slot.
    if (f.access == FieldAccess::kSetOnly) continue;
    if (f.kind == FieldKind::kSchedule) {
      // A schedule field gives one slot per kind, each under the kind's own key but pointing at
      // the same field index.
      for (int k = 0; k < f.schedule->kindCount; ++k)
        plan->slots.push_back({f.schedule->kinds[k].key, i, k});
    } else if (f.kind != FieldKind::kCustom) {
      plan->slots.push_back({f.key, i, -1});
    }
  }
  // Stable, so fields sharing a key keep their table order inside the run, where AppendObject's
  // last-writer-wins pick matches the tree overwriting an earlier assignment.
  std::stable_sort(plan->slots.begin(), plan->slots.end(),
                   [](const Slot& a, const Slot& b) { return KeyLess(a.key, b.key); });
  // Groups consecutive equal keys: sorted keys a, b, b, c give runs [0,1), [1,3) and [3,4).
  for (uint32_t s = 0; s < plan->slots.size();) {
    KeyRun run;
    run.key = plan->slots[s].key;
    run.begin = s;
    while (s < plan->slots.size() && plan->slots[s].key == run.key) ++s;
    run.end = s;
    AppendString(run.written, run.key);
    run.written += ':';
    plan->runs.push_back(std::move(run));
  }
  return plan;
}

// Plans are made once per table and kept for the process's life (tables are
// constants of the pages' files).
const TablePlan& FindPlan(const RecordTable& table) {
  static std::shared_mutex mutex;
  // Allocated and never destroyed, so every plan reference handed out stays valid for the
  // process's life, exit included; map nodes do not move when others are inserted.
  static auto* plans = new std::map<const RecordTable*, std::unique_ptr<TablePlan>>();
  {
    std::shared_lock lock(mutex);
    auto it = plans->find(&table);
    if (it != plans->end()) return *it->second;
  }
  // Built without the lock; if another thread inserts the same table first, try_emplace keeps that
  // plan and drops this one, so each table has one plan.
  auto plan = MakePlan(table);
  std::unique_lock lock(mutex);
  return *plans->try_emplace(&table, std::move(plan)).first->second;
}

const TablePlan& PlanOf(const RecordTable& table) {
  // Most gets write one table after another of the same kind.
  thread_local const RecordTable* lastTable = nullptr;
  thread_local const TablePlan* lastPlan = nullptr;
  // The cached pointer cannot dangle because plans are never removed from the map.
  if (lastTable == &table) return *lastPlan;
  const TablePlan& plan = FindPlan(table);
  lastTable = &table;
  lastPlan = &plan;
  return plan;
}

// ---- values ----

template <class T>
void AppendNumber(std::string& out, T value) {
  // 24 bytes hold the decimal text of any 64-bit integer (at most 20 characters with its sign).
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

// The writer's text of a value, without its line feed.
void AppendWritten(std::string& out, const Json::Value& value) {
  // FastWriter ends its text with a line feed, stripped so the value can sit inside a larger
  // object.
  Json::FastWriter writer;
  std::string text = writer.write(value);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  out += text;
}
#pragma GCC diagnostic pop

bool IsPlain(char c) {
  const auto u = static_cast<unsigned char>(c);
  // Space through tilde, minus the two characters JSON must escape; these are written unchanged.
  return u >= 0x20 && u < 0x7F && c != '"' && c != '\\';
}

// Eight bytes of printable ASCII, none a quote or backslash.
bool IsPlainWord(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHigh = kOnes << 7;
  if ((word & kHigh) != 0) return false;
  // With no top bit set, subtracting 0x20 from each byte sets bit 7 of the lowest byte below 0x20,
  // and ~word keeps that bit, so the result is nonzero exactly when some byte, a zero included, is
  // a control character.
  if (((word - kOnes * 0x20) & ~word & kHigh) != 0) return false;  // below 0x20
  return !HasByte(word, '"') && !HasByte(word, '\\') && !HasByte(word, 0x7F);
}

// The length of the text up to its first zero (at most `size`), and whether
// it is all plain.
size_t TextLength(const char* text, size_t size, bool& plain) {
  size_t n = 0;
  // Stops at the first eight bytes that hold a zero or any non-plain byte; the byte loop resumes
  // there. With size 20 and "Camera1" then a zero, the first word already holds the zero, so the
  // byte loop counts from 0 and returns 7, plain.
  for (uint64_t word = 0; n + 8 <= size; n += 8) {
    std::memcpy(&word, text + n, 8);
    if (!IsPlainWord(word)) break;
  }
  // Every whole word skipped above was plain, so only bytes from n on can clear the flag.
  plain = true;
  // A text that fills all `size` bytes has no terminator and is taken in full.
  for (; n < size && text[n] != 0; ++n) plain = plain && IsPlain(text[n]);
  return n;
}

// Plain printable ASCII is written as it is; anything else as the writer
// escapes it.
void AppendText(std::string& out, std::string_view text, bool plain) {
  if (!plain) {
    // Anything outside the plain set goes through the writer so its escapes match the tree's.
    AppendWritten(out, Json::Value(text.data(), text.data() + text.size()));
    return;
  }
  out += '"';
  out += text;
  out += '"';
}

void AppendString(std::string& out, std::string_view text) {
  AppendText(out, text, std::all_of(text.begin(), text.end(), IsPlain));
}

bool AppendObject(const RecordTable& table, const uint8_t* record, const FieldContext& ctx,
                  std::string& out, std::span<const ExtraMember> leading,
                  std::span<const ExtraMember> trailing);

void AppendElement(const FieldDesc& f, const uint8_t* p, const FieldContext& ctx,
                   std::string& out) {
  switch (f.kind) {
    case FieldKind::kU8:
      // Small unsigned types are printed as int so their value comes out as a number.
      AppendNumber(out, static_cast<int>(p[0]));
      return;
    case FieldKind::kU16:
      AppendNumber(out, static_cast<int>(LoadLe16(p)));
      return;
    case FieldKind::kU32:
      AppendNumber(out, LoadLe32(p));
      return;
    case FieldKind::kI8:
      // Cast to the signed width first so the sign extends: byte 0xFF writes -1.
      AppendNumber(out, static_cast<int>(static_cast<int8_t>(p[0])));
      return;
    case FieldKind::kI16:
      AppendNumber(out, static_cast<int>(static_cast<int16_t>(LoadLe16(p))));
      return;
    case FieldKind::kI32:
      AppendNumber(out, static_cast<int32_t>(LoadLe32(p)));
      return;
    case FieldKind::kText: {
      const char* begin = reinterpret_cast<const char*>(p);
      bool plain = true;
      const size_t n = TextLength(begin, f.size, plain);
      AppendText(out, {begin, n}, plain);
      return;
    }
    case FieldKind::kBits: {
      // Loads f.size little-endian bytes, masks them and shifts the mask's lowest bit down to bit
      // 0: mask 0x02 on byte 0x03 gives 1.
      const uint32_t v = (LoadLe(p, f.size) & f.mask) >> std::countr_zero(f.mask);
      // A four-byte field's value may exceed int, so it stays unsigned; narrower ones fit in int.
      if (f.size == 4)
        AppendNumber(out, v);
      else
        AppendNumber(out, static_cast<int>(v));
      return;
    }
    case FieldKind::kObject:
      AppendObject(*f.sub, p, ctx, out, {}, {});
      return;
    case FieldKind::kSchedule:
    case FieldKind::kCustom:
      break;  // never an element
  }
  out += "null";
}

void AppendRow(const FieldDesc& f, const uint8_t* p, uint32_t n, const FieldContext& ctx,
               std::string& out) {
  out += '[';
  const uint32_t stride = FieldStride(f);
  for (uint32_t j = 0; j < n; ++j) {
    if (j != 0) out += ',';
    if (f.form == ArrayForm::kItem) out += "{\"item\":";
    // Widened to size_t before multiplying so the byte offset is not computed in 32 bits.
    AppendElement(f, p + size_t{j} * stride, ctx, out);
    if (f.form == ArrayForm::kItem) out += '}';
  }
  out += ']';
}

void AppendField(const FieldDesc& f, const Slot& slot, const uint8_t* record,
                 const FieldContext& ctx, std::string& out) {
  const uint8_t* p = record + f.offset;
  // A schedule slot writes one kind of the schedule as a tree from WeekScheduleToJson, formatted
  // by the writer.
  if (slot.kind >= 0) {
    const ScheduleKind& k = f.schedule->kinds[slot.kind];
    AppendWritten(out, WeekScheduleToJson({p, SlotTableBytes(f.schedule->width)}, f.schedule->width,
                                          k.bit, k.loKey, k.hiKey));
    return;
  }
  if (f.count == 0) {
    AppendElement(f, p, ctx, out);
    return;
  }
  // The element count may depend on the context, so it is taken on each call; every row uses the
  // same count.
  const uint32_t n = ElementCount(f, ctx);
  if (f.rows == 0) {
    AppendRow(f, p, n, ctx, out);
    return;
  }
  // A two-dimensional field is an array of f.rows rows, each of n elements, FieldRowStride bytes
  // apart.
  out += '[';
  const uint32_t rowStride = FieldRowStride(f);
  for (uint32_t r = 0; r < f.rows; ++r) {
    if (r != 0) out += ',';
    AppendRow(f, p + size_t{r} * rowStride, n, ctx, out);
  }
  out += ']';
}

// Whether a get writes the field for this record.
bool Writes(const FieldDesc& f, std::span<const uint8_t> whole, const FieldContext& ctx) {
  if (f.getIf != nullptr && !f.getIf(whole, ctx)) return false;
  // An array with zero elements is left out when omitEmpty is set; schedules are exempt.
  if (f.count != 0 && f.omitEmpty && f.kind != FieldKind::kSchedule && ElementCount(f, ctx) == 0)
    return false;
  return true;
}

void AppendKey(std::string& out, std::string_view key, bool& first) {
  out += first ? "" : ",";
  first = false;
  AppendString(out, key);
  out += ':';
}

// The tree's way, for tables with custom hooks.
bool AppendViaTree(const RecordTable& table, const uint8_t* record, const FieldContext& ctx,
                   std::string& out, std::span<const ExtraMember> leading,
                   std::span<const ExtraMember> trailing) {
  Json::Value object(Json::objectValue);
  // Leading extras go in first so a field of the same key overwrites them; trailing ones go in
  // last so they overwrite the field.
  for (const ExtraMember& m : leading) object[m.key] = static_cast<Json::Int64>(m.value);
  if (!FieldsToJson(table, {record, table.size}, object, ctx)) return false;
  for (const ExtraMember& m : trailing) object[m.key] = static_cast<Json::Int64>(m.value);
  AppendWritten(out, object);
  return true;
}

bool AppendObject(const RecordTable& table, const uint8_t* record, const FieldContext& ctx,
                  std::string& out, std::span<const ExtraMember> leading,
                  std::span<const ExtraMember> trailing) {
  const TablePlan& plan = PlanOf(table);
  if (plan.viaTree) return AppendViaTree(table, record, ctx, out, leading, trailing);
  const std::span<const uint8_t> whole(record, table.size);

  // The extras, in key order (a later one of the same key wins, as in the tree).
  struct Extra {
    std::string_view key;
    int64_t value = 0;
    bool trailing = false;
  };
  // Pages pass one or two; more go through the tree.
  constexpr size_t kMaxExtras = 4;
  // Past four the fixed array would overflow, so the tree takes these calls.
  if (leading.size() + trailing.size() > kMaxExtras)
    return AppendViaTree(table, record, ctx, out, leading, trailing);
  std::array<Extra, kMaxExtras> extras;
  size_t extraCount = 0;
  for (const ExtraMember& m : leading) extras[extraCount++] = {m.key, m.value, false};
  for (const ExtraMember& m : trailing) extras[extraCount++] = {m.key, m.value, true};
  // Stable, so among equal keys leading extras stay ahead of trailing ones and each group keeps
  // call order.
  std::stable_sort(extras.begin(), extras.begin() + extraCount,
                   [](const Extra& a, const Extra& b) { return KeyLess(a.key, b.key); });

  out += '{';
  bool first = true;
  size_t e = 0;
  const auto appendExtra = [&](const Extra& x) {
    AppendKey(out, x.key, first);
    AppendNumber(out, x.value);
  };
  const std::vector<Slot>& slots = plan.slots;
  // Runs and sorted extras are merged like two sorted lists, so keys come out in the writer's
  // order.
  for (const KeyRun& run : plan.runs) {
    // The run of slots with this key: the last one written wins.
    const std::string_view key = run.key;
    const Slot* winner = nullptr;
    // The whole run is scanned, so the last slot whose field is written wins, as a later
    // assignment does in the tree.
    for (size_t i = run.begin; i < run.end; ++i) {
      if (Writes(table.fields[slots[i].field], whole, ctx)) winner = &slots[i];
    }
    // Extras before this key, and those of the same key.
    while (e < extraCount && KeyLess(extras[e].key, key)) appendExtra(extras[e++]);
    const Extra* sameLeading = nullptr;
    const Extra* sameTrailing = nullptr;
    while (e < extraCount && extras[e].key == key) {
      (extras[e].trailing ? sameTrailing : sameLeading) = &extras[e];
      ++e;
    }
    // Precedence for one key: a trailing extra beats the field, the field beats a leading extra,
    // and with none of them the key is left out.
    if (sameTrailing != nullptr) {
      appendExtra(*sameTrailing);
    } else if (winner != nullptr) {
      if (!first) out += ',';
      first = false;
      out += run.written;
      AppendField(table.fields[winner->field], *winner, record, ctx, out);
    } else if (sameLeading != nullptr) {
      appendExtra(*sameLeading);
    }
  }
  while (e < extraCount) {
    // Equal keys among the extras themselves: the last one wins.
    size_t last = e;
    while (last + 1 < extraCount && extras[last + 1].key == extras[e].key) ++last;
    // After the stable sort a key's trailing extras sit after its leading ones, so the last is the
    // one the tree keeps.
    appendExtra(extras[last]);
    e = last + 1;
  }
  out += '}';
  return true;
}

std::atomic<RecordTextObserver> g_observer{nullptr};
// Set while the observer runs on this thread, so its own FieldsToJsonText calls are not reported
// again.
thread_local bool t_observing = false;

}  // namespace

void SetRecordTextObserver(RecordTextObserver observer) { g_observer.store(observer); }

bool FieldsToJsonText(const RecordTable& table, std::span<const uint8_t> record,
                      const FieldContext& ctx, std::string& out,
                      std::span<const ExtraMember> leading, std::span<const ExtraMember> trailing) {
  // A record shorter than its table would be read past its end; refused with out untouched.
  if (record.size() < table.size) return false;
  const size_t before = out.size();
  // Exceptions, such as one from a custom hook on the tree path, are logged and become a false
  // return.
  try {
    if (AppendObject(table, record.data(), ctx, out, leading, trailing)) {
      const RecordTextObserver observer = g_observer.load(std::memory_order_relaxed);
      if (observer != nullptr && !t_observing) {
        t_observing = true;
        // The observer sees only the text this call appended.
        observer(table, record, ctx, leading, trailing, std::string_view(out).substr(before));
        t_observing = false;
      }
      return true;
    }
  } catch (...) {
    kyplat::LogCaught("record-text");
  }
  // Restores out on every failure, so a caller never sees a half-written object.
  out.resize(before);
  return false;
}

bool RecordsToJsonText(const RecordTable& table, const RecordList& records, const FieldContext& ctx,
                       bool withChannel, std::string& out) {
  const size_t before = out.size();
  out += '[';
  for (size_t i = 0; i < records.Count(); ++i) {
    if (i != 0) out += ',';
    // Passed as a leading extra, so a table field named ch would replace the index.
    const ExtraMember ch{"ch", static_cast<int64_t>(i)};
    if (!FieldsToJsonText(
            table, records.At(i), ctx, out,
            withChannel ? std::span<const ExtraMember>(&ch, 1) : std::span<const ExtraMember>())) {
      // One failing record drops the whole array, opening bracket included.
      out.resize(before);
      return false;
    }
  }
  // An empty list writes "[]" and the same line feed FastWriter ends with.
  out += "]\n";
  return true;
}
