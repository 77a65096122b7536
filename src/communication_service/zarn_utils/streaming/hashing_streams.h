#pragma once
// Streams that pass everything to an inner stream, and two that also take a digest of the bytes
// on their way: written into the inner stream, or read out of it.
//
//   auto hashing = std::make_shared<zarn::CalculateHashOnWriteStream<zarn::security::openssl::Md5>>(file);
//   ... the download writes into `hashing` ...
//   zarn::security::Hash<16> md5;
//   if (hashing->GetHash(md5)) metadata.SetRawDataHash(md5.ToString());
//
// A digest is taken once: `GetHash` finishes it.

#include <cstddef>
#include <memory>
#include <string>

#include "communication_service/zarn_utils/security/digest.h"
#include "communication_service/zarn_utils/streaming/string_stream.h"

namespace zarn {

class StringStreamDecoratorBase : public IStringStream {
public:
  explicit StringStreamDecoratorBase(std::shared_ptr<IStringStream> inner) : inner_(std::move(inner)) {}

  std::size_t Read(char* buffer, std::size_t count) override { return inner_->Read(buffer, count); }
  std::size_t Write(const char* data, std::size_t count) override { return inner_->Write(data, count); }
  void SeekFront() override { inner_->SeekFront(); }
  bool IsEmpty() const override { return inner_->IsEmpty(); }
  bool IsValid() const override { return inner_->IsValid(); }
  std::int32_t GetLastError() const override { return inner_->GetLastError(); }
  std::uint64_t GetSize() const override { return inner_->GetSize(); }
  std::string ToString() const override { return inner_->ToString(); }

  const std::shared_ptr<IStringStream>& GetInnerStream() const { return inner_; }

private:
  std::shared_ptr<IStringStream> inner_;
};

// `Digest`: an incremental digest of 16 bytes such as security::openssl::Md5.
template <typename Digest>
class CalculateHashOnWriteStream : public StringStreamDecoratorBase {
public:
  using StringStreamDecoratorBase::StringStreamDecoratorBase;

  // The bytes offered are hashed, whatever the inner stream takes.
  std::size_t Write(const char* data, std::size_t count) override {
    digest_.Update(data, count);
    return StringStreamDecoratorBase::Write(data, count);
  }
  bool GetHash(security::Hash<16>& hash) { return digest_.Finish(hash); }

private:
  Digest digest_;
};

template <typename Digest>
class CalculateHashOnReadStream : public StringStreamDecoratorBase {
public:
  using StringStreamDecoratorBase::StringStreamDecoratorBase;

  std::size_t Read(char* buffer, std::size_t count) override {
    const std::size_t read = StringStreamDecoratorBase::Read(buffer, count);
    digest_.Update(buffer, read);
    return read;
  }
  bool GetHash(security::Hash<16>& hash) { return digest_.Finish(hash); }

private:
  Digest digest_;
};

}  // namespace zarn
