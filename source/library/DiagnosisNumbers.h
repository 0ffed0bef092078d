#pragma once

#include "analysis/LevelMaths.h"

#include <algorithm>
#include <cmath>

/*
    How the diagnosis texts read numbers: a reading that is not finite counts as 0, so a
    missing reading never passes a threshold; scores are limited to 0..100.
*/
namespace diagnosisNumbers
{
using levelMaths::clamp01;

inline float finiteReading (float value) noexcept { return std::isfinite (value) ? value : 0.0f; }

inline float clampScore (float x) noexcept { return std::clamp (x, 0.0f, 100.0f); }
} // namespace diagnosisNumbers
