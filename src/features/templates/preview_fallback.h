#pragma once

#include <QtGlobal>

#include <chrono>
#include <optional>

namespace vireo {

// What the preview shows when its renderer cannot draw: the ticket's text
// (the server's plain rendering) with a note saying why, and when the
// renderer is asked again. Times are a monotonic clock's, in milliseconds.
struct PreviewFallback final {
    enum class Shows { page, text };
    enum class Note { none, runtimeMissing, rendererFailed };
    // What a try of the renderer ended with.
    enum class Outcome { drawn, runtimeMissing, rendererFailed };  // failed: ended, or no answer in time

    // A renderer that failed is not started again sooner than this.
    static constexpr std::chrono::milliseconds retryPause{std::chrono::minutes(1)};

    Shows shows = Shows::page;
    Note note = Note::none;
    // When the renderer last failed; absent while it never has.
    std::optional<qint64> failedAtMs;

    // After a try of the renderer at `nowMs`.
    PreviewFallback after(Outcome outcome, qint64 nowMs) const;
    // Whether a refresh at `nowMs` tries the renderer: always while it
    // draws; once a minute at most after it died or hung; never on a
    // computer without the runtime (the screen asks again when shown again).
    bool triesRenderer(qint64 nowMs) const;

    bool operator==(const PreviewFallback&) const = default;
};

}  // namespace vireo
