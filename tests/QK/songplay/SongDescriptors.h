/*
 * Builds song description components from plain values. Each describe call fills a template, runs
 * its load hook by hand and binds a new component to it; the struct owns both, so the returned
 * reference stays good until the struct goes.
 */
#pragma once

// Song descriptions without actors, as the catalogue scene's songs register:
// each component points at its own template, kept for the test's life.

#include "QK/gameplay/components/SongDatabase/QK_SongDescComponent.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"

#include <deque>
#include <memory>
#include <vector>

namespace QAN
{

struct SongModeSpec
{
    SongGameMode mode;
    SongGameModeStatus status = SGM_Status_Available;
    u32 subFlags = 0;
    int countInProgression = 1;
};

struct SongDescriptors
{
    QK_SongDescComponent& describe(const char* name, int edition, const std::vector<SongModeSpec>& modes,
                                   const std::vector<const char*>& albums = {})
    {
        auto& t = templates.emplace_back(std::make_unique<QK_SongDescTemplate>());
        t->m_mapName = name;
        t->m_QKVersion = edition;
        for (const SongModeSpec& spec : modes)
        {
            QK_SongDescTemplate::GameModeDesc mode;
            mode.m_mode = spec.mode;
            mode.m_status = spec.status;
            mode.m_subFlags = spec.subFlags;
            mode.m_countInProgression = spec.countInProgression;
            t->m_gameModes.push_back(mode);
        }
        for (const char* album : albums)
            t->m_relatedAlbums.push_back(String8(album));
        // Comes after the modes and albums are filled in, so the hook works on the final lists,
        // and before a component is bound to the template.
        t->onTemplateLoaded(0);
        auto& c = components.emplace_back(std::make_unique<QK_SongDescComponent>());
        c->setTemplate(t.get());
        return *c;
    }

    // Declared before the components, so it is destroyed after them: a component's raw template
    // pointer outlives its use.
    std::deque<std::unique_ptr<QK_SongDescTemplate>> templates;
    std::deque<std::unique_ptr<QK_SongDescComponent>> components;
};

} // namespace QAN
