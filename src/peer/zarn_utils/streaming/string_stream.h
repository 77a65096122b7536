#pragma once
// The byte streams that request bodies and compressed data move through: the communication
// service's in-memory stream and the interface that files and filters share.
//
//   zarn_1_92_2::StringStream body("{}");
//   char buffer[4096];
//   while (std::size_t count = body.Read(buffer, sizeof buffer)) Send(buffer, count);
//   std::shared_ptr<zarn_1_92_2::IStringStream> fresh = zarn_1_92_2::StringStreamFactory().Create();

#include "communication_service/zarn_utils/network/http_message.h"
#include "communication_service/zarn_utils/streaming/string_stream.h"
#include "communication_service/zarn_utils/streaming/string_stream_factory.h"

namespace zarn_1_92_2 {

using zarn::IStringStream;
using zarn::IStringStreamFactory;
using zarn::StreamUtils;
using zarn::StringStream;
using zarn::StringStreamFactory;

}  // namespace zarn_1_92_2
