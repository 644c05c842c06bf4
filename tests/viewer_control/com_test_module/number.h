// The test module's class and its one interface, shared by the module and
// the test that loads it, as a control's interface header is shared by the
// control and its container.
#pragma once

#include "platform/com/com.h"

namespace com_test {

using platform::com::Guid;
using platform::com::HRESULT;

inline constexpr Guid kTestClass{0x5C0DE001, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
inline constexpr Guid kIidNumber{0x5C0DE001, 0x0002, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x02}};

class INumber : public platform::com::IUnknown {
public:
    // 42.
    virtual HRESULT GetNumber(int* value) = 0;

protected:
    ~INumber() = default;
};

} // namespace com_test
