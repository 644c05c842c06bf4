// The small component layer the viewer control is built on: class ids,
// result codes, reference-counted interfaces, the class factory, the module's
// lock count, an owning interface pointer and a name table that maps member
// names to dispatch ids. It follows the component model's binary rules closely
// enough that a host loads a module and creates its class by id alone.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace platform::com {

// ---------------------------------------------------------------------------
// Result codes: negative values are failures.
using HRESULT = std::int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
inline constexpr HRESULT SELFREG_E_CLASS = static_cast<HRESULT>(0x80040201u);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006u);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);

inline constexpr bool Succeeded(HRESULT result) { return result >= 0; }
inline constexpr bool Failed(HRESULT result) { return result < 0; }

// Automation's boolean: all bits set for true.
using VARIANT_BOOL = std::int16_t;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// ---------------------------------------------------------------------------
// A 128-bit class or interface id, laid out as the binary standard has it.
struct Guid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::array<std::uint8_t, 8> data4{};

    friend constexpr bool operator==(const Guid&, const Guid&) = default;

    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces optional, hex digits in
    // either case); nothing for any other text.
    static std::optional<Guid> Parse(std::string_view text);
    // The braced form with upper-case digits, as the registration stores it.
    std::string ToString() const;
    bool IsNull() const { return *this == Guid{}; }
};

inline constexpr Guid kIidUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr Guid kIidClassFactory{0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr Guid kIidDispatch{0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// ---------------------------------------------------------------------------
// Interfaces. Objects are destroyed by their last Release, inside the module
// that made them, never by `delete` from outside.
class IUnknown {
public:
    virtual HRESULT QueryInterface(const Guid& iid, void** object) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

class IClassFactory : public IUnknown {
public:
    // `outer` must be null: no class of ours aggregates.
    virtual HRESULT CreateInstance(IUnknown* outer, const Guid& iid, void** object) = 0;
    virtual HRESULT LockServer(bool lock) = 0;

protected:
    ~IClassFactory() = default;
};

// The module exports, looked up by these names.
using DllGetClassObjectFunction = HRESULT (*)(const Guid& clsid, const Guid& iid, void** object);
using DllCanUnloadNowFunction = HRESULT (*)();
using DllRegisterServerFunction = HRESULT (*)();
using DllUnregisterServerFunction = HRESULT (*)();
inline constexpr const char* kDllGetClassObjectName = "DllGetClassObject";
inline constexpr const char* kDllCanUnloadNowName = "DllCanUnloadNow";
inline constexpr const char* kDllRegisterServerName = "DllRegisterServer";
inline constexpr const char* kDllUnregisterServerName = "DllUnregisterServer";

// ---------------------------------------------------------------------------
// The module's count of live objects and server locks; DllCanUnloadNow
// answers from it. Each module keeps one object of this class.
class ModuleLockCount {
public:
    void Lock() { count_.fetch_add(1, std::memory_order_relaxed); }
    void Unlock() { count_.fetch_sub(1, std::memory_order_acq_rel); }
    long Count() const { return count_.load(std::memory_order_acquire); }
    // S_OK when nothing holds the module, else S_FALSE.
    HRESULT CanUnloadNow() const { return Count() == 0 ? S_OK : S_FALSE; }

private:
    std::atomic<long> count_{0};
};

// A thread-safe reference count for an object's AddRef and Release; starts at 0
// so that the creator's first QueryInterface takes the first reference.
class ReferenceCount {
public:
    std::uint32_t Increment() { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
    std::uint32_t Decrement() { return count_.fetch_sub(1, std::memory_order_acq_rel) - 1; }
    std::uint32_t Value() const { return count_.load(std::memory_order_acquire); }

private:
    std::atomic<std::uint32_t> count_{0};
};

// ---------------------------------------------------------------------------
// Owning interface pointer: AddRef on copy, Release on reset.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    explicit ComPtr(T* pointer) : pointer_(pointer)
    {
        if (pointer_)
            pointer_->AddRef();
    }
    ComPtr(const ComPtr& other) : ComPtr(other.pointer_) {}
    ComPtr(ComPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    ComPtr& operator=(const ComPtr& other)
    {
        ComPtr(other).Swap(*this);
        return *this;
    }
    ComPtr& operator=(ComPtr&& other) noexcept
    {
        ComPtr(std::move(other)).Swap(*this);
        return *this;
    }
    ~ComPtr() { Reset(); }

    // Takes over a reference the caller already holds.
    static ComPtr Adopt(T* pointer)
    {
        ComPtr result;
        result.pointer_ = pointer;
        return result;
    }

    void Reset()
    {
        if (T* old = std::exchange(pointer_, nullptr))
            old->Release();
    }
    // Hands the reference to the caller.
    T* Detach() { return std::exchange(pointer_, nullptr); }
    void Swap(ComPtr& other) noexcept { std::swap(pointer_, other.pointer_); }

    T* Get() const { return pointer_; }
    T* operator->() const { return pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }

    // For out-parameters: releases what is held and gives the slot, typed as
    // the `void**` the interfaces take.
    void** ReceiveVoid()
    {
        Reset();
        return reinterpret_cast<void**>(&pointer_);
    }
    T** Receive()
    {
        Reset();
        return &pointer_;
    }

    // QueryInterface into another pointer.
    template <class U>
    HRESULT QueryInto(const Guid& iid, ComPtr<U>& out) const
    {
        if (!pointer_)
            return E_POINTER;
        return pointer_->QueryInterface(iid, out.ReceiveVoid());
    }

private:
    T* pointer_ = nullptr;
};

// ---------------------------------------------------------------------------
// A class factory for one class: `Create()` returns a new object with no
// reference taken (or null when out of memory); the factory's QueryInterface
// hands the caller its first one. The factory itself holds the module while
// it lives.
template <class Object>
class ClassFactory final : public IClassFactory {
public:
    explicit ClassFactory(ModuleLockCount& module) : module_(module) { module_.Lock(); }

    HRESULT QueryInterface(const Guid& iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (iid != kIidUnknown && iid != kIidClassFactory)
            return E_NOINTERFACE;
        *object = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    std::uint32_t AddRef() override { return references_.Increment(); }
    std::uint32_t Release() override
    {
        const std::uint32_t left = references_.Decrement();
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT CreateInstance(IUnknown* outer, const Guid& iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        Object* created = Object::Create();
        if (!created)
            return E_OUTOFMEMORY;
        // Hold one reference across the query so that a refused interface
        // destroys the new object.
        created->AddRef();
        const HRESULT result = created->QueryInterface(iid, object);
        created->Release();
        return result;
    }
    HRESULT LockServer(bool lock) override
    {
        if (lock)
            module_.Lock();
        else
            module_.Unlock();
        return S_OK;
    }

private:
    ~ClassFactory() { module_.Unlock(); }

    ModuleLockCount& module_;
    ReferenceCount references_;
};

// The body of a module's DllGetClassObject for its one class.
template <class Object>
HRESULT GetClassObjectFor(const Guid& wantedClass, const Guid& ownClass, ModuleLockCount& module, const Guid& iid,
                          void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (wantedClass != ownClass)
        return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new (std::nothrow) ClassFactory<Object>(module);
    if (!factory)
        return E_OUTOFMEMORY;
    factory->AddRef();
    const HRESULT result = factory->QueryInterface(iid, object);
    factory->Release();
    return result;
}

// ---------------------------------------------------------------------------
// The member names of a dispatchable interface with their dispatch ids, in
// place of a type library. Names compare without regard to ASCII case.
struct DispatchName {
    std::string_view name;
    std::int32_t id;
};

class NameTable {
public:
    constexpr NameTable(std::span<const DispatchName> entries) : entries_(entries) {}

    // DISP_E_UNKNOWNNAME when the interface has no member of that name.
    HRESULT IdOfName(std::string_view name, std::int32_t* id) const;
    // The member's name as declared, or empty for an unknown id.
    std::string_view NameOfId(std::int32_t id) const;
    std::span<const DispatchName> Entries() const { return entries_; }

private:
    std::span<const DispatchName> entries_;
};

} // namespace platform::com
