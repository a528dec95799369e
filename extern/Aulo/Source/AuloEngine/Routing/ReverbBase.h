/*
 * Sets the contract a platform reverb fulfils: creation from a parameter set, start and stop,
 * parameter changes given a fade time, and a timed update.
 */
#pragma once

#include "core/Types.h"

namespace aulo
{

class ReverbParams;

class ReverbBase
{
public:
    virtual ~ReverbBase() = default;
    virtual bool create(const ReverbParams& params) = 0;
    virtual void destroy() = 0;
    virtual void setParams(const ReverbParams& params, f32 fadeTime) = 0;
    virtual bool isRunning() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void update(f32 dt) = 0;
};

} // namespace aulo
