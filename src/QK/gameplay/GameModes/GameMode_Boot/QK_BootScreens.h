#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"

namespace QAN
{

// The screens of the boot sequence: logos and notices shown while the data
// bundles mount and the game manager finishes its boot steps. None can be
// shortened by a button.

// The still splash logo, three seconds.
class QK_GS_StaticLogo : public QK_GameScreen
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_StaticLogo, QK_GameScreen)
    QAN_DECLARE_CREATION()

public:
    void createSceneBatches() override;
    void setupStateChains() override;
};

// The microphone-use notice, five seconds; it asks for the data bundles.
class QK_GS_MicUseMessage : public QK_GameScreen
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_MicUseMessage, QK_GameScreen)
    QAN_DECLARE_CREATION()

public:
    void createSceneBatches() override;
    void setupStateChains() override;
};

// The age-rating notice, three seconds; only where the song database's
// scene configuration names a rating scene.
class QK_GS_RatingMessage : public QK_GameScreen
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_RatingMessage, QK_GameScreen)
    QAN_DECLARE_CREATION()

public:
    void createSceneBatches() override;
    void setupStateChains() override;
};

// The maker's logo clip, played to its end; the game manager's two boot
// steps run at its start and when it leaves.
class QK_GS_Woxlogo : public QK_GameScreen
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Woxlogo, QK_GameScreen)
    QAN_DECLARE_CREATION()

public:
    void createSceneBatches() override;
    void setupStateChains() override;
};

// The user-content notice: known to the factory, shown by no boot graph.
class QK_GS_UgcMessage : public QK_GameScreen
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_UgcMessage, QK_GameScreen)
    QAN_DECLARE_CREATION()
};

// The loading page, up until the main menu behind "next" is prepared.
class QK_GS_BootLoadingScreen : public QK_GS_Page
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_BootLoadingScreen, QK_GS_Page)
    QAN_DECLARE_CREATION()

public:
    void createSceneBatches() override;
    void setupStateChains() override;
    String8 getRelatedPageFriendlyName() const override { return String8("UI_PAG_Loading"); }
};

// Registers the game's data bundles in one frame: "bundlelogic" persistent
// at the highest priority, then the five numbered bundles and "blockflows"
// volatile. A bundle the disc does not give raises the fatal disc message
// and holds the boot here: every later screen would read from it.
class QK_GSS_BundleLoading : public QK_GSState
{
public:
    static constexpr u32 BUNDLE_COUNT = 7;
    // In registration order; the first is the persistent one.
    static const char* const BUNDLES[BUNDLE_COUNT];

    String8 getName() const override { return String8("QK_GSS_BundleLoading"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;

    // The first bundle refused, or null.
    const char* getRefusedBundle() const { return m_refused; }

private:
    const char* m_refused = nullptr;
};

// Lets "bundlelogic" close once nothing reads from it any more.
class QK_GSS_BundleUnloading : public QK_GSState
{
public:
    String8 getName() const override { return String8("QK_GSS_BundleUnloading"); }
    EGSState_ReturnValue init() override;
};

} // namespace QAN
