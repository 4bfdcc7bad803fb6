/*
 * Works out a message's look from its age alone, so nothing is kept between steps; addMessage
 * wraps this in an effect holding its own copy of the text and drawer.
 */
#include "app/message.h"

#include <cmath>

namespace app {

MessageFrame messageFrame(const Message& m, double t) {
    MessageFrame f;
    // With baseY 100 and t = 4.5: opacity 0.5, y 10, shadowY 12.
    f.opacity = t < 1.0 ? t : t > 4.0 ? 5.0 - t : 1.0;
    f.y = m.baseY - int32_t(std::floor(20.0 * t));
    f.shadowY = f.y + 2;
    f.stays = t < 5.0;
    return f;
}

bool stepMessage(const Message& m, double t, const MessageDrawer& draw) {
    MessageFrame f = messageFrame(m, t);
    if (draw) {
        draw(m.text, f.shadowY, platform::color8(0, 0, 0, f.opacity));
        draw(m.text, f.y, platform::color8(1, 1, 1, f.opacity));
    }
    return f.stays;
}

void addMessage(platform::EffectGroup& group, const std::string& text, MessageDrawer draw, uint64_t nowUs) {
    platform::addEffect(
        group, [m = Message{text, 100}, draw = std::move(draw)](double t) { return stepMessage(m, t, draw); },
        text, nowUs);
}

} // namespace app
