#include "engine/display/GFX_Zlist.h"

#include "engine/display/AfterFx/AFXPostProcess.h"
#include "engine/display/Primitives/GFXPrimitive.h"

#include <algorithm>
#include <cmath>

namespace QAN
{

namespace ZlistSort
{
// A depth that is not a number sorts after every other one: the comparison
// must stay a strict order or the sort may run outside the list.
template <class T>
bool nodeBefore(const ZList_Node<T>& a, const ZList_Node<T>& b)
{
    const bool aNan = std::isnan(a.m_depth);
    const bool bNan = std::isnan(b.m_depth);
    if (aNan != bNan)
        return bNan;
    if (!aNan && a.m_depth != b.m_depth)
        return a.m_depth < b.m_depth;
    return a.m_order < b.m_order;
}
} // namespace ZlistSort

template <class T>
void GFX_Zlist<T>::sort()
{
    std::sort(m_zListBufferNode.begin(), m_zListBufferNode.end(), ZlistSort::nodeBefore<T>);
}

template class GFX_Zlist<GFXPrimitive>;
template class GFX_Zlist<AFXPostProcess>;

} // namespace QAN
