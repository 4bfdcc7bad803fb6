/*
 * Runs mqo texts through the reader and checks the document that comes out, the notes on where
 * reading stopped, and the status and diagnostics of a load. Most DocumentReader tests join a
 * two-line header and a body in memory and pass them to read(), while the LoadFile tests write
 * plain files or zip archives to a temporary directory and load them by path. Expected line
 * numbers count from the first header line, so the header's length is part of many expectations.
 * Long texts are generated, to exercise large lists, line numbers far into a file, and loads of a
 * file that is being rewritten at the same time.
 */
#include "mqo/document_reader.h"
#include "mqo/line_grammar.h"
#include "mqo/mqo_file.h"

#include "../support/file_rewriter.h"

#include <gtest/gtest.h>

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

const std::string header = "Metasequoia Document\r\nFormat Text Ver 1.0\r\n";

// Returns the document even when the header was refused, so a test that cares must pass accepted.
// The notes pointer goes straight to the reader and may be null.
mqo::MqoDocument read(const std::string& text, bool* accepted = nullptr, mqo::ReadNotes* notes = nullptr) {
    mqo::MqoDocument doc;
    doc.path = "x.mqo";
    bool ok = mqo::readMqoDocument(doc, text, notes);
    if (accepted) *accepted = ok;
    return doc;
}

TEST(DocumentReader, HeaderMustBeExact) {
    // The body is appended directly to each text. The empty one therefore makes "Material 1 {" the
    // first line, and the one ending in a tab has the Material text on the same line; the others
    // differ from the exact header by one space or one letter's case.
    for (const char* text : {"", "Metasequoia Document \nFormat Text Ver 1.0\n", "metasequoia Document\n",
                             " Metasequoia Document\n", "Metasequoia Document\t"}) {
        bool accepted = true;
        mqo::MqoDocument doc = read(std::string(text) + "Material 1 {\n\"a\"\n}\n", &accepted);
        EXPECT_FALSE(accepted) << text;
        // A refused header must leave the body unread, although a well-formed Material chunk
        // follows it.
        EXPECT_TRUE(doc.materials.empty());
    }
    bool accepted = false;
    mqo::MqoDocument doc = read("Metasequoia Document", &accepted); // no second line either
    EXPECT_TRUE(accepted);
    doc = read(header, &accepted);
    EXPECT_TRUE(accepted);
    EXPECT_FALSE(doc.thumbnail.has_value());
    // These are the values a document has when no Scene chunk sets them. The case of the Scene
    // sub-chunk below uses the same -0.5236 to show that head was not touched.
    EXPECT_EQ(doc.scene.head, -0.5236);
    EXPECT_EQ(doc.scene.zoom2, 5.0);
    EXPECT_TRUE(doc.scene.dirlights.empty());
    EXPECT_TRUE(doc.materials.empty() && doc.materialEx2.empty() && doc.objects.empty());
}

// Each case: a document body (after the header) and what must hold for it.
struct Case {
    // Printed as the trace of a failure, and also compared in the loop below to choose the second
    // line of the document, so renaming the first case changes what it tests.
    const char* name;
    std::string body;
    // A failed ASSERT inside the check returns from the lambda only, so the loop still goes on to
    // the remaining cases.
    std::function<void(const mqo::MqoDocument&)> check;
};

TEST(DocumentReader, ChunkEdgeCases) {
    // The bodies contain neither header line; the loop puts both in front. Several cases declare a
    // count that differs from the number of lines, because the lines decide.
    const Case cases[] = {
        {"second line is never tested", "", [](const auto& d) { EXPECT_TRUE(d.objects.empty()); }},
        {"Eof ends reading", "Material 1 {\n\"a\"\n}\nEof\nMaterial 1 {\n\"b\"\n}\n",
         [](const auto& d) { ASSERT_EQ(d.materials.size(), 1u); }},
        {"material count comes from the lines", "Material 2 {\n\t\"a\"\n\t\"b\"\n\t\"c\"\n}\n",
         [](const auto& d) { EXPECT_EQ(d.materials.size(), 3u); }},
        {"an empty material line is a default material", "Material 2 {\n\"a\"\n\n\"c\"\n}\n",
         [](const auto& d) {
             // The chunk declares 2 materials but has three lines. The blank one in the middle
             // takes a place of its own with the default name, so "c" is at index 2, not 1.
             ASSERT_EQ(d.materials.size(), 3u);
             EXPECT_EQ(d.materials[1].name, "mat");
             EXPECT_EQ(d.materials[2].name, "c");
         }},
        {"a truncated Material chunk keeps its lines", "Material 2 {\n\"a\"\n\n\"c\" dif(0.5)",
         [](const auto& d) {
             // The text stops without a closing brace or even a line end after the third line.
             // That last line is still parsed in full, hence the 0.5.
             ASSERT_EQ(d.materials.size(), 3u);
             EXPECT_EQ(d.materials[1].name, "mat");
             EXPECT_EQ(d.materials[2].dif, 0.5);
         }},
        // Braces inside quotes open and close nothing, wherever braces are counted.
        {"a } in a quoted material name or texture is no brace",
         "Material 4 {\n\"a\"\n\"b}\" tex(\"t}\")\n\"c\" tex(\"{x}.png\")\n\"d\"\n}\n",
         [](const auto& d) {
             // If the quoted } of "b}" were counted, the chunk would end at the second line and
             // "c" and "d" would be lost. All four names arriving shows that the brace stayed part
             // of the text.
             ASSERT_EQ(d.materials.size(), 4u);
             EXPECT_EQ(d.materials[1].name, "b}");
             EXPECT_EQ(d.materials[1].tex, "t}");
             EXPECT_EQ(d.materials[2].tex, "{x}.png");
             EXPECT_EQ(d.materials[3].name, "d");
         }},
        {"a quoted { in a skipped chunk opens nothing", "Blob {\n\tname \"a{b\"\n}\nMaterial 1 {\n\"m\"\n}\n",
         [](const auto& d) { EXPECT_EQ(d.materials.size(), 1u); }},
        {"a quoted } in a scene or light closes nothing",
         "Scene {\n\tnote \"a}\"\n\tdirlights 1 {\n\t\tlight {\n\t\t\tnote \"}\"\n\t\t\tdir 0 0 1\n"
         "\t\t}\n\t}\n\thead 2\n}\n",
         [](const auto& d) {
             // Counting the quoted } would end the light before its dir line, or the Scene before
             // head. Both dir.z and head come after such a quote, so each proves that its chunk
             // was still open.
             ASSERT_EQ(d.scene.dirlights.size(), 1u);
             EXPECT_EQ(d.scene.dirlights[0].dir.z, 1.0);
             EXPECT_EQ(d.scene.head, 2.0);
         }},
        {"a quoted brace in an object closes nothing",
         "Object \"o}\" {\n\tnote \"x}y\"\n\tlabel \"{\"\n\tvertex 1 {\n\t\t1 2 3\n\t}\n\tdepth 1\n}\n",
         [](const auto& d) {
             // The depth line is the last key, after quoted braces in the name, the note and the
             // label. It is reached only if none of them changed the nesting.
             ASSERT_EQ(d.objects.size(), 1u);
             EXPECT_EQ(d.objects[0].name, "o}");
             EXPECT_EQ(d.objects[0].vertices.size(), 1u);
             EXPECT_EQ(d.objects[0].depth, 1);
         }},
        {"MaterialEx2 attaches in range, last wins",
         "Material 2 {\n\"a\"\n\"b\"\n}\nMaterialEx2 {\n\tmaterial 1 {\n\t\tshadertype \"glsl\"\n"
         "\t\tshaderparam {\n\t\t\tToon int 0\n\t\t\tEdge bool 3\n\t\t}\n\t}\n\tmaterial 1 {\n"
         "\t\tshadername \"x\"\n\t}\n\tmaterial 5 {\n\t}\n}\n",
         [](const auto& d) {
             // Every entry stays in the document's own list, including both for index 1 and the
             // one for index 5, which has no material among the two.
             ASSERT_EQ(d.materialEx2.size(), 3u);
             EXPECT_EQ(d.materialEx2[0].shadertype, "glsl");
             EXPECT_EQ(d.materialEx2[0].Toon, 0);
             // The value of a bool parameter is kept as the number written, 3, and not reduced to
             // 1.
             EXPECT_EQ(d.materialEx2[0].Edge, 3);
             EXPECT_FALSE(d.materials[0].ex2.has_value());
             ASSERT_TRUE(d.materials[1].ex2.has_value());
             // The second entry for material 1 replaces the first as a whole and is not merged
             // with it: shadername is the "x" of the later entry, while shadertype is "hlsl" and
             // not the "glsl" of the earlier one.
             EXPECT_EQ(d.materials[1].ex2->shadername, "x");
             EXPECT_EQ(d.materials[1].ex2->shadertype, "hlsl");
             EXPECT_EQ(d.materialEx2[2].material, 5);
         }},
        {"MaterialEx2 material line without index",
         "Material 1 {\n\"a\"\n}\nMaterialEx2 {\n\tmaterial\n\t\tshadertype \"glsl\"\n\t}\n"
         "Object \"o\" {\n}\n",
         [](const auto& d) {
             EXPECT_TRUE(d.materialEx2.empty());
             EXPECT_EQ(d.objects.size(), 1u); // the entry's brace closed the whole chunk
         }},
        {"truncated MaterialEx2 entry is kept", "MaterialEx2 {\n\tmaterial 0 {\n\t\tshadertype \"t\"\n",
         [](const auto& d) {
             // An entry cut off by the end of the text is kept with what it had so far. Objects
             // and thumbnails cut off in the same way are dropped, as the later cases show.
             ASSERT_EQ(d.materialEx2.size(), 1u);
             EXPECT_EQ(d.materialEx2[0].shadertype, "t");
         }},
        {"dirlights: one light with the last values",
         "Scene {\n\thead 1.5\n\tortho 010\n\tamb 0.1 0.2 0.3\n\tdirlights 2 {\n\t\tlight {\n\t\t\tdir 1 0 "
         "0\n"
         "\t\t\tcolor 0.5 0.5 0.5\n\t\t}\n\t\tlight {\n\t\t\tdir 0 1 0\n\t\t}\n\t}\n\tzoom2 2\n"
         "\tpos 1 2 3\n\tlookat 4 5 6\n\tpich 0.25\n\tbank -0.5\n}\n",
         [](const auto& d) {
             // Two light blocks give one light, with later values written over earlier ones. The
             // second block sets dir to 0 1 0 but has no color, so the 0.5 of the first block
             // remains.
             ASSERT_EQ(d.scene.dirlights.size(), 1u);
             EXPECT_EQ(d.scene.dirlights[0].dir.y, 1.0);
             EXPECT_EQ(d.scene.dirlights[0].color.r, 0.5);
             EXPECT_EQ(d.scene.head, 1.5);
             // Integers with a leading zero are octal, so 010 is 8.
             EXPECT_EQ(d.scene.ortho, 8);
             EXPECT_EQ(d.scene.amb.g, 0.2);
             // The amb line has three numbers, which leaves the alpha at 1.
             EXPECT_EQ(d.scene.amb.a, 1.0);
             EXPECT_EQ(d.scene.zoom2, 2.0);
             EXPECT_TRUE(d.scene.hasCamera);
             EXPECT_EQ(d.scene.pos.z, 3.0);
             EXPECT_EQ(d.scene.lookat.x, 4.0);
             EXPECT_EQ(d.scene.pich, 0.25);
             EXPECT_EQ(d.scene.bank, -0.5);
         }},
        {"file ends inside dirlights", "Scene {\n\tdirlights 1 {\n\t\tlight {\n\t\t\tdir 1 0 0\n",
         [](const auto& d) { EXPECT_TRUE(d.scene.dirlights.empty()); }},
        {"a Scene sub-chunk closes the Scene",
         "Scene {\n\tenvmap {\n\t\tfile \"e.jpg\"\n\t}\n\thead 2\n}\nMaterial 1 {\n\"a\"\n}\n",
         [](const auto& d) {
             // The closing brace of envmap ends the whole Scene, so "head 2" is no longer a scene
             // key and head keeps its default. The lines left over must not stop the Material
             // chunk after them from being found.
             EXPECT_EQ(d.scene.head, -0.5236);
             EXPECT_EQ(d.materials.size(), 1u);
         }},
        {"BVertex stops reading",
         "Object \"a\" {\n}\nObject \"b\" {\n\tBVertex 8 {\n\t\tVector 8 [96]\n}\nObject \"c\" {\n}\n",
         [](const auto& d) {
             // Object a was complete and is kept, object b was being read when BVertex came up and
             // is dropped, and object c is never reached.
             ASSERT_EQ(d.objects.size(), 1u);
             EXPECT_EQ(d.objects[0].name, "a");
         }},
        {"object keys, unquoted name, short vertex line, skipped sub-chunks",
         "Object o {\n\tdepth 2\n\tscale 2 3 4\n\trotation\t1 2 3\n\tcolor 0.1 0.2 0.3\n\tshading 0\n"
         "\tfacet 30\n\tpatch 3\n\tvertex 3 {\n\t\t1 2 3\n\t\t4 5\n\t\t7  8 9\n\t}\n"
         "\tvertexattr {\n\t\tweit {\n\t\t\t0 1\n\t\t}\n\t}\n\tother {\n\t\tnested {\n\t\t}\n\t}\n"
         "\tface 2 {\n\t\t3 V(0 1 2) M(1)\n\n\t}\n\tuid 5\n}\n",
         [](const auto& d) {
             ASSERT_EQ(d.objects.size(), 1u);
             const mqo::MqoObject& o = d.objects[0];
             // Only a quoted name is taken, so the bare o in the opening line leaves the name
             // empty.
             EXPECT_EQ(o.name, "");
             EXPECT_EQ(o.depth, 2);
             EXPECT_EQ(o.scale.z, 4.0);
             EXPECT_EQ(o.rotation.x, 0.0); // tab-separated: one token, ignored
             EXPECT_EQ(o.color.b, 0.3);
             EXPECT_EQ(o.color.a, 1.0);
             EXPECT_EQ(o.shading, 0);
             EXPECT_EQ(o.facet, 30.0);
             ASSERT_EQ(o.vertices.size(), 3u);
             // The line "4 5" has no third number. It still makes a vertex, with z at 0, so that
             // the indices of later vertices do not shift.
             EXPECT_EQ(o.vertices[1].x, 4.0);
             EXPECT_EQ(o.vertices[1].z, 0.0);
             // Single spaces separate the tokens, so "7  8 9" is 7, empty, 8, 9. The empty token
             // becomes y = 0, 8 moves to z, and the 9 is left over.
             EXPECT_EQ(o.vertices[2].y, 0.0); // "7  8 9": the empty token
             EXPECT_EQ(o.vertices[2].z, 8.0);
             ASSERT_EQ(o.faces.size(), 2u); // the empty face line is a face too
             EXPECT_EQ(o.faces[0].material, 1);
             EXPECT_TRUE(o.faces[1].indices.empty());
             EXPECT_EQ(o.uid, 5); // the object went on after its sub-chunks
         }},
        {"an indented Object line is skipped as a chunk",
         " Object \"a\" {\n\tvertex 1 {\n\t\t0 0 0\n\t}\n}\nObject \"b\" {\n}\n",
         [](const auto& d) {
             // The leading space keeps the line from being taken as an object. Its chunk is
             // skipped together with the nested vertex block, and reading picks up again at the
             // next Object.
             ASSERT_EQ(d.objects.size(), 1u);
             EXPECT_EQ(d.objects[0].name, "b");
         }},
        {"a skipped chunk's opening line may hold its closing brace",
         "IncludeXml {}\nMaterial 1 {\n\"a\"\n}\nx }\nMaterial 1 {\n\"b\"\n}\n",
         [](const auto& d) {
             ASSERT_EQ(d.materials.size(), 1u);
             EXPECT_EQ(d.materials[0].name, "b");
         }},
        {"truncated object is dropped", "Object \"a\" {\n}\nObject \"b\" {\n\tface 1 {\n\t\t3 V(0 1 2)\n",
         [](const auto& d) { EXPECT_EQ(d.objects.size(), 1u); }},
        {"thumbnail lines are kept untrimmed", "Thumbnail 2 2 24 rgb raw {\n\tffffff \n\t000000\n}\n",
         [](const auto& d) {
             ASSERT_TRUE(d.thumbnail.has_value());
             ASSERT_EQ(d.thumbnail->lines.size(), 2u);
             // The leading tab and the trailing space both survive, unlike in face and material
             // lines, which are trimmed before they are parsed.
             EXPECT_EQ(d.thumbnail->lines[0], "\tffffff ");
             // The opening line says 2, but that number does not reach the width, which is 128 in
             // the document.
             EXPECT_EQ(d.thumbnail->width, 128);
         }},
        {"truncated thumbnail is dropped", "Thumbnail 2 2 24 rgb raw {\n\tffffff\n",
         [](const auto& d) { EXPECT_FALSE(d.thumbnail.has_value()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool accepted = false;
        // The first case puts Eof where the format line belongs and expects the document to be
        // accepted all the same. Wrapping the name in a std::string makes this a comparison of
        // characters and not of pointers.
        std::string second = std::string(c.name) == "second line is never tested" ? "Eof\n" : "Format\n";
        mqo::MqoDocument doc = read("Metasequoia Document\n" + second + c.body, &accepted);
        EXPECT_TRUE(accepted);
        c.check(doc);
    }
}

TEST(DocumentReader, NotesTellWhyReadingStopped) {
    mqo::ReadNotes notes;
    read(header + "Object \"b\" {\r\n\tBVertex 8 {\r\n", nullptr, &notes);
    EXPECT_TRUE(notes.binaryVertices);
    EXPECT_EQ(notes.stopLine, 4u);
    EXPECT_EQ(notes.objectName, "b");
    // Cleared between reads, so that a flag or line number left by the read before cannot decide
    // the next check.
    notes = {};
    read(header + "Scene {\n\thead 1\n", nullptr, &notes);
    EXPECT_TRUE(notes.endedInsideChunk);
    EXPECT_EQ(notes.stopLine, 4u);
    notes = {};
    read(header + "Eof\n", nullptr, &notes);
    // Eof outside a chunk is a regular end, so neither reason for stopping is set.
    EXPECT_FALSE(notes.binaryVertices || notes.endedInsideChunk);
}

// A list large enough to be parsed in several pieces gives the same faces as line by line.
TEST(DocumentReader, LargeListsMatchLineByLineParsing) {
    std::string body = "Object \"big\" {\n\tvertex 60000 {\n";
    // The numbers depend on i, so a line that is lost, doubled or out of place where two pieces
    // meet shows up as a wrong value. The list lines end in CR LF while the lines around them end
    // in LF.
    for (int i = 0; i < 60000; ++i)
        body += "\t\t" + std::to_string(i) + ".5 -1 " + std::to_string(i % 7) + "\r\n";
    body += "\t}\n\tface 60000 {\n";
    std::vector<std::string> lines;
    for (int i = 0; i < 60000; ++i) {
        lines.push_back(std::to_string(3 + i % 3) + " V(" + std::to_string(i) + " " + std::to_string(i + 1) +
                        " 2" + (i % 3 ? " 9" : "") + ") M(" + std::to_string(i % 5) + ") UV(0." +
                        std::to_string(i) + " 1 0 1 1 0)");
        body += "\t\t" + lines.back() + "\r\n";
    }
    body += "\t}\n}\n";
    mqo::MqoDocument doc = read(header + body);
    ASSERT_EQ(doc.objects.size(), 1u);
    const mqo::MqoObject& o = doc.objects[0];
    ASSERT_EQ(o.vertices.size(), 60000u);
    // A sample of the vertices is enough here. The step of 997 leaves remainder 3 when divided by
    // 7, so the sampled z values still run through all seven remainders.
    for (int i = 0; i < 60000; i += 997) {
        EXPECT_EQ(o.vertices[i].x, i + 0.5);
        EXPECT_EQ(o.vertices[i].z, i % 7);
    }
    ASSERT_EQ(o.faces.size(), lines.size());
    // Every face is compared with the same line parsed on its own. The ASSERTs end the test at the
    // first difference, where EXPECTs could print tens of thousands.
    for (size_t i = 0; i < lines.size(); ++i) {
        mqo::MqoFace expected = mqo::parseFaceLine(lines[i]);
        ASSERT_EQ(o.faces[i].indices, expected.indices) << i;
        ASSERT_EQ(o.faces[i].material, expected.material) << i;
        ASSERT_EQ(o.faces[i].uv, expected.uv) << i;
    }
}

// Lines are counted in blocks of 16 bytes: every list length around the block edges, with lines
// of one to three bytes, ending in LF or CR LF, gives one element per line.
TEST(DocumentReader, ListsOfEveryLengthGiveOneElementPerLine) {
    for (int count = 0; count <= 40; ++count) {
        for (const char* end : {"\n", "\r\n"}) {
            std::string body = "Object \"o\" {\n\tvertex " + std::to_string(count) + " {\n";
            auto line = [](int i) { return std::string(size_t(1 + i % 3), char('1' + i % 9)); };
            for (int i = 0; i < count; ++i) body += line(i) + end;
            body += "\t}\n}\n";
            mqo::MqoDocument doc = read(header + body);
            ASSERT_EQ(doc.objects.size(), 1u);
            ASSERT_EQ(doc.objects[0].vertices.size(), size_t(count)) << count << " lines ending " << end;
            // back() must not be called on the empty list of count 0. For the other counts the
            // value of the last vertex shows that the final line was parsed and not merely
            // counted.
            if (count > 0) {
                EXPECT_EQ(doc.objects[0].vertices.back().x, std::stod(line(count - 1)));
            }
        }
    }
}

// Gives each test an empty directory for its files and removes it with all its contents
// afterwards. The helpers return full paths, ready to be passed to loadMqoFile.
class LoadFile : public ::testing::Test {
  protected:
    // The process id keeps test processes that run at the same time out of each other's directory.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("varnholt_mqo_" + std::to_string(::getpid()));
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string write(const std::string& name, const std::string& bytes) {
        std::string path = (dir / name).string();
        // Binary mode keeps CR LF and UTF-16 bytes as they are. The stream is a temporary that
        // closes at the end of this statement, so the file is complete before its path is
        // returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string writeZip(const std::string& name,
                         const std::vector<std::pair<std::string, std::string>>& members) {
        std::string path = (dir / name).string();
        int err = 0;
        // ZIP_TRUNCATE drops what an archive of that name held, so a second call with the same
        // name replaces it. The rewriting test depends on this.
        zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        // The member bytes stay alive in members until zip_close writes them.
        for (const auto& [member, bytes] : members) {
            // The final 0 tells libzip not to free the buffer, which belongs to the strings in
            // members.
            zip_source_t* src = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
            zip_file_add(z, member.c_str(), src, ZIP_FL_ENC_UTF_8);
        }
        // The archive is written to disk only here, so the path is of no use to a reader before
        // this call.
        zip_close(z);
        return path;
    }
};

TEST_F(LoadFile, ReadsDecodedDocumentsAndArchives) {
    // CP932 with the trail byte 0x5C inside the quoted name, CR LF line ends.
    std::string cp932 = header + "Object \"\x81\xA5\x83\x5C\x83\x8A\" {\r\n\tdepth 1\r\n}\r\nEof\r\n";
    mqo::MqoDocument doc;
    std::string path = write("a.mqo", cp932);
    mqo::LoadResult r = mqo::loadMqoFile(path, doc);
    ASSERT_EQ(r.status, mqo::LoadStatus::ok) << r.reason;
    EXPECT_EQ(doc.path, path);
    ASSERT_EQ(doc.objects.size(), 1u);
    // Each two-byte CP932 character becomes three bytes of UTF-8. The 5C is the second half of the
    // pair 83 5C; treated as a character of its own it would be a backslash and would spoil the
    // name.
    EXPECT_EQ(doc.objects[0].name, "\xE2\x96\xBC\xE3\x82\xBD\xE3\x83\xAA");
    EXPECT_EQ(doc.objects[0].depth, 1);

    // UTF-16 LE with a mark.
    std::u16string u16 = u"\uFEFFMetasequoia Document\r\nFormat\r\nMaterial 1 {\r\n\"\U0001F600\"\r\n}\r\n";
    // Each UTF-16 unit gives two bytes in the machine's own order, which is little endian on the
    // usual platforms. The emoji takes two units here and comes back as four bytes of UTF-8.
    std::string bytes(reinterpret_cast<const char*>(u16.data()), u16.size() * 2);
    doc = {};
    r = mqo::loadMqoFile(write("b.mqo", bytes), doc);
    ASSERT_EQ(r.status, mqo::LoadStatus::ok);
    ASSERT_EQ(doc.materials.size(), 1u);
    EXPECT_EQ(doc.materials[0].name, "\xF0\x9F\x98\x80");

    // An archive: the first .mqo member is read, whatever its letter case; the path stays the archive's.
    doc = {};
    // The image comes first and must be passed over. Of the two documents only Model.MQO contains
    // an object, so the object count and the name "z" show which member was read.
    path = writeZip("c.MQOZ", {{"thumbnail.jpg", ""},
                               {"dir/Model.MQO", header + "Object \"z\" {\r\n}\r\n"},
                               {"other.mqo", header}});
    r = mqo::loadMqoFile(path, doc);
    ASSERT_EQ(r.status, mqo::LoadStatus::ok) << r.reason;
    EXPECT_EQ(doc.path, path);
    ASSERT_EQ(doc.objects.size(), 1u);
    EXPECT_EQ(doc.objects[0].name, "z");
}

TEST_F(LoadFile, ReportsWhyALoadFailed) {
    mqo::MqoDocument doc;
    mqo::LoadResult r = mqo::loadMqoFile((dir / "missing.mqo").string(), doc);
    EXPECT_EQ(r.status, mqo::LoadStatus::cannotOpen);
    // For a file that cannot be opened, the reason is the system's own error text.
    EXPECT_EQ(r.reason, std::strerror(ENOENT));

    r = mqo::loadMqoFile(write("bad.mqo", "Metasequoia Document \r\nFormat\r\n"), doc);
    EXPECT_EQ(r.status, mqo::LoadStatus::badHeader);
    // The reason quotes the first line with its trailing space, the very character that made it
    // wrong, but without the CR.
    EXPECT_EQ(r.reason, "not a Metasequoia document (first line: Metasequoia Document )");

    // A valid archive with no document in it shares the badHeader status with a wrong first line;
    // only the reason tells the two apart.
    r = mqo::loadMqoFile(writeZip("none.mqoz", {{"thumbnail.jpg", "x"}}), doc);
    EXPECT_EQ(r.status, mqo::LoadStatus::badHeader);
    EXPECT_EQ(r.reason, "the archive holds no .mqo document");

    // The text starts with the signature of a zip entry and continues with something that is no
    // archive. Only the presence of a reason is checked, not its wording.
    r = mqo::loadMqoFile(write("broken.mqoz", "PK\x03\x04 not really"), doc);
    EXPECT_EQ(r.status, mqo::LoadStatus::badHeader);
    EXPECT_FALSE(r.reason.empty());

    r = mqo::loadMqoFile(write("bv.mqo", header + "Object \"b\" {\r\n\tBVertex 8 {\r\n"), doc);
    // Stopping at BVertex is not a failed load: the status stays ok and the diagnostic carries the
    // news, with the object's name and the line. The same holds for the text cut inside the Scene
    // below.
    EXPECT_EQ(r.status, mqo::LoadStatus::ok);
    ASSERT_EQ(r.diagnostics.entries.size(), 1u);
    EXPECT_EQ(r.diagnostics.entries[0].kind, io::kind::kReadingStopped);
    EXPECT_EQ(r.diagnostics.entries[0].object, "b");
    EXPECT_EQ(r.diagnostics.entries[0].line, 4);
    EXPECT_NE(r.diagnostics.entries[0].text.find("BVertex"), std::string::npos);

    r = mqo::loadMqoFile(write("cut.mqo", header + "Scene {\n\thead 1\n"), doc);
    EXPECT_EQ(r.status, mqo::LoadStatus::ok);
    ASSERT_EQ(r.diagnostics.entries.size(), 1u);
    EXPECT_EQ(r.diagnostics.entries[0].kind, io::kind::kEndsInsideChunk);
    EXPECT_EQ(r.diagnostics.entries[0].line, 4);
}

// A document of objects with vertexCount vertices and faceCount faces each.
std::string bigDocument(int objects, int vertexCount, int faceCount) {
    std::string s = header + "Material 1 {\r\n\t\"m\" col(1 1 1 1)\r\n}\r\n";
    for (int o = 0; o < objects; ++o) {
        s += "Object \"o" + std::to_string(o) + "\" {\r\n\tvertex " + std::to_string(vertexCount) + " {\r\n";
        for (int i = 0; i < vertexCount; ++i)
            s += "\t\t" + std::to_string(i) + ".5 " + std::to_string(o) + " -" + std::to_string(i % 97) +
                 "\r\n";
        s += "\t}\r\n\tface " + std::to_string(faceCount) + " {\r\n";
        for (int i = 0; i < faceCount; ++i)
            s += "\t\t3 V(" + std::to_string(i % vertexCount) + " " + std::to_string((i + 1) % vertexCount) +
                 " " + std::to_string((i + 2) % vertexCount) + ") M(0)\r\n";
        s += "\t}\r\n}\r\n";
    }
    return s;
}

// Counts line feeds, so CR LF counts once. When the text ends in a line feed, the result is also
// the number of its last line, and whatever is appended next starts one line further on.
size_t lineCount(const std::string& s) {
    return size_t(std::count(s.begin(), s.end(), '\n'));
}

// The file's pages behind the reading are given back as it passes each object; the lines of the
// notes after them are still counted from the document's start.
TEST_F(LoadFile, NotesAfterLargeObjectsNameTheirLines) {
    std::string text = bigDocument(4, 40000, 20000);
    const size_t materialLine = lineCount(text) + 2;
    text += "Material 1 {\r\n\t\"fish\xE2\x80\x9D shader(3) col(1 1 1 1) "
            "tex(\"b.bmp\xE2\x80\x9D)\r\n}\r\nScene {\r\n\thead 1\r\n";
    // Guards the premise of the test: if the generated text ever shrank to 4 MiB or less, this
    // fails instead of letting a small file pass unnoticed.
    ASSERT_GT(text.size(), size_t(4) << 20);
    mqo::MqoDocument doc;
    mqo::LoadResult r = mqo::loadMqoFile(write("big.mqo", text), doc);
    ASSERT_EQ(r.status, mqo::LoadStatus::ok) << r.reason;
    ASSERT_EQ(doc.objects.size(), 4u);
    ASSERT_EQ(r.diagnostics.entries.size(), 2u);
    // The diagnostics follow the order of the text: first the name that runs on to the quote
    // before b.bmp, then the Scene that is never closed.
    EXPECT_EQ(r.diagnostics.entries[0].kind, io::kind::kMaterialNameRunsOn);
    EXPECT_EQ(r.diagnostics.entries[0].line, int64_t(materialLine));
    EXPECT_EQ(r.diagnostics.entries[1].kind, io::kind::kEndsInsideChunk);
    EXPECT_EQ(r.diagnostics.entries[1].line, int64_t(lineCount(text)));
}

// Another program rewrites the document in place, cuts it and writes it anew at many moments of
// the reads (lists that grow between the count of their lines and their parse among them). Every
// read ends in a document, the error that says so, or the reason a cut file is no document; never
// a crash or a write out of bounds (the sanitizer build runs this too). Archives as well.
TEST_F(LoadFile, ADocumentRewrittenWhileItIsReadIsAnErrorNeverACrash) {
    using testrewrite::Step;
    using us = std::chrono::microseconds;
    // The two texts differ widely in the length of their lists, so a rewrite between counting and
    // parsing changes how many lines there are.
    const std::string small = bigDocument(2, 3000, 2000), large = bigDocument(3, 60000, 30000);
    const std::string archivePath = writeZip("a.mqoz", {{"a.mqo", small}});
    // The bytes must be taken before the next writeZip, which replaces the archive at the same
    // path with the large one.
    const std::string smallArchive = [&] {
        std::ifstream in(archivePath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    writeZip("a.mqoz", {{"a.mqo", large}});
    const std::string largeArchive = [&] {
        std::ifstream in(archivePath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    const struct {
        const char* name;
        std::string a, b;
    } files[] = {{"d.mqo", small, large}, {"e.mqo", large, small}, {"a.mqoz", smallArchive, largeArchive}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const std::string path = write(f.name, f.a);
        // The cuts fall in the middle of the content and at 30 bytes, which in a plain document is
        // inside the second header line. The last step writes the first content again, so the next
        // round starts from the same state.
        const std::vector<Step> steps = {
            {Step::overwrite, f.b, 0, us(0)},        {Step::truncate, "", f.a.size() / 2, us(100)},
            {Step::overwrite, f.a, 0, us(500)},      {Step::truncate, "", 30, us(0)},
            {Step::writeAnew, f.b, 0, us(2000)},     {Step::overwrite, f.a, 0, us(50)},
            {Step::truncate, "", f.a.size(), us(0)}, {Step::writeAnew, f.a, 0, us(3000)},
        };
        // The path and the steps are declared before the rewriter and so outlive it. It is
        // destroyed at the end of each pass, before the next file is written.
        testrewrite::Rewriter rewriter(path, steps);
        // The loop is bound to the rewriter's rounds and not to a number of loads, so how many
        // loads take place depends on the speed of the machine.
        while (rewriter.rounds() < 10) {
            mqo::MqoDocument doc;
            mqo::LoadResult r = mqo::loadMqoFile(path, doc);
            // The statuses ok and badHeader pass without further checks, since a cut can leave
            // either a usable text or no header. A file that could not be opened has one permitted
            // reason; any other fails the test.
            if (r.status == mqo::LoadStatus::cannotOpen) {
                EXPECT_EQ(r.reason, "the file changed while it was read");
            }
        }
    }
}

// A name closed by a typographic quote runs on to the next straight quote and takes the
// attributes with it; the loaded document says which material and on which line.
TEST(DocumentReader, MaterialNameThatRunsOnIsReported) {
    const std::string text =
        header + "Scene {\r\n}\r\nMaterial 3 {\r\n"
                 "\t\"ok\" col(1 1 1 1) tex(\"a.png\")\r\n"
                 "\t\"fish.bmp\xE2\x80\x9D shader(3) col(0.5 0.5 0.5 1) tex(\"b.bmp\xE2\x80\x9D)\r\n"
                 "\t\"shader(x)\" col(1 1 1 1)\r\n"
                 "}\r\nEof\r\n";
    mqo::MqoDocument doc;
    mqo::LoadResult r = mqo::loadMqoBytes(text, "fish.mqo", doc);
    ASSERT_EQ(r.status, mqo::LoadStatus::ok);
    ASSERT_EQ(doc.materials.size(), 3u);
    EXPECT_FALSE(doc.materials[1].tex.has_value()); // the texture is lost
    ASSERT_EQ(r.diagnostics.entries.size(), 1u);
    const io::Diagnostic& d = r.diagnostics.entries[0];
    EXPECT_EQ(d.kind, io::kind::kMaterialNameRunsOn);
    // The diagnostic carries the name as it was loaded, with the swallowed attributes in it, so it
    // can be matched to the material.
    EXPECT_EQ(d.material, doc.materials[1].name);
    EXPECT_EQ(d.line, 7);

    // A name counts as running on when a known clause word with its bracket follows a space or a
    // tab. The names in the second list lack one of these: the clause stands at the start or
    // inside a longer word, has no bracket, or is no known word.
    for (const char* name : {"a shader(3)", "x\ttex(", "m col(1 1 1 1)"})
        EXPECT_TRUE(mqo::materialNameRunsOn(name)) << name;
    for (const char* name : {"shader(x)", "mycol(1)", "tex", "body (old)", ""})
        EXPECT_FALSE(mqo::materialNameRunsOn(name)) << name;
}

} // namespace
