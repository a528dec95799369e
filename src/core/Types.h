#pragma once

#include <cstddef>
#include <cstdint>

// Fixed-size scalar names used throughout the engine. Cooked data, save data
// and wire formats are defined in these sizes, never in host `int`/`long`.
using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
// The 64-bit names are the `long long` types, as on the console, so that
// `long` (32 bits there, stored as 4 bytes in every data format) stays a type
// of its own on a 64-bit host.
using u64 = unsigned long long;
using s8 = std::int8_t;
using s16 = std::int16_t;
using s32 = std::int32_t;
using s64 = long long;
using f32 = float;
using f64 = double;
// 32-bit boolean of the engine's data structures (keeps their field sizes).
using bbool = s32;
using uPtr = std::uintptr_t;

static_assert(sizeof(f32) == 4 && sizeof(f64) == 8, "IEEE single and double expected");
static_assert(sizeof(u64) == 8 && sizeof(s64) == 8, "64-bit long long expected");
