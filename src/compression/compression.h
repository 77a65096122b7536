#pragma once
// zlib, gzip and zip helpers of the client and the updater: bodies the client keeps compressed
// (the ETag cache's replies), downloaded chunks it inflates, whole files and whole folders.
// Buffers are plain zlib streams (RFC 1950) with no header of our own, so any zlib reader
// inflates them; files are gzip files (RFC 1952); folders are zip archives.
//
//   QByteArray stored = compression::compress(body);
//   QByteArray body2 = compression::decompress(stored);        // == body
//   std::string chunk = compression::decompress(downloaded);    // throws FailedDecompressionError
//   compression::compressFile("log.txt", "log.txt.gz");
//   compression::zip_algorithms::uncompressToFolder("a.zip", "out", abort);   // false on failure
//
// Compression failures throw `FailedCompressionError`, decompression failures
// `FailedDecompressionError`, each with zlib's result code in its text; an empty or truncated
// stream cannot be decompressed. The zip readers never throw for a bad archive: they log and
// give false.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include <QByteArray>

#include "error_handling/traced_error.h"

namespace tavrel::fundamentals {
class AbortSignal;
}

namespace tavrel::compression {

class FailedCompressionError : public error_handling::TracedError {
public:
  using TracedError::TracedError;
};

class FailedDecompressionError : public error_handling::TracedError {
public:
  using TracedError::TracedError;
};

// zlib's default level.
std::vector<std::uint8_t> compress(const std::vector<std::uint8_t>& data);
std::string compress(const std::string& data);
QByteArray compress(const QByteArray& data);
std::vector<std::uint8_t> decompress(const std::vector<std::uint8_t>& data);
std::string decompress(const std::string& data);
QByteArray decompress(const QByteArray& data);

// gzip files; the whole source is read into memory.
void compressFile(const std::string& source, const std::string& target);
void decompressFile(const std::string& source, const std::string& target);

// Zip archives of a folder's contents (without the folder itself as a root entry). The target
// archive must not exist yet. Extraction refuses entries that would land outside `targetFolder`.
void compressDirectory(const std::string& sourceFolder, const std::string& targetArchive);
void decompressDirectory(const std::string& archive, const std::string& targetFolder);

namespace zip_algorithms {

// The first file of the archive (folders skipped) into `output`; true when all of it was copied.
bool uncompressAsOneFileToStream(const std::string& archive, std::ostream& output);
bool uncompressAsOneFileToStream(std::istream& archive, std::ostream& output);
// Every entry below `targetFolder`; false on an abort, a damaged archive or an entry that would
// leave the folder.
bool uncompressToFolder(const std::string& archive, const std::string& targetFolder,
                        const fundamentals::AbortSignal& abort);
bool uncompressToFolder(std::istream& archive, const std::string& targetFolder, const fundamentals::AbortSignal& abort);

}  // namespace zip_algorithms

}  // namespace tavrel::compression
