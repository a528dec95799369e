#pragma once

#include "QK/gameplay/components/UI/QK_UIPage.h"

namespace QAN
{

struct QK_ShopProduct;

// A bought song on its way: its title and artist, a progress bar
// ("ui_wdg_progressbar": labels "ui_text" and "ui_pct", tape "PROGRESS" run
// at the shown ratio), the end of the download, and the top-left back
// widget that the screen opens once the download may be cancelled.
class QK_UIPage_Shop_Downloading : public QK_UIPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Shop_Downloading, QK_UIPage)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 s_downloadingText = 7291;
    static constexpr u32 s_doneText = 9496;
    static constexpr u32 s_doneValueText = 6972;

    ~QK_UIPage_Shop_Downloading() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void onEnterBegin() override;
    void onEnterEnd() override;
    void onExitBegin() override;

    // The selected product, 0 % and the back widget closed.
    void init();
    void setDetails(const QK_ShopProduct* product);
    void startStopProgress(int on);
    // While the shop still fetches the title the page shows 0 %, whatever
    // the figure given.
    void updateDownloadProgress(int percent);
    void setDownloadDone();
    void enableBack(int enable);
    void enableCancelButton();
};

class QK_UIPage_Shop_Downloading_Template : public QK_UIPage_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Shop_Downloading_Template, QK_UIPage_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIPage_Shop_Downloading::GetClassCRCStatic(); }
};

} // namespace QAN
