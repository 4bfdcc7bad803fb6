#include "platform/still_picture.h"

#include "platform/clock.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace platform {

namespace {

void deleteTarget(OffscreenTarget& t) {
    if (t.framebuffer) glDeleteFramebuffers(1, &t.framebuffer);
    if (t.color) glDeleteRenderbuffers(1, &t.color);
    if (t.depth) glDeleteRenderbuffers(1, &t.depth);
    t = {};
}

// Makes the target the picture's size, binds it and clears it to the picture's background.
// False when the GL cannot make one.
bool beginTarget(OffscreenTarget& t, const view::Picture& picture) {
    const int w = std::max(picture.width, 1), h = std::max(picture.height, 1);
    if (t.framebuffer == 0 || t.width != w || t.height != h) {
        deleteTarget(t);
        glGenFramebuffers(1, &t.framebuffer);
        glGenRenderbuffers(1, &t.color);
        glGenRenderbuffers(1, &t.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, t.color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.color);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.depth);
        const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!ok) {
            deleteTarget(t);
            return false;
        }
        t.width = w;
        t.height = h;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    glViewport(0, 0, w, h);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    const view::ColorF& c = picture.background;
    glClearColor(c.r, c.g, c.b, c.a);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return true;
}

void bindTarget(const OffscreenTarget& t) {
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    glViewport(0, 0, t.width, t.height);
}

// Back to the window's framebuffer.
void unbind(const view::Picture& picture) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, std::max(picture.width, 1), std::max(picture.height, 1));
}

void copyToScreen(const OffscreenTarget& t) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t.framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(0, 0, t.width, t.height, 0, 0, t.width, t.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

view::Picture record(view::Renderer3D& renderer, const std::function<void()>& draw) {
    view::Picture picture;
    renderer.beginRecording(picture);
    if (draw) draw();
    renderer.endRecording();
    return picture;
}

// Draws parts of the full picture into its target until the budget is spent (spentMicros of it
// went already) or the picture is finished.
void drawParts(view::Renderer3D& renderer, StillPicture& still, uint64_t spentMicros) {
    // A frame whose budget went on other drawing (the stand-in) leaves the parts to the next one.
    if (still.fixedPartIndices == 0 && spentMicros >= still.budgetMicros) return;
    bindTarget(still.fullTarget);
    bool drew = false;
    while (!still.cursor.done(still.full)) {
        if (drew && (still.fixedPartIndices > 0 || spentMicros >= still.budgetMicros)) break;
        const uint64_t left = still.budgetMicros > spentMicros ? still.budgetMicros - spentMicros : 0;
        // Parts of an eighth of the budget at most: the speed differs several times across a
        // model, so a part can take far longer than planned, and the next part is not started
        // once the budget is spent.
        const double planned = double(std::min(left, still.budgetMicros / 8));
        const uint64_t part = still.fixedPartIndices > 0
                                  ? still.fixedPartIndices
                                  : std::max<uint64_t>(3000, uint64_t(still.indicesPerMicro * planned));
        const uint64_t t0 = nowMicros();
        const uint64_t before = still.cursor.indicesDrawn;
        still.cursor = renderer.drawPicture(still.full, still.cursor, part);
        glFinish(); // the time of this part, not of a queue that a later call empties
        const uint64_t took = std::max<uint64_t>(nowMicros() - t0, 1);
        const uint64_t drawn = still.cursor.indicesDrawn - before;
        // Only parts big enough to measure teach the speed. It rises by half at most per part: the speed
        // differs across the model (culled or small triangles draw fast), and a part planned on a fast
        // region's speed can overrun the frame many times.
        if (took > 2000 && drawn > 0)
            still.indicesPerMicro =
                std::max(0.001, std::min(0.5 * still.indicesPerMicro + 0.5 * double(drawn) / double(took),
                                         1.5 * still.indicesPerMicro));
        spentMicros += took;
        drew = true;
    }
    unbind(still.full);
}

} // namespace

bool showStillPicture(view::Renderer3D& renderer, StillPicture& still, const std::function<void()>& drawFull,
                      const std::function<void()>& drawStandIn) {
    const uint64_t start = nowMicros();
    if (!still.enabled || !renderer.ready()) {
        if (drawFull) drawFull();
        return true;
    }
    // While the stand-in is on show its meshes go up first, so it is complete soon.
    view::Picture standIn;
    bool standInRecorded = false;
    if (still.standInWasShown) {
        standIn = record(renderer, drawStandIn);
        standInRecorded = true;
    }
    view::Picture full = record(renderer, drawFull);
    if (!view::samePicture(full, still.full)) {
        still.full = std::move(full);
        still.cursor = {};
        still.fullStarted = false;
    }
    // A picture that still waits for uploads is not started: it will change when they are done.
    if (!still.fullStarted && still.full.complete) {
        still.targetFinished = false;
        if (!beginTarget(still.fullTarget, still.full)) {
            unbind(still.full);
            renderer.drawPicture(still.full, {}, 0); // no offscreen target: draw at once
            return true;
        }
        unbind(still.full);
        still.fullStarted = true;
    }
    const bool fitsNow = still.fixedPartIndices == 0
                             ? double(still.full.indices - still.cursor.indicesDrawn) <=
                                   still.indicesPerMicro * double(still.budgetMicros)
                             : still.full.indices - still.cursor.indicesDrawn <= still.fixedPartIndices;
    if (still.fullStarted && fitsNow && !still.cursor.done(still.full)) {
        drawParts(renderer, still, nowMicros() - start);
        if (still.cursor.done(still.full)) {
            ++still.finishedPictures;
            still.targetFinished = true;
        }
    }
    if (still.fullStarted && still.cursor.done(still.full)) {
        copyToScreen(still.fullTarget);
        still.standInWasShown = false;
        return true;
    }

    // Not finished in this frame: the stand-in is shown, and the parts get what time is left.
    if (!standInRecorded) standIn = record(renderer, drawStandIn);
    // A stand-in still waiting for uploads would be drawn again as each mesh arrives; the last
    // finished picture stays on show meanwhile (the new one cannot have started either: it waits
    // for the same uploads).
    if (!standIn.complete && !still.fullStarted && still.targetFinished) {
        copyToScreen(still.fullTarget);
        still.standInWasShown = true; // its meshes keep going up first
        return false;
    }
    if (!view::samePicture(standIn, still.standIn)) {
        still.standIn = std::move(standIn);
        if (beginTarget(still.standInTarget, still.standIn)) {
            renderer.drawPicture(still.standIn, {}, 0);
            glFinish();
        }
        unbind(still.standIn);
    }
    if (still.fullStarted) drawParts(renderer, still, nowMicros() - start);
    if (still.fullStarted && still.cursor.done(still.full)) {
        ++still.finishedPictures;
        still.targetFinished = true;
        copyToScreen(still.fullTarget);
        still.standInWasShown = false;
        return true;
    }
    if (still.standInTarget.framebuffer) copyToScreen(still.standInTarget);
    still.standInWasShown = true;
    return false;
}

void forgetStillPicture(StillPicture& still) {
    still.full = {};
    still.standIn = {};
    still.cursor = {};
    still.fullStarted = false;
    still.targetFinished = false;
}

void releaseStillPicture(StillPicture& still) {
    deleteTarget(still.fullTarget);
    deleteTarget(still.standInTarget);
    forgetStillPicture(still);
}

} // namespace platform
