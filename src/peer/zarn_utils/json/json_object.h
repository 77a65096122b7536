#pragma once
// JSON documents of the peer library over JsonCpp, the communication service's views: objects
// and arrays that share one document, typed reads that never throw and leave one error text in
// the document ("Failed to read field \"limit\" as type=unsigned int; itemType=string,
// itemValue=ten"), and shallow patching.
//
//   zarn_1_92_2::JsonObject reply;
//   if (!zarn_1_92_2::JsonObject::Parse(body, reply)) logger.Warning("%s", reply.GetErrorMessage().c_str());
//   zarn_1_92_2::TimeInterval window;
//   reply.Get("checking_window", window, &zarn_1_92_2::TimeInterval::Parse, true);

#include "communication_service/zarn_utils/json/json_object.h"

namespace zarn_1_92_2 {

using zarn::BaseJsonObject;
using zarn::JsonArray;
using zarn::JsonObject;
using zarn::JsonRootContext;
using zarn::JsonValueReader;

}  // namespace zarn_1_92_2
