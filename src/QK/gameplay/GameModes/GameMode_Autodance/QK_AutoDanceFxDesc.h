#pragma once

namespace QAN
{

// The post-effect put on a recorded clip. The clip screens only build the
// default (no effect) description and hand it over; the clip player that
// reads its parameters is not part of this build.
struct AutoDanceFxDesc
{
    static AutoDanceFxDesc Build() { return AutoDanceFxDesc(); }
    bool operator==(const AutoDanceFxDesc&) const = default;
};

} // namespace QAN
