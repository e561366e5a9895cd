// The network, system and maintenance pages.
#pragma once

#include "params/core/placeholder_page.h"
#include "params/system/ftp.h"
#include "params/system/ip_filter.h"
#include "params/system/net_base.h"
#include "params/system/net_dns.h"
#include "params/system/net_email.h"
#include "params/system/net_filter.h"
#include "params/system/new_net_email.h"
#include "params/system/rtsp.h"

// Not built yet: each keeps the base answers until its page is written.
KY_PLACEHOLDER_PAGE(SysInfHdd, 503);
KY_PLACEHOLDER_PAGE(SysParamPTZ, 510);
KY_PLACEHOLDER_PAGE(NormalCloSto, 563);
KY_PLACEHOLDER_PAGE(SysParamDst, 524);
KY_PLACEHOLDER_PAGE(SysParamUSer, 505);
KY_PLACEHOLDER_PAGE(CSysInfBase, 502);
KY_PLACEHOLDER_PAGE(Defaultparam, 521);
KY_PLACEHOLDER_PAGE(CSysMaintain, 525);
KY_PLACEHOLDER_PAGE(Devlog, 160608);
KY_PLACEHOLDER_PAGE(ProManage, 589);
KY_PLACEHOLDER_PAGE(BirkoCloSto, 805);
KY_PLACEHOLDER_PAGE(VendReport, 810);
KY_PLACEHOLDER_PAGE(SNMP, 825);
KY_PLACEHOLDER_PAGE(WqHTTPS, 827);
KY_PLACEHOLDER_PAGE(CSystemID, 558);
