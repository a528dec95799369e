#pragma once

#include "core/Types.h"
#include "core/strings/StringID.h"
#include "engine/events/Event.h"

namespace QAN
{

class PersistentGameData_Universe;

// The game-independent holder of persistent game data. No persistent-data
// class exists in this game, so it holds nothing; it is kept so the start-up
// order and the listener name stay what the game expects.
class GameDataManager : public IEventListener
{
public:
    static void create();
    static void destroy();

    void onEvent(Event*) override {}
    String8 getListenerName() const override;
    ~GameDataManager() override;
    virtual void init() {}
    virtual int queryA() const { return 0; }
    virtual int queryB() const { return 0; }
    virtual void destroyInternal();
    virtual void hook() {}

    PersistentGameData_Universe* m_persistentGameData = nullptr;
    StringID m_currentLevelName;

    static GameDataManager* s_instance;
};

} // namespace QAN
