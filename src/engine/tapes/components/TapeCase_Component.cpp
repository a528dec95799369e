/*
 * Keeps a rack of labelled tapes loaded for an actor and plays them by label. The template holds
 * the tapes in groups, and starting one tape stops the others of its group. The component maps
 * each label to a tape and its player; loading fills that map, finalizing registers the players
 * with the metronome, and destruction unregisters them before clearing releases them. Tapes on a
 * conductor clock also get a brick in the music score, while Update works out the time itself for
 * custom and pulse clocks.
 */
#include "engine/tapes/components/TapeCase_Component.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/musicband/Conductor.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/musictrack/MusicTrackData.h"
#include "engine/sound/musictrack/MusicTrackManager.h"
#include "engine/tapes/Tape.h"
#include "engine/tapes/TapeActorResolvers.h"
#include "engine/tapes/TapeBrick.h"
#include "engine/tapes/TapeMetronome.h"
#include "engine/tapes/TapePlayer.h"

#include <cmath>

namespace QAN
{

namespace TapeCaseRack
{
// Stands for a label that is not in the rack; onUpdateGroups numbers groups from 0, so no real
// group index reaches it.
constexpr u32 NoGroup = 0xFFFFFFFFu;

// Tells which clocks get their time from Update. Update relies on this to leave the pause flag of
// such players alone, and a clock added here also needs a branch there that computes its time.
bool isSelfDrivenClock(TapeClock clock)
{
    return clock == TapeClock_Custom || clock == TapeClock_PulseGameplay || clock == TapeClock_PulseMenu;
}

// Only tapes on these clocks may be placed on a score; the playOnBrick overloads refuse the
// others.
bool isConductorClock(TapeClock clock)
{
    return clock == TapeClock_ConductorGameplay || clock == TapeClock_ConductorMenu;
}

// The first entry of the rack with that label, or null.
const TapeEntry* firstWithLabel(const TapeCase_Template* rack, const String8& label)
{
    if (!rack)
        return nullptr;
    for (const TapeGroup& group : rack->m_tapeRack)
        for (const TapeEntry& entry : group.m_entries)
            if (entry.m_label == label)
                return &entry;
    return nullptr;
}

// Later entries with a label already seen stand for the same loaded tape:
// visiting them again would register its player twice.
template <typename F>
void forEachLoadedEntry(const TapeCase_Template* rack, F&& visit)
{
    if (!rack)
        return;
    for (const TapeGroup& group : rack->m_tapeRack)
        for (const TapeEntry& entry : group.m_entries)
            if (firstWithLabel(rack, entry.m_label) == &entry)
                visit(entry);
}
} // namespace TapeCaseRack

// ---------------------------------------------------------------- rack data

QAN_IMPLEMENT_SERIALIZE(TapeEntry)

void TapeEntry::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    // The group index is not serialized here. It follows from the entry's place in the rack, and
    // onUpdateGroups fills it in after reading.
    QAN_SERIALIZE_MEMBER(m_label);
    QAN_SERIALIZE_MEMBER(m_path);
}

QAN_IMPLEMENT_SERIALIZE(TapeGroup)

void TapeGroup::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_CONTAINER(m_entries);
}

QAN_IMPLEMENT_SERIALIZE(TapeCase_Template)
QAN_IMPLEMENT_CREATION(TapeCase_Template, mId_Serialization)

TapeCase_Template::~TapeCase_Template() = default;

void TapeCase_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
    // Remembers that the old rack was really read in this pass, so that conversion runs neither on
    // writing nor when the editable condition is not met.
    bool readLegacy = false;
    if (serializer->meetsConditionFlags(flags, CSerializerObject::Condition_Editable))
    {
        QAN_SERIALIZE_MEMBER(m_oldTapeRack);
        readLegacy = serializer->isReading();
    }
    // The condition is closed whether or not it was met, so that the current rack below is
    // serialized in both cases.
    serializer->closeCondition();
    QAN_SERIALIZE_CONTAINER(m_tapeRack);
    // Writing changes nothing in memory, and a failed read is left as it is rather than converted.
    if (!serializer->isReading() || serializer->hasError())
        return;
    if (readLegacy && !m_oldTapeRack.empty())
        onConvert();
    // Must follow the conversion, since converted entries are new groups that need their index
    // too.
    onUpdateGroups();
}

ActorComponent* TapeCase_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) TapeCase_Component();
}

u32 TapeCase_Template::getComponentClassCRC() const
{
    return TapeCase_Component::GetClassCRCStatic();
}

void TapeCase_Template::getTapeEntries(vector<const TapeEntry*>& out) const
{
    for (const TapeGroup& group : m_tapeRack)
        for (const TapeEntry& entry : group.m_entries)
            out.push_back(&entry);
}

// Gives each entry the index of the group that holds it: with two groups of three and one entries,
// the indices become 0, 0, 0 and 1. stopGroup compares these numbers, so this has to run again
// whenever the rack's groups change.
void TapeCase_Template::onUpdateGroups()
{
    for (u32 g = 0; g < m_tapeRack.size(); ++g)
        for (TapeEntry& entry : m_tapeRack[g].m_entries)
            entry.m_group = g;
}

// Turns each label and path pair of the old rack into a group with a single entry, appended after
// the groups already there. Three old pairs in an otherwise empty rack become groups 0, 1 and 2,
// so playing one of them does not stop the others. The save mark ends at 1 only if something was
// converted.
void TapeCase_Template::onConvert()
{
    m_needSave = 0;
    for (auto it = m_oldTapeRack.begin(); it != m_oldTapeRack.end(); ++it)
    {
        m_needSave = 1;
        // The reference is used up before the next pass, as growing the rack may move its groups.
        TapeGroup& group = m_tapeRack.emplace_back();
        TapeEntry& entry = group.m_entries.emplace_back();
        entry.m_label = it->first;
        entry.m_path = it->second;
    }
    m_oldTapeRack.clear();
}

// ---------------------------------------------------------------- component

QAN_IMPLEMENT_SERIALIZE(TapeCase_Component)
QAN_IMPLEMENT_CREATION(TapeCase_Component, mId_GameplayTemplate)

void TapeCase_Component::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    ActorComponent::SerializeImpl(serializer, flags);
}

TapeCase_Component::~TapeCase_Component()
{
    // Only a component deleted without its actor's destruction hooks still
    // holds tapes; the template may be gone by then, so the tapes' own paths
    // are given back.
    TemplateDatabase* database = TemplateDatabase::getptr();
    TapeMetronome& metronome = TapeMetronome::get();
    // Walks the loaded map instead of the rack, because the rack belongs to the template.
    for (auto it = m_loadedTapes.begin(); it != m_loadedTapes.end(); ++it)
    {
        const Tape* tape = it->second.m_tape;
        TapePlayer* player = it->second.m_tapePlayer;
        // The player is taken out of the metronome, the coordinator and the bricks before it is
        // released, so none of them is left with a pointer to it.
        metronome.unregisterPlayer(tape->getTapeClock(), m_sceneUID, player);
        metronome.getCoordinator(tape->getTapeClock()).unregisterPlayer(player);
        forgetBricks(player);
        player->onStartDestroy();
        player->onActorClearComponents();
        tape->releasePlayer(player);
        if (database)
            database->releaseTemplate(tape->getFile(), m_ownerRef);
    }
    m_loadedTapes.clear();
    destroyOwnedResolver();
}

const TapeCase_Template* TapeCase_Component::getTapeCaseTemplate() const
{
    return DynamicCast<TapeCase_Template>(getTemplate());
}

// Deletes the resolver only if the component owns it, but forgets the pointer in either case. A
// resolver handed in from outside is merely let go.
void TapeCase_Component::destroyOwnedResolver()
{
    if (m_actorResolver && m_mustDestroyResolver)
        deleteCategory(m_actorResolver);
    m_actorResolver = nullptr;
}

// Returns null both for an unknown label and for an entry without a player, so callers that get a
// result use its player without testing it again. The pointer refers into the map and is valid
// only until that entry is erased.
const TapeCase_Component::Walkman* TapeCase_Component::findWalkman(const String8& label) const
{
    auto found = m_loadedTapes.find(label);
    return found == m_loadedTapes.end() || !found->second.m_tapePlayer ? nullptr : &found->second;
}

void TapeCase_Component::onActorLoaded(HotReloadType)
{
    Actor* actor = GetActor();
    if (!actor)
        return;
    // A resolver of our own from an earlier load is not kept twice.
    destroyOwnedResolver();
    // The resolver and the owner reference have to be in place before the loop below, since
    // loadTape passes both on to the tape and its player.
    FriendlyNameTapeActorResolver* resolver = new (MemoryId::mId_Sequence) FriendlyNameTapeActorResolver();
    resolver->setOwner(ActorRef(actor->getRef()));
    m_actorResolver = resolver;
    m_mustDestroyResolver = 1;
    m_ownerRef = actor->getRef();
    if (const TapeCase_Template* rack = getTapeCaseTemplate())
        for (const TapeGroup& group : rack->m_tapeRack)
            for (const TapeEntry& entry : group.m_entries)
                loadTape(entry);
}

void TapeCase_Component::loadTape(const TapeEntry& entry)
{
    // The first entry with a label wins; a later one with the same label is ignored, even if its
    // path differs.
    if (m_loadedTapes.find(entry.m_label) != m_loadedTapes.end())
        return;
    TemplateDatabase* database = TemplateDatabase::getptr();
    if (!database)
        return;
    const Tape* tape = database->requestTemplate<Tape>(entry.m_path, m_ownerRef);
    if (!tape)
    {
        // The failed request is released as well, with the same path and owner, and the label
        // stays out of the map.
        database->releaseTemplate(entry.m_path, m_ownerRef);
        return;
    }
    Actor* actor = GetActor();
    TapePlayer* player = tape->createPlayer(*m_actorResolver);
    player->setOwnerRef(m_ownerRef);
    player->setScene(actor->getScene());
    player->setResourceContainer(&actor->getResourceContainer());
    player->onActorLoaded();
    // The tape enters the map only once its player is fully set up, so a lookup never finds a
    // half-prepared one.
    Walkman walkman;
    walkman.m_tape = tape;
    walkman.m_tapePlayer = player;
    m_loadedTapes[entry.m_label] = walkman;
}

void TapeCase_Component::onFinalizeLoad()
{
    // Kept for the whole life of the registration, because unregistering has to name the same
    // scene. Without an actor, world or root scene it stays a default reference.
    m_sceneUID = ObjectRef();
    if (Actor* actor = GetActor())
        if (World* world = actor->getWorld())
            if (Scene* root = world->getRootScene())
                m_sceneUID = root->getRef();
    TapeCaseRack::forEachLoadedEntry(getTapeCaseTemplate(), [this](const TapeEntry& entry) { finalizeLoadTape(entry); });
}

void TapeCase_Component::finalizeLoadTape(const TapeEntry& entry)
{
    const Walkman* walkman = findWalkman(entry.m_label);
    if (!walkman)
        return;
    walkman->m_tapePlayer->onFinalizeLoad();
    const TapeClock clock = walkman->m_tape->getTapeClock();
    TapeMetronome& metronome = TapeMetronome::get();
    // Every loaded tape is registered with the metronome, but one on the engine clock is not given
    // to a coordinator.
    if (clock != TapeClock_Engine)
        metronome.getCoordinator(clock).registerPlayer(walkman->m_tapePlayer);
    metronome.registerPlayer(clock, m_sceneUID, walkman->m_tapePlayer);
}

// Unregisters the players but keeps the tapes loaded; they are released later, in
// onActorClearComponents. The metronome is dealt with here and the coordinator and bricks in
// startEjectTape, all before the player's own destroy hook.
void TapeCase_Component::onStartDestroy()
{
    TapeCaseRack::forEachLoadedEntry(getTapeCaseTemplate(), [this](const TapeEntry& entry) {
        if (const Walkman* walkman = findWalkman(entry.m_label))
            TapeMetronome::get().unregisterPlayer(getClockType(entry), m_sceneUID, walkman->m_tapePlayer);
        startEjectTape(entry);
    });
}

void TapeCase_Component::startEjectTape(const TapeEntry& entry)
{
    const Walkman* walkman = findWalkman(entry.m_label);
    if (!walkman)
        return;
    TapeMetronome::get().getCoordinator(walkman->m_tape->getTapeClock()).unregisterPlayer(walkman->m_tapePlayer);
    // Bricks placed in the score refer to this player through their coordinators, so they are
    // detached while it still exists.
    forgetBricks(walkman->m_tapePlayer);
    walkman->m_tapePlayer->onStartDestroy();
}

void TapeCase_Component::onActorClearComponents()
{
    // The loop runs over the rack and not over the map, so ejectTape may erase map entries during
    // it. The resolver goes last, after the players that were created with it.
    TapeCaseRack::forEachLoadedEntry(getTapeCaseTemplate(), [this](const TapeEntry& entry) { ejectTape(entry); });
    destroyOwnedResolver();
}

void TapeCase_Component::ejectTape(const TapeEntry& entry)
{
    auto found = m_loadedTapes.find(entry.m_label);
    if (found == m_loadedTapes.end())
        return;
    // Copied out first, because erasing the entry makes the iterator and what it points to
    // invalid.
    Walkman walkman = found->second;
    m_loadedTapes.erase(found);
    if (walkman.m_tapePlayer)
    {
        walkman.m_tapePlayer->onActorClearComponents();
        walkman.m_tape->releasePlayer(walkman.m_tapePlayer);
    }
    // This path matches the one requested, as only the first entry with each label is visited here
    // and that is the one loadTape took.
    if (TemplateDatabase* database = TemplateDatabase::getptr())
        database->releaseTemplate(entry.m_path, m_ownerRef);
}

// Detaches a player from the bricks that playOnBrick placed for it and drops the records of them.
// A null player matches the records of all players.
void TapeCase_Component::forgetBricks(TapePlayer* player)
{
    Conductor* conductor = Conductor::getptr();
    // Runs from the end so that removing a record does not shift those still to be visited. The
    // test comes before the decrement, so an empty list ends at once and the unsigned index is
    // never used after wrapping.
    for (u32 i = m_placedBlocks.size(); i-- > 0;)
    {
        const PlacedBlock& placed = m_placedBlocks[i];
        if (player && placed.m_player != player)
            continue;
        // The block is looked up again by its id, since the score can delete blocks by itself. If
        // the conductor, score or block is gone, only the record is dropped.
        MusicScore* score = conductor ? conductor->getScore(placed.m_score) : nullptr;
        if (const Block* block = score ? score->findBlockById(placed.m_blockId) : nullptr)
            for (const Brick* brick : block->getBricks())
                if (TapeBrick* tapeBrick = dynamic_cast<TapeBrick*>(brick->getImplementation()))
                    tapeBrick->m_coordinator.unregisterPlayer(placed.m_player);
        // Comes last, because the reference above points into this array.
        m_placedBlocks.removeAt(i);
    }
}

// ---------------------------------------------------------------- queries

void TapeCase_Component::getTapeEntries(vector<const TapeEntry*>& out) const
{
    if (const TapeCase_Template* rack = getTapeCaseTemplate())
        rack->getTapeEntries(out);
}

const Tape* TapeCase_Component::getTape(const String8& label) const
{
    const Walkman* walkman = findWalkman(label);
    return walkman ? walkman->m_tape : nullptr;
}

TapePlayer* TapeCase_Component::getTapePlayer(const String8& label) const
{
    const Walkman* walkman = findWalkman(label);
    return walkman ? walkman->m_tapePlayer : nullptr;
}

TapePlayer* TapeCase_Component::getTapePlayer(const Tape* tape)
{
    // Searches by tape rather than by label, so it has to go through the map; the first match is
    // returned.
    for (auto it = m_loadedTapes.begin(); it != m_loadedTapes.end(); ++it)
        if (it->second.m_tape == tape)
            return it->second.m_tapePlayer;
    return nullptr;
}

void TapeCase_Component::getTapes(vector<const Tape*>& out) const
{
    for (auto it = m_loadedTapes.begin(); it != m_loadedTapes.end(); ++it)
        out.push_back(it->second.m_tape);
}

void TapeCase_Component::getTapePlayers(vector<TapePlayer*>& out) const
{
    for (auto it = m_loadedTapes.begin(); it != m_loadedTapes.end(); ++it)
        out.push_back(it->second.m_tapePlayer);
}

TapeClock TapeCase_Component::getClockType(const TapeEntry& entry) const
{
    const Walkman* walkman = findWalkman(entry.m_label);
    // A label that is not loaded reports the engine clock, so the result alone does not show that
    // a tape exists.
    return walkman ? walkman->m_tape->getTapeClock() : TapeClock_Engine;
}

bool TapeCase_Component::isPlaying(const String8& label) const
{
    const Walkman* walkman = findWalkman(label);
    return walkman && walkman->m_tapePlayer->isPlaying();
}

bool TapeCase_Component::anyTapePlaying() const
{
    for (auto it = m_loadedTapes.begin(); it != m_loadedTapes.end(); ++it)
        if (it->second.m_tapePlayer && it->second.m_tapePlayer->isPlaying())
            return true;
    return false;
}

void TapeCase_Component::forceResolve(const String8& label)
{
    if (const Walkman* walkman = findWalkman(label))
        walkman->m_tapePlayer->forceResolve();
}

// ---------------------------------------------------------------- playing

bool TapeCase_Component::play(const String8& label)
{
    // Starts a loaded tape from its label. True means the label was found and its player told to
    // play; it does not tell whether a brick was placed.
    const Walkman* walkman = findWalkman(label);
    if (!walkman)
        return false;
    const TapeClock clock = walkman->m_tape->getTapeClock();
    // Conductor tapes need a brick in the matching score. A custom tape sets the shared ratio back
    // to 0, but a ratio stored for its file name is kept and still takes precedence in Update.
    if (clock == TapeClock_ConductorGameplay)
        playOnBrick(label, MusicScoreType_Gameplay);
    else if (clock == TapeClock_ConductorMenu)
        playOnBrick(label, MusicScoreType_Menu);
    else if (clock == TapeClock_Custom)
        m_customProgressionRatio = 0.0f;
    // The rest of the group stops before this tape starts. The 1 leaves this label out, so the
    // brick and player just prepared are not affected.
    stopGroup(label, 1);
    walkman->m_tapePlayer->play();
    return true;
}

bool TapeCase_Component::playOnBrick(const String8& label, MusicScoreType score)
{
    const Conductor* conductor = Conductor::getptr();
    // The fraction of the current beat is dropped, so a call at beat 12.7 starts the brick at beat
    // 12. Without a conductor the start is beat 0.
    const int startBeat = conductor ? int(conductor->getCurrentAbsoluteFBeat(score)) : 0;
    return playOnBrick(label, score, startBeat);
}

bool TapeCase_Component::playOnBrick(const String8& label, MusicScoreType score, int startBeat)
{
    const Walkman* walkman = findWalkman(label);
    if (!walkman || !TapeCaseRack::isConductorClock(walkman->m_tape->getTapeClock()))
        return false;
    // A beat is 24 ticks of tape, and a part of a beat takes a whole one so the brick covers the
    // end of the tape: 96 ticks give 4 beats, 100 ticks give 5.
    const int durationBeats = int(std::ceil(f64(walkman->m_tape->getDuration()) / 24.0));
    return playOnBrick(label, score, startBeat, durationBeats);
}

bool TapeCase_Component::playOnBrick(const String8& label, MusicScoreType score, int startBeat, int durationBeats)
{
    const Walkman* walkman = findWalkman(label);
    if (!walkman || !TapeCaseRack::isConductorClock(walkman->m_tape->getTapeClock()))
        return false;
    Conductor* conductor = Conductor::getptr();
    if (!conductor || !conductor->getScore(score))
        return false;
    BlockDescriptor blockDescriptor;
    // Lets the score delete the block by itself, which is why the block is remembered by id below
    // and not by pointer.
    blockDescriptor.m_autoRemove = true;
    const u32 blockId = conductor->addBlock(score, blockDescriptor);
    BrickDescriptor descriptor;
    // The block is new and holds just this brick, so the brick sits at local beat 0 and the
    // absolute beat carries the position.
    descriptor.m_absoluteStartBeat = startBeat;
    descriptor.m_localStartBeat = 0;
    descriptor.m_duration = durationBeats;
    descriptor.m_prefetchDuration = 0;
    TapeBrick* brick = conductor->addBrick<TapeBrick>(score, blockId, descriptor);
    if (!brick)
        return false;
    brick->init(walkman->m_tapePlayer);
    // Blocks the score has deleted since need no forgetting.
    for (u32 i = m_placedBlocks.size(); i-- > 0;)
    {
        // Old records are cleared out on each placement, so the list does not grow with every play
        // over a long session.
        MusicScore* placedScore = conductor->getScore(m_placedBlocks[i].m_score);
        if (!placedScore || !placedScore->findBlockById(m_placedBlocks[i].m_blockId))
            m_placedBlocks.removeAt(i);
    }
    // This record is what lets forgetBricks find the brick again when the player is about to go.
    PlacedBlock placed;
    placed.m_score = score;
    placed.m_blockId = blockId;
    placed.m_player = walkman->m_tapePlayer;
    m_placedBlocks.push_back(placed);
    return true;
}

void TapeCase_Component::stop(const String8& label)
{
    if (const Walkman* walkman = findWalkman(label))
        walkman->m_tapePlayer->stop();
}

void TapeCase_Component::stopAll()
{
    for (auto it = m_loadedTapes.begin(); it != m_loadedTapes.end(); ++it)
        if (it->second.m_tapePlayer)
            it->second.m_tapePlayer->stop();
}

void TapeCase_Component::stopGroup(const String8& label, int skipSelf)
{
    const TapeCase_Template* rack = getTapeCaseTemplate();
    // The group is taken from the first entry with the label. For an unknown label it becomes
    // NoGroup, which matches no entry numbered by onUpdateGroups, so nothing is stopped.
    const TapeEntry* first = TapeCaseRack::firstWithLabel(rack, label);
    const u32 group = first ? first->m_group : TapeCaseRack::NoGroup;
    if (!rack)
        return;
    for (const TapeGroup& rackGroup : rack->m_tapeRack)
        for (const TapeEntry& entry : rackGroup.m_entries)
        {
            // The tape itself is skipped by label and not by address, so a second entry with the
            // same label, which stands for the same player, does not stop it either.
            if (entry.m_group != group || (skipSelf && entry.m_label == label))
                continue;
            if (const Walkman* walkman = findWalkman(entry.m_label))
                walkman->m_tapePlayer->stop();
        }
}

// ---------------------------------------------------------------- observers, resolver, ratios

void TapeCase_Component::registerObserver(TapePlayerObserver* observer)
{
    // Reaches only the tapes loaded at this moment; one loaded later does not get the observer.
    // The search keeps an observer from being added twice to the same player, so repeated calls
    // are harmless.
    for (auto it = m_loadedTapes.begin(); it != m_loadedTapes.end(); ++it)
        if (TapePlayer* player = it->second.m_tapePlayer; player && player->m_observers.find(observer) < 0)
            player->addObserver(observer);
}

void TapeCase_Component::unregisterObserver(TapePlayerObserver* observer)
{
    for (auto it = m_loadedTapes.begin(); it != m_loadedTapes.end(); ++it)
        if (TapePlayer* player = it->second.m_tapePlayer)
        {
            // The result is negative when the observer is absent, so it is tested while still
            // signed.
            const s32 index = player->m_observers.find(observer);
            if (index >= 0)
                player->m_observers.removeAtUnordered(u32(index));
        }
}

void TapeCase_Component::setTapeActorResolver(ITapeActorResolver* resolver)
{
    // Handing in the resolver already in use must not delete it, since it is about to be given to
    // the players again.
    if (m_actorResolver != resolver)
        destroyOwnedResolver();
    m_actorResolver = resolver;
    for (auto it = m_loadedTapes.begin(); it != m_loadedTapes.end(); ++it)
        if (it->second.m_tapePlayer)
            it->second.m_tapePlayer->setTapeActorResolver(resolver);
    // From here on the component does not delete the resolver; its lifetime is up to the caller.
    m_mustDestroyResolver = 0;
}

void TapeCase_Component::setCustomProgressionRatioByFilename(f32 ratio, const char* baseFileName)
{
    // Stored under the file name without its directory, and the tape need not be loaded yet. Tapes
    // with the same base name in different directories share one ratio.
    m_customProgressionRatioMap[String8(baseFileName)] = ratio;
}

void TapeCase_Component::setCustomProgressionRatioByLabel(f32 ratio, const String8& label)
{
    // Needs the tape to be loaded, because the key comes from its name; for an unknown label the
    // ratio is dropped.
    if (const Walkman* walkman = findWalkman(label))
        m_customProgressionRatioMap[getBaseFilename(walkman->m_tape->getName())] = ratio;
}

String8 TapeCase_Component::getBaseFilename(const String8& name)
{
    // A name without a directory is its own base name.
    const s32 slash = name.getLen() > 1 ? name.rfind('/') : -1;
    // In "a/b/intro.tape" the last slash is at index 3 and the length is 14, so the 10 characters
    // from index 4 on are returned. A name whose only slash is its first character is returned
    // whole.
    if (slash < 1)
        return name;
    return name.substr(u32(slash) + 1, name.getLen() - u32(slash) - 1);
}

// ---------------------------------------------------------------- per frame

void TapeCase_Component::Update(f32 dt)
{
    // A frame time of zero or less counts as a paused actor. Every player gets this before any is
    // updated, except those whose time is computed below.
    for (auto it = m_loadedTapes.begin(); it != m_loadedTapes.end(); ++it)
        if (it->second.m_tapePlayer && !TapeCaseRack::isSelfDrivenClock(it->second.m_tape->getTapeClock()))
            it->second.m_tapePlayer->m_actorIsPaused = dt <= 0.0f ? 1 : 0;

    const SoundManager* sound = SoundManager::getptr();
    const MusicTrackManager* tracks = sound ? sound->getMusicTrackManager() : nullptr;
    for (auto it = m_loadedTapes.begin(); it != m_loadedTapes.end(); ++it)
    {
        const Tape* tape = it->second.m_tape;
        TapePlayer* player = it->second.m_tapePlayer;
        if (!player || !player->isPlaying())
            continue;
        const TapeClock clock = tape->getTapeClock();
        f32 time = 0.0f;
        if (clock == TapeClock_Custom)
        {
            auto ratio = m_customProgressionRatioMap.find(getBaseFilename(tape->getName()));
            // A ratio stored for the file name wins over the shared one. The ratio scales the
            // whole length: 0.5 of a 240 tick tape is tick 120.
            const f32 r = ratio != m_customProgressionRatioMap.end() ? ratio->second : m_customProgressionRatio;
            time = r * f32(tape->getDuration());
            // Time 0 would be taken for "not started yet".
            if (time == 0.0f)
                time = 1e-5f;
        }
        else if (clock == TapeClock_PulseGameplay || clock == TapeClock_PulseMenu)
        {
            const u32 track = clock == TapeClock_PulseGameplay ? u32(MusicScoreType_Gameplay) : u32(MusicScoreType_Menu);
            if (tracks)
            {
                const MusicTrackMetronome& metronome = tracks->getMetronome(track);
                // Without track data no bar can be found, and the time stays at 0.
                if (metronome.m_trackData)
                {
                    // The bar is searched by whole beat, and a beat below zero is looked up as
                    // beat 0 because the index is unsigned.
                    const f32 whole = std::floor(metronome.m_beat);
                    const MusicTrackStructure::Bar bar =
                        metronome.m_trackData->m_structure.findBarAtBeat(whole > 0.0f ? u32(whole) : 0u);
                    // Time counts from the start of the current bar, at 24 ticks a beat, so the
                    // tape begins again with each bar. At beat 17.5 in a bar that starts at beat
                    // 16, it is 24 times 1.5, or tick 36.
                    time = 24.0f * (metronome.m_beat - f32(bar.m_startBeat));
                }
            }
        }
        else
        {
            // Tapes on the remaining clocks are not advanced from here.
            continue;
        }
        player->update(f64(time));
        // The time passed above is already a position within the tape, so the start time is put
        // back to 0 after each update and no offset carries over to the next frame.
        player->m_tapeStartTime = 0.0;
    }
}

} // namespace QAN
