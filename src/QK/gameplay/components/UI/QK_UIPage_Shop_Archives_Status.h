#pragma once

#include "QK/gameplay/components/UI/QK_UIPage.h"

namespace QAN
{

struct QK_CachedCatalogEntry;

// How a move of an archived song goes: the song, a status line and a
// progress bar ("ui_wdg_progressbar": its labels "ui_text" and "ui_pct" and
// its tape "PROGRESS" run at the shown ratio), and the top-left back widget
// whose label says whether leaving cancels the move.
class QK_UIPage_Shop_Archives_Status : public QK_UIPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Shop_Archives_Status, QK_UIPage)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 s_backText = 7009;
    static constexpr u32 s_cancelText = 7319;

    ~QK_UIPage_Shop_Archives_Status() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void onEnterBegin() override;

    // The page's widgets and its progress bar's texts are there to be written.
    bool isShowReady() const;
    // 0 % and the progress tape at its start.
    void init();
    void setStatus(const String8& text);
    void startStopProgress(int on);
    void setProgress(const String8& text, int percent);
    void setInfoTxt(const QK_CachedCatalogEntry* entry);
    // The back widget's label: back (7009) or cancel (7319); the widget
    // itself is left as it is.
    void enableBack(int enable);

    // The page's progress bar ("ui_wdg_progressbar"), as the shop's download
    // page has it too: its tape "PROGRESS" played or stopped, and its
    // percentage text with the tape at that ratio.
    static void startStopProgressBar(const Actor* page, int on);
    static void setProgressBar(const Actor* page, const String8& text, int percent);
};

class QK_UIPage_Shop_Archives_Status_Template : public QK_UIPage_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Shop_Archives_Status_Template, QK_UIPage_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIPage_Shop_Archives_Status::GetClassCRCStatic(); }
};

} // namespace QAN
