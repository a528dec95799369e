#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/strings/String8.h"

namespace QAN
{

struct QK_ShopProduct;
class UnlockAdapter;

// A song (or an avatar) unlocked online, or a mash-up the month makes free.
struct QK_UnlockableContent
{
    enum ContentType : u32
    {
        ContentMap = 0,
        ContentAvatar = 1,
    };
    QK_UnlockableContent() = default;
    QK_UnlockableContent(ContentType type, const String8& name, u32 flag, u32 difficulty)
        : m_type(type), m_name(name), m_flag(flag), m_difficulty(difficulty)
    {
    }
    String8 getName() const { return m_name; }

    ContentType m_type = ContentMap;
    String8 m_name;
    u32 m_flag = 0;
    u32 m_difficulty = 1;
};

// The month's free mash-ups, built once the player has gone online: every
// locked mash-up the game configuration dates is handed to the unlock
// adapter, which offers those whose yearly month runs today on the online
// clock. Without a network the refresh waits; without an online date the
// fetch never ends and the list stays empty.
class QK_UnlockablesManager
{
public:
    enum State : u32
    {
        State_Initialized = 0,
        State_Ready_Do = 1,
        State_Refresh_Entry = 2,
        State_Refresh_Do = 3,
    };

    virtual ~QK_UnlockablesManager() = default;

    static void create();
    static void destroy();
    static QK_UnlockablesManager* getptr() { return s_instance; }

    // Asked by the online log-in right after it connects.
    void refresh() { m_CurrentState = State_Refresh_Entry; }
    void update(f32 dt);
    const vector<QK_UnlockableContent>& getUnlockedFreeMashups() const { return m_unlockedFreeMashups; }
    // Songs and avatars the player's account unlocked online.
    const vector<QK_UnlockableContent>& getUnlockedContents() const { return m_unlockedContents; }
    bool isReady() const { return m_CurrentState == State_Ready_Do; }
    // The shop's ordering key of a product (lower first): the adapter's,
    // when it has one, else by the product's mode, a free mash-up by its
    // release month.
    s32 getSKUItemHighlightPosition(const QK_ShopProduct* product) const;
    // The adapter the manager asks; the engine's when none is set.
    void setAdapter(UnlockAdapter* adapter) { m_adapter = adapter; }

    State m_CurrentState = State_Initialized;
    vector<QK_UnlockableContent> m_unlockedFreeMashups;
    vector<QK_UnlockableContent> m_unlockedAvatars;
    vector<QK_UnlockableContent> m_unlockedContents;

private:
    virtual void onDestroy() {}
    UnlockAdapter* adapter() const;

    UnlockAdapter* m_adapter = nullptr;

    static QK_UnlockablesManager* s_instance;
};

} // namespace QAN
