/*
 * Shows one random news text at a time as a ticker, with an idle wait between two of them. Update
 * runs the cycle: it finds the text box, waits, calls startNews, then watches the box's scroll
 * type and calls stopNews when the scroll is over. The template's two lists are drawn from as one
 * range, progression news first and common news after; startNews and newsText must agree on that
 * split. Progression news takes part only when the first player has a dancer card, whose figures
 * fill its text.
 */
#include "QK/gameplay/components/UI/QK_NewsFeedComponent.h"

#include "QK/gameplay/Managers/QK_Dancercard.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_Player.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Managers/QK_SongGameMode.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "core/Log.h"
#include "core/math/Seeder.h"
#include "core/memory/Memory.h"
#include "QK/gameplay/components/UI/QK_TickerScroll.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/localisation/LocalisationManager.h"
#include "gameplay/Components/UI/UITextBox.h"

#include <new>

namespace QAN
{

// Shared by all feeds and kept when one becomes inactive, so a feed that comes back does not
// repeat the last item. The start value matches no real index.
u32 QK_NewsFeedComponent::s_lastNewsIdx = 0xFFFFFFFFu;

QAN_IMPLEMENT_CREATION(QK_NewsFeedComponent, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_NewsFeedComponent_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_NewsFeedComponent)
QAN_IMPLEMENT_SERIALIZE(QK_NewsFeedComponent_Template)

QK_NewsFeedComponent::~QK_NewsFeedComponent() = default;

void QK_NewsFeedComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIWidgetGroup);
}

void QK_NewsFeedComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIWidgetGroup_Template);
    QAN_SERIALIZE_CONTAINER(m_commonNews);
    QAN_SERIALIZE_CONTAINER(m_progressionNews);
}

ActorComponent* QK_NewsFeedComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_NewsFeedComponent();
}

// Forgets the text box as well as the timer, so Update looks it up again after each activation.
void QK_NewsFeedComponent::onBecomeActive()
{
    QK_UIWidgetGroup::onBecomeActive();
    m_timer = 0.0f;
    m_scrolling = false;
    m_inited = false;
    m_textBox = nullptr;
    m_news = nullptr;
    playUITapeLabel(String8("INIT"), false);
}

void QK_NewsFeedComponent::Update(f32 dt)
{
    QK_UIWidgetGroup::Update(dt);
    if (!m_inited)
    {
        // Tried again each frame until the box is found; it stays hidden until the first news is
        // ready.
        if (UITextBox* box = GetUITextBox(String8("UI_TXT_FEED")))
        {
            m_textBox = box;
            m_textBox->setIsVisible(0);
            m_inited = true;
        }
    }
    // Also runs during a scroll, but stopNews sets it back to 0, so the idle wait counts from the
    // end of the scroll.
    m_timer += dt;
    if (m_scrolling)
    {
        if (!m_textBox || m_textBox->m_textArea.getScrollType() == TEXT_AUTOSCROLL_NONE)
            stopNews();
    }
    else if (m_timer > IDLE_SECONDS)
    {
        startNews();
    }
}

bool QK_NewsFeedComponent::pickRandomNews(u32 count, u32 /*reserved*/)
{
    if (count == 0)
        return false;
    Seeder& seeder = Seeder::getSharedSeeder();
    u32 drawn = seeder.GetU32(count - 1);
    // Draws again until the item differs from the last one. With a single item no other index
    // exists and the loop would not end, hence the count test.
    while (drawn == s_lastNewsIdx && count > 1)
        drawn = seeder.GetU32(count - 1);
    s_lastNewsIdx = drawn;
    return true;
}

// False means there is nothing fit to show for this index, and the caller skips the turn.
bool QK_NewsFeedComponent::newsText(u32 index, u32 progressionCount, const QK_Dancercard* card, String8& text) const
{
    const auto* t = DynamicCast<QK_NewsFeedComponent_Template>(getTemplate());
    if (!t)
        return false;
    const bool progression = index < progressionCount;
    // With 3 progression and 5 common items, index 4 is common item 1. For a progression index the
    // subtraction wraps, but the result is then not used.
    const u32 common = index - progressionCount;
    if (progression ? index >= t->m_progressionNews.size() : common >= t->m_commonNews.size())
        return false;
    const LocalisationId id = progression ? t->m_progressionNews[index] : t->m_commonNews[common];
    const LocalisationManager* texts = LocalisationManager::getptr();
    text = texts ? texts->getText(id, nullptr) : String8();
    // Common news is shown as it is written; the values below come from the card.
    if (!progression || !card)
        return true;
    LocalisationManager::insertTextValue(text, String8("PLAYER_KCAL_COUNT"), s32(card->m_calorieBurned));
    LocalisationManager::insertTextValue(text, String8("ACTIVEDANCER_PLAYEDSONG_COUNT"),
                                         s32(card->getAllSongsNbPlayed()));
    LocalisationManager::insertTextValue(text, String8("TIMEINSWEATMODE"),
                                         s32(card->m_totalTimePlayedInSweat.getMinutes()));
    LocalisationManager::insertTextValue(text, String8("STARSOWNED"), s32(card->m_totalStarsEarnedNoSweat));
    if (id != LocalisationId(FAVORITE_SONG_NEWS))
        return true;
    const u64 favorite = card->getFavoriteSongId();
    const QK_SongDatabase* songs = QK_SongDatabase::getptr();
    const QK_SongDatabaseEntry* entry =
            favorite == QK_Dancercard::NO_SONG_ID || !songs
                    ? nullptr
                    : songs->getSongEntry(favorite, SongGameMode_Max, SongVersion_Any);
    const QK_SongDescTemplate* desc = entry ? entry->getDescriptor() : nullptr;
    // Without a known favorite song the text would lack its title and artist, so the item is
    // refused.
    if (!desc)
        return false;
    LocalisationManager::insertTextValue(text, String8("ACTIVEDANCER_MOSTPLAYEDSONGNAME"), desc->m_title);
    LocalisationManager::insertTextValue(text, String8("ACTIVEDANCER_MOSTPLAYEDSONGARTIST"), desc->m_artist);
    return true;
}

void QK_NewsFeedComponent::startNews()
{
    QK_GameManager* game = QK_GameManager::getptr();
    const QK_Player* player = game ? game->getPlayerById(PLAYER_0) : nullptr;
    const QK_Dancercard* card = player ? game->getDancercard(player->m_dancercardID) : nullptr;
    // Reset before any early return, so a failed try waits a whole idle period instead of being
    // repeated on the next frame.
    m_timer = 0.0f;
    const auto* t = DynamicCast<QK_NewsFeedComponent_Template>(getTemplate());
    // Without a card the progression count is 0, and the drawn index then points straight into the
    // common list.
    const u32 progression = card && t ? u32(t->m_progressionNews.size()) : 0;
    const u32 common = t ? u32(t->m_commonNews.size()) : 0;
    // With no news listed there is nothing to draw: the feed stays idle.
    if (!m_textBox || !pickRandomNews(progression + common, 0))
        return;
    String8 text;
    // The refused index is already stored as the last one, so the next try draws another item if
    // there is one.
    if (!newsText(s_lastNewsIdx, progression, card, text))
        return;
    FontTextArea& area = m_textBox->m_textArea;
    area.setText(text);
    m_textBox->setIsVisible(1);
    scrollTickerOnceFromTheRight(area);
    playUITapeLabel(String8("ENABLE"), false);
    // From here Update waits for the scroll type to return to none; the early returns above leave
    // the feed idle.
    m_scrolling = true;
    if (GetActor())
        QAN_LOG_INFO("news feed '%s': news %u shown", GetActor()->getUserFriendly().cStr(), s_lastNewsIdx);
}

void QK_NewsFeedComponent::stopNews()
{
    playUITapeLabel(String8("DISABLE"), false);
    m_timer = 0.0f;
    m_scrolling = false;
}

} // namespace QAN
