#pragma once

#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD.h"
#include "core/container/vector.h"
#include "core/strings/String8.h"
#include "engine/tapes/TapePlayer.h"

namespace QAN
{

class LyricClip;
class UITextBox;

// The song's lyrics in karaoke style: the timeline's syllables are glued into
// lines and queued; a current line fills with the song's lyrics colour as
// each syllable is sung, the next line waits under it and a transition line
// serves the slide between them. The switch to the next line is asked by
// playing "INIT" and done when one of the group's tapes reaches a
// SetLyricsText gameplay event, so the animation decides its moment. All
// timing is on the gameplay music score's beat.
class QK_UIWidgetGroupHUD_Lyrics : public QK_UIWidgetGroupHUD, public TapePlayerObserver
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupHUD_Lyrics, QK_UIWidgetGroupHUD)
    QAN_DECLARE_CREATION()

public:
    // A line is shown as next only when it starts less than this after the
    // previous one ends (beats).
    static constexpr f32 NEXT_LINE_WINDOW = 8.0f;
    // The transition starts when the next line is at most this far (seconds).
    static constexpr f32 TRANSITION_LEAD = 0.5f;
    // The current line goes once the beat is this far past its end.
    static constexpr f32 LINE_LINGER = 2.0f;
    // A line waiting to be revealed shows this many beats ahead.
    static constexpr f32 REVEAL_LEAD = 4.0f;
    // A line's last syllable, when longer than SHORTEN_ABOVE, completes its
    // colouring this many beats early.
    static constexpr f32 LINE_END_SHORTENING = 0.2f;
    static constexpr f32 SHORTEN_ABOVE = 0.2001f;

    QK_UIWidgetGroupHUD_Lyrics();
    ~QK_UIWidgetGroupHUD_Lyrics() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void onEvent(Event* event) override;
    void Update(f32 dt) override;
    void onBecomeActive() override;
    void onBecomeInactive() override;
    void onElementsReady() override;
    void onStartDestroy() override;

    void onGameplayEventStart(const TapePlayer* player, const GameplayEventClip* clip, Actor* actor) override;

    void setText(UITextBox* box, const String8& text);
    void resetTextBoxs();
    void endCurLine();
    void switchLines();
    void initializeLyricsColor();

    // Which character of the current line the sung syllable colours at
    // `beat` (`index`, may be negative before the line's first) and how far
    // (`fraction`); false for a syllable of no length, which is not
    // coloured. `lenKaraokeLine`: the line's length up to and including
    // the syllable. Bytes of the texts.
    static bool syllableColouring(const LyricClip& syllable, u32 lenKaraokeLine, f32 beat, s32& index, f32& fraction);
    // The gameplay score's current local beat.
    static f32 currentBeat();

    const LyricClip* getCurLine() const { return m_curLine; }
    u32 getQueuedLineCount() const { return m_lyricClipSentence.size(); }

    vector<LyricClip*> m_lyricClipSentence;
    vector<LyricClip*> m_lyricClipKaraoke;
    u32 m_lenKaraokeLine = 0;
    LyricClip* m_curLine = nullptr;
    int m_firstDisplay = 1;
    int m_isPlayingTransition = 0;
    int m_linesToSwitch = 0;
    String8 m_sentence;
    f32 m_sentenceStartTime = 0.0f;
    UITextBox* m_currLineTextBox = nullptr;
    UITextBox* m_nextLineTextBox = nullptr;
    UITextBox* m_transitionLineTextBox = nullptr;
    LyricClip* m_currentClip = nullptr;

private:
    void syllable(LyricClip* clip);
    void clearAll();
    void forgetLines();
    void observeTapes(bool on);
    void listen(bool on);
    void colour(f32 beat);

    bool m_observing = false;
    bool m_listening = false;
};

class QK_UIWidgetGroupHUD_Lyrics_Template : public QK_UIWidgetGroupHUD_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupHUD_Lyrics_Template, QK_UIWidgetGroupHUD_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupHUD_Lyrics::GetClassCRCStatic(); }
};

} // namespace QAN
