/*
 * Fills the high-score page and steps it through the versions of the current song. Entering
 * collects the text boxes and the cover from the child actors, builds the list of versions in
 * m_songs and writes the entry at m_songIdx. A scroll moves that index and starts a tape; the
 * tape's cue then calls back to redraw the page, and its stop gives input back. The widgets and
 * the list must both be in place before the page data is written. m_blockInputs and
 * m_scrollTapePlayer tie a running scroll to the stop that ends it.
 */
#include "QK/gameplay/components/UI/QK_UIPage_Leaderboard.h"

#include "QK/gameplay/Events/QK_UIMenuChoiceEvents.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_HighScoreManager.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Managers/QK_SongGameModeLocale.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "QK/gameplay/components/UI/QK_UIPage_CVF_Base.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CVFArrow.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverLeaderboard.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_RacelinePlayer.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/tapes/clips/GameplayEventClip.h"
#include "gameplay/Components/UI/UITextBox.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Leaderboard)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Leaderboard_Template)
QAN_IMPLEMENT_CREATION(QK_UIPage_Leaderboard, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIPage_Leaderboard_Template, mId_Serialization)

ActorComponent* QK_UIPage_Leaderboard_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIPage_Leaderboard();
}

namespace QK_UIPage_LeaderboardImpl
{

// A score of the song's maximum shows as that many stars.
constexpr f64 s_scorePerStarRatio = 13333.0;

void setText(UITextBox* box, const String8& text)
{
    if (box)
        box->setText(text, 1);
}

} // namespace QK_UIPage_LeaderboardImpl

QK_UIPage_Leaderboard::~QK_UIPage_Leaderboard() = default;

void QK_UIPage_Leaderboard::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIPage);
}

// ---------------------------------------------------------------- entering

void QK_UIPage_Leaderboard::onEnterBegin()
{
    // Pointers from an earlier entering are dropped first, so a line, title or cover that has no
    // widget this time stays null and is skipped when the page is written.
    m_cover = nullptr;
    m_titleTextBox = m_artistTextBox = nullptr;
    for (HighScoreLine& line : m_scoreLines)
        line = HighScoreLine();
    static const StringID s_lineTags[LINES] = {StringID("line0"), StringID("line1"), StringID("line2"),
                                               StringID("line3"), StringID("line4")};
    static const StringID s_titleTag("title");
    if (const Actor* actor = GetActor())
        for (const ObjectRef& ref : actor->getChildrenBindHandler().getChildren())
        {
            Actor* child = DynamicCast<Actor>(ref.getObject());
            if (!child)
                continue;
            // A child with this component is taken as the cover and is not tested against the line
            // and title tags. If several children carry it, the last one is kept.
            if (auto* cover = child->GetComponent<QK_UIWidgetGroupMenu_CoverLeaderboard>())
            {
                m_cover = cover;
                continue;
            }
            QK_UIWidgetGroupMenu* widget = child->GetComponent<QK_UIWidgetGroupMenu>();
            if (!widget)
                continue;
            // The tag picks the row: "line0" fills m_scoreLines[0], which shows place 1, and
            // "line4" fills m_scoreLines[4], which shows place 5.
            for (u32 line = 0; line < LINES; ++line)
                if (widget->m_tag == s_lineTags[line])
                    initWidgetScoreLine(widget, line);
            if (widget->m_tag == s_titleTag)
            {
                m_artistTextBox = widget->GetUITextBox(String8("artistname"));
                m_titleTextBox = widget->GetUITextBox(String8("titlename"));
            }
        }
    // The index goes back to 0 so the page opens on the first entry. The write comes last because
    // it needs both the new list and the text boxes found above.
    m_songIdx = 0;
    fillSongList();
    updatePageData();
    if (m_cover)
    {
        // Its normal look, without reacting to the pointer.
        m_cover->setEnable(false);
        m_cover->playUITapeLabel(String8("ENABLED"), false);
    }
    // Makes the next Update set the arrows again, for the list just built.
    m_inited = 0;
    m_scrollTapePlayer = nullptr;
    QK_UIPage::onEnterBegin();
}

void QK_UIPage_Leaderboard::initWidgetScoreLine(QK_UIWidgetGroupMenu* widget, u32 line)
{
    // The index is checked before it reaches the array. The boxes are stored as they come, since
    // updatePageData tests each one before writing to it.
    if (!widget || line >= LINES)
        return;
    HighScoreLine& l = m_scoreLines[line];
    l.m_place = widget->GetUITextBox(String8("place"));
    l.m_name = widget->GetUITextBox(String8("name"));
    l.m_score = widget->GetUITextBox(String8("score"));
    l.m_stars = widget->GetUITextBox(String8("stars"));
}

void QK_UIPage_Leaderboard::fillSongList()
{
    // Cleared before the early return, so that without a current song the list is empty and
    // updatePageData takes its empty-page path.
    m_songs.clear();
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_SongDatabaseEntry* current = game ? game->getCurrentSongEntry() : nullptr;
    if (!current)
        return;
    // The children, the song itself, then the first and last swapped: the
    // song comes first and its first child last.
    vector<const QK_SongDatabaseEntry*> list;
    for (u32 i = 0; i < current->m_childs.size(); ++i)
        list.push_back(current->m_childs[i]);
    list.push_back(current);
    // With children A, B, C and song S the list goes from A, B, C, S to S, B, C, A. Without
    // children it holds S alone and the swap changes nothing; it is never empty here, so both
    // indices are valid.
    std::swap(list[0], list[list.size() - 1]);
    for (const QK_SongDatabaseEntry* song : list)
    {
        const QK_SongDescTemplate* desc = song ? song->getDescriptor() : nullptr;
        if (!desc)
            continue;
        // The modes of one song are added together, in enum order, so scrolling goes through a
        // song's versions before it reaches the next song.
        for (u32 m = SongGameMode_Classic; m <= SongGameMode_OnStage; ++m)
        {
            const SongGameMode mode = SongGameMode(m);
            const QK_SongDescTemplate::GameModeDesc* modeDesc = desc->getGameModeDesc(mode);
            if (!modeDesc || mode == SongGameMode_PartyMaster || song->getGameModeStatus(mode) != SGM_Status_Available)
                continue;
            // Sub-flags are kept for the classic mode and are 0 for the others. They are part of
            // the key of the high-score lookup, so changing them here changes which table is
            // shown.
            m_songs.push_back({song, mode, mode == SongGameMode_Classic ? modeDesc->m_subFlags : 0u});
        }
    }
}

void QK_UIPage_Leaderboard::updatePageData()
{
    using namespace QK_UIPage_LeaderboardImpl;
    // Without a current song or a playable version the page shows empty
    // lines and the default cover rather than reading past its list.
    const SongEntry* entry = m_songIdx < m_songs.size() ? &m_songs[m_songIdx] : nullptr;
    // A non-null desc implies a non-null entry, which is why the code below may read entry->m_mode
    // after testing desc alone.
    const QK_SongDescTemplate* desc = entry && entry->m_songEntry ? entry->m_songEntry->getDescriptor() : nullptr;
    const QK_HighScoreManager* highScores = QK_HighScoreManager::getptr();
    const QK_HighScoreManager::Score* scores =
            desc && highScores ? highScores->getHighScores(StringID(desc->getMapName()).getId(), entry->m_mode,
                                                           entry->m_subFlags)
                               : nullptr;
    // The rows index the score table directly, so a non-null table must hold at least LINES
    // entries.
    for (u32 n = 0; n < LINES; ++n)
    {
        HighScoreLine& line = m_scoreLines[n];
        String8 text;
        text.setTextFormat("%d", int(n + 1));
        setText(line.m_place, text);
        const QK_HighScoreManager::Score* score = scores ? &scores[n] : nullptr;
        if (line.m_name)
        {
            // A name typed by a player, shown as it stands.
            if (score && score->m_name[0])
            {
                // One byte longer than the stored name and filled with zeros, so a name that uses
                // all NAME_BYTES is still terminated.
                char name[QK_HighScoreManager::NAME_BYTES + 1] = {};
                for (u32 i = 0; i < QK_HighScoreManager::NAME_BYTES; ++i)
                    name[i] = score->m_name[i];
                line.m_name->setPlainText(String8(name));
            }
            else
                setText(line.m_name, String8("---"));
        }
        // A missing table and a stored score of 0 both end up as 0 points and show "---".
        const u32 points = score ? score->m_score : 0;
        if (points)
            text.setTextFormat("%d", int(points));
        else
            text = String8("---");
        setText(line.m_score, text);
        String8 stars("");
        // The division is done in f64 and then narrowed: 40000 points give 40000 / 13333 =
        // 3.00008, just above 3 and not just below it. One icon tag is appended for each star.
        for (u32 s = getNumStars(f32(points / s_scorePerStarRatio)); s > 0; --s)
            stars += String8("[icon:STAR]");
        setText(line.m_stars, stars);
    }
    setText(m_artistTextBox, desc ? desc->m_artist : String8(""));
    setText(m_titleTextBox, desc ? desc->m_title : String8(""));
    if (!m_cover)
        return;
    if (UITextBox* mode = m_cover->GetUITextBox(String8("TXT_MAP_MODE")))
    {
        if (desc)
            mode->setLoc(getSongGameModeLocale(entry->m_mode, entry->m_subFlags & 0xFFu, desc->m_difficulty));
        else
            mode->setText(String8("---"), 1);
    }
    if (UITextBox* difficulty = m_cover->GetUITextBox(String8("TXT_MAP_DIFFICULTY")))
    {
        if (desc)
            difficulty->setLoc(getDifficultyLocale(desc->m_difficulty));
        else
            difficulty->setText(String8(""), 1);
    }
    m_cover->setAssociatedCover(desc ? entry->m_songEntry : nullptr, entry ? entry->m_mode : SongGameMode_Max);
}

// ---------------------------------------------------------------- scrolling

void QK_UIPage_Leaderboard::scroll(int step, const char* tape)
{
    const u32 count = m_songs.size();
    // This must come before m_blockInputs is set: with no tape started, no stop would arrive to
    // clear it.
    if (count < 2)
        return;
    m_blockInputs = 1;
    // Only the sign of step counts. With three entries, left from 0 goes to 2 and right from 2
    // goes to 0.
    m_songIdx = step < 0 ? (m_songIdx == 0 ? count - 1 : m_songIdx - 1) : (m_songIdx + 1 >= count ? 0 : m_songIdx + 1);
    // Forgotten before the new tape starts, so if starting it stops an earlier one, that stop no
    // longer matches in onStop and cannot release input too early.
    m_scrollTapePlayer = nullptr;
    const TapePlayer* player = playPageAnim(String8(tape), Transition_Max, false);
    if (player)
    {
        m_scrollTapePlayer = player;
        return;
    }
    // A page without that tape shows the new entry at once and takes input
    // again (its stop was reported before the player was known).
    updatePageData();
    m_blockInputs = 0;
}

void QK_UIPage_Leaderboard::scrollLeft()
{
    scroll(-1, "PREVIOUS");
}

void QK_UIPage_Leaderboard::scrollRight()
{
    scroll(1, "NEXT");
}

void QK_UIPage_Leaderboard::onGameplayEventStart(const TapePlayer* /*player*/, const GameplayEventClip* clip,
                                                 Actor* /*actor*/)
{
    // m_songIdx already points at the new entry when the cue arrives, so redrawing is all that is
    // left to do.
    if (clip && s32(clip->m_eventType) == s_dataChangeEvent)
        updatePageData();
}

void QK_UIPage_Leaderboard::onStop(const void* player)
{
    QK_UIPage::onStop(player);
    // Other tapes of the page stop through here too, and only the scroll's own tape may release
    // input. The null test keeps a null player from matching while no scroll is running.
    if (player && player == m_scrollTapePlayer)
    {
        m_blockInputs = 0;
        m_scrollTapePlayer = nullptr;
    }
}

void QK_UIPage_Leaderboard::onEvent(Event* event)
{
    QK_UIPage::onEvent(event);
    if (const auto* arrow = DynamicCast<QK_UIArrowSelected>(event))
    {
        m_scrollTapePlayer = nullptr;
        if (arrow->m_arrowType == QK_UIArrowSelected::CVF_ARROW_LEFT)
            scrollLeft();
        else if (arrow->m_arrowType == QK_UIArrowSelected::CVF_ARROW_RIGHT)
            scrollRight();
    }
}

void QK_UIPage_Leaderboard::DPadGoLeft()
{
    scrollLeft();
}

void QK_UIPage_Leaderboard::DPadGoRight()
{
    scrollRight();
}

bool QK_UIPage_Leaderboard::dispatchInput(QK_PlayerId player, const StringID& action, PadType padType)
{
    // The base decides first: an input it refuses scrolls nothing.
    if (!QK_UIPage::dispatchInput(player, action, padType))
        return false;
    // L and R work for PLAYER_0 alone. The result is true whether or not a scroll was started.
    if (player == PLAYER_0 && action.getId() == QK_UIPage_CVF_Base::s_buttonL)
        scrollLeft();
    else if (player == PLAYER_0 && action.getId() == QK_UIPage_CVF_Base::s_buttonR)
        scrollRight();
    return true;
}

void QK_UIPage_Leaderboard::Update(f32 dt)
{
    QK_UIPage::Update(dt);
    // The rest runs once per entering, because onEnterBegin clears the flag.
    if (m_inited)
        return;
    m_inited = 1;
    // The same limit of two entries as in scroll, so the arrows show just when they can move
    // something.
    const bool arrows = m_songs.size() >= 2;
    if (const Actor* actor = GetActor())
        for (const ObjectRef& ref : actor->getChildrenBindHandler().getChildren())
        {
            Actor* child = DynamicCast<Actor>(ref.getObject());
            if (auto* arrow = child ? child->GetComponent<QK_UIWidgetGroupMenu_CVFArrow>() : nullptr)
            {
                arrow->setEnable(arrows);
                arrow->showWidget(arrows ? View::MASKID_ALL : View::MASKID_NONE);
            }
        }
}

} // namespace QAN
