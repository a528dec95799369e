#pragma once

#include "QK/gameplay/Managers/MenuAssets/IMenuAssetsClient.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Cover.h"
#include "engine/actors/ActorRef.h"

#include <memory>

namespace QAN
{

class QK_AvatarContainer;

// One favourite-song picture of a dancer-card cover: asks for the song's
// cover picture and shows it on its element once ready.
class QK_UIWidgetGroupMenu_Cover_Dancercard_FavoriteMap : public IMenuAssetsClient
{
public:
    QK_UIWidgetGroupMenu_Cover_Dancercard_FavoriteMap() = default;
    ~QK_UIWidgetGroupMenu_Cover_Dancercard_FavoriteMap() override;
    QK_UIWidgetGroupMenu_Cover_Dancercard_FavoriteMap(const QK_UIWidgetGroupMenu_Cover_Dancercard_FavoriteMap&) = delete;
    QK_UIWidgetGroupMenu_Cover_Dancercard_FavoriteMap&
    operator=(const QK_UIWidgetGroupMenu_Cover_Dancercard_FavoriteMap&) = delete;

    void assetNotify(const QK_MenuAsset* asset) override;
    void load(u64 songId, Actor* target);
    // The default "dancercard" picture, for a slot without a song.
    void loadDefault(Actor* target);
    void release();

    Actor* m_target = nullptr;
    QK_MenuAsset* m_menuAsset = nullptr;
};

// The flag of a dancer-card cover: hidden while its picture prepares, shown
// once it is ready.
class QK_UIWidgetGroupMenu_Cover_Dancercard_Flag : public IMenuAssetsClient
{
public:
    QK_UIWidgetGroupMenu_Cover_Dancercard_Flag() = default;
    ~QK_UIWidgetGroupMenu_Cover_Dancercard_Flag() override;
    QK_UIWidgetGroupMenu_Cover_Dancercard_Flag(const QK_UIWidgetGroupMenu_Cover_Dancercard_Flag&) = delete;
    QK_UIWidgetGroupMenu_Cover_Dancercard_Flag& operator=(const QK_UIWidgetGroupMenu_Cover_Dancercard_Flag&) = delete;

    void assetNotify(const QK_MenuAsset* asset) override;
    // Asks for the flag picture of a country code; a code that is no
    // country code asks for nothing (the element keeps its own picture).
    void load(const String8& countryCode, Actor* target);
    void release();

    Actor* m_target = nullptr;
    QK_MenuAsset* m_menuAsset = nullptr;
};

// A cover of the dancer-card list: one user card (name, flag, avatar, dance
// style, calories, online score, star gauge, three favourite songs), or the
// cover that starts a new card (the count of cards). It holds its own
// pictures and avatar.
class QK_UIWidgetGroupMenu_Cover_Dancercard : public QK_UIWidgetGroupMenu_Cover
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_Cover_Dancercard, QK_UIWidgetGroupMenu_Cover)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 FAVORITE_MAP_COUNT = 3;
    // Text shown for an online score of 1000 or more; the calorie unit.
    static constexpr u32 LOCID_ONLINESCORE_MAX = 8715;
    static constexpr u32 LOCID_CALORIE_UNIT = 9482;
    // The average score from which the star gauge is full.
    static constexpr f32 STAR_GAUGE_FULL_SCORE = 0.75f;
    static constexpr const char* STAR_GAUGE_TAPE = "stars_gauge.tape";

    QK_UIWidgetGroupMenu_Cover_Dancercard();
    ~QK_UIWidgetGroupMenu_Cover_Dancercard() override;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void Update(f32 dt) override;
    void onElementsReady() override;
    void onStartDestroy() override;
    void triggerValidate(unsigned int player) override;
    void assetNotify(const QK_MenuAsset* asset) override;

    void setDancercardID(int id) { m_dancercardID = id; }
    // The gauge's share for an average score: full from STAR_GAUGE_FULL_SCORE.
    static f32 starGaugeRatio(f32 averageScore);
    void setStarPercent(f32 averageScore);
    // "%03d" below 1000, else the text of LOCID_ONLINESCORE_MAX.
    void setOnlineRank(int score);
    // "-" for (almost) none, else "%.2f %s" with the unit.
    void setCalorieBurned(f32 calories);
    void setDancercardStyle(u32 horoscope);
    void setAvatar(u64 avatarId);
    // "<user cards>/<most cards>".
    void setDancercardCount();
    void setupFavoriteMap(u32 slot, const String8& flag, u64 songId);
    void resetDefaultFavoriteMap(u32 slot, const String8& flag);
    void setupFlag(const String8& countryCode);
    void releaseFavoriteMap();
    void releaseFlag();

    // The texts the cover shows for those values.
    static String8 onlineRankText(int score);
    static String8 calorieText(f32 calories);

    QK_UIWidgetGroupMenu_Cover_Dancercard_FavoriteMap m_favoriteMap[FAVORITE_MAP_COUNT];
    QK_UIWidgetGroupMenu_Cover_Dancercard_Flag m_flag;
    std::unique_ptr<QK_AvatarContainer> m_avatarContainer;
    // The element whose anchor the avatar stands on: a scene that unloads
    // may destroy it before the cover.
    ActorRef m_avatarAnchorRef;
    int m_dancercardID = -1;

private:
    void releaseAvatar();
};

class QK_UIWidgetGroupMenu_Cover_Dancercard_Template : public QK_UIWidgetGroupMenu_Cover_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_Cover_Dancercard_Template, QK_UIWidgetGroupMenu_Cover_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupMenu_Cover_Dancercard::GetClassCRCStatic(); }
};

} // namespace QAN
