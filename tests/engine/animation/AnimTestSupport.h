#pragma once

// Tracks cooked by the animation cooker from short sources, and read back by
// the engine's reader.

#include "AnimCook.h"
#include "engine/animation/AnimTrack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QANTest
{

inline std::vector<u8> cookAnim(const std::string& source, bool lzo = false)
{
    std::vector<u8> out;
    std::string error;
    EXPECT_TRUE(QANTools::cookTrack(source, lzo, out, error)) << error;
    return out;
}

inline bool readAnim(const std::vector<u8>& bytes, QAN::AnimTrack& track)
{
    return QANTools::readTrack(bytes.data(), u32(bytes.size()), track);
}

// Two bones, five position keys, markers at frames 10 and 20.
inline const char* twoBoneSource()
{
    return "endFrame 59\n"
           "maxima 3 100 2\n"
           "skeleton arm.skl world/anim/arm.skl\n"
           "bank arm.pbk world/anim/arm.pbk\n"
           "bone\n"
           "pas 0 0 0 0 1 1 3\n"
           "pas 30 1.5 10 0 1 1\n"
           "pas 59 0 0 0 1 1\n"
           "zal 0 0.5 255\n"
           "bone\n"
           "pas 0 -1 0 0 1 1\n"
           "pas 59 1 0 0 1 1\n"
           "zal 10 1 255\n"
           "events 10\n"
           "marker fx dust 1 2 0 1\n"
           "marker animation top 0 0 0\n"
           "events 20\n"
           "marker gameplay clap 0 0 1\n"
           "marker partition half 0 0 0 0.5\n";
}

} // namespace QANTest
