#include "core/services/document_buffer.h"

namespace vireo {

bool DocumentBuffer::append(const char* data, std::size_t size) {
    // Compared as what is still free, so that no sum can overflow whatever
    // size a caller hands in.
    const auto room = static_cast<std::size_t>(m_maxBytes - m_bytes.size());
    if (size > room) return false;
    m_bytes.append(data, static_cast<qsizetype>(size));
    return true;
}

}  // namespace vireo
