// Finding and reading the XML companion (.mqx) a document names with IncludeXml: beside the
// document, or beside the document inside its .mqoz archive.
#pragma once

#include "io/diagnostics.h"
#include "mqo/document.h"

#include <string>
#include <string_view>
#include <vector>

namespace mqo {

struct ArchiveMember {
    std::string name; // as the archive gives it
    std::string bytes;
};

// The archive's .mqx members (any letter case), each read only when it inflates to at most
// kMaxMqxBytes; an archive that cannot be read has none.
std::vector<ArchiveMember> companionMembers(std::string_view archive);

// Reads doc.rig from the companion doc.includeXml names. From members when given (the document
// came from an archive), else from the file of that name in doc.path's folder. Without an
// IncludeXml line nothing is read. The name must be a plain file name: one that leads to another
// folder is not followed. Any problem (not found, not readable, damaged, no rig) leaves doc.rig
// empty, so the model converts without bones, and adds one rig-unreadable warning; except a file
// beside the document that is not there, which is no problem (the modeller names a companion for
// any plug-in's data, bones or not).
void loadRig(MqoDocument& doc, const std::vector<ArchiveMember>* members, io::Diagnostics& diagnostics);

} // namespace mqo
