#pragma once

#include <QByteArray>

#include <cstddef>

namespace vireo {

// What one connection of the print bridge has sent so far, up to a cap. A
// chunk that would take it past the cap is refused whole and the document
// stays as it was: a peer never makes the agent hold more than the cap.
class DocumentBuffer final {
public:
    explicit DocumentBuffer(qsizetype maxBytes) : m_maxBytes(maxBytes) {}

    // False, and nothing kept, when the chunk would pass the cap.
    bool append(const char* data, std::size_t size);

    const QByteArray& bytes() const { return m_bytes; }
    qsizetype maxBytes() const { return m_maxBytes; }

private:
    qsizetype m_maxBytes;
    QByteArray m_bytes;
};

}  // namespace vireo
