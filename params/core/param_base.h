// The base of every parameter page: the ten operations through which the
// parameter manager drives a page, with the answers of a page that does not
// offer an operation (gets "err", sets 1).
#pragma once

#include <json/value.h>

#include <cstdint>
#include <memory>
#include <string>

#include "params/core/param_text.h"
#include "platform/daded/DaDed.h"

class CDeviceConnection;

class CParamBase {
 public:
  CParamBase() = default;
  virtual ~CParamBase();
  CParamBase(const CParamBase&) = delete;
  CParamBase& operator=(const CParamBase&) = delete;

  // Gets answer a JSON text or "err"; sets 1 (success), 0 (failure) or a
  // page-specific code. Texts are UTF-8; a queued request hands its parsed
  // "Param" (see ParamText).
  virtual std::string GetByJson(const ParamText& text);        // get 900
  virtual std::string GetAll(bool defaults);                   // get 1000 (false), 1200 (true)
  virtual std::string GetExtra();                              // get 1300
  virtual std::string GetChannel(int channel);                 // get 0 to 127
  virtual std::string GetChannel2(int operationCode);          // get 300 to 427
  virtual std::string GetAux();                                // get 1100
  virtual int SetAll(const ParamText& text);                   // set 2000
  virtual int SetChannel(int channel, const ParamText& text);  // set 0 to 127
  virtual int SetByJson2(const ParamText& text);               // set 800

  // The connection of the operation being run; null outside an operation.
  CDeviceConnection* Connection() const { return m_connection.get(); }
  // Its DaDed login handle, 0 without a connection.
  DaDedHandle LoginHandle() const;
  // A copy of its device information; all zero without a connection.
  DaDedDeviceInfoRecord DeviceInfo() const;

 protected:
  // The record being converted; filled by a page's RecordToJson. Emptied
  // when the operation ends: a page keeps no answer (a whole device log, say)
  // between requests.
  Json::Value m_scratch;

 private:
  friend class PageConnectionScope;
  // Held only while one operation runs, so a page never keeps a released
  // connection alive or reachable between requests.
  std::shared_ptr<CDeviceConnection> m_connection;
};

// Gives a page its connection for the duration of one operation.
class PageConnectionScope {
 public:
  PageConnectionScope(CParamBase& page, std::shared_ptr<CDeviceConnection> connection)
      : m_page(page) {
    m_page.m_connection = std::move(connection);
  }
  ~PageConnectionScope() {
    m_page.m_connection.reset();
    m_page.m_scratch = Json::Value();
  }
  PageConnectionScope(const PageConnectionScope&) = delete;
  PageConnectionScope& operator=(const PageConnectionScope&) = delete;

 private:
  CParamBase& m_page;
};
