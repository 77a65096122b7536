#include "operating_system/geometry.h"

#include <cmath>

namespace tavrel::operating_system::geometry {

Scale systemScaling() { return {1.0F, 1.0F}; }

Scale scalingOfCursorScreen() { return {1.0F, 1.0F}; }

int convertDeviceToLogicalCoordinate(int coordinate, float scaleFactor) {
  return static_cast<int>(std::floor(static_cast<float>(coordinate) / scaleFactor));
}

int convertLogicalToDeviceCoordinate(int coordinate, float scaleFactor) {
  return static_cast<int>(std::floor(static_cast<float>(coordinate) * scaleFactor));
}

}  // namespace tavrel::operating_system::geometry
