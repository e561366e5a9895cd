/*
 * Keeps one string per thread: each note replaces the last one, and a take returns it and clears
 * it.
 */
#include "platform/sys/device_why.h"

#include <utility>

namespace kyplat {
namespace {

thread_local std::string t_why;

}  // namespace

void NoteDeviceWhy(std::string words) { t_why = std::move(words); }

std::string TakeDeviceWhy() { return std::exchange(t_why, std::string()); }

}  // namespace kyplat
