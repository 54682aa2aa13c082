/*
 * Hashes the two fields that operator== compares, so equal candidates get equal hashes, as QHash
 * and QSet require.
 */
#include "core/models/printer_candidate.h"

namespace vireo {

size_t qHash(const PrinterCandidate& candidate, size_t seed) noexcept {
    return qHashMulti(seed, candidate.host, candidate.port);
}

}  // namespace vireo
