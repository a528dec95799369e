#include "QK/gameplay/Network/Shop/QK_ShopProduct.h"

namespace QAN
{

String8 QK_ShopProduct::getReleaseMonth() const
{
    if (m_releaseDate.getLen() < 6)
        return String8("");
    return m_releaseDate.substr(4, 2);
}

} // namespace QAN
