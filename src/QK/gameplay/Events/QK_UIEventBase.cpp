/*
 * Gives the generic menu event its serialization and defines the shared tags that tell its uses
 * apart. A sender puts one of these ids in m_Tag, and a listener compares that tag with the same
 * constant to decide whether the event concerns it. Defining the ids once here gives senders and
 * listeners the same objects.
 */
#include "QK/gameplay/Events/QK_UIEventBase.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_EVENT(QK_UIEventBase)

void QK_UIEventBase::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    // The tag, text and tape player are left out, so an event loaded from cooked data needs its
    // tag set before listeners can tell it apart.
    QAN_SERIALIZE_PARENT(Event);
}

// The id comes from the quoted text, not from the member's name, and the two can differ:
// s_ToggleAutodanceEffects is the id of "ToggleADEffects". Changing a text here breaks the match
// with widgets configured with the old one.
const StringID QK_UIEventBase::s_RetrySongID("RetrySong");
const StringID QK_UIEventBase::s_NextPageID("NextPage");
const StringID QK_UIEventBase::s_PageRegisterID("PageRegister");
const StringID QK_UIEventBase::s_PageUnregisterID("PageUnregister");
const StringID QK_UIEventBase::s_StartSongID("StartSong");
const StringID QK_UIEventBase::s_StartSelectedID("StartSelected");
const StringID QK_UIEventBase::s_GoBackID("GoBack");
const StringID QK_UIEventBase::s_PrevPageID("PrevPage");
const StringID QK_UIEventBase::s_GallerySelectedID("GallerySelected");
const StringID QK_UIEventBase::s_LikeReasonID("LikeReason");
const StringID QK_UIEventBase::s_AnimationPageStopped("PageAnimationStopped");
const StringID QK_UIEventBase::s_BuyProductID("BuyProduct");
const StringID QK_UIEventBase::s_CursorsReady("CursorsReady");
const StringID QK_UIEventBase::s_ShuffleAutodanceEffect("ShuffleAutodance");
const StringID QK_UIEventBase::s_ToggleAutodanceEffects("ToggleADEffects");
const StringID QK_UIEventBase::s_EncodeAndSaveAutodanceVideo("EncodeAndSaveAutodance");
const StringID QK_UIEventBase::s_MapIsReady("MapIsReady");
const StringID QK_UIEventBase::s_KeyboardConfirmed("KeyboardConfirmed");
const StringID QK_UIEventBase::s_LaunchMap("LaunchMap");
const StringID QK_UIEventBase::s_ShowPopup("ShowPopup");
const StringID QK_UIEventBase::s_HidePopup("HidePopup");
const StringID QK_UIEventBase::s_ParentalCode("ParentalCode");
const StringID QK_UIEventBase::s_OfflineCover("OfflineCover");
const StringID QK_UIEventBase::s_RecapMojoReady("RecapMojoReady");
const StringID QK_UIEventBase::s_dancercardCreate("DancercardCreate");
const StringID QK_UIEventBase::s_DlcDetailsButton("DlcDetails");
// The shop tags use short, general texts, so a widget configured with the same word sends the same
// id.
const StringID QK_UIEventBase::s_ShopFiltersButton("filters");
const StringID QK_UIEventBase::s_CancelOperation("CancelOperation");
const StringID QK_UIEventBase::s_DisableButton("DisableButton");
const StringID QK_UIEventBase::s_SaveVideo("SaveVideo");
const StringID QK_UIEventBase::s_ButtonValidated("ButtonValidated");
const StringID QK_UIEventBase::s_ShopYesButton("yes");
const StringID QK_UIEventBase::s_ShopNoButton("no");
const StringID QK_UIEventBase::s_TranstionEndMap("TransitionEndMap");
const StringID QK_UIEventBase::s_CreditsFinished("CreditsFinished");

} // namespace QAN
