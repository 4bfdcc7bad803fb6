// Vertices in the binary BVertex form read as the same vertices written as text.
#include "mqo/document_reader.h"
#include "mqo/mqo_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string floatBytes(const std::vector<float>& values) {
    std::string out(values.size() * 4, '\0');
    std::memcpy(out.data(), values.data(), out.size());
    return out;
}

// The document with every BVertex chunk rewritten as a vertex list: the floats of its
// "Vector N [size]" block printed exactly, other blocks of the chunk dropped.
std::string asTextVertices(const std::string& bytes) {
    std::string out;
    size_t pos = 0;
    for (size_t at; (at = bytes.find("BVertex ", pos)) != std::string::npos;) {
        out.append(bytes, pos, at - pos);
        size_t vector = bytes.find("Vector ", at);
        size_t open = bytes.find('[', vector);
        size_t lineEnd = bytes.find('\n', open) + 1;
        const size_t size = std::stoul(bytes.substr(open + 1));
        const size_t count = std::stoul(bytes.substr(vector + 7));
        out += "vertex " + std::to_string(count) + " {\r\n";
        for (size_t i = 0; i < count; ++i) {
            float c[3];
            std::memcpy(c, bytes.data() + lineEnd + i * 12, 12);
            char line[128];
            std::snprintf(line, sizeof line, "\t\t%.17g %.17g %.17g\r\n", double(c[0]), double(c[1]),
                          double(c[2]));
            out += line;
        }
        // On to the line that closes the chunk, after the data.
        pos = bytes.find('}', lineEnd + size);
    }
    out.append(bytes, pos, std::string::npos);
    return out;
}

void expectSameObjects(const mqo::MqoDocument& binary, const mqo::MqoDocument& text) {
    ASSERT_EQ(binary.objects.size(), text.objects.size());
    EXPECT_EQ(binary.materials.size(), text.materials.size());
    for (size_t o = 0; o < text.objects.size(); ++o) {
        const mqo::MqoObject& a = binary.objects[o];
        const mqo::MqoObject& b = text.objects[o];
        SCOPED_TRACE(b.name);
        EXPECT_EQ(a.name, b.name);
        ASSERT_EQ(a.vertices.size(), b.vertices.size());
        for (size_t v = 0; v < b.vertices.size(); ++v) {
            EXPECT_EQ(a.vertices[v].x, b.vertices[v].x);
            EXPECT_EQ(a.vertices[v].y, b.vertices[v].y);
            EXPECT_EQ(a.vertices[v].z, b.vertices[v].z);
        }
        ASSERT_EQ(a.faces.size(), b.faces.size());
        for (size_t f = 0; f < b.faces.size(); ++f) {
            EXPECT_EQ(std::vector<int32_t>(a.faces[f].indices.begin(), a.faces[f].indices.end()),
                      std::vector<int32_t>(b.faces[f].indices.begin(), b.faces[f].indices.end()));
            EXPECT_EQ(a.faces[f].material, b.faces[f].material);
        }
    }
}

const std::string kHeader = "Metasequoia Document\r\nFormat Text Ver 1.0\r\n\r\n";

} // namespace

TEST(BinaryVertices, CorpusDocumentsReadAsTheirTextForm) {
    const fs::path corpus = VARNHOLT_CORPUS_DIR;
    if (!fs::exists(corpus / "mqo")) GTEST_SKIP() << "no corpus";
    for (const char* name :
         {"mqo/blender-mqo/mqo_files/single_object_with_bvertex.mqo", "mqx/anatawa12-simple-bone/test.mqo"}) {
        SCOPED_TRACE(name);
        mqo::MqoDocument binary;
        const mqo::LoadResult loaded = mqo::loadMqoFile((corpus / name).string(), binary);
        ASSERT_EQ(loaded.status, mqo::LoadStatus::ok);
        EXPECT_TRUE(loaded.diagnostics.empty());
        ASSERT_FALSE(binary.objects.empty());
        EXPECT_TRUE(binary.objects[0].binaryVertices);

        mqo::MqoDocument text;
        const mqo::LoadResult fromText =
            mqo::loadMqoBytes(asTextVertices(slurp(corpus / name)), "t.mqo", text);
        ASSERT_EQ(fromText.status, mqo::LoadStatus::ok);
        EXPECT_FALSE(text.objects[0].binaryVertices);
        expectSameObjects(binary, text);
    }
}

// Bytes that text decoding would change (line ends, braces, CP932 lead bytes in a document that is
// not UTF-8) stay as written; a block of vertex attributes after the coordinates is passed over,
// and what follows the chunk is read.
TEST(BinaryVertices, DataSurvivesDecodingAndAttributesArePassedOver) {
    const std::vector<float> coordinates = {1.0f, 2.5f, -3.0f, 5.27e-38f, 1.5e-42f, 0.1f};
    std::string data = floatBytes(coordinates);
    data[1] = '\n';
    data[5] = '\r';
    data[9] = '}';
    data[13] = '\x82';
    std::vector<float> expected(coordinates.size());
    std::memcpy(expected.data(), data.data(), data.size());
    const std::string doc = kHeader + "Object \"\x83\x65\" {\r\n\tBVertex 2 {\r\n\t\tVector 2 [24]\r\n" +
                            data + "\r\n\t\tweit 2 [8]\r\n" + std::string("\x7d\n\r\x0a\x00\x00\x80\x3f", 8) +
                            "\r\n\t}\r\n\tface 1 {\r\n\t\t3 V(0 1 0)\r\n\t}\r\n}\r\n"
                            "Object \"after\" {\r\n\tvertex 1 {\r\n\t\t7 8 9\r\n\t}\r\n}\r\nEof\r\n";
    {
        mqo::MqoDocument read;
        const mqo::LoadResult loaded = mqo::loadMqoBytes(doc, "b.mqo", read);
        ASSERT_EQ(loaded.status, mqo::LoadStatus::ok);
        EXPECT_TRUE(loaded.diagnostics.empty());
        ASSERT_EQ(read.objects.size(), 2u);
        EXPECT_EQ(read.objects[0].name, "\xE3\x83\x86"); // テ, decoded from CP932
        ASSERT_EQ(read.objects[0].vertices.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(read.objects[0].vertices[i].x, expected[i * 3]);
            EXPECT_EQ(read.objects[0].vertices[i].y, expected[i * 3 + 1]);
            EXPECT_EQ(read.objects[0].vertices[i].z, expected[i * 3 + 2]);
        }
        EXPECT_EQ(read.objects[0].faces.size(), 1u);
        EXPECT_EQ(read.objects[1].name, "after");
        EXPECT_EQ(read.objects[1].vertices.size(), 1u);
    }
}

// A block cut short by the end of the file, or of another size than its line says: reading stops
// there as it did before binary vertices were read, keeping what came before.
TEST(BinaryVertices, DataCutShortStopsReading) {
    const std::string before = kHeader + "Object \"a\" {\r\n\tvertex 1 {\r\n\t\t1 2 3\r\n\t}\r\n}\r\n";
    for (const std::string& chunk :
         {std::string("\tBVertex 2 {\r\n\t\tVector 2 [24]\r\n") + std::string(10, 'x'),
          std::string("\tBVertex 2 {\r\n\t\tVector 2 [24\r\n") + std::string(24, 'x')}) {
        mqo::MqoDocument read;
        const mqo::LoadResult loaded =
            mqo::loadMqoBytes(before + "Object \"b\" {\r\n" + chunk, "c.mqo", read);
        ASSERT_EQ(loaded.status, mqo::LoadStatus::ok);
        ASSERT_EQ(read.objects.size(), 1u);
        EXPECT_EQ(read.objects[0].name, "a");
        ASSERT_EQ(loaded.diagnostics.entries.size(), 1u);
        EXPECT_EQ(loaded.diagnostics.entries[0].kind, io::kind::kReadingStopped);
        EXPECT_EQ(loaded.diagnostics.entries[0].object, "b");
        EXPECT_EQ(loaded.diagnostics.entries[0].line, 10); // the BVertex line
    }
}
