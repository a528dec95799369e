/*
 * Pointer surgery for a circular doubly linked list: the sentinel lives inside the list object, so
 * linked nodes have no null links to test.
 */
#include "core/container/SacListBase.h"

namespace QAN
{

void SacListBase::Reset()
{
    m_node.m_prev = &m_node;
    m_node.m_next = &m_node;
    m_size = 0;
}

void SacListBase::LinkBefore(ListNodeBase* node, ListNodeBase* pos)
{
    node->m_next = pos;
    node->m_prev = pos->m_prev;
    pos->m_prev->m_next = node;
    pos->m_prev = node;
    ++m_size;
}

void SacListBase::Unlink(ListNodeBase* node)
{
    node->m_prev->m_next = node->m_next;
    node->m_next->m_prev = node->m_prev;
    node->m_prev = nullptr;
    node->m_next = nullptr;
    --m_size;
}

void SacListBase::StealFrom(SacListBase& other)
{
    if (other.m_size == 0)
    {
        Reset();
        return;
    }
    m_node = other.m_node;
    // The first and last nodes still point at other's sentinel and must be redirected to this one.
    m_node.m_next->m_prev = &m_node;
    m_node.m_prev->m_next = &m_node;
    m_size = other.m_size;
    other.Reset();
}

} // namespace QAN
