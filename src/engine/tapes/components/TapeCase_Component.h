#pragma once

#include "core/Types.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/object/ObjectRef.h"
#include "core/serializer/SerializerMacros.h"
#include "core/strings/String8.h"
#include "engine/actors/ActorComponent.h"
#include "engine/musicband/MusicScoreTime.h"
#include "engine/tapes/ITapeContainerComponent.h"
#include "engine/tapes/TapeClock.h"

namespace QAN
{

class ITapeActorResolver;
class Tape;
class TapePlayer;
class TapePlayerObserver;

// One labelled tape of a rack.
// Size words of the load-in-place form. No table gives them: each is the
// console's in-memory size with 4-byte pointers, from the fields' sizes there:
// String8 20, Path 80 (a 65-byte name padded to 68, a pointer, two words),
// vector 20 (capacity, size, array, tag, load-in-place flag), map 48 (tree
// header node 16, count, tag, node vector, load-in-place flag), and the
// component template base 16 (table pointer, two flags, owner pointer).
struct TapeEntry
{
    static constexpr u32 s_cookedSize = 104;
    String8 m_label;
    Path m_path;
    // Index of the group that holds the entry; numbered after loading.
    u32 m_group = 0;

    QAN_DECLARE_SERIALIZE()
};

// Tapes of which at most one plays at a time.
struct TapeGroup
{
    static constexpr u32 s_cookedSize = 20;
    vector<TapeEntry> m_entries;

    QAN_DECLARE_SERIALIZE()
};

// The tape rack of an actor: labelled tape files in groups.
class TapeCase_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TapeCase_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 s_cookedSize = 88;
    ~TapeCase_Template() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override;

    // Appends every entry, groups in rack order, entries in group order.
    void getTapeEntries(vector<const TapeEntry*>& out) const;
    // Gives each entry the index of its group.
    void onUpdateGroups();
    // Turns the legacy label map into one group per label.
    void onConvert();

    // Legacy form of the rack, read only by editable serializers.
    map<String8, Path> m_oldTapeRack;
    s32 m_needSave = 0;
    vector<TapeGroup> m_tapeRack;
};

// Owns an actor's tapes (show, hide, progress animations of pages, widgets
// and HUD elements): plays, stops and queries them by label, one playing tape
// per group, places conductor-clock tapes on a score's beat and drives
// custom- and pulse-clock tapes itself.
class TapeCase_Component : public ActorComponent, public ITapeContainerComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TapeCase_Component, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    struct Walkman
    {
        const Tape* m_tape = nullptr;
        TapePlayer* m_tapePlayer = nullptr;
    };

    TapeCase_Component() = default;
    // Deletes an owned resolver still held and gives back what a missed
    // clear left loaded.
    ~TapeCase_Component() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    bool needsUpdate() const override { return true; }
    bool needsDraw() const override { return false; }
    bool needsDraw2D() const override { return false; }
    void Update(f32 dt) override;
    void onActorLoaded(HotReloadType hotReload) override;
    void onFinalizeLoad() override;
    void onStartDestroy() override;
    void onActorClearComponents() override;

    // ---- ITapeContainerComponent
    bool hasTapeActorResolver() const override { return m_actorResolver != nullptr; }
    ITapeActorResolver* getTapeActorResolver() override { return m_actorResolver; }
    TapePlayer* getTapePlayer(const Tape* tape) override;
    void getTapes(vector<const Tape*>& out) const override;
    void getTapePlayers(vector<TapePlayer*>& out) const override;

    // ---- by label
    void getTapeEntries(vector<const TapeEntry*>& out) const;
    const Tape* getTape(const String8& label) const;
    TapePlayer* getTapePlayer(const String8& label) const;
    // False only for an unknown label.
    bool play(const String8& label);
    // Conductor-clock tapes only: one auto-removed block with one tape brick
    // that runs the tape from `startBeat` (default: the score's current beat)
    // for `durationBeats` (default: the tape's length). The tape itself is
    // not played here.
    bool playOnBrick(const String8& label, MusicScoreType score);
    bool playOnBrick(const String8& label, MusicScoreType score, int startBeat);
    bool playOnBrick(const String8& label, MusicScoreType score, int startBeat, int durationBeats);
    void stop(const String8& label);
    void stopAll();
    // Stops the tapes of the label's group, the label's own unless skipSelf.
    void stopGroup(const String8& label, int skipSelf);
    bool isPlaying(const String8& label) const;
    bool anyTapePlaying() const;
    void forceResolve(const String8& label);

    void registerObserver(TapePlayerObserver* observer);
    void unregisterObserver(TapePlayerObserver* observer);
    // The caller keeps ownership of the resolver.
    void setTapeActorResolver(ITapeActorResolver* resolver);

    void setCustomProgressionRatioByFilename(f32 ratio, const char* baseFileName);
    void setCustomProgressionRatioByLabel(f32 ratio, const String8& label);

    // TapeClock_Engine for an entry without a loaded tape.
    TapeClock getClockType(const TapeEntry& entry) const;
    // The part of a tape name after its last "/" (looked for from the second
    // character on).
    static String8 getBaseFilename(const String8& name);

    map<String8, Walkman> m_loadedTapes;
    ITapeActorResolver* m_actorResolver = nullptr;
    s32 m_mustDestroyResolver = 1;
    f32 m_customProgressionRatio = 0.0f;
    map<String8, f32> m_customProgressionRatioMap;
    ObjectRef m_sceneUID;
    // The owning actor, under which the tapes are requested and released.
    ObjectRef m_ownerRef;

private:
    const TapeCase_Template* getTapeCaseTemplate() const;
    const Walkman* findWalkman(const String8& label) const;
    void loadTape(const TapeEntry& entry);
    void finalizeLoadTape(const TapeEntry& entry);
    void startEjectTape(const TapeEntry& entry);
    void ejectTape(const TapeEntry& entry);
    void forgetBricks(TapePlayer* player);
    void destroyOwnedResolver();

    // Blocks this case placed on the scores, so that a player going away
    // leaves the bricks still driving it.
    struct PlacedBlock
    {
        MusicScoreType m_score = MusicScoreType_Gameplay;
        u32 m_blockId = 0;
        TapePlayer* m_player = nullptr;
    };
    vector<PlacedBlock> m_placedBlocks;
};

} // namespace QAN
