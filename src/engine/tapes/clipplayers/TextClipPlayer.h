#pragma once

#include "core/strings/LocalisationId.h"
#include "engine/tapes/ClipPlayerWithActor.h"
#include "engine/tapes/clipplayers/ActingClipPlayer.h"
#include "engine/tapes/clipplayers/SavedByActor.h"

namespace QAN
{

// Shows the clip's text in the targets' text boxes from the clip's start on;
// the text stays after the clip, until a reinit puts back what each box
// showed before.
class TextClipPlayer : public ClipPlayerWithActor
{
    QAN_DECLARE_ACTING_CLIP_PLAYER(TextClipPlayer, ClipPlayerWithActor)

public:
    void update(f64) override {}
    void onFinalizeLoad() override { saveOriginalText(); }
    void onEnter() override;
    void reinit() override;
    // The text of every target box not saved yet.
    void saveOriginalText();

    SavedByActor<LocalisationId> m_originalText;
};

} // namespace QAN
