#pragma once

#include <chrono>
#include <cstdlib>
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// How tests reach the CUPS spooler that scripts/test starts (scripts/servers/cups): its address and
// its two queues. libcups finds the spooler through CUPS_SERVER, which the macro below sets for the
// whole test process, so that no test ever reaches the machine's own spooler.
namespace Ordavin::Test {

inline std::optional<std::string> Umgebungswert(const char* name) {
    const char* wert = std::getenv(name);
    if (!wert || !*wert)
        return std::nullopt;
    return std::string(wert);
}

/// "host:port" of the test spooler, or none when no spooler was started for this run.
inline std::optional<std::string> CupsServer() {
    return Umgebungswert("ORDAVIN_TEST_CUPS_SERVER");
}
/// The queue with trays (our PPD), the spooler's default printer.
inline std::string DruckerFaecher() {
    return Umgebungswert("ORDAVIN_TEST_DRUCKER_FAECHER").value_or("");
}
/// The queue that prints into a file.
inline std::string DruckerDatei() {
    return Umgebungswert("ORDAVIN_TEST_DRUCKER_DATEI").value_or("");
}

struct IppLoeschen {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, IppLoeschen>;

inline std::string DruckerUri(const std::string& name) {
    return "ipp://localhost/printers/" + name;
}

/// The spooler's kept attributes of every job on that printer, as text, oldest first.
inline std::vector<std::map<std::string, std::string>> Jobs(const std::string& drucker) {
    ipp_t* anfrage = ippNewRequest(IPP_OP_GET_JOBS);
    ippAddString(anfrage, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 DruckerUri(drucker).c_str());
    ippAddString(anfrage, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(anfrage, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
    ippAddString(anfrage, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "all");
    Ipp antwort(cupsDoRequest(CUPS_HTTP_DEFAULT, anfrage, "/"));
    std::vector<std::map<std::string, std::string>> jobs;
    std::map<std::string, std::string> job;
    const auto abschliessen = [&] {
        if (!job.empty())
            jobs.push_back(std::move(job));
        job.clear();
    };
    for (ipp_attribute_t* a = ippFirstAttribute(antwort.get()); a; a = ippNextAttribute(antwort.get())) {
        if (!ippGetName(a)) {
            abschliessen();
            continue;
        }
        if (ippGetGroupTag(a) != IPP_TAG_JOB)
            continue;
        char text[1024];
        ippAttributeString(a, text, sizeof text);
        job[ippGetName(a)] = text;
    }
    abschliessen();
    return jobs;
}

/// The spooler's kept attributes of the newest job with that title on that printer, as text.
inline std::map<std::string, std::string> Jobattribute(const std::string& drucker, const std::string& titel) {
    std::map<std::string, std::string> gefunden;
    for (auto& job : Jobs(drucker))
        if (job["job-name"] == titel)
            gefunden = std::move(job);
    return gefunden;
}

/// Waits at most fifteen seconds for the job with that title to reach a state. When it does not, what
/// the spooler holds for that printer goes to the test's output, so that a failure explains itself.
inline std::string Jobzustand(const std::string& drucker, const std::string& titel,
                              const std::string& erwartet) {
    std::string zustand;
    for (int i = 0; i < 150; ++i) {
        zustand = Jobattribute(drucker, titel)["job-state"];
        if (zustand == erwartet)
            return zustand;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const auto jobs = Jobs(drucker);
    std::cerr << "The job \"" << titel << "\" on \"" << drucker << "\" did not reach \"" << erwartet
              << "\"; the spooler answered " << cupsLastErrorString() << " with " << jobs.size() << " job(s)";
    for (auto job : jobs)
        std::cerr << "; #" << job["job-id"] << " \"" << job["job-name"] << "\" " << job["job-state"] << " ("
                  << job["job-state-reasons"] << ")";
    std::cerr << std::endl;
    return zustand;
}

} // namespace Ordavin::Test

/// Skips the current test unless the CUPS test spooler is there; points libcups at it.
#define ORDAVIN_BRAUCHT_CUPS()                                                                               \
    do {                                                                                                     \
        const auto server = ::Ordavin::Test::CupsServer();                                                   \
        if (!server)                                                                                         \
            GTEST_SKIP() << "no CUPS test spooler (ORDAVIN_TEST_CUPS_SERVER is not set)";                    \
        ::setenv("CUPS_SERVER", server->c_str(), 1);                                                         \
    } while (false)
