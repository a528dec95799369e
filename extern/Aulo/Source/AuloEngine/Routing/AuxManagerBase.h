#pragma once

// Effect buses ("aux") that routing children send part of their signal to,
// and the manager that knows them by index.

#include "core/Types.h"

namespace aulo
{

class AuxBase
{
public:
    virtual ~AuxBase() = default;
    f32 m_dryWetFactor = 1.0f;
};

class AuxManagerBase
{
public:
    explicit AuxManagerBase(u32 count);
    virtual ~AuxManagerBase();
    AuxManagerBase(const AuxManagerBase&) = delete;
    AuxManagerBase& operator=(const AuxManagerBase&) = delete;

    // A routing child joins, leaves or is reset by the back end.
    virtual void addChild(const void* child) = 0;
    virtual void removeChild(const void* child) = 0;
    virtual void resetChild(const void* child) = 0;
    // The child's master, dry and overall levels.
    virtual void setChildLevels(const void* child, f32 master, f32 dry, f32 level) = 0;
    // The child's send level to one aux.
    virtual void setChildSendLevel(const void* child, u32 auxIndex, f32 level) = 0;

    // The aux is not owned. An index at or past the count is ignored.
    void registerAux(AuxBase* aux, u32 index);
    AuxBase* getAux(u32 index) const { return index < m_nbAux && m_auxArray ? m_auxArray[index] : nullptr; }
    u32 getCount() const { return m_nbAux; }

protected:
    u32 m_nbAux;
    AuxBase** m_auxArray;
};

} // namespace aulo
