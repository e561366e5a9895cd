/*
 * Fish-eye control for the video pane: mode, steering and mouse actions go to the play library as
 * zeroed control records. SetFishEyePositions fills m_marks from a request and switches marks on.
 * GrabMark, DragMark and the release in the mouse handler then move one mark, and every move posts
 * all marks back as an event. Mark coordinates stay in the request's units and are turned into
 * client pixels only through MarkBox.
 */
#include "video/basic_video_dlg.h"

#include <cstring>

#include "base/event_path.h"
#include "base/json_text.h"
#include "base/protocol.h"

namespace {

constexpr int kMarkBox = 40;

// Steering action of each page PtzType from 1 to 21; 11 for the rest.
uint32_t SteeringAction(uint32_t ptzType) {
  switch (ptzType) {
    case 1:
      return 2;
    case 2:
      return 3;
    case 3:
      return 0;
    case 4:
      return 1;
    case 5:
      return 4;
    case 6:
      return 5;
    case 7:
      return 6;
    case 8:
      return 7;
    case 11:
      return 8;
    case 12:
      return 9;
    case 21:
      return 10;
    default:
      return 11;
  }
}

}  // namespace

// Without a play instance the mode is not stored and a failure code is returned. Otherwise the
// mode is remembered, passed on, and success is reported whatever the library does with it.
std::u16string CBasicVideoDlg::SetFishEyeMode(int32_t mode) {
  const VaVediHandle instance = PlayInstance();
  if (instance == 0) return MakeResultCode(kReplyFailed);
  m_fishMode = mode;
  VaVediFishSetMode(instance, mode);
  return MakeResultCode(kReplyOk);
}

// The speed goes in x, and y carries the direction for actions 9 and 8: ptzType 11 (action 8)
// sends y = 1 and ptzType 12 sends y = -1. A flag of 0 asks for a stop.
int CBasicVideoDlg::FishEyePtz(uint32_t ptzType, uint32_t speed, uint32_t flag) {
  VaVediFishControlInfo info;
  std::memset(&info, 0, sizeof info);
  info.kind = 0;
  info.action = SteeringAction(ptzType);
  info.x = static_cast<float>(speed);
  info.y = info.action == 9 ? -1.0F : (info.action == 8 ? 1.0F : 0.0F);
  info.extra.stop = flag == 0 ? 1 : 0;
  return VaVediFishControl(PlayInstance(), &info);
}

// A query record: the library's answer comes back in info.result, and only its low byte is
// reported as chSelect.
std::u16string CBasicVideoDlg::GetFishEyeSelect() {
  VaVediFishControlInfo info;
  std::memset(&info, 0, sizeof info);
  info.kind = 2;
  info.action = 2;
  VaVediFishControl(PlayInstance(), &info);
  Json::Value reply(Json::objectValue);
  reply["chSelect"] = static_cast<uint8_t>(info.result & 0xFF);
  return JsonWriteW(reply);
}

// Requests without an object body, posArr or Channel are refused with 0 before any mark is
// touched.
uint8_t CBasicVideoDlg::SetFishEyePositions(const Json::Value& request) {
  if (!request.isObject() || !request.isMember("posArr") || !request.isMember("Channel")) return 0;
  const int32_t c = JsonReadInt(request, "Channel", 0);
  m_marksActive.store(1);
  // Every mark is cleared first, so marks missing from posArr end up hidden with zero extent.
  for (FishMark& mark : m_marks) {
    mark.x = 0;
    mark.y = 0;
    mark.w = 0;
    mark.h = 0;
    mark.shown = 0;
  }
  const Json::Value& positions = JsonMember(request, "posArr");
  if (positions.isArray()) {
    // Entries beyond the size of m_marks are ignored. Channel 0 shows every loaded mark; any other
    // channel shows none in this loop.
    for (Json::ArrayIndex i = 0; i < positions.size() && i < m_marks.size(); ++i) {
      FishMark& mark = m_marks[i];
      mark.x = JsonReadInt(positions[i], "x", 0);
      mark.y = JsonReadInt(positions[i], "y", 0);
      mark.w = JsonReadInt(positions[i], "w", 0);
      mark.h = JsonReadInt(positions[i], "h", 0);
      if (c == 0) mark.shown = 1;
    }
  }
  // Only the marks that exist: a channel out of range shows none.
  if (c >= 1 && c <= 3) m_marks[static_cast<size_t>(c)].shown = 1;
  // The channel is returned truncated to a byte, so 256 reports 0.
  return static_cast<uint8_t>(c);
}

void CBasicVideoDlg::FishMouse(uint32_t action, POINT p, float wheelDelta) {
  RECT client{0, 0, 0, 0};
  GetClientRect(&client);
  const int w = client.right - client.left;
  const int h = client.bottom - client.top;
  // A pane without area sends nothing, which also keeps the divisions below off zero.
  if (w <= 0 || h <= 0) return;
  VaVediFishControlInfo info;
  std::memset(&info, 0, sizeof info);
  info.kind = 1;
  info.action = action;
  // Coordinates are sent as fractions of the client size: (200, 150) in a 400 x 300 client gives
  // 0.5 and 0.5.
  info.x = static_cast<float>(p.x) / static_cast<float>(w);
  info.y = static_cast<float>(p.y) / static_cast<float>(h);
  if (action == 1) info.extra.wheelDelta = wheelDelta;
  VaVediFishControl(PlayInstance(), &info);
}

// The 40 x 40 box of mark i in pane client pixels; false for a mark without
// extents (it lies nowhere).
static bool MarkBox(const FishMark& mark, int width, int height, RECT* box) {
  const int32_t w = mark.w.load(std::memory_order_relaxed);
  const int32_t h = mark.h.load(std::memory_order_relaxed);
  if (w == 0 || h == 0) return false;
  const double cx = (mark.x.load(std::memory_order_relaxed) + w / 2.0) / w * width;
  const double cy = (h / 2.0 - mark.y.load(std::memory_order_relaxed)) / h * height;
  box->left = static_cast<int>(cx - kMarkBox / 2.0);
  box->top = static_cast<int>(cy - kMarkBox / 2.0);
  box->right = box->left + kMarkBox;
  box->bottom = box->top + kMarkBox;
  return true;
}

// Works only on channel 0 with marks active. A hit on any mark's box, shown or not, confines the
// cursor and claims the click. Only the first shown mark under the point becomes the grabbed one;
// otherwise m_grabbedMark stays -1 and later drags do nothing.
bool CBasicVideoDlg::GrabMark(POINT p) {
  if (m_marksActive.load() == 0 || m_channel != 0) return false;
  RECT client{0, 0, 0, 0};
  GetClientRect(&client);
  bool hit = false;
  for (int i = 1; i <= 3; ++i) {
    RECT box;
    if (MarkBox(m_marks[static_cast<size_t>(i)], client.right, client.bottom, &box) &&
        PtInRect(&box, p)) {
      hit = true;
    }
  }
  if (!hit) return false;
  ConfineCursor(client);  // until the release: a mark is dragged inside the pane
  m_grabbedMark = -1;
  for (int i = 1; i <= 3; ++i) {
    RECT box;
    const FishMark& mark = m_marks[static_cast<size_t>(i)];
    if (mark.shown.load() != 0 && MarkBox(mark, client.right, client.bottom, &box) &&
        PtInRect(&box, p)) {
      m_grabbedMark = i;
      break;
    }
  }
  m_lastMouse = p;
  return true;
}

void CBasicVideoDlg::DragMark(POINT p) {
  if (m_grabbedMark < 0) return;
  RECT client{0, 0, 0, 0};
  GetClientRect(&client);
  const int width = client.right;
  const int height = client.bottom;
  const int dx = p.x - m_lastMouse.x;
  const int dy = p.y - m_lastMouse.y;
  m_lastMouse = p;
  // The last point is updated before this check, so a move near the edge is dropped rather than
  // saved up for the next one.
  if (p.x > width - 20 || p.y > height - 20 || p.x < 21 || p.y < 21) return;
  if (width <= 0 || height <= 0) return;
  FishMark& mark = m_marks[static_cast<size_t>(m_grabbedMark)];
  // The pixel delta is scaled to mark units. For example, dx = 10 in a 400-pixel width with w =
  // 200 adds 5 to x, and dy = 10 in a 300-pixel height with h = 100 takes 3 from y, because y
  // grows upward.
  mark.x += static_cast<int32_t>(static_cast<double>(dx) / width * mark.w.load());
  mark.y -= static_cast<int32_t>(mark.h.load() * (static_cast<double>(dy) / height));
  PostMarkPositions();
}

void CBasicVideoDlg::PostMarkPositions() {
  Json::Value event(Json::objectValue);
  event["MainType"] = kEventLivePane;
  event["SubType"] = kPaneFishEyePositions;
  Json::Value& positions = event["Data"]["posArr"];
  positions = Json::Value(Json::arrayValue);
  // All marks are sent, index 0 included, in the same posArr shape that SetFishEyePositions reads.
  for (const FishMark& mark : m_marks) {
    Json::Value entry(Json::objectValue);
    entry["x"] = mark.x.load();
    entry["y"] = mark.y.load();
    entry["w"] = mark.w.load();
    entry["h"] = mark.h.load();
    positions.append(entry);
  }
  PostWebEventText(m_eventWindow, JsonWriteW(event));
}
