#pragma once

// Remotes and cursor-handler actors shared by the tests of the menus' cursors.

#include "QK/gameplay/components/UI/QK_UIArrowCursorHelper.h"
#include "QK/gameplay/components/UI/QK_UICursorHandler.h"
#include "QK/gameplay/components/UI/QK_UIHandCursorHelper.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/actors/Actor.h"

namespace QAN::CursorTestSupport
{

// Four connected remotes whose pointers the test sets.
class Pointers : public InputAdapter
{
public:
    Pointers()
    {
        initialize();
        for (u32 pad = 0; pad < 4; ++pad)
            setPadConnected(pad, true);
    }
    u32 getMaxPadCount() override { return 4; }
    void getPointer(u32 pad, Vec3d& out) override
    {
        if (pad < 4)
            out = m_pointer[pad];
    }
    Vec3d m_pointer[4] = {};
};

// An actor carrying a cursor handler, an arrow helper and, when asked, a hand
// helper; loaded, so that it registers with the module manager.
struct CursorActor
{
    Actor* m_actor = nullptr;
    QK_UICursorHandler* m_handler = nullptr;
    QK_UIArrowCursorHelper* m_arrow = nullptr;
    QK_UIHandCursorHelper* m_hand = nullptr;
};

inline CursorActor makeCursorActor(bool withHand)
{
    CursorActor made;
    made.m_actor = new (MemoryId::mId_Gameplay) Actor();
    made.m_handler = new (MemoryId::mId_Gameplay) QK_UICursorHandler();
    made.m_actor->AddComponent(made.m_handler, 0);
    made.m_arrow = new (MemoryId::mId_Gameplay) QK_UIArrowCursorHelper();
    made.m_actor->AddComponent(made.m_arrow, 0);
    if (withHand)
    {
        made.m_hand = new (MemoryId::mId_Gameplay) QK_UIHandCursorHelper();
        made.m_actor->AddComponent(made.m_hand, 0);
    }
    made.m_handler->onActorLoaded(HotReloadType(0));
    return made;
}

// Unregisters a handler actor from the module manager and deletes it.
inline void destroyCursorActor(Actor* actor)
{
    if (auto* handler = actor->GetComponent<QK_UICursorHandler>())
        handler->onStartDestroy();
    deleteCategory(actor);
}

} // namespace QAN::CursorTestSupport
