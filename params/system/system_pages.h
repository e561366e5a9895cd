// The network, system and maintenance pages.
#pragma once

#include "params/core/placeholder_page.h"
#include "params/system/birko_clo_sto.h"
#include "params/system/default_param.h"
#include "params/system/ftp.h"
#include "params/system/ip_filter.h"
#include "params/system/net_base.h"
#include "params/system/net_dns.h"
#include "params/system/net_email.h"
#include "params/system/net_filter.h"
#include "params/system/new_net_email.h"
#include "params/system/normal_clo_sto.h"
#include "params/system/pro_manage.h"
#include "params/system/rtsp.h"
#include "params/system/snmp.h"
#include "params/system/sys_inf_base.h"
#include "params/system/sys_inf_hdd.h"
#include "params/system/sys_maintain.h"
#include "params/system/sys_param_dst.h"
#include "params/system/sys_param_ptz.h"
#include "params/system/sys_param_user.h"
#include "params/system/system_id.h"
#include "params/system/vend_report.h"
#include "params/system/wq_https.h"

// Not built yet: each keeps the base answers until its page is written.
KY_PLACEHOLDER_PAGE(Devlog, 160608);
