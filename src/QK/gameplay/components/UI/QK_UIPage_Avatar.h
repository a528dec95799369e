#pragma once

#include "QK/gameplay/components/UI/QK_UIPage.h"
#include "core/strings/StringID.h"

namespace QAN
{

// The avatar choice of a dancer card's creation or edit: the avatar the
// player took, and the shop shortcut he may accept for a locked avatar of a
// mash-up song. Only what the dancer-card module and the avatar screen read
// is here so far; the avatar grid is still to come.
class QK_UIPage_Avatar : public QK_UIPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Avatar, QK_UIPage)
    QAN_DECLARE_CREATION()

public:
    // No avatar chosen: high word 0, low word all ones.
    static constexpr u64 INVALID_AVATAR_ID = 0x00000000FFFFFFFFull;

    void Serialize(CSerializerObject* serializer, u32 flags) override;

    u64 getAvatar() const { return m_currentAvatarID; }
    // Nothing chosen, first page, anchors to register again.
    void resetData();
    void unsetShopCut();

    int m_currentPage = 0;
    int m_currentAvatar = -1;
    u64 m_currentAvatarID = INVALID_AVATAR_ID;
    int m_anchorsInitialised = 0;
    int m_checkIndex = -1;
    // The song the shop shortcut offers, invalid for none.
    StringID m_shopCutSongId = StringID::Invalid;
    int m_haveToOpenShopCut = 0;
};

class QK_UIPage_Avatar_Template : public QK_UIPage_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Avatar_Template, QK_UIPage_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIPage_Avatar::GetClassCRCStatic(); }
};

} // namespace QAN
