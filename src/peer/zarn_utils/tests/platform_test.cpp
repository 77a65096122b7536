#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "peer/zarn_utils/platform/platform.h"

namespace {

namespace memory = zarn_1_92_2::memory;

std::vector<std::pair<std::uint32_t, std::string>> requests;

void* RecordingMalloc(std::uint32_t size, const char* tag) {
  requests.emplace_back(size, tag);
  return std::malloc(size);
}

void* RecordingRealloc(void* pointer, std::uint32_t size, const char* tag) {
  requests.emplace_back(size, tag);
  return std::realloc(pointer, size);
}

class PeerMemoryTest : public ::testing::Test {
protected:
  void SetUp() override {
    requests.clear();
    memory::zarnMalloc = &RecordingMalloc;
    memory::zarnRealloc = &RecordingRealloc;
  }
  void TearDown() override { memory::ClearZarnAllocator(); }
};

TEST_F(PeerMemoryTest, RequestsReachTheHookWithTheLibrarysTag) {
  void* block = memory::OpenSSL::Malloc(24, __FILE__, __LINE__);
  block = memory::OpenSSL::Realloc(block, 48, __FILE__, __LINE__);
  memory::OpenSSL::Free(block, __FILE__, __LINE__);
  memory::RakNet::FreeEx(memory::RakNet::MallocEx(8, __FILE__, __LINE__), __FILE__, __LINE__);
  auto* zeros = static_cast<unsigned char*>(memory::TaggedCalloc(4, 3, "zlib"));
  ASSERT_NE(zeros, nullptr);
  EXPECT_EQ(std::string(zeros, zeros + 12), std::string(12, '\0'));
  memory::zarnFree(zeros);
  EXPECT_EQ(requests, (std::vector<std::pair<std::uint32_t, std::string>>{
                          {24, "openssl"}, {48, "openssl"}, {8, "raknet"}, {12, "zlib"}}));
}

TEST_F(PeerMemoryTest, SizesBeyondThirtyTwoBitsGetNoMemoryInsteadOfASmallerBlock) {
  const std::size_t fourGiBAndOne = (std::size_t{1} << 32) + 1;
  EXPECT_EQ(memory::OpenSSL::Malloc(fourGiBAndOne, __FILE__, __LINE__), nullptr);
  EXPECT_EQ(memory::RakNet::Malloc(fourGiBAndOne), nullptr);
  void* block = memory::RakNet::Malloc(16);
  EXPECT_EQ(memory::RakNet::Realloc(block, fourGiBAndOne), nullptr);
  memory::RakNet::Free(block);
  // zlib asks for items times size: 65536 × 65537 wraps to 65536 in 32 bits.
  EXPECT_EQ(memory::TaggedCalloc(65536, 65537, "zlib"), nullptr);
  EXPECT_EQ(memory::TaggedCalloc(~std::size_t{0} / 2, 3, "curl"), nullptr);
  EXPECT_EQ(requests, (std::vector<std::pair<std::uint32_t, std::string>>{{16, "raknet"}}));
}

TEST(PeerPlatform, NamesThePlatformBuildAndTheHost) {
  EXPECT_EQ(zarn_1_92_2::Platform::GetInfo(), "MacOSX_64bit");
  EXPECT_EQ(zarn_1_92_2::PlatformInfo::GetInstance().GetName(), "MacOSX_64bit");
  EXPECT_FALSE(zarn_1_92_2::SystemInfo::GetHostname().empty());
}

}  // namespace
