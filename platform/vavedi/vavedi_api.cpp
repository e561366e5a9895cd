// The exported VaVedi functions. Each call is logged for the test control
// before it does anything, except VaVediInputNetFrame, which runs per frame.
#include "platform/vavedi/VaVedi.h"

#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/sim/sim_frame.h"

#include "platform/vavedi/play_library.h"
#include "platform/vavedi/snapshot.h"
#include "platform/vavedi/talk_registry.h"
#include "platform/vavedi/view_state.h"

namespace {

using vavedi_standin::CallEntry;
using vavedi_standin::PlayLibrary;
using vavedi_standin::TalkRegistry;

constexpr int kOk = VAVEDI_OK;
constexpr int kFail = VAVEDI_E_FAIL;

class Call {
 public:
  explicit Call(const char* function) : entry_(std::make_shared<CallEntry>()) {
    entry_->sequence = vavedi_standin::NextSequence();
    entry_->function = function;
  }
  Call& Arg(std::int64_t value) {
    entry_->args.push_back(value);
    return *this;
  }
  Call& Ptr(const void* value) { return Arg(reinterpret_cast<std::intptr_t>(value)); }
  Call& Text(const char* text) {
    if (text) entry_->text = text;
    return *this;
  }
  // False when a planned failure applies.
  bool Begin() {
    committed_ = true;
    return PlayLibrary::Get().Begin(entry_);
  }
  void Finish(std::int64_t result) {
    if (!committed_) Begin();
    PlayLibrary::Get().Finish(*entry_, result);
  }

 private:
  std::shared_ptr<CallEntry> entry_;
  bool committed_ = false;
};

template <class T, class Body>
T Logged(const char* function, T failure, Body&& body) {
  Call call(function);
  T result = failure;
  try {
    result = body(call);
  } catch (...) {
    // Nothing may unwind into the caller's C frames.
    result = failure;
  }
  call.Finish(static_cast<std::int64_t>(result));
  return result;
}

// Calls whose behaviour later work builds: logged, then refused.
template <class T>
T Refused(Call& call, T failure) {
  call.Begin();
  return failure;
}

int Status(bool ok) { return ok ? kOk : kFail; }

// A local recording's state as an answer: VAVEDI_E_WRITE when its file could
// not be written.
int RecordResult(vavedi_standin::LocalRecorder::State state, int recording, int none) {
  using State = vavedi_standin::LocalRecorder::State;
  if (state == State::kRecording) return recording;
  if (state == State::kStreamEnded) return VAVEDI_RECORD_STREAM_ENDED;
  if (state == State::kSizeChanged) return VAVEDI_RECORD_SIZE_CHANGED;
  return state == State::kFailed ? static_cast<int>(VAVEDI_E_WRITE) : none;
}

// Runs fn on the instance: kFail when there is none.
template <class Fn>
int OnInstance(VaVediHandle handle, Fn&& fn) {
  auto instance = PlayLibrary::Get().Find(handle);
  if (!instance) return kFail;
  fn(*instance);
  return kOk;
}

}  // namespace

extern "C" {

int VaVediInitPlayLib(int reserved1, int reserved2, const char* folderUtf8) {
  return Logged(__func__, kFail, [&](Call& call) {
    call.Arg(reserved1).Arg(reserved2).Text(folderUtf8);
    if (!call.Begin()) return kFail;
    return Status(PlayLibrary::Get().Init(folderUtf8));
  });
}

int VaVediDeinitPlayLib(void) {
  return Logged(__func__, kFail, [&](Call& call) {
    if (!call.Begin()) return kFail;
    const bool stopped = PlayLibrary::Get().Deinit();
    if (stopped) TalkRegistry::Get().StopAll();
    return Status(stopped);
  });
}

// Frame-buffer flags come with the video work; refused until then.
int VaVediClearFlag(int flag) {
  return Logged(__func__, kFail, [&](Call& call) {
    call.Arg(flag);
    return Refused(call, kFail);
  });
}

int VaVediSetPlayVolume(int volume) {
  return Logged(__func__, kFail, [&](Call& call) {
    call.Arg(volume);
    if (!call.Begin()) return kFail;
    return Status(PlayLibrary::Get().SetLibraryVolume(volume));
  });
}

int VaVediGetPlayVolume(void) {
  return Logged(__func__, kFail, [&](Call& call) {
    if (!call.Begin()) return kFail;
    return PlayLibrary::Get().LibraryVolume().value_or(kFail);
  });
}

VaVediHandle VaVediCreatePlayInstance(int kind) {
  return Logged(__func__, VaVediHandle{0}, [&](Call& call) -> VaVediHandle {
    call.Arg(kind);
    if (!call.Begin()) return 0;
    return PlayLibrary::Get().Create(kind);
  });
}

int VaVediDestroyPlayInstance(VaVediHandle instance) {
  return Logged(__func__, kFail, [&](Call& call) {
    call.Arg(instance);
    if (!call.Begin()) return kFail;
    const bool destroyed = PlayLibrary::Get().Destroy(instance);
    if (destroyed) TalkRegistry::Get().Forget(instance);  // its microphone stops too
    if (destroyed) vavedi_standin::ViewStates::Get().Forget(instance);
    return Status(destroyed);
  });
}

// The window is not checked here: a window that is gone (or null) only
// means the frames are not shown.
int VaVediSetPlayWnd(VaVediHandle instance, HWND window) {
  return Logged(__func__, kFail, [&](Call& call) {
    call.Arg(instance).Ptr(window);
    if (!call.Begin()) return kFail;
    return OnInstance(instance, [&](auto& i) { i.SetPlayWindow(window); });
  });
}

int VaVediRefreshPlay(VaVediHandle instance) {
  return Logged(__func__, kFail, [&](Call& call) {
    call.Arg(instance);
    if (!call.Begin()) return kFail;
    auto play = PlayLibrary::Get().Find(instance);
    return Status(play && play->Redraw());
  });
}

int VaVediSetCallbackMessage(VaVediHandle instance, HWND window, UINT message, void* user) {
  return Logged(__func__, kFail, [&](Call& call) {
    call.Arg(instance).Ptr(window).Arg(message).Ptr(user);
    if (!call.Begin()) return kFail;
    return OnInstance(instance, [&](auto& i) { i.SetNoticeTarget(window, message, user); });
  });
}

// A null callback switches drawing over the picture off.
int VaVediRegisterDrawFun(VaVediHandle instance, VaVediDrawCallback callback, void* user) {
  return Logged(__func__, kFail, [&](Call& call) {
    call.Arg(instance).Ptr(reinterpret_cast<const void*>(callback)).Ptr(user);
    if (!call.Begin()) return kFail;
    return OnInstance(instance, [&](auto& i) { i.SetDrawCallback(callback, user); });
  });
}

int VaVediStartPlay(VaVediHandle instance) {
  return Logged(__func__, kFail, [&](Call& call) {
    call.Arg(instance);
    if (!call.Begin()) return kFail;
    auto found = PlayLibrary::Get().Find(instance);
    return found && found->Start() ? kOk : kFail;
  });
}

// Returns once no render and no draw callback of the instance can run.
int VaVediStopPlay(VaVediHandle instance) {
  return Logged(__func__, kFail, [&](Call& call) {
    call.Arg(instance);
    if (!call.Begin()) return kFail;
    return OnInstance(instance, [](auto& i) { i.Stop(); });
  });
}

// Runs per frame on the feeding thread, so it is not entered in the call log
// (the instance counts its frames instead) and takes no planned failure. The
// frame is copied: the caller's data is valid only during the call.
int VaVediInputNetFrame(VaVediHandle instance, const void* data, unsigned int length) {
  try {
    auto found = PlayLibrary::Get().Find(instance);
    if (!found) return kFail;
    // A talk instance plays the device's audio.
    if (found->kind() == VAVEDI_KIND_TALK) return TalkRegistry::Get().Play(instance, data, length);
    return found->Input(data, length, PlayLibrary::Get().renderOff());
  } catch (...) {
    return kFail;  // out of memory for the copy
  }
}

int VaVediSetCushionRange(VaVediHandle instance, int on, int value) {
  return Logged(__func__, kFail, [&](Call& call) {
    call.Arg(instance).Arg(on).Arg(value);
    if (!call.Begin()) return kFail;
    return OnInstance(instance, [&](auto& i) { i.SetCushion(on != 0, value); });
  });
}

int VaVediOpenSound(VaVediHandle instance) {
  return Logged(__func__, kFail, [&](Call& call) {
    call.Arg(instance);
    if (!call.Begin()) return kFail;
    return OnInstance(instance, [](auto& i) { i.SetSoundOpen(true); });
  });
}

int VaVediCloseSound(VaVediHandle instance) {
  return Logged(__func__, kFail, [&](Call& call) {
    call.Arg(instance);
    if (!call.Begin()) return kFail;
    return OnInstance(instance, [](auto& i) { i.SetSoundOpen(false); });
  });
}

int VaVediSetPlayVolume_s(VaVediHandle instance, int volume) {
  return Logged(__func__, kFail, [&](Call& call) {
    call.Arg(instance).Arg(volume);
    if (!call.Begin()) return kFail;
    return OnInstance(instance, [&](auto& i) { i.SetVolume(volume); });
  });
}

// Non-zero keeps the picture's shape (black bars), 0 stretches it; from the
// next frame on.
int VaVediRenderActualProportion(VaVediHandle instance, int keepAspect) {
  return Logged(__func__, kFail, [&](Call& call) {
    call.Arg(instance).Arg(keepAspect);
    if (!call.Begin()) return kFail;
    return OnInstance(instance, [&](auto& i) { i.SetKeepAspect(keepAspect != 0); });
  });
}

// Source pixels cut away at each side; all 0 shows the whole picture.
int VaVediAdjustViewArea(VaVediHandle instance, int left, int right, int top, int bottom) {
  return Logged(__func__, kFail, [&](Call& call) {
    call.Arg(instance).Arg(left).Arg(right).Arg(top).Arg(bottom);
    if (!call.Begin()) return kFail;
    auto play = PlayLibrary::Get().Find(instance);
    if (!play || !vavedi_standin::ViewStates::Get().SetArea(instance, left, right, top, bottom))
      return kFail;
    play->SetViewArea(left, right, top, bottom);
    return kOk;
  });
}

// The size of the last decoded picture; before the first one the size reads
// 0 x 0 and the call fails.
int VaVediGetPlayPicSize(VaVediHandle instance, int* width, int* height) {
  if (width) *width = 0;
  if (height) *height = 0;
  return Logged(__func__, kFail, [&](Call& call) {
    call.Arg(instance);
    if (!call.Begin()) return kFail;
    auto found = PlayLibrary::Get().Find(instance);
    DaDedSimFrameHeader frame;
    if (!found || !found->LastFrame(&frame)) return kFail;
    if (width) *width = frame.width;
    if (height) *height = frame.height;
    return kOk;
  });
}

// The time stamp of the last picture shown in microseconds (a group: its
// clock); 0 before the first.
uint64_t VaVediGetCurPlayedTime(VaVediHandle instance) {
  return Logged(__func__, std::uint64_t{0}, [&](Call& call) -> std::uint64_t {
    call.Arg(instance);
    if (!call.Begin()) return 0;
    auto found = PlayLibrary::Get().Find(instance);
    const auto ms = found ? found->PlayedMs() : std::nullopt;
    return ms && *ms > 0 ? static_cast<std::uint64_t>(*ms) * 1000 : 0;
  });
}

// Modes: 1 normal speed, 2 resync (after a reposition), 3 pause, 4 resume,
// 16 to 19 two to sixteen times, 20 to 23 half to a sixteenth (VaVedi.h).
int VaVediSetPlayMode(VaVediHandle instance, int mode, int param) {
  return Logged(__func__, kFail, [&](Call& call) {
    call.Arg(instance).Arg(mode).Arg(param);
    if (!call.Begin()) return kFail;
    auto found = PlayLibrary::Get().Find(instance);
    return Status(found && found->SetPlayMode(mode, param));
  });
}

int VaVediClearFrameBuffer(VaVediHandle instance) {
  return Logged(__func__, kFail, [&](Call& call) {
    call.Arg(instance);
    if (!call.Begin()) return kFail;
    return OnInstance(instance, [](auto& i) { i.ClearBuffer(); });
  });
}

// A record instance (kind 1) joins a group (kind 4): from then on it plays by
// the group's clock, and the group's start starts it.
int VaVediAddSyncPlayInstance(VaVediHandle group, VaVediHandle instance) {
  return Logged(__func__, kFail, [&](Call& call) {
    call.Arg(group).Arg(instance);
    if (!call.Begin()) return kFail;
    auto g = PlayLibrary::Get().Find(group);
    auto member = PlayLibrary::Get().Find(instance);
    return Status(g && member && member->JoinGroup(*g));
  });
}

// The frames the instance takes from here on go to the file, as video or as
// received by its name (local_recorder.h). -1 when the file cannot be
// created.
int VaVediStartlocalrecord(VaVediHandle instance, const char* pathUtf8, int fileType, int flag) {
  return Logged(__func__, -1, [&](Call& call) {
    call.Arg(instance).Arg(fileType).Arg(flag).Text(pathUtf8);
    if (!call.Begin()) return -1;
    auto play = PlayLibrary::Get().Find(instance);
    if (!play || !play->recorder().Start(pathUtf8)) return -1;
    return kOk;
  });
}

// Ends the recording at once; its file is finished in the background.
int VaVediStoplocalrecord(VaVediHandle instance, uint64_t* out1, uint64_t* out2) {
  return Logged(__func__, kFail, [&](Call& call) {
    call.Arg(instance);
    if (out1) *out1 = 0;
    if (out2) *out2 = 0;
    if (!call.Begin()) return kFail;
    auto play = PlayLibrary::Get().Find(instance);
    if (!play) return kFail;
    const vavedi_standin::LocalRecorder::Ended ended = play->recorder().End();
    if (out1) *out1 = ended.number;
    return RecordResult(ended.state, kOk, kFail);
  });
}

int VaVediGetLocalRecordResult(uint64_t record) {
  return Logged(__func__, kFail, [&](Call& call) {
    call.Arg(static_cast<std::int64_t>(record));
    if (!call.Begin()) return kFail;
    return vavedi_standin::RecordingsClosing::Get().Result(record);
  });
}

int VaVediGetLocalRecordState(VaVediHandle instance) {
  return Logged(__func__, 0, [&](Call& call) {
    call.Arg(instance);
    if (!call.Begin()) return 0;
    auto play = PlayLibrary::Get().Find(instance);
    return play ? RecordResult(play->recorder().state(), 1, 0) : 0;
  });
}

int VaVediGetLocalRecordError(VaVediHandle instance) {
  return Logged(__func__, 0, [&](Call& call) {
    call.Arg(instance);
    if (!call.Begin()) return 0;
    auto play = PlayLibrary::Get().Find(instance);
    return play ? play->recorder().error() : 0;
  });
}

int VaVediCapturePicture(VaVediHandle instance, const char* pathUtf8) {
  int error = 0;
  const int result = Logged(__func__, kFail, [&](Call& call) {
    call.Arg(instance).Text(pathUtf8);
    if (!call.Begin()) return kFail;
    auto play = PlayLibrary::Get().Find(instance);
    errno = 0;
    const bool written = play && vavedi_standin::WriteSnapshot(*play, pathUtf8);
    if (!written) error = errno;
    return Status(written);
  });
  // The call's own log line must not take the reason from the caller.
  errno = result == kOk ? 0 : error;
  return result;
}

int VaVediSetOsdString(VaVediHandle instance, int slot, const VaVediOsdItem* item) {
  return Logged(__func__, kFail, [&](Call& call) {
    call.Arg(instance).Arg(slot).Text(item ? item->text : nullptr);
    if (item) call.Arg(item->left).Arg(item->top).Arg(item->right).Arg(item->bottom);
    if (!call.Begin() || !item) return kFail;
    auto play = PlayLibrary::Get().Find(instance);
    return Status(play && play->osd().Set(slot, *item));
  });
}

int VaVediRemoveOsdstring(VaVediHandle instance, int slot) {
  return Logged(__func__, kFail, [&](Call& call) {
    call.Arg(instance).Arg(slot);
    if (!call.Begin()) return kFail;
    auto play = PlayLibrary::Get().Find(instance);
    return Status(play && play->osd().Remove(slot));
  });
}

// On failure the buffers are left as given.
int VaVediGetAllOsdstring(VaVediHandle instance, VaVediOsdItem* items, unsigned char* shown) {
  return Logged(__func__, kFail, [&](Call& call) {
    call.Arg(instance);
    if (!call.Begin()) return kFail;
    auto play = PlayLibrary::Get().Find(instance);
    if (!play) return kFail;
    play->osd().GetAll(items, shown);
    return kOk;
  });
}

// The de-warp mode is kept as given: its numbers mean nothing here.
int VaVediFishSetMode(VaVediHandle instance, int mode) {
  return Logged(__func__, kFail, [&](Call& call) {
    call.Arg(instance).Arg(mode);
    if (!call.Begin()) return kFail;
    if (!PlayLibrary::Get().Find(instance)) return kFail;
    vavedi_standin::ViewStates::Get().SetFishMode(instance, mode);
    return kOk;
  });
}

// Keeps the request; a selection query answers the selected sub-view.
int VaVediFishControl(VaVediHandle instance, VaVediFishControlInfo* info) {
  return Logged(__func__, kFail, [&](Call& call) {
    call.Arg(instance);
    if (info) call.Arg(info->kind).Arg(info->action);
    if (!call.Begin()) return kFail;
    if (info == nullptr || !PlayLibrary::Get().Find(instance)) return kFail;
    vavedi_standin::ViewStates::Get().FishControl(instance, *info);
    return kOk;
  });
}

// The microphone of a talk instance (kind 3) starts capturing; chunks go to
// the callback of VaVediRegisterSetDualCallback, registered before or after.
int VaVediStartDualTalk(VaVediHandle instance, const VaVediTalkFormat* format) {
  return Logged(__func__, kFail, [&](Call& call) {
    call.Arg(instance);
    if (format) call.Arg(format->sampleRate).Arg(format->bitsPerSample).Arg(format->codec);
    if (!call.Begin()) return kFail;
    return TalkRegistry::Get().Start(instance, format);
  });
}

// Returns once no microphone callback of the instance can run (from inside
// one of them: at once, and that one is the last).
int VaVediStopDualTalk(VaVediHandle instance) {
  return Logged(__func__, kFail, [&](Call& call) {
    call.Arg(instance);
    if (!call.Begin()) return kFail;
    return TalkRegistry::Get().Stop(instance);
  });
}

// A null callback stops the delivery; the capture goes on.
int VaVediRegisterSetDualCallback(VaVediHandle instance, VaVediDualTalkCallback callback,
                                  void* user) {
  return Logged(__func__, kFail, [&](Call& call) {
    call.Arg(instance).Ptr(reinterpret_cast<const void*>(callback)).Ptr(user);
    if (!call.Begin()) return kFail;
    return TalkRegistry::Get().Register(instance, callback, user);
  });
}

}  // extern "C"
