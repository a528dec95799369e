/*
 * Builds a nested tape player for the referenced tape and forwards the clip player's life cycle to
 * it. onActorLoaded obtains the tape and creates the player; releaseNested undoes both. While the
 * clip runs, update turns local time into nested time and direction through getTimeInTape, and
 * getClipPlayersInRange does the same for a span of time. Looping in both depends on
 * m_tapeDuration, which computeTapeDuration refreshes. When the tape is missing or refused, the
 * nested player stays null and the forwarding methods skip it.
 */
#include "engine/tapes/clipplayers/TapeReferenceClipPlayer.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/tapes/Tape.h"
#include "engine/tapes/TapePlayer.h"
#include "engine/tapes/clips/TapeReferenceClip.h"

#include <algorithm>

namespace QAN
{

namespace TapeReferencePlaying
{
// The tapes whose players are being built, innermost last: a reference to
// one of them would nest a tape inside itself without end.
vector<Path>& buildStack()
{
    // Shared by all reference players, so a nested build sees the tapes above it at any depth.
    static vector<Path> s_stack;
    return s_stack;
}

bool isBeingBuilt(const Path& path)
{
    for (const Path& building : buildStack())
        if (building == path)
            return true;
    return false;
}

const TapeReferenceClip& clipOf(const ClipPlayer& player)
{
    return *static_cast<const TapeReferenceClip*>(player.getClip());
}

bool loops(LoopingType type)
{
    return type == LoopingType::LoopingType_Loop || type == LoopingType::LoopingType_PingPong ||
           type == LoopingType::LoopingType_Infinite;
}
} // namespace TapeReferencePlaying

IRTTIObject* TapeReferenceClipPlayer::CreateNewObject() const
{
    return new (MemoryId::mId_Serialization) TapeReferenceClipPlayer();
}

TapeReferenceClipPlayer::~TapeReferenceClipPlayer()
{
    releaseNested();
}

s32 TapeReferenceClipPlayer::clipDuration() const
{
    return TapeReferencePlaying::clipOf(*this).getDuration();
}

void TapeReferenceClipPlayer::releaseNested()
{
    // The player goes back first, because releasing it needs m_tape. The template follows, under
    // the clip's path and m_ownerRef, so neither may change between request and release.
    if (m_tapePlayer)
    {
        m_tape->releasePlayer(m_tapePlayer);
        m_tapePlayer = nullptr;
    }
    const TapeReferenceClip* clip = static_cast<const TapeReferenceClip*>(getClip());
    if (m_tape && clip && !clip->m_tapePath.isEmpty())
        if (TemplateDatabase* database = TemplateDatabase::getptr())
            database->releaseTemplate(clip->m_tapePath, m_ownerRef);
    m_tape = nullptr;
}

void TapeReferenceClipPlayer::onActorLoaded()
{
    const TapeReferenceClip& clip = TapeReferencePlaying::clipOf(*this);
    const Path& path = clip.m_tapePath;
    // A tape already held means the nested player exists; a second load must not build another.
    if (path.isEmpty() || m_tape)
        return;
    const Tape* ownerTape = m_ownerTapePlayer ? m_ownerTapePlayer->getTape() : nullptr;
    // The owner's file catches a direct reference, the stack an indirect one: when A holds B and B
    // refers to A, the load of B's reference finds A on the stack.
    if ((ownerTape && ownerTape->getFile() == path) || TapeReferencePlaying::isBeingBuilt(path))
    {
        QAN_LOG_ERROR("TapeReferenceClipPlayer: tape '%s' refers to itself; the reference is ignored",
                      path.toString8().cStr());
        return;
    }
    TemplateDatabase* database = TemplateDatabase::getptr();
    if (!database)
        return;
    m_tape = database->requestTemplate<Tape>(path, m_ownerRef);
    if (!m_tape)
    {
        // The request is given back even though it yielded no tape.
        database->releaseTemplate(path, m_ownerRef);
        return;
    }

    m_dicResolver.m_actorRef = ActorRef(m_ownerRef);
    m_dicResolver.setDictionary(clip.m_resolverDictionary);
    // The clip's own dictionary takes precedence; the outer resolver serves only when that
    // dictionary is empty.
    ITapeActorResolver* resolver = m_dicResolver.isEmpty() && m_actorResolver ? m_actorResolver : &m_dicResolver;
    m_tapePlayer = m_tape->createPlayer(*resolver);
    m_tapePlayer->setOwnerRef(m_ownerRef);
    m_tapePlayer->setParent(this);
    m_tapePlayer->setScene(m_scene);
    m_tapePlayer->setResourceContainer(m_resContainer);

    // One shared count: two references to one tape, even in different
    // tapes, spawn their actors under different names.
    static s32 tapeRefenceInstanceCount = 0;
    String8 space;
    // If the first reference is to a tape with basename intro, its namespace is intro_0; the next
    // reference, to whatever tape, gets the suffix 1.
    space.setTextFormat("%s_%d", path.getBasenameWithoutExtension().cStr(), tapeRefenceInstanceCount++);
    m_tapePlayer->setActorNamespace(space);

    vector<Path>& stack = TapeReferencePlaying::buildStack();
    if (ownerTape)
        stack.push_back(ownerTape->getFile());
    stack.push_back(path);
    // Runs between push and pop because nested reference players check the stack as they load. The
    // pops match the pushes, so the same tape can be referenced again afterwards.
    m_tapePlayer->onActorLoaded();
    stack.pop_back();
    if (ownerTape)
        stack.pop_back();
}

void TapeReferenceClipPlayer::onFinalizeLoad()
{
    if (m_tapePlayer)
        m_tapePlayer->onFinalizeLoad();
    computeTapeDuration();
}

void TapeReferenceClipPlayer::computeTapeDuration()
{
    if (!m_tape)
        return;
    // In a clip of 200, a tape of 300 loops at 200 and a tape of 80 at 80.
    m_tapeDuration = std::min(m_tape->getDuration(), clipDuration());
}

void TapeReferenceClipPlayer::onStartDestroy()
{
    if (m_tapePlayer)
        m_tapePlayer->onStartDestroy();
}

void TapeReferenceClipPlayer::onActorClearComponents()
{
    if (m_tapePlayer)
        m_tapePlayer->onActorClearComponents();
    releaseNested();
}

void TapeReferenceClipPlayer::onEnter()
{
    computeTapeDuration();
    if (m_tapePlayer)
        m_tapePlayer->playAt(0);
}

void TapeReferenceClipPlayer::onExit()
{
    if (m_tapePlayer)
        m_tapePlayer->stop();
}

bool TapeReferenceClipPlayer::isReady() const
{
    // No nested player counts as ready, so an empty or refused reference does not hold up the
    // owner.
    return !m_tapePlayer || m_tapePlayer->isReady();
}

void TapeReferenceClipPlayer::setResolver(ITapeActorResolver* resolver)
{
    m_actorResolver = resolver;
    if (m_tapePlayer)
        m_tapePlayer->setTapeActorResolver(resolver);
}

void TapeReferenceClipPlayer::reinit()
{
    if (m_tapePlayer)
        m_tapePlayer->reinitClipPlayers();
}

void TapeReferenceClipPlayer::update(f64 localTime)
{
    if (!m_tapePlayer)
        return;
    int reversed = 0;
    const f64 time = getTimeInTape(localTime, reversed);
    // The direction is set first, so that the nested update runs with the one belonging to this
    // time.
    m_tapePlayer->m_reversed = reversed ? 1 : 0;
    m_tapePlayer->update(time);
}

f64 TapeReferenceClipPlayer::getTimeInTape(f64 t, int& reversed) const
{
    reversed = 0;
    const LoopingType type = TapeReferencePlaying::clipOf(*this).m_loop;
    if (type == LoopingType::LoopingType_Reverse)
    {
        reversed = 1;
        // In a clip of 120, local time 30 maps to 90.
        return f64(clipDuration()) - t;
    }
    if (!TapeReferencePlaying::loops(type))
        return t;
    const s64 d = m_tapeDuration;
    // An empty loop has no time inside it.
    if (d <= 0)
        return 0.0;
    // Whole and fractional parts are split so that the remainder is taken in integers. With d 100,
    // t 250.5 gives i 250, n 2 and w 50.5.
    const s64 i = s64(t);
    const s64 n = i / d;
    const f64 w = (t - f64(i)) + f64(i - n * d);
    // Odd passes run backwards: d 100 and t 130 give n 1, w 30 and a nested time of 70.
    if (type == LoopingType::LoopingType_PingPong && (n & 1))
    {
        reversed = 1;
        return f64(d) - w;
    }
    // At a whole number of loops the nested tape stands at its end.
    if (i > 0 && w == 0.0)
        return f64(d);
    return w;
}

void TapeReferenceClipPlayer::getClipPlayersInRange(vector<ClipPlayerWithOffset>& out, int from, int to, int offset,
                                                    int reversed)
{
    computeTapeDuration();
    if (!m_tapePlayer)
        return;
    const s32 d = m_tapeDuration;
    const LoopingType type = TapeReferencePlaying::clipOf(*this).m_loop;
    if (type == LoopingType::LoopingType_Off)
    {
        m_tapePlayer->getClipPlayersInRange(out, from, to, offset, d, reversed);
        return;
    }
    if (type == LoopingType::LoopingType_Reverse)
    {
        // The nested time runs from the clip's end: its entries map back
        // through the clip's duration, not the loop length.
        const s32 duration = clipDuration();
        // In a clip of 120, the span 10 to 40 becomes 80 to 110: the ends swap to stay in
        // ascending order, and the direction flips.
        m_tapePlayer->getClipPlayersInRange(out, duration - to, duration - from, offset, duration, !reversed);
        return;
    }
    if (!TapeReferencePlaying::loops(type) || d <= 0 || to < 0)
        return;
    // At most two passes are collected, the one holding `to` and the one before it. With d 100,
    // from 150 and to 250, n is 2, r 50 and base 200: pass 1 gives 50 to 100 and pass 2 gives 0 to
    // 50.
    const s32 n = to / d;
    const s32 r = to - n * d;
    const s32 base = to - r;
    const bool pingPong = type == LoopingType::LoopingType_PingPong;
    // A backwards loop covers the end of the nested tape first.
    auto collect = [&](s32 begin, s32 end, s32 loopStart, bool backwards) {
        // A backwards pass inside an already reversed seek comes out forwards. With d 100, its
        // span 50 to 100 becomes 0 to 50 of the nested tape.
        const int direction = backwards ? !reversed : reversed;
        if (backwards)
            m_tapePlayer->getClipPlayersInRange(out, d - end, d - begin, offset + loopStart, d, direction);
        else
            m_tapePlayer->getClipPlayersInRange(out, begin, end, offset + loopStart, d, direction);
    };
    if (n > 0 && from < base)
    {
        const s32 previous = (n - 1) * d;
        collect(std::max(0, from - previous), d, previous, pingPong && ((n - 1) & 1));
    }
    // When `to` falls exactly on a pass boundary, r is 0 and the new pass adds nothing.
    if (r > 0)
        collect(std::max(0, from - base), r, base, pingPong && (n & 1));
}

} // namespace QAN
