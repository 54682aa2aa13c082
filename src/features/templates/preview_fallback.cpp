#include "features/templates/preview_fallback.h"

namespace vireo {

PreviewFallback PreviewFallback::after(Outcome outcome, qint64 nowMs) const {
    switch (outcome) {
        case Outcome::drawn:
            return PreviewFallback{};
        case Outcome::runtimeMissing:
            return PreviewFallback{.shows = Shows::text, .note = Note::runtimeMissing, .failedAtMs = nowMs};
        case Outcome::rendererFailed:
            break;
    }
    return PreviewFallback{.shows = Shows::text, .note = Note::rendererFailed, .failedAtMs = nowMs};
}

bool PreviewFallback::triesRenderer(qint64 nowMs) const {
    switch (note) {
        case Note::none:
            return true;
        case Note::runtimeMissing:
            return false;
        case Note::rendererFailed:
            break;
    }
    return !failedAtMs || nowMs - *failedAtMs >= retryPause.count();
}

}  // namespace vireo
