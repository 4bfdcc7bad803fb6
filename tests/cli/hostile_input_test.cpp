// One small generated input per class of hostile input, each converted by varnholt-cli in a child
// process under a time and memory guard. The guard only catches hangs and runaway memory; it is
// no benchmark. Each input must end in an exit status (0, or 1 with its reason), never a crash.
#include "../support/scratch_folder.h"
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include "../support/file_rewriter.h"
#include "../support/run_program.h"

#include <cmath>
#include <cstring>

namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true; // the sanitizer reserves far more address space than any limit
#else
constexpr bool kSanitized = false;
#endif

using testrun::Outcome;
using testrun::slurp;

// Killed after seconds (a hang), or stopped by its address-space limit (runaway memory).
Outcome guardedCli(std::vector<std::string> args, const fs::path& scratch, unsigned seconds,
                   uint64_t memory) {
    args.insert(args.begin(), std::string(VARNHOLT_BINARY_DIR) + "/bin/varnholt-cli");
    testrun::Run run;
    run.argv = std::move(args);
    // The sanitizer slows the child down, so its time is stretched fivefold: a guard of 30 seconds
    // becomes 150000 ms there instead of 30000.
    run.timeoutMs = int((kSanitized ? seconds * 5 : seconds) * 1000);
    run.addressSpace = kSanitized ? 0 : memory;
    Outcome r = testrun::run(run, scratch);
    // The scratch folder is also where the tests keep their inputs and look for outputs, so the
    // captured stdout is not left among them.
    fs::remove(scratch / "stdout.txt");
    return r;
}

// Opens every text document generated here. Lines end in CR LF, as in all the pieces the helpers
// below append.
const char* kHeader = "Metasequoia Document\r\nFormat Text Ver 1.0\r\n\r\n";

// The materials are named m0, m1 and so on, and the number in the chunk's head always equals the
// lines that follow. tex is called with the material's index and returns its texture name; without
// a function the tex() part is left out altogether.
std::string materials(int count, const std::function<std::string(int)>& tex = {}) {
    std::string s = "Material " + std::to_string(count) + " {\r\n";
    for (int i = 0; i < count; ++i) {
        s += "\t\"m" + std::to_string(i) + "\" col(1 1 1 1) dif(0.8) amb(0.6) emi(0) spc(0) power(5)";
        if (tex) s += " tex(\"" + tex(i) + "\")";
        s += "\r\n";
    }
    return s + "}\r\n";
}

// One right triangle in the plane z = 0 with legs of length 1. The name is not made unique, so
// calling it twice with one name gives duplicate objects; material is a zero-based index that must
// lie below the count given to materials().
std::string triangleObject(const std::string& name, int material = 0) {
    return "Object \"" + name +
           "\" {\r\n\tvertex 3 {\r\n\t\t0 0 0\r\n\t\t1 0 0\r\n\t\t0 1 0\r\n\t}\r\n\tface 1 {\r\n\t\t3 V(0 1 "
           "2) M(" +
           std::to_string(material) + ")\r\n\t}\r\n}\r\n";
}

// One object with a single face through all its corners. The outline is a star: at 20000 corners
// every inner one is reflex, so the face is far from convex and cutting it into triangles takes
// real work.
std::string bigFace(int corners) {
    std::string s = "Object \"disc\" {\r\n\tvertex " + std::to_string(corners) + " {\r\n";
    char line[96];
    for (int k = 0; k < corners; ++k) {
        // Corners go once round the circle, even ones at radius 70 and odd ones at 100. Corner 0
        // is at (70, 0).
        const double angle = 6.283185307179586 * k / corners, r = k % 2 ? 100.0 : 70.0;
        // Coordinates stay within -100 and 100, so a line has at most 29 characters and fits the
        // buffer.
        std::snprintf(line, sizeof line, "\t\t%.6f %.6f 0\r\n", r * std::cos(angle), r * std::sin(angle));
        s += line;
    }
    s += "\t}\r\n\tface 1 {\r\n\t\t" + std::to_string(corners) + " V(";
    for (int k = 0; k < corners; ++k) s += std::to_string(k) + (k + 1 < corners ? " " : "");
    return s + ") M(0)\r\n\t}\r\n}\r\n";
}

// An archive with one member; declaredSize, when set, replaces the member's size in both headers.
void writeArchive(const fs::path& path, const std::string& member, bool deflate, uint32_t declaredSize = 0) {
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    // The final 0 leaves the buffer with the caller: libzip does not copy or free it, and reads it
    // only in zip_close, so member has to live until then.
    zip_source_t* source = zip_source_buffer(zip, member.data(), member.size(), 0);
    zip_int64_t index = zip_file_add(zip, "model.mqo", source, ZIP_FL_OVERWRITE);
    ASSERT_GE(index, 0);
    zip_set_file_compression(zip, zip_uint64_t(index), deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 9);
    // Compressing and writing happen here. The file has to be complete before its headers can be
    // patched below.
    ASSERT_EQ(zip_close(zip), 0);
    if (!declaredSize) return;
    std::string bytes = slurp(path);
    // Writes the four bytes in the host's order. ZIP fields are little-endian, so on a
    // little-endian host 0x7FFFFFF0 is stored as F0 FF FF 7F.
    auto patch = [&](size_t at) { std::memcpy(&bytes[at], &declaredSize, 4); };
    // The only member's local header starts at byte 0, and its uncompressed size is 22 bytes in.
    patch(22);                                            // local header
    // A central directory entry holds the uncompressed size 24 bytes after its signature. The
    // first match is the entry itself as long as the member's stored bytes do not contain the
    // signature; plain document text does not.
    patch(bytes.find(std::string("PK\x01\x02", 4)) + 24); // central directory
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

// The cases are collected first, with their input files written along the way, and run in that
// order at the end. Some share files: face.mqo, piped.mqo, far.mqo and last-of-many.mqo each serve
// more than one case, so the block that writes one has to stay ahead of those that name it.
TEST(HostileInput, EveryClassEndsCleanlyWithinItsGuard) {
    fs::path dir = fs::path(VARNHOLT_BINARY_DIR) / "test-tmp" / "cli-hostile";
    // Outputs of an earlier run would mislead the checks after the loop, which read far.gpb and
    // require that far-strict.gpb does not exist.
    fs::remove_all(dir);
    fs::create_directories(dir / "many-files");
    const std::string templ = std::string(VARNHOLT_SOURCE_DIR) + "/assets/template.material";
    // Returns the full path, so that a case can write its input and name it in one expression.
    auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    };

    // One command line with the exit status it must end in. An empty message means that only the
    // status is checked.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::string message; // part of stderr, when not empty
        bool whole = false;  // args are the whole command line, not options of convert
    };
    std::vector<Case> cases;
    cases.push_back({"one face with 20000 corners, split by projection",
                     {write("face.mqo", kHeader + materials(1) + bigFace(20000) + "Eof\r\n")},
                     0,
                     ""});
    // Has its own -o, so that it does not replace the bundle of the case before.
    cases.push_back({"the same face split by the best fan",
                     {(dir / "face.mqo").string(), "--split", "fan", "-o", (dir / "face-fan.gpb").string()},
                     0,
                     ""});
    {
        std::string doc = kHeader + materials(1);
        for (int i = 0; i < 20000; ++i) doc += triangleObject("same");
        cases.push_back({"20000 objects with one name", {write("names.mqo", doc + "Eof\r\n")}, 0, ""});
    }
    {
        std::string up;
        // Three characters each time, so the texture name is 900000 characters long before its
        // file name even starts.
        for (int i = 0; i < 300000; ++i) up += "../";
        cases.push_back({"a texture name of 300000 \"../\"",
                         {write("updots.mqo", kHeader + materials(1, [&](int) { return up + "x.png"; }) +
                                                  triangleObject("o") + "Eof\r\n")},
                         0,
                         ""});
    }
    {
        // The temporary stream creates an empty file and closes it at once.
        for (int i = 0; i < 5000; ++i)
            std::ofstream(dir / "many-files" / ("file" + std::to_string(i) + ".dat"));
        // The textures are called Tex0.PNG to Tex2999.PNG and the files file0.dat to file4999.dat,
        // so no name matches, whatever the case of its letters: every one of the 3000 searches
        // comes up empty.
        std::string doc = kHeader + materials(3000, [](int i) { return "Tex" + std::to_string(i) + ".PNG"; });
        std::ofstream(dir / "many-files" / "missing.mqo", std::ios::binary)
            << doc + triangleObject("o") + "Eof\r\n";
        cases.push_back({"3000 missing textures in a folder of 5000 files",
                         {(dir / "many-files" / "missing.mqo").string()},
                         0,
                         ""});
    }
    {
        // 100 MiB of spaces, which deflate shrinks to roughly a thousandth. Unlike the next
        // archive, this one declares its true size.
        std::string member = kHeader + materials(1) + std::string(size_t(100) << 20, ' ');
        writeArchive(dir / "bomb.mqoz", member, true);
        cases.push_back({"an archive member that inflates a thousandfold",
                         {(dir / "bomb.mqoz").string()},
                         1,
                         "inflates to more than"});
        // The member is stored uncompressed and is tiny; only its headers claim 0x7FFFFFF0 bytes,
        // 16 short of 2 GiB. Memory reserved on the strength of that number would break the guard.
        writeArchive(dir / "liar.mqoz", kHeader + materials(1) + triangleObject("o") + "Eof\r\n", false,
                     0x7FFFFFF0u);
        cases.push_back({"an archive member that declares 2 GiB", {(dir / "liar.mqoz").string()}, 1, ""});
    }
    // The device never reaches an end, so it has to be turned down by its type and not by its
    // size. The -o keeps the output out of /dev.
    cases.push_back({"/dev/zero as the document",
                     {"/dev/zero", "-o", (dir / "zero.gpb").string()},
                     1,
                     "not a regular file (a character device)"});
    {
        // Named pipes without a writer: opening one to read would wait forever.
        auto fifo = [&](const std::string& name) {
            // mkfifo fails on a name that already exists.
            fs::remove(dir / name);
            EXPECT_EQ(::mkfifo((dir / name).c_str(), 0600), 0);
            return (dir / name).string();
        };
        cases.push_back(
            {"a named pipe as the document", {fifo("pipe.mqo")}, 1, "not a regular file (a named pipe)"});
        // The document is a good one, so the failure can come only from the template. The loop
        // already passes a --template, hence this case also needs the later of the two to count.
        cases.push_back({"a named pipe as the template",
                         {(dir / "face.mqo").string(), "--template", fifo("pipe.material"), "-o",
                          (dir / "pt.gpb").string()},
                         1,
                         "not a regular file (a named pipe)"});
        // The document is an ordinary file; the pipes are the two files it leads to, piped.json
        // beside it and its texture pipe.png. Neither is essential, so the model is still
        // converted with status 0 and the pipe is only reported.
        write("piped.mqo",
              kHeader + materials(1, [](int) { return "pipe.png"; }) + triangleObject("o") + "Eof\r\n");
        fifo("piped.json");
        fifo("pipe.png");
        cases.push_back({"named pipes as the animation description and a texture (PNG copies on)",
                         {(dir / "piped.mqo").string(), "--animations", "--textures", "png"},
                         0,
                         "not a regular file (a named pipe)"});
        cases.push_back({"the same rendered",
                         {"render", (dir / "piped.mqo").string(), "-o", (dir / "piped.png").string()},
                         0,
                         "",
                         true});
        cases.push_back({"a named pipe listed",
                         {"list", fifo("pipe.gpb")},
                         1,
                         "not a regular file (a named pipe)",
                         true});
        // Sparse files: their size costs nothing on disk, reading them would cost it in memory.
        auto sparse = [&](const std::string& name, uint64_t size, const std::string& head) {
            std::ofstream(dir / name, std::ios::binary) << head;
            // Extends the file with zeros behind head, without writing them out.
            fs::resize_file(dir / name, size);
            return (dir / name).string();
        };
        cases.push_back({"a sparse 100 GiB bundle listed",
                         {"list", sparse("huge.gpb", uint64_t(100) << 30, "")},
                         1,
                         "larger than 1 GiB",
                         true});
        // Below the 1 GiB limit, so the size check lets it through and the first byte decides.
        // Held whole in memory it would leave just 124 MiB of the 1 GiB address space given to
        // each case.
        cases.push_back({"a sparse 900 MiB file of zeros listed",
                         {"list", sparse("zeros.gpb", uint64_t(900) << 20, "")},
                         1,
                         "no gameplay bundle identifier at byte 0",
                         true});
        // Starts with a proper header, so the contents give no early reason to refuse it and the
        // size has to.
        cases.push_back({"a sparse 100 GiB document",
                         {sparse("sparse.mqo", uint64_t(100) << 30, kHeader)},
                         1,
                         "larger than 1 GiB"});
    }
    {
        // Coordinates past a 32-bit float: left out with a warning, and --strict fails.
        std::string far = kHeader + materials(1) +
                          "Object \"far\" {\r\n\tvertex 6 {\r\n\t\t0 0 0\r\n\t\t1 0 0\r\n" +
                          "\t\t0 1 0\r\n\t\t1e39 0 0\r\n\t\t0 1e999 0\r\n\t\t" + std::string(5000, '9') +
                          " 0 0\r\n\t}\r\n\tface 4 {\r\n\t\t3 V(0 1 2) M(0)\r\n\t\t3 V(0 1 3) M(0)\r\n" +
                          "\t\t3 V(0 2 4) M(0)\r\n\t\t3 V(1 2 5) M(0)\r\n\t}\r\n}\r\nEof\r\n";
        // Vertex 3 has 1e39, too large for a float but not for a double; vertex 4 has 1e999, too
        // large for both; vertex 5 has a number of 5000 digits. Each spoils one face, which leaves
        // only the first of the four.
        write("far.mqo", far);
        cases.push_back({"coordinates beyond a 32-bit float",
                         {(dir / "far.mqo").string()},
                         0,
                         "beyond the range of a 32-bit float"});
        // Writes to a name of its own: far.gpb from the case before is listed after the loop, and
        // this one must not come into being at all.
        cases.push_back({"the same with --strict",
                         {(dir / "far.mqo").string(), "--strict", "-o", (dir / "far-strict.gpb").string()},
                         1,
                         "warnings with --strict"});
    }
    cases.push_back({"/dev/zero as the template",
                     {(dir / "face.mqo").string(), "--template", "/dev/zero", "-o", (dir / "t.gpb").string()},
                     1,
                     "not a regular file"});
    {
        write("anim.mqo", kHeader + materials(1) + triangleObject("o") + "Eof\r\n");
        std::string json = "[";
        // Two bytes for the first array and three for each later one, about 12 MB of text. It is
        // small as a file and large only once every array becomes a value in memory, so a limit on
        // the file's size would not catch it.
        for (int i = 0; i < 4000000; ++i) json += i ? ",[]" : "[]";
        write("anim.json", json + "]");
        // Status 0 together with the message: the description is given up, while the model is
        // still converted.
        cases.push_back({"an animation description of 4 million empty arrays",
                         {(dir / "anim.mqo").string(), "--animations"},
                         0,
                         "would take more than 256 MiB"});
    }
    {
        std::string doc = kHeader + materials(1500);
        // Object i uses material i, so each material has exactly one face.
        for (int i = 0; i < 1500; ++i) doc += triangleObject("o" + std::to_string(i), i);
        cases.push_back({"1500 objects x 1500 materials", {write("wide.mqo", doc + "Eof\r\n")}, 0, ""});
    }
    {
        std::string doc = kHeader + materials(20000);
        // All objects use material 0. 20000 times 20000 makes 400 million pairs, and 11 bytes for
        // each would already pass 4 GiB.
        for (int i = 0; i < 20000; ++i) doc += triangleObject("o" + std::to_string(i));
        cases.push_back({"20000 objects x 20000 materials: over 4 GiB",
                         {write("huge.mqo", doc + "Eof\r\n")},
                         1,
                         "more than the 4 GiB"});
    }
    {
        // Every object's one face on the last material: a part holds nothing for the materials
        // it does not use, and the bundle's size is known before anything is converted.
        auto lastMaterialOnly = [&](int materialCount, int objects) {
            // Indices count from zero: of 30000 materials the faces use number 29999, and the
            // others stay unused.
            std::string doc = kHeader + materials(materialCount);
            for (int i = 0; i < objects; ++i)
                doc += triangleObject("o" + std::to_string(i), materialCount - 1);
            return doc + "Eof\r\n";
        };
        cases.push_back({"10000 objects on the last of 30000 materials: over 4 GiB",
                         {write("last-of-many.mqo", lastMaterialOnly(30000, 10000))},
                         1,
                         "more than the 4 GiB"});
        // Reads the document the case above failed on, so the limit has to belong to writing a
        // bundle and not to reading the model.
        cases.push_back({"the same rendered: a picture needs no bundle",
                         {"render", (dir / "last-of-many.mqo").string(), "-o",
                          (dir / "last-of-many.png").string(), "--size", "64"},
                         0,
                         "",
                         true});
    }

    for (const Case& c : cases) {
        std::vector<std::string> args = {"convert", "--template", templ};
        // Commands such as render and list bring their own first word and do not take the options
        // put in front for convert.
        if (c.whole) args.clear();
        args.insert(args.end(), c.args.begin(), c.args.end());
        // Every case gets the same guard, 30 seconds and 1 GiB of address space.
        Outcome r = guardedCli(args, dir, 30, uint64_t(1) << 30);
        // These are EXPECTs, so one failing case does not hide the ones after it. The text is cut
        // because an input with thousands of problems can fill stderr.
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err.substr(0, 2000);
        if (!c.message.empty()) {
            EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << "\n" << r.err;
        }
    }
    // The bundle made of the document with far coordinates holds the one finite face, with
    // finite bounds.
    testrun::Run list;
    // Reads what the far.mqo case left beside its document, so this has to come after the loop.
    list.argv = {std::string(VARNHOLT_BINARY_DIR) + "/bin/varnholt-cli", "list", (dir / "far.gpb").string()};
    testrun::Outcome listed = testrun::run(list, dir);
    EXPECT_EQ(listed.status, 0) << listed.err;
    // Lower and upper corner of the bounds: exactly those of the triangle (0,0,0), (1,0,0),
    // (0,1,0). A far vertex still counted would stretch them.
    EXPECT_NE(listed.out.find("(0,0,0)\n(1,1,0)\n"), std::string::npos) << listed.out;
    EXPECT_EQ(listed.out.find("inf"), std::string::npos) << listed.out;
    EXPECT_EQ(listed.out.find("nan"), std::string::npos) << listed.out;
    EXPECT_FALSE(fs::exists(dir / "far-strict.gpb"));
}

// SIGTERM (as Ctrl-C's SIGINT) while a run reads and converts a large document ends the process
// by that signal at once, outside a save there is nothing to undo, and nothing is written.
TEST(HostileInput, ATerminationSignalEndsTheRunWhileItReads) {
    fs::path dir = testscratch::freshFolder("cli-signal");
    std::string doc = kHeader + materials(1) + "Object \"big\" {\r\n\tvertex 1500000 {\r\n";
    // About 35 MB of text, meant to keep the program busy well past the moment the signal arrives.
    // The single face uses just the first three vertices, so nearly all the work is reading.
    for (int i = 0; i < 1500000; ++i)
        doc += "\t\t" + std::to_string(i) + ".125 -3.5 " + std::to_string(i % 977) + "\r\n";
    doc += "\t}\r\n\tface 1 {\r\n\t\t3 V(0 1 2) M(0)\r\n\t}\r\n}\r\nEof\r\n";
    std::ofstream(dir / "big.mqo", std::ios::binary) << doc;
    testrun::Run convert;
    convert.argv = {std::string(VARNHOLT_BINARY_DIR) + "/bin/varnholt-cli", "convert",
                    (dir / "big.mqo").string()};
    // Has to be shorter than the whole conversion, or the run would end with status 0 before the
    // signal.
    convert.stopAfterMs = 100;
    testrun::Outcome r = testrun::run(convert, dir);
    // A child ended by a signal is reported as 128 plus its number, 143 for SIGTERM. A program
    // that caught the signal and exited with 0 or 1 would fail here.
    EXPECT_EQ(r.status, 128 + SIGTERM) << r.err;
    EXPECT_FALSE(fs::exists(dir / "big.gpb"));
    EXPECT_FALSE(fs::exists(dir / "big.material"));
}

// Another program rewrites the input in place, cuts it and writes it anew while convert, render
// and list read it. Each run ends with a status (0, or 1 with its reason), never a signal, and
// each program says "the file changed while it was read" when that happened to its input.
TEST(HostileInput, AnInputRewrittenWhileItIsReadIsAnErrorNeverACrash) {
    fs::path dir = testscratch::freshFolder("cli-rewritten");
    const std::string cli = std::string(VARNHOLT_BINARY_DIR) + "/bin/varnholt-cli";
    // Three objects, each a strip of triangles over consecutive vertices: (0 1 2), (1 2 3) and so
    // on, vertices - 2 faces in all. The loop's bound i + 2 < vertices matches the count written
    // in the face chunk.
    auto document = [](int vertices) {
        std::string doc = kHeader + materials(1);
        for (int o = 0; o < 3; ++o) {
            doc +=
                "Object \"o" + std::to_string(o) + "\" {\r\n\tvertex " + std::to_string(vertices) + " {\r\n";
            for (int i = 0; i < vertices; ++i)
                doc += "\t\t" + std::to_string(i) + ".25 " + std::to_string(o) + " 1\r\n";
            doc += "\t}\r\n\tface " + std::to_string(vertices - 2) + " {\r\n";
            for (int i = 0; i + 2 < vertices; ++i)
                doc += "\t\t3 V(" + std::to_string(i) + " " + std::to_string(i + 1) + " " +
                       std::to_string(i + 2) + ") M(0)\r\n";
            doc += "\t}\r\n}\r\n";
        }
        return doc + "Eof\r\n";
    };
    // The lengths differ about threefold, so writing one over the other changes the file's size as
    // well as its bytes.
    const std::string small = document(20000), large = document(60000);
    // Two bundles for list to read while one is written over the other.
    std::ofstream(dir / "small.mqo", std::ios::binary) << small;
    std::ofstream(dir / "large.mqo", std::ios::binary) << large;
    // list reads bundles and not documents, so real ones are made here, before anything is being
    // rewritten.
    for (const char* name : {"small", "large"}) {
        Outcome made =
            guardedCli({"convert", (dir / (std::string(name) + ".mqo")).string()}, dir, 60, 4ull << 30);
        ASSERT_EQ(made.status, 0) << made.err;
    }
    const std::string smallBundle = slurp(dir / "small.gpb"), largeBundle = slurp(dir / "large.gpb");

    using testrewrite::Step;
    using us = std::chrono::microseconds;
    // a is what the file holds at the start and b the other contents. The steps mix overwriting in
    // place, cutting to half of a or to 40 bytes, and writing anew; in a document, 40 bytes end
    // inside the second header line. The last step writes a anew, so the sequence ends with the
    // contents it began with.
    auto steps = [](const std::string& a, const std::string& b) {
        return std::vector<Step>{
            {Step::overwrite, b, 0, us(2000)},  {Step::truncate, "", a.size() / 2, us(500)},
            {Step::overwrite, a, 0, us(5000)},  {Step::truncate, "", 40, us(200)},
            {Step::writeAnew, b, 0, us(10000)}, {Step::overwrite, a, 0, us(1000)},
            {Step::writeAnew, a, 0, us(20000)},
        };
    };
    const struct {
        const char* what;
        std::string a, b;
        std::vector<std::string> args; // {input} is the file rewritten
    } programs[] = {
        {"convert", small, large, {"convert", "{input}", "-o", (dir / "out.gpb").string()}},
        {"render", small, large, {"render", "{input}", "-o", (dir / "out.png").string(), "--size", "64"}},
        {"list", smallBundle, largeBundle, {"list", "{input}"}},
    };
    for (const auto& p : programs) {
        SCOPED_TRACE(p.what);
        // Each program has an input file of its own, with the extension that fits what it reads.
        const fs::path input = dir / (std::string(p.what) + (p.args[0] == "list" ? ".gpb" : ".mqo"));
        std::ofstream(input, std::ios::binary) << p.a;
        std::vector<std::string> args = p.args;
        for (std::string& a : args)
            if (a == "{input}") a = input.string();
        // The file must exist before this starts. The rewriter lives until the end of the loop's
        // body, so it spans all the runs of one program.
        testrewrite::Rewriter rewriter(input.string(), steps(p.a, p.b));
        bool told = false;
        // Until the program has been caught reading at a change once (nearly every run is).
        for (int run = 0; run < 200 && !told; ++run) {
            testrun::Run r;
            r.argv = args;
            r.argv.insert(r.argv.begin(), cli);
            // Together with the display variables unset below, this has render draw in software
            // and without a window system, whatever the machine offers.
            r.set = {"LIBGL_ALWAYS_SOFTWARE=1", "ASAN_OPTIONS=detect_leaks=0"};
            r.unset = {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "SDL_VIDEODRIVER"};
            r.timeoutMs = kSanitized ? 300000 : 60000;
            Outcome o = testrun::run(r, dir);
            // A child ended by a signal has a status of 128 or more, so a crash stops the test at
            // once with its stderr.
            ASSERT_TRUE(o.status == 0 || o.status == 1) << "status " << o.status << "\n" << o.err;
            // Runs that miss a change are fine and simply lead to another try, up to 200.
            told = o.err.find("the file changed while it was read") != std::string::npos;
        }
        EXPECT_TRUE(told);
    }
}
