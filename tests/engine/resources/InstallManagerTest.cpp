/*
 * Checks how the install manager tells observers that a path is complete. Registrations pair a
 * path with an observer and a parameter, nothing is delivered until update runs, and complete then
 * receives the parameter. The tests also cover taking a registration back, both before an update
 * and from inside a callback while the update is running.
 */
#include "core/file/Path.h"
#include "engine/resources/InstallManager.h"
#include "engine/resources/InstallProgressObserverBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace QAN;

namespace
{

class CountingObserver : public InstallProgressObserverBase
{
public:
    void complete(unsigned long param) override { completed.push_back(param); }
    void changed(unsigned long, float) override { ++changes; }
    std::vector<unsigned long> completed;
    int changes = 0;
};

} // namespace

TEST(InstallManager, EachObserverHearsCompleteOnceAtTheNextUpdate)
{
    InstallManager manager;
    manager.initialise();
    CountingObserver first, second, dropped;
    const Path song("songs/a/a.tape");
    manager.registerProgressObserver(song, &first, 7);
    manager.registerProgressObserver(song, &second, 8);
    // A parameter wider than 32 bits (a song's unique id) comes back whole.
    const unsigned long wide = 0x500000009ul;
    // Cut to 32 bits, wide would arrive as 9 and the comparison with {7, wide} below would fail.
    manager.registerProgressObserver(Path("songs/b/b.tape"), &first, wide);
    manager.registerProgressObserver(song, &dropped, 1);
    manager.unregisterProgressObserver(&dropped, 1);
    EXPECT_TRUE(first.completed.empty()) << "told at the update, not at registration";

    // The second update must add nothing: a registration that outlived its delivery would leave 8
    // twice in second.completed.
    manager.update();
    manager.update();
    std::vector<unsigned long> firstSeen = first.completed;
    // Sorted because the two registrations of first are for different paths, and the test does not
    // fix their order.
    std::sort(firstSeen.begin(), firstSeen.end());
    EXPECT_EQ(firstSeen, (std::vector<unsigned long>{7, wide}));
    EXPECT_EQ(second.completed, (std::vector<unsigned long>{8}));
    EXPECT_TRUE(dropped.completed.empty());
    EXPECT_EQ(first.changes + second.changes, 0);

    // Registering again is a new notification.
    manager.registerProgressObserver(song, &second, 8);
    manager.update();
    EXPECT_EQ(second.completed, (std::vector<unsigned long>{8, 8}));

    EXPECT_TRUE(manager.fileAvailable(Path("nowhere/none.bin")));
    EXPECT_EQ(manager.installProgress(Path("nowhere/none.bin")), 1.0f);
}

TEST(InstallManager, AnObserverUnregisteredByAnotherDuringUpdateIsNotCalled)
{
    struct Unregistering : InstallProgressObserverBase
    {
        InstallManager* manager = nullptr;
        InstallProgressObserverBase* victim = nullptr;
        int calls = 0;
        void complete(unsigned long) override
        {
            ++calls;
            // Both calls change the manager's registrations while its update is still delivering
            // them.
            manager->unregisterProgressObserver(victim, 2);
            manager->unregisterProgressObserver(this, 1);
        }
        void changed(unsigned long, float) override {}
    };
    InstallManager manager;
    CountingObserver victim;
    Unregistering killer;
    killer.manager = &manager;
    killer.victim = &victim;
    const Path song("songs/c/c.tape");
    // The killer has to be told before the victim. In the other order the victim would already
    // hold a 2 and the last check would fail.
    manager.registerProgressObserver(song, &killer, 1);
    manager.registerProgressObserver(song, &victim, 2);
    manager.update();
    EXPECT_EQ(killer.calls, 1);
    EXPECT_TRUE(victim.completed.empty());
}
