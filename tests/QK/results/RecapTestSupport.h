#pragma once

// Widget groups and pages of the results screens on bare actors: a group
// component on a named actor (bound to a parent when given), text-box
// elements registered under their flags, their texts and labels read back.

#include "QK/gameplay/components/UI/QK_UIWidgetGroup.h"
#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/actors/Bind.h"
#include "engine/actors/ActorTestSupport.h"
#include "gameplay/Components/UI/UITextBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QKTest
{

class RecapWidgetFixture : public QANTest::ActorFixture
{
protected:
    void TearDown() override
    {
        // Children first: a page outlives the widgets bound to it.
        while (!m_actors.empty())
            m_actors.pop_back();
        QANTest::ActorFixture::TearDown();
    }

    QAN::Actor& addActor(const char* name, QAN::ActorComponent* component = nullptr, QAN::Actor* parent = nullptr)
    {
        QAN::Actor& actor = *m_actors.emplace_back(QANTest::newActor(name));
        if (component)
            actor.AddComponent(component, 0);
        if (parent)
            actor.createParentBind(0, parent, QAN::Bind::Root, QAN::StringID::InvalidId, 0,
                                   QAN::Bind::PropInherit_UseChild, 0, 1);
        return actor;
    }
    // The group on an actor of its own, its elements counted as ready; no
    // tape case unless asked: the labels it plays are read from its history.
    template <class Group>
    Group* addGroup(const char* name = "group", QAN::Actor* parent = nullptr)
    {
        auto* group = new (QAN::MemoryId::mId_Gameplay) Group();
        addActor(name, group, parent);
        group->m_allElementsReady = true;
        return group;
    }
    QAN::Actor& addElement(QAN::QK_UIWidgetGroup& group, const char* flag)
    {
        QAN::Actor& element = addActor(flag);
        QAN::QK_UIElementRegistered entry;
        entry.m_element = &element;
        entry.m_ref = element.getRef();
        entry.m_elementFlag = QAN::String8(flag);
        group.m_registeredElements.push_back(entry);
        return element;
    }
    QAN::UITextBox& addTextElement(QAN::QK_UIWidgetGroup& group, const char* flag)
    {
        auto* box = new (QAN::MemoryId::mId_Serialization) QAN::UITextBox();
        addActor(flag, box);
        QAN::QK_UIElementRegistered entry;
        entry.m_element = box->GetActor();
        entry.m_ref = box->GetActor()->getRef();
        entry.m_elementFlag = QAN::String8(flag);
        group.m_registeredElements.push_back(entry);
        return *box;
    }
    static std::string textOf(const QAN::QK_UIWidgetGroup& group, const char* flag)
    {
        const QAN::UITextBox* box = group.GetUITextBox(QAN::String8(flag));
        return box ? box->getText().cStr() : "<no box>";
    }
    static std::vector<std::string> labels(QAN::QK_UIWidgetGroup& group)
    {
        std::vector<std::string> out;
        for (const QAN::String8& label : group.getLabelHistory())
            out.push_back(label.cStr());
        group.clearLabelHistory();
        return out;
    }

    std::vector<QANTest::ActorPtr> m_actors;
};

} // namespace QKTest
