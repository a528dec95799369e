#pragma once

#include <cstddef>
#include <cstdint>

// Fixed-size scalar names used throughout the engine. Cooked data, save data
// and wire formats are defined in these sizes, never in host `int`/`long`.
using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using s8 = std::int8_t;
using s16 = std::int16_t;
using s32 = std::int32_t;
using s64 = std::int64_t;
using f32 = float;
using f64 = double;
// 32-bit boolean of the engine's data structures (keeps their field sizes).
using bbool = s32;
using uPtr = std::uintptr_t;

static_assert(sizeof(f32) == 4 && sizeof(f64) == 8, "IEEE single and double expected");
