// The channel, video and recording pages.
#pragma once

#include "params/channel/alarm_encode.h"
#include "params/channel/analog_ch.h"
#include "params/channel/capture_jh.h"
#include "params/channel/capture_set.h"
#include "params/channel/ch_live.h"
#include "params/channel/chn_info.h"
#include "params/channel/email_plan.h"
#include "params/channel/img_ctrl.h"
#include "params/channel/intelligent_plan.h"
#include "params/channel/live_param.h"
#include "params/channel/main_encode.h"
#include "params/channel/mobile_encode.h"
#include "params/channel/rec_config.h"
#include "params/channel/rec_info.h"
#include "params/channel/rec_plan.h"
#include "params/channel/rec_plan_ipc.h"
#include "params/channel/sub_encode.h"
#include "params/channel/video_cover.h"
#include "params/channel/video_output.h"
#include "params/channel/video_roi.h"
#include "params/channel/video_set.h"
#include "params/channel/voice_ctrl.h"
#include "params/channel/zero_channel.h"
#include "params/core/placeholder_page.h"

// Not built yet: each keeps the base answers until its page is written.
KY_PLACEHOLDER_PAGE(IPCSet, 530);
