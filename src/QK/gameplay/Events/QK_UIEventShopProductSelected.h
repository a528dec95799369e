#pragma once

#include "engine/events/Event.h"

namespace QAN
{

class ActorComponent;

// A shop or pre-lobby cover was validated; the shop and pre-lobby screens
// pick the product up from the cover. Sent on the module manager.
class QK_UIEventShopProductSelected : public Event
{
    QAN_DECLARE_EVENT(QK_UIEventShopProductSelected, Event)

public:
    QK_UIEventShopProductSelected() = default;

    // The product is a downloadable song.
    int m_isDlc = 0;
    ActorComponent* m_validatedCover = nullptr;
};

} // namespace QAN
