/*
 * Runs mqo::SmallVector through growth, copy, move, insert, erase and assignment. One vector is
 * carried through most of the steps, so each expected list builds on the one before it.
 */
#include "mqo/small_vector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

using Vec = mqo::SmallVector<int, 4>;

std::vector<int> items(const Vec& v) {
    return std::vector<int>(v.begin(), v.end());
}

// The container operations face lists are used with, across the move from inline to heap storage,
// against std::vector.
TEST(SmallVector, BehavesLikeAVectorAcrossInlineAndHeapStorage) {
    Vec v;
    std::vector<int> ref;
    EXPECT_TRUE(v.empty());
    // Four items fit inline, so the fifth push moves to the heap, and comparing after each push
    // shows at which size an item is lost.
    for (int i = 0; i < 40; ++i) {
        v.push_back(i);
        ref.push_back(i);
        ASSERT_EQ(items(v), ref);
    }
    // The argument refers to the vector's own storage, so its value must be taken before a
    // reallocation frees that storage.
    v.push_back(v[0]); // an element of itself while it grows
    ref.push_back(ref[0]);
    EXPECT_EQ(items(v), ref);

    Vec copy = v;
    Vec moved = std::move(copy);
    EXPECT_EQ(items(moved), ref);
    EXPECT_TRUE(copy.empty());

    v.resize(2);
    EXPECT_EQ(items(v), (std::vector<int>{0, 1}));
    v.resize(5, 7);
    EXPECT_EQ(items(v), (std::vector<int>{0, 1, 7, 7, 7}));
    v.insert(v.begin() + 1, {9, 8});
    EXPECT_EQ(items(v), (std::vector<int>{0, 9, 8, 1, 7, 7, 7}));
    // Making room for the new items may move or reallocate the source range, which must still
    // yield 0 and 9.
    v.insert(v.end(), v.begin(), v.begin() + 2); // a range of itself
    EXPECT_EQ(items(v), (std::vector<int>{0, 9, 8, 1, 7, 7, 7, 0, 9}));
    v.erase(v.begin(), v.begin() + 3);
    EXPECT_EQ(items(v), (std::vector<int>{1, 7, 7, 7, 0, 9}));
    std::reverse(v.begin(), v.end());
    EXPECT_EQ(v.front(), 9);
    EXPECT_EQ(v.back(), 1);
    v.clear();
    EXPECT_TRUE(v.empty());

    Vec small = {1, 2, 3};
    Vec large(10, 5);
    small = large; // inline <- heap
    EXPECT_EQ(items(small), std::vector<int>(10, 5));
    // The opposite direction: a vector on the heap takes over a single inline item.
    large = Vec{4};
    EXPECT_EQ(items(large), std::vector<int>{4});
    large.reserve(100);
    EXPECT_GE(large.capacity(), 100u);
    EXPECT_EQ(std::accumulate(large.data(), large.data() + large.size(), 0), 4);
    EXPECT_EQ(large, std::vector<int>{4});
}

} // namespace
