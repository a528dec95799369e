/*
 * Plays tapes in step with a music score by turning the brick's beats into ticks and handing them
 * to a player coordinator. An init call comes first and chooses the players: those of a scene,
 * kept current through the metronome's observer calls, or a single one. prepareBrick then records
 * the score, startBrick starts the players flagged for it, and updateBrick holds the ticks back
 * until that score has been seen playing.
 */
#include "engine/tapes/TapeBrick.h"

#include "core/strings/String8.h"
#include "engine/musicband/Conductor.h"
#include "engine/scene/Scene.h"
#include "engine/tapes/Tape.h"
#include "engine/tapes/TapePlayer.h"

namespace QAN
{

namespace TapeBrickText
{
// A tape's file name without directory and extension.
String8 shortName(const TapePlayer* player)
{
    const Tape* tape = player->getTape();
    if (!tape)
        return String8();
    const String8& name = tape->getName();
    // With menus/intro.tape the slash is at 5, so the base is intro.tape; its last dot, also at 5,
    // leaves intro. Without a slash the name is taken from its start.
    const s32 slash = name.rfind('/');
    const u32 begin = slash < 0 ? 0u : u32(slash) + 1;
    String8 base = name.substr(begin, name.getLen() - begin);
    const s32 dot = base.rfind('.');
    if (dot >= 0)
        base.truncate(u32(dot));
    return base;
}

void join(String8& list, const String8& name)
{
    if (!list.isEmpty())
        list += ";";
    list += name;
}
} // namespace TapeBrickText

f64 convertBeatTimeToTapeTime(f64 beats)
{
    return beats * 24.0;
}

TapeBrick::~TapeBrick()
{
    if (m_observing)
        TapeMetronome::get().unregisterObserver(m_sceneUID, this);
}

void TapeBrick::init(ObjectRef scene, int autostart)
{
    m_mode = TapeBrickMode_SceneUID;
    m_autostart = autostart;
    m_sceneUID = scene;
    vector<TapePlayer*> players;
    // The existing players are taken before observing begins, so none arrives both ways;
    // registerPlayer does not filter duplicates, and a player listed twice would be updated twice.
    TapeMetronome::get().getTapePlayers(scene, players);
    for (TapePlayer* player : players)
        m_coordinator.registerPlayer(player);
    TapeMetronome::get().registerObserver(scene, this);
    m_observing = true;
}

void TapeBrick::init(TapePlayer* player)
{
    m_mode = TapeBrickMode_SinglePlayer;
    m_coordinator.registerPlayer(player);
    // autoplay passes over players without this flag, so it is raised here for startBrick to take
    // effect.
    player->m_autoStart = 1;
    m_autostart = 1;
}

void TapeBrick::prepareBrick(const BrickDescriptor&, MusicScoreType score, const void*)
{
    m_musicScore = score;
}

void TapeBrick::seekBrick(f32 localTime)
{
    // Clips are evaluated at whole ticks.
    m_coordinator.evaluateOutOfRangePreviousClips(int(convertBeatTimeToTapeTime(f64(localTime))));
}

bool TapeBrick::isBrickReady() const
{
    return m_coordinator.isReady();
}

void TapeBrick::discardBrick()
{
    // When the scene object is already gone the brick stays registered and m_observing stays true,
    // which leaves the removal to the destructor.
    if (m_observing && m_sceneUID.getObject())
    {
        TapeMetronome::get().unregisterObserver(m_sceneUID, this);
        m_observing = false;
    }
    m_coordinator.discard();
}

bool TapeBrick::isBrickDiscarded() const
{
    return m_coordinator.isDiscarded();
}

void TapeBrick::startBrick()
{
    if (m_autostart)
        m_coordinator.autoplay(0);
}

void TapeBrick::stopBrick()
{
    m_coordinator.stop();
}

void TapeBrick::updateBrick(f32 localTime)
{
    // A score stays paused until the game resumes it: tapes must not run
    // ahead of music that has not begun.
    if (Conductor* conductor = Conductor::getptr(); conductor && conductor->isPlaying(m_musicScore))
        m_hasStarted = true;
    // m_hasStarted is a latch: once the score has played, a later pause of the conductor does not
    // hold the ticks back here.
    if (m_hasStarted)
        m_coordinator.update(convertBeatTimeToTapeTime(f64(localTime)));
}

String8 TapeBrick::getBrickName() const
{
    return String8("Tape");
}

String8 TapeBrick::getBrickInfos() const
{
    if (m_mode == TapeBrickMode_Uninitialized)
        return String8("Warning: Uninitialized!");
    String8 sceneName;
    if (const Scene* scene = DynamicCast<Scene>(m_sceneUID.getObject()))
        sceneName = scene->getUniqueName();
    String8 playing;
    String8 stopped;
    for (const TapePlayer* player : m_coordinator.getUpdatingPlayers())
        TapeBrickText::join(player->isPlaying() ? playing : stopped, TapeBrickText::shortName(player));
    String8 text;
    text.setTextFormat("[%s] Playing: %s | Stopped: %s ", sceneName.cStr(), playing.cStr(), stopped.cStr());
    return text;
}

void TapeBrick::onPlayerAdded(TapePlayer* player)
{
    m_coordinator.registerPlayer(player);
}

void TapeBrick::onPlayerRemove(TapePlayer* player)
{
    m_coordinator.unregisterPlayer(player);
}

} // namespace QAN
