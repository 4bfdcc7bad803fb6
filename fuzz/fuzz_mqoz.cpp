// Any bytes as a .mqoz archive: open it, inflate its first .mqo member (under the member cap) and
// read the document, as loading a file named *.mqoz does.
#include "mqo/mqo_file.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mqo::MqoDocument doc;
    doc.path = "/nonexistent/fuzz.mqoz";
    mqo::loadMqoBytes(std::string(reinterpret_cast<const char*>(data), size), "fuzz.mqoz", doc);
    return 0;
}
