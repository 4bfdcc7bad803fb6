/*
 * Looks through a document without materials for a face that uses material 0 and, if one exists,
 * appends a single default-constructed material, so that index 0 becomes valid.
 */
#include "convert/default_material.h"

namespace convert {

bool addDefaultMaterial(mqo::MqoDocument& document, io::Diagnostics* diagnostics) {
    if (!document.materials.empty()) return false;
    bool used = false;
    for (const mqo::MqoObject& object : document.objects) {
        for (const mqo::MqoFace& face : object.faces) {
            if (face.material == 0) {
                used = true;
                break;
            }
        }
        if (used) break;
    }
    // Faces with other numbers, such as -1 or 3, do not count: one added material would not make
    // them valid.
    if (!used) return false;
    document.materials.emplace_back();
    if (diagnostics) {
        // The material's name follows from the entry's material field.
        diagnostics->info(io::kind::kDefaultMaterial,
                          "the document has no materials; its faces are given the modeller's default "
                          "white material");
        diagnostics->entries.back().material = document.materials.back().name;
    }
    return true;
}

} // namespace convert
