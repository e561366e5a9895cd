// The DaDed parameter calls as pages make them: the request records, the
// callbacks through which records arrive inside a query, and one function
// per query or set form. Every function takes the login handle of the page's
// connection (CParamBase::LoginHandle) and answers whether DaDed succeeded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/record_list.h"
#include "platform/daded/DaDed.h"

using QueryParamRequest = DaDedQueryParamRequest;
using QueryParamExRequest = DaDedQueryParamExRequest;
using SetParamRequest = DaDedSetParamRequest;

// The third argument of the default-value queries.
constexpr int kDefaultParamMagic = 217;

enum class ParamValues : uint8_t { kCurrent, kFactoryDefaults };

// Where the callbacks of one query put what arrives: the request's user value.
struct ParamSink {
  RecordList* items = nullptr;  // item records
  std::span<uint8_t> block;     // the block, cut or zero-padded to this size
  bool blockArrived = false;
  int channel = -1;  // the channel a one-channel query asked for
};

// Appends a copy of one item record.
void ParamItemCallback(const void* record, void* user);
// The answer to a one-channel query: RecordList::OverwriteFromOneChannel for
// the sink's channel; appends nothing.
void ParamOneChannelCallback(const void* record, void* user);
// Copies the block.
void ParamBlockCallback(const void* block, void* user);

// All channels (and the block when `block` is not empty): clears `items`
// first; records that arrived before a failure stay.
bool QueryParamRecords(DaDedHandle login, int32_t type, RecordList& items,
                       std::span<uint8_t> block = {}, ParamValues values = ParamValues::kCurrent);
// The block alone (types without items).
bool QueryParamBlock(DaDedHandle login, int32_t type, std::span<uint8_t> block,
                     ParamValues values = ParamValues::kCurrent);
// The same with the block's own buffer standing in the request's channel
// mask, the form some device-wide blocks are read with; current values only.
bool QueryParamBlockInMask(DaDedHandle login, int32_t type, std::span<uint8_t> block);
// Channel c (0 to 255) into the cached record of that channel; never the
// defaults.
bool QueryParamChannel(DaDedHandle login, int32_t type, int channel, RecordList& items);

enum class BlockSizeWord : uint8_t {
  kZero,   // the block buffer goes out zero-filled
  kWrite,  // its first u32 holds its size
};

// The Ex form into the page's own buffers, which are zero-filled first.
// `items` holds `items.size() / itemSize` records.
bool QueryParamBuffers(DaDedHandle login, int32_t type, std::span<uint8_t> block,
                       BlockSizeWord sizeWord, std::span<uint8_t> items, size_t itemSize,
                       ParamValues values = ParamValues::kCurrent);

// Every set goes through SendParamSet. The library reads each record by its
// size word, and a device may have answered any size there: the records go
// out with their own sizes written in, on a copy (the cached records stay as
// they are). Records shorter than a size word go as they are.
// `items` holds `items.size() / itemSize` records; empty spans send none.
bool SendParamSet(DaDedHandle login, int32_t type, std::span<const uint8_t> block,
                  std::span<const uint8_t> items, size_t itemSize);
// Sends the block (or nothing when empty) and every record of `items` (none
// when null or empty).
bool SetParamRecords(DaDedHandle login, int32_t type, std::span<const uint8_t> block,
                     const RecordList* items);
// Sends the contiguous records of `items`, each `itemSize` bytes.
bool SetParamItems(DaDedHandle login, int32_t type, std::span<const uint8_t> items,
                   size_t itemSize);
// One channel's record: writes its channel word for channel c, then sends it
// alone.
bool SetParamChannel(DaDedHandle login, int32_t type, std::span<uint8_t> record, int channel);
