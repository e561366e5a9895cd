// The alarm, event and analytics-rule pages: those with behaviour of their
// own, and those that are rows of the page table.
#pragma once

#include "params/alarm/alarm_abnormity.h"
#include "params/alarm/alarm_new_io.h"
#include "params/alarm/alarm_ptz.h"
#include "params/core/page_table.h"
