// The cloud certificate record sent to a device with DaDedSetParam type 824.
#pragma once

#include <json/value.h>

#include <cstddef>
#include <cstdint>

constexpr int32_t kCloudCertParamType = 824;

// Text fields hold the page's UTF-8 bytes, zero-filled, cut at the field size
// and not terminated when they fill it.
struct CloudCertRecord {
  uint32_t size;
  uint8_t reserved[12];
  char endpoint[64];
  char certPem[4096];
  char privateKey[4096];
  char thingName[32];
};

static_assert(sizeof(CloudCertRecord) == 8304);
static_assert(offsetof(CloudCertRecord, endpoint) == 16);
static_assert(offsetof(CloudCertRecord, certPem) == 80);
static_assert(offsetof(CloudCertRecord, privateKey) == 4176);
static_assert(offsetof(CloudCertRecord, thingName) == 8272);

// A zeroed record with its size, filled from "EndPoint", "CertPem",
// "PrivateKey" and "ThingName" of data (absent texts stay zero).
CloudCertRecord MakeCloudCertRecord(const Json::Value& data);
