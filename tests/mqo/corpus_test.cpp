// Every real document of the shared corpus reads, with the object, material and face counts the
// corpus manifest lists.
#include "mqo/mqo_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// A row of the table below, filled by position: the three counts share one type, so two of them
// swapped still compile and show up only as a failed comparison.
struct CorpusFile {
    const char* path; // below the corpus folder
    size_t objects, materials, faces;
    // Besides labelling a failed count, this says whether the load may report anything: rows that
    // leave it out get an empty text and must load without diagnostics, while a row with a reason
    // must produce at least one. It must not be null, since the test reads its first character.
    const char* why = ""; // when the counts differ from the manifest's
};

// Counts from the manifest (obj / mat / faces), except where a comment says why they differ.
const CorpusFile corpusFiles[] = {
    {"mqo/blender-mqo/mqo_files/single_object_with_bvertex.mqo", 1, 0, 6},
    {"mqo/blender-mqo/mqo_files/single_material_with_materialex2.mqo", 1, 1, 6},
    {"mqo/blender-mqo/mqo_files/vertexattr.mqo", 1, 0, 6},
    {"mqo/blender-mqo/mqo_files/mirrored_multiple_axes.mqo", 1, 0, 1},
    {"mqo/blender-mqo/mqo_files/single_object_with_edge.mqo", 1, 0, 8},
    {"mqo/blender-mqo/mqo_files/texture.mqo", 1, 1, 6},
    {"mqo/mqo-jsmacro/scripts/autocsg_sample.mqo", 12, 2, 494},
    {"mqo/shaders4metaseq/example1.mqo", 1, 2, 2},
    {"mqo/lsbattle/Phoenix/Phoenix.mqo", 2, 16, 738},
    {"mqo/ur-fictional/assets/minecraft/models/ModelTrain_UR_322X00_M.mqo", 48, 7, 24909},
    {"mqo/rtm-modelpack/assets/minecraft/models/screendoor/ModelMachine_YRhomegeteM.mqo", 3, 1, 2819},
    {"mqo/driving-sim/mqo/fto.mqo", 18, 13, 3598},
    {"mqo/driving-sim/mqo/ambulance.mqo", 3, 8, 273},
    {"mqo/secondfps/Data/charamodel/char5/char5_exp_ver3.mqo", 11, 5, 44676},
    {"mqo/secondfps/Data/a/char4.mqo", 23, 1, 3430},
    {"mqo/secondfps/Data/obje/night.mqo", 8, 8, 531},
    {"mqo/secondfps/Data/object/hachi.mqo", 6, 3, 736},
    {"mqo/secondfps/Data/object/その他/kaitentai0.mqo", 2, 0, 53},
    {"mqo/secondfps/Data/charamodel/prechar/char3/char3_exp.mqo", 11, 9, 19842},
    {"mqo/mqoparser/sample/error/trialnoise.mqo", 1, 0, 6},
    {"mqo/mqoparser/sample/test/includexml.mqo", 1, 0, 6},
    {"mqo/mqoparser/sample/medaka/medaka.mqo", 3, 1, 229},
    {"mqo/vastspace/mods/vastspace/models/containerhead.mqo", 2, 3, 328},
    {"mqo/vastspace/mods/surface/models/A10.mqo", 16, 7, 495},
    {"mqo/mcheli/models/tanks/kv-2.mqo", 135, 1, 1601},
    {"mqo/mcheli/models/helicopters/oh-1.mqo", 60, 1, 1161},
    // A typographic quote closes the material's name, which runs on into its attributes.
    {"mqo/boidsfish/FishModel/Fish.mqo", 1, 1, 280, "material name runs on"},
    {"mqo/dunsion/Models/spare/wall - コピー.mqo", 16, 1, 64},
    {"mqo/dunsion/Models/Wall.mqo", 17, 2, 82},
    {"mqo/rtm-renewed/models/n2100_mc.mqo", 14, 3, 61451},
    {"mqoz/blender-mqo/mqo_files/single_object.mqoz", 1, 0, 6},
    {"mqoz/ienikaeritai/Data/Item/Item.mqoz", 2, 2, 412},
    {"mqoz/rtm-renewed/models/torii.mqoz", 9, 1, 508},
};

// A wrong count lets the loop go on to the next row, but a file that fails to load ends the whole
// test, so rows after it go unchecked.
TEST(Corpus, EveryFileReadsWithTheManifestCounts) {
    const std::filesystem::path root = VARNHOLT_CORPUS_DIR;
    if (!std::filesystem::is_directory(root)) GTEST_SKIP() << "no corpus at " << root;
    for (const CorpusFile& f : corpusFiles) {
        SCOPED_TRACE(f.path);
        // The same string goes to the loader and into the comparison with doc.path, so the path
        // has to come back exactly as it was given.
        std::string path = (root / f.path).string();
        mqo::MqoDocument doc;
        mqo::LoadResult r = mqo::loadMqoFile(path, doc);
        ASSERT_EQ(r.status, mqo::LoadStatus::ok) << r.reason;
        EXPECT_EQ(doc.path, path);
        EXPECT_EQ(doc.objects.size(), f.objects) << f.why;
        EXPECT_EQ(doc.materials.size(), f.materials) << f.why;
        // Faces are stored per object, so the table's figure is the sum over the document's
        // objects.
        size_t faces = 0;
        for (const auto& o : doc.objects) faces += o.faces.size();
        EXPECT_EQ(faces, f.faces) << f.why;
        // The two sides are compared as booleans, so a diagnostic that stops appearing fails as
        // well as an unexpected one. The message checks for emptiness first because entries[0]
        // exists only when something was reported.
        EXPECT_EQ(r.diagnostics.empty(), *f.why == '\0')
            << (r.diagnostics.empty() ? "" : r.diagnostics.entries[0].text);
    }
}

} // namespace
