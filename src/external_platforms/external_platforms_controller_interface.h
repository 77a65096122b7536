#pragma once
// The controller of the integrations with other platforms, as the rest of the client sees it.
// Components that only need to know whether integrations run take an `Optional` reference to it.
//
//   Optional<ExternalPlatformsControllerInterface&> integrations;   // empty: running without them
//   if (integrations) createExternalPlatformPuller();

namespace tavrel::external_platforms {

class ExternalPlatformsControllerInterface {
public:
  virtual ~ExternalPlatformsControllerInterface() = default;
};

}  // namespace tavrel::external_platforms
