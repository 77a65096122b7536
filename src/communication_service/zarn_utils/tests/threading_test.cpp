#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <openssl/crypto.h>

#include "communication_service/zarn_utils/memory/zarn_allocator.h"
#include "communication_service/zarn_utils/platform/platform_info.h"
#include "communication_service/zarn_utils/threading/thread.h"

extern char** environ;

namespace {

TEST(ZarnThreading, SpawnedThreadRunsOnceAndIsJoinableUntilJoined) {
  const zarn::threading::DefaultThreadFactory factory;
  std::atomic<int> runs{0};
  std::atomic<bool> release{false};
  auto thread = factory.SpawnThread(
      [&] {
        ++runs;
        while (!release) std::this_thread::yield();
      },
      "zarn-test");
  EXPECT_TRUE(thread->Joinable());
  release = true;
  thread->Join();
  EXPECT_FALSE(thread->Joinable());
  EXPECT_EQ(runs, 1);

  std::atomic<bool> done{false};
  auto detached = factory.SpawnThread([&] { done = true; });
  detached->Detach();
  EXPECT_FALSE(detached->Joinable());
  while (!done) std::this_thread::yield();
}

TEST(ZarnPlatformInfo, NamesTheServicePlatform) {
  const auto& info = zarn::PlatformInfo::GetInstance();
  EXPECT_EQ(info.GetName(), "MacOSX_64bit");
  EXPECT_EQ(info.ToString(), "MacOSX_64bit");
}

std::vector<std::string> gTags;
void* RecordingMalloc(std::uint32_t size, const char* tag) {
  gTags.emplace_back(tag);
  return std::malloc(size);
}
void* RecordingRealloc(void* pointer, std::uint32_t size, const char* tag) {
  gTags.emplace_back(tag);
  return std::realloc(pointer, size);
}
int gFrees = 0;
void RecordingFree(void* pointer) {
  ++gFrees;
  std::free(pointer);
}

TEST(ZarnAllocator, WrappersTagTheirLibrary) {
  gTags.clear();
  zarn::memory::zarnMalloc = &RecordingMalloc;
  zarn::memory::zarnRealloc = &RecordingRealloc;
  zarn::memory::zarnFree = &RecordingFree;
  void* raknet = zarn::memory::RakNet::MallocEx(8, __FILE__, __LINE__);
  raknet = zarn::memory::RakNet::Realloc(raknet, 16);
  zarn::memory::RakNet::Free(raknet);
  void* openssl = zarn::memory::OpenSSL::Malloc(8, __FILE__, __LINE__);
  zarn::memory::OpenSSL::Free(openssl, __FILE__, __LINE__);
  zarn::memory::ClearZarnAllocator();
  EXPECT_EQ(gTags, (std::vector<std::string>{"raknet", "raknet", "openssl"}));
  EXPECT_EQ(gFrees, 2);
  EXPECT_EQ(zarn::memory::zarnMalloc, &zarn::memory::DefaultMalloc);
}

// OpenSSL takes allocators only before its first allocation, so the hooks are installed in a
// fresh copy of this test program that has not used OpenSSL yet.
constexpr const char* kChildVariable = "ZARN_ALLOCATOR_TEST_CHILD";

int InstallHooksAndAllocate() {
  if (!zarn::memory::OpenSSL::SetUpAllocators()) return 10;
  zarn::memory::SetUpZarnAllocator(&RecordingMalloc, &RecordingRealloc, &RecordingFree);
  gTags.clear();
  void* hooked = CRYPTO_malloc(32, __FILE__, __LINE__);
  CRYPTO_free(hooked, __FILE__, __LINE__);
  if (gTags != std::vector<std::string>{"openssl"}) return 11;
  zarn::memory::ClearZarnAllocator();
  void* plain = CRYPTO_malloc(32, __FILE__, __LINE__);
  CRYPTO_free(plain, __FILE__, __LINE__);
  return gTags.size() == 1 ? 0 : 12;
}

TEST(ZarnAllocator, OpenSslAllocationsReachTheHookUntilCleared) {
  if (std::getenv(kChildVariable) != nullptr) std::_Exit(InstallHooksAndAllocate());

  const std::string filter =
      "--gtest_filter=" + std::string(testing::UnitTest::GetInstance()->current_test_suite()->name()) + "." +
      testing::UnitTest::GetInstance()->current_test_info()->name();
  std::vector<std::string> environment{std::string(kChildVariable) + "=1"};
  for (char** variable = environ; *variable != nullptr; ++variable) environment.emplace_back(*variable);
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = "/proc/self/exe";
  std::string filterArgument = filter;
  char* argv[] = {program.data(), filterArgument.data(), nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, envp.data()), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
