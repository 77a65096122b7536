#include "compression/compression.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>

#include <Poco/Exception.h>
#include <Poco/StreamCopier.h>
#include <Poco/Zip/Compress.h>
#include <Poco/Zip/ZipArchive.h>
#include <Poco/Zip/ZipStream.h>
#include <fmt/format.h>
#include <zlib.h>

#include "file_system/directory_listing.h"
#include "file_system/file_contents.h"
#include "file_system/file_operations.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/scope_executor.h"
#include "service_library/logger.h"

namespace tavrel::compression {

using service_library::Logger;

namespace {

// Buffer sizes are limited by the container: QByteArray holds at most INT_MAX bytes.
template <typename Buffer>
constexpr std::size_t maximumBufferSize() {
  if constexpr (std::is_same_v<Buffer, QByteArray>) return static_cast<std::size_t>(std::numeric_limits<int>::max());
  return std::numeric_limits<std::size_t>::max() / 2;
}

template <typename Buffer>
const Bytef* bytesOf(const Buffer& buffer) {
  return reinterpret_cast<const Bytef*>(buffer.data());
}

template <typename Buffer>
Bytef* writableBytesOf(Buffer& buffer) {
  return reinterpret_cast<Bytef*>(buffer.data());
}

template <typename Buffer>
Buffer compressBuffer(const Buffer& data, const std::function<std::string(int)>& errorText) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  if (size > maximumBufferSize<Buffer>()) throw FailedCompressionError(errorText(Z_BUF_ERROR));
  Buffer output;
  output.resize(static_cast<decltype(output.size())>(size));
  const int result = ::compress(writableBytesOf(output), &size, bytesOf(data), static_cast<uLong>(data.size()));
  if (result != Z_OK) throw FailedCompressionError(errorText(result));
  output.resize(static_cast<decltype(output.size())>(size));
  return output;
}

template <typename Buffer>
Buffer decompressBuffer(const Buffer& data, const std::function<std::string(int)>& errorText) {
  uLongf capacity = static_cast<uLongf>(data.size()) * 2;
  for (;;) {
    if (capacity > maximumBufferSize<Buffer>()) throw FailedDecompressionError(errorText(Z_BUF_ERROR));
    Buffer output;
    output.resize(static_cast<decltype(output.size())>(capacity));
    uLongf size = capacity;
    const int result = ::uncompress(writableBytesOf(output), &size, bytesOf(data), static_cast<uLong>(data.size()));
    if (result == Z_OK) {
      output.resize(static_cast<decltype(output.size())>(size));
      return output;
    }
    // Z_BUF_ERROR also stands for a truncated input; only a full output buffer means "too small".
    if (result == Z_BUF_ERROR && size == capacity && capacity > 0) {
      capacity *= 2;
      continue;
    }
    throw FailedDecompressionError(errorText(result));
  }
}

std::string gzipErrorText(gzFile file) {
  int number = -1;
  const char* text = gzerror(file, &number);
  return fmt::format("{}, Zlib error {}", text ? text : "", number);
}

// Closes a gzip file the function leaves open because it failed on the way.
void closeGzipOnFailure(gzFile& file, const std::string& path) {
  if (file == nullptr) return;
  const int result = gzclose(file);
  file = nullptr;
  if (result != Z_OK) Logger::Error("Failed closing file: '{}'; error number {}; result {}.", path, errno, result);
}

bool isEmptyDirectoryEntry(const Poco::Zip::ZipLocalFileHeader& header) {
  const auto& name = header.getFileName();
  return header.getUncompressedSize() == 0 && !name.empty() && name.back() == '/';
}

// Where an entry lands below `target`; empty when its name is absolute or climbs out.
std::filesystem::path entryTarget(const std::filesystem::path& target, const std::string& entryName) {
  const std::filesystem::path name(entryName);
  if (name.is_absolute() || name.has_root_name() || name.has_root_directory()) return {};
  const auto normal = name.lexically_normal();
  if (normal.empty() || *normal.begin() == "..") return {};
  return target / normal;
}

// Extracts every entry; false on an abort or on an entry that would leave `target`.
bool extractArchive(std::istream& archive, const std::string& target, const fundamentals::AbortSignal& abort) {
  const Poco::Zip::ZipArchive directory(archive);
  for (auto entry = directory.headerBegin(); entry != directory.headerEnd(); ++entry) {
    if (abort) return false;
    const auto path = entryTarget(target, entry->first);
    if (path.empty()) {
      Logger::Warning("Zip entry '{}' would be written outside '{}'; extraction stopped.", entry->first, target);
      return false;
    }
    if (isEmptyDirectoryEntry(entry->second)) {
      std::filesystem::create_directories(path);
      continue;
    }
    if (!file_system::createDirectoryForFile(path.string())) continue;
    std::ofstream output(path, std::ios::binary | std::ios::trunc);
    Poco::Zip::ZipInputStream input(archive, entry->second, true);
    Poco::StreamCopier::copyStream(input, output, 8192);
  }
  return true;
}

}  // namespace

std::vector<std::uint8_t> compress(const std::vector<std::uint8_t>& data) {
  return compressBuffer(data, [](int code) { return fmt::format("Bytes compression failed. Error Code: {}", code); });
}

std::string compress(const std::string& data) {
  return compressBuffer(data, [](int code) { return fmt::format("String compression failed. Error Code: {}", code); });
}

QByteArray compress(const QByteArray& data) {
  return compressBuffer(
      data, [](int code) { return fmt::format("QByteArray compression failed. ZLib error code {}.", code); });
}

std::vector<std::uint8_t> decompress(const std::vector<std::uint8_t>& data) {
  return decompressBuffer(data,
                          [](int code) { return fmt::format("Bytes decompression failed. Error code: {}", code); });
}

std::string decompress(const std::string& data) {
  return decompressBuffer(data,
                          [](int code) { return fmt::format("String decompression failed. Error code: {}", code); });
}

QByteArray decompress(const QByteArray& data) {
  return decompressBuffer(
      data, [](int code) { return fmt::format("QByteArray decompression failed. ZLib error code {}.", code); });
}

void compressFile(const std::string& source, const std::string& target) {
  const auto contents = file_system::fileContents(source);
  if (!contents) throw FailedCompressionError("Failed to get the file contents of '" + source + "'.");
  gzFile file = gzopen(target.c_str(), "wb");
  fundamentals::ScopeExecutor closeTarget("Check Exception Target Close", [&] { closeGzipOnFailure(file, target); });
  if (file == nullptr)
    throw FailedCompressionError(fmt::format("Failed compressing file: '{}'; error number {}.", source, errno));
  const int written = gzwrite(file, contents->data(), static_cast<unsigned>(contents->size()));
  if (written < 0 || (written == 0 && !contents->empty())) {
    throw FailedCompressionError(fmt::format("Failed writing compressing file: '{}'; error no {}; file error: {}.",
                                             source, errno, gzipErrorText(file)));
  }
  const int result = gzclose(file);
  file = nullptr;
  if (result != Z_OK) {
    throw FailedCompressionError(
        fmt::format("Failed closing file: '{}'; error number {}; result {}.", target, errno, result));
  }
}

void decompressFile(const std::string& source, const std::string& target) {
  gzFile input = gzopen(source.c_str(), "rb");
  if (input == nullptr)
    throw FailedDecompressionError(fmt::format("Failed opening file: '{}'; error number {}.", source, errno));
  fundamentals::ScopeExecutor closeSource("Check Exception Source Close", [&] { closeGzipOnFailure(input, source); });
  std::FILE* output = std::fopen(target.c_str(), "wb");
  if (output == nullptr) {
    throw FailedDecompressionError(fmt::format("Failed creating target file: '{}'; error number {}.", target, errno));
  }
  fundamentals::ScopeExecutor closeTarget("Check Exception Target Close", [&] {
    if (output == nullptr) return;
    if (const int result = std::fclose(output); result != 0)
      Logger::Error("Failed closing file: '{}'; error number {}; result {}.", target, errno, result);
    output = nullptr;
  });
  if (gzrewind(input) == -1) {
    throw FailedDecompressionError(fmt::format("Failed decompressing file: '{}'; error no {}; file error: {}.", source,
                                               errno, gzipErrorText(input)));
  }
  char buffer[16384];
  while (!gzeof(input)) {
    const int read = gzread(input, buffer, sizeof buffer);
    if (read < 0 || (read == 0 && !gzeof(input))) {
      throw FailedDecompressionError(fmt::format("Failed reading from file: '{}'; error no {}; file error: {}.", source,
                                                 errno, gzipErrorText(input)));
    }
    const auto written = std::fwrite(buffer, 1, static_cast<std::size_t>(read), output);
    if (written < static_cast<std::size_t>(read)) {
      if (errno != EINVAL) {
        throw FailedDecompressionError(fmt::format("Failed writing to file: '{}'; error no {}.", target, errno));
      }
      Logger::Warning("Wrote {} bytes to '{}' from '{}', but read in {} bytes.", written, target, source, read);
    }
  }
  const int sourceResult = gzclose(input);
  input = nullptr;
  if (sourceResult != Z_OK) {
    throw FailedDecompressionError(
        fmt::format("Failed closing file: '{}'; error number {}; result {}.", source, errno, sourceResult));
  }
  const int targetResult = std::fclose(output);
  output = nullptr;
  if (targetResult != 0) {
    throw FailedDecompressionError(
        fmt::format("Failed closing file: '{}'; error number {}; result {}.", target, errno, targetResult));
  }
}

void compressDirectory(const std::string& sourceFolder, const std::string& targetArchive) {
  if (file_system::fileExists(targetArchive)) {
    throw FailedCompressionError("The target compress file '" + targetArchive + "' already exists.");
  }
  std::ofstream output(targetArchive, std::ios::binary);
  if (!output) throw FailedCompressionError("Failure creating '" + targetArchive + "'.");
  try {
    Poco::Zip::Compress archive(output, true, false);
    if (!file_system::directoryExists(sourceFolder)) {
      throw FailedCompressionError("The source directory '" + sourceFolder + "' doesn't exist.");
    }
    Poco::Path folder(sourceFolder);
    folder.makeDirectory();
    archive.addRecursive(folder, Poco::Zip::ZipCommon::CL_MAXIMUM, true, Poco::Path());
    archive.close();
  } catch (const Poco::Exception& error) {
    throw FailedCompressionError("Failed to compress directories.", error);
  }
}

void decompressDirectory(const std::string& archive, const std::string& targetFolder) {
  if (!file_system::fileExists(archive)) {
    throw FailedDecompressionError("The compressed file '" + archive + "' does not exist.");
  }
  std::ifstream input(archive, std::ios::binary);
  if (!input) throw FailedDecompressionError("Failure opening compressed file '" + archive + "'.");
  try {
    if (!extractArchive(input, targetFolder, fundamentals::AbortSignal::nonAbortable_)) {
      throw FailedDecompressionError("The compressed file '" + archive + "' has entries outside its target folder.");
    }
  } catch (const Poco::Exception& error) {
    throw FailedDecompressionError("Failed to decompress directories.", error);
  } catch (const std::filesystem::filesystem_error& error) {
    throw FailedDecompressionError("Failed to decompress directories.", error);
  }
}

namespace zip_algorithms {

namespace {

bool openArchive(const std::string& path, std::ifstream& stream) {
  if (!file_system::fileExists(path)) return false;
  stream.open(path, std::ios::binary);
  return stream.is_open();
}

bool copyFirstFile(std::istream& archive, std::ostream& output, const std::string& archiveName) {
  try {
    const Poco::Zip::ZipArchive directory(archive);
    for (auto entry = directory.headerBegin(); entry != directory.headerEnd(); ++entry) {
      if (isEmptyDirectoryEntry(entry->second)) continue;
      Poco::Zip::ZipInputStream input(archive, entry->second, true);
      const auto copied = Poco::StreamCopier::copyStream(input, output, 8192);
      return static_cast<Poco::UInt64>(copied) == entry->second.getUncompressedSize();
    }
    return false;
  } catch (const Poco::Exception& error) {
    Logger::ExceptionError(error, "Exception while extracting zip archive. {}", archiveName);
    return false;
  }
}

}  // namespace

bool uncompressAsOneFileToStream(const std::string& archive, std::ostream& output) {
  std::ifstream input;
  if (!openArchive(archive, input)) return false;
  return copyFirstFile(input, output, archive);
}

bool uncompressAsOneFileToStream(std::istream& archive, std::ostream& output) {
  return copyFirstFile(archive, output, "[in memory]");
}

bool uncompressToFolder(const std::string& archive, const std::string& targetFolder,
                        const fundamentals::AbortSignal& abort) {
  std::ifstream input;
  if (!openArchive(archive, input)) return false;
  return uncompressToFolder(input, targetFolder, abort);
}

bool uncompressToFolder(std::istream& archive, const std::string& targetFolder,
                        const fundamentals::AbortSignal& abort) {
  try {
    return extractArchive(archive, targetFolder, abort);
  } catch (const Poco::Exception& error) {
    Logger::ExceptionWarning(error, "Failed to unzip archive");
  } catch (const std::exception& error) {
    Logger::Warning("Error while extracting zip archive file: {}", error.what());
  }
  return false;
}

}  // namespace zip_algorithms

}  // namespace tavrel::compression
