// Keyboard and mouse state of one frame, built only from SDL events so that events pushed by a
// test behave exactly like a person's.
#pragma once

#include <SDL2/SDL_events.h>

#include <set>
#include <string>
#include <vector>

namespace platform {

struct Input {
    std::set<SDL_Keycode> held;    // keys pressed now
    std::set<SDL_Keycode> pressed; // keys that went down during this frame
    int mouseX = 0, mouseY = 0;    // cursor in window pixels
    int wheel = 0;                 // wheel steps this frame, positive = towards the user
    bool leftHeld = false, rightHeld = false, middleHeld = false;
    bool leftPressed = false;              // went down this frame (kept for ImGui even if released again)
    std::vector<std::string> droppedFiles; // files dropped on the window this frame, in order
    bool quit = false;                     // the window was asked to close
};

// Clears the per-frame parts (key downs, wheel, drops) before a new batch of events.
void beginInputFrame(Input& in);
// Folds one SDL event into the state. SDL_DROPFILE strings are copied and freed.
void applyEvent(Input& in, const SDL_Event& ev);

// After a modal dialog: the releases that happened while the dialog had the focus never reached
// the window, so keys and buttons are kept held only when SDL still reports them down (Ctrl of a
// Ctrl+O would otherwise stay held until pressed again).
void forgetReleasedKeys(Input& in);

inline bool keyDown(const Input& in, SDL_Keycode k) {
    return in.pressed.count(k) != 0;
}
inline bool keyHeld(const Input& in, SDL_Keycode k) {
    return in.held.count(k) != 0 || keyDown(in, k);
}

} // namespace platform
