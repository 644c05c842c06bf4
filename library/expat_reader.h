// A thin owner of one expat parser: the library's XML readers (the delivery
// service's replies, the library list file) derive from it and receive the
// element and text events through three virtual handlers.
#pragma once

#include <cstddef>
#include <string>

#include <expat.h>

namespace library {

class ExpatReader {
public:
    // Bytes the input buffer offers to one read.
    static constexpr int kBufferSize = 8192;

    ExpatReader() = default;
    virtual ~ExpatReader();
    ExpatReader(const ExpatReader&) = delete;
    ExpatReader& operator=(const ExpatReader&) = delete;

    // Frees any parser and makes a new one; an empty or null encoding or
    // separator counts as none. Document type declarations are refused: a
    // reader never expands entities of an outside document.
    bool Create(const char* encoding = nullptr, const char* separator = nullptr);
    void Destroy();
    bool IsCreated() const { return parser_ != nullptr; }

    // Makes the parser ready for a new document (encoding "UTF-8").
    bool ResetParser();

    void EnableStartElementHandler(bool on);
    void EnableEndElementHandler(bool on);
    void EnableCharacterDataHandler(bool on);

    // Expat's own input buffer, kBufferSize bytes; null without a parser.
    void* GetBuffer();
    // Parses `count` bytes written into GetBuffer's buffer.
    bool ParseBuffer(int count, bool isFinal);
    // Parses bytes from anywhere.
    bool Parse(const char* data, std::size_t count, bool isFinal);

    // Input beyond this many bytes in one document fails the parse (0: no limit).
    void SetInputLimit(unsigned long long bytes) { inputLimit_ = bytes; }

    // Expat's error code (XML_ERROR_ABORTED when a handler stopped the
    // document, whose reason ErrorText then gives).
    int ErrorCode() const;
    std::string ErrorText() const;
    unsigned long ErrorLine() const;
    unsigned long ErrorColumn() const;
    long ErrorByteIndex() const;

protected:
    virtual void OnStartElement(const char* name, const char** attributes) = 0;
    virtual void OnEndElement(const char* name) = 0;
    virtual void OnCharacterData(const char* text, int length) = 0;

    // Stops the document from inside a handler; the parse call then fails
    // with `reason` as its error text.
    void StopParsing(std::string reason);
    // Expat may still deliver events of the current buffer after a stop.
    bool IsStopped() const { return !stopReason_.empty(); }

private:
    void InstallHandlers();

    static void StartThunk(void* user, const XML_Char* name, const XML_Char** attributes);
    static void EndThunk(void* user, const XML_Char* name);
    static void TextThunk(void* user, const XML_Char* text, int length);
    static void DoctypeThunk(void* user, const XML_Char*, const XML_Char*, const XML_Char*, int);

    XML_Parser parser_ = nullptr;
    bool startOn_ = true;
    bool endOn_ = true;
    bool textOn_ = true;
    bool CountInput(std::size_t count);

    std::string stopReason_;
    unsigned long long inputLimit_ = 0;
    unsigned long long inputSeen_ = 0;
};

} // namespace library
