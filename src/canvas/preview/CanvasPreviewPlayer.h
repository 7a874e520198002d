#pragma once

#include "ai/page/WebCanvasCard.h"

namespace lirn {

/// Plays card preview clips for the bridge ("preview" / "stopPreview"). The implementation
/// holds the preview task and the clip player, reaches the music through the bridge's
/// previewService() and reports through the bridge's sendPreviewStatus().
class CanvasPreviewPlayer {
public:
    virtual ~CanvasPreviewPlayer() = default;
    /// Replaces any running preview with a preview of this card.
    virtual void startPreview(const WebCanvasCard &card) = 0;
    /// Stops any running preview without telling the page.
    virtual void stopPreview() = 0;
};

} // namespace lirn
