#pragma once

#include "core/Types.h"
#include "core/strings/String8.h"
#include "core/strings/StringID.h"
#include "engine/events/Event.h"

namespace QAN
{

// The generic event of the menus, told apart by its tag: a page registering
// with its screen, a transition that stopped, a popup to show. It travels on
// the module manager. The tags are the ids of fixed texts, so a widget whose
// configured tag is one of those texts sends the same id.
class QK_UIEventBase : public Event
{
    QAN_DECLARE_EVENT(QK_UIEventBase, Event)

public:
    // The empty text's id: a tag that none of the named ones matches.
    QK_UIEventBase() : m_Tag("") {}
    QK_UIEventBase(const StringID& tag, ObjectRef sender) : Event(sender), m_Tag(tag) {}
    // The text is copied: the event usually outlives none of its senders'
    // buffers, but a listener may keep it.
    QK_UIEventBase(const StringID& tag, const String8& userData, ObjectRef sender)
        : Event(sender), m_Tag(tag), m_UserData(userData)
    {
    }

    void setTag(const StringID& tag) { m_Tag = tag; }

    static const StringID s_RetrySongID;
    static const StringID s_NextPageID;
    static const StringID s_PageRegisterID;
    static const StringID s_PageUnregisterID;
    static const StringID s_StartSongID;
    static const StringID s_StartSelectedID;
    static const StringID s_GoBackID;
    static const StringID s_PrevPageID;
    static const StringID s_GallerySelectedID;
    static const StringID s_LikeReasonID;
    static const StringID s_AnimationPageStopped;
    static const StringID s_BuyProductID;
    static const StringID s_CursorsReady;
    static const StringID s_ShuffleAutodanceEffect;
    static const StringID s_ToggleAutodanceEffects;
    static const StringID s_EncodeAndSaveAutodanceVideo;
    static const StringID s_MapIsReady;
    static const StringID s_KeyboardConfirmed;
    static const StringID s_LaunchMap;
    static const StringID s_ShowPopup;
    static const StringID s_HidePopup;
    static const StringID s_ParentalCode;
    static const StringID s_OfflineCover;
    static const StringID s_RecapMojoReady;
    static const StringID s_dancercardCreate;
    static const StringID s_DlcDetailsButton;
    static const StringID s_ShopFiltersButton;
    static const StringID s_CancelOperation;
    static const StringID s_DisableButton;
    static const StringID s_SaveVideo;
    static const StringID s_ButtonValidated;
    static const StringID s_ShopYesButton;
    static const StringID s_ShopNoButton;
    static const StringID s_TranstionEndMap;
    static const StringID s_CreditsFinished;

    StringID m_Tag;
    String8 m_UserData;
    // The tape player the event speaks of (a page's transition); identity
    // only, never read through.
    const void* m_TapePlayer = nullptr;
};

} // namespace QAN
