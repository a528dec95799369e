#pragma once

// Remotes and cursor-handler actors shared by the tests of the menus' cursors.

#include "QK/gameplay/QK_PlayerId.h"
#include "QK/gameplay/components/UI/QK_UIArrowCursorHelper.h"
#include "QK/gameplay/components/UI/QK_UICursorHandler.h"
#include "QK/gameplay/components/UI/QK_UIHandCursorHelper.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroup.h"
#include "core/memory/Memory.h"
#include "core/object/IDServer.h"
#include "core/system/ThreadInfo.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/MaterialGraphicComponent.h"
#include "engine/scene/WorldUpdate.h"
#include "gameplay/Components/UI/UITextBox.h"

#include <memory>
#include <vector>

namespace QAN::CursorTestSupport
{

// A 640 x 480 screen.
class Screen : public GFXAdapter
{
public:
    Screen()
    {
        m_screenWidth = 640;
        m_screenHeight = 480;
    }
    const char* getRenderName() override { return "test"; }
};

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

// Actor handles for a test that has none: the helpers reach their cursor
// actors only through them.
struct ScopedIds
{
    ScopedIds()
    {
        m_previousIndex = ThreadInfo::getThreadEngineIndex();
        ThreadInfo::registerThreadEngineIndex(0);
        u32 table[IdServer::ThreadsWithTable] = {256};
        m_ids = std::make_unique<IdServer>(table);
    }
    ~ScopedIds()
    {
        m_ids.reset();
        if (m_previousIndex >= 0)
            ThreadInfo::registerThreadEngineIndex(m_previousIndex);
        else
            ThreadInfo::unregisterThreadEngineIndex();
    }
    std::unique_ptr<IdServer> m_ids;
    s32 m_previousIndex = -1;
};

// A cursor actor as a helper finds it once spawned and loaded: a widget
// group with its elements there (a picture flagged `pictureFlag` and a
// "player_name" text box), visible in every view.
struct CursorWidget
{
    Actor* m_actor = nullptr;
    QK_UIWidgetGroup* m_group = nullptr;
    Actor* m_picture = nullptr;
    MaterialGraphicComponent* m_pictureComponent = nullptr;
    Actor* m_name = nullptr;
    UITextBox* m_nameBox = nullptr;
    std::unique_ptr<WorldUpdateElement> m_element = std::make_unique<WorldUpdateElement>();
    std::unique_ptr<WorldUpdateElement> m_nameElement = std::make_unique<WorldUpdateElement>();

    void addElement(Actor* element, const char* flag)
    {
        QK_UIWidgetElementSpawnInfo& spawned = m_group->m_spawnedElements.emplace_back();
        spawned.m_UIElementActor = element;
        spawned.m_ref = element->getRef();
        spawned.m_flag = String8(flag);
        m_group->m_registeredElements.push_back({element, element->getRef(), String8(flag)});
    }
};

inline std::unique_ptr<CursorWidget> makeCursorWidget(const char* pictureFlag)
{
    auto made = std::make_unique<CursorWidget>();
    made->m_actor = new (MemoryId::mId_Gameplay) Actor();
    made->m_actor->setWorldUpdateElement(made->m_element.get());
    made->m_group = new (MemoryId::mId_Gameplay) QK_UIWidgetGroup();
    made->m_actor->AddComponent(made->m_group, 0);
    made->m_picture = new (MemoryId::mId_Gameplay) Actor();
    made->m_pictureComponent = new (MemoryId::mId_Gameplay) MaterialGraphicComponent();
    made->m_picture->AddComponent(made->m_pictureComponent, 0);
    made->addElement(made->m_picture, pictureFlag);
    made->m_name = new (MemoryId::mId_Gameplay) Actor();
    made->m_name->setWorldUpdateElement(made->m_nameElement.get());
    made->m_nameBox = new (MemoryId::mId_Gameplay) UITextBox();
    made->m_name->AddComponent(made->m_nameBox, 0);
    made->addElement(made->m_name, "player_name");
    made->m_group->m_allElementsReady = true;
    return made;
}

inline void destroyCursorWidget(CursorWidget& widget)
{
    for (Actor* actor : {widget.m_actor, widget.m_picture, widget.m_name})
    {
        actor->setWorldUpdateElement(nullptr);
        deleteCategory(actor);
    }
}

// An actor carrying a cursor handler, an arrow helper and, when asked, a
// hand helper, with every cursor actor already there (seven arrows, seven
// hands and their indicators); loaded, so that it registers with the module
// manager.
struct CursorActor
{
    std::shared_ptr<ScopedIds> m_ids;
    Actor* m_actor = nullptr;
    QK_UICursorHandler* m_handler = nullptr;
    QK_UIArrowCursorHelper* m_arrow = nullptr;
    QK_UIHandCursorHelper* m_hand = nullptr;
    std::vector<std::shared_ptr<CursorWidget>> m_arrows;
    std::vector<std::shared_ptr<CursorWidget>> m_hands;
    std::vector<std::shared_ptr<CursorWidget>> m_indicators;
};

inline CursorActor makeCursorActor(bool withHand)
{
    CursorActor made;
    if (!IdServer::getptr())
        made.m_ids = std::make_shared<ScopedIds>();
    made.m_actor = new (MemoryId::mId_Gameplay) Actor();
    made.m_handler = new (MemoryId::mId_Gameplay) QK_UICursorHandler();
    made.m_actor->AddComponent(made.m_handler, 0);
    made.m_arrow = new (MemoryId::mId_Gameplay) QK_UIArrowCursorHelper();
    made.m_actor->AddComponent(made.m_arrow, 0);
    for (u32 slot = 0; slot < PLAYER_ID_COUNT; ++slot)
    {
        made.m_arrows.push_back(makeCursorWidget("arrow"));
        made.m_arrow->m_arrowHolders[slot].set(made.m_arrows.back()->m_actor);
    }
    made.m_arrow->m_allArrowsSpawned = 1;
    if (withHand)
    {
        made.m_hand = new (MemoryId::mId_Gameplay) QK_UIHandCursorHelper();
        made.m_actor->AddComponent(made.m_hand, 0);
        for (u32 slot = 0; slot < PLAYER_ID_COUNT; ++slot)
        {
            made.m_hands.push_back(makeCursorWidget(QK_HandCursorConstants::s_HandTexturesNames[0]));
            made.m_indicators.push_back(makeCursorWidget(QK_HandCursorConstants::s_HandTexturesNames[2]));
            made.m_hand->m_handCursors[slot].m_handHolder.set(made.m_hands.back()->m_actor);
            made.m_hand->m_handCursors[slot].m_indicatorHolder.set(made.m_indicators.back()->m_actor);
        }
        made.m_hand->m_allHandsSpawned = 1;
    }
    made.m_handler->onActorLoaded(HotReloadType(0));
    return made;
}

// Unregisters the handler from the module manager and deletes its actor and
// the cursor actors.
inline void destroyCursorActor(CursorActor& made)
{
    if (!made.m_actor)
        return;
    made.m_handler->onStartDestroy();
    deleteCategory(made.m_actor);
    made.m_actor = nullptr;
    for (auto* list : {&made.m_arrows, &made.m_hands, &made.m_indicators})
    {
        for (auto& widget : *list)
            destroyCursorWidget(*widget);
        list->clear();
    }
    made.m_ids.reset();
}

} // namespace QAN::CursorTestSupport
