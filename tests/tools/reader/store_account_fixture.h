// The set-up the `mtdtool store` tests share: the fake delivery service, a
// password file, an empty save folder, and the command lines and requests
// of sessions with the account of store_account_replies.h.
#pragma once

#include "support/fake_https_fixture.h"
#include "support/fake_https_server.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace store_test {

inline std::string Read(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class StoreAccountTest : public testing_support::FakeHttpsServiceTest {
protected:
    void SetUp() override
    {
        FakeHttpsServiceTest::SetUp();
        passwordFile_ = testing_support::WritePemFile(environment_.Root(), "password", "s3cret\n").string();
        folder_ = environment_.Root() / "save";
        std::filesystem::create_directories(folder_);
    }

    // `mtdtool store SUBCOMMAND` signed in to the account at the fake service, then `extra`.
    std::vector<std::string> Words(
        const std::string& subcommand, const std::vector<std::string>& extra, const std::string& timeout = "5") const
    {
        std::vector<std::string> words = {"store", subcommand, "--dealer", server_->HostAndPort(), "--user",
            "pat@example.com", "--password-file", passwordFile_, "--ca", caFile_, "--timeout", timeout};
        words.insert(words.end(), extra.begin(), extra.end());
        return words;
    }

    // The requests of one kind the service had, in the order they came.
    std::vector<testing_support::FakeRequest> Requests(const std::string& msg) const
    {
        std::vector<testing_support::FakeRequest> found;
        for (const auto& request : server_->Requests())
            if (request.msg == msg)
                found.push_back(request);
        return found;
    }

    // The library list that a sync keeps.
    std::filesystem::path ListPath() const { return environment_.Env().DataHome() / "Velmora" / "sheetmusic.xml"; }

    std::string passwordFile_;
    std::filesystem::path folder_;
};

} // namespace store_test
