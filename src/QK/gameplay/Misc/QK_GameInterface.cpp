/*
 * Connects the game to the engine's start-up and shutdown. initFactories() fills the class
 * factories with the game's scene configurations, screens, modules, components, templates and
 * events; init() creates the singletons first and initialises some of them afterwards, in an order
 * that later steps depend on; end() destroys them in an order of its own. Start-up also adds
 * digest streams whose callbacks sample the conductor, tapes, players and cursors. The callbacks
 * look their singletons up on each call and keep no pointers, so the streams can stay registered
 * after end().
 */
#include "QK/gameplay/Misc/QK_GameInterface.h"

#include "QK/gameplay/GameModes/GameMode_Base/QK_GS_Gameplay_Base.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_GS_HUD.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_GS_Pause.h"
#include "QK/gameplay/GameModes/GameMode_Attract/QK_GS_AttractMode_Map.h"
#include "QK/gameplay/GameModes/GameMode_Attract/QK_GS_AttractMode_Transition.h"
#include "QK/gameplay/GameModes/GameMode_Attract/QK_GameModule_AttractMode.h"
#include "QK/gameplay/GameModes/GameMode_Classic/QK_GS_Gameplay_Classic.h"
#include "QK/gameplay/GameModes/GameMode_Battle/QK_GS_Gameplay_Battle.h"
#include "QK/gameplay/GameModes/GameMode_Battle/QK_GS_Recap_Battle.h"
#include "QK/gameplay/GameModes/GameMode_Battle/QK_GS_Transition_Battle.h"
#include "QK/gameplay/GameModes/GameMode_Battle/QK_GameModule_Gameplay_Battle.h"
#include "QK/gameplay/GameModes/GameMode_Sweat/QK_GS_Gameplay_Sweat.h"
#include "QK/gameplay/GameModes/GameMode_Sweat/QK_GS_Sweat_Menus.h"
#include "QK/gameplay/GameModes/GameMode_Sweat/QK_GS_Sweat_Recap.h"
#include "QK/gameplay/GameModes/GameMode_Sweat/QK_GameModuleEvent_Sweat.h"
#include "QK/gameplay/GameModes/GameMode_Sweat/QK_GameModule_Gameplay_Sweat.h"
#include "QK/gameplay/GameModes/GameMode_Ghost/QK_GameModule_Gameplay_Ghost.h"
#include "QK/gameplay/GameModes/GameMode_Mashup/QK_GS_Gameplay_Mashup.h"
#include "QK/gameplay/GameModes/GameMode_Mashup/QK_GameModule_Gameplay_Mashup.h"
#include "QK/gameplay/GameModes/GameMode_PartyMaster/QK_GS_Gameplay_PartyMaster.h"
#include "QK/gameplay/GameModes/GameMode_PartyMaster/QK_GS_PartyMaster_Remote.h"
#include "QK/gameplay/GameModes/GameMode_PartyMaster/QK_GS_PartyMaster_STP_Choice.h"
#include "QK/gameplay/GameModes/GameMode_PartyMaster/QK_GS_PartyMaster_STP_Reward.h"
#include "QK/gameplay/GameModes/GameMode_PartyMaster/QK_GameModuleEvent_PartyMaster.h"
#include "QK/gameplay/GameModes/GameMode_PartyMaster/QK_GameModule_Gameplay_PartyMaster.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_WorldMapComponent.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_PlayerPictoComponent.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_DancerCardComponent.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_DancerCardScoreComponent.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Checkbox_GVX.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverSongVoteGVX.h"
#include "QK/gameplay/components/UI/QK_UIPage_GVX_VoteSong.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_GVX_Notification.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_GVX_Popup_AvatarUnlocked.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_PartyRecap.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_RacelinePlayer.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_PlayerPicto.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Gameplay_Ghost.h"
#include "QK/gameplay/GameModes/GameMode_OSC/QK_GS_OSC_Gameplay.h"
#include "QK/gameplay/GameModes/GameMode_OSC/QK_GameModule_Gameplay_OSC.h"
#include "QK/gameplay/GameModes/GameMode_Shuffle/QK_GS_Gameplay_Shuffle.h"
#include "QK/gameplay/GameModes/GameMode_Shuffle/QK_GS_Gameplay_Shuffle_Transition.h"
#include "QK/gameplay/GameModes/GameMode_Shuffle/QK_GameModule_Gameplay_Shuffle.h"
#include "QK/gameplay/GameModes/GameMode_Classic/QK_GameModule_Gameplay_Classic.h"
#include "QK/gameplay/GameModes/GameMode_Editor/QK_GS_Editor_CheckResetModule.h"
#include "QK/gameplay/GameModes/GameMode_Editor/QK_GS_Editor_Default.h"
#include "QK/gameplay/GameModes/GameMode_Editor/QK_GS_Editor_MapType.h"
#include "QK/gameplay/GameModes/GameMode_Editor/QK_GS_Editor_Start.h"
#include "QK/gameplay/GameModes/GameMode_Editor/QK_GameModule_Editor.h"
#include "QK/gameplay/GameModes/GameMode_Boot/QK_BootScreens.h"
#include "QK/gameplay/GameModes/GameMode_Boot/QK_GameModule_BootSequence.h"
#include "QK/gameplay/GameModes/GameMode_Main/QK_GS_Start.h"
#include "QK/gameplay/GameModes/GameMode_Main/QK_GS_Coverflow.h"
#include "QK/gameplay/GameModes/GameMode_Main/QK_GS_Credits.h"
#include "QK/gameplay/components/UI/QK_CreditsComponent.h"
#include "QK/gameplay/components/UI/QK_NewsFeedComponent.h"
#include "QK/gameplay/components/UI/QK_UIPage_CVF_Sweat.h"
#include "QK/gameplay/components/UI/QK_UIPage_Extra.h"
#include "QK/gameplay/components/UI/QK_UIPage_KinectContentViewer.h"
#include "QK/gameplay/components/UI/QK_UIPage_KinectSignIn.h"
#include "QK/gameplay/components/UI/QK_UIPage_KinectLobby.h"
#include "QK/gameplay/components/UI/Kinect/QK_KinectMenuWidgets.h"
#include "QK/gameplay/components/kinectlobby/QK_KinectLobbyComponents.h"
#include "QK/gameplay/GameModes/GameMode_Kinect/QK_KinectScreens.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroup_ThumbnailContainer.h"
#include "QK/gameplay/components/UI/QK_UIPage_Shop_Archives.h"
#include "QK/gameplay/components/UI/QK_UIPage_CVF_Shop.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverShop.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_ShopFilter.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Button_Shop.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Buy.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_ShopCurrency.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_ShopDetails.h"
#include "QK/gameplay/components/UI/QK_UIPage_Shop_Archives_Action.h"
#include "QK/gameplay/components/UI/QK_UIPage_Shop_Archives_Status.h"
#include "QK/gameplay/components/UI/QK_UIPage_Shop_BuyConfirmation.h"
#include "QK/gameplay/components/UI/QK_UIPage_Shop_Details.h"
#include "QK/gameplay/components/UI/QK_UIPage_Shop_Downloading.h"
#include "QK/gameplay/components/UI/QK_UIPage_Leaderboard.h"
#include "QK/gameplay/components/UI/QK_UIPage_GVX_RecapWorld.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_WorldMapNavigation.h"
#include "QK/gameplay/components/UI/QK_UIPage_Lobby.h"
#include "QK/gameplay/components/UI/QK_UIPage_PreLobby.h"
#include "QK/gameplay/components/UI/QK_UIPage_Sweat_Playlist.h"
#include "QK/gameplay/components/UI/QK_UIPage_Sweat_Recap.h"
#include "QK/gameplay/GameModes/GameMode_Main/QK_GS_Extra.h"
#include "QK/gameplay/GameModes/GameMode_Autodance/QK_AutodanceScreens.h"
#include "QK/gameplay/GameModes/GameMode_Autodance/QK_RemoteScreens.h"
#include "QK/gameplay/GameModes/GameMode_Main/QK_GS_Leaderboard.h"
#include "QK/gameplay/GameModes/GameMode_Main/QK_GS_PreLobby.h"
#include "QK/gameplay/GameModes/GameMode_Main/QK_GS_Shop_Archives.h"
#include "QK/gameplay/GameModes/GameMode_Main/QK_GS_Shop_Archives_Action.h"
#include "QK/gameplay/GameModes/GameMode_Main/QK_GS_Shop_Archives_Status.h"
#include "QK/gameplay/GameModes/GameMode_Shop/QK_ShopPurchaseScreens.h"
#include "QK/gameplay/GameModes/GameMode_Main/QK_GameModule_Main.h"
#include "QK/gameplay/GameModes/GameMode_Recap/QK_GS_Recap.h"
#include "QK/gameplay/GameModes/GameMode_Recap/QK_GameModule_Recap.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Generic.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Cursor.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Keyboard.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Popups.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_TransitionScreen.h"
#include "QK/gameplay/SceneConfigs/QK_BattleSceneConfig.h"
#include "QK/gameplay/SceneConfigs/QK_MapSceneConfig.h"
#include "QK/gameplay/SceneConfigs/QK_SongDatabaseSceneConfig.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDatabaseComponent.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescComponent.h"

#include "QK/gameplay/Managers/QK_DLCManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "engine/actors/Actor.h"
#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Events/QK_UIEventShopProductSelected.h"
#include "QK/gameplay/Events/QK_UIMenuChoiceEvents.h"
#include "QK/gameplay/Events/QK_UIEventWidgetValidated.h"
#include "QK/gameplay/Managers/QK_EventMoveFeedback.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineEvents.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineManager.h"
#include "QK/gameplay/Managers/Timeline/QK_Timeline_Component.h"
#include "QK/gameplay/Managers/Timeline/QK_Timeline_Template.h"
#include "QK/gameplay/components/picto/QK_PictoComponent.h"
#include "QK/gameplay/components/picto/QK_PictoTimeline.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD_Lyrics.h"
#include "QK/gameplay/components/UI/QK_RegistrationComponent.h"
#include "QK/gameplay/components/UI/QK_UIArrowCursorHelper.h"
#include "QK/gameplay/components/UI/QK_UIArrowCursorHelper.h"
#include "QK/gameplay/components/UI/QK_UICursorHandler.h"
#include "QK/gameplay/components/UI/QK_UIHandCursorHelper.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"
#include "QK/gameplay/components/UI/QK_UIRadioButton.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Checkbox.h"
#include "QK/gameplay/components/UI/QK_UIPage_LiveControl.h"
#include "QK/gameplay/components/UI/QK_UIPage_Pause.h"
#include "QK/gameplay/components/UI/QK_UIPage_Keyboard.h"
#include "QK/gameplay/components/UI/QK_UIPage_Popup.h"
#include "QK/gameplay/components/UI/QK_UIPage_Start.h"
#include "QK/gameplay/components/UI/QK_UIPage_Transition.h"
#include "QK/gameplay/components/UI/QK_UIWidgetElement.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_ChangePage.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CVFArrow.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverContainer.h"
#include "QK/gameplay/components/UI/QK_UIPage_CVF_Base.h"
#include "QK/gameplay/components/UI/QK_UIPage_CVF_Main.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverAlbum.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverGameMode.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverLeaderboard.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverPrelobby.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Coach.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_LobbyPlayer.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_LobbyStart.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Mojo.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroup_Progression.h"
#include "QK/gameplay/components/UI/QK_VortaPopup.h"
#include "QK/gameplay/components/UI/QK_PlayerRecapComponent.h"
#include "QK/gameplay/components/UI/QK_UIPage_Recap.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD_Player.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD_PauseIcon.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD_LifeGauge.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD_Battle.h"
#include "QK/gameplay/components/UI/QK_UIPage_Recap_Battle.h"
#include "QK/gameplay/components/UI/QK_UIPage_Transition_Battle.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroup_Help.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD_Raceline.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD_Sweat.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD_Vumeter.h"
#include "QK/gameplay/components/UI/QK_PIPComponent.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_CoachSelection.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroup_HappyHours.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Button_GVX.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Acceptation.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Deconnection.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Home.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Loading.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_MainLayer.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_WaitingScreen.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Background.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_Screens.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_RecapWorld.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Crews.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Friends.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Interlude.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_WaitingRecap.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_ThemeResult.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_ThemeSelection.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Vote.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_SongPrez.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_CoachResult.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Lobby.h"
#include "QK/gameplay/components/UI/QK_UIAnchor.h"
#include "QK/gameplay/components/UI/QK_UIBind2DActorOnBone.h"
#include "QK/gameplay/components/Avatar/QK_AvatarAnchor.h"
#include "QK/gameplay/components/Avatar/QK_AvatarComponent.h"
#include "QK/gameplay/components/AvatarDatabase/QK_AvatarDescComponent.h"
#include "QK/gameplay/components/blockFlow/QK_BlockFlowComponent.h"
#include "engine/musicband/Conductor.h"
#include "engine/tapes/TapeMetronome.h"
#include "engine/tapes/TapePlayer.h"
#include "engine/tracking/PlayerTrackingEvent.h"
#include "gameplay/Managers/GameDataManager.h"
#include "gameplay/Managers/GameMaterialManager.h"
#include "gameplay/SceneConfigs/SceneConfigs.h"
#include "online/tracking/QK_OfflineClustering.h"
#include "online/tracking/QK_TrackingManager.h"
#include "QK/gameplay/components/UI/QK_AutoStartMusicComponent.h"
#include "QK/gameplay/components/UI/QK_DebugTriggerUIComponent.h"
#include "QK/gameplay/components/UI/QK_FixedCameraComponent.h"
#include "QK/gameplay/Events/QK_EventDebugTriggerUIComponent.h"
#include "online/tracking/QK_TrackingTagsCollection.h"
#include "platform/digest/StateDigest.h"
#include "QK/gameplay/GameModes/GameMode_Dancercard/QK_DancercardScreens.h"
#include "QK/gameplay/GameModes/GameMode_Dancercard/QK_GameModule_Dancercard.h"
#include "QK/gameplay/GameModes/GameMode_Shop/QK_GameModule_Shop.h"
#include "QK/gameplay/GameModes/GameMode_Shop/QK_ShopScreens.h"
#include "QK/gameplay/components/UI/QK_UIPage_Avatar.h"
#include "QK/gameplay/components/UI/QK_UIPage_Country_Choice.h"
#include "QK/gameplay/components/UI/QK_UIPage_Dancercard.h"
#include "QK/gameplay/components/UI/QK_UIPage_Who.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_ChangePage_Dancercard.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Cover_Dancercard.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Dancercard_Option.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Flag.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_PartyMasterRemote.h"

namespace QAN
{

namespace QK_GameInterfaceImpl
{

// The conductor's share of the run digest: where each score stands and
// whether it plays.
void foldConductorDigest(digest::Hasher& out, void*)
{
    // Presence is written as a value of its own, so a run without a conductor differs from one
    // whose scores all stand at zero.
    const Conductor* conductor = Conductor::getptr();
    out.u8v(conductor ? 1 : 0);
    if (!conductor)
        return;
    // Goes over every score type, playing or not, so the stream has the same number of values each
    // time while a conductor exists.
    for (u32 type = 0; type < MusicScoreType_Count; ++type)
    {
        // Binding to a const reference works whether the call returns a reference or a temporary,
        // as the language extends the temporary's life to the end of the loop body.
        const MusicScoreTime& beat = conductor->getCurrentBeat(static_cast<MusicScoreType>(type));
        out.s32v(beat.m_referenceAbsoluteStartBeat);
        out.f32v(beat.m_referenceLocalBeat);
        out.u8v(conductor->isPlaying(static_cast<MusicScoreType>(type)) ? 1 : 0);
    }
}

// The song's own score alone: its beat in every frame it plays and nothing
// otherwise, so a paused song's stream stands still while the menu score
// (in "conductor") goes on.
void foldGameplayScoreDigest(digest::Hasher& out, void*)
{
    const Conductor* conductor = Conductor::getptr();
    // Unlike the neighbouring folds this one writes no presence value: a missing conductor and a
    // stopped score both add nothing at all. Adding a flag here would make the stream move on
    // during a pause.
    if (conductor && conductor->isPlaying(MusicScoreType_Gameplay))
        out.f32v(conductor->getCurrentAbsoluteFBeat(MusicScoreType_Gameplay));
}

// The tapes' share: the players each tape clock drives and where they stand,
// and how many players each scene put on the beat-driven clocks.
void foldTapesDigest(digest::Hasher& out, void*)
{
    // The metronome is taken by reference without a null test, unlike the conductor and the
    // managers in the other folds.
    TapeMetronome& metronome = TapeMetronome::get();
    for (const TapePlayerCoordinator& coordinator : metronome.m_coordinators)
    {
        // The number of players goes in before their values, which marks where one coordinator's
        // share ends. Without it, one player on the first clock and two on the second would read
        // the same as two and then one.
        out.u32v(coordinator.getUpdatingPlayers().size());
        for (const TapePlayer* player : coordinator.getUpdatingPlayers())
        {
            // State and elapsed time show where a player stands; the number of clip players shows
            // a difference in what it is running even when both of those agree.
            out.s32v(player->getState());
            out.f64v(player->m_elapsedTime);
            out.u32v(player->getClipPlayerCount());
        }
    }
    // Takes the size for each scene but not the scene itself, in the order the container gives.
    // Which scene holds the players is therefore not visible in the stream.
    for (const auto& scene : metronome.m_tapePlayersPerScene)
        out.u32v(scene.second.size());
}

// The players' share: each record's id, state, coach, song score and on-fire
// bar, then the shake level of every pad slot.
void foldPlayersDigest(digest::Hasher& out, void*)
{
    const QK_GameManager* game = QK_GameManager::getptr();
    // After the flag the fold stops if there is no game manager, so neither the player records nor
    // the pads are written in that case.
    out.u8v(game ? 1 : 0);
    if (!game)
        return;
    // The count bounds the loop below, so getPlayerByIndex() receives valid indices, and in the
    // hash it separates the records from the pad values that follow.
    out.u32v(game->getPlayerCount());
    for (u32 i = 0; i < game->getPlayerCount(); ++i)
    {
        const QK_Player& player = game->getPlayerByIndex(i);
        // The id is written as well as implied by position, because the loop runs by index and a
        // record's index need not equal its id.
        out.s32v(player.m_playerId);
        out.s32v(player.m_state);
        out.s32v(player.m_coachId);
        out.f32v(player.m_songScore);
        out.s32v(player.m_onFireBar);
    }
    // The pads are a fixed four slots and do not depend on the number of players. With two player
    // records the stream still ends with four shake levels.
    for (u32 pad = 0; pad < 4; ++pad)
        out.s32v(game->getPadShakeLevel(pad));
}

// The menus' cursors: for each player slot whether it shows, its kind and
// where its arrow stands.
void foldCursorsDigest(digest::Hasher& out, void*)
{
    // Three lookups in a chain: the modules manager, the actor it holds for the cursors, and the
    // handler component on that actor. A miss at any of them leaves the handler null and the fold
    // writes a single 0.
    const QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    const Actor* actor = modules ? modules->getCursorHandler() : nullptr;
    const QK_UICursorHandler* handler = actor ? actor->GetComponent<QK_UICursorHandler>() : nullptr;
    out.u8v(handler ? 1 : 0);
    if (!handler)
        return;
    out.s32v(handler->m_cursorsReady);
    // The actor cannot be null here, since a handler was found on it. The arrow helper is a
    // separate component and may be missing, which is dealt with slot by slot below.
    const QK_UIArrowCursorHelper* arrows = actor->GetComponent<QK_UIArrowCursorHelper>();
    // Goes through all slots, including disabled ones, so that the number of values does not
    // depend on how many cursors are in use.
    for (u32 slot = 0; slot < PLAYER_ID_COUNT; ++slot)
    {
        out.s32v(handler->m_cursorsInfo[slot].m_enabled);
        out.u32v(handler->m_cursorsInfo[slot].m_activeCursor);
        const Actor* arrow = arrows ? arrows->getArrow(slot) : nullptr;
        // A slot without an arrow reports the fixed far-away position instead of being left out.
        // This keeps the values of the other slots in place, and a later arrow shows up as a
        // change of position. The depth is not written.
        const Vec3d at = arrow ? arrow->getPos() : QK_CursorConstants::s_UICursorFaraway;
        out.f32v(at.m_x);
        out.f32v(at.m_y);
    }
}

// The conductor's and the tapes' lines join the digest with the conductor,
// once per run: a stream stays in the line, its fold reads what exists.
void addConductorDigestStreams()
{
    // The flag lasts as long as the process, not as long as the conductor. If init() runs again
    // after end(), the streams from the first time are still registered and must not be added
    // twice.
    static bool added = false;
    if (added)
        return;
    added = true;
    // Each stream has a name and a fold of its own, so a difference between two runs can be placed
    // in one of these areas. None of the folds uses the context pointer, hence the null.
    digest::addStream("conductor", &foldConductorDigest, nullptr);
    digest::addStream("gameplayscore", &foldGameplayScoreDigest, nullptr);
    digest::addStream("tapes", &foldTapesDigest, nullptr);
    digest::addStream("players", &foldPlayersDigest, nullptr);
    digest::addStream("cursors", &foldCursorsDigest, nullptr);
}

} // namespace QK_GameInterfaceImpl

// Hands the module factory to the base class during construction, so the base knows of it before
// initFactories() fills it. The other factories filled by this class are not passed on here.
QK_GameInterface::QK_GameInterface()
{
    addOwnedFactory(m_gameModuleFactory);
}

// Tears down none of the singletons that init() made. That is the work of end(), which has to be
// called separately while the object still exists.
QK_GameInterface::~QK_GameInterface() = default;

// The base goes first, so whatever it registers precedes the game's own classes. All factories are
// filled in this one place; a new kind of factory needs its fill method called here too, or its
// classes stay unknown.
void QK_GameInterface::initFactories()
{
    GameInterface::initFactories();
    fillSceneConfigFactory();
    fillGameScreensFactory();
    fillGameModulesFactory();
    fillActorComponentFactory();
    fillTemplateComponentsFactory();
    fillEventsFactory();
    fillTemplateDataBaseFactory();
}

// Works in two passes. The first creates the singletons one by one; the second calls init() on
// four of them, when all of them exist, so their start-up can reach any of the others. Moving one
// of those init() calls up beside its create step would take that away.
void QK_GameInterface::init()
{
    GameInterface::init();
    // Each step is announced before it runs, so the last name passed on belongs to the step under
    // way. Keep this order when adding a step.
    notifyStep("QK_DLCManager");
    // Singletons are made in two ways here, by createSingletonInstance or by a create() of their
    // own. end() has to use the matching counterpart for each, destroySingletonInstance or
    // destroy().
    createSingletonInstance<QK_DLCManager>();
    notifyStep("GameDataManager");
    // Only creates the manager. Its init() comes in the second pass, after that of the game
    // manager.
    GameDataManager::create();
    notifyStep("QK_GameManager");
    QK_GameManager::create();
    notifyStep("GameManager::loadTemplate");
    // From here on the game manager is reached through GameManager::s_instance, although it was
    // created as QK_GameManager. The template is loaded well ahead of the manager's init(), while
    // most of the other singletons do not exist yet, so this load must not rely on them. Without
    // an instance the step is skipped and start-up goes on.
    if (GameManager::s_instance)
        GameManager::s_instance->loadTemplate();
    notifyStep("GameMaterialManager");
    // Has no init() call in the second pass; the same is true of the downloaded-song, timeline and
    // tracking managers and of the conductor.
    GameMaterialManager::create();
    notifyStep("Conductor");
    createSingletonInstance<Conductor>();
    // Placed directly after the conductor's creation so that the streams can report it from its
    // first frame. The folds for players and cursors are added here as well and cope with managers
    // that are absent.
    QK_GameInterfaceImpl::addConductorDigestStreams();
    notifyStep("QK_TimelineManager");
    // Created after the conductor and destroyed before it, so the conductor exists throughout the
    // timeline manager's life.
    QK_TimelineManager::create();
    notifyStep("QK_TrackingTagsCollection");
    // The tracking tags, the tracking manager and the clustering are created in this order and
    // destroyed in the reverse one, so the tags outlive the other two.
    createSingletonInstance<QK_TrackingTagsCollection>();
    notifyStep("QK_TrackingManager");
    createSingletonInstance<QK_TrackingManager>();
    notifyStep("QK_OfflineClustering");
    createSingletonInstance<QK_OfflineClustering>();
    // The game manager's own start-up makes the save manager, with which the
    // tracking tags and the clustering register after it.
    notifyStep("GameManager::init");
    if (GameManager::s_instance)
        GameManager::s_instance->init();
    notifyStep("GameDataManager::init");
    // Needs the test because it goes through the stored pointer. As with the other guarded steps
    // here, a missing instance leaves its init() out without stopping the rest.
    if (GameDataManager::s_instance)
        GameDataManager::s_instance->init();
    notifyStep("QK_TrackingTagsCollection::init");
    // Fetched by getptr() and tested, although it was created a few steps earlier. The tags are
    // initialised before the clustering, the same order in which they were created.
    if (QK_TrackingTagsCollection* tags = QK_TrackingTagsCollection::getptr())
        tags->init();
    notifyStep("QK_OfflineClustering::init");
    // The last step of start-up. No init() call is made here for the tracking manager, which was
    // created between the tags and the clustering.
    if (QK_OfflineClustering* clustering = QK_OfflineClustering::getptr())
        clustering->init();
}

void QK_GameInterface::end()
{
    // Not the reverse of init: the timeline and the conductor go first, the
    // downloaded-song manager after the game manager, the tracking tags after
    // the tracking manager.
    notifyStep("~QK_TimelineManager");
    // Goes while the conductor is still there, so its teardown may still use it.
    QK_TimelineManager::destroy();
    notifyStep("~Conductor");
    // The digest streams stay registered past this point. The folds for the conductor, the song's
    // score and the players fetch their singleton on each call and test it for null.
    // QK_UIMusicFlow does the same on each use, so neither keeps a pointer to the destroyed
    // conductor.
    destroySingletonInstance<Conductor>();
    notifyStep("~GameMaterialManager");
    GameMaterialManager::destroy();
    notifyStep("~QK_GameManager");
    // The data manager and the downloaded-song manager, both created before the game manager, are
    // still alive here and follow below.
    QK_GameManager::destroy();
    notifyStep("~GameDataManager");
    // Created before the game manager and destroyed after it, so the data manager is present for
    // the whole of the game manager's life.
    GameDataManager::destroy();
    notifyStep("~QK_DLCManager");
    // Was the first singleton created, but it is not the last to go: the clustering and the
    // tracking pair come after it, so their teardown cannot count on it.
    destroySingletonInstance<QK_DLCManager>();
    notifyStep("~QK_OfflineClustering");
    // Starts the tracking group, which goes in the reverse order of its creation: clustering,
    // tracking manager, tags.
    destroySingletonInstance<QK_OfflineClustering>();
    notifyStep("~QK_TrackingManager");
    destroySingletonInstance<QK_TrackingManager>();
    notifyStep("~QK_TrackingTagsCollection");
    destroySingletonInstance<QK_TrackingTagsCollection>();
    // The base ends last, mirroring init(), where it started first. The game's singletons can
    // therefore still use what the base provides while they are being destroyed.
    GameInterface::end();
}

// The game's lists. Every list keeps its order; a name in a comment holds the
// place of a class not built yet.

void QK_GameInterface::fillSceneConfigFactory()
{
    // The type given as template argument is all a registration says; the factory takes everything
    // else from the class itself. A class that neither the base nor this list registers cannot be
    // made through this factory.
    m_sceneConfigsFactory.RegisterObject<QK_SceneConfig>();
    m_sceneConfigsFactory.RegisterObject<QK_SongDatabaseSceneConfig>();
    m_sceneConfigsFactory.RegisterObject<QK_MapSceneConfig>();
    m_sceneConfigsFactory.RegisterObject<QK_BattleSceneConfig>();
    // Beyond the list: the default data's "sgscontainer" names the engine's
    // base for scenes that carry nothing of the game.
    m_sceneConfigsFactory.RegisterObject<SceneConfig>();
}

// Related screens do not all stand together, so search the whole list before adding one. The
// shop's screens are in two places, with the editor and attract-mode screens between them, and the
// gameplay screens of Shuffle come long after those of the other modes.
void QK_GameInterface::fillGameScreensFactory()
{
    m_gameScreenFactory.RegisterObject<QK_GS_Generic>();
    m_gameScreenFactory.RegisterObject<QK_GS_Start>();
    // Six Kinect screens stand together here, but QK_GS_KinectLobby is registered much further
    // down, after the editor's screens.
    m_gameScreenFactory.RegisterObject<QK_GS_KinectControl>();
    m_gameScreenFactory.RegisterObject<QK_GS_KinectSignIn_RaiseHand>();
    m_gameScreenFactory.RegisterObject<QK_GS_KinectSignIn_Biometry>();
    m_gameScreenFactory.RegisterObject<QK_GS_KinectSignIn_SelectProfile>();
    m_gameScreenFactory.RegisterObject<QK_GS_KinectSignIn_SelectStorage>();
    m_gameScreenFactory.RegisterObject<QK_GS_KinectSignIn_End>();
    m_gameScreenFactory.RegisterObject<QK_GS_Coverflow>();
    m_gameScreenFactory.RegisterObject<QK_GS_Lobby>();
    m_gameScreenFactory.RegisterObject<QK_GS_Gameplay_Classic>();
    // This screen's header comes from the Gavelox folder, while QK_GameModule_Gameplay_Ghost, in
    // the module list, comes from the Ghost folder. Look in both when changing that mode.
    m_gameScreenFactory.RegisterObject<QK_GS_GVX_Gameplay_Ghost>();
    m_gameScreenFactory.RegisterObject<QK_GS_Gameplay_Battle>();
    m_gameScreenFactory.RegisterObject<QK_GS_Transition_Battle>();
    m_gameScreenFactory.RegisterObject<QK_GS_Recap_Battle>();
    m_gameScreenFactory.RegisterObject<QK_GS_OSC_Gameplay>();
    // Four PartyMaster screens follow in a row. The module events that go with that name are
    // listed in fillEventsFactory(), and the module itself in fillGameModulesFactory().
    m_gameScreenFactory.RegisterObject<QK_GS_Gameplay_PartyMaster>();
    m_gameScreenFactory.RegisterObject<QK_GS_PartyMaster_Remote>();
    m_gameScreenFactory.RegisterObject<QK_GS_PartyMaster_STP_Choice>();
    m_gameScreenFactory.RegisterObject<QK_GS_PartyMaster_STP_Reward>();
    m_gameScreenFactory.RegisterObject<QK_GS_Gameplay_Mashup>();
    // The sweat screens are two of the program and playlist, then the gameplay screen, then the
    // recap, coverflow and pre-lobby. The components with matching names are in
    // fillActorComponentFactory(), under QK_UIPage_Sweat and QK_UIPage_CVF_Sweat.
    m_gameScreenFactory.RegisterObject<QK_GS_Sweat_Program>();
    m_gameScreenFactory.RegisterObject<QK_GS_Sweat_Playlist>();
    m_gameScreenFactory.RegisterObject<QK_GS_Gameplay_Sweat>();
    m_gameScreenFactory.RegisterObject<QK_GS_Sweat_Recap>();
    m_gameScreenFactory.RegisterObject<QK_GS_Sweat_CVF>();
    m_gameScreenFactory.RegisterObject<QK_GS_Sweat_PreLobby>();
    // A long run of GVX screens starts here and goes on to QK_GS_GVX_LiveGroup. The one with the
    // name part Gameplay_Ghost is not among them; it is registered with the gameplay screens
    // above.
    m_gameScreenFactory.RegisterObject<QK_GS_GVX_Loading>();
    m_gameScreenFactory.RegisterObject<QK_GS_GVX_Deconnection>();
    m_gameScreenFactory.RegisterObject<QK_GS_GVX_Acceptation>();
    m_gameScreenFactory.RegisterObject<QK_GS_GVX_Song>();
    m_gameScreenFactory.RegisterObject<QK_GS_GVX_Transition>();
    m_gameScreenFactory.RegisterObject<QK_GS_GVX_Home>();
    m_gameScreenFactory.RegisterObject<QK_GS_GVX_Background>();
    m_gameScreenFactory.RegisterObject<QK_GS_GVX_Crews>();
    m_gameScreenFactory.RegisterObject<QK_GS_GVX_Friends>();
    m_gameScreenFactory.RegisterObject<QK_GS_GVX_Ingame>();
    m_gameScreenFactory.RegisterObject<QK_GS_GVX_Interlude>();
    m_gameScreenFactory.RegisterObject<QK_GS_GVX_SongPrez>();
    m_gameScreenFactory.RegisterObject<QK_GS_GVX_Informations>();
    m_gameScreenFactory.RegisterObject<QK_GS_GVX_WaitingScreen>();
    m_gameScreenFactory.RegisterObject<QK_GS_GVX_WaitingRecap>();
    m_gameScreenFactory.RegisterObject<QK_GS_GVX_MainLayer>();
    m_gameScreenFactory.RegisterObject<QK_GS_GVX_ThemeResult>();
    m_gameScreenFactory.RegisterObject<QK_GS_GVX_CoachResult>();
    m_gameScreenFactory.RegisterObject<QK_GS_GVX_RecapScores>();
    m_gameScreenFactory.RegisterObject<QK_GS_GVX_RecapWorld>();
    m_gameScreenFactory.RegisterObject<QK_GS_GVX_ThemeSelection>();
    m_gameScreenFactory.RegisterObject<QK_GS_GVX_CoachSelection>();
    m_gameScreenFactory.RegisterObject<QK_GS_GVX_Vote>();
    m_gameScreenFactory.RegisterObject<QK_GS_GVX_LiveGroup>();
    // The plain gameplay screen is registered in its own right and comes after several
    // mode-specific ones, so the order of this list does not run from general to special.
    m_gameScreenFactory.RegisterObject<QK_GS_Gameplay_Base>();
    m_gameScreenFactory.RegisterObject<QK_GS_Recap>();
    m_gameScreenFactory.RegisterObject<QK_GS_Cursor>();
    m_gameScreenFactory.RegisterObject<QK_GS_Invitation>();
    m_gameScreenFactory.RegisterObject<QK_GS_TransitionScreen>();
    m_gameScreenFactory.RegisterObject<QK_GS_Extra>();
    m_gameScreenFactory.RegisterObject<QK_GS_Credits>();
    // The HUD and pause screens are entries of their own rather than part of a gameplay screen.
    // Their names return among the components as QK_UIWidgetGroupHUD and QK_UIPage_Pause.
    m_gameScreenFactory.RegisterObject<QK_GS_HUD>();
    m_gameScreenFactory.RegisterObject<QK_GS_Pause>();
    m_gameScreenFactory.RegisterObject<QK_GS_PreLobby>();
    m_gameScreenFactory.RegisterObject<QK_GS_Recap_Autodance>();
    m_gameScreenFactory.RegisterObject<QK_GS_AutodanceFX>();
    m_gameScreenFactory.RegisterObject<QK_GS_AutodanceFX_Edit>();
    m_gameScreenFactory.RegisterObject<QK_GS_Autodance_Upsell>();
    m_gameScreenFactory.RegisterObject<QK_GS_SaveNShare_Upsell>();
    // Their place: QK_GS_QKTV, QK_GS_Share.
    m_gameScreenFactory.RegisterObject<QK_GS_Autodance_Save>();
    // Their place: QK_GS_Progressing, QK_GS_QKTV_Main, QK_GS_ContentViewer, QK_GS_Like, QK_GS_Filter,
    // QK_GS_SocialFeeds.
    m_gameScreenFactory.RegisterObject<QK_GS_Shop_Home>();
    m_gameScreenFactory.RegisterObject<QK_GS_Shop_Loading>();
    m_gameScreenFactory.RegisterObject<QK_GS_Shop_Details>();
    // The four editor screens belong with QK_GameModule_Editor in the module list; their headers
    // all come from the same Editor folder.
    m_gameScreenFactory.RegisterObject<QK_GS_Editor_Start>();
    m_gameScreenFactory.RegisterObject<QK_GS_Editor_MapType>();
    m_gameScreenFactory.RegisterObject<QK_GS_Editor_CheckResetModule>();
    m_gameScreenFactory.RegisterObject<QK_GS_Editor_Default>();
    m_gameScreenFactory.RegisterObject<QK_GS_KinectLobby>();
    // Their place: QK_GS_QKTV_Home,
    // QK_GS_QKTV_FriendChannel, QK_GS_QKTV_FollowedChannel, QK_GS_QKTV_HomeHighlights, QK_GS_QKTV_CommunityChannel,
    // QK_GS_QKTV_MyChannels.
    m_gameScreenFactory.RegisterObject<QK_GS_AttractMode_Map>();
    m_gameScreenFactory.RegisterObject<QK_GS_AttractMode_Transition>();
    // Their place: QK_GS_QKTV_Highlights,
    // QK_GS_ForceSignIn.
    m_gameScreenFactory.RegisterObject<QK_GS_Shop_BuyConfirmation>();
    // With the screens next to it this forms the second group of shop screens. Each of
    // BuyConfirmation, Downloading, Archives, Archives_Action and Archives_Status has a page
    // component and a template of the same name in the two lists below.
    m_gameScreenFactory.RegisterObject<QK_GS_Shop_Downloading>();
    m_gameScreenFactory.RegisterObject<QK_GS_Shop_Archives>();
    // Its place: QK_GS_OnlineUpsell.
    m_gameScreenFactory.RegisterObject<QK_GS_Shop_Archives_Action>();
    m_gameScreenFactory.RegisterObject<QK_GS_Shop_Archives_Status>();
    // The remote screens here are separate from QK_GS_PartyMaster_Remote, which is registered with
    // the other PartyMaster screens.
    m_gameScreenFactory.RegisterObject<QK_GS_RemoteLiveControl>();
    m_gameScreenFactory.RegisterObject<QK_GS_RemoteAutodance>();
    m_gameScreenFactory.RegisterObject<QK_GS_RemoteAutodanceEnd>();
    m_gameScreenFactory.RegisterObject<QK_GS_Remote_Lyrics>();
    m_gameScreenFactory.RegisterObject<QK_GS_StaticLogo>();
    m_gameScreenFactory.RegisterObject<QK_GS_MicUseMessage>();
    m_gameScreenFactory.RegisterObject<QK_GS_UgcMessage>();
    m_gameScreenFactory.RegisterObject<QK_GS_RatingMessage>();
    m_gameScreenFactory.RegisterObject<QK_GS_BootLoadingScreen>();
    m_gameScreenFactory.RegisterObject<QK_GS_Woxlogo>();
    // Shuffle brings a gameplay screen and a transition screen, as Battle does above; its module
    // is near the end of the module list.
    m_gameScreenFactory.RegisterObject<QK_GS_Gameplay_Shuffle>();
    m_gameScreenFactory.RegisterObject<QK_GS_Gameplay_Shuffle_Transition>();
    m_gameScreenFactory.RegisterObject<QK_GS_Popups>();
    m_gameScreenFactory.RegisterObject<QK_GS_Leaderboard>();
    m_gameScreenFactory.RegisterObject<QK_GS_Keyboard>();
    // This screen and the next four, up to the Dancercard options, have page components with the
    // same endings. Those pages and their templates are registered in the two component lists, so
    // a change to such a pair touches three lists.
    m_gameScreenFactory.RegisterObject<QK_GS_Country_Choice>();
    m_gameScreenFactory.RegisterObject<QK_GS_Who>();
    m_gameScreenFactory.RegisterObject<QK_GS_Avatar>();
    m_gameScreenFactory.RegisterObject<QK_GS_Dancercard>();
    m_gameScreenFactory.RegisterObject<QK_GS_Dancercard_Options>();
    // Their place: QK_GS_Vorta_Create_Decision,
    // QK_GS_Vorta_LegalOptIns, QK_GS_Vorta_Upsell, QK_GS_Vorta_AccountCreated, QK_GS_Vorta_TwitterCreated,
    // QK_GS_Vorta_TandCCheck, QK_GS_Vorta_TwitterLogin, QK_GS_Vorta_VortaLogin, QK_GS_Vorta_AccountLinked.
}

// Fills the factory that the constructor passed to the base. The list holds the menu and service
// modules first and the gameplay modules after them, and a screen being registered above does not
// register the module it works with.
void QK_GameInterface::fillGameModulesFactory()
{
    m_gameModuleFactory.RegisterObject<QK_GameModule_BootSequence>();
    // The include list shows which folder a module comes from; this one shares the Main folder
    // with screens such as QK_GS_Start, QK_GS_Coverflow and QK_GS_Leaderboard.
    m_gameModuleFactory.RegisterObject<QK_GameModule_Main>();
    m_gameModuleFactory.RegisterObject<QK_GameModule_Editor>();
    m_gameModuleFactory.RegisterObject<QK_GameModule_Recap>();
    m_gameModuleFactory.RegisterObject<QK_GameModule_Shop>();
    // Its place: QK_GameModule_QKTV.
    m_gameModuleFactory.RegisterObject<QK_GameModule_Dancercard>();
    m_gameModuleFactory.RegisterObject<QK_GameModule_AttractMode>();
    // Its place: QK_GameModule_Vorta_SignIn.
    m_gameModuleFactory.RegisterObject<QK_GameModule_Gameplay_Classic>();
    // From the classic mode on, the rest of the list is gameplay modules. There is no counterpart
    // to QK_GS_Gameplay_Base here: the plain gameplay screen has no module of that name.
    m_gameModuleFactory.RegisterObject<QK_GameModule_Gameplay_Battle>();
    m_gameModuleFactory.RegisterObject<QK_GameModule_Gameplay_OSC>();
    m_gameModuleFactory.RegisterObject<QK_GameModule_Gameplay_Sweat>();
    m_gameModuleFactory.RegisterObject<QK_GameModule_Gameplay_PartyMaster>();
    m_gameModuleFactory.RegisterObject<QK_GameModule_Gameplay_Mashup>();
    m_gameModuleFactory.RegisterObject<QK_GameModule_Gameplay_Ghost>();
    m_gameModuleFactory.RegisterObject<QK_GameModule_Gameplay_Shuffle>();
    m_gameModuleFactory.RegisterObject<QK_GameModule_Gameplay_GVX>();
}

// Each component registered here has a template partner in fillTemplateComponentsFactory(), so a
// component is added to or removed from both lists together. Most partners carry the same name
// with _Template at the end. The order of the two lists differs in places, which means that a
// partner has to be found by name and not by position.
void QK_GameInterface::fillActorComponentFactory()
{
    m_ActorComponentsFactory.RegisterObject<QK_FixedCameraComponent>();
    m_ActorComponentsFactory.RegisterObject<QK_AutoStartMusicComponent>();
    m_ActorComponentsFactory.RegisterObject<QK_PictoComponent>();
    m_ActorComponentsFactory.RegisterObject<QK_PictoTimeline>();
    // The partner of this class is QK_Timeline_Template, without the word Component that most
    // template names keep.
    m_ActorComponentsFactory.RegisterObject<QK_Timeline_Component>();
    m_ActorComponentsFactory.RegisterObject<QK_GoldMoveComponent>();
    m_ActorComponentsFactory.RegisterObject<QK_PIPComponent>();
    // Pairs with QK_BlockFlowTemplate, one of the few names that do not follow the usual pattern.
    m_ActorComponentsFactory.RegisterObject<QK_BlockFlowComponent>();
    m_ActorComponentsFactory.RegisterObject<QK_KL_CoachOffsets>();
    // The two recap components come before the two player recap components here; in the template
    // list it is the other way round.
    m_ActorComponentsFactory.RegisterObject<QK_RecapComponent>();
    m_ActorComponentsFactory.RegisterObject<QK_RecapComponent_OSC>();
    m_ActorComponentsFactory.RegisterObject<QK_PlayerRecapComponent>();
    m_ActorComponentsFactory.RegisterObject<QK_WinnerPlayerRecapComponent>();
    m_ActorComponentsFactory.RegisterObject<QK_BeatPulseComponent>();
    m_ActorComponentsFactory.RegisterObject<QK_NewsFeedComponent>();
    // This component and the next two, for the song database and the avatar description, pair with
    // QK_SongDescTemplate, QK_SongDatabaseTemplate and QK_AvatarDescTemplate. None of the three
    // names has the usual _Template ending, so a search by pattern misses them.
    m_ActorComponentsFactory.RegisterObject<QK_SongDescComponent>();
    m_ActorComponentsFactory.RegisterObject<QK_SongDatabaseComponent>();
    m_ActorComponentsFactory.RegisterObject<QK_AvatarDescComponent>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetElement>();
    // QK_UICoverWidgetFactory asks the actor of each cover for this component and gives the cover
    // up when none is found. It also looks for it on every element it archives, to walk nested
    // groups.
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroup>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupHUD>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupHUD_Player>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupHUD_Raceline>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupHUD_SweatCounter>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupHUD_SweatTimer>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupHUD_Lyrics>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupHUD_Vumeter>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupHUD_LyricsScoreFeedback>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupHUD_PauseIcon>();
    // Their place: QK_UIWidgetGroupHUD_AutodancePIP, QK_UIWidgetGroupHUD_AutodanceRecorder.
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupHUD_LifeGauge>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupHUD_Battle>();
    // The plain page is registered beside the special ones, so it can be made by itself. The pages
    // are spread over the rest of the list rather than grouped after it.
    m_ActorComponentsFactory.RegisterObject<QK_UIPage>();
    // Their place: QK_UIPage_SocialFeed, QK_UIPage_Upload,
    // QK_UIPage_Autodance_Save, QK_UIPage_Progressing, QK_UIPage_Like, QK_UIPage_Filter,
    // QK_UIPage_CommunityContentViewer, QK_UIPage_OfflineHighlightsViewer.
    m_ActorComponentsFactory.RegisterObject<QK_UIPage_KinectContentViewer>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupMenu>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupHUD_KinectButton>();
    // The event of this component has to be registered too, which happens at the end of
    // fillEventsFactory().
    m_ActorComponentsFactory.RegisterObject<QK_DebugTriggerUIComponent>();
    m_ActorComponentsFactory.RegisterObject<QK_DebugEnergyComponent>();
    m_ActorComponentsFactory.RegisterObject<QK_GVX_WorldMapComponent>();
    m_ActorComponentsFactory.RegisterObject<QK_GVX_PlayerPictoComponent>();
    m_ActorComponentsFactory.RegisterObject<QK_GVX_DancerCardComponent>();
    m_ActorComponentsFactory.RegisterObject<QK_GVX_DancerCardScoreComponent>();
    // Their place: QK_GVX_DancerCardComponent,
    // QK_GVX_DancerCardScoreComponent.
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupMenu_PlayerPicto>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupMenu_GVX_Popup>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupMenu_GVX_Popup_AvatarUnlocked>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupMenu_PartyRecap>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupMenu_RacelinePlayer>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupMenu_GVX_Notification>();
    m_ActorComponentsFactory.RegisterObject<QK_UIBind2DActorOnBone>();
    // foldCursorsDigest() looks for this component and for QK_UIArrowCursorHelper on the same
    // actor. It needs the handler to report anything, while missing arrows only make the slots
    // report the far-away position.
    m_ActorComponentsFactory.RegisterObject<QK_UICursorHandler>();
    m_ActorComponentsFactory.RegisterObject<QK_UIArrowCursorHelper>();
    m_ActorComponentsFactory.RegisterObject<QK_UIHandCursorHelper>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupMenu_ChangePage>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupMenu_Cover>();
    // The thumbnail container and the happy-hours group stand here after the cover; among the
    // templates they come only after the radio button.
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroup_ThumbnailContainer>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroup_HappyHours>();
    m_ActorComponentsFactory.RegisterObject<QK_UIAnchor>();
    m_ActorComponentsFactory.RegisterObject<QK_UIPage_CVF_Base>();
    m_ActorComponentsFactory.RegisterObject<QK_UIPage_CVF_Main>();
    m_ActorComponentsFactory.RegisterObject<QK_UIPage_Start>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupMenu_CVFArrow>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupMenu_Checkbox>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupMenu_Checkbox_GVX>();
    // Their place: QK_UIPage_QKTVGallery, QK_UIPage_QKTVMain.
    m_ActorComponentsFactory.RegisterObject<QK_UIRadioButton>();
    // Its place: QK_UIWidgetGroupMenu_Thumbnail.
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupMenu_Coach>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupMenu_LobbyPlayer>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupMenu_Mojo>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupMenu_WorldMapNavigation>();
    m_ActorComponentsFactory.RegisterObject<QK_UIPage_Lobby>();
    // Registration and recap come before the pre-lobby and transition pages here; the template
    // list has these two pairs in the opposite order.
    m_ActorComponentsFactory.RegisterObject<QK_RegistrationComponent>();
    m_ActorComponentsFactory.RegisterObject<QK_UIPage_Recap>();
    m_ActorComponentsFactory.RegisterObject<QK_UIPage_PreLobby>();
    m_ActorComponentsFactory.RegisterObject<QK_UIPage_Transition>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupMenu_CoverAlbum>();
    // Their place: QK_UIWidgetGroupMenu_CoverThumbnails,
    // QK_UIWidgetGroupMenu_CoverFriendsThumbnails.
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupMenu_CoverSong>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupMenu_CoverPrelobby>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupMenu_CoverSweat>();
    m_ActorComponentsFactory.RegisterObject<QK_UIPage_GVX_VoteSong>();
    m_ActorComponentsFactory.RegisterObject<QK_UIPage_GVX_RecapWorld>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupMenu_CoverSongVoteGVX>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupMenu_Button_Home>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupMenu_Button_GVX>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupMenu_Button_Shop>();
    // The Extras button precedes the Sweat button here and follows it in the template list.
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupMenu_Button_Extras>();
    // Its place: QK_UIWidgetGroupMenu_Button_QKTV.
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupMenu_Button_Sweat>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupMenu_Cover_Dancercard>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupMenu_Dancercard_Option>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupMenu_ChangePage_Dancercard>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupMenu_LobbyStart>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupMenu_Flag>();
    m_ActorComponentsFactory.RegisterObject<QK_UIPage_KinectLobby>();
    m_ActorComponentsFactory.RegisterObject<QK_UIPage_KinectSignIn>();
    m_ActorComponentsFactory.RegisterObject<QK_KL_SilhouetteComponent>();
    m_ActorComponentsFactory.RegisterObject<QK_KL_HeadComponent>();
    m_ActorComponentsFactory.RegisterObject<QK_KL_SlotDataComponent>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupMenu_PartyMasterRemote>();
    m_ActorComponentsFactory.RegisterObject<QK_UIPage_LiveControl>();
    m_ActorComponentsFactory.RegisterObject<QK_UIPage_Leaderboard>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupMenu_CoverLeaderboard>();
    // The sweat base page is registered ahead of the pages for program, playlist and recap, unlike
    // the screens, which have no base entry of that kind.
    m_ActorComponentsFactory.RegisterObject<QK_UIPage_Sweat_Base>();
    m_ActorComponentsFactory.RegisterObject<QK_UIPage_Sweat_Program>();
    m_ActorComponentsFactory.RegisterObject<QK_UIPage_Sweat_Playlist>();
    m_ActorComponentsFactory.RegisterObject<QK_UIPage_Sweat_Recap>();
    m_ActorComponentsFactory.RegisterObject<QK_UIPage_CVF_Sweat>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupMenu_CoverContainer>();
    m_ActorComponentsFactory.RegisterObject<QK_UIPage_Extra>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupMenu_CoverGameMode>();
    m_ActorComponentsFactory.RegisterObject<QK_UIPage_Recap_Battle>();
    // Its place: QK_UIPage_AutodanceFX_Edit.
    m_ActorComponentsFactory.RegisterObject<QK_UIPage_Transition_Battle>();
    // The keyboard page and the five after it are placed late in this list. Their templates stand
    // much earlier in the other one, just before the album cover's template.
    m_ActorComponentsFactory.RegisterObject<QK_UIPage_Keyboard>();
    m_ActorComponentsFactory.RegisterObject<QK_UIPage_Country_Choice>();
    m_ActorComponentsFactory.RegisterObject<QK_UIPage_Who>();
    m_ActorComponentsFactory.RegisterObject<QK_UIPage_Avatar>();
    m_ActorComponentsFactory.RegisterObject<QK_UIPage_Dancercard>();
    m_ActorComponentsFactory.RegisterObject<QK_UIPage_Dancercard_Options>();
    // The shop's components run on from here to the archive status page. In the template list the
    // pause and popup templates interrupt the same run after QK_UIWidgetGroupMenu_Buy_Template.
    m_ActorComponentsFactory.RegisterObject<QK_UIPage_CVF_Shop>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupMenu_CoverShop>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupMenu_ShopFilter>();
    m_ActorComponentsFactory.RegisterObject<QK_UIPage_Shop_Details>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupMenu_ShopDetails>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupMenu_ShopCurrency>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroupMenu_Buy>();
    m_ActorComponentsFactory.RegisterObject<QK_UIPage_Shop_BuyConfirmation>();
    m_ActorComponentsFactory.RegisterObject<QK_UIPage_Shop_Downloading>();
    m_ActorComponentsFactory.RegisterObject<QK_UIPage_Shop_Archives>();
    m_ActorComponentsFactory.RegisterObject<QK_UIPage_Shop_Archives_Action>();
    m_ActorComponentsFactory.RegisterObject<QK_UIPage_Shop_Archives_Status>();
    // Their place: QK_UIPage_VortaLegal, QK_UIPage_LoginPage, QK_UIPage_LoginPage_vorta,
    // QK_UIPage_LoginPage_twitter, QK_UIPage_vortaterms, QK_DebugOnlineMenuComponent, QK_UIPage_OnlineUpsell,
    // QK_VortaLauncherComponent, QK_AutodanceComponent, QK_VideoTimerComponent, QK_VideoFinishedDisplayToggle,
    // QK_VideoBufferingDisplayToggle, QK_GalleryChannelPicker, QK_QKTV_SelectVideoComponent, QK_UIPage_QKTV_CVF,
    // QK_UIPage_QKTV_Friend_CVF, QK_UIPage_QKTV_Followed_CVF, QK_UIPage_QKTV_HomeHighlights.
    m_ActorComponentsFactory.RegisterObject<QK_AvatarAnchor>();
    m_ActorComponentsFactory.RegisterObject<QK_AvatarComponent>();
    // The pause and popup pages follow the avatar components here, whereas their templates come
    // before the avatar templates and in the middle of the shop's.
    m_ActorComponentsFactory.RegisterObject<QK_UIPage_Pause>();
    m_ActorComponentsFactory.RegisterObject<QK_UIPage_Popup>();
    m_ActorComponentsFactory.RegisterObject<QK_VortaPopup>();
    // This one follows the Vorta popup; the two templates are registered the other way round.
    m_ActorComponentsFactory.RegisterObject<QK_KL_LobbyToyComponent>();
    // Its place: QK_ChannelZappingComponent.
    m_ActorComponentsFactory.RegisterObject<QK_CreditsComponent>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroup_Progression>();
    m_ActorComponentsFactory.RegisterObject<QK_UIWidgetGroup_Help>();
}

// Holds the template side of the pairs whose components are registered in
// fillActorComponentFactory(), in a factory of its own. The classes correspond one to one, though
// not line by line. When a component is added, its template goes into this list at the place the
// order calls for, even if that is not opposite the component.
void QK_GameInterface::fillTemplateComponentsFactory()
{
    m_componentsFactory.RegisterObject<QK_FixedCameraComponent_Template>();
    m_componentsFactory.RegisterObject<QK_AutoStartMusicComponent_Template>();
    m_componentsFactory.RegisterObject<QK_PictoComponent_Template>();
    m_componentsFactory.RegisterObject<QK_PictoTimeline_Template>();
    // Template of QK_Timeline_Component; the usual ending after the component's full name is not
    // used here.
    m_componentsFactory.RegisterObject<QK_Timeline_Template>();
    m_componentsFactory.RegisterObject<QK_GoldMoveComponent_Template>();
    m_componentsFactory.RegisterObject<QK_PIPComponent_Template>();
    // Template of QK_BlockFlowComponent, written without the underscore before Template.
    m_componentsFactory.RegisterObject<QK_BlockFlowTemplate>();
    m_componentsFactory.RegisterObject<QK_KL_CoachOffsets_Template>();
    m_componentsFactory.RegisterObject<QK_PlayerRecapComponent_Template>();
    m_componentsFactory.RegisterObject<QK_WinnerPlayerRecapComponent_Template>();
    m_componentsFactory.RegisterObject<QK_RecapComponent_Template>();
    m_componentsFactory.RegisterObject<QK_RecapComponent_OSC_Template>();
    m_componentsFactory.RegisterObject<QK_BeatPulseComponent_Template>();
    m_componentsFactory.RegisterObject<QK_NewsFeedComponent_Template>();
    // These three description and database templates also drop the word Component from the names
    // of their partners.
    m_componentsFactory.RegisterObject<QK_SongDescTemplate>();
    m_componentsFactory.RegisterObject<QK_SongDatabaseTemplate>();
    m_componentsFactory.RegisterObject<QK_AvatarDescTemplate>();
    m_componentsFactory.RegisterObject<QK_UIWidgetElement_Template>();
    // Registered apart from the templates of the special groups below, so a plain widget group has
    // a template of its own.
    m_componentsFactory.RegisterObject<QK_UIWidgetGroup_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupHUD_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupHUD_Player_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupHUD_Raceline_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupHUD_SweatCounter_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupHUD_SweatTimer_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupHUD_Lyrics_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupHUD_Vumeter_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupHUD_LyricsScoreFeedback_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupHUD_PauseIcon_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupHUD_LifeGauge_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupHUD_Battle_Template>();
    m_componentsFactory.RegisterObject<QK_UIPage_Template>();
    // Their place: QK_UIWidgetGroupHUD_AutodancePIP_Template, QK_UIWidgetGroupHUD_AutodanceRecorder_Template,
    // QK_UIPage_SocialFeed_Template, QK_UIPage_Upload_Template, QK_UIPage_Autodance_Save_Template,
    // QK_UIPage_Progressing_Template, QK_UIPage_Like_Template, QK_UIPage_Filter_Template,
    // QK_UIPage_CommunityContentViewer_Template, QK_UIPage_OfflineHighlightsViewer_Template.
    m_componentsFactory.RegisterObject<QK_UIPage_KinectContentViewer_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupMenu_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupHUD_KinectButton_Template>();
    m_componentsFactory.RegisterObject<QK_DebugTriggerUIComponent_Template>();
    m_componentsFactory.RegisterObject<QK_DebugEnergyComponent_Template>();
    m_componentsFactory.RegisterObject<QK_GVX_WorldMapComponent_Template>();
    m_componentsFactory.RegisterObject<QK_GVX_PlayerPictoComponent_Template>();
    m_componentsFactory.RegisterObject<QK_GVX_DancerCardComponent_Template>();
    m_componentsFactory.RegisterObject<QK_GVX_DancerCardScoreComponent_Template>();
    // Their place:
    // QK_GVX_DancerCardComponent_Template, QK_GVX_DancerCardScoreComponent_Template.
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupMenu_PlayerPicto_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupMenu_GVX_Popup_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupMenu_GVX_Popup_AvatarUnlocked_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupMenu_PartyRecap_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupMenu_RacelinePlayer_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupMenu_GVX_Notification_Template>();
    m_componentsFactory.RegisterObject<QK_UIBind2DActorOnBone_Template>();
    m_componentsFactory.RegisterObject<QK_UICursorHandler_Template>();
    m_componentsFactory.RegisterObject<QK_UIArrowCursorHelper_Template>();
    m_componentsFactory.RegisterObject<QK_UIHandCursorHelper_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupMenu_ChangePage_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupMenu_Cover_Template>();
    // The anchor and the coverflow, start, arrow, checkbox and radio button templates come here
    // before the thumbnail container; the component list starts with the container.
    m_componentsFactory.RegisterObject<QK_UIAnchor_Template>();
    m_componentsFactory.RegisterObject<QK_UIPage_CVF_Base_Template>();
    m_componentsFactory.RegisterObject<QK_UIPage_CVF_Main_Template>();
    m_componentsFactory.RegisterObject<QK_UIPage_Start_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupMenu_CVFArrow_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupMenu_Checkbox_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupMenu_Checkbox_GVX_Template>();
    m_componentsFactory.RegisterObject<QK_UIRadioButton_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroup_ThumbnailContainer_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroup_HappyHours_Template>();
    // Their place: QK_UIPage_QKTVGallery_Template, QK_UIPage_QKTVMain_Template, QK_UIWidgetGroupMenu_Thumbnail_Template.
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupMenu_Coach_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupMenu_LobbyPlayer_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupMenu_Mojo_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupMenu_WorldMapNavigation_Template>();
    m_componentsFactory.RegisterObject<QK_UIPage_Lobby_Template>();
    m_componentsFactory.RegisterObject<QK_UIPage_PreLobby_Template>();
    m_componentsFactory.RegisterObject<QK_UIPage_Transition_Template>();
    m_componentsFactory.RegisterObject<QK_RegistrationComponent_Template>();
    m_componentsFactory.RegisterObject<QK_UIPage_Recap_Template>();
    // Six page templates from the keyboard to the Dancercard options sit here between the recap
    // page and the album cover. Their components are registered far later, after the battle
    // transition page.
    m_componentsFactory.RegisterObject<QK_UIPage_Keyboard_Template>();
    m_componentsFactory.RegisterObject<QK_UIPage_Country_Choice_Template>();
    m_componentsFactory.RegisterObject<QK_UIPage_Who_Template>();
    m_componentsFactory.RegisterObject<QK_UIPage_Avatar_Template>();
    m_componentsFactory.RegisterObject<QK_UIPage_Dancercard_Template>();
    m_componentsFactory.RegisterObject<QK_UIPage_Dancercard_Options_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupMenu_CoverAlbum_Template>();
    // Their place: QK_UIWidgetGroupMenu_CoverThumbnails_Template,
    // QK_UIWidgetGroupMenu_CoverFriendsThumbnails_Template.
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupMenu_CoverSong_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupMenu_CoverPrelobby_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupMenu_CoverSweat_Template>();
    m_componentsFactory.RegisterObject<QK_UIPage_GVX_VoteSong_Template>();
    m_componentsFactory.RegisterObject<QK_UIPage_GVX_RecapWorld_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupMenu_CoverSongVoteGVX_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupMenu_Button_Home_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupMenu_Button_GVX_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupMenu_Button_Shop_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupMenu_Button_Sweat_Template>();
    // Its place: QK_UIWidgetGroupMenu_Button_QKTV_Template.
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupMenu_Button_Extras_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupMenu_Cover_Dancercard_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupMenu_Dancercard_Option_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupMenu_ChangePage_Dancercard_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupMenu_LobbyStart_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupMenu_Flag_Template>();
    m_componentsFactory.RegisterObject<QK_UIPage_KinectLobby_Template>();
    m_componentsFactory.RegisterObject<QK_UIPage_KinectSignIn_Template>();
    m_componentsFactory.RegisterObject<QK_KL_SilhouetteComponent_Template>();
    m_componentsFactory.RegisterObject<QK_KL_HeadComponent_Template>();
    m_componentsFactory.RegisterObject<QK_KL_SlotDataComponent_Template>();
    // The remote's template and the live control page's template keep the same order as their
    // components.
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupMenu_PartyMasterRemote_Template>();
    m_componentsFactory.RegisterObject<QK_UIPage_LiveControl_Template>();
    m_componentsFactory.RegisterObject<QK_UIPage_Leaderboard_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupMenu_CoverLeaderboard_Template>();
    m_componentsFactory.RegisterObject<QK_UIPage_Sweat_Base_Template>();
    m_componentsFactory.RegisterObject<QK_UIPage_Sweat_Program_Template>();
    m_componentsFactory.RegisterObject<QK_UIPage_Sweat_Playlist_Template>();
    m_componentsFactory.RegisterObject<QK_UIPage_Sweat_Recap_Template>();
    m_componentsFactory.RegisterObject<QK_UIPage_CVF_Sweat_Template>();
    // Their place: QK_UIPage_VortaLegal_Template, QK_UIPage_vortaterms_Template,
    // QK_UIPage_LoginPage_Template, QK_UIPage_LoginPage_vorta_Template, QK_UIPage_LoginPage_twitter_Template.
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupMenu_CoverContainer_Template>();
    m_componentsFactory.RegisterObject<QK_UIPage_Extra_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupMenu_CoverGameMode_Template>();
    m_componentsFactory.RegisterObject<QK_UIPage_Recap_Battle_Template>();
    // Its place: QK_UIPage_AutodanceFX_Edit_Template.
    m_componentsFactory.RegisterObject<QK_UIPage_Transition_Battle_Template>();
    m_componentsFactory.RegisterObject<QK_UIPage_CVF_Shop_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupMenu_CoverShop_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupMenu_ShopFilter_Template>();
    m_componentsFactory.RegisterObject<QK_UIPage_Shop_Details_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupMenu_ShopDetails_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupMenu_ShopCurrency_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroupMenu_Buy_Template>();
    // The pause and popup templates split the shop's templates in two, so the shop's entries go on
    // after them.
    m_componentsFactory.RegisterObject<QK_UIPage_Pause_Template>();
    m_componentsFactory.RegisterObject<QK_UIPage_Popup_Template>();
    m_componentsFactory.RegisterObject<QK_UIPage_Shop_BuyConfirmation_Template>();
    m_componentsFactory.RegisterObject<QK_UIPage_Shop_Downloading_Template>();
    m_componentsFactory.RegisterObject<QK_UIPage_Shop_Archives_Template>();
    m_componentsFactory.RegisterObject<QK_UIPage_Shop_Archives_Action_Template>();
    m_componentsFactory.RegisterObject<QK_UIPage_Shop_Archives_Status_Template>();
    // Their place: QK_DebugOnlineMenuComponent_Template,
    // QK_UIPage_OnlineUpsell_Template, QK_AutodanceComponent_Template, QK_VideoTimerComponent_Template,
    // QK_GalleryChannelPicker_Template, QK_VideoFinishedDisplayToggle_Template,
    // QK_VideoBufferingDisplayToggle_Template, QK_QKTV_SelectVideoComponent_Template, QK_UIPage_QKTV_CVF_Template,
    // QK_UIPage_QKTV_Friend_CVF_Template, QK_UIPage_QKTV_Followed_CVF_Template,
    // QK_UIPage_QKTV_HomeHighlights_Template.
    m_componentsFactory.RegisterObject<QK_AvatarAnchor_Template>();
    m_componentsFactory.RegisterObject<QK_AvatarComponent_Template>();
    // Its place: QK_VortaLauncherComponent_Template.
    m_componentsFactory.RegisterObject<QK_KL_LobbyToyComponent_Template>();
    m_componentsFactory.RegisterObject<QK_VortaPopup_Template>();
    // Its place: QK_ChannelZappingComponent_Template.
    m_componentsFactory.RegisterObject<QK_CreditsComponent_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroup_Progression_Template>();
    m_componentsFactory.RegisterObject<QK_UIWidgetGroup_Help_Template>();
}

// Fills the event factory from three sources: classes registered directly here, the timeline
// events added by registerTimelineEvents() and the workout events added by registerSweatEvents().
// An event that belongs to one of the two helpers is added there and does not appear in this list,
// so look in all three before taking an event as unregistered.
void QK_GameInterface::fillEventsFactory()
{
    m_EventFactory.RegisterObject<QK_EventMoveFeedback>();
    // Nine PartyMaster module events follow, each a class of its own. Begin and end of a choice or
    // block are four separate classes, and their order in the list does not follow the order of
    // play: EndChoice stands before BeginChoice.
    m_EventFactory.RegisterObject<QK_GameModuleEvent_PartyMaster_PreparePreview>();
    m_EventFactory.RegisterObject<QK_GameModuleEvent_PartyMaster_EndChoice>();
    m_EventFactory.RegisterObject<QK_GameModuleEvent_PartyMaster_EndBlock>();
    m_EventFactory.RegisterObject<QK_GameModuleEvent_PartyMaster_SetChoice>();
    m_EventFactory.RegisterObject<QK_GameModuleEvent_PartyMaster_IsReady>();
    m_EventFactory.RegisterObject<QK_GameModuleEvent_PartyMaster_StartMap>();
    m_EventFactory.RegisterObject<QK_GameModuleEvent_PartyMaster_NoChoice>();
    m_EventFactory.RegisterObject<QK_GameModuleEvent_PartyMaster_BeginChoice>();
    m_EventFactory.RegisterObject<QK_GameModuleEvent_PartyMaster_BeginBlock>();
    // Their place: QK_GameModuleEvent_GVX_EndSong, QK_GameModuleEvent_GVX_StartSong,
    // QK_GameModuleEvent_GVX_LeaveSessionStart, QK_GameModuleEvent_GVX_LeaveSessionEnd,
    // QK_GameModuleEvent_GVX_NotifyCommunityStats, QK_GameModuleEvent_GVX_NotifyCrewScores,
    // QK_GameModuleEvent_GVX_NotifyTopPlayers, QK_GameModuleEvent_GVX_EnableWorldMapScroll,
    // QK_GameModuleEvent_GVX_PlayWorldMapTape, QK_GameModuleEvent_GVX_Background,
    // QK_GameModuleEvent_GVX_JoinSessionStart, QK_GameModuleEvent_GVX_ReachSessionRecap,
    // QK_GameModuleEvent_GVX_QuitGVX, QK_GameModuleEvent_GVX_PlaySongPreview, QK_GameModuleEvent_GVX_CloseLiveGroup,
    // QK_GameModuleEvent_GVX_BeforeEnterState, QK_GameModuleEvent_GVX_AfterLeaveState,
    // QK_GameModuleEvent_GVX_PlayOutsideTheClub, QK_GameModuleEvent_QKTV_VideoFinished,
    // QK_GameModuleEvent_QKTV_PlayNextVideo, QK_GameModuleEvent_QKTV_ShowVideoQuad,
    // QK_GameModuleEvent_QKTV_SelectContent.
    // Beyond the list: the song timeline's events, which cooked timelines and
    // the game interface's timeline tests name, and the player tracking event
    // that the tracking tests create from this factory, and the menus' UI
    // events, which scene data and cooked widgets name by class.
    registerTimelineEvents(m_EventFactory);
    m_EventFactory.RegisterObject<PlayerTrackingEvent>();
    // The base class is registered as well as the special events, so data that names the plain
    // event also finds it.
    m_EventFactory.RegisterObject<QK_UIEventBase>();
    m_EventFactory.RegisterObject<QK_UIEventWidgetValidated>();
    m_EventFactory.RegisterObject<QK_UIEventShopProductSelected>();
    m_EventFactory.RegisterObject<QK_UIEventCoverSelected>();
    // This class and QK_UICoachSelected have no Event in their names, unlike the others here,
    // which is worth knowing when searching for menu events.
    m_EventFactory.RegisterObject<QK_UIArrowSelected>();
    m_EventFactory.RegisterObject<QK_UICoachSelected>();
    m_EventFactory.RegisterObject<QK_UIEventThumbnailSelected>();
    m_EventFactory.RegisterObject<QK_UIEventAlbumSelected>();
    m_EventFactory.RegisterObject<QK_UIEventLobbyPlayer>();
    m_EventFactory.RegisterObject<QK_UIEventBattleCoach1stRound>();
    m_EventFactory.RegisterObject<QK_UIEventRefreshDancercard>();
    m_EventFactory.RegisterObject<QK_UIEventChangeAvatar>();
    // The workout's module events, which its pages hear by class.
    registerSweatEvents(m_EventFactory);
    // The debug trigger component's event, which listeners may find by class.
    m_EventFactory.RegisterObject<QK_EventDebugTriggerUIComponent>();
}

// The factory for templates that are not components, which is why these two are kept out of the
// component template list.
void QK_GameInterface::fillTemplateDataBaseFactory()
{
    // QK_UICoverWidgetFactory::init() reads its covers from a template of this type: each entry of
    // m_coverInstanceParams gives a cover type and an actor path, and becomes one instance in the
    // same order.
    m_classTemplateFactory.RegisterObject<QK_GameManagerConfig_Template>();
    m_classTemplateFactory.RegisterObject<GameMaterial_Template>();
}

} // namespace QAN
