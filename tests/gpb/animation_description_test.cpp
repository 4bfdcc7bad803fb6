/*
 * Feeds animation descriptions in JSON to the reader and checks the set it fills, its return value
 * and its diagnostics. The small builders above the tests put together channel texts, and most
 * tests pass them to the reader through one helper with a fixed list of nodes. Three outcomes are
 * kept apart: errors of shape end the reading, channels that cannot be loaded are skipped with a
 * line while the rest stays, and odd key times are kept with a warning. Limits on size and depth
 * and the path of the description are checked last.
 */
#include "gpb/animation_description.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace gpb;
using Lines = std::vector<std::string>;

namespace {

struct Read {
    bool ok;
    GpbAnimationSet set;
    Lines lines; // the skipped channels and a refused description, as their entries word them
};

// Only the ids are set, as channels are matched to nodes by id; everything else keeps its default.
std::vector<GpbNode> nodes(std::initializer_list<const char*> ids) {
    std::vector<GpbNode> out;
    for (const char* id : ids) {
        GpbNode n;
        n.id = id;
        out.push_back(n);
    }
    return out;
}

// The nodes are always __MESH__, arm and leg, so a channel for another target has no node.
// Diagnostics of other kinds, such as the warning about key order, are left out of lines; a test
// that needs them has to call readAnimationText itself.
Read read(const std::string& text) {
    Read r;
    io::Diagnostics diagnostics;
    r.ok = readAnimationText(text, "robot.json", nodes({"__MESH__", "arm", "leg"}), r.set, &diagnostics);
    for (const io::Diagnostic& d : diagnostics.entries)
        if (d.kind == io::kind::kChannelSkipped || d.kind == io::kind::kAnimationUnreadable)
            r.lines.push_back(d.text);
    return r;
}

// The two keys lie at different times, so an animation made of them does not last 0 ms and is not
// refused for that.
const char* kKeys = R"({"ms":0,"v":[1,2,3,4,5,6,7]},{"ms":100,"v":[1,2,3,4,5,6,7]})";

// The extra text is appended directly behind the ips array, so it has to bring its own comma, as
// in ,"attr":17.
std::string channel(const std::string& target, const std::string& extra = "") {
    return R"({"target":")" + target + R"(","keys":[)" + kKeys + R"(],"ips":[1])" + extra + "}";
}

// A channel of arm whose keys are at the given times.
std::string timedChannel(std::initializer_list<int> times) {
    // All keys hold the same seven values, so the cases differ in their times alone.
    std::string keys;
    for (int t : times)
        keys += (keys.empty() ? "" : ",") + std::string(R"({"ms":)") + std::to_string(t) +
                R"(,"v":[0,0,0,1,0,0,0]})";
    return R"({"target":"arm","keys":[)" + keys + R"(],"ips":[]})";
}

} // namespace

TEST(AnimationDescription, ReadsEveryField) {
    // The odd values show how fields are converted. Fractions are cut off: attr 19.9 becomes 19
    // and ms 9.9 becomes 9. An eighth value is dropped, a time of 1e12 stops at INT32_MAX, and the
    // unknown member "other" is ignored. None of this produces a line.
    Read r = read(R"({"other":1,"animations":[{"name":"walk","chs":[
        {"target":"arm","attr":19.9,"keys":[{"ms":9.9,"v":[1,2,3,4,5,6,7,8]},{"ms":12.5,"v":[1,2]}],
         "ips":[1,"x",2.7]},
        {"target":"leg","attr":"9","keys":[{"ms":1e12,"v":[0,0,0,0,0,0,0]}],"ips":[]}]},
        {"name":"idle","chs":[]}]})");
    EXPECT_TRUE(r.ok);
    ASSERT_EQ(r.set.list.size(), 2u);
    const GpbAnimation& walk = r.set.list[0];
    EXPECT_EQ(walk.id, "walk");
    ASSERT_EQ(walk.channels.size(), 2u);
    const GpbChannel& arm = walk.channels[0];
    EXPECT_EQ(arm.targetId, "arm");
    EXPECT_EQ(arm.targetAttribute, 19u);
    ASSERT_EQ(arm.keys.size(), 2u);
    EXPECT_EQ(arm.keys[0].timeMs, 9);
    EXPECT_EQ(arm.keys[0].values, (std::array<double, 7>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(arm.keys[1].timeMs, 12);
    // The two values given, 1 and 2, are not kept in part: the whole key is replaced.
    EXPECT_EQ(arm.keys[1].values,
              (std::array<double, 7>{1, 1, 1, 0, 0, 0, 1})); // fewer than seven: rest pose
    // The string "x" becomes 1 and keeps its place, so later entries do not move up; 2.7 is cut to
    // 2.
    EXPECT_EQ(arm.interpolations, (std::vector<uint32_t>{1, 1, 2}));
    // The attr of leg is the string "9", which is not parsed as a number; the channel gets 16
    // instead.
    EXPECT_EQ(walk.channels[1].targetAttribute, 16u);
    EXPECT_EQ(walk.channels[1].keys[0].timeMs, INT32_MAX);
    EXPECT_TRUE(r.set.list[1].channels.empty());
    EXPECT_TRUE(r.lines.empty());
}

TEST(AnimationDescription, ShapeErrorsEndTheReading) {
    // kept is the number of animations in the set after the reading, which may be above 0 even
    // when ok is false.
    struct Case {
        std::string what, text;
        size_t kept;
        bool ok;
    };
    std::string good = R"({"name":"a","chs":[)" + channel("arm") + "]}";
    // Puts a good animation before the faulty one. A kept count of 1 then shows that what was read
    // before the error stays, while the faulty animation is dropped whole, even where its first
    // channel was fine, as in "missing ips".
    auto doc = [&](const std::string& second) { return R"({"animations":[)" + good + "," + second + "]}"; };
    // An empty array and a missing one both leave 0 animations; only the return value tells them
    // apart.
    std::vector<Case> cases = {
        {"empty array", R"({"animations":[]})", 0, true},
        {"no animations", R"({"anims":[]})", 0, false},
        {"animations not an array", R"({"animations":{}})", 0, false},
        {"root not an object", "[1]", 0, false},
        {"not JSON", "{", 0, false},
        {"missing name", doc(R"({"chs":[]})"), 1, false},
        {"name not a string", doc(R"({"name":3,"chs":[]})"), 1, false},
        {"missing chs", doc(R"({"name":"b"})"), 1, false},
        {"missing target", doc(R"({"name":"b","chs":[{"keys":[],"ips":[]}]})"), 1, false},
        {"missing keys", doc(R"({"name":"b","chs":[{"target":"arm","ips":[]}]})"), 1, false},
        {"missing ms", doc(R"({"name":"b","chs":[{"target":"arm","keys":[{"v":[]}],"ips":[]}]})"), 1, false},
        {"missing v", doc(R"({"name":"b","chs":[{"target":"arm","keys":[{"ms":1}],"ips":[]}]})"), 1, false},
        {"v holds a string",
         doc(R"({"name":"b","chs":[{"target":"arm","keys":[{"ms":1,"v":[1,2,3,"4",5,6,7]}],"ips":[]}]})"), 1,
         false},
        {"missing ips",
         doc(R"({"name":"b","chs":[)" + channel("arm") + "," + R"({"target":"arm","keys":[]}]})"), 1, false},
        {"key not an object", doc(R"({"name":"b","chs":[{"target":"arm","keys":[3],"ips":[]}]})"), 1, false},
    };
    for (const Case& c : cases) {
        Read r = read(c.text);
        EXPECT_EQ(r.ok, c.ok) << c.what;
        EXPECT_EQ(r.set.list.size(), c.kept) << c.what;
        // Errors of shape add no line of the kinds that read() collects, so the return value is
        // what reports them.
        EXPECT_TRUE(r.lines.empty()) << c.what;
    }
}

// Of seven channels two stay. Attribute 19 is accepted because it takes seven values per key, as
// many as the description gives; 17 takes ten, 0 takes one and 5 is unknown. The five lines follow
// the order of the channels, and the reading still succeeds.
TEST(AnimationDescription, ChannelsTheEngineCannotLoadAreSkipped) {
    Read r = read(R"({"animations":[{"name":"walk","chs":[)" + channel("arm") + "," + channel("ghost") + "," +
                  R"({"target":"leg","keys":[],"ips":[]})" + "," + channel("leg", R"(,"attr":17)") + "," +
                  channel("leg", R"(,"attr":5)") + "," + channel("leg", R"(,"attr":0)") + "," +
                  channel("__MESH__", R"(,"attr":19)") + "]}]}");
    EXPECT_TRUE(r.ok);
    ASSERT_EQ(r.set.list.size(), 1u);
    ASSERT_EQ(r.set.list[0].channels.size(), 2u);
    EXPECT_EQ(r.set.list[0].channels[0].targetId, "arm");
    EXPECT_EQ(r.set.list[0].channels[1].targetId, "__MESH__");
    EXPECT_EQ(
        r.lines,
        (Lines{"Skipped channel ghost of walk: no node has this id",
               "Skipped channel leg of walk: it has no keys",
               "Skipped channel leg of walk: attribute 17 takes 10 values per key, the description gives 7",
               "Skipped channel leg of walk: attribute 5 is not an animation target",
               "Skipped channel leg of walk: attribute 0 takes 1 values per key, the description gives 7"}));
}

// Key times as the engine takes them: it asserts on an inner key before the channel's first key or
// after its last, and on playing an animation that lasts 0 ms; everything else loads and plays.
TEST(AnimationDescription, KeyTimes) {
    // The limits are the first and last key, not the smallest and largest time: in {5, 7, 5} the 7
    // lies after the last key, while in {0, 20, 20} the inner 20 only equals it and stays. Some
    // cases add a second channel {0, 10} so that the animation lasts longer than 0 ms and the rule
    // for the single channel shows; {5} is kept beside it but skipped alone.
    const struct {
        const char* what;
        std::string channels;
        size_t kept;         // channels of the animation that stay
        std::string skipped; // the line for the skipped channel(s), "" = none
        std::string note;    // the warning for kept keys, "" = none
    } cases[] = {
        {"increasing", timedChannel({0, 10, 20}), 1, "", ""},
        {"negative, increasing", timedChannel({-100, 0, 100}), 1, "", ""},
        {"repeated inner", timedChannel({0, 10, 10, 20}), 1, "",
         "channel arm of a: key 2 (10 ms) repeats the time of key 1"},
        {"out of order inner", timedChannel({0, 15, 5, 20}), 1, "",
         "channel arm of a: key 2 (5 ms) comes before key 1 (15 ms); the engine plays the keys in the order "
         "given"},
        {"last repeats an inner", timedChannel({0, 20, 20}), 1, "",
         "channel arm of a: key 2 (20 ms) repeats the time of key 1"},
        {"before the first", timedChannel({10, 5, 20}), 0,
         "Skipped channel arm of a: key 1 (5 ms) lies before the first key (10 ms)", ""},
        {"after the last", timedChannel({0, 30, 20}), 0,
         "Skipped channel arm of a: key 1 (30 ms) lies after the last key (20 ms)", ""},
        {"first and last equal", timedChannel({5, 7, 5}) + "," + timedChannel({0, 10}), 1,
         "Skipped channel arm of a: key 1 (7 ms) lies after the last key (5 ms)", ""},
        {"all at one time", timedChannel({5, 5, 5}) + "," + timedChannel({0, 10}), 1,
         "Skipped channel arm of a: its first, last and inner keys are all at 5 ms", ""},
        {"one key beside a longer channel", timedChannel({5}) + "," + timedChannel({0, 10}), 2, "", ""},
        {"one key", timedChannel({5}), 0,
         "Skipped channel arm of a: the animation lasts 0 ms (all its keys are at one time), which the "
         "engine "
         "cannot play",
         ""},
        {"two keys at one time", timedChannel({5, 5}), 0,
         "Skipped channel arm of a: the animation lasts 0 ms (all its keys are at one time), which the "
         "engine "
         "cannot play",
         "" /* the zero-length animation's own line says enough */},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        io::Diagnostics diagnostics;
        GpbAnimationSet set;
        // The reading succeeds even when every channel is skipped; the animation then stays in the
        // set with no channels.
        EXPECT_TRUE(readAnimationText(R"({"animations":[{"name":"a","chs":[)" + c.channels + "]}]}", "m.json",
                                      nodes({"arm"}), set, &diagnostics));
        ASSERT_EQ(set.list.size(), 1u);
        EXPECT_EQ(set.list[0].channels.size(), c.kept);
        Lines skippedLines, notes;
        // Everything that is not a skipped channel goes into notes, so an unexpected diagnostic of
        // any other kind fails the comparison with c.note below.
        for (const io::Diagnostic& d : diagnostics.entries)
            (d.kind == io::kind::kChannelSkipped ? skippedLines : notes).push_back(d.text);
        if (c.skipped.empty()) {
            EXPECT_TRUE(skippedLines.empty());
        } else {
            ASSERT_FALSE(skippedLines.empty());
            // Only the first line is compared, so further skipped lines would not fail the case.
            EXPECT_EQ(skippedLines[0], c.skipped);
        }
        EXPECT_EQ(notes, c.note.empty() ? Lines{} : Lines{c.note});
        if (!c.note.empty()) {
            EXPECT_EQ(diagnostics.entries.back().kind, io::kind::kAnimationKeyOrder);
        }
    }
    // Kept keys stay exactly as described, in their order.
    GpbAnimationSet set;
    // Read without diagnostics, which are optional. The keys are neither sorted nor are repeated
    // times merged.
    readAnimationText(R"({"animations":[{"name":"a","chs":[)" + timedChannel({0, 15, 5, 5, 20}) + "]}]}",
                      "m.json", nodes({"arm"}), set);
    std::vector<int32_t> times;
    // at() throws on a missing animation or channel, which matters because the return value above
    // is not checked.
    for (const GpbKey& k : set.list.at(0).channels.at(0).keys) times.push_back(k.timeMs);
    EXPECT_EQ(times, (std::vector<int32_t>{0, 15, 5, 5, 20}));
}

TEST(AnimationDescription, SizeAndDepthLimits) {
    // The object is one level and the arrays are 64 more, 65 in all and one too many. The accepted
    // text below has 1 + 62 = 63.
    std::string deep = R"({"animations":)" + std::string(64, '[') + std::string(64, ']') + "}";
    Read r = read(deep);
    EXPECT_EQ(r.lines,
              (Lines{"animation description robot.json not read: it is nested deeper than 64 levels"}));
    std::string ok = R"({"animations":[],"x":)" + std::string(62, '[') + std::string(62, ']') + "}";
    EXPECT_TRUE(read(ok).ok);
    EXPECT_TRUE(read(ok).lines.empty());
    // Brackets inside strings do not count.
    EXPECT_TRUE(read(R"({"animations":[],"s":")" + std::string(100, '[') + "\"}").ok);

    // One byte over the limit. Blanks alone are not valid JSON either, so the expected line shows
    // that the size is what refuses the text.
    std::string huge(kMaxDescriptionBytes + 1, ' ');
    r = read(huge);
    EXPECT_EQ(r.lines, (Lines{"animation description robot.json not read: it is larger than 64 MiB"}));
}

TEST(AnimationDescription, PathAndFileReading) {
    // Only the extension of the last path component is replaced: the dot in the folder /m.d stays,
    // a name without an extension gets .json appended, and a.b.mqoz loses only .mqoz.
    EXPECT_EQ(animationPathFor("/m/robot.mqo"), "/m/robot.json");
    EXPECT_EQ(animationPathFor("/m.d/robot"), "/m.d/robot.json");
    EXPECT_EQ(animationPathFor("/m/a.b.mqoz"), "/m/a.b.json");
    GpbAnimationSet set;
    // A file that cannot be opened gives false and leaves the set empty.
    EXPECT_FALSE(readAnimationFile("/nonexistent/robot.json", {}, set));
    EXPECT_TRUE(set.list.empty());
}
