// The alarm, event and analytics-rule pages.
#pragma once

#include "params/alarm/alarm_abnormity.h"
#include "params/alarm/alarm_io.h"
#include "params/alarm/alarm_motion.h"
#include "params/alarm/alarm_new_io.h"
#include "params/alarm/alarm_pir.h"
#include "params/alarm/alarm_ptz.h"
#include "params/alarm/face_detection.h"
#include "params/alarm/flood_light.h"
#include "params/alarm/goods_lost_legacy.h"
#include "params/alarm/human_detection.h"
#include "params/alarm/lens_shade.h"
#include "params/alarm/people_cross_counting.h"
#include "params/alarm/perimeter_line.h"
#include "params/alarm/perimeter_zone.h"
#include "params/alarm/show_intell.h"
#include "params/alarm/sound_alarm.h"
