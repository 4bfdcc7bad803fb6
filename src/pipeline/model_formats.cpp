#include "pipeline/model_formats.h"

#include "io/path_names.h"

namespace pipeline {

const std::vector<ModelFormat>& modelFormats() {
    static const std::vector<ModelFormat> formats = {
        {"Metasequoia", {"mqo", "mqoz"}, mqo::loadMqoFile},
    };
    return formats;
}

mqo::LoadResult readModelFile(const std::string& path, mqo::MqoDocument& document) {
    const std::string extension = io::lowerExtension(path);
    for (const ModelFormat& format : modelFormats())
        for (const char* known : format.extensions)
            if (extension == known) return format.read(path, document);
    return modelFormats().front().read(path, document);
}

bool isBundlePath(const std::string& path) {
    return io::lowerExtension(path) == "gpb";
}

} // namespace pipeline
