#pragma once

#include "core/Types.h"
#include "core/container/map.h"
#include "core/file/Path.h"
#include "core/strings/StringID.h"

namespace QAN
{

class Actor;
class ArchiveMemory;
class QK_UIWidgetGroup;

// Serialised copies of the element actors of cover widgets, so that widget
// groups build those elements from memory instead of reading their files.
// This form keeps the element archives; the preloaded cover instances of the
// game configuration come with the cover carousels, so it is ready at once.
class QK_UICoverWidgetFactory
{
public:
    // An element actor serialised once, keyed by its lower-cased path.
    struct QK_ElementArchive
    {
        ArchiveMemory* m_archive = nullptr;
        Actor* m_sourceActor = nullptr;
    };

    QK_UICoverWidgetFactory() = default;
    QK_UICoverWidgetFactory(const QK_UICoverWidgetFactory&) = delete;
    QK_UICoverWidgetFactory& operator=(const QK_UICoverWidgetFactory&) = delete;
    virtual ~QK_UICoverWidgetFactory();

    static void create();
    static void destroy();

    void init();
    void update(f32 dt);
    bool isReady() const { return m_initialized != 0; }
    // The archive serialised for the element path (any letter case), or null.
    ArchiveMemory* getElementArchive(const Path& path) const;
    // Serialises every element the widget spawned from its descriptions,
    // the first actor met for a path giving the archive; nested widget
    // groups are walked too. Nothing unless all descriptions were spawned.
    void addElementsArchives(const QK_UIWidgetGroup* widget);
    void clear();

    static StringID elementKey(const Path& path);

    static QK_UICoverWidgetFactory* s_instance;

    map<StringID, QK_ElementArchive> m_elementArchives;
    int m_initialized = 0;
    u32 m_readyCoversCount = 0;
};

} // namespace QAN
