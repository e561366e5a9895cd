/*
 * Answers the simulated parameter calls from per-device records in one process-wide store guarded
 * by mu_. Each call first uses up any failure planned for its type. It then finds the device of
 * the logged-in handle through DeviceOf, which on first use parses that profile's "params" and IP
 * sections and caches a broken result. Query and QueryEx read current records, default records or
 * a test-planned answer. Set checks records by their own size words, merges them into the current
 * set and keeps a copy for LastSet. Query and SearchCameras build copies under the lock and call
 * back after releasing it.
 */
#include "platform/daded/param_store.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "platform/daded/library_state.h"

namespace daded_standin {
namespace {

// The channel mask holds 256 bits, one per channel, after a 4-byte leading word that Query skips.
constexpr int kMaskBytes = 32;
constexpr std::int32_t kMaxSetItems = 65536;

// Reads a little-endian word; used for the size word at byte 0 and the channel word at byte 4.
std::uint32_t LoadLe32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void StoreLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The channel word a device writes into the record of a one-channel answer.
std::uint32_t ChannelWord(unsigned channel) {
  // Channels 0..31 get a single bit, so channel 3 gives 0x00000008; higher channels get the offset
  // form, so channel 40 gives 0xFFFF0028.
  return channel < 32 ? 1u << channel : 0xFFFF0000u + channel;
}

// The channel a one-record set names: one low bit, or 0xFFFF0000 + c.
std::optional<std::size_t> ChannelOfWord(std::uint32_t word) {
  // A single set bit names channel 0..31 by its position: 0x20 gives 5.
  if (word != 0 && (word & (word - 1)) == 0) return static_cast<std::size_t>(__builtin_ctz(word));
  // The offset form is accepted only for channels 32..255, so 0xFFFF0003 is refused; this mirrors
  // ChannelWord.
  if ((word & 0xFFFF0000u) == 0xFFFF0000u && (word & 0xFFFFu) >= 32 && (word & 0xFFFFu) < 256) {
    return word & 0xFFFFu;
  }
  return std::nullopt;
}

// A zero record of `size` bytes with its size word.
std::vector<std::uint8_t> ZeroRecord(std::size_t size) {
  std::vector<std::uint8_t> r(size, 0);
  // Records under 4 bytes have no room for the size word and stay all zero.
  if (size >= 4) StoreLe32(r.data(), static_cast<std::uint32_t>(size));
  return r;
}

// The record cut or zero-padded to `size` bytes.
std::vector<std::uint8_t> Fitted(const std::vector<std::uint8_t>& r, std::size_t size) {
  std::vector<std::uint8_t> out(size, 0);
  std::memcpy(out.data(), r.data(), std::min(size, r.size()));
  return out;
}

// Delivered to a callback: never shorter than what the request reads.
std::vector<std::uint8_t> Padded(const std::vector<std::uint8_t>& r, std::size_t size) {
  // A record longer than the request is passed whole, and a shorter one is zero-padded. A 12-byte
  // record asked for as 8 bytes stays 12 bytes.
  return Fitted(r, std::max(size, r.size()));
}

unsigned DeviceChannels(const DeviceProfile& profile) {
  // A channelNum of 0 still counts as one channel.
  return std::max(1u, static_cast<unsigned>(profile.info.channelNum));
}

std::shared_ptr<const DeviceProfile> LoggedInProfile(DaDedHandle login) {
  auto connection = LibraryState::Get().Find(login);
  return connection ? connection->LoggedInProfile() : nullptr;
}

// Fills the test-control view of a record set. info gets the sizes and counts, with itemSize taken
// from the first item or 0 when there are none. The block and the items each get as much as their
// capacity holds, with items packed end to end. Null destinations are skipped.
void CopyOut(const ParamRecordSet& set, std::uint32_t setCount, std::int32_t type,
             DaDedTestParamRecords* info, void* block, unsigned blockCapacity, void* items,
             unsigned itemsCapacity) {
  const std::uint32_t itemSize =
      set.items.empty() ? 0 : static_cast<std::uint32_t>(set.items.front().size());
  if (info) {
    *info = DaDedTestParamRecords{};
    info->type = type;
    info->blockSize = static_cast<std::uint32_t>(set.block.size());
    info->itemSize = itemSize;
    info->itemCount = static_cast<std::uint32_t>(set.items.size());
    info->setCount = setCount;
  }
  if (block)
    std::memcpy(block, set.block.data(), std::min<std::size_t>(blockCapacity, set.block.size()));
  if (items) {
    auto* out = static_cast<std::uint8_t*>(items);
    // Copying stops quietly when itemsCapacity runs out, so a record at the cut is only partly
    // written.
    std::size_t left = itemsCapacity;
    for (const auto& item : set.items) {
      const std::size_t n = std::min(left, item.size());
      std::memcpy(out, item.data(), n);
      out += n;
      left -= n;
    }
  }
}

}  // namespace

ParamStore& ParamStore::Get() {
  // Never destroyed, like the rest of the library's state.
  static ParamStore* store = new ParamStore;
  return *store;
}

// A device is created on the first call for a profile object. A profile loaded again as a new
// object has a new address and so starts with fresh records.
ParamStore::Device* ParamStore::DeviceOf(DaDedHandle login) {
  std::shared_ptr<const DeviceProfile> profile = LoggedInProfile(login);
  if (!profile) return nullptr;
  auto it = devices_.find(profile.get());
  if (it == devices_.end()) {
    Device device;
    device.profile = profile;
    // created orders the devices of one profile name, so that Read can pick the newest.
    device.created = ++nextCreated_;
    std::string error;
    // A profile whose JSON is not an object parses as having no "params"; it is not treated as
    // broken.
    device.broken = !ParseParamSection(
        profile->json.isObject() ? profile->json["params"] : Json::Value(), &device.types, &error);
    if (!device.broken) {
      // The IP sections are read only after "params" parsed, and they get the same types map.
      device.broken = !ReadIpSections(*profile, &device.ipNetwork, &device.types, &error);
    }
    it = devices_.emplace(profile.get(), std::move(device)).first;
  }
  // A broken device stays cached, so the parse is not retried and every call for that profile
  // fails until Reset.
  return it->second.broken ? nullptr : &it->second;
}

// Uses up one planned failure: with two planned, the next two calls fail and the third proceeds.
// The entry is erased when it reaches zero.
bool ParamStore::TakeFailure(std::int32_t type) {
  auto it = failures_.find(type);
  if (it == failures_.end() || it->second <= 0) return false;
  if (--it->second == 0) failures_.erase(it);
  return true;
}

bool ParamStore::Query(DaDedHandle login, const DaDedQueryParamRequest& request,
                       ParamSource source) {
  // Sizes are checked before the lock, so a malformed request does not use up a planned failure.
  if (request.blockSize < 0 || request.itemSize < 0 ||
      static_cast<std::uint32_t>(request.blockSize) > kMaxParamRecordSize ||
      static_cast<std::uint32_t>(request.itemSize) > kMaxParamRecordSize) {
    return false;
  }
  // Each part needs both a size and a callback. A request with neither still uses up a planned
  // failure and returns true.
  const bool wantBlock = request.blockSize > 0 && request.blockCallback != nullptr;
  const bool wantItems = request.itemSize > 0 && request.itemCallback != nullptr;
  std::vector<std::uint8_t> block;
  std::vector<std::vector<std::uint8_t>> items;
  {
    std::lock_guard lock(mu_);
    if (TakeFailure(request.type)) return false;
    Device* device = DeviceOf(login);
    if (!device) return false;
    auto t = device->types.find(request.type);
    const ParamRecordSet* set = nullptr;
    if (t != device->types.end()) {
      set = source == ParamSource::kDefaults ? &t->second.defaults : &t->second.current;
    }
    // The cursor walks one planned byte string across the block and then each item, in that order.
    std::size_t cursor = 0;
    // A planned answer replaces the device's records and ignores the mask. It gives answerItems_
    // records of itemSize each, zero past the answer's end.
    if (answering_) {
      if (wantBlock) block = TakeAnswer(static_cast<std::size_t>(request.blockSize), &cursor);
      for (std::size_t i = 0; wantItems && i < answerItems_; ++i) {
        items.push_back(TakeAnswer(static_cast<std::size_t>(request.itemSize), &cursor));
      }
    } else if (wantBlock) {
      // Without a stored block, the callback still gets a zero record of the requested size with
      // its size word.
      block = set && !set->block.empty() ? Padded(set->block, request.blockSize)
                                         : ZeroRecord(request.blockSize);
    }
    if (wantItems && !answering_) {
      // Only a callback query with items reads the mask: block-only pages
      // put their block buffer there instead.
      std::uint8_t mask[kMaskBytes];
      std::memset(mask, 0xFF, sizeof mask);
      if (request.channelMask) {
        // The first 4 bytes of the mask buffer are skipped and the next 32 are read, so the buffer
        // holds 36 bytes. A null mask selects all channels.
        std::memcpy(mask, static_cast<const std::uint8_t*>(request.channelMask) + 4, sizeof mask);
      }
      // Only an all-ones mask selects records past channel 255.
      const bool all =
          std::all_of(mask, mask + kMaskBytes, [](std::uint8_t b) { return b == 0xFF; });
      int selected = 0;
      for (std::uint8_t b : mask) selected += __builtin_popcount(b);
      // A type with no records yields one zero record per device channel.
      const std::size_t count = set ? set->items.size() : DeviceChannels(*device->profile);
      for (std::size_t i = 0; i < count; ++i) {
        if (!all && (i >= kMaskBytes * 8 || (mask[i / 8] & (1u << (i % 8))) == 0)) continue;
        std::vector<std::uint8_t> r =
            set ? Padded(set->items[i], request.itemSize) : ZeroRecord(request.itemSize);
        // When exactly one channel is asked for, its record gets that channel's word at byte 4, so
        // channel 2 gets 0x00000004.
        if (!all && selected == 1 && r.size() >= 8) {
          StoreLe32(r.data() + 4, ChannelWord(static_cast<unsigned>(i)));
        }
        items.push_back(std::move(r));
      }
    }
  }
  // The callbacks receive pointers into local copies, valid only for the duration of the call.
  if (wantBlock) request.blockCallback(block.data(), request.user);
  for (const auto& r : items) request.itemCallback(r.data(), request.user);
  return true;
}

// Fills the caller's buffers instead of calling back: blockSize bytes of block, and up to
// itemCount records of itemSize bytes packed end to end.
bool ParamStore::QueryEx(DaDedHandle login, const DaDedQueryParamExRequest& request,
                         ParamSource source) {
  const bool wantBlock = request.blockBuffer != nullptr && request.blockSize > 0;
  const bool wantItems =
      request.itemBuffer != nullptr && request.itemSize > 0 && request.itemCount > 0;
  if (request.blockSize < 0 || request.itemSize < 0 || request.itemCount < 0 ||
      static_cast<std::uint32_t>(request.blockSize) > kMaxParamRecordSize ||
      static_cast<std::uint32_t>(request.itemSize) > kMaxParamRecordSize ||
      (!wantBlock && !wantItems)) {
    // Unlike Query, a request that asks for neither part is refused.
    return false;
  }
  std::lock_guard lock(mu_);
  if (TakeFailure(request.type)) return false;
  Device* device = DeviceOf(login);
  if (!device) return false;
  auto t = device->types.find(request.type);
  const ParamRecordSet* set = nullptr;
  if (t != device->types.end()) {
    set = source == ParamSource::kDefaults ? &t->second.defaults : &t->second.current;
  }
  std::size_t cursor = 0;
  if (wantBlock) {
    // The block is Fitted rather than Padded, so a stored block longer than blockSize is cut to
    // fit the buffer.
    const auto r = answering_ ? TakeAnswer(static_cast<std::size_t>(request.blockSize), &cursor)
                   : set && !set->block.empty() ? Fitted(set->block, request.blockSize)
                                                : ZeroRecord(request.blockSize);
    std::memcpy(request.blockBuffer, r.data(), r.size());
  }
  if (wantItems && answering_) {
    // The planned answer gives at most itemCount records, and slots past them are left untouched.
    const std::size_t n = std::min<std::size_t>(answerItems_, request.itemCount);
    auto* out = static_cast<std::uint8_t*>(request.itemBuffer);
    for (std::size_t i = 0; i < n; ++i) {
      const auto r = TakeAnswer(static_cast<std::size_t>(request.itemSize), &cursor);
      std::memcpy(out + i * static_cast<std::size_t>(request.itemSize), r.data(), r.size());
    }
  } else if (wantItems) {
    // Without records for the type, it gives one zero record per channel, up to itemCount; the
    // mask plays no part here.
    const std::size_t available = set ? set->items.size() : DeviceChannels(*device->profile);
    const std::size_t n =
        std::min<std::size_t>(available, static_cast<std::size_t>(request.itemCount));
    auto* out = static_cast<std::uint8_t*>(request.itemBuffer);
    for (std::size_t i = 0; i < n; ++i) {
      // Fitted keeps each copy exactly itemSize bytes, matching the stride.
      const auto r = set ? Fitted(set->items[i], request.itemSize) : ZeroRecord(request.itemSize);
      std::memcpy(out + i * static_cast<std::size_t>(request.itemSize), r.data(), r.size());
    }
  }
  return true;
}

bool ParamStore::Set(DaDedHandle login, const DaDedSetParamRequest& request) {
  const bool hasItems = request.items != nullptr && request.itemCount > 0;
  // A block or at least one item is needed, and itemCount must be in 0..65536.
  if (request.block == nullptr && !hasItems) return false;
  if (request.itemCount < 0 || request.itemCount > kMaxSetItems) return false;
  // Every size comes from the record's own size word.
  ParamRecordSet sent;
  if (request.block) {
    const auto* b = static_cast<const std::uint8_t*>(request.block);
    // The block's length is its own size word, so the caller's buffer must hold that many bytes.
    const std::uint32_t size = LoadLe32(b);
    if (size < 4 || size > kMaxParamRecordSize) return false;
    sent.block.assign(b, b + size);
  }
  if (hasItems) {
    const auto* p = static_cast<const std::uint8_t*>(request.items);
    // The first item's size word sets the stride, and every item must carry the same word. Three
    // 20-byte items span 60 bytes, each starting 14 00 00 00.
    const std::uint32_t size = LoadLe32(p);
    if (size < 4 || size > kMaxParamRecordSize) return false;
    for (std::int32_t i = 0; i < request.itemCount; ++i) {
      const std::uint8_t* r = p + static_cast<std::size_t>(i) * size;
      if (LoadLe32(r) != size) return false;
      sent.items.emplace_back(r, r + size);
    }
  }
  // Records are copied before the lock, and only a request that passed these checks uses up a
  // planned failure.
  std::lock_guard lock(mu_);
  if (TakeFailure(request.type)) return false;
  Device* device = DeviceOf(login);
  if (!device) return false;
  if (request.type == kIpReaddressParamType) {
    // A command to a camera on the network, not a record the recorder keeps.
    if (!sent.block.empty() || sent.items.size() != 1 ||
        !device->ipNetwork.Readdress(sent.items.front())) {
      return false;
    }
    // After a readdress, each current IP channel record goes through Resolve again.
    if (auto ip = device->types.find(kIpChannelParamType); ip != device->types.end()) {
      for (auto& r : ip->second.current.items) device->ipNetwork.Resolve(r);
    }
    // A readdress is counted and kept for LastSet but stored as no record.
    NoteSet(*device, request.type, std::move(sent));
    return true;
  }
  // added lets the refusals below erase a type that this call created.
  auto [it, added] = device->types.try_emplace(request.type);
  ParamTypeRecords& t = it->second;
  const std::uint32_t itemSize =
      sent.items.empty() ? 0 : static_cast<std::uint32_t>(sent.items.front().size());
  // A size the device has not got yet is established by this set.
  if (!sent.block.empty() && t.blockSize != 0 && sent.block.size() != t.blockSize) return false;
  if (itemSize != 0 && t.itemSize != 0 && itemSize != t.itemSize) return false;

  // Changes are made on a copy, so a refused placement leaves current as it was.
  ParamRecordSet next = t.current;
  if (!sent.block.empty()) next.block = sent.block;
  if (request.type == kIpChannelParamType && !sent.items.empty()) {
    // Every IP channel record goes to the channel its channel word names.
    if (!IpNetwork::PlaceChannelRecords(sent.items, &next.items)) {
      if (added) device->types.erase(it);
      return false;
    }
    for (auto& r : next.items) device->ipNetwork.Resolve(r);
  } else if (sent.items.size() == 1 && next.items.size() > 1) {
    // One record while the device holds several: its channel word says which.
    const auto channel = ChannelOfWord(LoadLe32(sent.items.front().data() + 4));
    // The channel word needs bytes 4..7, so items under 8 bytes are refused; a word naming channel
    // 5 on a device with 4 records is refused too.
    if (itemSize < 8 || !channel || *channel >= next.items.size()) {
      if (added) device->types.erase(it);
      return false;
    }
    next.items[*channel] = sent.items.front();
  } else {
    // Sent items overwrite from the start, and the list grows if needed. Three sent onto two
    // stored leave the three sent; two sent onto five stored replace the first two.
    if (next.items.size() < sent.items.size()) next.items.resize(sent.items.size());
    std::copy(sent.items.begin(), sent.items.end(), next.items.begin());
  }
  // The first block sets blockSize and, when the defaults have no block, a zero default of that
  // size.
  if (t.blockSize == 0 && !sent.block.empty()) {
    t.blockSize = static_cast<std::uint32_t>(sent.block.size());
    if (t.defaults.block.empty()) t.defaults.block = ZeroRecord(t.blockSize);
  }
  if (t.itemSize == 0 && itemSize != 0) {
    t.itemSize = itemSize;
    // Zero default items are made one per current item, so the defaults match the list this set
    // produced.
    if (t.defaults.items.empty()) t.defaults.items.assign(next.items.size(), ZeroRecord(itemSize));
  }
  t.current = std::move(next);
  NoteSet(*device, request.type, std::move(sent));
  return true;
}

// setCounts is per device, but lastSets_ is shared, so LastSet shows a type's latest set from any
// device, with that device's count.
void ParamStore::NoteSet(Device& device, std::int32_t type, ParamRecordSet sent) {
  const std::uint32_t count = ++device.setCounts[type];
  LastSetRecords& last = lastSets_[type];
  last.records = std::move(sent);
  last.setCount = count;
}

bool ParamStore::SearchCameras(DaDedHandle login, const DaDedTemporaryQueryRequest& request) {
  // Only the camera-search type with a 4-byte input, a callback and a sane item size is served.
  if (request.type != kCameraSearchType || request.itemCallback == nullptr ||
      request.input == nullptr || request.inputSize != sizeof(std::uint32_t) ||
      request.itemSize == 0 || request.itemSize > kMaxParamRecordSize) {
    return false;
  }
  std::vector<std::vector<std::uint8_t>> found;
  {
    std::lock_guard lock(mu_);
    Device* device = DeviceOf(login);
    if (!device) return false;
    // The recorder answers only to its own key.
    if (LoadLe32(static_cast<const std::uint8_t*>(request.input)) !=
        device->profile->info.userKey) {
      return false;
    }
    for (const auto& r : device->ipNetwork.SearchRecords()) {
      // Each found record is padded to itemSize, never cut.
      found.push_back(Padded(r, request.itemSize));
    }
  }
  for (const auto& r : found) request.itemCallback(r.data(), request.user);
  return true;
}

// Dropping every device makes each profile parse again on its next use; nextCreated_ keeps
// counting.
void ParamStore::Reset() {
  std::lock_guard lock(mu_);
  answering_ = false;
  answer_.clear();
  answerItems_ = 0;
  devices_.clear();
  failures_.clear();
  lastSets_.clear();
}

// Copies the bytes; a null pointer or a negative itemCount turns planned answers off. Each later
// query reads the same answer from its start.
void ParamStore::SetAnswer(const void* bytes, unsigned length, int itemCount) {
  std::lock_guard lock(mu_);
  answering_ = bytes != nullptr && itemCount >= 0;
  const auto* b = static_cast<const std::uint8_t*>(bytes);
  answer_.assign(b, answering_ ? b + length : b);
  answerItems_ = answering_ ? static_cast<std::size_t>(itemCount) : 0;
}

std::vector<std::uint8_t> ParamStore::TakeAnswer(std::size_t size, std::size_t* cursor) const {
  std::vector<std::uint8_t> r(size, 0);
  // n is what is left after the cursor, capped at size. A 10-byte answer read as two 8-byte
  // records gives 8 bytes, then 2 bytes and 6 zeros.
  const std::size_t n = std::min(size, answer_.size() - std::min(*cursor, answer_.size()));
  if (n > 0) std::memcpy(r.data(), answer_.data() + *cursor, n);
  *cursor += n;
  return r;
}

void ParamStore::FailType(std::int32_t type, int count) {
  // Planned failures add up: FailType(t, 2) twice makes the next four calls on t fail.
  if (count <= 0) return;
  std::lock_guard lock(mu_);
  failures_[type] += count;
}

bool ParamStore::LastSet(std::int32_t type, DaDedTestParamRecords* info, void* block,
                         unsigned blockCapacity, void* items, unsigned itemsCapacity) {
  std::lock_guard lock(mu_);
  auto it = lastSets_.find(type);
  // False until some device has taken a set of this type since the last Reset.
  if (it == lastSets_.end()) return false;
  CopyOut(it->second.records, it->second.setCount, type, info, block, blockCapacity, items,
          itemsCapacity);
  return true;
}

bool ParamStore::Read(const std::string& profile, std::int32_t type, ParamSource source,
                      DaDedTestParamRecords* info, void* block, unsigned blockCapacity, void* items,
                      unsigned itemsCapacity) {
  std::lock_guard lock(mu_);
  const Device* newest = nullptr;
  // One profile name may have several device entries, so the most recently created one is used. A
  // broken newest device answers false even when an older one parsed.
  for (const auto& [key, device] : devices_) {
    if (device.profile->name == profile && (!newest || device.created > newest->created)) {
      newest = &device;
    }
  }
  if (!newest || newest->broken) return false;
  auto t = newest->types.find(type);
  if (t == newest->types.end()) return false;
  // setCount is 0 for a type never set on that device.
  auto count = newest->setCounts.find(type);
  CopyOut(source == ParamSource::kDefaults ? t->second.defaults : t->second.current,
          count == newest->setCounts.end() ? 0 : count->second, type, info, block, blockCapacity,
          items, itemsCapacity);
  return true;
}

}  // namespace daded_standin
