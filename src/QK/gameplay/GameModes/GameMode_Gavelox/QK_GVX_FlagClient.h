#pragma once

#include "core/strings/String8.h"

namespace QAN
{

class IMenuAssetsClient;
class QK_MenuAsset;
class QK_UIWidgetGroup;

// The country flag one floor widget shows: the menu asset asked for it and
// whether its picture is on the widget's element yet. The widget stays the
// menu assets' client and hands their notices on to notify().
class QK_GVX_FlagClient
{
public:
    QK_GVX_FlagClient(QK_UIWidgetGroup* widget, IMenuAssetsClient* client, const char* elementFlag)
        : m_widget(widget), m_client(client), m_elementFlag(elementFlag)
    {
    }
    ~QK_GVX_FlagClient() { unload(); }
    QK_GVX_FlagClient(const QK_GVX_FlagClient&) = delete;
    QK_GVX_FlagClient& operator=(const QK_GVX_FlagClient&) = delete;

    // Lets the previous flag go, then asks for the country's (none for a
    // country without one).
    void load(int country);
    // Releases the flag, arrived or still on its way: the menu-asset manager
    // must never call back a widget that has moved on or is gone.
    void unload();
    // The held flag's news: once ready, its picture goes on the element.
    void notify(const QK_MenuAsset* asset);

    bool isPending() const { return m_asset && !m_loaded; }

    QK_MenuAsset* m_asset = nullptr;
    int m_loaded = 0;

private:
    QK_UIWidgetGroup* m_widget;
    IMenuAssetsClient* m_client;
    String8 m_elementFlag;
};

} // namespace QAN
