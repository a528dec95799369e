#pragma once

// The console part of the engine: the mono setting, the aux indices, and the
// audio-callback and disc-error singletons it owns.

#include "AuloEngine/Engine/EngineBase.h"

namespace aulo
{

class EngineNative : public EngineBase
{
public:
    struct InitStruct
    {
        bool m_consoleIsSetAsMono = false;
        // The voice library's work memory, kept by the client.
        void* m_axBuffer = nullptr;
    };

    EngineNative();
    ~EngineNative() override;

    void initialize(const InitStruct& init);
    // Each native aux takes the next index.
    int getNextAuxIndex() { return m_nextAuxIndex++; }
    bool getConsoleIsSetAsMono() const { return m_consoleIsSetAsMono; }

protected:
    bool m_consoleIsSetAsMono = false;
    int m_nextAuxIndex = 0;
};

} // namespace aulo
