#pragma once
// Turns the repository manifest of a selected build into the target `ProductContents`: the
// depots that serve the requested language (and, for generation 2, the running system and word
// size), the files each of them lists, the product's support commands, and the store-supplied
// dependencies the game needs.
//
//   ProductContents contents(productId, raw.buildId, raw.generation, language.code());
//   if (raw.generation == 1)
//     internals::generation1::fillProductContents(sender, abort, pause, language, raw, contents);
//   else
//     auto dependencyDepots = internals::generation2::fillProductContents(
//         sender, abort, pause, language, raw, contents, platform::operatingSystem(), platform::osBitness());
//
// Failures are exceptions of the manifest Parts (`ManifestParsingError` & co); an abort is not:
// generation 1 stops at the next depot, generation 2 returns an empty map, and the caller drops
// the half-filled contents.

#include <vector>

#include "content_system/raw_product_information.h"
#include "fundamentals/language.h"
#include "fundamentals/platform.h"

namespace tavrel::fundamentals {
class AbortSignal;
class PauseSignal;
}  // namespace tavrel::fundamentals

namespace tavrel::http {
class RequestSender;
}

namespace tavrel::content_system {

class ProductContents;

namespace internals {

class DependencyDepot;

namespace generation1 {

void fillProductContents(http::RequestSender& sender, const fundamentals::AbortSignal& abort,
                         const fundamentals::PauseSignal& pause, const fundamentals::language::Language& language,
                         const RawProductInformation& raw, ProductContents& contents);

}  // namespace generation1

namespace generation2 {

// Throws `ManifestParsingError` when a support command's executable is no file of the contents.
RawDependencyDepots fillProductContents(http::RequestSender& sender, const fundamentals::AbortSignal& abort,
                                        const fundamentals::PauseSignal& pause,
                                        const fundamentals::language::Language& language,
                                        const RawProductInformation& raw, ProductContents& contents,
                                        fundamentals::platform::OperatingSystem system,
                                        fundamentals::platform::OsBitness bitness);

// The dependencies repository's depots of what the game asks for ("ISI" first when it needs the
// script interpreter), in that order, without those for another system or word size. A name the
// repository lacks throws `ManifestParsingError`.
std::vector<DependencyDepot> retrieveRequiredDependencyObjects(http::RequestSender& sender,
                                                               const fundamentals::AbortSignal& abort,
                                                               const fundamentals::PauseSignal& pause,
                                                               const RawProductInformation& raw,
                                                               bool scriptInterpreterRequired);

}  // namespace generation2
}  // namespace internals
}  // namespace tavrel::content_system
