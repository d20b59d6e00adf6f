#pragma once

#include <KAVIRON.Wiki.Contracts/ContractsJsonContext.h>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace ContractsTests {

/// A fixture of tests/data/contracts, byte for byte.
inline std::string Fixture(std::string_view name) {
    std::ifstream file(std::string(ORDAVIN_TESTDATEN) + "/contracts/" + std::string(name), std::ios::binary);
    EXPECT_TRUE(file) << name;
    return std::string(std::istreambuf_iterator<char>(file), {});
}

/// Read, then written again; "null" for no record.
template <typename T>
std::string ReadWrite(KAVIRON::Wiki::Contracts::JsonDocumentType<T> type, std::string_view json) {
    using KAVIRON::Wiki::Contracts::ContractsJsonContext;
    const auto value = ContractsJsonContext::Read(type, json);
    return value ? ContractsJsonContext::Write(type, *value) : "null";
}

/// Moves the process into a time zone for one test and back afterwards. Local times in these tests are
/// stated for Europe/Berlin: CET in winter, CEST in summer, the clocks going back from 03:00 to 02:00
/// on 27 October 2024.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ"))
            old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (old_)
            setenv("TZ", old_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

    /// Without the zone's data the C library falls back to UTC silently; the tests must notice.
    static bool BerlinIsEffective() {
        std::time_t summer = 1719835200; // 2024-07-01T12:00:00Z
        std::tm local{};
        localtime_r(&summer, &local);
        return local.tm_gmtoff == 7200;
    }

private:
    std::optional<std::string> old_;
};

/// Base of the tests whose local times are stated for Europe/Berlin.
class InBerlin : public ::testing::Test {
protected:
    void SetUp() override {
        zone_.emplace("Europe/Berlin");
        ASSERT_TRUE(ScopedTimeZone::BerlinIsEffective()) << "time zone data for Europe/Berlin is missing";
    }
    void TearDown() override { zone_.reset(); }

private:
    std::optional<ScopedTimeZone> zone_;
};

} // namespace ContractsTests
