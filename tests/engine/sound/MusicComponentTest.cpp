// The music component: its cooked template (parts, tree, inputs) and the
// music descriptor it keeps registered for its tree's metronome.

#include "engine/CookedHex.h"

#include "DataCook.h"

#include "core/memory/Memory.h"
#include "core/object/ClassCRC.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/actors/Actor_Template.h"
#include "engine/actors/components/Sound/MusicComponent.h"
#include "engine/picking/Pickable.h"
#include "engine/resources/ResourceContainer.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/music/MusicDescriptor.h"
#include "engine/sound/music/MusicManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

// Components are released with deleteCategory, so the plain delete of a default unique_ptr would
// not match the way they were allocated.
struct ComponentDeleter
{
    void operator()(ActorComponent* c) const { deleteCategory(c); }
};
using ComponentPtr = std::unique_ptr<MusicComponent, ComponentDeleter>;

class MusicComponentTest : public testing::Test
{
protected:
    // The node factory goes in before any tree is used, and the sound manager is initialised
    // before its music manager is asked for. The container acquired here is released in TearDown.
    void SetUp() override
    {
        registerMusicTreeNodeTemplates(m_nodes);
        MusicTree_Template::setNodeFactory(&m_nodes);
        m_sound.init(0);
        ASSERT_NE(m_sound.getMusicManager(), nullptr);
        m_actorTemplate.acquireResourceContainer(0);
    }
    // The order matters: descriptors are looked up while the sound manager still runs, components
    // go before the actor template's container is released, and the factory pointer is cleared
    // because m_nodes is destroyed with the fixture.
    void TearDown() override
    {
        // Descriptors outlive their components; the test owns what is left.
        for (u32 type = 0; type < 3; ++type)
            if (MusicDescriptor* d = m_sound.getMusicDescriptor(type))
            {
                // Unregistered before it is deleted, so that the music manager does not keep a
                // pointer to freed memory.
                m_sound.unregisterMusicDescriptor(d);
                deleteCategory(d);
            }
        m_components.clear();
        m_sound.destroy();
        m_actorTemplate.releaseResourceContainer(0);
        MusicTree_Template::setNodeFactory(nullptr);
    }

    // Builds the smallest useful template: a tree with one play node named `node`, and one
    // whole-number input, "mood". No music parts are added, since most tests here look only at
    // descriptors.
    std::unique_ptr<MusicComponent_Template> musicTemplate(u32 metronome, const char* node = "theme")
    {
        auto tpl = std::make_unique<MusicComponent_Template>();
        tpl->m_musicTree.m_metronomeType = metronome;
        // Allocated from the serialization category and handed to the tree by the push below; the
        // test does not free it itself.
        auto* play = new (MemoryId::mId_Serialization) MusicTreeNodePlayMusic_Template();
        play->m_nameId = StringID(node);
        tpl->m_musicTree.m_nodesList.push_back(play);
        InputDesc mood;
        mood.m_id = StringID("mood");
        mood.m_type = InputType_U32;
        tpl->m_inputList.push_back(mood);
        // The descriptor later reports this actor template, so it has to be set before a component
        // finalizes.
        tpl->setActorTemplate(&m_actorTemplate);
        return tpl;
    }
    // The returned pointer is borrowed: m_components owns the component, and clearing that vector
    // destroys it.
    MusicComponent* component(const MusicComponent_Template& tpl)
    {
        m_components.emplace_back(static_cast<MusicComponent*>(tpl.createComponent()));
        m_components.back()->setTemplate(&tpl);
        return m_components.back().get();
    }

    // Kept as a member because setNodeFactory stores its address, which must stay valid through
    // the whole test and TearDown.
    ObjectFactory m_nodes{"MusicTreeNodes"};
    SoundManager m_sound;
    Actor_Template m_actorTemplate;
    std::vector<ComponentPtr> m_components;
};

TEST_F(MusicComponentTest, ClassesAndCookedOrder)
{
    // These ids identify the classes in cooked data, so a changed value would stop existing data
    // from matching its class.
    EXPECT_EQ(MusicComponent_Template::GetClassCRCStatic(), 0xEE6355D8u);
    EXPECT_EQ(MusicComponent::GetClassCRCStatic(), 0x9EE709E0u);
    auto tpl = musicTemplate(1);
    // The template names the component class it creates, and the value must equal the component's
    // own id checked above.
    EXPECT_EQ(tpl->getComponentClassCRC(), 0x9EE709E0u);
    MusicPart_Template part;
    part.m_name = StringID("intro");
    part.m_path = Path("music/intro.wav");
    part.m_nbMeasures = 4;
    tpl->m_musicPartSet.m_musicPartList.push_back(part);

    // The part set, then the tree, then the inputs.
    const u32 flags = CSerializerObject::Flags_Template;
    // The expected bytes come from writing the three members by hand. If the template's Serialize
    // changed their order or added a field, the two hex strings would differ.
    const std::string expected = QANTest::cookedHex([&](CSerializerObject* s) {
        s->SerializeObject(nullptr, tpl->m_musicPartSet, flags);
        s->SerializeObject(nullptr, tpl->m_musicTree, flags);
        s->Serialize(nullptr, tpl->m_inputList, flags);
    });
    EXPECT_EQ(QANTest::cookedHex([&](CSerializerObject* s) { tpl->Serialize(s, flags); }), expected);

    MusicComponent_Template back;
    // Reads the same bytes into an empty template, so the fields compared below can only come from
    // the data.
    ASSERT_TRUE(QANTest::readsHex(expected, back, flags));
    // The size is asserted rather than expected, because the next lines index the list.
    ASSERT_EQ(back.m_musicPartSet.m_musicPartList.size(), 1u);
    EXPECT_EQ(back.m_musicPartSet.m_musicPartList[0].m_nbMeasures, 4u);
    EXPECT_EQ(back.m_musicTree.m_metronomeType, 1u);
    ASSERT_EQ(back.m_musicTree.m_nodesList.size(), 1u);
    ASSERT_EQ(back.m_inputList.size(), 1u);
    EXPECT_EQ(back.m_inputList[0].m_type, InputType_U32);

    MusicComponent c;
    // Starts at 0, so the 1 below shows that validate wrote its answer.
    int valid = 0;
    c.validate(valid);
    EXPECT_EQ(valid, 1);
    // The component takes part in updates but asks for neither kind of drawing.
    EXPECT_TRUE(c.needsUpdate());
    EXPECT_FALSE(c.needsDraw());
    EXPECT_FALSE(c.needsDraw2D());
}

TEST_F(MusicComponentTest, ATransitionToAMissingNodeFailsTheTemplate)
{
    auto tpl = musicTemplate(0);
    MusicTreeTransition_Template t;
    // Only the target list is filled; the source list stays empty, and the load accepts that.
    // "theme" is the node musicTemplate creates by default.
    t.m_toList.push_back(StringID("theme"));
    tpl->m_musicTree.m_nodeTransitions.emplace_back() = std::move(t);
    // Loading resolves the names in the transitions to nodes and links each transition to them,
    // which is why the node then has one entry in m_transitionsTo.
    EXPECT_TRUE(tpl->onTemplateLoaded(0));
    EXPECT_EQ(tpl->m_musicTree.m_nodesList[0]->m_transitionsTo.size(), 1u);
    // Deleting undoes only the links. The nodes themselves stay, as the next line still reads one.
    tpl->onTemplateDelete(0);
    EXPECT_TRUE(tpl->m_musicTree.m_nodesList[0]->m_transitionsTo.empty());

    MusicTreeTransition_Template missing;
    // No node is called "verse", so this name cannot be resolved.
    missing.m_fromList.push_back(StringID("verse"));
    tpl->m_musicTree.m_nodeTransitions.emplace_back() = std::move(missing);
    // The valid transition from before is still in the list, so one bad name is enough to fail the
    // whole template.
    EXPECT_FALSE(tpl->onTemplateLoaded(0));
    // Called even though the load failed, so unlinking has to cope with a tree that was only
    // partly linked.
    tpl->onTemplateDelete(0);
}

TEST_F(MusicComponentTest, ComponentsSharingATreeKeepTheFirstDescriptor)
{
    // One template for both components means that they point at the very same tree, and that is
    // what lets the second keep the first's descriptor.
    auto tpl = musicTemplate(1);
    MusicComponent* first = component(*tpl);
    MusicComponent* second = component(*tpl);
    // Loading and finalizing run in this order for each component; the descriptor is there once
    // finalizing is done.
    first->onActorLoaded(HotReloadType_None);
    first->onFinalizeLoad();
    MusicDescriptor* descriptor = m_sound.getMusicDescriptor(1);
    ASSERT_NE(descriptor, nullptr);
    // The descriptor refers to the template's own tree and does not hold a copy, so the addresses
    // must match.
    EXPECT_EQ(descriptor->m_musicTreeTemplate, &tpl->m_musicTree);
    EXPECT_EQ(descriptor->m_musicComponentTemplate, tpl.get());
    EXPECT_EQ(descriptor->m_actorTemplate, &m_actorTemplate);
    EXPECT_EQ(descriptor->getMetronomeType(), 1u);
    ASSERT_EQ(descriptor->m_inputList.size(), 1u);
    // The descriptor's inputs are made from the template's input list and keep its ids.
    EXPECT_EQ(descriptor->m_inputList[0].m_id, StringID("mood"));
    // The flag is 1 from the moment this component registers a new descriptor until its resources
    // are loaded.
    EXPECT_EQ(first->m_initializeMusicDescriptor, 1);

    second->onActorLoaded(HotReloadType_Default);
    second->onFinalizeLoad();
    // The second component finds a descriptor for its own tree in place, so it neither replaces it
    // nor takes on the marker work.
    EXPECT_EQ(m_sound.getMusicDescriptor(1), descriptor);
    EXPECT_EQ(second->m_initializeMusicDescriptor, 0);

    // Only the one that made it builds the markers, once.
    second->onResourceLoaded();
    // The second component's resource callback changes nothing for the first, whose markers are
    // still pending.
    EXPECT_EQ(first->m_initializeMusicDescriptor, 1);
    first->onResourceLoaded();
    EXPECT_EQ(first->m_initializeMusicDescriptor, 0);

    // Another metronome is left alone.
    EXPECT_EQ(m_sound.getMusicDescriptor(0), nullptr);
}

TEST_F(MusicComponentTest, ADescriptorNobodyTakesIsNotKept)
{
    // The music manager has slots for metronomes 0 to 2 only; without one
    // the descriptor would be left with nobody to free it.
    auto tpl = musicTemplate(3);
    // The template asks for metronome 3, one past the last slot.
    MusicComponent* c = component(*tpl);
    c->onFinalizeLoad();
    EXPECT_EQ(m_sound.getMusicDescriptor(3), nullptr);
    // The flag stays 0 when registration is not taken up, so the component does not treat the
    // discarded descriptor as its own.
    EXPECT_EQ(c->m_initializeMusicDescriptor, 0);
    // The resource callback still comes for such a component, and must do nothing when there is no
    // descriptor to work on.
    c->onResourceLoaded();
}

TEST_F(MusicComponentTest, ADifferentTreeOnTheSameMetronomeReplacesTheDescriptor)
{
    // Both templates use metronome 2 but hold separate trees, so the second component cannot reuse
    // what the first registered.
    auto firstTemplate = musicTemplate(2, "calm");
    auto laterTemplate = musicTemplate(2, "storm");
    MusicComponent* first = component(*firstTemplate);
    MusicComponent* later = component(*laterTemplate);
    first->onFinalizeLoad();
    // Only checked for null, and before the replacement; once the later component has finalized,
    // this pointer must not be followed.
    MusicDescriptor* old = m_sound.getMusicDescriptor(2);
    ASSERT_NE(old, nullptr);
    later->onFinalizeLoad();
    MusicDescriptor* current = m_sound.getMusicDescriptor(2);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->m_musicTreeTemplate, &laterTemplate->m_musicTree);
    // The replacement is a new descriptor, so the component that made it has markers to build.
    EXPECT_EQ(later->m_initializeMusicDescriptor, 1);

    // The first finalizing again takes the metronome back.
    first->onFinalizeLoad();
    // Whichever component finalized last decides the tree. The lookup is repeated here because the
    // earlier pointers belong to replaced descriptors.
    EXPECT_EQ(m_sound.getMusicDescriptor(2)->m_musicTreeTemplate, &firstTemplate->m_musicTree);
}

TEST_F(MusicComponentTest, OnlyADataChangedReloadThrowsTheDescriptorAway)
{
    auto tpl = musicTemplate(0);
    MusicComponent* c = component(*tpl);
    c->onFinalizeLoad();
    // Finishes the marker work, which resets the flag to 0. A 1 seen later can then only come from
    // a newly made descriptor.
    c->onResourceLoaded();
    MusicDescriptor* built = m_sound.getMusicDescriptor(0);
    ASSERT_NE(built, nullptr);
    // None of these three kinds touches the descriptor, so music can carry on through a default
    // reload or a checkpoint.
    for (HotReloadType kind : {HotReloadType_None, HotReloadType_Default, HotReloadType_Checkpoint})
    {
        c->onActorLoaded(kind);
        EXPECT_EQ(m_sound.getMusicDescriptor(0), built) << int(kind);
    }
    // Changed data is the one case where the descriptor may no longer fit its template, so it goes
    // at load and finalizing makes a new one.
    c->onActorLoaded(HotReloadType_DataChanged);
    EXPECT_EQ(m_sound.getMusicDescriptor(0), nullptr);
    c->onFinalizeLoad();
    ASSERT_NE(m_sound.getMusicDescriptor(0), nullptr);
    EXPECT_EQ(c->m_initializeMusicDescriptor, 1) << "the fresh descriptor builds its markers again";

    // Destroying the component leaves the descriptor registered.
    m_components.clear();
    // The component's destructor does not unregister anything, which is why TearDown walks over
    // the three metronomes.
    EXPECT_NE(m_sound.getMusicDescriptor(0), nullptr);
}

TEST_F(MusicComponentTest, ReadWithItsActorTemplateInBothFormsAndFreedWithIt)
{
    ObjectFactory templates("MusicComponentTemplates");
    templates.RegisterObject<MusicComponent_Template>();
    // The factory is a static pointer shared by all tests and the new one is a local, so the old
    // value is kept and put back at the end.
    ObjectFactory* previous = ActorComponent_Template::getTemplatesFactory();
    ActorComponent_Template::setTemplatesFactory(&templates);

    // Nodes everywhere a tree keeps them: nested, in a transition, in a layer.
    Actor_Template source;
    auto* music = new (MemoryId::mId_Serialization) MusicComponent_Template();
    music->m_musicTree.m_metronomeType = 1;
    // The sequence sits in the root list and owns an unnamed leaf, which covers a node nested
    // inside another.
    auto* seq = new (MemoryId::mId_Serialization) MusicTreeNodeSequence_Template();
    seq->m_nameId = StringID("seq");
    seq->m_leafs.push_back(new (MemoryId::mId_Serialization) MusicTreeNodePlayMusic_Template());
    music->m_musicTree.m_nodesList.push_back(seq);
    MusicTreeTransition_Template& t = music->m_musicTree.m_nodeTransitions.emplace_back();
    t.m_toList.push_back(StringID("seq"));
    // A blend node hangs off its transition and is in no node list, so reading and freeing must
    // reach it separately.
    t.m_blendNode = new (MemoryId::mId_Serialization) MusicTreeNodeComposite_Template();
    MusicTreeAdditiveLayer_Template& layer = music->m_musicTree.m_additiveLayers.emplace_back();
    auto* drums = new (MemoryId::mId_Serialization) MusicTreeBlockSequence_Template();
    drums->m_nameId = StringID("drums");
    layer.m_nodesList.push_back(drums);
    // The layer has nodes and transitions of its own, and "drums" is looked up among the layer's
    // nodes, not in the main tree.
    MusicTreeTransition_Template& fromDrums = layer.m_nodeTransitions.emplace_back();
    fromDrums.m_fromList.push_back(StringID("drums"));
    fromDrums.m_blendNode = new (MemoryId::mId_Serialization) MusicTreeNodePlayMusic_Template();
    source.m_components.push_back(music);

    // The same source is written and read once per form, so both must give back an equal tree.
    for (bool inPlace : {false, true})
    {
        SCOPED_TRACE(inPlace ? "load in place" : "binary");
        // Declared inside the loop, so that the buffer outlives the template read from it, which
        // is destroyed at the end of each pass.
        vector<u8> bytes;
        ASSERT_TRUE(TemplateDatabase::writeTemplate(source, inPlace, bytes));
        const TemplateDatabase::ClassInfo& info = TemplateDatabase::classInfoOf<Actor_Template>();
        TemplateObj* read = inPlace ? TemplateDatabase::readTemplateLoadInPlace(bytes.data(), bytes.size(), info)
                                    : TemplateDatabase::readTemplateBinary(bytes.data(), bytes.size(), info);
        ASSERT_NE(read, nullptr);
        auto* actor = static_cast<Actor_Template*>(read);
        ASSERT_EQ(actor->m_components.size(), 1u);
        auto* back = DynamicCast<MusicComponent_Template>(actor->m_components[0]);
        ASSERT_NE(back, nullptr);
        const MusicTree_Template& tree = back->m_musicTree;
        ASSERT_EQ(tree.m_nodesList.size(), 1u);
        // Each node knows whether it was loaded in place, and the flag must follow the form that
        // was read, for blend nodes too.
        EXPECT_EQ(tree.m_nodesList[0]->isLoadedInPlace(), inPlace);
        ASSERT_EQ(static_cast<const MusicTreeNodeSequence_Template*>(tree.m_nodesList[0])->m_leafs.size(), 1u);
        ASSERT_NE(tree.m_nodeTransitions[0].m_blendNode, nullptr);
        EXPECT_EQ(tree.m_nodeTransitions[0].m_blendNode->isLoadedInPlace(), inPlace);
        ASSERT_EQ(tree.m_additiveLayers.size(), 1u);
        ASSERT_NE(tree.m_additiveLayers[0].m_nodeTransitions[0].m_blendNode, nullptr);
        // Linked, as the template database does after reading, then freed:
        // every node goes exactly once, whichever memory it lives in.
        back->setActorTemplate(actor);
        // Linking needs the actor template to be set first, as is done just above.
        EXPECT_TRUE(back->onTemplateLoaded(0));
        // The layer's transition starts from "drums", so it appears in that node's
        // m_transitionsFrom.
        EXPECT_EQ(tree.m_additiveLayers[0].m_nodesList[0]->m_transitionsFrom.size(), 1u);
        TemplateDatabase::destroyTemplate(read);
    }
    ActorComponent_Template::setTemplatesFactory(previous);
}

TEST_F(MusicComponentTest, TemplateSourceCooksPartsInputsAndTree)
{
    // A writable array, not a string literal, because mkdtemp replaces the X characters in place
    // and the name is used again below.
    char dir[] = "/tmp/qk_music_cook_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string treePath = std::string(dir) + "/box.mt.txt";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the cooker opens it.
    std::ofstream(treePath) << "tree MusicTree_Template metronome=1\n"
                               "node BlendTreeNodeChooseBranch_Template Music\n"
                               "  node MusicTreeBlockSequence_Template Calm parts=low when=mood<1\n"
                               "  node MusicTreeBlockSequence_Template Bright parts=high when=mood>=1\n";
    const std::string head = "class Actor_Template\ncomponent MusicComponent_Template\n";
    // Both parts, the input and the tree belong to the component line in `head`. The tree is named
    // by path, so the cooker reads a second file.
    const std::string good = head + "musicpart low music/low.wav 1 2\nmusicpart high music/high.wav 4 4 prefetch\n"
                                    "musicinput mood\nmusictree " + treePath + "\n";

    ObjectFactory templates("MusicComponentTemplates");
    templates.RegisterObject<MusicComponent_Template>();
    ObjectFactory* previous = ActorComponent_Template::getTemplatesFactory();
    std::vector<u8> bytes;
    std::string error;
    // Cooking runs before the test's factory is installed; only reading the result back depends on
    // it.
    ASSERT_TRUE(QANTools::cookTemplate(good, QANTools::TemplateForm::Binary, bytes, error)) << error;
    ActorComponent_Template::setTemplatesFactory(&templates);
    TemplateObj* read =
        TemplateDatabase::readTemplateBinary(bytes.data(), u32(bytes.size()), TemplateDatabase::classInfoOf<Actor_Template>());
    // Put back straight after the read and before the assertions, because a failed ASSERT leaves
    // the function and would skip a later restore.
    ActorComponent_Template::setTemplatesFactory(previous);
    ASSERT_NE(read, nullptr);
    const auto* actor = static_cast<Actor_Template*>(read);
    ASSERT_EQ(actor->m_components.size(), 1u);
    const auto* music = DynamicCast<MusicComponent_Template>(actor->m_components[0]);
    ASSERT_NE(music, nullptr);
    const auto& parts = music->m_musicPartSet.m_musicPartList;
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].m_name, StringID("low"));
    EXPECT_EQ(parts[1].m_path, Path("music/high.wav"));
    EXPECT_EQ(parts[1].m_nbMeasures, 4u);
    EXPECT_EQ(parts[1].m_prefetch, 1);
    ASSERT_EQ(music->m_inputList.size(), 1u);
    EXPECT_EQ(music->m_inputList[0].m_id, StringID("mood"));
    EXPECT_EQ(music->m_inputList[0].m_type, InputType_U32) << "music inputs are whole numbers unless said";
    EXPECT_EQ(music->m_musicTree.m_metronomeType, 1u);
    ASSERT_EQ(music->m_musicTree.m_nodesList.size(), 1u);
    TemplateDatabase::destroyTemplate(read);

    // Each refused, naming its line.
    const std::string sound = "class Actor_Template\ncomponent SoundComponent_Template\n";
    // In order: a part with one number, an unknown word, an unknown input type, a tree file that
    // does not exist, two trees, a part without a music component, metronome 3, no node, an
    // unknown key, stopAndPlay outside 0 and 1, an event with no settings, and an event on a music
    // component.
    const std::vector<std::string> bad = {
        head + "musicpart low music/low.wav 1\n",
        head + "musicpart low music/low.wav 1 2 stream\n",
        head + "musicinput mood f64\n",
        head + "musictree " + std::string(dir) + "/none.mt.txt\n",
        head + "musictree " + treePath + "\nmusictree " + treePath + "\n",
        "class Actor_Template\nmusicpart low music/low.wav 1 2\n",
        sound + "musicevent start metronome=3 node=Music\n",
        sound + "musicevent start metronome=0\n",
        sound + "musicevent start metronome=0 node=Music tempo=2\n",
        sound + "musicevent start metronome=0 node=Music stopAndPlay=2\n",
        sound + "musicevent start\n",
        head + "musicevent start metronome=0 node=Music\n",
    };
    for (const std::string& source : bad)
    {
        // Cleared for each source, so that the "line " found below cannot be left over from the
        // one before.
        error.clear();
        EXPECT_FALSE(QANTools::cookTemplate(source, QANTools::TemplateForm::Binary, bytes, error)) << source;
        EXPECT_NE(error.find("line "), std::string::npos) << source << ": " << error;
    }
    // The counterpart of the refusals: metronome 2 is the highest accepted, and volume, delay and
    // stopAndPlay may all be given together.
    EXPECT_TRUE(QANTools::cookTemplate(sound + "musicevent start metronome=2 node=Music volume=-6 delay=0.5 stopAndPlay=0\n",
                                       QANTools::TemplateForm::Binary, bytes, error))
        << error;
    // The file goes first, because rmdir removes only an empty directory.
    std::remove(treePath.c_str());
    rmdir(dir);
}

} // namespace
