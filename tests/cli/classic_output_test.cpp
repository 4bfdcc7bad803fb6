// The classic conversion's files, byte for byte: every corpus document and the sample robot
// converted as earlier releases did, each written file's SHA-256 against the one those releases
// wrote. Pipelines that compare bundles between builds rely on it never changing.
#include "../support/run_program.h"
#include "../support/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One row stands for one written file, so an input takes as many rows as its conversion writes
// files: fto.mqo has six, the bundle, the material file and four textures. The members are plain
// pointers to string literals, which live as long as the program.
struct Digest {
    const char* input; // under the corpus, or under the source tree when it starts with "samples/"
    // A bare name without a folder, because it is compared both with the names from the directory
    // listing and with those sha256sum prints.
    const char* file;  // written into the output folder
    // Sixty-four lowercase hex digits, as sha256sum prints them. The comparison is between
    // strings, so the same digest in capitals would not match.
    const char* sha256;
};

// The rows may stand in any order, since the test groups them by input. Equal digests are expected
// where files have equal content: the documents mirrored_multiple_axes.mqo and vertexattr.mqo give
// the same model.material, and two textures of char3_exp.mqo differ in name only. Names such as
// 肌用テクスチャ.png are written directly, so this source has to be read as UTF-8 for them to match the
// names on disk.
const Digest kClassicDigests[] = {
    {"mqo/blender-mqo/mqo_files/mirrored_multiple_axes.mqo", "model.gpb",
     "a24a378a133701618e745dabb29d1767227959d84d7d68cdaf90e024b9a34c6d"},
    {"mqo/blender-mqo/mqo_files/mirrored_multiple_axes.mqo", "model.material",
     "bfde1daf467e8f5897c4c22c227e73bed5560bec03e363bcb72b4dfd89b10272"},
    {"mqo/blender-mqo/mqo_files/single_material_with_materialex2.mqo", "model.gpb",
     "72e312a61e2703a94b66f32de89fa7c3973d1ab87ce28184d6a643567d0975c6"},
    {"mqo/blender-mqo/mqo_files/single_material_with_materialex2.mqo", "model.material",
     "91686af70ffc7b9db2e5700569894fee5531503971c42ddb11fd79200986538b"},
    {"mqo/blender-mqo/mqo_files/single_object_with_bvertex.mqo", "model.gpb",
     "6e85418dc59fa454604e3f6177efca1854e16411a9c6517bb16c4890852ba3a4"},
    {"mqo/blender-mqo/mqo_files/single_object_with_bvertex.mqo", "model.material",
     "cf95f65789b395ab3b0abef031918b6c3c421f09978d7f9581579edbc615f855"},
    {"mqo/blender-mqo/mqo_files/single_object_with_edge.mqo", "model.gpb",
     "b3c18190098bf9f836951843980c910d14d0a95a824def862d288d7d58f6d3c6"},
    {"mqo/blender-mqo/mqo_files/single_object_with_edge.mqo", "model.material",
     "bfde1daf467e8f5897c4c22c227e73bed5560bec03e363bcb72b4dfd89b10272"},
    {"mqo/blender-mqo/mqo_files/texture.mqo", "model.gpb",
     "aaa7a3d9d91a9179a4c68df42b21d482c66e28522524cdce9035ca4a929e28d9"},
    {"mqo/blender-mqo/mqo_files/texture.mqo", "model.material",
     "0c21704f09a5020875b0aa96f176ee35411cc8dd9f6328e2faa6001c8d605dc0"},
    {"mqo/blender-mqo/mqo_files/texture.mqo", "texture.png",
     "04f81514a2c3282801eedcf1b6ef3a7ff924f52dd11792952be65da06b830c99"},
    {"mqo/blender-mqo/mqo_files/vertexattr.mqo", "model.gpb",
     "2e3d467b062340a5ab875ba1a121d776e1aff39194cea01b9653279e953f41bd"},
    {"mqo/blender-mqo/mqo_files/vertexattr.mqo", "model.material",
     "bfde1daf467e8f5897c4c22c227e73bed5560bec03e363bcb72b4dfd89b10272"},
    {"mqo/boidsfish/FishModel/Fish.mqo", "model.gpb",
     "52deb07df5b51fb31f3de036e48d57cf43cbc3206c38d5e3b56103399b55d851"},
    {"mqo/boidsfish/FishModel/Fish.mqo", "model.material",
     "af85c9b510a63b73ea903e1a082783277a8bb738fd3c48e5498105c2e0ab18c5"},
    {"mqo/driving-sim/mqo/ambulance.mqo", "model.gpb",
     "b9098b890e698b58cc79f15e997250d3f15ec5bf2ce19b86407a25d181abfd3d"},
    {"mqo/driving-sim/mqo/ambulance.mqo", "model.material",
     "ef14cc69b3fcc489ac469ee0de1321b72dc035d25a2a7dbd6eb58ebe3f0e4d5f"},
    {"mqo/driving-sim/mqo/fto.mqo", "fog.png",
     "d8120837d6394788ee31ff1ba92e0d2ecbc1c9e6db6ce4c3ab65f701a59dde42"},
    {"mqo/driving-sim/mqo/fto.mqo", "mesh.png",
     "4b6d9576c6f8167f0aabb7f9fc25b1a37fe57f1a138fa384247fb3d0f985102f"},
    {"mqo/driving-sim/mqo/fto.mqo", "model.gpb",
     "b474ff63b1feea1086dfc88c31f71b9fc82e11353a1f84a51eb5a0dde839ebf4"},
    {"mqo/driving-sim/mqo/fto.mqo", "model.material",
     "6bc27570f6c121705c6c98e040f48daf1a30c31406fd26006d6addb5550c725a"},
    {"mqo/driving-sim/mqo/fto.mqo", "tire.png",
     "a7b19d4d398924a1c7da8d2c1a5df3b2dd9b831a54af426896ff3e22b76e4f60"},
    {"mqo/driving-sim/mqo/fto.mqo", "tire_s.png",
     "70118d875c2326aeabbcc61f5f41c870910c1e43326e04d44ecb32ef887c20e7"},
    {"mqo/dunsion/Models/Wall.mqo", "RoadTex.png",
     "de5e998a105c0d15752b2f604c99f2b57f826284261de4a2d0e95723c320c875"},
    {"mqo/dunsion/Models/Wall.mqo", "WallTex.png",
     "0fd62e2554d0ab61845020a9f610ff53dc63f899c50f113f24f3091cfad53efe"},
    {"mqo/dunsion/Models/Wall.mqo", "model.gpb",
     "af68ce092030161fb069c09c5ce7ca9b0880df10913c3bd45e0185bce57d2f0f"},
    {"mqo/dunsion/Models/Wall.mqo", "model.material",
     "8d8f6272b1d1aeb6898140ffb78e6af6de7ee7e2d5efae658d87faf4b7f4e2dc"},
    {"mqo/dunsion/Models/spare/wall - コピー.mqo", "model.gpb",
     "2d34a034402c596dc9b60c7df391a2b61289b25eb7937fed14f8c638c14f4d64"},
    {"mqo/dunsion/Models/spare/wall - コピー.mqo", "model.material",
     "45f867d993954166ad6b601270714fa870561f50b5f30a3e56e76bfab542ed8e"},
    {"mqo/lsbattle/Phoenix/Phoenix.mqo", "asi.png",
     "037b3aed1371e7b17cfec4dce3a802d20c5c54d4dcb7af97d9e9545ba79bd423"},
    {"mqo/lsbattle/Phoenix/Phoenix.mqo", "dou.png",
     "2ee1872bcea6550d29e6e1e6331a0c6a8a394a69cade7b4f550fe26bcc53cb4b"},
    {"mqo/lsbattle/Phoenix/Phoenix.mqo", "hane.png",
     "863939b9835a3be83ae58a9be1b40784242a74c95665469a93e2e35985415646"},
    {"mqo/lsbattle/Phoenix/Phoenix.mqo", "model.gpb",
     "650c420a6be2946d1fc5e6cd8f09316824a226bf461e190b2df6a6a0e3d7e9f4"},
    {"mqo/lsbattle/Phoenix/Phoenix.mqo", "model.material",
     "43c3665fe448ccdfe181327adfd8e884b007aba1818611a6af66f16a0829558f"},
    {"mqo/mcheli/models/helicopters/oh-1.mqo", "model.gpb",
     "8b83c35dee2b64676fc08120622efd3789276db3be2d8a7df7c6f0967321adb7"},
    {"mqo/mcheli/models/helicopters/oh-1.mqo", "model.material",
     "b2788644cb910f33263976f4d163ded64266a56a561128596ed77d7512142141"},
    {"mqo/mcheli/models/helicopters/oh-1.mqo", "oh-1.png",
     "b1415a213fcaae94e1250ef0084ffc4b5508516183ded5198e8c61f095b24221"},
    {"mqo/mcheli/models/tanks/kv-2.mqo", "kv-2.png",
     "f809210abe33e427f7e8c69ca61a5b1760945831226956aac4b8fc966806976b"},
    {"mqo/mcheli/models/tanks/kv-2.mqo", "model.gpb",
     "657c8bf28c4839f76260947fecdc9df1f39de5d7fdfcb6db4360abd330dafd0d"},
    {"mqo/mcheli/models/tanks/kv-2.mqo", "model.material",
     "989cd6d3bbbe0ebe39bb71bd10ac1e1ae50db7651e47facd2bcd99993e802a97"},
    {"mqo/mqo-jsmacro/scripts/autocsg_sample.mqo", "model.gpb",
     "7794f306fbbda2759ec6551359383d4e2e25d22df0e07389f9a9d6c38504bbf7"},
    {"mqo/mqo-jsmacro/scripts/autocsg_sample.mqo", "model.material",
     "39fdc459cc43a699e64f6f1e344f2e65001e0b2de519d4090d02e2d0a79c64b1"},
    {"mqo/mqoparser/sample/error/trialnoise.mqo", "model.gpb",
     "a1caf32d5fa928dd1444d19aa09d22cc25a74adc01ba8590b320f0d21e634fe2"},
    {"mqo/mqoparser/sample/error/trialnoise.mqo", "model.material",
     "bfde1daf467e8f5897c4c22c227e73bed5560bec03e363bcb72b4dfd89b10272"},
    {"mqo/mqoparser/sample/medaka/medaka.mqo", "medaka.png",
     "1c80e5c349466b07e5ab31e81893eb1c67162697c4b6ff7f13613116cf604974"},
    {"mqo/mqoparser/sample/medaka/medaka.mqo", "model.gpb",
     "9770b37f7eef4fe0b8c46ca1a620e0d2bae429a094183c40925fa4a4d7960c41"},
    {"mqo/mqoparser/sample/medaka/medaka.mqo", "model.material",
     "92dc3dedad1b35d641dc5297bea4ec7a4c8da3e55cf99c0d6d9beb271a774413"},
    {"mqo/mqoparser/sample/test/includexml.mqo", "model.gpb",
     "a1caf32d5fa928dd1444d19aa09d22cc25a74adc01ba8590b320f0d21e634fe2"},
    {"mqo/mqoparser/sample/test/includexml.mqo", "model.material",
     "bfde1daf467e8f5897c4c22c227e73bed5560bec03e363bcb72b4dfd89b10272"},
    {"mqo/rtm-modelpack/assets/minecraft/models/screendoor/ModelMachine_YRhomegeteM.mqo", "model.gpb",
     "7b8125ff266e4e56bed88bc0b980ccb34acdc8f5e752694fb682effd371f831d"},
    {"mqo/rtm-modelpack/assets/minecraft/models/screendoor/ModelMachine_YRhomegeteM.mqo", "model.material",
     "e63218fa728266a5b1819e05274bb129e1ab72a50b92e2d70e62a62b479c75bc"},
    {"mqo/rtm-renewed/models/n2100_mc.mqo", "model.gpb",
     "3d3459befb8c7594e1cf6e1e44d16da94d8a4bcfe8dd903766cf10f3d47b2237"},
    {"mqo/rtm-renewed/models/n2100_mc.mqo", "model.material",
     "fde022bcc00511ff0e05716fae17ed354c2c2fc23c342d6232efd804db17eb63"},
    {"mqo/secondfps/Data/a/char4.mqo", "model.gpb",
     "afdd6b12f0dc4b2b8df7516f53b6c2f5beb62d029e2b1f090e3f21d5efe303c4"},
    {"mqo/secondfps/Data/a/char4.mqo", "model.material",
     "7f9ed3332899250c1e89a0cf329c1615d664c35966f681f491457e2fc3285383"},
    {"mqo/secondfps/Data/charamodel/char5/char5_exp_ver3.mqo", "model.gpb",
     "fdb0e6ac7b54b7c7df90ffaaba331d36be152989f21974b0590a70cac71a3f0f"},
    {"mqo/secondfps/Data/charamodel/char5/char5_exp_ver3.mqo", "model.material",
     "f0fddf8a7815e3a401df7b7b993034391bdd1d29d90abd0d85e28cd7e77355c4"},
    {"mqo/secondfps/Data/charamodel/prechar/char3/char3_exp.mqo", "blown.png",
     "de805bf050f251e98e32c3c32a3b6b57e68a1a2d66c7d78a63bccae83021baa7"},
    {"mqo/secondfps/Data/charamodel/prechar/char3/char3_exp.mqo", "char3_body_tex.png",
     "d07f12e12b98e9f43a64676e365f582d4b66ea565ac58bac94953bea771de9d0"},
    {"mqo/secondfps/Data/charamodel/prechar/char3/char3_exp.mqo", "char3_face_tex.png",
     "4e3e26b9b6bd30b48016fd6f761fb15b4dcc0b70f212574ac3e803edd79cdecf"},
    {"mqo/secondfps/Data/charamodel/prechar/char3/char3_exp.mqo", "hihu_tex.png",
     "8cd181358f7c701d48621a05c94a64f7735df4bc7d13abc799ad1fca53649c77"},
    {"mqo/secondfps/Data/charamodel/prechar/char3/char3_exp.mqo", "human_man3_helmet_tex.png",
     "f53854dbbe338d9088f320ada39b0eab110c5f5047221d5b397881d2a165cd0c"},
    {"mqo/secondfps/Data/charamodel/prechar/char3/char3_exp.mqo", "human_man3_weapon_tex.png",
     "1cbb206c7bdad7990b2eee0a07c37e138f527012eb7d3a60df027baca3686da1"},
    {"mqo/secondfps/Data/charamodel/prechar/char3/char3_exp.mqo", "model.gpb",
     "de7a507e6b2c191d8e4d631d2007ce693ba46ec5fa514ab18ece7b6efcb10b67"},
    {"mqo/secondfps/Data/charamodel/prechar/char3/char3_exp.mqo", "model.material",
     "51d6de5c7f7db0e20b5551678256d1a4f9c62096608ad2a321723053a16e72ff"},
    {"mqo/secondfps/Data/charamodel/prechar/char3/char3_exp.mqo", "肌用テクスチャ.png",
     "8cd181358f7c701d48621a05c94a64f7735df4bc7d13abc799ad1fca53649c77"},
    {"mqo/secondfps/Data/obje/night.mqo", "body.png",
     "50d19f994785a26127e85eedc69b42c2fbe19f11f47e830853b88ecf21d8755b"},
    {"mqo/secondfps/Data/obje/night.mqo", "face.png",
     "5efa7d98b085800d2528f418ecda2ae1d17d76eeecf0bb57b046413d7629ae7d"},
    {"mqo/secondfps/Data/obje/night.mqo", "hear_siro.png",
     "58f5d7af04a90de187e0c5566bcc4d88c82ec1e1b531bc6ea9c300988bd05a73"},
    {"mqo/secondfps/Data/obje/night.mqo", "model.gpb",
     "eb4d9ed6e9118b8e186d40a37c84b7208dd2f74838377cce233a0914f7d11dff"},
    {"mqo/secondfps/Data/obje/night.mqo", "model.material",
     "1941ceb47a53e287af825e95b2e2eb8acacfd22bbb802c93469c56861bfe706a"},
    {"mqo/secondfps/Data/object/hachi.mqo", "model.gpb",
     "6572a74eb48fe5e43d2e5839b8bb375e804590d445a2e7d68d9bbf86e8647235"},
    {"mqo/secondfps/Data/object/hachi.mqo", "model.material",
     "942b66cd11c8bc77017e7153762eb044651f9d4458839711395548c1cf731571"},
    {"mqo/secondfps/Data/object/hachi.mqo", "sanse.png",
     "fe0a270c1aba18cc43e983357f2e2be5788ed5d02da07abc2151e0304064a80c"},
    {"mqo/secondfps/Data/object/hachi.mqo", "tuchi.png",
     "e98ae792576583ff59fbf3b35e9939c4359dbc25878c3f135a76a4b1e2c48057"},
    {"mqo/secondfps/Data/object/その他/kaitentai0.mqo", "model.gpb",
     "34eb2cb0168f9dd969c11553ac646531cad7ccd5d9516e563ab2296a5cc2d80e"},
    {"mqo/secondfps/Data/object/その他/kaitentai0.mqo", "model.material",
     "bfde1daf467e8f5897c4c22c227e73bed5560bec03e363bcb72b4dfd89b10272"},
    {"mqo/shaders4metaseq/example1.mqo", "example1-mouse.png",
     "0ff0180765fab192899a38cde88d290092ecd33ce4d14384a712ae6ffa531f5e"},
    {"mqo/shaders4metaseq/example1.mqo", "example1.png",
     "0bbdb8e5caf6e489b791990ae89c74bf6aa700c4ab4adbab6309eaba0ad58408"},
    {"mqo/shaders4metaseq/example1.mqo", "model.gpb",
     "79ce8936060d99e2e34d49791b8f26b302e3a7007497ecdfe301476d983a6126"},
    {"mqo/shaders4metaseq/example1.mqo", "model.material",
     "e4d36394a081cc86e6f35ed56252c13811ab9b6b76a3622d56b9505a64e39b64"},
    {"mqo/ur-fictional/assets/minecraft/models/ModelTrain_UR_322X00_M.mqo", "model.gpb",
     "09a0fc0844a7de89c7b958857523764eae51b15b9f1eed6670f4ef6fdaf0094a"},
    {"mqo/ur-fictional/assets/minecraft/models/ModelTrain_UR_322X00_M.mqo", "model.material",
     "1dcc58d3089009e444b3e847812e09d7d8003288b0c7ff6907bf70c5979e4f47"},
    {"mqo/vastspace/mods/surface/models/A10.mqo", "model.gpb",
     "7d7a451dc18cb81173bcf02bd9f661ac133588f6ee7dc990a9b3ffb33ee26746"},
    {"mqo/vastspace/mods/surface/models/A10.mqo", "model.material",
     "5525e3884af43e554f3c82ce766ff6bbf429bd7f5a92033cbeffc0482f419d21"},
    {"mqo/vastspace/mods/vastspace/models/containerhead.mqo", "bricks.png",
     "4c0147d9bd129effd13b53776e8583937aa86ab848f2f9e1338e3f017a25a3b2"},
    {"mqo/vastspace/mods/vastspace/models/containerhead.mqo", "bridge.png",
     "cae533b10d14909f43d3cf224117de82a0f9cd78e0491a4f418d649a0099bdca"},
    {"mqo/vastspace/mods/vastspace/models/containerhead.mqo", "engine.png",
     "ced2ac18da4a498131487534df90ebe8bb8aa1b917f68c4895aa349d55d68553"},
    {"mqo/vastspace/mods/vastspace/models/containerhead.mqo", "model.gpb",
     "fb95e9c680fbf84fd398b5963334220080371597622485d5077e3883978b1be1"},
    {"mqo/vastspace/mods/vastspace/models/containerhead.mqo", "model.material",
     "42bfe758d616abaaa7ad14128f4c4d8c132a0e65fdf4f5d0d0c7bc8366391192"},
    {"mqoz/blender-mqo/mqo_files/single_object.mqoz", "model.gpb",
     "2e3d467b062340a5ab875ba1a121d776e1aff39194cea01b9653279e953f41bd"},
    {"mqoz/blender-mqo/mqo_files/single_object.mqoz", "model.material",
     "bfde1daf467e8f5897c4c22c227e73bed5560bec03e363bcb72b4dfd89b10272"},
    {"mqoz/ienikaeritai/Data/Item/Item.mqoz", "item.png",
     "b78d34119d9d854fee94c6e5449139ca9d8440fe2d6bd4382dac2edd94f4084a"},
    {"mqoz/ienikaeritai/Data/Item/Item.mqoz", "model.gpb",
     "33fffead3c6f09fcff92766022e2eea86fac648d085cbddf795e1f2f952eb58f"},
    {"mqoz/ienikaeritai/Data/Item/Item.mqoz", "model.material",
     "e2042fba7e032c83374896c50bdc7397782a5668455f2ecaddec06bb7b78b9cd"},
    {"mqoz/rtm-renewed/models/torii.mqoz", "model.gpb",
     "8f0e25197c434c66eb60183315e872bb86cffc501fa50f3ea0b25f611705c588"},
    {"mqoz/rtm-renewed/models/torii.mqoz", "model.material",
     "1bffdca5e6190bf5627de90d2ad225e8377fbc89ec46ce9e5a152ddcd620024d"},
    {"mqx/anatawa12-simple-bone/test.mqo", "model.gpb",
     "6e85418dc59fa454604e3f6177efca1854e16411a9c6517bb16c4890852ba3a4"},
    {"mqx/anatawa12-simple-bone/test.mqo", "model.material",
     "1b5251a930737e728c268d35da25dfbd7fefce230ae00fe377762ed17f7909ee"},
    {"samples/robot.mqo", "model.gpb", "f9a87afd6c2ae9c7a0dc0416215ee10de9176deed532c8ca13b2e113656c4e0b"},
    {"samples/robot.mqo", "model.material",
     "af38bac8ffd83c1cfd0e2e4d1afe6d7cf7862b03e6bce1a73fe1446afdfb6084"},
    {"samples/robot.mqo", "robot.png", "f237cea2cf7fe841277096cc13989b511401e9bd49fa7a13374d8a9517e5609a"},
};

// These words are added to every conversion of the test, so a change here affects all the digests
// at once. The option is not the --classic-material that the bundle byte test passes, and the two
// tables are recorded separately.
const std::vector<std::string> kClassicOptions = {"--classic"};

// Turns a table input into a path on disk. The table's own spelling stays the key and the name in
// failure messages, so neither depends on where the corpus or the source tree lies.
fs::path inputPath(const std::string& input) {
    // With a start position of 0, rfind can match only at the very beginning, which makes this a
    // prefix test. "samples/robot.mqo" gives 0 and goes to the source tree, while
    // "mqo/mqoparser/sample/medaka/medaka.mqo" gives npos and goes to the corpus.
    if (input.rfind("samples/", 0) == 0) return fs::path(VARNHOLT_SOURCE_DIR) / input;
    return fs::path(VARNHOLT_CORPUS_DIR) / input;
}

} // namespace

// For each input, the test converts it into a folder of its own, compares the names found there
// with the table's, then has sha256sum digest the files and compares each digest. Names and
// digests are checked separately because a file that was not written has no digest line, and would
// otherwise go unnoticed.
TEST(ClassicOutput, EveryDocumentWritesTheSameBytesAsEarlierReleases) {
    // The skip ends the whole test, so samples/robot.mqo is not converted either when the corpus
    // is absent, although it lies in the source tree.
    if (!fs::exists(fs::path(VARNHOLT_CORPUS_DIR) / "mqo")) GTEST_SKIP() << "no corpus";
    const fs::path dir = testscratch::freshFolder("classic-output");
    std::map<std::string, std::map<std::string, std::string>> expected; // input -> file -> digest
    // Indexing creates the inner map at an input's first row and adds to it at the later ones.
    // Should a pair of input and file appear twice in the table, the later digest replaces the
    // earlier one without a word.
    for (const Digest& d : kClassicDigests) expected[d.input][d.file] = d.sha256;

    int index = 0;
    // The map iterates in the byte order of the inputs, not in the table's order, and the folder
    // numbers follow it: mirrored_multiple_axes.mqo gets 1 and samples/robot.mqo, the last of the
    // 35 inputs, gets 35. A new input may therefore shift the numbers of those after it.
    for (const auto& [input, files] : expected) {
        // Each input runs through the same assertions, so the trace is what tells in a failure
        // message which document it belongs to.
        SCOPED_TRACE(input);
        // Every input writes a model.gpb and a model.material, so a shared folder would mix up or
        // overwrite results. The separate folder also lets the listing below be taken as exactly
        // what this one conversion wrote.
        const fs::path out = dir / std::to_string(++index);
        fs::create_directories(out);
        testrun::Run convert;
        // The bundle is named model.gpb whatever the input is called, which is why the table has
        // that name in all its bundle rows. The textures keep names of their own.
        convert.argv = {std::string(VARNHOLT_BINARY_DIR) + "/bin/varnholt-cli",
                        "convert",
                        inputPath(input).string(),
                        "-o",
                        (out / "model.gpb").string(),
                        "--quiet"};
        convert.argv.insert(convert.argv.end(), kClassicOptions.begin(), kClassicOptions.end());
        // Ten minutes for a single document, since the limit applies to each run and not to the
        // test as a whole.
        convert.timeoutMs = 600000;
        // The run helper is given a folder beside the output folder, not the output folder itself.
        // Anything it leaves there would otherwise turn up in the listing and make the comparison
        // of names fail.
        const fs::path logs = dir / ("log-" + std::to_string(index));
        fs::create_directories(logs);
        testrun::Outcome converted = testrun::run(convert, logs);
        // A conversion that fails ends the test here, and the inputs after it are not tried.
        // Differences in names or digests are only expectations, so they are reported and the loop
        // goes on.
        ASSERT_EQ(converted.status, 0) << converted.err;

        // A directory is listed in no particular order, so the names are collected in a set, which
        // sorts them and makes them comparable with the table's.
        std::set<std::string> written;
        testrun::Run hash;
        hash.argv = {"sha256sum"};
        // The listing goes one level deep. A subfolder would appear under its own name, which no
        // row has, and so count as an unexpected file.
        for (const auto& entry : fs::directory_iterator(out)) {
            written.insert(entry.path().filename().string());
            hash.argv.push_back(entry.path().filename().string());
        }
        std::set<std::string> named;
        // Only the names are taken here, as the digests are looked up in files once sha256sum has
        // run.
        for (const auto& [file, digest] : files) named.insert(file);
        // Equality works both ways: a file that is missing fails, and so does one that the table
        // doesn't name. For fto.mqo the folder must hold fog.png, mesh.png, model.gpb,
        // model.material, tire.png and tire_s.png and nothing else.
        EXPECT_EQ(written, named);

        // sha256sum runs in the output folder, so its lines name the files alone.
        hash.argv.insert(hash.argv.begin(), {"env", "-C", out.string()});
        // By now the command reads env -C OUT sha256sum followed by the bare names. It is env that
        // changes the folder, in the child process, so the working directory of the test itself
        // stays as it was.
        testrun::Outcome hashed = testrun::run(hash, logs);
        // sha256sum exits with an error when it can't read one of its files, so past this point
        // there is a line for each name it was given.
        ASSERT_EQ(hashed.status, 0) << hashed.err;
        std::istringstream lines(hashed.out);
        std::string digest, file;
        // A line holds the digest, two spaces and the name. Extraction stops at the first space,
        // std::ws drops the spaces, and getline takes all the rest, so a name with spaces in it
        // stays whole. At the end of the output no further digest can be read, and the loop stops.
        while (lines >> digest && std::getline(lines >> std::ws, file)) {
            auto it = files.find(file);
            // A file without a row has already been reported by the comparison of names, so it is
            // passed over here instead of failing a second time.
            if (it != files.end()) {
                EXPECT_EQ(digest, it->second) << file;
            }
        }
    }
}
