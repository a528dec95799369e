/*
 * Turns message contexts into message boxes and shows them through the game's popups, falling back
 * on the engine's menus when no popup can open. A table maps gameplay contexts to a kind of box
 * and its texts, and buildGameplayMessage makes the box from the matching row. For display, the
 * title, message and button overrides write into the popup template stored under the box's base
 * name, and that template goes to the modules manager. m_currentMessagePopupId then decides who
 * answers: a popup id sends hide, display and answer queries to the popup, while -1 sends them to
 * the base class.
 */
#include "QK/gameplay/Managers/QK_TRCManagerAdapter.h"

#include "QK/gameplay/GameModes/GameScreens/QK_GS_Popups.h"
#include "QK/gameplay/Managers/GameplayErrorContext.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_Player.h"
#include "QK/gameplay/Managers/QK_SaveManager.h"
#include "QK/gameplay/Managers/QK_TRCMessages.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/Adapter_Savegame.h"
#include "engine/actors/managers/UIMenuManager.h"
#include "engine/localisation/LocalisationManager.h"
#include "engine/singleton/Singletons.h"
#include "engine/singleton/XMLConfig.h"
#include "engine/trc/TRCMessages.h"
#include "gameplay/Components/UI/UIMenu.h"
#include "gameplay/Managers/GameManager.h"
#include "gameplay/Player.h"

#include <cstring>

namespace QAN
{

namespace QK_TRCManagerAdapterImpl
{

// Ties the base name a message box carries to the popup type that draws it; the adapter's
// constructor turns each row into one template.
struct LayoutRow
{
    // Hashed into the StringID key of m_popupsParams, so it must spell the box's m_baseName
    // exactly or the lookup misses and the engine's menu is used.
    const char* baseName;
    PopupType type;
};
// A base name absent from this table has no popup template, so its messages go to the engine's
// menus under their own name. Base names must stay unique, as they become map keys.
constexpr LayoutRow LAYOUTS[] = {
    {"menuGeneric0Button", Popup_NoButton},
    {"menuGeneric1Buttons", Popup_OneButton},
    {"menuGeneric2Buttons", Popup_TwoButtons},
    {"journeyPressA", Popup_Journey_PressA},
    {"journey1Button", Popup_Journey_OneButton},
    {"journey2Buttons", Popup_Journey_TwoButtons},
    {"journey2ButtonsWithHighlightedOne", Popup_Journey_TwoButtonsWithHighlightedOne},
    {"journeyPressACongrats", Popup_Journey_PressA_Congrats},
    {"journeyPressAGift", Popup_Journey_PressA_Gift},
    {"howto", Popup_Howto_Simple},
    {"howtoTriptic", Popup_Howto_Triptic},
    {"journey2ButtonsEvent", Popup_Journey_Event},
};

// The kind of box a gameplay context builds.
enum Kind : u8
{
    // Each kind needs its own case in makeBox, which is the one place where a kind becomes an
    // object.
    Kind_OneButton,
    Kind_TwoButtons,
    Kind_Waiting,      // no button, no condition: its raiser removes it
    Kind_Timer5,       // no button, gone after 5 s
    Kind_WaitForA,     // no button, gone when A is pressed
    // From here on the kinds build the game's own QK_TRCMessage classes, while the ones above
    // build the engine's TRCMessage classes.
    Kind_QKOneButton,
    Kind_QKTwoButtons,
    Kind_QKTwoButtonsHighlighted,
    Kind_QKEvent,
    Kind_PressA,
    Kind_Congrats,
    Kind_Gift,
    Kind_Howto,
    Kind_HowtoTriptic,
};

// Blanking to do once the texts are built, tested as bits. With 1 the title is emptied and the
// message kept, since 1 & 3 is 1 and not 3; with 3 both tests pass and both are emptied.
enum After : u8
{
    After_Nothing = 0,
    After_EmptyTitle = 1,
    // Includes the bit of After_EmptyTitle, so the title test needs no second case for this value.
    After_EmptyTitleAndMessage = 3,
};

// Contexts `first` to `last` build a box of `kind`. Without a message the
// texts and buttons come from the engine's message-text table; `pictures`
// names the how-to pictures ("x" one picture, "x_" the three "x_1".."x_3").
struct ContextRow
{
    // Both ends are inclusive, and a row for a single context repeats it in `first` and `last`. A
    // range relies on the enumerators between its ends being consecutive, so a context inserted
    // between them takes on this row's box.
    s32 first;
    s32 last;
    Kind kind;
    // Read only when `message` is set, and then it must not be null: a box without a title uses
    // "".
    const char* title;
    // Decides where the texts come from: when null, `title`, `left` and `right` are ignored and
    // the localisation detail of the context is used instead.
    const char* message;
    // Also the caption of the only button on a one-button box; `right` is then left null.
    const char* left;
    const char* right;
    const char* pictures;
    After after;
};

// Searched from the top, so the first row that holds a context wins; ranges should not overlap. A
// context found in no row builds no box at all.
constexpr ContextRow CONTEXTS[] = {
    {Gam_NoConnectedForDailyChallenge, Gam_NoConnectedForDailyChallenge, Kind_OneButton, "You are not connected.",
     "You must connected you before play the Challenge of the day.", "OK", nullptr, nullptr, After_Nothing},
    {Gam_PlayerCardRequestError, Gam_PlayerCardRequestError, Kind_OneButton, "",
     "Your profile information could not be retrieved.", "OK", nullptr, nullptr, After_Nothing},
    {Gam_AddFriendConfirm, Gam_AddFriendConfirm, Kind_TwoButtons, "Confirm.", "Add %s as friend ?", "No", "Yes",
     nullptr, After_Nothing},
    {Gam_AddedFriendSuccess, Gam_AddedFriendSuccess, Kind_OneButton, "Success.",
     "The friend request has been successfully sent.", "OK", nullptr, nullptr, After_Nothing},
    {Gam_AddedFriendFailed, Gam_AddedFriendFailed, Kind_OneButton, "Request error.", "Error with add friend request.",
     "OK", nullptr, nullptr, After_Nothing},
    {Gam_RemoveFriendConfirm, Gam_RemoveFriendConfirm, Kind_TwoButtons, "Confirm.",
     "Remove this player from friends ?", "No", "Yes", nullptr, After_Nothing},
    {Gam_RemovedFriendSuccess, Gam_RemovedFriendSuccess, Kind_OneButton, "Success.",
     "Your friend has been removed with success.", "OK", nullptr, nullptr, After_Nothing},
    {Gam_RemovedFriendFailed, Gam_RemovedFriendFailed, Kind_OneButton, "Request error.",
     "Error with remove friend request.", "OK", nullptr, nullptr, After_Nothing},
    {Gam_GVX_Deconnection, Gam_GVX_noFriend, Kind_QKOneButton, nullptr, nullptr, nullptr, nullptr, nullptr,
     After_Nothing},
    {Gam_GVX_ProfanityCheckFailure, Gam_GVX_SelectedSongCurrentlyPlayedInGVX, Kind_QKTwoButtons, nullptr, nullptr,
     nullptr, nullptr, nullptr, After_Nothing},
    {Gam_GVX_YouHaveBeenDisconnected, Gam_GVX_YouHaveBeenDisconnected, Kind_QKOneButton, nullptr, nullptr, nullptr,
     nullptr, nullptr, After_Nothing},
    {Gam_GVX_AddAsFriendConfirmation, Gam_GVX_AddAsFriendConfirmation, Kind_QKTwoButtons, nullptr, nullptr, nullptr,
     nullptr, nullptr, After_Nothing},
    {Gam_GVX_SessionFull, Gam_GVX_SessionJoinFailed, Kind_QKOneButton, nullptr, nullptr, nullptr, nullptr, nullptr,
     After_Nothing},
    {Gam_FreeMashup, Gam_FreeMashup, Kind_QKEvent, nullptr, nullptr, nullptr, nullptr, nullptr, After_Nothing},
    {Gam_ShopErr_PlatformNotSignedSrv, Gam_ShopErr_Unknown, Kind_OneButton, nullptr, nullptr, nullptr, nullptr,
     nullptr, After_Nothing},
    {Gam_Shop_ULCBuy, Gam_Shop_ULCBuy, Kind_QKTwoButtons, nullptr, nullptr, nullptr, nullptr, nullptr,
     After_Nothing},
    {Gam_Shop_ULCSucceed, Gam_Shop_ULCFailed, Kind_QKOneButton, nullptr, nullptr, nullptr, nullptr, nullptr,
     After_Nothing},
    {Gam_UnlockedContent, Gam_UnlockedContent, Kind_Congrats, nullptr, nullptr, nullptr, nullptr, nullptr,
     After_Nothing},
    {Gam_Shop_MashUpNotReleased01, Gam_Shop_MashUpNotReleased12, Kind_PressA, nullptr, nullptr, nullptr, nullptr,
     nullptr, After_Nothing},
    {Gam_Shop_MashUpReleased01, Gam_Shop_MashUpReleased12, Kind_QKEvent, nullptr, nullptr, nullptr, nullptr, nullptr,
     After_Nothing},
    {Gam_Shop_ULCBuyBattle, Gam_Shop_ULCBuyBattle, Kind_QKTwoButtons, nullptr, nullptr, nullptr, nullptr, nullptr,
     After_Nothing},
    {Gam_Shop_ULCFailedBattle, Gam_Shop_ULCFailedBattle, Kind_QKOneButton, nullptr, nullptr, nullptr, nullptr,
     nullptr, After_Nothing},
    {Gam_Vorta_exists, Gam_vorta_transmitdata, Kind_TwoButtons, nullptr, nullptr, nullptr, nullptr, nullptr,
     After_Nothing},
    {Gam_Vorta_Age, Gam_Vorta_username_error, Kind_OneButton, nullptr, nullptr, nullptr, nullptr, nullptr,
     After_Nothing},
    {Gam_Vorta_confirm, Gam_Vorta_launchbrowser, Kind_TwoButtons, nullptr, nullptr, nullptr, nullptr, nullptr,
     After_Nothing},
    {Gam_Vorta_working, Gam_Vorta_working, Kind_Waiting, nullptr, nullptr, nullptr, nullptr, nullptr, After_Nothing},
    {Gam_vorta_email_invalid, Gam_vorta_email_invalid, Kind_OneButton, nullptr, nullptr, nullptr, nullptr, nullptr,
     After_Nothing},
    {Gam_Online_Connecting, Gam_Online_Connecting, Kind_Waiting, nullptr, nullptr, nullptr, nullptr, nullptr,
     After_Nothing},
    {Gam_vorta_mustaccept, Gam_vorta_linkingerror, Kind_OneButton, nullptr, nullptr, nullptr, nullptr, nullptr,
     After_Nothing},
    {Gam_Twitter_error, Gam_Twitter_error, Kind_OneButton, nullptr, nullptr, nullptr, nullptr, nullptr,
     After_Nothing},
    {Gam_vorta_linkedalready, Gam_vorta_linkedalready, Kind_OneButton, nullptr, nullptr, nullptr, nullptr, nullptr,
     After_Nothing},
    {Gam_QKTV_UnshareContent, Gam_QKTV_DeleteContentAndUnshare, Kind_TwoButtons, nullptr, nullptr, nullptr, nullptr,
     nullptr, After_Nothing},
    {Gam_QKTV_ConnectionError, Gam_QKTV_NoContent, Kind_OneButton, nullptr, nullptr, nullptr, nullptr, nullptr,
     After_Nothing},
    {Gam_QKTV_DeleteUnshareContent, Gam_QKTV_DeleteLocalCorruptContent, Kind_TwoButtons, nullptr, nullptr, nullptr,
     nullptr, nullptr, After_Nothing},
    {Gam_QKTV_SharingNotPermited, Gam_QKTV_ShareConfirmation, Kind_OneButton, nullptr, nullptr, nullptr, nullptr,
     nullptr, After_Nothing},
    {Gam_QKTV_ShareTwitterConfirmation, Gam_QKTV_ShareTwitterConfirmation, Kind_TwoButtons, nullptr, nullptr, nullptr,
     nullptr, nullptr, After_Nothing},
    {Gam_QKTV_VortaNoTwitterAccount, Gam_QKTV_VoteConfirmation, Kind_OneButton, nullptr, nullptr, nullptr, nullptr,
     nullptr, After_Nothing},
    {Gam_FTUE_FoundKorvelOldVersionSavegame, Gam_FTUE_FoundKorvelOldVersionSavegame, Kind_Gift, nullptr, nullptr,
     nullptr, nullptr, nullptr, After_Nothing},
    {Gam_FTUE_WelcomeNewKorvelr, Gam_FTUE_WelcomeNewKorvelr, Kind_PressA, nullptr, nullptr, nullptr, nullptr, nullptr,
     After_Nothing},
    {Gam_FTUE_CreateDancerCardDialog, Gam_FTUE_CreateDancerCardDialog, Kind_QKTwoButtonsHighlighted, nullptr, nullptr,
     nullptr, nullptr, nullptr, After_Nothing},
    {Gam_FTUE_BeCuriousSuggestion, Gam_FTUE_BeCuriousSuggestion, Kind_PressA, nullptr, nullptr, nullptr, nullptr,
     nullptr, After_Nothing},
    {Gam_FTUE_HappyToSeeYouAgainMojoReward, Gam_FTUE_HappyToSeeYouAgainMojoReward, Kind_Gift, nullptr, nullptr,
     nullptr, nullptr, nullptr, After_Nothing},
    {Gam_FTUE_ShareContent, Gam_Sweat_TerminateFreeMode, Kind_QKTwoButtons, nullptr, nullptr, nullptr, nullptr,
     nullptr, After_Nothing},
    {Gam_Sweat_BeginFreeMode, Gam_Sweat_BeginFreeMode, Kind_QKOneButton, nullptr, nullptr, nullptr, nullptr, nullptr,
     After_Nothing},
    {Gam_TestTimeout, Gam_TestTimeout, Kind_Timer5, "Test Timeout", "Testing a waiting Popup. Timeout set to 5 sec.",
     nullptr, nullptr, nullptr, After_Nothing},
    {Gam_TestCallback, Gam_TestCallback, Kind_WaitForA, "Test Callback",
     "Testing a callback Popup. Waiting to Press A on Pad 0.", nullptr, nullptr, nullptr, After_Nothing},
    {Gam_Test1Button, Gam_Test1Button, Kind_OneButton, "Test 1 Button",
     "Testing a 1 Button Popup. Press OK to proceed.", "OK", nullptr, nullptr, After_Nothing},
    {Gam_Test2Buttons, Gam_Test2Buttons, Kind_TwoButtons, "Test 2 Buttons",
     "Testing a 2 Buttons Popup. Press OK or CANCEL to proceed.", "OK", "CANCEL", nullptr, After_Nothing},
    {Gam_TestJourneyPressA, Gam_TestJourneyPressA, Kind_PressA, "Test Journey Press A",
     "Testing a Press A Journey Popup.", nullptr, nullptr, nullptr, After_Nothing},
    {Gam_TestJourney1Button, Gam_TestJourney1Button, Kind_QKOneButton, "Test Journey 1 Button",
     "Testing a 1 Button Journey Popup.\nPress OK to proceed.", "OK", nullptr, nullptr, After_Nothing},
    {Gam_TestJourney2Buttons, Gam_TestJourney2Buttons, Kind_QKTwoButtons, "Test Journey 2 Buttons",
     "Testing a 2 Buttons Journey Popup.\nPress OK or CANCEL to proceed.", "OK", "CANCEL", nullptr, After_Nothing},
    {Gam_TestJourneyCongrats, Gam_TestJourneyCongrats, Kind_Congrats, "Test Journey Congrats",
     "Testing a Congratulations Journey Popup.", nullptr, nullptr, nullptr, After_Nothing},
    {Gam_TestJourneyGift, Gam_TestJourneyGift, Kind_Gift, "Test Journey Gift", "Testing a Gift Journey Popup.",
     nullptr, nullptr, nullptr, After_Nothing},
    {Gam_TestHowtoSimple, Gam_TestHowtoSimple, Kind_Howto, "Test Howto Simple", "Testing a Simple Howto Popup.",
     nullptr, nullptr, nullptr, After_Nothing},
    {Gam_TestHowtoTriptic, Gam_TestHowtoTriptic, Kind_HowtoTriptic, "Test Howto Triptic",
     "Testing a Triptic Howto Popup Message1.|Testing a Triptic Howto Popup Message2.|"
     "Testing a Triptic Howto Popup Message3.",
     nullptr, nullptr, nullptr, After_Nothing},
    {Gam_Signin_Biometry_Recognized, Gam_Signin_Biometry_Recognized, Kind_TwoButtons, "", "Hi! Welcome to Korvel 5!",
     "Continue", "Change Profile", nullptr, After_Nothing},
    {Gam_Signin_Biometry_NotRecognized, Gam_Signin_Biometry_NotRecognized, Kind_TwoButtons,
     "No profile has been identified.",
     "Would you like to continue without saving or sign into an existing profile?", "Continue without saving",
     "Change Profile", nullptr, After_Nothing},
    {Gam_Signin_GuestWarning, Gam_Signin_GuestWarning, Kind_TwoButtons, "Warning!",
     "You have not selected an account and will be playing as a guest (no profile data will be saved, you will be "
     "unable to save any Autodance and you will be unable to share any Autodance to friends or QKTV",
     "Sign in", "Continue as guest", nullptr, After_Nothing},
    {Gam_AutoDance_RevertFX, Gam_AutoDance_Discard, Kind_TwoButtons, nullptr, nullptr, nullptr, nullptr, nullptr,
     After_Nothing},
    {Gam_Autodance_NoMoreSpace, Gam_Autodance_NoMoreSpace, Kind_OneButton, nullptr, nullptr, nullptr, nullptr,
     nullptr, After_Nothing},
    {Gam_Cheat_NothingWillBeSavedIfCheatcodeActivated_WII, Gam_Cheat_NothingWillBeSavedIfCheatcodeActivated_XBOX,
     Kind_TwoButtons, nullptr, nullptr, nullptr, nullptr, nullptr, After_Nothing},
    {Gam_Howto_Hold, Gam_Howto_Hold, Kind_Howto, nullptr, nullptr, nullptr, nullptr, "hold", After_Nothing},
    {Gam_Howto_Follow, Gam_Howto_Follow, Kind_Howto, nullptr, nullptr, nullptr, nullptr, "follow", After_Nothing},
    {Gam_Howto_Onstage, Gam_Howto_Onstage, Kind_HowtoTriptic, nullptr, nullptr, nullptr, nullptr, "onstage_",
     After_Nothing},
    {Gam_Howto_Partymaster, Gam_Howto_Partymaster, Kind_HowtoTriptic, nullptr, nullptr, nullptr, nullptr, "pm_",
     After_Nothing},
    {Gam_Howto_Sweat, Gam_Howto_Sweat, Kind_HowtoTriptic, nullptr, nullptr, nullptr, nullptr, "sweat_",
     After_Nothing},
    {Gam_Howto_Battle, Gam_Howto_Battle, Kind_HowtoTriptic, nullptr, nullptr, nullptr, nullptr, "battle_",
     After_Nothing},
    {Gam_Howto_Karaoke, Gam_Howto_Karaoke, Kind_Howto, nullptr, nullptr, nullptr, nullptr, "karaoke", After_Nothing},
    {Gam_Dancercard_Info_Avatar, Gam_Dancercard_Info_Avatar, Kind_PressA, nullptr, nullptr, nullptr, nullptr, nullptr,
     After_EmptyTitleAndMessage},
    {Gam_Dancercard_Delete_Confirm, Gam_Dancercard_Delete_Confirm, Kind_QKTwoButtons, nullptr, nullptr, nullptr,
     nullptr, nullptr, After_EmptyTitle},
};

// Linear scan over CONTEXTS with inclusive bounds. Null means the table has no box for the
// context, which buildGameplayMessage passes on to its caller.
const ContextRow* findContext(s32 context)
{
    for (const ContextRow& row : CONTEXTS)
        if (context >= row.first && context <= row.last)
            return &row;
    return nullptr;
}

// Allocates the box from the TRC memory category and returns it as the common base. The texts are
// not set here: the caller fills them in afterwards, whatever the kind.
TRCMessage_Base* makeBox(Kind kind, ErrorContext context)
{
    switch (kind)
    {
    case Kind_OneButton: return new (MemoryId::mId_TRC) TRCMessage_OneButton(context, 0);
    case Kind_TwoButtons: return new (MemoryId::mId_TRC) TRCMessage_TwoButton(context, 0);
    // The null callback gives the box no condition of its own to end on, so it stays until it is
    // removed from outside.
    case Kind_Waiting: return new (MemoryId::mId_TRC) TRCMessage_NoButtonCallback(nullptr, context, 0);
    case Kind_Timer5: return new (MemoryId::mId_TRC) TRCMessage_NoButtonTimer(5.0, context, 0);
    case Kind_WaitForA:
        // The same engine class as the waiting box, but with a callback that watches for the A
        // button, which supplies the condition to close.
        return new (MemoryId::mId_TRC) TRCMessage_NoButtonCallback(
                new (MemoryId::mId_TRC) QK_TRCMessage_Callback_WaitforInput(m_joyButton_A), context, 0);
    case Kind_QKOneButton: return new (MemoryId::mId_TRC) QK_TRCMessageOneButton(context, 0);
    case Kind_QKTwoButtons: return new (MemoryId::mId_TRC) QK_TRCMessageTwoButtons(context, 0);
    case Kind_QKTwoButtonsHighlighted:
        return new (MemoryId::mId_TRC) QK_TRCMessageTwoButtonsWithHighlightedOne(context, 0);
    case Kind_QKEvent: return new (MemoryId::mId_TRC) QK_TRCMessageEvent(context, 0);
    case Kind_PressA:
        return new (MemoryId::mId_TRC) QK_TRCMessagePressA(context, 0, QK_TRCMessagePressA::DEFAULT_MIN_DURATION);
    case Kind_Congrats: return new (MemoryId::mId_TRC) QK_TRCMessageCongrats(context, 0);
    case Kind_Gift: return new (MemoryId::mId_TRC) QK_TRCMessageGift(context, 0);
    case Kind_Howto: return new (MemoryId::mId_TRC) QK_TRCMessageHowto(context, 0);
    case Kind_HowtoTriptic: return new (MemoryId::mId_TRC) QK_TRCMessageHowtoTriptic(context, 0);
    }
    // Reached only by a value outside the enum. The caller uses the result without a null test, so
    // a new kind must get a case above.
    return nullptr;
}

// Picks the setters by the box's real class. A box that is neither a two-button nor a one-button
// message is left untouched, so rows without buttons can pass nulls here.
void setButtons(TRCMessage_Base& box, const char* left, const char* right)
{
    // Two buttons are tested before one, so a class that would pass both casts still gets both of
    // its captions.
    if (TRCMessage_TwoButton* two = DynamicCast<TRCMessage_TwoButton>(&box))
    {
        // A null caption becomes an empty string, so a String8 is never built from a null pointer.
        two->setLeftButton(String8(left ? left : ""));
        two->setRightButton(String8(right ? right : ""));
    }
    else if (TRCMessage_OneButton* one = DynamicCast<TRCMessage_OneButton>(&box))
        one->m_button = String8(left ? left : "");
}

// Resolves a picture name through the game manager's config template. Without a game manager or a
// template the result is an empty Path, so callers need no check of their own.
Path howtoPicture(const String8& name)
{
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_GameManagerConfig_Template* config = game ? game->getConfigTemplate() : nullptr;
    return config ? config->getHowtoAssetPath(name.cStr()) : Path();
}

// Replaces the box's pictures with those named by the table row. The trailing underscore chooses
// between one picture and three: "hold" adds the picture "hold", while "onstage_" adds
// "onstage_1", "onstage_2" and "onstage_3" in that order.
void addPictures(TRCMessage_Base& box, const char* pictures)
{
    // Null for a box that has no such parameters. Both exits come before the clearing below, so a
    // row without `pictures` keeps whatever pictures the box already has.
    QK_TRCMessageParams* params = getQKMessageParams(&box);
    if (!params || !pictures)
        return;
    // Cleared first because addAssetPath appends: pictures already in the parameters would
    // otherwise come before the new ones.
    params->clearAssetPathes();
    const u32 length = u32(std::strlen(pictures));
    // The length test must come first: for an empty string, length - 1 would wrap round to the
    // largest u32 and index far outside the text.
    if (length && pictures[length - 1] == '_')
    {
        // The counter is a character, not a number, so adding it to the name appends the digit
        // itself.
        for (char n = '1'; n <= '3'; ++n)
        {
            // Built afresh on each pass; reusing one string would pile the digits up as
            // "onstage_1", then "onstage_12".
            String8 name(pictures);
            name += n;
            params->addAssetPath(howtoPicture(name));
        }
        return;
    }
    params->addAssetPath(howtoPicture(String8(pictures)));
}

// Gives an empty string when there is no localisation manager, so a box can still be built, only
// without that text.
String8 localisedText(u32 id)
{
    const LocalisationManager* texts = LocalisationManager::getptr();
    return texts ? texts->getText(LocalisationId(id), nullptr) : String8();
}

} // namespace QK_TRCManagerAdapterImpl

// Creates one template per known layout. Only the type is set here; title, message, buttons and
// parameters are written by the build methods when a message is shown.
QK_TRCManagerAdapter::QK_TRCManagerAdapter()
{
    for (const QK_TRCManagerAdapterImpl::LayoutRow& row : QK_TRCManagerAdapterImpl::LAYOUTS)
    {
        QK_PopupParams params;
        params.m_type = row.type;
        m_popupsParams.insert(StringID(row.baseName), params);
    }
}

// With no game manager the game counts as not paused.
int QK_TRCManagerAdapter::isGamePaused() const
{
    const GameManager* game = GameManager::s_instance;
    return game && game->m_isInPause ? 1 : 0;
}

// Returns 1 when there is nothing to wait for or the request was accepted, and 0 when it could not
// be started. A result of 1 therefore does not mean that the save has been read.
int QK_TRCManagerAdapter::isStartedLoad(u32 index)
{
    // A missing config does not count as saving switched off: the load is then attempted as usual.
    const XMLConfig* config = Singletons::get()->m_Config;
    if (config && !config->m_enableSave)
        return 1;
    Adapter_Savegame* adapter = Singletons::get()->m_Adapter_Savegame;
    if (!adapter)
        return 0;
    String8 name;
    QK_SaveManager::getSaveFileName(name, -1);
    // Only Error_Ok counts as started; every other result of the adapter becomes 0.
    return adapter->startLoad(0, index, name, 0, 0) == Adapter_Savegame::Error_Ok ? 1 : 0;
}

// The only button and the left button share an id, so an item with that id matches both types in
// isButtonTypeValidated. Types not listed here give StringID::Invalid.
StringID QK_TRCManagerAdapter::getButtonIDFromButtonType(ButtonType type) const
{
    switch (type)
    {
    case OneButton:
    case TwoButtons_Left: return StringID(s_buttonLeftId);
    case TwoButtons_Right: return StringID(s_buttonRightId);
    case ThreeButtons_Mid: return StringID(s_buttonMidId);
    default: return StringID::Invalid;
    }
}

// ---------------------------------------------------------------- popups

const QK_PopupParams* QK_TRCManagerAdapter::getPopupTemplate(const StringID& baseName) const
{
    auto found = m_popupsParams.find(baseName);
    return found != m_popupsParams.end() ? &found->second : nullptr;
}

// Tries the popup first and the engine's menu second. For example, a two-button box named
// "journey2Buttons" opens as a popup if its type can be shown now; if not, it is renamed to
// "menuGeneric2Buttons" and given to the base class.
int QK_TRCManagerAdapter::internal_openUIManagerMessage(TRCMessage_Base* box)
{
    // Reset before anything else, so that if no popup opens, the hide and query methods below turn
    // to the base class instead of an earlier popup's id.
    m_currentMessagePopupId = -1;
    if (!box)
        return 0;
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    auto found = m_popupsParams.find(box->m_baseName);
    // Three conditions are needed for a popup: a template for the base name, a modules manager,
    // and a type that can be shown at this moment.
    if (found != m_popupsParams.end() && modules && modules->canShowPopup(found->second.m_type))
    {
        // Must come before openPopup: the template passed on the next line has to hold this
        // message's texts, not those left by the previous message of the same layout.
        box->buildMessage();
        // An id of -1 means the popup did not open, and control drops through to the engine's menu
        // below.
        m_currentMessagePopupId = modules->openPopup(found->second);
        if (m_currentMessagePopupId != -1)
        {
            QAN_LOG_INFO("system message %d shows as popup %lld: \"%s\" \"%s\"", s32(box->m_ErrorContext),
                         static_cast<long long>(m_currentMessagePopupId), found->second.m_title.cStr(),
                         found->second.m_message.cStr());
            return 1;
        }
    }
    // No popup for it (yet): the engine's message menus show it. The
    // journey and how-to layouts have no engine menu: such a message takes
    // the generic menu of its button count rather than going unseen.
    if (found != m_popupsParams.end() && QK_GS_Popups::getLayout(found->second.m_type) != QK_GS_Popups::Layout_Generic)
        box->forceName(StringID(getGenericBaseName(box)));
    return TRCManagerAdapter_WII::internal_openUIManagerMessage(box);
}

// Chooses by the box's real class, not by its current base name, because it is called when that
// name has no engine menu. Anything without a recognised button class gets the menu with no
// button.
const char* QK_TRCManagerAdapter::getGenericBaseName(const TRCMessage_Base* box)
{
    // Tested before the one-button class, so that a type passing both casts is given the menu with
    // two buttons.
    if (DynamicCast<TRCMessage_TwoButton>(box))
        return "menuGeneric2Buttons";
    if (DynamicCast<TRCMessage_OneButton>(box))
        return "menuGeneric1Buttons";
    return "menuGeneric0Button";
}

// Lets the base class build the message, then adjusts one case: a pad lost during gameplay that
// belongs to the main player. Other messages are returned just as the base class made them, null
// included.
TRCMessage_Base* QK_TRCManagerAdapter::internal_buildAndAddMessage(ErrorContext context)
{
    TRCMessage_Base* box = TRCManagerAdapter_WII::internal_buildAndAddMessage(context);
    // The main player's remote lost during a song: once it is back the
    // message waits for his A, so the song does not start again under a
    // player still strapping his remote on.
    auto* lost = context == Pad_DisconnectingDuringGameplay ? DynamicCast<TRCMessage_PadDeconnection>(box) : nullptr;
    // Without a game manager or a main player the ownership of the pad cannot be checked, and the
    // message keeps its default behaviour.
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_Player* main = game ? game->getPlayerById(PLAYER_0) : nullptr;
    // The controller id is widened to 64 bits because the device id it is compared with is a u64.
    if (lost && main && u64(lost->m_playerControllerId) == main->getDeviceId(QK_Player::DEVICE_MAIN))
    {
        // The callback is destroyed here, so the pointer must be nulled right after it; the
        // message would otherwise go on using freed memory. Its button then takes over as the way
        // to close it.
        deleteCategory(lost->m_pCallback);
        lost->m_pCallback = nullptr;
        lost->m_button = QK_TRCManagerAdapterImpl::localisedText(4164);
        // Restricts the answer to the controller that was lost, so another player cannot confirm
        // in its owner's place.
        lost->setAllowedPlayer(u32(lost->m_playerControllerId));
    }
    return box;
}

// Closes whichever of the two showed the message. The delay reaches only the engine's menus;
// closePopup is called at once and takes no delay.
void QK_TRCManagerAdapter::internal_hideCurrentMessage(f32 delay)
{
    if (m_currentMessagePopupId == -1)
    {
        TRCManagerAdapter_WII::internal_hideCurrentMessage(delay);
        return;
    }
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->closePopup(m_currentMessagePopupId);
    // Cleared even when the modules manager is gone, so later queries return to the base class
    // rather than to a popup that nobody can answer for.
    m_currentMessagePopupId = -1;
}

// While a popup id is held the answer comes from that popup, and `box` only has to be non-null.
// Without a modules manager nothing counts as displayed.
bool QK_TRCManagerAdapter::isDisplayingMessage(const TRCMessage_Base* box) const
{
    if (m_currentMessagePopupId == -1)
        return TRCManagerAdapter_WII::isDisplayingMessage(box);
    const QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    return box && modules && modules->isDisplayingPopup(m_currentMessagePopupId);
}

// Reads the answer from the popup when one is open, otherwise from the engine's menu. A null box
// or a missing modules manager gives StringID::Invalid.
StringID QK_TRCManagerAdapter::getValidateItemId(const TRCMessage_Base* box) const
{
    if (m_currentMessagePopupId == -1)
        return TRCManagerAdapter_WII::getValidateItemId(box);
    const QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    return box && modules ? modules->getPopupAnswer(m_currentMessagePopupId) : StringID::Invalid;
}

StringID QK_TRCManagerAdapter::getBackItemId(const TRCMessage_Base* box) const
{
    // Popups have no back item.
    return m_currentMessagePopupId == -1 ? TRCManagerAdapter_WII::getBackItemId(box) : StringID::Invalid;
}

void QK_TRCManagerAdapter::update(f32 dt)
{
    // The base update runs first, so the test below sees the current and waiting messages as they
    // stand after this frame's work.
    TRCManagerAdapter_WII::update(dt);
    // The page input block set for a popup to come is lifted by its page once
    // it has entered; if none comes (the message went before it showed), it
    // is lifted here so the pages never stay deaf.
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    // All four conditions matter: a current or waiting message may still bring its popup, and an
    // open popup's page lifts the block itself. Lifting it earlier would let the press that raised
    // the message act on the pages as well.
    if (modules && modules->m_isInputsBlock && !getCurrentMessage() && getWaitingMessages().empty() &&
        !modules->isDisplayingPopup())
        modules->setInputsBlocked(0);
}

// Writes the text twice, to the popup template and to the engine's menu, because either may end up
// showing it. Templates are kept per layout, not per message: the text stays until the next
// message of that layout overwrites it.
void QK_TRCManagerAdapter::buildMessageField(const StringID& baseName, const String8& text, u32 unused)
{
    auto found = m_popupsParams.find(baseName);
    if (found != m_popupsParams.end())
        found->second.m_message = text;
    TRCManagerAdapter_WII::buildMessageField(baseName, text, unused);
}

// Works as buildMessageField does: a base name without a template changes only the engine's menu.
void QK_TRCManagerAdapter::buildTitleField(const StringID& baseName, const String8& text, u32 unused)
{
    auto found = m_popupsParams.find(baseName);
    if (found != m_popupsParams.end())
        found->second.m_title = text;
    TRCManagerAdapter_WII::buildTitleField(baseName, text, unused);
}

// Stores the caption by position: the only or left button goes to slot 0, the right one to slot 1.
// For the add-friend question that puts "No" in slot 0 and "Yes" in slot 1.
void QK_TRCManagerAdapter::buildButtonField(const StringID& baseName, const String8& caption, ButtonType type)
{
    auto found = m_popupsParams.find(baseName);
    if (found != m_popupsParams.end())
    {
        // Other button types have no slot in the template; their captions reach only the engine's
        // menu through the call below.
        if (type == OneButton || type == TwoButtons_Left)
            found->second.m_buttons[0] = caption;
        else if (type == TwoButtons_Right)
            found->second.m_buttons[1] = caption;
    }
    TRCManagerAdapter_WII::buildButtonField(baseName, caption, type);
}

// Replaces the template's whole parameter block, pictures included. Unlike the text fields it has
// no counterpart in the base class call chain here, so a base name without a template is simply
// ignored.
void QK_TRCManagerAdapter::buildJDParamsFields(const StringID& baseName, const QK_TRCMessageParams& params)
{
    auto found = m_popupsParams.find(baseName);
    if (found != m_popupsParams.end())
        found->second.m_params = params;
}

// ---------------------------------------------------------------- menus and controllers

int QK_TRCManagerAdapter::isButtonTypeValidated(UIComponent* item, ButtonType type)
{
    return item && item->getFriendlyID() == getButtonIDFromButtonType(type) ? 1 : 0;
}

// Does nothing when the menu manager or the menu itself is missing, so it may be called for a menu
// that is not loaded.
void QK_TRCManagerAdapter::setIsLockedMenu(const StringID& menuId, int locked)
{
    const UIMenuManager* menus = UIMenuManager::getptr();
    if (UIMenu* menu = menus ? menus->getUIMenu(menuId) : nullptr)
        menu->setIsLocked(locked, UI_STATE_LockedByDefault);
}

void QK_TRCManagerAdapter::resetValidateState(const StringID& menuId)
{
    const UIMenuManager* menus = UIMenuManager::getptr();
    if (UIMenu* menu = menus ? menus->getUIMenu(menuId) : nullptr)
        menu->resetValidateState();
}

// Remembers the controller and connects it as player index 0. The stored id is what
// disconnectDefaultController later compares with the main player's.
void QK_TRCManagerAdapter::connectDefaultController(u32 controllerId)
{
    m_defaultControllerId = controllerId;
    changePlayerConnection(1, 0, controllerId, 0);
}

int QK_TRCManagerAdapter::disconnectDefaultController()
{
    // 0xFFFFFFFF marks that no default controller is held. If the stored id is 3 while the main
    // player uses 1, the call returns -1 and changes nothing; if both are 3, it goes ahead.
    if (m_defaultControllerId == 0xFFFFFFFFu || m_defaultControllerId != getMainIndexPlayerControllerId())
        return -1;
    // Copied before the member is reset, because the disconnection below still needs the real id.
    const u32 forgotten = m_defaultControllerId;
    m_defaultControllerId = 0xFFFFFFFFu;
    m_u32_customParam = 0xFFFFFFFFu;
    // The custom parameter is reset before this call, so the message is not built with a value
    // left by an earlier one.
    addMessage(Pad_DRCDisconnected);
    changePlayerConnection(0, 0, forgotten, 0);
    return 0;
}

// Returns -1 when there is no game manager, otherwise the game manager's own result as a signed
// value.
int QK_TRCManagerAdapter::changePlayerConnection(int connected, u32 index, u32 controllerId, int startLevel)
{
    GameManager* game = GameManager::s_instance;
    return game ? s32(game->changePlayerConnection(connected, index, controllerId, startLevel)) : -1;
}

void QK_TRCManagerAdapter::onPressStartInMainMenu(u32 controllerId)
{
    changePlayerConnection(1, 0xFFFFFFFFu, controllerId, 0);
}

// An index without a player and a missing game manager give the same result, Player::NoController.
u32 QK_TRCManagerAdapter::getControllerIdFromPlayerIndex(u32 index)
{
    const GameManager* game = GameManager::s_instance;
    const Player* player = game ? game->getPlayer(index) : nullptr;
    return player ? player->m_controllerId : Player::NoController;
}

// ---------------------------------------------------------------- the game's messages

String8 QK_TRCManagerAdapter::fillPlayerName(const char* text, const String8& name)
{
    // Only the first "%s" is a slot; the name is copied, never interpreted.
    String8 out;
    const char* slot = std::strstr(text, "%s");
    // Without a slot the text comes back unchanged and the name is not used.
    if (!slot)
        return String8(text);
    for (const char* c = text; c < slot; ++c)
        out += *c;
    out += name;
    // Skips the two characters of "%s" and appends the remainder, where a second "%s" would stay
    // as plain text.
    out += slot + 2;
    return out;
}

// Builds a box in steps whose order matters: create it, set its texts, add pictures, then blank
// what the row asks for. Finally it decides whether to block the pages' input. Null means the
// context has no box here.
TRCMessage_Base* QK_TRCManagerAdapter::buildGameplayMessage(ErrorContext context)
{
    using namespace QK_TRCManagerAdapterImpl;
    const u32 controllerId = getMainIndexPlayerControllerId();
    TRCMessage_Base* box = nullptr;
    // This context is handled apart from the table: it takes a localised message and button by id
    // and has an empty title.
    if (context == GVX_RVLDWC_MESSAGE_0003)
    {
        box = new (MemoryId::mId_TRC) TRCMessage_OneButton(context, 0);
        box->forceTexts(String8(), localisedText(8902));
        setButtons(*box, localisedText(7305).cStr(), nullptr);
    }
    else if (const ContextRow* row = findContext(s32(context)))
    {
        box = makeBox(row->kind, context);
        // A row with a message carries its own literal texts; one without takes them from the
        // localisation detail of the context.
        if (row->message)
        {
            String8 message(row->message);
            // The one row whose message has a name slot. The name must already be in
            // m_string_customParam when the message is built.
            if (context == ErrorContext(Gam_AddFriendConfirm))
            {
                message = fillPlayerName(row->message, m_string_customParam);
                // Used once and then cleared, so a later request cannot show the name of an
                // earlier player.
                m_string_customParam.clear();
            }
            box->forceTexts(String8(row->title), message);
            setButtons(*box, row->left, row->right);
        }
        else
            box->buildFromLocalisationDetail(getTRCLocalisationDetail(context), controllerId);
        addPictures(*box, row->pictures);
        // Blanking comes after the texts are set, since building them afterwards would fill the
        // title in again.
        if (row->after & After_EmptyTitle)
            box->forceTitle(String8());
        // Compares with the whole mask rather than testing for non-zero, because After_EmptyTitle
        // alone also shares a bit with it and must keep its message.
        if ((row->after & After_EmptyTitleAndMessage) == After_EmptyTitleAndMessage)
            box->setMessage(String8());
    }
    if (!box)
        return nullptr;
    // The pages below hear nothing until the popup has entered (its page
    // lifts the block), so the press that raised it does not act twice. Only
    // for a message a popup will show: no page would lift it otherwise.
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    // Null when the box's base name has no popup template; the engine's menu will show it, and the
    // input block must then stay off.
    const QK_PopupParams* layout = getPopupTemplate(box->m_baseName);
    if (modules && layout && !modules->isDisplayingPopup() && modules->canShowPopup(layout->m_type))
        modules->setInputsBlocked(1);
    return box;
}

// Puts a pending online error ahead of the requested message. With no error, or with a connection
// in progress that the caller accepts, the request goes through; otherwise the error is added and
// its box returned in place of the requested one.
TRCMessage_Base* QK_TRCManagerAdapter::buildGameplayMessageIfNoOnlineErrorFound(ErrorContext context, int isListen,
                                                                                u32 customParam, int allowConnecting)
{
    const OnlineMessage pending = checkForOnlineTrcMessagesToDisplay();
    const bool noError = pending.m_err == Net_NoErrorFound;
    // If a connection is in progress and allowConnecting is 0, it is treated like an error and its
    // message is shown first.
    if (noError || (pending.m_err == Net_ConnectionInProgress && allowConnecting))
    {
        // With this context the caller asks only about pending errors, so null here means there
        // was none to show.
        if (context == GenericContexte)
            return nullptr;
        // Values below Gam_enum go through addMessage, which takes its extra value from
        // m_u32_customParam, so that is set first. Values from Gam_enum up are gameplay contexts
        // and go to addGameplayMessage, without the custom parameter.
        if (s32(context) < s32(Gam_enum))
        {
            m_u32_customParam = customParam;
            TRCMessage_Base* box = addMessage(context);
            if (box)
                box->m_isListen = isListen;
            return box;
        }
        return addGameplayMessage(context, isListen);
    }
    // A pending online error is shown first.
    m_u32_customParam = pending.m_code;
    // The error's box always gets m_isListen set to 1, whatever the caller passed, since that flag
    // was meant for the requested message.
    if (TRCMessage_Base* box = addMessage(pending.m_err))
    {
        box->m_isListen = 1;
        return box;
    }
    // Reached when no box came back for the error; the requested message is then tried instead.
    return addGameplayMessage(context, isListen);
}

// Answers 0 on every call and clears the flag as it does so.
int QK_TRCManagerAdapter::needBootSequence()
{
    m_needSequenceBoot = 0;
    return 0;
}

// Returns 1 when it has put the question and 0 when a choice is already known. The choice is not
// recorded here, so until m_allowTracking changes, another call asks again.
int QK_TRCManagerAdapter::askAllowTracking()
{
    if (m_allowTracking != AllowTracking_Invalid)
        return 0;
    addMessage(Sav_AskToAllowTracking);
    return 1;
}

} // namespace QAN
