#pragma once
// The input settings of the panels, which a document is converted with.

namespace app {

// The settings a document is converted with, as the panels show them.
struct InputSettings {
    int scaleIndex = 1;       // rb_deci: x10, x1, x0.1
    bool doubleSided = false; // cb_dblface: double-sided materials get added faces
    int cutting = 2;          // rb_cutting: simple, best fan, projection
    bool mirror = true;       // cb_mirror: the documents' mirror settings are applied
    bool operator==(const InputSettings&) const = default;
};

} // namespace app
