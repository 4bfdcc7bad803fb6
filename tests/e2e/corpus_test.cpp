// Every model of the shared corpus opens, shows and saves a bundle the engine loads; each one,
// opened from the starting view as in a fresh window, is seen whole without touching the camera
// (one screenshot each: corpus_<n>_<name>.png).
#include "../support/tools.h"
#include "../support/window_save.h"
#include "e2e_support.h"

#include "app/ui_text.h"
#include "app/view_controls.h"
#include "io/path_names.h"
#include "view/framing.h"

#include <algorithm>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

class AppCorpus : public e2e::AppTest {};

TEST_F(AppCorpus, EveryModelOpensShowsAndSaves) {
    VARNHOLT_SKIP_WITHOUT_TOOL("gpbcheck.py");
    const fs::path root = VARNHOLT_CORPUS_DIR;
    if (!fs::exists(root)) GTEST_SKIP() << "no corpus at " << root;
    std::vector<fs::path> files;
    for (const char* sub : {"mqo", "mqoz"})
        for (const auto& e : fs::recursive_directory_iterator(root / sub)) {
            std::string ext = io::lowerExtension(e.path().string());
            if (e.is_regular_file() && (ext == "mqo" || ext == "mqoz")) files.push_back(e.path());
        }
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());

    const fs::path out = testscratch::freshFolder(fs::path("e2e") / "corpus");
    std::string target;
    app->dialogs.saveFile = [&](const std::string&, const std::vector<platform::FileFilter>&) {
        return std::optional<std::string>(target);
    };
    runUntilMainActive();
    int index = 0;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        data().camera = view::defaultOrbitCamera(); // the view a fresh window starts with
        app::openFile(*app, data(), file.string());
        ASSERT_FALSE(data().outcomes.history.empty());
        // Many real models have something to warn about (textures not found, faces left out).
        const std::string shown = data().outcomes.history.back().text;
        EXPECT_TRUE(shown == app::kMsgShown || shown == app::kMsgShownWithWarnings) << shown;
        ASSERT_TRUE(data().model);
        frames(1); // posed and drawn
        // (A model without vertices, such as one whose vertices are stored in binary, has nothing to see.)
        EXPECT_FALSE(view::needsFraming(data().camera, data().modelBox, app::windowAspect(*app)))
            << "not seen whole";
        std::string name = file.stem().string();
        for (char& c : name)
            if (c == ' ' || c == '/') c = '_';
        shot("corpus_" + std::to_string(index + 1) + "_" + name);
        target = (out / (std::to_string(++index) + ".gpb")).string();
        EXPECT_TRUE(testsupport::saveBundle(*app, data()));
        std::string cmd = "python3 " + std::string(VARNHOLT_TOOLS_DIR) + "/gpbcheck.py " + target +
                          " --material " + (out / (std::to_string(index) + ".material")).string() +
                          " > /dev/null";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << target;
    }
}

} // namespace
