#pragma once

namespace QAN
{

class Actor;
class VexoComponent;

// What the menu pages that stream a preview clip over a cover share.
namespace QK_UIVideoPreview
{

// Binds the clip's picture actor to the anchor, at the screen's scale and
// the anchor's own depth; nothing without either.
void snapToAnchor(Actor* target, Actor* anchor);
// Stops the component's clip and gives back its player.
void stopAndDiscard(VexoComponent* video);

} // namespace QK_UIVideoPreview

} // namespace QAN
