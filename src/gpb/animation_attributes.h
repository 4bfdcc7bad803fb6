// The transform attributes an animation channel can target, as the engine numbers them: the name
// shown for each, how many values a key holds, and where its rotation starts among them. One
// table serves the bundle reader, the animation description, the poses and the outline.
#pragma once

#include <cstdint>
#include <string>

namespace gpb {

struct AnimationAttribute {
    uint32_t id = 0;
    const char* name = "";
    uint32_t valuesPerKey = 0;
    // Index of the rotation's x among a key's values when the engine interpolates it spherically
    // (attributes 8, 16 and 17), -1 otherwise (19's rotation is interpolated component by component).
    int sphericalRotationAt = -1;
};

// The table entry of attribute, or nullptr for an id the engine does not animate.
const AnimationAttribute* findAnimationAttribute(uint32_t attribute);

// Values per key of attribute (0: scale unit 1 ... 17: scale, rotation and translation 10); 0 for
// ids that are no transform attribute.
uint32_t valuesPerKey(uint32_t attribute);

// "ROTATE_TRANSLATE" for 16, ...; "attribute <id>" for an id the engine does not animate.
std::string attributeName(uint32_t attribute);

} // namespace gpb
