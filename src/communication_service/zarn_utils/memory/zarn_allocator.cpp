#include "communication_service/zarn_utils/memory/zarn_allocator.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include <openssl/crypto.h>

namespace zarn::memory {

void* DefaultMalloc(std::uint32_t size, const char*) { return std::malloc(size); }

void* DefaultRealloc(void* pointer, std::uint32_t size, const char*) { return std::realloc(pointer, size); }

void DefaultFree(void* pointer) { std::free(pointer); }

MallocHook zarnMalloc = &DefaultMalloc;
ReallocHook zarnRealloc = &DefaultRealloc;
FreeHook zarnFree = &DefaultFree;

namespace {

bool FitsHook(std::size_t size) { return size <= std::numeric_limits<std::uint32_t>::max(); }

}  // namespace

void* TaggedMalloc(std::size_t size, const char* tag) {
  return FitsHook(size) ? zarnMalloc(static_cast<std::uint32_t>(size), tag) : nullptr;
}

void* TaggedRealloc(void* pointer, std::size_t size, const char* tag) {
  return FitsHook(size) ? zarnRealloc(pointer, static_cast<std::uint32_t>(size), tag) : nullptr;
}

void* TaggedCalloc(std::size_t count, std::size_t size, const char* tag) {
  if (size != 0 && count > std::numeric_limits<std::size_t>::max() / size) return nullptr;
  void* memory = TaggedMalloc(count * size, tag);
  if (memory != nullptr) std::memset(memory, 0, count * size);
  return memory;
}

void SetUpZarnAllocator(MallocHook mallocHook, ReallocHook reallocHook, FreeHook freeHook) {
  zarnMalloc = mallocHook;
  zarnRealloc = reallocHook;
  zarnFree = freeHook;
  RakNet::SetUpAllocators();
  OpenSSL::SetUpAllocators();
}

void ClearZarnAllocator() {
  zarnMalloc = &DefaultMalloc;
  zarnRealloc = &DefaultRealloc;
  zarnFree = &DefaultFree;
}

namespace RakNet {

void* Malloc(std::size_t size) { return TaggedMalloc(size, "raknet"); }

void* Realloc(void* pointer, std::size_t size) { return TaggedRealloc(pointer, size, "raknet"); }

void Free(void* pointer) { zarnFree(pointer); }

void* MallocEx(std::size_t size, const char*, unsigned int) { return Malloc(size); }

void* ReallocEx(void* pointer, std::size_t size, const char*, unsigned int) { return Realloc(pointer, size); }

void FreeEx(void* pointer, const char*, unsigned int) { Free(pointer); }

// The RakNet stand-in of this platform allocates through the C++ allocator and has no
// allocator entry points to install into.
void SetUpAllocators() {}

}  // namespace RakNet

namespace OpenSSL {

void* Malloc(std::size_t size, const char*, int) { return TaggedMalloc(size, "openssl"); }

void* Realloc(void* pointer, std::size_t size, const char*, int) { return TaggedRealloc(pointer, size, "openssl"); }

void Free(void* pointer, const char*, int) { zarnFree(pointer); }

bool SetUpAllocators() { return CRYPTO_set_mem_functions(&Malloc, &Realloc, &Free) == 1; }

}  // namespace OpenSSL

}  // namespace zarn::memory
