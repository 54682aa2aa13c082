#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace vireo {

// A screen's draft of part of the configuration, with the configuration it
// was made from: its etag is what a save sends, so that a change made on
// another computer meanwhile meets the conflict path instead of being
// reverted. The screen lives as long as the shell, so the draft survives
// navigation; when the configuration changes under it, an untouched draft
// follows the server's values, an edited one is kept while the operator
// sees it (its save will meet the conflict) and is discarded, with a word,
// when the screen is shown again after changing while hidden.
template <typename Draft>
class ConfigDraft {
public:
    bool has() const { return m_value.has_value(); }
    const Draft& value() const { return *m_value; }
    const std::optional<Draft>& optional() const { return m_value; }
    const QString& baseEtag() const { return m_baseEtag; }
    bool edited() const { return m_value && m_value != m_pristine; }
    void set(Draft draft) { m_value = std::move(draft); }

    // Starts again from the values of the configuration with `etag`.
    void reset(Draft pristine, QString etag) {
        m_value = pristine;
        m_pristine = std::move(pristine);
        m_baseEtag = std::move(etag);
        m_stale = false;
    }
    // Keeps the operator's values but takes `etag` as their base: after a
    // conflict the operator was told, and saving again applies them anew.
    void rebase(Draft pristine, QString etag) {
        m_pristine = std::move(pristine);
        m_baseEtag = std::move(etag);
        m_stale = false;
    }

    // The configuration is now the one with `etag`, whose values are
    // `pristine`. Says whether the draft changed.
    bool configChanged(Draft pristine, const QString& etag, bool shown) {
        if (m_value && etag == m_baseEtag) return false;
        if (!m_value || m_baseEtag.isEmpty() || !edited()) {
            reset(std::move(pristine), etag);
            return true;
        }
        if (!shown) m_stale = true;
        return false;
    }
    // When the screen is shown again: true when an edited draft was based
    // on a configuration that changed while hidden; it is then replaced by
    // `pristine` (the values of the configuration with `etag`).
    bool discardIfStale(Draft pristine, QString etag) {
        if (!m_stale) return false;
        reset(std::move(pristine), std::move(etag));
        return true;
    }

private:
    std::optional<Draft> m_value;
    std::optional<Draft> m_pristine;
    QString m_baseEtag;
    bool m_stale = false;
};

}  // namespace vireo
