// The document reader against a literal reference: every chunk rule applied line by line on
// copied strings, with no list shortcuts and no threads. Random documents built from chunk
// keywords, braces, keys and clause fragments must give identical documents, which guards the
// reader's whole-list scanning and parallel parsing. Face and material lines go through the
// product's line parsers here; those are checked against std::regex in line_grammar_test.cpp.
#include "io/line_source.h"
#include "mqo/document_reader.h"
#include "mqo/line_grammar.h"
#include "mqo/text_rules.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using mqo::parseFloat64;
using mqo::parseInt32;
using Str = std::string;

// The position in the text that the chunk readers below share by reference: each takes up where
// the one before it stopped, and no line is given back.
struct Lines {
    std::vector<Str> lines;
    size_t i = 0;
    // At the end it returns false and leaves l as it was, so a caller has to look at the result
    // before using l.
    bool next(Str& l) {
        if (i >= lines.size()) return false;
        l = lines[i++];
        return true;
    }
};

bool starts(const Str& s, const char* p) {
    return s.rfind(p, 0) == 0;
}
bool has(const Str& s, const char* p) {
    return s.find(p) != Str::npos;
}
// The brace c outside double quotes, the quotes followed one character at a time: a quoted name
// or path may hold braces.
bool hasBrace(const Str& s, char c) {
    // The quote state starts afresh on each line, so an unclosed quote hides only the braces after
    // it on that line. In name "x}" { the closing brace is quoted and does not count, while the
    // opening one does.
    bool quoted = false;
    for (char ch : s) {
        if (ch == '"')
            quoted = !quoted;
        else if (ch == c && !quoted)
            return true;
    }
    return false;
}
// Trimming, splitting and number parsing are the product's own here, so the comparison covers
// where these rules are applied and not the rules themselves.
Str trim(const Str& s) {
    return Str(mqo::trimLine(s));
}
std::vector<Str> split(const Str& s, char c) {
    std::vector<Str> out;
    for (auto t : mqo::splitTokens(s, c)) out.emplace_back(t);
    return out;
}
// t[0] is the key and the values start at t[1], so callers must have checked for at least four
// tokens.
mqo::Vec3d vec3(const std::vector<Str>& t) {
    return {parseFloat64(t[1]), parseFloat64(t[2]), parseFloat64(t[3])};
}
mqo::ColorRgba rgb(const std::vector<Str>& t) {
    return {parseFloat64(t[1]), parseFloat64(t[2]), parseFloat64(t[3]), 1.0};
}

// Each returns true for stop, like the reader's chunk readers.
bool skip(Lines& r) {
    Str l;
    // The depth starts at 1 because the caller has already read the opening line. With "x {", "}",
    // "}" it goes to 2, 1 and 0, and the last line ends the block. A line holding both braces
    // counts as an opening one, since that test comes first.
    for (int depth = 1;;) {
        if (!r.next(l)) return true;
        if (hasBrace(l, '{'))
            ++depth;
        else if (hasBrace(l, '}') && --depth <= 0)
            return false;
    }
}

// Values go straight into the document's scene, so those read before the text breaks off are kept
// even though the result is then stop.
bool scene(Lines& r, mqo::MqoScene& s) {
    for (Str l;;) {
        if (!r.next(l)) return true;
        if (hasBrace(l = trim(l), '}')) return false;
        auto t = split(l, ' ');
        // A bare "dirlights" falls out here and opens no list, so the next closing brace ends the
        // scene itself.
        if (t.size() < 2) continue;
        if (t[0] == "dirlights") {
            // One light serves the whole dirlights chunk: further blocks in it overwrite the same
            // values, and a chunk without any block still adds a light with its defaults.
            mqo::MqoLight light;
            for (;;) {
                if (!r.next(l)) return true;
                if (hasBrace(l = trim(l), '}')) break;
                // Whatever its first word, a line with an opening brace starts a light block;
                // other lines at this level are ignored.
                if (!hasBrace(l, '{')) continue;
                for (;;) {
                    if (!r.next(l)) return true;
                    if (hasBrace(l = trim(l), '}')) break;
                    auto u = split(l, ' ');
                    if (u.size() >= 4 && u[0] == "dir") light.dir = vec3(u);
                    if (u.size() >= 4 && u[0] == "color") light.color = rgb(u);
                }
            }
            // Reached only once the chunk is closed, so a light list cut off by the end of the
            // text adds nothing.
            s.dirlights.push_back(light);
        } else if (t[0] == "head") {
            s.head = parseFloat64(t[1]);
        } else if (t[0] == "ortho") {
            s.ortho = parseInt32(t[1]);
        } else if (t[0] == "zoom2") {
            s.zoom2 = parseFloat64(t[1]);
        } else if (t[0] == "amb" && t.size() >= 4) {
            s.amb = rgb(t);
        }
    }
}

// Blocks here close on a line that begins with a brace after trimming, not on one that has a brace
// somewhere as in the scene and object readers. The two tests differ for a line such as "x }".
bool materialEx2(Lines& r, mqo::MqoDocument& d) {
    for (Str l;;) {
        if (!r.next(l)) return true;
        if (starts(l = trim(l), "}")) return false;
        if (!starts(l, "material") || split(l, ' ').size() < 2) continue;
        mqo::MqoMaterialEx2 e;
        e.material = parseInt32(split(l, ' ')[1]);
        for (;;) {
            // An entry cut off by the end of the text is still stored with what it has so far,
            // then reading stops. The two early returns below do the same, unlike an unfinished
            // light or object, which is dropped.
            if (!r.next(l)) return d.materialEx2.push_back(e), true;
            if (starts(l = trim(l), "}")) break;
            // Cutting at the quotes puts the name in the second piece: shadername "x" y gives x.
            // With fewer than three pieces the field keeps its value.
            auto q = split(l, '"');
            if (starts(l, "shadertype") && q.size() >= 3) e.shadertype = q[1];
            if (starts(l, "shadername") && q.size() >= 3) e.shadername = q[1];
            // skip runs only when the key matches, and its true means the text ended inside the
            // block. After a closed block it returns false and the entry goes on.
            if (starts(l, "shadermappingparam") && skip(r)) return d.materialEx2.push_back(e), true;
            if (!starts(l, "shaderparam")) continue;
            for (;;) {
                if (!r.next(l)) return d.materialEx2.push_back(e), true;
                if (starts(l = trim(l), "}")) break;
                auto u = split(l, ' ');
                // The value is the third token, after a type word that is not checked: "Edge bool
                // 7" gives 7.
                if (starts(l, "Toon") && u.size() >= 3) e.Toon = parseInt32(u[2]);
                if (starts(l, "Edge") && u.size() >= 3) e.Edge = parseInt32(u[2]);
            }
        }
        d.materialEx2.push_back(e);
    }
}

// Fills o as it goes, but the caller stores it only when false comes back, so an object without
// its closing brace is lost along with the vertices and faces already read.
bool object(Lines& r, mqo::MqoObject& o) {
    for (Str l;;) {
        if (!r.next(l)) return true;
        // Tested before any key, so a line holding both braces closes the object instead of
        // opening a block.
        if (hasBrace(l = trim(l), '}')) return false;
        // Ends the whole reading, not just this object. The random texts never contain a "Vector"
        // line, so no coordinate block has to be modelled here.
        if (has(l, "BVertex ")) return true;
        if (l.empty()) continue;
        auto t = split(l, ' ');
        const Str& k = t[0];
        const size_t n = t.size();
        // Neither the count nor the opening brace on this line is looked at: the list runs to the
        // next line with a closing brace, however many entries that makes.
        if (k == "vertex" || k == "face") {
            for (;;) {
                if (!r.next(l)) return true;
                if (hasBrace(l = trim(l), '}')) break;
                if (k == "face") {
                    // Every line before the closing brace becomes a face, even an empty or
                    // malformed one, so the number of faces follows the number of lines.
                    o.faces.push_back(mqo::parseFaceLine(l));
                    continue;
                }
                auto u = split(l, ' ');
                u.resize(std::max<size_t>(u.size(), 3)); // missing components read as empty text: 0
                o.vertices.push_back({parseFloat64(u[0]), parseFloat64(u[1]), parseFloat64(u[2])});
            }
        } else if (k == "vertexattr") {
            if (skip(r)) return true;
        } else if (k == "uid" || k == "depth" || k == "folding" || k == "visible" || k == "locking" ||
                   k == "shading" || k == "color_type") {
            // The last arm needs no test of its own because the condition above admits exactly
            // these seven keys.
            int32_t& field = k == "uid"       ? o.uid
                             : k == "depth"   ? o.depth
                             : k == "folding" ? o.folding
                             : k == "visible" ? o.visible
                             : k == "locking" ? o.locking
                             : k == "shading" ? o.shading
                                              : o.color_type;
            if (n >= 2) field = parseInt32(t[1]);
        } else if (k == "scale" || k == "rotation" || k == "translation") {
            // A known key never reaches the block skipping below. "scale {" has two tokens, so it
            // sets nothing, the lines after it are read as the object's own, and the next closing
            // brace ends the object.
            if (n >= 4) (k == "scale" ? o.scale : k == "rotation" ? o.rotation : o.translation) = vec3(t);
        } else if (k == "facet") {
            if (n >= 2) o.facet = parseFloat64(t[1]);
        } else if (k == "color") {
            if (n >= 4) o.color = rgb(t);
        } else if (hasBrace(l, '{') && skip(r)) {
            return true;
        }
    }
}

mqo::MqoDocument referenceRead(const Str& text, bool& accepted) {
    Lines r;
    io::LineSource src(text);
    for (std::string_view l; src.next(l);) r.lines.emplace_back(l);
    mqo::MqoDocument d;
    Str l;
    // The first line must match in full, with no trimming; otherwise the caller gets an empty
    // document and accepted is false.
    accepted = r.next(l) && l == "Metasequoia Document";
    if (!accepted) return d;
    // The second line is dropped unread, so an "Eof" standing there does not end the document. If
    // there is no second line, the loop's own next call fails as well.
    r.next(l);
    // Top-level lines are not trimmed before matching, so an indented Object line matches no
    // keyword and is skipped as an unknown block.
    for (bool stop = false; !stop && r.next(l) && !starts(l, "Eof");) {
        if (starts(l, "Thumbnail")) {
            mqo::MqoThumbnail th;
            Str x;
            // stop is true until a closing brace is seen, so running out of lines leaves it set
            // and the thumbnail unstored. A later complete thumbnail replaces an earlier one.
            for (stop = true; r.next(x);) {
                if (hasBrace(x, '}')) {
                    d.thumbnail = th;
                    stop = false;
                    break;
                }
                th.lines.push_back(x);
            }
        } else if (starts(l, "Scene")) {
            stop = scene(r, d.scene);
        } else if (starts(l, "BackImage")) {
            stop = skip(r);
        } else if (starts(l, "Material ")) {
            // The space in the keyword keeps MaterialEx2 lines out of this branch.
            Str x;
            for (stop = true; r.next(x);) {
                if (hasBrace(x = trim(x), '}')) {
                    stop = false;
                    break;
                }
                // Stored line by line, so materials read before a cut-off remain, whereas an
                // unfinished object does not.
                d.materials.push_back(mqo::parseMaterialLine(x));
            }
        } else if (starts(l, "MaterialEx")) {
            stop = materialEx2(r, d);
        } else if (starts(l, "Object")) {
            mqo::MqoObject o;
            // Without a quoted name, as in "Object {", the name stays at its default and the
            // object is still read.
            if (auto q = split(l, '"'); q.size() >= 3) o.name = q[1];
            stop = object(r, o);
            if (!stop) d.objects.push_back(o);
        } else if (starts(l, "Blob") || hasBrace(l, '{')) {
            stop = skip(r);
        }
    }
    // Done after all chunks because a MaterialEx2 chunk may come before the materials it refers
    // to. Indices outside the list are ignored, with the sign tested before the cast, and for a
    // repeated index the last entry wins.
    for (const auto& e : d.materialEx2)
        if (e.material >= 0 && static_cast<size_t>(e.material) < d.materials.size())
            d.materials[static_cast<size_t>(e.material)].ex2 = e;
    return d;
}

// Everything a document holds, as text; doubles as exact hexadecimal.
Str dump(const mqo::MqoDocument& d) {
    Str s;
    // Hexadecimal output loses no digits, so values differing in the last bit give different
    // texts. Comparing text also keeps two NaN values from counting as unequal merely because NaN
    // never equals itself.
    auto num = [&](double x) {
        char b[40];
        std::snprintf(b, sizeof b, "%a,", x);
        s += b;
    };
    auto color = [&](const mqo::ColorRgba& c) { num(c.r), num(c.g), num(c.b), num(c.a); };
    auto vec = [&](const mqo::Vec3d& v) { num(v.x), num(v.y), num(v.z); };
    auto ex2 = [&](const mqo::MqoMaterialEx2& e) {
        s += "ex2 " + std::to_string(e.material) + " " + e.shadertype + "|" + e.shadername + "|" +
             std::to_string(e.Toon) + "," + std::to_string(e.Edge) + "\n";
    };
    // The brackets keep an empty text, written [], apart from an absent one, written as a dash.
    auto opt = [&](const std::optional<Str>& o) { s += o ? "[" + *o + "]" : "-"; };
    if (d.thumbnail)
        for (const Str& l : d.thumbnail->lines) s += "thumb [" + l + "]\n";
    s += "scene ";
    num(d.scene.head), num(d.scene.zoom2), color(d.scene.amb);
    s += std::to_string(d.scene.ortho) + "\n";
    for (const auto& li : d.scene.dirlights) vec(li.dir), color(li.color), s += " light\n";
    for (const auto& m : d.materials) {
        s += "mat [" + m.name + "] " + std::to_string(m.shader) + "," + std::to_string(m.dbls) + ",";
        color(m.col), color(m.spc_col), color(m.amb_col);
        for (double x : {m.dif, m.amb, m.emi, m.spc, m.power, m.reflect, m.refract}) num(x);
        opt(m.tex), opt(m.aplane), opt(m.bump), s += "\n";
        // The entry is written with its material and again in the list below, so both the list and
        // the attachment by index are compared.
        if (m.ex2) ex2(*m.ex2);
    }
    for (const auto& e : d.materialEx2) ex2(e);
    for (const auto& o : d.objects) {
        s += "obj [" + o.name + "] ";
        for (int32_t i : {o.uid, o.depth, o.folding, o.visible, o.locking, o.shading, o.color_type})
            s += std::to_string(i) + ",";
        vec(o.scale), vec(o.rotation), vec(o.translation), num(o.facet), color(o.color), s += "\n";
        for (const auto& v : o.vertices) s += " v ", vec(v), s += "\n";
        for (const auto& f : o.faces) {
            s += " f m" + std::to_string(f.material) + " ";
            for (int32_t i : f.indices) s += std::to_string(i) + ",";
            for (const auto& uv : f.uv) num(uv.x), num(uv.y);
            // Marks where the UV values end, so a number moved from one list to the other changes
            // the text.
            s += "c";
            for (double c : f.crs) num(c);
            s += "\n";
        }
    }
    return s;
}

TEST(DocumentReader, AgreesWithALiteralReaderOnRandomDocuments) {
    const std::vector<Str> chunkLines = {"Eof",
                                         "Thumbnail 1 1 24 rgb raw {",
                                         "Scene {",
                                         "BackImage {",
                                         "Material 2 {",
                                         "MaterialEx2 {",
                                         "MaterialEx {",
                                         "Object \"o\" {",
                                         "Object {",
                                         " Object \"i\" {",
                                         "Blob {",
                                         "IncludeXml {}",
                                         "}",
                                         ""};
    // Drawn without regard to the chunk they belong to, so keys turn up in the wrong block and
    // braces often do not balance.
    const std::vector<Str> innerLines = {"{",
                                         "}",
                                         "x {",
                                         "light {",
                                         "dirlights 1 {",
                                         "dirlights",
                                         "head 1.5",
                                         "ortho 010",
                                         "amb 0.1 0.2 0.3",
                                         "amb 1 2",
                                         "dir 1 2 3",
                                         "color 0.5 0.6 0.7",
                                         "material 1 {",
                                         "material 0 {",
                                         "material",
                                         "shadertype \"glsl\"",
                                         "shadername \"x\" y",
                                         "shaderparam {",
                                         "Toon int 0",
                                         "Edge bool 7",
                                         "shadermappingparam {",
                                         "\"red\" col(1 0 0 1) dif(0.5) tex(\"a}b\")",
                                         "\"{\" col(1 1 1 1)",
                                         "name \"x}\" {",
                                         "\"m\" vcol(1) col(1 1 1 1)",
                                         "uid 5",
                                         "depth 1",
                                         "scale 2 3 4",
                                         "rotation\t1 2 3",
                                         "translation 1 2 3",
                                         "visible 0x1f",
                                         "shading 0",
                                         "facet 30",
                                         "color_type 1",
                                         "vertex 3 {",
                                         "vertexattr {",
                                         "face 2 {",
                                         "3 V(0 1 2) M(1) UV(0 0 1 0 1 1)",
                                         "1 2 3",
                                         "4 5",
                                         "7  8 9",
                                         "BVertex 1 {",
                                         "patch 3 {",
                                         "scale {",
                                         "  ",
                                         "\xE3\x80\x80}",
                                         "\xC2\x85 zoom2 2",
                                         "Object \"n\" {",
                                         "Material 1 {"};
    // Joined without separators, these make broken clauses, unclosed quotes and half-written
    // numbers that the whole lines above do not cover.
    const std::vector<Str> fragments = {"V(", "M(",   "UV(",    "(",   ")", " ", "0",  "1", "-",  "5e",
                                        "\"", "col(", "tex(\"", "\")", "{", "}", "\t", "x", "08", "."};
    // The fixed seed makes a failure come back when the same build is run again.
    std::mt19937 rng(1215);
    auto pick = [&](const std::vector<Str>& v) { return v[rng() % v.size()]; };
    for (int it = 0; it < 20000; ++it) {
        // About one text in fifty gets a trailing space on its first line, and about one in ten
        // has "Eof" as its second line.
        Str text = rng() % 50 ? "Metasequoia Document" : "Metasequoia Document ";
        text += rng() % 10 ? "\r\nFormat Text Ver 1.0" : "\nEof";
        for (int k = static_cast<int>(rng() % 30); k > 0; --k) {
            text += rng() % 3 ? "\n" : "\r\n";
            // A third of the lines are chunk lines, a quarter of the remaining two thirds, so a
            // sixth, are built from fragments, and half are inner lines. A fragment line may get
            // no pieces and stay empty.
            if (rng() % 3 == 0) {
                text += pick(chunkLines);
            } else if (rng() % 4 == 0) {
                for (int f = static_cast<int>(rng() % 10); f > 0; --f) text += pick(fragments);
            } else {
                text += (rng() % 2 ? "\t" : "") + pick(innerLines);
            }
        }
        // Half the texts end without a line break, so the last line also has to be read when
        // nothing terminates it.
        if (rng() % 2) text += "\n";

        bool expectedAccepted = false;
        Str expected = dump(referenceRead(text, expectedAccepted));
        mqo::MqoDocument doc;
        mqo::ReadOptions options;
        // One or two threads, chosen per text, must give the same document.
        options.maxThreads = 1 + rng() % 2;
        bool accepted = mqo::readMqoDocument(doc, text, nullptr, options);
        ASSERT_EQ(accepted, expectedAccepted) << text;
        // Also checked for refused texts: the reference is then an empty document, so the reader
        // must have left doc at its defaults.
        ASSERT_EQ(dump(doc), expected) << text;
    }
}

} // namespace
