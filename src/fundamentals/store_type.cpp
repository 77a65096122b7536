#include "fundamentals/store_type.h"

namespace tavrel::fundamentals {

bool isKnownStoreType(const StoreType& store) { return store == storeZarnCom || store == storeNone; }

}  // namespace tavrel::fundamentals
