// The channel, video and recording pages: those with behaviour of their
// own, and those that are rows of the page table.
#pragma once

#include "params/channel/alarm_encode.h"
#include "params/channel/analog_ch.h"
#include "params/channel/ch_live.h"
#include "params/channel/email_plan.h"
#include "params/channel/img_ctrl.h"
#include "params/channel/intelligent_plan.h"
#include "params/channel/ipc_set.h"
#include "params/channel/live_param.h"
#include "params/channel/mobile_encode.h"
#include "params/channel/rec_config.h"
#include "params/channel/rec_plan.h"
#include "params/channel/video_roi.h"
#include "params/channel/video_set.h"
#include "params/core/page_table.h"
