// Helpers shared by the bundle tests: expected bytes built field by field, and small models.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "convert/converted_model.h"
#include "gpb/bundle.h"

namespace gpbtest {

struct Bytes {
    std::string data;
    Bytes& u8(uint8_t v) {
        data.push_back(char(v));
        return *this;
    }
    Bytes& u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) data.push_back(char(v >> (8 * i)));
        return *this;
    }
    Bytes& f32(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return u32(bits);
    }
    Bytes& str(const std::string& s) {
        u32(uint32_t(s.size()));
        data += s;
        return *this;
    }
    Bytes& header() {
        for (int b : {0xAB, 0x47, 0x50, 0x42, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A, 0x01, 0x02}) u8(uint8_t(b));
        return *this;
    }
    Bytes& identity() {
        for (int i = 0; i < 16; ++i) f32(i % 5 == 0 ? 1.0f : 0.0f);
        return *this;
    }
    size_t size() const { return data.size(); }
};

inline convert::PartVertex vertex(float x, float y, float z, float nx = 0, float ny = 0, float nz = 1,
                                  float u = 0, float v = 0) {
    return convert::PartVertex{{x, y, z}, {nx, ny, nz}, {u, v}};
}

// One material m and one part a holding one triangle (0,0,0), (1,0,0), (0,1,0).
inline convert::ConvertedModel triangleModel() {
    convert::ConvertedModel model;
    convert::ConvertedMaterial m;
    m.name = "m";
    m.diffuse = {1, 1, 1, 1};
    m.power = 5;
    model.materials.push_back(m);
    convert::ConvertedPart a;
    a.name = "a";
    a.mesh.vertices = {vertex(0, 0, 0), vertex(1, 0, 0), vertex(0, 1, 0)};
    a.mesh.indices = {0, 1, 2};
    a.materialGroups.push_back({0, 0, {0, 1, 2}});
    model.parts.push_back(a);
    return model;
}

} // namespace gpbtest
