#pragma once

#include "QK/gameplay/components/UI/QK_UIPage.h"

namespace QAN
{

struct QK_CachedCatalogEntry;

// What to do with the chosen archived song: its game mode, title and
// artist, and the one move its storage allows (to the SD card for a song in
// internal memory, to internal memory for one on the card). The delete
// button and the page's other widgets are its scene's.
class QK_UIPage_Shop_Archives_Action : public QK_UIPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Shop_Archives_Action, QK_UIPage)
    QAN_DECLARE_CREATION()

public:
    ~QK_UIPage_Shop_Archives_Action() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    // Filled from the song chosen last each time the page becomes active.
    void onBecomeActive() override;

    void setInfoTxt(const QK_CachedCatalogEntry* entry, int corrupted);
};

class QK_UIPage_Shop_Archives_Action_Template : public QK_UIPage_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Shop_Archives_Action_Template, QK_UIPage_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIPage_Shop_Archives_Action::GetClassCRCStatic(); }
};

} // namespace QAN
