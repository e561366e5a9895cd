/*
 * Supplies CParamBase's fallbacks and its reads of the current connection: each get a page does
 * not override answers "err" and each set 1, whatever the arguments.
 */
#include "params/core/param_base.h"

#include "base/device_connection.h"

CParamBase::~CParamBase() = default;

std::string CParamBase::GetByJson(const ParamText&) { return "err"; }
std::string CParamBase::GetAll(bool) { return "err"; }
std::string CParamBase::GetExtra() { return "err"; }
std::string CParamBase::GetChannel(int) { return "err"; }
std::string CParamBase::GetChannel2(int) { return "err"; }
std::string CParamBase::GetAux() { return "err"; }
int CParamBase::SetAll(const ParamText&) { return 1; }
int CParamBase::SetChannel(int, const ParamText&) { return 1; }
int CParamBase::SetByJson2(const ParamText&) { return 1; }

// Without an active PageConnectionScope the pointer is null, so these answer handle 0 and an
// all-zero record.
DaDedHandle CParamBase::LoginHandle() const {
  return m_connection ? m_connection->LoginHandle() : 0;
}

DaDedDeviceInfoRecord CParamBase::DeviceInfo() const {
  return m_connection ? m_connection->DeviceInfo() : DaDedDeviceInfoRecord{};
}
