#pragma once
// Hooks through which a host program can route the allocations of RakNet and OpenSSL into its
// own allocator. The service itself does not install them. Hooks must be set before either
// library allocates anything, since the free wrappers hand every pointer to the current hook.
//
//   zarn::memory::SetUpZarnAllocator(&MyMalloc, &MyRealloc, &MyFree);
//   ...
//   zarn::memory::ClearZarnAllocator();   // wrappers stay installed and reach malloc/free again

#include <cstddef>
#include <cstdint>

namespace zarn::memory {

using MallocHook = void* (*)(std::uint32_t size, const char* tag);
using ReallocHook = void* (*)(void* pointer, std::uint32_t size, const char* tag);
using FreeHook = void (*)(void* pointer);

void* DefaultMalloc(std::uint32_t size, const char* tag);
void* DefaultRealloc(void* pointer, std::uint32_t size, const char* tag);
void DefaultFree(void* pointer);

extern MallocHook zarnMalloc;
extern ReallocHook zarnRealloc;
extern FreeHook zarnFree;

// The hooks take 32-bit sizes: a request that does not fit them, or a count times a size that
// overflows, gets no memory rather than a smaller block than asked for.
void* TaggedMalloc(std::size_t size, const char* tag);
void* TaggedRealloc(void* pointer, std::size_t size, const char* tag);
// Zero-filled.
void* TaggedCalloc(std::size_t count, std::size_t size, const char* tag);

// Stores the hooks and installs the wrappers of both libraries.
void SetUpZarnAllocator(MallocHook mallocHook, ReallocHook reallocHook, FreeHook freeHook);
// Back to malloc, realloc and free.
void ClearZarnAllocator();

// The wrappers tag each request with the library that makes it.
namespace RakNet {
void* Malloc(std::size_t size);
void* Realloc(void* pointer, std::size_t size);
void Free(void* pointer);
void* MallocEx(std::size_t size, const char* file, unsigned int line);
void* ReallocEx(void* pointer, std::size_t size, const char* file, unsigned int line);
void FreeEx(void* pointer, const char* file, unsigned int line);
void SetUpAllocators();
}  // namespace RakNet

namespace OpenSSL {
void* Malloc(std::size_t size, const char* file, int line);
void* Realloc(void* pointer, std::size_t size, const char* file, int line);
void Free(void* pointer, const char* file, int line);
// False when OpenSSL has already allocated and no longer accepts allocators.
bool SetUpAllocators();
}  // namespace OpenSSL

}  // namespace zarn::memory
