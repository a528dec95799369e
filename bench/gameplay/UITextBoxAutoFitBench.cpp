// One frame's update of 100 UI text boxes showing long names in a 300-pixel
// area, each shrinking its font so that its name fits (auto-fit), reported
// as a ratio to the same 100 boxes without auto-fit ("x_without_fit") and as
// a share of a 60 Hz frame (16.67 ms).

#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/actors/Actor_Template.h"
#include "engine/scene/Scene.h"
#include "gameplay/Components/UI/UITextBox.h"
#include "gameplay/Components/UI/UITextBox_Template.h"

#include "common/BenchFont.h"
#include "common/BenchTiming.h"
#include "common/BenchWorld.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

constexpr int kBoxes = 100;

// Pairs with the category new used for the actors in add(); the default deleter would call plain
// delete instead.
struct DeleteTextActor
{
    void operator()(Actor* actor) const { deleteCategory(actor); }
};

class TextBoxBenchPage
{
public:
    explicit TextBoxBenchPage(bool fit)
    {
        for (int i = 0; i < kBoxes; ++i)
            add(i, fit);
        for (auto& actor : m_actors)
            actor->onBecomeActive();
        frame(); // laid out once, as a page that has been shown
    }
    // Same order as ownership demands: first the scene's raw actor pointers, then the actors, then
    // the templates they were given by raw pointer.
    ~TextBoxBenchPage()
    {
        m_scene.m_PickableList.clear();
        m_actors.clear();
        m_templates.clear();
    }

    void frame()
    {
        for (auto& actor : m_actors)
            actor->update(1.0f / 60.0f);
    }

private:
    void add(int index, bool fit)
    {
        auto t = std::make_unique<Actor_Template>();
        auto* boxTemplate = new (MemoryId::mId_Serialization) UITextBox_Template();
        FontTextArea::Style& style = boxTemplate->m_styles.emplace_back();
        // All boxes of a page share its one font by address, so m_font has to outlive the
        // templates. It is declared before them and the destructor empties them first.
        style.m_fontTemplate = &m_font;
        style.m_fontSize = 28.0f;
        t->m_components.push_back(boxTemplate);
        auto* box = new (MemoryId::mId_Serialization) UITextBox();
        // Each box gets its own text, 42 characters long for indexes 0 to 9 and 43 from 10 to 99,
        // so the lengths stay nearly equal.
        box->m_rawText = String8(("Dancer number " + std::to_string(index) + " of the Northern Dance Hall").c_str());
        box->m_area = Vec2d(300.0f, 40.0f);
        box->m_fontSize = 28.0f;
        box->m_fontSizeMin = 8.0f;
        // The only setting that differs between the two kinds of page; anything else made to
        // depend on fit would end up in the x_without_fit ratio.
        box->m_adapteSize = fit ? 1 : 0;
        std::unique_ptr<Actor, DeleteTextActor> actor(new (MemoryId::mId_Gameplay) Actor());
        actor->setUserFriendly(String8(("box" + std::to_string(index)).c_str()));
        actor->setLocalInitialPos(Vec3d(640.0f, 7.0f * f32(index), 0.0f));
        actor->setScene(&m_scene);
        m_scene.m_PickableList.push_back(actor.get());
        actor->setOverrideTemplate(t.get(), 0);
        actor->AddComponent(box, 0);
        actor->onLoaded(HotReloadType_None);
        actor->onFinalizeLoad(0);
        m_templates.push_back(std::move(t));
        m_actors.push_back(std::move(actor));
    }

    // Members are destroyed in reverse order, so this one outlasts the font, the scene, the
    // templates and the actors.
    qkbench::BenchWorld m_world{1024};
    FontTemplate m_font = qkbench::makeBenchFont();
    Scene m_scene;
    std::vector<std::unique_ptr<Actor_Template>> m_templates;
    std::vector<std::unique_ptr<Actor, DeleteTextActor>> m_actors;
};

void BM_UITextBoxAutoFitFrame(benchmark::State& state)
{
    // The page without auto-fit is measured first, in its own scope, so it and its BenchWorld are
    // gone before the fitted page is built.
    double plain = 0.0;
    {
        TextBoxBenchPage without(false);
        const int rounds = 200;
        // The total of 200 frames divided by 200 gives the mean seconds of one frame, the same
        // unit as the timed result below.
        plain = qkbench::secondsOf([&] {
                    for (int i = 0; i < rounds; ++i)
                        without.frame();
                }) /
                rounds;
    }
    TextBoxBenchPage page(true);
    const double seconds = qkbench::timed(state, [&] { page.frame(); });
    state.counters["boxes"] = kBoxes;
    // With 2 ms plain and 3 ms fitted this reports 1.5; a plain time of zero reports 0 instead of
    // dividing by it.
    state.counters["x_without_fit"] = plain > 0.0 ? seconds / plain : 0.0;
    state.counters["share_of_16.67ms_frame"] = seconds / (1.0 / 60.0);
}
BENCHMARK(BM_UITextBoxAutoFitFrame)->Unit(benchmark::kMicrosecond);

} // namespace
