#pragma once

// What one music component gives the music manager: its part resources, its
// inputs and the metronome type its music follows, with the markers of all
// parts laid end to end.

#include "core/Types.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/strings/StringID.h"
#include "engine/blendTree/InputCriterias.h"
#include "engine/resources/ResourceID.h"

namespace QAN
{

class ActorComponent_Template;
class MusicPart;
class MusicPartSet_Template;
class MusicTree;
class MusicTree_Template;
class ResourceContainer;
class TemplateObj;

class MusicDescriptor
{
public:
    static constexpr u32 NO_METRONOME = 0xFFFFFFFFu;

    MusicDescriptor() = default;
    virtual ~MusicDescriptor();
    MusicDescriptor(const MusicDescriptor&) = delete;
    MusicDescriptor& operator=(const MusicDescriptor&) = delete;

    // One part resource per part of `set`, in order, added to `container`
    // (which loads them) with the part's template copied in; one input per
    // entry of `inputs`, values 0.
    void init(const MusicPartSet_Template& set, const vector<Input>& inputs, u32 metronomeType,
              ResourceContainer* container);
    // Remembers what the descriptor was built from and builds its music tree
    // from `tree`, bound to the descriptor's inputs. The actor template gets
    // one more user in the template database while the descriptor holds it,
    // since the part resources live in its container.
    void holdTemplates(const ActorComponent_Template* component, const MusicTree_Template* tree,
                       const TemplateObj* actorTemplate);
    // The tree choosing the next part (null before holdTemplates); the music
    // instance playing the descriptor updates it at the end of each part.
    MusicTree* getMusicTree() const { return m_musicTree; }
    // One update of the tree with the descriptor's inputs (the node to play
    // is chosen with the tree's playNode); the part it names, the invalid
    // name when there is no tree or it failed validation.
    StringID updateMusicTree(f32 dt);
    // Gives the part resources, the tree and the templates back; metronome
    // type none.
    void destroy();
    // The first loaded part of that name, or null.
    virtual MusicPart* getMusicPart(StringID name) const;
    // A part's header has been read (its length and markers are known).
    virtual bool isMusicPartLoaded(const MusicPart& part) const;
    // Each loaded part's markers, shifted by the durations of the parts
    // before it; the first of two equal times stays.
    void createMarkerMap();

    u32 getMetronomeType() const { return m_metronomeType; }
    // False when no input has that id.
    bool setInput(StringID name, u32 value);

    vector<ResourceID> m_musicPartResourceIDList;
    map<f32, StringID> m_markerMap;
    u32 m_metronomeType = NO_METRONOME;
    vector<Input> m_inputList;
    const MusicTree_Template* m_musicTreeTemplate = nullptr;
    const ActorComponent_Template* m_musicComponentTemplate = nullptr;
    const TemplateObj* m_actorTemplate = nullptr;

private:
    void createMusicTree(const MusicTree_Template* tree);

    MusicTree* m_musicTree = nullptr;
    bool m_musicTreeValid = false;
    // Whether the template database counted a use of the actor template for us.
    bool m_actorTemplateHeld = false;
    ResourceContainer* m_container = nullptr;
};

} // namespace QAN
