#include "communication_service/zarn_utils/database/facade/abstract_data_access_facade.h"

#include "communication_service/zarn_utils/database/transaction.h"

namespace zarn::db {

AbstractDataAccessFacade::AbstractDataAccessFacade(std::shared_ptr<ILoggerRoot> loggerRoot,
                                                   const std::string& contextName, DataManager* dataManager)
    : logger_(contextName, loggerRoot),
      dataManager_(dataManager),
      queryBuilder_(std::move(loggerRoot), dataManager->GetDatabase()) {}

AbstractDataAccessFacade::~AbstractDataAccessFacade() = default;

}  // namespace zarn::db
