// What the lobby's avatar list costs: the avatar database's list of its
// unlocked avatars, filtered from 500 registered ones (on-disc and song
// avatars in a shuffled order) and sorted by unique id, as a ratio to a
// std::sort of a copy of the same 64-bit ids.

#include "QK/gameplay/Managers/QK_AvatarDatabase.h"
#include "QK/gameplay/components/AvatarDatabase/QK_AvatarDescComponent.h"
#include "common/BenchTiming.h"

#include <algorithm>
#include <deque>
#include <random>
#include <vector>

namespace
{

void AvatarDatabase_FillSortedList500(benchmark::State& state)
{
    using namespace QAN;
    constexpr u32 AVATARS = 500;
    QK_AvatarDatabase::create();
    {
        QK_AvatarDatabase& db = *QK_AvatarDatabase::s_instance;
        std::deque<QK_AvatarDescTemplate> templates;
        std::deque<QK_AvatarDescComponent> components;
        std::vector<u32> order(AVATARS);
        for (u32 i = 0; i < AVATARS; ++i)
            order[i] = i;
        std::shuffle(order.begin(), order.end(), std::mt19937(7));
        std::vector<u64> ids;
        for (u32 i : order)
        {
            QK_AvatarDescTemplate& t = templates.emplace_back();
            t.m_QKVersion = int(10 + i % 4);
            t.m_avatarID = int(i);
            t.m_status = StatusUnlocked;
            QK_AvatarDescComponent& c = components.emplace_back();
            c.setTemplate(&t);
            if (i % 5 == 0)
                db.addDescEntryToEntryList(db.getDlcEntryList(), &c, 1);
            else
                db.registerAvatarDesc(&c);
            ids.push_back(t.getAvatarUniqueID());
        }
        auto sortIds = [&] {
            std::vector<u64> copy = ids;
            std::sort(copy.begin(), copy.end());
            benchmark::DoNotOptimize(copy.data());
        };
        constexpr int ROUNDS = 200;
        const double reference = qkbench::secondsOf([&] {
            for (int r = 0; r < ROUNDS; ++r)
                sortIds();
        }) / ROUNDS;
        QK_AvatarDatabaseEntryList list;
        const double seconds = qkbench::timed(state, [&] {
            db.fillAvatarEntryList(list, AvatarVersion_Any, 0, 1, StatusUnlocked);
            benchmark::DoNotOptimize(list.data());
        });
        state.counters["avatars"] = double(list.size());
        state.counters["std_sort_ns"] = reference * 1e9;
        if (reference > 0.0)
            state.counters["ratio_to_std_sort"] = seconds / reference;
        db.release();
    }
    QK_AvatarDatabase::destroy();
}

} // namespace

BENCHMARK(AvatarDatabase_FillSortedList500);
