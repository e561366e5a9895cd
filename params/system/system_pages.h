// The network, system and maintenance pages: those with behaviour of their
// own, and those that are rows of the page table.
#pragma once

#include "params/core/page_table.h"
#include "params/system/birko_clo_sto.h"
#include "params/system/devlog.h"
#include "params/system/ftp.h"
#include "params/system/ip_filter.h"
#include "params/system/net_base.h"
#include "params/system/sys_inf_base.h"
#include "params/system/sys_inf_hdd.h"
#include "params/system/sys_param_ptz.h"
#include "params/system/sys_param_user.h"
#include "params/system/wq_https.h"
