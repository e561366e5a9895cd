// Helpers for implementing COM objects without boilerplate.
//
//   class Echo : public kycom::ComObject<Echo, IMyDispatch, IConnectionPointContainer> {
//    public:
//     explicit Echo(kycom::ModuleCounter& module) : ComObject(&module) {}
//     ...the interfaces' own members...
//   };
//
// The interface list is the object's interface table: QueryInterface answers
// IUnknown, each listed interface and the interfaces it extends (through
// BaseInterface), first match in list order. An object starts with one
// reference, held by its creator.
#pragma once

#include <atomic>
#include <new>
#include <type_traits>

#include "platform/com/com.h"
#include "platform/sys/diag_log.h"

namespace kycom {

// Live objects and server locks of one server module; DllCanUnloadNow answers
// S_OK only when it is idle. Each server keeps its own.
class ModuleCounter {
 public:
  void Lock() noexcept { count_.fetch_add(1, std::memory_order_relaxed); }
  void Unlock() noexcept { count_.fetch_sub(1, std::memory_order_acq_rel); }
  long Count() const noexcept { return count_.load(std::memory_order_acquire); }
  bool IsIdle() const noexcept { return Count() == 0; }
  HRESULT CanUnloadNow() const noexcept { return IsIdle() ? S_OK : S_FALSE; }

 private:
  std::atomic<long> count_{0};
};

template <class I>
constexpr bool InterfaceMatches(REFIID riid) {
  if (riid == I::kIid) return true;
  if constexpr (requires { typename I::BaseInterface; }) {
    return InterfaceMatches<typename I::BaseInterface>(riid);
  } else {
    return false;
  }
}

template <class Derived, class First, class... Rest>
class ComObject : public First, public Rest... {
 public:
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = FindInterface(riid);
    if (!*object) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  ULONG Release() override {
    const ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

  // The object's identity: the IUnknown that QueryInterface hands out.
  IUnknown* Identity() { return static_cast<IUnknown*>(static_cast<First*>(this)); }

 protected:
  explicit ComObject(ModuleCounter* module = nullptr) : module_(module) {
    if (module_) module_->Lock();
  }
  virtual ~ComObject() {
    if (module_) module_->Unlock();
  }

  // Answers an interface pointer (not yet AddRef'd) or null. Override to add
  // ids beyond the interface list, and call this one for the rest.
  virtual void* FindInterface(REFIID riid) {
    if (riid == IID_IUnknown) return Identity();
    void* found = Match<First>(riid);
    ((found = found ? found : Match<Rest>(riid)), ...);
    return found;
  }

  // True when QueryInterface would answer riid (e.g. for IObjectSafety).
  bool Exposes(REFIID riid) { return FindInterface(riid) != nullptr; }

 private:
  template <class I>
  void* Match(REFIID riid) {
    return InterfaceMatches<I>(riid) ? static_cast<void*>(static_cast<I*>(this)) : nullptr;
  }

  std::atomic<ULONG> refs_{1};
  ModuleCounter* module_;
};

// Creates a T (constructed from the module counter) and answers riid on it.
template <class T>
HRESULT CreateObject(ModuleCounter& module, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  T* created = nullptr;
  try {
    created = new T(module);
  } catch (const std::bad_alloc&) {
    kyplat::LogCaught("com-create");
    return E_OUTOFMEMORY;
  } catch (...) {
    kyplat::LogCaught("com-create");
    return E_FAIL;  // no exception may cross the COM boundary
  }
  const HRESULT hr = created->QueryInterface(riid, object);
  created->Release();
  return hr;
}

// A class factory for T. It counts as a live object of the module, so the
// module is not unloaded under a caller that still holds it.
template <class T>
class ClassFactory final : public ComObject<ClassFactory<T>, IClassFactory> {
 public:
  explicit ClassFactory(ModuleCounter& module)
      : ComObject<ClassFactory<T>, IClassFactory>(&module), module_(module) {}

  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return CreateObject<T>(module_, riid, object);
  }
  HRESULT LockServer(BOOL lock) override {
    if (lock) {
      module_.Lock();
    } else {
      module_.Unlock();
    }
    return S_OK;
  }

 private:
  ModuleCounter& module_;
};

// For a server's DllGetClassObject: hands out a factory of T.
template <class T>
HRESULT GetClassObject(ModuleCounter& module, REFIID riid, void** object) {
  return CreateObject<ClassFactory<T>>(module, riid, object);
}

}  // namespace kycom
