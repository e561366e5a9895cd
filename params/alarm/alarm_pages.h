// The alarm, event and analytics-rule pages.
#pragma once

#include "params/alarm/alarm_motion.h"
#include "params/alarm/alarm_pir.h"
#include "params/alarm/flood_light.h"
#include "params/alarm/lens_shade.h"
#include "params/alarm/sound_alarm.h"
#include "params/core/placeholder_page.h"

// Not built yet: each keeps the base answers until its page is written.
KY_PLACEHOLDER_PAGE(HumanDetection, 705);
KY_PLACEHOLDER_PAGE(FaceDetection, 706);
KY_PLACEHOLDER_PAGE(PeopleCrossCounting, 707);
KY_PLACEHOLDER_PAGE(AlarmIO, 518);
KY_PLACEHOLDER_PAGE(AlarmAbnormity, 517);
KY_PLACEHOLDER_PAGE(PerimeterZone, 703);
KY_PLACEHOLDER_PAGE(PerimeterLine, 566);
KY_PLACEHOLDER_PAGE(GoodsLostLegacy, 568);
KY_PLACEHOLDER_PAGE(ShowIntell, 708);
KY_PLACEHOLDER_PAGE(AlarmPtz, 814);
KY_PLACEHOLDER_PAGE(AlarmNewIO, 808);
