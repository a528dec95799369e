#pragma once

// On this console sends are not applied to voices: the native aux only takes
// its index, and every back-end operation of the manager does nothing.

#include "AuloEngine/Routing/AuxManagerBase.h"

namespace aulo
{

class AuxNative : public AuxBase
{
public:
    AuxNative();
    int getAuxIndex() const { return m_auxIndex; }

protected:
    int m_auxIndex;
};

class AuxManagerNative : public AuxManagerBase
{
public:
    explicit AuxManagerNative(u32 count) : AuxManagerBase(count) {}
    void addChild(const void*) override {}
    void removeChild(const void*) override {}
    void resetChild(const void*) override {}
    void setChildLevels(const void*, f32, f32, f32) override {}
    void setChildSendLevel(const void*, u32, f32) override {}
};

} // namespace aulo
