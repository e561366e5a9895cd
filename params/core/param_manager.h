// The per-control parameter manager. Until the parameter service is built it
// holds no worker and queues nothing.
#pragma once

#include <json/value.h>

#include <string>

class CKyVideoCtrl;

class ParamManager {
 public:
  explicit ParamManager(CKyVideoCtrl* control) : m_control(control) {}
  void Stop() {}

 private:
  CKyVideoCtrl* m_control;
};

// MainType 33: "0" queued, "-1" refused. Refuses everything until the
// worker exists, so no request is reported as queued and then lost.
int PostParamRequest(const Json::Value& data, CKyVideoCtrl* control);
// MainType 106.
std::u16string SaveParamSync(const Json::Value& data, CKyVideoCtrl* control);
