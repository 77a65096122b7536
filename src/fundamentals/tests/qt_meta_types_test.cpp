#include "fundamentals/qt_meta_types.h"

#include <map>
#include <string>

#include <gtest/gtest.h>
#include <QVariant>
#include <QVariantMap>

#include "fundamentals/qt_meta_type_declarations.h"

namespace tavrel::fundamentals {
namespace {

int typeOf(const char* name) { return QMetaType::type(QMetaObject::normalizedType(name)); }

TEST(QtMetaTypes, EveryNameFindsItsType) {
  registerQtMetaTypes();
  struct Case {
    const char* name;
    int expected;
  };
  for (const auto& [name, expected] : std::vector<Case>{
           {"Poco::JSON::Object", qMetaTypeId<Poco::JSON::Object>()},
           {"std::string", qMetaTypeId<std::string>()},
           {"std::map<std::string,std::string>", qMetaTypeId<std::map<std::string, std::string>>()},
           {"tavrel::fundamentals::Optional< ::QString>", qMetaTypeId<Optional<QString>>()},
           {"fundamentals::Optional< ::QString>", qMetaTypeId<Optional<QString>>()},
           {" ::QMap< ::QString, ::QString>", qMetaTypeId<QMap<QString, QString>>()},
           {"tavrel::fundamentals::ReturnCode", qMetaTypeId<ReturnCode>()},
           {"fundamentals::ReturnCode", qMetaTypeId<ReturnCode>()},
           {"tavrel::fundamentals::chrono_algorithms::EpochTimePoint",
            qMetaTypeId<chrono_algorithms::EpochTimePoint>()},
           {"fundamentals::chrono_algorithms::EpochTimePoint", qMetaTypeId<chrono_algorithms::EpochTimePoint>()},
           {"chrono_algorithms::EpochTimePoint", qMetaTypeId<chrono_algorithms::EpochTimePoint>()},
           {"std::uint32_t", QMetaType::UInt},
           {"tavrel::fundamentals::SupportedPlatform", qMetaTypeId<SupportedPlatform>()},
           {"fundamentals::SupportedPlatform", qMetaTypeId<SupportedPlatform>()},
       }) {
    EXPECT_NE(expected, QMetaType::UnknownType) << name;
    EXPECT_EQ(typeOf(name), expected) << name;
  }
}

TEST(QtMetaTypes, RegisteringAgainChangesNothing) {
  registerQtMetaTypes();
  const int returnCode = typeOf("fundamentals::ReturnCode");
  registerQtMetaTypes();
  EXPECT_EQ(typeOf("fundamentals::ReturnCode"), returnCode);
  EXPECT_EQ(typeOf("tavrel::fundamentals::ReturnCode"), returnCode);
}

TEST(QtMetaTypes, RegisteredTypesTravelInVariants) {
  registerQtMetaTypes();
  const int id = typeOf("fundamentals::SupportedPlatform");
  void* created = QMetaType::create(id);
  EXPECT_EQ(static_cast<SupportedPlatform*>(created)->str(), "unknown");
  QMetaType::destroy(id, created);

  const std::map<std::string, std::string> map{{"a", "1"}};
  const auto variant = QVariant::fromValue(map);
  EXPECT_TRUE(variant.canConvert<QVariantMap>());
  EXPECT_EQ(QVariant::fromValue(std::string{"x"}).value<std::string>(), "x");
}

}  // namespace
}  // namespace tavrel::fundamentals
