// Feeds version texts (from manifests, plug-ins, files and the command line) to `Version`. A text
// reads as a version or throws `TracedError`, and a version read writes back as the same version.
#include "error_handling/traced_error.h"
#include "fundamentals/version.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void checkReadsBack(const tavrel::fundamentals::Version& version) {
  using tavrel::fundamentals::Version;
  if (Version(version.str(true)) != version) std::abort();
  const Version shortForm(version.str(false));
  if (shortForm.buildNumber() != 0 || Version(shortForm.majorNumber(), shortForm.minorNumber(), shortForm.patchNumber(),
                                              version.buildNumber()) != version) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tavrel::fundamentals::Version;
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    checkReadsBack(Version(text));
  } catch (const tavrel::error_handling::TracedError&) {}
  try {
    Version(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
  } catch (const tavrel::error_handling::TracedError&) {}
  return 0;
}
