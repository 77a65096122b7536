#include "preferences/preferences_initialization_failed.h"

namespace tavrel::preferences {

PreferencesInitializationFailed::PreferencesInitializationFailed(std::string message)
    : InitializationFailedType("preferences_initializaton_failed", std::nullopt, std::move(message), std::nullopt) {}

}  // namespace tavrel::preferences
