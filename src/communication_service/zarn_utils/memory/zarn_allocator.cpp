#include "communication_service/zarn_utils/memory/zarn_allocator.h"

#include <cstdlib>

#include <openssl/crypto.h>

namespace zarn::memory {

void* DefaultMalloc(std::uint32_t size, const char*) { return std::malloc(size); }

void* DefaultRealloc(void* pointer, std::uint32_t size, const char*) { return std::realloc(pointer, size); }

void DefaultFree(void* pointer) { std::free(pointer); }

MallocHook zarnMalloc = &DefaultMalloc;
ReallocHook zarnRealloc = &DefaultRealloc;
FreeHook zarnFree = &DefaultFree;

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

void* Malloc(std::size_t size) { return zarnMalloc(static_cast<std::uint32_t>(size), "raknet"); }

void* Realloc(void* pointer, std::size_t size) {
  return zarnRealloc(pointer, static_cast<std::uint32_t>(size), "raknet");
}

void Free(void* pointer) { zarnFree(pointer); }

void* MallocEx(std::size_t size, const char*, unsigned int) { return Malloc(size); }

void* ReallocEx(void* pointer, std::size_t size, const char*, unsigned int) { return Realloc(pointer, size); }

void FreeEx(void* pointer, const char*, unsigned int) { Free(pointer); }

// The RakNet stand-in of this platform allocates through the C++ allocator and has no
// allocator entry points to install into.
void SetUpAllocators() {}

}  // namespace RakNet

namespace OpenSSL {

void* Malloc(std::size_t size, const char*, int) { return zarnMalloc(static_cast<std::uint32_t>(size), "openssl"); }

void* Realloc(void* pointer, std::size_t size, const char*, int) {
  return zarnRealloc(pointer, static_cast<std::uint32_t>(size), "openssl");
}

void Free(void* pointer, const char*, int) { zarnFree(pointer); }

bool SetUpAllocators() { return CRYPTO_set_mem_functions(&Malloc, &Realloc, &Free) == 1; }

}  // namespace OpenSSL

}  // namespace zarn::memory
