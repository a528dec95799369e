#pragma once

#include "vexo/Types.h"

namespace vexo
{

class Decoder;

// Makes a clip's decoder for its format.
class Factory
{
public:
    Factory();
    ~Factory();
    Factory(const Factory&) = delete;
    Factory& operator=(const Factory&) = delete;

    // Null for a format other than WebM, or when no decoder could be made.
    Decoder* CreateDecoder(const ClipOptions& clipOptions, const CodecConfig& codecConfig, Clock* clock,
                           InStream* inStream) const;
};

} // namespace vexo
