/*
 * Turns sung syllables into coloured karaoke lines spread over three text boxes. Timeline events
 * hand syllables to syllable(), which queues them for colouring and glues them into a line, itself
 * queued once its last syllable arrives. Update() follows the gameplay beat, plays the tape labels
 * and raises m_linesToSwitch; the line itself changes in onGameplayEventStart(), when a tape
 * reports SetLyricsText. Built lines belong to this object, first in the queue and then as
 * m_curLine, while syllable clips are borrowed from the events.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD_Lyrics.h"

#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/Timeline/LyricClip.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineEvents.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineManager.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/strings/StringID.h"
#include "engine/display/FontText.h"
#include "engine/display/FontTextArea.h"
#include "engine/musicband/Conductor.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/musictrack/MusicTrackData.h"
#include "engine/sound/musictrack/MusicTrackManager.h"
#include "engine/tapes/clips/GameplayEventClip.h"
#include "engine/tapes/components/TapeCase_Component.h"
#include "gameplay/Components/UI/UITextBox.h"

#include <cmath>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupHUD_Lyrics)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupHUD_Lyrics_Template)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupHUD_Lyrics, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupHUD_Lyrics_Template, mId_Serialization)

ActorComponent* QK_UIWidgetGroupHUD_Lyrics_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupHUD_Lyrics();
}

namespace QK_UIWidgetGroupHUD_LyricsImpl
{

// Null when there is no box or its text area holds no font text, so callers have to test the
// result.
FontText* firstText(UITextBox* box)
{
    return box && box->m_textArea.getFontTextCount() > 0 ? box->m_textArea.getFontTextAt(0) : nullptr;
}

// Takes the pointer by reference so that it is null afterwards; a second call on it then does
// nothing.
void deleteLine(LyricClip*& line)
{
    if (line)
        deleteCategory(line);
    line = nullptr;
}

} // namespace QK_UIWidgetGroupHUD_LyricsImpl

QK_UIWidgetGroupHUD_Lyrics::QK_UIWidgetGroupHUD_Lyrics() = default;

// Unregisters first, so that neither the tape case nor the timeline keeps a pointer to a dead
// object; these calls do nothing when onStartDestroy() has already done it.
QK_UIWidgetGroupHUD_Lyrics::~QK_UIWidgetGroupHUD_Lyrics()
{
    observeTapes(false);
    listen(false);
    forgetLines();
    QK_UIWidgetGroupHUD_LyricsImpl::deleteLine(m_curLine);
}

f32 QK_UIWidgetGroupHUD_Lyrics::currentBeat()
{
    const Conductor* conductor = Conductor::getptr();
    return conductor ? conductor->getCurrentBeat(MusicScoreType_Gameplay).m_referenceLocalBeat : 0.0f;
}

void QK_UIWidgetGroupHUD_Lyrics::forgetLines()
{
    // These lines were allocated in syllable() and are deleted here; the karaoke clips below came
    // with the events and are only dropped.
    for (LyricClip*& line : m_lyricClipSentence)
        QK_UIWidgetGroupHUD_LyricsImpl::deleteLine(line);
    m_lyricClipSentence.clear();
    m_lyricClipKaraoke.clear();
}

// Empties the data but not the text boxes, which callers blank themselves. m_currentClip is
// borrowed, so it is nulled and not deleted.
void QK_UIWidgetGroupHUD_Lyrics::clearAll()
{
    QK_UIWidgetGroupHUD_LyricsImpl::deleteLine(m_curLine);
    m_currentClip = nullptr;
    m_lenKaraokeLine = 0;
    m_sentence.clear();
    forgetLines();
}

void QK_UIWidgetGroupHUD_Lyrics::observeTapes(bool on)
{
    // onElementsReady() and onBecomeActive() both ask to observe, and the flag keeps that to one
    // registration. Without a tape case it stays unchanged, so a later call can still register.
    if (on == m_observing || !m_tapeCase)
        return;
    if (on)
        m_tapeCase->registerObserver(this);
    else
        m_tapeCase->unregisterObserver(this);
    m_observing = on;
}

void QK_UIWidgetGroupHUD_Lyrics::listen(bool on)
{
    QK_TimelineManager* manager = QK_TimelineManager::get();
    // With no manager the flag keeps its value, so a later call tries again.
    if (on == m_listening || !manager)
        return;
    if (on)
    {
        manager->registerEvent(QK_EventLyricClip_Begin::GetClassCRCStatic(), this);
        manager->registerEvent(QK_EventLyricClip_Clear::GetClassCRCStatic(), this);
    }
    else
    {
        manager->unregisterEvent(QK_EventLyricClip_Begin::GetClassCRCStatic(), this);
        manager->unregisterEvent(QK_EventLyricClip_Clear::GetClassCRCStatic(), this);
    }
    m_listening = on;
}

void QK_UIWidgetGroupHUD_Lyrics::setText(UITextBox* box, const String8& text)
{
    if (!box)
        return;
    box->setText(text, 0);
    // An empty text has no characters to lay out or colour, so blanking the box ends here.
    if (text.isEmpty())
        return;
    // Laid out now so the line's characters exist to be coloured.
    box->m_textArea.Update(0.0f);
    if (FontText* first = QK_UIWidgetGroupHUD_LyricsImpl::firstText(box))
        first->m_useProgressiveColor = 1;
}

void QK_UIWidgetGroupHUD_Lyrics::resetTextBoxs()
{
    if (!areElementsReady())
        return;
    setText(m_currLineTextBox, String8());
    setText(m_nextLineTextBox, String8());
    setText(m_transitionLineTextBox, String8());
}

void QK_UIWidgetGroupHUD_Lyrics::endCurLine()
{
    if (!m_curLine)
        return;
    setText(m_currLineTextBox, String8());
    QK_UIWidgetGroupHUD_LyricsImpl::deleteLine(m_curLine);
}

void QK_UIWidgetGroupHUD_Lyrics::switchLines()
{
    setText(m_nextLineTextBox, String8());
    setText(m_transitionLineTextBox, String8());
    if (m_lyricClipSentence.empty())
        return;
    QK_UIWidgetGroupHUD_LyricsImpl::deleteLine(m_curLine);
    // Ownership moves from the queue to m_curLine: removeAt() drops only the slot, and the clip is
    // now deleted through m_curLine.
    m_curLine = m_lyricClipSentence[0];
    m_lyricClipSentence.removeAt(0);
    setText(m_currLineTextBox, m_curLine->m_lyricsLine);
    // For a current line ending at beat 20, a next line starting at 27 is shown at once, but one
    // starting at 28 is not. m_firstDisplay then makes Update() reveal it from beat 24. The flag
    // is also raised when the queue is empty, for whichever line comes later.
    if (!m_lyricClipSentence.empty() &&
        m_lyricClipSentence[0]->getStartPosition() < m_curLine->getEndPosition() + NEXT_LINE_WINDOW)
        setText(m_nextLineTextBox, m_lyricClipSentence[0]->m_lyricsLine);
    else
        m_firstDisplay = 1;
}

void QK_UIWidgetGroupHUD_Lyrics::initializeLyricsColor()
{
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_SongDescTemplate* song = game ? game->getCurrentSongDescTemplate() : nullptr;
    if (!m_currLineTextBox || !song)
        return;
    const SongGameMode mode = QK_GameManager::gameplayModuleToSongGameMode(game->getCurrentGameplayModule());
    m_currLineTextBox->m_textArea.setProgressiveColor(song->getColor(mode, StringID("lyrics")));
}

void QK_UIWidgetGroupHUD_Lyrics::onElementsReady()
{
    QK_UIWidgetGroupHUD::onElementsReady();
    m_currLineTextBox = GetUITextBox(String8("CurrentLine"));
    m_nextLineTextBox = GetUITextBox(String8("NextLine"));
    m_transitionLineTextBox = GetUITextBox(String8("TransitionLine"));
    observeTapes(true);
    initializeLyricsColor();
}

// The queues are cleared before listen(true), so syllables heard from then on are kept.
// m_firstDisplay starts at 1 so that Update() reveals the first line queued.
void QK_UIWidgetGroupHUD_Lyrics::onBecomeActive()
{
    QK_UIWidgetGroupHUD::onBecomeActive();
    resetTextBoxs();
    if (areElementsReady())
    {
        initializeLyricsColor();
        observeTapes(true);
    }
    m_linesToSwitch = 0;
    m_firstDisplay = 1;
    m_isPlayingTransition = 0;
    clearAll();
    listen(true);
    playUITapeLabel(String8("HIDE_INIT"), false);
}

void QK_UIWidgetGroupHUD_Lyrics::onBecomeInactive()
{
    QK_UIWidgetGroupHUD::onBecomeInactive();
    if (areElementsReady())
        observeTapes(false);
    m_firstDisplay = 1;
    m_isPlayingTransition = 0;
    clearAll();
    resetTextBoxs();
    listen(false);
}

void QK_UIWidgetGroupHUD_Lyrics::onStartDestroy()
{
    observeTapes(false);
    listen(false);
    QK_UIWidgetGroupHUD::onStartDestroy();
}

void QK_UIWidgetGroupHUD_Lyrics::onGameplayEventStart(const TapePlayer*, const GameplayEventClip* clip, Actor*)
{
    // The event counts only while a switch is pending, so a tape reaching it at another time does
    // not use up a queued line.
    if (!m_linesToSwitch || !clip || clip->m_eventType != GameplayEventType::SetLyricsText)
        return;
    endCurLine();
    // Lets Update() play the transition again, now for the line after this one.
    m_isPlayingTransition = 0;
    switchLines();
    m_linesToSwitch = 0;
}

// Syllables starting at beats 8, 9 and 10, the last one ending the line at 12, give one line from
// 8 to 12 with their texts joined without separators.
void QK_UIWidgetGroupHUD_Lyrics::syllable(LyricClip* clip)
{
    m_lyricClipKaraoke.push_back(clip);
    if (m_sentence.isEmpty())
        m_sentenceStartTime = clip->getStartPosition();
    m_sentence += clip->m_lyricsLine;
    if (!clip->m_islineEnding)
        return;
    if (clip->getEndPosition() < currentBeat())
    {
        // The line is over already (a seek): what was gathered is dropped.
        forgetLines();
        m_sentence.clear();
        return;
    }
    LyricClip* line = new (MemoryId::mId_GameplayMisc) LyricClip();
    line->m_lyricsLine = m_sentence;
    line->setStartPosition(m_sentenceStartTime);
    line->setEndPosition(clip->getEndPosition());
    m_lyricClipSentence.push_back(line);
    m_sentence.clear();
}

void QK_UIWidgetGroupHUD_Lyrics::onEvent(Event* event)
{
    QK_UIWidgetGroupHUD::onEvent(event);
    if (const auto* begin = DynamicCast<QK_EventLyricClip_Begin>(event))
    {
        if (begin->m_LyricClip)
            syllable(begin->m_LyricClip);
        return;
    }
    if (DynamicCast<QK_EventLyricClip_Clear>(event))
    {
        setText(m_currLineTextBox, String8());
        setText(m_transitionLineTextBox, String8());
        setText(m_nextLineTextBox, String8());
        clearAll();
    }
}

void QK_UIWidgetGroupHUD_Lyrics::Update(f32 dt)
{
    QK_UIWidgetGroupHUD::Update(dt);
    if (!areElementsReady())
        return;
    const f32 b = currentBeat();
    LyricClip* n = m_lyricClipSentence.empty() ? nullptr : m_lyricClipSentence[0];
    // With nothing shown or waiting, this return also keeps the HIDE at the end from being played
    // again every frame.
    if (!n && !m_curLine)
        return;
    // Transition, on the music's seconds.
    const SoundManager* sound = SoundManager::getptr();
    const MusicTrackManager* tracks = sound ? sound->getMusicTrackManager() : nullptr;
    const MusicTrackData* track = tracks ? tracks->getMetronome(MusicScoreType_Gameplay).m_trackData : nullptr;
    // The lead is compared in seconds, so the animation gets the same half second at any tempo:
    // one beat at 120 beats per minute. The flag holds it to one play per switch.
    if (track && !m_isPlayingTransition && n)
    {
        const f32 now = track->m_structure.convertBeatToTime(b);
        const f32 next = track->m_structure.convertBeatToTime(n->getStartPosition());
        if (next - now <= TRANSITION_LEAD)
        {
            const LyricClip* after = m_lyricClipSentence.size() > 1 ? m_lyricClipSentence[1] : nullptr;
            // The transition box carries the line after the next one, under the same window as in
            // switchLines() but counted from the next line's end.
            const bool close = after && after->getStartPosition() < n->getEndPosition() + NEXT_LINE_WINDOW;
            setText(m_transitionLineTextBox, close ? after->m_lyricsLine : String8());
            if (m_tapeCase)
            {
                playUITapeLabel(String8("HUD_Transition"), false);
                m_isPlayingTransition = 1;
            }
        }
    }
    // Switch request: done when a tape reaches SetLyricsText.
    if (n && n->getStartPosition() <= b && !m_linesToSwitch)
    {
        // Stays 1 until the tape event arrives, so INIT is asked for once and not on each frame.
        m_linesToSwitch = 1;
        if (m_tapeCase)
            playUITapeLabel(String8("INIT"), false);
    }
    // A line ending at beat 20 goes once the beat passes 22. If the next one starts after 28, the
    // group hides and that line waits for its own reveal.
    if (m_curLine && b > m_curLine->getEndPosition() + LINE_LINGER)
    {
        if (n && n->getStartPosition() > m_curLine->getEndPosition() + NEXT_LINE_WINDOW)
        {
            m_firstDisplay = 1;
            playUITapeLabel(String8("HIDE"), false);
        }
        endCurLine();
    }
    // A line starting at beat 40 is revealed from 36; clearing the flag makes SHOW play once.
    if (m_firstDisplay && n && n->getStartPosition() <= b + REVEAL_LEAD)
    {
        setText(m_nextLineTextBox, n->m_lyricsLine);
        m_firstDisplay = 0;
        playUITapeLabel(String8("SHOW"), false);
    }
    // A finished line's colouring waits for the switch.
    if (!(m_currentClip && m_currentClip->m_islineEnding && m_linesToSwitch))
    {
        // Several syllables may have started since the last frame, so the loop runs on to the
        // latest. The length restarts after a line's last syllable, so it covers the current line
        // up to and including m_currentClip.
        while (!m_lyricClipKaraoke.empty() && m_lyricClipKaraoke[0]->getStartPosition() < b)
        {
            if (m_currentClip && m_currentClip->m_islineEnding)
                m_lenKaraokeLine = 0;
            m_currentClip = m_lyricClipKaraoke[0];
            m_lenKaraokeLine += m_currentClip->m_lyricsLine.getLen();
            m_lyricClipKaraoke.removeAt(0);
        }
    }
    if (!m_curLine && m_lyricClipSentence.empty())
    {
        playUITapeLabel(String8("HIDE"), false);
        return;
    }
    colour(b);
}

bool QK_UIWidgetGroupHUD_Lyrics::syllableColouring(const LyricClip& syllable, u32 lenKaraokeLine, f32 beat, s32& index,
                                                   f32& fraction)
{
    const f32 s = syllable.getStartPosition();
    f32 e = syllable.getEndPosition();
    // A last syllable from beat 10 to 11 is fully coloured at 10.8. Shorter ones are left alone,
    // which keeps the end after the start.
    if (syllable.m_islineEnding && e > s + SHORTEN_ABOVE)
        e -= LINE_END_SHORTENING;
    // Guards the division below.
    if (e == s)
        return false;
    const s32 length = s32(syllable.m_lyricsLine.getLen());
    f32 r = (beat - s) / (e - s);
    r = r < 0.0f ? 0.0f : r > 1.0f ? 1.0f : r;
    const f32 x = r * f32(length);
    const f32 whole = std::floor(x);
    // For "Hello " then "world", the length is 11 at the second syllable. Halfway through it x is
    // 2.5, so the index is 2 + 11 - 5 = 8, the "r", with fraction 0.5.
    index = s32(whole) + s32(lenKaraokeLine) - length;
    fraction = x - whole;
    return true;
}

void QK_UIWidgetGroupHUD_Lyrics::colour(f32 b)
{
    if (!m_curLine || !m_currentClip || m_currentClip->getStartPosition() > b)
        return;
    s32 k = 0;
    f32 f = 0.0f;
    FontText* text = QK_UIWidgetGroupHUD_LyricsImpl::firstText(m_currLineTextBox);
    if (!text || !syllableColouring(*m_currentClip, m_lenKaraokeLine, b, k, f))
        return;
    const s32 lineLength = s32(m_curLine->m_lyricsLine.getLen());
    // When the line's last syllable is complete, k equals the line's length: nothing is set here
    // and the loop below fills the whole line.
    if (k >= 0 && k < lineLength)
        text->setCurrentColorisationRatio(u32(k), f);
    // Earlier characters are filled again on each call, because one frame can jump past several of
    // them.
    for (s32 i = 0; i < k && i < lineLength; ++i)
        text->setCurrentColorisationRatio(u32(i), 1.0f);
}

} // namespace QAN
