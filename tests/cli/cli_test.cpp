// Runs build/bin/varnholt-cli as a user would and checks its files, output and exit status.
#include "../support/scratch_folder.h"
#include "../support/tools.h"
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include <algorithm>

#include "../support/run_program.h"
#include "gpb/bundle_reader.h"

namespace fs = std::filesystem;

namespace {

using testrun::Outcome;
using testrun::slurp;

// Puts "cli-" before the name, so "own" asks for the folder "cli-own". The tests below pass names
// that differ from one another, which keeps one test's outputs from meeting another's existence
// checks; a new test needs a name of its own.
fs::path freshDir(const std::string& name) {
    return testscratch::freshFolder("cli-" + name);
}

// Runs a program with arguments (no shell), capturing stdout and stderr through files.
Outcome runProgram(const std::vector<std::string>& argv, const fs::path& scratch) {
    testrun::Run run;
    run.argv = argv;
    // Ten minutes, counted in milliseconds. The limit has to cover the longest run here, in which
    // a single process converts the whole corpus.
    run.timeoutMs = 600000;
    return testrun::run(run, scratch);
}

// Takes the arguments by value because the program's path is inserted at the front; callers that
// loop over constant lists keep theirs unchanged. The scratch folder is handed on for the captured
// output.
Outcome cli(std::vector<std::string> args, const fs::path& scratch) {
    args.insert(args.begin(), std::string(VARNHOLT_BINARY_DIR) + "/bin/varnholt-cli");
    return runProgram(args, scratch);
}

// gpbcheck's verdict on a bundle and the .material beside it: its last line.
std::string check(const fs::path& gpb, const fs::path& scratch) {
    Outcome r =
        runProgram({"python3", std::string(VARNHOLT_TOOLS_DIR) + "/gpbcheck.py", gpb.string()}, scratch);
    // Newlines at the end are stripped first, or the last line would come out empty. "note\nOK\n"
    // becomes "note\nOK", the newline is found at 4, and the text from 5 on is "OK".
    std::string out = r.out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    // With a single line rfind gives npos, and npos + 1 wraps to 0, so the whole text is returned.
    // Empty output gives an empty verdict, which fails the comparison with "OK".
    return out.substr(out.rfind('\n') + 1);
}

// One red triangle in one object, with corners (0,0,0), (1,0,0) and (0,1,0), which the expected
// bounds below follow from. Other tests build variants by searching for "\tvertex 3", "\t\t3 V(0 1
// 2)", "Object \"box\"" and "Eof", so those pieces must stay as they are: a failed search gives
// npos, and insert or substr at npos throws.
const char* kTriangleMqo =
    "Metasequoia Document\r\n"
    "Format Text Ver 1.0\r\n"
    "\r\n"
    "Material 1 {\r\n"
    "\t\"red\" col(1.000 0.000 0.000 1.000) dif(0.800) amb(0.600) emi(0.000) spc(0.000) "
    "power(5.00)\r\n"
    "}\r\n"
    "Object \"box\" {\r\n"
    "\tvertex 3 {\r\n"
    "\t\t0 0 0\r\n"
    "\t\t1 0 0\r\n"
    "\t\t0 1 0\r\n"
    "\t}\r\n"
    "\tface 1 {\r\n"
    "\t\t3 V(0 1 2) M(0)\r\n"
    "\t}\r\n"
    "}\r\n"
    "Eof\r\n";

// Splits at newlines and drops them. Text after the last newline is not returned, so "a\nb" gives
// just "a", and an empty text gives no lines; a carriage return before the newline stays in the
// line.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    // The search sits in the loop condition, so nl is set before the body uses it, and the step
    // moves start past the newline just found.
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        out.push_back(text.substr(start, nl - start));
    return out;
}

} // namespace

TEST(Cli, ConvertsAndListsAModelOfOurOwn) {
    VARNHOLT_SKIP_WITHOUT_TOOL("gpbcheck.py");
    fs::path dir = freshDir("own");
    // The stream is a temporary that is destroyed at the semicolon, so the file is flushed and
    // closed before the program is started. Binary mode keeps the CRLF line ends as written.
    std::ofstream(dir / "robot.mqo", std::ios::binary) << kTriangleMqo;
    // Two channels: "box" is the name of the object in the model, "nobody" matches nothing. The
    // second is there to draw the warning and to be missing from the channel count in the listing.
    std::ofstream(dir / "robot.json") << R"({"animations":[{"name":"wave","chs":[
        {"target":"box","keys":[{"ms":0,"v":[0,0,0,1,0,0,0]},{"ms":500,"v":[0,0.70710678,0,0.70710678,0,0,0]}],"ips":[1]},
        {"target":"nobody","keys":[{"ms":0,"v":[0,0,0,1,0,0,0]}],"ips":[1]}]}]})";
    // The animation option is given without a file name; robot.json lies beside robot.mqo under
    // the same stem. The scale of 10 shows up in the listed bounds.
    Outcome r = cli({"convert", (dir / "robot.mqo").string(), "--animations", "--scale", "10"}, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    // Compares the whole of stderr, so a second message would fail the test too. The skipped
    // channel is a warning and leaves the exit status at 0.
    EXPECT_EQ(r.err, "varnholt-cli: " + (dir / "robot.mqo").string() +
                         ": warning: Skipped channel nobody of wave: no node has this id\n");
    EXPECT_EQ(check(dir / "robot.gpb", dir), "OK");
    EXPECT_NE(slurp(dir / "robot.material").find("material red: Colored {\r\n"), std::string::npos);

    Outcome listed = cli({"list", (dir / "robot.gpb").string()}, dir);
    EXPECT_EQ(listed.status, 0);
    std::vector<std::string> got = lines(listed.out);
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(got[0], "box_Mesh,34,121");
    // The lower and upper corners of the triangle's bounds after scaling: x and y run from 0 to 1
    // in the document and so from 0 to 10 here, while z stays 0.
    EXPECT_EQ(got[5], "(0,0,0)");
    EXPECT_EQ(got[6], "(10,10,0)");
    // One channel, not two: the animation has two in the JSON file, and the one for "nobody" was
    // skipped.
    EXPECT_EQ(got[got.size() - 2], "anim,wave,ch,1");
    std::string size = std::to_string(fs::file_size(dir / "robot.gpb"));
    // The last line carries the file's size on both sides of the slash, so a bundle of 900 bytes
    // ends with "900/900". The size is read from disk because it is not fixed by this test.
    EXPECT_EQ(got.back(), size + "/" + size);
}

// Reads the same bundle twice, once in this process through the library and once through the
// program, and demands identical text. A changed line, a missing newline or an extra heading in
// the program's output would show as a difference.
TEST(Cli, ListPrintsExactlyTheListingOfCorpusBundles) {
    fs::path corpus = fs::path(VARNHOLT_CORPUS_DIR) / "gpb";
    if (!fs::exists(corpus)) GTEST_SKIP() << "no corpus";
    fs::path dir = freshDir("list");
    for (const char* name : {"box.gpb", "spaceship.gpb"}) {
        std::string expected;
        std::string reason;
        // The callback gets a line without its end, so the newline is added here to match what the
        // program prints.
        gpb::readBundleFile((corpus / name).string(), [&](std::string_view l) { (expected += l) += '\n'; },
                            reason);
        Outcome r = cli({"list", (corpus / name).string()}, dir);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, expected);
        EXPECT_EQ(r.err, "");
    }
}

// Every corpus document converts (two jobs at a time) into a bundle the engine's loader accepts.
TEST(Cli, EveryCorpusDocumentConvertsToALoadableBundle) {
    VARNHOLT_SKIP_WITHOUT_TOOL("gpbcheck.py");
    fs::path corpus = fs::path(VARNHOLT_CORPUS_DIR);
    if (!fs::exists(corpus / "mqo")) GTEST_SKIP() << "no corpus";
    fs::path dir = freshDir("corpus");
    std::vector<std::string> args = {"convert", "-j", "2"};
    std::vector<fs::path> outputs;
    int n = 0;
    for (const auto& e : fs::recursive_directory_iterator(corpus)) {
        std::string ext = e.path().extension().string();
        // Lower case lets names such as "A.MQO" through the filter below. The cast matters because
        // tolower is undefined for negative values, which a plain char can hold for bytes above
        // 127.
        for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (!e.is_regular_file() || (ext != ".mqo" && ext != ".mqoz")) continue;
        // Links in a folder of our own, since the corpus is read-only and outputs go beside inputs.
        fs::path link = dir / (std::to_string(++n) + ext);
        // Numbered links keep outputs apart where corpus files in different folders share a name,
        // as hachi.mqo does. A link's target is resolved from the link's own folder, so the corpus
        // path has to be absolute.
        fs::create_symlink(e.path(), link);
        args.push_back(link.string());
        // The bundle is expected beside the link and not beside the file it points to: link 3.mqoz
        // gives 3.gpb in the scratch folder.
        outputs.push_back(dir / (std::to_string(n) + ".gpb"));
    }
    // Without this an empty corpus would reach the program as a convert without inputs, which is a
    // usage error and would hide the real cause.
    ASSERT_GT(n, 0);
    Outcome r = cli(args, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    // Warnings and notes are allowed in such a varied set of documents; a line of another kind,
    // such as an error, fails here and is printed.
    for (const std::string& line : lines(r.err))
        EXPECT_TRUE(line.find(": warning: ") != std::string::npos ||
                    line.find(": note: ") != std::string::npos)
            << line;
    // One interpreter checks them all: "<errors> <path>" per bundle.
    std::vector<std::string> checkArgs = {"python3", "-c",
                                          "import sys; sys.path.insert(0, sys.argv[1]); import gpbcheck\n"
                                          "for p in sys.argv[2:]: print(gpbcheck.check_file(p)['errors'], p)",
                                          VARNHOLT_TOOLS_DIR};
    for (const fs::path& out : outputs) {
        ASSERT_TRUE(fs::exists(out)) << out;
        // replace_extension changes the path in place, so it works on a copy and leaves out
        // pointing at the bundle for the next line.
        ASSERT_TRUE(fs::exists(fs::path(out).replace_extension(".material"))) << out;
        checkArgs.push_back(out.string());
    }
    // With -c Python puts "-c" in sys.argv[0], so argv[1] is the tools folder and the bundles
    // start at argv[2]. The order in which checkArgs was filled depends on this.
    Outcome checked = runProgram(checkArgs, dir);
    ASSERT_EQ(checked.status, 0) << checked.err;
    std::vector<std::string> verdicts = lines(checked.out);
    // The loop below passes on an empty list, so the number of verdicts is compared first.
    EXPECT_EQ(verdicts.size(), outputs.size());
    // rfind with position 0 tests just the start of the line. The space after the zero is part of
    // the test: "0 a.gpb" passes, while "10 a.gpb" does not.
    for (const std::string& v : verdicts) EXPECT_EQ(v.rfind("0 ", 0), 0u) << v;
}

TEST(Cli, ErrorsNameTheFileAndTheReason) {
    fs::path dir = freshDir("errors");
    std::ofstream(dir / "good.mqo", std::ios::binary) << kTriangleMqo;
    std::ofstream(dir / "notes.mqo") << "shopping list\nmilk\n";
    std::string good = (dir / "good.mqo").string(), notes = (dir / "notes.mqo").string();
    std::string missing = (dir / "missing.mqo").string();

    // The good document shares a run with a missing file and a file that is no model. The run as a
    // whole must fail with 1, yet the good one is still converted, as the existence checks below
    // show.
    Outcome r = cli({"convert", good, missing, notes}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("varnholt-cli: " + missing + ": cannot open: No such file or directory\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(
        r.err.find("varnholt-cli: " + notes + ": not a Metasequoia document (first line: shopping list)"),
        std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::exists(dir / "good.gpb"));
    EXPECT_FALSE(fs::exists(dir / "notes.gpb"));

    // Two folder levels that do not exist: convert does not create the folders of its output.
    // Tests that write into subfolders therefore create them first.
    std::string unwritable = (dir / "no" / "such" / "out.gpb").string();
    r = cli({"convert", good, "-o", unwritable}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "varnholt-cli: " + unwritable + ": cannot write: No such file or directory\n");

    // The output would be the input itself: refused, the input is untouched.
    r = cli({"convert", good, "-o", good}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("the bundle " + good + " would replace the model " + good), std::string::npos)
        << r.err;
    // The left side is a std::string, so this compares contents and not pointers.
    EXPECT_EQ(slurp(good), kTriangleMqo);
    // The same for the material file written beside the bundle.
    std::string doc = (dir / "doc.material").string();
    // A valid model under the extension .material. Its bundle would be doc.gpb, which is harmless,
    // but the material file beside that would be doc.material, the input itself.
    std::ofstream(doc, std::ios::binary) << kTriangleMqo;
    r = cli({"convert", doc}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("the .material " + doc + " would replace the model " + doc), std::string::npos)
        << r.err;
    EXPECT_EQ(slurp(doc), kTriangleMqo);
    // The clash concerns the second output, yet the first must not appear either, so the refusal
    // has to come before anything is written.
    EXPECT_FALSE(fs::exists(dir / "doc.gpb"));

    // A missing template: neither the bundle nor the material file is written, the run fails.
    fs::remove(dir / "good.material");
    // The first run in this test wrote both files. They are removed so that the checks after the
    // next run speak about that run alone.
    fs::remove(dir / "good.gpb");
    r = cli({"convert", good, "--template", (dir / "none.material").string()}, dir);
    EXPECT_EQ(r.status, 1);
    // One line, with the reason.
    EXPECT_EQ(r.err, "varnholt-cli: " + good + ": Not found template " + (dir / "none.material").string() +
                         ": No such file or directory\n");
    EXPECT_FALSE(fs::exists(dir / "good.material"));
    EXPECT_FALSE(fs::exists(dir / "good.gpb"));

    r = cli({"list", missing}, dir);
    // A file that cannot be opened gives 1 for list as it does for convert; 2 is kept for a wrong
    // command line.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "varnholt-cli: " + missing + ": cannot open: No such file or directory\n");
}

// The models named here are never created. Status 2 rather than the 1 of a missing file therefore
// also shows that the command line is judged before an input is opened.
TEST(Cli, UsageErrors) {
    fs::path dir = freshDir("usage");
    // The empty list runs the program with no arguments. Among the others are one -o for two
    // inputs, a job count of zero, an unknown value for --split, and --scale without the
    // --animations that goes with it in the conversion test above.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"convert"},
        {"convert", "a.mqo", "b.mqo", "-o", "x.gpb"},
        {"convert", "a.mqo", "--scale", "2"},
        {"convert", "a.mqo", "--split", "best"},
        {"convert", "a.mqo", "-j", "0"},
        {"convert", "a.mqo", "--frobnicate"},
        {"list"},
        {"list", "a.gpb", "b.gpb"},
    };
    for (const auto& args : cases) {
        Outcome r = cli(args, dir);
        // back() is undefined on an empty vector, and the first case is one, hence the choice of
        // an empty label.
        EXPECT_EQ(r.status, 2) << (args.empty() ? "" : args.back());
        // The one line that says what is wrong, then where the help is; not the help itself.
        EXPECT_EQ(r.err.rfind("varnholt-cli: ", 0), 0u) << r.err;
        // Two newlines mean two lines: the first ends where the tail below begins, the second is
        // the end of the tail.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
        const std::string tail = "\nsee varnholt-cli --help\n";
        // The length is tested first because the subtraction is unsigned: a shorter text would
        // wrap to a huge position and substr would throw. Being strictly longer also means that
        // something stands before the tail.
        EXPECT_TRUE(r.err.size() > tail.size() && r.err.substr(r.err.size() - tail.size()) == tail) << r.err;
    }
    EXPECT_NE(cli({"convert", "a.mqo", "--frobnicate"}, dir).err.find("--frobnicate"), std::string::npos);
    EXPECT_EQ(cli({"--help"}, dir).status, 0);
    // A bare convert is a usage error above, but asking for its help needs no input and succeeds.
    EXPECT_EQ(cli({"convert", "--help"}, dir).status, 0);
    Outcome version = cli({"--version"}, dir);
    EXPECT_EQ(version.status, 0);
    // Just the start is compared, so a new version number does not break the test.
    EXPECT_EQ(version.out.rfind("varnholt-cli ", 0), 0u) << version.out;
}

namespace {

// Three faces left out for a corner outside the vertex list, one for its material, one for its
// corners; a texture that does not exist.
const char* kFaultyMqo = "Metasequoia Document\r\n"
                         "Format Text Ver 1.0\r\n"
                         "Material 1 {\r\n"
                         "\t\"skin\" col(1 1 1 1) tex(\"nowhere.bmp\")\r\n"
                         "}\r\n"
                         "Object \"box\" {\r\n"
                         "\tvertex 3 {\r\n"
                         "\t\t0 0 0\r\n"
                         "\t\t1 0 0\r\n"
                         "\t\t0 1 0\r\n"
                         "\t}\r\n"
                         "\tface 6 {\r\n"
                         "\t\t3 V(0 1 2) M(0)\r\n"
                         "\t\t3 V(0 1 7) M(0)\r\n"
                         "\t\t3 V(0 8 2) M(0)\r\n"
                         "\t\t3 V(9 1 2) M(0)\r\n"
                         "\t\t3 V(0 1 2) M(4)\r\n"
                         "\t\t2 V(0 1) M(0)\r\n"
                         "\t}\r\n"
                         "}\r\n"
                         "Eof\r\n";

} // namespace

// The faces of kFaultyMqo count from 0. Face 0 is good; faces 1 to 3 use vertices 7, 8 and 9 of an
// object that has three; face 4 uses material 4 where there is one material; face 5 has two
// corners. One triangle is left to convert.
TEST(Cli, WarningsPerKindReportStrictAndQuiet) {
    fs::path dir = freshDir("warnings");
    std::ofstream(dir / "faulty.mqo", std::ios::binary) << kFaultyMqo;
    const std::string in = (dir / "faulty.mqo").string();
    const std::string prefix = "varnholt-cli: " + in + ": warning: ";

    Outcome r = cli({"convert", in, "--report", (dir / "report.json").string()}, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> got = lines(r.err);
    // Five lines for seven faults or so would be wrong per face: the three faces with bad corners
    // share one line with a count and the first place. The others are two more face lines and two
    // about the texture.
    ASSERT_EQ(got.size(), 5u) << r.err;
    // Compared up to "tried ", since what follows depends on where the program looked.
    EXPECT_EQ(got[0].rfind(prefix + "texture nowhere.bmp not found; tried ", 0), 0u) << got[0];
    EXPECT_EQ(got[1], prefix + "face left out: it has fewer than three corners (object \"box\", face 5)");
    EXPECT_EQ(got[2], prefix + "face left out: a corner names a vertex the object does not have (3 in all; "
                               "first at object \"box\", face 1)");
    EXPECT_EQ(got[3],
              prefix + "face left out: its material number names no material (object \"box\", face 4)");
    EXPECT_EQ(got[4].rfind(prefix + "texture nowhere.bmp: the engine loads only", 0), 0u) << got[4];
    EXPECT_TRUE(fs::exists(dir / "faulty.gpb"));

    const std::string report = slurp(dir / "report.json");
    // The fragments include the space after the colon, so they depend on the report's layout as
    // well as its values. The count of 3 and face 1 belong to the grouped corner warning; one
    // triangle with three vertices is what remains of the six faces.
    for (const char* part : {"\"kind\": \"face-corner-out-of-range\"", "\"count\": 3", "\"face\": 1",
                             "\"triangles\": 1", "\"vertices\": 3", "\"objects\": 1", "\"materials\": 1",
                             "\"min\": [", "\"texture-format\"", "\"ok\": true"})
        EXPECT_NE(report.find(part), std::string::npos) << part << "\n" << report;

    // Quiet silences the warnings but leaves the status as it was.
    r = cli({"convert", in, "--quiet"}, dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");

    // The two runs before this one wrote these files; left in place, they would make the strict
    // run look as if it had written something.
    fs::remove(dir / "faulty.gpb");
    fs::remove(dir / "faulty.material");
    r = cli({"convert", in, "--strict", "--report", (dir / "strict.json").string()}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("varnholt-cli: " + in + ": warnings with --strict: nothing written\n"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(dir / "faulty.gpb"));
    EXPECT_FALSE(fs::exists(dir / "faulty.material"));
    // Strict holds back the bundle and the material file but not the report, which is still
    // written and records the failure.
    EXPECT_NE(slurp(dir / "strict.json").find("\"ok\": false"), std::string::npos);

    // A clean document passes --strict.
    std::ofstream(dir / "clean.mqo", std::ios::binary) << kTriangleMqo;
    EXPECT_EQ(cli({"convert", (dir / "clean.mqo").string(), "--strict"}, dir).status, 0);
}

// A file name that is not UTF-8 reads with a replacement character in the report, which names no
// file: its bytes are given beside it.
TEST(Cli, TheReportGivesTheBytesOfNamesThatAreNotUtf8) {
    fs::path dir = freshDir("report-bytes");
    // Byte e9 followed by a dot is not valid UTF-8. The hex escape ends at the dot because a dot
    // is no hex digit; a letter from a to f in its place would be read as part of the escape.
    const std::string latin1 = (dir / "caf\xe9.mqo").string(), plain = (dir / "plain.mqo").string();
    std::ofstream(latin1, std::ios::binary) << kTriangleMqo;
    std::ofstream(plain, std::ios::binary) << kTriangleMqo;
    Outcome r = cli({"convert", latin1, plain, "--report", (dir / "report.json").string()}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    // Two lower-case digits per byte, so "caf\xe9" gives "636166e9". The loop variable is
    // unsigned, or e9 would be widened to a negative number and print as ffffffe9; the buffer
    // holds two digits and the closing zero.
    auto hex = [](const std::string& bytes) {
        std::string out;
        char pair[3];
        for (unsigned char c : bytes) std::snprintf(pair, sizeof pair, "%02x", c), out += pair;
        return out;
    };
    const std::string report = slurp(dir / "report.json");
    EXPECT_NE(report.find("caf\xef\xbf\xbd.mqo"), std::string::npos) << report; // the readable form
    EXPECT_NE(report.find("\"input_bytes\": \"" + hex(latin1) + "\""), std::string::npos) << report;
    // Cuts the four bytes of ".mqo" and adds the new extension. Working on bytes keeps the e9 as
    // it is, and the file must exist under exactly that name.
    const std::string output = latin1.substr(0, latin1.size() - 4) + ".gpb";
    EXPECT_NE(report.find("\"output_bytes\": \"" + hex(output) + "\""), std::string::npos) << report;
    EXPECT_TRUE(fs::exists(output));
    // A UTF-8 name needs nothing more.
    EXPECT_EQ(report.find("\"input_bytes\": \"" + hex(plain) + "\""), std::string::npos) << report;
}

// Both runs give the same warning; the option decides whether it costs the output. Without it the
// run fails with 1 and writes nothing, with it the bundle is written and the status is 0.
TEST(Cli, ADocumentEndingInsideAChunkFailsUnlessKeptPartial) {
    fs::path dir = freshDir("partial");
    std::string text = kTriangleMqo;
    // What is kept ends right after "face 1 {": the object has its three vertices, but the
    // promised face, the closing braces and the Eof line are gone.
    text = text.substr(0, text.find("\t\t3 V(0 1 2)")); // cut inside the face list
    std::ofstream(dir / "cut.mqo", std::ios::binary) << text;
    const std::string in = (dir / "cut.mqo").string();

    Outcome r = cli({"convert", in}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("warning: the document ends inside a chunk"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("(--keep-partial converts what was read)"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "cut.gpb"));

    r = cli({"convert", in, "--keep-partial"}, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("warning: the document ends inside a chunk"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(dir / "cut.gpb"));
}

TEST(Cli, MirrorsUnlessToldNot) {
    VARNHOLT_SKIP_WITHOUT_TOOL("gpbcheck.py");
    fs::path dir = freshDir("mirror");
    std::string plain = kTriangleMqo;
    std::string mirrored = plain;
    // The two lines go inside the object, ahead of its vertices, and are the sole difference
    // between the documents.
    mirrored.insert(mirrored.find("\tvertex 3"), "\tmirror 1\r\n\tmirror_axis 1\r\n");
    std::ofstream(dir / "plain.mqo", std::ios::binary) << plain;
    std::ofstream(dir / "mirrored.mqo", std::ios::binary) << mirrored;
    // Two documents, with and without --no-mirror, make four bundles. The -o names keep them
    // apart, since by default both runs on a document would write the same file.
    for (const char* name : {"plain", "mirrored"}) {
        const std::string in = (dir / (std::string(name) + ".mqo")).string();
        ASSERT_EQ(cli({"convert", in, "-o", (dir / (std::string(name) + "-on.gpb")).string()}, dir).status,
                  0);
        ASSERT_EQ(
            cli({"convert", in, "--no-mirror", "-o", (dir / (std::string(name) + "-off.gpb")).string()}, dir)
                .status,
            0);
    }
    // The option must change nothing in a document without a mirror, and with it the mirrored
    // document must give the plain one's exact bytes. Only then does the difference checked next
    // come from mirroring itself.
    EXPECT_EQ(slurp(dir / "plain-on.gpb"), slurp(dir / "plain-off.gpb"));
    EXPECT_EQ(slurp(dir / "plain-off.gpb"), slurp(dir / "mirrored-off.gpb"));
    EXPECT_NE(slurp(dir / "mirrored-on.gpb"), slurp(dir / "mirrored-off.gpb"));
    const std::vector<std::string> listed = lines(cli({"list", (dir / "mirrored-on.gpb").string()}, dir).out);
    // The lower corner stands at index 4 in this listing but at 5 in the first test's, so an index
    // cannot be carried over from one bundle to another.
    ASSERT_GE(listed.size(), 7u);
    EXPECT_EQ(listed[4], "(-1,0,0)"); // the box now reaches to x = -1
    EXPECT_EQ(check(dir / "mirrored-on.gpb", dir), "OK");
}

// A hidden object is left out of the bundle with one note on stderr; --keep-hidden keeps it.
TEST(Cli, HiddenObjectsLeftOutUnlessKept) {
    VARNHOLT_SKIP_WITHOUT_TOOL("gpbcheck.py");
    fs::path dir = freshDir("hidden");
    std::string doc = kTriangleMqo;
    const size_t object = doc.find("Object \"box\"");
    // Copies the object from its heading up to the Eof line. The copy is then renamed, hidden and
    // put back before Eof, so the document holds a visible "box" followed by a hidden "helper".
    std::string helper = doc.substr(object, doc.find("Eof") - object);
    // The first "box" in the copy is the object's name; 3 is the length of the text being
    // replaced, not of the new name.
    helper.replace(helper.find("box"), 3, "helper");
    helper.insert(helper.find("\tvertex 3"), "\tvisible 0\r\n");
    doc.insert(doc.find("Eof"), helper);
    std::ofstream(dir / "hidden.mqo", std::ios::binary) << doc;
    const std::string in = (dir / "hidden.mqo").string();
    Outcome left = cli({"convert", in, "-o", (dir / "left.gpb").string()}, dir);
    ASSERT_EQ(left.status, 0) << left.err;
    EXPECT_EQ(left.err,
              "varnholt-cli: " + in +
                  ": note: hidden objects left out, as the modeller does not draw them (--keep-hidden "
                  "keeps them) (object \"helper\")\n");
    // The second bundle gets its own name so that both can be listed below and searched for
    // "helper".
    ASSERT_EQ(cli({"convert", in, "--keep-hidden", "-o", (dir / "kept.gpb").string()}, dir).status, 0);
    EXPECT_EQ(cli({"list", (dir / "left.gpb").string()}, dir).out.find("helper"), std::string::npos);
    EXPECT_NE(cli({"list", (dir / "kept.gpb").string()}, dir).out.find("helper"), std::string::npos);
    EXPECT_EQ(check(dir / "left.gpb", dir), "OK");
}

// Corpus models with .bmp and .jpg textures: by default (and with --textures png) every sampler
// names a PNG that exists beside the .material, and the checker has no texture warning; with
// --textures keep the samplers name the textures as the document does.
TEST(Cli, TexturesAsPngTheEngineLoads) {
    VARNHOLT_SKIP_WITHOUT_TOOL("gpbcheck.py");
    fs::path corpus = fs::path(VARNHOLT_CORPUS_DIR) / "mqo";
    if (!fs::exists(corpus)) GTEST_SKIP() << "no corpus";
    fs::path dir = freshDir("png");
    const char* models[] = {"vastspace/mods/vastspace/models/containerhead.mqo", "hachi/hachi.mqo"};
    const std::vector<std::vector<std::string>> optionSets = {
        {}, {"--textures", "png"}, {"--textures", "keep"}};
    for (const char* model : models) {
        fs::path in = corpus / model;
        if (!fs::exists(in)) {
            // When the model is not at the expected place, the corpus is searched for a file of
            // the same name, so a different folder layout does not fail the test.
            for (const auto& e : fs::recursive_directory_iterator(corpus))
                if (e.path().filename() == fs::path(model).filename()) in = e.path();
        }
        ASSERT_TRUE(fs::exists(in)) << model;
        for (size_t set = 0; set < optionSets.size(); ++set) {
            // The first option set is empty, so emptiness is tested before the second element is
            // read. An empty set counts as png.
            const bool keep = !optionSets[set].empty() && optionSets[set][1] == "keep";
            SCOPED_TRACE(std::string(model) + " option set " + std::to_string(set));
            // A folder per option set and model, such as "2/hachi". In a shared folder, files left
            // by one option set could answer the existence checks of another.
            const fs::path out = dir / std::to_string(set) / fs::path(model).stem() / "model.gpb";
            fs::create_directories(out.parent_path());
            std::vector<std::string> argv = {"convert", in.string(), "-o", out.string()};
            argv.insert(argv.end(), optionSets[set].begin(), optionSets[set].end());
            Outcome r = cli(argv, dir);
            ASSERT_EQ(r.status, 0) << r.err;
            const std::string material = slurp(fs::path(out).replace_extension(".material"));
            int samplers = 0;
            // "path = " is 7 characters long, so the name runs from at + 7 to the carriage return:
            // "path = skin.png\r\n" gives "skin.png". The step by one moves past the match just
            // handled.
            for (size_t at = 0; (at = material.find("path = ", at)) != std::string::npos; ++at) {
                const std::string name = material.substr(at + 7, material.find('\r', at) - at - 7);
                ++samplers;
                if (keep) {
                    EXPECT_NE(fs::path(name).extension(), ".png") << name;
                    // With keep the texture is not copied beside the material file either; the
                    // sampler just names it.
                    EXPECT_FALSE(fs::exists(out.parent_path() / fs::path(name).filename())) << name;
                } else {
                    EXPECT_EQ(fs::path(name).extension(), ".png") << name;
                    // Looks at the content and not just the name: a PNG file starts with byte 89
                    // and the letters PNG. The hex escape ends before the P, which is no hex
                    // digit.
                    EXPECT_EQ(slurp(out.parent_path() / name).substr(0, 4), "\x89PNG") << name;
                }
            }
            // The checks inside the loop pass when nothing is found, so this makes sure that
            // samplers were there to check.
            EXPECT_GE(samplers, 2);
            if (keep) continue;
            // Runs the checker directly because check() returns just the last line, and a texture
            // warning may stand in an earlier one.
            Outcome checked =
                runProgram({"python3", std::string(VARNHOLT_TOOLS_DIR) + "/gpbcheck.py", out.string()}, dir);
            EXPECT_EQ(checked.out.find("texture '"), std::string::npos) << checked.out;
        }
    }
}

// Documents without materials get the modeller's default white material (noted, no warning), and
// their bundles pass the checker; --no-default-material leaves their faces out as before. Documents
// with materials convert to the same bytes either way.
TEST(Cli, DefaultMaterialForDocumentsWithoutMaterials) {
    VARNHOLT_SKIP_WITHOUT_TOOL("gpbcheck.py");
    const fs::path corpus = VARNHOLT_CORPUS_DIR;
    if (!fs::exists(corpus)) GTEST_SKIP() << "no corpus";
    fs::path dir = freshDir("default-material");
    const char* withoutMaterials[] = {
        "mqo/blender-mqo/mqo_files/mirrored_multiple_axes.mqo", "mqo/blender-mqo/mqo_files/vertexattr.mqo",
        "mqo/mqoparser/sample/test/includexml.mqo", "mqoz/blender-mqo/mqo_files/single_object.mqoz"};
    for (const char* model : withoutMaterials) {
        SCOPED_TRACE(model);
        // The slash binds tighter than +=, so the folder and stem are joined first and ".gpb" is
        // then appended to the whole path, giving "on/vertexattr.gpb" below the scratch folder.
        const fs::path in = corpus / model, out = dir / "on" / fs::path(model).stem() += ".gpb";
        ASSERT_TRUE(fs::exists(in));
        fs::create_directories(out.parent_path());
        Outcome r = cli({"convert", in.string(), "-o", out.string()}, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "varnholt-cli: " + in.string() +
                             ": note: the document has no materials; its faces are given the modeller's "
                             "default white material (material \"mat\")\n");
        EXPECT_EQ(check(out, dir), "OK");
        // The newline in front ties the match to the start of a line in the material file.
        EXPECT_NE(slurp(fs::path(out).replace_extension(".material")).find("\nmaterial mat: "),
                  std::string::npos);

        const fs::path bare = dir / "off" / fs::path(model).stem() += ".gpb";
        fs::create_directories(bare.parent_path());
        r = cli({"convert", in.string(), "-o", bare.string(), "--no-default-material"}, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        // Without the default material the faces have nothing to refer to and fall under the same
        // warning as a bad material number. The run still succeeds, and the note must be absent.
        EXPECT_NE(r.err.find("warning: face left out: its material number names no material"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("note:"), std::string::npos) << r.err;
        EXPECT_EQ(slurp(fs::path(bare).replace_extension(".material")).find("\nmaterial mat: "),
                  std::string::npos);
    }

    const fs::path withMaterials[] = {fs::path(VARNHOLT_SOURCE_DIR) / "samples/robot.mqo",
                                      corpus / "mqo/vastspace/mods/vastspace/models/containerhead.mqo",
                                      corpus / "mqo/secondfps/Data/object/hachi.mqo"};
    for (const fs::path& in : withMaterials) {
        SCOPED_TRACE(in.string());
        ASSERT_TRUE(fs::exists(in));
        // The two bundles have the same file name in different folders, so a name taken from the
        // output file cannot cause a difference and the option is what is tested.
        const fs::path on = dir / "same-on" / in.stem() += ".gpb",
                       off = dir / "same-off" / in.stem() += ".gpb";
        fs::create_directories(on.parent_path());
        fs::create_directories(off.parent_path());
        ASSERT_EQ(cli({"convert", in.string(), "-o", on.string(), "-q"}, dir).status, 0);
        ASSERT_EQ(
            cli({"convert", in.string(), "-o", off.string(), "-q", "--no-default-material"}, dir).status, 0);
        // Comparing to a bool keeps the contents of two binary files out of the failure message.
        EXPECT_TRUE(slurp(on) == slurp(off)) << "the bundles differ";
        EXPECT_TRUE(slurp(fs::path(on).replace_extension(".material")) ==
                    slurp(fs::path(off).replace_extension(".material")))
            << "the .material files differ";
    }
}
