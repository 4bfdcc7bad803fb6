/*
 * Holds the table of file formats and answers from it which extensions are models, which reader a
 * path gets and whether it is a bundle.
 */
#include "pipeline/model_formats.h"

#include "io/path_names.h"

namespace pipeline {

const std::vector<FileFormat>& fileFormats() {
    // The first row must be one with a reader, because readModelFile calls it without a null test
    // when no extension matches.
    static const std::vector<FileFormat> formats = {
        {"mqo", "application/x-metasequoia", "Metasequoiaファイル(%s)", FileRole::model, mqo::loadMqoFile},
        {"mqoz", "application/x-metasequoia-compressed", "圧縮Metasequoiaファイル(%s)", FileRole::model,
         mqo::loadMqoFile},
        {"gpb", "application/x-gameplay3d-bundle", "gpbファイル(%s)", FileRole::bundle, nullptr},
    };
    return formats;
}

std::string modelExtensionList() {
    std::string list;
    for (const FileFormat& format : fileFormats())
        if (format.role == FileRole::model)
            list += (list.empty() ? "." : ", .") + std::string(format.extension);
    return list;
}

mqo::LoadResult readModelFile(const std::string& path, mqo::MqoDocument& document) {
    const std::string extension = io::lowerExtension(path);
    // Rows without a reader are passed over, so a ".gpb" path also ends at the first row's reader,
    // as an unknown extension does.
    for (const FileFormat& format : fileFormats())
        if (format.read && extension == format.extension) return format.read(path, document);
    return fileFormats().front().read(path, document);
}

bool isBundlePath(const std::string& path) {
    const std::string extension = io::lowerExtension(path);
    for (const FileFormat& format : fileFormats())
        if (format.role == FileRole::bundle && extension == format.extension) return true;
    return false;
}

} // namespace pipeline
