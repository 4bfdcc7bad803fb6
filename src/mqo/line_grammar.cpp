/*
 * Turns single text lines into faces and materials by searching each line for named clauses. The
 * face and material parsers trim the line, then pull out one clause after another through
 * findClause, most of them by way of small helpers that write to the target only on a match, so an
 * absent or malformed clause leaves the field's default. The results of findClause are views into
 * the line, which must stay alive until they are parsed or copied. No state is kept between calls.
 */
#include "mqo/line_grammar.h"

#include "mqo/text_rules.h"

namespace mqo {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads a clause of anyButParen content split at spaces into at least `need` floats; false when
// the clause is missing or has fewer tokens.
template <size_t Need>
bool floatsOfClause(std::string_view line, std::string_view open, double (&out)[Need]) {
    // Tokens past Need are counted but not stored, so a four-number clause also satisfies a
    // request for three. On failure out is left untouched, and callers must not read it.
    auto content = findClause(line, open, ClauseContent::anyButParen);
    if (!content) return false;
    size_t n = 0;
    std::string_view tokens[Need];
    forEachToken(*content, ' ', [&](std::string_view t) {
        if (n < Need) tokens[n] = t;
        ++n;
    });
    if (n < Need) return false;
    for (size_t i = 0; i < Need; ++i) out[i] = parseFloat64(tokens[i]);
    return true;
}

void floatClause(std::string_view line, std::string_view open, double& target) {
    if (auto content = findClause(line, open, ClauseContent::anyButParen)) target = parseFloat64(*content);
}

void intClause(std::string_view line, std::string_view open, int32_t& target) {
    if (auto content = findClause(line, open, ClauseContent::digits)) target = parseInt32(*content);
}

// An empty pair of quotes still matches, so tex("") sets target to an empty string, while a
// missing clause leaves it without a value.
void pathClause(std::string_view line, std::string_view open, std::optional<std::string>& target) {
    if (auto content = findClause(line, open, ClauseContent::quoted)) target = std::string(*content);
}

} // namespace

// Tries each occurrence of open from left to right until one has content of the wanted kind. With
// digits, "M(-1) M(3)" yields "3", because the minus sign rules out the first occurrence.
std::optional<std::string_view> findClause(std::string_view line, std::string_view open, ClauseContent kind) {
    const size_t n = line.size();
    size_t from = 0;
    for (;;) {
        size_t p = line.find(open, from);
        if (p == std::string_view::npos) return std::nullopt;
        size_t c = p + open.size();
        switch (kind) {
        case ClauseContent::digits: {
            size_t e = c;
            while (e < n && isDigit(line[e])) ++e;
            if (e > c && e < n && line[e] == ')') return line.substr(c, e - c);
            break;
        }
        case ClauseContent::anyButParen: {
            size_t e = line.find(')', c);
            // No ")" after this start means none after any later start either.
            if (e == std::string_view::npos) return std::nullopt;
            if (e > c) return line.substr(c, e - c);
            break;
        }
        case ClauseContent::quoted: {
            if (c < n && line[c] == '"') {
                size_t e = line.find('"', c + 1);
                // Without a closing quote here, no later start can have an opening one either, so
                // the search can end.
                if (e == std::string_view::npos) return std::nullopt;
                // The closing quote must be directly followed by ")", otherwise the search moves
                // on to the next occurrence. Backslashes do not escape a quote.
                if (e + 1 < n && line[e + 1] == ')') return line.substr(c + 1, e - c - 1);
            }
            break;
        }
        }
        from = p + 1;
    }
}

// Appends to the lists in face without clearing them, so a face that already holds data would end
// up with a mix of both lines.
void parseFaceLineInto(std::string_view line, MqoFace& face) {
    line = trimLine(line);
    // Long lists are counted first so they grow once; a quad's fit in the face itself.
    constexpr size_t countFirstBeyond = 64;
    // The leading vertex count and the UID clause are not used, so they are not searched for.
    if (auto v = findClause(line, "V(", ClauseContent::anyButParen)) {
        if (v->size() > countFirstBeyond) face.indices.reserve(face.indices.size() + countTokens(*v, ' '));
        forEachNumber<int32_t>(*v, [&](int32_t i) { face.indices.push_back(i); });
    }
    intClause(line, "M(", face.material);
    // Numbers are paired in order: "0 0 1 0 1" gives (0,0) and (1,0), and the last 1 is dropped.
    // The list's length is not checked against the number of indices.
    if (auto uv = findClause(line, "UV(", ClauseContent::anyButParen)) {
        if (uv->size() > countFirstBeyond) face.uv.reserve(face.uv.size() + countTokens(*uv, ' ') / 2);
        double first = 0.0;
        bool havePending = false; // an odd last number is left over
        forEachNumber<double>(*uv, [&](double x) {
            if (havePending)
                face.uv.push_back(Vec2f{static_cast<float>(first), static_cast<float>(x)});
            else
                first = x;
            havePending = !havePending;
        });
    }
    if (auto crs = findClause(line, "CRS(", ClauseContent::anyButParen)) {
        if (crs->size() > countFirstBeyond) face.crs.reserve(face.crs.size() + countTokens(*crs, ' '));
        forEachNumber<double>(*crs, [&](double x) { face.crs.push_back(x); });
    }
}

MqoFace parseFaceLine(std::string_view line) {
    MqoFace face;
    parseFaceLineInto(line, face);
    return face;
}

bool materialNameRunsOn(std::string_view name) {
    static constexpr std::string_view kClauses[] = {
        "shader(", "dbls(",   "col(",  "dif(",     "amb(",     "emi(",     "spc(",    "power(",
        "tex(",    "aplane(", "bump(", "reflect(", "refract(", "spc_col(", "amb_col("};
    for (std::string_view clause : kClauses)
        for (size_t at = name.find(clause); at != std::string_view::npos; at = name.find(clause, at + 1))
            if (at > 0 && (name[at - 1] == ' ' || name[at - 1] == '\t')) return true;
    return false;
}

MqoMaterial parseMaterialLine(std::string_view line) {
    line = trimLine(line);
    MqoMaterial m;
    // The name is taken only when the trimmed line begins with a quote and a second one follows;
    // otherwise it keeps its default.
    if (!line.empty() && line[0] == '"') {
        size_t e = line.find('"', 1);
        if (e != std::string_view::npos) m.name = std::string(line.substr(1, e - 1));
    }
    intClause(line, "shader(", m.shader);
    intClause(line, "dbls(", m.dbls);
    // The r, g and b of col also become the starting values of spc_col and amb_col, so this must
    // run before those two clauses are read, or it would overwrite them.
    if (double c[4]; floatsOfClause(line, "col(", c)) {
        m.col = ColorRgba{c[0], c[1], c[2], c[3]};
        m.spc_col.r = m.amb_col.r = c[0];
        m.spc_col.g = m.amb_col.g = c[1];
        m.spc_col.b = m.amb_col.b = c[2];
    }
    if (double c[3]; floatsOfClause(line, "spc_col(", c)) {
        m.spc_col.r = c[0];
        m.spc_col.g = c[1];
        m.spc_col.b = c[2];
    }
    if (double c[3]; floatsOfClause(line, "amb_col(", c)) {
        m.amb_col.r = c[0];
        m.amb_col.g = c[1];
        m.amb_col.b = c[2];
    }
    // The col clause that begins a word (after a blank or the line's start), with four numbers.
    for (size_t at = line.find("col("); at != std::string_view::npos; at = line.find("col(", at + 1)) {
        // In "spc_col(0 0 0) col(1 1 1 1)" the match at 4 follows an underscore and is skipped,
        // and the one at 15 is used. The search for m.col above makes no such distinction.
        if (at > 0 && line[at - 1] != ' ' && line[at - 1] != '\t') continue;
        if (double c[4]; floatsOfClause(line.substr(at), "col(", c))
            m.colClause = ColorRgba{c[0], c[1], c[2], c[3]};
        break;
    }
    floatClause(line, "dif(", m.dif);
    floatClause(line, "amb(", m.amb);
    floatClause(line, "emi(", m.emi);
    floatClause(line, "spc(", m.spc);
    floatClause(line, "power(", m.power);
    floatClause(line, "reflect(", m.reflect);
    floatClause(line, "refract(", m.refract);
    pathClause(line, "tex(", m.tex);
    pathClause(line, "aplane(", m.aplane);
    pathClause(line, "bump(", m.bump);
    return m;
}

} // namespace mqo
