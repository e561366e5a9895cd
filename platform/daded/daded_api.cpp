// The exported DaDed functions. Each call is logged (with copies of its
// records) for the test control before it does anything.
#include "platform/daded/DaDed.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/daded/call_log.h"
#include "platform/daded/library_state.h"
#include "platform/daded/param_store.h"
#include "platform/daded/ptz_commands.h"
#include "platform/daded/recordings.h"
#include "platform/daded/simulated_download.h"
#include "platform/daded/simulated_log.h"
#include "platform/daded/simulated_record_play.h"
#include "platform/daded/simulated_records.h"
#include "platform/daded/simulated_remote_test.h"
#include "platform/daded/simulated_upgrade.h"
#include "platform/daded/talk_table.h"

namespace {

using daded_standin::LibraryState;
using daded_standin::LoggedCall;

constexpr std::size_t kMaxCopiedData = 1u << 20;

template <class T, class Body>
T Logged(const char* function, Body&& body) {
  LoggedCall call(function);
  T result{};
  try {
    result = body(call);
  } catch (...) {
    // Nothing may unwind into the caller's C frames.
    result = T{};
  }
  call.Finish(static_cast<std::int64_t>(result));
  return result;
}

// Calls whose behaviour later work builds: logged, then refused.
template <class T>
T Refused(LoggedCall& call) {
  call.Begin();
  return T{};
}

std::int64_t SlotValue(const DaDedHandle* slot) { return slot ? *slot : 0; }

std::string TextOrEmpty(const char* text) { return text ? text : ""; }

// A camera offers none of a recorder's other services through RTSP: the
// call fails at once, and the log says so once per connection.
bool CameraRefuses(DaDedHandle login, const char* what) {
  auto connection = LibraryState::Get().Find(login);
  return connection && connection->RefusedByCamera(what);
}

// A test the caller waits for by its callback (an e-mail test and its stop)
// is answered as a device that cannot run it answers: at once, refused.
const std::string kCameraTestRefusal = "Refused: a camera over RTSP offers no remote tests";

// Runs fn on an open record play: 0 when there is none or fn says no.
template <class Fn>
int OnPlay(DaDedHandle recordPlay, Fn&& fn) {
  auto play = daded_standin::RecordWork::Get().FindPlay(recordPlay);
  return play && fn(*play) ? 1 : 0;
}

}  // namespace

extern "C" {

int DaDedInit(void) {
  return Logged<int>(__func__, [](LoggedCall& call) {
    if (!call.Begin()) return 0;
    return LibraryState::Get().Init() ? 1 : 0;
  });
}

int DaDedRelease(void) {
  return Logged<int>(__func__, [](LoggedCall& call) {
    if (!call.Begin()) return 0;
    return LibraryState::Get().Release() ? 1 : 0;
  });
}

int DaDedSetEncription(int enable) {
  return Logged<int>(__func__, [&](LoggedCall& call) {
    call.Arg(enable);
    if (!call.Begin()) return 0;
    return LibraryState::Get().initialized() ? 1 : 0;
  });
}

DaDedHandle DaDedConnectionStartEx(const DaDedConnectionStartInfo* info) {
  return Logged<DaDedHandle>(__func__, [&](LoggedCall& call) -> DaDedHandle {
    call.Record(info, sizeof *info);
    if (info)
      call.Text(info->address).Text(info->userName).Text(info->password).Text(info->serverHost);
    if (!call.Begin() || info == nullptr || info->address == nullptr) return 0;
    // The callback flags at offsets 28 and 36 are not read: a callback is
    // used when its pointer is set.
    const std::string user = TextOrEmpty(info->userName);
    daded_standin::LoginRequest request;
    request.address = info->address;
    request.port = info->port;
    request.userName = &user;
    request.password = TextOrEmpty(info->password);
    request.callbacks = {info->statusCallback, info->messageCallback, info->user};
    return LibraryState::Get().StartConnection(request);
  });
}

DaDedHandle DaDedStartSavePasword(const DaDedSavePasswordStartInfo* info) {
  return Logged<DaDedHandle>(__func__, [&](LoggedCall& call) -> DaDedHandle {
    call.Record(info, sizeof *info);
    if (info) {
      call.Text(info->address).Text(info->serverHost);
      call.Extra(info->passwordBlock,
                 std::min<std::size_t>(info->passwordBlockSize, sizeof(DaDedPasswordBlock)));
    }
    if (!call.Begin() || info == nullptr || info->address == nullptr ||
        info->passwordBlock == nullptr || info->passwordBlockSize < sizeof(DaDedPasswordBlock)) {
      return 0;
    }
    const char* pw = info->passwordBlock->password;
    daded_standin::LoginRequest request;
    request.address = info->address;
    request.port = info->port;
    request.userName = nullptr;  // this path sends no user name
    request.password.assign(pw, strnlen(pw, sizeof info->passwordBlock->password));
    request.callbacks = {info->statusCallback, nullptr, info->user};
    return LibraryState::Get().StartConnection(request);
  });
}

int DaDedConnectionStop(DaDedHandle* login) {
  return Logged<int>(__func__, [&](LoggedCall& call) {
    call.Arg(SlotValue(login));
    if (!call.Begin() || login == nullptr) return 0;
    const bool stopped = LibraryState::Get().StopConnection(*login);
    *login = 0;
    return stopped ? 1 : 0;
  });
}

int DaDedGetDevInfo(DaDedHandle login, DaDedDeviceInfoRecord* info, unsigned int size) {
  return Logged<int>(__func__, [&](LoggedCall& call) {
    call.Arg(login).Arg(size);
    if (!call.Begin() || info == nullptr) return 0;
    auto connection = LibraryState::Get().Find(login);
    return connection && connection->CopyDeviceInfo(info, size) ? 1 : 0;
  });
}

int DaDedSimpleCmd(DaDedHandle login, const DaDedSimpleCmdRequest* cmd) {
  return Logged<int>(__func__, [&](LoggedCall& call) {
    call.Arg(login).Record(cmd, sizeof *cmd);
    if (cmd && cmd->payloadLength <= kMaxCopiedData) call.Extra(cmd->payload, cmd->payloadLength);
    if (!call.Begin() || cmd == nullptr) return 0;
    auto connection = LibraryState::Get().Find(login);
    return connection && connection->Command(cmd->mainCmd, cmd->subCmd) ? 1 : 0;
  });
}

// Checks the handle and the record; the preset read-back answers in param[0]
// (ptz_commands.cpp).
int DaDedPTZControl(DaDedHandle login, unsigned int ptzType, DaDedPtzInfo* info) {
  return Logged<int>(__func__, [&](LoggedCall& call) {
    call.Arg(login).Arg(ptzType).Record(info, sizeof *info);
    if (!call.Begin() || CameraRefuses(login, "PTZ")) return 0;
    return daded_standin::PtzCommands::Get().Control(login, ptzType, info);
  });
}

// Two-way talk: device audio on the talk's own thread (talk_table.h).
DaDedHandle DaDedStartDualtalk(DaDedHandle login, const DaDedTalkStartInfo* info) {
  return Logged<DaDedHandle>(__func__, [&](LoggedCall& call) -> DaDedHandle {
    call.Arg(login).Record(info, sizeof *info);
    if (!call.Begin() || info == nullptr || CameraRefuses(login, "two-way talk")) return 0;
    return daded_standin::TalkTable::Get().Start(login, *info);
  });
}

// Runs per audio chunk on the caller's microphone thread, so it is not
// entered in the call log; the talk counts the calls and bytes instead.
int DaDedSendDualtalkData(DaDedHandle talk, const char* data, unsigned int length) {
  try {
    if (data == nullptr && length != 0) return 0;
    return daded_standin::TalkTable::Get().Receive(talk, length) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

// Returns once no callback of the talk can run (from inside one of them: at
// once, and that one is the last).
int DaDedStopDualtalk(DaDedHandle* talk) {
  return Logged<int>(__func__, [&](LoggedCall& call) {
    call.Arg(SlotValue(talk));
    if (!call.Begin() || talk == nullptr) return 0;
    if (!daded_standin::TalkTable::Get().Stop(*talk)) return 0;
    *talk = 0;
    return 1;
  });
}

DaDedHandle DaDedStartPreview(DaDedHandle login, const DaDedPreviewStartInfo* info) {
  return Logged<DaDedHandle>(__func__, [&](LoggedCall& call) -> DaDedHandle {
    call.Arg(login).Record(info, sizeof *info);
    if (!call.Begin() || info == nullptr) return 0;
    return LibraryState::Get().StartStream(login, *info);
  });
}

int DaDedStopPreview(DaDedHandle login, DaDedHandle* preview) {
  return Logged<int>(__func__, [&](LoggedCall& call) {
    call.Arg(login).Arg(SlotValue(preview));
    if (!call.Begin() || preview == nullptr) return 0;
    if (!LibraryState::Get().StopStream(login, *preview)) return 0;
    *preview = 0;
    return 1;
  });
}

uint64_t DaDedGetPreviewBitRate(DaDedHandle login, DaDedHandle preview) {
  return Logged<uint64_t>(__func__, [&](LoggedCall& call) -> uint64_t {
    call.Arg(login).Arg(preview);
    if (!call.Begin()) return 0;
    auto stream = LibraryState::Get().FindStream(login, preview);
    return stream ? stream->BitRate() : 0;
  });
}

// Record play: recorded frames on the play's own thread
// (simulated_record_play.h).
DaDedHandle DaDedStartRecordPlayEx(DaDedHandle login, const DaDedRecordPlayStartInfo* info) {
  return Logged<DaDedHandle>(__func__, [&](LoggedCall& call) -> DaDedHandle {
    call.Arg(login).Record(info, sizeof *info);
    if (!call.Begin() || info == nullptr || CameraRefuses(login, "playback")) return 0;
    return daded_standin::RecordWork::Get().StartPlay(login, *info);
  });
}

// Returns once no callback of the play can run (from inside one: at once,
// and that one is the last).
int DaDedStopRecordPlay(DaDedHandle* recordPlay) {
  return Logged<int>(__func__, [&](LoggedCall& call) {
    call.Arg(SlotValue(recordPlay));
    if (!call.Begin() || recordPlay == nullptr) return 0;
    if (!daded_standin::RecordWork::Get().StopPlay(*recordPlay)) return 0;
    *recordPlay = 0;
    return 1;
  });
}

int DaDedReqRecordData(DaDedHandle recordPlay) {
  return Logged<int>(__func__, [&](LoggedCall& call) {
    call.Arg(recordPlay);
    if (!call.Begin()) return 0;
    return OnPlay(recordPlay, [](auto& play) {
      play.Request();
      return true;
    });
  });
}

int DaDedReposRecordData(DaDedHandle recordPlay, const DaDedRepositionRequest* request) {
  return Logged<int>(__func__, [&](LoggedCall& call) {
    call.Arg(recordPlay).Record(request, sizeof *request);
    std::int64_t begin = 0, end = 0;
    if (!call.Begin() || request == nullptr ||
        !daded_standin::SdkTimeToMs(request->begin, &begin) ||
        !daded_standin::SdkTimeToMs(request->end, &end) || end < begin)
      return 0;
    return OnPlay(recordPlay, [&](auto& play) { return play.Reposition(begin, end); });
  });
}

int DaDedReplayRecordData(DaDedHandle recordPlay) {
  return Logged<int>(__func__, [&](LoggedCall& call) {
    call.Arg(recordPlay);
    if (!call.Begin()) return 0;
    return OnPlay(recordPlay, [](auto& play) {
      play.Replay();
      return true;
    });
  });
}

// Any speed from 0 up; key frames only above 0.
int DaDedReqRecordPlayCtrol(DaDedHandle recordPlay, int speed) {
  return Logged<int>(__func__, [&](LoggedCall& call) {
    call.Arg(recordPlay).Arg(speed);
    if (!call.Begin() || speed < 0) return 0;
    return OnPlay(recordPlay, [&](auto& play) {
      play.SetSpeed(speed);
      return true;
    });
  });
}

// Record search: answered on the login's search thread, in order
// (simulated_records.h). The answer is worked out now.
int DaDedAsyncQueryRecord(DaDedHandle login, const DaDedRecordQueryInfo* query) {
  return Logged<int>(__func__, [&](LoggedCall& call) {
    call.Arg(login).Record(query, sizeof *query);
    if (!call.Begin() || query == nullptr || CameraRefuses(login, "record search") ||
        query->kind != DADED_QUERY_MONTH || query->callback == nullptr)
      return 0;
    auto connection = LibraryState::Get().Find(login);
    auto device = connection ? connection->LoggedInProfile() : nullptr;
    if (!device) return 0;
    daded_standin::SearchJob job;
    job.records = daded_standin::MonthRecords(*device, *query);
    job.callback = query->callback;
    job.user = query->user;
    return daded_standin::RecordWork::Get().Search(login, std::move(job));
  });
}

int DaDedAsyncQueryRecordEx(DaDedHandle login, const DaDedRecordQueryExInfo* query) {
  return Logged<int>(__func__, [&](LoggedCall& call) {
    call.Arg(login).Record(query, sizeof *query);
    if (!call.Begin() || query == nullptr || CameraRefuses(login, "record search") ||
        query->kind != DADED_QUERY_DAY || query->callback == nullptr)
      return 0;
    auto connection = LibraryState::Get().Find(login);
    auto device = connection ? connection->LoggedInProfile() : nullptr;
    if (!device) return 0;
    daded_standin::SearchJob job;
    job.records = daded_standin::DaySegments(*device, *query);
    job.endsWithNull = true;
    job.callback = query->callback;
    job.user = query->user;
    return daded_standin::RecordWork::Get().Search(login, std::move(job));
  });
}

// Downloads: a video file written on the download's own thread
// (simulated_download.h). The request, segment and file block are copied
// before the call returns.
DaDedHandle DaDedStartNewDownloadRecordEx(DaDedHandle login, const DaDedDownloadStartInfo* info) {
  return Logged<DaDedHandle>(__func__, [&](LoggedCall& call) -> DaDedHandle {
    call.Arg(login).Record(info, sizeof *info);
    if (info) {
      call.Extra(info->segment, sizeof(DaDedRecordSegment));
      call.Extra(info->fileBlock, sizeof(DaDedDownloadFileBlock));
    }
    if (!call.Begin() || info == nullptr || CameraRefuses(login, "download")) return 0;
    return daded_standin::RecordWork::Get().StartDownload(login, *info);
  });
}

int DaDedStopDownloadRecord(DaDedHandle* download) {
  return Logged<int>(__func__, [&](LoggedCall& call) {
    call.Arg(SlotValue(download));
    if (!call.Begin() || download == nullptr) return 0;
    if (!daded_standin::RecordWork::Get().StopDownload(*download)) return 0;
    *download = 0;
    return 1;
  });
}

// Parameter records: the device's store; callbacks run inside the call.
int DaDedQueryParam(DaDedHandle login, const DaDedQueryParamRequest* request) {
  return Logged<int>(__func__, [&](LoggedCall& call) {
    call.Arg(login).Record(request, sizeof *request);
    if (!call.Begin() || request == nullptr || CameraRefuses(login, "parameters")) return 0;
    return daded_standin::ParamStore::Get().Query(login, *request,
                                                  daded_standin::ParamSource::kCurrent)
               ? 1
               : 0;
  });
}

// Parameters: the factory defaults; any third argument but 217 fails.
int DaDedQueryDefaultParam(DaDedHandle login, const DaDedQueryParamRequest* request, int magic) {
  return Logged<int>(__func__, [&](LoggedCall& call) {
    call.Arg(login).Arg(magic).Record(request, sizeof *request);
    if (!call.Begin() || request == nullptr || magic != DADED_DEFAULT_PARAM_MAGIC ||
        CameraRefuses(login, "parameters"))
      return 0;
    return daded_standin::ParamStore::Get().Query(login, *request,
                                                  daded_standin::ParamSource::kDefaults)
               ? 1
               : 0;
  });
}

// Parameters: into the caller's buffers.
int DaDedQueryParamEx(DaDedHandle login, const DaDedQueryParamExRequest* request) {
  return Logged<int>(__func__, [&](LoggedCall& call) {
    call.Arg(login).Record(request, sizeof *request);
    if (!call.Begin() || request == nullptr || CameraRefuses(login, "parameters")) return 0;
    return daded_standin::ParamStore::Get().QueryEx(login, *request,
                                                    daded_standin::ParamSource::kCurrent)
               ? 1
               : 0;
  });
}

// Parameters: the factory defaults into the caller's buffers; 217 only.
int DaDedQueryDefaultParamEx(DaDedHandle login, const DaDedQueryParamExRequest* request,
                             int magic) {
  return Logged<int>(__func__, [&](LoggedCall& call) {
    call.Arg(login).Arg(magic).Record(request, sizeof *request);
    if (!call.Begin() || request == nullptr || magic != DADED_DEFAULT_PARAM_MAGIC ||
        CameraRefuses(login, "parameters"))
      return 0;
    return daded_standin::ParamStore::Get().QueryEx(login, *request,
                                                    daded_standin::ParamSource::kDefaults)
               ? 1
               : 0;
  });
}

// Parameters: sizes from each record's own size word; a wrong one fails.
int DaDedSetParam(DaDedHandle login, const DaDedSetParamRequest* request) {
  return Logged<int>(__func__, [&](LoggedCall& call) {
    call.Arg(login).Record(request, sizeof *request);
    if (!call.Begin() || request == nullptr || CameraRefuses(login, "parameters")) return 0;
    return daded_standin::ParamStore::Get().Set(login, *request) ? 1 : 0;
  });
}

// The search for cameras on the recorder's network (type 310): one record per
// camera, inside the call.
int DaDedQueryTemporaryParam(DaDedHandle login, const DaDedTemporaryQueryRequest* request) {
  return Logged<int>(__func__, [&](LoggedCall& call) {
    call.Arg(login).Record(request, sizeof *request);
    if (request && request->inputSize <= 4096) call.Extra(request->input, request->inputSize);
    if (!call.Begin() || request == nullptr || CameraRefuses(login, "parameters")) return 0;
    return daded_standin::ParamStore::Get().SearchCameras(login, *request) ? 1 : 0;
  });
}

// The device log: the entries of the condition in one block, inside the call
// (none when nothing matches).
int DaDedQueryLog(DaDedHandle login, const DaDedLogQueryRequest* request) {
  return Logged<int>(__func__, [&](LoggedCall& call) {
    call.Arg(login).Record(request, sizeof *request);
    if (request) call.Extra(request->condition, sizeof(DaDedLogSearchCondition));
    if (!call.Begin() || request == nullptr || CameraRefuses(login, "device log")) return 0;
    return daded_standin::LogStore::Get().Query(login, *request) ? 1 : 0;
  });
}

// Remote tests: the answer comes later on the test's own thread.
int DaDedRemoteTest(DaDedHandle login, const DaDedRemoteTestCommand* command) {
  return Logged<int>(__func__, [&](LoggedCall& call) {
    call.Arg(login).Record(command, sizeof *command);
    if (command && command->dataSize <= kMaxCopiedData)
      call.Extra(command->data, command->dataSize);
    if (!call.Begin() || command == nullptr || CameraRefuses(login, "remote tests")) return 0;
    return daded_standin::RemoteTestTable::Get().Start(login, *command, false) != 0 ? 1 : 0;
  });
}

// A test that keeps its handle until DaDedRemoteTestStopEx.
DaDedHandle DaDedRemoteTestEx(DaDedHandle login, const DaDedRemoteTestCommand* command) {
  return Logged<DaDedHandle>(__func__, [&](LoggedCall& call) -> DaDedHandle {
    call.Arg(login).Record(command, sizeof *command);
    if (command && command->dataSize <= kMaxCopiedData)
      call.Extra(command->data, command->dataSize);
    if (!call.Begin() || command == nullptr) return 0;
    if (CameraRefuses(login, "remote tests"))
      return daded_standin::RemoteTestTable::Get().Start(login, *command, true,
                                                         &kCameraTestRefusal);
    return daded_standin::RemoteTestTable::Get().Start(login, *command, true);
  });
}

// No callback of the stopped test follows; the stop command is answered like
// a test.
int DaDedRemoteTestStopEx(DaDedHandle login, const DaDedRemoteTestCommand* command,
                          DaDedHandle test) {
  return Logged<int>(__func__, [&](LoggedCall& call) {
    call.Arg(login).Arg(test).Record(command, sizeof *command);
    if (command && command->dataSize <= kMaxCopiedData)
      call.Extra(command->data, command->dataSize);
    if (!call.Begin() || command == nullptr) return 0;
    if (CameraRefuses(login, "remote tests")) {
      auto& tests = daded_standin::RemoteTestTable::Get();
      return tests.StopLong(login, *command, test, &kCameraTestRefusal) ||
                     tests.Start(login, *command, false, &kCameraTestRefusal) != 0
                 ? 1
                 : 0;
    }
    return daded_standin::RemoteTestTable::Get().StopLong(login, *command, test) ? 1 : 0;
  });
}

// The upgrade reads the file and reports on its own thread
// (simulated_upgrade.h).
DaDedHandle DaDedStartRemoteUpgradeEx(DaDedHandle login, const DaDedRemoteUpgradeCommand* command) {
  return Logged<DaDedHandle>(__func__, [&](LoggedCall& call) -> DaDedHandle {
    call.Arg(login).Record(command, sizeof *command);
    if (command) call.Text(command->filePath);
    if (!call.Begin() || command == nullptr || CameraRefuses(login, "remote upgrade")) return 0;
    return daded_standin::UpgradeTable::Get().Start(login, *command);
  });
}

// Returns once no report of the upgrade can follow; zeroes the handle.
int DaDedStopRemoteUpgrade(DaDedHandle* upgrade) {
  return Logged<int>(__func__, [&](LoggedCall& call) {
    call.Arg(SlotValue(upgrade));
    if (!call.Begin() || upgrade == nullptr) return 0;
    if (!daded_standin::UpgradeTable::Get().Stop(*upgrade)) return 0;
    *upgrade = 0;
    return 1;
  });
}

}  // extern "C"
