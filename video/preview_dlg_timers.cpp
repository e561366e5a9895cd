// The grid's timers: record split, bit rate, resolution and fisheye link.
#include "base/device_connection_table.h"
#include "base/json_read.h"
#include "base/protocol.h"
#include "video/preview_dlg.h"

void CPreViewDlg::OnTimer(UINT_PTR id) {
  switch (id) {
    case kTimerRecordSplit:
      OnRecordSplitTimer();
      break;
    case kTimerBitRate:
      OnBitRateTimer();
      break;
    case kTimerResolution:
      OnResolutionTimer();
      break;
    case kTimerFishEyeLink:
      OnFishEyeLinkTimer();
      break;
    default:
      break;
  }
}

void CPreViewDlg::OnRecordSplitTimer() {
  CBasicVideoDlg* pane = PaneAt(SelectedPosition());
  if (!pane) return;
  auto connection = GetDeviceConnectionTable().FindById(pane->DeviceId());
  if (!connection || connection->DeviceClass() != 4) return;
  // The stop of a split is not reported: the page sees one start per piece.
  pane->SplitLocalRecord();
}

void CPreViewDlg::OnBitRateTimer() {
  for (uint32_t c : m_bitRateChannels) {
    CBasicVideoDlg* pane = PaneAt(c);
    if (!pane || !pane->GetSafeHwnd()) continue;
    // A pane without a connection is skipped; the others still get theirs.
    auto connection = GetDeviceConnectionTable().FindById(pane->DeviceId());
    if (!connection) continue;
    const uint64_t bitRate =
        DaDedGetPreviewBitRate(connection->LoginHandle(), pane->PreviewHandle());
    if (bitRate == 0) continue;
    m_bitRates[c] = bitRate;
    pane->SetBitRate(bitRate);
    if (c < m_style.videoNums && m_style.title.shown) pane->InvalidateTitleBar();
    if (!m_style.title.shown) pane->SetOsdItem(kOsdBitRate, true, 255, 255, 255, false);
  }
}

void CPreViewDlg::OnResolutionTimer() {
  for (uint32_t c : m_resolutionChannels) {
    CBasicVideoDlg* pane = PaneAt(c);
    if (!pane || !pane->GetSafeHwnd()) continue;
    auto connection = GetDeviceConnectionTable().FindById(pane->DeviceId());
    if (!connection) continue;
    int width = 0;
    int height = 0;
    VaVediGetPlayPicSize(pane->PlayInstance(), &width, &height);
    if (width <= 0 || height <= 0) continue;
    m_pictureSizes[c] = {width, height};
    pane->SetPictureSize(width, height);
    if (m_resolutionDisplay) {
      pane->SetOsdItem(kOsdResolution, true, 255, 255, 255, false);
    }
  }
}

void CPreViewDlg::OnFishEyeLinkTimer() {
  CBasicVideoDlg* first = PaneAt(0);
  if (!first || !first->GetSafeHwnd()) return;
  // Counts down while no mark is held; wraps below 0 like the 8-bit counter it is.
  if (first->GrabbedMark() == -1) {
    --m_linkCountdown;
  } else {
    m_linkCountdown = 3;
  }
  if (m_linkCountdown != 0) return;
  for (size_t i = 1; i < m_style.videoNums && i < PoolSize(); ++i) PaneAt(i)->SetLinkMark(false);
  first->ClearMarksActive();
}
