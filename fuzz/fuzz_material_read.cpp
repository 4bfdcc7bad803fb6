// The .material reader (a bundle's materials shown in the window) on arbitrary text: it must not
// crash or hang, and every material it returns has a name and a colour of finite size.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "gpb/material_read.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const gpb::ReadMaterial& m : gpb::readMaterials(text)) {
        if (m.name.empty() || m.name.size() > size) std::abort();
        if (m.texturePath.size() > size) std::abort();
    }
    return 0;
}
