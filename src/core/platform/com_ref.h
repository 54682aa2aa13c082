#pragma once

#include <utility>

namespace vireo {

// A COM pointer that releases what it holds.
template <typename Interface>
class ComRef final {
public:
    ComRef() = default;
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ~ComRef() { reset(); }

    // Keeps a reference of its own to `raw`.
    void assign(Interface* raw) {
        if (raw != nullptr) raw->AddRef();
        reset();
        m_raw = raw;
    }
    void reset() {
        if (m_raw != nullptr) std::exchange(m_raw, nullptr)->Release();
    }
    // For calls that hand back a new reference through an out parameter.
    Interface** put() {
        reset();
        return &m_raw;
    }
    Interface* get() const { return m_raw; }
    Interface* operator->() const { return m_raw; }
    explicit operator bool() const { return m_raw != nullptr; }

private:
    Interface* m_raw = nullptr;
};

}  // namespace vireo
