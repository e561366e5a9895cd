// The device side of what a pane plays, and how the pane sets its play
// instance up for it. The pane runs the steps every stream shares (the play
// instance, its window, sound); its stream starts, feeds and stops the
// device's side: live video, or a channel's recordings.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/daded/DaDed.h"

class CBasicVideoDlg;

// The pane's play instance for one stream.
struct PlaySetup {
  int instanceKind = 0;      // VaVedi instance kind
  bool fishEye = false;      // the fisheye view, in the pane's fisheye mode
  bool paneMarks = false;    // the pane's own draw callback goes on the instance
  bool inSyncGroup = false;  // a group starts the instance and reports its end
  int32_t cushion = 0;       // jitter buffer; 0 switches it off
};

class PaneStream {
 public:
  virtual ~PaneStream() = default;
  // Starts the device's stream into the pane's play instance (which exists
  // by then); false when the device refused it.
  virtual bool Start(DaDedHandle login, CBasicVideoDlg& pane) = 0;
  // Stops it: once this returns no data reaches the pane. `login` is empty
  // when the stream's connection has gone.
  virtual void Stop(std::optional<DaDedHandle> login) = 0;
  // The play instance asks for more data (its notice 1).
  virtual void MoreDataWanted() {}
  // The device's handle of the stream; 0 when it has none.
  virtual DaDedHandle Handle() const = 0;
};

// Live video of the pane's channel in the pane's stream type.
class LivePaneStream final : public PaneStream {
 public:
  bool Start(DaDedHandle login, CBasicVideoDlg& pane) override;
  // Without its connection the stream went with it: nothing to stop.
  void Stop(std::optional<DaDedHandle> login) override;
  DaDedHandle Handle() const override { return m_handle; }

 private:
  DaDedHandle m_handle = 0;
};

// A channel's recordings from a begin time to the end of that day. The
// request is complete but for its callbacks and user value, which Start
// fills in.
class RecordPaneStream final : public PaneStream {
 public:
  explicit RecordPaneStream(const DaDedRecordPlayStartInfo& request) : m_request(request) {}
  bool Start(DaDedHandle login, CBasicVideoDlg& pane) override;
  // Needs no connection: the play is stopped by its own handle.
  void Stop(std::optional<DaDedHandle> login) override;
  void MoreDataWanted() override;
  DaDedHandle Handle() const override { return m_handle; }
  // The request as it was sent.
  const DaDedRecordPlayStartInfo& Request() const { return m_request; }

 private:
  DaDedRecordPlayStartInfo m_request;
  DaDedHandle m_handle = 0;
};
