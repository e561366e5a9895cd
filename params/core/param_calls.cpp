/*
 * Wraps the DaDed parameter queries and sets that pages use. A callback query points its request
 * at a ParamSink on this function's stack, and the three callbacks route arriving item records
 * into a RecordList (appended, or overwriting one channel's record) and the block into the
 * caller's span. The Ex query fills the page's own buffers directly instead. Every set goes
 * through SendParamSet, which sends a copy with each record's leading size word rewritten. Every
 * DaDed result passes through DeviceAnswered, which logs a failure once per call name, login and
 * type.
 */
#include "params/core/param_calls.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/le_bytes.h"
#include "params/core/channel_mask.h"
#include "platform/sys/diag_log.h"
#include "platform/sys/said_once.h"

// Appends each delivered record, which is why QueryParamRecords clears the list first; a sink
// without a list drops the record.
void ParamItemCallback(const void* record, void* user) {
  auto* sink = static_cast<ParamSink*>(user);
  if (sink && sink->items) sink->items->Append(record);
}

// Never grows the list, so a channel query only lands in a record that an earlier full query
// cached.
void ParamOneChannelCallback(const void* record, void* user) {
  auto* sink = static_cast<ParamSink*>(user);
  if (sink && sink->items) sink->items->OverwriteFromOneChannel(record, sink->channel);
}

// Copies exactly the sink's span size, whatever the device sent; blockArrived records that the
// callback ran.
void ParamBlockCallback(const void* block, void* user) {
  auto* sink = static_cast<ParamSink*>(user);
  if (!sink || !block || sink->block.empty()) return;
  std::memcpy(sink->block.data(), block, sink->block.size());
  sink->blockArrived = true;
}

namespace {

// Every parameter call's result passes here: a failure is logged by the
// call's name and the parameter type, never with the records, once per
// connection (a device that has no such page refuses it at every get).
bool DeviceAnswered(int result, DaDedHandle login, const char* call, int32_t type) {
  // The key includes the login handle, so a new connection logs the same failing call and type
  // again; result 0 is failure, any other value success.
  if (result == 0 && kyplat::FirstTimeSaid(std::string(call) + " " + std::to_string(login) + " " +
                                           std::to_string(type)))
    KY_LOG(kWarn, "device", "%s type %d failed (said once)", call, type);
  return result != 0;
}

bool RunQuery(DaDedHandle login, const QueryParamRequest& request, ParamValues values) {
  return values == ParamValues::kFactoryDefaults
             ? DeviceAnswered(DaDedQueryDefaultParam(login, &request, kDefaultParamMagic), login,
                              "DaDedQueryDefaultParam", request.type)
             : DeviceAnswered(DaDedQueryParam(login, &request), login, "DaDedQueryParam",
                              request.type);
}

// The block alone, the request's channel mask member pointing at `mask`.
bool QueryBlock(DaDedHandle login, int32_t type, std::span<uint8_t> block, const void* mask,
                ParamValues values) {
  // An empty block fails without calling DaDed.
  if (block.empty()) return false;
  // No item list and no item callback are set, so only the block is asked for.
  ParamSink sink{nullptr, block, false};
  QueryParamRequest request{};
  request.type = type;
  // The request points at locals and the caller's mask, all valid only until this function
  // returns.
  request.channelMask = mask;
  request.blockSize = static_cast<int32_t>(block.size());
  request.blockCallback = ParamBlockCallback;
  request.user = &sink;
  return RunQuery(login, request, values);
}

}  // namespace

bool QueryParamRecords(DaDedHandle login, int32_t type, RecordList& items, std::span<uint8_t> block,
                       ParamValues values) {
  items.Clear();
  const ChannelMask mask = MakeAllChannelsMask();
  ParamSink sink{&items, block, false};
  QueryParamRequest request{};
  request.type = type;
  request.channelMask = &mask;
  // Without a block span no block size or callback is set, so only item records are asked for.
  if (!block.empty()) {
    request.blockSize = static_cast<int32_t>(block.size());
    request.blockCallback = ParamBlockCallback;
  }
  request.itemSize = static_cast<int32_t>(items.RecordSize());
  request.itemCallback = ParamItemCallback;
  request.user = &sink;
  return RunQuery(login, request, values);
}

bool QueryParamBlock(DaDedHandle login, int32_t type, std::span<uint8_t> block,
                     ParamValues values) {
  const ChannelMask mask = MakeAllChannelsMask();
  return QueryBlock(login, type, block, &mask, values);
}

bool QueryParamBlockInMask(DaDedHandle login, int32_t type, std::span<uint8_t> block) {
  // The block's own buffer doubles as the channel mask, so the device reads whatever it holds as
  // the mask; this form always queries current values.
  return QueryBlock(login, type, block, block.data(), ParamValues::kCurrent);
}

bool QueryParamChannel(DaDedHandle login, int32_t type, int channel, RecordList& items) {
  const ChannelMask mask = MakeChannelMask(channel);
  // The channel rides in the sink so the callback knows which cached record to overwrite; unlike
  // QueryParamRecords, items is not cleared.
  ParamSink sink{&items, {}, false, channel};
  QueryParamRequest request{};
  request.type = type;
  request.channelMask = &mask;
  request.itemSize = static_cast<int32_t>(items.RecordSize());
  request.itemCallback = ParamOneChannelCallback;
  request.user = &sink;
  // Calls DaDedQueryParam directly rather than RunQuery, so this query never reads factory
  // defaults.
  return DeviceAnswered(DaDedQueryParam(login, &request), login, "DaDedQueryParam", type);
}

bool QueryParamBuffers(DaDedHandle login, int32_t type, std::span<uint8_t> block,
                       BlockSizeWord sizeWord, std::span<uint8_t> items, size_t itemSize,
                       ParamValues values) {
  // Zeroing first makes bytes the device leaves unfilled read as zero; the size word is written
  // after, or the fill would erase it.
  std::fill(block.begin(), block.end(), uint8_t{0});
  std::fill(items.begin(), items.end(), uint8_t{0});
  if (sizeWord == BlockSizeWord::kWrite && block.size() >= 4) {
    StoreLe32(block.data(), static_cast<uint32_t>(block.size()));
  }
  QueryParamExRequest request{};
  request.type = type;
  if (!block.empty()) {
    request.blockBuffer = block.data();
    request.blockSize = static_cast<int32_t>(block.size());
  }
  // Only whole records count: 100 bytes with itemSize 40 give itemCount 2 and leave the last 20
  // bytes zero; itemSize 0 or a buffer shorter than one record sends no item buffer.
  if (itemSize != 0 && items.size() >= itemSize) {
    request.itemBuffer = items.data();
    request.itemSize = static_cast<int32_t>(itemSize);
    request.itemCount = static_cast<int32_t>(items.size() / itemSize);
  }
  return values == ParamValues::kFactoryDefaults
             ? DeviceAnswered(DaDedQueryDefaultParamEx(login, &request, kDefaultParamMagic), login,
                              "DaDedQueryDefaultParamEx", type)
             : DeviceAnswered(DaDedQueryParamEx(login, &request), login, "DaDedQueryParamEx", type);
}

bool SendParamSet(DaDedHandle login, int32_t type, std::span<const uint8_t> block,
                  std::span<const uint8_t> items, size_t itemSize) {
  // Writes each record's size into its first four bytes, little-endian: with size 40 and 80 bytes,
  // offsets 0 and 40 both get 40; sizes under 4 leave the copy as it is.
  const auto withOwnSize = [](std::span<const uint8_t> records, size_t size) {
    std::vector<uint8_t> copy(records.begin(), records.end());
    if (size >= 4) {
      for (size_t at = 0; at + size <= copy.size(); at += size) {
        StoreLe32(copy.data() + at, static_cast<uint32_t>(size));
      }
    }
    return copy;
  };
  // itemSize 0 means no items and avoids dividing by zero; a partial trailing record is dropped by
  // first(count * itemSize).
  const size_t count = itemSize == 0 ? 0 : items.size() / itemSize;
  // The block counts as one record of its own length, so a 64-byte block goes out with 64 in its
  // first word.
  const std::vector<uint8_t> blockOut = withOwnSize(block, block.size());
  const std::vector<uint8_t> itemsOut = withOwnSize(items.first(count * itemSize), itemSize);
  SetParamRequest request{};
  request.type = type;
  // Empty buffers go as null pointers, and itemCount stays 0 without a whole record.
  request.block = blockOut.empty() ? nullptr : blockOut.data();
  if (count > 0) {
    request.items = itemsOut.data();
    request.itemCount = static_cast<int32_t>(count);
  }
  return DeviceAnswered(DaDedSetParam(login, &request), login, "DaDedSetParam", type);
}

bool SetParamRecords(DaDedHandle login, int32_t type, std::span<const uint8_t> block,
                     const RecordList* items) {
  // A null or empty list still sends the block, with no items.
  if (!items || items->Empty()) return SendParamSet(login, type, block, {}, 0);
  return SendParamSet(login, type, block,
                      std::span<const uint8_t>(items->Data(), items->Count() * items->RecordSize()),
                      items->RecordSize());
}

bool SetParamItems(DaDedHandle login, int32_t type, std::span<const uint8_t> items,
                   size_t itemSize) {
  return SendParamSet(login, type, {}, items, itemSize);
}

bool SetParamChannel(DaDedHandle login, int32_t type, std::span<uint8_t> record, int channel) {
  // The channel word sits at bytes 4 to 7, after the size word, so shorter records fail without
  // calling DaDed.
  if (record.size() < 8) return false;
  // Written into the caller's record itself, unlike the size word, which goes only into
  // SendParamSet's copy; the record is then sent as one item whose size is the whole span.
  StoreLe32(record.data() + 4, MakeChannelMaskWord(channel));
  return SetParamItems(login, type, record, record.size());
}
