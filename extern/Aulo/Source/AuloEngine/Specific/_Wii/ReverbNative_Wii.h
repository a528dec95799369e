#pragma once

// The console's reverb is inert: it never starts, so sounds play dry at their
// routing volume whatever their sends.

#include "AuloEngine/Engine/AudioCallbackManager.h"
#include "AuloEngine/Routing/ReverbBase.h"
#include "AuloEngine/Routing/ReverbParams.h"
#include "AuloEngine/Specific/_Wii/AuxNative_Wii.h"
#include "AuloEngine/System/AuloAtomic.h"

namespace aulo
{

class ReverbNative : public AuxNative, public ReverbBase, public AudioCallbackCommandObject
{
public:
    ReverbNative() = default;
    ~ReverbNative() override = default;

    bool create(const ReverbParams&) override { return false; }
    void destroy() override {}
    void setParams(const ReverbParams&, f32) override {}
    bool isRunning() const override { return m_isRunning; }
    void start() override {}
    void stop() override {}
    void update(f32) override {}
    void processCommand(u32, void**) override {}

protected:
    bool m_isRunning = false;
    ReverbParams m_nextParams;
    Atomic m_nextParamsWaiting{0};
};

} // namespace aulo
