#pragma once

// A clip class whose player writes every call it gets into a shared log, and
// tapes of such clips, for the tape player's frame rules.

#include "core/memory/Memory.h"
#include "engine/tapes/Clip.h"
#include "engine/tapes/ITapeActorResolver.h"
#include "engine/tapes/Tape.h"
#include "engine/tapes/TapePlayer.h"
#include "engine/tapes/clipplayers/PivotClipPlayer.h"

#include <memory>
#include <string>
#include <vector>

namespace TapePlayTest
{

// What every logging player shares: the log and whether players are ready.
struct Journal
{
    std::string log;
    bool ready = true;
    int discards = 0;
    void note(const std::string& text)
    {
        if (!log.empty() && log.back() != ' ')
            log += ' ';
        log += text;
    }
    // Marks the start of another update in the log.
    void frame() { log += log.empty() ? "|" : " |"; }
};

std::string formatTime(f64 t);

// Logs "<name>:e" on enter, "<name>:x" on exit and "<name>@<t>" on update.
template <typename Base>
class LoggingPlayer : public Base
{
public:
    LoggingPlayer(const QAN::IClip* clip, Journal* journal, std::string name)
        : Base(clip), m_journal(journal), m_name(std::move(name))
    {
    }
    void update(f64 t) override { m_journal->note(m_name + "@" + formatTime(t)); }
    void onEnter() override { m_journal->note(m_name + ":e"); }
    void onExit() override { m_journal->note(m_name + ":x"); }
    bool isReady() const override { return m_journal->ready; }
    bool isDiscarded() const override { return m_journal->discards > 0; }
    void discard() override { ++m_journal->discards; }

    Journal* m_journal;
    std::string m_name;
};

class LogClipPlayer : public QAN::ClipPlayer
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(LogClipPlayer, QAN::ClipPlayer)

public:
    using QAN::ClipPlayer::ClipPlayer;
};

class LogClip : public QAN::Clip
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(LogClip, QAN::Clip)

public:
    QAN::ClipPlayer* createPlayer() const override;
    void destroyPlayer(QAN::ClipPlayer* player) const override { QAN::deleteCategory(player); }

    Journal* m_journal = nullptr;
    std::string m_name;
    bool m_pivot = false;
};

struct ClipRow
{
    const char* name;
    s32 start;
    s32 duration;
    bool pivot = false;
    bool active = true;
};

class NoResolver : public QAN::ITapeActorResolver
{
public:
    QAN::ActorRef resolve(const QAN::ObjectPath&) override { return QAN::ActorRef(); }
};

// A tape of logging clips in the given order and its player.
struct PlayedTape
{
    PlayedTape(Journal& journal, const std::vector<ClipRow>& clips, QAN::TapeClock clock);
    ~PlayedTape();
    PlayedTape(const PlayedTape&) = delete;
    PlayedTape& operator=(const PlayedTape&) = delete;

    QAN::Tape tape;
    NoResolver resolver;
    QAN::TapePlayer* player = nullptr;
};

} // namespace TapePlayTest
