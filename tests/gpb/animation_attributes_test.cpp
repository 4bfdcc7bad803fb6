/*
 * Checks the lookups of animation attributes by id: the entry itself, its name, its number of
 * values per key and where a rotation starts among them. Known ids are compared with fixed rows,
 * unknown ids must give the fallbacks, and a sweep over the low ids checks that rotations stay
 * within their keys.
 */
#include "gpb/animation_attributes.h"

#include <gtest/gtest.h>

using namespace gpb;

TEST(AnimationAttributes, NamesValuesAndRotations) {
    struct Case {
        uint32_t id;
        const char* name;
        uint32_t values;
        int rotationAt;
    };
    // A rotationAt of -1 means that no spherical rotation is given, which also holds for id 19
    // despite its name.
    const Case cases[] = {
        {0, "SCALE_UNIT", 1, -1},       {8, "ROTATE", 4, 0},
        {16, "ROTATE_TRANSLATE", 7, 0}, {17, "SCALE_ROTATE_TRANSLATE", 10, 3},
        {19, "SCALE_ROTATE", 7, -1},    {12, "TRANSLATE_Z", 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AnimationAttribute* a = findAnimationAttribute(c.id);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(attributeName(c.id), c.name);
        EXPECT_EQ(valuesPerKey(c.id), c.values);
        EXPECT_EQ(a->sphericalRotationAt, c.rotationAt);
    }
    for (uint32_t unknown : {5u, 7u, 13u, 20u, 0xFFFFFFFFu}) {
        EXPECT_EQ(findAnimationAttribute(unknown), nullptr);
        EXPECT_EQ(valuesPerKey(unknown), 0u);
        EXPECT_EQ(attributeName(unknown), "attribute " + std::to_string(unknown));
    }
    // A rotation read from a key lies inside the key's values.
    for (uint32_t id = 0; id < 32; ++id) {
        const AnimationAttribute* a = findAnimationAttribute(id);
        if (a && a->sphericalRotationAt >= 0) {
            // A rotation takes four values. For id 17 it starts at 3, and 3 + 4 = 7 fits into the
            // 10 values of a key.
            EXPECT_LE(uint32_t(a->sphericalRotationAt) + 4, a->valuesPerKey) << id;
        }
    }
}
