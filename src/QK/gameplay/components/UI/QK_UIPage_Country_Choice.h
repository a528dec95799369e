#pragma once

#include "QK/gameplay/components/UI/QK_UIPage.h"

namespace QAN
{

// The country choice of a dancer card's creation or edit: the country the
// player took and its code, which names the card's flag picture. Only what
// the dancer-card module and the card list call is here so far; the country
// table and its pages of flags are still to come.
class QK_UIPage_Country_Choice : public QK_UIPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Country_Choice, QK_UIPage)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 NO_COUNTRY = 0xFFFFFFFFu;

    void Serialize(CSerializerObject* serializer, u32 flags) override;

    // The code of a country; empty for a country the page does not know.
    String8 getCountryCode(u32 countryId) const;
    // Whether a card's country code may name a flag picture. The code
    // comes from the save, which a player can edit: only a country code's
    // shape (two or three capital letters) is let into a file path.
    static bool isFlagCode(const String8& code);
    void resetData();

    // ---- the flags the card list shows: asked ahead, given back on leaving
    void createFlagDesc() { ++m_flagDescRequests; }
    void preloadPageWithFlag(u32 countryId);
    void preloadPageWithFlagIndex(u32 index);
    void unloadFlags();

    u32 m_countryID = NO_COUNTRY;
    String8 m_countryCode;
    // What was asked of the flags since the page was made, for the menus'
    // checks: table builds, pages preloaded, unloads.
    u32 m_flagDescRequests = 0;
    vector<u32> m_preloadedCountries;
    vector<u32> m_preloadedPages;
    u32 m_unloadCount = 0;
    u32 m_resetCount = 0;
};

class QK_UIPage_Country_Choice_Template : public QK_UIPage_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Country_Choice_Template, QK_UIPage_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIPage_Country_Choice::GetClassCRCStatic(); }
};

} // namespace QAN
