/*
 * Feeds XML text to mqo::readMqxRig and checks the bones it puts into a rig, or the reason it
 * gives when it refuses. inBonePlugin wraps a test's bone elements in a whole document, so a test
 * spells out just the part it is about. The tests go from two spellings of the same data to a
 * document without bones, damaged input and entity declarations.
 */
#include "mqo/mqx_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The wrapper also adds what the reader has to pass over: a foreign plug-in with its own BoneSet2
// and a bone with id 9, and unknown elements after the bone set.
std::string inBonePlugin(const std::string& body, const std::string& set = "BoneSet2") {
    return "<?xml version='1.0' encoding='UTF-8'?>\n<MetasequoiaDocument>\n"
           "<Plugin.11111111.22222222 name=\"other\"><BoneSet2><Bone id=\"9\" name=\"not ours\" "
           "pos=\"0,0,0\"/>"
           "</BoneSet2><Unknown a=\"1\"/></Plugin.11111111.22222222>\n"
           "<Plugin.56A31D20.71F282AB name=\"bone\">\n<" +
           set + " normalize=\"1\">\n" + body + "\n</" + set + ">\n<Obj id=\"1\"/><Extra/>\n" +
           "</Plugin.56A31D20.71F282AB>\n</MetasequoiaDocument>\n";
}

TEST(MqxReader, ReadsBonesParentsPositionsAndWeightsOfBothForms) {
    const std::string current =
        inBonePlugin("<Bone id=\"6\" name=\"hip\" pos=\"-100,0,0.5\" upVector=\"1,0,0\" scale=\"1,1,1\">"
                     "<W obj=\"1\"><V v=\"1\" w=\"100\"/><V v=\"3\" w=\"37.5\"/></W><W obj=\"2\"><V v=\"8\" "
                     "w=\"0\"/></W></Bone>"
                     "<Bone id=\"1\" name=\"knee\" parent=\"6\" pos=\"100,-2e1,0\" rotate=\"0,0,45\"><IK "
                     "chain=\"1\"/></Bone>");
    mqo::MqoRig rig;
    std::string reason;
    ASSERT_TRUE(mqo::readMqxRig(current, rig, reason)) << reason;
    ASSERT_EQ(rig.bones.size(), 2u); // the other plug-in's bone is not ours
    const mqo::MqoBone& hip = rig.bones[0];
    EXPECT_EQ(hip.id, 6);
    EXPECT_EQ(hip.name, "hip");
    // The bone has no parent attribute, and 0 stands for having none.
    EXPECT_EQ(hip.parent, 0);
    EXPECT_DOUBLE_EQ(hip.position[0], -100.0);
    EXPECT_DOUBLE_EQ(hip.position[2], 0.5);
    // Weights are flattened over the W elements: two for object 1 and one for object 2. The one of
    // 0 percent is kept, or the count would be 2.
    ASSERT_EQ(hip.weights.size(), 3u);
    EXPECT_EQ(hip.weights[1].objectUid, 1);
    EXPECT_EQ(hip.weights[1].vertexId, 3);
    EXPECT_DOUBLE_EQ(hip.weights[1].percent, 37.5);
    EXPECT_EQ(hip.weights[2].objectUid, 2);
    const mqo::MqoBone& knee = rig.bones[1];
    EXPECT_EQ(knee.parent, 6);
    EXPECT_DOUBLE_EQ(knee.position[1], -20.0);
    EXPECT_TRUE(knee.weights.empty()); // a bone without weights is still a joint

    // In this form the position is split over rtX, rtY and rtZ, W itself carries object, vertex
    // and weight, and a child element P gives the parent.
    const std::string older =
        inBonePlugin("<Bone id=\"1\" name=\"root\" rtX=\"1\" rtY=\"2\" rtZ=\"3\">"
                     "<W oi=\"4\" vi=\"5\" w=\"50\"/></Bone>"
                     "<Bone id=\"2\" name=\"tip\" rtX=\"0\" rtY=\"0\" rtZ=\"0\"><P id=\"1\"/></Bone>",
                     "BoneSet");
    // The rig still holds the two bones of the first read, so a count of 2 afterwards shows that
    // they were replaced and not added to.
    ASSERT_TRUE(mqo::readMqxRig(older, rig, reason)) << reason;
    ASSERT_EQ(rig.bones.size(), 2u);
    EXPECT_DOUBLE_EQ(rig.bones[0].position[2], 3.0);
    ASSERT_EQ(rig.bones[0].weights.size(), 1u);
    EXPECT_EQ(rig.bones[0].weights[0].objectUid, 4);
    EXPECT_EQ(rig.bones[0].weights[0].vertexId, 5);
    EXPECT_EQ(rig.bones[1].parent, 1);
}

TEST(MqxReader, AFileWithoutTheBonePluginHasNoRig) {
    mqo::MqoRig rig;
    // A bone is put in beforehand, so the check below shows that the reader clears the rig even
    // when it finds nothing to read.
    rig.bones.resize(1);
    std::string reason;
    EXPECT_TRUE(mqo::readMqxRig("<MetasequoiaDocument><IncludedBy>a.mqo</IncludedBy></MetasequoiaDocument>",
                                rig, reason));
    EXPECT_TRUE(rig.bones.empty());
}

TEST(MqxReader, DamagedFilesAreRefusedWithTheirReason) {
    // Each reason is a piece of the expected message. In the row with two bones naming each other,
    // bone 1 names parent 2 before bone 2 appears, yet the answer is a cycle and not a missing
    // parent, so parents have to be resolved after all bones are known.
    const struct {
        std::string xml;
        const char* reason;
    } cases[] = {
        {"<MetasequoiaDocument><Plugin.56A31D20.71F282AB><BoneSet2><Bone", "not well-formed XML"},
        {"", "not well-formed XML"},
        {inBonePlugin("<Bone id=\"1\" name=\"a\" pos=\"1,2\"/>"), "bone \"a\" has no usable position"},
        {inBonePlugin("<Bone id=\"1\" name=\"a\" pos=\"1,2,nan\"/>"), "no usable position"},
        {inBonePlugin("<Bone id=\"1\" name=\"a\" pos=\"1,2,1e999\"/>"), "no usable position"},
        {inBonePlugin("<Bone id=\"x\" name=\"a\" pos=\"1,2,3\"/>"), "a bone has no id"},
        {inBonePlugin("<Bone id=\"1\" pos=\"1,2,3\"/>"), "bone 1 has no name"},
        {inBonePlugin("<Bone id=\"1\" name=\"a\" pos=\"0,0,0\"/><Bone id=\"1\" name=\"b\" pos=\"0,0,0\"/>"),
         "two bones have the id 1"},
        {inBonePlugin("<Bone id=\"1\" name=\"a\" parent=\"7\" pos=\"0,0,0\"/>"),
         "names the parent 7, which is no bone"},
        {inBonePlugin("<Bone id=\"1\" name=\"a\" parent=\"2\" pos=\"0,0,0\"/>"
                      "<Bone id=\"2\" name=\"b\" parent=\"1\" pos=\"0,0,0\"/>"),
         "is its own ancestor"},
        {inBonePlugin("<Bone id=\"1\" name=\"a\" parent=\"1\" pos=\"0,0,0\"/>"), "is its own ancestor"},
        {inBonePlugin(
             "<Bone id=\"1\" name=\"a\" pos=\"0,0,0\"><W obj=\"1\"><V v=\"1\" w=\"150\"/></W></Bone>"),
         "has a weight that is not"},
        {inBonePlugin("<Bone id=\"1\" name=\"a\" pos=\"0,0,0\"><W obj=\"1\"><V w=\"50\"/></W></Bone>"),
         "has a weight that is not"},
        {inBonePlugin("<Bone id=\"1\" name=\"a\" pos=\"0,0,0\"><W><V v=\"1\" w=\"50\"/></W></Bone>"),
         "has weights for no object"},
    };
    for (const auto& c : cases) {
        mqo::MqoRig rig;
        std::string reason;
        EXPECT_FALSE(mqo::readMqxRig(c.xml, rig, reason)) << c.xml;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        // In the duplicate id row the first bone is good by itself, but a refusal must not leave
        // it behind as half a rig.
        EXPECT_TRUE(rig.bones.empty());
    }
}

TEST(MqxReader, EntitiesOfADocumentTypeAreNotExpanded) {
    // A hostile file that would grow a thousand-fold if its entities were expanded.
    std::string xml =
        "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
        "<MetasequoiaDocument><Plugin.56A31D20.71F282AB><BoneSet2>"
        "<Bone id=\"1\" name=\"&b;&b;&b;\" pos=\"0,0,0\"/></BoneSet2></Plugin.56A31D20.71F282AB>"
        "</MetasequoiaDocument>";
    mqo::MqoRig rig;
    std::string reason;
    ASSERT_TRUE(mqo::readMqxRig(xml, rig, reason)) << reason;
    ASSERT_EQ(rig.bones.size(), 1u);
    // Expanded, the three references to b would give far more than 100 characters, as each holds a
    // run of references to a.
    EXPECT_LT(rig.bones[0].name.size(), 100u);
}

} // namespace
