#include "operating_system/native_event_filter_registrar.h"

#include "service_library/logger.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QThread>

namespace tavrel::operating_system {

using service_library::Logger;

NativeEventFilterRegistrar::NativeEventFilterRegistrar(std::vector<std::unique_ptr<QAbstractNativeEventFilter>> filters)
    : filters_(std::move(filters)) {
  Logger::Debug("Registering {} native event filters.", filters_.size());
  auto* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
  if (dispatcher == nullptr) {
    Logger::Warning("No event dispatcher runs on this thread; native event filters stay inactive.");
    return;
  }
  for (const auto& filter : filters_) {
    dispatcher->installNativeEventFilter(filter.get());
  }
}

NativeEventFilterRegistrar::~NativeEventFilterRegistrar() {
  if (auto* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread())) {
    for (const auto& filter : filters_) {
      dispatcher->removeNativeEventFilter(filter.get());
    }
  }
}

}  // namespace tavrel::operating_system
