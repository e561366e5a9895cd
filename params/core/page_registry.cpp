// ParamManager::RegisterPages: one object of every page, filed under its
// page code: the pages with classes of their own, then the rows of the page
// table.
#include "params/core/param_manager.h"

#include <new>

#include "params/alarm/alarm_pages.h"
#include "params/channel/channel_pages.h"
#include "params/core/page_table.h"
#include "params/core/param_base.h"
#include "params/system/system_pages.h"

namespace {

template <class Page>
void AddPage(std::map<uint32_t, std::unique_ptr<CParamBase>>& registry) {
  // A page that cannot be allocated is simply not registered.
  std::unique_ptr<CParamBase> page(new (std::nothrow) Page());
  if (page) registry.emplace(Page::kPageCode, std::move(page));
}

template <class... Pages>
void AddPages(std::map<uint32_t, std::unique_ptr<CParamBase>>& registry) {
  (AddPage<Pages>(registry), ...);
}

}  // namespace

void ParamManager::RegisterPages() {
  Registry pages;
  AddPages<ChLive, IPCSet, AnalogCh, ImgCtrl, RecConfig, RecPlan, AlarmEncode, MobileEncode,
           NetBase, EmailPlan, FTP, SysInfHdd, SysParamPTZ, SysParamUSer, CSysInfBase,
           AlarmAbnormity, Devlog, IntelligentPlan, VideoSet, BirkoCloSto, AlarmPtz, LiveParam,
           AlarmNewIO, WqHTTPS, VideoRoi, IPFilter>(pages);
#define KY_ADD_TABLE_PAGE(Name, code, row) AddPage<Name>(pages);
  KY_TABLE_PAGES(KY_ADD_TABLE_PAGE)
#undef KY_ADD_TABLE_PAGE
  std::lock_guard<std::mutex> lock(m_pageLock);
  m_pages = std::move(pages);
}
