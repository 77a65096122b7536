#pragma once
// The byte streams of the communication service: request bodies and cloud-save files move
// through `IStringStream`, so the same code reads from memory (`StringStream`), a file
// (`FileStream`) or a filter (`GzipDecompressingStream`).
//
//   zarn::StringStream body(R"({"a":1})");
//   char buffer[4096];
//   while (std::size_t count = body.Read(buffer, sizeof buffer)) upload(buffer, count);
//   body.SeekFront();                       // read it again
//
// A stream reports failures through `IsValid` and `GetLastError`, not exceptions. Streams are
// not guarded: one thread at a time.

#include <cstddef>
#include <cstdint>
#include <string>

namespace zarn {

class IStringStream {
public:
  virtual ~IStringStream() = default;
  // Copies up to `count` bytes from the read position; 0 at the end.
  virtual std::size_t Read(char* buffer, std::size_t count) = 0;
  // Appends; returns the bytes taken.
  virtual std::size_t Write(const char* data, std::size_t count) = 0;
  // Reading starts again at the beginning.
  virtual void SeekFront() = 0;
  virtual bool IsEmpty() const = 0;
  // False after a failure.
  virtual bool IsValid() const = 0;
  // The stream's own code; meaningful when `IsValid` is false.
  virtual std::int32_t GetLastError() const = 0;
  virtual std::uint64_t GetSize() const = 0;
  virtual std::string ToString() const = 0;
};

// In memory. Reading does not remove data; `Consume` and `ConsumeRead` do.
class StringStream : public IStringStream {
public:
  StringStream() = default;
  explicit StringStream(std::string data) : data_(std::move(data)) {}
  StringStream(const char* data, std::size_t length) : data_(data, length) {}

  std::size_t Read(char* buffer, std::size_t count) override;
  std::size_t Write(const char* data, std::size_t count) override;
  void SeekFront() override { readPosition_ = 0; }
  bool IsEmpty() const override { return data_.empty(); }
  bool IsValid() const override { return true; }
  // Never meaningful: a memory stream does not fail.
  std::int32_t GetLastError() const override { return 1; }
  std::uint64_t GetSize() const override { return data_.size(); }
  // All the data, whatever the read position.
  std::string ToString() const override { return data_; }

  // Removes up to `count` bytes from the front, moving the read position back with them.
  std::size_t Consume(std::size_t count);
  // Removes what has been read.
  std::size_t ConsumeRead() { return Consume(readPosition_); }
  void Clear();

private:
  std::string data_;
  std::size_t readPosition_ = 0;
};

// Both work from the streams' current positions; callers seek to the front first when needed.
class StreamUtils {
public:
  // False at once when the sizes differ; otherwise compares block by block.
  static bool AreEqual(IStringStream& first, IStringStream& second);
  // False when the source fails or the target takes fewer bytes than offered.
  static bool Copy(IStringStream& source, IStringStream& target);
};

}  // namespace zarn
