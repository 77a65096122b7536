#include "service_message_interchange/generic_zarn_pb.h"

#include <Poco/Exception.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Timespan.h>
#include <google/protobuf/message_lite.h>

#include <map>

#include "protocols/authentication_code.h"
#include "protocols/frame.h"
#include "service_library/logger.h"

namespace tavrel::service_message_interchange {

using service_library::Logger;

std::string protobufHeaderIdentifierLogString(const Header& header) {
  return header.has_oseq() ? std::to_string(header.oseq()) : "-";
}

namespace {

std::uint32_t responseTypeFrom(const std::map<std::uint32_t, std::uint32_t>& table, std::uint32_t requestType,
                               std::string_view package) {
  if (const auto found = table.find(requestType); found != table.end()) return found->second;
  Logger::Warning("Unknown {} header type: {}.", package, requestType);
  return 0;
}

void prepareFrameSocket(Poco::Net::StreamSocket& socket) {
  socket.setNoDelay(true);
  socket.setKeepAlive(true);
}

}  // namespace

std::uint32_t privilegedServiceRequestTypeToResponseType(std::uint32_t requestType) {
  static const std::map<std::uint32_t, std::uint32_t> table{{1, 2},   {3, 4},   {5, 6},   {7, 8},   {11, 12},
                                                            {13, 14}, {19, 20}, {21, 22}, {23, 24}, {25, 26},
                                                            {27, 28}, {29, 30}, {31, 32}};
  return responseTypeFrom(table, requestType, "privileged_service");
}

std::uint32_t commServiceRequestTypeToResponseType(std::uint32_t requestType) {
  static const std::map<std::uint32_t, std::uint32_t> table{{49, 50}, {51, 52}, {56, 57}, {59, 60}};
  return responseTypeFrom(table, requestType, "communication_service");
}

std::uint32_t overlayRequestTypeToResponseType(std::uint32_t requestType) {
  static const std::map<std::uint32_t, std::uint32_t> table{{2, 3}, {4, 5}, {6, 7}};
  return responseTypeFrom(table, requestType, "overlay_for_client");
}

namespace internals {

GenericZarnPbReader::GenericZarnPbReader(Poco::Net::StreamSocket& socket, std::size_t maxContentSize)
    : socket_(socket), maxContentSize_(maxContentSize), receiveArea_(65536) {
  prepareFrameSocket(socket_);
}

std::uint32_t GenericZarnPbReader::readWholePacket(Header& header, std::vector<char>& content,
                                                   unsigned timeoutSeconds) {
  try {
    socket_.setReceiveTimeout(Poco::Timespan(static_cast<long>(timeoutSeconds), 0));
    if (!buffer_.empty()) {
      Header bufferedHeader;
      std::vector<char> bufferedContent;
      const std::uint32_t result = tryReadFromBuffer(bufferedHeader, bufferedContent);
      if (result == FrameRead) {
        header = std::move(bufferedHeader);
        content = std::move(bufferedContent);
        return FrameRead;
      }
      if (result == HeaderUnreadable) return HeaderUnreadable;
    }
    const int received = socket_.receiveBytes(receiveArea_.data(), static_cast<int>(receiveArea_.size()));
    if (received <= 0) {
      Logger::Info("Connection closed by remote host");
      return ConnectionLost;
    }
    buffer_.append(receiveArea_.data(), static_cast<std::size_t>(received));
    pendingCount_ += static_cast<std::uint32_t>(received);
    return tryReadFromBuffer(header, content);
  } catch (const Poco::InvalidArgumentException& e) {
    Logger::Error("InvalidArgumentException during GenericZarnPbReader::readWholePacket: {}, {}", e.name(),
                  e.message());
    return ConnectionLost;
  } catch (const Poco::Net::NetException& e) {
    Logger::Error("NetException during GenericZarnPbReader::readWholePacket: {}, {}", e.name(), e.message());
    return ConnectionLost;
  } catch (const Poco::TimeoutException& e) {
    Logger::Warning("Timeout occurred during GenericZarnPbReader::readWholePacket: {}, {}", e.name(), e.message());
    return ReadFailed;
  } catch (const Poco::Exception& e) {
    Logger::Error("Exception during GenericZarnPbReader::readWholePacket: {}, {}", e.name(), e.message());
    return ReadFailed;
  } catch (const std::exception& e) {
    Logger::Error("Exception during GenericZarnPbReader::readWholePacket: {}", e.what());
    return ReadFailed;
  }
}

std::uint32_t GenericZarnPbReader::tryReadFromBuffer(Header& header, std::vector<char>& content) {
  std::optional<protocols::FrameHeader> frameHeader;
  try {
    frameHeader = protocols::tryReadFrameHeader(buffer_, maxContentSize_);
  } catch (const protocols::FrameError& e) {
    const std::size_t headerLength = (static_cast<std::size_t>(static_cast<unsigned char>(buffer_[0])) << 8) |
                                     static_cast<unsigned char>(buffer_[1]);
    if (e.kind() == protocols::FrameError::Kind::ContentTooLarge) {
      Logger::Warning("Refusing message of size {}: {}", headerLength, e.what());
    } else {
      Logger::Warning("Parse error while reading message of size {}", headerLength);
    }
    buffer_.clear();
    pendingCount_ = 0;
    return HeaderUnreadable;
  }
  if (!frameHeader) return MoreDataNeeded;
  const std::size_t frameSize = frameHeader->headerSize + frameHeader->header.size();
  if (buffer_.size() < frameSize) return MoreDataNeeded;
  header = std::move(frameHeader->header);
  content.assign(buffer_.begin() + static_cast<std::ptrdiff_t>(frameHeader->headerSize),
                 buffer_.begin() + static_cast<std::ptrdiff_t>(frameSize));
  buffer_.erase(0, frameSize);
  pendingCount_ -= static_cast<std::uint32_t>(frameSize);
  return FrameRead;
}

bool GenericZarnPbReader::checkHeaderIntegrity(std::string_view messageName, const std::vector<char>& content,
                                               const Header& header) {
  if (content.size() >= header.size()) return true;
  Logger::Warning("Failed parsing {} because header.size()=={} and contentBuffer.size()=={}", messageName,
                  header.size(), content.size());
  return false;
}

bool GenericZarnPbReader::parseMessage(const std::vector<char>& content, const Header& header,
                                       google::protobuf::MessageLite& message, std::string_view messageName,
                                       const MessageKey& key) {
  if (!checkHeaderIntegrity(messageName, content, header)) return false;
  if (!message.ParseFromArray(content.data(), static_cast<int>(header.size()))) {
    Logger::Warning("Failed parsing in '{}'.", messageName);
    return false;
  }
  return !key || validateHmac(header, message.SerializeAsString(), key, messageName);
}

bool GenericZarnPbReader::parseMessageWithEmptyContent(const std::vector<char>& content, const Header& header,
                                                       std::string_view messageName, const MessageKey& key) {
  if (!checkHeaderIntegrity(messageName, content, header)) return false;
  if (!content.empty()) {
    Logger::Warning("Failed to parse message '{}' because it has non-empty content (length={}).", messageName,
                    content.size());
    return false;
  }
  return !key || validateHmac(header, std::string(), key, messageName);
}

bool GenericZarnPbReader::validateHmac(const Header& header, const std::string& content, const MessageKey& key,
                                       std::string_view messageName) {
  if (!header.has_authentication_code()) {
    Logger::Error("Failed missing 'authentication_code' in '{}'.", messageName);
    return false;
  }
  if (!header.authentication_code().has_hmac()) {
    Logger::Error("Failed missing 'hmac' value in '{}'.", messageName);
    return false;
  }
  try {
    protocols::verifyHeader(header, key ? key->pem() : std::string(), std::string_view(content));
    return true;
  } catch (const protocols::AuthenticationError&) {
    Logger::Error("Failed verification in message '{}'.", messageName);
    return false;
  }
}

std::string prepareMessageToSend(std::uint32_t sort, fundamentals::Optional<std::uint32_t> oseq,
                                 fundamentals::Optional<std::uint32_t> rseq, std::uint32_t type,
                                 std::string_view content, fundamentals::Optional<Header_Code> code,
                                 const std::string& description, const MessageKey& key) {
  Header header;
  header.set_sort(sort);
  header.set_type(type);
  header.set_size(static_cast<std::uint32_t>(content.size()));
  if (oseq) header.set_oseq(*oseq);
  if (rseq) header.set_rseq(*rseq);
  if (code) header.set_code(*code);
  if (!description.empty()) header.set_description(description);
  if (key) protocols::signHeader(header, key->pem(), content);
  return protocols::writeFrame(std::move(header), content);
}

GenericZarnPbWriter::GenericZarnPbWriter(Poco::Net::StreamSocket& socket, std::uint32_t sort)
    : socket_(socket), sort_(sort) {
  prepareFrameSocket(socket_);
}

void GenericZarnPbWriter::sendContentImpl(fundamentals::Optional<std::uint32_t> oseq,
                                          fundamentals::Optional<std::uint32_t> rseq, std::uint32_t type,
                                          std::string_view content, fundamentals::Optional<Header_Code> code,
                                          const std::string& description, const MessageKey& key) {
  const std::string frame = prepareMessageToSend(sort_, oseq, rseq, type, content, code, description, key);
  const int sent = socket_.sendBytes(frame.data(), static_cast<int>(frame.size()));
  Logger::Info("Sending message of type {} [Sequence Number: {}], rseq {}, size {} (bytes sent: {}), completed OK",
               type, oseq.value_or(0), rseq.value_or(0), frame.size(), sent);
}

bool GenericZarnPbWriter::sendGenericResponse(const Header& request, Header_Code code, const std::string& description) {
  return sendGenericResponseImpl(request, 0, code, description, std::nullopt);
}

bool GenericZarnPbWriter::sendGenericResponseImpl(const Header& request, std::uint32_t responseType, Header_Code code,
                                                  const std::string& description, const MessageKey& key) {
  try {
    Header header;
    header.set_sort(sort_);
    header.set_type(responseType);
    if (request.has_oseq()) header.set_rseq(request.oseq());
    header.set_code(code);
    if (code == Header::UNAVAILABLE) header.set_retry_after(1);
    if (!description.empty()) header.set_description(description);
    if (key) protocols::signHeader(header, key->pem(), std::string_view());
    const std::string frame = protocols::writeFrame(std::move(header), std::string_view());
    const int sent = socket_.sendBytes(frame.data(), static_cast<int>(frame.size()));
    if (description.empty()) {
      Logger::Info("Sending response of type {} [Sequence Number: {}], rseq {}, size {} (bytes sent: {}), completed OK",
                   responseType, request.oseq(), request.oseq(), frame.size(), sent);
    } else {
      Logger::Info(
          "Sending response of type {} [Sequence Number: {}], rseq {}, size {} (bytes sent: {}), Error Code: {}, "
          "Error Description: {}. completed OK",
          responseType, request.oseq(), request.oseq(), frame.size(), sent, static_cast<int>(code), description);
    }
    return true;
  } catch (const Poco::Exception& e) {
    Logger::Error("Error sending reply: {} ({})", e.name(), e.message());
    return false;
  } catch (const protocols::FrameError& e) {
    Logger::Error("Error sending reply: FrameError ({})", e.what());
    return false;
  }
}

}  // namespace internals
}  // namespace tavrel::service_message_interchange
