/*
 * ViewStateFixture builds the world, scene and views, then opens a frame, so a test can add an
 * actor with addWith, batch the returned component with viewList() or a chosen views() list, and
 * look at the outcome through node() or m_gfx. Teardown goes from the scene's list to the actors,
 * the views and finally the base fixture. ParticleTexture is independent of it and holds the
 * global services a particle test needs for as long as the object lives.
 */
#pragma once

// Two camera views with their z-list nodes on a recording graphics adapter,
// and loaded actors of a scene of an active world built from component
// templates: what the screen-state components are drawn with.

#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/actors/Actor_Template.h"
#include "engine/actors/ActorTestSupport.h"
#include "engine/display/Camera.h"
#include "engine/display/Texture.h"
#include "engine/display/View.h"
#include "engine/display/material/GFX_MATERIAL.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "tests/engine/display/TestGFXAdapter.h"

#include <memory>
#include <vector>

namespace QANTest
{

class ViewStateFixture : public ActorFixture
{
protected:
    void SetUp() override
    {
        ActorFixture::SetUp();
        m_world.m_bActive = 1;
        // The scene reaches the active world through this pointer, so m_world has to outlive
        // m_scene; the member order sees to that.
        m_scene.m_world = &m_world;
        for (const char* name : {"main", "second"})
        {
            QAN::View* view = QAN::View::createView(name, 0, 1);
            view->createCamera();
            view->m_isActive = 1;
            // Separate z-lists let a test tell what was queued for one view from what was queued
            // for the other.
            view->setZlistID(m_gfx.m_ZlistManager.createZListView());
            m_views.push_back(view);
        }
        m_gfx.beginDisplay();
    }
    void TearDown() override
    {
        // The scene's list is emptied before the actors are dropped, so it holds no entries for
        // them afterwards.
        m_scene.m_PickableList.clear();
        m_loaded.clear();
        QAN::View::deleteAll();
        // This pointer is static and would otherwise carry a deleted view into the next test.
        QAN::View::m_currentView = nullptr;
        ActorFixture::TearDown();
    }

    // A loaded actor of the scene at `pos` whose template lists `components`
    // (the actor template takes them over).
    QAN::Actor* addActor(const char* name, std::vector<QAN::ActorComponent_Template*> components,
                         const QAN::Vec3d& pos = QAN::Vec3d(0.0f, 0.0f, 0.0f),
                         const QAN::Vec2d& scale = QAN::Vec2d(1.0f, 1.0f))
    {
        return addLoadedActor(m_loaded, m_scene, name, components, pos, scale);
    }

    // Only the component type has to be named in a call; the template type follows from t. The
    // actor template takes t over, so callers must not delete it.
    template <typename Component, typename Template>
    Component* addWith(const char* name, Template* t, const QAN::Vec3d& pos = QAN::Vec3d(0.0f, 0.0f, 0.0f),
                       const QAN::Vec2d& scale = QAN::Vec2d(1.0f, 1.0f))
    {
        return addActor(name, {t}, pos, scale)->template GetComponent<Component>();
    }

    QAN::vector<QAN::View*> viewList() const { return views(m_views); }
    // Null entries are copied as they are, which lets tests check that a component passes over
    // them.
    static QAN::vector<QAN::View*> views(const std::vector<QAN::View*>& from)
    {
        QAN::vector<QAN::View*> list;
        for (QAN::View* v : from)
            list.push_back(v);
        return list;
    }
    // Takes the position in m_views, 0 or 1, and not the z-list id; the index is not checked.
    QAN::ZListViewNode* node(u32 view) { return m_gfx.m_ZlistManager.getNodeAt(m_views[view]->m_ZlistID); }

    DisplayTest::TestGFXAdapter m_gfx;
    QAN::World m_world;
    QAN::Scene m_scene;
    std::vector<QAN::View*> m_views;
    LoadedActors m_loaded;
};

// A loaded texture and a running scheduler, so that particle generators
// given `material()` really emit and move when they are updated.
class ParticleTexture
{
public:
    ParticleTexture()
    {
        // An existing manager is used as it is, and m_resources then stays null.
        if (!QAN::ResourceManager::getptr())
            m_resources = std::make_unique<QAN::ResourceManager>();
        // Must be read before initSingleton, after which the pointer is no longer null and
        // ownership could not be told.
        m_ownsScheduler = QAN::Scheduler::getptr() == nullptr;
        QAN::Scheduler::initSingleton();
        QAN::Texture::registerResourceClass();
        QAN::TextureDyn::TextureInfo info;
        info.m_width = 8;
        info.m_heigth = 8;
        m_texture = QAN::TextureDyn::createLoadedResource(info, QAN::Path("fx/glow"));
    }
    ~ParticleTexture()
    {
        // Runs in the destructor body, so a resource manager made here still exists; m_resources
        // is released afterwards.
        QAN::TextureDyn::DestroyLoadedResource(m_texture);
        // Clears the creators, which are global, so later tests do not inherit them.
        QAN::ResourceLoader::registerCreator(QAN::ResourceType_Texture, nullptr);
        QAN::ResourceLoader::registerCreator(QAN::ResourceType_TextureHttp, nullptr);
        QAN::ResourceLoader::registerEmptyImageCreator(nullptr);
        if (m_ownsScheduler)
            QAN::Scheduler::destroySingleton();
    }
    // A copy would destroy the same texture twice.
    ParticleTexture(const ParticleTexture&) = delete;
    ParticleTexture& operator=(const ParticleTexture&) = delete;

    void apply(QAN::GFX_MATERIAL& material) const
    {
        // The material refers to the texture by id, so this object should live as long as the
        // material is in use.
        material.m_texSet.setTextureResID(QAN::TEXSET_ID_DIFFUSE, QAN::ResourceID(m_texture));
    }

private:
    std::unique_ptr<QAN::ResourceManager> m_resources;
    QAN::TextureDyn* m_texture = nullptr;
    bool m_ownsScheduler = false;
};

} // namespace QANTest
