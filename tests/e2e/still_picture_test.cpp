// The still picture of the preview drawn a part per frame into its offscreen target: a stand-in
// meanwhile, then the same pixels as the picture drawn at once, kept while nothing changes.
#include "e2e_support.h"

#include <filesystem>

namespace {

const std::string kSample = std::string(VARNHOLT_SOURCE_DIR) + "/samples/robot.mqo";

class StillPictureTest : public e2e::AppTest {
  protected:
    // The robot shown with nothing over it that changes by itself (the panels show the frame rate).
    void showRobotAlone() {
        runUntilMainActive();
        drop({kSample});
        settle();
        ASSERT_TRUE(data().model);
        data().outcomes.showing = false;
        for (size_t i = 0; i < data().guis.size(); ++i) platform::showPanel(panel(int(i)), false);
    }

    // The picture drawn at once into the target, then drawn again in parts of `partIndices`;
    // returns the frames the parts took.
    int compareWithPartsOf(uint64_t partIndices, const std::string& name) {
        platform::StillPicture& still = app->still;
        still.fixedPartIndices = 1u << 30;
        still.full = {};
        frames(2);
        const platform::Image atOnce = shot(name + "_at_once");

        still.fixedPartIndices = partIndices;
        still.full = {}; // a new picture: drawn from the start
        const uint64_t finished = still.finishedPictures;
        int partFrames = 0;
        while (still.finishedPictures == finished && partFrames < 2000) {
            EXPECT_TRUE(frame());
            ++partFrames;
        }
        const platform::Image inParts = shot(name + "_in_parts");
        EXPECT_EQ(inParts.width, atOnce.width);
        EXPECT_EQ(inParts.height, atOnce.height);
        int differing = 0;
        for (int y = 0; y < atOnce.height; ++y)
            for (int x = 0; x < atOnce.width; ++x) {
                const platform::Pixel a = platform::pixelAt(atOnce, x, y),
                                      b = platform::pixelAt(inParts, x, y);
                differing += a.r != b.r || a.g != b.g || a.b != b.b;
            }
        EXPECT_EQ(differing, 0) << name;

        // Kept: more frames copy the finished picture and start no new one.
        const uint64_t done = still.finishedPictures;
        frames(3);
        EXPECT_EQ(still.finishedPictures, done);
        EXPECT_TRUE(still.cursor.done(still.full));
        return partFrames;
    }
};

TEST_F(StillPictureTest, DrawnInPartsHasThePixelsOfThePictureDrawnAtOnce) {
    showRobotAlone();
    const uint64_t indices = app->still.full.indices;
    ASSERT_GT(indices, 300u);
    // Parts of 31 indices (not whole triangles: cut down to 30) split draws in their middle.
    EXPECT_GE(compareWithPartsOf(31, "still_solid"), int(indices / 31) - 2);

    app->renderer.setMeshRasterizer(view::Rasterizer::wireframeCullNone);
    compareWithPartsOf(100, "still_wireframe");
}

// A view that changes (the camera is moved) makes a new picture; a frame with nothing changed
// does not.
TEST_F(StillPictureTest, ANewViewMakesANewPictureAndAnUnchangedOneNone) {
    showRobotAlone();
    platform::StillPicture& still = app->still;
    frames(2);
    const uint64_t before = still.finishedPictures;
    frames(3);
    EXPECT_EQ(still.finishedPictures, before);
    data().camera.distance *= 1.5;
    frames(1);
    EXPECT_EQ(still.finishedPictures, before + 1);
}

} // namespace
