/*
 * Finds a bundle's nodes by id with a linear scan and picks the list that holds a node's material
 * ids.
 */
#include "gpb/bundle.h"

namespace gpb {

const GpbNode* findNode(const GpbBundle& bundle, std::string_view id) {
    for (const GpbNode& node : bundle.nodes)
        if (node.id == id) return &node;
    return nullptr;
}

GpbNode* findNode(GpbBundle& bundle, std::string_view id) {
    // The cast only restores the non-const access this overload was given.
    return const_cast<GpbNode*>(findNode(static_cast<const GpbBundle&>(bundle), id));
}

const std::vector<std::string>& materialIdsOf(const GpbBundle& bundle, const GpbNode& node) {
    return node.sharesMaterialIds ? bundle.meshMaterialIds : node.materialIds;
}

} // namespace gpb
