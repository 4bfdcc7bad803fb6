/*
 * Looks transform attributes up by id in one constant table, through a single search that the
 * value count and the name both build on.
 */
#include "gpb/animation_attributes.h"

namespace gpb {

namespace {

// Ids have gaps (5 to 7, 13 to 15), so a row's position is not its id. Row 17 holds three scale
// values first, so its rotation starts at 3.
constexpr AnimationAttribute kAttributes[] = {
    {0, "SCALE_UNIT", 1, -1},       {1, "SCALE", 3, -1},
    {2, "SCALE_X", 1, -1},          {3, "SCALE_Y", 1, -1},
    {4, "SCALE_Z", 1, -1},          {8, "ROTATE", 4, 0},
    {9, "TRANSLATE", 3, -1},        {10, "TRANSLATE_X", 1, -1},
    {11, "TRANSLATE_Y", 1, -1},     {12, "TRANSLATE_Z", 1, -1},
    {16, "ROTATE_TRANSLATE", 7, 0}, {17, "SCALE_ROTATE_TRANSLATE", 10, 3},
    {18, "SCALE_TRANSLATE", 6, -1}, {19, "SCALE_ROTATE", 7, -1},
};

} // namespace

const AnimationAttribute* findAnimationAttribute(uint32_t attribute) {
    for (const AnimationAttribute& a : kAttributes)
        if (a.id == attribute) return &a;
    return nullptr;
}

// No row has 0 values, so 0 can only mean an unknown id.
uint32_t valuesPerKey(uint32_t attribute) {
    const AnimationAttribute* a = findAnimationAttribute(attribute);
    return a ? a->valuesPerKey : 0;
}

std::string attributeName(uint32_t attribute) {
    const AnimationAttribute* a = findAnimationAttribute(attribute);
    return a ? std::string(a->name) : "attribute " + std::to_string(attribute);
}

} // namespace gpb
