// A test fixture for code that talks to the fake delivery service: one test
// certificate authority for the suite, and for each test a server on
// loopback with a certificate of that authority, the authority's certificate
// as "ca.pem" in the test's own environment, and no proxy for loopback.
#pragma once

#include "support/fake_https_server.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace testing_support {

// The suite's authority and each test's server, for a fixture that has a
// base of its own: its SetUpTestSuite / TearDownTestSuite call
// SetUpServiceSuite / TearDownServiceSuite, its SetUp calls StartService.
class FakeHttpsService {
protected:
    static void SetUpServiceSuite()
    {
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        authority_ = new TestCertificateAuthority();
    }
    static void TearDownServiceSuite()
    {
        delete authority_;
        authority_ = nullptr;
    }

    // The authority's certificate as "ca.pem" in `root`, and the test's server.
    void StartService(const std::filesystem::path& root)
    {
        caFile_ = WritePemFile(root, "ca.pem", authority_->CertificatePem()).string();
        server_ = StartServer();
    }

    // A further server with a loopback certificate of the suite's authority.
    static std::unique_ptr<FakeHttpsServer> StartServer()
    {
        return std::make_unique<FakeHttpsServer>(authority_->Issue("IP:127.0.0.1,DNS:localhost"));
    }

    inline static TestCertificateAuthority* authority_ = nullptr;
    std::string caFile_; // the authority's certificate: the client's trust anchors
    std::unique_ptr<FakeHttpsServer> server_;
};

class FakeHttpsServiceTest : public ::testing::Test, protected FakeHttpsService {
protected:
    static void SetUpTestSuite() { SetUpServiceSuite(); }
    static void TearDownTestSuite() { TearDownServiceSuite(); }

    void SetUp() override { StartService(environment_.Root()); }

    TempEnvironment environment_;
};

} // namespace testing_support
