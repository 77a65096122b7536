#pragma once
// Owns Qt native event filters and keeps them installed on the event dispatcher of the
// creating thread for exactly as long as the registrar lives. Create and destroy it on the
// thread whose event loop the filters watch.
//
//   std::vector<std::unique_ptr<QAbstractNativeEventFilter>> filters;
//   filters.push_back(std::make_unique<PowerEventFilter>());
//   NativeEventFilterRegistrar registrar(std::move(filters));

#include <memory>
#include <vector>

class QAbstractNativeEventFilter;

namespace tavrel::operating_system {

class NativeEventFilterRegistrar {
public:
  explicit NativeEventFilterRegistrar(std::vector<std::unique_ptr<QAbstractNativeEventFilter>> filters);
  ~NativeEventFilterRegistrar();
  NativeEventFilterRegistrar(const NativeEventFilterRegistrar&) = delete;
  NativeEventFilterRegistrar& operator=(const NativeEventFilterRegistrar&) = delete;

private:
  std::vector<std::unique_ptr<QAbstractNativeEventFilter>> filters_;
};

}  // namespace tavrel::operating_system
