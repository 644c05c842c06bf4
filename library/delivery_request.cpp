// Request documents of the delivery service: the envelope and one builder
// per request kind. Every value from outside (the service's echo, customer
// and product numbers, reasons) is escaped; nothing is left out for length.
#include "library/delivery_session.h"

#include "common/text_routines.h"
#include "library/secret_text.h"

#include <string>

using common::XmlEscape;

namespace library {

namespace {

// Result kinds 1 to 5 map to their texts. Any other kind gives null, and reqConfirm then leaves
// the `result` element out.
const char* ResultKindText(int kind)
{
    switch (kind) {
    case 1: return "confirm";
    case 2: return "fail";
    case 3: return "warn";
    case 4: return "cancel";
    case 5: return "reject";
    default: return nullptr;
    }
}

// The copy kinds run from -3 to 0, and kind 0 is sent as the text "0". Other kinds give null, and
// the element is left out.
const char* CopyKindText(int kind)
{
    switch (kind) {
    case -3: return "new";
    case -2: return "trans";
    case -1: return "updt";
    case 0: return "0";
    default: return nullptr;
    }
}

const char* KeepKindText(int kind)
{
    switch (kind) {
    case 1: return "new";
    case 2: return "change";
    case 3: return "fail";
    case 4: return "reject";
    default: return nullptr;
    }
}

// The reserve counts the name twice plus seven fixed bytes ("<", ">", "</", ">\r\n"). For name
// "usr" and value "x" that is 3*2+1+7 = 14, exactly the length of "<usr>x</usr>\r\n". The value
// must already be escaped.
std::string ValuedElement(std::string_view name, std::string_view escapedValue)
{
    std::string piece;
    piece.reserve(name.size() * 2 + escapedValue.size() + 7);
    piece.append("<").append(name).append(">").append(escapedValue);
    piece.append("</").append(name).append(">\r\n");
    return piece;
}

// Bounds of a batch over a list: false for a first index past the end.
bool BatchBounds(std::size_t size, int& first, int& count)
{
    // A negative first index counts as 0.
    if (first < 0)
        first = 0;
    // A first index equal to the size is allowed and gives an empty batch. For example, size 10
    // with first 10 gives count 0, and the request is still built with an empty `songs` list.
    if (static_cast<std::size_t>(first) > size)
        return false;
    std::size_t left = size - static_cast<std::size_t>(first);
    // A negative count or one past the end means "the rest". For example, size 10, first 8 and
    // count 5 give count 2.
    if (count < 0 || static_cast<std::size_t>(count) > left)
        count = static_cast<int>(left);
    return true;
}

} // namespace

// A request already begun is passed to ResetRequest first, so its wiping runs before the new
// envelope is appended. The `ver`, `dt`, `rev` and `msg` lines are always written, and `eco` is
// written only when an echo is held. The return value is always true.
bool DeliverySession::BeginRequest(std::string_view messageName)
{
    if (requestBegun_)
        ResetRequest();
    requestBegun_ = true;
    requestBody_.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<DeliveryAPI>\r\n  <ver>1</ver>\r\n  <dt>2</dt>\r\n");
    requestBody_.append("  <rev>").append(XmlEscape(rev_)).append("</rev>\r\n");
    requestBody_.append("  <msg>").append(XmlEscape(messageName)).append("</msg>\r\n");
    if (!echo_.empty())
        requestBody_.append("<eco>").append(XmlEscape(echo_)).append("</eco>");
    return true;
}

// A null value writes an empty element such as `<cid/>`. A value that is present, even an empty
// one, is escaped and written as a full element. The call gives false, and writes nothing, when no
// request was begun or the name is empty.
bool DeliverySession::AddElement(std::string_view name, const std::string* value)
{
    if (!requestBegun_ || name.empty())
        return false;
    if (value)
        requestBody_.append(ValuedElement(name, XmlEscape(*value)));
    else
        requestBody_.append("<").append(name).append("/>\r\n");
    return true;
}

// The view is copied into a string so the pointer overload can do the escaping and writing. An
// empty view therefore gives `<name></name>`, never the empty-element form.
bool DeliverySession::AddElement(std::string_view name, std::string_view value)
{
    std::string text(value);
    return AddElement(name, &text);
}

// Only the closing tag is written, and only after BeginRequest.
bool DeliverySession::FinishRequest()
{
    if (!requestBegun_)
        return false;
    requestBody_.append("</DeliveryAPI>");
    return true;
}

void DeliverySession::ResetRequest()
{
    // The body of a sign-in holds the password.
    WipeSecret(requestBody_);
    WipeSecret(replyText_);
}

// The password comes by value so this copy can be wiped here. The user name and password go
// through AnsiToUtf8Escaped rather than XmlEscape. The escaped password is appended from its own
// string so that string can be wiped as well. The result depends only on FinishRequest.
bool DeliverySession::reqID(std::string_view userName, std::string password)
{
    BeginRequest("reqID");
    AddElement("dlr", dealerName_);
    std::string escaped = common::AnsiToUtf8Escaped(userName);
    requestBody_.append(ValuedElement("usr", escaped));
    WipeSecret(escaped);
    escaped = common::AnsiToUtf8Escaped(password);
    std::string element = ValuedElement("pwd", escaped);
    requestBody_.append(element);
    WipeSecret(escaped);
    WipeSecret(element);
    WipeSecret(password);
    return FinishRequest();
}

// An empty lastCheckTime leaves `tsf` out, so the reply is not limited by a time.
bool DeliverySession::reqAvailable(std::string_view customerId, std::string_view lastCheckTime)
{
    BeginRequest("reqAvailable");
    AddElement("dlr", dealerName_);
    AddElement("cid", customerId);
    if (!lastCheckTime.empty())
        AddElement("tsf", lastCheckTime);
    return FinishRequest();
}

// The bounds are checked before BeginRequest, so a rejected batch starts no request. Each product
// number goes through the pointer overload and is escaped.
bool DeliverySession::reqSongData(std::string_view customerId, const std::vector<std::string>& productNumbers,
                                  int first, int count)
{
    if (!BatchBounds(productNumbers.size(), first, count))
        return false;
    BeginRequest("reqSongData");
    AddElement("dlr", dealerName_);
    AddElement("cid", customerId);
    requestBody_.append("<songs>");
    for (int i = 0; i < count; ++i)
        AddElement("ppn", &productNumbers[static_cast<std::size_t>(first + i)]);
    requestBody_.append("</songs>");
    return FinishRequest();
}

// Unlike the other builders, this one sends no `dlr` or `cid`: only the envelope and the `songs`
// list.
bool DeliverySession::reqTrans(const std::vector<std::string>& productNumbers, int first, int count)
{
    if (!BatchBounds(productNumbers.size(), first, count))
        return false;
    BeginRequest("reqTrans");
    requestBody_.append("<songs>");
    for (int i = 0; i < count; ++i)
        AddElement("ppn", &productNumbers[static_cast<std::size_t>(first + i)]);
    requestBody_.append("</songs>");
    return FinishRequest();
}

// The `why` block and `ses` are fixed texts; only the four identifiers change.
bool DeliverySession::reqDeliver(std::string_view customerId, std::string_view productNumber,
                                 std::string_view orderId, std::string_view serialNumber)
{
    BeginRequest("reqDeliver");
    AddElement("dlr", dealerName_);
    AddElement("cid", customerId);
    AddElement("ppn", productNumber);
    AddElement("oid", orderId);
    AddElement("srn", serialNumber);
    requestBody_.append("<why>\r\n<to>save</to>\r\n</why>\r\n");
    AddElement("ses", std::string_view("secure"));
    return FinishRequest();
}

// A null productNumber leaves out `ppn`, and a null or empty reportText leaves out `rpt`. A kind
// with no text leaves out its element, and `tries` is always 1. The `fail` block is written only
// for result kinds 2 (fail) and 3 (warn). It carries the numbers in decimal, and a missing or
// empty reason becomes "no reason given".
bool DeliverySession::reqConfirm(std::string_view customerId, const std::string* productNumber,
                                 const std::string* reportText, int resultKind, int copyKind, int keepKind,
                                 int failureCode, const std::string* reasonText, std::string_view placeText,
                                 int errorNumber)
{
    BeginRequest("reqConfirm");
    AddElement("dlr", dealerName_);
    AddElement("cid", customerId);
    if (productNumber)
        AddElement("ppn", productNumber);
    if (reportText && !reportText->empty())
        AddElement("rpt", reportText);
    if (const char* text = ResultKindText(resultKind))
        AddElement("result", std::string_view(text));
    if (const char* text = CopyKindText(copyKind))
        AddElement("copy", std::string_view(text));
    AddElement("tries", std::string_view("1"));
    if (const char* text = KeepKindText(keepKind))
        AddElement("keep", std::string_view(text));
    if (resultKind == 2 || resultKind == 3) {
        requestBody_.append("<fail>\r\n  <code>").append(std::to_string(failureCode)).append("</code>\r\n");
        requestBody_.append("  <in>").append(XmlEscape(placeText)).append("</in>\r\n");
        requestBody_.append("  <reason>").append(XmlEscape(reasonText && !reasonText->empty() ? std::string_view(*reasonText) : "no reason given"));
        requestBody_.append("</reason>\r\n  <err>").append(std::to_string(errorNumber)).append("</err>\r\n</fail>\r\n");
    }
    return FinishRequest();
}

} // namespace library
