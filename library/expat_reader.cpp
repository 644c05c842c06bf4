// The expat parser owner shared by the library's XML readers.
#include "library/expat_reader.h"

#include <string>
#include <utility>

namespace library {

ExpatReader::~ExpatReader()
{
    Destroy();
}

// Handlers are installed anew after every creation, using the flags kept by the Enable calls, so
// choices made before Create still apply.
bool ExpatReader::Create(const char* encoding, const char* separator)
{
    Destroy();
    // Only the first character of the separator is used; with one, expat reports names as
    // namespace URI, separator and local name.
    const char* useEncoding = encoding && *encoding ? encoding : nullptr;
    if (separator && *separator)
        parser_ = XML_ParserCreateNS(useEncoding, *separator);
    else
        parser_ = XML_ParserCreate(useEncoding);
    if (!parser_)
        return false;
    stopReason_.clear();
    inputSeen_ = 0;
    // The input count and stop reason start over, so the limit and any stop apply to one document
    // only.
    InstallHandlers();
    return true;
}

void ExpatReader::Destroy()
{
    if (parser_) {
        XML_ParserFree(parser_);
        parser_ = nullptr;
    }
}

// XML_ParserReset drops handlers and user data, so InstallHandlers must run again afterwards or no
// events would reach the reader.
bool ExpatReader::ResetParser()
{
    if (!parser_ || !XML_ParserReset(parser_, "UTF-8"))
        return false;
    stopReason_.clear();
    inputSeen_ = 0;
    InstallHandlers();
    return true;
}

void ExpatReader::InstallHandlers()
{
    XML_SetUserData(parser_, this);
    // User data is this object, which is how the static thunks find the reader; the element and
    // text thunks are set only while their flags are on.
    XML_SetElementHandler(parser_, startOn_ ? StartThunk : nullptr, endOn_ ? EndThunk : nullptr);
    XML_SetCharacterDataHandler(parser_, textOn_ ? TextThunk : nullptr);
    XML_SetStartDoctypeDeclHandler(parser_, DoctypeThunk);
    // The doctype handler is installed regardless of the flags, so every declaration stops the
    // parse; parameter entities are never parsed.
    XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
}

void ExpatReader::EnableStartElementHandler(bool on)
{
    // The flag is kept even without a parser, so the next Create or ResetParser applies it.
    startOn_ = on;
    if (parser_)
        XML_SetStartElementHandler(parser_, on ? StartThunk : nullptr);
}

void ExpatReader::EnableEndElementHandler(bool on)
{
    endOn_ = on;
    if (parser_)
        XML_SetEndElementHandler(parser_, on ? EndThunk : nullptr);
}

void ExpatReader::EnableCharacterDataHandler(bool on)
{
    textOn_ = on;
    if (parser_)
        XML_SetCharacterDataHandler(parser_, on ? TextThunk : nullptr);
}

void* ExpatReader::GetBuffer()
{
    return parser_ ? XML_GetBuffer(parser_, kBufferSize) : nullptr;
}

// Bytes are counted across all calls for one document: with a limit of 1000, 800 bytes pass, then
// 300 more make 1100 and fail with a stop reason before expat sees them; once stopped, every later
// call is refused.
bool ExpatReader::CountInput(std::size_t count)
{
    if (!stopReason_.empty())
        return false;
    inputSeen_ += count;
    if (inputLimit_ != 0 && inputSeen_ > inputLimit_) {
        stopReason_ = "the document is larger than " + std::to_string(inputLimit_) + " bytes";
        return false;
    }
    return true;
}

bool ExpatReader::ParseBuffer(int count, bool isFinal)
{
    // A negative count is refused before it reaches the int-based expat call.
    if (!parser_ || count < 0 || !CountInput(static_cast<std::size_t>(count)))
        return false;
    return XML_ParseBuffer(parser_, count, isFinal) == XML_STATUS_OK;
}

bool ExpatReader::Parse(const char* data, std::size_t count, bool isFinal)
{
    if (!parser_ || !CountInput(count))
        return false;
    // Expat takes an int count: long input goes in slices.
    constexpr std::size_t kSlice = 1u << 30;
    while (count > kSlice) {
        if (XML_Parse(parser_, data, static_cast<int>(kSlice), XML_FALSE) != XML_STATUS_OK)
            return false;
        data += kSlice;
        count -= kSlice;
    }
    return XML_Parse(parser_, data, static_cast<int>(count), isFinal) == XML_STATUS_OK;
}

int ExpatReader::ErrorCode() const
{
    // A stop reason outranks expat's own code, which covers a limit stop where expat never saw the
    // input.
    if (!stopReason_.empty())
        return XML_ERROR_ABORTED;
    return parser_ ? static_cast<int>(XML_GetErrorCode(parser_)) : 0;
}

std::string ExpatReader::ErrorText() const
{
    if (!stopReason_.empty())
        return stopReason_;
    const XML_LChar* text = XML_ErrorString(static_cast<XML_Error>(ErrorCode()));
    return text ? text : "";
}

unsigned long ExpatReader::ErrorLine() const
{
    return parser_ ? XML_GetCurrentLineNumber(parser_) : 0;
}

unsigned long ExpatReader::ErrorColumn() const
{
    return parser_ ? XML_GetCurrentColumnNumber(parser_) : 0;
}

long ExpatReader::ErrorByteIndex() const
{
    return parser_ ? XML_GetCurrentByteIndex(parser_) : -1;
}

// Only the first reason is kept; XML_FALSE makes the stop final, so the document cannot be
// resumed.
void ExpatReader::StopParsing(std::string reason)
{
    if (stopReason_.empty())
        stopReason_ = std::move(reason);
    XML_StopParser(parser_, XML_FALSE);
}

void ExpatReader::StartThunk(void* user, const XML_Char* name, const XML_Char** attributes)
{
    static_cast<ExpatReader*>(user)->OnStartElement(name, attributes);
}

void ExpatReader::EndThunk(void* user, const XML_Char* name)
{
    static_cast<ExpatReader*>(user)->OnEndElement(name);
}

void ExpatReader::TextThunk(void* user, const XML_Char* text, int length)
{
    static_cast<ExpatReader*>(user)->OnCharacterData(text, length);
}

void ExpatReader::DoctypeThunk(void* user, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    // Stopping at the start of the doctype keeps its entity declarations from being taken in.
    static_cast<ExpatReader*>(user)->StopParsing("document type declarations are not accepted");
}

} // namespace library
