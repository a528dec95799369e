#pragma once

#include "core/Types.h"

#include <string>
#include <vector>

namespace KaraokeTest
{

constexpr f32 Rate = 16000.0f;

// A sine tone of `hz` made by sox as 16-bit signed mono raw samples at
// 16 kHz, returned as floats; empty when sox is missing or failed (`error`
// then says why).
std::vector<f32> soxSine(f64 hz, f64 seconds, std::string& error);

// A sine tone computed here (amplitude on the 16-bit scale).
std::vector<f32> sine(f64 hz, s32 count, f64 amplitude = 16000.0);

// Semitones between two pitches (positive when a is higher).
f64 semitonesBetween(f64 a, f64 b);

} // namespace KaraokeTest
