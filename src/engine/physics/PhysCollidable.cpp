/*
 * Recomputes a collidable's box from its swept shape on request; without a shape the request is
 * cleared and the box stays.
 */
#include "engine/physics/PhysCollidable.h"

#include "engine/physics/PhysShapes.h"

namespace QAN
{

PhysCollidable::~PhysCollidable() = default;

void PhysCollidable::updateAABB()
{
    if (!m_recomputeAABB)
        return;
    if (m_sweep.m_shape)
        m_sweep.m_shape->calculateAABB(m_sweep.m_pos, m_sweep.m_prevPos, m_sweep.m_angle, m_aabb);
    m_recomputeAABB = 0;
}

} // namespace QAN
