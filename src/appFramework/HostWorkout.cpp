/*
 * Drives the workout module by itself, as a state machine that afterPass() advances by at most one
 * step per loop pass. Each step waits until the screen it needs is active, then broadcasts the
 * same kind of UI event a page's button would and moves on. The steps run from waiting for the
 * start frame, over the programme and playlist screens, to the songs with their recaps, and end
 * when the programme screen is active again. Only m_step and m_recapValidated change on the way;
 * all else is read afresh from the game's managers on each pass.
 */
#include "appFramework/HostWorkout.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Events/QK_UIEventWidgetValidated.h"
#include "QK/gameplay/GameModes/GameMode_Sweat/QK_GS_Sweat_Recap.h"
#include "QK/gameplay/GameModes/GameMode_Sweat/QK_GameModule_Gameplay_Sweat.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeScreen.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Managers/QK_SweatManager.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "core/strings/String8.h"

#include <cstdio>

namespace QAN
{

namespace
{

using Module = QK_GameModule_Gameplay_Sweat;

// Accepts a null module, so callers may ask before the module exists. True also guarantees that
// the node is a screen node with a screen, which the recap code relies on.
bool nodeActive(const QK_GameModule* module, u32 index)
{
    const auto* node = DynamicCast<QK_GM_FlowNodeScreen>(module ? module->getFlowNode(index) : nullptr);
    return node && node->m_screen && node->m_screen->isActive();
}

void validateNext(QK_GameModulesManager& modules)
{
    QK_UIEventWidgetValidated next;
    next.setConnectionToActivate("next");
    modules.broadcastEvent(&next);
}

} // namespace

void HostWorkout::say(const char* what, u64 frame) const
{
    std::printf("qk: workout %s at frame %llu\n", what, static_cast<unsigned long long>(frame));
    std::fflush(stdout);
}

// Each name keeps its own index even when it is left out. With two drawn songs and the names A, X,
// B, where X is unknown, A replaces song 0, song 1 stays as drawn, and B at index 2 is appended.
// Without names the drawn playlist is not touched, nor begun again.
void HostWorkout::makePlaylist() const
{
    QK_SweatManager* sweat = QK_SweatManager::getptr();
    const QK_SongDatabase* songs = QK_SongDatabase::getptr();
    if (!sweat || !songs || m_songs.empty())
        return;
    // The drawn songs are replaced in order; songs past the drawn ones are
    // added (the data may hold fewer songs to draw than the programme asks).
    for (u32 i = 0; i < m_songs.size(); ++i)
    {
        const char* name = m_songs[i].c_str();
        QK_SongDatabaseEntry* entry = songs->getSongEntry(String8(name), SongGameMode_Max, SongVersion_Any);
        if (!entry || !entry->getDescriptor())
            std::printf("qk: workout song %s left out: the song database has no such song\n", name);
        else if (i >= sweat->getPlaylistSize())
            sweat->getPlaylist().appendSong(entry, SongGameMode_Classic);
        else
            sweat->getPlaylist().replaceSong(i, entry, SongGameMode_Classic);
    }
    sweat->playlistBegin();
}

void HostWorkout::afterPass(u64 frame)
{
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    if (m_step == Step_Done || !modules)
        return;
    // May be null here; nodeActive() then answers false and the step simply waits for a later
    // pass.
    const QK_GameModule* module = modules->getGameModule(EGameModule_GP_Sweat);
    switch (m_step)
    {
    case Step_Waiting:
        if (frame != m_frame)
            return;
        modules->gotoGameModule(EGameModule_GP_Sweat, 0);
        say(("started for the programme " + m_programme).c_str(), frame);
        m_step = Step_Program;
        return;
    case Step_Program:
    {
        const QK_GM_FlowNode* playlist = module ? module->getFlowNode(Module::ENode_Playlist) : nullptr;
        // "next" leads to the playlist, so its node has to be ready as well before the choice is
        // sent.
        if (!nodeActive(module, Module::ENode_Program) || !playlist || !playlist->isReady())
            return;
        // The choice has to go out before "next", which would otherwise leave the page without the
        // wanted programme.
        QK_UIEventBase choice(StringID(Module::s_ProgramTag), String8(m_programme.c_str()), ObjectRef());
        modules->broadcastEvent(&choice);
        validateNext(*modules);
        say("programme chosen", frame);
        m_step = Step_Playlist;
        return;
    }
    case Step_Playlist:
        if (!nodeActive(module, Module::ENode_Playlist))
            return;
        // Named songs go in before "next" starts the playlist, and before the titles are printed,
        // so the printed line shows what will be played.
        makePlaylist();
        if (const QK_SweatManager* sweat = QK_SweatManager::getptr())
        {
            std::string titles;
            for (u32 i = 0; i < sweat->getPlaylistSize(); ++i)
            {
                const QK_SongDatabaseEntry* entry = sweat->getPlaylistEntry(i);
                const QK_SongDescTemplate* song = entry ? entry->getDescriptor() : nullptr;
                titles += (i ? ", " : "") + std::string(song ? song->getMapName().cStr() : "?");
            }
            std::printf("qk: workout playlist %s\n", titles.c_str());
        }
        validateNext(*modules);
        say("playlist started", frame);
        m_step = Step_Songs;
        return;
    case Step_Songs:
    {
        // The playlist step has already left the programme screen behind, so seeing it active here
        // means that the workout came round to its start.
        if (nodeActive(module, Module::ENode_Program))
        {
            say("back on the programme screen", frame);
            m_step = Step_Done;
            return;
        }
        if (!nodeActive(module, Module::ENode_Recap))
        {
            // The recap stays active over many passes. The flag limits it to one "next", and
            // clearing it once the recap is left arms it for the following one.
            m_recapValidated = false;
            return;
        }
        // The static cast of the node holds because nodeActive() has just checked its type and its
        // screen.
        const auto* node = static_cast<const QK_GM_FlowNodeScreen*>(module->getFlowNode(Module::ENode_Recap));
        const auto* recap = static_cast<const QK_GS_Sweat_Recap*>(node->m_screen)->getRecapState();
        if (m_recapValidated || !recap || !recap->m_NextButtonEnable)
            return;
        // While the programme goes on the recap page validates "next" itself.
        const QK_SweatManager* sweat = QK_SweatManager::getptr();
        // Goes on only for a finished playlist or a free workout; after song 2 of 5, for example,
        // this returns on each pass and the flag stays clear.
        if (sweat && !sweat->isPlaylistFinished() && !sweat->isFreeMode())
            return;
        validateNext(*modules);
        m_recapValidated = true;
        say("recap goes on", frame);
        return;
    }
    default:
        return;
    }
}

} // namespace QAN
