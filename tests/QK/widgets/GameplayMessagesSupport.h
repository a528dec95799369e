#pragma once

// Gameplay messages for menu tests: an adapter that opens every gameplay
// message asked for as a one-button box (with a text for the contexts a
// test gives one) and notes each, and a listener of the validated widgets'
// connections.
#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Events/QK_UIEventWidgetValidated.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"
#include "engine/trc/TRCMessages.h"
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace QKTest
{

class GameplayMessages : public QAN::TRCManagerAdapter
{
public:
    GameplayMessages() : m_previous(QAN::TRCManagerAdapter::getptr())
    {
        become_singleton();
        init();
    }
    ~GameplayMessages() override
    {
        if (m_previous)
            m_previous->become_singleton();
    }
    QAN::TRCMessage_Base* buildGameplayMessage(QAN::ErrorContext context) override
    {
        auto* box = new (QAN::MemoryId::mId_TRC) QAN::TRCMessage_OneButton(context, 0);
        // Every ask opens its own box, so that tests count asks.
        box->m_canBeDupplicated = 1;
        const auto text = m_texts.find(s32(context));
        if (text != m_texts.end())
            box->setMessage(QAN::String8(text->second.c_str()));
        m_opened.push_back(box);
        m_contexts.push_back(s32(context));
        return box;
    }
    // Closes the last box opened with `answer` through its close callback.
    void answer(QAN::Trc_Answer answer)
    {
        QAN::TRCMessage_Base* box = m_opened.empty() ? nullptr : m_opened.back();
        if (!box)
            return;
        box->m_answer = answer;
        box->callOnCloseCallback(QAN::StringID::Invalid);
    }

    std::map<s32, std::string> m_texts;
    std::vector<QAN::TRCMessage_Base*> m_opened;
    std::vector<s32> m_contexts;

private:
    QAN::TRCManagerAdapter* m_previous;
};

class HeardConnections : public QAN::IEventListener
{
public:
    void onEvent(QAN::Event* event) override
    {
        if (const auto* validated = QAN::DynamicCast<QAN::QK_UIEventWidgetValidated>(event))
            m_connections.push_back(validated->m_connectionToActivate.cStr());
    }
    QAN::String8 getListenerName() const override { return QAN::String8("HeardConnections"); }
    std::vector<std::string> m_connections;
};

// The UI events the module manager broadcasts: tag and user data.
class HeardUIEvents : public QAN::IEventListener
{
public:
    void onEvent(QAN::Event* event) override
    {
        if (const auto* ui = QAN::DynamicCast<QAN::QK_UIEventBase>(event))
            m_heard.push_back({ui->m_Tag, std::string(ui->m_UserData.cStr())});
    }
    QAN::String8 getListenerName() const override { return QAN::String8("HeardUIEvents"); }
    std::vector<std::pair<QAN::StringID, std::string>> m_heard;
};

} // namespace QKTest
