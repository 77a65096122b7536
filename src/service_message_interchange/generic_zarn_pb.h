#pragma once
// The client's generic frame reader and writer of the local framed protocol, on which the
// communication-service, push-topic, overlay and privileged-service readers and writers are
// built. Frames are those of protocols/frame.h; sort-4 messages carry the authentication code of
// protocols/authentication_code.h under the privileged-service message key (a setting).
//
//   internals::GenericZarnPbWriter writer(socket, communication_service::MESSAGE_SORT);
//   writer.sendContentImpl(oseq, std::nullopt, type, request.SerializeAsString(), std::nullopt, "", std::nullopt);
//
//   internals::GenericZarnPbReader reader(socket);
//   Header header;
//   std::vector<char> content;
//   if (reader.readWholePacket(header, content, 1) == internals::FrameRead) handle(header, content);
//   while (reader.hasData()) ...                       // frames that arrived together
//
// A reader belongs to one connection; the owner makes a new one for every connection.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fundamentals/optional.h"
#include "protocols/header.pb.h"
#include "security/rsa.h"

namespace google::protobuf {
class MessageLite;
}

namespace Poco::Net {
class StreamSocket;
}

namespace tavrel::service_message_interchange {

using Header = zarn::protocols::pb::Header;
using Header_Code = zarn::protocols::pb::Header_Code;
using MessageKey = fundamentals::Optional<security::RsaPrivateKey>;

// The decimal oseq of the header, or "-" without one.
std::string protobufHeaderIdentifierLogString(const Header& header);

// The response type that answers a request type; 0 (after a warning) for a type without one.
std::uint32_t privilegedServiceRequestTypeToResponseType(std::uint32_t requestType);
std::uint32_t commServiceRequestTypeToResponseType(std::uint32_t requestType);
std::uint32_t overlayRequestTypeToResponseType(std::uint32_t requestType);

namespace internals {

// Results of reading, logged as numbers.
enum ReadResult : std::uint32_t {
  FrameRead = 0,         // one frame extracted
  MoreDataNeeded = 1,    // nothing extracted
  ReadFailed = 2,        // read failed or timed out
  HeaderUnreadable = 3,  // bad header or content above the limit: every pending byte dropped
  ConnectionLost = 4,    // closed by the peer, or a network error
};

class GenericZarnPbReader {
public:
  // Larger announced contents are refused before any of their bytes are kept.
  static constexpr std::size_t defaultMaxContentSize = 16 * 1024 * 1024;

  explicit GenericZarnPbReader(Poco::Net::StreamSocket& socket, std::size_t maxContentSize = defaultMaxContentSize);

  // Reads the socket at most once and extracts at most one frame.
  std::uint32_t readWholePacket(Header& header, std::vector<char>& content, unsigned timeoutSeconds);
  // Extracts one frame from what has already been received: FrameRead, MoreDataNeeded or HeaderUnreadable.
  std::uint32_t tryReadFromBuffer(Header& header, std::vector<char>& content);
  bool hasData() const { return pendingCount_ != 0; }

  static bool checkHeaderIntegrity(std::string_view messageName, const std::vector<char>& content,
                                   const Header& header);
  // Parses the first `size` bytes as the message; with a key the authentication code must match.
  template <typename Message>
  static bool genericParse(const std::vector<char>& content, const Header& header, Message& message,
                           std::string_view messageName, const MessageKey& key);
  static bool parseMessageWithEmptyContent(const std::vector<char>& content, const Header& header,
                                           std::string_view messageName, const MessageKey& key);
  static bool validateHmac(const Header& header, const std::string& content, const MessageKey& key,
                           std::string_view messageName);

private:
  static bool parseMessage(const std::vector<char>& content, const Header& header,
                           google::protobuf::MessageLite& message, std::string_view messageName, const MessageKey& key);

  Poco::Net::StreamSocket& socket_;
  std::size_t maxContentSize_;
  std::vector<char> receiveArea_;
  std::string buffer_;
  std::uint32_t pendingCount_ = 0;
};

// The complete frame: header (sort, type, size always, oseq/rseq/code when given, description
// when not empty, the authentication code with a key) and content. Throws protocols::FrameError
// for a header longer than the 65,535 bytes a frame can announce.
std::string prepareMessageToSend(std::uint32_t sort, fundamentals::Optional<std::uint32_t> oseq,
                                 fundamentals::Optional<std::uint32_t> rseq, std::uint32_t type,
                                 std::string_view content, fundamentals::Optional<Header_Code> code,
                                 const std::string& description, const MessageKey& key);

class GenericZarnPbWriter {
public:
  GenericZarnPbWriter(Poco::Net::StreamSocket& socket, std::uint32_t sort);
  virtual ~GenericZarnPbWriter() = default;

  // Socket errors reach the caller.
  void sendContentImpl(fundamentals::Optional<std::uint32_t> oseq, fundamentals::Optional<std::uint32_t> rseq,
                       std::uint32_t type, std::string_view content, fundamentals::Optional<Header_Code> code,
                       const std::string& description, const MessageKey& key);
  // A content-less answer of type 0; false when it could not be sent.
  virtual bool sendGenericResponse(const Header& request, Header_Code code, const std::string& description);
  bool sendGenericResponseImpl(const Header& request, std::uint32_t responseType, Header_Code code,
                               const std::string& description, const MessageKey& key);

  std::uint32_t sort() const { return sort_; }

private:
  Poco::Net::StreamSocket& socket_;
  std::uint32_t sort_;
};

template <typename Message>
bool GenericZarnPbReader::genericParse(const std::vector<char>& content, const Header& header, Message& message,
                                       std::string_view messageName, const MessageKey& key) {
  return parseMessage(content, header, message, messageName, key);
}

}  // namespace internals
}  // namespace tavrel::service_message_interchange
