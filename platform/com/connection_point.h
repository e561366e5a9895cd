// A connection point for one dispatch event interface, kept as a member of the
// object that fires the events. It has no reference count of its own: AddRef
// and Release go to the owning object, so a sink or host holding the point
// keeps the owner alive. The event interface must extend IDispatch.
#pragma once

#include <initializer_list>
#include <map>
#include <mutex>
#include <string>

#include "platform/com/com.h"

namespace kycom {

class ConnectionPoint final : public IConnectionPoint {
 public:
  ConnectionPoint(IConnectionPointContainer& owner, const IID& eventIid);
  ~ConnectionPoint();
  ConnectionPoint(const ConnectionPoint&) = delete;
  ConnectionPoint& operator=(const ConnectionPoint&) = delete;

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT GetConnectionInterface(IID* iid) override;
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
  // The sink must answer QueryInterface for the event interface id.
  HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
  HRESULT Unadvise(DWORD cookie) override;
  HRESULT EnumConnections(IEnumConnections** connections) override;

  // Invokes the event method on every advised sink with one BSTR argument.
  // A sink advised or unadvised while firing is honoured from the next sink
  // on. Answers S_OK, or the first failure of a sink (the rest still run).
  // Holds a reference to the owner while it runs, so never fire from the
  // owner's destructor.
  HRESULT Fire(DISPID dispId, const std::u16string& arg);
  HRESULT Fire(DISPID dispId, DISPPARAMS* params);

  // Drops every sink; for the owner's teardown, which breaks owner <-> sink cycles.
  void UnadviseAll();
  std::size_t SinkCount() const;
  const IID& EventIid() const { return eventIid_; }

 private:
  IConnectionPointContainer& owner_;
  const IID eventIid_;
  mutable std::mutex mutex_;
  std::map<DWORD, IDispatch*> sinks_;  // cookie -> AddRef'd sink, in advise order
  DWORD nextCookie_ = 1;
};

// For an owner's FindConnectionPoint: answers the point whose event id matches.
HRESULT FindConnectionPointIn(std::initializer_list<ConnectionPoint*> points, REFIID riid,
                              IConnectionPoint** point);

}  // namespace kycom
