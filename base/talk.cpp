#include "base/talk.h"

#include "base/device_connection.h"
#include "platform/daded/DaDed.h"
#include "platform/sys/diag_log.h"
#include "platform/vavedi/VaVedi.h"

namespace {

// Microphone audio as the devices take it.
constexpr VaVediTalkFormat kTalkFormat{8000, 16, 3, {0, 0}};

}  // namespace

int32_t CDeviceConnection::StartTalk() {
  std::lock_guard<std::mutex> lock(m_talkLock);
  if (TalkPlayInstance() != 0) return 0;  // already running

  const VaVediHandle instance = VaVediCreatePlayInstance(VAVEDI_KIND_TALK);
  if (instance == 0) return -1;
  // Set before the DaDed start: device audio may arrive before it returns.
  m_talkPlayInstance.store(instance, std::memory_order_release);

  DaDedTalkStartInfo info{};
  info.dataCallback = &OnTalkDataFromDevice;
  info.user = this;
  const DaDedHandle talk = DaDedStartDualtalk(LoginHandle(), &info);
  m_talkHandle.store(talk, std::memory_order_release);
  if (talk == 0) KY_LOG(kWarn, "device", "device %d: DaDedStartDualtalk failed", DeviceId());

  bool microphone = false;
  if (talk != 0) {
    // A talk without its microphone half would be reported as running
    // while nothing the user says reaches the device.
    microphone = VaVediStartDualTalk(instance, &kTalkFormat) == VAVEDI_OK &&
                 VaVediRegisterSetDualCallback(instance, &OnTalkDataFromMic, this) == VAVEDI_OK;
  }
  if (!microphone) {
    if (talk != 0) {
      DaDedHandle slot = talk;
      DaDedStopDualtalk(&slot);  // waits for a device-audio callback in progress
    }
    VaVediStopDualTalk(instance);  // waits for a microphone callback in progress
    VaVediDestroyPlayInstance(instance);
    m_talkHandle.store(0, std::memory_order_release);
    m_talkPlayInstance.store(0, std::memory_order_release);
    return -1;
  }
  m_talkActive.store(true, std::memory_order_release);
  return 0;
}

int32_t CDeviceConnection::StopTalk() {
  std::lock_guard<std::mutex> lock(m_talkLock);
  const VaVediHandle instance = TalkPlayInstance();
  DaDedHandle talk = TalkHandle();
  if (!TalkActive() || instance == 0 || talk == 0) return 0;
  // Each stop returns once its library can no longer call back: first no
  // more device audio, then no more microphone audio, and only then the
  // instance both of them used goes.
  DaDedStopDualtalk(&talk);
  VaVediStopDualTalk(instance);
  VaVediDestroyPlayInstance(instance);
  m_talkHandle.store(0, std::memory_order_release);
  m_talkPlayInstance.store(0, std::memory_order_release);
  m_talkActive.store(false, std::memory_order_release);
  return 0;
}

void OnTalkDataFromDevice(const void* data, unsigned int length, void* user) {
  if (user == nullptr) return;
  auto* connection = static_cast<CDeviceConnection*>(user);
  VaVediInputNetFrame(connection->TalkPlayInstance(), data, length);  // result not used
}

int OnTalkDataFromMic(unsigned int length, const char* data, void* user) {
  if (user != nullptr) {
    auto* connection = static_cast<CDeviceConnection*>(user);
    DaDedSendDualtalkData(connection->TalkHandle(), data, length);
  }
  return 1;
}
