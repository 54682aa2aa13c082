#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <utility>

#include "core/platform/com_ref.h"

namespace vireo::preview {

// One completion or event handler of WebView2 as a plain COM object around a
// function: the SDK's own helpers need WRL, which mingw does not have. The
// object starts with one reference, the caller's; the engine takes its own
// while it holds the handler.
//
// COM interfaces have no virtual destructor by design: the object deletes
// itself, as its own final type, when the last reference goes.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
template <typename Interface, const IID& InterfaceId, typename... Args>
class ComCallback final : public Interface {
public:
    using Function = std::function<HRESULT(Args...)>;

    explicit ComCallback(Function function) : m_function(std::move(function)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, InterfaceId)) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --m_references;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return m_function(args...); }

private:
    ~ComCallback() = default;

    std::atomic<ULONG> m_references{1};
    Function m_function;
};
#pragma GCC diagnostic pop

// Hands a new handler to a registering call and drops this side's reference
// afterwards, whatever the call answered.
template <typename Callback, typename Register>
HRESULT withCallback(typename Callback::Function function, Register&& registerCall) {
    auto* callback = new Callback(std::move(function));
    const HRESULT result = std::forward<Register>(registerCall)(callback);
    callback->Release();
    return result;
}

using vireo::ComRef;

}  // namespace vireo::preview
