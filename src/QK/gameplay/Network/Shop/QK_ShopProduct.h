#pragma once

#include "core/Types.h"
#include "core/strings/String8.h"

namespace QAN
{

// A product of the shop's catalogue. Least form: what the song carousel
// reads of it; the catalogue that fills products comes with the shop.
struct QK_ShopProduct
{
    // A downloadable song (else a song mode bought with mojo).
    s32 m_isDlc = 0;
    // The product's preview clip, empty for none.
    String8 m_videoURL;
};

} // namespace QAN
