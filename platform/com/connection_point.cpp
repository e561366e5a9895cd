/*
 * Implements the connection point: advised sinks live in a cookie-keyed map guarded by a mutex,
 * and each entry holds the reference obtained from the sink's QueryInterface for the event id.
 * Fire copies the map under the lock, adding a reference to each sink, then calls the sinks
 * without the lock and checks the map again before each call, so a sink unadvised mid-fire is
 * skipped. Unadvise and UnadviseAll remove entries under the lock and release the sinks after
 * unlocking, because a sink's Release may run code that calls back into the point.
 */
#include "platform/com/connection_point.h"

#include <utility>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/sys/diag_log.h"

namespace kycom {

ConnectionPoint::ConnectionPoint(IConnectionPointContainer& owner, const IID& eventIid)
    : owner_(owner), eventIid_(eventIid) {}

ConnectionPoint::~ConnectionPoint() { UnadviseAll(); }

HRESULT ConnectionPoint::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IConnectionPoint) {
    *object = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG ConnectionPoint::AddRef() { return owner_.AddRef(); }
ULONG ConnectionPoint::Release() { return owner_.Release(); }

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
  if (!iid) return E_POINTER;
  *iid = eventIid_;
  return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
  if (!container) return E_POINTER;
  owner_.AddRef();
  *container = &owner_;
  return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (!cookie) return E_POINTER;
  *cookie = 0;
  if (!sink) return E_POINTER;
  void* events = nullptr;
  // The reference QueryInterface hands out is the one the map keeps. The cast to IDispatch relies
  // on the event interface extending IDispatch. The sink's own failure code is not passed on; the
  // caller always sees CONNECT_E_CANNOTCONNECT.
  if (FAILED(sink->QueryInterface(eventIid_, &events)) || !events) return CONNECT_E_CANNOTCONNECT;
  std::lock_guard lock(mutex_);
  // After the largest DWORD has been handed out, the increment wraps nextCookie_ to 0, and every
  // later Advise is refused. The reference just obtained is released because nothing stores it.
  if (nextCookie_ == 0) {  // cookies are never reused; 0 is never a valid one
    static_cast<IDispatch*>(events)->Release();
    return CONNECT_E_ADVISELIMIT;
  }
  *cookie = nextCookie_++;
  sinks_.emplace(*cookie, static_cast<IDispatch*>(events));
  return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie) {
  IDispatch* sink = nullptr;
  {
    std::lock_guard lock(mutex_);
    auto it = sinks_.find(cookie);
    // An unknown cookie, one already unadvised, or 0 all end here.
    if (it == sinks_.end()) return CONNECT_E_NOCONNECTION;
    sink = it->second;
    sinks_.erase(it);
  }
  sink->Release();  // outside the lock: the sink may call back in
  return S_OK;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** connections) {
  // The out pointer is still nulled, so a caller that releases it without checking the result
  // finds nothing to release.
  if (connections) *connections = nullptr;
  return E_NOTIMPL;
}

HRESULT ConnectionPoint::Fire(DISPID dispId, const std::u16string& arg) {
  // text lives until the inner Fire returns, so the BSTR placed in value stays valid while every
  // sink runs.
  BStr text(arg);
  if (!text.Get()) return E_OUTOFMEMORY;
  VARIANT value;
  value.vt = VT_BSTR;
  value.bstrVal = text.Get();
  // One positional argument and no named arguments.
  DISPPARAMS params{&value, nullptr, 1, 0};
  return Fire(dispId, &params);
}

HRESULT ConnectionPoint::Fire(DISPID dispId, DISPPARAMS* params) {
  // A sink may drop the last outside reference to the owner while handling the event.
  owner_.AddRef();
  std::vector<std::pair<DWORD, IDispatch*>> snapshot;
  {
    std::lock_guard lock(mutex_);
    // Each sink gets an extra reference, so one unadvised on another thread during the firing is
    // not destroyed while it is still being called. Sinks are called without holding mutex_, which
    // is not recursive, so a sink that calls Advise or Unadvise from its handler does not
    // deadlock.
    snapshot.reserve(sinks_.size());
    for (const auto& [cookie, sink] : sinks_) {
      sink->AddRef();
      snapshot.emplace_back(cookie, sink);
    }
  }
  HRESULT first = S_OK;
  for (auto& [cookie, sink] : snapshot) {
    bool advised;
    {
      std::lock_guard lock(mutex_);
      advised = sinks_.count(cookie) != 0;
    }
    if (advised) {
      HRESULT hr;
      try {
        hr = sink->Invoke(dispId, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, params, nullptr,
                          nullptr, nullptr);
      } catch (...) {
        kyplat::LogCaught("event-sink");
        hr = E_UNEXPECTED;  // a sink's fault must not reach the firing object
      }
      // Only the first failure is kept. For example, sinks answering S_OK, E_FAIL and
      // DISP_E_MEMBERNOTFOUND give E_FAIL.
      if (FAILED(hr) && SUCCEEDED(first)) first = hr;
    }
    // Released whether or not it was called, balancing the AddRef taken in the snapshot.
    sink->Release();
  }
  owner_.Release();  // may end the owner, and this point with it: touch nothing after
  return first;
}

void ConnectionPoint::UnadviseAll() {
  std::map<DWORD, IDispatch*> dropped;
  {
    std::lock_guard lock(mutex_);
    // The swap leaves sinks_ empty under the lock, so a concurrent Fire skips every dropped sink.
    dropped.swap(sinks_);
  }
  for (auto& [cookie, sink] : dropped) sink->Release();
}

std::size_t ConnectionPoint::SinkCount() const {
  std::lock_guard lock(mutex_);
  return sinks_.size();
}

HRESULT FindConnectionPointIn(std::initializer_list<ConnectionPoint*> points, REFIID riid,
                              IConnectionPoint** point) {
  if (!point) return E_POINTER;
  *point = nullptr;
  // Null entries are skipped, and the first point in list order whose event id matches wins. Its
  // AddRef lands on the owner.
  for (ConnectionPoint* candidate : points) {
    if (candidate && candidate->EventIid() == riid) {
      candidate->AddRef();
      *point = candidate;
      return S_OK;
    }
  }
  return CONNECT_E_NOCONNECTION;
}

}  // namespace kycom
