/*
 * Folds SDL events into an Input that lasts across frames. Each frame, beginInputFrame clears the
 * one-frame parts, then applyEvent runs once per polled event, while held keys, held buttons and
 * the cursor carry over. forgetReleasedKeys stands outside that flow: it corrects the carried-over
 * state from SDL's own when release events went missing.
 */
#include "platform/input.h"

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_keyboard.h>
#include <SDL2/SDL_mouse.h>
#include <SDL2/SDL_stdinc.h>

#include <iterator>

namespace platform {

void beginInputFrame(Input& in) {
    in.pressed.clear();
    in.wheel = 0;
    in.leftPressed = false;
    in.droppedFiles.clear();
}

void forgetReleasedKeys(Input& in) {
    // Without pumping first, the state array read below could still show keys as they were before
    // the dialog.
    SDL_PumpEvents();
    int count = 0;
    const Uint8* down = SDL_GetKeyboardState(&count);
    for (auto it = in.held.begin(); it != in.held.end();) {
        // held stores key codes but SDL's array is indexed by scancode. A key with no scancode
        // maps to 0 and is dropped as released.
        const SDL_Scancode code = SDL_GetScancodeFromKey(*it);
        if (down && int(code) > 0 && int(code) < count && down[code])
            ++it;
        else
            it = in.held.erase(it);
    }
    const Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
    // The AND can only clear a button; one pressed during the dialog does not become held here.
    in.leftHeld = in.leftHeld && (buttons & SDL_BUTTON(SDL_BUTTON_LEFT));
    in.rightHeld = in.rightHeld && (buttons & SDL_BUTTON(SDL_BUTTON_RIGHT));
    in.middleHeld = in.middleHeld && (buttons & SDL_BUTTON(SDL_BUTTON_MIDDLE));
}

void applyEvent(Input& in, const SDL_Event& ev) {
    switch (ev.type) {
    case SDL_QUIT:
        in.quit = true;
        break;
    case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_CLOSE) in.quit = true;
        break;
    case SDL_KEYDOWN:
        // Must test held before the insert below, or no key would ever count as newly pressed.
        if (!ev.key.repeat && !in.held.count(ev.key.keysym.sym)) in.pressed.insert(ev.key.keysym.sym);
        in.held.insert(ev.key.keysym.sym);
        break;
    case SDL_KEYUP:
        // pressed is left alone, so a key tapped within one batch of events still counts for
        // keyDown and keyHeld this frame.
        in.held.erase(ev.key.keysym.sym);
        break;
    case SDL_MOUSEMOTION:
        in.mouseX = ev.motion.x;
        in.mouseY = ev.motion.y;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        bool down = ev.type == SDL_MOUSEBUTTONDOWN;
        in.mouseX = ev.button.x;
        in.mouseY = ev.button.y;
        if (ev.button.button == SDL_BUTTON_LEFT) {
            in.leftHeld = down;
            if (down) in.leftPressed = true;
        } else if (ev.button.button == SDL_BUTTON_RIGHT) {
            in.rightHeld = down;
        } else if (ev.button.button == SDL_BUTTON_MIDDLE) {
            in.middleHeld = down;
        }
        break;
    }
    case SDL_MOUSEWHEEL: {
        int y = ev.wheel.y;
        // A flipped wheel reporting 1 becomes -1 here and so adds 1 to in.wheel.
        if (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
        // SDL reports positive for "away from the user"; the camera moves away on positive steps
        // when the wheel turns towards the user, as a zoom-out.
        in.wheel -= y;
        break;
    }
    case SDL_DROPFILE:
        if (ev.drop.file) {
            in.droppedFiles.emplace_back(ev.drop.file);
            SDL_free(ev.drop.file);
        }
        break;
    default:
        break;
    }
}

} // namespace platform
