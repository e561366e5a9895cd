/*
 * Builds the page's query of offered devices from the .json profiles in the folder KYVIDEO_DEVICES
 * names. OfferedDevicesQuery lists that folder, sorts the file names and hands each file to
 * DeviceOf. DeviceOf reads the file as strict JSON and keeps only a name, address, port, optional
 * user name and a camera flag, each text cut to 256 bytes. The kept devices form a compact JSON
 * array that is URI-escaped after "?devices=" and returned as UTF-16.
 */
#include "shell/offered_devices.h"

#include <glib.h>
#include <json/json.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/sys/regular_file.h"
#include "platform/sys/strict_json.h"
#include "platform/sys/utf16.h"

namespace {

// Bounds on what a folder can put into the page's address.
constexpr size_t kMaxDevices = 32;
// A profile larger than 1 MiB is refused before any of it is read.
constexpr size_t kMaxProfileBytes = 1 << 20;
constexpr size_t kMaxText = 256;

std::string Cut(std::string text) {
  if (text.size() > kMaxText) text.resize(kMaxText);
  return text;
}

// The device a profile names, or null: read as the device library reads it
// (a comment or text after the value is no JSON there).
Json::Value DeviceOf(const std::filesystem::path& file) {
  kyplat::RegularFile profile = kyplat::RegularFile::OpenOwnFile(file.string());
  std::string text;
  if (profile.status() != kyplat::RegularFile::Status::kOpened ||
      profile.size() > kMaxProfileBytes || !profile.Read(kMaxProfileBytes, &text))
    return Json::Value();
  Json::Value root;
  if (!kyplat::ReadStrictJson(text, &root, nullptr)) return Json::Value();
  if (!root.isObject()) return Json::Value();
  const Json::Value& address = root["address"];
  const Json::Value& port = root["port"];
  if (!address.isString() || address.asString().empty() || !port.isUInt() || port.asUInt() > 65535)
    return Json::Value();
  Json::Value device(Json::objectValue);
  // Without a name in the profile, the file's stem is used: "cam.json" gives "cam".
  device["name"] = Cut(root["name"].isString() ? root["name"].asString() : file.stem().string());
  device["address"] = Cut(address.asString());
  device["port"] = port.asUInt();
  if (root["userName"].isString()) device["userName"] = Cut(root["userName"].asString());
  // Any "rtsp" member, whatever its value, marks the device as a camera.
  if (root.isMember("rtsp")) device["camera"] = true;
  return device;
}

}  // namespace

std::u16string OfferedDevicesQuery() {
  const char* folder = std::getenv("KYVIDEO_DEVICES");
  if (!folder || !*folder) return {};
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  std::filesystem::directory_iterator it(folder, ec);
  // A listing error ends the loop quietly; files gathered before it are still used.
  for (std::filesystem::directory_iterator end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == ".json") files.push_back(it->path());
  }
  // Sorting the paths makes the order that of the file names, whatever order the directory gives.
  std::sort(files.begin(), files.end());
  Json::Value devices(Json::arrayValue);
  for (const auto& file : files) {
    // At most 32 devices, counted among accepted profiles only, so a refused file uses up no
    // place.
    if (devices.size() == kMaxDevices) break;
    Json::Value device = DeviceOf(file);
    if (!device.isNull()) devices.append(std::move(device));
  }
  if (devices.empty()) return {};
  Json::StreamWriterBuilder writer;
  // No indentation, so the array carries no line breaks into the address.
  writer["indentation"] = "";
  const std::string json = Json::writeString(writer, devices);
  // With no allowed set, every reserved character is escaped, so commas, braces and quotes become
  // %XX.
  gchar* escaped = g_uri_escape_string(json.c_str(), nullptr, FALSE);
  const std::string query = std::string("?devices=") + (escaped ? escaped : "");
  g_free(escaped);
  return kyplat::Utf8ToUtf16(query);
}
