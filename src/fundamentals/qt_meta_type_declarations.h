#pragma once
// The compile-time meta-type declarations of the foundation's value types, the one place
// where they are declared: every translation unit that puts them into a `QVariant` sees the
// same declarations. The names under which queued signals find them are registered by
// `registerQtMetaTypes` (qt_meta_types.h).
//
//   QVariant code = QVariant::fromValue(fundamentals::ReturnCode::Successful);

#include <string>

#include <Poco/JSON/Object.h>
#include <QMap>
#include <QMetaType>
#include <QString>

#include "fundamentals/chrono_algorithms.h"
#include "fundamentals/optional.h"
#include "fundamentals/return_code.h"
#include "fundamentals/supported_platform.h"

// With std::string declared, Qt declares std::map<std::string, std::string> by itself.
Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(Poco::JSON::Object)
Q_DECLARE_METATYPE(tavrel::fundamentals::Optional<QString>)
Q_DECLARE_METATYPE(tavrel::fundamentals::ReturnCode)
Q_DECLARE_METATYPE(tavrel::fundamentals::chrono_algorithms::EpochTimePoint)
Q_DECLARE_METATYPE(tavrel::fundamentals::SupportedPlatform)
