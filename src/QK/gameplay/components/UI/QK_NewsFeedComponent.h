#pragma once

#include "QK/gameplay/components/UI/QK_UIWidgetGroup.h"
#include "core/Types.h"
#include "core/container/vector.h"
#include "core/strings/LocalisationId.h"

namespace QAN
{

class QK_Dancercard;
class UITextBox;

// The menus' news ticker: after more than ten seconds of quiet it draws one
// news text (never the one shown last, when there is a choice), fills the
// first player's statistics into a progression news, scrolls it once
// across the element flagged "UI_TXT_FEED", then hides it and waits again.
class QK_NewsFeedComponent : public QK_UIWidgetGroup
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_NewsFeedComponent, QK_UIWidgetGroup)
    QAN_DECLARE_CREATION()

public:
    static constexpr f32 IDLE_SECONDS = 10.0f;
    // The news naming the card's favourite song, skipped without one.
    static constexpr u32 FAVORITE_SONG_NEWS = 6391;
    // The last news shown by any feed; none at first.
    static u32 s_lastNewsIdx;

    ~QK_NewsFeedComponent() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void Update(f32 dt) override;
    void onBecomeActive() override;

    void startNews();
    void stopNews();
    // Draws a news among `count` into s_lastNewsIdx; false with none to draw.
    bool pickRandomNews(u32 count, u32 reserved);
    // The text of news `index` among `progressionCount` progression news
    // then the common ones, with the card's values filled in when it is a
    // progression news; false when it cannot be shown this time.
    bool newsText(u32 index, u32 progressionCount, const QK_Dancercard* card, String8& text) const;

    bool isScrolling() const { return m_scrolling; }
    f32 getTimer() const { return m_timer; }

    // A news record this feed only clears; none in this game.
    void* m_news = nullptr;
    bool m_inited = false;
    UITextBox* m_textBox = nullptr;
    f32 m_timer = 0.0f;
    bool m_scrolling = false;
};

class QK_NewsFeedComponent_Template : public QK_UIWidgetGroup_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_NewsFeedComponent_Template, QK_UIWidgetGroup_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_NewsFeedComponent::GetClassCRCStatic(); }

    vector<LocalisationId> m_commonNews;
    vector<LocalisationId> m_progressionNews;
};

} // namespace QAN
