#include "fundamentals/qt_meta_types.h"

#include <cstdint>
#include <initializer_list>
#include <map>

#include "fundamentals/qt_meta_type_declarations.h"

namespace tavrel::fundamentals {

namespace {

// The first name registers the type, the others are second names of the same type.
template <typename T>
void registerType(std::initializer_list<const char*> names) {
  int id = -1;
  for (const char* name : names) {
    if (id < 0) {
      id = qRegisterMetaType<T>(name);
    } else {
      QMetaType::registerTypedef(QMetaObject::normalizedType(name).constData(), id);
    }
  }
}

}  // namespace

void registerQtMetaTypes() {
  registerType<Poco::JSON::Object>({"Poco::JSON::Object"});
  registerType<std::string>({"std::string"});
  registerType<std::map<std::string, std::string>>({"std::map<std::string,std::string>"});
  registerType<Optional<QString>>({"tavrel::fundamentals::Optional< ::QString>", "fundamentals::Optional< ::QString>"});
  registerType<QMap<QString, QString>>({" ::QMap< ::QString, ::QString>"});
  registerType<ReturnCode>({"tavrel::fundamentals::ReturnCode", "fundamentals::ReturnCode"});
  registerType<chrono_algorithms::EpochTimePoint>({"tavrel::fundamentals::chrono_algorithms::EpochTimePoint",
                                                   "fundamentals::chrono_algorithms::EpochTimePoint",
                                                   "chrono_algorithms::EpochTimePoint"});
  QMetaType::registerTypedef("std::uint32_t", QMetaType::UInt);
  registerType<SupportedPlatform>({"tavrel::fundamentals::SupportedPlatform", "fundamentals::SupportedPlatform"});
}

}  // namespace tavrel::fundamentals
