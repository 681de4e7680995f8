/*
 * Maps volume 0–10000 logarithmically onto attenuation from -10000 (at 0) up to 0 (at 10000).
 */
#include <algorithm>
#include <cmath>

#include "core/graph/MediaGraph.h"

int VolumeToAttenuation(int volume) {
  volume = std::clamp(volume, 0, 10000);
  return int(std::lround(std::log(double(volume) + 1.0) * 1085.73)) - 10000;
}
