// A loadable module of one class for the component layer's tests: the class
// answers a number and counts the objects alive, so that a test sees the
// module's lock count go to zero.
#include "number.h"

#define TEST_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

using namespace platform::com;

namespace {

using com_test::INumber;
using com_test::kIidNumber;
using com_test::kTestClass;

ModuleLockCount& Module()
{
    static ModuleLockCount count;
    return count;
}

class Number final : public INumber {
public:
    static Number* Create() { return new (std::nothrow) Number; }

    HRESULT QueryInterface(const Guid& iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (iid != kIidUnknown && iid != kIidNumber)
            return E_NOINTERFACE;
        *object = static_cast<INumber*>(this);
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
    HRESULT GetNumber(int* value) override
    {
        if (!value)
            return E_POINTER;
        *value = 42;
        return S_OK;
    }

private:
    Number() { Module().Lock(); }
    ~Number() { Module().Unlock(); }
    ReferenceCount references_;
};

} // namespace

TEST_MODULE_EXPORT HRESULT DllGetClassObject(const Guid& clsid, const Guid& iid, void** object)
{
    return GetClassObjectFor<Number>(clsid, kTestClass, Module(), iid, object);
}

TEST_MODULE_EXPORT HRESULT DllCanUnloadNow()
{
    return Module().CanUnloadNow();
}

// Registration answers a mark of its own, so that the test sees it was called.
TEST_MODULE_EXPORT HRESULT DllRegisterServer()
{
    return S_FALSE;
}
