// The page table: every page that is only a record is one row here, with its
// class name, its page code and its row (shape, record table, rules and
// hooks; see table_page.h). Adding such a page means adding its row and its
// record's field table (in the records file of its folder). Each row makes a
// class of the page's name, so that the registry, the tests and a debugger
// know the page by its name. Pages with behaviour of their own are classes
// (alarm_pages.h, channel_pages.h, system_pages.h).
#pragma once

#include <cstdint>

#include "params/core/table_page.h"

// PAGE(class name, page code, row)
#define KY_TABLE_PAGES(PAGE)                                                                       \
  /* alarm and analytics rules (a set of "null" text alone is refused) */                          \
  PAGE(HumanDetection, 705, List(kDetectionRuleRecord, kExactNull))                                \
  PAGE(FaceDetection, 706, List(kDetectionRuleRecord, kExactNull))                                 \
  PAGE(PeopleCrossCounting, 707, List(kPeopleCountingRuleRecord, kExactNull))                      \
  PAGE(PerimeterZone, 703, List(kPerimeterRuleRecord, kExactNull))                                 \
  PAGE(PerimeterLine, 566, List(kPerimeterRuleRecord, kExactNull))                                 \
  PAGE(GoodsLostLegacy, 568, List(kGoodsLostRuleRecord, kExactNull))                               \
  PAGE(AlarmMotion, 516, List(kMotionRecord, kExactNull).ChannelGet().Context(AlarmOutputContext)) \
  PAGE(AlarmPIR, 723, List(kPirRecord, kExactNull).ChannelGet().Context(AlarmOutputContext))       \
  PAGE(AlarmIO, 518,                                                                               \
       List(kSensorAlarmRecord, kExactNull).Context(AlarmOutputContext).TypeBy(SensorAlarmType))   \
  PAGE(FloodLight, 838, List(kFloodLightRecord, kExactNull))                                       \
  PAGE(SoundAlarm, 861, List(kSoundAlarmRecord, kExactNull))                                       \
  PAGE(LensShade, 592, List(kLensShadeRecord, kExactNull).NoChannelKey().IgnoreDefaults())         \
  PAGE(ShowIntell, 708, List(kShowIntellRecord, kExactNull).IgnoreDefaults().ReadOnly())           \
  /* channel, video and recording */                                                               \
  PAGE(VideoCover, 509, List(kVideoCoverRecord, kAnyNull).ChannelGet())                            \
  PAGE(MainEncode, 570, List(kMainEncodeRecord, kAnyNull))                                         \
  PAGE(SubEncode, 571, List(kSubEncodeRecord, kAnyNull))                                           \
  PAGE(CaptureSet, 598, List(kCaptureSetRecord, kAnyNull))                                         \
  PAGE(CaptureJh, 599, List(kCaptureJhRecord, kAnyNull))                                           \
  PAGE(RecPlanIPC, 160825, List(kRecPlanIpcRecord, kAnyNull).Type(rec_plan::kParamType))           \
  PAGE(ChnInfo, 701, StatusList(kChnInfoRecord))                                                   \
  PAGE(RecInfo, 702, StatusList(kRecInfoRecord))                                                   \
  PAGE(VideoOutput, 807, Block(kVideoOutputBlock).Query(kInMask).IgnoreDefaults())                 \
  PAGE(VoiceCtrl, 581, Block(kVoiceCtrlBlock).Query(kInMask).IgnoreDefaults())                     \
  PAGE(ZeroChannel, 601, Block(kZeroChannelBlock).Query(kInMask).IgnoreDefaults())                 \
  /* network, system, maintenance (IgnoreDefaults: no factory values kept) */                      \
  PAGE(NetDNS, 512, Block(kNetDnsBlock))                                                           \
  PAGE(NetEmail, 514, Block(kNetEmailBlock))                                                       \
  PAGE(NewNetEmail, 813, Block(kNewNetEmailBlock))                                                 \
  PAGE(RTSP, 548, Block(kRtspBlock))                                                               \
  PAGE(NormalCloSto, 563, Block(kNormalCloStoBlock).IgnoreDefaults())                              \
  PAGE(SysParamDst, 524, Block(kSysParamDstBlock))                                                 \
  PAGE(CSysMaintain, 525, Block(kSysMaintainBlock))                                                \
  PAGE(NetFilter, 809, Block(kNetFilterBlock).IgnoreDefaults())                                    \
  PAGE(VendReport, 810, Block(kVendReportBlock).IgnoreDefaults())                                  \
  PAGE(CSystemID, 558, Block(kSystemIdBlock).IgnoreDefaults())                                     \
  PAGE(SNMP, 825, Block(kSnmpBlock).Query(kCallback))                                              \
  PAGE(ProManage, 589, List(kProManageRecord, kAnyNull))                                           \
  PAGE(Defaultparam, 521, SetOnly(kDefaultParamRecord))

#define KY_DECLARE_TABLE_PAGE(Name, code, row)  \
  class Name final : public TablePage {         \
   public:                                      \
    static constexpr uint32_t kPageCode = code; \
    Name();                                     \
  };
KY_TABLE_PAGES(KY_DECLARE_TABLE_PAGE)
#undef KY_DECLARE_TABLE_PAGE
