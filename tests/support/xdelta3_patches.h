#pragma once
// Test inputs for patching: files of chosen bytes and VCDIFF patches between them, made by the
// system's xdelta3 program.
//
//   auto source = folder.path() / "old";
//   writeBinaryFile(source, patternBytes(1 << 20, 1));
//   makeXdelta3Patch(source, target, folder.path() / "patch");
#include <cstdint>
#include <filesystem>
#include <string>

namespace tavrel::test_support {

// `size` bytes that do not compress well; a different `seed` gives different bytes.
std::string patternBytes(std::size_t size, std::uint32_t seed);
void writeBinaryFile(const std::filesystem::path& file, const std::string& bytes);
// Runs "xdelta3 -e -f -s <source> <target> <patch>"; fails the test's assertion on error.
void makeXdelta3Patch(const std::filesystem::path& source, const std::filesystem::path& target,
                      const std::filesystem::path& patch);
// Writes a target made of the source's first bytes and new ones, sized so that its patch from the
// source is exactly `patchSize` bytes; returns the target's bytes.
std::string makeXdelta3PatchOfSize(const std::filesystem::path& source, const std::filesystem::path& target,
                                   const std::filesystem::path& patch, std::uint64_t patchSize);

}  // namespace tavrel::test_support
