#pragma once

#include "QK/gameplay/Managers/Timeline/TimelineSongData.h"
#include "QK/gameplay/Managers/Timeline/TimelineTypes.h"
#include "core/container/vector.h"
#include "core/strings/String8.h"
#include "engine/actors/ActorComponent.h"

namespace QAN
{

class LyricClip;
class MoveClip;
class PictoClip;
class TimelineBlock;
class TimelineKinectModelMove;
class TimelineLayer;
class TimelineModelBlock;
class TimelineModelMove;
class TimelineModelPicto;

// The cooked choreography of one song: its pictograms, moves, lyrics and
// blocks, the layers they lie on and the models they were made from. Loaded
// once (then linked, split, sorted and cached) and read-only afterwards.
// The template owns every item, model and layer; only clearTimelineContent
// destroys them.
class QK_Timeline_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_Timeline_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 s_cookedSize = 280;

    QK_Timeline_Template() = default;
    // Destroys what the template still owns: a template dropped without its
    // delete step (a load that failed half-way, a probe read) must not leak
    // its items. After clearTimelineContent nothing is left to destroy.
    ~QK_Timeline_Template() override;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    // The timeline component comes with the timeline manager; until then
    // this template makes none (the actor keeps a null entry).
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override;
    bool onTemplateLoaded(int hotReload) override;
    void onTemplateDelete(int hotReload) override;

    void postLoadLinkingGame();
    void postLoadLinkingCommon();
    // Rebuilds the karaoke and gold-move lists from m_blocks.
    void onBlocksUpdated();
    // Each item list by start, then end beat (not stable).
    void sortContent();
    // Every move's coach, from its layer.
    void cacheContent();
    // Destroys every owned item, parameter, model and layer and empties all
    // lists; a second call destroys nothing.
    void clearTimelineContent();

    const String8& getSong() const { return m_song; }
    PictoClip* getPictoClip(int index) const { return m_pictos[index]; }
    u32 getNbPictoClip() const { return m_pictos.size(); }
    u32 getNbMoveClip(MoveType type) const;
    MoveClip* getMoveClip(MoveType type, int index) const;
    LyricClip* getLyricClip(int index) const { return m_lyrics[index]; }
    u32 getNbLyricClip() const { return m_lyrics.size(); }
    u32 getNbBlockKaraoke() const { return m_blocksKaraoke.size(); }
    TimelineBlock* getBlockKaraoke(int index) const { return m_blocksKaraoke[index]; }
    u32 getNbBlockGoldmove() const { return m_blocksGoldmove.size(); }
    TimelineBlock* getBlockGoldmove(int index) const { return m_blocksGoldmove[index]; }
    u32 getNbLayer() const { return m_layers.size(); }
    TimelineLayer* getLayer(int index) const { return m_layers[index]; }
    // First layer of that exact name, or null.
    TimelineLayer* getLayerFromName(const String8& name) const;
    // First layer of that id, or null.
    TimelineLayer* getLayerFromID(int id) const;
    // The highest coach layer number ("Moves6"/"KinectMoves6" down to
    // "Moves1"/"KinectMoves1"), 0 without any.
    u32 getNbCoachs() const;

    String8 m_song;
    TimelineGeneralData m_songGeneralData;
    TimelineKaraokeScoringData m_karaokeScoringData;
    vector<PictoClip*> m_pictos;
    vector<MoveClip*> m_moves;
    vector<MoveClip*> m_kinectMoves;
    vector<LyricClip*> m_lyrics;
    vector<TimelineBlock*> m_blocks;
    // Not owned, never stored: views of m_blocks.
    vector<TimelineBlock*> m_blocksKaraoke;
    vector<TimelineBlock*> m_blocksGoldmove;
    vector<TimelineLayer*> m_layers;
    vector<TimelineModelMove*> m_modelMoves;
    vector<TimelineKinectModelMove*> m_kinectModelMoves;
    vector<TimelineModelBlock*> m_BlockModelMoves;
    vector<TimelineModelPicto*> m_ModelPicto;
};

} // namespace QAN
