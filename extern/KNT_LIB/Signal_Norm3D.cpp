/*
 * Stores the length of the vector formed by three input signals on each update: inputs 3, 4 and 12
 * give 13.
 */
#include "extern/KNT_LIB/Signal_Norm3D.h"

#include <cmath>

namespace KNT_LIB
{

Signal_Norm3D::Signal_Norm3D(const AbstractSignal* x, const AbstractSignal* y, const AbstractSignal* z)
    : m_pX(x), m_pY(y), m_pZ(z)
{
}

Signal_Norm3D::~Signal_Norm3D() = default;

void Signal_Norm3D::Update()
{
    const f32 x = m_pX->m_fValue;
    const f32 y = m_pY->m_fValue;
    const f32 z = m_pZ->m_fValue;
    m_fValue = std::sqrt(x * x + y * y + z * z);
}

} // namespace KNT_LIB
