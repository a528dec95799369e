/*
 * Shows the workout's playlist as song covers and lets the player choose one to swap. Each cover's
 * user data gives its playlist index, by which refreshPlaylist fills it from the workout manager.
 * Hovering a cover shows its artist and title and starts its audio preview; validating it stores
 * its index as the manager's swap index and broadcasts the choice to the modules. A refresh event
 * plays an animation whose "change texture" cue refills the covers, and the end of that animation
 * gives the inputs back. The cues arrive through a relay registered on the tape case between entry
 * and exit.
 */
#include "QK/gameplay/components/UI/QK_UIPage_Sweat_Playlist.h"

#include "QK/gameplay/Events/QK_UIMenuChoiceEvents.h"
#include "QK/gameplay/GameModes/GameMode_Sweat/QK_GameModuleEvent_Sweat.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Managers/QK_SongGameModeLocale.h"
#include "QK/gameplay/Managers/QK_SweatManager.h"
#include "QK/gameplay/Managers/QK_UIMenuMusicManager.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/tapes/clips/GameplayEventClip.h"
#include "engine/tapes/components/TapeCase_Component.h"
#include "gameplay/Components/UI/UITextBox.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIPage_Sweat_Playlist, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIPage_Sweat_Playlist_Template, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_CoverSweat, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_CoverSweat_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Sweat_Playlist)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Sweat_Playlist_Template)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_CoverSweat)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_CoverSweat_Template)

namespace
{
const StringID s_sweatCoverTag("sweat");
} // namespace

QK_UIPage_Sweat_Playlist::~QK_UIPage_Sweat_Playlist()
{
    // The page can be destroyed without an exit, and the tape case must not keep the address of a
    // relay that dies with the page.
    if (m_tapeCase && m_observingCues)
        m_tapeCase->unregisterObserver(&m_cueRelay);
}

void QK_UIPage_Sweat_Playlist::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIPage_Sweat_Base);
}

String8 QK_UIPage_Sweat_Playlist::enterLabel(u32 wanted)
{
    char label[32];
    // A count of 0 stands for three songs: 0 and 3 both give "ENTER_X3", 6 gives "ENTER_X6".
    std::snprintf(label, sizeof(label), "ENTER_X%u", wanted == 0 ? 3u : wanted);
    return String8(label);
}

String8 QK_UIPage_Sweat_Playlist::refreshLabel(u32 wanted)
{
    const u32 n = wanted == 0 ? 3u : wanted;
    // Three and six songs have a numbered label; 0 counts as 3 and gives "REFRESH_X3", while 1
    // gives the plain "REFRESH".
    if (n != 3 && n != 6)
        return String8("REFRESH");
    char label[32];
    std::snprintf(label, sizeof(label), "REFRESH_X%u", n);
    return String8(label);
}

u32 QK_UIPage_Sweat_Playlist::coverIndex(const String8& userData)
{
    // Read as a decimal number: text that is not one reads as 0, and a
    // negative number wraps above ten.
    const u32 index = u32(std::strtol(userData.cStr(), nullptr, 10));
    // Callers test for ~0u to skip a widget. The same comparison rejects indices that are too
    // large and negative ones: "-1" becomes the largest u32. It also keeps m_widgetCover from
    // being written out of range.
    return index < s_maxCovers ? index : ~0u;
}

QK_UIWidgetGroupMenu_CoverSweat* QK_UIPage_Sweat_Playlist::sweatCover(const Actor* actor)
{
    QK_UIWidgetGroupMenu_CoverSweat* cover = actor ? actor->GetComponent<QK_UIWidgetGroupMenu_CoverSweat>() : nullptr;
    // A cover with another tag is treated as no cover, so it is neither filled nor followed on
    // hover.
    return cover && cover->m_tag == s_sweatCoverTag ? cover : nullptr;
}

void QK_UIPage_Sweat_Playlist::onEnterBegin()
{
    // The flag prevents a second registration. It is done ahead of the parent's entry, so that
    // cues raised from then on reach the relay.
    if (m_tapeCase && !m_observingCues)
    {
        m_tapeCase->registerObserver(&m_cueRelay);
        m_observingCues = true;
    }
    QK_UIPage_Sweat_Base::onEnterBegin();
    // Forgotten so that the preview starts again on this visit, even for the song that was playing
    // on the last one.
    m_currentEntryPreview = nullptr;
    // Must run while the swap index is still set: a song just swapped in is then the one
    // previewed. The texts it may write for that cover are blanked on the next line.
    refreshPlaylist();
    setArtistAndTitle(String8(), String8());
    setButtonEnable(StringID("next"), 1);
    // ~0u means that no cover is being swapped.
    if (QK_SweatManager* sweat = QK_SweatManager::getptr())
        sweat->setSwapIndex(~0u);
    m_shuffleAnimPlaying = 0;
}

void QK_UIPage_Sweat_Playlist::onEnterBeginTransition()
{
    selectEnterAnim();
}

void QK_UIPage_Sweat_Playlist::selectEnterAnim()
{
    const QK_SweatManager* sweat = QK_SweatManager::getptr();
    // Without a manager the count is 0, which gives the three-song animation.
    playPageAnim(enterLabel(sweat ? sweat->getWantedSongCount() : 0), Transition_Enter, false);
}

void QK_UIPage_Sweat_Playlist::onExitBegin()
{
    if (m_tapeCase && m_observingCues)
        m_tapeCase->unregisterObserver(&m_cueRelay);
    // Cleared in all cases, so the next entry registers the relay again.
    m_observingCues = false;
    QK_UIPage_Sweat_Base::onExitBegin();
}

void QK_UIPage_Sweat_Playlist::refreshPlaylist()
{
    const QK_SweatManager* sweat = QK_SweatManager::getptr();
    vector<Actor*> children;
    getBoundChildren(children);
    for (Actor* child : children)
    {
        QK_UIWidgetGroupMenu_CoverSweat* cover = sweatCover(child);
        const u32 index = cover ? coverIndex(cover->m_userData) : ~0u;
        if (index == ~0u)
            continue;
        m_widgetCover[index] = cover;
        QK_SongDatabaseEntry* entry = sweat ? sweat->getPlaylistEntry(index) : nullptr;
        const QK_SongDescTemplate* song = entry ? entry->getDescriptor() : nullptr;
        // A cover whose index has no song keeps what it showed before.
        if (!song)
            continue;
        cover->setSongName(song->getMapName());
        // Goes before setMode, whose label is built from the stored difficulty too.
        cover->setDifficulty(song->m_difficulty);
        cover->setIndex(index);
        // A song was found, so the manager and the entry are both known to be non-null here.
        const SongGameMode mode = sweat->getPlaylistEntrySongMode(index);
        // The mode is checked against the maximum before it is used for the lookup. Without a
        // description the cover keeps its earlier picture and mode.
        const QK_SongDescTemplate::GameModeDesc* desc = mode < SongGameMode_Max ? entry->getGameModeDesc(mode) : nullptr;
        if (desc)
        {
            cover->setAssociatedCover(entry, mode);
            cover->setMode(mode, desc->m_subFlags);
        }
        const u32 swap = sweat->getSwapIndex();
        // With swap index 2, cover 2 gives the artist, the title and the preview. With ~0u, cover
        // 0 gives the preview alone and the texts are left as they are.
        if (swap != ~0u && swap == index)
        {
            setArtistAndTitle(song->m_artist, song->m_title);
            checkAndPlayAudioPreview(entry);
        }
        else if (swap == ~0u && index == 0)
            checkAndPlayAudioPreview(entry);
    }
}

void QK_UIPage_Sweat_Playlist::setArtistAndTitle(const String8& artist, const String8& title)
{
    vector<UITextBox*> boxes;
    getNamedTextBoxes("UI_TXT_Artist", boxes);
    for (UITextBox* box : boxes)
        box->setText(artist, 0);
    // getNamedTextBoxes appends, so without this the artist boxes would receive the title as well.
    boxes.clear();
    getNamedTextBoxes("UI_TXT_SongTitle", boxes);
    for (UITextBox* box : boxes)
        box->setText(title, 0);
}

void QK_UIPage_Sweat_Playlist::checkAndPlayAudioPreview(QK_SongDatabaseEntry* entry)
{
    const QK_SongDescTemplate* song = entry ? entry->getDescriptor() : nullptr;
    if (!song)
        return;
    const QK_SongDescTemplate* current = m_currentEntryPreview ? m_currentEntryPreview->getDescriptor() : nullptr;
    // Songs are compared by map name, not by entry, so refilling the page or hovering the same
    // song again does not restart its preview.
    if (current && current->getMapName().equals(song->getMapName(), true))
        return;
    if (QK_UIMenuMusicManager* music = QK_UIMenuMusicManager::getptr())
        music->startPreview(entry);
    m_currentEntryPreview = entry;
    QAN_LOG_VERBOSE("workout playlist page: preview of %s", song->getMapName().cStr());
}

void QK_UIPage_Sweat_Playlist::onButtonOver(const Actor* button, u32 /*player*/)
{
    QK_UIWidgetGroupMenu_CoverSweat* cover = sweatCover(button);
    const u32 index = cover ? coverIndex(cover->m_userData) : ~0u;
    if (index == ~0u)
        return;
    m_widgetCover[index] = cover;
    const QK_SweatManager* sweat = QK_SweatManager::getptr();
    QK_SongDatabaseEntry* entry = sweat ? sweat->getPlaylistEntry(index) : nullptr;
    if (const QK_SongDescTemplate* song = entry ? entry->getDescriptor() : nullptr)
    {
        // Set even when the preview is already running, because onButtonOut blanks the texts.
        setArtistAndTitle(song->m_artist, song->m_title);
        checkAndPlayAudioPreview(entry);
    }
}

void QK_UIPage_Sweat_Playlist::onButtonOut(const Actor* /*button*/, u32 /*player*/)
{
    // The preview is left playing; coming back to the same cover restores its texts without
    // restarting the music.
    setArtistAndTitle(String8(), String8());
}

bool QK_UIPage_Sweat_Playlist::onButtonChange(const Actor* button, u32 player)
{
    // A change on a cover counts as hovering it again.
    onButtonOver(button, player);
    return true;
}

void QK_UIPage_Sweat_Playlist::onEvent(Event* event)
{
    // A refresh that arrives while the animation runs does not restart it, though the parent class
    // still receives the event.
    if (DynamicCast<QK_GameModuleEvent_Sweat_RefreshPlaylist>(event) && !m_shuffleAnimPlaying)
    {
        const QK_SweatManager* sweat = QK_SweatManager::getptr();
        m_shuffleAnimPlaying = 1;
        // Held until onStop. The covers are not refilled here but at the animation's cue, in
        // onGameplayEventStart.
        m_blockInputs = 1;
        playPageAnim(refreshLabel(sweat ? sweat->getWantedSongCount() : 0), Transition_Enter, false);
    }
    QK_UIPage_Sweat_Base::onEvent(event);
}

void QK_UIPage_Sweat_Playlist::onGameplayEventStart(const TapePlayer* /*player*/, const GameplayEventClip* clip,
                                                    Actor* /*actor*/)
{
    if (!clip || clip->m_eventType != GameplayEventType::ChangeTextureNow)
        return;
    // Cleared before the refill, unlike on entry: the whole list may have changed, so the preview
    // follows cover 0 and not an earlier swap.
    if (QK_SweatManager* sweat = QK_SweatManager::getptr())
        sweat->setSwapIndex(~0u);
    refreshPlaylist();
}

void QK_UIPage_Sweat_Playlist::onStop(const void* player)
{
    // Lets the next refresh event through and releases the inputs blocked in onEvent.
    m_shuffleAnimPlaying = 0;
    m_blockInputs = 0;
    QK_UIPage_Sweat_Base::onStop(player);
}

ActorComponent* QK_UIPage_Sweat_Playlist_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIPage_Sweat_Playlist();
}

// ---------------------------------------------------------------- cover

EGameModule QK_UIWidgetGroupMenu_CoverSweat::moduleForMode(SongGameMode mode)
{
    switch (mode)
    {
    case SongGameMode_Sweat: return EGameModule_GP_Sweat;
    case SongGameMode_Mashup: return EGameModule_GP_MashUp;
    case SongGameMode_OnStage: return EGameModule_GP_OSC;
    // Modes without a case of their own, SongGameMode_Max included, go to the classic module.
    default: return EGameModule_GP_Classic;
    }
}

void QK_UIWidgetGroupMenu_CoverSweat::setDifficulty(int difficulty)
{
    m_difficulty = difficulty;
    updateLocalisedLabel(String8("TXT_MAP_DIFFICULTY"), getDifficultyLocale(m_difficulty));
}

void QK_UIWidgetGroupMenu_CoverSweat::setMode(SongGameMode mode, u32 subFlags)
{
    m_mode = mode;
    m_gameMode = moduleForMode(mode);
    m_subFlags = subFlags;
    // Out of range, the mode is still stored but the label keeps its text. The label also depends
    // on m_difficulty, so a later setDifficulty alone does not update it.
    if (m_mode < SongGameMode_Max)
        updateLocalisedLabel(String8("TXT_MAP_MODE"), getSongGameModeLocale(m_mode, m_subFlags, m_difficulty));
}

void QK_UIWidgetGroupMenu_CoverSweat::onElementsReady()
{
    QK_UIWidgetGroupMenu_CoverPrelobby::onElementsReady();
    // Both setters run again with the stored values, so that labels set before the elements were
    // ready are written now. The difficulty goes first, as in refreshPlaylist.
    setDifficulty(m_difficulty);
    setMode(m_mode, m_subFlags);
}

void QK_UIWidgetGroupMenu_CoverSweat::triggerValidate(unsigned int /*player*/)
{
    QK_UIEventCoverSelected selected;
    selected.m_songName = m_songName;
    selected.m_specificSong = m_specifySong;
    selected.m_gameModule = m_gameMode;
    selected.m_specificMode = m_specifyGameMode;
    selected.m_bonusMojo = 0;
    // Set before the broadcast, so that a module handling the choice can already read which cover
    // is to be swapped. The playlist page reads it again on its next entry.
    if (QK_SweatManager* sweat = QK_SweatManager::getptr())
        sweat->setSwapIndex(m_index);
    QK_GameModulesManager::broadcastToModules(selected);
}

ActorComponent* QK_UIWidgetGroupMenu_CoverSweat_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupMenu_CoverSweat();
}

} // namespace QAN
