#pragma once

// Widgets of the floor's screens on bare actors, for the tests that drive
// them by hand: an id server when none runs, components each on an actor of
// their own, elements registered under a widget's flags, and tapes that
// play a label until the test ends it.

#include "QK/gameplay/components/UI/QK_UIWidgetGroup.h"
#include "core/memory/Memory.h"
#include "core/object/IDServer.h"
#include "core/system/ThreadInfo.h"
#include "engine/actors/Actor.h"
#include "engine/tapes/Tape.h"
#include "engine/tapes/TapePlayer.h"
#include "engine/tapes/components/TapeCase_Component.h"
#include "gameplay/Components/UI/UITextBox.h"

#include <memory>
#include <string>
#include <vector>

namespace QKGvxTest
{

class WidgetActors
{
public:
    WidgetActors()
    {
        m_savedThread = QAN::ThreadInfo::getThreadEngineIndex();
        if (!QAN::IdServer::getptr())
        {
            QAN::ThreadInfo::registerThreadEngineIndex(0);
            u32 table[QAN::IdServer::ThreadsWithTable] = {};
            table[0] = 256;
            m_ids = std::make_unique<QAN::IdServer>(table);
        }
    }
    ~WidgetActors()
    {
        clear();
        if (m_ids)
        {
            m_ids.reset();
            QAN::ThreadInfo::registerThreadEngineIndex(m_savedThread);
        }
    }
    WidgetActors(const WidgetActors&) = delete;
    WidgetActors& operator=(const WidgetActors&) = delete;

    // Components first let go of their actors, then the actors go; a test
    // calls it where its managers must outlive the widgets.
    void clear()
    {
        for (QAN::QK_UIWidgetGroup* group : m_tapeGroups)
            group->m_tapeCase = nullptr;
        m_tapeGroups.clear();
        for (std::unique_ptr<QAN::Actor>& actor : m_actors)
            actor->ClearComponents(1, 0);
        m_actors.clear();
        for (std::unique_ptr<Tapes>& tapes : m_tapes)
            tapes->m_case.m_loadedTapes.clear();
        m_tapes.clear();
    }
    QAN::Actor* newActor()
    {
        m_actors.push_back(std::make_unique<QAN::Actor>());
        m_actors.back()->registerInIdServer();
        return m_actors.back().get();
    }
    template <class T>
    T* add()
    {
        QAN::Actor* actor = newActor();
        auto* component = new (QAN::MemoryId::mId_GameplayTemplate) T();
        component->setActor(actor);
        actor->AddComponent(component, 0);
        return component;
    }
    // A component on an actor of its own, registered as `group`'s element
    // under that flag.
    template <class T>
    T* addElement(QAN::QK_UIWidgetGroup& group, const char* flag)
    {
        T* component = add<T>();
        QAN::Actor* actor = component->GetActor();
        QAN::QK_UIElementRegistered entry;
        entry.m_element = actor;
        entry.m_ref = actor->getRef();
        entry.m_elementFlag = QAN::String8(flag);
        group.m_registeredElements.push_back(entry);
        return component;
    }
    QAN::UITextBox* addText(QAN::QK_UIWidgetGroup& group, const char* flag)
    {
        return addElement<QAN::UITextBox>(group, flag);
    }
    // Tapes of these labels for the group: a label played stays playing
    // until endLabel.
    void addTapes(QAN::QK_UIWidgetGroup& group, const std::vector<std::string>& labels)
    {
        Tapes& tapes = *m_tapes.emplace_back(std::make_unique<Tapes>());
        for (const std::string& label : labels)
        {
            Tapes::Made& made = *tapes.m_made.emplace_back(std::make_unique<Tapes::Made>());
            made.m_player = std::make_unique<QAN::TapePlayer>(&made.m_tape);
            tapes.m_case.m_loadedTapes[QAN::String8(label.c_str())] =
                    QAN::TapeCase_Component::Walkman{&made.m_tape, made.m_player.get()};
        }
        group.m_tapeCase = &tapes.m_case;
        m_tapeGroups.push_back(&group);
    }
    static void endLabel(QAN::QK_UIWidgetGroup& group, const char* label)
    {
        group.stopUITapeLabel(QAN::String8(label));
    }

private:
    struct Tapes
    {
        struct Made
        {
            QAN::Tape m_tape;
            std::unique_ptr<QAN::TapePlayer> m_player;
        };
        std::vector<std::unique_ptr<Made>> m_made;
        QAN::TapeCase_Component m_case;
    };
    std::unique_ptr<QAN::IdServer> m_ids;
    s32 m_savedThread = 0;
    std::vector<std::unique_ptr<QAN::Actor>> m_actors;
    std::vector<std::unique_ptr<Tapes>> m_tapes;
    std::vector<QAN::QK_UIWidgetGroup*> m_tapeGroups;
};

} // namespace QKGvxTest
