#include "AuloEngine/Routing/AuxManagerBase.h"

#include "AuloEngine/System/AuloMemory.h"

namespace aulo
{

AuxManagerBase::AuxManagerBase(u32 count)
    : m_nbAux(count)
    , m_auxArray(count ? static_cast<AuxBase**>(Memory::malloc(u64(count) * sizeof(AuxBase*), Memory::engine)) : nullptr)
{
    if (!m_auxArray)
        m_nbAux = 0;
    else
        Memory::memZero(m_auxArray, u64(count) * sizeof(AuxBase*));
}

AuxManagerBase::~AuxManagerBase() { Memory::free(m_auxArray); }

void AuxManagerBase::registerAux(AuxBase* aux, u32 index)
{
    // The index comes from the caller's own constant; one past the array
    // would write over the heap.
    if (index < m_nbAux)
        m_auxArray[index] = aux;
}

} // namespace aulo
