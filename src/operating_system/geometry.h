#pragma once
// Screen scaling between device pixels and logical coordinates; this platform always uses a
// scale of 1.
//
//   const auto [x, y] = geometry::systemScaling();
//   int logical = geometry::convertDeviceToLogicalCoordinate(devicePixels, x);

#include <utility>

namespace tavrel::operating_system::geometry {

// Horizontal and vertical scale.
using Scale = std::pair<float, float>;

Scale systemScaling();
Scale scalingOfCursorScreen();
// Floor of coordinate / factor, computed in single precision.
int convertDeviceToLogicalCoordinate(int coordinate, float scaleFactor);
// Floor of coordinate * factor, computed in single precision.
int convertLogicalToDeviceCoordinate(int coordinate, float scaleFactor);

}  // namespace tavrel::operating_system::geometry
