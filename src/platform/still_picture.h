#pragma once
// The still 3D picture of the preview, kept in an offscreen target and shown again for as long as
// nothing in it changes, so that frames drawn for the panels, messages or the cursor cost a copy
// instead of the model. A new picture is drawn into the target a part at a time, within a time
// budget per frame, so that no frame takes long however big the model is; until it is finished
// a stand-in (the coarse copy of a big model) is shown. The finished picture has the pixels of the
// picture drawn at once: the same draws in the same order with the same depth buffer, only
// spread over frames.
//
// Each frame, while the view stands still:
//   if (!showStillPicture(renderer, still, drawFull, drawStandIn)) requestFrame(...);
// where drawFull and drawStandIn draw as usual; their draws are recorded, not drawn.
#include "view/renderer3d.h"

#include <cstdint>
#include <functional>

namespace platform {

// An offscreen colour and depth buffer of one size.
struct OffscreenTarget {
    unsigned framebuffer = 0, color = 0, depth = 0;
    int width = 0, height = 0;
};

struct StillPicture {
    bool enabled = true;           // off: every picture is drawn at once on screen, as before
    uint64_t budgetMicros = 40000; // drawing time of the parts per frame
    uint64_t fixedPartIndices = 0; // a part of this many indices per frame instead (tests)
    double indicesPerMicro = 1.0;  // the GL's speed, measured as the parts are drawn

    view::Picture full;         // the picture in fullTarget, finished or in the making
    view::PictureCursor cursor; // how far it is drawn
    bool fullStarted = false;
    bool targetFinished = false;  // fullTarget holds a finished picture (the last one on show)
    view::Picture standIn;        // the picture in standInTarget
    bool standInWasShown = false; // the previous frame showed the stand-in
    OffscreenTarget fullTarget, standInTarget;
    uint64_t finishedPictures = 0; // pictures finished so far
};

// Shows the picture drawFull draws, in the default framebuffer: copied from the target when it is
// the one finished there; otherwise the drawing of it continues (or starts) within the budget,
// and until it is finished the picture drawStandIn draws is shown. True when the finished
// picture is on screen, false when more frames are needed.
bool showStillPicture(view::Renderer3D& renderer, StillPicture& still, const std::function<void()>& drawFull,
                      const std::function<void()>& drawStandIn);

// Drops the kept pictures (they hold the models' GL buffers): the next frame draws anew and
// shows nothing that was kept.
void forgetStillPicture(StillPicture& still);

// Deletes the targets' GL objects; the context must still be current.
void releaseStillPicture(StillPicture& still);

} // namespace platform
