#include "json/json_serializer.h"

#include "file_system/file_attributes.h"
#include "json/masking.h"
#include "json/object.h"
#include "service_library/logger.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/FileStream.h>
#include <Poco/JSON/Parser.h>
#include <Poco/StreamCopier.h>

#include <QByteArray>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

namespace tavrel::json {

using service_library::Logger;

namespace {

constexpr const char* temporarySuffix = ".temporary";

// The indented, pure-ASCII text that files and buffers receive.
template <typename Value>
std::string asciiText(const Value& value) {
  std::ostringstream text;
  value.stringify(text, 5, 5);
  return internals::toAsciiJson(text.str());
}

// The data must be on disk before the rename makes it the target, or a crash could
// still leave an empty target behind.
void flushToDisk(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return;
  ::fsync(descriptor);
  ::close(descriptor);
}

// The replacement keeps the permissions of the file it replaces (a settings file
// that was made private stays private).
void copyPermissions(const std::string& from, const std::string& to) {
  std::error_code error;
  const auto status = std::filesystem::status(from, error);
  if (error || !std::filesystem::is_regular_file(status)) return;
  std::filesystem::permissions(to, status.permissions(), error);
}

void removeQuietly(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

// A partly written temporary file is removed; it never replaces the target.
void writeTemporaryFile(const std::string& temporaryPath, const std::string& text) {
  removeQuietly(temporaryPath);
  try {
    Poco::FileOutputStream stream(temporaryPath, std::ios::out | std::ios::trunc | std::ios::binary);
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    stream.close();
    if (!stream.good()) throw Poco::WriteFileException(temporaryPath);
  } catch (const Poco::Exception&) {
    removeQuietly(temporaryPath);
    throw;
  }
  flushToDisk(temporaryPath);
}

bool retryUnhidden(const Poco::JSON::Object& object, const std::string& filePath);

bool writeFile(const Poco::JSON::Object& object, const std::string& filePath, bool retryIfHidden) {
  const std::string temporaryPath = filePath + temporarySuffix;
  try {
    writeTemporaryFile(temporaryPath, asciiText(object));
  } catch (const Poco::FileAccessDeniedException& error) {
    Logger::ExceptionError(error, "Failed to write JSON to file '{}'.", filePath);
    return retryIfHidden && retryUnhidden(object, filePath);
  } catch (const Poco::Exception& error) {
    Logger::ExceptionError(error, "Failed to write JSON to file '{}'.", filePath);
    return false;
  }

  copyPermissions(filePath, temporaryPath);
  try {
    Poco::File(temporaryPath).renameTo(filePath);
  } catch (const Poco::FileAccessDeniedException& error) {
    Logger::ExceptionWarning(error, "Exception during JSON serialization to file {}", filePath);
    return retryIfHidden && retryUnhidden(object, filePath);
  } catch (const Poco::Exception& error) {
    Logger::ExceptionWarning(error, "Exception during JSON serialization to file {}", filePath);
    return false;
  }
  return true;
}

bool retryUnhidden(const Poco::JSON::Object& object, const std::string& filePath) {
  if (!file_system::isHidden(filePath)) return false;
  Logger::Info("The JSON file '{}' is hidden, will attempt to unhide it and retry writing.", filePath);
  file_system::setHidden(filePath, false);
  return writeFile(object, filePath, false);
}

Poco::Dynamic::Var parse(const std::string& text) {
  Poco::JSON::Parser parser;
  return parser.parse(text);
}

template <typename Pointer>
bool writeToText(const Pointer& value, std::string& buffer) {
  try {
    if (!value) throw Poco::NullPointerException();
    buffer = asciiText(*value);
    return true;
  } catch (const Poco::Exception& error) {
    Logger::ExceptionWarning(error, "Could not serialize JSON object to buffer.");
    return false;
  }
}

std::string textOf(const char* buffer) { return buffer ? std::string(buffer) : std::string(); }

std::string textOf(const QByteArray& buffer) {
  return std::string(buffer.constData(), static_cast<std::size_t>(buffer.size()));
}

void appendEscape(std::string& out, std::uint32_t unit) {
  static constexpr char digits[] = "0123456789ABCDEF";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += digits[(unit >> shift) & 0xF];
}

}  // namespace

namespace internals {

std::string toAsciiJson(const std::string& utf8) {
  // Subtracted after accumulating a sequence of 1 to 6 bytes (standard UTF-8 decoding).
  static constexpr std::uint32_t offsets[6] = {0x00000000u, 0x00003080u, 0x000E2080u,
                                               0x03C82080u, 0xFA082080u, 0x82082080u};
  std::string out;
  out.reserve(utf8.size());
  std::size_t index = 0;
  while (index < utf8.size()) {
    std::uint32_t character = static_cast<unsigned char>(utf8[index++]);
    int continuations = 0;
    while (continuations < 5 && index < utf8.size() && (static_cast<unsigned char>(utf8[index]) & 0xC0) == 0x80) {
      character = (character << 6) + static_cast<unsigned char>(utf8[index++]);
      ++continuations;
    }
    character -= offsets[continuations];

    if (character == 9 || character == 10 || (character >= 32 && character <= 126)) {
      out += static_cast<char>(character);
    } else if (character < 65536) {
      appendEscape(out, character);
    } else if (character <= 0x10FFFF) {
      const std::uint32_t value = character - 0x10000;
      appendEscape(out, 0xD800 + (value >> 10));
      appendEscape(out, 0xDC00 + (value & 0x3FF));
    } else {
      // Only malformed UTF-8 decodes this high; a replacement character keeps the file valid JSON.
      appendEscape(out, 0xFFFD);
    }
  }
  return out;
}

}  // namespace internals

bool JsonSerializer::readFromFile(Poco::JSON::Object::Ptr& object, const std::string& filePath) {
  std::string text;
  try {
    Poco::FileInputStream stream(filePath, std::ios::in | std::ios::binary);
    Poco::StreamCopier::copyToString(stream, text, 8192);
    if (stream.bad()) throw Poco::ReadFileException(filePath);
  } catch (const Poco::Exception& error) {
    Logger::ExceptionError(error, "Failed to read the content of file '{}'. It was expected to contain JSON.",
                           filePath);
    return false;
  }

  if (text.empty()) {
    object = new Poco::JSON::Object;
    return true;
  }

  try {
    object = parse(text).extract<Poco::JSON::Object::Ptr>();
    return true;
  } catch (const Poco::Exception& error) {
    Logger::ExceptionError(error, "Failed to parse following JSON from file '{}': {}.", filePath,
                           internals::maskedFreeText(text));
  } catch (const std::exception& error) {
    Logger::Error("Failed to parse following JSON from file '{}': {}. {}", filePath, internals::maskedFreeText(text),
                  error.what());
  }
  return false;
}

fundamentals::Optional<Object> JsonSerializer::readFromFile(const std::string& filePath) {
  Poco::JSON::Object::Ptr object;
  if (!readFromFile(object, filePath)) return std::nullopt;
  return Object(*object);
}

bool JsonSerializer::writeToFile(const Poco::JSON::Object::Ptr& object, const std::string& filePath) {
  if (!object) throw Poco::NullPointerException();
  return writeFile(*object, filePath, true);
}

bool JsonSerializer::writeToFile(const Object& object, const std::string& filePath) {
  return writeFile(object.underlying(), filePath, true);
}

bool JsonSerializer::writeToBuffer(const Poco::JSON::Object::Ptr& object, std::string& buffer) {
  return writeToText(object, buffer);
}

bool JsonSerializer::writeToBuffer(const Poco::JSON::Array::Ptr& array, std::string& buffer) {
  return writeToText(array, buffer);
}

bool JsonSerializer::readFromBuffer(Poco::JSON::Object::Ptr& object, const std::string& buffer) {
  object = parse(buffer).extract<Poco::JSON::Object::Ptr>();
  return true;
}

bool JsonSerializer::readFromBuffer(Poco::JSON::Object::Ptr& object, const char* buffer) {
  return readFromBuffer(object, textOf(buffer));
}

bool JsonSerializer::readFromBuffer(Poco::JSON::Object::Ptr& object, const QByteArray& buffer) {
  return readFromBuffer(object, textOf(buffer));
}

bool JsonSerializer::readFromBuffer(Poco::JSON::Array::Ptr& array, const std::string& buffer) {
  array = parse(buffer).extract<Poco::JSON::Array::Ptr>();
  return true;
}

bool JsonSerializer::readFromBuffer(Poco::JSON::Array::Ptr& array, const char* buffer) {
  return readFromBuffer(array, textOf(buffer));
}

bool JsonSerializer::readFromBuffer(Poco::JSON::Array::Ptr& array, const QByteArray& buffer) {
  return readFromBuffer(array, textOf(buffer));
}

}  // namespace tavrel::json
